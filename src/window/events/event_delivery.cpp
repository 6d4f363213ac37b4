// From a window's queue to its handlers and its ACCEPT body, and what follows from their answers.
#include "foundation/errors/error_state.h"
#include "foundation/system/system_settings.h"
#include "window/activation/activation_sync.h"
#include "window/activation/window_state.h"
#include "window/events/accept_state.h"
#include "window/events/event_pump.h"
#include "window/events/handler_list.h"
#include "window/events/pending_event_queue.h"
#include "window/screens/window_lifetime.h"

#include <morvane/control.h>
#include <morvane/deferred_moves.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

#include <optional>

namespace {

field* NextAcceptAllField(screen* window)
{
    const FieldTable& table = window->fieldTable;
    std::optional<int>& position = window->acceptAllPosition;
    while ((position = position ? table.After(*position) : table.First())) {
        control* next = GetControlByEquate(window, *position, true);
        if (next && next->use)
            return next;
    }
    return nullptr;
}

// The next event of the accept-all walk, or null when that has come to an end.
EventPtr NextAcceptAllEvent(screen* window)
{
    field* next = NextAcceptAllField(window);
    if (next && !next->incomplete())
        return std::make_unique<EventRecord>(window, Event::Accepted, next);

    window->acceptAll = false;
    if (next)
        window->SelectField(next->feq, 0, 0, true);
    else
        window->PostEvent(Event::Completed);
    return nullptr;
}

// Whether an event from the queue still means anything.
bool Admit(screen* window, const EventRecord& event)
{
    if (event.code == Event::Selected) {
        if (window->pendingSelected == event.subject)
            window->pendingSelected = nullptr;
        if (event.subject != window->focusedField)
            return false;
    }
    if (!systemSettings.active) {
        if (event.code == Event::CloseWindow || event.code == Event::CloseDown)
            window->closeState = CloseState::Requested;
        return false;
    }
    if (event.code == Event::Sized)
        window->sized = true;
    return event.code != Event::Timer || window->timer != 0;
}

void CompleteSelection(screen* window, field* selected)
{
    if (!selected || selected != window->focusedField)
        return;
    window->lastSelectedField = selected;
    selected->checkusechanged();
    if (const control* shown = AsControl(selected); shown && shown->InScrollingArea()) {
        const RECT area = shown->GetRectInParent(true);
        window->scroller->MakeRectVisible(&area);
    }
}

// The program has refused EVENT:CloseDown, so the owner stays open too.
void CancelOwnersClose(const screen* window)
{
    CloseState waiting = CloseState::WaitingForDependent;
    if (window->owner && window->owner->closeState.compare_exchange_strong(waiting, CloseState::None))
        WinActivationSync::Instance().SetClosingDown(false);
}

// Acts on the body's answer to the event that it saw last, which a nested loop may have changed into a close event.
int FollowUp(screen* window, EventRecord& seen, int result)
{
    seen.Answered(result);
    switch (seen.code) {
    case Event::OpenFailed: result = Delivery::Break; [[fallthrough]];
    case Event::BuildFile:
    case Event::BuildKey:
    case Event::BuildDone: window->accept->Finish(); break;
    case Event::CloseDown:
        if (result == Delivery::Taken)
            CancelOwnersClose(window);
        [[fallthrough]];
    case Event::CloseWindow:
        if (result == Delivery::NotTaken)
            window->closeState = CloseState::Requested;
        break;
    case Event::Selected: CompleteSelection(window, seen.subject); break;
    }
    return result;
}

// A window may close once its dependent windows have, which are asked one at a time. True when none is left.
bool ProceedWithClose(screen* window)
{
    WinActivationSync& activation = WinActivationSync::Instance();
    if (window->IsFrame() && !window->owner)
        activation.SetClosingDown(true);

    std::unique_lock held{WindowListMutex()};
    if (window->dependents.empty()) {
        window->closeState = CloseState::None;
        return true;
    }
    const auto unblocked = std::find_if(window->dependents.rbegin(), window->dependents.rend(),
                                        [](const screen* dependent) { return dependent->modalDisables == 0; });
    if (unblocked != window->dependents.rend()) {
        window->closeState = CloseState::WaitingForDependent;
        (*unblocked)->PostEvent(Event::CloseDown);
        return false;
    }
    window->closeState = CloseState::None;
    held.unlock();
    activation.SetClosingDown(false);
    MessageBeep(MB_OK);
    WakeAcceptLoop(window);
    return false;
}

// `bodyRan` is set when the event went as far as the body.
int Deliver(screen* window, EventPtr event, bool& bodyRan)
{
    WindowState* state = window->state;
    if (!state || !state->IsCallingThread()) {
        event.reset();
        RunTimeError(Error::ModalEventOnOtherThread);
        return Delivery::Break;
    }
    const WindowPin pin{window};
    AcceptState& level = *window->accept;
    int result = level.IsRunning() ? Delivery::NotTaken : Delivery::Break;

    event->Begin();
    std::optional<InProgramCode> away;
    if (level.depth == 0 && window->handlers->Matches(*event)) {
        away.emplace(state);
        result = level.RunHandlers(event, *window->handlers);
    }
    if (result != Delivery::NotTaken || !window->state || !level.CanEnterBody() || !level.NotBusy(event->code))
        return result;

    if (!away)
        away.emplace(state);
    // Marking the thread as in the program's code takes the window list, whose wait answers what other threads send:
    // a window closing meanwhile may have finished or left this level, taking the body's resume point with it.
    if (!window->state || !level.CanEnterBody())
        return result;
    bodyRan = true;
    result = level.RunBody(std::move(event));
    if (window->state) {
        THREAD$FlushDeferredMoves(window->state->thread);
        window->Idle();
    }
    PostSetUseToActiveWindows();
    return result;
}

} // namespace

