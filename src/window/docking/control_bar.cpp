#include "window/docking/control_bar.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/docking/bar_frame.h"
#include "window/docking/dock_bar.h"
#include "window/docking/drag_tracker.h"
#include "window/support/rectangles.h"

#include <morvane/colours.h>
#include <morvane/diagnostics.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

namespace {

struct BorderFix {
    DWORD from;
    DWORD borders;
};

// The border lines that a docked bar draws, by its side and the border that it was given.
constexpr BorderFix borderFixes[] = {
    {BarAlignLeft | BarBorderRight, BarBorderTop | BarBorderBottom},
    {BarAlignTop | BarBorderBottom, BarBorderTop},
    {BarAlignRight | BarBorderLeft, BarBorderTop | BarBorderBottom},
    {BarAlignBottom | BarBorderTop, BarBorderBottom},
};

constexpr int borderLine = 2;

// The rectangle from (x, y) to (x + cx, y + cy), whichever way round it lies.
void DrawLine(HDC dc, int x, int y, int cx, int cy, COLORREF colour)
{
    FillWithColour(dc, {std::min(x, x + cx), std::min(y, y + cy), std::max(x, x + cx), std::max(y, y + cy)}, colour);
}

// A bar of another thread asks the frame's thread to take it out of the frame's lists. The request is listed here for
// as long as the bar's thread waits for it, however that wait ends; the frame's thread touches only a request that it
// finds listed, so a message that comes after its bar has stopped waiting finds nothing to run.
struct LeaveRequest {
    enum State { Waiting, Serving, Served, Unreachable };
    HWND site;
    ControlBar* bar;
    // The thread of the frame's window, as the request was made: the one that serves it. It is held by a handle from
    // the start, since once it ends its id may be given to a new thread, which would pass for it. Only the bar's thread
    // reads them.
    DWORD siteThreadId = GetWindowThreadProcessId(site, nullptr);
    Owned<HANDLE> siteThread{OpenThread(SYNCHRONIZE, FALSE, siteThreadId)};
    State state = Waiting;
};

// Held over the list alone.
std::mutex leavesLock;
std::vector<std::unique_ptr<LeaveRequest>> leaves;
// Told each time a request is served, or found unreachable because its frame's window goes.
WakeSignal leavesChanged;

LeaveRequest* Listed(LPARAM request)
{
    const auto found =
        std::ranges::find(leaves, reinterpret_cast<LeaveRequest*>(request), &std::unique_ptr<LeaveRequest>::get);
    return found == leaves.end() ? nullptr : found->get();
}

LeaveRequest::State StateOf(const LeaveRequest& request)
{
    const std::scoped_lock held{leavesLock};
    return request.state;
}

// Takes the request out of the list, unless the frame's thread is serving it now; answers whether it was served.
std::optional<bool> Unlist(LeaveRequest& request)
{
    const std::scoped_lock held{leavesLock};
    if (request.state == LeaveRequest::Serving)
        return std::nullopt;
    const bool served = request.state == LeaveRequest::Served;
    std::erase_if(leaves, [&](const auto& listed) { return listed.get() == &request; });
    return served;
}

// Whether the frame's thread has ended. Where it could not be held as the request was made, it is looked for by its
// id, and one that cannot be found any more has ended.
bool SiteThreadHasEnded(const LeaveRequest& request)
{
    if (request.siteThread)
        return WaitForSingleObject(request.siteThread.get(), 0) == WAIT_OBJECT_0;
    const Owned<HANDLE> thread{OpenThread(SYNCHRONIZE, FALSE, request.siteThreadId)};
    return !thread || WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
}

// Takes the request out of the list once the frame's thread no longer serves it; answers whether it was served. A
// request that is being served is waited for to its end, also as the waiter is unwound: the serving reaches more than
// the bar (a floating bar's frame, which goes with a window of the bar's thread and which the serving hides with a
// message sent to that thread), and the bar's thread, going on, could free that under it, so keeping the bar's memory
// alone would not do. The wait answers sent messages, since the serving may wait for this thread's answer, which a
// wait that answered nothing would never give. It ends with no regard to the thread's closing, which would not end the
// serving. After the bound, a frame's thread that still lives may still be serving, whether its window is there or
// not, which is reported, and the bar waits on; one that ended in the middle never ends the serving: the request is
// left listed, where nothing frees it, and the bar is kept. The thread is the one that had the frame's window as the
// request was made: a window can go while its thread lives on.
bool Settle(LeaveRequest& request)
{
    const auto notServing = [&request] { return StateOf(request) != LeaveRequest::Serving; };
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false};
    bool reported = false;
    for (;;) {
        if (const std::optional<bool> served = Unlist(request))
            return *served;
        if (WaitAnsweringSentMessages(leavesChanged, notServing, options) != WaitEnd::LimitReached)
            continue;
        if (SiteThreadHasEnded(request)) {
            // The request stays listed, but nothing looks at its thread again.
            request.siteThread.reset();
            return false;
        }
        if (!std::exchange(reported, true))
            ReportWaitingOn("a bar", "its frame's thread to end letting it go");
    }
}

