// What the input tracker sees of a control, a window or a TOOLBAR.
#pragma once

#include <morvane/api.h>

#include <windows.h>

class DropIdList;
class ScrollInterface;
class MoveTarget;
class control;
struct InputData;

// The operations that take an input record answer whether they consumed it. By default a target takes no input.
class MOR_CLASS InputTarget {
public:
    virtual bool Alive() const = 0;
    virtual HWND Handle() const = 0;
    // The field number; 0 for a window.
    virtual int ID() const { return 0; }
    virtual control* Control() { return nullptr; }
    // Events are given as message numbers (Event::). A conditional event is raised only for a control that the
    // program has numbered. ModalEvent runs the ACCEPT body at once and answers its result.
    virtual void PostEvent(unsigned event, bool conditional) = 0;
    virtual int ModalEvent(unsigned event, bool conditional) = 0;

    virtual bool Enter() { return false; }
    virtual bool Leave() { return false; }
    virtual bool Zoom(const InputData&) { return false; }
    virtual bool Rotate(const InputData&) { return false; }
    virtual bool Tap(const InputData&) { return false; }
    virtual bool DoubleTap(const InputData&) { return false; }
    virtual bool PressAndTap(const InputData&) { return false; }
    virtual bool Pan(const InputData&) { return false; }
    virtual bool MouseDown(const InputData&) { return false; }
    virtual bool MouseUp(const InputData&) { return false; }
    virtual bool MouseMove(const InputData&) { return false; }
    virtual bool MouseDblClick(const InputData&) { return false; }
    virtual bool MouseWheel(const InputData&) { return false; }

    // The DRAGID and DROPID lists, or null. Points are in screen coordinates.
    virtual DropIdList* DragHost() { return nullptr; }
    virtual DropIdList* DropTarget() { return nullptr; }
    virtual bool StartDragging(POINT) { return true; }
    virtual void DraggingStarted(POINT) {}
    virtual void Dragging(POINT) {}
    virtual void EndDragging() {}

    virtual ScrollInterface* Scrollable() { return nullptr; }
    virtual MoveTarget* Moveable() { return nullptr; }
    // Whether the point lies on the target.
    virtual bool TestPosition(POINT point) const
    {
        RECT area;
        return GetWindowRect(Handle(), &area) && PtInRect(&area, point);
    }
    virtual bool SupportsZoom() const { return false; }
    virtual bool SupportsRotate() const { return false; }
    virtual bool HasHotState() const { return false; }

protected:
    ~InputTarget() = default;
};
