// Ownership of Windows handles.
#pragma once

#include <windows.h>

#include <utility>

// Releases a handle in the way that its type asks for. Pass another releaser to Owned where the type does not tell.
struct ReleaseByType {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
    void operator()(HDC dc) const { DeleteDC(dc); }
    void operator()(HENHMETAFILE metafile) const { DeleteEnhMetaFile(metafile); }
    void operator()(HFONT font) const { DeleteObject(font); }
    void operator()(HICON icon) const { DestroyIcon(icon); }
    void operator()(HKEY key) const { RegCloseKey(key); }
    void operator()(HMENU menu) const { DestroyMenu(menu); }
    void operator()(HMETAFILE metafile) const { DeleteMetaFile(metafile); }
    void operator()(HMODULE module) const { FreeLibrary(module); }
    void operator()(HPALETTE palette) const { DeleteObject(palette); }
    void operator()(HPEN pen) const { DeleteObject(pen); }
    void operator()(HRGN region) const { DeleteObject(region); }
    void operator()(HWND window) const { DestroyWindow(window); }
};

// Releases a handle by calling the given function: Owned<HANDLE, ReleaseWith<FindClose>>.
template <auto release>
struct ReleaseWith {
    void operator()(auto handle) const { release(handle); }
};

// The sole owner of a handle. INVALID_HANDLE_VALUE is taken as no handle. Like any C++ object it is not destroyed when
// a Windows exception unwinds the stack: one held across a call that can raise or run the program's code is held in
// Unwound<> (foundation/errors/unwinding.h), as in  Unwound<Owned<HDC>> memory{CreateCompatibleDC(dc)};
template <typename Handle, typename Release = ReleaseByType>
class Owned {
public:
    Owned() = default;
    explicit Owned(Handle handle) : handle{handle == INVALID_HANDLE_VALUE ? nullptr : handle} {}
    Owned(Owned&& other) noexcept : handle{other.release()} {}
    ~Owned() { reset(); }

    Owned& operator=(Owned&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    Handle get() const { return handle; }
    explicit operator bool() const { return handle != nullptr; }
    Handle release() { return std::exchange(handle, nullptr); }

    void reset(Handle replacement = nullptr)
    {
        if (const Handle old = std::exchange(handle, replacement == INVALID_HANDLE_VALUE ? nullptr : replacement))
            Release{}(old);
    }

private:
    Handle handle = nullptr;
};

using OwnedGlobal = Owned<HGLOBAL, ReleaseWith<GlobalFree>>;

// A metafile DC that is still recording. Dropped, it closes and deletes what it recorded; Finish hands that over.
inline void DiscardRecording(HDC dc)
{
    DeleteMetaFile(CloseMetaFile(dc));
}
using MetafileRecording = Owned<HDC, ReleaseWith<DiscardRecording>>;

inline Owned<HMETAFILE> Finish(MetafileRecording& recording)
{
    return Owned<HMETAFILE>{recording ? CloseMetaFile(recording.release()) : nullptr};
}

// An enhanced metafile DC that is still recording; the same as MetafileRecording for the enhanced format.
inline void DiscardEnhancedRecording(HDC dc)
{
    DeleteEnhMetaFile(CloseEnhMetaFile(dc));
}
using EnhancedRecording = Owned<HDC, ReleaseWith<DiscardEnhancedRecording>>;

inline Owned<HENHMETAFILE> Finish(EnhancedRecording& recording)
{
    return Owned<HENHMETAFILE>{recording ? CloseEnhMetaFile(recording.release()) : nullptr};
}
