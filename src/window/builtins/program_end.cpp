// HALT, STOP and the failed assertions, each of which the program may take over with a hook.
#include "core/stack/stack_text.h"
#include "foundation/errors/exception_report.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/window_services.h"

#include <morvane/close_down.h>
#include <morvane/program_services.h>
#include <morvane/value_stack.h>

#include <windows.h>

#include <string>

namespace {

// The codes of MESSAGE's buttons, and the icon of the boxes that end a program.
constexpr unsigned okButton = 1;
constexpr unsigned abortButton = 8;
constexpr unsigned ignoreButton = 32;
constexpr unsigned handIcon = MB_ICONHAND;

constexpr std::size_t longestAssertMessage = 512;
constexpr std::size_t longestAssertReport = 359;
constexpr std::size_t longestAssertReportWithMessage = 871;

// Until the message-box code is there, the system's own box stands in, with its nearest buttons.
unsigned AskUser(const std::string& text, const char* caption, unsigned buttons, unsigned defaultButton)
{
    // `showRunTimeBox` is a pointer that may still be null, hence the test before the call.
    if (showRunTimeBox)
        return showRunTimeBox(text.c_str(), defaultButton, caption, buttons, handIcon);
    const bool asks = buttons != okButton;
    const int answer = MessageBoxA(nullptr, text.c_str(), caption, handIcon | (asks ? MB_ABORTRETRYIGNORE : MB_OK));
    // MB_ABORTRETRYIGNORE also offers Retry, which counts as ignore here, as does the 0 that
    // MessageBoxA returns when it fails.
    return answer == IDABORT ? abortButton : answer == IDOK ? okButton : ignoreButton;
}

std::string AssertionText(unsigned line, const char* file, std::size_t longest)
{
    // A null file name becomes empty text, since appending a null pointer to a std::string is
    // undefined.
    std::string text = "Assertion failed  on line: " + std::to_string(line) + " in file " + (file ? file : "");
    text.resize(std::min(text.size(), longest));
    return text;
}

// The frame of the compiled procedure that made the assertion, for the call stack in the report.
[[gnu::always_inline]] inline const void* CallerFrame()
{
    // Being inlined, this reads the frame of the built-in that uses it, whose first word is the
    // saved frame pointer of that built-in's caller. As a real call it would answer one frame too
    // near.
    return *static_cast<void* const*>(__builtin_frame_address(0));
}

bool CallAssertHook(unsigned line, const char* file)
{
    const auto hook = systemSettings.HookAs<void(unsigned)>(Hook::Assert);
    if (!hook)
        return false;
    // Pushed only once a hook is known to exist, so that nothing stays on the stack when the
    // answer is false.
    Mor$PushCString(file ? file : "");
    hook(line);
    return true;
}

} // namespace

void Mor$HALT(int exitCode, int messageOmitted)
{
    // A hook finds the message still on the stack. If it returns, the program ends all the same.
    if (const auto hook = systemSettings.HookAs<void(int)>(Hook::Halt)) {
        hook(exitCode);
    } else {
        // Popped even when no box will show it, so the stack stays balanced.
        const std::string message = PopClipped();
        if (!messageOmitted)
            AskUser(message, "Halt", okButton, okButton);
    }
    RTLExitJump(exitCode);
}

void Mor$STOP(int messageOmitted)
{
    // Here the hook decides alone: once it returns, the program goes on.
    if (const auto hook = systemSettings.HookAs<void(int)>(Hook::Stop))
        return hook(messageOmitted);
    std::string message = PopClipped();
    if (messageOmitted)
        message += "Exit?";
    // Any answer but abort returns to the program.
    if (AskUser(message, "Stop", abortButton | ignoreButton, abortButton) == abortButton)
        RTLExitJump(0);
}

void Mor$AssertFailed(unsigned line, const char* file)
{
    if (!CallAssertHook(line, file))
        Exception$RuntimeErrorDialog(AssertionText(line, file, longestAssertReport).c_str(), "Assertion Failed",
                                     CallerFrame(), false);
}

void Mor$AssertFailedM(unsigned line, const char* file)
{
    // Taken off first, as both the hook and the report need it.
    std::string message = PopClipped();
    // An empty message falls through to the plain assert hook, which is given only the file and
    // line.
    if (const auto hook = systemSettings.HookAs<void(unsigned)>(Hook::Assert2); hook && !message.empty()) {
        Mor$PushCString(message.c_str());
        Mor$PushCString(file ? file : "");
        return hook(line);
    }
    if (CallAssertHook(line, file))
        return;
    message.resize(std::min(message.size(), longestAssertMessage));
    std::string text = AssertionText(line, file, longestAssertReport) + "\r\nMessage: " + message;
    // With both parts at their longest, 359 + 11 for the label + 512 makes 882, so the last 11
    // characters of the message go.
    text.resize(std::min(text.size(), longestAssertReportWithMessage));
    Exception$RuntimeErrorDialog(text.c_str(), "Assertion Failed", CallerFrame(), false);
}