// Asks the frame's thread to serve the request: sent without waiting, so that a frame's thread that waits for this one
// takes it, or, where the system refuses that (a queue that is full), posted for its loop. Dropped, the request would
// keep the bar for good, with the frame's lists leading to it. Answers whether it was sent; one that could be neither
// sent nor posted is written to the diagnostic log, once.
bool AskToLeave(HWND site, const LeaveRequest& request, bool again = false)
{
    const auto lParam = reinterpret_cast<LPARAM>(&request);
    if (SendNotifyMessageA(site, LeaveFrameMsg, 0, lParam))
        return true;
    if (!PostMessageA(site, LeaveFrameMsg, 0, lParam) && !again && IsWindow(site))
        WslDebug$Diagnostic("Error: a bar's request to leave its frame could not be sent or posted; it is sent again "
                            "after %lu ms\r\n",
                            otherThreadHangBound);
    return false;
}

// Sets whether the bar must be kept because the frame's thread never took it out of its lists; a thread that cannot
// be reached has not.
void LeaveOnThreadOf(HWND site, ControlBar& bar)
{
    LeaveRequest* request = nullptr;
    {
        const std::scoped_lock held{leavesLock};
        request = leaves.emplace_back(std::make_unique<LeaveRequest>(site, &bar)).get();
    }
    // No request outlives the wait, however it is left: the messages that the wait answers may run the program's code,
    // which may unwind this thread out of it, and a bar whose window goes is freed. A bar unwound out of its wait
    // before it was served is kept, as one that its frame's thread never serves is, since the frame's lists still lead
    // to it. The bar is marked kept before the wait to settle, whose messages may unwind this thread too: it is let go
    // only once the frame's thread is known to have served the request.
    const Finally settled{[request, &bar] {
        bar.leftInFrame = true;
        bar.leftInFrame = !Settle(*request);
    }};
    // Sent rather than posted: a frame thread that waits for this one still takes sent messages.
    bool refused = !AskToLeave(site, *request);
    const auto ended = [request] {
        const LeaveRequest::State state = StateOf(*request);
        return state == LeaveRequest::Served || state == LeaveRequest::Unreachable;
    };
    const auto over = [&] { return ended() || IsClosing(); };
    // While it lays out, the frame's thread sends messages to this thread's windows, so the wait answers them. After
    // the bound, a frame whose window is still there has a thread that takes no sent messages, which is reported, and
    // the bar waits on; one whose window went without a word (its thread ended) never serves the request.
    bool reported = false;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false};
    while (WaitAnsweringSentMessages(leavesChanged, over, options) == WaitEnd::LimitReached && IsWindow(site)) {
        if (!std::exchange(reported, true))
            ReportWaitingOn("a bar", "its frame's thread to let it go");
        // A request that the system refused to send lies posted, which a frame's thread that waits for this one does
        // not read: it is sent again. One that the frame's thread comes to twice it serves once.
        if (refused && StateOf(*request) == LeaveRequest::Waiting)
            refused = !AskToLeave(site, *request, true);
    }
}

} // namespace

