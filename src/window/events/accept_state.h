// The innermost ACCEPT level of a window, linked to the levels that enclose it.
#pragma once

#include <morvane/event_record.h>

class HandlerList;
struct LoopFrame;

class AcceptState {
public:
    // Begins a level. Without a frame of its own it borrows the body of the running level, if there is one.
    void Enter(const void* body, LoopFrame* loop);
    // Ends the level and resumes the enclosing one, and tells whether there is one. A close event stays current there.
    bool Leave();

    bool IsRunning() const { return resumePoint != nullptr; }
    // Whether some level has still to end, even one that will deliver nothing more.
    bool IsActive() const { return entered || depth != 0; }
    // Ends the loop after the present event.
    void Finish() { resumePoint = nullptr; }

    bool CanEnterBody() const;
    // Timer, Sized and Moved are never delivered while one of their kind is being handled.
    bool NotBusy(EventCode code) const;

    // The event becomes the current one, and stays so until the next.
    int RunBody(EventPtr event);
    // The event is current only while the handlers run.
    int RunHandlers(EventPtr& event, HandlerList& handlers);
    void ReleaseEvent() { currentEvent.reset(); }

    std::unique_ptr<AcceptState> outer;
    LoopFrame* frame = nullptr;
    const void* resumePoint = nullptr;
    EventPtr currentEvent;
    int depth = 0;        // non-zero while the body or the handlers run
    unsigned entered = 0; // tells this level from every other of the window; 0 when there is none

private:
    void SetBusy(EventCode code, bool busy);

    unsigned busyMask = 0;
};
