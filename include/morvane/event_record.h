// One event of the language, on its way from its maker through a window's queue to the ACCEPT body.
#pragma once

#include <morvane/api.h>
#include <morvane/events.h>

#include <cstdint>
#include <memory>

class field;
class screen;
class EventRecord;

using EventPtr = std::unique_ptr<EventRecord>;

enum class EventKind { Plain, Dde, WithValue, Drag, WithErrorState, Notify };

// Program code reads an event only through the built-ins (EVENT(), FIELD(), KEYCODE() ...) and never holds a
// record, so its fields and slots are the library's own.
class MOR_CLASS EventRecord {
public:
    // The keys and the mouse position are those of `source`, or else the present ones of the window's thread.
    EventRecord(screen* window, EventCode code, field* subject = nullptr, const EventRecord* source = nullptr);
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;
    virtual ~EventRecord() = default;

    // Another event with this one's keys and mouse position.
    virtual EventPtr Clone(screen* target, EventCode newCode, field* newSubject) const;
    virtual EventKind Kind() const { return EventKind::Plain; }

    // Bracket the delivery, and within it the run of the body.
    virtual void Begin() { ++activationCount; }
    virtual void End();

    // Told what the body answered to an event from the queue; a DDE event sends its acknowledgement here.
    virtual void Answered(int /*result*/) {}

    EventCode code;
    screen* window;
    field* subject;      // null for an event of the window itself
    field* focusedField; // the window's, when the event was made
    int mouseX = 0;      // pixels from the origin of the window's scrolled contents
    int mouseY = 0;
    std::uint32_t keyCode = 0;
    std::uint8_t keyChar = 0;
    std::uint8_t scanCode = 0;

protected:
    // Ends whatever was begun. For the destructor of a record that overrides End.
    void ReleaseAll();

    unsigned activationCount = 0;
};

// EVENT:Rejected with its REJECTCODE.
class MOR_CLASS EventRecordWithValue : public EventRecord {
public:
    EventRecordWithValue(screen* window, EventCode code, field* subject, const EventRecord* source, int value);

    EventPtr Clone(screen* target, EventCode newCode, field* newSubject) const override;
    EventKind Kind() const override { return EventKind::WithValue; }

    const int value;
};

// EVENT:Notify, made on the sending thread.
class NotifyEventRecord : public EventRecord {
public:
    NotifyEventRecord(screen* window, int notifyCode, int parameter);

    EventKind Kind() const override { return EventKind::Notify; }

    const int sender; // its THREAD() number
    const int notifyCode;
    const int parameter;
};

// The event that the ACCEPT loop of the calling thread's current window works on, or last worked on; null when none.
MOR_CLASS EventRecord* CurrentEvent();
