// The events that DDE channels raise, and the acknowledgement that a poke or an execute waits for.
#pragma once

#include "window/services/dde/dde_channels.h"

#include <morvane/event_record.h>

class DdeServerConversation;

class DdeEventRecord final : public EventRecord {
public:
    DdeEventRecord(screen* window, EventCode code, DdeChannel& channel, AtomReference item, AtomReference application,
                   AtomReference topic, HGLOBAL data, DdeServerConversation* conversation);
    // A record that was never acknowledged answers its client negatively.
    ~DdeEventRecord() override;

    EventPtr Clone(screen* target, EventCode newCode, field* newSubject) const override;
    EventKind Kind() const override { return EventKind::Dde; }
    void Answered(int result) override;

    // Only the first call answers the client of a poke or an execute, whichever copy of the record makes it.
    void Acknowledge(bool positive);

    DdeChannel* channel;
    AtomReference item;
    AtomReference application;
    AtomReference topic;
    HGLOBAL data;
    DdeServerConversation* conversation;

private:
    // The copies of one record share whether the client has had its answer.
    std::shared_ptr<bool> acknowledged = std::make_shared<bool>(false);
};

// Raises the event on the window that owns the channel, or with SYSTEM{PROP:DDEmode} bit 0 the thread's current
// window; nothing happens without one.
void PostDdeEvent(DdeChannel& channel, EventCode code, AtomReference item, AtomReference application,
                  AtomReference topic, HGLOBAL data, DdeServerConversation* conversation);

// The current event of the calling thread's window, when it is a DDE event.
DdeEventRecord* CurrentDdeEvent();

// A conversation whose client has gone stays until the last event that refers to it has gone.
bool IsReferredToByEvents(const DdeServerConversation* conversation);
void KeepUntilEventsEnd(std::unique_ptr<DdeServerConversation> conversation);
