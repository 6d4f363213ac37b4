// The ACCEPT loop. Its body is a coroutine on the frame of the compiled procedure; docs/accept_loop.md gives the
// contract on registers and stack.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

// The head of the loop. It comes back once for each event, with a value other than 1. When the loop ends it answers 1:
// here if no pass was completed, else after the last call of Mor$EndEventLoop.
// Run-time error 537 when the thread has no window.
MOR_API std::int32_t Mor$StartEventLoop();

// The end of the body. `result` is a Delivery value: -1 ends the loop.
MOR_API std::int32_t Mor$EndEventLoop(std::int32_t result);

// Leaves the loops of the calling procedure, but for the `keep` outermost ones, and goes on after the call with the
// stack of the last loop left.
MOR_API void Mor$EndEventLoops(std::int32_t keep);

// Runs the body of the current window's loop from inside a statement, as a nested level. A code other than 0 (an
// EventCode) is posted to it every millisecond, with the caller's error state if asked. Answers the result of the last
// delivery, or -1 when the thread has no window.
MOR_API std::int32_t Wsl$DoEvent(std::int32_t code, std::int32_t withErrorState);

// Replaces the window layer's option bits and answers the previous ones.
MOR_API std::uint32_t Wsl$SetInternalFlags(std::uint32_t flags);

// Sees each message of every ACCEPT loop before the window's key handling, and answers non-zero to consume it.
using MessageHook = int (*)(MSG* message);

// Installs the process's one message hook; null removes it.
MOR_API void SetASLMessageHook(MessageHook hook);
