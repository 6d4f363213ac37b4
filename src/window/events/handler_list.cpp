#include "window/events/handler_list.h"

#include "foundation/threads/thread_record.h"
#include "window/events/accept_frame.h"

#include <morvane/field.h>

namespace {

// The two answers of a handler that are not passed on as they stand.
constexpr std::uint8_t answerBreak = 3;
constexpr std::uint8_t answerTaken = 5;

int EquateOf(const EventRecord& event)
{
    return event.subject ? event.subject->feq : 0;
}

} // namespace

bool HandlerList::RegisteredHandler::Matches(EventCode eventCode, int eventEquate) const
{
    return (code == eventCode || code == Event::Every) && (everyField || equate == eventEquate);
}

int HandlerList::RegisteredHandler::Call() const
{
    WindowLockStub2();
    Mor$LOCKTHREAD();
    const std::uint8_t answer = CallHandlerProc(handler, object);
    Mor$UNLOCKTHREAD();
    WindowLockStub();
    return answer == answerTaken ? Delivery::Taken : answer == answerBreak ? Delivery::Break : int{answer};
}

void HandlerList::Register(EventCode code, EventHandlerProc handler, void* object, unsigned flags, int equate)
{
    const bool everyField = flags & HandlerFlag::EveryField;
    if (handler && !(flags & HandlerFlag::Remove)) {
        handlers.push_back({nextSerial++, code, handler, object, equate, everyField});
        return;
    }
    const bool anyObject = !object && (flags & HandlerFlag::EveryObject);
    const bool anyField = equate == 0 && everyField;
    std::erase_if(handlers, [&](const RegisteredHandler& entry) {
        return (code == 0 || entry.code == code) && (anyObject || entry.object == object) &&
               (anyField || entry.equate == equate) && (!handler || entry.handler == handler);
    });
}

bool HandlerList::WantsCode(EventCode code) const
{
    return std::ranges::any_of(handlers, [code](const auto& entry) { return entry.Matches(code, entry.equate); });
}

bool HandlerList::Matches(const EventRecord& event) const
{
    return std::ranges::any_of(handlers, [&](const auto& entry) { return entry.Matches(event.code, EquateOf(event)); });
}

int HandlerList::Run(const EventRecord& event)
{
    // A handler may change the list, and may destroy the event's field.
    const EventCode code = event.code;
    const int equate = EquateOf(event);
    for (unsigned before = nextSerial;;) {
        const auto next = std::find_if(handlers.rbegin(), handlers.rend(), [&](const RegisteredHandler& entry) {
            return entry.serial < before && entry.Matches(code, equate);
        });
        if (next == handlers.rend())
            return Delivery::NotTaken;
        const RegisteredHandler handler = *next;
        before = handler.serial;
        if (const int result = handler.Call())
            return result;
    }
}