int DeliverEvent(screen* window, EventPtr event)
{
    bool bodyRan = false;
    return Deliver(window, std::move(event), bodyRan);
}

int screen::RunModalEvent(EventPtr event)
{
    const bool wanted = state && ((accept->IsRunning() && IsThreadActiveWindow(this)) || handlers->Matches(*event));
    return wanted ? DeliverEvent(this, std::move(event)) : Delivery::NotTaken;
}

int DispatchPendingEvents(screen* window)
{
    // Only the loop of the window that ACCEPT works on takes the thread's focus events.
    WinActivationSync& activation = WinActivationSync::Instance();
    const bool takesEvents = IsThreadActiveWindow(window);
    activation.NoteBetweenEvents(window->state, takesEvents);
    if (!takesEvents)
        return Delivery::NotTaken;
    activation.Step();
    if (activation.DeliverFocus(window))
        return Delivery::NotTaken;
    window->dispatchedOnce = true;
    ReceiveWindowEvents(window);
    ReceiveThreadEvents(window);

    // A level that CLOSE or a focus event has finished leaves the remaining events to the enclosing one.
    AcceptState& level = *window->accept;
    const auto finished = [&] { return !window->state || (level.frame && !level.IsRunning()); };
    int result = Delivery::NotTaken;
    while (!finished()) {
        EventPtr event = window->pendingEvents->TakeFirst();
        if (!event && window->acceptAll)
            event = NextAcceptAllEvent(window);
        if (!event)
            break;
        if (!Admit(window, *event))
            continue;

        bool bodyRan = false;
        result = Deliver(window, std::move(event), bodyRan);
        if (bodyRan && window->state)
            result = FollowUp(window, *level.currentEvent, result);
        if (result == Delivery::Break) {
            if (level.IsRunning())
                WakeAcceptLoop(window);
            return result;
        }
    }
    if (finished() || window->closeState != CloseState::Requested || !ProceedWithClose(window))
        return result;
    level.Finish();
    return Delivery::Break;
}
