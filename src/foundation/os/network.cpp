/*
 * Answers the network questions behind file name resolution through the Windows networking
 * functions. FindShare picks the routine for the platform, which loads its system library for the
 * call and searches the server's list of shares. Windows 9x fills a buffer supplied here, while NT
 * hands out batches that must be given back. The results keep apart a server that did not answer,
 * one without such a disk share, and one whose path is known.
 */
#include "foundation/os/network.h"

#include "foundation/os/os_version.h"
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"

#include <morvane/string_routines.h>

#include <cstdlib>
#include <lm.h>
#include <memory>
#include <span>
#include <vector>
#include <winnetwk.h>

namespace {

constexpr DWORD kShareKindMask = 3;

// An entry of the share list of Windows 9x, at level 50.
struct [[gnu::packed]] ShareInfo50 {
    char name[13];
    BYTE type;
    WORD flags;
    char* remark;
    char* path;
    char passwords[2][9];
};
// 13 + 1 + 2 + 4 + 4 + 18 = 42. Unpacked, the size would round up to 44 and each entry after the
// first would be read from the wrong place.
static_assert(sizeof(ShareInfo50) == 42);

std::unique_ptr<wchar_t, ReleaseWith<std::free>> Wide(const std::string& text)
{
    return std::unique_ptr<wchar_t, ReleaseWith<std::free>>(_makestringW(text.c_str(), kWholeText));
}

std::string Narrow(const wchar_t* text)
{
    // Two bytes for each UTF-16 unit leave room for a double-byte code page; the string is then
    // cut to the bytes written.
    std::string narrow(_nullstrlenW(text) * sizeof(wchar_t), '\0');
    narrow.resize(
        WideCharToMultiByte(CP_ACP, 0, text, _nullstrlenW(text), narrow.data(), narrow.size(), nullptr, nullptr));
    return narrow;
}

ShareLookup FindShareOn9x(const std::string& server, const std::string& share)
{
    constexpr short kLevel = 50;
    // The texts of an entry follow the entries in the same buffer.
    constexpr unsigned kRoomPerEntry = sizeof(ShareInfo50) + 2 * MAX_PATH;

    const Owned<HMODULE> library{LoadLibraryA("SVRAPI.DLL")};
    DWORD(WINAPI * enumerate)(const char*, short, char*, WORD, WORD*, WORD*) = nullptr;
    if (!FindFunction(enumerate, library.get(), "NetShareEnum"))
        return {};

    // Room for one entry at first: 42 + 2 * 260 = 562 bytes.
    std::vector<char> buffer(kRoomPerEntry);
    WORD read = 0;
    WORD total = 0;
    DWORD status = enumerate(server.c_str(), kLevel, buffer.data(), buffer.size(), &read, &total);
    if (status == ERROR_MORE_DATA) {
        // The call takes the size as a WORD, so the room is capped at 65535 bytes, which 117
        // entries of 562 would pass. If that is still too small, the second status goes back as an
        // error.
        buffer.resize(std::min<unsigned>(total * kRoomPerEntry, MAXWORD));
        status = enumerate(server.c_str(), kLevel, buffer.data(), buffer.size(), &read, &total);
    }
    if (status != ERROR_SUCCESS)
        return {false, status, std::nullopt};
    for (const ShareInfo50& entry : std::span(reinterpret_cast<const ShareInfo50*>(buffer.data()), read)) {
        // The path points into the local buffer and is copied out before that goes. The unary plus
        // turns the packed field into a plain value, since a reference cannot bind to it.
        if (entry.type == STYPE_DISKTREE && entry.path && lstrcmpiA(entry.name, share.c_str()) == 0)
            return {true, 0, std::string(+entry.path)};
    }
    return {true, 0, std::nullopt};
}

ShareLookup FindShareOnNt(const std::string& server, const std::string& share)
{
    constexpr DWORD kLevel = 2;

    const Owned<HMODULE> library{LoadLibraryA("NETAPI32.DLL")};
    decltype(&NetShareEnum) enumerate = nullptr;
    decltype(&NetApiBufferFree) freeBuffer = nullptr;
    if (!FindFunction(enumerate, library.get(), "NetShareEnum") ||
        !FindFunction(freeBuffer, library.get(), "NetApiBufferFree"))
        return {};

    const auto wideServer = Wide(server);
    const auto wideShare = Wide(share);
    DWORD resume = 0;
    DWORD status = ERROR_MORE_DATA;
    // ERROR_MORE_DATA still delivers a batch, so it is searched before the next is fetched. The
    // resume value carries the position between calls and must outlive each pass.
    while (status == ERROR_MORE_DATA) {
        BYTE* batch = nullptr;
        DWORD read = 0;
        DWORD total = 0;
        status = enumerate(wideServer.get(), kLevel, &batch, MAX_PREFERRED_LENGTH, &read, &total, &resume);
        // Owned before the status is looked at, so each way out of the pass frees the batch, after
        // any path in it has been converted to a string of its own.
        const std::unique_ptr<BYTE, decltype(freeBuffer)> owner{batch, freeBuffer};
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
            return {false, status, std::nullopt};
        for (const SHARE_INFO_2& entry : std::span(reinterpret_cast<const SHARE_INFO_2*>(batch), read)) {
            // The upper bits of the type are flags: an administrative disk share has 0x80000000
            // set, and masking leaves 0, STYPE_DISKTREE.
            if ((entry.shi2_type & kShareKindMask) == STYPE_DISKTREE &&
                lstrcmpiW(entry.shi2_netname, wideShare.get()) == 0)
                return {true, 0, Narrow(entry.shi2_path)};
        }
    }
    return {true, 0, std::nullopt};
}

class RealNetwork final : public Network {
public:
    std::string LocalComputer() const override
    {
        char name[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        GetComputerNameA(name, &size);
        return std::string("\\\\") + name;
    }

    std::optional<std::string> Connection(const std::string& drive) const override
    {
        std::string remote(MAX_PATH, '\0');
        DWORD size = MAX_PATH;
        DWORD status = WNetGetConnectionA(drive.c_str(), remote.data(), &size);
        if (status == ERROR_MORE_DATA) {
            // The failed call has put the size it needs into `size`.
            remote.resize(size);
            status = WNetGetConnectionA(drive.c_str(), remote.data(), &size);
        }
        if (status != NO_ERROR)
            return std::nullopt;
        // Going through c_str drops the padding after the terminator, and the text is cut to 259
        // characters.
        return remote.substr(0, MAX_PATH - 1).c_str();
    }

    ShareLookup FindShare(const std::string& server, const std::string& share) const override
    {
        switch (OsVersion().platform) {
        case PlatformClass::Windows9x: return FindShareOn9x(server, share);
        case PlatformClass::WindowsNT: return FindShareOnNt(server, share);
        default: return {};
        }
    }
};

} // namespace

const Network& SystemNetwork()
{
    // Built on the first call, so static objects elsewhere can use it while they are being
    // constructed.
    static const RealNetwork network;
    return network;
}
