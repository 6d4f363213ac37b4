// The frame's DESTROY of a field that MDI windows on other threads copy: what it waits for, and that it never waits
// for a thread that waits for it.
#include "window/frame/frame_support.h"

#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/window/properties.h"

#include "foundation/support/owned.h"
#include "foundation/threads/ranked_lock.h"
#include "window/activation/window_state.h"
#include "window/attachments/window_toolbar.h"
#include "window/screens/window_module.h"

#include <morvane/child_list.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using namespace decl;

std::atomic<bool> mergeWakeSeen = false;

LRESULT CALLBACK SeeMergeWake(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == QUERY_MERGE)
        mergeWakeSeen = true;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The frame's DESTROY wakes an MDI window's thread while that copies the frame's fields, which puts the DESTROY off
// until its copy ends; the thread then waits for the numbering of fields, which the frame holds through its DESTROY,
// as a program does that opens an MDI window and creates controls on it before ACCEPT. The thread applies the
// DESTROY in that wait, and both go on.
TEST(FrameFieldCopies, ADestroyPutOffByACopyIsAppliedWhileTheThreadWaitsForTheFieldNumbering)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(0, 0, 150, 80))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    mergeWakeSeen = false;
    std::atomic<bool> inCopy = false, numbersTaken = false;
    child.RunOnThread([&] {
        const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, SeeMergeWake, nullptr, GetCurrentThreadId());
        {
            const CopyingFrameFields copying;
            inCopy = true;
            WaitServingSentMessages([] { return mergeWakeSeen.load(); });
        }
        UnhookWindowsHookEx(hook);
        const Locked held{FieldNumbersLock()};
        numbersTaken = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return inCopy.load(); }));
    const HangWatch watch{"the frame's DESTROY and the MDI thread's wait for the field numbering wait for each other"};
    Mor$DESTROY(10, 0);
    EXPECT_TRUE(PumpUntil([&] { return numbersTaken.load(); }));
    EXPECT_EQ(ScreenOf(frame).toolbar->Controls().count(), 0u);
}

// The frame's DESTROY holds the numbering of fields across its wait for the MDI windows' threads, which lets the
// program's thread lock go and takes it back before the numbering is let go. An MDI window's thread that takes the
// thread lock meanwhile and numbers a field of its own (CREATE) or walks a range (DESTROY) waits for the numbering,
// answering the frame's DESTROY there; it must let the thread lock go as it waits, or neither goes on.
TEST(FrameFieldCopies, TheFramesDestroyAndAThreadThatWaitsForTheFieldNumberingHoldingTheThreadLockBothGoOn)
{
    struct Row {
        const char* what;
        void (*numbers)();
    };
    const Row rows[] = {
        {"CREATE", [] { EXPECT_NE(Mor$CREATE(0, static_cast<int>(ObjectType::Button), 0, 0), 0); }},
        {"DESTROY", [] { Mor$DESTROY(999, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{FrameWithANewButton(), Mor$paopen};
        Play({});
        MdiThread child{Window("Child", At(0, 0, 150, 80))};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        const TimedThreadLock programLock;
        TimedThreadLock::ResetCounts();
        std::atomic<bool> inAction = false, mayLock = false, childDone = false, aboutToLock = false;
        child.RunOnThread([&] {
            // Held here, the thread's loop delivers no event until this ends, so none of its takes of the thread lock
            // for an event's code comes before this one's: a thread that is in the lock's hook from here on is there
            // for this take.
            inAction = true;
            WaitServingSentMessages([&] { return mayLock.load(); });
            aboutToLock = true;
            Mor$LOCKTHREAD();
            row.numbers();
            Mor$UNLOCKTHREAD();
            childDone = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return inAction.load(); }));
        Mor$LOCKTHREAD();
        mayLock = true;
        // The child's thread waits for the thread lock, which the frame's DESTROY lets go as it waits for that thread.
        ASSERT_TRUE(PumpUntil([&] { return aboutToLock && TimedThreadLock::waiting.load() == 1; }));
        Mor$DESTROY(10, 0);
        Mor$UNLOCKTHREAD();
        // Past the bound at which a thread gives up waiting for the thread lock, which ends a hang.
        EXPECT_TRUE(PumpUntil([&] { return childDone.load(); }, 3 * hangBound));
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "a thread gave up waiting for the program's thread lock";
        EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
        EXPECT_EQ(ScreenOf(frame).toolbar->Controls().count(), 0u);
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}

// A thread that copies a list of its own window (as a CLONE of its own GROUP does) copies nothing of the frame's:
// the frame's DESTROY, which that thread applies in its wait, does not wait for the copy to end.
TEST(FrameFieldCopies, TheFramesDestroyDoesNotWaitForAThreadCopyingAListOfItsOwnWindow)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread own{
        Window("Own", At(60, 60, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    WindowToolbar* ownBar = own.Window()->toolbar;
    ASSERT_NE(ownBar, ScreenOf(frame).toolbar);

    std::atomic<bool> inCopy = false, letGo = false, copyEnded = false;
    own.RunOnThread([&] {
        {
            const CopyingFrameFields copying{ownBar->Controls()};
            inCopy = true;
            WaitServingSentMessages([&] { return letGo.load(); });
        }
        copyEnded = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return inCopy.load(); }));
    Mor$DESTROY(10, 0);
    EXPECT_FALSE(copyEnded) << "the frame waited for the thread's copy of its own list";
    letGo = true;
    EXPECT_TRUE(PumpUntil([&] { return copyEnded.load(); }));
    EXPECT_EQ(ScreenOf(frame).toolbar->Controls().count(), 0u);
}

constexpr int programFault = 0x0F3B;
std::atomic<DWORD> raisingThread = 0;
std::atomic<bool> destroyRaised = false;

// The system's destroying of a window, which sends it WM_DESTROY: the program's code that answers that raises, once, on
// the armed thread. Wine would swallow what a window procedure raises while the system calls it back, so the stand-in
// raises where that code would have run.
BOOL WINAPI RaisingDestroyOnThread(HWND window)
{
    static const auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyWindow")));
    const BOOL answer = destroy(window);
    DWORD self = GetCurrentThreadId();
    if (raisingThread.compare_exchange_strong(self, 0)) {
        destroyRaised = true;
        RaiseLong(programFault);
    }
    return answer;
}

// An MDI window of another thread applies the frame's DESTROY of button 10 to its copy of the button on its own
// toolbar, and the program's code that answers the copy's WM_DESTROY unwinds the thread out of that. The copy was off
// the thread's list already and never marked as applied, so the frame's DESTROY waited for it for good, holding the
// numbering of fields that every CREATE and DESTROY takes. Should it wait past the bound against a hang, the window
// is closed, which ends the wait, and the test fails.
TEST(FrameFieldCopies, TheFramesDestroyEndsWhenTheProgramsCodeUnwindsAThreadOutOfItsApplying)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    MdiThread own{
        Window("Own", At(60, 60, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14))))};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    ASSERT_NE(own.Window()->toolbar, ScreenOf(frame).toolbar);
    const LibraryImportDiversion diversion{"user32.dll", "DestroyWindow",
                                           reinterpret_cast<void*>(&RaisingDestroyOnThread)};
    ASSERT_TRUE(diversion.Diverted());

    destroyRaised = false;
    std::atomic<bool> waiting = false, destroyed = false;
    own.RunOnThread([&] {
        raisingThread = GetCurrentThreadId();
        // Caught here, unless the system swallows it where it called the window back with the frame's wake.
        RaisedLong([&] {
            waiting = true;
            WaitServingSentMessages([&] { return destroyRaised || destroyed; });
        });
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return waiting.load(); }));
    const Owned<HANDLE> returned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> stuck = false;
    std::thread watch{[&] {
        if (WaitForSingleObject(returned.get(), hangBound) == WAIT_OBJECT_0)
            return;
        stuck = true;
        SendNotifyMessageA(own.Hwnd(), QUERY_QUIT, 0, 0);
    }};
    Mor$DESTROY(10, 0);
    SetEvent(returned.get());
    watch.join();
    destroyed = true;
    raisingThread = 0;
    EXPECT_TRUE(destroyRaised.load()) << "the thread did not destroy its copy of the button";
    EXPECT_FALSE(stuck.load()) << "the frame's DESTROY waited for a copy whose applying had unwound";
    EXPECT_EQ(ScreenOf(frame).toolbar->Controls().count(), 0u);
}

