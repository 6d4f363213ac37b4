// What the application frame adds to its MDI client: the count of the children, which one is active, the maximize
// protocol between them, the background and the scroll bars.
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_screen.h"
#include "window/frame/plain_children.h"
#include "window/input/input_state.h"
#include "window/menus/menu_handle.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/paint_buffer.h"
#include "window/screens/placement.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"
#include "window/support/child_windows.h"
#include "window/support/notices.h"
#include "window/support/window_objects.h"

#include <morvane/brushes.h>
#include <morvane/diagnostics.h>
#include <morvane/palette.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool IsEligible(HWND child)
{
    return IsLiveThreadWindow(child) && (StyleOf(child) & WS_MAXIMIZEBOX);
}

// Puts the windows in the client's Z order, the one in front first: what a child does with the frame's message may
// depend on which is in front, the active one, and which comes next. The system's list is read only while no other
// thread destroys a window (see ClientChildren), and not waited for: the frame gets here inside the system's placing of
// the client, where a thread that destroys a window and sends to the frame meanwhile was seen to wait for ever. When
// it cannot be read, the active child, which is the one in front, still comes first.
void PutFrontFirst(HWND client, std::vector<HWND>& windows)
{
    if (const auto order = ClientChildren(client, DestroyTurn::Wait::No)) {
        const auto place = [&](HWND window) { return std::ranges::find(*order, window) - order->begin(); };
        std::ranges::stable_sort(windows, {}, place);
        return;
    }
    const auto active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
    std::ranges::stable_partition(windows, [active](HWND window) { return window == active; });
}

// The library's MDI windows in the client that are open, front first. They are found in the library's own record of
// every thread's windows rather than in the system's list of the client's children, which another thread's destroying
// of a child can make endless (see DestroyTurn). Only the library's windows answer the frame's maximize messages. A
// window that is closing is left out: its thread may be inside the system's destroying of it, answering nothing until
// it is gone.
std::vector<HWND> OpenMdiChildren(HWND client)
{
    std::vector<HWND> children;
    {
        const std::scoped_lock held{WindowListMutex()};
        ForEachRunningThread([&](const WindowState& state) {
            for (const screen* window = state.current; window; window = window->below) {
                if (window->IsMDIChild() && !window->closing && window->hwnd)
                    children.push_back(window->hwnd);
            }
        });
    }
    std::erase_if(children, [client](HWND child) { return GetParent(child) != client; });
    PutFrontFirst(client, children);
    return children;
}

// Sends the message to each eligible child but one that passes the test, and waits for each. The children are other
// threads' windows, whose threads may be waiting for the program's thread lock that the frame's thread holds: the
// sends let it go by the one rule, through the holder of the whole step of the protocol, which takes it back once.
template <typename Test>
void Broadcast(HWND client, HWND excluded, UINT message, Test test, ThreadLockLetGo& letOthersIn)
{
    for (const HWND child : OpenMdiChildren(client)) {
        if (child != excluded && IsEligible(child) && test(child))
            SendAnsweringSentMessages(child, message, 0, 0, &letOthersIn);
    }
}

bool NeitherMinimizedNorMaximized(HWND child)
{
    return !IsIconic(child) && !IsZoomed(child);
}

// An MDI child that the program made itself, with a window class of its own: it does not answer the frame's messages
// of the maximize protocol, so the frame does for it what a window of the library does in its answer, keeping its
// normal rectangle in the placement table. A window of the library, of this copy's or another's, that no object leads
// to any more, left hidden by a close to be destroyed by its thread, is none: shown or restored, it would be in sight
// with nothing behind it.
bool IsPlainChild(HWND child)
{
    return !OwnClassObject(child) && !IsMdiWindowOfAnyCopy(child);
}

// The eligible plain children in the client. They are listed from the system's list, and so only while no other thread
// destroys a window (see ClientChildren); the frame gets here as it answers a child that holds the MDI lock, or inside
// the system's placing of the client, where it may not wait for that. A group operation that finds the turn taken
// leaves them as they are for now, and the frame's client is posted QUERY_PLAINCHILDREN for once no thread destroys a
// window, which brings them to where the library's windows are by then.
std::vector<HWND> PlainChildren(HWND client, HWND excluded)
{
    std::optional<std::vector<HWND>> listed = ClientChildren(client, DestroyTurn::Wait::No);
    if (!listed) {
        PostWhenNoneDestroys(client, QUERY_PLAINCHILDREN, 0, 0);
        return {};
    }
    std::vector<HWND> children = std::move(*listed);
    std::erase_if(children,
                  [excluded](HWND child) { return child == excluded || !IsPlainChild(child) || !IsEligible(child); });
    return children;
}

