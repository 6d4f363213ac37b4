#include "foundation/system/system_settings.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/import_diversion.h"
#include "support/language_threads.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/errors.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>

#include <array>
#include <atomic>
#include <cstdlib>

namespace {

// Registers a program whose every way of ending leaves a trace.
void RegisterProgram()
{
    (new CompiledModule{{{.priority = 1, .processTerm = [] { Trace("module "); }}}})->RegisterAsProgram();
    THREAD$SetShutdown(CurrentThreadRecord(), [] { Trace("shutdown "); });
    StdAtExit([] { Trace("older "); });
    StdAtExit([] { Trace("newer "); });
}

// What the EXE's start-up code does.
void RunProgram(Procedure mainProcedure)
{
    RegisterProgram();
    const int exitCode = __sysstart(mainProcedure);
    Trace("returned ");
    RTLExit(exitCode);
    ExitProcess(exitCode);
}

// A main procedure that starts the given one and then keeps busy, or waits for messages, for ever.
template <Procedure started, bool waits>
void StartAndStay()
{
    Mor$RESUME(Mor$START(started, 0));
    MSG message;
    for (volatile bool forEver = true; forEver;) {
        if (waits)
            GetMessageA(&message, nullptr, 0, 0);
    }
}

void CloseDown()
{
    RTLCloseDown(4);
}

void Exit()
{
    RTLExit(5);
    Trace("went on ");
}

void ExitJump()
{
    RTLExitJump(6);
    Trace("went on ");
}

void ReturnWithAThreadPending()
{
    THREAD$SetExitCode(3);
    Mor$START([] { Trace("thread "); }, 0);
}

void ReturnWhileAThreadClosesDown()
{
    EndIfHung();
    THREAD$SetExitCode(4);
    Mor$START(CloseDown, 0);
}

// The close-down's wait for a started thread answers what that thread sends, and the program code that answers it
// starts another thread, which waits for its start as the main thread's child. It was never let start, and the wait
// for it lasted until the program ended itself past twice the bound against a hang ("hung", 99).
HWND startingWindow = nullptr;

LRESULT CALLBACK StartWhenAsked(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProcA(window, message, wParam, lParam);
    Mor$START([] { Trace("child "); }, 0);
    return 0;
}

void ReturnWhileAStartedThreadAsksForAnother()
{
    EndIfHung();
    THREAD$SetExitCode(3);
    WNDCLASSA type{};
    type.lpfnWndProc = StartWhenAsked;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "Starter";
    RegisterClassA(&type);
    startingWindow =
        CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    // Answered only once the main thread has returned and waits for this thread.
    Mor$RESUME(Mor$START(
        [] {
            Trace("thread ");
            SendMessageA(startingWindow, WM_APP, 0, 0);
        },
        0));
}

// A thread that the program made itself, and that has used the library, runs on for ever: the close-down that follows
// the return waits only for the threads that the language started.
HANDLE programThreadAttached = nullptr;

DWORD WINAPI AttachAndStay(void*)
{
    AttachThreadToMorvane(false);
    SetEvent(programThreadAttached);
    Sleep(INFINITE);
    return 0;
}

void ReturnWhileAThreadOfTheProgramRuns()
{
    programThreadAttached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, AttachAndStay, nullptr, 0, nullptr));
    // A bound against a hang only.
    WaitForSingleObject(programThreadAttached, hangBound);
    THREAD$SetExitCode(8);
}

void FatalError()
{
    systemSettings.SetHook(Hook::FatalError, reinterpret_cast<void*>(+[](int) { Trace("hook "); }));
    RunTimeError(Error::WindowNotOpen);
}

void NeedTooMuchStack()
{
    __a_chkstk(1000);
    Trace("fits ");
    __a_chkstk(0xFFFFFFFF);
}

// The program's thread lock as its hooks take it, free of any limit of its own, held by the main thread from the
// start. The main thread tells when it is about to wait for it.
struct ProgramLock {
    static inline HANDLE mutex;
    static inline HANDLE mainWaits;
    static inline HANDLE startedHoldsIt;
    // Another thread is about to wait for the lock.
    static inline HANDLE otherWaits;
    static inline DWORD mainThread;

