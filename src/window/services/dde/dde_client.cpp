#include "window/services/dde/dde_channels.h"
#include "window/services/dde/dde_events.h"

#include "core/stack/stack_text.h"

#include <morvane/errors.h>
#include <morvane/value_stack.h>

namespace {

void PostTerminate(HWND to, HWND from)
{
    PostMessageA(to, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(from), 0);
}

// The acknowledgement of an initiate is sent, and its atoms are not packed.
std::pair<ATOM, ATOM> InitiateAtoms(LPARAM lParam)
{
    return {LOWORD(lParam), HIWORD(lParam)};
}

} // namespace

bool DdeClientChannel::Open(const char* application, const char* topic)
{
    const AtomReference app = AtomReference::ForText(application);
    const AtomReference subject = AtomReference::ForText(topic);
    initiating = true;
    SendMessageA(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(hidden),
                 MAKELPARAM(app.get(), subject.get()));
    initiating = false;
    return !IsClosed();
}

void DdeClientChannel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto sender = reinterpret_cast<HWND>(wParam);
    if (!conversation || sender != conversation->partner) {
        if (message != WM_DDE_ACK || !initiating)
            return Refuse(message, wParam, lParam);
        const auto [app, subject] = InitiateAtoms(lParam);
        if (!conversation) {
            conversation = std::make_unique<DdeConversation>(*this, AtomReference::Adopt(app),
                                                             AtomReference::Adopt(subject), sender);
            return;
        }
        // The first server to answer wins.
        AtomReference::Adopt(app);
        AtomReference::Adopt(subject);
        PostTerminate(sender, hidden);
        return;
    }
    switch (message) {
    case WM_DDE_TERMINATE:
        PostTerminate(sender, hidden);
        Closed();
        break;
    case WM_DDE_DATA: ReceiveData(sender, lParam); break;
    case WM_DDE_ACK: Refuse(message, wParam, lParam); break;
    default: break;
    }
}

void DdeClientChannel::Closed()
{
    links.clear();
    conversation->partner = nullptr;
    PostDdeEvent(*this, Event::DDEclosed, {}, AtomReference::Share(conversation->application.get()),
                 AtomReference::Share(conversation->topic.get()), nullptr, nullptr);
}

void DdeClientChannel::MarkClosed()
{
    if (conversation)
        conversation->partner = nullptr;
}

void DdeClientChannel::ReceiveData(HWND, LPARAM lParam)
{
    UINT_PTR low = 0;
    UINT_PTR high = 0;
    UnpackDDElParam(WM_DDE_DATA, lParam, &low, &high);
    FreeDDElParam(WM_DDE_DATA, lParam);
    const auto block = reinterpret_cast<HGLOBAL>(low);
    AtomReference item = AtomReference::Adopt(static_cast<ATOM>(high));
    // A null, short or foreign block assigns nothing; a warm link's notice has no block at all.
    const std::optional<DdeBlock> data = ReadDdeBlock(block);
    bool matched = false;
    bool raise = false;
    if (data && data->format == CF_TEXT) {
        for (const auto& link : links) {
            if (link->item.get() != item.get() || !link->value)
                continue;
            Mor$PushCString(data->text.c_str());
            link->value->Pop();
            matched = true;
            raise |= link->mode == DdeLink::Hot;
        }
    }
    if (raise)
        PostDdeEvent(*this, Event::DDEdata, AtomReference::Share(item.get()),
                     AtomReference::Share(conversation->application.get()),
                     AtomReference::Share(conversation->topic.get()), nullptr, nullptr);
    // A released block is the receiver's to free, except after a refusal that reached the sender, which then
    // frees the block itself.
    bool refused = false;
    if (data && (data->flags & DdeFlag::AckRequired))
        refused = conversation->AckItem(matched, std::move(item)) && !matched;
    if (data && (data->flags & DdeFlag::Release) && !refused)
        GlobalFree(block);
}

