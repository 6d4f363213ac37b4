#include "window/services/dde/dde_channels.h"

#include "core/stack/stack_text.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/pumping_wait.h"
#include "foundation/system/system_settings.h"

#include <morvane/errors.h>
#include <morvane/screen.h>
#include <morvane/synchro.h>
#include <morvane/window_utilities.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

namespace {

// Every input kind but plain posted messages and hot keys; posted DDE messages still wake the wait.
constexpr DWORD kWakeMask = 0x1D77;

LRESULT CALLBACK HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < WM_DDE_FIRST || message > WM_DDE_LAST)
        return DefWindowProcA(window, message, wParam, lParam);
    // A partner that sends must not wait for the program's handling; the message comes round again, posted.
    if (message != WM_DDE_INITIATE && message != WM_DDE_ACK && AnswersAnotherThread()) {
        PostMessageA(window, message, wParam, lParam);
        return 0;
    }
    if (DdeChannel* channel = DdeChannel::FromWindow(window))
        channel->HandleMessage(message, wParam, lParam);
    return 0;
}

class DdeWindowClass final : public wndclassinfo {
    void FillClass(WNDCLASSEXA& description) override
    {
        description.lpfnWndProc = HiddenWindowProc;
        description.cbWndExtra = sizeof(DdeChannel*);
        description.lpszClassName = "MorDDEWinClass";
    }
};

DdeWindowClass ddeWindowClass;

// Every channel that exists, which the built-ins check their handles against.
SpinWord liveChannelsLock = 0;
std::vector<const DdeChannel*> liveChannels;
// The client channels that the program made while it had no window.
std::vector<std::unique_ptr<DdeChannel>> windowlessChannels;

// The channels without a window go, terminating their conversations, before their window class does.
void EndDdeModule()
{
    std::vector<std::unique_ptr<DdeChannel>> ending = std::move(windowlessChannels);
    ending.clear();
    ddeWindowClass.Unregister();
}

const LibraryInit init{{.priority = InitPriority::Default, .processTerm = EndDdeModule}};

bool TakeMessage(MSG& message, HWND window, UINT id)
{
    return PeekMessageA(&message, window, id, id, PM_REMOVE | PM_NOYIELD);
}

} // namespace

DdeLink::DdeLink(const Ufo& variable, const char* itemText, unsigned linkMode)
    : value{variable.AClone(linkMode == Snapshot ? 1 : 0)}, item{AtomReference::ForText(itemText)}, mode{linkMode}
{
}

bool DdeLink::Refers(const Ufo* variable) const
{
    return !variable || (value && value->Address() == variable->Address() && value->Type() == variable->Type() &&
                         value->Size() == variable->Size());
}

DdeChannel::DdeChannel(HWND parent)
{
    {
        const SpinGuard guard{liveChannelsLock};
        liveChannels.push_back(this);
    }
    if (!ddeWindowClass.Register())
        return;
    hidden = CreateWindowExA(0, ddeWindowClass.ClassName(), nullptr, parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent,
                             nullptr, systemSettings.libraryInstance, nullptr);
    if (hidden)
        SetWindowLongPtrA(hidden, 0, reinterpret_cast<LONG_PTR>(this));
}

DdeChannel::~DdeChannel()
{
    {
        const SpinGuard guard{liveChannelsLock};
        std::erase(liveChannels, this);
    }
    if (!hidden)
        return;
    for (MSG queued; TakeMessage(queued, hidden, WM_DDE_TERMINATE);) {
    }
    SetWindowLongPtrA(hidden, 0, 0);
    DestroyWindow(hidden);
}

void DdeChannel::Initiate(const WINMSG& message)
{
    OnInitiate(reinterpret_cast<HWND>(message.wParam), message.lParam);
}

namespace {

// String atoms lie at 0xC000 and above, and no block's handle is that small.
bool IsAtom(UINT_PTR value)
{
    return value != 0 && value <= 0xFFFF;
}

void FreeItemOrBlock(UINT_PTR value)
{
    if (IsAtom(value))
        GlobalDeleteAtom(static_cast<ATOM>(value));
    else if (value)
        GlobalFree(reinterpret_cast<HGLOBAL>(value));
}

} // namespace

