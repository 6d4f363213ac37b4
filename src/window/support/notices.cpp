#include "window/support/notices.h"

#include <morvane/diagnostics.h>

bool NoticeWithoutWaiting(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (SendNotifyMessageA(window, message, wParam, lParam))
        return true;
    if (!IsWindow(window))
        return false;
    if (PostMessageA(window, message, wParam, lParam))
        return true;
    WslDebug$Diagnostic("Error: message %#x could not be sent or posted to window %p; it is dropped\r\n", message,
                        static_cast<void*>(window));
    return false;
}

bool RequestWithoutWaiting(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (PostMessageA(window, message, wParam, lParam) || SendNotifyMessageA(window, message, wParam, lParam))
        return true;
    if (IsWindow(window))
        WslDebug$Diagnostic("Error: message %#x could not be posted or sent to window %p; it is dropped\r\n", message,
                            static_cast<void*>(window));
    return false;
}

bool PostWithoutSending(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (PostMessageA(window, message, wParam, lParam))
        return true;
    if (IsWindow(window))
        WslDebug$Diagnostic("Error: message %#x could not be posted to window %p; it is dropped\r\n", message,
                            static_cast<void*>(window));
    return false;
}
