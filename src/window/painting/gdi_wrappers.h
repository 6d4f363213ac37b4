// The small classes with which docked and floating bars draw their frames and drag rectangles.
#pragma once

#include "foundation/support/owned.h"

#include <vector>

// The root of these classes and of the docking objects.
class GdiWrapperBase {
public:
    virtual ~GdiWrapperBase() = default;
};

// Owns a handle until it is detached.
template <typename Handle, typename Release = ReleaseByType>
class GdiHolder : public GdiWrapperBase {
public:
    GdiHolder() = default;
    explicit GdiHolder(Handle handle) : owned{handle} {}

    // False, with nothing changed, for a null handle.
    bool Attach(Handle handle)
    {
        if (handle)
            owned.reset(handle);
        return handle != nullptr;
    }

    Handle Detach() { return owned.release(); }
    Handle get() const { return owned.get(); }

private:
    Owned<Handle, Release> owned;
};

class GdiObject : public GdiHolder<HGDIOBJ, ReleaseWith<::DeleteObject>> {
public:
    using GdiHolder::GdiHolder;

    bool DeleteObject() { return get() && ::DeleteObject(Detach()); }
};

class GdiRegion : public GdiObject {
public:
    using GdiObject::GdiObject;

    HRGN get() const { return static_cast<HRGN>(GdiObject::get()); }
};

// A DC that was only borrowed must be detached before this goes. The setters answer the previous value.
class DeviceContext : public GdiHolder<HDC> {
public:
    using GdiHolder::GdiHolder;

    int SelectClipRgn(const GdiRegion* region) { return ::SelectClipRgn(get(), region ? region->get() : nullptr); }
    int GetClipBox(RECT* box) const { return ::GetClipBox(get(), box); }

    void FillSolidRect(const RECT* area, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);

    int SetBkMode(int mode) { return ::SetBkMode(get(), mode); }
    COLORREF SetTextColor(COLORREF colour) { return ::SetTextColor(get(), colour); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(get(), flags); }
};

// An array that grows, with zeros, to wherever something is stored.
class DWordArray : public GdiWrapperBase {
public:
    void SetSize(int size) { values.resize(size); }
    void SetAtGrow(int index, DWORD value);
    void InsertAt(int index, DWORD value, int count = 1);
    void RemoveAt(int index, int count = 1);

    std::vector<DWORD> values;
};

// Every other pixel. It belongs to the library; null when it cannot be made.
HBRUSH HalftoneBrush();

// Inverts a frame of the given thickness and, in the same step, the one drawn before, if any. A null `brush` is the
// halftone brush; a null `lastBrush` is `brush`.
void DrawDragRect(DeviceContext* dc, const RECT* area, const SIZE* thickness, const RECT* lastArea, HBRUSH lastBrush,
                  HBRUSH brush, const SIZE* lastThickness);