// QUERY_SAFEMAXIMIZE: fills the client as the system would maximize it, without the system's maximize, whose caption
// buttons go with the active child alone.
void SafeMaximizePlain(HWND child, ThreadLockLetGo& letOthersIn)
{
    if (!NormalRect(nullptr, child))
        return;
    MINMAXINFO limits{};
    SendAnsweringSentMessages(child, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits), &letOthersIn);
    SetWindowPos(child, nullptr, limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxSize.x, limits.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// QUERY_SAFERESTORE and QUERY_MDIRESTORE: back to the normal rectangle kept for it, which is then forgotten, so that
// the next maximize keeps the rectangle of then. One that the system maximized before any was kept has the system's.
void RestorePlain(HWND child)
{
    const std::optional<RECT> normal = NormalRect(nullptr, child);
    if (!normal) {
        if (IsZoomed(child) || IsIconic(child))
            ShowWindow(child, SW_RESTORE);
        return;
    }
    RestoreToNormal(child, *normal);
    ForgetPlacement(child);
}

bool IsOtherLiveThreadsChild(HWND child)
{
    return GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId() && IsLiveThreadWindow(child);
}

// Windows that other threads, still running, have among the children.
int OtherThreadsChildren(const std::vector<HWND>& children)
{
    return static_cast<int>(std::ranges::count_if(children, IsOtherLiveThreadsChild));
}

// Whether the window, a plain child of the client on another thread that still runs, stayed when the program's
// procedure answered the latest request to close: it will not go by itself. A library window always goes once its
// thread takes the request; however long that thread takes, it is waited for.
bool KeptByItsProcedure(HWND client, HWND child)
{
    return IsWindow(child) && GetParent(child) == client && IsOtherLiveThreadsChild(child) &&
           !IsMdiWindowOfAnyCopy(child) && RefusedToClose(child);
}

// A library window closes through its own loop; a plain MDI child of another thread that the program made itself, as
// a user's close would close it.
void AskToClose(HWND child)
{
    if (MdiObject(child))
        SendNotifyMessageA(child, QUERY_QUIT, 0, 0);
    else
        AskToCloseOnItsOwnThread(child);
}

// Asks the library's windows and the plain children of other threads among the children to close, each once.
void AskThoseNotAsked(const std::vector<HWND>& children, std::vector<HWND>& asked)
{
    for (const HWND child : children) {
        const bool ours = MdiObject(child) || (!IsMdiWindowOfAnyCopy(child) && IsOtherLiveThreadsChild(child));
        if (ours && std::ranges::find(asked, child) == asked.end()) {
            asked.push_back(child);
            AskToClose(child);
        }
    }
}

// Asks the MDI client to recompute its scroll bars from its children; the system posts it to the client.
constexpr UINT WM_MDICALCCHILDSCROLL = 0x003F;

// Whether the system's handling of the client's message lists the client's children: what recomputes the scroll bars,
// activates the next child, tiles, cascades or arranges the icons.
bool ListsChildren(UINT id, WPARAM wParam)
{
    switch (id) {
    case WM_MDICALCCHILDSCROLL:
    case WM_MDINEXT:
    case WM_MDITILE:
    case WM_MDICASCADE:
    case WM_MDIICONARRANGE: return true;
    case WM_HSCROLL:
    case WM_VSCROLL: return LOWORD(wParam) == SB_ENDSCROLL;
    default: return false;
    }
}

// The system takes a maximized child's icon and buttons out of the frame's bar, and its name out of the frame's
// caption, as it destroys the client's active child, but leaves them there as it destroys any other. A child can be
// maximized without being the active one: the system maximizes the next child in place of the one it destroys, and the
// next may give up the activation, as it does while another child holds the MDI lock. Told first that such a child is
// maximized no more, the system lets go of it as of any child restored. The frame's thread does this inside a walk, as
// it does the frame's part of a child's new size.
void ForgetMaximizedInactive(HWND client, HWND child)
{
    if (!IsZoomed(child) || reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == child)
        return;
    RECT area{};
    GetClientRect(child, &area);
    const Unwound<SystemMenuWalk> walk;
    DefMDIChildProcA(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(area.right, area.bottom));
}

struct ResizeChange {
    int width;
    int height;
    HWND active;
};

} // namespace

std::optional<std::vector<HWND>> ClientChildren(HWND client, DestroyTurn::Wait wait)
{
    const DestroyTurn turn{wait};
    if (!turn.Held())
        return std::nullopt;
    return ChildrenInOrder(client);
}

LRESULT ApplicationFrame::CallClient(const WINMSG& msg) const
{
    return CallWindowProcA(clientProcedure, msg.hwnd, msg.msg, msg.wParam, msg.lParam);
}

