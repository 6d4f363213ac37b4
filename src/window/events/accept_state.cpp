#include "window/events/accept_state.h"

#include "foundation/errors/error_state.h"
#include "foundation/errors/unwinding.h"
#include "foundation/threads/thread_record.h"
#include "window/events/accept_frame.h"
#include "window/events/handler_list.h"

#include <atomic>

namespace {

std::atomic<unsigned> levelsEntered = 0;

unsigned BusyBit(EventCode code)
{
    switch (code) {
    case Event::Timer: return 1;
    case Event::Sized: return 2;
    case Event::Moved: return 4;
    default: return 0;
    }
}

} // namespace

void AcceptState::Enter(const void* body, LoopFrame* loop)
{
    body = body ? body : resumePoint;
    loop = loop ? loop : frame;
    if (IsActive()) {
        auto saved = std::make_unique<AcceptState>(std::move(*this));
        *this = {};
        outer = std::move(saved);
    }
    resumePoint = body;
    frame = loop;
    do
        entered = ++levelsEntered;
    while (entered == 0);
}

bool AcceptState::Leave()
{
    EventPtr last = std::move(currentEvent);
    const std::unique_ptr<AcceptState> saved = std::move(outer);
    if (!saved) {
        *this = {};
        return false;
    }
    *this = std::move(*saved);
    if (last && (last->code == Event::CloseWindow || last->code == Event::CloseDown)) {
        // The outer body began its event and will end whichever event is current when it returns, which is now the
        // close: the event it was working on is ended here, or what its End does (a drag's drop) would never happen.
        if (const EventPtr replaced = std::exchange(currentEvent, std::move(last))) {
            replaced->End();
            SetBusy(replaced->code, false);
        }
    }
    return true;
}

bool AcceptState::CanEnterBody() const
{
    return depth == 0 && resumePoint && !IsBadCodePtr(reinterpret_cast<FARPROC>(const_cast<void*>(resumePoint)));
}

bool AcceptState::NotBusy(EventCode code) const
{
    return !(busyMask & BusyBit(code));
}

void AcceptState::SetBusy(EventCode code, bool busy)
{
    busyMask = busy ? busyMask | BusyBit(code) : busyMask & ~BusyBit(code);
}

int AcceptState::RunBody(EventPtr event)
{
    const EventCode code = event->code;
    currentEvent = std::move(event);
    Mor$clearerror();
    currentEvent->Begin();
    SetBusy(code, true);
    ++depth;

    // A body that is left for good takes its level with it, so nothing here needs a guard.
    WindowLockStub2();
    Mor$LOCKTHREAD();
    const int result = EnterLoopBody(resumePoint, frame);
    Mor$UNLOCKTHREAD();
    WindowLockStub();

    --depth;
    SetBusy(code, false);
    currentEvent->End();
    if (result == Delivery::Break)
        Finish();
    return result;
}

int AcceptState::RunHandlers(EventPtr& event, HandlerList& handlers)
{
    const EventCode code = event->code;
    const unsigned level = entered;
    const auto errors = KeepingErrorState();
    std::swap(currentEvent, event);
    SetBusy(code, true);
    ++depth;

    const Finally restore{[&] {
        if (entered != level)
            return;
        --depth;
        SetBusy(code, false);
        std::swap(currentEvent, event);
    }};
    return handlers.Run(*currentEvent);
}
