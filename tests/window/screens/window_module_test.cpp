// The lock of the standard-action target: a mutex that nobody holds at the start, whose waits go on answering the
// messages sent meanwhile, and which holds nobody up once the window module has ended.
#include "support/child_process.h"
#include "support/program_thread_lock.h"
#include "support/test_thread.h"
#include "support/window/message_listener.h"
#include "window/activation/window_state.h"
#include "window/screens/window_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>

namespace {

TEST(StdActionLock, AWriterKeepsOthersWaitingWhileTheyAnswerItsMessages)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    bool answered = false;
    TestThread writer{[&] {
        HeldActionTarget target;
        SetEvent(held.get());
        // Answered only by a wait that serves sent messages.
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result) != 0;
        target.set(window.get());
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const HeldActionTarget target;
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(answered);
    EXPECT_EQ(target.get(), window.get());
}

// Its holders take nothing else and wait for no one, so a waiter keeps the program's thread lock: let go, it would be
// taken back in the program's hook, where the thread answers nothing.
TEST(StdActionLock, AWaiterKeepsTheProgramsThreadLock)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const ProgramThreadLock threadLock;
    ProgramThreadLock::AnswerHeld(true);
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread writer{[&] {
        HeldActionTarget target;
        SetEvent(held.get());
        // Answered once the test's thread waits for the lock.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result);
        target.set(window.get());
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const HeldActionTarget target;
    EXPECT_EQ(heard.heard.size(), 1u) << "the wait was over before the holder let go";
    EXPECT_EQ(threadLock.Trace(), "");
    EXPECT_EQ(target.get(), window.get());
}

// A thread that holds the window list and sends to a thread waiting for the list (a window handing the frame a change
// of its bar while the frame lists its children) is answered at once, not after its limit.
TEST(WindowListLock, AWaiterAnswersWhatTheHolderSends)
{
    const Owned<HWND> window{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
    const Listener heard{window.get(), WM_APP};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    bool answered = false;
    TestThread holder{[&] {
        const std::scoped_lock list{WindowListMutex()};
        SetEvent(held.get());
        // A bound against a hang only: a waiter that answers nothing leaves this to run out.
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(window.get(), WM_APP, 0, 0, SMTO_BLOCK, hangBound, &result) != 0;
    }};
    ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);

    const std::scoped_lock list{WindowListMutex()};
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(answered);
}

TEST(StdActionLock, AfterTheWindowModuleEndsNobodyWaitsForIt)
{
    EXPECT_CHILD(
        {
            StdActionLockClose();
            // Most likely under the number that the mutex had: a wait for that number would never end.
            const Owned<HANDLE> unsignalled{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
            const HWND written = GetDesktopWindow();
            TestThread writer{[=] { HeldActionTarget{}.set(written); }};
            const bool passed = writer.EndsWithin(hangBound);
            std::exit(passed && !StdActionLockHandle() && StdActionTarget() == written ? 0 : 1);
        },
        0, "");
}

} // namespace
