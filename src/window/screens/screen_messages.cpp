// The messages that every window of the language treats alike.
#include "foundation/system/theme_state.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/docking.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"
#include "window/screens/caption_icon.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/placement.h"
#include "window/screens/system_look.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/control.h>
#include <morvane/files.h>
#include <morvane/palette.h>
#include <morvane/window_utilities.h>

#include <dde.h>

#include <cfloat>
#include <optional>

namespace {

// The control that gives the focus back is named by its handle and looked up on its own thread only. The window of
// another thread that is to take the focus is not the control's, so it would pass over it anyway: it is not named.
void GiveFocusBack(screen* window, const WINMSG& msg)
{
    const ActivationTargetFound target = FindActivationTarget(window);
    if (target.otherThreads)
        SendAnsweringSentMessages(target.otherThreads, msg.msg, msg.wParam, 0);
    else if (target.own && !target.own->RestoreFocus(OwnThreadControl(reinterpret_cast<HWND>(msg.lParam)), false))
        target.own->SetFocusToClient();
}

void ShowContextHelp(screen* window)
{
    std::string id = window->help;
    if (window->statusField && !window->statusField->help.empty() && window->statusField->help != id)
        id = window->statusField->help;
    else if (const char* deepest = window->DeepestHelp(); deepest && *deepest)
        id = deepest;
    // The frame's help is its thread's, which the program may change at any time: that thread copies it.
    if (const HWND frame = systemSettings.frameWindow; frame && application.frame && id.empty() && window->IsMDIChild())
        SendAnsweringSentMessages(frame, QUERY_FRAMEHELP, 0, reinterpret_cast<LPARAM>(&id));
    if (helpService && helpService->ShowHelpForId(window->hwnd, id))
        window->helpShown = true;
}

// The owner is going, and takes the bars that it has lent with it: an MDI window the frame's, which the frame reads in
// the window under the bars lock. A window of any other kind holds no bar of its owner's. The owner and its bars are
// read under the window list, where the owner's thread lets its dependents go; the window's own pointers change under
// the bars lock after the list is let go, since that lock's wait answers sent messages, which must not run inside the
// list's hold. The owner's bars are only compared with the window's, never used. A thread that changes a menu answers
// this in the change's waits, where two kinds of window must not close (ClosingWaitsForChanges): either closes once the
// change is over; the owner waits for it as it waits for any dependent. Its loop ends at once all the same, as a CLOSE
// put off so ends it: the program's code in those waits may have opened the window and run its loop, which must
// return before the change can end. Any other closes at once.
void QuitWithOwner(screen* window)
{
    if (ClosingWaitsForChanges(window->hwnd) && PutOffUntilChangesEnd(window->hwnd, QUERY_QUIT)) {
        if (window->accept->IsActive())
            window->EndLoopToClose();
        return;
    }
    struct Lent {
        const void* menuBar;
        const void* toolbar;
        const void* statusBar;
    };
    std::optional<Lent> lent;
    {
        const std::scoped_lock held{WindowListMutex()};
        window->closing = true;
        if (const screen* owner = window->owner)
            lent = Lent{owner->menuBar, owner->toolbar, owner->statusBar};
    }
    if (lent) {
        const BarsLock bars{BarsSharedWithFrame(*window)};
        if (window->menuBar == lent->menuBar)
            window->menuBar = nullptr;
        if (window->toolbar == lent->toolbar)
            window->toolbar = nullptr;
        if (window->statusBar == lent->statusBar)
            window->statusBar = nullptr;
    }
    window->RequestClose();
}

void RefuseEndSession(const screen* window)
{
    if (IsWindowVisible(window->hwnd) && IsWindowEnabled(window->hwnd))
        BringWindowToTop(window->hwnd);
    const char* title = InternalFlags() & InternalFlag::ProductTitle ? "Morvane" : ApplicationName().c_str();
    MessageBoxA(window->hwnd, "Application still active.\n\nQuit the application before quitting Windows.", title,
                MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    // Whatever drew the box may have left the floating-point unit in a mode of its own.
    _clearfp();
    _controlfp(_PC_64, _MCW_PC);
}

void ForwardDdeInitiate(screen* window, const WINMSG& msg)
{
    for (std::size_t index = window->ddeLinks.size(); index-- > 0;) {
        if (index < window->ddeLinks.size())
            window->ddeLinks[index]->Initiate(msg);
    }
    if (!window->IsFrame())
        return;
    ForEachRunningThread([&](WindowState& state) {
        for (const screen* child = state.current; child; child = child->below) {
            if (child->IsMDIChild() && child->hwnd)
                PostMessageA(child->hwnd, msg.msg, msg.wParam, msg.lParam);
        }
    });
}

// Lets an IMM window's program veto a command of the system menu.
bool IsVetoed(screen* window, WPARAM command)
{
    if (!window->IsImm())
        return false;
    EventCode code = 0;
    switch (command & 0xFFF0) {
    case SC_MOVE: code = IsIconic(window->hwnd) ? 0 : +Event::Move; break;
    case SC_SIZE: code = IsIconic(window->hwnd) ? 0 : +Event::Size; break;
    case SC_RESTORE: code = Event::Restore; break;
    case SC_MAXIMIZE: code = Event::Maximize; break;
    case SC_MINIMIZE: code = Event::Iconize; break;
    }
    return code != 0 && RunEventIfWanted(window, code) == Delivery::Taken;
}

// Gives the rectangle a snap size, moving only the edges that are being dragged.
void SnapDragged(screen* window, RECT& rect, int edge)
{
    const SIZE size = SnapSize(window, {Width(rect), Height(rect)}, edge, SnapOf::OuterWindow);
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
        rect.left = rect.right - size.cx;
    else
        rect.right = rect.left + size.cx;
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
        rect.top = rect.bottom - size.cy;
    else
        rect.bottom = rect.top + size.cy;
}

void OnPositionChanging(screen* window, WINMSG& msg)
{
    auto& position = *reinterpret_cast<WINDOWPOS*>(msg.lParam);
    if (!window->displayed || systemSettings.hide)
        KeepHidden(position.flags);
    if (!window->snapSizes || window->sizingEdge == 0 || (position.flags & SWP_NOSIZE))
        return;

    const RECT now = OuterRect(window);
    RECT rect{0, 0, position.cx, position.cy};
    OffsetRect(&rect, position.flags & SWP_NOMOVE ? now.left : position.x,
               position.flags & SWP_NOMOVE ? now.top : position.y);
    SnapDragged(window, rect, window->sizingEdge);
    position = {position.hwnd, position.hwndInsertAfter,    rect.left, rect.top, Width(rect),
                Height(rect),  position.flags & ~SWP_NOMOVE};
    msg.Answer();
}

void ReportStateChange(screen* window)
{
    constexpr std::uint32_t stateBits = WindowAttr::Maximized | WindowAttr::Iconized;
    const DWORD style = StyleOf(window->hwnd);
    const auto [bits, code] = style & WS_MINIMIZE   ? std::pair{+WindowAttr::Iconized, Event::Iconized}
                              : style & WS_MAXIMIZE ? std::pair{+WindowAttr::Maximized, Event::Maximized}
                                                    : std::pair{0u, Event::Restored};
    if (window->IsImm() && (window->extendedFlags & stateBits & ~window->programSetState) != bits)
        window->PostEvent(code);
    window->extendedFlags = (window->extendedFlags & ~stateBits) | bits;
    window->programSetState = 0;
}

void OnPositionChanged(screen* window, WINDOWPOS& position)
{
    if (!IsIconic(window->hwnd) && !window->IsMDIChild()) {
        if (!window->displayed || window->HasFlag(Attr::Hide))
            KeepHidden(position.flags);
        if (!(position.flags & SWP_NOSIZE) &&
            std::exchange(window->lastSize, {position.cx, position.cy}).cx != position.cx)
            window->RefreshBars(Bars::All);
    }
    ReportStateChange(window);
}

void OnMove(screen* window)
{
    if (!IsIconic(window->hwnd)) {
        RECT outer{};
        GetWindowRect(window->hwnd, &outer);
        outer = Mapped(outer, nullptr, window->clientHwnd ? window->clientHwnd : window->hwnd);
        window->clientOffset = {-outer.left, -outer.top};
        if (window->IsImm())
            window->PostEvent(Event::Moved);
    }
    CloseActiveDrop();
}

void HandlePlacementMessage(screen* window, WINMSG& msg)
{
    switch (msg.msg) {
    case WM_NCLBUTTONDOWN:
        CloseActiveDrop();
        if (msg.wParam >= HTLEFT && msg.wParam <= HTBOTTOMRIGHT) {
            window->sizingEdge = msg.wParam - HTLEFT + WMSZ_LEFT;
            window->DefaultMessage(msg);
            window->sizingEdge = 0;
            msg.Answer();
        }
        break;
    case WM_SYSCOMMAND:
        if (IsVetoed(window, msg.wParam))
            msg.Answer();
        break;
    case WM_SIZING:
        if (auto* rect = reinterpret_cast<RECT*>(msg.lParam); window->snapSizes && !IsBadReadPtr(rect, sizeof *rect)) {
            SnapDragged(window, *rect, msg.wParam);
            msg.Answer(TRUE);
        }
        break;
    case WM_MOVE: OnMove(window); break;
    case WM_WINDOWPOSCHANGING: OnPositionChanging(window, msg); break;
    case WM_WINDOWPOSCHANGED: OnPositionChanged(window, *reinterpret_cast<WINDOWPOS*>(msg.lParam)); break;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE: window->inSizeMove = msg.msg == WM_ENTERSIZEMOVE; break;
    }
}

void HandleFocusMessage(screen* window, WINMSG& msg)
{
    switch (msg.msg) {
    case WM_NCMBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK: CloseActiveDrop(); break;
    case WM_SETFOCUS:
        if (!window->closing && !window->IsToolbox())
            NotifyListeners(window->hwnd);
        break;
    case WM_CANCELMODE:
        if (const HWND captor = dockingBuilder ? dockingBuilder->CaptureWindow() : nullptr;
            captor && captor != window->hwnd)
            // Named as the window that passes it on, so that a drag can tell it from a cancel meant for itself.
            PostMessageA(captor, WM_CANCELMODE, 0, reinterpret_cast<LPARAM>(window->hwnd));
        ReleaseCaptureOnFocusLoss(window, nullptr);
        break;
    case WM_ENABLE:
        // The system sends the cancel of a window being disabled before it is disabled, so a drag on another thread
        // may still find it enabled and take that cancel for a loss of focus; once it is disabled, the drag ends.
        if (const HWND captor = dockingBuilder ? dockingBuilder->CaptureWindow() : nullptr;
            !msg.wParam && captor && captor != window->hwnd)
            PostMessageA(captor, WM_CANCELMODE, 0, 0);
        ReleaseCaptureOnFocusLoss(window, reinterpret_cast<HWND>(msg.wParam));
        break;
    case WM_KILLFOCUS: ReleaseCaptureOnFocusLoss(window, reinterpret_cast<HWND>(msg.wParam)); break;
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP: inMenuLoop = msg.msg == WM_ENTERMENULOOP; break;
    }
}

void HandleAppearanceMessage(screen* window, WINMSG& msg)
{
    switch (msg.msg) {
    case WM_SETCURSOR:
        if (const HCURSOR cursor = LOWORD(msg.lParam) == HTCLIENT ? window->CursorToShow(nullptr) : nullptr) {
            SetCursor(cursor);
            msg.Answer(TRUE);
        }
        break;
    case WM_GETICON:
        if (msg.wParam != ICON_BIG)
            HandleCaptionIconMessage(*window, msg);
        else if (window->largeIcon)
            msg.Answer(reinterpret_cast<LRESULT>(window->largeIcon));
        break;
    case WM_SETICON: HandleCaptionIconMessage(*window, msg); break;
    case WM_SYSCOLORCHANGE:
        BrushCache::SysColourChanged();
        RefreshAfterSystemChange(window);
        break;
    case WM_THEMECHANGED: ResetThemeState(); [[fallthrough]];
    case WM_SETTINGCHANGE: RefreshAfterSystemChange(window); break;
    }
}

// A realisation that could not list the controls below the window: the palettes that the window realises are made
// now, the frame's including its active window's (see WM_QUERYNEWPALETTE), and it is painted again in their colours.
void RealisePutOffPalettes(screen* window)
{
    const screen* active = window->IsFrame() ? application.activeWindow.load() : nullptr;
    bool realised = false;
    for (WindowPalette* palette : {window->PaletteRecord(), active ? active->PaletteRecord() : nullptr}) {
        if (palette && palette->NeedsRealise()) {
            palette->Realize(window);
            realised |= !palette->NeedsRealise();
        }
    }
    if (realised)
        RedrawWindow(window->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool IsMenuMessage(const WINMSG& msg)
{
    switch (msg.msg) {
    case WM_NCCALCSIZE:
    case WM_MENUCHAR: return true;
    case WM_INITMENUPOPUP: return HIWORD(msg.lParam) == 0;
    case WM_MEASUREITEM: return reinterpret_cast<const MEASUREITEMSTRUCT*>(msg.lParam)->CtlType == ODT_MENU;
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(msg.lParam)->CtlType == ODT_MENU;
    default: return false;
    }
}

} // namespace

void screen::HandleQueryMessage(WINMSG& msg)
{
    if (msg.msg == QueryScreenMessage())
        return msg.Answer(reinterpret_cast<LRESULT>(this));

    switch (msg.msg) {
    case QUERY_BUILDFILE: FileBuildEvent(reinterpret_cast<void*>(msg.lParam)); break;
    case QUERY_LOSEFOCUS: GiveFocusBack(this, msg); break;
    case QUERY_DOCKQUERY: ForwardDockCommand(this, msg.wParam, msg.lParam); break;
    case QUERY_HELP: ShowContextHelp(this); break;
    case QUERY_TIMER:
        if (IsThreadActiveWindow(this))
            PostEventToWindow(this, std::make_unique<EventRecord>(this, Event::Timer), QueueEnd::Front);
        break;
    case QUERY_EVENT:
        AddEventIfOwnWindow(msg.wParam, msg.lParam);
        ReceiveWindowEvents(this);
        WakeAcceptLoop(this);
        break;
    case QUERY_DRAGOVER:
        if (msg.wParam)
            PostEvent(Event::Drop);
        break;
    case QUERY_MERGE: ReceiveMergeRequest(state); break;
    case QUERY_STDSTATES: ApplyListenerStates(); break;
    case QUERY_REFRESHMENU: RefreshMenuBar(this, msg.wParam != 0); break;
    case QUERY_QUIT: QuitWithOwner(this); break;
    case QUERY_DESTROYSELF:
        // Posted by a close unwound once the window had gone for the frame and the activation: the close ends now.
        if (goneForOthers && closing && hwnd)
            RequestClose();
        break;
    case QUERY_CLOSE: CarryOutCloseRequest(this, msg.wParam, msg.lParam); break;
    case QUERY_GRAYCHILDREN: GrayChildren(this); break;
    case QUERY_REALISEPALETTE: RealisePutOffPalettes(this); break;
    case QUERY_ACTIVATE: ActivateIfNotOvertaken(this, msg.wParam, msg.lParam); break;
    case QUERY_MODALSTATE: ApplyPostedModalState(this, msg.wParam != 0); break;
    case QUERY_KEEPFOCUS: KeepFocusForButton(this); break;
    case QUERY_STDHELP:
        if (!closing)
            DoStdAction(static_cast<int>(msg.wParam));
        break;
    case QUERY_HELPSHOWN: helpShown = true; break;
    case QUERY_INCOMPLETE: return msg.Answer(!closing ? SelectIncomplete(this) : 0);
    case QUERY_CHOICE: return msg.Answer(!closing ? ChoiceOfField(this, static_cast<int>(msg.wParam)) : 0);
    case QUERY_FRAMEHELP: *reinterpret_cast<std::string*>(msg.lParam) = help; break;
    case QUERY_PROPERTY: RunHandedAccess(this, msg.wParam, msg.lParam); break;
    default: return;
    }
    msg.Answer();
}

void screen::HandleCommonMessage(WINMSG& msg)
{
    if (menuSupport && IsMenuMessage(msg))
        return menuSupport->HandleMenuMessage(*this, msg);

    switch (msg.msg) {
    case WM_TIMER:
        if (msg.wParam == timerId)
            PostEvent(Event::Timer);
        break;
    case WM_QUERYENDSESSION:
        RefuseEndSession(this);
        msg.Answer(FALSE);
        break;
    case WM_DDE_INITIATE: ForwardDdeInitiate(this, msg); break;
    case WM_DESTROY:
        if (helpShown && helpService)
            helpService->CloseHelpForWindow(hwnd);
        KillTimer(hwnd, timerId);
        break;
    case WM_NCDESTROY:
        closing = true; // also when Windows itself destroys the window
        if (IsMDIChild())
            DrainMergeRequests(this);
        DropPostedChanges(hwnd);
        ReceiveWindowEvents(this);
        break;
    default:
        HandlePlacementMessage(this, msg);
        HandleFocusMessage(this, msg);
        HandleAppearanceMessage(this, msg);
    }
}

void screen::HandleMinMaxInfo(MINMAXINFO& limits) const
{
    limits.ptMinTrackSize = {std::max(minimumSize.cx, 0L), std::max(minimumSize.cy, 0L)};
    if (maximumSize.cx != NotGiven)
        limits.ptMaxTrackSize.x = maximumSize.cx;
    if (maximumSize.cy != NotGiven)
        limits.ptMaxTrackSize.y = maximumSize.cy;
}

void screen::DefaultMessage(WINMSG& msg)
{
    msg.Answer(DefWindowProcA(msg.hwnd, msg.msg, msg.wParam, msg.lParam));
}

HCURSOR screen::CursorToShow(const field* under) const
{
    if (const HCURSOR forced = programCursor)
        return forced;
    if (under && under->cursor.handle())
        return under->cursor.handle();
    return reinterpret_cast<HCURSOR>(GetClassLongA(hwnd, GCL_HCURSOR));
}

bool screen::MouseDown(const InputData&)
{
    CloseActiveDrop();
    return true;
}
