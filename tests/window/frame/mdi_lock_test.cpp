#include "window/frame/frame_support.h"
#include "window/frame/held_elsewhere.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/attachments/frame_calls_shared.h"
#include "images/comments/meta_comments.h"
#include "window/builtins/targets.h"
#include "window/docking/docked_window_bar.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_module.h"

#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"

#include <gtest/gtest.h>

#include <morvane/drawing.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>
#include <morvane/graphic_object.h>
#include <morvane/program_services.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A thread that takes the lock at once, or waits for it, holds it until told to let go, and then stays alive, so that a
// lock it kept would not be released by its end.
class LockingThread {
public:
    LockingThread()
        : thread{[this] {
              {
                  const MdiLock lock;
                  SetEvent(taken);
                  WaitForSingleObject(release, INFINITE);
              }
              SetEvent(released);
              WaitForSingleObject(end, INFINITE);
          }}
    {
    }

    ~LockingThread() { SetEvent(end); }

    bool Took() const { return WaitForSingleObject(taken, hangBound) == WAIT_OBJECT_0; }
    // A pause, since no event shows that the lock is not taken: a busy machine can only make the check weaker.
    bool TookAtOnce() const { return WaitForSingleObject(taken, 200) == WAIT_OBJECT_0; }

    bool Release() const
    {
        SetEvent(release);
        return WaitForSingleObject(released, hangBound) == WAIT_OBJECT_0;
    }

private:
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE end = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TestThread thread;
};

bool FreeOnThisThread()
{
    const MdiLock lock{hangBound};
    return lock.Held();
}

TEST(MdiLock, ThatWasWaitedForIsFreeAgainOnceItsHolderLetsGo)
{
    LockingThread first;
    ASSERT_TRUE(first.Took());
    LockingThread waiting;
    EXPECT_FALSE(waiting.TookAtOnce());
    ASSERT_TRUE(first.Release());
    ASSERT_TRUE(waiting.Took());
    ASSERT_TRUE(waiting.Release());
    EXPECT_TRUE(FreeOnThisThread());
}

TEST(MdiLock, ThatWasFreeIsFreeAgainOnceItsHolderLetsGo)
{
    LockingThread only;
    ASSERT_TRUE(only.Took());
    ASSERT_TRUE(only.Release());
    EXPECT_TRUE(FreeOnThisThread());
}

// Another thread's MDI window may be sending to the waiter, and wait for it while it holds the lock: that message is
// answered also when it came before the wait and the system looked at the queue since.
TEST(MdiLock, AThreadThatWaitsForItAnswersMessagesSentBeforeTheWait)
{
    for (const DWORD wait : {DWORD{INFINITE}, DWORD{60000}}) {
        SCOPED_TRACE(wait == INFINITE ? "without a limit" : "with a limit");
        LockingThread holder;
        ASSERT_TRUE(holder.Took());
        std::atomic<HWND> window = nullptr;
        std::atomic<bool> sawTheMessage = false;
        const TestThread waiter{[&] {
            const HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            window = own;
            // Asking whether a message waits leaves it there, no longer new to a wait for messages.
            sawTheMessage = Eventually([] { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; });
            {
                const MdiLock lock{wait};
            }
            DestroyWindow(own);
        }};
        ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
        EXPECT_TRUE(sawTheMessage) << "the message sent did not come before the wait";
        ASSERT_TRUE(holder.Release());
    }
}

// The client activates a child only in that child's own answer to WM_CHILDACTIVATE, which it gives up when another
// child holds the lock. The activation that the client was asked for is carried out once the lock is free, unless the
// client has been asked for another since, or another child has taken it: the last one wins.
TEST(MdiLock, AnActivationThatMeetsItHeldIsCarriedOutLaterUnlessAnotherCameSince)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::AtOnce};
    MdiThread &first = windows[0], &second = windows[1], &third = windows[2];
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    const auto activate = [client](const MdiThread& child) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    };

    struct Case {
        const char* name;
        std::vector<MdiThread*> whileHeld; // asked for while the lock is held, in this order
        MdiThread* afterwards;             // asked for once it is free, before the frame reads its posted messages
        MdiThread& expected;
    };
    const Case cases[] = {
        {"one request", {&second}, nullptr, second},
        {"a later request for another child", {&second}, &third, third},
        {"a later request for the child that is active", {&second}, &first, first},
        {"two requests", {&second, &third}, nullptr, third},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        activate(first);
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
        DispatchPosted();
        {
            LockingThread holder;
            ASSERT_TRUE(holder.Took());
            for (const MdiThread* asked : row.whileHeld)
                activate(*asked);
            EXPECT_EQ(ActiveChild(client), first.Hwnd()) << "activated while another child held the lock";
            ASSERT_TRUE(holder.Release());
        }
        if (row.afterwards)
            activate(*row.afterwards);
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == row.expected.Hwnd(); }));
        DispatchPosted();
        EXPECT_EQ(ActiveChild(client), row.expected.Hwnd());
    }
}

// Counts the activation messages that the system sends to the windows of the threads it watches.
class ActivationMessages {
public:
    explicit ActivationMessages(std::initializer_list<const MdiThread*> threads)
    {
        count = 0;
        for (const MdiThread* thread : threads)
            hooks.push_back(
                SetWindowsHookExA(WH_CALLWNDPROC, Count, nullptr, GetWindowThreadProcessId(thread->Hwnd(), nullptr)));
    }
    ~ActivationMessages()
    {
        for (const HHOOK hook : hooks)
            UnhookWindowsHookEx(hook);
    }
    ActivationMessages(const ActivationMessages&) = delete;

    static int Count() { return count; }

private:
    static LRESULT CALLBACK Count(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && (sent->message == WM_CHILDACTIVATE || sent->message == WM_MDIACTIVATE))
            ++count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline std::atomic<int> count = 0;
    std::vector<HHOOK> hooks;
};

// A holder may keep the lock for as long as the program's code runs under it. The activation that met it is asked for
// once, as it lets go: until then the system's activation code does not run again, and no child is told of one.
TEST(MdiLock, AnActivationThatMeetsItHeldIsAskedForOnceTheHolderLetsGo)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 2, FrameWithMdiWindows::AtOnce};
    MdiThread &first = windows[0], &second = windows[1];
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
    DispatchPosted();

    const ActivationMessages messages{&first, &second};
    {
        LockingThread holder;
        ASSERT_TRUE(holder.Took());
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
        EXPECT_EQ(ActivationMessages::Count(), 1) << "the asked child's WM_CHILDACTIVATE";
        DispatchPosted(100);
        EXPECT_EQ(ActivationMessages::Count(), 1) << "asked again while the lock is held";
        EXPECT_EQ(ActiveChild(client), first.Hwnd());
        ASSERT_TRUE(holder.Release());
    }
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));
}

// Dispatches this thread's messages until the condition holds, one at a time, but no more than a bound of them, and
// sleeps until the next one comes: two children that take the activation from each other never let the queue rest.
bool DispatchUntil(const std::function<bool()>& condition, int bound)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        const DWORD waited = GetTickCount() - start;
        if (waited > hangBound)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, hangBound - waited, QS_ALLINPUT);
        for (MSG posted; PeekMessageA(&posted, nullptr, 0, 0, PM_REMOVE);) {
            TranslateMessage(&posted);
            DispatchMessageA(&posted);
            if (--bound == 0 || GetTickCount() - start > hangBound)
                return false;
            if (condition())
                return true;
        }
    }
    return true;
}

// Whatever the child's thread had to post before this is posted, without dispatching anything posted here meanwhile.
bool RoundTrip(MdiThread& child)
{
    const auto done = std::make_shared<std::atomic<bool>>(false);
    child.RunOnThread([done] { *done = true; });
    return WaitServingSentMessages([&] { return done->load(); });
}

// Activated in place of a maximized child, a child is maximized and the old one restored, which the system's MDI code
// does with a WM_CHILDACTIVATE to the old one too. That one is a step of the new child's activation, also where it
// meets the lock held: it must not ask for the old child's activation after the new one's.
TEST(MdiLock, TheChildRestoredForAnotherThatIsActivatedInItsPlaceDoesNotTakeTheActivationBack)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 2, FrameWithMdiWindows::AtOnce};
    MdiThread &first = windows[0], &second = windows[1];
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    const auto activate = [client](const MdiThread& child) {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    };
    const auto settled = [&](const MdiThread& active, const MdiThread& other) {
        return ActiveChild(client) == active.Hwnd() && IsZoomed(active.Hwnd()) && !IsZoomed(other.Hwnd());
    };

    enum class Asked { OfTheClient, OfTheClientWhileHeld, TakenByTheChild };
    for (const Asked asked : {Asked::OfTheClient, Asked::OfTheClientWhileHeld, Asked::TakenByTheChild}) {
        SCOPED_TRACE(asked == Asked::OfTheClient            ? "asked of the client"
                     : asked == Asked::OfTheClientWhileHeld ? "asked of the client while another holds the lock"
                                                            : "taken by the child, as a click does");
        const bool held = asked == Asked::OfTheClientWhileHeld;
        activate(first);
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
        ASSERT_TRUE(DispatchUntil([&] { return settled(first, second); }, 1000));
        DispatchPosted();
        {
            std::optional<LockingThread> holder;
            if (held) {
                holder.emplace();
                ASSERT_TRUE(holder->Took());
            }
            if (asked == Asked::TakenByTheChild)
                second.RunOnThread(
                    [&second] { SetWindowPos(second.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
            else
                activate(second);
            if (held) {
                ASSERT_TRUE(holder->Release());
            }
        }
        ASSERT_TRUE(DispatchUntil([&] { return settled(second, first); }, 1000));
        const ActivationMessages messages{&first};
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(RoundTrip(first) && RoundTrip(second));
            DispatchPosted(100);
        }
        EXPECT_EQ(ActivationMessages::Count(), 0) << "the old child was activated again";
        EXPECT_TRUE(settled(second, first));
        SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
        ASSERT_TRUE(DispatchUntil([&] { return !IsZoomed(second.Hwnd()); }, 1000));
    }
}

// Only the child that a running activation restores in its own place is a step of it. Another child's activation, asked
// of the client while one child takes the activation itself (a click) and holds the lock, is asked for again once the
// lock is free, and as the later one it wins.
TEST(MdiLock, AnActivationAskedWhileAnotherChildTakesItItselfIsCarriedOutOnceTheLockIsFree)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::AtOnce};
    MdiThread &first = windows[0], &second = windows[1], &third = windows[2];
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
    DispatchPosted();

    // The third child's own activation, held inside the system's part of it; the frame answers what it sends.
    std::atomic<bool> inside = false;
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const HWND taking = third.Hwnd();
    {
        const TestThread holder{[&] {
            const MdiLock lock;
            MdiActivation::TakenByChild(taking, [&] {
                inside = true;
                WaitForSingleObject(letGo.get(), INFINITE);
            });
        }};
        const bool reached = WaitServingSentMessages([&] { return inside.load(); });
        if (reached) {
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
            DispatchPosted(100);
            EXPECT_EQ(ActiveChild(client), first.Hwnd()) << "activated while another child held the lock";
        }
        SetEvent(letGo.get());
        ASSERT_TRUE(reached);
    }
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); })) << "the later request was lost";
}

