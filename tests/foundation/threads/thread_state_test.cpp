// The per-thread state that the layers of the library keep.
#include "foundation/errors/exception_report.h"
#include "foundation/os/heap_hold.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/process/library_init.h"
#include "foundation/process/shared_block.h"
#include "foundation/process/thread_data.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_table.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/child_process.h"
#include "support/handle_count.h"
#include "support/held_layout.h"
#include "support/import_diversion.h"
#include "own_stop.h"
#include "support/program_thread_lock.h"
#include "support/settled_threads.h"
#include "support/protected_call.h"
#include "support/system_message_box.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/diagnostics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <malloc.h>
#include <optional>
#include <utility>

namespace {

std::string happened;

struct Counter {
    ~Counter() { happened += "counter" + std::to_string(value) + " "; }

    int value = 0;
};

ThreadLocal<Counter> counter;

const LibraryInit init{{.priority = InitPriority::Default, .threadTerm = [] { happened += "terminated "; }}};

struct Transactions : ThreadService {
    static constexpr auto recordField = &THREAD::transactions;

    ~Transactions() override { happened += "deleted "; }
    void ThreadEnding() override { happened += "ending" + std::to_string(counter->value) + " "; }
    ThreadService* CopyFor(THREAD&) const override { return new Transactions; }
};

TEST(ThreadState, GoesInOrderWhenAnAttachedThreadEnds)
{
    counter->value = 1;
    happened.clear();
    TestThread{[] {
        EXPECT_EQ(counter.Find(), nullptr);
        counter->value += 2;
        const Transactions* own = &CurrentService<Transactions>();
        EXPECT_EQ(FindService<Transactions>(THREAD::Thread(1)), own);
    }};
    EXPECT_EQ(happened, "ending2 counter2 terminated deleted ");
    EXPECT_EQ(counter->value, 1);
    EXPECT_EQ(THREAD::Thread(1), nullptr);
}

TEST(ThreadState, IsInheritedByAStartedThreadAndGoesWithIt)
{
    CurrentService<Transactions>();
    happened.clear();
    Mor$RESUME(Mor$START([] { counter->value = 3; }, 0));
    ASSERT_TRUE(Eventually([] { return !THREAD::Thread(1); }));
    EXPECT_EQ(happened, "ending3 counter3 terminated deleted ");
}

struct BusyWindows : ThreadWindows {
    static constexpr auto recordField = &THREAD::windowState;

    void CloseWindows() override {}
    bool CanSuspend() override { return false; }
    bool HasTargetWindow() override { return true; }
    HWND FirstWindowHandle() override { return nullptr; }
};

TEST(ThreadState, AThreadWithWindowsRefusesSuspensionAndAnswersWhileItSleeps)
{
    static std::atomic<HWND> window;
    // Whether the thread answers while it sleeps is seen on that thread, where it answers.
    static std::atomic<bool> sleeping, answeredAsleep;
    static WNDPROC previous;
    sleeping = answeredAsleep = false;
    window = nullptr;
    const auto procedure = [] {
        CurrentService<BusyWindows>();
        const HWND own = CreateWindowA("STATIC", "text", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
            own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
                if (id == WM_GETTEXTLENGTH && InSendMessage())
                    answeredAsleep = sleeping.load();
                return CallWindowProcA(previous, hwnd, id, wParam, lParam);
            })));
        sleeping = true;
        window = own;
        // Short sleeps, one after another, until the test's message has been answered: however long the test's thread
        // takes to send it, it comes while the thread sleeps. Between them the thread takes no message. The bound only
        // ends a hang.
        for (const DWORD start = GetTickCount(); !answeredAsleep && GetTickCount() - start < hangBound;)
            THREAD$Sleep(CurrentThreadRecord(), 100);
        sleeping = false;
    };
    Mor$RESUME(Mor$START(procedure, 0));
    ASSERT_TRUE(Eventually([] { return window != nullptr; }));
    EXPECT_EQ(Mor$SUSPEND(2, true), 0);
    EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 4);
    EXPECT_TRUE(answeredAsleep) << "answered only once the sleep was over";
    EXPECT_TRUE(Eventually([] { return !THREAD::Thread(1); }));
}

// Windows that let a test act while SUSPEND tells them, between marking the thread and stopping it.
struct WindowsTold : ThreadWindows {
    static constexpr auto recordField = &THREAD::windowState;
    static inline std::function<void()> whileTold;
    // Runs as the thread ends, its record saying so.
    static inline std::function<void()> whileEnding;

    // Whether the windows are needed again once the thread is stopped, and whether their lock was held as they were
    // asked, by the thread that asked.
    static inline std::atomic<bool> neededAgain = false;
    static inline std::atomic<int> askedStopped = 0, askedUnderTheLock = 0;
    static inline RankedLock lock{LockRank::WindowList, "test windows"};

    void CloseWindows() override {}
    bool CanSuspend() override { return true; }
    void Suspended() override
    {
        if (whileTold)
            whileTold();
    }
    RankedLock* StopLock() override { return &lock; }
    bool MayStayStopped() override
    {
        ++askedStopped;
        askedUnderTheLock += lock.HeldHere();
        return !neededAgain;
    }
    void ThreadEnding() override
    {
        if (whileEnding)
            whileEnding();
    }
    bool HasTargetWindow() override { return false; }
    HWND FirstWindowHandle() override { return nullptr; }
};

class SuspendAndResume : public testing::Test {
protected:
    SuspendAndResume() { Start(); }

    ~SuspendAndResume() override
    {
        WindowsTold::whileTold = nullptr;
        WindowsTold::whileEnding = nullptr;
        WindowsTold::neededAgain = false;
        SetEvent(mayEnd.get());
        EXPECT_TRUE(Eventually([] { return !THREAD::Thread(number - 1); }));
    }

    // The thread that the test suspends and resumes, which ends when told.
    static void Start()
    {
        ready = false;
        ResetEvent(mayEnd.get());
        // The thread lives for as long as the test wants it, however long; only the wait for its end is bounded. Its
        // number is the one START gives: a thread that an earlier test failed to let go may hold the lowest.
        number = Mor$START(
            [] {
                CurrentService<WindowsTold>();
                ready = true;
                WaitForSingleObject(mayEnd.get(), INFINITE);
            },
            0);
        ASSERT_GT(number, 0);
        Mor$RESUME(number);
        EXPECT_TRUE(Eventually([] { return ready.load(); }));
    }

    // Whether the record says suspended, and how often the system has the thread stopped, ResumeThread's answer;
    // then the thread runs again and its record says so.
    static std::pair<bool, DWORD> RecordAndStops()
    {
        THREAD& thread = *THREAD::Thread(number - 1);
        const bool recorded = thread.state == ThreadState::Suspended;
        const DWORD stops = ResumeThread(thread.handle);
        for (DWORD more = 1; more < stops; ++more)
            ResumeThread(thread.handle);
        Mor$RESUME(number);
        EXPECT_EQ(thread.state, ThreadState::Running);
        return {recorded, stops};
    }

    static void ResumeFromAnotherThread()
    {
        TestThread{[] { Mor$RESUME(number); }};
    }

    static inline int number = 0;
    static inline std::atomic<bool> ready;
    static inline const Owned<HANDLE> mayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

TEST_F(SuspendAndResume, LeaveTheRecordSayingWhatTheThreadDoes)
{
    struct Row {
        const char* name;
        void (*calls)();
        bool recorded;
        DWORD stops;
    };
    const Row rows[] = {
        {"resumed while the windows are told",
         [] {
             WindowsTold::whileTold = ResumeFromAnotherThread;
             EXPECT_EQ(Mor$SUSPEND(number, true), 1);
         },
         false, 0},
        {"resumed before",
         [] {
             Mor$RESUME(number);
             EXPECT_EQ(Mor$SUSPEND(number, true), 1);
         },
         true, 1},
        {"suspended twice, resumed once",
         [] {
             Mor$SUSPEND(number, true);
             Mor$SUSPEND(number, true);
             Mor$RESUME(number);
         },
         true, 1},
        {"suspended, then resumed while a second SUSPEND tells the windows",
         [] {
             Mor$SUSPEND(number, true);
             WindowsTold::whileTold = ResumeFromAnotherThread;
             Mor$SUSPEND(number, true);
         },
         true, 1},
    };
    for (const Row& row : rows) {
        WindowsTold::whileTold = nullptr;
        row.calls();
        WindowsTold::whileTold = nullptr;
        EXPECT_EQ(RecordAndStops(), std::make_pair(row.recorded, row.stops)) << row.name;
    }
}

TEST_F(SuspendAndResume, FromTwoThreadsAtOnceLeaveTheRecordSayingWhatTheThreadDoes)
{
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    for (int round = 0; round < 300; ++round) {
        ResetEvent(go.get());
        {
            const HANDLE start = go.get();
            const TestThread suspending{[start] {
                WaitForSingleObject(start, hangBound);
                Mor$SUSPEND(number, true);
            }};
            const TestThread resuming{[start] {
                WaitForSingleObject(start, hangBound);
                Mor$RESUME(number);
            }};
            SetEvent(go.get());
        }
        const auto [recorded, stops] = RecordAndStops();
        ASSERT_LE(stops, 1u) << "round " << round;
        ASSERT_EQ(recorded, stops == 1) << "round " << round << ": the record says "
                                        << (recorded ? "suspended" : "running");
    }
}

// A thread that ends is not suspended, and its record keeps saying that it ends: RESUME would otherwise record it as
// running, and its window state could be made again as it goes.
TEST_F(SuspendAndResume, LeaveAThreadThatEndsRunningAndRecordedAsEnding)
{
    struct Row {
        const char* name;
        // Has the thread end and SUSPEND it, once it is ending or as it begins to end.
        int (*suspend)(HANDLE ending);
    };
    const Row rows[] = {
        {"ending",
         [](HANDLE ending) {
             SetEvent(mayEnd.get());
             EXPECT_EQ(WaitForSingleObject(ending, hangBound), WAIT_OBJECT_0) << "the thread did not begin to end";
             return Mor$SUSPEND(number, true);
         }},
        {"beginning to end while the windows are told",
         [](HANDLE ending) {
             static HANDLE told;
             told = ending;
             WindowsTold::whileTold = [] {
                 SetEvent(mayEnd.get());
                 EXPECT_EQ(WaitForSingleObject(told, hangBound), WAIT_OBJECT_0) << "the thread did not begin to end";
             };
             return Mor$SUSPEND(number, true);
         }},
    };
    bool first = true;
    for (const Row& row : rows) {
        if (!std::exchange(first, false))
            Start();
        static HANDLE ending, mayGo;
        const Owned<HANDLE> endingEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> mayGoEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        ending = endingEvent.get();
        mayGo = mayGoEvent.get();
        WindowsTold::whileEnding = [] {
            SetEvent(ending);
            WaitForSingleObject(mayGo, hangBound);
        };
        THREAD& thread = *THREAD::Thread(number - 1);
        EXPECT_EQ(row.suspend(ending), 0) << row.name;
        EXPECT_EQ(thread.state, ThreadState::Ending) << row.name;
        EXPECT_EQ(ResumeThread(thread.handle), 0u) << row.name << ": the thread was stopped";
        WindowsTold::whileTold = nullptr;
        SetEvent(mayGo);
        EXPECT_TRUE(Eventually([] { return !THREAD::Thread(number - 1); })) << row.name;
        WindowsTold::whileEnding = nullptr;
    }
}

// Windows that say when they go, on a thread whose own window answers, as it is sent to, whether its record says that
// it ends and whether they have gone. They go once the test lets them, answering what is sent to the thread until
// then, so that the thread's own use of its record is its last.
struct WindowsSeenGoing : WindowsTold {
    static inline std::atomic<bool> gone = false;
    static inline HANDLE mayGo = nullptr;

