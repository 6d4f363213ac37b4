// The messages of the application frame's own window.
#include "foundation/errors/unwinding.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/event_posting.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/tab_bar.h"
#include "window/screens/caption_icon.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/placement.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/palette.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <optional>

namespace {

constexpr UINT clientId = 0xA000;
constexpr UINT firstChildId = 0xA001;

LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame || frame->clientHwnd != hwnd)
        return DefWindowProcA(hwnd, id, wParam, lParam);
    return frame->ClientMessage(hwnd, id, wParam, lParam);
}

// What the routing of a command reads of the field that the command names, copied while the field's window holds it
// in its table. The field may be an MDI window's, whose thread may change it or destroy it once the table lets it go.
struct RoutedField {
    bool fromFrame = false;
    bool menuElement = false;
    int stdAction = 0;
    ObjectType type{};
    screen* window = nullptr;
    HWND windowHwnd = nullptr;
    // The field itself, which the frame's thread uses after the table has let it go only when the field is the frame's
    // own; a field of another thread's window is looked up again by that thread.
    field* object = nullptr;

    static std::optional<RoutedField> Find(const reportscreen& window, int equate)
    {
        std::optional<RoutedField> found;
        window.fieldTable.Read(equate, [&found](property& object) {
            if (!object.IsField())
                return;
            auto& item = static_cast<field&>(object);
            auto* owner = static_cast<screen*>(item.window);
            // Not through the virtual call: the table may hold the field while its thread is destroying it.
            found = RoutedField{.fromFrame = item.HasMode(Mode::FromFrame),
                                .menuElement = item.HasMode(Mode::MenuElement),
                                .stdAction = item.field::STDID(),
                                .type = item.type,
                                .window = owner,
                                .windowHwnd = owner ? owner->hwnd : nullptr,
                                .object = &item};
        });
        return found;
    }
};

} // namespace

void ApplicationFrame::CreateClient()
{
    CLIENTCREATESTRUCT client{nullptr, firstChildId};
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES |
                        (HasFlag(Attr::HScroll) ? WS_HSCROLL : 0) | (HasFlag(Attr::VScroll) ? WS_VSCROLL : 0);
    const HWND made =
        CreateWindowExA(0, "MDICLIENT", nullptr, style, 0, 0, 0, 0, hwnd,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(clientId)), classbase::Instance(), &client);
    if (!made)
        return;
    clientHwnd = made;
    systemSettings.mdiClientWindow = made;
    clientProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongA(made, GWL_WNDPROC, static_cast<LONG>(reinterpret_cast<LONG_PTR>(MdiClientProc))));
    application.activeWindow = this;
    if (!SetBars(this)) {
        Relayout();
        RefreshBars(Bars::All);
    }
    usedArea = UsedArea().value_or(RECT{});
    visibleBars = 0;
}

void ApplicationFrame::HandleMessage(WINMSG& msg)
{
    if (msg.msg == WM_SETFOCUS && systemCommandCount != 0)
        return msg.Answer();
    if (msg.msg == QUERY_REFRESHMENU) {
        UseShownBar([&](WindowMenuBar& bar) {
            bar.refreshDue = true;
            // A forced rebuild not made yet stays forced whatever refresh is asked after it.
            refreshForce = refreshForce || (msg.wParam & 0xFF) != 0;
            WakeAcceptLoop(this);
        });
        return msg.Answer();
    }
    HandleQueryMessage(msg);
    if (!msg.handled)
        HandleCommonMessage(msg);
    if (msg.handled)
        return;

    switch (msg.msg) {
    case WM_GETMINMAXINFO: HandleMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(msg.lParam)); break;
    case WM_SIZE:
        if (msg.wParam == SIZE_MINIMIZED)
            return msg.Answer();
        Relayout();
        break;
    case WM_SYSCOMMAND: return OnSysCommand(msg);
    case WM_PALETTECHANGED: return OnPaletteChanged(msg);
    case WM_QUERYNEWPALETTE: return OnQueryNewPalette(msg);
    case WM_CREATE:
        GiveCaptionStandIn(*this);
        CreateClient();
        return msg.Answer();
    case QUERY_SELECTED: return OnFieldSelected(msg);
    case WM_COMMAND: return RouteCommand(msg);
    case WM_CLOSE: PostEvent(Event::CloseWindow); return msg.Answer();
    case WM_MENUSELECT:
        if (screen* active = application.activeWindow)
            HandleMenuSelect(active, msg.wParam, reinterpret_cast<HMENU>(msg.lParam));
        break;
    case WM_PAINT: OnPaint(); return msg.Answer();
    case WM_ERASEBKGND: return msg.Answer(1);
    case WM_ACTIVATEAPP: return OnActivateApp(msg);
    case WM_ACTIVATE: return OnActivate(msg);
    case WM_INPUTLANGCHANGE: keyboardLayout = reinterpret_cast<HKL>(msg.lParam); break;
    case QUERY_CHILDACTIVATE:
        return msg.Answer(activation.OnReport(static_cast<ActivationReport>(msg.wParam), msg.lParam));
    case QUERY_SETBARS: return OnSetBarsMessage(msg);
    case QUERY_DESTROYMENU: DestroyLeftMenu(reinterpret_cast<HMENU>(msg.wParam)); return msg.Answer();
    case QUERY_DIRTYBARS: return OnDirtyBars(msg);
    case QUERY_REPAINTUNCOVERED: RepaintUncovered({}); return msg.Answer();
    case QUERY_DESTROY: return OnQueryDestroy(msg);
    case WM_NEXTMENU: return OnNextMenu(msg);
    case QUERY_SIZEMOVE: Relayout(); return msg.Answer();
    case QUERY_TABBARCHANGE: return OnTabBarChange(msg);
    default: break;
    }
    DefaultMessage(msg);
}