void ServeLeaveFrame(HWND site, LPARAM lParam)
{
    LeaveRequest* request = nullptr;
    {
        const std::scoped_lock held{leavesLock};
        // A message that comes after its bar stopped waiting may find another bar's request at the same address: only
        // one made for this frame is this thread's to serve.
        request = Listed(lParam);
        if (!request || request->site != site || request->state != LeaveRequest::Waiting)
            return;
        request->state = LeaveRequest::Serving;
    }
    // The serving sends to the bar's thread, and this thread answers other sends meanwhile, whose program code may
    // unwind it. However it is left, the bar's thread must hear that it is over: it waits for that before it goes on,
    // and frees the bar only for a serving that came to its end. One left by unwinding may have left the frame's lists
    // leading to the bar, which is then kept.
    bool finished = false;
    const Finally over{[request, &finished] {
        {
            const std::scoped_lock held{leavesLock};
            request->state = finished ? LeaveRequest::Served : LeaveRequest::Unreachable;
        }
        leavesChanged.Notify();
    }};
    request->bar->LeaveFrameHere();
    finished = true;
}

void RefuseLeaveRequests(HWND site)
{
    {
        const std::scoped_lock held{leavesLock};
        for (const auto& request : leaves) {
            if (request->site == site && request->state == LeaveRequest::Waiting)
                request->state = LeaveRequest::Unreachable;
        }
    }
    leavesChanged.Notify();
}

namespace {

void MakePlacement(HWND bar, const BarPlacement& placement)
{
    if (placement.parent && GetParent(bar) != placement.parent)
        SetParent(bar, placement.parent);
    const RECT& rect = placement.rect;
    SetWindowPos(bar, nullptr, rect.left, rect.top, Width(rect), Height(rect), placement.flags);
}

} // namespace

void PlaceBarWindow(HWND bar, const BarPlacement& placement, ThreadLockLetGo* threadLockLetGo)
{
    if (GetWindowThreadProcessId(bar, nullptr) == GetCurrentThreadId())
        return MakePlacement(bar, placement);
    // The message owns a copy of the record, which the bar's thread frees as it takes it: the program's code may unwind
    // this thread out of the send (in a message answered meanwhile) before the bar's thread comes to it. A send that
    // no bar answered (the window went, or is no bar any more) frees it here.
    auto copy = std::make_unique<BarPlacement>(placement);
    if (SendAnsweringSentMessages(bar, BarPlaceMsg, 0, reinterpret_cast<LPARAM>(copy.get()), threadLockLetGo) != 0)
        copy.release();
}

void ControlBar::OnPlaceBar(WINMSG& msg)
{
    const std::unique_ptr<BarPlacement> placement{reinterpret_cast<BarPlacement*>(msg.lParam)};
    msg.Answer(1);
    MakePlacement(hwnd, *placement);
}

RECT RectInParent(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return Mapped(rect, nullptr, GetParent(window));
}

