#include "window/docking/bar_frame.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/docking/dock_bar.h"
#include "window/docking/drag_tracker.h"
#include "window/screens/destroy_turn.h"
#include "window/support/notices.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Bars are moved in one batch per layout.
constexpr int batchSize = 8;

// Raised while this thread lays out a frame that must not wait for the turn to destroy windows (SettleLayout).
thread_local int layoutsWithoutWaiting = 0;

// The holder that lets the program's thread lock go for the layout that this thread makes, across all its sends to bars
// of other threads: taken back once, as the layout ends, and not in its middle, where this thread would wait for it in
// the program's hook, answering nothing, while a bar's thread that holds it may be sending to this one.
thread_local ThreadLockLetGo* layoutLetGo = nullptr;

// The layouts (and leavings served) under way on this thread, nested in each other as it answers sent messages.
thread_local int layoutsUnderWay = 0;
std::atomic<unsigned> layoutsLeft = 0;
WakeSignal layoutsLeftSignal;
// Posted as this thread leaves its last layout. Made with the first and freed as they are posted: the compiler's
// emulated thread_local objects are not destroyed soundly on threads that the C run-time did not start.
thread_local std::vector<MSG>* postsWhenLayoutsLeft = nullptr;

// This thread leaves a layout: the waiters are told as it leaves its last one.
void LeaveLayout()
{
    if (--layoutsUnderWay != 0)
        return;
    ++layoutsLeft;
    layoutsLeftSignal.Notify();
    const std::unique_ptr<std::vector<MSG>> posts{std::exchange(postsWhenLayoutsLeft, nullptr)};
    if (posts)
        for (const MSG& posted : *posts)
            PostMessageA(posted.hwnd, posted.message, posted.wParam, posted.lParam);
}

// Marks this thread inside a layout for as long as it lives, also when it is left by unwinding: the program's code may
// raise in a message that the layout answers.
class LayoutUnderWay {
public:
    LayoutUnderWay() : left{(++layoutsUnderWay, &LeaveLayout)} {}

private:
    const Finally<void (*)()> left;
};

} // namespace

// Children of other threads are listed only while no other thread destroys a window: a window that its own thread
// destroys is out of its parent's list but not yet freed, and a list of siblings made then may never end. The turn is
// let go before any child is asked anything, so that a child's thread is never kept waiting for it. Waiting for the
// turn serves the messages sent to this thread, so a holder that asks something of the frame is answered; but a
// thread that answers another thread's message, or runs inside the system's walk of a menu, does not wait for it
// (WaitUnlessAnswering), and then lists nothing; nor does a layout that may not wait.
std::optional<std::vector<HWND>> BarFrame::ChildrenForLayout() const
{
    return ChildrenWhileNoneDestroys(layoutsWithoutWaiting != 0 ? DestroyTurn::Wait::No : WaitUnlessAnswering());
}