// Counts the messages that other threads send to the MDI client, which this thread answers.
class SentToClient {
public:
    explicit SentToClient(HWND client) : hook{SetWindowsHookExA(WH_CALLWNDPROC, Count, nullptr, GetCurrentThreadId())}
    {
        watched = client;
        count = 0;
    }
    ~SentToClient() { UnhookWindowsHookEx(hook); }
    SentToClient(const SentToClient&) = delete;

    static int Count() { return count; }

private:
    static LRESULT CALLBACK Count(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->hwnd == watched && InSendMessage())
            ++count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline HWND watched = nullptr;
    static inline std::atomic<int> count = 0;
    HHOOK hook;
};

// A child that takes the activation itself under the lock asks the frame's thread which child is active only where the
// answer matters: another child is maximized, which the activation restores, or a request waits that the activation
// would drop. Its thread may hold the program's thread lock, which the frame's thread may be waiting to take back
// before it answers anything; the child lets the lock go while it waits.
TEST(MdiLock, AChildTakingTheActivationUnderItAsksTheFrameOnlyWhereItMattersAndLetsTheThreadLockGoMeanwhile)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    MdiThread second{Window("Second", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    const HWND client = ApplicationFrame::Current()->clientHwnd;

    struct Row {
        const char* name;
        bool maximized;
        bool requestWaits;
        bool asks;
    };
    for (const Row& row : {Row{"nothing maximized and no request waiting", false, false, false},
                           Row{"another child maximized", true, false, true},
                           Row{"a request waiting to be carried out", false, true, true}}) {
        SCOPED_TRACE(row.name);
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
        SendMessageA(client, row.maximized ? WM_MDIMAXIMIZE : WM_MDIRESTORE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
        ASSERT_TRUE(
            PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()) == row.maximized; }));
        DispatchPosted();

        const SentToClient questions{client};
        const TimedThreadLock programLock;
        TimedThreadLock::ResetCounts();
        const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const HWND taking = second.Hwnd();
        const HWND asked = first.Hwnd();
        const TestThread child{[&] {
            Mor$LOCKTHREAD();
            // Posted to the client, which carries it out only once the frame's thread dispatches it.
            if (row.requestWaits)
                MdiActivation::AskToActivate(asked);
            {
                const MdiLock lock;
                SetEvent(holding.get());
                MdiActivation::TakenByChild(taking, [] {});
            }
            Mor$UNLOCKTHREAD();
            SetEvent(done.get());
        }};
        ASSERT_EQ(WaitForSingleObject(holding.get(), hangBound), WAIT_OBJECT_0);
        if (row.asks) {
            // The frame's thread takes the program's lock back, as after a wait that let it go, answering nothing
            // until it has it; then it answers what was sent to it.
            Mor$LOCKTHREAD();
            Mor$UNLOCKTHREAD();
            EXPECT_TRUE(WaitServingSentMessages([&] { return WaitForSingleObject(done.get(), 0) == WAIT_OBJECT_0; }));
            EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the frame's thread waited for the lock until it gave up";
            EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
            EXPECT_GE(SentToClient::Count(), 1) << "the child did not ask the client";
        } else {
            EXPECT_EQ(WaitForSingleObject(done.get(), hangBound), WAIT_OBJECT_0) << "the frame's thread was asked";
            WaitServingSentMessages([&] { return WaitForSingleObject(done.get(), 0) == WAIT_OBJECT_0; });
        }
        DispatchPosted();
    }
}

