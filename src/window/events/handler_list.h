// The procedures that REGISTEREVENT attaches to the events of a window. Only the window's thread touches the list.
#pragma once

#include <morvane/event_builtins.h>
#include <morvane/event_record.h>

#include <vector>

namespace HandlerFlag {
enum : unsigned {
    EveryField = 1,
    Remove = 2,
    EveryObject = 4, // only when removing
};
} // namespace HandlerFlag

class HandlerList {
public:
    // Adds a handler; or, with Remove or a null handler, removes those that match. In a removal a code or handler of 0
    // matches any, as does an object or equate of 0 together with its flag.
    void Register(EventCode code, EventHandlerProc handler, void* object, unsigned flags, int equate);

    bool WantsCode(EventCode code) const;
    bool Matches(const EventRecord& event) const;

    // Calls the matching handlers, latest first, until one takes the event, and answers the Delivery result. One that
    // is registered meanwhile waits for the next event; one that is removed meanwhile is not called.
    int Run(const EventRecord& event);

private:
    struct RegisteredHandler {
        bool Matches(EventCode eventCode, int eventEquate) const;
        int Call() const;

        unsigned serial;
        EventCode code;
        EventHandlerProc handler;
        void* object;
        int equate;
        bool everyField;
    };

    std::vector<RegisteredHandler> handlers;
    unsigned nextSerial = 0;
};
