// A bar that takes a strip of its frame's client area along one edge, or floats in a small frame of its own, and how
// a frame asks its bars for room.
#pragma once

#include "window/docking/dock_window.h"

#include <morvane/exp_array.h>

#include <atomic>

class ThreadLockLetGo;

class BarFrame;
class DockBar;
class DragTracker;

// The bar style word. The same bits give the allowed sides and PROP:Dock, PROP:Docked.
constexpr DWORD BarAlignLeft = 0x1;
constexpr DWORD BarAlignTop = 0x2;
constexpr DWORD BarAlignRight = 0x4;
constexpr DWORD BarAlignBottom = 0x8;
constexpr DWORD BarFloat = 0x10; // only among the allowed sides
constexpr DWORD BarBorderLeft = 0x100;
constexpr DWORD BarBorderTop = 0x200;
constexpr DWORD BarBorderRight = 0x400;
constexpr DWORD BarBorderBottom = 0x800;
constexpr DWORD BarBorder3D = 0x8000;

constexpr DWORD BarAlignAny = 0xF;
constexpr DWORD BarHorizontal = BarAlignTop | BarAlignBottom;
constexpr DWORD BarVertical = BarAlignLeft | BarAlignRight;
constexpr DWORD BarBorderAny = 0xF00;
constexpr DWORD BarSides = 0x1F;

// Passed in lParam of BarLayoutMsg.
struct BarLayoutRecord {
    HDWP hdwp;  // null when the frame only asks how much room the bars need
    RECT rect;  // the room not yet taken, in the frame's client coordinates
    SIZE total; // what the bars need together
    BOOL stretch;
};

// Stretched bars ask for this much along their edge.
constexpr int StretchedLength = 32767;

class ControlBar : public DockWindow, public selement {
public:
    ControlBar() = default;
    // Leaves the frame's bar list and destroys the window.
    ~ControlBar() override;

    void PostNcDestroy() override;
    bool PreCreateWindow(CREATESTRUCTA& create) override;

    bool IsVisible() const;
    virtual bool IsDockBar() const { return false; }
    virtual SIZE CalcFixedLayout(bool stretch, bool horizontal);
    // The size the bar would have docked in that orientation.
    virtual SIZE CalcDynamicSize(bool horizontal);
    // Where the floating frame lies for a drag that starts at the point.
    virtual RECT FloatFrameRect(POINT screenPoint);
    DWORD GetBarStyle() const;
    virtual BarFrame* GetFloatingFrame() const { return nullptr; }
    // The bar has just been put into a dock bar.
    virtual void OnDocked() {}

    void CalcInsideRect(RECT& rect, bool horizontal) const;
    void DrawBorders(HDC dc, const RECT& rect) const;
    // DrawBorders over the whole window, for WM_NCPAINT.
    void PaintBorders();
    void FixBorders();
    // Read on any thread: the bar's own thread asks while its owner's thread docks and floats it.
    bool IsFloating() const;
    // The side of the dock bar that holds the bar, or BarFloat in a floating one, or 0 in none; read on any thread.
    DWORD PlacedSide() const { return placedSide.load(); }
    // On the thread of the dock site: the bar is now in the dock bar, or in none.
    void SetDockBar(DockBar* holder);
    BarFrame* GetDockingFrame() const;
    void EnableDocking(DWORD sides);

    DWORD autoDelete = 0;
    int leadBorder = 6;
    int trailBorder = 6;
    int topBorder = 1;
    int bottomBorder = 1;
    DWORD style = 0;
    // Written on the thread of the dock site, read also on the bar's own.
    std::atomic<DWORD> allowedSides = 0;
    BarFrame* dockSite = nullptr;
    // Only on the thread of the dock site, which frees dock bars; other threads read PlacedSide.
    DockBar* dockBar = nullptr;
    DragTracker* tracker = nullptr;
    // The frame's thread never took the bar out of its lists, which still lead to the object: it must not be freed.
    bool leftInFrame = false;

protected:
    void OnCreate(WINMSG& msg) override;
    void OnDestroy(WINMSG& msg) override;
    void OnLButtonDown(WINMSG& msg, POINT point) override;
    void OnBarLayout(WINMSG& msg) override;
    void OnPlaceBar(WINMSG& msg) override;

    // Out of the frame's bar list and out of the dock bar, on the thread of the frame, which lays them out.
    void LeaveFrame();

private:
    friend void ServeLeaveFrame(HWND site, LPARAM request);
    std::atomic<DWORD> placedSide = 0;
    void LeaveFrameHere();
};

// Runs a bar's LeaveFrameMsg on the thread of its frame, whose window `site` took the message.
void ServeLeaveFrame(HWND site, LPARAM request);
// On the frame's thread as its window goes: the requests to leave it that have not been served never will be, and the
// bars that wait for them are told so. A bar that is refused keeps its object, which the frame's lists may still hold.
void RefuseLeaveRequests(HWND site);

// A change of a bar's window that the dock site's thread asks for: a new parent (or none), then a SetWindowPos.
struct BarPlacement {
    HWND parent = nullptr;
    RECT rect{};
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
};
// Makes the change on the bar window's own thread: a bar of another thread (a docked window's) is sent it through the
// one send, which lets the program's thread lock go and answers what others send meanwhile, since that thread may be
// waiting for this one. The system's own calls on another thread's window would send there and wait for it with
// neither. Answers once the change is made, or the window has gone.
// A caller that sends several times for one thing (a layout) gives the holder that lets the lock go.
void PlaceBarWindow(HWND bar, const BarPlacement& placement, ThreadLockLetGo* threadLockLetGo = nullptr);

// Moves a window in the batch, or at once without one; a window already in place is left alone. Another thread's
// window in a batch is moved on its own thread, by PlaceBarWindow, with the thread lock let go for the layout under
// way.
void RepositionWindow(HDWP* batch, HWND window, const RECT& rect);

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);
