// The events that wait for a window's ACCEPT loop. Only the window's thread touches the queue.
#pragma once

#include "window/events/event_posting.h"

#include <deque>

class PendingEventQueue {
public:
    // An event that finds this many waiting is dropped.
    static constexpr std::size_t capacity = 4095;

    // Timer, Moved, Sized, build progress and a field's NewSelection replace a waiting event of their kind.
    void Add(EventPtr event, QueueEnd end);

    // Null when the queue is empty.
    EventPtr TakeFirst();
    bool IsEmpty() const { return events.empty(); }
    void ForgetField(const field* gone);

private:
    bool Merge(EventPtr& event, QueueEnd end);

    std::deque<EventPtr> events;
};
