// A window whose client area control bars share along its edges, with one client pane in the room that is left.
#pragma once

#include "foundation/threads/cross_thread_wait.h"
#include "window/docking/control_bar.h"
#include "window/screens/destroy_turn.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The control id of the client pane.
constexpr UINT ClientPaneId = 0xE900;
// With this style the frame takes the size of its bars (the floating frames).
constexpr DWORD FrameSizeToBars = 0x2000;

namespace LayoutFlags {
constexpr DWORD Delayed = 0x4;
constexpr DWORD Pending = 0x8;
constexpr DWORD Immediate = 0x10;
constexpr DWORD NeverLaidOut = 0x20;
constexpr DWORD Initial = Immediate | NeverLaidOut;
} // namespace LayoutFlags

enum class BarsMode { PlaceBars, Query, PlaceAll };

// A change of a frame's own window: its style bits, its extended style bits, a SetWindowPos that keeps its size, a
// ShowWindow, or its caption.
struct FrameWindowChange {
    enum class Kind { Style, ExStyle, Place, Show, Text };
    Kind kind = Kind::Style;
    DWORD remove = 0;
    DWORD add = 0;
    HWND insertAfter = nullptr;
    POINT corner{};
    UINT flags = 0;
    int show = SW_SHOW;
    std::string text{};
};

class BarFrame : public DockWindow {
public:
    BarFrame() = default;
    // Deletes the bars still in the list.
    ~BarFrame() override;

    void PostNcDestroy() override { delete this; }
    bool PreCreateWindow(CREATESTRUCTA& create) override;
    bool IsFrame() const override { return true; }

    // The frame's layout state is its window's thread's, which alone lays it out: asked on another thread (the site's,
    // for a floating frame whose window is a docked window's own), the layout is sent to the frame's thread without
    // waiting (RecalcFrameMsg) and made there, in the frame's own area.
    virtual void RecalcLayout(const RECT* area, bool leaveClientPane);
    // The room that the bars leave in the area for the client pane. False when the children cannot be listed now: the
    // result is left alone, and the layout is made once no thread destroys a window.
    virtual bool QueryClientRect(const RECT* area, RECT& result);
    // The children of the frame's window for a layout, top first, or none when they cannot be listed now. Some may be
    // other threads' windows, so they are listed only while no other thread destroys a window, waiting for that unless
    // this thread answers another's message or lays out without waiting (SettleLayout); the layout is made once no
    // thread destroys a window when they cannot.
    virtual std::optional<std::vector<HWND>> ChildrenForLayout() const;

    // Changes the frame's window on its own thread. Asked on another thread (the site's, for a floating frame), the
    // change is sent there without waiting (FrameChangeMsg) and made there, in the order asked and in order with the
    // layouts asked for: the system's own calls on another thread's window would wait for that thread, which may be
    // waiting for this one.
    void ChangeWindow(const FrameWindowChange& change);

    void AddControlBar(ControlBar& bar);
    void RemoveControlBar(ControlBar& bar);
    ControlBar* GetControlBar(UINT id) const;
    void DelayRecalcLayout();
    bool IdleLayout();
    // Makes a pending layout at once, whether the frame lays out lazily or not, and leaves it lazy or not. It never
    // waits for the turn to destroy windows (ChildrenForLayout): while another thread holds it, a dock site lays out
    // its own bars and its client pane, and any other frame leaves the layout for when no thread holds it.
    void SettleLayout();
    // False when the children could not be listed now: nothing is laid out or answered, and the layout is made once no
    // thread destroys a window.
    bool RepositionBars(UINT firstId, UINT lastId, UINT clientPaneId, bool stretch, const RECT* area, RECT* result,
                        BarsMode mode);
    void DestroyDockBars();
    void EnableDocking(DWORD sides);

    // Docking and floating.
    void DockControlBar(ControlBar& bar, DockBar* dockBar, const RECT* drop);
    void DockControlBar(ControlBar& bar, UINT dockBarId, const RECT* drop);
    void FloatControlBar(ControlBar& bar, bool show);
    void FloatControlBarAt(ControlBar& bar, bool show, POINT corner);
    // The side bits of the first dock bar that meets the rectangle, among the sides given.
    DWORD CanDockBar(const RECT& rect, DWORD sides, DockBar** found) const;

    RECT borderInsets{};
    exp_array bars;
    // The frame's thread's alone.
    DWORD layoutFlags = LayoutFlags::Initial;
    bool inLayout = false;

protected:
    // Whether the calling thread is the frame window's.
    bool OnItsThread() const;
    // The children of the frame's window, top first, listed under the turn to destroy windows, which is let go before
    // any of them is asked anything; none when the turn cannot be had as `wait` allows.
    std::optional<std::vector<HWND>> ChildrenWhileNoneDestroys(DestroyTurn::Wait wait) const;
    // From another thread: has the frame's thread lay the frame out, without waiting for it.
    void AskForLayout();

    void OnDestroy(WINMSG& msg) override;
    void OnNcDestroy(WINMSG& msg) override;
    void OnSize(WINMSG& msg) override;
    void OnIdleLayout(WINMSG& msg) override;
    void OnRecalcFrame(WINMSG& msg) override;
    void OnEnableDocking(WINMSG& msg) override;
    void OnDragStart(WINMSG& msg) override;
    void OnDropBar(WINMSG& msg) override;
    void OnLeaveFrame(WINMSG& msg) override;
    void OnFrameChange(WINMSG& msg) override;

private:
    // A dock bar's layout moves its bars of other threads through the one send, in which this thread answers what
    // others send, and raises answeringInLayout meanwhile.
    friend class DockBar;

    void AskBarForItsRoom(HWND bar, BarLayoutRecord& record);

    // Raised while a layout waits for the answer of a bar of another thread, in which this thread answers what others
    // send it: a layout asked for then is made once that one is over.
    int answeringInLayout = 0;
    bool askedInLayout = false;
    // A layout asked for by another thread and not begun yet: one message carries any number of asks.
    std::atomic<bool> layoutAsked = false;
    // The changes of the window that other threads asked for and the frame's thread has not made yet, oldest first,
    // under a lock held over the list alone: each FrameChangeMsg makes the oldest.
    std::mutex changesLock;
    std::deque<FrameWindowChange> changes;
};

// The holder that lets the program's thread lock go for the layout that this thread makes now, or null outside one.
ThreadLockLetGo* LayoutLetGo();
// Whether this thread is inside a frame's layout, or serves a bar's leaving of a frame, which stands for one: what it
// answers meanwhile (a drop) must not change the bars that the layout is moving.
bool InLayoutOnThisThread();
// Counts the times that any thread has left the last of its layouts; told to the waiters of the signal.
unsigned LayoutsLeft();
WakeSignal& LayoutsLeftSignal();
// Posts the message once this thread has left its layouts; at once when it is in none.
void PostWhenLayoutsLeft(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The object of the nearest ancestor window that is a frame.
BarFrame* GetParentFrame(const DockWindow* window);
// The outermost ancestor that still has an object.
DockWindow* GetTopParent(const DockWindow* window);
bool IsAncestorOrSelf(HWND ancestor, HWND window);
