// The switch between the message loop and the ACCEPT body of a compiled procedure; see docs/accept_loop.md.
// accept_switch.S relies on the layouts here.
#pragma once

#include <morvane/event_builtins.h>

#include <cstdint>

class ExceptionFrame;

struct CalleeSavedRegisters {
    std::uint32_t ebx, esi, edi;
};

// The stack frame of Mor$StartEventLoop.
struct LoopFrame {
    ExceptionFrame* exceptionChain; // fs:[0] when it was called
    CalleeSavedRegisters atHead;    // for each pass
    CalleeSavedRegisters atExit;    // for the code after the loop
    const void* procedureFrame;
    const void* returnPoint; // moves to the end of the body with the first completed pass
};
static_assert(sizeof(LoopFrame) == 36);

// Runs the body once, on this stack, and answers what it passed to Mor$EndEventLoop.
int EnterLoopBody(const void* resumePoint, LoopFrame* frame);

std::uint8_t CallHandlerProc(EventHandlerProc handler, void* object);

// For debuggers. The hook is called before each pass, as a place for a breakpoint. While a debugger keeps the switch
// set, the snapshot of the event is taken before each pass and each handler.
extern void (*volatile loopDebugHook)(const void* resumePoint);
void EventSnapshot();
