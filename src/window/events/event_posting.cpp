#include "window/events/event_posting.h"

#include "foundation/threads/thread_record.h"
#include "window/activation/activation_sync.h"
#include "window/activation/window_state.h"
#include "window/events/accept_state.h"
#include "window/events/handler_list.h"
#include "window/events/pending_event_queue.h"
#include "window/screens/window_module.h"

#include <morvane/field.h>
#include <morvane/screen.h>

namespace {

bool MayPost(EventCode code)
{
    return systemSettings.active || code == Event::CloseWindow || code == Event::CloseDown;
}

void QueueEventForWindow(screen* window, EventPtr event, QueueEnd end)
{
    WindowState* state = window->state;
    if (!state)
        return;
    if (state->IsCallingThread()) {
        window->pendingEvents->Add(std::move(event), end);
        return WakeAcceptLoop(window);
    }

    const WPARAM front = end == QueueEnd::Front;
    const auto record = reinterpret_cast<LPARAM>(event.get());
    const HWND hwnd = window->hwnd;
    ++state->eventMessages;
    if ((hwnd && PostMessageA(hwnd, QUERY_EVENT, front, record)) ||
        PostThreadMessageA(state->thread->id, QUERY_EVENT, front, record))
        event.release();
    else
        --state->eventMessages;
}

// Only EVENT:Notify outlives its window. It goes to the first window from `candidate` down that is not closing.
void RedirectNotifyEvent(screen* candidate, EventPtr event)
{
    while (candidate && candidate->closing)
        candidate = candidate->below;
    if (!candidate || event->code != Event::Notify)
        return;
    event->window = candidate;
    event->focusedField = nullptr;
    QueueEventForWindow(candidate, std::move(event), QueueEnd::Front);
}

} // namespace

void PostEventIfEnabled(screen* window, EventCode code, field* subject)
{
    if (MayPost(code) && (!subject || subject->numbered))
        QueueEventForWindow(window, std::make_unique<EventRecord>(window, code, subject), QueueEnd::Back);
}

void PostEventToWindow(screen* window, EventPtr event, QueueEnd end)
{
    if (MayPost(event->code))
        QueueEventForWindow(window, std::move(event), end);
}

void PostEventForEquate(screen* window, EventCode code, int equate, QueueEnd end)
{
    if (!systemSettings.active || window->closing)
        return;
    field* subject = window->GetFieldData(equate, true);
    const EventRecord* current = CurrentEvent();
    QueueEventForWindow(
        window, current ? current->Clone(window, code, subject) : std::make_unique<EventRecord>(window, code, subject),
        end);
}

void WakeAcceptLoop(screen* window)
{
    const HWND hwnd = window->hwnd;
    const WindowState* state = window->state;
    if (!hwnd || !state)
        return;
    if (state->IsCallingThread()) {
        // Asking Windows is what a POST would spend most of its time on. Inside a body nothing is lost by trusting
        // the last answer, because the loop looks at its events again before it waits.
        if (std::exchange(window->wakeWaiting, true) && window->accept->depth != 0)
            return;
        if (MessageWaits(hwnd, QUERY_WAKE))
            return;
    }
    PostMessageA(hwnd, QUERY_WAKE, 0, 0);
}

int RunEventIfWanted(screen* window, EventCode code)
{
    if (!window->accept->IsRunning() && !window->handlers->WantsCode(code))
        return Delivery::NotTaken;
    return window->RunModalEvent(std::make_unique<EventRecord>(window, code));
}

bool HasPendingEvents(const screen* window)
{
    return MessageWaits(window->hwnd, QUERY_EVENT) || !window->pendingEvents->IsEmpty() ||
           WinActivationSync::Instance().IsFocusWindow(window);
}

void DropFieldEvents(screen* window, const field* gone)
{
    ReceiveWindowEvents(window);
    window->pendingEvents->ForgetField(gone);
    window->ForgetField(gone);
}

void AddEventIfOwnWindow(WPARAM wParam, LPARAM lParam)
{
    EventPtr event{reinterpret_cast<EventRecord*>(lParam)};
    WindowState* state = WindowStateOf();
    if (!event || !state)
        return;
    --state->eventMessages;

    // The window may have been freed since the event was posted.
    screen* window = state->HasWindow(event->window) ? event->window : nullptr;
    if (window && !window->closing)
        window->pendingEvents->Add(std::move(event), wParam ? QueueEnd::Front : QueueEnd::Back);
    else
        RedirectNotifyEvent(window ? window : state->current, std::move(event));
}

void ReceiveWindowEvents(screen* window)
{
    MSG message;
    bool received = false;
    while (window->state && window->state->eventMessages > 0 && TakeMessage(message, window->hwnd, QUERY_EVENT)) {
        AddEventIfOwnWindow(message.wParam, message.lParam);
        received = true;
    }
    if (received)
        WakeAcceptLoop(window);
}

void ReceiveThreadEvents(screen* window)
{
    MSG message;
    while (window->state && window->state->eventMessages > 0 && TakeMessage(message, threadMessages, QUERY_EVENT))
        AddEventIfOwnWindow(message.wParam, message.lParam);
}

void MoveNotifyEvents(screen* window)
{
    // Each goes to the front, so the last goes first.
    std::vector<EventPtr> events;
    while (EventPtr event = window->pendingEvents->TakeFirst())
        events.push_back(std::move(event));
    for (; !events.empty(); events.pop_back())
        RedirectNotifyEvent(window->below, std::move(events.back()));
}

void screen::PostEvent(EventCode code, bool)
{
    PostEventIfEnabled(this, code);
}

int screen::ModalEvent(EventCode code, bool)
{
    return RunEventIfWanted(this, code);
}
