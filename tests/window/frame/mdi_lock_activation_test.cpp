// The lock that MDI windows on several threads share: waits for it, and the activations and focus moves that meet it
// held.
#include "window/frame/mdi_lock_support.h"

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

#include <atomic>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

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

} // namespace