LRESULT ApplicationFrame::ClientMessage(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    WINMSG msg{hwnd, id, wParam, lParam};
    const WindowPin pin{this};
    if (InputState::Instance().HandleMessage(msg, this, this) && msg.handled)
        return msg.result;
    msg.handled = FALSE;

    switch (id) {
    case WM_WINDOWPOSCHANGING: EnforceIntendedRect(this, *reinterpret_cast<WINDOWPOS*>(lParam)); break;
    case WM_WINDOWPOSCHANGED: OnClientPositionChanged(msg); break;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            OnClientSize(msg);
        break;
    case WM_PARENTNOTIFY: OnParentNotify(msg); break;
    case WM_ERASEBKGND: OnClientErase(msg); break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (LOWORD(wParam) != SB_ENDSCROLL) {
            msg.Answer(CallClient(msg));
            if (wallpaper->IsSet())
                RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
            WindowScrollAxis& axis = id == WM_HSCROLL ? scroller->horizontalAxis : scroller->verticalAxis;
            axis.SyncFromBar(hwnd);
        }
        break;
    case WM_INPUTLANGCHANGE: keyboardLayout = reinterpret_cast<HKL>(lParam); break;
    case WM_SETFOCUS: {
        msg.Answer(CallClient(msg));
        // The system gives the client the focus as a child becomes its active one, after it has maximized the child
        // and written the caption from the child active then. The library's windows write it again as they take the
        // activation (mdiscreen::Activate), and report it, which has the tab bar select their tab; a child that the
        // program made itself, maximized before it became the active one, is written again here (once, however often
        // the client takes the focus after), and the tab bar, where it has no tab, shows none selected.
        BOOL maximized = FALSE;
        const auto active =
            reinterpret_cast<HWND>(CallClient({hwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)}));
        if (!active || !IsOwnProcessWindow(active) || !IsPlainChild(active))
            break;
        if (tabBar)
            tabBar->SelectActive(active);
        if (maximized)
            WriteFramesCaptionAgain(active);
        break;
    }
    case WM_MDIDESTROY: {
        const HWND going = reinterpret_cast<HWND>(wParam);
        // The system would forget the child and then fail to destroy it; it goes by its own thread and tells the
        // client then.
        if (closing && !IsMdiWindowOfAnyCopy(going) && IsOtherLiveThreadsChild(going)) {
            DestroyOnItsOwnThread(going);
            msg.Answer();
            break;
        }
        const bool wasActive = ActiveChildHwnd() == going;
        const bool wasVisible = IsWindowVisible(going);
        ForgetMaximizedInactive(hwnd, going);
        msg.Answer(CallClient(msg));
        if (wasActive)
            ReactivateChild();
        if (wasVisible)
            UpdateClientScrollBars(true);
        break;
    }
    case WM_MDIACTIVATE:
        msg.Answer(MdiActivation::CarryOutInClient(msg, [this, &msg] { return CallClient(msg); }));
        break;
    case QUERY_MDIACTIVATE:
        MdiActivation::OnLaterRequest(reinterpret_cast<HWND>(wParam), static_cast<std::uint32_t>(lParam));
        msg.Answer();
        break;
    case QUERY_FOLLOWSCROLL:
        scroller->FollowPutOff();
        msg.Answer();
        break;
    case QUERY_PLAINCHILDREN:
        CatchUpPlainChildren();
        msg.Answer();
        break;
    case QUERY_ACTIVECHILDGONE:
        AfterActiveChildGone(reinterpret_cast<HWND>(wParam));
        msg.Answer();
        break;
    case WM_MDIMAXIMIZE: OnMaximizeChild(msg); break;
    case WM_MDIRESTORE: OnRestoreChild(msg); break;
    case WM_MDITILE:
    case WM_MDICASCADE: childrenMaximized = false; break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == '-') {
            if (const HWND active = ActiveChildHwnd(); active && IsIconic(active)) {
                SendNotifyMessageA(active, id, wParam, lParam);
                msg.Answer();
            }
        }
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (screen* target = application.activeWindow; target && target != this && target->hwnd) {
            PostMessageA(target->hwnd, id, wParam, lParam);
            msg.Answer();
        }
        break;
    default: break;
    }
    if (msg.handled)
        return msg.result;
    return ListsChildren(id, wParam) ? ListChildren(msg) : CallClient(msg);
}

