// The pin that an OPEN takes on the object of a closed window, noted as the open's until the window is its thread's or
// the open ends, and what the program's code that unwinds the open's end leaves of it.
#include "foundation/system/system_settings.h"
#include "support/call_hold.h"
#include "support/language_threads.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/refused_windows.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"

#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

using namespace decl;

constexpr int programFault = 0x0F3D;
constexpr int hookFault = 0x0F3E;

HANDLE inTheHook, locked, inTheWait;
std::atomic<bool> hookRaises = false;

// A program's open hook that opens nothing, and leaves the open once the window list is taken, by returning or by a
// raise of its own.
void OpenNothing(reportscreen*)
{
    SetEvent(inTheHook);
    WaitForSingleObject(locked, hangBound);
    if (hookRaises)
        RaiseLong(hookFault);
}

// The open's end, where the pin and its note go, waits for the window list, which another thread holds, and the
// program's code that answers what other threads send in that wait unwinds out of it: after an open that ended as its
// hook returned, and after one that the hook's own raise unwinds, so that the wait is made in that unwinding. Either
// way the note and the pin go with the open: none is left to stand for an open that has ended, to which a later free
// from another thread would be handed, and lost, leaving the object for good.
TEST(OpeningPin, GoesWithItsNoteWhenTheProgramUnwindsTheOpensEndOutOfItsWait)
{
    for (const bool raisingHook : {false, true}) {
        SCOPED_TRACE(raisingHook ? "the hook raises" : "the hook returns");
        const Opened window{Window("Main", At(0, 0, 100, 50))};
        const Description description{Window("Worker", At(150, 0, 100, 50))};
        const Owned<HANDLE> inTheHookEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> lockedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> inTheWaitEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        inTheHook = inTheHookEvent.get();
        locked = lockedEvent.get();
        hookRaises = raisingHook;
        inTheWait = inTheWaitEvent.get();
        const RaiseInWait wait{programFault, inTheWait};
        ASSERT_TRUE(wait.Diverted());
        std::atomic<DWORD> ownThread = 0;
        std::atomic<reportscreen*> own = nullptr;
        std::atomic<int> raised = 0;
        {
            const Hooked onOpen{Hook::OpenWindow, &OpenNothing};
            Started worker{[&] {
                ownThread = GetCurrentThreadId();
                own = description.Declare();
                raised = RaisedLong([&] { Mor$OPENwindow(own.load()); }).value_or(0);
            }};
            ASSERT_EQ(WaitForSingleObject(inTheHook, hangBound), WAIT_OBJECT_0) << "no open hook within the bound";
            const std::scoped_lock held{WindowListMutex()};
            wait.Arm(ownThread);
            SetEvent(locked);
            // Bounded against a hang: an open whose end takes no list leaves the program's code nothing to unwind.
            EXPECT_EQ(WaitForSingleObject(inTheWait, hangBound), WAIT_OBJECT_0) << "the open's end did not wait";
        }
        EXPECT_EQ(raised.load(), programFault) << "the program's code did not unwind the open's end";
        {
            const std::scoped_lock held{WindowListMutex()};
            EXPECT_TRUE(own.load()->openingPins.empty()) << "the note of an open that has ended stayed";
            EXPECT_EQ(own.load()->pins.load(), 0) << "the open's pin stayed";
        }
        // Nobody else pins the object or opens the window: the free from another thread frees it at once.
        const FreeWatch watch{own.load()};
        ASSERT_TRUE(watch.Diverted());
        Mor$freewindow(own.load());
        EXPECT_TRUE(watch.Freed()) << "the free was handed to an open that had ended, and the object stayed";
    }
}

} // namespace
