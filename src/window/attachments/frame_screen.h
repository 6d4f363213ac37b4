// What other windows and the message loop need of the application frame, which derives from this class and publishes
// itself in `application`.
#pragma once

#include <morvane/screen.h>

#include <string>

class FrameScreen : public screen {
public:
    // True while it activates a child or refreshes its menu: the loop then delivers no events.
    virtual bool IsBusy() const = 0;
    // Brings the menu bar and the scroll bars up to date before the loop waits.
    virtual void IdleRefresh() = 0;

    virtual int ChildCount() const = 0;
    virtual screen* ActiveChild() const = 0;
    // The handle of the window that ActiveChild answers, which may be another thread's: only the handle is safe to keep
    // past the look. From any thread.
    virtual HWND ActiveChildHwnd(BOOL* maximized = nullptr) const = 0;
    // The MDI window that opened last, which ActiveChildHwnd answers while the client names no active child yet: for a
    // caller that asks another thread's client itself. Read under the window list; only the handle is safe to keep.
    virtual HWND NewestChildHwnd() const = 0;
    virtual bool ChildrenMaximized() const = 0;
    // The frame's own bar unless that has NOMERGE: MDI windows share it or merge theirs with it. From any thread: an
    // MDI window's thread looks for it as the window opens.
    virtual WindowMenuBar* GetFrameMenuBar() const = 0;
    // On the frame's thread, for a bar that the frame has made at run time and holds as its own: it becomes the frame's
    // bar, which the MDI windows without a bar of their own share from then on, and the frame shows it at once while
    // no MDI window is active.
    virtual void TakeFrameMenuBar(WindowMenuBar* bar) = 0;
    // The status bar that the frame shows, only to compare with: it may be an MDI window's, which that window's thread
    // deletes the moment after.
    virtual WindowStatusBar* ShownStatusBar() const = 0;
    // Shows the MSG of a field, or none, in the status bar that the frame shows. From any thread.
    virtual void ShowZoneMessage(const std::string& message, bool hover) const = 0;
    // Shows the window's menu bar, toolbar and status bar. From any thread.
    virtual void RequestSetBars(screen* window, bool post) = 0;
};

// The frame code installs these at start-up. Without them, as with SYSTEM{PROP:Threading} = 0, an APPLICATION and an
// MDI WINDOW are declared as ordinary windows.
MOR_DATA reportscreen* (*makeApplicationFrame)();
MOR_DATA reportscreen* (*makeMdiWindow)();

// How the windows' activation, closing and standard actions, below the frame's code, ask for an MDI window's activation
// or for the windows' layout: the frame code installs MdiActivation's requests (window/frame/mdi_activation.h) at
// start-up. Until then there is no MDI window to activate or lay out, and they do nothing.
struct MdiActivationRequests {
    // Activates the child now; another thread than the frame's waits until it has been carried out.
    void (*activateNow)(HWND child);
    // Asks for the activation without waiting for it.
    void (*askToActivate)(HWND child);
    // Tiles, cascades or arranges the MDI windows (WM_MDITILE, WM_MDICASCADE, WM_MDIICONARRANGE and their wParam) as a
    // call handed to the frame's thread, so that it never runs inside another thread's call there; another thread than
    // the frame's waits until it has been carried out.
    void (*arrangeChildren)(UINT id, WPARAM how);
};
extern MdiActivationRequests mdiActivationRequests;