void DdeChannel::Refuse(UINT message, WPARAM wParam, LPARAM lParam) const
{
    const auto sender = reinterpret_cast<HWND>(wParam);
    if (message == WM_DDE_TERMINATE || message == WM_DDE_INITIATE)
        return;
    if (message == WM_DDE_EXECUTE) {
        const LPARAM refusal = PackDDElParam(WM_DDE_ACK, 0, static_cast<UINT_PTR>(lParam));
        if (!PostMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(hidden), refusal)) {
            FreeDDElParam(WM_DDE_ACK, refusal);
            GlobalFree(reinterpret_cast<HGLOBAL>(lParam));
        }
        return;
    }
    UINT_PTR low = 0;
    UINT_PTR high = 0;
    UnpackDDElParam(message, lParam, &low, &high);
    FreeDDElParam(message, lParam);
    // A late acknowledgement brings back the item's atom, or the command block of an execute that timed out.
    if (message == WM_DDE_ACK)
        return FreeItemOrBlock(high);
    const auto block = reinterpret_cast<HGLOBAL>(message == WM_DDE_REQUEST || message == WM_DDE_UNADVISE ? 0 : low);
    const std::optional<DdeBlock> data = message == WM_DDE_DATA ? ReadDdeBlock(block) : std::nullopt;
    // Data that asks for no answer is the receiver's to free when it says so.
    if (message == WM_DDE_DATA && !(data && (data->flags & DdeFlag::AckRequired))) {
        FreeItemOrBlock(high);
        if (data && (data->flags & DdeFlag::Release))
            GlobalFree(block);
        return;
    }
    // Told no, the sender frees its block itself; a sender that has gone cannot.
    const LPARAM refusal = PackDDElParam(WM_DDE_ACK, 0, high);
    if (PostMessageA(sender, WM_DDE_ACK, reinterpret_cast<WPARAM>(hidden), refusal))
        return;
    FreeDDElParam(WM_DDE_ACK, refusal);
    FreeItemOrBlock(high);
    if (block)
        GlobalFree(block);
}

bool DdeChannel::IsLive(const DdeChannel* channel)
{
    const SpinGuard guard{liveChannelsLock};
    return channel && std::ranges::find(liveChannels, channel) != liveChannels.end();
}

void KeepWindowlessChannel(std::unique_ptr<DdeChannel> channel)
{
    windowlessChannels.push_back(std::move(channel));
}

void CloseDdeChannel(DdeChannel* channel)
{
    if (!channel)
        return;
    const HWND parent = GetParent(channel->hidden);
    if (auto* window = parent ? reinterpret_cast<screen*>(SendMessageA(parent, QueryScreenMessage(), 0, 0)) : nullptr) {
        // The window's list owns it; what is taken out of the list is destroyed after the list is consistent again.
        const auto found =
            std::ranges::find_if(window->ddeLinks, [&](const auto& link) { return link.get() == channel; });
        if (found != window->ddeLinks.end()) {
            const std::unique_ptr<WindowDdeLink> closing = std::move(*found);
            window->ddeLinks.erase(found);
        }
        return;
    }
    const auto found =
        std::ranges::find_if(windowlessChannels, [&](const auto& held) { return held.get() == channel; });
    if (found != windowlessChannels.end()) {
        const std::unique_ptr<DdeChannel> closing = std::move(*found);
        windowlessChannels.erase(found);
    }
}

DdeChannel* DdeChannel::FromWindow(HWND window)
{
    return reinterpret_cast<DdeChannel*>(GetWindowLongPtrA(window, 0));
}

DdeConversation::DdeConversation(DdeChannel& channel, AtomReference app, AtomReference subject, HWND with)
    : owner{channel}, application{std::move(app)}, topic{std::move(subject)}, partner{with}
{
}

DdeConversation::~DdeConversation()
{
    Terminate();
}

void DdeConversation::Terminate()
{
    if (partner)
        PostMessageA(std::exchange(partner, nullptr), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(owner.hidden), 0);
}

