// Keys that the program has asked to see, and passes on to a control.
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/focus.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/keyboard.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <optional>
#include <ranges>

namespace {

constexpr KeyCode buttonReleased = 0x80;
constexpr KeyCode lastMouseButton = 7;

struct Modifier {
    KeyCode bit;
    WPARAM virtualKey;
};
constexpr Modifier modifiers[] = {{Key::Shift, VK_SHIFT}, {Key::Ctrl, VK_CONTROL}, {Key::Alt, VK_MENU}};

} // namespace

bool screen::checkcontrolalrt(MSG& input)
{
    if (!IsKeyMessage(input.message) && !IsMouseMessage(input.message))
        return false;
    if (control* receiver = WslObjectFromHwnd(input.hwnd); receiver && receiver->TranslateAccel(input))
        return true;

    bool translated = false;
    fieldTable.ForEach([&](property& object) {
        if (!translated && object.type == ObjectType::Ole)
            translated = static_cast<control&>(object).OleTranslateMessage(input);
    });
    return translated;
}

bool screen::AlertKeys(MSG& input)
{
    return (declaredAlerts.Match(hwnd, input) || programAlerts.Match(hwnd, input)) && PreAlert(input, nullptr);
}

bool screen::PreAlert(const MSG& input, control* alerted)
{
    const bool release =
        input.message == WM_LBUTTONUP || input.message == WM_MBUTTONUP || input.message == WM_RBUTTONUP;
    if (alerted && !alerted->numbered && !release)
        return false;

    // Both events take their key from the thread's record, which a release does not change.
    KeyCode& code = KeyState::Current().code;
    const KeyCode original = code;
    code |= release ? buttonReleased : 0;
    PostEventIfEnabled(this, Event::AlertKey, alerted);
    EventPtr preAlert = std::make_unique<EventRecord>(this, Event::PreAlert, alerted);
    code = original;
    return RunModalEvent(std::move(preAlert)) == Delivery::NotTaken && !release;
}

std::optional<KeyToForward> KeyToForwardOf(const screen* window, int equate)
{
    const EventRecord* event = window->accept->currentEvent.get();
    const control* receiver = GetControlByEquate(window, equate);
    if (!systemSettings.active || !event || !receiver)
        return std::nullopt;
    // A button release differs from its press only in the top bit; keys above 0x7F keep theirs.
    if ((event->keyCode & (buttonReleased - 1)) <= lastMouseButton)
        return std::nullopt;
    return KeyToForward{event->keyCode, Mor$KEYCHAR(), receiver->hwnd};
}

void ForwardKey(const KeyToForward& key)
{
    const KeyCode code = key.code;
    const KeyCode virtualKey = code & Key::BaseMask;
    const HWND target = key.receiver;
    const WPARAM character = key.character;
    // The number may name a field of the frame's, whose control is the frame's thread's.
    ThreadLockLetGo letOthersIn;
    const auto send = [target, &letOthersIn](UINT id, WPARAM key) {
        SendAnsweringSentMessages(target, id, key, 0, &letOthersIn);
    };
    for (const Modifier& modifier : modifiers) {
        if (code & modifier.bit)
            send(WM_KEYDOWN, modifier.virtualKey);
    }
    send(code & Key::Alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey);
    send(WM_CHAR, character);
    send(code & Key::Alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey);
    for (const Modifier& modifier : modifiers | std::views::reverse) {
        if (code & modifier.bit)
            send(WM_KEYUP, modifier.virtualKey);
    }
}