void ApplicationFrame::OnQueryNewPalette(WINMSG& msg)
{
    WindowPalette* palette = applicationPalette         ? applicationPalette.get()
                             : application.activeWindow ? application.activeWindow.load()->PaletteRecord()
                                                        : nullptr;
    msg.Answer(palette ? palette->OnPaletteMessage(hwnd, this) : 0);
}

// A field of the frame, or one of a window's that lives on the frame, shows its status here; any other goes to the
// active window. The control is read only when it is this thread's: one on the toolbar of an MDI window of another
// thread may be freed before this runs, and its toolbar names instead the frame's field that it copies, by number.
// A number that names no field of the frame (the field has gone since) selects none of them: the notice goes on to the
// active window, and when that is the frame itself, the frame is left with no focused field, as for any control that
// is not its own.
void ApplicationFrame::OnFieldSelected(WINMSG& msg)
{
    const auto focused = reinterpret_cast<HWND>(msg.wParam);
    field* selected = OwnThreadControl(focused);
    bool frames = selected && selected->HasMode(Mode::FromFrame);
    if (!selected && msg.lParam && GetWindowThreadProcessId(focused, nullptr) != GetCurrentThreadId()) {
        selected = GetControlByEquate(this, static_cast<int>(msg.lParam), true);
        frames = selected != nullptr;
    }
    screen* active = application.activeWindow;
    if (active == this || frames) {
        ShowFieldStatus(selected, false);
        SetFocusedField(this, selected);
    } else if (active) {
        SendNotifyMessageA(active->hwnd, QUERY_SELECTED, msg.wParam, 0);
    }
    msg.Answer();
}

void ApplicationFrame::OnDirtyBars(WINMSG& msg)
{
    dirtyBars |= static_cast<std::uint8_t>(msg.lParam);
    if (msg.wParam) {
        UseShownBar([&](WindowMenuBar& bar) {
            bar.refreshDue = true;
            refreshForce = true;
        });
    }
    if (dirtyBars) {
        UpdateClientScrollBars(false);
        dirtyBars = 0;
    }
    msg.Answer();
}

