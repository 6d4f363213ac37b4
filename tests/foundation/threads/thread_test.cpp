/*
 * Drives the runtime's thread calls on real threads and checks numbering, parameters, hooks,
 * suspension, idle timers and cleanup. A thread made by a START call waits until its creator
 * resumes it or itself ends, so a test can arrange state between the two steps. Procedures are
 * lambdas without captures, so they report through statics and globals, which the fixture clears
 * after each test. Since threads end in their own time, the tests poll with a limit before they
 * compare results.
 */
#include "foundation/process/shared_block.h"
#include "foundation/system/system_settings.h"
#include "support/compiled_module.h"
#include "support/heap_blocks.h"
#include "support/language_threads.h"
#include "support/program_thread_lock.h"
#include "support/system_message_box.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/errors.h>

#include <gtest/gtest.h>

namespace {

// Has no lock of its own, so a test compares it once Ends has seen the writing threads go.
std::string happened;
std::atomic<bool> mayEnd;

bool Ends(int threadNumber)
{
    return Eventually([=] { return !Exists(threadNumber); });
}

SharedBlock& Block()
{
    // The owner mark points 12 bytes into the shared block, so stepping back 12 gives its start.
    // The offset must follow any change to the layout before that field.
    const auto* identification = static_cast<const char*>(CurrentThreadRecord()->ownerMark);
    return *reinterpret_cast<SharedBlock*>(const_cast<char*>(identification) - 12);
}

class Threads : public testing::Test {
protected:
    // Runs after a failed assertion too. Of the settings only the hooks are reset here; a test
    // that changes another one, or the shared block, puts it back itself.
    ~Threads() override
    {
        systemSettings.hooks = {};
        happened.clear();
        mayEnd = false;
    }
};

TEST_F(Threads, StartOnResumeWithTheirOwnParametersVariablesAndErrorState)
{
    static ModuleWithThreadData<int>* module;
    ModuleWithThreadData<int> loaded;
    // The pointer refers to a local object, so the thread must have ended before the test returns.
    module = &loaded;
    module->Template() = 7;
    module->Load();
    module->Own() = 8;
    Mor$seterror(35);

    const StackMark mark;
    char borrowed[] = "first";
    Mor$PushCString(borrowed);
    Push("second");
    const auto procedure = [] {
        // Parameters come off last first: "second", "first", then thread number 2, the template's
        // 7 rather than the creator's 8, and error 0 rather than 35, which makes "secondfirst270".
        happened = Pop();
        happened += Pop() + std::to_string(Mor$THREAD()) + std::to_string(module->Own()++);
        happened += std::to_string(Mor$ERRORCODE());
        Mor$seterror(2);
    };
    ASSERT_EQ(Mor$START2(procedure, 0), 2);
    EXPECT_TRUE(mark.Reached());
    // Changed after the start but before the thread runs: the expected "first" shows that the text
    // was copied by then.
    borrowed[0] = 'X';

    // Only its creator releases it. A pause, since no event shows that the thread does not run.
    TestThread{[] { Mor$RESUME(2); }};
    EXPECT_FALSE(Eventually([] { return !happened.empty(); }, 100));
    Mor$RESUME(2);
    ASSERT_TRUE(Ends(2));
    EXPECT_EQ(happened, "secondfirst270");
    EXPECT_EQ(module->Own(), 8);
    EXPECT_EQ(Mor$ERRORCODE(), 35);
}

TEST_F(Threads, AreNotMadeWhileThreadingIsOffOrTheSystemIsModal)
{
    const StackMark mark;
    const auto procedure = [] { happened += Pop() + std::to_string(Mor$THREAD()); };
    // With threading off, the procedure runs at once on the caller, hence thread number 1 in
    // "direct1", and the start returns 0.
    systemSettings.singleThreaded = true;
    Push("direct");
    EXPECT_EQ(Mor$START1(procedure, 0), 0);
    systemSettings.singleThreaded = false;

    // In the modal state the procedure does not run at all, yet its three parameters must still
    // leave the stack.
    Block().modal = true;
    Push("a", "b", "c");
    EXPECT_EQ(Mor$START3(procedure, 0), 0);
    Block().modal = false;
    EXPECT_EQ(happened, "direct1");
    EXPECT_TRUE(mark.Reached());
}

TEST_F(Threads, TakeTheLowestFreeNumberAcrossPages)
{
    const auto start = [] { return Mor$START([] {}, 0); };
    for (int number = 2; number <= 35; ++number)
        ASSERT_EQ(start(), number);
    // Freed in the order 35, 2, 17 but expected back as 2, 17, 35, so the lowest number wins, not
    // the one freed first or last.
    for (const int number : {35, 2, 17}) {
        Mor$RESUME(number);
        ASSERT_TRUE(Ends(number));
    }
    for (const int number : {2, 17, 35})
        EXPECT_EQ(start(), number);

    // The three threads just started were never resumed; releasing them lets them end, leaving the
    // main thread alone and no page.
    ReleasePendingThreads(CurrentThreadRecord());
    EXPECT_TRUE(Eventually([] { return Block().threadCount == 1 && !Block().firstPage; }));
}

TEST_F(Threads, RunBetweenTheLockHooksAndReleaseTheirChildrenAtTheEnd)
{
    systemSettings.SetHook(Hook::ThreadLocked, reinterpret_cast<void*>(+[] { return 5; }));
    // The hook's 5 is not returned until the lock and unlock hooks are set as well.
    EXPECT_EQ(Mor$THREADLOCKED(), 0);
    systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { happened += "["; }));
    systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { happened += "]"; }));
    EXPECT_EQ(Mor$THREADLOCKED(), 5);
    Mor$LOCKTHREAD();
    Mor$UNLOCKTHREAD();
    Mor$LOCKTHREAD_NCT();
    Mor$UNLOCKTHREAD_NCT();
    Wsl$LOCKTHREAD();
    EXPECT_EQ(Wsl$UNLOCKTHREAD(), 0);
    EXPECT_EQ(happened, "[][][]");
    happened.clear();

    static std::atomic<int> oleTerminations;
    oleTerminations = 0;
    Wsl$OleTermHook = [] { ++oleTerminations; };
    Mor$RESUME(Mor$START([] { happened += std::to_string(Mor$START([] { happened += "child"; }, 0)); }, 0));
    // The order matters: number 3 does not exist until thread 2 has started it, so waiting for 3
    // first could succeed too early.
    ASSERT_TRUE(Ends(2) && Ends(3));
    Wsl$OleTermHook = nullptr;
    EXPECT_EQ(happened, "[3][child]");
    EXPECT_EQ(oleTerminations, 2);
}