// A pass of an MDI window runs under the lock, whose holder may need the program's thread lock. The frame's system
// command, which waits for the passes to end, lets that lock go meanwhile, as every wait for the lock's holder does.
TEST(MdiLock, TheFramesSystemCommandLetsTheProgramsThreadLockGoWhileItWaitsForAPass)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND frameWindow = ApplicationFrame::Current()->hwnd;
    ASSERT_TRUE(IsWindowVisible(frameWindow));
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    Mor$LOCKTHREAD();
    const Owned<HANDLE> inPass{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const TestThread child{[&] {
        {
            const MdiPass pass;
            SetEvent(inPass.get());
            // The program's code of the pass, waiting for the program's thread lock that the frame's thread holds.
            Mor$LOCKTHREAD();
            Mor$UNLOCKTHREAD();
        }
        SetEvent(done.get());
    }};
    ASSERT_EQ(WaitForSingleObject(inPass.get(), hangBound), WAIT_OBJECT_0);
    SendMessageA(frameWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_EQ(WaitForSingleObject(done.get(), hangBound), WAIT_OBJECT_0);
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the pass waited for the thread lock until it gave up";
    Mor$UNLOCKTHREAD();
}

// A request that can no longer be carried out leaves none waiting: one posted to a client that closed before it read it
// goes with the client. A child that takes the activation itself under the lock then has no request to drop, and asks
// the next frame's thread nothing, as when no request was asked at all.
TEST(MdiLock, ARequestLostWithItsClientLeavesNoneWaitingForTheNextFrame)
{
    using namespace decl;
    {
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const HWND client = ApplicationFrame::Current()->clientHwnd;
        // Asked from another thread, the request is posted; the frame's loop has not read it when the frame closes.
        TestThread{[] { MdiActivation::AskToActivate(nullptr); }};
        MSG queued;
        ASSERT_TRUE(PeekMessageA(&queued, client, QUERY_MDIACTIVATE, QUERY_MDIACTIVATE, PM_NOREMOVE));
    }
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const SentToClient questions{ApplicationFrame::Current()->clientHwnd};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const TestThread child{[&done, taking = ApplicationFrame::Current()->hwnd] {
        {
            const MdiLock lock;
            MdiActivation::TakenByChild(taking, [] {});
        }
        SetEvent(done.get());
    }};
    EXPECT_TRUE(WaitServingSentMessages([&] { return WaitForSingleObject(done.get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_EQ(SentToClient::Count(), 0) << "the child asked the frame's thread for a request that was lost";
}

// A move of the focus in a child's client takes the lock, since the system's change of the focus may activate the
// child. One that meets another thread's hold on the lock is not lost: it is made once the holder lets go, a move to
// the next tab stop (as a COMBO or DROP list posts on a Tab) as well as one to a named field. Should the frame have
// lost the activation by then, the move waits for the frame's next activation rather than take it back; should the
// window have put the focus in another field meanwhile, not by a move (as an edit does on a click), that field keeps
// it, also when the release has already posted the move back and the window's thread has not yet read it. Two moves
// kept under one hold are both made, in order: the focus that the first gives does not drop the second.
TEST(MdiLock, AFocusMoveThatMeetsItHeldIsMadeOnceTheHolderLetsGo)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread window{Window("Fields", At(0, 0, 160, 130), Probe(Feq(1), At(10, 10, 60, 24)),
                            Probe(Feq(2), At(10, 40, 60, 24)), Probe(Feq(3), At(10, 70, 60, 24)))};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    const HWND first = GetControlByEquate(window.Window(), 1)->hwnd;
    const HWND second = GetControlByEquate(window.Window(), 2)->hwnd;
    const HWND third = GetControlByEquate(window.Window(), 3)->hwnd;
    // Sent on the window's own thread, as the tab key and a control that takes the focus do.
    const auto move = [&window, dialog = window.Window()->clientHwnd](WPARAM wParam, LPARAM lParam) {
        return window.RunAndWait([dialog, wParam, lParam] { SendMessageA(dialog, WM_NEXTDLGCTL, wParam, lParam); });
    };
    const auto moveTo = [&move](HWND target) { return move(reinterpret_cast<WPARAM>(target), TRUE); };
    // The tab stop after the first field, in the system's order.
    const HWND next = GetNextDlgTabItem(window.Window()->clientHwnd, first, FALSE);
    ASSERT_TRUE(next && next != first && next != third);
    const HWND afterNext = GetNextDlgTabItem(window.Window()->clientHwnd, next, FALSE);
    ASSERT_TRUE(afterNext && afterNext != first && afterNext != next);

    enum class FocusSet { NotMeanwhile, BeforeTheRelease, AfterTheReleasePosted };
    const struct {
        const char* name;
        bool toNextTabStop;
        bool activationLeaves;
        FocusSet focusSet;
        bool twoMoves = false;
    } rows[] = {
        {"to a named field, the frame stays active", false, false, FocusSet::NotMeanwhile},
        {"to a named field, the frame lost the activation meanwhile", false, true, FocusSet::NotMeanwhile},
        {"to the next tab stop, the frame stays active", true, false, FocusSet::NotMeanwhile},
        {"to the next tab stop, the frame lost the activation meanwhile", true, true, FocusSet::NotMeanwhile},
        {"to a named field, the window set the focus in another meanwhile", false, false, FocusSet::BeforeTheRelease},
        {"to a named field, the window set the focus in another once the move was posted back", false, false,
         FocusSet::AfterTheReleasePosted},
        {"to the next tab stop, the window set the focus in another once the move was posted back", true, false,
         FocusSet::AfterTheReleasePosted},
        {"two to named fields, the frame stays active", false, false, FocusSet::NotMeanwhile, true},
        {"two to the next tab stop, the frame stays active", true, false, FocusSet::NotMeanwhile, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(moveTo(first));
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == first; }));

        const LockingThread holder;
        ASSERT_TRUE(holder.Took());
        ASSERT_TRUE(row.toNextTabStop ? move(FALSE, FALSE) : moveTo(second));
        if (row.twoMoves) {
            ASSERT_TRUE(row.toNextTabStop ? move(FALSE, FALSE) : moveTo(third));
        }
        EXPECT_EQ(GetFocus(), first) << "the focus moved while another thread held the lock";
        if (row.focusSet == FocusSet::BeforeTheRelease) {
            ASSERT_TRUE(window.RunAndWait([third] { SetFocus(third); }));
            ASSERT_EQ(GetFocus(), third);
        }
        // The window's thread reads no message until the release has posted the move back into its queue; then it sets
        // the focus, before it reads the move.
        const Owned<HANDLE> posted{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> holding = false;
        if (row.focusSet == FocusSet::AfterTheReleasePosted) {
            window.RunOnThread([&holding, third, released = posted.get()] {
                holding = true;
                WaitServingSentMessages([released] { return WaitForSingleObject(released, 0) == WAIT_OBJECT_0; });
                SetFocus(third);
            });
            ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        }
        const Owned<HWND> cover{row.activationLeaves ? CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                                                       100, 100, nullptr, nullptr, nullptr, nullptr)
                                                     : nullptr};
        const bool released = holder.Release();
        SetEvent(posted.get());
        ASSERT_TRUE(released);
        // The window's thread runs this only once it has taken the move that the release posted.
        ASSERT_TRUE(window.RunAndWait([] {}));
        if (row.focusSet != FocusSet::NotMeanwhile) {
            EXPECT_EQ(GetFocus(), third) << "the kept move took the focus from the field chosen after it";
            continue;
        }
        if (row.activationLeaves) {
            EXPECT_EQ(GetActiveWindow(), cover.get()) << "the kept move took the activation back for the frame";
            SetActiveWindow(frame->hwnd);
        }
        const HWND target = row.twoMoves ? (row.toNextTabStop ? afterNext : third) : row.toNextTabStop ? next : second;
        EXPECT_TRUE(PumpUntil([&] { return GetFocus() == target; })) << "the focus move was lost";
    }
}

constexpr int programFault = 0x0F3B;
std::atomic<DWORD> raisingMover = 0;

// The system's dialog code as it moves the focus in a client: the program's code that the move runs (the new field's
// EVENT:Selecting) raises, once, on the armed thread. Wine would swallow what a window procedure raises while the
// system calls it back, so the stand-in raises where that code would have run.
LRESULT WINAPI RaisingDialogDefault(HWND dialog, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto dialogDefault = reinterpret_cast<decltype(&DefDlgProcA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DefDlgProcA")));
    const LRESULT answer = dialogDefault(dialog, id, wParam, lParam);
    DWORD self = GetCurrentThreadId();
    if (id == WM_NEXTDLGCTL && raisingMover.compare_exchange_strong(self, 0))
        RaiseLong(programFault);
    return answer;
}

// A kept focus move whose carrying-out the program's code unwinds leaves the thread carrying it no longer: a field that
// the window's thread gives the focus to afterwards still drops a move kept later for the client, which then does not
// take the focus from it.
TEST(MdiLock, AKeptFocusMoveThatTheProgramsCodeUnwindsLeavesLaterMovesToBeDroppedByAFocusChange)
{
    using namespace decl;
    const LibraryImportDiversion diversion{"user32.dll", "DefDlgProcA", reinterpret_cast<void*>(&RaisingDialogDefault)};
    ASSERT_TRUE(diversion.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread window{Window("Fields", At(0, 0, 160, 130), Probe(Feq(1), At(10, 10, 60, 24)),
                            Probe(Feq(2), At(10, 40, 60, 24)), Probe(Feq(3), At(10, 70, 60, 24)))};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    const HWND dialog = window.Window()->clientHwnd;
    const HWND first = GetControlByEquate(window.Window(), 1)->hwnd;
    const HWND second = GetControlByEquate(window.Window(), 2)->hwnd;
    const HWND third = GetControlByEquate(window.Window(), 3)->hwnd;
    const auto moveTo = [&window, dialog](HWND target) {
        return window.RunAndWait(
            [dialog, target] { SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE); });
    };
    ASSERT_TRUE(moveTo(first));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == first; }));

    // A move kept while another thread holds the lock is posted back as it lets go; the window's thread, held until
    // then, takes it from its queue and carries it out, and the program's code unwinds it.
    {
        const LockingThread holder;
        ASSERT_TRUE(holder.Took());
        ASSERT_TRUE(moveTo(second));
        ASSERT_EQ(GetFocus(), first) << "the focus moved while another thread held the lock";
        const Owned<HANDLE> posted{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> holding = false;
        std::atomic<bool> taken = false;
        std::optional<int> raised;
        window.RunOnThread([&, released = posted.get()] {
            holding = true;
            WaitServingSentMessages([released] { return WaitForSingleObject(released, 0) == WAIT_OBJECT_0; });
            MSG move;
            taken = PeekMessageA(&move, dialog, WM_NEXTDLGCTL, WM_NEXTDLGCTL, PM_REMOVE);
            if (!taken)
                return;
            raisingMover = GetCurrentThreadId();
            // Called here rather than dispatched, so that what the program's code raises reaches this frame.
            const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dialog, GWLP_WNDPROC));
            raised = RaisedLong([&] { CallWindowProcA(procedure, dialog, move.message, move.wParam, move.lParam); });
            raisingMover = 0;
        });
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        const bool released = holder.Release();
        SetEvent(posted.get());
        ASSERT_TRUE(released);
        ASSERT_TRUE(window.RunAndWait([] {}));
        ASSERT_TRUE(taken) << "the kept move was not posted back";
        ASSERT_EQ(raised, programFault) << "the program's code did not run inside the move";
        ASSERT_EQ(GetFocus(), second);
    }

    // Another move is kept; the window's thread then gives the focus to another field, which drops it.
    const LockingThread holder;
    ASSERT_TRUE(holder.Took());
    ASSERT_TRUE(moveTo(first));
    ASSERT_TRUE(window.RunAndWait([third] { SetFocus(third); }));
    ASSERT_EQ(GetFocus(), third);
    ASSERT_TRUE(holder.Release());
    // The window's thread runs this only once it has taken the move that the release posted.
    ASSERT_TRUE(window.RunAndWait([] {}));
    EXPECT_EQ(GetFocus(), third) << "the kept move took the focus from the field chosen after it";
    window.Finish();
    EXPECT_TRUE(PumpUntil([&] { return window.Ended(); }));
}

// The frame, open and past its first events, with two MDI windows on threads of their own: `holding`, whose code takes
// the MDI lock, and `other`, the window that code reaches. The hang watch, which names what the test waits for,
// outlives both windows, whose threads would not end either.
struct HolderAndOther {
    HolderAndOther(const char* hang, const decl::Node& otherWindow, const decl::Node& holderWindow)
        : watch{hang}, other{otherWindow}, holding{holderWindow}
    {
    }

    // Whether both windows have settled.
    [[nodiscard]] bool Settled()
    {
        return PumpUntil([&] { return other.Settled() && holding.Settled(); });
    }
    // Ends both windows' loops; whether both threads then end.
    [[nodiscard]] bool End()
    {
        holding.Finish();
        other.Finish();
        return PumpUntil([&] { return other.Ended() && holding.Ended(); });
    }

    const HangWatch watch;
    const struct PlayedFrame {
        PlayedFrame() { Play({}); }
        const Opened frame{decl::Application("Frame", decl::At(0, 0, 500, 400)), Mor$paopen};
    } frame;
    MdiThread other;
    MdiThread holding;
};

// The program's code in EVENT:Maximize runs under the lock and may set a property of another thread's window, whose
// thread may be waiting for the lock meanwhile (PROP:Maximize itself takes it): the write cannot wait for that thread,
// and is made once the holder lets the lock go.
TEST(MdiLock, ItsHolderSetsAPropertyOfAnotherThreadsWindowWithoutWaitingForThatThread)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window whose property it sets wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize, Probe(Feq(1), At(10, 10, 60, 24))),
                           Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    std::atomic<bool> written = false;
    std::atomic<bool> zoomedUnderTheLock = true;
    holding.RunOnThread([&] {
        const MdiLock lock;
        Set(target, Prop::Maximize, 1);
        zoomedUnderTheLock = IsZoomed(target->hwnd) != FALSE;
        written = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }, hangBound)) << "the write waited for the other thread";
    EXPECT_FALSE(zoomedUnderTheLock.load()) << "made on the writer's thread, under the lock";
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(other.Hwnd()) != FALSE; })) << "the write was not made after the lock";
    ASSERT_TRUE(windows.End());
}

