#include "foundation/threads/counted_event.h"

CountedEvent* CountedEvent::Make(Reset reset)
{
    const HANDLE event = CreateEventA(nullptr, reset == Reset::Manual, FALSE, nullptr);
    return event ? new CountedEvent{event} : nullptr;
}

// A taker holds a use, or reads the event under the lock that keeps its place's use from going: the count cannot
// reach nothing meanwhile, so the add orders nothing.
void CountedEvent::TakeUse()
{
    uses_.fetch_add(1, std::memory_order_relaxed);
}

void CountedEvent::LetGo()
{
    if (uses_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}
