// Handing a CLOSE or a free of another thread's window to that thread, and the claim on an ended thread's windows.
#pragma once

#include "foundation/errors/unwinding.h"
#include "window/screens/window_lifetime.h"

class WindowState;
struct EndedThreadCloser;

// The claim on the close of an ended thread's windows (WindowState::endedThreadCloser), taken by HandToOwnThread
// under WindowListMutex and given up as the CLOSE or free that took it returns or unwinds, whether its close hook
// closed the window, left it open, or the close failed, once the closes left to it are carried out
// (CarryOutLeftCloses). Given up in an unwinding of those too, then without the lock, which would answer sent
// messages there: the caller's wait reads it as it stands. A claim whose holder has ended, killed inside its close,
// is taken over. A local variable.
class EndedThreadClaim {
public:
    EndedThreadClaim() : giveUp{GiveUp{this}} {}
    EndedThreadClaim(const EndedThreadClaim&) = delete;
    EndedThreadClaim& operator=(const EndedThreadClaim&) = delete;

    // Under WindowListMutex: true when the caller may close the windows of the ended thread (the claim is its own,
    // taken now or by an outer CLOSE or free of the same thread, or taken over from a holder that has ended), false
    // when another thread holds it; that thread is then `holder`.
    bool Take(WindowState& state, const EndedThreadCloser*& holder);

private:
    // Where the claim was taken by this CLOSE or free, as it returns or is unwound: carries out the CLOSEs and frees
    // of the same thread's windows that other threads left to it meanwhile, and gives the claim up in the hold of
    // WindowListMutex that finds none left. Ones still listed where one of those closes is unwound, or whose holder
    // is killed, are carried out by the next CLOSE or free that takes the claim.
    void CarryOutLeftCloses();

    struct GiveUp {
        void operator()() const;
        EndedThreadClaim* claim;
    };

    // Gives the claim up as it stands, without the lock.
    void Release();

    // The state of a thread that has ended, whose record (and so its state) is never let go.
    WindowState* claimed = nullptr;
    Finally<GiveUp> giveUp;
};

// True when the CLOSE or free of the window is handed to another thread, or left to it, and so over for the caller.
bool HandToOwnThread(reportscreen* window, CloseRequest request, EndedThreadClaim& claim);

// Tells the exit procedures' wait that the request sent with the ticket has been answered.
void StoreAnsweredTicket(unsigned ticket);

// A system wait that tells WindowsMayHaveGone as the thread ends, so that a wait for windows that a killed thread
// would have let go ends with it; null where it could not be made. StopWatchingThreadEnd takes it away, waiting for a
// callback under way, and takes null too.
HANDLE WatchThreadEnd(HANDLE thread);
void StopWatchingThreadEnd(HANDLE watch);