// The same code may draw into another thread's window through SETTARGET. The window's thread draws there, and since
// it may be waiting for the lock, the holder does not wait for it: the statements, with their texts, are made in their
// order once that thread takes them.
TEST(MdiLock, ItsHolderDrawsIntoAnotherThreadsWindowWithoutWaitingForThatThread)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window that it draws in wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize), Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    ASSERT_TRUE(holding.RunAndWait([target] { Mor$SETTARGET(target, 0); }));
    // The other thread is held where it answers nothing while the holder draws.
    EXPECT_TRUE(other.StepDoesNotWaitForIt([&] {
        ASSERT_TRUE(holding.RunAndWait([] {
            const MdiLock lock;
            Mor$SETPENCOLOR(RGB(255, 0, 0));
            Mor$PushCString("box");
            Mor$BOX(10, 10, 40, 20, NoColour, 0);
            Mor$PushCString("text");
            Mor$PushCString("shown");
            Mor$SHOW(10, 40);
        }));
    })) << "the statements waited for the other thread";

    std::vector<DrawnObject> objects;
    int pen = 0;
    EXPECT_TRUE(PumpUntil([&] {
        objects.clear();
        other.RunAndWait([&] {
            GraphicObject& drawing = *target->getmetatarget();
            drawing.ForEachMarker([&](const ObjectMarker& marker) { objects.push_back(marker.type); });
            pen = drawing.pen.colour;
        });
        return objects.size() == 2;
    })) << "the statements were not made after the lock";
    EXPECT_EQ(objects, (std::vector{DrawnObject::Shape, DrawnObject::Text}));
    EXPECT_EQ(pen, RGB(255, 0, 0));
    ASSERT_TRUE(windows.End());
}

// The holder's statements aimed at another thread's window change it by posted copies, and read it by sends; a read
// sees the changes that the holder made before it. The window's thread is held where it answers only what is sent to
// it, so that nothing but the read can make the copies first.
TEST(MdiLock, ItsHolderReadsAnotherThreadsWindowAfterTheChangesItMadeThere)
{
    using namespace decl;
    int value = 0;
    HolderAndOther windows{"the holder of the MDI lock and the window that it reads wait for each other",
                           Window("Other", At(0, 0, 160, 130), Probe("field", Feq(1), At(10, 10, 60, 20), Use(value))),
                           Window("Holder", At(20, 20, 160, 130))};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    ASSERT_TRUE(holding.RunAndWait([target = other.Window()] { Mor$SETTARGET(target, 0); }));

    std::atomic<bool> held = false, letGo = false;
    other.RunOnThread([&] {
        held = true;
        WaitServingSentMessages([&] { return letGo.load(); }, hangBound);
    });
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));
    std::atomic<int> contents = 0, pen = 0;
    std::array<int, 4> place{};
    ASSERT_TRUE(holding.RunAndWait([&] {
        const MdiLock lock;
        Mor$PushLong(42);
        Mor$CHANGE(1);
        Mor$StackCONTENTS(1);
        contents = Mor$PopLong();
        Mor$SETPOSITION(1, 20, 30, 40, 12);
        Mor$GETPOSITION(1, &place[0], &place[1], &place[2], &place[3]);
        Mor$SETPENCOLOR(RGB(255, 0, 0));
        pen = Mor$PENCOLOR();
    }));
    letGo = true;
    EXPECT_EQ(contents.load(), 42);
    EXPECT_EQ(place, (std::array{20, 30, 40, 12}));
    EXPECT_EQ(pen.load(), RGB(255, 0, 0));

    ASSERT_TRUE(windows.End());
}

// The program's code in EVENT:Maximize may dock or float a TOOLBOX that the frame owns. Docking runs on the frame's
// thread, which may meanwhile wait for the lock, or for a pass under it to end, answering only sent messages: the
// change cannot wait for the frame's thread, and is made once that thread takes its queue again.
TEST(MdiLock, ItsHolderDocksAToolboxOfTheFrameWithoutWaitingForTheFramesThread)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a dock request"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    const auto holder = [&] {
        const screen* window = tool.Window();
        return window && window->clientHwnd ? GetDlgCtrlID(GetParent(window->clientHwnd)) : 0;
    };
    constexpr int topBar = 0xE81B, leftBar = 0xE81C;
    ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && holder() == topBar; }));
    // What the opening asked of the frame's thread is done.
    ASSERT_TRUE(tool.RunAndWait([] {}));
    std::atomic<bool> written = false;
    tool.RunOnThread([&] {
        const MdiLock lock;
        Set(tool.Window(), Prop::Docked, 1);
        written = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "the change waited for the frame's thread";
    EXPECT_EQ(holder(), topBar) << "docked before the frame's thread took its queue";
    EXPECT_TRUE(PumpUntil([&] { return holder() == leftBar; })) << "the change was not made after the lock";
    std::string answer;
    ASSERT_TRUE(tool.RunAndWait([&] { answer = Get(tool.Window(), Prop::Docked); }));
    EXPECT_EQ(answer, "1");
    tool.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// The program's code in EVENT:Maximize may change where a TOOLBOX that the frame owns is docked and then move it. Both
// wait for the frame's thread, and the move follows the change: it is made where the change leaves the window, docked
// or floating, and not by where the window was when the move was asked for.
TEST(MdiLock, ItsHolderMovesAToolboxOfTheFrameWhereTheDockChangeBeforeTheMoveLeavesIt)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a docked move"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    constexpr int topBar = 0xE81B, leftBar = 0xE81C, floatingBar = 0xE81F;
    using Place = std::array<int, 4>;
    const struct {
        const char* name;
        int docked;
        int from;
        int side;
        int to;
        Place move;
    } rows[] = {
        {"floated from the top", 2, topBar, 0, floatingBar, {70, 50, NotGiven, NotGiven}},
        {"docked on the left from floating", 0, floatingBar, 1, leftBar, {NotGiven, 120, NotGiven, NotGiven}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MdiThread tool{row.docked ? Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(row.docked))
                                  : Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F)),
                       {},
                       Mor$pwopen};
        const auto holder = [&] {
            const screen* window = tool.Window();
            return window && window->clientHwnd ? GetDlgCtrlID(GetParent(window->clientHwnd)) : 0;
        };
        const auto position = [&] {
            Place place{};
            Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
            return place;
        };
        ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && holder() == row.from; }));
        ASSERT_TRUE(tool.RunAndWait([] {}));
        Place before{};
        ASSERT_TRUE(tool.RunAndWait([&] { before = position(); }));
        Place expected = before;
        for (std::size_t index = 0; index < expected.size(); ++index)
            if (row.move[index] != NotGiven)
                expected[index] = row.move[index];
        std::atomic<bool> written = false;
        tool.RunOnThread([&] {
            const MdiLock lock;
            Set(tool.Window(), Prop::Docked, row.side);
            Mor$SETPOSITIONw(tool.Window(), row.move[0], row.move[1], row.move[2], row.move[3]);
            written = true;
        });
        // The frame's thread takes no posted message until both have been asked for.
        ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "a request waited for the frame";
        EXPECT_EQ(holder(), row.from) << "changed before the frame's thread took its queue";
        EXPECT_TRUE(PumpUntil([&] { return holder() == row.to && position() == expected; }))
            << "the move was not made where the change left the window";
        Place seen{};
        ASSERT_TRUE(tool.RunAndWait([&] { seen = position(); }));
        EXPECT_EQ(seen, expected) << "the window's own thread reads another place";
        EXPECT_EQ(holder(), row.to);
        tool.Finish();
        ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    }
}

// The sizes that a docked TOOLBOX snaps to are what the frame's thread lays its bar out from: a change of them on the
// window's thread reaches the bar only on the frame's thread, in order with the window's other dock requests, and not
// while the frame's thread may be laying the bar out.
TEST(MdiLock, ItsHolderChangesTheSnapSizesOfADockedToolboxOnlyThroughTheFramesThread)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over snap sizes"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    constexpr int topBar = 0xE81B;
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = tool.Window();
        return tool.Opened() && window && window->clientHwnd && GetDlgCtrlID(GetParent(window->clientHwnd)) == topBar;
    }));
    ASSERT_TRUE(tool.RunAndWait([] {}));
    auto* bar = dynamic_cast<DockedWindowBar*>(DockWindow::FromHandle(tool.Window()->clientHwnd));
    ASSERT_NE(bar, nullptr);
    const SIZE before = bar->horizontalSize;
    std::atomic<bool> written = false;
    tool.RunOnThread([&] {
        const MdiLock lock;
        Set(tool.Window(), Prop::SnapWidth, 50, 1);
        Set(tool.Window(), Prop::SnapHeight, 24, 1);
        written = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "a request waited for the frame";
    EXPECT_EQ(bar->horizontalSize.cx, before.cx) << "the window's thread wrote the docked sizes itself";
    EXPECT_EQ(bar->horizontalSize.cy, before.cy);
    EXPECT_TRUE(PumpUntil([&] { return bar->horizontalSize.cx != before.cx && bar->horizontalSize.cy != 0; }))
        << "the frame's thread never took the new sizes";
    tool.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// The program's code in EVENT:Maximize may ask where a TOOLBOX that the frame owns is docked while the frame's thread
// waits for the lock, answering only sent messages: the answer is the place that the frame's thread gave the window,
// read without asking that thread, on the toolbox's own thread as on another MDI window's.
TEST(MdiLock, ItsHolderReadsThePositionOfADockedToolboxOfTheFrameWhileTheFramesThreadWaitsForIt)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a docked "
                          "window's position"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    MdiThread other{Window("Other", At(0, 0, 160, 130), Resize)};
    constexpr int topBar = 0xE81B;
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = tool.Window();
        return other.Settled() && tool.Opened() && window && window->clientHwnd &&
               GetDlgCtrlID(GetParent(window->clientHwnd)) == topBar;
    }));
    using Place = std::array<int, 4>;
    const auto position = [&] {
        Place place{};
        Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
        return place;
    };
    // Moved along its row by a change that the frame's thread has made.
    Place moved{};
    ASSERT_TRUE(tool.RunAndWait([&] {
        Mor$SETPOSITIONw(tool.Window(), 40, NotGiven, NotGiven, NotGiven);
        moved = position();
    }));
    EXPECT_EQ(moved[0], 40);
    EXPECT_EQ(moved[1], 0);

    const struct {
        const char* name;
        MdiThread& asker;
    } askers[] = {{"the toolbox's own thread", tool}, {"another MDI window's thread", other}};
    for (const auto& row : askers) {
        SCOPED_TRACE(row.name);
        const Owned<HANDLE> ask{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> holding = false;
        std::atomic<bool> answered = false;
        Place underTheLock{};
        row.asker.RunOnThread([&] {
            const MdiLock lock;
            holding = true;
            WaitForSingleObject(ask.get(), hangBound);
            underTheLock = position();
            answered = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        SetEvent(ask.get());
        bool taken = false;
        {
            // As the frame's thread does before a system command: it waits for the lock, answering only sent messages.
            const MdiLock lock{hangBound};
            taken = lock.Held();
        }
        EXPECT_TRUE(taken) << "the holder waited for the frame's thread to answer";
        ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
        EXPECT_EQ(underTheLock, moved);
    }
    tool.Finish();
    other.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended() && other.Ended(); }));
}