void DdeClientChannel::Read(const char* item, Ufo* value, int mode)
{
    Mor$clearerror();
    if (IsClosed()) {
        Mor$seterror(static_cast<int>(Error::DdeChannelNotOpen));
        return;
    }
    if (!item || !*item)
        return;
    switch (mode) {
    case -2: {
        const AtomReference wanted = AtomReference::ForText(item);
        for (size_t index = links.size(); index-- > 0;) {
            if (index >= links.size() || links[index]->item.get() != wanted.get() || !links[index]->Refers(value))
                continue;
            // The links are all of text, and some servers look for a link of the very format named.
            conversation->PostAndWait(WM_DDE_UNADVISE, CF_TEXT, AtomReference::ForText(item));
            if (index < links.size())
                links.erase(links.begin() + index);
        }
        break;
    }
    case -1: {
        if (!value)
            return;
        links.push_back(std::make_unique<DdeLink>(*value, item, DdeLink::Temporary));
        const DdeLink* temporary = links.back().get();
        conversation->PostAndWait(WM_DDE_REQUEST, CF_TEXT, AtomReference::ForText(item));
        std::erase_if(links, [&](const auto& link) { return link.get() == temporary; });
        break;
    }
    case 0: {
        if (!value)
            return;
        const HGLOBAL options = MakeAdviseBlock(0);
        const DdeConversation::Reply reply =
            conversation->PostAndWait(WM_DDE_ADVISE, reinterpret_cast<UINT_PTR>(options), AtomReference::ForText(item));
        if (reply == DdeConversation::Reply::Positive)
            links.push_back(std::make_unique<DdeLink>(*value, item, DdeLink::Hot));
        else if (reply != DdeConversation::Reply::TimedOut)
            GlobalFree(options);
        break;
    }
    default: break;
    }
}

void DdeClientChannel::Poke(const char* item)
{
    Mor$clearerror();
    if (IsClosed()) {
        PopText();
        Mor$seterror(static_cast<int>(Error::DdeChannelNotOpen));
        return;
    }
    const HGLOBAL block = MakeDataBlock(DdeFlag::Release, PopText(), GMEM_MOVEABLE | GMEM_DDESHARE);
    const DdeConversation::Reply reply =
        conversation->PostAndWait(WM_DDE_POKE, reinterpret_cast<UINT_PTR>(block), AtomReference::ForText(item));
    if (reply == DdeConversation::Reply::Positive)
        return;
    // After a time-out the message may still be on its way, and the block is the partner's to free.
    if (reply != DdeConversation::Reply::TimedOut) {
        GlobalFree(block);
        Mor$seterror(static_cast<int>(Error::DdePokeFailed));
    }
}

void DdeClientChannel::Execute(const std::string& command)
{
    Mor$clearerror();
    if (IsClosed()) {
        Mor$seterror(static_cast<int>(Error::DdeChannelNotOpen));
        return;
    }
    const HGLOBAL block = MakeCommandBlock(command);
    DdeConversation::Reply reply = DdeConversation::Reply::Failed;
    if (PostMessageA(conversation->partner, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(hidden),
                     reinterpret_cast<LPARAM>(block)))
        reply = conversation->WaitReply(WM_DDE_EXECUTE);
    if (reply == DdeConversation::Reply::TimedOut)
        return;
    if (reply != DdeConversation::Reply::Positive)
        Mor$seterror(static_cast<int>(Error::DdeExecuteFailed));
    GlobalFree(block);
}

void DdeQueryChannel::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_DDE_ACK)
        return;
    const auto [app, subject] = InitiateAtoms(lParam);
    const AtomReference application = AtomReference::Adopt(app);
    const AtomReference topic = AtomReference::Adopt(subject);
    if (!result.empty())
        result += ',';
    result += application.Name() + ':' + topic.Name();
    PostTerminate(reinterpret_cast<HWND>(wParam), hidden);
}
