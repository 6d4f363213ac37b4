// Plays the keystrokes of PRESS and PRESSKEY into Windows.
#include <morvane/keyboard.h>

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"
#include "foundation/process/close_down.h"
#include "window/keyboard/key_record.h"

#include <morvane/exceptions.h>
#include <morvane/strings.h>
#include <morvane/synchro.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <atomic>
#include <deque>

namespace {

constexpr int keyBufferFull = 0x00300000;
constexpr std::size_t mostKeystrokes = 4095;

// A set of modifier keys. The bits of the left ones are those of a key code's high byte.
using Modifiers = unsigned;

struct ModifierKey {
    Modifiers bit;
    BYTE sidedKey;
    BYTE key;
    BYTE scanCode;
    bool extended;
};

constexpr ModifierKey modifierKeys[] = {
    {0x01, VK_LSHIFT, VK_SHIFT, ScanCode::LeftShift, false}, {0x02, VK_LCONTROL, VK_CONTROL, ScanCode::Ctrl, false},
    {0x04, VK_LMENU, VK_MENU, ScanCode::Alt, false},         {0x10, VK_RSHIFT, VK_SHIFT, ScanCode::RightShift, false},
    {0x20, VK_RCONTROL, VK_CONTROL, ScanCode::Ctrl, true},   {0x40, VK_RMENU, VK_MENU, ScanCode::Alt, true},
};

Modifiers ModifiersDown(decltype(&GetKeyState) read)
{
    constexpr int rightShift = 4;
    Modifiers down = 0;
    for (const ModifierKey& modifier : modifierKeys)
        down |= read(modifier.sidedKey) < 0 ? modifier.bit : 0;
    // Where the system does not tell the sides apart, the left key stands for both.
    for (const ModifierKey& left : std::span{modifierKeys}.first(3))
        down |= read(left.key) < 0 && !(down & (left.bit << rightShift)) ? left.bit : 0;
    return down;
}

void SendKey(BYTE key, BYTE scanCode, bool extended, bool down)
{
    keybd_event(key, scanCode, (extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP), 0);
}

bool IsCapsLockOn()
{
    return GetKeyState(VK_CAPITAL) & 1;
}

struct Keystroke {
    explicit Keystroke(KeyCode code)
        : key{LOBYTE(code)}, modifiers{(code & Key::ModifierMask) >> 8}, extended{(code & Key::Extended) != 0}
    {
        const auto* modifier = std::ranges::find_if(
            modifierKeys, [this](const ModifierKey& known) { return known.sidedKey == key || known.key == key; });
        if (modifier != std::end(modifierKeys)) {
            modifiers |= modifier->bit;
            key = 0;
        }
    }

    void Send(bool down) const
    {
        const bool alwaysExtended = key == VK_NUMLOCK || key == VK_SCROLL || key == VK_CAPITAL || key == VK_SNAPSHOT;
        SendKey(key, MapVirtualKeyA(key, MAPVK_VK_TO_VSC), extended || alwaysExtended, down);
    }

    BYTE key; // 0 when only the modifiers are to be held.
    Modifiers modifiers;
    bool extended;
};

enum class Phase { Adjusting, KeyIsDown, KeyIsUp, Restoring, Idle };

class Injector {
public:
    bool IsIdle() const { return phase == Phase::Idle; }

    // False when the buffer is full.
    bool AddKey(KeyCode code)
    {
        const WriteGuard guard{Lock()};
        if (keystrokes.size() == mostKeystrokes)
            return false;
        if (keystrokes.empty())
            Start();
        capsLockExpected ^= keystrokes.emplace_back(code).key == VK_CAPITAL;
        return true;
    }

    bool AddText(std::string_view text)
    {
        const WriteGuard guard{Lock()};
        return std::ranges::all_of(text, [this](char character) { return AddCharacter(character); });
    }

    // Sends one key movement, or none when it only finds that a phase is over.
    Phase Advance()
    {
        const WriteGuard guard{Lock()};
        if (phase == Phase::KeyIsUp) {
            keystrokes.pop_front();
            phase = keystrokes.empty() ? Phase::Restoring : Phase::Adjusting;
        }
        NoteUserModifiers();
        if (phase == Phase::KeyIsDown) {
            keystrokes.front().Send(false);
            phase = Phase::KeyIsUp;
        } else if (phase == Phase::Adjusting && ApproachModifiers(keystrokes.front().modifiers)) {
            if (keystrokes.front().key)
                keystrokes.front().Send(true);
            phase = keystrokes.front().key ? Phase::KeyIsDown : Phase::KeyIsUp;
        } else if (phase == Phase::Restoring && ApproachModifiers(userModifiers)) {
            phase = Phase::Idle;
        }
        return phase;
    }

