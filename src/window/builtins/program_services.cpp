#include <morvane/program_services.h>

#include "core/stack/stack_text.h"
#include "foundation/process/close_down.h"
#include "foundation/support/byte_reader.h"
#include "foundation/support/clipboard.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/events/event_pump.h"
#include "window/screens/window_module.h"

#include <morvane/close_down.h>
#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>
#include <morvane/window_utilities.h>

namespace {

constexpr int simpleBeepSound = 150;

// Only a window's TIMER is the program's; the timers of controls and animations get their usual message.
void ServeTimer(const MSG& tick)
{
    if (!tick.hwnd) {
        if (RunIdleProcedure(CurrentThreadRecord()))
            PostSetUseToActiveWindows();
    } else if (const screen* window = ThreadActiveWindow();
               window && tick.hwnd == window->hwnd && tick.wParam == screen::timerId) {
        SendMessageA(tick.hwnd, QUERY_TIMER, tick.wParam, tick.lParam);
    } else {
        DispatchMessageA(&tick);
    }
}

} // namespace

void Mor$SETTARGET(reportscreen* window, int equateOrThread)
{
    WindowState* state = WindowStateOf();
    if (!state)
        return;
    // Another thread's fields are looked through on their own thread, which changes and frees them meanwhile. A window
    // that is opening or closing on another thread has none to look through yet or any more: the field is kept by the
    // number named, which the window's thread looks up as a statement reaches it there, and a field it does not hold
    // leaves the statement to the window itself, as a look-up that finds none does.
    int control = 0;
    if (window && equateOrThread != 0) {
        HandedAnswer<std::optional<int>> lookedUp;
        WithWindowOrTarget(window, TargetUse::Read, lookedUp.Writer([equateOrThread](reportscreen* holder, int) {
            const property* named = FindFieldByEquate(holder, equateOrThread);
            return std::optional{named ? named->feq : 0};
        }));
        control = lookedUp.Take().value_or(equateOrThread);
    }
    const THREAD* currentOf = nullptr;
    if (!window)
        currentOf = equateOrThread == 0  ? state->thread
                    : equateOrThread > 0 ? THREAD::Thread(equateOrThread - 1)
                                         : nullptr;
    state->SetTarget(window, control, currentOf);
}

void Mor$YIELD()
{
    {
        // Other threads get the lock for the rest of the time slice; the timers below run the program's code.
        const ThreadLockReleased letOthersIn;
        THREAD* thread = CurrentThreadRecord();
        thread ? THREAD$Sleep(thread, 0) : Sleep(0);
    }

    // A timer that is due again by the time its work is done waits for the next call.
    std::vector<std::pair<HWND, WPARAM>> served;
    for (MSG tick; PeekMessageA(&tick, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE);) {
        if (tick.message == WM_QUIT)
            return PostQuitMessage(tick.wParam);
        ServeTimer(tick);
        if (std::ranges::count(served, std::pair{tick.hwnd, tick.wParam}) > 0)
            break;
        served.emplace_back(tick.hwnd, tick.wParam);
    }
}

void Mor$DELAY(unsigned milliseconds)
{
    THREAD* thread = CurrentThreadRecord();
    if (!thread)
        return;
    const ThreadLockReleased letOthersIn;
    THREAD$Sleep(thread, milliseconds);
}

Procedure Mor$IDLE(Procedure procedure, int seconds)
{
    return MainThreadRecord() ? THREAD$SetIdleTimer(MainThreadRecord(), procedure, seconds) : nullptr;
}

void Mor$SHUTDOWN(Procedure procedure)
{
    if (MainThreadRecord())
        THREAD$SetShutdown(MainThreadRecord(), procedure);
}

void Mor$SETEXITCODE(int code)
{
    THREAD$SetExitCode(code);
}

int Mor$GETEXITCODE()
{
    return StoredExitCode();
}

void Mor$SETCLIPBOARD()
{
    const std::string text = PopClipped();
    const OpenedClipboard clipboard{Wsl$GetActiveWindow()};
    if (!clipboard)
        return;
    EmptyClipboard();
    if (!text.empty())
        clipboard.Put(CF_TEXT, GlobalCopyOf(BytesAt(text.c_str(), text.size() + 1)));
}

void Mor$CLIPBOARD(unsigned format)
{
    format = format == 0 ? CF_TEXT : format;
    if (!IsClipboardFormatAvailable(format))
        return Mor$PushNull();
    const OpenedClipboard clipboard{Wsl$GetActiveWindow()};
    const HANDLE data = clipboard ? GetClipboardData(format) : nullptr;
    if (data && (format == CF_BITMAP || format == CF_PALETTE))
        return Mor$PushLong(reinterpret_cast<std::intptr_t>(data));

    // An enhanced metafile is no block of memory.
    const LockedGlobal block{format == CF_ENHMETAFILE ? nullptr : data};
    const std::string_view bytes{reinterpret_cast<const char*>(block.data()), block.bytes().size()};
    PushText(format == CF_TEXT ? ByteReader{block.bytes()}.Text() : bytes);
}

int Mor$POPUP(int x, int y, int positioned)
{
    const std::string menu = PopClipped();
    POINT at{x, y};
    if (const screen* window = ThreadActiveWindow(); window && positioned && (x != NotGiven || y != NotGiven)) {
        POINT mapped{ScaleX(window, x), ScaleY(window, y)};
        MapWindowPoints(window->clientHwnd ? window->clientHwnd : window->hwnd, nullptr, &mapped, 1);
        at = {x == NotGiven ? NotGiven : mapped.x, y == NotGiven ? NotGiven : mapped.y};
    }
    return menuSupport ? menuSupport->Popup(menu, at) : 0;
}

void Mor$HELP(int keywordOmitted)
{
    if (!CurrentThreadRecord()) {
        PopText();
        PopText();
        return;
    }
    constexpr std::size_t longestFileName = 259;
    std::string file = PopClipped();
    file.resize(std::min(file.size(), longestFileName));
    const std::string keyword = PopClipped();
    if (!helpService)
        return;
    if (!file.empty())
        helpService->SetHelpFile(file);

    // The frame's active child may be another thread's, which notes the help itself. Showing it may answer sent
    // messages, in which such a window can go.
    const QueryWindowFound window = FindQueryWindow(Prefer::MdiChild);
    const HWND owner = window.own ? window.own->hwnd : window.otherThreads;
    bool shown = false;
    if (!keywordOmitted && !keyword.empty())
        shown = helpService->ShowHelpKey(owner, keyword);
    else if (file.empty())
        shown = helpService->ShowHelpForId(owner, {}); // the contents
    if (shown && window.own)
        window.own->helpShown = true;
    else if (shown && owner)
        SendAnsweringSentMessages(owner, QUERY_HELPSHOWN);
}

void Mor$BEEP(int sound, int enable)
{
    if (enable)
        MessageBeep(sound == simpleBeepSound ? -1 : sound);
}

void Mor$SET3DLOOK(int on)
{
    systemSettings.look3D = on != 0;
}

void Mor$init()
{
    static std::atomic_flag done;
    if (!done.test_and_set())
        _randomize();
}

void Mor$DEBUGHOOK() {}