std::optional<std::vector<HWND>> BarFrame::ChildrenWhileNoneDestroys(DestroyTurn::Wait wait) const
{
    const DestroyTurn turn{wait};
    if (!turn.Held())
        return std::nullopt;
    std::vector<HWND> children;
    for (HWND child = GetTopWindow(hwnd); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

namespace {

RECT Inset(RECT rect, const RECT& insets)
{
    rect.left += insets.left;
    rect.top += insets.top;
    rect.right -= insets.right;
    rect.bottom -= insets.bottom;
    return rect;
}

} // namespace

BarFrame::~BarFrame()
{
    // Dock bars that delete themselves with their windows are the frame's. The others in the list live on in objects
    // and windows of their own (a floating frame's dock bar, a docked window), and only forget the frame.
    std::vector<ControlBar*> owned;
    for (selement* element : bars) {
        auto* bar = static_cast<ControlBar*>(element);
        if (!bar)
            continue;
        if (bar->tracker && bar->dockSite == this)
            bar->tracker->site = nullptr;
        bar->dockSite = nullptr;
        if (bar->IsDockBar() && bar->autoDelete)
            owned.push_back(bar);
    }
    bars.clear();
    for (ControlBar* bar : owned)
        delete bar;
}

bool BarFrame::PreCreateWindow(CREATESTRUCTA& create)
{
    create.dwExStyle |= WS_EX_CLIENTEDGE;
    return true;
}

void BarFrame::AddControlBar(ControlBar& bar)
{
    bars.append(bar);
}

void BarFrame::RemoveControlBar(ControlBar& bar)
{
    bars.zap(&bar, 1);
    if (bar.dockSite == this)
        bar.dockSite = nullptr;
}

ControlBar* BarFrame::GetControlBar(UINT id) const
{
    if (id == 0)
        return nullptr;
    for (selement* element : bars) {
        auto* bar = static_cast<ControlBar*>(element);
        if (bar && static_cast<UINT>(GetDlgCtrlID(bar->hwnd)) == id)
            return bar;
    }
    return nullptr;
}

bool BarFrame::OnItsThread() const
{
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

void BarFrame::AskForLayout()
{
    // Sent without waiting, so the frame's thread lays out also while it waits for this one, answering sent messages
    // (for a dock request of its window that this thread runs, say); posted when the system refuses to send it. Only
    // a window that has gone, or a notice that could go neither way, leaves the ask to the next one.
    if (!layoutAsked.exchange(true) && !NoticeWithoutWaiting(hwnd, RecalcFrameMsg))
        layoutAsked = false;
}

namespace {

void MakeChange(HWND window, const FrameWindowChange& change)
{
    using Kind = FrameWindowChange::Kind;
    switch (change.kind) {
    case Kind::Style: ModifyStyle(window, change.remove, change.add); break;
    case Kind::ExStyle: ModifyStyleEx(window, change.remove, change.add); break;
    case Kind::Place:
        SetWindowPos(window, change.insertAfter, change.corner.x, change.corner.y, 0, 0, change.flags | SWP_NOSIZE);
        break;
    case Kind::Show: ShowWindow(window, change.show); break;
    case Kind::Text: SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(change.text.c_str())); break;
    }
}

} // namespace

void BarFrame::ChangeWindow(const FrameWindowChange& change)
{
    if (!hwnd)
        return;
    if (OnItsThread())
        return MakeChange(hwnd, change);
    {
        const std::scoped_lock held{changesLock};
        changes.push_back(change);
    }
    // A layout asked for before the change and not begun yet comes before it: the next ask is sent again, so that a
    // layout follows the change too.
    layoutAsked = false;
    // Sent without waiting, in order with the layouts asked for (RecalcFrameMsg) and the other changes. One that could
    // not go takes its change back, so that each message still makes the change it was sent for.
    if (!NoticeWithoutWaiting(hwnd, FrameChangeMsg)) {
        const std::scoped_lock held{changesLock};
        changes.pop_back();
    }
}

void BarFrame::OnFrameChange(WINMSG& msg)
{
    std::optional<FrameWindowChange> next;
    {
        const std::scoped_lock held{changesLock};
        if (!changes.empty()) {
            next = std::move(changes.front());
            changes.pop_front();
        }
    }
    if (next)
        MakeChange(hwnd, *next);
    msg.Answer(0);
}

// A bar of another thread (the dock bar of a floating frame, which is the site's) lays itself out on its own thread,
// through the one send: that thread may be waiting for the program's thread lock, which this one lets go meanwhile.
void BarFrame::AskBarForItsRoom(HWND bar, BarLayoutRecord& record)
{
    if (GetWindowThreadProcessId(bar, nullptr) == GetCurrentThreadId()) {
        SendMessageA(bar, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record));
        return;
    }
    const Raised answering{answeringInLayout};
    SendAnsweringSentMessages(bar, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record), layoutLetGo);
}

// A layout that cannot list the children now is made again once no thread destroys a window.
bool BarFrame::RepositionBars(UINT firstId, UINT lastId, UINT clientPaneId, bool stretch, const RECT* area,
                              RECT* result, BarsMode mode)
{
    const auto children = ChildrenForLayout();
    if (!children) {
        layoutFlags |= LayoutFlags::Pending;
        PostWhenNoneDestroys(hwnd, RecalcFrameMsg, 0, 0);
        return false;
    }
    BarLayoutRecord record{};
    record.stretch = stretch;
    if (area)
        record.rect = *area;
    else
        ::GetClientRect(hwnd, &record.rect);
    if (mode != BarsMode::Query)
        record.hdwp = BeginDeferWindowPos(batchSize);

    HWND clientPane = nullptr;
    for (const HWND child : *children) {
        const auto id = static_cast<UINT>(GetDlgCtrlID(child));
        if (id == clientPaneId)
            clientPane = child;
        else if (id >= firstId && id <= lastId && FromHandle(child))
            AskBarForItsRoom(child, record);
        else if (GetWindowThreadProcessId(child, nullptr) == GetCurrentThreadId())
            // Another thread's window would be sent the change and waited for (an MDI window's toolbar, made clipped
            // by its siblings by its own thread instead).
            ModifyStyle(child, 0, WS_CLIPSIBLINGS);
    }

    if (mode == BarsMode::Query) {
        *result = stretch ? record.rect : RECT{0, 0, record.total.cx, record.total.cy};
        return true;
    }
    if (clientPaneId && clientPane) {
        if (mode == BarsMode::PlaceAll)
            record.rect = Inset(record.rect, result ? *result : borderInsets);
        if (DockWindow* pane = FromHandle(clientPane))
            pane->CalcWindowRect(&record.rect, 0);
        if (mode == BarsMode::PlaceAll)
            RepositionWindow(&record.hdwp, clientPane, record.rect);
    }
    if (record.hdwp)
        EndDeferWindowPos(record.hdwp);
    return true;
}

