/*
 * Serves published items to DDE clients. Write stores values as links, while HandleMessage turns a
 * client's requests and advises into entries of its conversation, and the two meet through the
 * item's atom. Whichever side comes second does the matching: ServeNew looks for a link for a new
 * advise, Notify for advises that wait for a new value. Timed links also join a list shared by all
 * channels, whose timer has each compare its variable and notify its channel. Conversations end
 * through CloseConversation, which passes on those that events still need.
 */
#include "window/services/dde/dde_server.h"

#include "window/services/dde/dde_events.h"

#include <morvane/errors.h>

#include <algorithm>

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerPeriod = 1000;

// Every timed link of every server channel, served by one timer without a window.
std::vector<DdeTimedLink*> timedLinks;
UINT_PTR timer = 0;

void CALLBACK ServeTimedLinks(HWND, UINT, UINT_PTR, DWORD)
{
    const DWORD now = GetTickCount();
    for (size_t index = timedLinks.size(); index-- > 0;) {
        // The size is tested again before each call, so that a list that shrank during a Check is
        // not read past its end.
        if (index < timedLinks.size())
            timedLinks[index]->Check(now);
    }
}

struct Unpacked {
    UINT_PTR low = 0;
    ATOM item = 0;
};

Unpacked Unpack(UINT message, LPARAM lParam)
{
    UINT_PTR low = 0;
    UINT_PTR high = 0;
    // The values must be unpacked before FreeDDElParam releases the memory that lParam may stand
    // for. The low part stays pointer-sized because it can be a block's handle.
    UnpackDDElParam(message, lParam, &low, &high);
    FreeDDElParam(message, lParam);
    return {low, static_cast<ATOM>(high)};
}

bool AcceptsFormat(UINT_PTR format)
{
    return format == 0 || format == CF_TEXT;
}

} // namespace

bool DdeServerConversation::SendItem(const Ufo* value, ATOM item, unsigned mode)
{
    bool matched = false;
    // Walking down from the end serves the newest advise first and keeps the remaining indexes
    // right when an entry is erased.
    for (size_t index = advises.size(); index-- > 0;) {
        if (advises[index].item.get() != item)
            continue;
        matched = true;
        PostData(value, AtomReference::Share(item), advises[index].kind);
        // A request is answered once and then leaves the list; hot and warm advises stay for later
        // values.
        if (advises[index].kind == DdeAdvise::Request)
            advises.erase(advises.begin() + index);
        if (mode == DdeLink::Snapshot)
            break;
    }
    return matched;
}

// The clone is the value to compare with, so the first Check sends only what changed after
// construction. Write sends the initial value itself.
DdeTimedLink::DdeTimedLink(const Ufo& variable, const char* itemText, DWORD checkInterval, DdeServerChannel& channel)
    : DdeLink{variable, itemText, Timed}, lastSent{variable.AClone(1)}, interval{checkInterval},
      lastCheck{GetTickCount()}, server{channel}
{
    // Without a window SetTimer chooses its own id, so the returned one is kept for KillTimer.
    if (timedLinks.empty())
        timer = SetTimer(nullptr, kTimerId, kTimerPeriod, ServeTimedLinks);
    timedLinks.push_back(this);
}

DdeTimedLink::~DdeTimedLink()
{
    std::erase(timedLinks, this);
    if (timedLinks.empty() && timer)
        KillTimer(nullptr, std::exchange(timer, 0));
}

void DdeTimedLink::Check(DWORD now)
{
    // The unsigned difference stays right when the tick count wraps: now 100 and lastCheck
    // 0xFFFFFF9C give 200. A link is due only after more than its interval, so exactly 1000 ms at
    // an interval of 1000 still waits.
    if (now - lastCheck <= interval)
        return;
    lastCheck = now;
    if (value && lastSent && lastSent->Distincts(*value)) {
        // The new value is stored before it is sent, so that the next check does not send the same
        // change again.
        lastSent->Assign(*value);
        server.Notify(*this);
    }
}

DdeServerChannel::DdeServerChannel(HWND parent) : DdeChannel{parent} {}

DdeServerChannel::~DdeServerChannel()
{
    // Links go first, so that timed ones leave the timer's list while the channel they refer to
    // still exists.
    links.clear();
    while (!conversations.empty())
        CloseConversation(conversations.back().get());
}

