#include "window/docking/drag_tracker.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/thread_record.h"
#include "window/docking/bar_frame.h"
#include "window/docking/dock_bar.h"
#include "window/painting/gdi_wrappers.h"

#include <morvane/brushes.h>
#include <morvane/events.h>
#include <morvane/threads.h>

#include <atomic>
#include <utility>

namespace {

std::atomic<HWND> dragInProgress = nullptr;
// Set by the keyboard watch of the drag that runs on this thread.
thread_local bool escapePressed = false;

constexpr DWORD wakeInterval = 50;

POINT ScreenPointOf(const MSG& message)
{
    POINT at{static_cast<short>(LOWORD(message.lParam)), static_cast<short>(HIWORD(message.lParam))};
    ClientToScreen(message.hwnd, &at);
    return at;
}

// The dock bar under the outline is drawn thin and white, a floating outline thick and dithered.
HBRUSH OutlineBrush()
{
    return static_cast<HBRUSH>(*WhiteBrush);
}

// While a bar is dragged, Escape cancels the drag wherever the keyboard focus is. A floating bar dragged on a thread of
// its own leaves the focus with the frame's thread, or with whatever window has it, and the key would go there; it is
// kept from that window, for whom it was never meant.
LRESULT CALLBACK WatchEscape(int code, WPARAM message, LPARAM data)
{
    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    if (code == HC_ACTION && key.vkCode == VK_ESCAPE && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) {
        escapePressed = true;
        return 1;
    }
    return CallNextHookEx(nullptr, code, message, data);
}

using KeyboardWatch = Owned<HHOOK, ReleaseWith<UnhookWindowsHookEx>>;

} // namespace

void AdjustRectToPoint(RECT& rect, POINT point)
{
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (point.x < rect.left || point.x > rect.right)
        OffsetRect(&rect, point.x - centre.x, 0);
    if (point.y < rect.top || point.y > rect.bottom)
        OffsetRect(&rect, 0, point.y - centre.y);
}

DragTracker::DragTracker(ControlBar& bar) : bar{bar}, site{bar.dockSite ? bar.dockSite->hwnd : nullptr} {}

HWND DragTracker::DragInProgress()
{
    return dragInProgress.load();
}

