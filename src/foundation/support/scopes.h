// Scope guards for device contexts and global memory, and the owners of the DCs that windows and other objects lend.
// They are ordinary C++ objects, which a Windows exception that unwinds the stack does not destroy: one held across a
// call that can raise or run the program's code is held in Unwound<> (foundation/errors/unwinding.h), as in
// const Unwound<WindowDC> screen;  screen->get().
#pragma once

#include "foundation/support/owned.h"

#include <windows.h>

#include <cstdint>
#include <span>

// The base of classes that can be neither copied nor moved.
class Pinned {
public:
    Pinned() = default;
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
};

// Keeps a pen, brush, font or bitmap selected into a DC. A null object selects nothing.
class Selected : Pinned {
public:
    Selected(HDC dc, HGDIOBJ object) : dc{dc}, previous{object ? SelectObject(dc, object) : nullptr} {}

    ~Selected()
    {
        if (previous)
            SelectObject(dc, previous);
    }

private:
    HDC dc;
    HGDIOBJ previous;
};

// Restores the whole state of a DC.
class SavedDC : Pinned {
public:
    explicit SavedDC(HDC dc) : dc{dc}, level{SaveDC(dc)} {}
    // A metafile is replayed on top of other saved states, so it must count from the top.
    ~SavedDC() { RestoreDC(dc, GetObjectType(dc) == OBJ_METADC ? -1 : level); }

private:
    HDC dc;
    int level;
};

// The DC of a window's client area, of the whole window, or, without a window, of the screen.
class WindowDC : public Owned<HDC, ReleaseToWindow>, Pinned {
public:
    enum class Area { Client, Whole };

    explicit WindowDC(HWND window = nullptr, Area area = Area::Client)
        : Owned{area == Area::Client ? GetDC(window) : GetWindowDC(window), ReleaseToWindow{window}}
    {
    }
};

// Gives a DC back to the object that lent it through its own GetDC, or to the screen without one.
template <typename Lender>
struct GiveBackTo {
    Lender* lender = nullptr;

    void operator()(HDC dc) const
    {
        if (lender)
            lender->ReleaseDC(dc);
        else
            ReleaseToWindow{}(dc);
    }
};

// A DC that an object lends through its own GetDC and takes back through its ReleaseDC: a window, a control, the
// provider of a font. Without a lender it is the screen's.
template <typename Lender>
class LentDC : public Owned<HDC, GiveBackTo<Lender>>, Pinned {
public:
    explicit LentDC(Lender* lender)
        : Owned<HDC, GiveBackTo<Lender>>{lender ? lender->GetDC() : GetDC(nullptr), GiveBackTo<Lender>{lender}}
    {
    }
};

// BeginPaint and EndPaint.
class Painting : Pinned {
public:
    explicit Painting(HWND window) : window{window} { BeginPaint(window, &paint); }
    ~Painting() { EndPaint(window, &paint); }

    HDC dc() const { return paint.hdc; }
    const RECT& area() const { return paint.rcPaint; }
    bool mustErase() const { return paint.fErase; }

private:
    HWND window;
    PAINTSTRUCT paint{};
};

// The bytes of a global memory block; none when the block cannot be locked.
class LockedGlobal : Pinned {
public:
    explicit LockedGlobal(HGLOBAL block) : block{block}, start{block ? GlobalLock(block) : nullptr} {}

    ~LockedGlobal()
    {
        if (start)
            GlobalUnlock(block);
    }

    explicit operator bool() const { return start != nullptr; }
    std::uint8_t* data() const { return static_cast<std::uint8_t*>(start); }
    std::span<std::uint8_t> bytes() const { return {data(), start ? GlobalSize(block) : 0}; }

private:
    HGLOBAL block;
    void* start;
};