// The same unwinding, at the first of two MDI windows on one thread: the second, which the applying had not come to,
// shares the frame's toolbar and so holds the frame's own button in its table, which the DESTROY takes out. The copy
// was dropped as the applying unwound, and the frame then deleted the button, which that window still held.
TEST(FrameFieldCopies, AnApplyingThatTheProgramsCodeUnwindsGoesOnAtTheThreadsWindowsItHadNotComeTo)
{
    const Opened frame{FrameWithANewButton(), Mor$paopen};
    Play({});
    const Description shared{Window("Shared", At(0, 0, 150, 80))};
    std::atomic<reportscreen*> second = nullptr;
    // Opened first, the shared window is below the other on their thread, and comes second in its walk.
    MdiThread own{
        Window("Own", At(60, 60, 150, 80), ToolBar(At(0, 0, 100, 20), Button("Print", Feq(20), At(60, 2, 40, 14)))),
        [&] {
            reportscreen* window = shared.Declare(Mor$pmopen);
            Mor$OPENwindow(window);
            second = window;
        }};
    ASSERT_TRUE(PumpUntil([&] { return own.Settled(); }));
    ASSERT_NE(second.load(), nullptr);
    ASSERT_NE(own.Window()->toolbar, ScreenOf(frame).toolbar);
    bool sharesBar = false, holdsBefore = false;
    ASSERT_TRUE(own.RunAndWait([&] {
        const screen* window = static_cast<screen*>(second.load());
        sharesBar = window->toolbar == ScreenOf(frame).toolbar;
        holdsBefore = window->GetFieldData(10) != nullptr;
    }));
    ASSERT_TRUE(sharesBar);
    ASSERT_TRUE(holdsBefore);
    const LibraryImportDiversion diversion{"user32.dll", "DestroyWindow",
                                           reinterpret_cast<void*>(&RaisingDestroyOnThread)};
    ASSERT_TRUE(diversion.Diverted());

    destroyRaised = false;
    std::atomic<bool> waiting = false;
    own.RunOnThread([&] {
        raisingThread = GetCurrentThreadId();
        RaisedLong([&] {
            waiting = true;
            WaitServingSentMessages([&] { return destroyRaised.load(); });
        });
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return waiting.load(); }));
    {
        const HangWatch watch{"the frame's DESTROY waited for a thread whose applying had unwound"};
        Mor$DESTROY(10, 0);
    }
    raisingThread = 0;
    EXPECT_TRUE(destroyRaised.load()) << "the thread did not destroy its copy of the button";
    bool holdsAfter = true;
    ASSERT_TRUE(own.RunAndWait([&] {
        holdsAfter = static_cast<screen*>(second.load())->GetFieldData(10) != nullptr;
        Mor$freewindow(second.load());
    }));
    EXPECT_FALSE(holdsAfter) << "the window the applying had not come to still holds the frame's button";
    EXPECT_EQ(ScreenOf(frame).toolbar->Controls().count(), 0u);
}

} // namespace