// A window that another thread is destroying may be out of the client's list of children and not yet freed, and on
// some window servers a list of the children made then never ends; so such a message waits until no thread destroys
// windows. The scroll bars' messages come again once the turn is free. What the frame's own thread asks for, the next
// child, tile, cascade or arrangement of the icons, waits for the turn here, so that its answer and its effect are
// there when the call returns.
// Sent from another thread, that may hold the turn (a plain child's procedure, say, that cascades the others as its
// window is destroyed) and waits for this answer: it only tries the turn, and what it asks for comes once the turn is
// free.
LRESULT ApplicationFrame::ListChildren(const WINMSG& msg)
{
    const bool askedByProgram =
        msg.msg == WM_MDINEXT || msg.msg == WM_MDITILE || msg.msg == WM_MDICASCADE || msg.msg == WM_MDIICONARRANGE;
    const DestroyTurn::Wait wait = askedByProgram ? WaitUnlessAnswering() : DestroyTurn::Wait::No;
    const DestroyTurn turn{wait};
    if (!turn.Held() && wait == DestroyTurn::Wait::No) {
        PostWhenNoneDestroys(msg.hwnd, msg.msg, msg.wParam, msg.lParam);
        // A tile or cascade put off is done all the same: it is answered as one done, not as one that failed.
        return msg.msg == WM_MDITILE || msg.msg == WM_MDICASCADE ? TRUE : 0;
    }
    const LRESULT result = CallClient(msg);
    // The bars' ranges may have changed, and with them the positions.
    if (msg.msg == WM_HSCROLL)
        scroller->horizontalAxis.SyncFromBar(msg.hwnd);
    else if (msg.msg == WM_VSCROLL)
        scroller->verticalAxis.SyncFromBar(msg.hwnd);
    return result;
}