void DdeConversation::PostData(const Ufo* value, AtomReference item, unsigned kind)
{
    HGLOBAL block = nullptr;
    if (value && kind != 2) {
        value->Push();
        const std::uint16_t flags = DdeFlag::Release | (kind == 3 ? DdeFlag::Response | DdeFlag::AckRequired : 0);
        block = MakeDataBlock(flags, PopText(), GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE);
    }
    const LPARAM packed = PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), item.get());
    if (PostMessageA(partner, WM_DDE_DATA, reinterpret_cast<WPARAM>(owner.hidden), packed)) {
        item.Release();
        return;
    }
    FreeDDElParam(WM_DDE_DATA, packed);
    if (block)
        GlobalFree(block);
}

bool DdeConversation::AckItem(bool positive, AtomReference item)
{
    const UINT_PTR status = positive ? DdeFlag::Ack : 0;
    const LPARAM packed = PackDDElParam(WM_DDE_ACK, status, item.get());
    if (PostMessageA(partner, WM_DDE_ACK, reinterpret_cast<WPARAM>(owner.hidden), packed)) {
        item.Release();
        return !positive;
    }
    FreeDDElParam(WM_DDE_ACK, packed);
    return true;
}

bool DdeConversation::AckExecute(bool positive, HGLOBAL command)
{
    const UINT_PTR status = positive ? DdeFlag::Ack : 0;
    const LPARAM packed = PackDDElParam(WM_DDE_ACK, status, reinterpret_cast<UINT_PTR>(command));
    if (PostMessageA(partner, WM_DDE_ACK, reinterpret_cast<WPARAM>(owner.hidden), packed))
        return !positive;
    FreeDDElParam(WM_DDE_ACK, packed);
    partner = nullptr;
    GlobalFree(command);
    return true;
}

DdeConversation::Reply DdeConversation::PostAndWait(UINT message, UINT_PTR low, AtomReference item)
{
    const LPARAM packed = PackDDElParam(message, low, item.get());
    if (!PostMessageA(partner, message, reinterpret_cast<WPARAM>(owner.hidden), packed)) {
        FreeDDElParam(message, packed);
        return Reply::Failed;
    }
    const ATOM sent = item.Release();
    return WaitReply(message, sent);
}

DdeConversation::Reply DdeConversation::WaitReply(UINT message, ATOM awaitedItem)
{
    if (message == WM_DDE_ACK)
        return Reply::Positive;
    const bool wantsData = message == WM_DDE_REQUEST;
    const DWORD deadline = GetTickCount() + systemSettings.ddeTimeOut;
    for (MSG answer;;) {
        // What came before this reset is in the queue now; what comes later wakes the wait below.
        PeekMessageA(&answer, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD);
        if (!owner.hidden || !partner)
            return Reply::Failed;
        if (TakeMessage(answer, owner.hidden, WM_DDE_ACK)) {
            UINT_PTR status = 0;
            UINT_PTR high = 0;
            UnpackDDElParam(WM_DDE_ACK, answer.lParam, &status, &high);
            FreeDDElParam(WM_DDE_ACK, answer.lParam);
            // An execute's answer carries the command block, which the caller frees.
            if (message != WM_DDE_EXECUTE && high)
                GlobalDeleteAtom(static_cast<ATOM>(high));
            if (!(status & DdeFlag::Ack))
                return Reply::Negative;
            if (!wantsData)
                return Reply::Positive;
            continue;
        }
        // Every item's data is handled as it comes, so that a hot link loses none while the read waits.
        if (wantsData && TakeMessage(answer, owner.hidden, WM_DDE_DATA)) {
            UINT_PTR low = 0;
            UINT_PTR item = 0;
            UnpackDDElParam(WM_DDE_DATA, answer.lParam, &low, &item);
            owner.HandleMessage(WM_DDE_DATA, answer.wParam, answer.lParam);
            if (static_cast<ATOM>(item) == awaitedItem)
                return Reply::Positive;
            continue;
        }
        if (TakeMessage(answer, nullptr, WM_PAINT)) {
            DispatchMessageA(&answer);
            continue;
        }
        const auto left = static_cast<LONG>(deadline - GetTickCount());
        if (left <= 0 || MsgWaitForMultipleObjects(0, nullptr, FALSE, left, kWakeMask) == WAIT_TIMEOUT) {
            Mor$seterror(static_cast<int>(Error::DdeTimedOut));
            return Reply::TimedOut;
        }
    }
}