    ~WindowsSeenGoing() override
    {
        gone = true;
        for (const DWORD start = GetTickCount();
             MsgWaitForMultipleObjects(1, &mayGo, FALSE, hangBound, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1 &&
             GetTickCount() - start < hangBound;) {
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
};

enum Seen : LRESULT { NotEnding = 1, EndingWithWindows, EndingWindowsGone };

LRESULT CALLBACK AnswerWhatIsSeen(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProcA(window, message, wParam, lParam);
    if (CurrentThreadRecord()->state != ThreadState::Ending)
        return NotEnding;
    return WindowsSeenGoing::gone ? EndingWindowsGone : EndingWithWindows;
}

// A SUSPEND tells the windows of a thread that ends meanwhile: the thread's end waits for it to be done with them,
// answering what is sent to it, before it lets them go.
TEST(ThreadState, AThreadThatEndsKeepsItsWindowsUntilASuspendIsDoneWithThem)
{
    static std::atomic<HWND> window;
    static HANDLE mayEnd;
    static LRESULT seen;
    const Owned<HANDLE> mayEndEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> mayGoEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    mayEnd = mayEndEvent.get();
    WindowsSeenGoing::mayGo = mayGoEvent.get();
    window = nullptr;
    seen = 0;
    WindowsSeenGoing::gone = false;
    Mor$RESUME(Mor$START(
        [] {
            CurrentService<WindowsSeenGoing>();
            const HWND own = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetWindowLongPtrA(own, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AnswerWhatIsSeen));
            window = own;
            // Answers nothing until it ends.
            WaitForSingleObject(mayEnd, INFINITE);
        },
        0));
    ASSERT_TRUE(Eventually([] { return window != nullptr; }));
    // The thread answers only once it waits answering sent messages: asked again until it ends. A thread gone
    // answers 0.
    WindowsTold::whileTold = [] {
        SetEvent(mayEnd);
        do
            seen = SendMessageA(window, WM_APP, 0, 0);
        while (seen == NotEnding);
    };
    EXPECT_EQ(Mor$SUSPEND(2, true), 0);
    WindowsTold::whileTold = nullptr;
    SetEvent(WindowsSeenGoing::mayGo);
    EXPECT_EQ(seen, EndingWithWindows);
    EXPECT_TRUE(Eventually([] { return !THREAD::Thread(1); }));
    EXPECT_TRUE(WindowsSeenGoing::gone);
}

// A thread's body may end the thread itself, and with it the thread's own use of its record, and another thread may
// then let the record's last use go. What the thread runs after its body (the report around it, its end) reads its own
// record all the same: the record stays until the thread has done with it, and its place is given to no later thread
// meanwhile, whose record that end would otherwise end.
namespace ended_in_body {

HANDLE ended;
HANDLE mayReturn;

void EndTheThreadAndWait()
{
    THREAD* const own = ThreadSlot::Get();
    EndThread(*own);
    for (ModuleDescriptor* module : RegisteredModules())
        TerminateForThread(*module, *own);
    SetEvent(ended);
    WaitForSingleObject(mayReturn, hangBound);
}

} // namespace ended_in_body

TEST(ThreadState, AThreadWhoseBodyEndedItReadsOnlyItsOwnLiveRecordAfterItsBody)
{
    using namespace ended_in_body;
    const Owned<HANDLE> endedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> mayReturnEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> othersMayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ended = endedEvent.get();
    mayReturn = mayReturnEvent.get();
    const Finally letItReturn{[&] { SetEvent(mayReturn); }};
    // Each thread of the test's own is let go before it is waited for.
    const auto letOthersGo = [&] { SetEvent(othersMayEnd.get()); };
    // A record made before the thread's keeps their page, so that the place of the thread's record, once given back,
    // is the first free one.
    std::atomic<THREAD*> keeper = nullptr;
    const TestThread keeping{[&] {
        keeper = OwnRecord();
        WaitForSingleObject(othersMayEnd.get(), hangBound);
    }};
    const Finally keeperGoes{letOthersGo};
    ASSERT_TRUE(Eventually([&] { return keeper != nullptr; }));

    const int number = Mor$START(EndTheThreadAndWait, 0);
    THREAD* const held = UseThread(number - 1);
    ASSERT_NE(held, nullptr);
    const Owned<HANDLE> threadEnd = DuplicateOf(held->handle);
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(ended, hangBound), WAIT_OBJECT_0);
    // The body has let go every use it held: this one is the last but what the thread itself still runs.
    ThreadUnuse(held);

    std::atomic<THREAD*> later = nullptr;
    const TestThread coming{[&] {
        later = OwnRecord();
        WaitForSingleObject(othersMayEnd.get(), hangBound);
    }};
    const Finally laterGoes{letOthersGo};
    ASSERT_TRUE(Eventually([&] { return later != nullptr; }));
    EXPECT_NE(later.load(), held) << "a later thread was given the record of a thread that still runs";
    SetEvent(mayReturn);
    ASSERT_EQ(WaitForSingleObject(threadEnd.get(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(THREAD::Thread(later.load()->index), later.load());
    EXPECT_FALSE(later.load()->hasEnded) << "the ended thread ended the record of a later thread";
    EXPECT_NE(later.load()->state, ThreadState::Ending);
    EXPECT_EQ(THREAD::Thread(number - 1), nullptr) << "the ended thread's record stayed";
}

// The stop reads the thread's registers to know that the system has it standing still. Unread, it may still be on its
// way into a heap, which the stop lets go as it ends: so it is let run on, SUSPEND answers 0 and the record says that
// it runs.
namespace unread_registers {

std::atomic<DWORD> target;
decltype(&GetThreadContext) systemRead;

BOOL WINAPI ReadFailingForTheTarget(HANDLE thread, CONTEXT* context)
{
    if (GetThreadId(thread) == target) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return systemRead(thread, context);
}

// Finds the system's own read, which a diversion calls for the registers as they are.
bool FindSystemRead()
{
    systemRead = reinterpret_cast<decltype(&GetThreadContext)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadContext")));
    return systemRead != nullptr;
}

} // namespace unread_registers

TEST_F(SuspendAndResume, LeaveAThreadWhoseRegistersCannotBeReadRunning)
{
    using namespace unread_registers;
    ASSERT_TRUE(FindSystemRead());
    target = THREAD::Thread(number - 1)->id;
    {
        const LibraryImportDiversion unread{"kernel32.dll", "GetThreadContext",
                                            reinterpret_cast<void*>(&ReadFailingForTheTarget)};
        ASSERT_TRUE(unread.Diverted());
        EXPECT_EQ(Mor$SUSPEND(number, true), 0);
    }
    EXPECT_EQ(RecordAndStops(), std::make_pair(false, DWORD{0}));
}

// A thread stopped inside the system's own code, outside a system call, may hold a spin lock of the system's, such as
// the one over the list of threads that wait for a heap's lock, which the stop's letting go of the heaps would then
// spin for as long as the thread stayed stopped. So the stop lets it run and looks again; one that stays there is left
// running and the record says that it runs, and SUSPEND refuses it as any other: it answers 0, after the refusal's
// text unless it is told to be quiet. One that waits in a system call is stopped.
namespace system_code {

using namespace unread_registers;

std::atomic<int> readsInside;
// Found before the stop, which holds the heaps: looking a routine up takes the loader's lock.
DWORD insideTheSystem;

// The registers as read, but standing inside a routine of the system's that waits on an address, for the target's
// first `readsInside` reads.
BOOL WINAPI ReadStandingInTheSystem(HANDLE thread, CONTEXT* context)
{
    if (!systemRead(thread, context))
        return FALSE;
    if (GetThreadId(thread) == target && readsInside.fetch_sub(1) > 0)
        context->Eip = insideTheSystem;
    return TRUE;
}

// Finds the system's own read and the place inside the system's code where the stand-ins have the thread stand.
bool FindInsideTheSystem()
{
    const FARPROC waitOnAddress = GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlWaitOnAddress");
    insideTheSystem = reinterpret_cast<DWORD>(waitOnAddress) + 8;
    return FindSystemRead() && waitOnAddress;
}

} // namespace system_code

TEST_F(SuspendAndResume, StopAThreadOnlyOutsideTheSystemsOwnCode)
{
    using namespace system_code;
    ASSERT_TRUE(FindInsideTheSystem());
    constexpr char refusal[] = "SUSPEND Fault: Thread can't be suspended to avoid lockup";
    struct Row {
        const char* name;
        int readsInside;
        bool quiet;
        int answer;
        const char* shown;
        std::pair<bool, DWORD> recordAndStops;
    };
    const Row rows[] = {
        {"waiting in a system call", 0, false, 1, "", {true, 1}},
        {"inside the system's code for a few looks, then waiting in a system call", 3, false, 1, "", {true, 1}},
        {"staying inside the system's code, quiet", 1'000'000, true, 0, "", {false, 0}},
        // Refused as a thread whose windows another thread may need is refused.
        {"staying inside the system's code", 1'000'000, false, 0, refusal, {false, 0}},
    };
    target = THREAD::Thread(number - 1)->id;
    for (const Row& row : rows) {
        readsInside = row.readsInside;
        {
            const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                                reinterpret_cast<void*>(&ReadStandingInTheSystem)};
            ASSERT_TRUE(inside.Diverted());
            const std::string shown =
                SystemMessageBoxes([&] { EXPECT_EQ(Mor$SUSPEND(number, row.quiet), row.answer) << row.name; });
            EXPECT_EQ(shown, row.shown) << row.name;
        }
        EXPECT_EQ(RecordAndStops(), row.recordAndStops) << row.name;
    }
}

// While the stop lets a thread found inside the system's code run and tries again, it holds neither the heaps, nor
// the thread table, nor the text layout lock's turn from one try to the next: another thread can allocate, find a
// record (as a RESUME does) and lay text out meanwhile. Here the thread is found inside the system's code until another
// thread has done all three, which that thread begins once the stop has begun; held over all the tries, the three
// would wait until the stop gave up.
namespace tries_apart {

using namespace system_code;

HANDLE stopBegan = CreateEventA(nullptr, TRUE, FALSE, nullptr);
std::atomic<bool> othersDone = false;
decltype(&GetTextExtentPoint32A) measure = nullptr;

BOOL WINAPI ReadInsideUntilOthersAreDone(HANDLE thread, CONTEXT* context)
{
    if (!systemRead(thread, context))
        return FALSE;
    if (GetThreadId(thread) == target && !othersDone) {
        SetEvent(stopBegan);
        context->Eip = insideTheSystem;
    }
    return TRUE;
}

bool Prepare()
{
    othersDone = false;
    ResetEvent(stopBegan);
    return FindInsideTheSystem() && FindLockedLayoutFunction(measure, "GetTextExtentPoint32A");
}

// Once the stop has begun: allocates, finds a record and lays text out.
void DoTheOthersWork(HDC dc)
{
    if (WaitForSingleObject(stopBegan, hangBound) != WAIT_OBJECT_0)
        return;
    for (const HANDLE heap : {reinterpret_cast<HANDLE>(_get_heap_handle()), GetProcessHeap()}) {
        HeapLock(heap);
        HeapUnlock(heap);
    }
    {
        const auto locked = LockedThreadList();
    }
    SIZE size{};
    measure(dc, "text", 4, &size);
    othersDone = true;
}

// Runs the SUSPEND with the thread found inside the system's code until the other thread's work is done.
void WhileTheOtherWorks(const std::function<void()>& suspend)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    {
        const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                            reinterpret_cast<void*>(&ReadInsideUntilOthersAreDone)};
        ASSERT_TRUE(inside.Diverted());
        const TestThread other{[dc] { DoTheOthersWork(dc); }};
        suspend();
    }
    DeleteDC(dc);
    EXPECT_TRUE(othersDone) << "the other thread's work was not done";
}

// Runs the SUSPEND with the thread found inside the system's code until another thread has run `between`, which it
// begins once the stop has begun to try.
void WithBetweenTries(const std::function<void()>& between, const std::function<void()>& suspend)
{
    const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                        reinterpret_cast<void*>(&ReadInsideUntilOthersAreDone)};
    ASSERT_TRUE(inside.Diverted());
    const TestThread other{[&between] {
        if (WaitForSingleObject(stopBegan, hangBound) != WAIT_OBJECT_0)
            return;
        between();
        othersDone = true;
    }};
    suspend();
}

} // namespace tries_apart

TEST_F(SuspendAndResume, LetTheHeapsTheTableAndTheLayoutGoBetweenTries)
{
    using namespace tries_apart;
    ASSERT_TRUE(Prepare());
    target = THREAD::Thread(number - 1)->id;
    WhileTheOtherWorks([] { EXPECT_EQ(Mor$SUSPEND(number, true), 1) << "the stop gave up first"; });
    EXPECT_EQ(RecordAndStops(), std::make_pair(true, DWORD{1}));
}

// The mark stays from one try to the next, so what comes between two tries is taken as it is before the first: a
// RESUME takes the mark back, and SUSPEND answers 1 with the thread not stopped; a thread that begins to end is not
// stopped, SUSPEND answers 0 and the record keeps saying that it ends.
TEST_F(SuspendAndResume, TakeWhatComesBetweenTriesAsBeforeTheFirst)
{
    using namespace tries_apart;
    static HANDLE ending, mayGo;
    const Owned<HANDLE> endingEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> mayGoEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ending = endingEvent.get();
    mayGo = mayGoEvent.get();
    struct Row {
        const char* name;
        void (*between)(); // on another thread, once the stop has begun to try
        int answer;
    };
    const Row rows[] = {
        {"resumed", [] { Mor$RESUME(number); }, 1},
        {"beginning to end",
         [] {
             WindowsTold::whileEnding = [] {
                 SetEvent(ending);
                 WaitForSingleObject(mayGo, hangBound);
             };
             SetEvent(mayEnd.get());
             EXPECT_EQ(WaitForSingleObject(ending, hangBound), WAIT_OBJECT_0) << "the thread did not begin to end";
         },
         0},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Prepare());
        target = THREAD::Thread(number - 1)->id;
        WithBetweenTries(row.between, [&row] { EXPECT_EQ(Mor$SUSPEND(number, true), row.answer) << row.name; });
        EXPECT_TRUE(othersDone) << row.name << ": nothing came between the tries";
        THREAD& thread = *THREAD::Thread(number - 1);
        EXPECT_EQ(thread.state, row.answer ? ThreadState::Running : ThreadState::Ending) << row.name;
        EXPECT_EQ(ResumeThread(thread.handle), 0u) << row.name << ": the thread was stopped";
    }
    SetEvent(mayGo);
    EXPECT_TRUE(Eventually([] { return !THREAD::Thread(number - 1); }));
    WindowsTold::whileEnding = nullptr;
}

