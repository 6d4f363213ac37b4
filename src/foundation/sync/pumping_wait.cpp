#include "foundation/sync/pumping_wait.h"

#include "foundation/errors/unwinding.h"

#include <atomic>

namespace {

std::atomic<AnsweringObserver> answeringObserver = nullptr;

} // namespace

void ObserveAnswering(AnsweringObserver observer)
{
    answeringObserver = observer;
}

void AnswerSentMessages()
{
    MSG message;
    const AnsweringObserver observer = answeringObserver.load();
    if (!observer) {
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        return;
    }
    observer(true);
    const Finally answered{[observer] { observer(false); }};
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

bool AnswersAnotherThread()
{
    return InSendMessageEx(nullptr) != ISMEX_NOSEND;
}

DWORD WaitAnsweringMessages(HANDLE handle, DWORD milliseconds)
{
    // Most waits find their object free, and the plain wait is far cheaper.
    DWORD result = WaitForSingleObject(handle, 0);
    if (result != WAIT_TIMEOUT)
        return result;

    // Also for a message that came before the wait: once the system has looked at the queue, as GetQueueStatus does,
    // a plain wait takes a message still there for an old one and sleeps on, and the sender with it.
    constexpr DWORD messageArrived = WAIT_OBJECT_0 + 1;
    while ((result = MsgWaitForMultipleObjectsEx(1, &handle, milliseconds, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE)) ==
           messageArrived)
        AnswerSentMessages();
    return result;
}
