#include <morvane/drag_drop.h>

#include "core/stack/stack_text.h"
#include "foundation/support/owned.h"
#include "window/activation/window_state.h"
#include "window/input/input_state.h"
#include "window/screens/window_module.h"
#include "window/services/drag_drop/drop_data.h"

#include <morvane/image.h>
#include <morvane/input_target.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/ufo.h>
#include <morvane/window_utilities.h>

namespace {

constexpr size_t kLongestCursorName = MAX_PATH - 1;

long ThreadNumberOf(const screen* window)
{
    return window && window->state && window->state->thread ? window->state->thread->Number() : 0;
}

void AssignIfGiven(Ufo* variable, long value)
{
    if (variable)
        variable->Assign(value);
}

} // namespace

void Mor$DRAGID(Ufo* thread, Ufo* control)
{
    InputState& input = InputState::Instance();
    long number = 0;
    long field = 0;
    std::string id;
    {
        const auto held = input.lock.Hold();
        const InputOwner& source = input.drag.Captor();
        number = ThreadNumberOf(source.window);
        field = source.target ? source.target->ID() : 0;
        id = CurrentDrop().dragId;
    }
    AssignIfGiven(thread, number);
    AssignIfGiven(control, field);
    PushText(id);
}

void Mor$DROPID(Ufo* thread, Ufo* control)
{
    long number = 0;
    long field = 0;
    std::string text;
    {
        const auto held = InputState::Instance().lock.Hold();
        DropData& drop = CurrentDrop();
        number = ThreadNumberOf(drop.targetWindow);
        field = drop.targetOwner ? drop.targetOwner->ID() : 0;
        if (drop.dropText.empty())
            drop.dropText = drop.dragId;
        text = drop.dropText;
    }
    AssignIfGiven(thread, number);
    AssignIfGiven(control, field);
    PushText(text);
}

void Mor$SETDROPID()
{
    const std::string text = PopText();
    HWND foreign = nullptr;
    {
        const auto held = InputState::Instance().lock.Hold();
        CurrentDrop().dropText = text;
        foreign = CurrentDrop().foreignDropWindow;
    }
    // The target in another program keeps a drag state of its own; the text goes there as an atom.
    if (foreign && IsMorClassWindow(foreign) && !IsOwnProcessWindow(foreign)) {
        const ATOM atom = GlobalAddAtomA(text.c_str());
        SendMessageA(foreign, QUERY_DRAGSIG, kOutsideDrop, atom);
        if (atom)
            GlobalDeleteAtom(atom);
    }
}

void Mor$SETCURSOR(int omitted)
{
    const std::string name = PopClipped().substr(0, kLongestCursorName);
    if (inMenuLoop)
        return;
    if (omitted) {
        const HCURSOR old = programCursor.exchange(nullptr);
        if (old && GetCursor() == old)
            RefreshCursor();
        Discard(old, ReleaseCursor{});
        return;
    }
    HINSTANCE module = FileModule;
    const HCURSOR loaded = LoadNamedCursor(name.c_str(), &module, 0);
    Discard(programCursor.exchange(loaded), ReleaseCursor{});
    SetCursor(loaded);
}