// The thread runs on between its windows' answer and the first try, and between tries, and may be given back meanwhile
// what its windows gave up for the stop (the focus, the activation). So each try that has the thread stopped asks its
// windows again, holding their lock from before the stop, and a thread whose windows are needed again runs on: SUSPEND
// refuses it as any thread whose windows another thread needs.
TEST_F(SuspendAndResume, AskTheWindowsAgainAtEachTryThatStopsTheThread)
{
    using namespace tries_apart;
    constexpr char refusal[] = "SUSPEND Fault: Thread can't be suspended to avoid lockup";
    struct Row {
        const char* name;
        bool asTold;       // needed again as the windows are told, before the first try
        bool betweenTries; // needed again between two tries, the first found inside the system's code
        int answer;
        const char* shown;
    };
    const Row rows[] = {
        {"not needed again", false, false, 1, ""},
        {"not needed again, tried twice", false, true, 1, ""},
        {"needed again before the first try", true, false, 0, refusal},
        {"needed again between tries", false, true, 0, refusal},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(Prepare());
        WindowsTold::neededAgain = false;
        WindowsTold::askedStopped = WindowsTold::askedUnderTheLock = 0;
        WindowsTold::whileTold = [&row] { WindowsTold::neededAgain = row.asTold; };
        target = THREAD::Thread(number - 1)->id;
        std::string shown;
        const auto suspend = [&] {
            shown = SystemMessageBoxes([&] { EXPECT_EQ(Mor$SUSPEND(number, false), row.answer) << row.name; });
        };
        if (row.betweenTries) {
            WithBetweenTries([&row] { WindowsTold::neededAgain = row.answer == 0; }, suspend);
            EXPECT_TRUE(othersDone) << row.name << ": nothing came between the tries";
        } else {
            suspend();
        }
        EXPECT_EQ(shown, row.shown) << row.name;
        EXPECT_EQ(WindowsTold::askedStopped, 1) << row.name;
        EXPECT_EQ(WindowsTold::askedUnderTheLock, 1) << row.name << ": asked without the windows' lock";
        EXPECT_EQ(RecordAndStops(), std::make_pair(row.answer == 1, DWORD(row.answer))) << row.name;
    }
}

// A thread that comes to have its windows as SUSPEND marks it has them asked under their lock too, from the next try
// on.
TEST_F(SuspendAndResume, AskWindowsThatCameAfterTheMarkUnderTheirLock)
{
    using namespace tries_apart;
    ASSERT_TRUE(Prepare());
    THREAD& thread = *THREAD::Thread(number - 1);
    target = thread.id;
    WindowsTold::askedStopped = WindowsTold::askedUnderTheLock = 0;
    ThreadService* const windows = std::exchange(thread.windowState, nullptr);
    WithBetweenTries([&thread, windows] { thread.windowState = windows; },
                     [] { EXPECT_EQ(Mor$SUSPEND(number, true), 1); });
    EXPECT_TRUE(othersDone) << "nothing came between the tries";
    EXPECT_EQ(WindowsTold::askedStopped, 1);
    EXPECT_EQ(WindowsTold::askedUnderTheLock, 1) << "asked without the windows' lock";
    EXPECT_EQ(RecordAndStops(), std::make_pair(true, DWORD{1}));
}

// A refusal's box is owned by the refused thread's window. The system would disable that window as the box comes up
// and enable it as it goes, each by a message sent to that thread, and another thread's SUSPEND may stop the thread
// just before the box comes up, or while it is shown: where the window is the thread's own top window, the box is
// owned by it all the same but keeps it enabled, waits on no thread, and keeps no SUSPEND of the thread from being
// judged as any other.
namespace refusal_owner {

struct OwnerWindows : ThreadWindows {
    static constexpr auto recordField = &THREAD::windowState;
    static inline std::atomic<HWND> window = nullptr;
    // Asked on the thread that SUSPENDs; null answers yes.
    static inline std::function<bool()> canSuspend;

