// The messages of a WINDOW's outer window.
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/attachments/window_status_bar.h"
#include "window/events/event_posting.h"
#include "window/input/input_state.h"
#include "window/procedures/winscreen.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/window_utilities.h>

namespace {

// Shared by the windows of all threads. OnActivate claims it with an exchange, so only one full
// activation runs at a time, and ReturnFocusFromToolbox does nothing while it is set.
std::atomic<bool> ActivationInProgress = false;

// The wanted layout is the one last recorded by WM_INPUTLANGCHANGE. Nothing happens while none is
// recorded or when this thread already uses it.
void RestoreKeyboardLayout()
{
    if (const HKL wanted = keyboardLayout; wanted && wanted != GetKeyboardLayout(0))
        ActivateKeyboardLayout(wanted, 0);
}

void OnActivate(screen* window, WINMSG& msg)
{
    // The toolbox test comes first, so a toolbox does not claim the flag. Raising the window can
    // bring further activation messages before this call ends; these find the flag set and take
    // the shorter branch.
    if (!window->IsToolbox() && !ActivationInProgress.exchange(true)) {
        const Finally done{[] { ActivationInProgress = false; }};
        WinActivationSync::Instance().WindowActivated(window);
        WindowSetPos(window->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // A disabled window is raised but not forced to the foreground.
        if (IsWindowEnabled(window->hwnd))
            SetForegroundWindow(window->hwnd);
        window->DefaultMessage(msg);
        RestoreKeyboardLayout();
    } else if (!window->IsToolbox()) {
        // Another thread's window is in the middle of its activation; this one must still get the focus.
        WinActivationSync::Instance().WindowActivated(window);
        window->DefaultMessage(msg);
    }
    // DefaultMessage has already run in both branches for an ordinary window; answering keeps the
    // chain in HandleMessage from running it again.
    msg.Answer();
}

bool CurrentWindowIsToolbox(const WindowState* state)
{
    // The state may belong to another thread, so the lock covers both the reading of current and
    // the call on it.
    const std::scoped_lock held{WindowListMutex()};
    return state && state->current && state->current->IsToolbox();
}

void OnActivateApp(screen* window, WINMSG& msg)
{
    const bool activating = msg.wParam != 0;
    // For WM_ACTIVATEAPP, lParam is the thread on the other side of the switch: the one losing the
    // activation if wParam is nonzero, the one gaining it otherwise.
    WindowState* partner = WindowContextOfThread(msg.lParam);
    if (!IsThreadActiveWindow(window) || window->IsToolbox())
        return msg.Answer();
    if (IsWindowEnabled(window->hwnd)) {
        // Losing the activation to another thread's toolbox makes no activation request.
        if (!activating && CurrentWindowIsToolbox(partner))
            return msg.Answer();
        WinActivationSync::Instance().ActivationRequest(window, partner, activating);
    }
    if (activating)
        RestoreKeyboardLayout();
}

// A toolbox that has been clicked or moved does not keep the activation.
void ReturnFocusFromToolbox(screen* window)
{
    if (ActivationInProgress || !window->IsToolbox() || GetActiveWindow() != window->hwnd)
        return;
    WINMSG loseFocus{window->hwnd, QUERY_LOSEFOCUS, 0, 0};
    window->HandleMessage(loseFocus);
}

void OnCaptureChanged(screen* window, WINMSG& msg)
{
    // Only a toolbox that holds the focus itself, not through one of its controls, passes the
    // activation on, and not while it is being moved or sized.
    if (!window->IsToolbox() || window->inSizeMove || GetFocus() != window->hwnd)
        return;
    window->DefaultMessage(msg);
    // Another thread's window is activated by its own thread, in order with the other requests for its activation.
    const ActivationTargetFound target = FindActivationTarget(window);
    if (target.own)
        ActivateWindow(target.own, true);
    else if (target.otherThreads)
        PutOffActivation(target.otherThreads, true);
}

// Leaves in the system menu only what the window's style allows.
void EditSystemMenu(HWND hwnd)
{
    const DWORD style = StyleOf(hwnd);
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    // Greys the command for the state the window is already in: Minimize when minimised, Maximize
    // when maximised, otherwise Restore.
    EnableMenuItem(menu, style & WS_MINIMIZE ? SC_MINIMIZE : style & WS_MAXIMIZE ? SC_MAXIMIZE : SC_RESTORE, MF_GRAYED);

    // True only if an item was really deleted. The menu is the window's own copy and keeps its
    // changes, so at the next opening DeleteMenu fails for an item already gone, and no second
    // separator is removed before Close.
    const auto keepOnlyWith = [&](DWORD bits, UINT command) {
        return !(style & bits) && DeleteMenu(menu, command, MF_BYCOMMAND);
    };
    keepOnlyWith(WS_MAXIMIZEBOX, SC_MAXIMIZE);
    keepOnlyWith(WS_MINIMIZEBOX, SC_MINIMIZE);
    // Restore goes only when the window has neither box; with just a minimise box, style & bits is
    // nonzero and it stays.
    if (keepOnlyWith(WS_MAXIMIZEBOX | WS_MINIMIZEBOX, SC_RESTORE))
        RemoveSeparatorBefore(menu, SC_CLOSE);
    keepOnlyWith(WS_THICKFRAME, SC_SIZE);
    keepOnlyWith(WS_CAPTION, SC_MOVE);
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
}

// The outer window has nothing but its status bar to paint.
void OnPaint(const screen* window, HDC given)
{
    WindowStatusBar* bar = window->IsMDIChild() ? nullptr : window->statusBar;
    // The Painting is made even when there is no bar, because Windows goes on generating WM_PAINT
    // until the update region is validated. With a device context given, the update rectangle is
    // only read.
    if (!given) {
        const Painting painting{window->hwnd};
        if (bar)
            bar->Paint(painting.dc(), painting.area());
    } else if (RECT area{}; bar) {
        GetUpdateRect(window->hwnd, &area, FALSE);
        bar->Paint(given, area);
    }
}

bool RealizePalette(screen* window)
{
    WindowPalette* palette = window->PaletteRecord();
    // With an application palette, an MDI child realises nothing and the answer is false.
    return palette && !(applicationPalette && window->IsMDIChild()) && palette->OnPaletteMessage(window->hwnd, window);
}

void OnSize(screen* window, WPARAM kind)
{
    if (kind == SIZE_MINIMIZED)
        return;
    window->Relayout();
    if (!window->IsMDIChild())
        window->RefreshBars(Bars::All);
    if (window->embeddedSite)
        window->embeddedSite->WindowResized();
    // Where the maximise box was added, the style keeps it only while the window is maximised:
    // SIZE_RESTORED clears the bit, SIZE_MAXIMIZED clears it and sets it again.
    if (window->maximizeBoxAdded && !window->maximizeOnShow && (kind == SIZE_RESTORED || kind == SIZE_MAXIMIZED)) {
        const DWORD style = StyleOf(window->hwnd) & ~WS_MAXIMIZEBOX;
        SetWindowLongA(window->hwnd, GWL_STYLE, kind == SIZE_MAXIMIZED ? style | WS_MAXIMIZEBOX : style);
    }
}

// Whether another window hides the point of the screen from this one: whether the first window at the point, from
// the top of the Z order down, is another. The system finds that in one request, which stays sound while another
// thread destroys a window, where a walk from sibling to sibling may never end (see DestroyTurn); and the hit test,
// which may be asked from another thread, cannot wait until none does.
bool IsCoveredAt(const screen* window, POINT point)
{
    // An MDI child is tested twice: first among its siblings in the MDI client, then, through its
    // frame, among the windows beside the frame. Any other window needs only the second test.
    HWND top = window->hwnd;
    if (window->IsMDIChild()) {
        POINT inClient = point;
        ScreenToClient(systemSettings.mdiClientWindow, &inClient);
        // A point outside the MDI client gives null, which also differs from the child and so
        // counts as covered.
        if (ChildWindowFromPointEx(systemSettings.mdiClientWindow, inClient, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT) !=
            top)
            return true;
        top = systemSettings.frameWindow;
    }
    const HWND parent = GetAncestor(top, GA_PARENT);
    POINT inParent = point;
    ScreenToClient(parent, &inParent);
    const HWND first = ChildWindowFromPointEx(parent, inParent, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // Null or the parent itself means that no child window lies at the point, so nothing covers
    // it.
    return first && first != parent && first != top;
}

void ChooseMenuItem(screen* window, field* item)
{
    // A standard action that succeeds ends here: the item is not toggled and no Accepted event is
    // posted.
    if (item->STDID() != 0 && window->DoStdAction(item->STDID()))
        return;
    menuSupport->ToggleItem(*item);
    // The frame is loaded once, so the test and the posting use the same pointer. Without a frame
    // the event goes to this window.
    screen* const frame = item->HasMode(Mode::FromFrame) ? application.frame.load() : nullptr;
    PostEventIfEnabled(frame ? frame : window, Event::Accepted, item);
}

void OnCommand(screen* window, WINMSG& msg)
{
    // The commands of the pop-up menus that controls show themselves.
    constexpr int firstControlCommand = 0x8001;
    constexpr int lastControlCommand = 0x9FFF;

    const int id = LOWORD(msg.wParam);
    field* target = window->GetFieldData(id - reportscreen::childIdBase, true);
    if (!target && id == IDCANCEL)
        PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
    // A zero lParam means that the command came from a menu or accelerator. An id such as 0x8005
    // that matches no field then goes to the focused field.
    if (!target && msg.lParam == 0 && id >= firstControlCommand && id <= lastControlCommand)
        target = window->focusedField;

    if (target && target->HasMode(Mode::MenuElement)) {
        ChooseMenuItem(window, target);
        msg.Answer();
    } else if (const control* receiver = AsControl(target); receiver && IsWindow(receiver->hwnd)) {
        SendMessageA(receiver->hwnd, QUERY_COMMAND, msg.wParam, msg.lParam);
        msg.Answer();
    }
}

} // namespace

// Setting the focus can bring WM_SETFOCUS back here before the first call ends. The nested call
// finds a depth of 1, does nothing and lowers the count again. The client gets the focus when
// RestoreFocus fails.
void winscreen::RestoreFocusOnce()
{
    const Finally done{[this] { --focusRestoreDepth; }};
    if (focusRestoreDepth++ == 0 && !RestoreFocus(nullptr, true))
        SetFocusToClient();
}

void winscreen::OnSetFocus(WINMSG& msg)
{
    if (closing)
        return;
    if (IsToolbox()) {
        // Posted, not sent, so that the focus change under way finishes first.
        PostMessageA(hwnd, QUERY_LOSEFOCUS, 0, 0);
        return;
    }
    WinActivationSync::Instance().WindowActivated(this);
    DefaultMessage(msg);
    // The exchange yields true only the first time, when focusedField gets the focus directly;
    // later the focus is restored.
    if (!std::exchange(firstFocus, false))
        RestoreFocusOnce();
    else if (control* first = AsControl(focusedField))
        first->TakeFocus(clientHwnd, nullptr);
    else
        SetFocusToClient();
}

void winscreen::HandleActivationMessage(WINMSG& msg)
{
    switch (msg.msg) {
    case WM_SETFOCUS:
        OnSetFocus(msg);
        msg.Answer();
        break;
    case WM_ACTIVATE:
        if (LOWORD(msg.wParam) != WA_INACTIVE)
            OnActivate(this, msg);
        break;
    case WM_ACTIVATEAPP: OnActivateApp(this, msg); break;
    case WM_WINDOWPOSCHANGED:
    case WM_LBUTTONUP:
    case WM_EXITMENULOOP:
    case WM_EXITSIZEMOVE: ReturnFocusFromToolbox(this); break;
    case WM_CAPTURECHANGED: OnCaptureChanged(this, msg); break;
    case WM_INPUTLANGCHANGE: keyboardLayout = reinterpret_cast<HKL>(msg.lParam); break;
    case QUERY_CLOSEDONE:
        if (hotControl && !hotControl->destroying) {
            focusedField = hotControl;
            RestoreFocusOnce();
        }
        msg.Answer();
        break;
    }
}

void winscreen::HandleFrameMessage(WINMSG& msg)
{
    // Cases that break are answered below the switch. Those that return without answering, such as
    // WM_SIZE, go on to the later handlers.
    switch (msg.msg) {
    case WM_GETMINMAXINFO: HandleMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(msg.lParam)); return;
    case WM_SIZE: OnSize(this, msg.wParam); return;
    case WM_PAINT: OnPaint(this, reinterpret_cast<HDC>(msg.wParam)); break;
    case WM_ERASEBKGND: break;
    case WM_SETREDRAW: msg.wParam ? UnlockRedraw() : LockRedraw(); break;
    case QUERY_SIZEMOVE: Relayout(); break;
    case WM_PALETTECHANGED:
        // The window's own realisation caused this message; realising again in reply could go on
        // without end.
        if (reinterpret_cast<HWND>(msg.wParam) == hwnd)
            return;
        [[fallthrough]];
    case WM_QUERYNEWPALETTE: return msg.Answer(RealizePalette(this));
    case WM_INITMENU:
        if (!(StyleOf(hwnd) & WS_SYSMENU))
            return;
        EditSystemMenu(hwnd);
        break;
    case WM_NCHITTEST:
        if (IsCoveredAt(this, msg.Point()))
            msg.Answer(HTNOWHERE);
        return;
    default: return;
    }
    msg.Answer();
}

void winscreen::HandleFieldMessage(WINMSG& msg)
{
    switch (msg.msg) {
    case QUERY_SELECTED: {
        // Passed on by the frame, the control is named by its handle only, and read only if it is this thread's. The
        // field itself comes only from a control telling its own parent, on the control's thread; a pointer that came
        // with the handle of another thread's control would have crossed threads, and is not read.
        const auto focused = reinterpret_cast<HWND>(msg.wParam);
        if (field* selected = msg.lParam && GetWindowThreadProcessId(focused, nullptr) == GetCurrentThreadId()
                                  ? reinterpret_cast<field*>(msg.lParam)
                                  : OwnThreadControl(focused);
            selected && selected->window == this)
            SetFocusedField(this, selected);
        ShowFieldStatus(nullptr, false);
        msg.Answer();
        break;
    }
    case WM_MENUSELECT: HandleMenuSelect(this, msg.wParam, reinterpret_cast<HMENU>(msg.lParam)); break;
    case WM_COMMAND: OnCommand(this, msg); break;
    case WM_NOTIFY:
        // Sent, because lParam points to the sender's notification data, which need not outlive
        // the call.
        if (const control* sender = GetControlByEquate(this, static_cast<int>(msg.wParam - childIdBase), true))
            msg.Answer(SendMessageA(sender->hwnd, QUERY_NOTIFY, reinterpret_cast<WPARAM>(hwnd), msg.lParam));
        break;
    case WM_NEXTDLGCTL: msg.Answer(SendMessageA(clientHwnd, msg.msg, msg.wParam, msg.lParam)); break;
    case WM_CHAR:
        if (msg.wParam == VK_ESCAPE)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
    case WM_CLOSE:
        // The field being edited is updated before the program gets the event. Answering keeps the
        // message from the default handling, so the window is not destroyed here.
        if (focusedField && focusedField->use)
            focusedField->update();
        PostEvent(Event::CloseWindow);
        msg.Answer();
        break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        InputState::Instance().HandleMessage(msg, this, this);
        msg.Answer();
        break;
    }
}

void winscreen::HandleMessage(WINMSG& msg)
{
    using Handler = void (winscreen::*)(WINMSG&);
    // The order matters: each handler runs only while the message is unanswered, and
    // DefaultMessage must stay last.
    static constexpr Handler chain[] = {&winscreen::HandleQueryMessage,      &winscreen::HandleCommonMessage,
                                        &winscreen::HandleActivationMessage, &winscreen::HandleFrameMessage,
                                        &winscreen::HandleFieldMessage,      &winscreen::DefaultMessage};
    for (const Handler handler : chain) {
        if (!msg.handled)
            (this->*handler)(msg);
    }
}
