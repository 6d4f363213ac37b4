#include "support/system_message_box.h"

#include <windows.h>

namespace {

constexpr int messageTextId = 0xFFFF;

std::string shown;
bool traced = false;

LRESULT CALLBACK ReadAndClose(int code, WPARAM wParam, LPARAM lParam)
{
    const auto& message = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message.message == WM_INITDIALOG) {
        char caption[100] = "";
        char text[1000] = "";
        GetWindowTextA(message.hwnd, caption, sizeof caption);
        GetDlgItemTextA(message.hwnd, messageTextId, text, sizeof text);
        shown.append(caption).append(": ").append(text);
        if (traced) {
            // Unbuffered, as the parent's trace is, so that ending the process loses nothing.
            DWORD written;
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), shown.data(), shown.size(), &written, nullptr);
            shown.clear();
        }
        PostMessageA(message.hwnd, WM_COMMAND, IDOK, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

std::string SystemMessageBoxes(const std::function<void()>& body)
{
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, ReadAndClose, nullptr, GetCurrentThreadId());
    body();
    UnhookWindowsHookEx(hook);
    return std::exchange(shown, {});
}

void TraceSystemMessageBoxes()
{
    traced = true;
    SetWindowsHookExA(WH_CALLWNDPROCRET, ReadAndClose, nullptr, GetCurrentThreadId());
}
