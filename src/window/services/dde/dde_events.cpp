/*
 * Turns DDE traffic into events for a window and gets the answer to a poke or an execute back to
 * its client. Each record that names a conversation adds an entry to `outstanding`, and a
 * conversation that its channel has closed waits in `closed` until its last entry goes. Copies of
 * a record share one flag, so the first answer counts, and the last copy to die answers no if none
 * was given.
 */
#include "window/services/dde/dde_events.h"

#include "foundation/system/system_settings.h"
#include "window/activation/window_state.h"
#include "window/events/event_posting.h"
#include "window/services/dde/dde_server.h"

#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <algorithm>

namespace {

constexpr int kToCurrentWindow = 1;

// One entry for each live record that refers to a conversation.
std::vector<const DdeServerConversation*> outstanding;
// Conversations whose client has gone while records still referred to them.
std::vector<std::unique_ptr<DdeServerConversation>> closed;

void AddReference(DdeServerConversation* conversation)
{
    if (conversation)
        outstanding.push_back(conversation);
}

void DropReference(DdeServerConversation* conversation)
{
    if (!conversation)
        return;
    // Only one entry goes for each record, so a conversation named by two records needs two drops
    // before it can be destroyed. One that its channel still owns is not in `closed`, and the
    // erase below then does nothing.
    if (const auto found = std::ranges::find(outstanding, conversation); found != outstanding.end())
        outstanding.erase(found);
    if (!IsReferredToByEvents(conversation))
        std::erase_if(closed, [&](const auto& kept) { return kept.get() == conversation; });
}

screen* WindowObjectOf(HWND window)
{
    return window ? reinterpret_cast<screen*>(SendMessageA(window, QueryScreenMessage(), 0, 0)) : nullptr;
}

} // namespace

DdeEventRecord::DdeEventRecord(screen* target, EventCode eventCode, DdeChannel& from, AtomReference itemAtom,
                               AtomReference applicationAtom, AtomReference topicAtom, HGLOBAL block,
                               DdeServerConversation* answerThrough)
    : EventRecord{target, eventCode}, channel{&from}, item{std::move(itemAtom)},
      application{std::move(applicationAtom)}, topic{std::move(topicAtom)}, data{block}, conversation{answerThrough}
{
    AddReference(conversation);
}

DdeEventRecord::~DdeEventRecord()
{
    if (!conversation)
        return;
    // A count of 1 means that no other copy is left to answer. This must precede DropReference,
    // which may destroy the conversation.
    if (acknowledged.use_count() == 1)
        Acknowledge(false);
    DropReference(conversation);
}

EventPtr DdeEventRecord::Clone(screen* target, EventCode newCode, field*) const
{
    auto copy = std::make_unique<DdeEventRecord>(target, newCode, *channel, AtomReference::Share(item.get()),
                                                 AtomReference::Share(application.get()),
                                                 AtomReference::Share(topic.get()), data, conversation);
    // The constructor gave the copy a flag of its own and its own entry in `outstanding`; only the
    // flag is replaced. The block's handle is shared, not duplicated.
    copy->acknowledged = acknowledged;
    return copy;
}

void DdeEventRecord::Answered(int result)
{
    Acknowledge(result != 0);
}

void DdeEventRecord::Acknowledge(bool positive)
{
    // Events raised for an advise or a request carry no conversation, so they end here.
    if (*acknowledged || !conversation)
        return;
    *acknowledged = true;
    // Only a poke's block starts with a flags word; an execute block is bare command text.
    const std::optional<DdeBlock> poked = code == Event::DDEpoke ? ReadDdeBlock(data) : std::nullopt;
    if (!conversation->partner) {
        // The client has gone and can free nothing; a block that it gave away is this side's.
        if (poked && (poked->flags & DdeFlag::Release))
            GlobalFree(data);
        return;
    }
    if (code == Event::DDEpoke) {
        if (!conversation->AckItem(positive, AtomReference::Share(item.get())) && poked &&
            (poked->flags & DdeFlag::Release))
            GlobalFree(data);
    } else if (code == Event::DDEexecute) {
        conversation->AckExecute(positive, data);
    }
}

void PostDdeEvent(DdeChannel& channel, EventCode code, AtomReference item, AtomReference application,
                  AtomReference topic, HGLOBAL data, DdeServerConversation* conversation)
{
    // With ddeMode 1 the event goes to the thread's active window, with 0 to the parent of the
    // channel's hidden window.
    screen* window =
        (systemSettings.ddeMode & kToCurrentWindow) ? ThreadActiveWindow() : WindowObjectOf(GetParent(channel.hidden));
    if (!window) {
        // Nobody hears the poke or the command, so its client hears no at once.
        if (conversation && code == Event::DDEpoke)
            conversation->AckItem(false, std::move(item));
        else if (conversation && code == Event::DDEexecute)
            conversation->AckExecute(false, data);
        return;
    }
    PostEventToWindow(window,
                      std::make_unique<DdeEventRecord>(window, code, channel, std::move(item), std::move(application),
                                                       std::move(topic), data, conversation));
}

DdeEventRecord* CurrentDdeEvent()
{
    EventRecord* event = CurrentEvent();
    // The kind is tested first because the cast itself checks nothing.
    return event && event->Kind() == EventKind::Dde ? static_cast<DdeEventRecord*>(event) : nullptr;
}

bool IsReferredToByEvents(const DdeServerConversation* conversation)
{
    return std::ranges::find(outstanding, conversation) != outstanding.end();
}

// Call this only while IsReferredToByEvents holds: `closed` is emptied only when a record drops
// its reference, so a conversation without records would stay for good.
void KeepUntilEventsEnd(std::unique_ptr<DdeServerConversation> conversation)
{
    closed.push_back(std::move(conversation));
}