    static void Install()
    {
        mutex = CreateMutexA(nullptr, TRUE, nullptr);
        mainWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        startedHoldsIt = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        otherWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        mainThread = GetCurrentThreadId();
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] {
                                   SetEvent(GetCurrentThreadId() == mainThread ? mainWaits : otherWaits);
                                   WaitForSingleObject(mutex, INFINITE);
                               }));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { ReleaseMutex(mutex); }));
    }
};

// The main thread's body returns holding the thread lock while a thread that it started is still to take that lock: one
// that the main thread's end lets begin its body, or one that waits in the hook already. The close-down waits for that
// thread to end, and lets the lock go meanwhile. It once kept the lock and waited for ever, until the child ended
// itself past twice the bound against a hang ("hung", 99).
template <bool resumed>
void ReturnWhileAStartedThreadNeedsTheLock()
{
    EndIfHung();
    ProgramLock::Install();
    THREAD$SetExitCode(3);
    const int started = Mor$START([] { Trace("thread "); }, 0);
    if (!resumed)
        return;
    Mor$RESUME(started);
    WaitForSingleObject(ProgramLock::otherWaits, INFINITE);
}

// A started thread that holds the thread lock ends the program while the main thread waits for that lock in the hook.
template <Procedure end>
void EndHoldingTheLockWhileTheMainThreadWaitsForIt()
{
    EndIfHung();
    ProgramLock::Install();
    Mor$UNLOCKTHREAD(); // as the main thread's event loop lets it go
    Mor$RESUME(Mor$START(
        [] {
            SetEvent(ProgramLock::startedHoldsIt);
            WaitForSingleObject(ProgramLock::mainWaits, INFINITE);
            end();
        },
        0));
    WaitForSingleObject(ProgramLock::startedHoldsIt, INFINITE);
    Mor$LOCKTHREAD();
    for (MSG message; GetMessageA(&message, nullptr, 0, 0);) {
    }
}

// The system's wait that answers messages, as the library calls it, made endless for the main thread once its body has
// returned, as a wait with no limit is once it has written its report; it tells as it begins.
struct EndlessCloseDownWait {
    static inline decltype(&MsgWaitForMultipleObjectsEx) system;
    static inline DWORD mainThread;
    static inline std::atomic<bool> returned = false;
    static inline HANDLE begun;

    static DWORD WINAPI StandIn(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags)
    {
        if (returned && GetCurrentThreadId() == mainThread) {
            milliseconds = INFINITE;
            SetEvent(begun);
        }
        return system(count, handles, milliseconds, wakeMask, flags);
    }

    static void Install()
    {
        system = reinterpret_cast<decltype(system)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        mainThread = GetCurrentThreadId();
        begun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Kept to the process's end.
        if (!system || !(new LibraryImportDiversion{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                                    reinterpret_cast<void*>(&StandIn)})
                            ->Diverted())
            Trace("not diverted ");
    }
};

// The main thread's body returns and its close-down waits, without end, for a started thread, which then ends the
// program: it halts the main thread in that wait, which the halt ends at once. Without the halt's wake the main thread
// stayed in the system's wait, the started thread waited for its stop, and the program ended itself past twice the
// bound against a hang ("hung", 99).
template <Procedure end>
void ReturnWhileAStartedThreadEndsTheProgram()
{
    EndIfHung();
    EndlessCloseDownWait::Install();
    THREAD$SetExitCode(3);
    Mor$RESUME(Mor$START(
        [] {
            WaitForSingleObject(EndlessCloseDownWait::begun, INFINITE);
            end();
        },
        0));
    EndlessCloseDownWait::returned = true;
}

TEST(CloseDown, EveryPathGivesItsExitCodeAndRunsEachProcedureOnce)
{
    const struct {
        Procedure main;
        int exitCode;
        const char* trace;
    } cases[] = {
        {ReturnWithAThreadPending, 3, "thread shutdown returned newer older module "},
        {ReturnWhileAStartedThreadAsksForAnother, 3, "thread child shutdown returned newer older module "},
        {CloseDown, 4, "shutdown newer older module returned "},
        {ReturnWhileAThreadOfTheProgramRuns, 8, "shutdown returned newer older module "},
        {Exit, 5, "newer older module "},
        {ExitJump, 6, "shutdown newer older "},
        {Standard$HALT, 255, ""},
        {FatalError, 2, "hook shutdown newer older "},
        {NeedTooMuchStack, 401, "fits newer older module "},
        {StartAndStay<CloseDown, true>, 4, "shutdown newer older module returned "},
        {StartAndStay<Exit, false>, 5, "newer older module "},
        {StartAndStay<ExitJump, true>, 6, "shutdown newer older "},
        {EndHoldingTheLockWhileTheMainThreadWaitsForIt<Exit>, 5, "newer older module "},
        {EndHoldingTheLockWhileTheMainThreadWaitsForIt<ExitJump>, 6, "shutdown newer older "},
        {EndHoldingTheLockWhileTheMainThreadWaitsForIt<CloseDown>, 4, "shutdown newer older module returned "},
    };
    for (const auto& [main, exitCode, trace] : cases)
        EXPECT_CHILD(RunProgram(main), exitCode, trace);
}