void DragTracker::StartDrag(HWND window, POINT point)
{
    // The screen must be up to date before the outline is drawn over it.
    for (MSG paint; PeekMessageA(&paint, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE);)
        DispatchMessageA(&paint);

    thread = GetCurrentThreadId();
    allowed = bar.allowedSides;
    startAlignment = bar.style & BarAlignAny;
    lastRect = {};
    lastSize = {};
    lastDithered = false;
    forceFloat = false;
    dockBars.clear();
    // A site that has gone, or whose thread does not answer, leaves the drag no dock bar to dock in.
    if (const HWND frame = site.load())
        SendAnsweringSentMessages(frame, DragStartMsg, 0, reinterpret_cast<LPARAM>(this));

    RECT bounds{};
    GetWindowRect(bar.hwnd, &bounds);
    lastPoint = point;
    const POINT corner{bounds.left, bounds.top};
    const SIZE vertical = bar.CalcDynamicSize(false);
    const SIZE horizontal = bar.CalcDynamicSize(true);
    verticalRect = {corner.x, corner.y, corner.x + vertical.cx, corner.y + vertical.cy};
    horizontalRect = {corner.x, corner.y, corner.x + horizontal.cx, corner.y + horizontal.cy};
    floatingRect = bar.FloatFrameRect(corner);
    AdjustRectToPoint(verticalRect, point);
    AdjustRectToPoint(horizontalRect, point);
    AdjustRectToPoint(floatingRect, point);

    const HWND desktop = GetDesktopWindow();
    screenDC = Owned<HDC, ReleaseToWindow>{GetDCEx(desktop, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE),
                                           ReleaseToWindow{desktop}};
    // Every way out of Track ends the drag and gives the DC back. A run-time error raised by a window procedure that
    // the drag's loop or a change of focus runs leaves it by unwinding, which runs no destructor: this frame ends the
    // drag then. The DC's owner gives it back even when the tracker itself goes with the DC still in it, which only
    // a bar destroyed from inside its own drag's loop could bring about; that loop would then run on a tracker that is
    // gone, so no test can tell the DC's release apart there.
    const Finally ended{[this] {
        if (screenDC)
            EndDrag();
    }};
    dockSide = CanDock();
    Move(point);

    focusBack = SetFocus(window);
    focusHolder = window;
    Track(window);
    GiveFocusBack();
    // The frame, brought forward by its own thread meanwhile, may stand over the window's new floating frame, which it
    // owns; this thread and, once it has dealt with the activation, the frame's own thread put that right.
    if (const BarFrame* floating = bar.GetFloatingFrame(); floating && bar.IsFloating()) {
        SetWindowPos(floating->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (const HWND frame = site.load())
            PostMessageA(frame, RecalcFrameMsg, 0, 0);
    }
}

bool DragTracker::Track(HWND window)
{
    HWND idle = nullptr;
    if (GetCapture() != window || !dragInProgress.compare_exchange_strong(idle, window)) {
        EndDrag();
        return false;
    }
    dragging = window;
    escapePressed = false;
    const Unwound<KeyboardWatch> escapeWatch{
        SetWindowsHookExA(WH_KEYBOARD_LL, WatchEscape, systemSettings.libraryInstance, 0)};
    const THREAD* record = CurrentThreadRecord();
    const HANDLE thread = record ? record->handle : nullptr;
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    bool firstRead = true;
    bool pressedAgain = false;
    DWORD lastCheck = GetTickCount();
    while (GetCapture() == window && !escapePressed) {
        // The button may have come up where this loop could not see it: the system may hand the mouse's messages to
        // the thread that has the activation, which another thread's window may have taken during the drag, rather
        // than to this window's capture. Timers can keep the queue from ever being empty for long, so the button is
        // looked at whenever a wake-up interval has passed. Its state is read before the queue: a release that the
        // state already shows is then in the queue too, unless it went elsewhere, and the loop acts on the state only
        // once the queue is empty. A button that was released and pressed again during the drag was pressed where the
        // user meant to act, perhaps in another window: the drag ends as if cancelled, and the bar stays, whether the
        // button is still down or up again. Every read of the state forgets the press that it reports, so each read
        // keeps it until the loop acts; only the first read's press may be the one that began the drag. Otherwise,
        // with the button up, the bar goes where the cursor is as the loop looks.
        if (GetTickCount() - lastCheck >= wakeInterval) {
            lastCheck = GetTickCount();
            const SHORT state = GetAsyncKeyState(button);
            const bool first = std::exchange(firstRead, false);
            pressedAgain = pressedAgain || ((state & 1) && !first);
            if (!HIWORD(GetQueueStatus(QS_INPUT))) {
                if (pressedAgain)
                    break;
                if (state >= 0) {
                    POINT cursor{};
                    if (!GetCursorPos(&cursor))
                        break;
                    Move(cursor);
                    EndDragDock();
                    return true;
                }
                PostMessageA(window, QUERY_WAKE, 0, 0);
            }
        }
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            MsgWaitForMultipleObjects(thread ? 1 : 0, &thread, FALSE, wakeInterval, QS_ALLINPUT);
            continue;
        }
        GetMessageA(&message, nullptr, 0, 0);
        switch (message.message) {
        case WM_QUIT:
            PostQuitMessage(static_cast<int>(message.wParam));
            EndDrag();
            return false;
        case WM_LBUTTONUP:
            // The bar goes where the button came up, whatever moves were reported before it.
            Move(ScreenPointOf(message));
            EndDragDock();
            return true;
        case WM_MOUSEMOVE: Move(ScreenPointOf(message)); break;
        case WM_KEYUP: OnKey(message.wParam, false); break;
        case WM_KEYDOWN:
            OnKey(message.wParam, true);
            if (message.wParam == VK_ESCAPE) {
                EndDrag();
                return false;
            }
            break;
        case WM_CANCELMODE:
            if (IsPassedOnFocusLoss(message, window))
                break;
            EndDrag();
            return false;
        case WM_RBUTTONDOWN: EndDrag(); return false;
        default: DispatchMessageA(&message);
        }
    }
    EndDrag();
    return false;
}

void DragTracker::Move(POINT point)
{
    const int dx = point.x - lastPoint.x;
    const int dy = point.y - lastPoint.y;
    OffsetRect(&horizontalRect, dx, dy);
    OffsetRect(&floatingRect, dx, dy);
    OffsetRect(&verticalRect, dx, dy);
    lastPoint = point;
    dockSide = forceFloat ? 0 : CanDock();
    DrawFocusRect(false);
}