// Left and Right move between the system menu and the menu bar; the system's own handling serves where it cannot.
void ApplicationFrame::OnNextMenu(WINMSG& msg)
{
    BOOL maximized = FALSE;
    const HWND active =
        reinterpret_cast<HWND>(SendMessageA(clientHwnd, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    auto* next = reinterpret_cast<MDINEXTMENU*>(msg.lParam);
    if (!active || maximized)
        return DefaultMessage(msg);
    if (next->hmenuIn == GetSystemMenu(hwnd, FALSE)) {
        HMENU bar = nullptr;
        UseShownBar([&](WindowMenuBar& shown) { bar = shown.winmenu(); });
        if (msg.wParam == VK_LEFT || !bar)
            return DefaultMessage(msg);
        next->hmenuNext = bar;
    } else {
        next->hmenuNext = GetSystemMenu(hwnd, FALSE);
    }
    next->hwndNext = hwnd;
    msg.Answer();
}

// A window opened, is closing or has a new title or icon (a TabBarChange in wParam). Whichever it was, the bar selects
// the client's active child: a window that opened on its thread may have been passed over by one that opened on another
// thread after it, whose report came first.
void ApplicationFrame::OnTabBarChange(WINMSG& msg)
{
    if (!tabBar)
        return DefaultMessage(msg);
    UpdateTabBar();
    msg.Answer();
}

void ApplicationFrame::OnSysCommand(WINMSG& msg)
{
    const Raised commands{systemCommandCount};
    if ((msg.wParam & 0xFFF0) == SC_KEYMENU || !IsWindowVisible(hwnd)) {
        DefaultMessage(msg);
    } else {
        // A child that is busy may be sending to this thread; its messages get through meanwhile.
        MdiPass::WaitUntilNoneRuns();
        const HWND previous = SetFocus(hwnd);
        DefaultMessage(msg);
        SetFocus(previous && previous != hwnd && IsWindow(previous) ? previous : clientHwnd);
    }
}

void ApplicationFrame::OnPaletteChanged(WINMSG& msg)
{
    static std::atomic<bool> broadcasting = false;
    const HWND changer = reinterpret_cast<HWND>(msg.wParam);
    if (applicationPalette) {
        msg.Answer(changer != hwnd ? applicationPalette->OnPaletteMessage(hwnd, this) : 0);
        return;
    }
    msg.Answer();
    if (broadcasting.exchange(true))
        return;
    const Finally done{[] { broadcasting = false; }};
    // The children are told once no other thread destroys a window, when their list can be made.
    const auto children = ClientChildren(clientHwnd);
    if (!children) {
        PostWhenNoneDestroys(hwnd, WM_PALETTECHANGED, msg.wParam, msg.lParam);
        return;
    }
    screen* active = application.activeWindow;
    const HWND skip = changer == hwnd && active && active->PaletteRecord() ? active->hwnd : nullptr;
    // The children are other threads' windows: one holder lets the program's thread lock go for all the sends.
    ThreadLockLetGo letOthersIn;
    for (const HWND child : *children) {
        if (child != skip && IsLiveThreadWindow(child))
            SendAnsweringSentMessages(child, WM_PALETTECHANGED, msg.wParam, msg.lParam, &letOthersIn);
    }
}

void ApplicationFrame::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    {
        // Painting the bar draws into the DC alone.
        const BarsLock held;
        if (WindowStatusBar* bar = shownStatusBar)
            bar->Paint(dc, paint.rcPaint);
    }
    EndPaint(hwnd, &paint);
}

void ApplicationFrame::OnActivateApp(WINMSG& msg)
{
    WindowState* partner = WindowContextOfThread(static_cast<DWORD>(msg.lParam));
    if (msg.wParam == 0) {
        {
            const std::scoped_lock held{WindowListMutex()};
            if (partner && partner->current && partner->current->IsToolbox())
                return msg.Answer();
        }
        WinActivationSync::Instance().ActivationRequest(this, partner, false);
    } else {
        WindowSetPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RepaintStatusBar();
        WinActivationSync::Instance().ActivationRequest(this, partner, true);
        ReactivateChild();
    }
    DefaultMessage(msg);
}

void ApplicationFrame::OnActivate(WINMSG& msg)
{
    if (LOWORD(msg.wParam) != WA_INACTIVE) {
        WindowSetPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        RepaintStatusBar();
        ReactivateChild();
        if (const HKL wanted = keyboardLayout)
            ActivateKeyboardLayout(wanted, 0);
    }
    DefaultMessage(msg);
}

// A window's thread asks once its bars changed while it found its window the active one, and by the time the frame's
// thread reads the request it may have made another window active, whose bars must stay shown. So the window named
// (by its handle: it may have closed since) is no more than a hint, the frame too: the frame shows the bars of the
// window active when it takes the request. The requests queued behind this one, which what is peeked below answers
// along with other threads' sent messages, ask for the same and are served with it.
void ApplicationFrame::OnSetBarsMessage(WINMSG& msg)
{
    MSG queued;
    while (PeekMessageA(&queued, hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_REMOVE)) {
    }
    // A tab bar wanted and not there was taken away by a close that was unwound, or its making was: it is made again.
    if (tabBarWanted && !tabBar && !tabBarSwitching)
        SetTabBar(true);
    msg.Answer(SetBars(nullptr));
}

// Sent by the closing window's thread, which waits, so the object of the window that goes stays; the one offered in
// its place is of another thread and is named by its handle. That one stays too while the bars lock is waited for
// below: the closing thread holds the turn to destroy windows until it has the answer, and the offered window's close
// waits for the turn before its window and its object go.
void ApplicationFrame::OnQueryDestroy(WINMSG& msg)
{
    auto* going = reinterpret_cast<screen*>(msg.lParam);
    MSG queued;
    while (PeekMessageA(&queued, hwnd, QUERY_SETBARS, QUERY_SETBARS, PM_REMOVE)) {
    }
    screen* replacement = this;
    if (screen* offered = OpenMdiWindow(reinterpret_cast<HWND>(msg.wParam));
        offered && offered != going && closeState != CloseState::WaitingForDependent)
        replacement = offered;
    screen* expected = going;
    application.activeWindow.compare_exchange_strong(expected, replacement);
    // Only the pointers are compared, under the lock, since the replacement's thread may be forgetting its bars.
    bool showsGoing = false;
    if (going) {
        const BarsLock held;
        showsGoing = (shownMenuBar && shownMenuBar == going->menuBar && shownMenuBar != replacement->menuBar) ||
                     (shownToolbar && shownToolbar == going->toolbar && shownToolbar != replacement->toolbar) ||
                     (shownStatusBar && shownStatusBar == going->statusBar && shownStatusBar != replacement->statusBar);
    }
    if (showsGoing)
        return msg.Answer(SetBars(replacement));
    // For the window active when the loop takes the request: another one may have reported its activation by then.
    PostMessageA(hwnd, QUERY_SETBARS, 0, 0);
    msg.Answer();
}

// The active window, read here on the frame's thread, stays until this thread next answers sent messages (see the
// threading document, "The frame's active window"): its table and its handle are read before anything that does. After
// that only the copies are read: the field's, and the handle of its window or of the active one.
void ApplicationFrame::RouteCommand(WINMSG& msg)
{
    constexpr int firstControlCommand = 0x8001;
    constexpr int lastControlCommand = 0x9FFF;
    const int id = LOWORD(msg.wParam);
    screen* active = application.activeWindow;
    const HWND activeHwnd = active ? active->hwnd : nullptr;
    std::optional<RoutedField> item = RoutedField::Find(active ? *active : *this, id - ControlIdBase);
    if (!item && active != this)
        item = RoutedField::Find(*this, id - ControlIdBase);
    if (!item) {
        if (msg.lParam == 0 && id >= firstControlCommand && id <= lastControlCommand) {
            if (const control* receiver = AsControl(focusedField); receiver && IsWindow(receiver->hwnd)) {
                SendMessageA(receiver->hwnd, QUERY_COMMAND, msg.wParam, msg.lParam);
                return msg.Answer();
            }
        }
        return DefaultMessage(msg);
    }
    screen* target = item->fromFrame ? nullptr : item->window ? item->window : active;
    const HWND targetHwnd = item->window ? item->windowHwnd : activeHwnd;
    // The frame's own MDI windows are this thread's, and their object is used as the frame's is.
    const bool othersTarget =
        target && target != this && GetWindowThreadProcessId(targetHwnd, nullptr) != GetCurrentThreadId();
    if (item->stdAction != 0 && item->type != ObjectType::Button) {
        if (othersTarget ? DoStdActionByHandle(targetHwnd, item->stdAction)
                         : (target ? target : this)->DoStdAction(item->stdAction))
            return msg.Answer();
        return DefaultMessage(msg);
    }
    msg.Answer();
    if (othersTarget) {
        // A field of the window's own, whose thread looks it up again and runs it in order with the window's other
        // messages, as it does the copies of the frame's entries below. The frame waits for no answer: nothing that
        // sends it a command reads one, and what the field does, its thread does. That thread may be suspended, or
        // waiting for this one, or for the program's thread lock that this one holds.
        PostMessageA(targetHwnd, WM_COMMAND, msg.wParam, msg.lParam);
    } else if (target && target != this) {
        msg.Answer(SendAnsweringSentMessages(targetHwnd, WM_COMMAND, msg.wParam, msg.lParam));
    } else if (item->menuElement) {
        if (item->stdAction != 0 && DoStdAction(item->stdAction))
            return;
        if (item->window && item->window != this) {
            // The window's copy of the frame's entry, in the bar that the frame shows for it: the entry is its
            // thread's, which accepts it for the frame as this thread would, posting the event to the frame. The
            // frame's own command waits for no other thread, which may be suspended or busy in long code.
            PostMessageA(item->windowHwnd, WM_COMMAND, msg.wParam, msg.lParam);
            return;
        }
        if (menuSupport)
            menuSupport->ToggleItem(*item->object);
        PostEventIfEnabled(this, Event::Accepted, item->object);
    } else if (toolbar) {
        msg.Answer(SendDlgItemMessageA(toolbar->ToolbarHwnd(), id, QUERY_COMMAND, msg.wParam, msg.lParam));
    }
}