TEST_F(Threads, CanBeSuspendedUnlessMainOrAttached)
{
    static std::atomic<int> progress;
    const int number = Mor$START([] { Eventually([] { return ++progress && mayEnd; }); }, 0);
    Mor$RESUME(number);
    ASSERT_TRUE(Eventually([] { return progress > 0; }));
    EXPECT_EQ(Mor$SUSPEND(number, false), 1);
    // Set while the thread is suspended, so it would end within the pause if it still ran.
    mayEnd = true;
    // A pause, since no event shows that a suspended thread does not go on.
    EXPECT_FALSE(Eventually([=] { return !Exists(number); }, 100));
    Mor$RESUME(number);
    ASSERT_TRUE(Ends(number));

    const auto refusal = [](int thread, bool quiet) {
        return SystemMessageBoxes([=] { EXPECT_EQ(Mor$SUSPEND(thread, quiet), 0); });
    };
    // The thread has ended by now: its number is refused without a box, even when not quiet.
    EXPECT_EQ(refusal(number, false), "");
    EXPECT_EQ(refusal(1, true), "");
    EXPECT_EQ(refusal(1, false), "SUSPEND Fault: Thread can't be suspended to avoid lockup");
    TestThread{[&] {
        EXPECT_EQ(Mor$THREAD(), 0);
        AttachThreadToMorvane(false);
        EXPECT_EQ(refusal(Mor$THREAD(), false), "SUSPEND Fault: External thread can't be suspended");
    }};
    EXPECT_FALSE(Exists(2));
}

// A refusal's box waits for messages as any other box, and is owned by the refused thread's window, which the system
// disables by a message to that thread: it lets the program's thread lock go meanwhile, so that a thread waiting for
// the lock, as the owner's thread may be, has its turn. A quiet refusal shows nothing and leaves the lock alone.
TEST_F(Threads, ARefusalLetsTheProgramsThreadLockGoWhileItsBoxIsShown)
{
    for (const bool quiet : {true, false}) {
        ProgramThreadLock lock;
        if (!quiet)
            lock.StartContender();
        const std::string shown = SystemMessageBoxes([=] { EXPECT_EQ(Mor$SUSPEND(1, quiet), 0); });
        EXPECT_EQ(shown, quiet ? "" : "SUSPEND Fault: Thread can't be suspended to avoid lockup");
        EXPECT_EQ(lock.Trace(), quiet ? "" : "unlock;other;lock;") << "quiet " << quiet;
    }
}

TEST_F(Threads, TheIdleProcedureHasATimerWhileItIsSet)
{
    THREAD* main = CurrentThreadRecord();
    const Procedure idle = [] { happened += "idle"; };
    EXPECT_EQ(THREAD$SetIdleTimer(main, idle, 0), nullptr);
    MSG message;
    EXPECT_TRUE(Eventually([&] { return PeekMessageA(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); }));
    EXPECT_EQ(RunIdleProcedure(main), 1);

    EXPECT_EQ(THREAD$SetIdleTimer(main, nullptr, 0), idle);
    // The timer message carries the timer's identifier in wParam; the call fails because clearing
    // the procedure has already removed the timer.
    EXPECT_FALSE(KillTimer(nullptr, message.wParam));
    EXPECT_EQ(RunIdleProcedure(main), 0);
    EXPECT_EQ(happened, "idle");
}

int OpenHandles()
{
    int handles = 0;
    DWORD flags;
    // Handle values are multiples of four, so this probes each possible one below 4096.
    for (std::uintptr_t value = 4; value < 4096; value += 4)
        handles += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags);
    return handles;
}

TEST_F(Threads, AThousandLeaveNothingBehind)
{
    static std::atomic<HANDLE> running;
    const auto runThreads = [](int count) {
        const auto procedure = [] {
            Mor$seterror(35);
            Mor$pusherrcodes();
            // The thread hands out a handle to itself, so that the test can wait for its real end,
            // when its resources are released.
            running = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
        };
        while (count-- > 0) {
            // The procedure never pops this parameter and leaves its pushed error codes, so the
            // thread's end must free both.
            Push(std::string(100, 'x'));
            Mor$RESUME(Mor$START1(procedure, 0));
            ASSERT_TRUE(Eventually([] { return running != nullptr; }));
            const Owned<HANDLE> thread{running.exchange(nullptr)};
            WaitForSingleObject(thread.get(), INFINITE);
        }
    };
    // A few runs first, so that whatever is allocated once and kept does not count as a leak.
    runThreads(3);
    const int handles = OpenHandles();
    const int blocks = HeapBlocks();
    runThreads(1000);
    EXPECT_EQ(HeapBlocks(), blocks);
    EXPECT_EQ(OpenHandles(), handles);
}

} // namespace