// A write posted under the lock, then a later write of the same property by the same thread, sent once it has let the
// lock go, while the window's thread waits answering sent messages (as it does for the lock): the later write stands,
// and a read after the lock sees it.
TEST(MdiLock, AWriteSentAfterTheLockIsMadeAfterTheOnePostedUnderIt)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window whose property it sets wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize), Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> busy = false;
    std::atomic<bool> letGo = false;
    std::atomic<bool> written = false;
    other.RunOnThread([&] {
        busy = true;
        WaitAnsweringSentMessages(goOn.get());
        letGo = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return busy.load(); }));
    std::string readAfter;
    holding.RunOnThread([&] {
        {
            const MdiLock lock;
            Set(target, Prop::Text, "first");
        }
        Set(target, Prop::Text, "second");
        readAfter = Get(target, Prop::Text);
        written = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }, hangBound));
    SetEvent(goOn.get());
    ASSERT_TRUE(PumpUntil([&] { return letGo.load(); }));
    std::string after;
    ASSERT_TRUE(other.RunAndWait([&] { after = Get(target, Prop::Text); }));
    EXPECT_EQ(readAfter, "second") << "a read after the lock did not see the writes made before it";
    EXPECT_EQ(after, "second") << "the write posted under the lock was made after the later one";
    ASSERT_TRUE(windows.End());
}

// A child that is no window of the library keeps the rectangle of the first look until it is forgotten; one that is
// minimized at the first look has none.
TEST(PlacementTable, KeepsAChildsFirstRectangleUntilItIsForgotten)
{
    const HWND window =
        CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 10, 20, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    using Sides = std::array<LONG, 4>;
    const auto look = [window]() -> std::optional<Sides> {
        const std::optional<RECT> kept = NormalRect(nullptr, window);
        return kept ? std::optional{Sides{kept->left, kept->top, kept->right, kept->bottom}} : std::nullopt;
    };
    EXPECT_EQ(look(), (Sides{10, 20, 210, 170}));
    MoveWindow(window, 30, 40, 200, 150, FALSE);
    EXPECT_EQ(look(), (Sides{10, 20, 210, 170})) << "moved since";
    ForgetPlacement(window);
    EXPECT_EQ(look(), (Sides{30, 40, 230, 190})) << "forgotten, then looked at again";
    ForgetPlacement(window);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(look(), std::nullopt) << "minimized";
    DestroyWindow(window);
}

#ifdef MORVANE_CHECKED
// The placement table is never locked together with the MDI lock, in whichever order; the ranks alone would let a
// holder of the MDI lock take it.
TEST(MdiLockDeathTest, LookingInThePlacementTableUnderItStopsTheCheckedBuild)
{
    EXPECT_DEATH(
        {
            const MdiLock lock;
            NormalRect(nullptr, GetDesktopWindow());
        },
        "Lock order broken: taking .the placement table");
}

// A group operation lays windows out, and lists them under the turn to destroy windows: the MDI lock comes first. A
// thread that takes them the other way round could wait for one that holds the lock and waits for the turn.
TEST(MdiLockDeathTest, TakenUnderTheTurnToDestroyWindowsStopsTheCheckedBuild)
{
    EXPECT_DEATH(
        {
            const DestroyTurn turn;
            const MdiLock lock;
        },
        "Lock order broken: taking .the MDI lock");
}

