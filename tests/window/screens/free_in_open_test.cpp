// A free that another thread asks for while the window's thread opens the window, and the open's hand-over of it to the
// new window once the open is done.
#include "foundation/system/system_settings.h"
#include "support/call_hold.h"
#include "support/language_threads.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/refused_windows.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace {

using namespace decl;

HANDLE opened, locked, inTheWait, released;
std::atomic<reportscreen*> own = nullptr;

// Opens the window itself, as a program's open hook may, and then waits until the free has been asked for and the
// window list is taken.
void OpenItself(reportscreen* window)
{
    systemSettings.SetHook(Hook::OpenWindow, nullptr);
    Mor$OPENwindow(window);
    SetEvent(opened);
    WaitForSingleObject(locked, hangBound);
}

// A window open on this thread, and the description of the one that another thread opens in its open hook
// (OpenItself), with the events by which the two meet.
struct OpenInTheHook {
    OpenInTheHook()
    {
        opened = openedEvent.get();
        locked = lockedEvent.get();
        inTheWait = inTheWaitEvent.get();
        own = nullptr;
        Play({});
    }

    const Opened window{Window("Main", At(0, 0, 100, 50))};
    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> openedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> lockedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> inTheWaitEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

// Another thread frees the window while its open runs the program's open hook, which opens the window: the open hands
// the free to the new window once the hook is done, after a wait for the window list that answers what other threads
// send. The program's code run in that wait closes the window, as a close that it answers would: the free is then the
// close's to carry out, and nothing is posted to whatever the window's handle names after the wait, no window at all.
TEST(FreeInOpen, AFreeHandedOverByTheOpenGoesOnlyToTheWindowAsItWasOpened)
{
    const OpenInTheHook open;
    const Owned<HANDLE> releasedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    released = releasedEvent.get();
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{"MsgWaitForMultipleObjectsEx", [] {
                                                                                     SetEvent(inTheWait);
                                                                                     WaitForSingleObject(released,
                                                                                                         hangBound);
                                                                                     Mor$CLOSEwindow(own.load());
                                                                                 }};
    ASSERT_TRUE(wait.Diverted());
    wait.Arm(0);
    std::atomic<DWORD> ownThread = 0;
    std::atomic<HWND> openedHwnd = nullptr;
    std::atomic<bool> strayFree = false;
    std::atomic<bool> closed = false;
    {
        const Hooked onOpen{Hook::OpenWindow, &OpenItself};
        Started worker{[&] {
            ownThread = GetCurrentThreadId();
            own = open.description.Declare();
            Mor$OPENwindow(own.load());
            MSG stray;
            strayFree = PeekMessageA(&stray, reinterpret_cast<HWND>(-1), QUERY_CLOSE, QUERY_CLOSE, PM_REMOVE) != FALSE;
            closed = openedHwnd.load() && !IsWindow(openedHwnd.load());
        }};
        ASSERT_TRUE(Eventually([&] { return own.load() != nullptr; }));
        ASSERT_EQ(WaitForSingleObject(opened, hangBound), WAIT_OBJECT_0) << "no open within the bound";
        openedHwnd = own.load()->hwnd;
        Mor$freewindow(own.load());
        {
            const std::scoped_lock held{WindowListMutex()};
            wait.Arm(ownThread);
            SetEvent(locked);
            // Bounded against a hang: an open that hands nothing over after the hook fails the test.
            EXPECT_EQ(WaitForSingleObject(inTheWait, hangBound), WAIT_OBJECT_0) << "the open did not wait for the list";
        }
        SetEvent(released);
    }
    EXPECT_TRUE(closed.load()) << "the window stayed open";
    EXPECT_FALSE(strayFree.load()) << "the free was posted once the window had closed, to no window";
}

// A free that another thread asks for before the window has its handle is only marked on the object, and the open
// that succeeds hands it over. The program's code that answers what other threads send in the hand-over's wait for the
// window list unwinds out of it: the free is handed over all the same, once the window's thread takes its messages
// again, and the window closes.
TEST(FreeInOpen, AFreeAskedInAnOpenIsHandedOverWhenTheHandOversWaitIsUnwound)
{
    constexpr int programFault = 0x0F3C;
    const OpenInTheHook open;
    const RaiseInWait wait{programFault, inTheWait};
    ASSERT_TRUE(wait.Diverted());
    std::atomic<DWORD> ownThread = 0;
    std::atomic<HWND> openedHwnd = nullptr;
    std::atomic<int> raised = 0;
    std::atomic<bool> closed = false;
    {
        const Hooked onOpen{Hook::OpenWindow, &OpenItself};
        Started worker{[&] {
            ownThread = GetCurrentThreadId();
            own = open.description.Declare();
            raised = RaisedLong([&] { Mor$OPENwindow(own.load()); }).value_or(0);
            // Bounded against a hang: a free that nothing hands over leaves the window open, and fails the test.
            closed = Eventually([&] {
                MSG taken;
                while (PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&taken);
                return openedHwnd.load() && !IsWindow(openedHwnd.load());
            });
        }};
        ASSERT_TRUE(Eventually([&] { return own.load() != nullptr; }));
        ASSERT_EQ(WaitForSingleObject(opened, hangBound), WAIT_OBJECT_0) << "no open within the bound";
        {
            const std::scoped_lock held{WindowListMutex()};
            openedHwnd = own.load()->hwnd;
            // As another thread's free marks it when it finds the window without its handle yet, posting nothing.
            own.load()->letGo = reportscreen::LetGo::FreeAsked;
            wait.Arm(ownThread);
            SetEvent(locked);
            EXPECT_EQ(WaitForSingleObject(inTheWait, hangBound), WAIT_OBJECT_0) << "the open did not wait for the list";
        }
    }
    EXPECT_EQ(raised.load(), programFault) << "the program's code did not unwind the open";
    EXPECT_TRUE(closed.load()) << "the free asked in the open was lost: the window stayed open";
}

} // namespace