TEST(CloseDown, TheMainThreadLetsTheThreadLockGoToTheThreadsItWaitsForAsItEnds)
{
    const struct {
        Procedure main;
        const char* name;
    } cases[] = {
        {ReturnWhileAStartedThreadNeedsTheLock<false>, "a thread that the end lets begin"},
        {ReturnWhileAStartedThreadNeedsTheLock<true>, "a thread that waits for the lock"},
    };
    for (const auto& [main, name] : cases) {
        SCOPED_TRACE(name);
        EXPECT_CHILD(RunProgram(main), 3, "thread shutdown returned newer older module ");
    }
}

TEST(CloseDown, AStartedThreadThatEndsTheProgramEndsTheMainThreadsWaitForItAtOnce)
{
    const struct {
        Procedure main;
        int exitCode;
        const char* trace;
    } cases[] = {
        {ReturnWhileAStartedThreadEndsTheProgram<CloseDown>, 4, "shutdown newer older module returned "},
        {ReturnWhileAStartedThreadEndsTheProgram<Exit>, 5, "newer older module "},
        {ReturnWhileAStartedThreadEndsTheProgram<ExitJump>, 6, "shutdown newer older "},
        {ReturnWhileAStartedThreadEndsTheProgram<FatalError>, 2, "hook shutdown newer older "},
    };
    for (const auto& [main, exitCode, trace] : cases)
        EXPECT_CHILD(RunProgram(main), exitCode, trace);
}

TEST(CloseDown, AThreadThatTheMainOneWaitsForMayCloseDown)
{
    EXPECT_EXIT(RunProgram(ReturnWhileAThreadClosesDown), testing::ExitedWithCode(4), "shutdown .*older module ");
}

TEST(CloseDown, OutsideAProtectedFrameRunsOnceAndReturns)
{
    const auto closeTwice = [] {
        RegisterProgram();
        RTLCloseDown(1);
        RTLCloseDown(2);
        RTLExit(3);
        TestThread{[] {
            AttachThreadToMorvane(false);
            Trace(std::to_string(Mor$ERRORCODE()));
        }};
        RTLExitJump(7);
    };
    EXPECT_CHILD(closeTwice(), 7, "shutdown newer older module 99");
}

// An exit jump made on another thread stops the main thread wherever it is, here making and freeing blocks of the C
// run-time's heap without end, and the main thread then runs the exit procedures, which have another thread allocate
// there. Stopped inside the heap, the main thread would keep the heap's lock held, and that thread would wait for it
// for ever: the stop takes the heap before it stops the thread, so the thread is outside it.
void AllocateUntilStopped()
{
    std::array<void*, 64> made{};
    RepeatUntilAnExitJumpStopsIt(6, [&made](int round) {
        for (std::size_t index = 0; index < made.size(); ++index)
            made[index] = std::malloc(16 + (round + index * 37) % 2048);
        for (void* block : made)
            std::free(block);
    });
}

TEST(CloseDown, AnExitJumpFromAnotherThreadStopsTheMainThreadOutsideTheHeap)
{
    const auto program = [] {
        EndIfHung();
        (new CompiledModule{{}})->RegisterAsProgram();
        StdAtExit([] {
            const TestThread other{[] {
                for (int round = 0; round < 10000; ++round)
                    std::free(std::malloc(64 + round % 1024));
            }};
            Trace(other.EndsWithin(hangBound) ? "allocated " : "the other thread waits ");
        });
        ExitProcess(__sysstart(AllocateUntilStopped));
    };
    EXPECT_CHILD(program(), 6, "allocated ");
}

} // namespace