// A change that cannot be posted is sent, and its holder would wait for a thread that may wait for the lock.
void SendAChangeOfAnotherThreadsWindowUnderTheLock()
{
    struct SentOnly : WindowAccess {
        void RunOn(reportscreen*) override {}
    };
    const Opened frame{decl::Application("Frame", decl::At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    MdiThread other{decl::Window("Other", decl::At(0, 0, 160, 130))};
    if (!PumpUntil([&] { return other.Settled(); }))
        return;
    SentOnly change;
    const MdiLock lock;
    RunOnWindowsThread(other.Window(), change);
}

TEST(MdiLockDeathTest, SendingAChangeOfAnotherThreadsWindowUnderItStopsTheCheckedBuild)
{
    EXPECT_DEATH(SendAChangeOfAnotherThreadsWindowUnderTheLock(), "QUERY_PROPERTY is sent .* holds the MDI lock");
}

// The numbering of fields comes before the MDI lock, as the description image does: the program's code under the lock
// (EVENT:Maximize and its kin) may make a field of a number it gives, but neither one that CREATE or CLONE numbers nor
// a DESTROY, which take the numbering, any more than it may OPEN a window.
TEST(MdiLockDeathTest, NumberingOrDestroyingAFieldUnderItStopsTheCheckedBuild)
{
    const Opened window{decl::Window("Window", decl::At(0, 0, 200, 100))};
    {
        const MdiLock lock;
        EXPECT_EQ(Mor$CREATE(30, static_cast<int>(ObjectType::Button), 0, 0), 30);
    }
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$CREATE(0, static_cast<int>(ObjectType::Button), 0, 0);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$CLONE(0, 30, 0, 0, nullptr);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$DESTROY(30, 0);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
}

// The locks held over plain data alone, which the checked build holds to that: a holder that waits for another thread
// stops it, naming the lock, though what it waits for is there already. Let go, the lock leaves its holder free to
// wait.
TEST(PlainDataLockDeathTest, WaitingWhileHoldingOneStopsTheCheckedBuild)
{
    const Owned<HANDLE> set{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    const auto wait = [&] { WaitAnsweringSentMessages(set.get(), {.waitingFor = "the event"}); };
    const struct {
        const char* name;
        std::function<void()> waitHoldingIt;
    } rows[] = {
        {"the calls handed to the frame",
         [&] {
             const std::scoped_lock held{frame_calls::handedLock};
             wait();
         }},
        {"the standard-action target",
         [&] {
             const HeldActionTarget target;
             wait();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(row.waitHoldingIt(), std::string{"waiting for the event while holding \""} + row.name + "\"");
    }
    {
        const std::scoped_lock held{frame_calls::handedLock};
    }
    {
        const HeldActionTarget target;
    }
    EXPECT_EQ(WaitAnsweringSentMessages(set.get()), WaitEnd::Done);
}
#endif

// An APPLICATION with a File and a Help menu and two MDI windows that may be maximized, each on a thread of its own:
// First at (0, 0) and Second at (20, 20), 150 by 80.
struct TwoMaximizableWindows {
    TwoMaximizableWindows()
        : frame{decl::Application(
                    "Frame", decl::At(0, 0, 500, 400), decl::Resize,
                    decl::MenuBar(decl::SubMenu("&File", decl::Feq(1), decl::Item("&Open", decl::Feq(2))),
                                  decl::SubMenu("&Help", decl::Feq(3), decl::Item("&About", decl::Feq(4))))),
                Mor$paopen},
          own{PlayedAndItsMenus(frame)}, client{ApplicationFrame::Current()->clientHwnd},
          first{decl::Window("First", decl::At(0, 0, 150, 80), decl::Max, decl::Resize)},
          second{decl::Window("Second", decl::At(20, 20, 150, 80), decl::Max, decl::Resize)}
    {
    }

    // Waits until both have settled, has First maximize and activate itself, and waits until it is the client's active
    // child, maximized, and `also` holds.
    [[nodiscard]] bool FirstMaximized(const std::function<bool()>& also = [] { return true; })
    {
        EXPECT_EQ(own.menus.size(), 2u);
        return own.menus.size() == 2 && PumpUntil([&] { return first.Settled() && second.Settled(); }) &&
               first.RunAndWait([&] {
                   Set(first.Window(), Prop::Maximize, 1);
                   Set(first.Window(), Prop::Active, 1);
               }) &&
               PumpUntil([&] { return ActiveChild(client) == first.Hwnd() && IsZoomed(first.Hwnd()) && also(); });
    }

    // Has First maximized with the frame's bar as it must be, then has `holder` take the lock and closes First: the
    // system maximizes Second in its place, and Second, which cannot take the activation while the lock is held, is
    // not the client's active child.
    [[nodiscard]] testing::AssertionResult SecondMaximizedInFirstsPlace(std::optional<LockingThread>& holder)
    {
        std::string fault;
        if (!FirstMaximized([&] {
                fault = FrameBarFault(frame->hwnd, client, own, "Frame");
                return fault.empty();
            }))
            return testing::AssertionFailure() << "First did not maximize with the bar right: " << fault;
        holder.emplace();
        if (!holder->Took())
            return testing::AssertionFailure() << "the lock was not taken";
        const HWND next = second.Hwnd();
        first.Finish();
        if (!PumpUntil([&] { return first.Ended(); }))
            return testing::AssertionFailure() << "First's thread did not end";
        if (!IsZoomed(next))
            return testing::AssertionFailure() << "Second was not maximized in First's place";
        if (ActiveChild(client) == next)
            return testing::AssertionFailure() << "Second took the activation while the lock was held";
        return testing::AssertionSuccess();
    }

    const Opened frame;
    const FrameMenus own;
    const HWND client;
    MdiThread first;
    MdiThread second;

private:
    // The frame's own menus, taken once its first events have been played.
    static FrameMenus PlayedAndItsMenus(const Opened& frame)
    {
        Play({});
        return FrameMenus::Of(frame->hwnd, {"File", "Help"});
    }
};

// When the system destroys the maximized child it maximizes the next one in its place, which gives up the activation
// while another child holds the lock: maximized, it is not the client's active child. Once it has gone too, the bar
// holds the frame's menus alone and the caption is the frame's.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldLeavesTheBarAndCaptionAsItGoes)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    std::optional<LockingThread> holder;
    ASSERT_TRUE(windows.SecondMaximizedInFirstsPlace(holder));
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
    ASSERT_TRUE(holder->Release());
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
}

// The child maximized in the other's place while the lock is held keeps its icon and buttons in the frame's bar
// through a pass of the frame over the bar: it is maximized, though the client's active child is not. Once the lock
// goes and the child is activated, the bar is that of its maximize.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldKeepsItsIconAndButtonsInTheBar)
{
    for (const bool withIcon : {true, false}) {
        SCOPED_TRACE(withIcon ? "the window has an icon" : "the window has no icon");
        TwoMaximizableWindows windows;
        auto& [frame, own, client, first, second] = windows;
        const HICON icon = withIcon ? SolidIcon(RGB(0, 120, 40)) : nullptr;
        if (icon) {
            SendMessageA(first.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            SendMessageA(second.Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        const std::vector<std::string> maximizedBar{"icon", "File", "Help", "minimize", "restore", "close"};
        {
            std::optional<LockingThread> holder;
            ASSERT_TRUE(windows.SecondMaximizedInFirstsPlace(holder));
            ASSERT_EQ(FrameBarEntries(frame->hwnd, own), maximizedBar);
            // The program renames an entry of the bar, and the frame, laying its frame out, goes over the bar.
            Set(2, Prop::Text, "&Open a file");
            SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            EXPECT_EQ(FrameBarEntries(frame->hwnd, own), maximizedBar);
            ASSERT_TRUE(holder->Release());
        }
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));
        EXPECT_TRUE(IsZoomed(second.Hwnd()));
        EXPECT_TRUE(PumpUntil([&] { return FrameBarEntries(frame->hwnd, own) == maximizedBar; }));
        second.Finish();
        ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
        std::string fault;
        EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); }))
            << fault;
        if (icon)
            DestroyIcon(icon);
    }
}

// A picture that the program puts in front of the frame's bar is the program's, not the icon of a maximized child:
// the frame's passes over the bar leave it there while a child is maximized and after the child is restored.
TEST(MdiLock, APictureThatTheProgramPutsInFrontOfTheBarStaysThroughAMaximize)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    const HMENU bar = GetMenu(frame->hwnd);
    const Owned<HBITMAP> picture{CreateBitmap(16, 16, 1, 1, nullptr)};
    constexpr UINT command = 0x7A51;
    ASSERT_TRUE(InsertMenuA(bar, 0, MF_BYPOSITION | MF_BITMAP, command, reinterpret_cast<LPCSTR>(picture.get())));
    const auto present = [&] { return GetMenuState(bar, command, MF_BYCOMMAND) != static_cast<UINT>(-1); };
    for (const int maximize : {1, 0}) {
        SCOPED_TRACE(maximize ? "a child maximized" : "the child restored");
        ASSERT_TRUE(first.RunAndWait([&] {
            Set(first.Window(), Prop::Maximize, maximize);
            Set(first.Window(), Prop::Active, 1);
        }));
        ASSERT_TRUE(PumpUntil([&] { return (IsZoomed(first.Hwnd()) != FALSE) == (maximize != 0); }));
        Set(2, Prop::Text, "&Open a file");
        SetWindowPos(frame->hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        DispatchPosted();
        EXPECT_TRUE(present()) << "the frame's pass took the program's picture out of the bar";
    }
    const int at = [&] {
        for (int index = 0; index < GetMenuItemCount(bar); ++index) {
            if (GetMenuItemID(bar, index) == command)
                return index;
        }
        return -1;
    }();
    if (at >= 0)
        RemoveMenu(bar, at, MF_BYPOSITION);
}

// The same child, maximized in the other's place while the lock was held and so not the client's active child, is
// restored by its own thread's Maximize(0) once the lock is free: the frame hands the restore back to a child that is
// not the active one, which must then restore itself rather than ask the frame again.
TEST(MdiLock, AChildMaximizedInAnothersPlaceWhileItIsHeldIsRestoredByItsOwnRestore)
{
    TwoMaximizableWindows windows;
    auto& [frame, own, client, first, second] = windows;
    ASSERT_TRUE(windows.FirstMaximized());

    {
        LockingThread holder;
        ASSERT_TRUE(holder.Took());
        first.Finish();
        ASSERT_TRUE(PumpUntil([&] { return first.Ended(); }));
        ASSERT_TRUE(IsZoomed(second.Hwnd()));
        ASSERT_NE(ActiveChild(client), second.Hwnd());
        // An activation asked after the one that the next child gave up, of a window that has gone by the time the
        // frame comes to it, as a window that opens and closes at once can be: the one given up is not carried out.
        const HWND gone = first.Hwnd();
        std::thread{[gone] { MdiActivation::AskToActivate(gone); }}.join();
        ASSERT_TRUE(PumpUntil([&] {
            MSG request;
            return !PeekMessageA(&request, client, QUERY_MDIACTIVATE, QUERY_MDIACTIVATE, PM_NOREMOVE);
        }));
        ASSERT_TRUE(holder.Release());
    }
    // The activation that the next child gave up, posted as the lock went, is dropped.
    DispatchPosted();
    ASSERT_TRUE(IsZoomed(second.Hwnd()));
    ASSERT_NE(ActiveChild(client), second.Hwnd());
    long reported = -1;
    ASSERT_TRUE(second.RunAndWait([&] {
        Set(second.Window(), Prop::Maximize, 0);
        reported = GetNumber(second.Window(), Prop::Maximize);
    }));
    EXPECT_FALSE(IsZoomed(second.Hwnd()));
    EXPECT_EQ(reported, 0);
    std::string fault;
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
    // No child is maximized any more, so activating the restored window, as a click does, leaves it restored.
    DispatchPosted();
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(second.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == second.Hwnd(); }));
    ASSERT_TRUE(second.RunAndWait([] {}));
    DispatchPosted();
    EXPECT_FALSE(IsZoomed(second.Hwnd())) << "the restored window was maximized again by its activation";
    EXPECT_FALSE(ApplicationFrame::Current()->ChildrenMaximized());
    EXPECT_TRUE(PumpUntil([&] { return (fault = FrameBarFault(frame->hwnd, client, own, "Frame")).empty(); })) << fault;
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return second.Ended(); }));
}

// Two MDI windows on threads of their own for an iconize: the one iconized, made the client's active child, and the
// other one.
class IconizedBeside {
public:
    // Until the iconized window is the client's active child, and both windows' threads are idle.
    bool Settled()
    {
        return otherSettled && PumpUntil([&] { return iconized.Settled(); }) &&
               MadeActive(ApplicationFrame::Current()->hwnd, iconized) && other.RunAndWait([] {}) &&
               iconized.RunAndWait([] {});
    }
    // What PROP:Active answers on the window's thread, or -1 when the thread did not answer.
    static long Active(MdiThread& window)
    {
        long answer = -1;
        return window.RunAndWait([&] { answer = GetNumber(window.Window(), Prop::Active); }) ? answer : -1;
    }

    MdiThread other{decl::Window("Other", decl::At(0, 0, 150, 80))};
    const bool otherSettled = PumpUntil([&] { return other.Settled(); });
    MdiThread iconized{decl::Window("Iconized", decl::At(40, 40, 150, 80))};
};

// The active MDI window is iconized, by the program's PROP:Iconize or by the command that its minimize box gives:
// either way it hands the activation on, under the MDI lock, to the other window, which becomes the client's active
// child and the frame's active window and reads itself active, while the icon reads itself not active. The property
// once left the icon the client's active child, whose bars the frame went on showing, until a later hide of it passed
// the activation on.
TEST(MdiLock, AnActiveWindowThatTheProgramIconizesHandsTheActivationOnAsTheUsersMinimizeDoes)
{
    struct Way {
        const char* what;
        std::function<bool(MdiThread&)> iconize;
    };
    const Way ways[] = {
        {"PROP:Iconize",
         [](MdiThread& window) { return window.RunAndWait([&window] { Set(window.Window(), Prop::Iconize, 1); }); }},
        {"the minimize box's command",
         [](MdiThread& window) { return PostMessageA(window.Hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0) != FALSE; }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        using namespace decl;
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        IconizedBeside windows;
        ASSERT_TRUE(windows.Settled());
        ASSERT_EQ(IconizedBeside::Active(windows.iconized), 1);

        ASSERT_TRUE(way.iconize(windows.iconized));
        EXPECT_TRUE(PumpUntil([&] { return IsIconic(windows.iconized.Hwnd()) != FALSE; }));
        EXPECT_TRUE(PumpUntil([&] { return ActiveChild(client) == windows.other.Hwnd(); }))
            << "the icon stayed the client's active child";
        EXPECT_TRUE(PumpUntil([&] { return application.activeWindow == windows.other.Window(); }))
            << "the frame's active window is not the other one";
        // Once both threads have answered what the activation asked of them.
        EXPECT_EQ(IconizedBeside::Active(windows.other), 1);
        EXPECT_EQ(IconizedBeside::Active(windows.iconized), 0);
        EXPECT_EQ(ActiveChild(client), windows.other.Hwnd());
        EXPECT_TRUE(IsIconic(windows.iconized.Hwnd()));
    }
}

// A window that is not the active child, iconized by its program, takes nothing from the active one: it is iconized
// where it is, as any window is.
TEST(MdiLock, AWindowThatTheProgramIconizesWhileAnotherIsActiveLeavesThatOneActive)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::AtOnce};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    MdiThread &first = windows[0], &second = windows[1], &third = windows[2];
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == first.Hwnd(); }));
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == first.Window(); }));
    DispatchPosted();

    for (MdiThread* iconized : {&second, &third}) {
        ASSERT_TRUE(iconized->RunAndWait([iconized] { Set(iconized->Window(), Prop::Iconize, 1); }));
        ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized->Hwnd()) != FALSE; }));
        // Whatever the iconize asked of the threads and of this one has been answered.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(RoundTrip(first) && RoundTrip(second) && RoundTrip(third));
            DispatchPosted(100);
        }
        EXPECT_EQ(ActiveChild(client), first.Hwnd()) << "the iconize moved the activation";
        EXPECT_EQ(application.activeWindow.load(), first.Window());
    }
}