void RepositionWindow(HDWP* batch, HWND window, const RECT& rect)
{
    if (batch && !*batch)
        return;
    const RECT current = RectInParent(window);
    if (EqualRect(&current, &rect))
        return;
    // The system would move it from this thread, sending to the window's and waiting with the thread lock held.
    if (batch && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return PlaceBarWindow(window, {.rect = rect, .flags = SWP_NOZORDER | SWP_NOACTIVATE}, LayoutLetGo());
    if (batch)
        *batch = DeferWindowPos(*batch, window, nullptr, rect.left, rect.top, Width(rect), Height(rect),
                                SWP_NOZORDER | SWP_NOACTIVATE);
    else
        SetWindowPos(window, nullptr, rect.left, rect.top, Width(rect), Height(rect),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

ControlBar::~ControlBar()
{
    LeaveFrame();
    // The object is going already; PostNcDestroy must not delete it again.
    autoDelete = 0;
    DestroyWindow();
    delete std::exchange(tracker, nullptr);
}

void ControlBar::PostNcDestroy()
{
    if (autoDelete && !leftInFrame)
        delete this;
}

bool ControlBar::PreCreateWindow(CREATESTRUCTA& create)
{
    DockWindow::PreCreateWindow(create);
    create.style |= WS_CLIPSIBLINGS;
    FixBorders();
    return true;
}

bool ControlBar::IsVisible() const
{
    return GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE;
}

SIZE ControlBar::CalcFixedLayout(bool stretch, bool horizontal)
{
    if (!stretch)
        return {0, 0};
    return horizontal ? SIZE{StretchedLength, 0} : SIZE{0, StretchedLength};
}

SIZE ControlBar::CalcDynamicSize(bool)
{
    return {0, 0};
}

RECT ControlBar::FloatFrameRect(POINT screenPoint)
{
    return {screenPoint.x, screenPoint.y, screenPoint.x + 10, screenPoint.y + 10};
}

DWORD ControlBar::GetBarStyle() const
{
    return (style & (BarAlignAny | BarBorderAny)) | (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE);
}

void ControlBar::CalcInsideRect(RECT& rect, bool horizontal) const
{
    if (style & BarBorderLeft)
        rect.left += borderLine;
    if (style & BarBorderTop)
        rect.top += borderLine;
    if (style & BarBorderRight)
        rect.right -= borderLine;
    if (style & BarBorderBottom)
        rect.bottom -= borderLine;
    if (horizontal) {
        rect.left += leadBorder;
        rect.top += topBorder;
        rect.right -= trailBorder;
        rect.bottom -= bottomBorder;
    } else {
        rect.left += topBorder;
        rect.top += leadBorder;
        rect.right -= bottomBorder;
        rect.bottom -= trailBorder;
    }
}

void ControlBar::DrawBorders(HDC dc, const RECT& rect) const
{
    if (!(style & BarBorderAny))
        return;
    RECT outer = rect;
    RECT inner = rect;
    const bool threeD = style & BarBorder3D;
    if (threeD) {
        --outer.right;
        --outer.bottom;
    }
    if (style & BarBorderTop)
        inner.top += borderLine;
    if (style & BarBorderBottom)
        inner.bottom -= borderLine;

    struct Line {
        DWORD border;
        int x, y, cx, cy;
    };
    const int innerHeight = Height(inner);
    const Line shadows[] = {
        {BarBorderLeft, 0, inner.top, 1, innerHeight},
        {BarBorderTop, 0, 0, rect.right, 1},
        {BarBorderRight, outer.right, inner.top, -1, innerHeight},
        {BarBorderBottom, 0, outer.bottom, rect.right, -1},
    };
    const Line highlights[] = {
        {BarBorderLeft, 1, inner.top, 1, innerHeight},
        {BarBorderTop, 0, 1, rect.right, 1},
        {BarBorderRight, rect.right, inner.top, -1, innerHeight},
        {BarBorderBottom, 0, rect.bottom, rect.right, -1},
    };
    const auto draw = [&](std::span<const Line> lines, COLORREF colour) {
        for (const Line& line : lines)
            if (style & line.border)
                DrawLine(dc, line.x, line.y, line.cx, line.cy, colour);
    };
    draw(shadows, GetSysColor(COLOR_BTNSHADOW));
    if (threeD)
        draw(highlights, GetSysColor(COLOR_BTNHIGHLIGHT));
}

void ControlBar::PaintBorders()
{
    const WindowDC dc{hwnd, WindowDC::Area::Whole};
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    OffsetRect(&rect, -rect.left, -rect.top);
    DrawBorders(dc.get(), rect);
}

void ControlBar::FixBorders()
{
    if (style & BarBorder3D)
        return;
    const DWORD given = style & (BarAlignAny | BarBorderAny);
    for (const BorderFix& fix : borderFixes) {
        if (given == fix.from) {
            style = (style & ~BarBorderAny) | fix.borders | BarBorder3D;
            return;
        }
    }
}

bool ControlBar::IsFloating() const
{
    if (IsDockBar())
        return static_cast<const DockBar*>(this)->floating;
    return PlacedSide() & BarFloat;
}

void ControlBar::SetDockBar(DockBar* holder)
{
    dockBar = holder;
    placedSide = !holder ? 0 : holder->floating ? BarFloat : holder->style & BarAlignAny;
}

BarFrame* ControlBar::GetDockingFrame() const
{
    BarFrame* frame = GetParentFrame(this);
    return frame ? frame : dockSite;
}

void ControlBar::EnableDocking(DWORD sides)
{
    allowedSides = sides;
    if (!tracker)
        tracker = new DragTracker(*this);
    if (!owner)
        owner = GetParent(hwnd);
}

void ControlBar::OnCreate(WINMSG& msg)
{
    Default(msg);
    if (msg.result == -1)
        return;
    DockWindow* parent = FromHandle(GetParent(hwnd));
    if (parent && parent->IsFrame()) {
        dockSite = static_cast<BarFrame*>(parent);
        dockSite->AddControlBar(*this);
    }
}

void ControlBar::LeaveFrame()
{
    const HWND site = dockSite ? dockSite->hwnd : nullptr;
    if (!site || GetWindowThreadProcessId(site, nullptr) == GetCurrentThreadId())
        return LeaveFrameHere();
    LeaveOnThreadOf(site, *this);
}

void ControlBar::LeaveFrameHere()
{
    if (dockSite)
        dockSite->RemoveControlBar(*this);
    if (dockBar)
        dockBar->RemoveControlBar(*this, -1);
}

void ControlBar::OnDestroy(WINMSG& msg)
{
    LeaveFrame();
    DockWindow::OnDestroy(msg);
}

void ControlBar::OnLButtonDown(WINMSG& msg, POINT point)
{
    Default(msg);
    // The bar's own thread: where the bar is docked is read as the site's thread publishes it.
    if (PlacedSide() && tracker) {
        ClientToScreen(hwnd, &point);
        tracker->StartDrag(hwnd, point);
    }
    msg.Answer(0);
}

void ControlBar::OnBarLayout(WINMSG& msg)
{
    auto& record = *reinterpret_cast<BarLayoutRecord*>(msg.lParam);
    msg.Answer(0);
    const DWORD barStyle = GetBarStyle();
    if (!(barStyle & WS_VISIBLE) || !(barStyle & BarAlignAny))
        return;

    RECT rect = record.rect;
    const SIZE available{Width(rect), Height(rect)};
    SIZE size = CalcFixedLayout(record.stretch, barStyle & BarHorizontal);
    size.cx = std::min(size.cx, available.cx);
    size.cy = std::min(size.cy, available.cy);

    if (barStyle & BarHorizontal) {
        record.total.cy += size.cy;
        record.total.cx = std::max(record.total.cx, size.cx);
        if (barStyle & BarAlignTop) {
            record.rect.top += size.cy;
        } else {
            rect.top = rect.bottom - size.cy;
            record.rect.bottom -= size.cy;
        }
    } else {
        record.total.cx += size.cx;
        record.total.cy = std::max(record.total.cy, size.cy);
        if (barStyle & BarAlignLeft) {
            record.rect.left += size.cx;
        } else {
            rect.left = rect.right - size.cx;
            record.rect.right -= size.cx;
        }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    if (record.hdwp)
        RepositionWindow(&record.hdwp, hwnd, rect);
}