void ApplicationFrame::OnClientPositionChanged(WINMSG& msg)
{
    const auto& position = *reinterpret_cast<const WINDOWPOS*>(msg.lParam);
    if (position.flags & SWP_NOSIZE)
        return;
    RECT client{};
    if (childrenMaximized) {
        {
            const Raised resizing{resizeNesting};
            msg.Answer(CallClient(msg));
        }
        ::GetClientRect(clientHwnd, &client);
        const SIZE now{Width(client), Height(client)};
        if (now.cx != 0 && (now.cx != clientSize.cx || now.cy != clientSize.cy)) {
            BOOL maximized = FALSE;
            const HWND active = ActiveChildHwnd(&maximized);
            ResizeChange change{now.cx - clientSize.cx, now.cy - clientSize.cy, active};
            // Kept before the children are told: a child may resize the frame in its answer, and the change of the
            // client handled inside that answer is reckoned from this size and stores its own.
            clientSize = now;
            // The change stays on this stack until every child has answered.
            ThreadLockLetGo letOthersIn;
            const auto tell = [&](HWND child) {
                SendAnsweringSentMessages(child, QUERY_MDIRESIZEMAX, 0, reinterpret_cast<LPARAM>(&change),
                                          &letOthersIn);
            };
            for (const HWND child : OpenMdiChildren(clientHwnd)) {
                if (child != active && IsEligible(child))
                    tell(child);
            }
            if (active && active != hwnd && !IsIconic(active) && (StyleOf(active) & WS_MAXIMIZEBOX))
                tell(active);
            // The system sizes a maximized plain child itself; the others grow as the library's windows do.
            for (const HWND child : PlainChildren(clientHwnd, active)) {
                if (NeitherMinimizedNorMaximized(child)) {
                    const RECT rect = RectInMdiClient(child);
                    SetWindowPos(child, nullptr, 0, 0, Width(rect) + change.width, Height(rect) + change.height,
                                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
        }
    } else if (!IsIconic(hwnd)) {
        ::GetClientRect(clientHwnd, &client);
        clientSize = {Width(client), Height(client)};
    }
}

// The icons are arranged along the new bottom edge. That lists the children, and this runs inside the system's placing
// of the client, where the frame's thread must not wait for the turn to destroy windows: it only tries the turn, and
// the arrangement comes once the turn is free when another thread holds it.
void ApplicationFrame::OnClientSize(WINMSG& msg)
{
    if (childCount > 0)
        UpdateClientScrollBars(true);
    SizeChanged();
    RefreshBars(Bars::All);
    msg.Answer(CallClient(msg));
    if (childCount > 0) {
        const DestroyTurn turn{DestroyTurn::Wait::No};
        if (turn.Held())
            SendMessageA(clientHwnd, WM_MDIICONARRANGE, 0, 0);
        else
            PostWhenNoneDestroys(clientHwnd, WM_MDIICONARRANGE, 0, 0);
    }
}

void ApplicationFrame::OnParentNotify(WINMSG& msg)
{
    const HWND subject = reinterpret_cast<HWND>(msg.lParam);
    switch (LOWORD(msg.wParam)) {
    case WM_CREATE:
        if (MdiObject(subject)) {
            ++childCount;
            newestChild = subject;
            MarkShownBar([](WindowMenuBar& bar) { bar.WindowListChanged(); });
            NotifyListeners(nullptr);
        }
        break;
    case WM_DESTROY: {
        // The client hands the activation on as it is asked to destroy its active child (WM_MDIDESTROY), but not as
        // a thread destroys a child that the program made itself with its own DestroyWindow: the client would go on
        // naming the child that has gone as its active one, with no tab selected, until the next activation. The
        // child's thread waits for this answer, and the next child's activation waits for that child's thread, so it
        // is not done here: the frame's thread takes it up in its own loop, in order with its other work. The ask for
        // the first child is numbered now, as the child goes, so that a request asked after this wins over it and one
        // asked before loses; the maximize in a maximized child's place follows it.
        if (!closing && IsPlainChild(subject) &&
            reinterpret_cast<HWND>(CallClient({clientHwnd, WM_MDIGETACTIVE, 0, 0})) == subject) {
            MdiActivation::AskForFirstChildInTurn();
            if (IsZoomed(subject))
                PostWithoutSending(clientHwnd, QUERY_ACTIVECHILDGONE, reinterpret_cast<WPARAM>(subject));
        }
        HWND expected = subject;
        newestChild.compare_exchange_strong(expected, nullptr);
        mdiscreen* child = MdiObject(subject);
        if (!OwnClassObject(subject))
            ForgetPlacement(subject);
        if (child) {
            child->frameHidden = true;
            if (--childCount <= 0) {
                childCount = 0;
                childrenMaximized = false;
            }
            MarkShownBar([](WindowMenuBar& bar) { bar.WindowListChanged(); });
            NotifyListeners(nullptr);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: {
        const POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        const HWND child = ChildWindowFromPointEx(clientHwnd, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        POINT onScreen = point;
        ClientToScreen(clientHwnd, &onScreen);
        const HWND under = WindowFromPoint(onScreen);
        const screen* object = child ? OwnClassObject(child) : nullptr;
        if (child && child != clientHwnd &&
            ((under != child && !IsChild(child, under)) || (object && object->HasExtendedFlag(WindowAttr::ToolBox))))
            msg.Answer();
        break;
    }
    default: break;
    }
}

void ApplicationFrame::OnClientErase(WINMSG& msg)
{
    const HDC dc = reinterpret_cast<HDC>(msg.wParam);
    RECT area;
    ::GetClientRect(clientHwnd, &area);
    RECT opaque{};
    const bool covered = wallpaper->GetOpaqueRect(&area, &area, &opaque);
    if (!covered) {
        const int saved = SaveDC(dc);
        ExcludeClipRect(dc, opaque.left, opaque.top, opaque.right, opaque.bottom);
        RECT clip;
        if (GetClipBox(dc, &clip) != NULLREGION) {
            if (BrushDescriptor* colour = ColourEntry(ColourTriple::Background, false, nullptr))
                FillRect(dc, &area, *colour);
            else
                CallWindowProcA(clientProcedure, msg.hwnd, msg.msg, msg.wParam, msg.lParam);
        }
        RestoreDC(dc, saved);
    }
    if (wallpaper->IsSet()) {
        const HDC buffer = BeginBufferedPaint(dc, &area);
        if (!covered)
            CallWindowProcA(clientProcedure, msg.hwnd, msg.msg, reinterpret_cast<WPARAM>(buffer), msg.lParam);
        if (WindowPalette* palette = PaletteRecord())
            palette->SelectInto(buffer, this);
        const int saved = SaveDC(buffer);
        IntersectClipRect(buffer, opaque.left, opaque.top, opaque.right, opaque.bottom);
        wallpaper->Draw(buffer, &area);
        RestoreDC(buffer, saved);
        EndBufferedPaint(dc, &area, false);
    }
    msg.Answer(1);
}

void ApplicationFrame::BroadcastPreMax(ThreadLockLetGo& letOthersIn) const
{
    Broadcast(clientHwnd, nullptr, QUERY_MDIPREMAX, NeitherMinimizedNorMaximized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, nullptr)) {
        if (NeitherMinimizedNorMaximized(child))
            NormalRect(nullptr, child);
    }
}

void ApplicationFrame::BroadcastSafeMaximize(HWND excluded, ThreadLockLetGo& letOthersIn) const
{
    Broadcast(clientHwnd, excluded, QUERY_SAFEMAXIMIZE, NeitherMinimizedNorMaximized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, excluded)) {
        if (NeitherMinimizedNorMaximized(child))
            SafeMaximizePlain(child, letOthersIn);
    }
}

void ApplicationFrame::BroadcastSafeRestore(HWND excluded, ThreadLockLetGo& letOthersIn) const
{
    const auto notMinimized = [](HWND other) { return !IsIconic(other); };
    Broadcast(clientHwnd, excluded, QUERY_SAFERESTORE, notMinimized, letOthersIn);
    for (const HWND child : PlainChildren(clientHwnd, excluded)) {
        if (!IsIconic(child))
            RestorePlain(child);
    }
}

// What was put off is not done as it was asked, since the children may have been maximized or restored again since:
// while they are maximized, each plain child that is neither minimized nor maximized fills the client; once they are
// not, each that has a rectangle kept goes back to it. One that another thread destroys meanwhile waits for the next.
void ApplicationFrame::CatchUpPlainChildren()
{
    if (closing)
        return;
    ThreadLockLetGo letOthersIn;
    for (const HWND child : PlainChildren(clientHwnd, nullptr)) {
        if (childrenMaximized && NeitherMinimizedNorMaximized(child))
            SafeMaximizePlain(child, letOthersIn);
        else if (!childrenMaximized && !IsIconic(child) && HasKeptPlacement(child))
            RestorePlain(child);
    }
}

// The child may not have gone yet: its thread goes on destroying it once the frame has answered its notice, and it is
// hidden by then, by the system's client as it answered the notice. The first child that can take the activation was
// asked for as the child went, numbered then as any request, and posted before this: an activation asked after the
// child went comes after it and stays, and one asked before it is dropped (see docs/threads.md). That child, the
// client's active one now, is maximized in the maximized child's place, as the client does after a close; an
// activation put off (until no thread destroys a window, or until a running call or a walk of a menu is over) is not,
// since the client still names the child that has gone.
void ApplicationFrame::AfterActiveChildGone(HWND gone)
{
    if (closing || !clientHwnd)
        return;
    if (const HWND next = reinterpret_cast<HWND>(CallClient({clientHwnd, WM_MDIGETACTIVE, 0, 0}));
        next && next != gone && IsWindow(next) && !IsZoomed(next) && !IsIconic(next) &&
        (StyleOf(next) & WS_MAXIMIZEBOX))
        MdiActivation::AskClientNow(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(next));
}

void ApplicationFrame::OnMaximizeChild(WINMSG& msg)
{
    const HWND child = reinterpret_cast<HWND>(msg.wParam);
    if (closing)
        return msg.Answer();
    // A plain child does not answer QUERY_MDIMAXIMIZE: the system maximizes it, from the rectangle kept for it.
    if (childrenMaximized && IsPlainChild(child)) {
        NormalRect(nullptr, child);
        return msg.Answer(CallClient(msg));
    }
    // The child runs these in its own loop: delivered as sent messages, they could reach it while it answers another
    // child that holds the MDI lock, and it would wait for that lock for ever.
    if (childrenMaximized) {
        PostMessageA(child, QUERY_MDIMAXIMIZE, 0, 0);
        return msg.Answer();
    }
    // Let go, when the frame's thread holds the program's thread lock, from the first send to another thread's window
    // to the end of the step, the system's maximize between them included, which waits for the children's threads too.
    ThreadLockLetGo letOthersIn;
    BroadcastPreMax(letOthersIn);
    childrenMaximized = true;
    msg.Answer(CallClient(msg));
    if (!IsZoomed(child)) {
        childrenMaximized = false;
        return;
    }
    BroadcastSafeMaximize(child, letOthersIn);
    childrenMaximized = true;
    if (screen* window = child == ActiveChildHwnd() ? OpenMdiWindow(child) : nullptr)
        SetBars(window);
}

void ApplicationFrame::OnRestoreChild(WINMSG& msg)
{
    const HWND child = reinterpret_cast<HWND>(msg.wParam);
    msg.Answer();
    if (closing || (!IsZoomed(child) && !IsIconic(child)))
        return;
    const bool plain = IsPlainChild(child);
    if (child != ActiveChildHwnd()) {
        if (plain)
            RestorePlain(child);
        else
            PostMessageA(child, QUERY_MDIRESTORE, 0, 0);
        return;
    }
    ThreadLockLetGo letOthersIn;
    BroadcastSafeRestore(child, letOthersIn);
    if (plain)
        RestorePlain(child);
    else
        SendAnsweringSentMessages(child, QUERY_SAFERESTORE, 0, 0, &letOthersIn);
    if (!IsZoomed(child))
        EndChildrenMaximized(child);
}

void ApplicationFrame::EndChildrenMaximized(HWND shown)
{
    childrenMaximized = false;
    if (screen* window = OpenMdiWindow(shown))
        SetBars(window);
}

void ApplicationFrame::RestoredQuietly(HWND child)
{
    if (closing || !childrenMaximized || IsZoomed(child))
        return;
    const HWND active = ActiveChildHwnd();
    if ((active && IsZoomed(active)) || std::ranges::any_of(OpenMdiChildren(clientHwnd), IsZoomed))
        return;
    ThreadLockLetGo letOthersIn;
    BroadcastSafeRestore(child, letOthersIn);
    EndChildrenMaximized(active);
}

// The system frees the MDI client's data when the client is destroyed, before its children hear of it: a child on
// another thread that is still inside the system's MDI handling then reads and writes freed memory. So the children
// go first. Once the frame is closing it no longer maximizes, restores or activates them, and they no longer activate
// one another as they go.
void ApplicationFrame::CloseChildren()
{
    if (!clientHwnd || !IsWindow(clientHwnd))
        return;
    BOOL maximized = FALSE;
    const HWND active =
        reinterpret_cast<HWND>(SendMessageA(clientHwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    // Run as the calls that other threads hand over are, so that none of theirs runs between its steps.
    if (active && maximized) {
        RunAsFrameCall(
            [this, active] { return SendMessageA(clientHwnd, WM_MDIRESTORE, reinterpret_cast<WPARAM>(active), 0); });
    }
    {
        const std::scoped_lock held{WindowListMutex()};
        closing = true;
    }
    // A child's thread may wait for a dock request that it handed the frame, which takes no posted message meanwhile.
    RefuseDockRequests(this);
    childrenMaximized = false;
    // A child that was opening as the frame began to close is asked when it appears.
    std::vector<HWND> asked;
    int left = 0;
    const auto mayGoOn = [&] {
        // The children are listed only while no other thread destroys a window; the wait looks again once the
        // destroying is over.
        const auto children = ClientChildren(clientHwnd);
        if (!children)
            return false;
        AskThoseNotAsked(*children, asked);
        int opening = 0;
        {
            const std::scoped_lock held{WindowListMutex()};
            opening = openingChildren;
        }
        left = OtherThreadsChildren(*children) + opening;
        return opening == 0 && std::ranges::all_of(*children, [this](HWND child) {
                   return !IsOtherLiveThreadsChild(child) || KeptByItsProcedure(clientHwnd, child);
               });
    };
    // The client stays until the children have gone. A child's thread may take long to let its window go: its code
    // may be asking the user whether to save, or be busy with a long report on a busy machine, and the window must
    // stand until that code is done. No time tells such a thread from one that will never answer, so the frame waits
    // for every child, and a wait that lasts as long as only a hang would is reported, once, and goes on. Only a plain
    // child that its program's procedure kept when it was asked to close will not go by itself: once every child left
    // is such a one, the frame goes on closing without them, and the system's destroying of the client takes each of
    // them, on its own thread.
    const DWORD bound = childrenCloseReportBound;
    WaitForWindowsToGo(
        mayGoOn,
        [&] {
            WslDebug$Diagnostic("Error: %d MDI windows did not close with the APPLICATION in %lu ms\r\n", left, bound);
        },
        bound);
}

bool ApplicationFrame::AdmitOpeningChild()
{
    const std::scoped_lock held{WindowListMutex()};
    if (closing || closeState != CloseState::None)
        return false;
    ++openingChildren;
    return true;
}

void ApplicationFrame::ChildOpened()
{
    {
        const std::scoped_lock held{WindowListMutex()};
        --openingChildren;
    }
    WindowsMayHaveGone().Notify();
}

HWND ApplicationFrame::ActiveChildHwnd(BOOL* maximized) const
{
    if (childCount > 0 && clientHwnd) {
        // Asked from MDI windows' threads too, which may hold the program's thread lock that the frame's thread
        // waits to take before it answers.
        const HWND active = reinterpret_cast<HWND>(
            SendAnsweringSentMessages(clientHwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
        if (active)
            return active;
        if (const HWND newest = newestChild)
            return newest;
    }
    // Read under the window list: another thread's window is freed only once it has left the list, under that lock,
    // and it has stopped being the active window before then (docs/threads.md, "The frame's active window").
    HWND window = hwnd;
    {
        const std::scoped_lock held{WindowListMutex()};
        if (const screen* active = application.activeWindow)
            window = active->hwnd;
    }
    if (maximized)
        *maximized = IsZoomed(window);
    return window;
}

screen* ApplicationFrame::ActiveChild() const
{
    const HWND active = ActiveChildHwnd();
    return active == hwnd ? const_cast<ApplicationFrame*>(this) : OwnClassObject(active);
}

void ApplicationFrame::ReactivateChild()
{
    if (closing)
        return;
    const HWND candidate =
        clientHwnd ? reinterpret_cast<HWND>(SendMessageA(clientHwnd, WM_MDIGETACTIVE, 0, 0)) : nullptr;
    if (candidate && !IsIconic(candidate)) {
        MdiActivation::ActivateAgain(candidate);
        return;
    }
    MarkShownBar([](WindowMenuBar& bar) { bar.SetDirty(true); });
    application.activeWindow = this;
    SetBars(this);
    ShowFieldStatus(nullptr, false);
    WinActivationSync::Instance().WindowActivated(this);
}

screen* ApplicationFrame::OpenMdiWindow(HWND child) const
{
    const std::scoped_lock held{WindowListMutex()};
    // The library's MDI window is destroyed through the client, which this thread serves, and its object goes after
    // the window: the object found here stays while this thread takes no other thread's messages.
    mdiscreen* window = child ? MdiObject(child) : nullptr;
    return window && !window->closing && window->hwnd == child ? window : nullptr;
}

std::optional<RECT> ApplicationFrame::UsedArea() const
{
    RECT used{};
    if (!clientHwnd)
        return used;
    const auto children = ClientChildren(clientHwnd);
    if (!children)
        return std::nullopt;
    for (const HWND child : *children) {
        if (IsWindowVisible(child) && !IsIconic(child) && !IsZoomed(child)) {
            const RECT rect = RectInMdiClient(child);
            UnionRect(&used, &used, &rect);
        }
    }
    return used;
}

void ApplicationFrame::UpdateClientScrollBars(bool force)
{
    // The bits of the visible-bars byte, and of the bars to show or hide.
    constexpr unsigned horizontalBar = Scroller::HorizontalBar;
    constexpr unsigned verticalBar = Scroller::VerticalBar;
    constexpr unsigned bothBars = horizontalBar | verticalBar;
    if (!clientHwnd)
        return;
    unsigned hide = 0;
    unsigned show = 0;
    const bool wantsAny = HasFlag(Attr::HScroll) || HasFlag(Attr::VScroll);
    RECT client{};
    if (!wantsAny) {
        hide = bothBars;
    } else {
        // The bars themselves lie inside this rectangle, so that one bar that appears never calls for the other.
        GetWindowRect(clientHwnd, &client);
        MapWindowPoints(nullptr, clientHwnd, reinterpret_cast<POINT*>(&client), 2);
        RECT used{};
        if (childrenMaximized) {
            used = client;
            hide = bothBars;
        } else {
            const std::optional<RECT> children = UsedArea();
            if (!children) {
                // Worked out once no other thread destroys a window; a forced update is not lost meanwhile.
                if (force)
                    usedArea = {};
                PostWhenNoneDestroys(hwnd, QUERY_DIRTYBARS, 0, 1);
                return;
            }
            UnionRect(&used, &*children, &client);
            scroller->horizontalAxis.page = Width(client);
            scroller->horizontalAxis.total = Width(used);
            scroller->verticalAxis.page = Height(client);
            scroller->verticalAxis.total = Height(used);
            if (!force && EqualRect(&used, &usedArea))
                return;
            const bool across = HasFlag(Attr::HScroll) && (used.left != client.left || used.right != client.right);
            const bool down = HasFlag(Attr::VScroll) && (used.top != client.top || used.bottom != client.bottom);
            show = (across ? horizontalBar : 0u) | (down ? verticalBar : 0u);
            hide = bothBars & ~show;
        }
        usedArea = used;
    }
    const DWORD style = StyleOf(clientHwnd);
    visibleBars |= ((style & WS_HSCROLL) ? horizontalBar : 0u) | ((style & WS_VSCROLL) ? verticalBar : 0u);
    const unsigned hiding = hide & visibleBars;
    const unsigned showing = show & ~visibleBars;
    const auto barOf = [](unsigned bits) {
        return bits == horizontalBar ? SB_HORZ : bits == verticalBar ? SB_VERT : SB_BOTH;
    };
    if (hiding) {
        visibleBars &= static_cast<std::uint8_t>(~hiding);
        ShowScrollBar(clientHwnd, barOf(hiding), FALSE);
    }
    if (showing) {
        visibleBars |= static_cast<std::uint8_t>(showing);
        ShowScrollBar(clientHwnd, barOf(showing), TRUE);
    }
    if (visibleBars & horizontalBar) {
        SendMessageA(clientHwnd, WM_HSCROLL, SB_ENDSCROLL, 0);
        scroller->SetHorizontalBar(true);
        scroller->horizontalAxis.SyncFromBar(clientHwnd);
    } else if (scroller->ScrollsHorizontally()) {
        scroller->SetHorizontalBar(false);
    }
    if (visibleBars & verticalBar) {
        SendMessageA(clientHwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
        scroller->SetVerticalBar(true);
        scroller->verticalAxis.SyncFromBar(clientHwnd);
    } else if (scroller->ScrollsVertically()) {
        scroller->SetVerticalBar(false);
    }
}
