// The keyboard built-ins, the last key of each thread, and keystrokes that the program types itself.
#pragma once

#include <morvane/api.h>
#include <morvane/key_codes.h>

#include <windows.h>

// A key or mouse button as it was seen. Each thread remembers its last one, and each event carries a copy.
struct MOR_CLASS KeyState {
    // The calling thread's. Raises an exception on a thread that the run-time does not know.
    static KeyState& Current();

    KeyCode code = 0;
    std::uint8_t character = 0;
    std::uint8_t scanCode = 0;
};

// The modifier and toggle bits of a key code as they are for the message being handled.
MOR_API KeyCode CurrentShiftState();

// The key code of a key-down or mouse-button message, else 0. With a record, the key (or the character of a WM_CHAR)
// is also stored there; the message pump passes the thread's own for every message.
MOR_API KeyCode Keyboard$TranslateMessage(KeyState* record, const MSG* message);

// The character that the key gives with the keyboard as it is now; 0 when it gives none or several.
MOR_API std::uint8_t CharOfKey(KeyCode code, std::uint8_t scanCode);

// These concern the key of the current event or, outside one, the thread's last key.
MOR_API KeyCode Mor$KEYCODE();
MOR_API unsigned Mor$KEYCHAR();
MOR_API KeyCode Mor$KEYSTATE();
MOR_API void Mor$SETKEYCODE(KeyCode code);
MOR_API void Mor$SETKEYCHAR(std::uint8_t character);

// Waits for the next key, removes it and makes it the current one.
MOR_API void Mor$ASK();

// The code of the key that waits, or 0.
MOR_API KeyCode Mor$KEYBOARD();

// Makes one key act as another throughout the process. (key, 0), (key, key) and (0, key) remove the key's alias;
// (0, 0) removes all.
MOR_API void Mor$ALIAS(KeyCode from, KeyCode to);

// For the keyboard hook: whether the virtual key, with the modifiers now down, has an alias and must be swallowed.
// When the key is going down, its alias is pressed.
MOR_API bool TranslateAlias(KeyCode virtualKey, LPARAM keyData);

// PRESSKEY and PRESS. More than 4095 waiting keystrokes raise the long exception 0x300000.
MOR_API void Mor$PRESSKEY(KeyCode code);
MOR_API void PressString(const char* text, unsigned length);

// Plays the waiting keystrokes into Windows, setting Shift, Ctrl and Alt as each needs them and restoring the user's
// own afterwards.
class MOR_CLASS KeyInjector {
public:
    // A caller that dispatches no messages cannot wait for the queue to empty.
    enum class Pace { AfterMessages, AtOnce };

    static void PressKey(KeyCode code);
    static void PressText(const char* text, unsigned length);

    // The message pump delivers events only while this holds.
    static bool IsIdle();

    // For each turn of the pump: plays at most one key movement, and none while a message waits. Answers whether that
    // made the injector idle.
    static bool Step(Pace pace = Pace::AfterMessages);

    // Drops the waiting keystrokes and restores the user's modifiers.
    static void Cancel();
};