bool DdeServerChannel::Open(const char* applicationName, const char* topicName)
{
    // Conversations opened under the old names end before the names change. Each call takes one
    // out of the vector, which ends the loop.
    while (!conversations.empty())
        CloseConversation(conversations.back().get());
    application = AtomReference::ForText(applicationName);
    topic = AtomReference::ForText(topicName);
    return true;
}

void DdeServerChannel::OnInitiate(HWND client, LPARAM lParam)
{
    const ATOM askedApplication = LOWORD(lParam);
    const ATOM askedTopic = HIWORD(lParam);
    // An atom of 0 asks for any name. A request with application 0 and this topic is accepted; one
    // wrong name is enough to leave it without an answer.
    if ((askedApplication && askedApplication != application.get()) || (askedTopic && askedTopic != topic.get()))
        return;
    conversations.push_back(std::make_unique<DdeServerConversation>(*this, AtomReference::Share(askedApplication),
                                                                    AtomReference::Share(askedTopic), client));
    // The conversation keeps the atoms as asked, perhaps 0, but the reply carries the channel's
    // real names. Their references are released because the client takes them over with the
    // message.
    AtomReference app = AtomReference::Share(application.get());
    AtomReference subject = AtomReference::Share(topic.get());
    SendMessageA(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(hidden), MAKELPARAM(app.Release(), subject.Release()));
}

// The conversation terminates now; events that still refer to it keep it until they go.
void DdeServerChannel::CloseConversation(DdeServerConversation* conversation)
{
    const auto found = std::ranges::find(conversations, conversation, &std::unique_ptr<DdeServerConversation>::get);
    if (found == conversations.end())
        return;
    // Ownership leaves the vector before Terminate runs. Unless events keep the conversation, it
    // is destroyed when this function returns.
    std::unique_ptr<DdeServerConversation> closing = std::move(*found);
    conversations.erase(found);
    closing->Terminate();
    if (IsReferredToByEvents(closing.get()))
        KeepUntilEventsEnd(std::move(closing));
}

void DdeServerChannel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto client = reinterpret_cast<HWND>(wParam);
    // The search runs backwards, so the newest conversation with this client is found.
    const auto found = std::find_if(conversations.rbegin(), conversations.rend(),
                                    [&](const auto& conversation) { return conversation->partner == client; });
    if (message == WM_DDE_INITIATE)
        return;
    if (found == conversations.rend() || message == WM_DDE_ACK)
        return Refuse(message, wParam, lParam);
    DdeServerConversation& conversation = **found;
    if (message == WM_DDE_TERMINATE) {
        PostMessageA(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(hidden), 0);
        // Clearing the partner first lets records that outlive the close see that nobody is left
        // to answer. After CloseConversation the reference may dangle, so nothing may use it.
        conversation.partner = nullptr;
        CloseConversation(&conversation);
        return;
    }
    if (message == WM_DDE_EXECUTE) {
        // The lParam of an execute is the command block itself, so it must be handled before
        // Unpack.
        PostDdeEvent(*this, Event::DDEexecute, {}, AtomReference::Share(conversation.application.get()),
                     AtomReference::Share(conversation.topic.get()), reinterpret_cast<HGLOBAL>(lParam), &conversation);
        return;
    }
    const auto [low, itemAtom] = Unpack(message, lParam);
    AtomReference item = AtomReference::Adopt(itemAtom);
    switch (message) {
    case WM_DDE_ADVISE: {
        // Options that are missing or short, or not for text, are refused.
        const std::optional<DdeBlock> options = ReadDdeBlock(reinterpret_cast<HGLOBAL>(low));
        const bool usable = options && options->format == CF_TEXT;
        // Flags of 0x4000 give a warm advise, flags of 0 a hot one.
        const DdeAdvise::Kind kind =
            usable && (options->flags & DdeFlag::DeferUpdate) ? DdeAdvise::Warm : DdeAdvise::Hot;
        const ATOM wanted = item.get();
        if (conversation.AckItem(usable, AtomReference::Share(wanted)))
            return;
        GlobalFree(reinterpret_cast<HGLOBAL>(low));
        ServeNew(conversation, DdeAdvise{kind, std::move(item)});
        return;
    }
    case WM_DDE_UNADVISE: {
        if (!AcceptsFormat(LOWORD(low))) {
            conversation.AckItem(false, std::move(item));
            return;
        }
        const size_t before = conversation.advises.size();
        // An item of 0 cancels all hot and warm advises of the conversation. Pending requests
        // stay, since they still wait for their one answer. The client hears yes only if something
        // was removed.
        std::erase_if(conversation.advises, [&](const DdeAdvise& advise) {
            return advise.kind != DdeAdvise::Request && (item.get() == 0 || advise.item.get() == item.get());
        });
        conversation.AckItem(conversation.advises.size() != before, std::move(item));
        return;
    }
    case WM_DDE_REQUEST:
        if (!AcceptsFormat(LOWORD(low)))
            conversation.AckItem(false, std::move(item));
        else
            ServeNew(conversation, DdeAdvise{DdeAdvise::Request, std::move(item)});
        return;
    case WM_DDE_POKE:
        // No answer is sent here: the event carries the conversation, and its record acknowledges
        // the poke later.
        PostDdeEvent(*this, Event::DDEpoke, std::move(item), AtomReference::Share(conversation.application.get()),
                     AtomReference::Share(conversation.topic.get()), reinterpret_cast<HGLOBAL>(low), &conversation);
        return;
    default: return;
    }
}

