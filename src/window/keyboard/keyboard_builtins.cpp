#include <morvane/keyboard.h>

#include "window/activation/window_state.h"
#include "window/keyboard/key_record.h"

#include <morvane/event_record.h>
#include <morvane/screen.h>

namespace {

KeyState CurrentKey()
{
    if (const EventRecord* event = CurrentEvent())
        return {event->keyCode, event->keyChar, event->scanCode};
    const KeyState* last = FindService<KeyRecord>();
    return last ? *last : KeyState{};
}

// Null stands for all windows of the thread.
HWND KeyWindow()
{
    const screen* window = ThreadActiveWindow();
    return window ? window->hwnd : nullptr;
}

bool PeekKey(MSG& message)
{
    return PeekMessageA(&message, KeyWindow(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
}

} // namespace

KeyCode Mor$KEYCODE()
{
    return CurrentKey().code & Key::CodeMask;
}

unsigned Mor$KEYCHAR()
{
    const KeyState key = CurrentKey();
    return key.character || !key.code ? key.character : CharOfKey(key.code, key.scanCode);
}

KeyCode Mor$KEYSTATE()
{
    return (CurrentKey().code & Key::Extended) | CurrentShiftState();
}

void Mor$SETKEYCODE(KeyCode code)
{
    const auto replace = [code](KeyCode& stored) { stored = (stored & ~Key::CodeMask) | (code & Key::CodeMask); };
    if (EventRecord* event = CurrentEvent())
        replace(event->keyCode);
    replace(KeyState::Current().code);
}

void Mor$SETKEYCHAR(std::uint8_t character)
{
    if (EventRecord* event = CurrentEvent())
        event->keyChar = character;
    KeyState::Current().character = character;
}

void Mor$ASK()
{
    if (!ThreadSlot::Get())
        return;
    MSG message;
    // The player's keys go through the system's input, which tells nobody when a key has reached this thread's queue,
    // or that it went to another thread's window, or that a hook swallowed it: the loop looks again after a short
    // pause, which also keeps it from playing keys ahead of the ones still on their way.
    while (!KeyInjector::IsIdle() && !PeekKey(message)) {
        KeyInjector::Step(KeyInjector::Pace::AtOnce);
        Sleep(1);
    }
    const BOOL received = GetMessageA(&message, KeyWindow(), WM_KEYDOWN, WM_KEYDOWN);
    if (received == 0)
        PostQuitMessage(message.wParam);
    if (received <= 0)
        return;

    KeyState& key = KeyState::Current();
    Keyboard$TranslateMessage(&key, &message);
    if (EventRecord* event = CurrentEvent()) {
        event->keyCode = key.code;
        event->keyChar = key.character;
        event->scanCode = key.scanCode;
    }
}

KeyCode Mor$KEYBOARD()
{
    MSG message;
    return PeekKey(message) ? Keyboard$TranslateMessage(nullptr, &message) : 0;
}