    void Cancel()
    {
        const WriteGuard guard{Lock()};
        if (phase == Phase::Idle)
            return;
        if (phase == Phase::KeyIsDown)
            keystrokes.front().Send(false);
        keystrokes.clear();
        NoteUserModifiers();
        while (!ApproachModifiers(userModifiers)) {
        }
        phase = Phase::Idle;
    }

    // Set while some thread is playing.
    std::atomic_flag driven;

private:
    // Passed by once the process's end has killed the other threads, one of which may have died holding it.
    ISynchro* Lock() { return OtherThreadsKilled() ? nullptr : &lock; }

    void Start()
    {
        capsLockExpected = IsCapsLockOn();
        if (phase == Phase::Idle) {
            physicalModifiers = ModifiersDown(GetAsyncKeyState);
            setModifiers = userModifiers = ModifiersDown(GetKeyState);
        }
        phase = Phase::Adjusting;
    }

    bool AddCharacter(char character)
    {
        constexpr KeyCode altGr = Key::Ctrl | Key::Alt;
        const SHORT typed = VkKeyScanA(character);
        if (typed == -1)
            return true;
        KeyCode code = typed & (Key::BaseMask | Key::Shift | ((typed & altGr) == altGr ? altGr : 0));
        const bool isLetter = LOBYTE(code) >= 'A' && LOBYTE(code) <= 'Z';
        if (isLetter && !keystrokes.empty() && IsCapsLockOn() != capsLockExpected)
            code ^= Key::Shift;
        return AddKey(code);
    }

    // A key that has moved to where the injector did not put it was moved by the user.
    void NoteUserModifiers()
    {
        const Modifiers now = ModifiersDown(GetAsyncKeyState);
        const Modifiers moved = (now ^ physicalModifiers) & (now ^ setModifiers);
        userModifiers = (userModifiers & ~moved) | (now & moved);
        setModifiers ^= moved;
        physicalModifiers = now;
    }

    // Moves one modifier that is not as wanted; true when all of them already are. The injector goes by what it has
    // sent, because the thread's key state stands still while no window takes the key messages.
    bool ApproachModifiers(Modifiers wanted)
    {
        for (const ModifierKey& modifier : modifierKeys) {
            if ((setModifiers ^ wanted) & modifier.bit) {
                SendKey(modifier.key, modifier.scanCode, modifier.extended, wanted & modifier.bit);
                setModifiers ^= modifier.bit;
                return false;
            }
        }
        return true;
    }

    ExclusiveRecursiveLock lock;
    std::deque<Keystroke> keystrokes;
    std::atomic<Phase> phase = Phase::Idle;
    Modifiers physicalModifiers = 0;
    Modifiers setModifiers = 0;
    Modifiers userModifiers = 0;
    bool capsLockExpected = false;
};

Injector injector;

bool MayPlay(KeyInjector::Pace pace)
{
    MSG waiting;
    if (pace == KeyInjector::Pace::AfterMessages && PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE))
        return false;
    const HWND focus = GetFocus();
    return !focus || IsOwnProcessWindow(focus);
}

} // namespace

void KeyInjector::PressKey(KeyCode code)
{
    if (!injector.AddKey(code))
        RaiseLong(keyBufferFull);
}

void KeyInjector::PressText(const char* text, unsigned length)
{
    if (!injector.AddText({text, length}))
        RaiseLong(keyBufferFull);
}

bool KeyInjector::IsIdle()
{
    return injector.IsIdle();
}

bool KeyInjector::Step(Pace pace)
{
    if (IsIdle() || injector.driven.test_and_set())
        return false;
    const Finally done{[] { injector.driven.clear(); }};
    while (MayPlay(pace)) {
        const Phase phase = injector.Advance();
        if (phase != Phase::Adjusting && phase != Phase::Restoring)
            break;
    }
    return IsIdle();
}

void KeyInjector::Cancel()
{
    injector.Cancel();
}

void Mor$PRESSKEY(KeyCode code)
{
    KeyInjector::PressKey(code);
}

void PressString(const char* text, unsigned length)
{
    KeyInjector::PressText(text, length);
}

void Mor$StackPRESS()
{
    const Unwound<std::string> text{PopText()};
    PressString(text->data(), text->size());
}
