// What a program asks about its fields, and how it steers the keyboard among them.
#include <morvane/field_statements.h>

#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_local.h"
#include "window/activation/focus.h"
#include "window/builtins/targets.h"

#include <morvane/control.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>

#include <optional>
#include <string>

namespace {

// The name of another thread's field that FIELDNAME last answered on the thread.
const ThreadLocal<std::optional<std::string>> otherThreadsFieldName;

} // namespace

int Mor$CHOICE(int equate)
{
    if (equate == 0) {
        const EventRecord* event = CurrentEvent();
        return event && event->subject ? event->subject->choice() : 0;
    }
    // Another thread's window answers for its field on its own thread, where the field cannot go meanwhile.
    const QueryWindowFound window = FindQueryWindow(Prefer::MdiChild);
    if (window.otherThreads)
        return static_cast<int>(SendAnsweringSentMessages(window.otherThreads, QUERY_CHOICE, equate));
    return window.own ? ChoiceOfField(window.own, equate) : 0;
}

int Mor$FOCUS()
{
    const screen* window = ThreadActiveWindow();
    return window && window->focusedField ? window->focusedField->feq : 0;
}

int Mor$FIRSTFIELD()
{
    HandedAnswer first{0};
    WithTargetWindow(TargetUse::Read, true,
                     first.Writer([](const reportscreen* window, int) { return FirstField(window); }));
    return first.Take();
}

int Mor$LASTFIELD()
{
    HandedAnswer last{0};
    WithTargetWindow(TargetUse::Read, true,
                     last.Writer([](const reportscreen* window, int) { return LastField(window); }));
    return last.Take();
}

const char* Mor$FIELDNAME(int equate)
{
    if (equate == 0)
        return nullptr;
    const QueryWindowFound window = FindQueryWindow(Prefer::Frame);
    if (window.own) {
        const property* object = FindFieldByEquate(window.own, equate);
        return object && !object->label.empty() ? object->label.c_str() : nullptr;
    }
    if (!window.otherThreads)
        return nullptr;
    // Another thread's field may go as soon as its thread answers: that thread copies the name, and the caller keeps
    // the copy until its next FIELDNAME of another thread's window.
    HandedAnswer<std::optional<std::string>> name;
    HandToWindowsThread(window.otherThreads, TargetUse::Read,
                        name.Writer([equate](reportscreen* found, int) -> std::optional<std::string> {
                            const property* object = FindFieldByEquate(found, equate);
                            if (!object || object->label.empty())
                                return std::nullopt;
                            return object->label;
                        }));
    std::optional<std::string>& kept = *otherThreadsFieldName;
    kept = name.Take();
    return kept ? kept->c_str() : nullptr;
}

void Mor$StackCONTENTS(int equate)
{
    // The window's thread takes a copy of the value, which goes onto the caller's stack here, after the answer.
    HandedAnswer<UfoPtr> value;
    WithTargetWindow(TargetUse::Read, true, value.Writer([equate](const reportscreen* window, int) {
        const field* subject = window->GetFieldData(equate);
        return subject && subject->use ? UfoPtr{subject->use->binding().Clone(CloneSnapshot)} : UfoPtr{};
    }));
    const UfoPtr taken = value.Take();
    taken ? taken->Push() : Mor$PushNull();
}

int Mor$INCOMPLETE()
{
    // Another thread's window looks through its controls and moves its focus on its own thread.
    const QueryWindowFound window = FindQueryWindow(Prefer::MdiChild);
    if (window.otherThreads)
        return static_cast<int>(SendAnsweringSentMessages(window.otherThreads, QUERY_INCOMPLETE));
    return window.own ? SelectIncomplete(window.own) : 0;
}

void Mor$SELECT(int equate, int start, int end)
{
    if (screen* window = ThreadActiveWindow())
        window->SelectField(equate, start, end, false);
}

void Mor$ALERT(int firstKey, int lastKey)
{
    screen* window = ThreadActiveWindow();
    if (!window || !NormaliseRange(firstKey, lastKey))
        return;
    if (firstKey == 0)
        return window->programAlerts.ClearUntargeted();

    // Only the low bits of a code name a key, so a longer range would just repeat itself.
    const std::int64_t last = std::min<std::int64_t>(lastKey, std::int64_t{firstKey} + Key::CodeMask);
    for (std::int64_t key = firstKey; key <= last; ++key)
        window->programAlerts.Add(0, key);
}

void Mor$FORWARDKEY(int equate)
{
    // The target's thread reads its current key; the key is sent from here, as the target's thread may be waiting.
    HandedAnswer<std::optional<KeyToForward>> forwarded;
    WithTargetWindow(TargetUse::Read, true, forwarded.Writer([equate](reportscreen* window, int) {
        const screen* shown = AsScreen(window);
        return shown ? KeyToForwardOf(shown, equate) : std::nullopt;
    }));
    if (const std::optional key = forwarded.Take())
        ForwardKey(*key);
}
