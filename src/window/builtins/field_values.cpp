// Moving values between controls and their USE variables.
#include <morvane/field_statements.h>

#include "core/stack/stack_text.h"
#include "foundation/errors/error_state.h"
#include "window/builtins/targets.h"
#include "window/events/event_pump.h"

#include <morvane/any.h>
#include <morvane/event_builtins.h>
#include <morvane/field.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>

#include <memory>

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

// DISPLAY on the window's own thread.
void DisplayFields(reportscreen* target, int first, int last)
{
    screen* window = AsScreen(target);
    if (!window || !NormaliseRange(first, last))
        return;
    const auto kept = KeepingErrorState();
    if (first == 0) {
        window->fieldTable.ForEach([](property& object) {
            if (object.IsField())
                Redisplay(static_cast<field&>(object));
        });
    } else {
        ForEachField(window, first, last, Redisplay);
    }
    PrepareWindowForLoop(window);
}

} // namespace

void Mor$DISPLAY(int first, int last)
{
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* target, int) { DisplayFields(target, first, last); });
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
    // The value leaves the caller's stack here, whatever the target, and is kept by value for the window's thread,
    // which writes the field's USE variable and shows it.
    const std::shared_ptr<Ufo> value{UfoPtr{Mor$Stack2Ufo()}};
    WithTargetWindow(TargetUse::Change, true, [=](reportscreen* window, int) {
        field* changed = window->GetFieldData(equate);
        if (!changed || !changed->use)
            return;
        changed->use->binding().Assign(value.get());
        DisplayFields(window, equate, 0);
    });
}
