// Waiting without blocking the threads that send messages to this one.
#pragma once

#include <windows.h>

// Lets the window procedures answer the messages that other threads have sent. Posted messages stay queued.
void AnswerSentMessages();

// As WaitForSingleObject. Each sent message that is answered starts the time-out afresh.
DWORD WaitAnsweringMessages(HANDLE handle, DWORD milliseconds = INFINITE);
