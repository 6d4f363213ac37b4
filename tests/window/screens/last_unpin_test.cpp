// The last pin that a thread lets go on the object of a window that it has let go, and the free that another thread
// asked for meanwhile, which that pin carries out.
#include "support/call_hold.h"
#include "support/language_threads.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"

#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

using namespace decl;

constexpr int programFault = 0x0F41;

HANDLE reached, goOn, inTheWait;

// A thread closes its window and is held where the close paints what the window uncovered: the window is let go
// there, and the close's pin still keeps the object, so another thread's free only marks it. As the pin goes, the
// object is forgotten as every thread's target under the window list, which this thread holds, and the program's code
// that answers what is sent in that wait unwinds out of it. The object goes all the same: the mark was taken, and
// nobody else would free it.
TEST(LastUnpin, FreesTheObjectWhenTheProgramUnwindsItsWaitForTheWindowList)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> reachedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goOnEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> inTheWaitEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    reached = reachedEvent.get();
    goOn = goOnEvent.get();
    inTheWait = inTheWaitEvent.get();
    const CallHold<BOOL WINAPI(LPMSG, HWND, UINT, UINT, UINT)> paint{
        "PeekMessageA",
        [] {
            SetEvent(reached);
            WaitForSingleObject(goOn, hangBound);
        },
        [](LPMSG, HWND, UINT first, UINT, UINT) { return first == WM_PAINT; }};
    ASSERT_TRUE(paint.Diverted());
    paint.Arm(0);
    const RaiseInWait wait{programFault, inTheWait};
    ASSERT_TRUE(wait.Diverted());
    std::atomic<DWORD> ownThread = 0;
    std::atomic<reportscreen*> own = nullptr;
    std::atomic<int> raised = 0;
    std::optional<FreeWatch> watch;
    {
        Started worker{[&] {
            ownThread = GetCurrentThreadId();
            own = description.Declare();
            Mor$OPENwindow(own.load());
            paint.Arm(ownThread);
            raised = RaisedLong([&] { Mor$CLOSEwindow(own.load()); }).value_or(0);
        }};
        // Bounded against a hang: a close that paints nothing leaves no gap to free the object in.
        ASSERT_EQ(WaitForSingleObject(reached, hangBound), WAIT_OBJECT_0) << "the close did not paint";
        watch.emplace(own.load());
        ASSERT_TRUE(watch->Diverted());
        Mor$freewindow(own.load());
        EXPECT_FALSE(watch->Freed()) << "freed under the pin of the thread that closes it";
        const std::scoped_lock held{WindowListMutex()};
        wait.Arm(ownThread);
        SetEvent(goOn);
        // Bounded against a hang: a last unpin that takes no list leaves the program's code nothing to unwind.
        EXPECT_EQ(WaitForSingleObject(inTheWait, hangBound), WAIT_OBJECT_0) << "the last unpin did not wait";
    }
    EXPECT_EQ(raised.load(), programFault) << "the program's code did not unwind the last unpin";
    EXPECT_TRUE(watch->Freed()) << "the object whose free was asked for was never freed";
}

} // namespace
