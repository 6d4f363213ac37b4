// What a program asks about the current event, and how it sends and intercepts events. Events are given by their
// EVENT() values here. Threads go by their THREAD() numbers, with 0 for the calling one. Every query answers 0 when
// there is nothing to tell.
#pragma once

#include <morvane/api.h>

#include <cstddef>
#include <cstdint>

class reportscreen;

MOR_API std::int32_t Mor$EVENT();

// The field of the current event: whatever the event, only for EVENT:Accepted, only for EVENT:Selected.
MOR_API std::int32_t Mor$FIELD();
MOR_API std::int32_t Mor$ACCEPTED();
MOR_API std::int32_t Mor$SELECTED();

// Where the mouse was, in the window's units.
MOR_API std::int32_t Mor$MOUSEX();
MOR_API std::int32_t Mor$MOUSEY();

MOR_API std::int32_t Mor$REJECTCODE();

// Queues an event, of a field or with equate 0 of the window itself, for a thread's current window.
MOR_API void Mor$POST(std::int32_t event, std::int32_t equate, std::int32_t thread);

// Puts EVENT:Notify ahead of the events of the thread's topmost window that is not closing.
MOR_API void Mor$NOTIFY(std::int32_t code, std::int32_t thread, std::int32_t parameter);

// During EVENT:Notify, stores its values through the pointers that are not null, and answers 1.
MOR_API std::int32_t Mor$NOTIFICATION(std::uint32_t* code, std::int32_t* thread, std::int32_t* parameter);

// Is given its object, and answers 0 to pass the event on. Anything else takes the event; 3 also ends the pass over
// the waiting events.
using EventHandlerProc = std::uint8_t (*)(void* object);

// Has the handler see an event, or with -1 every event, before the ACCEPT body. A null window is the target window.
MOR_API void Mor$REGISTEREVENT(std::int32_t event, EventHandlerProc handler, void* object, reportscreen* window,
                               std::uint8_t equateOmitted, std::int32_t equate);

// Removes the registrations that match; an event or handler of 0 matches any, as does whatever is omitted.
MOR_API void Mor$UNREGISTEREVENT(std::int32_t event, EventHandlerProc handler, void* object, std::uint8_t objectOmitted,
                                 std::uint8_t equateOmitted, std::int32_t equate, reportscreen* window);

// What statements work on: the SETTARGET window, else the thread's current one, else the application frame, else null.
MOR_API reportscreen* Wsl$GetTargetWindow();

// What a debugger reads about the event that a body is about to see. While it keeps Wsl$EventSnapshotSwitch set, the
// block is filled before each pass of a body and before each registered handler, by whichever thread enters one.
// Numbers are texts such as "12 (0CH)"; a name, where one is known, goes first: "EVENT:Accepted (1 (01H))".
struct EventSnapshotBlock {
    static constexpr unsigned valueSize = 60;

    std::int32_t thread;
    char errorText[256];
    std::int32_t errorCode;
    char lastField[valueSize];
    char firstField[valueSize];
    char accepted[valueSize];
    char focus[valueSize];
    char field[valueSize];
    char event[valueSize];
    std::uint32_t keyCode;
};
static_assert(sizeof(EventSnapshotBlock) == 628);
static_assert(offsetof(EventSnapshotBlock, lastField) == 264);
static_assert(offsetof(EventSnapshotBlock, keyCode) == 624);

MOR_DATA volatile std::uint32_t Wsl$EventSnapshotSwitch;
MOR_DATA EventSnapshotBlock Wsl$EventSnapshot;
