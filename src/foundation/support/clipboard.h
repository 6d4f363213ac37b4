#pragma once

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include <cstring>

// A moveable block with a copy of the bytes; null without memory.
inline OwnedGlobal GlobalCopyOf(std::span<const std::uint8_t> bytes)
{
    OwnedGlobal block{GlobalAlloc(GMEM_MOVEABLE, bytes.size())};
    if (const LockedGlobal locked{block.get()})
        std::memcpy(locked.data(), bytes.data(), bytes.size());
    return block;
}

// Keeps the clipboard open. False when another window holds it.
class OpenedClipboard : Pinned {
public:
    explicit OpenedClipboard(HWND owner) : open{OpenClipboard(owner) != FALSE} {}

    ~OpenedClipboard()
    {
        if (open)
            CloseClipboard();
    }

    explicit operator bool() const { return open; }

    // Hands the data to the clipboard, or releases it when the clipboard refuses.
    template <typename Handle, typename Release>
    bool Put(UINT format, Owned<Handle, Release> data) const
    {
        return data && SetClipboardData(format, data.get()) && data.release();
    }

private:
    bool open;
};
