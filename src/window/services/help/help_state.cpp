#include "window/services/help/help_state.h"

#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/screens/window_module.h"
#include "window/services/help/help_engines.h"
#include "window/services/help/shown_help.h"

#include <morvane/events.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/string_routines.h>
#include <morvane/window_utilities.h>

namespace {

constexpr std::string_view kFileSeparator = "@@";
// A key that goes down, rather than up, has bit 31 of its key data clear.
constexpr LPARAM kKeyUp = LPARAM(1) << 31;

// The window object that help for this window belongs to; an MDI frame gives way to its active child. Asked from the
// thread with the keyboard, whose active window is the frame when the focus is in an MDI window, so the questions may
// go to other threads' windows.
screen* HelpWindowFor(HWND active)
{
    ThreadLockLetGo letOthersIn;
    screen* window =
        reinterpret_cast<screen*>(SendAnsweringSentMessages(active, QueryScreenMessage(), 0, 0, &letOthersIn));
    if (!window)
        window = ThreadActiveWindow();
    FrameScreen* frame = application.frame;
    if (window && window == frame && systemSettings.mdiClientWindow) {
        const HWND child = reinterpret_cast<HWND>(
            SendAnsweringSentMessages(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0, &letOthersIn));
        if (screen* active = child ? reinterpret_cast<screen*>(
                                         SendAnsweringSentMessages(child, QueryScreenMessage(), 0, 0, &letOthersIn))
                                   : nullptr)
            window = active;
    }
    return window;
}

// F1 asks the window to show the help of its focused field, or its own.
void RequestHelp()
{
    const HWND active = GetActiveWindow();
    if (!active || !IsOwnProcessWindow(active))
        return;
    if (const screen* window = HelpWindowFor(active))
        PostMessageA(window->hwnd, QUERY_HELP, 0, 0);
}

LRESULT CALLBACK HelpKeyboardHook(int code, WPARAM key, LPARAM keyData)
{
    THREAD* thread = CurrentThreadRecord();
    if (!thread)
        thread = MainThreadRecord();
    HelpState* state = FindService<HelpState>(thread);
    if (!state)
        return 1;
    if (code == HC_ACTION) {
        if (TranslateAlias(static_cast<KeyCode>(key), keyData)) {
            // A null message lets the thread's pump play the key that the alias pressed.
            PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
            return 1;
        }
        if (key == VK_F1 && !(keyData & kKeyUp)) {
            RequestHelp();
            return 1;
        }
    }
    return state->hook ? CallNextHookEx(state->hook, code, key, keyData) : 0;
}

} // namespace

HelpState::HelpState(const HelpState& creator) : ThreadService{}, file{creator.file}, engine{creator.engine} {}

HelpState::~HelpState()
{
    if (hook)
        UnhookWindowsHookEx(hook);
}

ThreadService* HelpState::CopyFor(THREAD&) const
{
    return new HelpState(*this);
}

HelpState& HelpState::Current()
{
    return CurrentService<HelpState>();
}

void HelpState::SetFile(const char* name)
{
    file = name ? name : "";
    engine = EngineForFile(file.c_str());
}

void HelpState::EnsureHook()
{
    if (!hook)
        hook = SetWindowsHookExA(WH_KEYBOARD, HelpKeyboardHook, systemSettings.libraryInstance, GetCurrentThreadId());
}

int HelpState::Show(int command, HWND window, const char* otherFile, const char* key)
{
    HelpEngine* chosen = engine;
    const char* shownFile = file.c_str();
    if (otherFile && *otherFile) {
        chosen = EngineForFile(otherFile);
        shownFile = otherFile;
    }
    if (!chosen)
        return 0;
    const HWND frame = systemSettings.frameWindow;
    if (systemSettings.globalHelp && frame && window != frame) {
        // Help then belongs to the application: closing one of its windows leaves it open.
        if (command == HelpCommand::Close)
            return 1;
        window = frame;
    }
    const int result = chosen->Show(command, window, shownFile, key);
    if (command == HelpCommand::Close)
        ShownHelp::Forget(chosen, window);
    else if (result)
        ShownHelp::Note(chosen, window, shownFile);
    return result;
}

int HelpState::ShowKey(HWND window, std::string_view key)
{
    std::string otherFile;
    std::optional<std::string> shownKey{std::string{key}};
    if (const size_t separator = key.find(kFileSeparator); separator != key.npos) {
        otherFile = key.substr(0, separator);
        const std::string_view rest = key.substr(separator + kFileSeparator.size());
        shownKey = rest.empty() ? std::nullopt : std::optional{std::string{rest}};
    }
    const int command = !shownKey ? HelpCommand::Contents : shownKey->empty() ? HelpCommand::Search : HelpCommand::Key;
    return Show(command, window, otherFile.c_str(), shownKey ? shownKey->c_str() : nullptr);
}

MOR_API void WslHelp$SetHelpFile(const char* file)
{
    HelpState::Current().SetFile(file);
}

MOR_API void WslHelp$GetHelpFile(unsigned size, char* buffer)
{
    if (buffer && size != 0)
        _copystring(buffer, HelpState::Current().File().c_str(), size);
}
