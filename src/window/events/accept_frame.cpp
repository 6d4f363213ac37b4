// The ACCEPT built-ins, as far as they can be written without assembly.
#include "window/events/accept_frame.h"

#include "foundation/errors/error_state.h"
#include "foundation/errors/unwinding.h"
#include "foundation/threads/thread_record.h"
#include "window/activation/window_state.h"
#include "window/events/event_pump.h"

#include <morvane/accept.h>
#include <morvane/screen.h>

// A run of a body.
struct LoopPass {
    LoopFrame* frame;
    LoopPass* outer;
    void* loopStack = nullptr; // where the message loop left off
};

// The stack of Mor$EndEventLoop.
struct BodyExit {
    CalleeSavedRegisters registers;
    const void* returnPoint;
    std::int32_t result;
};
static_assert(offsetof(BodyExit, result) == 16);

extern "C" int SwitchToBody(const void* resumePoint, const LoopFrame* frame, void** loopStack);

namespace {

void TakeSnapshotIfWanted()
{
    if (Wsl$EventSnapshotSwitch)
        EventSnapshot();
}

} // namespace

void (*volatile loopDebugHook)(const void*) = [](const void*) {};

extern "C" void RunAcceptLoop(LoopFrame* frame)
{
    screen* window = ThreadActiveWindow();
    if (!window)
        return RunTimeError(Error::AcceptRequiresWindow);
    Mor$UNLOCKTHREAD();
    WindowLockStub();
    EventPump(window, frame->returnPoint, frame);
    WindowLockStub2();
    Mor$LOCKTHREAD();
}

int EnterLoopBody(const void* resumePoint, LoopFrame* frame)
{
    loopDebugHook(resumePoint);
    TakeSnapshotIfWanted();

    WindowState& state = *WindowStateOf();
    LoopPass pass{frame, state.innermostPass};
    state.innermostPass = &pass;
    const Finally passEnds{[&] { state.innermostPass = pass.outer; }};
    return SwitchToBody(resumePoint, frame, &pass.loopStack);
}

// Answers the stack of the message loop that waits for the body, or null when none does.
extern "C" void* FinishPass(const BodyExit* exit)
{
    const WindowState* state = WindowStateOf();
    const LoopPass* pass = state ? state->innermostPass : nullptr;
    if (!pass)
        return nullptr;
    pass->frame->atExit = exit->registers;
    pass->frame->returnPoint = exit->returnPoint;
    return pass->loopStack;
}

// Ends the procedure's loops but for `keep`, and answers the frame down to which the stack can then be cut, or null.
extern "C" LoopFrame* FindLoopFrame(const void* procedureFrame, std::int32_t keep)
{
    const int surplus = CountLevels(procedureFrame) - std::max(keep, 0);
    if (surplus <= 0)
        return nullptr;
    LoopFrame* frame = LeaveLoops(surplus);
    ExceptionFrame::UnwindTo(frame->exceptionChain);
    return frame;
}

std::uint8_t CallHandlerProc(EventHandlerProc handler, void* object)
{
    TakeSnapshotIfWanted();
    return handler(object);
}

std::int32_t Wsl$DoEvent(std::int32_t code, std::int32_t withErrorState)
{
    const screen* const current = ThreadActiveWindow();
    if (!current)
        return Delivery::Break;

    const HWND hwnd = current->hwnd;
    const bool ticking = SetTimer(hwnd, InjectedEvent::timerId, 1, nullptr) != 0;
    if (!ticking)
        PostMessageA(hwnd, WM_TIMER, InjectedEvent::timerId, 0);
    const Finally stopTimer{[=] {
        if (ticking)
            KillTimer(hwnd, InjectedEvent::timerId);
    }};
    return EventPump(ThreadActiveWindow(), nullptr, nullptr, {static_cast<EventCode>(code), withErrorState != 0});
}