void DragTracker::OnKey(WPARAM key, bool down)
{
    if (key != VK_CONTROL || forceFloat == down)
        return;
    forceFloat = down;
    dockSide = forceFloat ? 0 : CanDock();
    DrawFocusRect(false);
}

bool DragTracker::IsPassedOnFocusLoss(const MSG& cancel, HWND window) const
{
    // A frame passes on the cancel it is sent when it loses the keyboard focus, which the drag itself may cause by
    // moving the focus between the frame and the floating frame, and names itself in it. While the frame is enabled
    // and the activation stays with one of the two, the drag goes on; a frame being disabled, or another window
    // activated, stops it. A cancel sent to the window being dragged always stops it.
    const HWND frame = site.load();
    if (!cancel.lParam || !frame || !IsWindowEnabled(frame))
        return false;
    // The frame and the window being dragged may belong to two threads, so the activation is asked of the system.
    const HWND active = GetForegroundWindow();
    return active == frame || active == GetAncestor(window, GA_ROOT);
}

DWORD DragTracker::CanDock() const
{
    if (dockBars.empty())
        return 0;
    const auto sideOf = [this](const RECT& rect, DWORD sides) {
        for (const DockBarPlace& place : dockBars)
            if (const DWORD side = DockBarSideMet(place.hwnd, place.style, rect, sides))
                return side;
        return DWORD{0};
    };
    const bool horizontal = startAlignment & BarHorizontal;
    const DWORD withoutVertical = allowed & ~BarVertical;
    const DWORD withoutHorizontal = allowed & ~BarHorizontal;
    DWORD side = 0;
    if (horizontal && (allowed & BarHorizontal))
        side = sideOf(horizontalRect, withoutVertical);
    else if (allowed & BarVertical)
        side = sideOf(verticalRect, withoutHorizontal);
    if (side)
        return side;
    if (allowed & BarHorizontal) {
        const DWORD a = sideOf(verticalRect, withoutVertical);
        const DWORD b = sideOf(horizontalRect, withoutVertical);
        if (a == b && b)
            return b;
    }
    if (allowed & BarVertical) {
        const DWORD a = sideOf(horizontalRect, withoutHorizontal);
        const DWORD b = sideOf(verticalRect, withoutHorizontal);
        if (a == b && b)
            return b;
    }
    return 0;
}

void DragTracker::DrawFocusRect(bool erase)
{
    SIZE size{1, 1};
    RECT rect{};
    HBRUSH brush = OutlineBrush();
    if (dockSide & BarHorizontal) {
        rect = horizontalRect;
    } else if (dockSide & BarVertical) {
        rect = verticalRect;
    } else {
        size = {GetSystemMetrics(SM_CXFRAME) - 1, GetSystemMetrics(SM_CYFRAME) - 1};
        rect = floatingRect;
        brush = HalftoneBrush();
    }
    if (erase)
        size = {0, 0};
    if (dockSide)
        InflateRect(&rect, -1, -1);
    if (screenDC)
        DrawDragRect(screenDC.get(), &rect, &size, &lastRect, lastDithered ? HalftoneBrush() : OutlineBrush(), brush,
                     &lastSize);
    lastRect = rect;
    lastSize = size;
    lastDithered = brush == HalftoneBrush();
}

void DragTracker::EndDrag()
{
    DrawFocusRect(true);
    ReleaseCapture();
    // A drag refused at its start leaves the one that runs alone.
    if (HWND mine = std::exchange(dragging, nullptr))
        dragInProgress.compare_exchange_strong(mine, nullptr);
    // The DC is the drag's own from StartDrag to here, where every way out of the drag comes.
    screenDC.reset();
}

DockBar* DragTracker::GetDockBar(const BarFrame& frame) const
{
    DockBar* found = nullptr;
    if (dockSide & BarHorizontal)
        frame.CanDockBar(horizontalRect, dockSide & ~BarVertical, &found);
    else if (dockSide & BarVertical)
        frame.CanDockBar(verticalRect, dockSide & ~BarHorizontal, &found);
    return found;
}

void DragTracker::GiveFocusBack()
{
    // Only the window that the drag gave the focus to gives it back. A window that has taken it since keeps it: a
    // toolbox hands its activation back to the frame as soon as it is clicked, and taking the focus back from the frame
    // would activate the toolbox once more and take the activation away from the frame.
    if (const HWND holder = std::exchange(focusHolder, nullptr); holder && GetFocus() == holder)
        SetFocus(focusBack);
}

