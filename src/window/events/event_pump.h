// The message loop inside which every ACCEPT runs.
#pragma once

#include <morvane/event_record.h>

#include <windows.h>

struct LoopFrame;

// The event that Wsl$DoEvent has posted on each tick of its timer.
struct InjectedEvent {
    static constexpr UINT_PTR timerId = 2;

    EventCode code = 0;
    bool keepErrorState = false;
};

// Runs one ACCEPT level until it finishes or its window goes, and answers the result of the last delivery.
int EventPump(screen* window, const void* body, LoopFrame* frame, InjectedEvent injected = {});

// Delivers the events that wait, walks the fields for accept-all, and acts on a granted request to close.
int DispatchPendingEvents(screen* window);

// Offers an event to the registered handlers and then to the body. Run-time error 545 on a foreign thread.
int DeliverEvent(screen* window, EventPtr event);

// The loops of the thread that are run by the procedure with this frame or by those it has called.
int CountLevels(const void* procedureFrame);
// Ends that many loops, innermost first, and answers the frame of the last. Their pumps must not run on.
LoopFrame* LeaveLoops(int count);

// Has the fields follow their QUEUEs and, with `all`, in an AUTO window or for a STRING, their USE variables.
void RefreshUseVariables(screen* window, bool all);

// Asks the current window of every running thread for such a refresh, after program code has run.
void PostSetUseToActiveWindows();

// Shows and paints a window for ACCEPT or DISPLAY. The first time, it becomes modal to the window below.
void PrepareWindowForLoop(screen* window);