void BarFrame::RecalcLayout(const RECT* area, bool leaveClientPane)
{
    if (!OnItsThread())
        return AskForLayout();
    if (inLayout) {
        // Asked while the layout under way answers what other threads send: in its wait for a bar (a change of the
        // bars that a dock request makes, which asks for a layout of its own), or in any of the system's sends to a
        // window of another thread (the moves at the end, the serving of a bar that leaves), when
        // another thread asked. The bars may have changed after that layout read them; and the ask is owed so that
        // the next ask of another thread is sent again.
        if (answeringInLayout != 0 || layoutAsked.exchange(false))
            askedInLayout = true;
        return;
    }
    layoutAsked = false;
    const LayoutUnderWay underWay;
    ThreadLockLetGo letOthersIn;
    ThreadLockLetGo* const outer = std::exchange(layoutLetGo, &letOthersIn);
    inLayout = true;
    // Left by unwinding too: the program's code may run while the layout answers sent messages.
    const Finally over{[this, outer] {
        layoutLetGo = outer;
        inLayout = false;
        if (std::exchange(askedInLayout, false))
            PostMessageA(hwnd, RecalcFrameMsg, 0, 0);
    }};
    layoutFlags &= ~(LayoutFlags::Delayed | LayoutFlags::Pending | LayoutFlags::NeverLaidOut);
    const BarsMode mode = leaveClientPane ? BarsMode::PlaceBars : BarsMode::PlaceAll;

    if (GetWindowLongA(hwnd, GWL_STYLE) & FrameSizeToBars) {
        RECT room{0, 0, StretchedLength, StretchedLength};
        if (RepositionBars(0, 0xFFFF, ClientPaneId, false, &room, &room, BarsMode::Query) &&
            RepositionBars(0, 0xFFFF, ClientPaneId, true, &room, &borderInsets, mode)) {
            CalcWindowRect(&room, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, Width(room), Height(room),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        }
    } else {
        RepositionBars(0, 0xFFFF, ClientPaneId, true, area, &borderInsets, mode);
    }
}

bool BarFrame::QueryClientRect(const RECT* area, RECT& result)
{
    return RepositionBars(0, 0xFFFF, ClientPaneId, true, area, &result, BarsMode::Query);
}

void BarFrame::DelayRecalcLayout()
{
    if (!OnItsThread())
        return AskForLayout();
    layoutFlags |= LayoutFlags::Pending | LayoutFlags::Delayed;
    if ((layoutFlags & LayoutFlags::Immediate) && !systemSettings.lazyDisplay) {
        RecalcLayout(nullptr, false);
        return;
    }
    if (MSG waiting; !PeekMessageA(&waiting, hwnd, 0, 0, PM_NOREMOVE))
        PostMessageA(hwnd, QUERY_WAKE, 0, 0);
}

bool BarFrame::IdleLayout()
{
    bool ran = false;
    if (layoutFlags & LayoutFlags::Pending) {
        RecalcLayout(nullptr, false);
        ran = true;
    }
    // A layout that could not be made now is still owed.
    const DWORD owed = ran ? layoutFlags & LayoutFlags::Pending : 0;
    layoutFlags = ((layoutFlags & LayoutFlags::NeverLaidOut) ? LayoutFlags::Initial : 0) | owed;
    return ran;
}

void BarFrame::SettleLayout()
{
    if (!(layoutFlags & LayoutFlags::Pending))
        return;
    const Raised withoutWaiting{layoutsWithoutWaiting};
    RecalcLayout(nullptr, false);
}

void BarFrame::DestroyDockBars()
{
    std::vector<ControlBar*> dockBars;
    for (selement* element : bars) {
        auto* bar = static_cast<ControlBar*>(element);
        if (bar && bar->IsDockBar())
            dockBars.push_back(bar);
    }
    for (ControlBar* bar : dockBars) {
        const bool remove = !bar->autoDelete;
        bar->DestroyWindow();
        if (remove)
            RemoveControlBar(*bar);
    }
}

void BarFrame::EnableDocking(DWORD sides)
{
    for (const DockSide& side : dockSides) {
        if (!(side.style & sides & BarAlignAny) || GetControlBar(side.id))
            continue;
        auto* dockBar = new DockBar(false);
        if (!dockBar->Create(this, side.style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, side.id))
            delete dockBar;
    }
}

void BarFrame::OnDestroy(WINMSG& msg)
{
    DestroyDockBars();
    DockWindow::OnDestroy(msg);
}

void BarFrame::OnNcDestroy(WINMSG& msg)
{
    RefuseLeaveRequests(hwnd);
    DockWindow::OnNcDestroy(msg);
}

void BarFrame::OnSize(WINMSG& msg)
{
    Default(msg);
    if (msg.wParam != SIZE_MINIMIZED)
        RecalcLayout(nullptr, false);
}

void BarFrame::OnIdleLayout(WINMSG& msg)
{
    if (IdleLayout())
        UpdateWindow(hwnd);
    msg.Answer(0);
}

void BarFrame::OnRecalcFrame(WINMSG& msg)
{
    RecalcLayout(nullptr, false);
    msg.Answer(0);
}

void BarFrame::OnEnableDocking(WINMSG& msg)
{
    EnableDocking(static_cast<DWORD>(msg.lParam));
    msg.Answer(0);
}

void BarFrame::OnDragStart(WINMSG& msg)
{
    reinterpret_cast<DragTracker*>(msg.lParam)->TakeDockBars(*this);
    msg.Answer(0);
}

void BarFrame::OnDropBar(WINMSG& msg)
{
    // A layout under way on this thread answers what other threads send it while it moves their windows. A drop made
    // then would change the rows that the layout is placing bars by, and its own layout could not be made before its
    // answer: nothing is changed, and the bar's thread sends the drop again once this thread has left its layouts. A
    // bar of this thread's own, which could not wait for that, drops at once, even where the layout is answering a
    // message of another thread (which is what the system then says the drop is in).
    auto* tracker = reinterpret_cast<DragTracker*>(msg.lParam);
    if (layoutsUnderWay != 0 && tracker->thread != GetCurrentThreadId())
        return msg.Answer(DropPutOff);
    tracker->Drop(*this);
    // The bar's window reads its place once the drop is answered (its EVENT:Docked comes after it), without asking this
    // thread: what the drop changed is laid out first.
    SettleLayout();
    msg.Answer(0);
}

void BarFrame::OnLeaveFrame(WINMSG& msg)
{
    // The bar's thread waits until it is served, and may hold the turn to destroy windows that a layout waits for: the
    // layout that the leaving asks for is done once that thread has been let go.
    const bool wasInLayout = std::exchange(inLayout, true);
    {
        const LayoutUnderWay underWay;
        // Left by unwinding too: the serving answers sent messages, whose program code may raise.
        const Finally over{[this, wasInLayout] { inLayout = wasInLayout; }};
        ServeLeaveFrame(hwnd, msg.lParam);
    }
    // What another thread asked for meanwhile is owed as a pending layout, made with what was owed already.
    if (!inLayout && std::exchange(askedInLayout, false))
        layoutFlags |= LayoutFlags::Pending;
    if (!inLayout && (layoutFlags & LayoutFlags::Pending))
        DelayRecalcLayout();
    msg.Answer(0);
}

ThreadLockLetGo* LayoutLetGo()
{
    return layoutLetGo;
}

bool InLayoutOnThisThread()
{
    return layoutsUnderWay != 0;
}

unsigned LayoutsLeft()
{
    return layoutsLeft.load();
}

WakeSignal& LayoutsLeftSignal()
{
    return layoutsLeftSignal;
}

void PostWhenLayoutsLeft(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (layoutsUnderWay == 0)
        PostMessageA(window, message, wParam, lParam);
    else
        (postsWhenLayoutsLeft ? *postsWhenLayoutsLeft : *(postsWhenLayoutsLeft = new std::vector<MSG>))
            .push_back(MSG{window, message, wParam, lParam, 0, {}});
}

BarFrame* GetParentFrame(const DockWindow* window)
{
    if (!window || !window->hwnd)
        return nullptr;
    for (HWND parent = GetParent(window->hwnd); parent; parent = GetParent(parent)) {
        DockWindow* object = DockWindow::FromHandle(parent);
        if (!object)
            return nullptr;
        if (object->IsFrame())
            return static_cast<BarFrame*>(object);
    }
    return nullptr;
}

DockWindow* GetTopParent(const DockWindow* window)
{
    if (!window || !window->hwnd)
        return nullptr;
    DockWindow* top = const_cast<DockWindow*>(window);
    for (HWND parent = GetParent(window->hwnd); parent; parent = GetParent(parent)) {
        DockWindow* object = DockWindow::FromHandle(parent);
        if (!object)
            break;
        top = object;
    }
    return top;
}

bool IsAncestorOrSelf(HWND ancestor, HWND window)
{
    for (; window; window = GetParent(window))
        if (window == ancestor)
            return true;
    return false;
}
