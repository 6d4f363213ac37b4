// What a button or menu item with the STD attribute does.
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_services.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

namespace {

// The system's MDI code that lays the windows out runs on the frame's thread, never inside another thread's call there.
void TellMdiClient(UINT id, WPARAM how = 0)
{
    if (systemSettings.mdiClientWindow)
        mdiActivationRequests.arrangeChildren(id, how);
}

// A window of this thread has the action at once. Another thread's window has it posted, and its thread runs it in
// order with that window's other messages: the thread may be suspended, or waiting for this one or in the program's
// hook for the thread lock that this one holds, where it answers nothing. No caller reads the answer.
void TellWindow(HWND window, UINT id, WPARAM wParam = 0)
{
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        SendMessageA(window, id, wParam, 0);
    else
        PostMessageA(window, id, wParam, 0);
}

// The target may be a control of another thread's window: the focus stays in an MDI window while the frame's thread
// routes the frame's entries.
void TellFocusedControl(UINT id)
{
    if (const HWND focused = StdActionTarget(); WslObjectFromHwnd(focused))
        TellWindow(focused, id);
}

bool ShowHelp(screen& window, int action)
{
    switch (action) {
    case StdAction::HelpIndex: return helpService->ShowHelpIndex(window.hwnd);
    case StdAction::HelpOnHelp: return helpService->ShowHelpOnHelp(window.hwnd);
    case StdAction::HelpSearch: return helpService->ShowHelpKey(window.hwnd, "");
    default:
        const field* focused = window.statusField ? window.statusField : window.focusedField;
        return helpService->ShowHelpForId(window.hwnd, focused && !focused->help.empty() ? focused->help : window.help);
    }
}

// `own` is the window when it is the calling thread's; another thread's window is named by its handle alone, and what
// needs its object, its help and its close, is posted to its thread.
bool DoStdActionFor(HWND window, screen* own, int action)
{
    switch (action) {
    case StdAction::TileWindow:
    case StdAction::TileVertical: TellMdiClient(WM_MDITILE, MDITILE_VERTICAL); break;
    case StdAction::TileHorizontal: TellMdiClient(WM_MDITILE, MDITILE_HORIZONTAL); break;
    case StdAction::CascadeWindow: TellMdiClient(WM_MDICASCADE); break;
    case StdAction::ArrangeIcons: TellMdiClient(WM_MDIICONARRANGE); break;
    case StdAction::HelpIndex:
    case StdAction::HelpOnHelp:
    case StdAction::HelpSearch:
    case StdAction::Help:
        // Help reads the window's fields and notes that it was shown, on the window's own thread.
        if (!own)
            TellWindow(window, QUERY_STDHELP, static_cast<WPARAM>(action));
        else
            own->helpShown |= helpService && ShowHelp(*own, action);
        break;
    case StdAction::Cut: TellFocusedControl(WM_CUT); break;
    case StdAction::Copy: TellFocusedControl(WM_COPY); break;
    case StdAction::Paste: TellFocusedControl(WM_PASTE); break;
    case StdAction::Clear: TellFocusedControl(WM_CLEAR); break;
    case StdAction::Undo: TellFocusedControl(WM_UNDO); break;
    case StdAction::Close: TellWindow(window, WM_CLOSE); break;
    case StdAction::PrintSetup:
        if (showPrinterSetup)
            showPrinterSetup();
        break;
    default: return false;
    }
    return true;
}

} // namespace

bool screen::DoStdAction(int action)
{
    return DoStdActionFor(hwnd, state && !state->IsCallingThread() ? nullptr : this, action);
}

bool DoStdActionByHandle(HWND window, int action)
{
    return DoStdActionFor(window, nullptr, action);
}