// Who waits for the MDI lock: the mutex is the one that the holding thread takes at once, with the system's look that
// comes before a wait, and the waiting thread waits for it with the system's wait that answers sent messages.
// A test that watches begins with Forget, so that a repeated run sets its race up again.
struct WaitForTheMdiLock {
    static inline std::atomic<DWORD> holderThread = 0;
    static inline std::atomic<HANDLE> mutex = nullptr;
    static inline std::atomic<DWORD> waiterThread = 0;
    static inline std::atomic<bool> waiting = false;

    static void Forget()
    {
        holderThread = 0;
        mutex = nullptr;
        waiterThread = 0;
        waiting = false;
    }

    static DWORD WINAPI Look(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout)
    {
        static const auto look = reinterpret_cast<decltype(&WaitForMultipleObjects)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "WaitForMultipleObjects")));
        const DWORD result = look(count, handles, all, timeout);
        if (GetCurrentThreadId() == holderThread && count == 1 && result == WAIT_OBJECT_0)
            mutex = handles[0];
        return result;
    }
    static DWORD WINAPI Wait(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags)
    {
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        if (GetCurrentThreadId() == waiterThread && count == 1 && mutex && handles[0] == mutex)
            waiting = true;
        return wait(count, handles, timeout, mask, flags);
    }
};

// Watches who waits for the MDI lock from here on, beginning afresh, so that a repeated run sets its race up again.
struct WatchedMdiLockWaits {
    WatchedMdiLockWaits() { WaitForTheMdiLock::Forget(); }
    bool Diverted() const { return look.Diverted() && wait.Diverted(); }

    const LibraryImportDiversion look{"kernel32.dll", "WaitForMultipleObjects",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Look)};
    const LibraryImportDiversion wait{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Wait)};
};

// The program iconizes the active MDI window while another window's thread holds the MDI lock, so the iconize waits for
// it, answering what is sent to it; the holder, meanwhile, takes the activation for its own window, as a click on it
// does, which deactivates the first one inside that wait. Once the iconize has the lock the window is no longer the
// active child: it is iconized where it is, and the window that took the activation keeps it.
TEST(MdiLock, AnActiveWindowIconizedWhileTheLockIsHeldByAnotherThatTakesTheActivationLeavesThatOneActive)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    MdiThread &taking = windows[0], &iconized = windows[2];
    ASSERT_EQ(ActiveChild(client), iconized.Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == iconized.Window(); }));
    DispatchPosted();

    const WatchedMdiLockWaits watched;
    ASSERT_TRUE(watched.Diverted());
    const Owned<HANDLE> activate{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> holding = false;
    std::atomic<bool> tookIt = false;
    std::atomic<bool> letGo = false;
    taking.RunOnThread([&] {
        {
            WaitForTheMdiLock::holderThread = GetCurrentThreadId();
            const MdiLock lock;
            WaitForTheMdiLock::holderThread = 0;
            holding = lock.Held() && WaitForTheMdiLock::mutex.load();
            // Answers nothing until the iconize waits for the lock.
            if (holding && WaitForSingleObject(activate.get(), hangBound) == WAIT_OBJECT_0) {
                SetWindowPos(taking.Hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                tookIt = ActiveChild(client) == taking.Hwnd();
            }
        }
        letGo = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return holding.load() || letGo.load(); }));
    ASSERT_TRUE(holding) << "the other window's thread did not take the MDI lock";
    std::atomic<bool> done = false;
    iconized.RunOnThread([&] {
        WaitForTheMdiLock::waiterThread = GetCurrentThreadId();
        Set(iconized.Window(), Prop::Iconize, 1);
        WaitForTheMdiLock::waiterThread = 0;
        done = true;
    });
    const bool waited = PumpUntil([&] { return WaitForTheMdiLock::waiting.load() || done.load(); });
    SetEvent(activate.get());
    ASSERT_TRUE(waited);
    ASSERT_TRUE(WaitForTheMdiLock::waiting) << "the iconize did not wait for the MDI lock";
    ASSERT_TRUE(PumpUntil([&] { return letGo.load() && done.load(); }));
    ASSERT_TRUE(tookIt) << "the other window did not take the activation under the lock";
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized.Hwnd()) != FALSE; }));
    // Whatever the activation and the iconize asked of the threads and of this one has been answered.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RoundTrip(windows[0]) && RoundTrip(windows[1]) && RoundTrip(windows[2]));
        DispatchPosted(100);
    }
    EXPECT_EQ(ActiveChild(client), taking.Hwnd()) << "the iconize took the activation from the window that took it";
    EXPECT_EQ(application.activeWindow.load(), taking.Window());
}

// The user's minimize of an MDI window waits for the MDI lock that another thread holds, answering what is sent to it,
// and the window is minimized meanwhile by another thread, so that it is an icon by the time the lock is its own. The
// minimize then asks the program nothing (EVENT:Iconize) and keeps the window's normal place, not the icon's.
TEST(MdiLock, AWindowMinimizedWhileItsMinimizeWaitsForTheLockIsLeftAnIconWithItsNormalPlace)
{
    using namespace decl;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread window{Window("Minimized", At(40, 40, 150, 80), System, Resize, Imm)};
    ASSERT_TRUE(PumpUntil([&] { return window.Settled(); }));
    const auto* mdi = static_cast<const mdiscreen*>(window.Window());
    RECT normal{};
    ASSERT_TRUE(window.RunAndWait([&] { normal = RectInMdiClient(window.Hwnd()); }));
    const std::size_t heardBefore = window.Heard().size();

    const WatchedMdiLockWaits watched;
    ASSERT_TRUE(watched.Diverted());
    ASSERT_TRUE(window.RunAndWait([] { WaitForTheMdiLock::waiterThread = GetCurrentThreadId(); }));
    {
        WaitForTheMdiLock::holderThread = GetCurrentThreadId();
        const MdiLock held;
        WaitForTheMdiLock::holderThread = 0;
        ASSERT_TRUE(held.Held() && WaitForTheMdiLock::mutex.load());
    }
    const LockingThread holder;
    ASSERT_TRUE(holder.Took());
    ASSERT_TRUE(PostMessageA(window.Hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0));
    const bool waited = PumpUntil([] { return WaitForTheMdiLock::waiting.load(); });
    if (waited)
        ShowWindow(window.Hwnd(), SW_SHOWMINNOACTIVE);
    ASSERT_TRUE(holder.Release());
    ASSERT_TRUE(waited) << "the minimize did not wait for the MDI lock";
    // Once the minimize has had the lock and the thread has taken what followed it.
    ASSERT_TRUE(window.RunAndWait([] { WaitForTheMdiLock::waiterThread = 0; }));
    ASSERT_TRUE(window.RunAndWait([] {}));
    EXPECT_TRUE(IsIconic(window.Hwnd()));
    const Events heard = window.Heard();
    EXPECT_TRUE(std::none_of(heard.begin() + static_cast<std::ptrdiff_t>(heardBefore), heard.end(),
                             [](const SeenEvent& seen) { return seen.code == Event::Iconize; }))
        << "the program was asked to allow a minimize of an icon";
    RECT kept{};
    ASSERT_TRUE(window.RunAndWait([&] { kept = mdi->normalRect; }));
    EXPECT_TRUE(EqualRect(&kept, &normal)) << "the window's normal place is " << kept.left << "," << kept.top << " "
                                           << kept.right - kept.left << "x" << kept.bottom - kept.top;
    window.Finish();
    EXPECT_TRUE(PumpUntil([&] { return window.Ended(); }));
}

// Holds the iconize of one window at its show, answering sent messages, until another window's thread waits for the MDI
// lock or has done what it was doing.
struct IconizeHeldAtItsShow {
    static inline std::atomic<HWND> window = nullptr;
    static inline std::atomic<bool> reached = false;
    static inline std::atomic<bool> otherDone = false;
    static inline std::atomic<bool> boundPassed = false;

    static BOOL WINAPI Show(HWND hwnd, int command)
    {
        static const auto show = reinterpret_cast<decltype(&ShowWindow)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "ShowWindow")));
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        if (hwnd == window && command == SW_SHOWMINNOACTIVE && !reached.exchange(true)) {
            const DWORD start = GetTickCount();
            while (!WaitForTheMdiLock::waiting && !otherDone) {
                if (GetTickCount() - start > hangBound) {
                    boundPassed = true;
                    break;
                }
                wait(0, nullptr, 50, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
                MSG message;
                PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            }
        }
        return show(hwnd, command);
    }
};

