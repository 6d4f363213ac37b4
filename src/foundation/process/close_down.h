// What the rest of the library may ask about the close-down.
#pragma once

#include "foundation/errors/unwinding.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/threads/counted_event.h"

#include <morvane/close_down.h>

#include <windows.h>

// True once a fatal exit or a halt has begun. The other threads run on until the process ends: a lock is still taken
// then (see OtherThreadsKilled).
bool IsClosing();

// True on the thread that runs the exit procedures of an exit jump or of the standard library's exit, once it runs
// them: the process ends, killing its other threads, as soon as they are over. Not so for the close-down that lets the
// process go on, which has waited for the started threads' end already, nor for a halt, which runs none.
bool RunsEndingExitProcedures();

// True once a close-down that ends the process has begun: a fatal exit or a halt (IsClosing), or the exit procedures
// of an exit jump or of the standard library's exit. The objects that the program frees from then on are kept until
// the process ends, so that a thread that waits for another to let one go may still read it once it has.
bool KeepsObjectsToTheEnd();

// True for the thread that handed such a close-down over to the main thread (an exit jump or an exit made on a thread
// of its own): it waits for the process's end, answering only what other threads send it, and takes no posted message
// any more.
bool AwaitsTheEndOfTheProcess(DWORD threadId);

// True for that thread from the hand-over's start, once it is sure never to go back into the program (it has a
// record of its own to make the hand-over under its reports): a close of the application asked for in one of them
// closes the report's body, and the hand-over goes on. False again should the main thread not be stopped after all,
// and the thread then close down itself.
bool HasHandedTheCloseDownOver(DWORD threadId);

// That thread's wait for the process's end, for a report of its that has no body to abandon: it never comes back.
[[noreturn]] void AwaitTheHandedCloseDown();

// For that thread while its stop of the main thread is still to be made, further down its stack, when the program's
// code that it runs there closes the application, which never goes back to what it ran: the stop is made here
// instead, and the thread waits for the process's end. Should the main thread not be stopped, nobody is left to
// carry the close-down out, and the process ends here with the stored code; so too, at once, for a thread that holds
// the loader's lock, which the main thread's end would wait for. Never comes back.
[[noreturn]] void AwaitTheHandOverBelow();

// Keeps the process from ending while that thread shows the dialog of one of its reports, for as long as it lives:
// the main thread, having carried out the close-down that was handed to it, ends the process only once the dialog has
// been answered. False, and nothing kept, once that end has begun: the dialog must not be shown then.
class HandedCloseDownDialog {
public:
    HandedCloseDownDialog();
    HandedCloseDownDialog(const HandedCloseDownDialog&) = delete;
    ~HandedCloseDownDialog();

    explicit operator bool() const { return kept; }

private:
    bool kept = false;
};

// True once the process ends, which has killed its other threads wherever they were, one of them perhaps holding a
// lock of the library's: only from then on may a lock over the library's shared data be passed by. Never before, not
// even once a close-down has begun (IsClosing): an exit jump's exit procedures and a halt's last steps run while the
// other threads still make, use and drop what those locks guard.
bool OtherThreadsKilled();

// For a thread that asked for the end of the process while a close-down that ends it is at work on another thread (an
// exit jump's, an exit's, or its hand-over to the main thread): it waits for that end, answering only what other
// threads send it, and never comes back. No close-down waits for it. The thread that runs that close-down's exit
// procedures, and one that holds the loader's lock, which the end takes, end the process at once with the code
// instead.
[[noreturn]] void AwaitTheCloseDownAtWork(int exitCode);

// A use of the event that the next take-back of a request handed over by a thread with no record of its own sets:
// that hand-over never ends the process, and the requests that came back for it while it was at work are to be made
// again. Each take-back puts a fresh event in its place, which stays set until it is closed, as its last use goes.
// The use is taken before such a request and held over the wait for it, so that the take-back that sets it cannot
// close it under the wait. Let go as its scope is left, by a halt's unwinding too, which runs no destructor. It must be
// a local variable, or a member of one.
class TakeBackWakeUse {
public:
    TakeBackWakeUse();
    TakeBackWakeUse(const TakeBackWakeUse&) = delete;
    TakeBackWakeUse& operator=(const TakeBackWakeUse&) = delete;

    // Null when the library could not make it.
    HANDLE Event() const;

private:
    struct LetGo {
        CountedEvent* event;
        void operator()() const
        {
            if (event)
                event->LetGo();
        }
    };

    // Taken, and its letting go made ready, in one stretch that no stop may cut.
    explicit TakeBackWakeUse(const StopProofStretch&) : event_{Take()}, letGo_{LetGo{event_}} {}
    static CountedEvent* Take();

    CountedEvent* const event_;
    const Finally<LetGo> letGo_;
};

// As AwaitTheCloseDownAtWork, but comes back once `takeBackWake` (TakeBackWakeUse, taken before the request that came
// back) is set, for the caller to ask again. Null waits as AwaitTheCloseDownAtWork does, and never comes back.
void AwaitTheCloseDownAtWorkOrItsTakeBack(int exitCode, HANDLE takeBackWake);

// RTLExitJump, which, on a thread other than the main one, leaves itself to a hand-over that may still be taken back
// when `leftToAHandOver`: that hand-over then goes on with it rather than take its request back. Not so for a caller
// that waits for the close-down at work or its take-back itself once the exit jump comes back (Close Application).
void ExitJump(int exitCode, bool leftToAHandOver);

int StoredExitCode();

// Closes the help that the program left open; the help module installs it, and Wsl$CloseDown calls it.
inline void (*closeShownHelp)() = nullptr;
