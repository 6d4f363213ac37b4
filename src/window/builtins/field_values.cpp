// Moving values between controls and their USE variables.
#include <morvane/field_statements.h>

#include "core/stack/stack_text.h"
#include "foundation/errors/error_state.h"
#include "window/builtins/targets.h"
#include "window/events/event_pump.h"

#include <morvane/event_builtins.h>
#include <morvane/field.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>

namespace {

void ForEachField(reportscreen* window, int first, int last, auto visit)
{
    if (const std::optional range = FieldsNamed(window, first, last)) {
        ForEachEquate(window, *range, [&](int equate) {
            if (field* found = window->GetFieldData(equate))
                visit(*found);
        });
    }
}

// Shows the USE variable's value even when the program has not changed it since, over what the user has typed.
void Redisplay(field& shown)
{
    if (shown.use) {
        shown.use->UpdateCopy();
        shown.usechanged();
    }
    shown.checkqueuechanged();
}

} // namespace

void Mor$DISPLAY(int first, int last)
{
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* target, int) {
        screen* window = AsScreen(target);
        int from = first, to = last;
        if (!window || !NormaliseRange(from, to))
            return;
        const auto kept = KeepingErrorState();
        if (from == 0) {
            window->fieldTable.ForEach([](property& object) {
                if (object.IsField())
                    Redisplay(static_cast<field&>(object));
            });
        } else {
            ForEachField(window, from, to, Redisplay);
        }
        PrepareWindowForLoop(window);
    });
}

void Mor$UPDATE(int first, int last)
{
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* window, int) {
        ForEachField(AsScreen(window), first, last, [](field& edited) {
            if (edited.use)
                edited.update();
        });
    });
}

void Mor$ERASE(int first, int last)
{
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* window, int) {
        ForEachField(window, first, last, [](field& erased) { erased.erase(); });
    });
}

void Mor$CHANGE(int equate)
{
    const reportscreen* window = Wsl$GetTargetWindow();
    const field* changed = window ? window->GetFieldData(equate) : nullptr;
    if (!changed || !changed->use) {
        PopText();
        return;
    }
    changed->use->SetFromStack();
    Mor$DISPLAY(equate, 0);
}