// Two windows are iconized at once on their own threads: one that is not the active child, and the active one, whose
// minimize hands the activation on to the next child, the first one had it stayed as it was. The active one's iconize
// comes as the first one's is about to show its icon, having found that window not active. The first one's show keeps
// the MDI lock, so the minimize finds it an icon already and activates the third window. It once let the lock go
// first, and the minimize activated the window that was about to become an icon: the icon was then the client's
// active child and the frame's active window, with the keyboard and the frame's bars.
TEST(MdiLock, AWindowIconizedWhileTheActiveOneIsIconizedIsNotLeftTheActiveChildAsAnIcon)
{
    using namespace decl;
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 500, 400)), 3, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    // Opened in turn, the last one is active and the one before it comes next below it.
    MdiThread &third = windows[0], &iconized = windows[1], &active = windows[2];
    ASSERT_EQ(ActiveChild(client), active.Hwnd());
    ASSERT_EQ(GetWindow(active.Hwnd(), GW_HWNDNEXT), iconized.Hwnd());
    ASSERT_TRUE(PumpUntil([&] { return application.activeWindow == active.Window(); }));
    DispatchPosted();

    WaitForTheMdiLock::Forget();
    IconizeHeldAtItsShow::window = iconized.Hwnd();
    IconizeHeldAtItsShow::reached = false;
    IconizeHeldAtItsShow::otherDone = false;
    IconizeHeldAtItsShow::boundPassed = false;
    const LibraryImportDiversion look{"kernel32.dll", "WaitForMultipleObjects",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Look)};
    const LibraryImportDiversion wait{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                      reinterpret_cast<void*>(&WaitForTheMdiLock::Wait)};
    const LibraryImportDiversion show{"user32.dll", "ShowWindow", reinterpret_cast<void*>(&IconizeHeldAtItsShow::Show)};
    ASSERT_TRUE(look.Diverted() && wait.Diverted() && show.Diverted());
    // The lock's mutex, as a thread that takes it at once finds it.
    ASSERT_TRUE(third.RunAndWait([] {
        WaitForTheMdiLock::holderThread = GetCurrentThreadId();
        const MdiLock lock;
        WaitForTheMdiLock::holderThread = 0;
    }));
    ASSERT_TRUE(WaitForTheMdiLock::mutex.load());

    std::atomic<bool> iconizedDone = false;
    iconized.RunOnThread([&] {
        Set(iconized.Window(), Prop::Iconize, 1);
        iconizedDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return IconizeHeldAtItsShow::reached.load() || iconizedDone.load(); }));
    ASSERT_TRUE(IconizeHeldAtItsShow::reached) << "the iconize did not show its window as an icon";
    active.RunOnThread([&] {
        WaitForTheMdiLock::waiterThread = GetCurrentThreadId();
        Set(active.Window(), Prop::Iconize, 1);
        WaitForTheMdiLock::waiterThread = 0;
        IconizeHeldAtItsShow::otherDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return iconizedDone.load() && IconizeHeldAtItsShow::otherDone.load(); }));
    ASSERT_FALSE(IconizeHeldAtItsShow::boundPassed) << "the active window's iconize neither waited nor ended";
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(iconized.Hwnd()) && IsIconic(active.Hwnd()); }));
    // Whatever the iconizes and the activation asked of the threads and of this one has been answered.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RoundTrip(third) && RoundTrip(iconized) && RoundTrip(active));
        DispatchPosted(100);
    }
    EXPECT_EQ(ActiveChild(client), third.Hwnd()) << "an icon is the client's active child";
    EXPECT_EQ(application.activeWindow.load(), third.Window());
    EXPECT_EQ(IconizedBeside::Active(third), 1);
    EXPECT_EQ(IconizedBeside::Active(iconized), 0);
    EXPECT_EQ(IconizedBeside::Active(active), 0);
}

// A SUSPEND of the thread whose window has the focus has the activation passed on first. While another thread
// destroys a window, holding the turn to destroy windows, the windows below cannot be listed: the SUSPEND waits for the
// turn, and suspends the thread once the next window has the activation. Only trying the turn, it left the focus where
// it was and refused the thread, showing the box that says so, only because a window closed at that moment.
TEST(MdiThreads, ASuspendOfTheThreadWithTheFocusWaitsWhileAnotherThreadDestroysAWindow)
{
    FrameWithMdiWindows windows{decl::Application("Frame", decl::At(0, 0, 400, 300)), 2, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    MdiThread& focused = windows[1];
    const DWORD focusedThread = GetWindowThreadProcessId(focused.Hwnd(), nullptr);
    ASSERT_EQ(GetWindowThreadProcessId(GetFocus(), nullptr), focusedThread);

    std::atomic<bool> answered = false;
    int suspended = -1;
    {
        const WaitsOnThread waits{GetCurrentThreadId()};
        ASSERT_TRUE(waits.Diverted());
        const TurnHeldElsewhere turn;
        ASSERT_TRUE(turn.Taken());
        // Lets the turn go once this thread waits for it, or has answered without waiting.
        const TestThread watch{[&] {
            Eventually([&] { return WaitsOnThread::Begun() > 0 || answered; });
            turn.LetGo();
        }};
        suspended = Mor$SUSPEND(focused.ThreadNumber(), 1);
        // At once: the thread may have been stopped holding a lock that the ends of the threads here take.
        if (suspended == 1)
            Mor$RESUME(focused.ThreadNumber());
        answered = true;
    }
    EXPECT_EQ(suspended, 1) << "refused while another thread held the turn";
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(MdiClientOf(windows.FrameWindow())) == windows[0].Hwnd(); }));
}

// A thread that begins or ends holds the loader's lock while the library waits there for a lock of its own, in a wait
// that the counter diverts; the counter's first wait on another thread must not wait for the loader's lock meanwhile,
// or each would wait for the other. Run alone, the first diverted waits of the program come here.
TEST(MdiThreads, TheCounterOfWaitsCountsWhileAnotherThreadHoldsTheLoadersLock)
{
    const LoaderLock loader;
    ASSERT_TRUE(loader.Found());
    const WaitsOnThread waits{GetCurrentThreadId()};
    ASSERT_TRUE(waits.Diverted());
    const Owned<HANDLE> locked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> waited{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> holderSaw = WAIT_FAILED;
    const TestThread holder{[&] { holderSaw = loader.HoldUntil(locked.get(), waited.get()); }};
    ASSERT_EQ(WaitForSingleObject(locked.get(), hangBound), WAIT_OBJECT_0);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    SetEvent(waited.get());
    ASSERT_TRUE(holder.EndsWithin(2 * hangBound));
    EXPECT_EQ(holderSaw.load(), static_cast<DWORD>(WAIT_OBJECT_0)) << "the waits waited for the loader's lock";
    EXPECT_EQ(WaitsOnThread::Begun(), 2);
}

// Answers one thread's first wait for a single object as a wait that cannot be made, and lets the ones after it
// through; an event marks each.
struct FirstWaitFails {
    static inline std::atomic<DWORD> thread = 0;
    static inline std::atomic<int> waits = 0;
    static inline std::atomic<HANDLE> failed = nullptr;
    static inline std::atomic<HANDLE> again = nullptr;

    static DWORD WINAPI Wait(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags)
    {
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        if (GetCurrentThreadId() == thread && count == 1) {
            if (waits++ == 0) {
                SetEvent(failed);
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            SetEvent(again);
        }
        return wait(count, handles, timeout, mask, flags);
    }
};

// A thread whose wait for a lock that another thread holds cannot be made waits again, and stays out until the holder
// lets go; then it holds the lock, and finds what the holder wrote under it. It once went on as though it held it.
TEST(LockWaits, AWaitThatCannotBeMadeIsMadeAgainUntilTheHolderLetsGo)
{
    const HWND written = GetDesktopWindow();
    const HWND before = StdActionTarget();
    const struct {
        const char* name;
        // Holds the lock from `held` being set until `release` is.
        std::function<void(HANDLE held, HANDLE release)> hold;
        // Takes the lock and answers whether it holds it, as the holder left it.
        std::function<bool()> take;
    } rows[] = {
        {"the MDI lock",
         [](HANDLE held, HANDLE release) {
             const MdiLock lock;
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
         },
         [] {
             const MdiLock lock;
             return lock.Held() && MdiLock::HeldByThisThread();
         }},
        {"the standard-action target",
         [&](HANDLE held, HANDLE release) {
             HeldActionTarget target;
             target.set(nullptr);
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
             target.set(written);
         },
         [&] {
             HeldActionTarget target;
             const bool found = target.get() == written;
             target.set(before);
             return found;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> failed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> again{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> in{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        FirstWaitFails::thread = 0;
        FirstWaitFails::waits = 0;
        FirstWaitFails::failed = failed.get();
        FirstWaitFails::again = again.get();
        const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                              reinterpret_cast<void*>(&FirstWaitFails::Wait)};
        ASSERT_TRUE(diverted.Diverted());
        // Both stay alive until the end of the row, so that neither's end lets go a lock that it kept.
        std::atomic<bool> holds = false;
        const Owned<HANDLE> end{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        {
            const TestThread holder{[&] {
                row.hold(held.get(), release.get());
                WaitForSingleObject(end.get(), INFINITE);
            }};
            std::optional<TestThread> taker;
            const Finally ended{[&] {
                SetEvent(release.get());
                SetEvent(end.get());
            }};
            ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);
            taker.emplace([&] {
                FirstWaitFails::thread = GetCurrentThreadId();
                holds = row.take();
                FirstWaitFails::thread = 0;
                SetEvent(in.get());
                WaitForSingleObject(end.get(), INFINITE);
            });
            // Whichever comes first, within a bound against a hang: the taker's next wait, or the taker through.
            const std::array<HANDLE, 2> next{again.get(), in.get()};
            const DWORD first = WaitForMultipleObjects(2, next.data(), FALSE, hangBound);
            EXPECT_EQ(WaitForSingleObject(failed.get(), 0), WAIT_OBJECT_0) << "the taker's wait did not fail";
            EXPECT_EQ(first, WAIT_OBJECT_0) << "the taker went on while another thread held the lock";
            if (first != WAIT_OBJECT_0)
                continue;
            EXPECT_EQ(WaitForSingleObject(in.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
            SetEvent(release.get());
            ASSERT_EQ(WaitForSingleObject(in.get(), hangBound), WAIT_OBJECT_0);
            EXPECT_TRUE(holds) << "the taker did not hold the lock as the holder left it";
        }
    }
}

} // namespace
