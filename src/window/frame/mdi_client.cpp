// What the application frame adds to its MDI client: the count of the children, which one is active, and the
// background. The maximize protocol between the children is in children_maximize.cpp, the frame's close of them in
// children_close.cpp, and the client's scroll bars in client_scroll_bars.cpp.
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"
#include "window/frame/application_frame.h"
#include "window/frame/client_children.h"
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
#include <morvane/palette.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

bool IsPlainChild(HWND child)
{
    return !OwnClassObject(child) && !IsMdiWindowOfAnyCopy(child);
}

bool IsOtherLiveThreadsChild(HWND child)
{
    return GetWindowThreadProcessId(child, nullptr) != GetCurrentThreadId() && IsLiveThreadWindow(child);
}

namespace {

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
