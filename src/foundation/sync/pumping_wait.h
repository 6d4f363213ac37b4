// Waiting without blocking the threads that send messages to this one.
#pragma once

#include <windows.h>

// Lets the window procedures answer the messages that other threads have sent. Posted messages stay queued.
void AnswerSentMessages();

// Told on the answering thread as AnswerSentMessages begins to answer (true) and as it is done (false), also when the
// answer is unwound: what is answered runs the program's code, which may wait for anything, so a thread that waits for
// what this one holds may learn from it that this one has left the wait in which it would have let that go. One for
// the process, set once; it must take no lock that is held across a wait.
using AnsweringObserver = void (*)(bool begins);
void ObserveAnswering(AnsweringObserver observer);

// As WaitForSingleObject. Each sent message that is answered starts the time-out afresh.
DWORD WaitAnsweringMessages(HANDLE handle, DWORD milliseconds = INFINITE);
