/*
 * Lets a test operate a modal dialog, whose call does not return until the dialog ends. The
 * blocking call stays on the test's thread, while a second thread polls that thread's windows for
 * a visible dialog, waits until it has settled and runs the test's code on it. That code posts its
 * button presses and retries its search for controls, since the dialog lives on the other thread.
 */
#include "dialog_driver.h"

#include "support/dialog_driver.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

BOOL CALLBACK TakeDialog(HWND window, LPARAM result)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    // Dialog boxes have the class name #32770. A longer class name is cut to 15 characters and
    // still cannot equal it. A hidden dialog is passed over, so the caller's polling goes on until
    // one shows.
    if (std::string{name} != "#32770" || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
}

HWND FirstDialogOf(DWORD threadId)
{
    HWND found = nullptr;
    EnumThreadWindows(threadId, TakeDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct ControlSearch {
    int id;
    HWND found;
};

BOOL CALLBACK TakeControl(HWND child, LPARAM parameter)
{
    auto& wanted = *reinterpret_cast<ControlSearch*>(parameter);
    if (GetDlgCtrlID(child) != wanted.id)
        return TRUE;
    wanted.found = child;
    return FALSE;
}

} // namespace

int DriveDialog(const std::function<int()>& show, const std::function<void(HWND)>& drive)
{
    const DWORD shower = GetCurrentThreadId();
    const TestThread driver{[&] {
        HWND dialog = nullptr;
        if (!Eventually([&] { return (dialog = FirstDialogOf(shower)) != nullptr; }))
            return;
        // The dialog fills its lists in WM_INITDIALOG and in what it posts to itself meanwhile: once its thread takes
        // a message posted behind those, it is idle.
        EXPECT_TRUE(DealtWithPosted(dialog)) << "the dialog's thread took nothing posted to it";
        drive(dialog);
    }};
    return show();
}

void Press(HWND dialog, int button)
{
    // Posted, not sent, so the driving thread goes on at once even if the button opens another
    // modal dialog.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

std::string TextOf(HWND dialog, int control)
{
    char text[1024] = "";
    if (control == 0)
        GetWindowTextA(dialog, text, sizeof text);
    else
        SendMessageA(FindControl(dialog, control), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

HWND FindControl(HWND dialog, int control)
{
    // The result stays null through a round without a match, so a control created late is still
    // caught by a later round.
    ControlSearch search{control, nullptr};
    Eventually([&] {
        EnumChildWindows(dialog, TakeControl, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
}

void SaveScreenshot(HWND window, const std::string& name)
{
    char folder[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("MORRUN_SHOTS", folder, sizeof folder))
        return;
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(300);
    RECT area;
    GetWindowRect(window, &area);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A positive height makes the rows run bottom-up, the order in which a BMP file stores them,
    // so the bits can be written out unchanged.
    info.bmiHeader = {sizeof info.bmiHeader, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    // Rows of a BMP are padded to a multiple of four bytes: 101 pixels take 303 bytes, and (303 +
    // 3) & ~3 gives 304.
    const DWORD rowSize = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof file + sizeof info.bmiHeader + rowSize * height), 0, 0,
                          sizeof file + sizeof info.bmiHeader};
    std::ofstream out{std::string{folder} + "\\" + name + ".bmp", std::ios::binary};
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), rowSize * height);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}
