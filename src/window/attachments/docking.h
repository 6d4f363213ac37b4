// What windows need of docking, and how a dockable window reaches the thread of its owner, on which all docking runs.
// The docking code installs its builder at start-up.
#pragma once

#include "window/screens/placement.h"

#include <memory>
#include <span>
#include <vector>

class screen;

// The dock bars along the edges of an owner window.
class WindowDockSite {
public:
    virtual ~WindowDockSite() = default;

    virtual void SetLazyDisplay(bool lazy) = 0;
    virtual void Idle() = 0;
    // Makes at once a layout that was put off, whichever thread holds the turn to destroy windows: the site lists only
    // its window's own children. Waits for no thread.
    virtual void Settle() = 0;
    // Moves the docked windows to the edges of the area.
    virtual void Place(const RECT& area) = 0;
    // Shrinks the area to what they leave for the client window. False when that cannot be told now (asked on a thread
    // other than the site's while another thread destroys a window: their layout is made once none does): the area is
    // left alone.
    virtual bool LeaveClientArea(RECT& area) = 0;
};

// What makes a TOOLBOX window dockable.
class DockableFrame {
public:
    // The window's snap sizes, of which the frame keeps a copy: its thread gives them before the frame is attached, and
    // by a request afterwards.
    virtual void SetSizes(std::span<const SIZE> snapSizes) = 0;
    virtual void AttachToDockSite(WindowDockSite& site) = 0;
    // On the window's own thread, as the frame is made and whenever the window's scale changes: the copy by which any
    // other thread (the owner's among them) gives the docked window's place in its units, reading nothing of the
    // window.
    virtual void SetUnits(const UnitScale& units) = 0;

    virtual bool IsDocked() const = 0;
    // The values of PROP:Dock and PROP:Docked.
    virtual int AllowedSides() const = 0;
    virtual int DockedSide() const = 0;
    virtual void SetAllowedSides(int sides) = 0;
    virtual void SetDockedSide(int side) = 0;

    // On the thread of the owner, in the window's units as its thread gave their scale with the move. A window that is
    // in no dock bar by then places itself: the move is handed back to its own thread, which makes it as it takes its
    // queue, or at once in TakeHandedBackMoves.
    virtual void SetPosition(const WindowPlace& place, const UnitScale& units) = 0;
    // On the window's own thread: whether a move handed back to it waits to be made.
    virtual bool MovesHandedBack() const = 0;
    // On the window's own thread: makes, in order, the moves handed back to it that wait.
    virtual void TakeHandedBackMoves() = 0;
    // On the thread of the owner, which lays out first what it has put off.
    virtual WindowPlace GetPosition() const = 0;
    // On the window's own thread: where the owner's thread has placed the window, as the system keeps it. Asks that
    // thread nothing.
    virtual WindowPlace PlacedPosition() const = 0;
    virtual void Show(bool show) = 0;
    // From a client rectangle to the outer one.
    virtual void AdjustRect(RECT& rect) const = 0;

    // Its window closes and lets go of it.
    virtual void Release() = 0;

protected:
    ~DockableFrame() = default;
};

class DockingBuilder {
public:
    virtual std::unique_ptr<WindowDockSite> MakeDockSite(screen& owner) = 0;
    virtual DockableFrame* MakeDockFrame(screen& window) = 0;
    // While a docked window is dragged or a bar resized, the window that holds the mouse.
    virtual HWND CaptureWindow() const = 0;
    // Whether this thread is inside a layout of its docking, answering what other threads send it.
    virtual bool InLayout() const = 0;
    // Posts the message once this thread has left its layouts; at once when it is in none.
    virtual void PostWhenLayoutsLeft(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~DockingBuilder() = default;
};

inline DockingBuilder* dockingBuilder = nullptr;

// Attach makes the owner's dock site first if it has none. None answers anything.
enum class DockOperation : WPARAM { Attach, SetSides, SetPosition, Show, Hide, SetSizes };

struct DockRequest {
    DockableFrame* frame = nullptr;
    int onlyProperty = 0; // Prop::Dock or Prop::Docked, or 0 for SetSides to set both
    int dock = 0;
    int docked = 0;
    WindowPlace place{};
    UnitScale units{};         // for SetPosition: the window's scale, as its own thread reads it
    std::vector<SIZE> sizes{}; // for SetSizes: the window's snap sizes
};

// Runs the operation on the owner's thread, and returns when it has run or the owner is gone. From another thread the
// owner gets a copy of the request, shared by the caller and the message, and lays out what the request leads to before
// it answers, so that the caller finds the window where the request put it; a caller that holds the MDI lock does not
// wait for that.
void DockCommand(const DockRequest& request, screen* owner, DockOperation operation);
// Whether a request for the frame has been posted to its owner's thread and not answered yet (one made holding the MDI
// lock, or left by a caller unwound out of its wait): what the window's thread asked of its docking is still to come.
bool DockRequestsOutstanding(const DockableFrame& frame);
// GETPOSITION of a docked window, in its units: asks nothing of the owner's thread.
WindowPlace DockedPosition(const DockableFrame& frame, const screen* owner);
// QUERY_DOCKQUERY.
void ForwardDockCommand(screen* owner, WPARAM operation, LPARAM request);
// On the frame's own thread, before its window lets it go: the requests for it that a caller unwound out of its wait
// left to the owner will not run, and one that runs now has ended when this returns.
void ForgetDockRequests(const DockableFrame& frame);
// On the owner's thread, once it has begun to close (no request is posted to it after that): answers the requests
// that wait in its queue, without running them, as for an owner that has gone.
void RefuseDockRequests(screen* owner);
