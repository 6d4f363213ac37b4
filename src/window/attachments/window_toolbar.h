// What windows need of their TOOLBAR. The toolbar code installs its builder at start-up.
#pragma once

#include <morvane/description.h>

#include <windows.h>

class ChildList;
class CreateRequest;
class FieldCreator;
class Wallpaper;
class control;
class property;
class screen;

class WindowToolbar {
public:
    // Destroys the toolbar with its controls.
    virtual ~WindowToolbar() = default;

    virtual property& Object() = 0;
    virtual ChildList& Controls() = 0;
    virtual HWND ToolbarHwnd() const = 0;
    virtual bool IsShown() const = 0;
    virtual int Height() const = 0;
    virtual const Wallpaper& Background() const = 0;
    // False for one whose record has NOMERGE: the frame's controls stay out of it, as the frame's stays out of every
    // MDI window's.
    virtual bool Merges() const = 0;

    // The windowless control under the mouse, if any.
    virtual control* GraphicAtCursor() = 0;
    // Turns the KEY or the hot letter of a control into its command, and tells whether there was one.
    virtual bool MatchHotKey(HWND owner, const MSG& message) = 0;
    // The control whose command MatchHotKey would send, as the window numbers it, or 0; it sends nothing.
    virtual int HotKeyTarget(const screen& window, const MSG& message) const = 0;
    // Set by the frame's thread while another window's toolbar stands in this one's place on the frame: its window
    // then stays hidden and paints nothing, whatever the program hides or unhides meanwhile.
    virtual void SetHiddenByFrame(bool hidden) = 0;
    // Called on the toolbar's thread as its MDI window closes, once the frame has forgotten it: the toolbar is hidden
    // at once, without waiting for the frame's thread to erase what it uncovers, and stays hidden whatever the frame
    // shows late, until it is destroyed or, the close undone, given back (false).
    virtual void KeepHiddenForClose(bool hidden) = 0;
};

class ToolbarBuilder {
public:
    // The window has just got its HWND. Sets screen::toolbar: to the record's own, registered among the window's
    // fields, or for an MDI child without one to the frame's. The record may be null.
    virtual void AttachToolbar(screen& window, const Dwindow* record) = 0;
    // CREATE of a TOOLBAR; false when the window already has one of its own.
    virtual bool CreateAtRunTime(screen& window, const CreateRequest& request, FieldCreator& creator) = 0;
    // Gives an MDI child that shows the frame's toolbar a copy of its own.
    virtual void TakeOwnCopy(screen& child) = 0;

protected:
    ~ToolbarBuilder() = default;
};

inline ToolbarBuilder* toolbarBuilder = nullptr;