void DragTracker::EndDragDock()
{
    EndDrag();
    // The focus goes back before the bar is placed. Giving it to a window of the frame brings the frame forward on the
    // display, and the system may then put the frame above the windows that it owns without telling either of them;
    // before the bar's floating frame is shown there is nothing for the frame to cover.
    GiveFocusBack();
    // The dock site, its dock bars and their rows belong to the frame's thread, which lays them out whenever it likes;
    // the bar's own thread changing them meanwhile would have that layout move the bar by rows it no longer holds.
    if (const HWND frame = site.load())
        SendDrop(frame);
}

// A drop that finds the frame's thread inside a layout is put off (DropPutOff) and sent again once that thread has left
// its layouts, so that its answer comes only once a layout that includes it has been made: the bar's window reads its
// place as the answer leaves it. The wait answers sent messages, since the layout under way may be moving this very
// window, and keeps the program's thread lock let go, as the sends do. A frame of this thread's own never puts the
// drop off, and is never waited for: its layout could not end beneath the wait.
void DragTracker::SendDrop(HWND frame)
{
    ThreadLockLetGo letOthersIn;
    const DWORD frameThreadId = GetWindowThreadProcessId(frame, nullptr);
    const bool ownFrame = frameThreadId == GetCurrentThreadId();
    const Owned<HANDLE> frameThread{OpenThread(SYNCHRONIZE, FALSE, frameThreadId)};
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    bool reported = false;
    for (;;) {
        // Read before the send: a layout that the drop finds under way ends after this, and changes the count.
        const unsigned left = LayoutsLeft();
        if (SendAnsweringSentMessages(frame, DropBarMsg, 0, reinterpret_cast<LPARAM>(this), &letOthersIn) !=
                DropPutOff ||
            ownFrame)
            return;
        const auto over = [left] { return LayoutsLeft() != left; };
        while (WaitAnsweringSentMessages(LayoutsLeftSignal(), over, options) == WaitEnd::LimitReached) {
            // A thread that ended in the middle of its layout never leaves it; one that could not be held is taken to
            // live while its window does.
            if (frameThread ? WaitForSingleObject(frameThread.get(), 0) != WAIT_TIMEOUT : !IsWindow(frame))
                return;
            if (!std::exchange(reported, true))
                ReportWaitingOn("a drop", "the frame's thread to end its layout");
        }
    }
}

void DragTracker::TakeDockBars(const BarFrame& frame)
{
    allowed = bar.allowedSides;
    startAlignment = bar.style & BarAlignAny;
    for (selement* element : frame.bars) {
        auto* candidate = static_cast<ControlBar*>(element);
        if (candidate && candidate->IsDockBar() && !static_cast<DockBar*>(candidate)->floating)
            dockBars.push_back({candidate->hwnd, candidate->style});
    }
}

void DragTracker::Drop(BarFrame& frame)
{
    if (dockSide) {
        const RECT& drop = (dockSide & BarVertical) ? verticalRect : horizontalRect;
        frame.DockControlBar(bar, GetDockBar(frame), &drop);
        PostMessageA(frame.hwnd, RecalcFrameMsg, 0, 0);
    } else if (allowed & BarFloat) {
        frame.FloatControlBarAt(bar, true, {floatingRect.left, floatingRect.top});
    }
}

DWORD DockBarSideMet(HWND dockBar, DWORD style, const RECT& rect, DWORD sides)
{
    sides &= BarAlignAny;
    if (!(style & sides))
        return 0;
    RECT area{};
    if (!GetWindowRect(dockBar, &area))
        return 0;
    if (area.right == area.left)
        ++area.right;
    if (area.bottom == area.top)
        ++area.bottom;
    RECT common{};
    return IntersectRect(&common, &area, &rect) ? style & sides : 0;
}

DWORD BarFrame::CanDockBar(const RECT& rect, DWORD sides, DockBar** found) const
{
    if (found)
        *found = nullptr;
    for (selement* element : bars) {
        auto* candidate = static_cast<ControlBar*>(element);
        if (!candidate || !candidate->IsDockBar())
            continue;
        auto* dockBar = static_cast<DockBar*>(candidate);
        if (dockBar->floating)
            continue;
        if (const DWORD side = DockBarSideMet(dockBar->hwnd, dockBar->style, rect, sides)) {
            if (found)
                *found = dockBar;
            return side;
        }
    }
    return 0;
}