    void CloseWindows() override {}
    bool CanSuspend() override { return canSuspend ? canSuspend() : true; }
    bool HasTargetWindow() override { return false; }
    HWND FirstWindowHandle() override { return window; }
};

const Owned<HANDLE> mayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
const Owned<HANDLE> mayAnswer{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

std::atomic<HWND> parent = nullptr;

// Waits for the condition, answering what other threads send to this one's windows meanwhile.
bool AnsweringUntil(const std::function<bool()>& condition)
{
    return Eventually([&condition] {
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
        return condition();
    });
}

// A thread with a window of its own, a child of `parent` when there is one, which answers nothing until told to
// (`mayAnswer`), and then answers what is sent to it until told to end: a message sent to its window before, stopped
// or not, waits until then.
//
// It waits outside the system's window functions first on purpose. Under Wine a thread that SuspendThread stops inside
// them (a message wait that takes the display's events or puts the windows' drawing on the screen) stays stopped
// holding the system's own locks there, which every other thread's message functions take: this thread's PeekMessage
// then never returns, so it never comes to the RESUME that would free the stopped thread. Nothing outside the system
// can tell whether a thread stopped at one of its calls holds such a lock, so the library cannot keep clear of it; a
// thread stopped in this wait holds none.
int StartOwner()
{
    OwnerWindows::window = nullptr;
    ResetEvent(mayEnd.get());
    ResetEvent(mayAnswer.get());
    const int number = Mor$START(
        [] {
            CurrentService<OwnerWindows>();
            const HWND own = CreateWindowA("STATIC", "owner", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPED, 0, 0, 50,
                                           50, parent, nullptr, nullptr, nullptr);
            OwnerWindows::window = own;
            WaitForSingleObject(mayAnswer.get(), INFINITE);
            const HANDLE end = mayEnd.get();
            while (MsgWaitForMultipleObjects(1, &end, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
                MSG message;
                while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageA(&message);
            }
            DestroyWindow(own);
        },
        0);
    Mor$RESUME(number);
    EXPECT_TRUE(AnsweringUntil([] { return OwnerWindows::window != nullptr; }));
    return number;
}

std::atomic<int> number = 0;
std::atomic<int> otherAnswer = -1;
std::atomic<DWORD> refuser = 0;

// Another thread's quiet SUSPEND of the owner's thread, which its windows do not refuse.
void SuspendFromAnotherThread()
{
    TestThread{[] { otherAnswer = Mor$SUSPEND(number, true); }};
}

std::atomic<bool> suspendAsTheBoxComesUp = false;
std::atomic<HWND> boxOwner = nullptr;

LRESULT CALLBACK AsTheBoxComesUp(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG) {
        boxOwner = GetWindow(message->hwnd, GW_OWNER);
        if (suspendAsTheBoxComesUp)
            SuspendFromAnotherThread();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace refusal_owner

// A box above a top window of another thread, as the frame is above an MDI window, waits on that thread alone: it stays
// owned, and so modal to that window, and another SUSPEND stops the refused thread while it is shown.
TEST(ThreadState, ARefusalsBoxWaitsForNoThreadThatAnotherSuspendStops)
{
    using namespace refusal_owner;
    struct Row {
        const char* name;
        bool inAnotherThreadsWindow; // the refused thread's window is a child of a window of this thread
        bool beforeTheBox;           // else while the box is shown
        int otherAnswer;
        enum { Window, Parent } owner;
    };
    const Row rows[] = {
        {"stopped as the refusal is decided", false, true, 1, Row::Window},
        {"to be stopped while the box is shown", false, false, 1, Row::Window},
        {"in another thread's window, stopped as the refusal is decided", true, true, 1, Row::Parent},
        {"in another thread's window, to be stopped while the box is shown", true, false, 1, Row::Parent},
    };
    for (const Row& row : rows) {
        const HWND top = row.inAnotherThreadsWindow ? CreateWindowA("STATIC", "top", WS_OVERLAPPED | WS_VISIBLE, 0, 0,
                                                                    100, 100, nullptr, nullptr, nullptr, nullptr)
                                                    : nullptr;
        parent = top;
        number = StartOwner();
        otherAnswer = -1;
        boxOwner = nullptr;
        suspendAsTheBoxComesUp = !row.beforeTheBox;
        OwnerWindows::canSuspend = [&row] {
            if (GetCurrentThreadId() != refuser)
                return true;
            if (row.beforeTheBox)
                SuspendFromAnotherThread();
            return false;
        };
        std::string shown;
        const TestThread refusing{[&] {
            refuser = GetCurrentThreadId();
            shown = SystemMessageBoxes([&] {
                const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AsTheBoxComesUp, nullptr, GetCurrentThreadId());
                EXPECT_EQ(Mor$SUSPEND(number, false), 0) << row.name;
                UnhookWindowsHookEx(hook);
            });
        }};
        // Answering what the box sends to the top window meanwhile.
        const bool ended = AnsweringUntil([&refusing] { return refusing.EndsWithin(0); });
        EXPECT_TRUE(ended) << row.name << ": the box waited for the stopped thread";
        // Told to answer, and let run once stopped, the owner's thread answers what a box that waits for it sent, and
        // the box goes on.
        SetEvent(mayAnswer.get());
        bool resumed = false;
        ASSERT_TRUE(AnsweringUntil([&] {
            if (!resumed && otherAnswer == 1) {
                Mor$RESUME(number);
                resumed = true;
            }
            return refusing.EndsWithin(0);
        })) << row.name;
        EXPECT_EQ(shown, "SUSPEND Fault: Thread can't be suspended to avoid lockup") << row.name;
        EXPECT_EQ(otherAnswer, row.otherAnswer) << row.name;
        const HWND owners[] = {OwnerWindows::window, top};
        EXPECT_EQ(boxOwner, owners[row.owner]) << row.name;
        EXPECT_TRUE(IsWindowEnabled(OwnerWindows::window)) << row.name << ": the box left its owner disabled";
        OwnerWindows::canSuspend = nullptr;
        SetEvent(mayEnd.get());
        EXPECT_TRUE(AnsweringUntil([] { return !THREAD::Thread(number - 1); })) << row.name;
        if (top)
            DestroyWindow(top);
    }
}

namespace own_refusal {

std::atomic<HWND> boxOwner = nullptr;
std::atomic<bool> enabledWhileShown = true;
std::atomic<bool> enabledAfter = false;
std::atomic<int> answer = -1;
std::string shown;

LRESULT CALLBACK AsTheBoxComesUp(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_INITDIALOG) {
        boxOwner = GetWindow(message->hwnd, GW_OWNER);
        enabledWhileShown = IsWindowEnabled(refusal_owner::OwnerWindows::window) != FALSE;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace own_refusal

// A thread refused its own SUSPEND shows the box itself, above its own window: the box is modal to that window, which
// it disables as it comes up and enables as it goes on the thread that shows it, asking no other thread anything.
TEST(ThreadState, ARefusalsBoxOnTheRefusedThreadItselfIsModalToItsWindow)
{
    using namespace own_refusal;
    using refusal_owner::AnsweringUntil;
    using refusal_owner::OwnerWindows;
    OwnerWindows::window = nullptr;
    const int started = Mor$START(
        [] {
            CurrentService<OwnerWindows>();
            const HWND own =
                CreateWindowA("STATIC", "owner", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
            OwnerWindows::window = own;
            OwnerWindows::canSuspend = [] { return false; };
            shown = SystemMessageBoxes([] {
                const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AsTheBoxComesUp, nullptr, GetCurrentThreadId());
                answer = Mor$SUSPEND(Mor$THREAD(), false);
                UnhookWindowsHookEx(hook);
            });
            enabledAfter = IsWindowEnabled(own) != FALSE;
            OwnerWindows::canSuspend = nullptr;
            DestroyWindow(own);
        },
        0);
    ASSERT_NE(started, 0);
    Mor$RESUME(started);
    ASSERT_TRUE(AnsweringUntil([started] { return !THREAD::Thread(started - 1); }));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(shown, "SUSPEND Fault: Thread can't be suspended to avoid lockup");
    EXPECT_NE(boxOwner, nullptr);
    EXPECT_FALSE(enabledWhileShown) << "the box was not modal to the thread's own window";
    EXPECT_TRUE(enabledAfter) << "the box left the thread's window disabled";
}

// The stopper of a thread that suspends itself tries the same way.
TEST(ThreadState, AThreadThatSuspendsItselfIsStoppedWithTheLocksLetGoBetweenTries)
{
    using namespace tries_apart;
    ASSERT_TRUE(Prepare());
    own_stop::Stop stop{false};
    ASSERT_TRUE(stop.Diverted());
    target = 0;
    int number = 0;
    WhileTheOtherWorks([&] {
        number = stop.StartSuspendingItself([] { target = GetCurrentThreadId(); });
        ASSERT_EQ(WaitForSingleObject(own_stop::stopping, hangBound), WAIT_OBJECT_0);
        // Given up on, the thread answers at once; stopped, it answers once it runs again.
        ASSERT_TRUE(Eventually([&] {
            return WaitForSingleObject(stop.Returned(), 0) == WAIT_OBJECT_0 ||
                   own_stop::SystemStops(THREAD::Thread(number - 1)->handle) == 1;
        }));
    });
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(stop.Returned(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(own_stop::Stop::answer, 1) << "the stopper gave up first";
    EXPECT_TRUE(Eventually([number] { return !THREAD::Thread(number - 1); }));
}

// A stop that gives up on a thread inside the system's code writes so to the log. Another thread may hold the log's
// lock meanwhile and wait, in the log's opening of its file, for a heap that the stop holds: were the line written
// before the heaps are let go, each would wait for the other for ever. Here the other thread's opening of the file
// waits for the process's heap once the stop is reading the registers, which it does holding the heaps.
namespace log_during_stop {

using namespace system_code;

HANDLE stopHoldsTheHeaps = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE lineInside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
std::atomic<DWORD> writer = 0;
decltype(&CreateFileA) systemOpen;

HANDLE WINAPI OpenWaitingForTheHeap(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                    DWORD disposition, DWORD flags, HANDLE model)
{
    if (GetCurrentThreadId() == writer) {
        SetEvent(lineInside);
        WaitForSingleObject(stopHoldsTheHeaps, hangBound);
        HeapLock(GetProcessHeap());
        HeapUnlock(GetProcessHeap());
    }
    return systemOpen(name, access, share, security, disposition, flags, model);
}

BOOL WINAPI ReadTellingOfTheHeaps(HANDLE thread, CONTEXT* context)
{
    SetEvent(stopHoldsTheHeaps);
    return ReadStandingInTheSystem(thread, context);
}

DWORD WINAPI WriteALine(void*)
{
    writer = GetCurrentThreadId();
    WslDebug$Diagnostic("Error: a line written while a thread is suspended\r\n");
    return 0;
}

void SuspendWhileALineIsWritten(int number)
{
    EndIfHung();
    systemOpen = reinterpret_cast<decltype(&CreateFileA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateFileA")));
    if (!systemOpen || !FindSystemRead())
        return Trace("the system's routines were not found");
    const FARPROC waitOnAddress = GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlWaitOnAddress");
    if (!waitOnAddress)
        return Trace("no routine of the system's to stand in");
    insideTheSystem = reinterpret_cast<DWORD>(waitOnAddress) + 8;
    target = THREAD::Thread(number - 1)->id;
    readsInside = 1'000'000;
    const LibraryImportDiversion open{"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&OpenWaitingForTheHeap)};
    const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                        reinterpret_cast<void*>(&ReadTellingOfTheHeaps)};
    if (!open.Diverted() || !inside.Diverted())
        return Trace("not diverted");
    const HANDLE line = CreateThread(nullptr, 0, WriteALine, nullptr, 0, nullptr);
    if (WaitForSingleObject(lineInside, hangBound) != WAIT_OBJECT_0)
        return Trace("the line was not written");
    Trace(Mor$SUSPEND(number, true) == 0 ? "SUSPEND answered 0; " : "SUSPEND answered 1; ");
    Trace(WaitForSingleObject(line, hangBound) == WAIT_OBJECT_0 ? "the line was written" : "the line was not written");
    TerminateProcess(GetCurrentProcess(), 0);
}

} // namespace log_during_stop

TEST_F(SuspendAndResume, GiveUpOnAThreadInsideTheSystemsCodeWhileAnotherThreadWritesToTheLog)
{
    using namespace log_during_stop;
    EXPECT_CHILD(SuspendWhileALineIsWritten(number), 0, "SUSPEND answered 0; the line was written");
}

// A thread that ends the process takes the loader's lock and the process block's lock, and then the heaps, which a
// SUSPEND holds while it stops a thread. Left stopped there, it would never end the process, and every other thread
// would wait at its next load of a module or allocation. The heaps, held here, keep it in its end while the SUSPEND is
// made: SUSPEND lets it run on and answers 0, and the process ends.
namespace process_end {

constexpr UINT endedWith = 37;
std::atomic<DWORD> ender = 0;
HANDLE mayEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);

void EndTheProcessWhenAllowed()
{
    ender = GetCurrentThreadId();
    WaitForSingleObject(mayEnd, INFINITE);
    EndProcess(endedWith);
}

// Starts the thread that ends the process, and stops it once it is in its end, waiting for the heaps held here, as
// `stop` does, which answers as SUSPEND does and is named `stopName` in the trace.
void StopTheEnder(int (*stop)(int number), const char* stopName)
{
    EndIfHung();
    const LoaderLock loader;
    const int number = Mor$START(EndTheProcessWhenAllowed, 0);
    Mor$RESUME(number);
    if (!loader.Found() || !Eventually([] { return ender != 0; }))
        return Trace("no thread to end the process");
    const HANDLE heaps[] = {reinterpret_cast<HANDLE>(_get_heap_handle()), GetProcessHeap()};
    for (const HANDLE heap : heaps)
        HeapLock(heap);
    SetEvent(mayEnd);
    const bool inTheEnd = Eventually([&] { return EndsTheProcess(ender) && loader.HeldByAnother(); });
    const int answer = stop(number);
    const THREAD& record = *THREAD::Thread(number - 1);
    const DWORD stops = ResumeThread(record.handle);
    Trace(inTheEnd ? "in the end, holding the loader's lock; " : "not in the end; ");
    Trace(std::string{stopName} + (answer == 0 ? " answered 0; " : " answered 1; "));
    Trace(stops == 0 ? "left running; " : "left stopped; ");
    Trace(record.state == ThreadState::Running ? "recorded as running" : "recorded as suspended");
    for (const HANDLE heap : heaps)
        HeapUnlock(heap);
    // The ending thread kills this one as the process ends.
    WaitForSingleObject(record.handle, INFINITE);
}

} // namespace process_end

TEST(ThreadState, ASuspendLeavesAThreadThatEndsTheProcessRunningAndTheProcessEnds)
{
    using namespace process_end;
    EXPECT_CHILD(StopTheEnder([](int number) { return Mor$SUSPEND(number, true); }, "SUSPEND"), endedWith,
                 "in the end, holding the loader's lock; SUSPEND answered 0; left running; recorded as running");
}

// A halt of a thread that ends the process would make it leave its end holding the loader's lock and the process
// block's lock, which it would never let go, and no other thread could end the process after it: the halt lets it run
// on, answers 0, and the process ends.
TEST(ThreadState, AHaltLeavesAThreadThatEndsTheProcessRunningAndTheProcessEnds)
{
    using namespace process_end;
    EXPECT_CHILD(
        StopTheEnder([](int number) { return StopThreadSafely(THREAD::Thread(number - 1), CloseDownMode::StopThread); },
                     "the halt"),
        endedWith, "in the end, holding the loader's lock; the halt answered 0; left running; recorded as running");
}

// A thread ending in the library's entry point holds the loader's lock while it runs the program's code there, which
// can end the process; another thread may meanwhile have begun to end it, and wait for that lock. The holder ends the
// process itself, as it would alone, and the other dies with it.
namespace second_end {

constexpr UINT holderEndedWith = 41;
constexpr UINT otherEndedWith = 43;
std::atomic<DWORD> other = 0;
HANDLE otherStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE otherMayEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
HANDLE holderMayEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);

DWORD WINAPI EndWhenAllowed(void*)
{
    other = GetCurrentThreadId();
    SetEvent(otherStarted);
    WaitForSingleObject(otherMayEnd, INFINITE);
    EndProcess(otherEndedWith);
}

DWORD WINAPI HoldTheLoaderAndEnd(void* loader)
{
    static_cast<const LoaderLock*>(loader)->Keep();
    SetEvent(locked);
    WaitForSingleObject(holderMayEnd, INFINITE);
    EndProcess(holderEndedWith);
}

void EndWhileAnotherHasBegun()
{
    EndIfHung();
    LoaderLock loader;
    if (!loader.Found())
        return Trace("no loader's lock");
    // Started while nobody holds the loader's lock, which a thread's start takes.
    CloseHandle(CreateThread(nullptr, 0, EndWhenAllowed, nullptr, 0, nullptr));
    if (WaitForSingleObject(otherStarted, hangBound) != WAIT_OBJECT_0)
        return Trace("no other thread");
    const HANDLE holder = CreateThread(nullptr, 0, HoldTheLoaderAndEnd, &loader, 0, nullptr);
    if (WaitForSingleObject(locked, hangBound) != WAIT_OBJECT_0)
        return Trace("no holder of the loader's lock");
    SetEvent(otherMayEnd);
    Trace(Eventually([] { return EndsTheProcess(other); }) ? "the other has begun to end; "
                                                           : "the other has not begun; ");
    SetEvent(holderMayEnd);
    // The holder kills this thread as the process ends.
    WaitForSingleObject(holder, INFINITE);
}

} // namespace second_end

TEST(ThreadState, AThreadHoldingTheLoadersLockEndsTheProcessWhileAnotherHasBegunToEndIt)
{
    EXPECT_CHILD(second_end::EndWhileAnotherHasBegun(), second_end::holderEndedWith, "the other has begun to end; ");
}

// Every thread that comes to end the process is marked so, however many come at once: any of them may be the first to
// have the loader's lock, and one unmarked would be left stopped by a SUSPEND while it held it. Here they all wait at
// the loader's lock, which this thread holds until they are all marked or the bound has passed, and then ends the
// process itself, as a thread that holds the lock does.
namespace many_ends {

constexpr UINT endedWith = 47;
constexpr int enders = 200;
std::array<std::atomic<DWORD>, enders> ids{};
std::atomic<int> started = 0;
HANDLE mayEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);

DWORD WINAPI EndWhenAllowed(void* slot)
{
    static_cast<std::atomic<DWORD>*>(slot)->store(GetCurrentThreadId());
    ++started;
    WaitForSingleObject(mayEnd, INFINITE);
    EndProcess(endedWith + 1);
}

int Marked()
{
    return static_cast<int>(
        std::ranges::count_if(ids, [](const std::atomic<DWORD>& id) { return EndsTheProcess(id); }));
}

void EndFromManyThreads()
{
    EndIfHung();
    const LoaderLock loader;
    if (!loader.Found())
        return Trace("no loader's lock");
    constexpr DWORD stack = 64 * 1024;
    for (std::atomic<DWORD>& id : ids)
        CloseHandle(CreateThread(nullptr, stack, EndWhenAllowed, &id, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!Eventually([] { return started == enders; }))
        return Trace("not every thread started");
    loader.Keep();
    SetEvent(mayEnd);
    Eventually([] { return Marked() == enders; });
    Trace(std::to_string(Marked()) + " of " + std::to_string(enders) + " marked as ending the process");
    EndProcess(endedWith);
}

} // namespace many_ends

TEST(ThreadState, MarksEveryThreadThatEndsTheProcessHoweverManyComeAtOnce)
{
    using namespace many_ends;
    EXPECT_CHILD(EndFromManyThreads(), endedWith, "200 of 200 marked as ending the process");
}

TEST(ThreadState, AThreadThatSuspendsItselfRunsOnWhenResumedAsItStops)
{
    using namespace own_stop;
    Stop stop{true};
    ASSERT_TRUE(stop.Diverted());
    const int number = stop.StartSuspendingItself();
    ASSERT_EQ(WaitForSingleObject(stopping, hangBound), WAIT_OBJECT_0);
    Mor$RESUME(number);
    stop.LetGo();
    const bool ranOn = WaitForSingleObject(stop.Returned(), hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(ranOn) << "the RESUME was lost";
    if (!ranOn)
        Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(stop.Returned(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(Stop::answer, 1);
    EXPECT_TRUE(Eventually([number] { return !THREAD::Thread(number - 1); }));
}

// Stopped by itself and by another thread, a thread runs on at the second RESUME, and its record says suspended until
// then.
TEST(ThreadState, AThreadThatSuspendsItselfAndIsSuspendedByAnotherRunsOnAtTheSecondResume)
{
    using namespace own_stop;
    Stop stop{false};
    ASSERT_TRUE(stop.Diverted());
    const int number = stop.StartSuspendingItself();
    ASSERT_EQ(WaitForSingleObject(stopping, hangBound), WAIT_OBJECT_0);
    THREAD& thread = *THREAD::Thread(number - 1);
    EXPECT_EQ(Mor$SUSPEND(number, true), 1);
    Mor$RESUME(number);
    EXPECT_EQ(thread.state, ThreadState::Suspended) << "one RESUME let the thread run";
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(stop.Returned(), hangBound), WAIT_OBJECT_0) << "the second RESUME was lost";
    EXPECT_EQ(Stop::answer, 1);
    EXPECT_TRUE(Eventually([number] { return !THREAD::Thread(number - 1); }));
}

// A thread that holds the loader's lock and waits for one that suspends itself, as a thread that ends does when the
// windows that it leaves are destroyed under that lock and send to other threads: a RESUME lets both go on.
TEST(ThreadState, AThreadThatSuspendsItselfRunsOnWhenResumedWhileAnotherHoldsTheLoaderLockWaitingForIt)
{
    using namespace own_stop;
    const LoaderLock loader;
    ASSERT_TRUE(loader.Found());
    ResetEvent(LoaderLocked());
    Stop stop{false};
    ASSERT_TRUE(stop.Diverted());
    const int number = stop.StartSuspendingItself(AfterTheLoaderLock);
    std::atomic<DWORD> holderSaw = WAIT_FAILED;
    const TestThread holder{[&] { holderSaw = loader.HoldUntil(LoaderLocked(), stop.Returned()); }};
    ASSERT_EQ(WaitForSingleObject(stopping, hangBound), WAIT_OBJECT_0);
    Mor$RESUME(number);
    ASSERT_TRUE(holder.EndsWithin(2 * hangBound));
    EXPECT_EQ(holderSaw.load(), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the thread that suspended itself did not run on while the loader lock was held";
    ASSERT_EQ(WaitForSingleObject(stop.Returned(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(Stop::answer, 1);
    EXPECT_TRUE(Eventually([number] { return !THREAD::Thread(number - 1); }));
}

// A started thread that suspends itself once its body has begun, holding the program's thread lock when the program
// installs the hooks; it answers what SUSPEND answered once it runs on.
class SuspendingItself {
public:
    SuspendingItself()
    {
        answer = -1;
        returned = returnedEvent.get();
        number = Mor$START(
            [] {
                answer = Mor$SUSPEND(Mor$THREAD(), true);
                SetEvent(returned);
            },
            0);
        handle = DuplicateOf(THREAD::Thread(number - 1)->handle);
        Mor$RESUME(number);
    }
    ~SuspendingItself()
    {
        EXPECT_TRUE(Eventually([this] { return !THREAD::Thread(number - 1); }));
    }
    SuspendingItself(const SuspendingItself&) = delete;

    bool Marked() const { return THREAD::Thread(number - 1)->state == ThreadState::Suspended; }
    DWORD Stops() const { return own_stop::SystemStops(handle.get()); }
    // What its SUSPEND answered, once it has run on; -2 when it does not.
    int Answer() const { return WaitForSingleObject(returned, hangBound) == WAIT_OBJECT_0 ? answer.load() : -2; }
    int Resumed() const
    {
        Mor$RESUME(number);
        return Answer();
    }

    int number = 0;

private:
    const Owned<HANDLE> returnedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Owned<HANDLE> handle;
    static inline HANDLE returned;
    static inline std::atomic<int> answer;
};

// SUSPEND acts on the system's thread also when the thread suspends itself: the system has it stopped once while it
// is suspended, as it has a thread that another one suspends, and the RESUME that lets it run leaves it running.
TEST(ThreadState, AThreadThatSuspendsItselfIsStoppedByTheSystemUntilResumed)
{
    const SuspendingItself thread;
    // The system stops the thread after its record is marked, and nothing but the count itself shows when.
    EXPECT_TRUE(Eventually([&] { return thread.Stops() == 1; }))
        << "the system has the thread stopped " << thread.Stops() << " times";
    EXPECT_TRUE(thread.Marked());
    EXPECT_EQ(thread.Resumed(), 1);
}

// A started thread holds the program's thread lock around its body. Suspended by itself, it lets the lock go, so that
// the thread that is to RESUME it can take the lock first, and takes it back once it runs again.
TEST(ThreadState, AThreadThatSuspendsItselfLetsTheProgramsThreadLockGoUntilItRunsAgain)
{
    const TimedThreadLock programLock;
    TimedThreadLock::givenUp = 0;
    {
        const SuspendingItself thread;
        ASSERT_TRUE(Eventually([&] { return thread.Marked(); }));
        Mor$LOCKTHREAD();
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the suspended thread kept the program's thread lock";
        Mor$RESUME(thread.number);
        Mor$UNLOCKTHREAD();
        EXPECT_EQ(thread.Answer(), 1);
    }
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the resumed thread could not take the lock back";
}

TEST(ThreadState, TheWindowStateIsMadeOnFirstUseAndHiddenWhileTheThreadIsAway)
{
    EXPECT_EQ(ThreadWindowContextCreate(nullptr), nullptr);
    EXPECT_EQ(EnsureService<Transactions>(nullptr), 0);
    happened.clear();
    TestThread{[] {
        AttachThreadToMorvane(1);
        THREAD& thread = *CurrentThreadRecord();
        SetThreadWindowsMaker(nullptr);
        EXPECT_EQ(ThreadWindowContextCreate(&thread), nullptr);

        SetThreadWindowsMaker([](THREAD&) -> ThreadWindows* { return new BusyWindows; });
        EXPECT_EQ(ThreadWindowContext(), nullptr);
        ThreadWindows* made = ThreadWindowContextCreate(&thread);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(ThreadWindowContextCreate(&thread), made);
        EXPECT_EQ(ThreadWindowContext(), made);
        for (const ThreadState away : {ThreadState::Ending, ThreadState::Suspended}) {
            thread.state = away;
            EXPECT_EQ(ThreadWindowContext(), nullptr);
            EXPECT_EQ(ThreadWindowContextCreate(&thread), nullptr);
        }
        thread.state = ThreadState::Running;
        EXPECT_EQ(ThreadWindowContext(), made);
        SetThreadWindowsMaker(nullptr);

        EXPECT_EQ(EnsureService<Transactions>(&thread), 1);
        const ThreadService* made2 = thread.transactions;
        EXPECT_EQ(EnsureService<Transactions>(&thread), 1);
        EXPECT_EQ(thread.transactions, made2);
    }};
    EXPECT_EQ(happened, "ending0 counter0 terminated deleted ");
}

// The thread of a START, noted in its creator's own step.
struct CutShortStart {
    Owned<HANDLE> made;
    int index = 0;

    void Prepare(const THREAD& thread)
    {
        made = Owned<HANDLE>{OpenThread(SYNCHRONIZE, FALSE, thread.id)};
        index = thread.index;
    }

    // In a child: whether the thread ended, and whether its record is still listed.
    void TraceWhatIsLeft() const
    {
        Trace(WaitForSingleObject(made.get(), hangBound) == WAIT_OBJECT_0 ? "ended " : "still waiting ");
        Trace(THREAD::Thread(index) ? "kept " : "let go ");
    }
};

// In a child: closes the main thread down, waiting for the threads that START made, and ends the process with 4.
[[noreturn]] void CloseDownTheMainThreadAndEnd()
{
    THREAD$CloseDown(MainThreadRecord());
    Trace("closed down");
    ExitProcess(4);
}

// In a child: another thread closes the main thread down once the main thread is inside the step of its START, whose
// thread traces "started " if it ever runs its body.
HANDLE mainInStart = nullptr;

void CloseDownOnceTheMainThreadIsInsideStart(Procedure closeDown)
{
    EndIfHung();
    mainInStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    static Procedure staged = nullptr;
    staged = closeDown;
    Mor$RESUME(Mor$START(
        [] {
            WaitForSingleObject(mainInStart, INFINITE);
            staged();
        },
        0));
}

// The main thread's START: its step notes the new thread, lets the close-down come and then does `inStep`.
int StartAsTheCloseDownComes(CutShortStart& start, Procedure inStep)
{
    return CreateLanguageThread(
        *CurrentThreadRecord(), [] { Trace("started "); }, 0,
        [&start, inStep](THREAD& thread) {
            start.Prepare(thread);
            SetEvent(mainInStart);
            inStep();
        });
}

// A started thread closes the main thread down while the main thread is inside START, its new thread begun and given
// its parameters but not yet listed to be started, and the main thread stays there. The close-down waited, without end,
// for that thread, which only the main thread's idle loop would have started, and the program ended itself past twice
// the bound against a hang ("hung", 99). The new thread is never started: the program ends first.
void CloseDownWhileTheMainThreadStartsAThread()
{
    CloseDownOnceTheMainThreadIsInsideStart([] { CloseDownTheMainThreadAndEnd(); });
    CutShortStart start;
    StartAsTheCloseDownComes(start, [] {
        for (MSG message; GetMessageA(&message, nullptr, 0, 0);) {
        }
    });
    Trace("returned");
}

TEST(ThreadState, AnotherThreadClosesDownWhileTheMainThreadIsInsideStart)
{
    EXPECT_CHILD(CloseDownWhileTheMainThreadStartsAThread(), 4, "closed down");
}

// A message-only window of the calling thread whose WM_APP is answered by `answer`.
HWND WindowAnsweringApp(LRESULT (*answer)())
{
    static WNDPROC staticProcedure = nullptr;
    const HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(answer));
    staticProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) {
            if (id != WM_APP)
                return CallWindowProcA(staticProcedure, hwnd, id, wParam, lParam);
            return reinterpret_cast<LRESULT (*)()>(GetWindowLongPtrA(hwnd, GWLP_USERDATA))();
        })));
    return window;
}

// A START that does not list its thread: `prepare` raises, or another thread halts the creator as START waits for the
// table, to list the thread or to enter its id. The thread was left waiting for good for a start that nothing would
// give it, its record listed with no handle and never let go.
void RaiseInPrepare(CutShortStart& start)
{
    constexpr int raised = 0x5A57;
    EXPECT_EQ(RaisedLong([&] {
                  CreateLanguageThread(
                      *CurrentThreadRecord(), [] {}, 0,
                      [&](THREAD& thread) {
                          start.Prepare(thread);
                          RaiseLong(raised);
                      });
              }),
              raised);
}

// The creator is a started thread, halted once it has left its step for the table, which this thread holds.
CutShortStart* haltedStart = nullptr;
HANDLE creatorPrepared = nullptr;
HANDLE tableHeld = nullptr;

void HaltInTheWaitForTheTable(CutShortStart& start)
{
    haltedStart = &start;
    const Owned<HANDLE> prepared{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    creatorPrepared = prepared.get();
    tableHeld = held.get();
    const int creator = Mor$START(
        [] {
            CreateLanguageThread(
                *CurrentThreadRecord(), [] {}, 0,
                [](THREAD& thread) {
                    haltedStart->Prepare(thread);
                    SetEvent(creatorPrepared);
                    WaitForSingleObject(tableHeld, INFINITE);
                });
            Trace("the creator went on");
        },
        0);
    ASSERT_NE(creator, 0);
    THREAD* const record = UseThread(creator - 1);
    ASSERT_NE(record, nullptr);
    Owned<HANDLE> creatorEnded;
    Mor$RESUME(creator);
    ASSERT_EQ(WaitForSingleObject(prepared.get(), hangBound), WAIT_OBJECT_0);
    {
        const auto locked = LockedThreadList();
        creatorEnded = DuplicateOf(record->handle);
        SetEvent(held.get());
        EXPECT_EQ(StopThreadSafely(record, CloseDownMode::StopThread), 1);
    }
    ThreadUnuse(record);
    EXPECT_EQ(WaitForSingleObject(creatorEnded.get(), hangBound), WAIT_OBJECT_0);
}

// The creator is a started thread, halted in the wait for the table in which START enters the new thread's id, before
// its own step: this thread takes the table once the library has made the new thread, and the creator then waits for it
// there, where it answers what is sent to it, which it does nowhere else in between. The halt finds it inside the
// system's call of the window procedure that answers, which stays there until the halt has read where the thread
// stands: the system ends a raise there with that call, and goes on. The halt, redirected there, was lost, and this
// thread waited for the creator's stop for good, holding the table that the creator waited for.
namespace id_wait {

const auto systemCreateThread = reinterpret_cast<decltype(&CreateThread)>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateThread")));
const auto systemGetThreadContext = reinterpret_cast<decltype(&GetThreadContext)>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadContext")));
DWORD creatorId = 0;
CutShortStart* noted = nullptr;
HANDLE made = nullptr;
HANDLE held = nullptr;
HANDLE answered = nullptr;
HANDLE looked = nullptr;
HWND creatorWindow = nullptr;
bool stepRan = false;

HANDLE WINAPI CreateThenAwaitTheTable(SECURITY_ATTRIBUTES* security, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                                      void* argument, DWORD flags, DWORD* id)
{
    const HANDLE thread = systemCreateThread(security, stackSize, routine, argument, flags, id);
    if (thread && GetCurrentThreadId() == creatorId) {
        noted->made = Owned<HANDLE>{OpenThread(SYNCHRONIZE, FALSE, *id)};
        noted->index = static_cast<const THREAD*>(argument)->index;
        SetEvent(made);
        WaitForSingleObject(held, INFINITE);
    }
    return thread;
}

BOOL WINAPI ReadThenTell(HANDLE thread, CONTEXT* context)
{
    const BOOL read = systemGetThreadContext(thread, context);
    if (creatorId && GetThreadId(thread) == creatorId)
        SetEvent(looked);
    return read;
}

void HaltInTheWaitToEnterTheId(CutShortStart& start)
{
    noted = &start;
    stepRan = false;
    const Owned<HANDLE> madeEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> heldEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> answeredEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> lookedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    made = madeEvent.get();
    held = heldEvent.get();
    answered = answeredEvent.get();
    looked = lookedEvent.get();
    // However this returns, the creator is let out of the diverted call and of its answer, so that it ends.
    const Finally letGo{[] {
        SetEvent(held);
        SetEvent(looked);
    }};
    const LibraryImportDiversion divertedCreate{"kernel32.dll", "CreateThread",
                                                reinterpret_cast<void*>(&CreateThenAwaitTheTable)};
    const LibraryImportDiversion divertedRead{"kernel32.dll", "GetThreadContext",
                                              reinterpret_cast<void*>(&ReadThenTell)};
    ASSERT_TRUE(divertedCreate.Diverted());
    ASSERT_TRUE(divertedRead.Diverted());
    const int creator = Mor$START(
        [] {
            creatorWindow = WindowAnsweringApp([] {
                SetEvent(answered);
                WaitForSingleObject(looked, INFINITE);
                return LRESULT{1};
            });
            creatorId = GetCurrentThreadId();
            CreateLanguageThread(
                *CurrentThreadRecord(), [] {}, 0, [](THREAD&) { stepRan = true; });
        },
        0);
    ASSERT_NE(creator, 0);
    THREAD* const record = UseThread(creator - 1);
    ASSERT_NE(record, nullptr);
    const Owned<HANDLE> creatorEnded = DuplicateOf(record->handle);
    Mor$RESUME(creator);
    ASSERT_EQ(WaitForSingleObject(made, hangBound), WAIT_OBJECT_0);
    {
        const auto locked = LockedThreadList();
        SetEvent(held);
        SendNotifyMessageA(creatorWindow, WM_APP, 0, 0);
        EXPECT_EQ(WaitForSingleObject(answered, hangBound), WAIT_OBJECT_0);
        EXPECT_NE(THREAD::Thread(start.index), nullptr);
        EXPECT_EQ(THREAD::Find(GetThreadId(start.made.get())), nullptr) << "the id was entered already";
        // Without the program's thread lock, which the halt's wait would let go while this thread holds the table:
        // the unlisted thread, let begin as the creator unwinds, waits for the table as it begins, counted as a thread
        // that keeps that lock, and the checked build stops a wait for a lock whose holder has let it go so.
        Mor$UNLOCKTHREAD();
        EXPECT_EQ(StopThreadSafely(record, CloseDownMode::StopThread), 1);
        Mor$LOCKTHREAD();
    }
    ThreadUnuse(record);
    EXPECT_EQ(WaitForSingleObject(creatorEnded.get(), hangBound), WAIT_OBJECT_0);
    creatorId = 0;
    EXPECT_FALSE(stepRan);
}

} // namespace id_wait

// A thread that stays inside a window procedure answering another thread's send (a long wait there, as a modal loop
// would be) cannot be halted there: its halter looks again until it has come back to its own code. Past the bound
// against a hang the halter says so in the log, once, and looks on; the halt is made once the thread leaves the
// procedure. (The test lasts that bound.)
TEST(ThreadState, AHaltOfAThreadStayingInsideACallFromTheSystemReportsOnceAndIsMadeAsTheThreadLeavesIt)
{
    CaughtDiagnostics log{"halt_retry.log"};
    static HANDLE answering = nullptr, leave = nullptr, never = nullptr;
    static std::atomic<HWND> window;
    const Owned<HANDLE> answeringEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> leaveEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> neverEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    answering = answeringEvent.get();
    leave = leaveEvent.get();
    never = neverEvent.get();
    window = nullptr;
    // However this returns, the thread is let out of the procedure, so that it ends.
    const Finally letGo{[] { SetEvent(leave); }};
    const int number = Mor$START(
        [] {
            window = WindowAnsweringApp([] {
                SetEvent(answering);
                WaitForSingleObject(leave, INFINITE);
                return LRESULT{1};
            });
            WaitAnsweringSentMessages(never, {.waitingFor = "the halt", .reportHang = false});
        },
        0);
    ASSERT_NE(number, 0);
    THREAD* const record = UseThread(number - 1);
    ASSERT_NE(record, nullptr);
    const Owned<HANDLE> ended = DuplicateOf(record->handle);
    Mor$RESUME(number);
    ASSERT_TRUE(Eventually([] { return window != nullptr; }));
    // The bound only ends a hang: the watcher lets the procedure go within three of them.
    const TestThread sender{[] { SendMessageTimeoutA(window, WM_APP, 0, 0, SMTO_NORMAL, 4 * hangBound, nullptr); }};
    ASSERT_EQ(WaitForSingleObject(answering, hangBound), WAIT_OBJECT_0);
    constexpr std::string_view line =
        "has waited 30000 ms for a thread to halt to come back to its own code; it waits on";
    std::atomic<bool> reportedWhileInside = false, endedWhileInside = false;
    const TestThread watcher{[&] {
        const auto reported = [&] { return log.SoFar().find(line) != std::string::npos; };
        for (const DWORD start = GetTickCount(); !reported() && GetTickCount() - start < 3 * hangBound;)
            Sleep(100);
        reportedWhileInside = reported();
        endedWhileInside = WaitForSingleObject(ended.get(), 0) == WAIT_OBJECT_0;
        SetEvent(leave);
    }};
    EXPECT_EQ(StopThreadSafely(record, CloseDownMode::StopThread), 1);
    ThreadUnuse(record);
    EXPECT_TRUE(watcher.EndsWithin(hangBound));
    EXPECT_TRUE(reportedWhileInside) << log.SoFar();
    EXPECT_FALSE(endedWhileInside) << "the thread ended inside the procedure";
    EXPECT_EQ(WaitForSingleObject(ended.get(), hangBound), WAIT_OBJECT_0);
    EXPECT_TRUE(sender.EndsWithin(hangBound));
    const std::string text = log.SoFar();
    EXPECT_EQ(text.find(line), text.rfind(line)) << "reported more than once: " << text;
}

// A started thread whose fatal error's report runs the program's code from its filter (the last chance hook here; the
// choice of Close Application runs there too) waits there in the one wait. The frame that the system lays for the call
// of the filter is the system's, but what runs inside it is the thread's own code, and a raise there reaches the
// thread's own reports: the halt is made there and the thread leaves its body. Taken for a call of the system's into
// the thread, the halt was only marked, the thread's wait would not make it, and the halter looked again for good.
TEST(ThreadState, AHaltOfAThreadWaitingInsideItsReportsFilterIsMadeThere)
{
    static HANDLE inside = nullptr, leave = nullptr;
    static std::atomic<bool> hookReturned = false;
    const Owned<HANDLE> insideEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> leaveEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    inside = insideEvent.get();
    leave = leaveEvent.get();
    hookReturned = false;
    systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(+[](ExceptionInfo*) {
                               SetEvent(inside);
                               WaitAnsweringSentMessages(leave, {.waitingFor = "the halt", .reportHang = false});
                               hookReturned = true;
                               return 1;
                           }));
    // However this returns, the thread is let out of the filter, so that it ends.
    const Finally unhook{[] {
        SetEvent(leave);
        systemSettings.SetHook(Hook::LastChance, nullptr);
    }};
    const int number = Mor$START([] { RaiseLong(3); }, 0);
    ASSERT_NE(number, 0);
    THREAD* const record = UseThread(number - 1);
    ASSERT_NE(record, nullptr);
    const Finally unuse{[record] { ThreadUnuse(record); }};
    const Owned<HANDLE> ended = DuplicateOf(record->handle);
    Mor$RESUME(number);
    ASSERT_EQ(WaitForSingleObject(inside, hangBound), WAIT_OBJECT_0);
    std::atomic<int> halted = -1;
    const TestThread halter{[&] { halted = StopThreadSafely(record, CloseDownMode::StopThread); }};
    // The bound only ends a hang: the thread is then let out of the filter, and the halter with it.
    EXPECT_EQ(WaitForSingleObject(ended.get(), hangBound), WAIT_OBJECT_0) << "the halt was not made inside the filter";
    SetEvent(leave);
    EXPECT_TRUE(halter.EndsWithin(hangBound));
    EXPECT_EQ(halted, 1);
    EXPECT_FALSE(hookReturned) << "the thread left the filter of itself";
}

// A started thread waits in the one wait, letting the program's thread lock go, and answers another thread's message
// there: its window procedure runs `answer`, inside the system's call, while this thread halts it. Each case gives the
// procedure something that it needs from the halter before it can leave the call. Made while the thread is inside the
// call, the halt would be lost; the halter that looked again after a pause, answering nothing and letting nothing go,
// waited for good for what the thread waited for from it, and the thread's own bound (where it has one) was the only
// way out.
namespace halt_in_call {

const auto systemGetThreadContext = reinterpret_cast<decltype(&GetThreadContext)>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadContext")));
HANDLE answering = nullptr;
HANDLE ending = nullptr;
HANDLE looked = nullptr;
std::atomic<DWORD> targetId = 0;
std::atomic<HWND> window = nullptr;
LRESULT (*answer)() = nullptr;

// Tells `looked` once a halt has read where the target stands.
BOOL WINAPI ReadThenTell(HANDLE thread, CONTEXT* context)
{
    const BOOL read = systemGetThreadContext(thread, context);
    if (targetId && GetThreadId(thread) == targetId)
        SetEvent(looked);
    return read;
}

class ThreadInsideACall {
public:
    explicit ThreadInsideACall(LRESULT (*inCall)())
    {
        answer = inCall;
        answering = answeringEvent.get();
        ending = endingEvent.get();
        looked = lookedEvent.get();
        window = nullptr;
        number = Mor$START(
            [] {
                targetId = GetCurrentThreadId();
                window = WindowAnsweringApp([] { return answer(); });
                WaitAnsweringSentMessages(ending,
                                          {.waitingFor = "the halt", .reportHang = false, .letThreadLockGo = true});
            },
            0);
        record = number ? UseThread(number - 1) : nullptr;
        if (!record)
            return;
        ended = DuplicateOf(record->handle);
        Mor$RESUME(number);
        if (!Eventually([] { return window != nullptr; }))
            return;
        sender.emplace([] { SendMessageTimeoutA(window, WM_APP, 0, 0, SMTO_NORMAL, 4 * hangBound, nullptr); });
        inside = WaitForSingleObject(answering, hangBound) == WAIT_OBJECT_0;
    }

    // A thread whose halt was lost waits on for its end; it is let end.
    ~ThreadInsideACall()
    {
        SetEvent(ending);
        if (record)
            ThreadUnuse(record);
        if (ended)
            WaitForSingleObject(ended.get(), hangBound);
        targetId = 0;
    }

    ThreadInsideACall(const ThreadInsideACall&) = delete;

    int Halt() const { return StopThreadSafely(record, CloseDownMode::StopThread); }
    THREAD* Record() const { return record; }
    bool Ends() const { return WaitForSingleObject(ended.get(), hangBound) == WAIT_OBJECT_0; }
    bool SenderEnds() const { return sender->EndsWithin(hangBound); }

    bool inside = false;

private:
    const Owned<HANDLE> answeringEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> endingEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> lookedEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    int number = 0;
    THREAD* record = nullptr;
    Owned<HANDLE> ended;
    std::optional<TestThread> sender;
};

// Set by the halter once it holds what the procedure is to wait for.
HANDLE halterHolds = nullptr;
HWND halterWindow = nullptr;
std::atomic<bool> halterAnswered = false;
std::atomic<bool> lockTaken = false;
std::atomic<bool> tableTaken = false;
std::atomic<bool> nestedBodyDone = false;
THREAD* halted = nullptr;

// A started thread whose body halts `halted`, and which the test may halt in its turn.
class StartedHalter {
public:
    explicit StartedHalter(Procedure body)
    {
        const int number = Mor$START(body, 0);
        record = number ? UseThread(number - 1) : nullptr;
        if (!record)
            return;
        ended = DuplicateOf(record->handle);
        Mor$RESUME(number);
    }
    ~StartedHalter()
    {
        if (record)
            ThreadUnuse(record);
    }
    StartedHalter(const StartedHalter&) = delete;

    bool Started() const { return record != nullptr; }
    int Halt() const { return StopThreadSafely(record, CloseDownMode::StopThread); }
    bool Ends() const { return WaitForSingleObject(ended.get(), hangBound) == WAIT_OBJECT_0; }

private:
    THREAD* record = nullptr;
    Owned<HANDLE> ended;
};

} // namespace halt_in_call

// The procedure sends to the halter's window. The halter answered nothing as it looked again, and the thread's send
// ran out at its bound before the halt could be made.
TEST(ThreadState, AHaltAnswersWhatItsThreadSendsToItFromInsideACallFromTheSystem)
{
    using namespace halt_in_call;
    halterAnswered = false;
    halterWindow = WindowAnsweringApp([] { return LRESULT{0x4A}; });
    {
        const ThreadInsideACall thread{[] {
            SetEvent(answering);
            DWORD_PTR result = 0;
            halterAnswered =
                SendMessageTimeoutA(halterWindow, WM_APP, 0, 0, SMTO_NORMAL, hangBound, &result) && result == 0x4A;
            return LRESULT{1};
        }};
        ASSERT_TRUE(thread.inside);
        EXPECT_EQ(thread.Halt(), 1);
        EXPECT_TRUE(halterAnswered) << "the halter did not answer the thread that it halted";
        EXPECT_TRUE(thread.Ends());
        EXPECT_TRUE(thread.SenderEnds());
    }
    DestroyWindow(halterWindow);
}

// The procedure takes the program's thread lock, which the halter holds as it halts. The halter kept it as it looked
// again, and the thread gave up on it at the bound of the lock's stand-in.
TEST(ThreadState, AHaltLetsTheProgramsThreadLockGoWhileItsThreadNeedsItToLeaveACallFromTheSystem)
{
    using namespace halt_in_call;
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    lockTaken = false;
    const Owned<HANDLE> holds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    halterHolds = holds.get();
    {
        const ThreadInsideACall thread{[] {
            SetEvent(answering);
            WaitForSingleObject(halterHolds, hangBound);
            Mor$LOCKTHREAD();
            lockTaken = TimedThreadLock::givenUp == 0;
            Mor$UNLOCKTHREAD();
            return LRESULT{1};
        }};
        ASSERT_TRUE(thread.inside);
        Mor$LOCKTHREAD();
        SetEvent(halterHolds);
        EXPECT_EQ(thread.Halt(), 1);
        Mor$UNLOCKTHREAD();
        EXPECT_TRUE(thread.Ends());
        EXPECT_TRUE(lockTaken) << "the thread could not take the program's thread lock from its halter";
        EXPECT_TRUE(thread.SenderEnds());
    }
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0);
}

// The procedure waits for the thread table, which the halter holds across the halt and cannot let go: the halt is
// marked for the thread, which makes it as it comes back to its wait, and the halter does not wait for it. The halter
// looked again for as long as the thread waited for the table, which the thread gave up on only at its bound here.
TEST(ThreadState, AHaltThatHoldsTheThreadTableLeavesItToItsThreadToMakeAsItLeavesACallFromTheSystem)
{
    using namespace halt_in_call;
    tableTaken = false;
    const Owned<HANDLE> holds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    halterHolds = holds.get();
    const ThreadInsideACall thread{[] {
        const HANDLE table = TheSharedBlock()->threadListMutex;
        SetEvent(answering);
        WaitForSingleObject(halterHolds, hangBound);
        const DWORD end = WaitForSingleObject(table, hangBound);
        tableTaken = end == WAIT_OBJECT_0;
        if (end == WAIT_OBJECT_0 || end == WAIT_ABANDONED)
            ReleaseMutex(table);
        return LRESULT{1};
    }};
    ASSERT_TRUE(thread.inside);
    {
        const auto locked = LockedThreadList();
        SetEvent(halterHolds);
        EXPECT_EQ(thread.Halt(), 1);
        EXPECT_FALSE(tableTaken) << "the halter waited for the thread";
    }
    EXPECT_TRUE(thread.Ends());
    EXPECT_TRUE(tableTaken) << "the thread could not take the table from its halter";
    EXPECT_TRUE(thread.SenderEnds());
}

// The procedure runs a report of its own, whose body waits until the halt has read where the thread stands. The walk
// for the system's frame stopped at that report, the halt was made inside its body, which it ended, and the procedure
// returned to the system's call and the thread to its wait, never to leave its body.
TEST(ThreadState, AHaltOfAThreadInsideAReportRunInACallFromTheSystemIsMadeOutsideTheCall)
{
    using namespace halt_in_call;
    nestedBodyDone = false;
    const LibraryImportDiversion divertedRead{"kernel32.dll", "GetThreadContext",
                                              reinterpret_cast<void*>(&ReadThenTell)};
    ASSERT_TRUE(divertedRead.Diverted());
    const ThreadInsideACall thread{[] {
        RunReported(*CurrentThreadRecord(), [] {
            SetEvent(answering);
            WaitForSingleObject(looked, hangBound);
            nestedBodyDone = true;
        });
        return LRESULT{1};
    }};
    ASSERT_TRUE(thread.inside);
    EXPECT_EQ(thread.Halt(), 1);
    EXPECT_TRUE(thread.Ends()) << "the halt was lost";
    EXPECT_TRUE(nestedBodyDone) << "the halt was made inside the call";
    EXPECT_TRUE(thread.SenderEnds());
}

// The halter is a started thread, halted in its turn as it looks again for a thread inside the call, whose halt it
// has marked: its looks are unwound. The mark stayed on the thread's wake, and the thread left its body at its next
// wait for the halt that its halter had given up.
TEST(ThreadState, AHaltUnwoundAsItLooksAgainTakesBackTheHaltThatItMarked)
{
    using namespace halt_in_call;
    const Owned<HANDLE> holds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    halterHolds = holds.get();
    const ThreadInsideACall thread{[] {
        SetEvent(answering);
        WaitForSingleObject(halterHolds, hangBound);
        return LRESULT{1};
    }};
    ASSERT_TRUE(thread.inside);
    halted = thread.Record();
    CountedEvent* const wake = UseHaltWakeOf(targetId);
    ASSERT_NE(wake, nullptr);
    const Finally letGo{[wake] { wake->LetGo(); }};
    const StartedHalter halter{[] { StopThreadSafely(halted, CloseDownMode::StopThread); }};
    ASSERT_TRUE(halter.Started());
    EXPECT_TRUE(Eventually([wake] { return IsHaltMarked(*wake); }));
    EXPECT_EQ(halter.Halt(), 1);
    EXPECT_TRUE(halter.Ends());
    EXPECT_FALSE(IsHaltMarked(*wake)) << "the mark stayed";
    EXPECT_EQ(WaitForSingleObject(halted->event, 0), WAIT_OBJECT_0) << "the thread's stop event stayed reset";
    SetEvent(halterHolds);
    EXPECT_TRUE(thread.SenderEnds());
    EXPECT_EQ(thread.Halt(), 1) << "the thread left its body";
    EXPECT_TRUE(thread.Ends());
}

// Two started threads halt the thread inside the call and both mark its halt; the second is halted in its turn as it
// looks again, and its looks are unwound. Its take-back took the first halter's mark too: the first found the mark
// gone, took the halt as made and answered 1, and the thread went back to its wait and never left its body.
TEST(ThreadState, AHaltUnwoundAsItLooksAgainLeavesTheHaltThatAnotherHalterMarkedToBeMade)
{
    using namespace halt_in_call;
    const Owned<HANDLE> holds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    halterHolds = holds.get();
    const ThreadInsideACall thread{[] {
        SetEvent(answering);
        WaitForSingleObject(halterHolds, hangBound);
        return LRESULT{1};
    }};
    ASSERT_TRUE(thread.inside);
    const Finally letTheCallEnd{[] { SetEvent(halterHolds); }};
    halted = thread.Record();
    CountedEvent* const wake = UseHaltWakeOf(targetId);
    ASSERT_NE(wake, nullptr);
    const Finally letGo{[wake] { wake->LetGo(); }};
    // Each halter sets the wake as it marks the halt, and the thread inside the call does not wait for it.
    static std::atomic<int> firstAnswer = -1;
    firstAnswer = -1;
    const StartedHalter first{[] { firstAnswer = StopThreadSafely(halted, CloseDownMode::StopThread); }};
    ASSERT_TRUE(first.Started());
    ASSERT_EQ(WaitForSingleObject(wake->Event(), hangBound), WAIT_OBJECT_0);
    const StartedHalter second{[] { StopThreadSafely(halted, CloseDownMode::StopThread); }};
    ASSERT_TRUE(second.Started());
    ASSERT_EQ(WaitForSingleObject(wake->Event(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(second.Halt(), 1);
    EXPECT_TRUE(second.Ends());
    EXPECT_TRUE(IsHaltMarked(*wake)) << "the second halter took back the mark that the first waits for";
    SetEvent(halterHolds);
    EXPECT_TRUE(thread.Ends()) << "the thread did not leave its body";
    EXPECT_TRUE(first.Ends());
    EXPECT_EQ(firstAnswer.load(), 1);
    EXPECT_TRUE(thread.SenderEnds());
}

// A halter unwound out of its looks, as above, each time. It kept its own handles of the thread's stop event and of
// the thread, which the unwinding did not close: two more open handles each time.
TEST(ThreadState, AHaltUnwoundAsItLooksAgainClosesItsHandlesOfTheThread)
{
    using namespace halt_in_call;
    const Owned<HANDLE> holds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    halterHolds = holds.get();
    const auto unwoundHalt = [] {
        ResetEvent(halterHolds);
        const ThreadInsideACall thread{[] {
            SetEvent(answering);
            WaitForSingleObject(halterHolds, hangBound);
            return LRESULT{1};
        }};
        ASSERT_TRUE(thread.inside);
        halted = thread.Record();
        CountedEvent* const wake = UseHaltWakeOf(targetId);
        ASSERT_NE(wake, nullptr);
        const Finally letGo{[wake] { wake->LetGo(); }};
        {
            const StartedHalter halter{[] { StopThreadSafely(halted, CloseDownMode::StopThread); }};
            ASSERT_TRUE(halter.Started());
            ASSERT_EQ(WaitForSingleObject(wake->Event(), hangBound), WAIT_OBJECT_0);
            EXPECT_EQ(halter.Halt(), 1);
            EXPECT_TRUE(halter.Ends());
        }
        SetEvent(halterHolds);
        EXPECT_TRUE(thread.SenderEnds());
        EXPECT_EQ(thread.Halt(), 1);
        EXPECT_TRUE(thread.Ends());
    };
    unwoundHalt();
    constexpr int times = 4;
    const DWORD before = OpenHandleCount();
    for (int time = 0; time < times; ++time)
        unwoundHalt();
    EXPECT_LT(OpenHandleCount(), before + times);
}

// A thread halted once runs the program's code as its body's frames are unwound (here a scope guard that stays in its
// own code until told to go on); a second halt meanwhile found it back in its own code and made it leave its body
// again, cutting that unwinding short, as a hand-over made again did to the main thread inside its close-down.
TEST(ThreadState, ASecondHaltOfAThreadLeavingItsBodyForAHaltLeavesItsUnwindingToEnd)
{
    static std::atomic<int> stage = 0;
    static std::atomic<bool> unwindingDone = false;
    stage = 0;
    unwindingDone = false;
    const halt_in_call::StartedHalter thread{[] {
        const Finally unwinding{[] {
            stage = 2;
            while (stage.load() != 3)
                continue;
            unwindingDone = true;
        }};
        stage = 1;
        while (stage.load() == 1)
            continue;
    }};
    ASSERT_TRUE(thread.Started());
    ASSERT_TRUE(Eventually([] { return stage.load() == 1; }));
    const Finally letItEnd{[] { stage = 3; }};
    EXPECT_EQ(thread.Halt(), 1);
    ASSERT_TRUE(Eventually([] { return stage.load() == 2; }));
    EXPECT_EQ(thread.Halt(), 1);
    stage = 3;
    EXPECT_TRUE(thread.Ends());
    EXPECT_TRUE(unwindingDone) << "the second halt cut the unwinding short";
}

TEST(ThreadState, AStartCutShortBeforeItListsItsThreadLeavesNeitherTheThreadNorItsRecord)
{
    const struct {
        const char* how;
        void (*cutShort)(CutShortStart&);
    } cases[] = {{"raised in its own step", RaiseInPrepare},
                 {"halted in its wait for the table", HaltInTheWaitForTheTable},
                 {"halted in its wait to enter the thread's id", id_wait::HaltInTheWaitToEnterTheId}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.how);
        CutShortStart start;
        row.cutShort(start);
        ASSERT_TRUE(start.made);
        EXPECT_EQ(WaitForSingleObject(start.made.get(), hangBound), WAIT_OBJECT_0) << "the thread still waits";
        EXPECT_EQ(THREAD::Thread(start.index), nullptr) << "its record is still listed";
    }
}

// Another thread holds the table as START waits for it to list its thread, and sends to the creator meanwhile: the
// window procedure that answers raises. The system ends the raise with its call of that procedure, so START never
// sees it: it lists the thread once the table is free, and the thread starts as any other.
HANDLE preparing = nullptr;
HANDLE tableTaken = nullptr;
bool answerRan = false;
bool bodyRan = false;

TEST(ThreadState, ARaiseInWhatStartsWaitForTheTableAnswersLeavesTheStartToListItsThread)
{
    constexpr int raised = 0x5A58;
    const Owned<HANDLE> preparingEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> takenEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    preparing = preparingEvent.get();
    tableTaken = takenEvent.get();
    answerRan = bodyRan = false;
    const HWND window = WindowAnsweringApp([]() -> LRESULT {
        answerRan = true;
        RaiseLong(raised);
        return 0;
    });
    std::optional<int> reached;
    int number = 0;
    {
        const TestThread holder{[window] {
            WaitForSingleObject(preparing, INFINITE);
            const auto locked = LockedThreadList();
            SetEvent(tableTaken);
            SendMessageA(window, WM_APP, 0, 0);
        }};
        reached = RaisedLong([&] {
            number = CreateLanguageThread(
                *CurrentThreadRecord(), [] { bodyRan = true; }, 0,
                [](THREAD&) {
                    SetEvent(preparing);
                    WaitForSingleObject(tableTaken, INFINITE);
                });
        });
    }
    DestroyWindow(window);
    EXPECT_TRUE(answerRan);
    EXPECT_FALSE(reached.has_value()) << "the raise reached START";
    ASSERT_NE(number, 0);
    THREAD* const record = UseThread(number - 1);
    ASSERT_NE(record, nullptr);
    const Owned<HANDLE> ended = DuplicateOf(record->handle);
    ThreadUnuse(record);
    Mor$RESUME(number);
    EXPECT_EQ(WaitForSingleObject(ended.get(), hangBound), WAIT_OBJECT_0);
    EXPECT_TRUE(bodyRan);
}

// A started thread's last use of its record goes as its routine ends, before the system tells the library of the
// thread's end, and another thread lets the record go after it, the page of records with it; that thread holds the
// table as the system tells the library, so the thread's look there for its record waits for the table. That wait
// marked the record that the thread's slot still named, in the page given back, and the process faulted. The table is
// let go once the thread waits for it, in the system's wait that follows the mark.
HANDLE mayEnd = nullptr;

void EndAThreadWhoseRecordHasGoneAsAnotherHoldsTheTable()
{
    EndIfHung();
    mayEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const int number = Mor$START([] { WaitForSingleObject(mayEnd, INFINITE); }, 0);
    THREAD* const record = UseThread(number - 1);
    const Owned<HANDLE> ended = DuplicateOf(record->handle);
    Mor$RESUME(number);
    const Owned<HANDLE> loaderHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letTheLoaderGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> holderMayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Diverted before the loader's lock is held: finding the system's function to divert takes that lock.
    const Owned<HANDLE> waiting{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> waitForTheTable{
        "MsgWaitForMultipleObjectsEx", [&] { SetEvent(waiting.get()); },
        [](DWORD count, const HANDLE* handles, DWORD, DWORD, DWORD) {
            return std::find(handles, handles + count, TheSharedBlock()->threadListMutex) != handles + count;
        }};
    // Made, it holds this thread; it holds none until it is armed for the ending thread, below.
    waitForTheTable.Arm(0);
    if (!waitForTheTable.Diverted())
        Trace("the wait is not diverted ");
    const LoaderLock loader;
    // The holder stays until this thread has let the table go: its own end would wait for the table under the
    // loader's lock, which the ending thread waits for before it comes to the table.
    const TestThread holder{[&] {
        loader.HoldUntil(loaderHeld.get(), letTheLoaderGo.get());
        WaitForSingleObject(holderMayEnd.get(), hangBound);
    }};
    WaitForSingleObject(loaderHeld.get(), hangBound);
    SetEvent(mayEnd);
    if (!Eventually([record] { return record->uses.load() == 1; }))
        Trace("the routine kept its use ");
    // Armed only now: the thread's end takes the table before its routine lets its use go, and a wait there, for a
    // table that another thread held for a moment, would let the table go before the thread came to its last look.
    // The thread cannot come to that look before the loader's lock is let go, below.
    waitForTheTable.Arm(GetThreadId(ended.get()));
    ThreadUnuse(record);
    {
        const auto locked = LockedThreadList();
        SetEvent(letTheLoaderGo.get());
        const HANDLE either[] = {waiting.get(), ended.get()};
        const DWORD first = WaitForMultipleObjects(2, either, FALSE, hangBound);
        if (first == WAIT_OBJECT_0 + 1)
            Trace("ended without the table ");
        else if (first != WAIT_OBJECT_0)
            Trace("did not wait for the table ");
    }
    SetEvent(holderMayEnd.get());
    Trace(WaitForSingleObject(ended.get(), hangBound) == WAIT_OBJECT_0 ? "ended" : "still running");
    ExitProcess(0);
}

TEST(ThreadState, AThreadWhoseRecordHasGoneWaitsForTheTableAtItsEndWithoutTouchingTheRecord)
{
    EXPECT_CHILD(EndAThreadWhoseRecordHasGoneAsAnotherHoldsTheTable(), 0, "ended");
}

// A started thread closes the main thread down while the main thread is inside START, and lets it list its new thread
// only once its wait for the started threads waits for another one, which then ends. The main thread's idle loop never
// runs to start the new thread: the wait starts it, and waits for it. The wait waited for it without end, unstarted.
HANDLE mainListed = nullptr;
HANDLE letTheMainThreadList = nullptr;
HANDLE closerWindowMade = nullptr;
HWND closerWindow = nullptr;

void CloseDownWhileTheMainThreadListsAThreadInTheWait()
{
    EndIfHung();
    mainInStart = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    mainListed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    letTheMainThreadList = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    closerWindowMade = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Mor$RESUME(Mor$START(
        [] {
            closerWindow = WindowAnsweringApp([] {
                if (!CurrentThreadRecord()->isClosingDown)
                    Trace("answered outside the wait ");
                SetEvent(letTheMainThreadList);
                WaitForSingleObject(mainListed, INFINITE);
                return LRESULT{0};
            });
            SetEvent(closerWindowMade);
            WaitForSingleObject(mainInStart, INFINITE);
            CloseDownTheMainThreadAndEnd();
        },
        0));
    // What the close-down waits for while the main thread lists its new thread: it ends once that is listed.
    Mor$RESUME(Mor$START(
        [] {
            WaitForSingleObject(closerWindowMade, INFINITE);
            SendMessageA(closerWindow, WM_APP, 0, 0);
        },
        0));
    CreateLanguageThread(
        *CurrentThreadRecord(), [] { Trace("started "); }, 0,
        [](THREAD&) {
            SetEvent(mainInStart);
            WaitForSingleObject(letTheMainThreadList, INFINITE);
        });
    SetEvent(mainListed);
    WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
}

TEST(ThreadState, AnotherThreadsCloseDownStartsAndWaitsForAThreadThatTheMainThreadListsInItsWait)
{
    EXPECT_CHILD(CloseDownWhileTheMainThreadListsAThreadInTheWait(), 4, "started closed down");
}

// A thread of the program's own starts a thread and never comes back to the library, where its idle loop would let
// it start, while the main thread closes down. The close-down waited, without end, for that thread, unstarted.
HANDLE ownThreadStarted = nullptr;

DWORD WINAPI StartAndStayAway(void*)
{
    AttachThreadToMorvane(1);
    Mor$START([] { Trace("started "); }, 0);
    SetEvent(ownThreadStarted);
    WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
    return 0;
}

void CloseDownWhileAnOwnThreadsChildWaitsForItsStart()
{
    EndIfHung();
    ownThreadStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, StartAndStayAway, nullptr, 0, nullptr));
    WaitForSingleObject(ownThreadStarted, INFINITE);
    CloseDownTheMainThreadAndEnd();
}

TEST(ThreadState, ACloseDownStartsAndWaitsForAThreadThatAThreadOfTheProgramsOwnStartedAndLeft)
{
    EXPECT_CHILD(CloseDownWhileAnOwnThreadsChildWaitsForItsStart(), 4, "started closed down");
}

// A started thread that the close-down waits for lists a new thread of its own and lets it start only later: the
// close-down's wait, which it asks whether it has looked for threads to wait for by sending to the closing thread,
// leaves that thread to its creator. The wait let it start at its first look, before its creator's RESUME.
HANDLE creatorListed = nullptr;
HWND closingWindow = nullptr;

void CloseDownWhileAStartedThreadHoldsItsChildBack()
{
    EndIfHung();
    creatorListed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Answered 1 only inside the wait, past its first look.
    closingWindow = WindowAnsweringApp([] { return LRESULT{CurrentThreadRecord()->isClosingDown ? 1 : 0}; });
    Mor$RESUME(Mor$START(
        [] {
            const int child = Mor$START([] { Trace("started "); }, 0);
            SetEvent(creatorListed);
            while (SendMessageA(closingWindow, WM_APP, 0, 0) == 0)
                continue;
            Trace(std::atomic_ref{CurrentThreadRecord()->firstPendingChild}.load() ? "held back " : "let start ");
            Mor$RESUME(child);
        },
        0));
    WaitForSingleObject(creatorListed, INFINITE);
    CloseDownTheMainThreadAndEnd();
}

TEST(ThreadState, ACloseDownLeavesTheChildOfAStartedThreadThatItWaitsForToItsCreator)
{
    EXPECT_CHILD(CloseDownWhileAStartedThreadHoldsItsChildBack(), 4, "held back started closed down");
}

// A started thread lists a new thread of its own to start later, and is killed from outside before it does, parked by
// work sent to it in a plain wait: it never runs its end, which would have started its child, so the close-down's wait
// starts that child as it starts the main thread's. It waited for the child without end, until the bound against a
// hang (twice 30 s) ended the process.
HANDLE killedCreator = nullptr;
HANDLE creatorReady = nullptr;
HANDLE creatorParked = nullptr;
HWND creatorWindow = nullptr;

void CloseDownAfterAStartedCreatorIsKilled()
{
    EndIfHung();
    creatorReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    creatorParked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Mor$RESUME(Mor$START(
        [] {
            killedCreator = OpenThread(SYNCHRONIZE | THREAD_TERMINATE, FALSE, GetCurrentThreadId());
            // Killed in here, where it holds nothing of the system's.
            creatorWindow = WindowAnsweringApp([] {
                SetEvent(creatorParked);
                WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
                return LRESULT{0};
            });
            Mor$START([] { Trace("started "); }, 0);
            SetEvent(creatorReady);
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0)
                DispatchMessageA(&message);
        },
        0));
    WaitForSingleObject(creatorReady, INFINITE);
    SendNotifyMessageA(creatorWindow, WM_APP, 0, 0);
    WaitForSingleObject(creatorParked, INFINITE);
    if (killedCreator && TerminateThread(killedCreator, 1)) {
        ThreadKilled();
        WaitForSingleObject(killedCreator, INFINITE);
        Trace("killed ");
    }
    CloseDownTheMainThreadAndEnd();
}

TEST(ThreadState, ACloseDownStartsTheChildrenOfAStartedThreadKilledBeforeItStartedThem)
{
    EXPECT_CHILD(CloseDownAfterAStartedCreatorIsKilled(), 4, "killed started closed down");
}

// The main thread lists its new thread only once another thread's close-down has ended its wait for the started
// threads, and then looks at its pending threads as its idle loop does. The new thread began its body after that
// wait, with the process ending under it; START refuses it now, and it ends without its body, its record let go.
void CloseDownEndsItsWaitBeforeTheMainThreadListsAThread()
{
    letTheMainThreadList = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseDownOnceTheMainThreadIsInsideStart([] {
        THREAD$CloseDown(MainThreadRecord());
        SetEvent(letTheMainThreadList);
        WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
    });
    CutShortStart start;
    const int number = StartAsTheCloseDownComes(start, [] { WaitForSingleObject(letTheMainThreadList, INFINITE); });
    Trace(number ? "listed " : "refused ");
    ReleasePendingThreads(CurrentThreadRecord());
    start.TraceWhatIsLeft();
    ExitProcess(4);
}

TEST(ThreadState, AThreadListedAfterTheCloseDownsWaitForStartedThreadsNeverStarts)
{
    EXPECT_CHILD(CloseDownEndsItsWaitBeforeTheMainThreadListsAThread(), 4, "refused ended let go ");
}

// Another thread's close-down halts the main thread while it waits inside START's own step, through the one wait or in
// a message loop, as a step may answer what other threads ask of it. The main thread leaves its body there, and the
// thread of that START was left waiting for its start, its record listed. (A step that waits in the system's plain
// wait for what no thread gives it would never come back to be halted, and the close-down would wait for it for good.)
HANDLE mainChecked = nullptr;
bool waitsInAMessageLoop = false;

void CloseDownHaltsTheMainThreadInsideStartsStep()
{
    mainChecked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseDownOnceTheMainThreadIsInsideStart([] {
        RTLCloseDown(4);
        WaitForSingleObject(mainChecked, INFINITE);
        Trace("closed down");
        ExitProcess(4);
    });
    static CutShortStart start;
    RunReported(*CurrentThreadRecord(), [] {
        StartAsTheCloseDownComes(start, [] {
            const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
            if (!waitsInAMessageLoop)
                WaitAnsweringSentMessages(never.get());
            for (MSG message; waitsInAMessageLoop && GetMessageA(&message, nullptr, 0, 0);) {
            }
        });
        Trace("went on ");
    });
    start.TraceWhatIsLeft();
    SetEvent(mainChecked);
    WaitForSingleObject(CreateEventA(nullptr, TRUE, FALSE, nullptr), INFINITE);
}

TEST(ThreadState, AnotherThreadsCloseDownThatHaltsTheMainThreadInsideStartsStepLeavesNoThreadOfThatStart)
{
    for (const bool messageLoop : {false, true}) {
        SCOPED_TRACE(messageLoop ? "in a message loop" : "in the one wait");
        waitsInAMessageLoop = messageLoop;
        EXPECT_CHILD(CloseDownHaltsTheMainThreadInsideStartsStep(), 4, "ended let go closed down");
    }
}
} // namespace
