#include "window/events/pending_event_queue.h"

namespace {

bool IsBuildProgress(EventCode code)
{
    return code == Event::BuildFile || code == Event::BuildKey;
}

bool Merges(EventCode code)
{
    return code == Event::Timer || code == Event::Moved || code == Event::Sized || code == Event::NewSelection ||
           IsBuildProgress(code);
}

bool Supersedes(const EventRecord& newer, const EventRecord& older)
{
    return newer.code == older.code && (newer.code != Event::NewSelection || newer.subject == older.subject);
}

} // namespace

// An event for the back takes the place of the one it supersedes; one for the front removes them all.
bool PendingEventQueue::Merge(EventPtr& event, QueueEnd end)
{
    if (!Merges(event->code))
        return false;
    for (auto waiting = events.end(); waiting != events.begin();) {
        --waiting;
        if (IsBuildProgress(event->code) && (*waiting)->code == Event::BuildDone)
            break;
        if (!Supersedes(*event, **waiting))
            continue;
        if (end == QueueEnd::Back) {
            *waiting = std::move(event);
            return true;
        }
        waiting = events.erase(waiting);
    }
    return false;
}

void PendingEventQueue::Add(EventPtr event, QueueEnd end)
{
    if (!event || Merge(event, end) || events.size() == capacity)
        return;
    if (end == QueueEnd::Back)
        events.push_back(std::move(event));
    else
        events.push_front(std::move(event));
}

EventPtr PendingEventQueue::TakeFirst()
{
    if (events.empty())
        return nullptr;
    EventPtr first = std::move(events.front());
    events.pop_front();
    return first;
}

void PendingEventQueue::ForgetField(const field* gone)
{
    std::erase_if(events, [gone](const EventPtr& event) { return event->subject == gone; });
    for (const EventPtr& event : events) {
        if (event->focusedField == gone)
            event->focusedField = nullptr;
    }
}
