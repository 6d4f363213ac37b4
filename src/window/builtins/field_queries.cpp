// What a program asks about its fields, and how it steers the keyboard among them.
#include <morvane/field_statements.h>

#include "window/activation/focus.h"
#include "window/builtins/targets.h"

#include <morvane/control.h>
#include <morvane/event_builtins.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>

int Mor$CHOICE(int equate)
{
    const field* subject = nullptr;
    if (equate == 0 && CurrentEvent())
        subject = CurrentEvent()->subject;
    else if (const screen* window = QueryWindow(Prefer::MdiChild); window && equate != 0)
        subject = window->GetFieldData(equate);
    return subject ? subject->choice() : 0;
}

int Mor$FOCUS()
{
    const screen* window = ThreadActiveWindow();
    return window && window->focusedField ? window->focusedField->feq : 0;
}

int Mor$FIRSTFIELD()
{
    const reportscreen* window = Wsl$GetTargetWindow();
    return window ? FirstField(window) : 0;
}

int Mor$LASTFIELD()
{
    const reportscreen* window = Wsl$GetTargetWindow();
    return window ? LastField(window) : 0;
}

const char* Mor$FIELDNAME(int equate)
{
    screen* window = QueryWindow(Prefer::Frame);
    const property* object = window && equate != 0 ? FindFieldByEquate(window, equate) : nullptr;
    return object && !object->label.empty() ? object->label.c_str() : nullptr;
}

void Mor$StackCONTENTS(int equate)
{
    const reportscreen* window = Wsl$GetTargetWindow();
    const field* subject = window ? window->GetFieldData(equate) : nullptr;
    subject && subject->use ? subject->use->Push() : Mor$PushNull();
}

int Mor$INCOMPLETE()
{
    screen* window = QueryWindow(Prefer::MdiChild);
    const int equate = window ? window->FindIncomplete() : 0;
    if (equate != 0)
        window->SelectField(equate, 0, 0, true);
    return equate;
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
    if (screen* window = AsScreen(Wsl$GetTargetWindow()))
        ForwardKey(window, equate);
}
