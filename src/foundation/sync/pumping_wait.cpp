#include "foundation/sync/pumping_wait.h"

void AnswerSentMessages()
{
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

DWORD WaitAnsweringMessages(HANDLE handle, DWORD milliseconds)
{
    // Most waits find their object free, and the plain wait is far cheaper.
    DWORD result = WaitForSingleObject(handle, 0);
    if (result != WAIT_TIMEOUT)
        return result;

    constexpr DWORD messageArrived = WAIT_OBJECT_0 + 1;
    while ((result = MsgWaitForMultipleObjects(1, &handle, FALSE, milliseconds, QS_SENDMESSAGE)) == messageArrived)
        AnswerSentMessages();
    return result;
}
