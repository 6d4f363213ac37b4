// Waiting without blocking the threads that send messages to this one.
#pragma once

#include <windows.h>

// Lets the window procedures answer the messages that other threads have sent. Posted messages stay queued.
void AnswerSentMessages();

// Told on the answering thread as AnswerSentMessages begins to answer (true) and as it is done (false), also when the
// answer is unwound: what is answered runs the program's code, which may wait for anything, so a thread that waits for
// what this one holds may learn from it that this one has left the wait in which it would have let that go. Every
// message answered counts, whatever its kind, as for AnswersAnotherThread. One for the process, set once; it must take
// no lock that is held across a wait.
using AnsweringObserver = void (*)(bool begins);
void ObserveAnswering(AnsweringObserver observer);

// Whether this thread is answering a message that another thread sent it, of whatever kind: with SendMessage, with
// SendNotifyMessage or SendMessageCallback, or one replied to already. A notification holds its sender in no send of
// the system's, but the sender may still wait for what its answer does, in a wait of its own: the library hands calls
// and work to another thread's window as notifications, and their callers wait until they have run. So whatever asks
// whether a wait here could hold up the thread that it answers, or whether what it asks for now is part of what that
// thread waits for, takes every kind alike. The kind is read from InSendMessageEx, which names it, not from
// InSendMessage, whose documentation speaks of SendMessage alone.
bool AnswersAnotherThread();

// As WaitForSingleObject. Each sent message that is answered starts the time-out afresh.
DWORD WaitAnsweringMessages(HANDLE handle, DWORD milliseconds = INFINITE);