void DdeServerChannel::ServeNew(DdeServerConversation& conversation, DdeAdvise advise)
{
    const auto found =
        std::ranges::find_if(links, [&](const auto& link) { return link->item.get() == advise.item.get(); });
    // With nothing published yet, the event tells the program what is wanted, and the advise waits
    // in the list until Write brings a value.
    if (found == links.end()) {
        const EventCode code = advise.kind == DdeAdvise::Request ? Event::DDErequest : Event::DDEadvise;
        PostDdeEvent(*this, code, AtomReference::Share(advise.item.get()),
                     AtomReference::Share(conversation.application.get()),
                     AtomReference::Share(conversation.topic.get()), nullptr, nullptr);
        conversation.advises.push_back(std::move(advise));
        return;
    }
    const DdeLink& link = **found;
    conversation.PostData(link.value.get(), AtomReference::Share(advise.item.get()), advise.kind);
    // A snapshot is used up by a hot advise or a request, but a warm advise leaves it in place.
    // This is worked out before the advise is moved away, and the link is removed last because
    // `link` refers to it.
    const bool consumed = link.mode == DdeLink::Snapshot && advise.kind != DdeAdvise::Warm;
    if (advise.kind != DdeAdvise::Request)
        conversation.advises.push_back(std::move(advise));
    if (consumed)
        RemoveLink(&link);
}

void DdeServerChannel::Notify(const DdeLink& link)
{
    // The newest conversation comes first, and a snapshot stops at the first one in which an
    // advise matched.
    for (size_t index = conversations.size(); index-- > 0;) {
        if (conversations[index]->SendItem(link.value.get(), link.item.get(), link.mode) &&
            link.mode == DdeLink::Snapshot)
            break;
    }
}

void DdeServerChannel::RemoveLink(const DdeLink* link)
{
    std::erase_if(links, [&](const auto& held) { return held.get() == link; });
}

void DdeServerChannel::Write(const char* item, const Ufo* value, int mode)
{
    Mor$clearerror();
    if (!item || !*item)
        return;
    const AtomReference wanted = AtomReference::ForText(item);
    // An item has at most one link, so publishing it again replaces the old one. A null value or a
    // mode below -1 only withdraws it.
    std::erase_if(links, [&](const auto& link) { return link->item.get() == wanted.get(); });
    if (!value || mode < -1)
        return;
    if (mode == -1) {
        // The snapshot lives only for this call. A client that asks later finds no link and raises
        // an event instead.
        const DdeLink snapshot{*value, item, DdeLink::Snapshot};
        Notify(snapshot);
        return;
    }
    // Mode 0 makes a link without a timer; mode 5 makes one that is checked every 5000 ms.
    std::unique_ptr<DdeLink> link = mode == 0 ? std::make_unique<DdeLink>(*value, item, DdeLink::Variable)
                                              : std::make_unique<DdeTimedLink>(*value, item, mode * 1000u, *this);
    Notify(*link);
    links.push_back(std::move(link));
}
