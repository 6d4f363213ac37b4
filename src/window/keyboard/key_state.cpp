// Turns key and button messages into key codes, and keeps each thread's last one.
#include <morvane/keyboard.h>

#include "foundation/threads/thread_record.h"
#include "window/keyboard/key_record.h"

#include <morvane/exceptions.h>

#include <algorithm>

namespace {

constexpr int noThreadForKeys = 0x0C000000;

struct KeyBit {
    UINT source;
    KeyCode code;
};

constexpr KeyBit modifierKeys[] = {{VK_SHIFT, Key::Shift}, {VK_CONTROL, Key::Ctrl}, {VK_MENU, Key::Alt}};
constexpr KeyBit toggleKeys[] = {
    {VK_CAPITAL, Key::CapsLock}, {VK_NUMLOCK, Key::NumLock}, {VK_SCROLL, Key::ScrollLock}, {VK_INSERT, Key::Insert}};
constexpr KeyBit modifierScanCodes[] = {{ScanCode::LeftShift, Key::Shift},
                                        {ScanCode::RightShift, Key::Shift},
                                        {ScanCode::Ctrl, Key::Ctrl},
                                        {ScanCode::Alt, Key::Alt}};
constexpr KeyBit buttonPresses[] = {
    {WM_LBUTTONDOWN, Key::MouseLeft},          {WM_RBUTTONDOWN, Key::MouseRight},
    {WM_MBUTTONDOWN, Key::MouseMiddle},        {WM_LBUTTONDBLCLK, Key::MouseLeftDouble},
    {WM_RBUTTONDBLCLK, Key::MouseRightDouble}, {WM_MBUTTONDBLCLK, Key::MouseMiddleDouble}};
constexpr KeyBit buttonReleases[] = {
    {WM_LBUTTONUP, Key::MouseLeftUp}, {WM_RBUTTONUP, Key::MouseRightUp}, {WM_MBUTTONUP, Key::MouseMiddleUp}};

KeyCode CodeFor(std::span<const KeyBit> table, UINT source)
{
    const auto found = std::ranges::find(table, source, &KeyBit::source);
    return found == table.end() ? 0 : found->code;
}

KeyCode TranslateKey(KeyState* record, const MSG& message)
{
    const WORD keyFlags = HIWORD(message.lParam);
    const BYTE scanCode = LOBYTE(keyFlags);
    const KeyCode modifier = CodeFor(modifierScanCodes, scanCode);
    const KeyCode code = (modifier ? modifier : message.wParam & Key::BaseMask) |
                         (keyFlags & KF_EXTENDED ? Key::Extended : KeyCode{}) | CurrentShiftState();
    // A modifier that is still held must not wipe out the key that was pressed with it.
    if (record && !((keyFlags & KF_REPEAT) && (record->code & modifier)))
        *record = {code, 0, scanCode};
    return code;
}

} // namespace

KeyState& KeyState::Current()
{
    if (!ThreadSlot::Get())
        RaiseLong(noThreadForKeys);
    return CurrentService<KeyRecord>();
}

KeyCode CurrentShiftState()
{
    KeyCode state = 0;
    for (const KeyBit& key : modifierKeys)
        state |= GetKeyState(key.source) < 0 ? key.code : 0;
    for (const KeyBit& key : toggleKeys)
        state |= GetKeyState(key.source) & 1 ? key.code : 0;
    return state;
}

KeyCode Keyboard$TranslateMessage(KeyState* record, const MSG* message)
{
    if (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)
        return TranslateKey(record, *message);
    if (message->message == WM_CHAR && record)
        record->character = static_cast<std::uint8_t>(message->wParam);
    if (const KeyCode release = CodeFor(buttonReleases, message->message))
        return release | CurrentShiftState();

    const KeyCode press = CodeFor(buttonPresses, message->message);
    const KeyCode code = press ? press | CurrentShiftState() : 0;
    if (code && record)
        *record = {code, 0, 0};
    return code;
}

std::uint8_t CharOfKey(KeyCode code, std::uint8_t scanCode)
{
    BYTE keys[256];
    WORD characters[2] = {};
    const bool isOne = GetKeyboardState(keys) && ToAscii(code & Key::BaseMask, scanCode, keys, characters, 0) == 1;
    return isOne ? LOBYTE(characters[0]) : 0;
}
