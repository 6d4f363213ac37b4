/*
 * Turns key codes, text, clicks and wheel turns into input events for Windows. Keys go through
 * SendKey and the mouse through SendMouse, which stamps each event with the clock plus a lead that
 * all presses share and that only grows.
 */
#include "support/window/user_input.h"

#include <morvane/key_codes.h>

#include <ranges>
#include <utility>

namespace {

constexpr std::pair<unsigned, BYTE> modifiers[] = {
    {Key::Shift, VK_SHIFT}, {Key::Ctrl, VK_CONTROL}, {Key::Alt, VK_MENU}};

// The time stamps of the mouse run ahead of the clock by this much.
DWORD mouseClockLead = 0;

void SendKey(BYTE virtualKey, DWORD flags)
{
    // These keys share scan codes with the numeric keypad, and the extended flag tells the two
    // apart.
    const bool extended =
        (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) || virtualKey == VK_INSERT || virtualKey == VK_DELETE;
    keybd_event(virtualKey, MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC), flags | (extended ? KEYEVENTF_EXTENDEDKEY : 0),
                0);
}

void SendMouse(DWORD flags, int data = 0, POINT at = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = at.x;
    input.mi.dy = at.y;
    input.mi.dwFlags = flags;
    input.mi.mouseData = data;
    input.mi.time = GetTickCount() + mouseClockLead;
    SendInput(1, &input, sizeof input);
}

DWORD DownFlag(user::Button button)
{
    constexpr DWORD flags[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_MIDDLEDOWN};
    return flags[static_cast<int>(button)];
}

// An absolute position counts 65536 steps across the primary screen; this is the first step on the pixel.
LONG AbsoluteStep(LONG pixel, int screenSize)
{
    // Rounded up, since rounding down can fall on the pixel before: at a width of 1920, pixel 1
    // gives 67455 / 1920 = 35, which maps back to 1, while 34 would map to 0. The product needs 64
    // bits from pixel 32768 on.
    return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

void SendMouseAt(POINT at, DWORD flags)
{
    const POINT step{AbsoluteStep(at.x, GetSystemMetrics(SM_CXSCREEN)),
                     AbsoluteStep(at.y, GetSystemMetrics(SM_CYSCREEN))};
    SendMouse(flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 0, step);
}

} // namespace

namespace user {

void KeyDown(BYTE virtualKey)
{
    SendKey(virtualKey, 0);
}

void KeyUp(BYTE virtualKey)
{
    SendKey(virtualKey, KEYEVENTF_KEYUP);
}

void Press(unsigned keyCode)
{
    for (const auto& [bit, virtualKey] : modifiers) {
        if (keyCode & bit)
            KeyDown(virtualKey);
    }
    // The low byte is the virtual key; the modifiers are bits above it.
    KeyDown(LOBYTE(keyCode));
    KeyUp(LOBYTE(keyCode));
    // Released in reverse, so that the presses nest: Shift down, Alt down, the key, Alt up, Shift
    // up.
    for (const auto& [bit, virtualKey] : modifiers | std::views::reverse) {
        if (keyCode & bit)
            KeyUp(virtualKey);
    }
}

void Type(std::string_view text)
{
    // VkKeyScan marks the modifiers with the same bits as the language does.
    for (const char character : text)
        Press(static_cast<WORD>(VkKeyScanA(character)));
}

POINT CentreOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

POINT PointIn(HWND window, int clientX, int clientY)
{
    POINT point{clientX, clientY};
    ClientToScreen(window, &point);
    return point;
}

void MoveTo(POINT point)
{
    SetCursorPos(point.x, point.y);
    SendMouse(MOUSEEVENTF_MOVE);
}

void ButtonDown(Button button)
{
    // Puts each press at least two double-click times after the last one: at 500 ms the lead goes
    // 1000, 2000, 3000.
    mouseClockLead += 2 * GetDoubleClickTime();
    SendMouse(DownFlag(button));
}

void ButtonUp(Button button)
{
    // For all three buttons the up flag is the bit after the down flag, as 0x0002 and 0x0004 for
    // the left one.
    SendMouse(DownFlag(button) << 1);
}

void ButtonDown(POINT at, Button button)
{
    mouseClockLead += 2 * GetDoubleClickTime();
    SendMouseAt(at, DownFlag(button));
}

void ButtonUp(POINT at, Button button)
{
    SendMouseAt(at, DownFlag(button) << 1);
}

void Click(POINT point, Button button)
{
    MoveTo(point);
    ButtonDown(button);
    ButtonUp(button);
}

void DoubleClick(POINT point, Button button)
{
    Click(point, button);
    // Goes past ButtonDown, which would raise the lead and so keep this press from pairing with
    // the first.
    SendMouse(DownFlag(button));
    ButtonUp(button);
}

void Wheel(POINT point, int notches)
{
    MoveTo(point);
    SendMouse(MOUSEEVENTF_WHEEL, notches * WHEEL_DELTA);
}

} // namespace user
