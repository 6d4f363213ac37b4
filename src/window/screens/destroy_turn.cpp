// The turn to destroy windows, and the messages that wait for it to be free.
#include "window/screens/destroy_turn.h"

#include "foundation/process/close_down.h"
#include "window/events/event_posting.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::recursive_mutex destroying;
thread_local int heldHere = 0;

struct WaitingMessage {
    HWND window;
    UINT id;
    WPARAM wParam;
    LPARAM lParam;

    bool operator==(const WaitingMessage&) const = default;
};

std::mutex waitingLock;
std::vector<WaitingMessage> waiting;

void PostWaitingMessages()
{
    std::vector<WaitingMessage> due;
    {
        const std::scoped_lock held{waitingLock};
        due = std::exchange(waiting, {});
    }
    for (const WaitingMessage& message : due)
        PostMessageA(message.window, message.id, message.wParam, message.lParam);
}

} // namespace

DestroyTurn::DestroyTurn(Wait wait) : held{destroying.try_lock()}
{
    // A halt may have ended the thread that holds the turn.
    for (; !held && wait == Wait::Yes && !IsClosing(); held = destroying.try_lock())
        YieldToOtherThreads();
    if (held)
        ++heldHere;
}

DestroyTurn::~DestroyTurn()
{
    if (!held)
        return;
    const bool last = --heldHere == 0;
    destroying.unlock();
    if (last)
        PostWaitingMessages();
}

DestroyTurn::Wait WaitUnlessAnswering()
{
    return InSendMessage() ? DestroyTurn::Wait::No : DestroyTurn::Wait::Yes;
}

void PostWhenNoneDestroys(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    {
        const std::scoped_lock held{waitingLock};
        // A message asked for again goes once, after those asked for since: what is put off is done in the order in
        // which it was last asked for.
        const WaitingMessage message{window, id, wParam, lParam};
        std::erase(waiting, message);
        waiting.push_back(message);
    }
    // The holder may have let the turn go before the message was added; then taking the turn here posts it.
    const DestroyTurn look{DestroyTurn::Wait::No};
}
