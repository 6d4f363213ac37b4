// Ownership of Windows handles.
#pragma once

#include <windows.h>

#include <concepts>
#include <utility>

// The releases of DCs, GDI objects, metafiles, icons, cursors, menus, kernel handles and registry keys are written in
// this header, in the releasers below, and are reached through Owned, Discard or CloseReporting; nothing else calls
// those release functions (the structure check holds this). Global memory, modules, windows and timers are still
// released by hand in places. A handle of a kind not listed gets a releaser here.

// The handles of GDI objects that DeleteObject releases.
template <typename Handle>
concept GdiObjectHandle =
    std::same_as<Handle, HBITMAP> || std::same_as<Handle, HBRUSH> || std::same_as<Handle, HFONT> ||
    std::same_as<Handle, HPALETTE> || std::same_as<Handle, HPEN> || std::same_as<Handle, HRGN>;

// Releases a handle in the way that its type asks for. Pass another releaser to Owned where the type does not tell.
struct ReleaseByType {
    void operator()(HANDLE handle) const { CloseHandle(handle); }                // files, events, threads, mappings
    void operator()(GdiObjectHandle auto object) const { DeleteObject(object); } // not selected into a DC any more
    void operator()(HDC dc) const { DeleteDC(dc); } // a DC that was made, never one that a window lent
    void operator()(HENHMETAFILE metafile) const { DeleteEnhMetaFile(metafile); } // a closed recording
    void operator()(HICON icon) const { DestroyIcon(icon); }                // a made or loaded icon, not a shared one
    void operator()(HKEY key) const { RegCloseKey(key); }                   // a key that was opened or created
    void operator()(HMENU menu) const { DestroyMenu(menu); }                // with every sub-menu that it still holds
    void operator()(HMETAFILE metafile) const { DeleteMetaFile(metafile); } // a closed recording
    void operator()(HMODULE module) const { FreeLibrary(module); }          // one count of the module's loading
    void operator()(HWND window) const { DestroyWindow(window); }           // on the thread that made it
};

// Releases a handle by calling the given function: Owned<HANDLE, ReleaseWith<FindClose>>.
template <auto release>
struct ReleaseWith {
    void operator()(auto handle) const { release(handle); }
};

// A cursor, which the type does not tell from an icon (HCURSOR is HICON): a made or loaded one, not a shared one.
struct ReleaseCursor {
    void operator()(HCURSOR cursor) const { DestroyCursor(cursor); } // a cursor, never an icon
};

// An HGDIOBJ, whose kind the type does not tell: DeleteObject takes any GDI object.
using ReleaseGdiObject = ReleaseWith<DeleteObject>;

// Gives back a DC that GetDC, GetWindowDC or GetDCEx lent for a window, or for the screen without one: such a DC is
// never deleted.
struct ReleaseToWindow {
    HWND window = nullptr;

    void operator()(HDC dc) const { ReleaseDC(window, dc); } // to the window that lent it, or to the screen
};

// The sole owner of a handle. INVALID_HANDLE_VALUE is taken as no handle. The releaser may carry what the release
// needs, such as the window that lent a DC. Like any C++ object it is not destroyed when a Windows exception unwinds
// the stack: one held across a call that can raise or run the program's code is held in Unwound<>
// (foundation/errors/unwinding.h), as in  Unwound<Owned<HMENU>> menu{CreatePopupMenu()};
template <typename Handle, typename Release = ReleaseByType>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle, Release releaser = {}) : handle{Valid(handle)}, releaser{releaser} {}
    Owned(Owned&& other) noexcept : handle{other.release()}, releaser{other.releaser} {}
    ~Owned() { reset(); }

    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            reset();
            releaser = other.releaser;
            handle = other.release();
        }
        return *this;
    }

    Handle get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    Handle release() { return std::exchange(handle, nullptr); }

    void reset(Handle replacement = nullptr)
    {
        if (const Handle old = std::exchange(handle, Valid(replacement)))
            releaser(old);
    }

private:
    static Handle Valid(Handle handle) { return handle == INVALID_HANDLE_VALUE ? nullptr : handle; }

    Handle handle = nullptr;
    [[no_unique_address]] Release releaser{};
};

// Releases a handle now, in the way that its releaser asks for, as an owner dropping it would. It serves the classes
// that keep a handle as a plain member, where an owner cannot stand: in a class of the exported headers, which see no
// owner, in an atomic, or in a handle that other code goes on reading after its release, as a menu's map does.
template <typename Handle, typename Release = ReleaseByType>
void Discard(Handle handle, Release releaser = {})
{
    Owned<Handle, Release>{handle, releaser};
}

// Closes a kernel handle now and answers whether the system closed it: for a close whose failure the caller reports.
inline bool CloseReporting(HANDLE handle)
{
    return CloseHandle(handle) != FALSE; // the one release whose answer is kept
}

using OwnedGlobal = Owned<HGLOBAL, ReleaseWith<GlobalFree>>;

// A metafile DC that is still recording. Dropped, it closes and deletes what it recorded; Finish hands that over.
inline void DiscardRecording(HDC dc)
{
    DeleteMetaFile(CloseMetaFile(dc)); // closing a recording answers the metafile, which must go as well
}
using MetafileRecording = Owned<HDC, ReleaseWith<DiscardRecording>>;

inline Owned<HMETAFILE> Finish(MetafileRecording& recording)
{
    // Closing ends the recording DC and hands over the metafile, which the answer owns.
    return Owned<HMETAFILE>{recording ? CloseMetaFile(recording.release()) : nullptr};
}

// An enhanced metafile DC that is still recording; the same as MetafileRecording for the enhanced format.
inline void DiscardEnhancedRecording(HDC dc)
{
    DeleteEnhMetaFile(CloseEnhMetaFile(dc)); // as for DiscardRecording
}
using EnhancedRecording = Owned<HDC, ReleaseWith<DiscardEnhancedRecording>>;

inline Owned<HENHMETAFILE> Finish(EnhancedRecording& recording)
{
    // As for the Finish of a MetafileRecording.
    return Owned<HENHMETAFILE>{recording ? CloseEnhMetaFile(recording.release()) : nullptr};
}
