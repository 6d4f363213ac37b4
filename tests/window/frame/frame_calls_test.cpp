// The order in which the frame's thread runs the calls that other threads hand to it.
#include "window/frame/frame_support.h"

#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/window/accept_loop.h"
#include "support/window/properties.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "window/activation/focus.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_uses.h"
#include "window/screens/destroy_turn.h"
#include "window/support/child_windows.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/field.h>
#include <morvane/field_statements.h>
#include <morvane/resources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace decl;

// A window on its own thread that answers a message the frame's thread sent it while running a call handed over, and
// acts on its own on a message posted to it (WM_APP + 1).
class AnsweringWindow {
public:
    explicit AnsweringWindow(std::function<void()> onAsked, std::function<void()> onPosted = {})
        : onAsked{std::move(onAsked)}, onPosted{std::move(onPosted)}, thread{[this] { Run(); }}
    {
        WaitForSingleObject(made.get(), hangBound);
    }
    ~AnsweringWindow()
    {
        stop = true;
        PostMessageA(hwnd, WM_NULL, 0, 0);
    }
    AnsweringWindow(const AnsweringWindow&) = delete;

    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_APP) {
            reinterpret_cast<AnsweringWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA))->onAsked();
            return 1;
        }
        if (id == WM_APP + 1) {
            reinterpret_cast<AnsweringWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA))->onPosted();
            return 1;
        }
        return DefWindowProcA(window, id, wParam, lParam);
    }
    void Run()
    {
        hwnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
        SetEvent(made.get());
        MSG message;
        while (!stop && GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        DestroyWindow(hwnd);
    }

    std::function<void()> onAsked;
    std::function<void()> onPosted;
    std::atomic<bool> stop = false;
    const Owned<HANDLE> made{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    TestThread thread;
};

// How another thread gives the frame's thread work: hands it a call and waits, or sends it work without waiting.
using AskFrame = void (*)(HWND frame, std::function<void()> work);

void HandCall(HWND frame, std::function<void()> work)
{
    HandToFrameThreadUntilRun(frame, [&work] {
        work();
        return LRESULT{0};
    });
}

void SendWork(HWND frame, std::function<void()> work)
{
    SendToFrameThread(frame, nullptr, std::move(work));
}

// A thread that hands the frame's thread a call at once, and says when it is over.
class CallingThread {
public:
    CallingThread(HWND frame, std::function<void()> call)
        : thread{[this, frame, call = std::move(call)] {
              HandCall(frame, call);
              over = true;
          }}
    {
    }
    CallingThread(const CallingThread&) = delete;
    bool Over() const { return over.load(); }

private:
    std::atomic<bool> over = false;
    TestThread thread;
};

// What the threads of a test did, in the order in which they did it.
class Notes {
public:
    void Note(const char* what)
    {
        const std::scoped_lock held{lock};
        order.emplace_back(what);
    }
    bool Noted(const char* what) const
    {
        const std::scoped_lock held{lock};
        return std::ranges::find(order, what) != order.end();
    }
    std::vector<std::string> Order() const
    {
        const std::scoped_lock held{lock};
        return order;
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> order;
};

// Counts the calls (QUERY_FRAMECALL) or the pieces of work (QUERY_MDIDEFAULT) that reach the frame's window, each
// once, as the frame has answered the first message that brings it: by then it has run there or been put off. A caller
// hands a call put off again, and may send it twice, so a message counts only for a number not seen before.
class ReachingTheFrame {
public:
    explicit ReachingTheFrame(HWND frame, UINT brings = QUERY_FRAMECALL) : frame{frame}
    {
        ReachingTheFrame::brings = brings;
        seen = 0;
        numbers.clear();
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReachingTheFrame::Procedure)));
    }
    ~ReachingTheFrame() { SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    ReachingTheFrame(const ReachingTheFrame&) = delete;
    static int Seen() { return seen.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const LRESULT answer = CallWindowProcA(previous, window, id, wParam, lParam);
        if (id == brings && lParam != 0 && numbers.insert(lParam).second)
            ++seen;
        return answer;
    }
    HWND frame;
    static inline WNDPROC previous = nullptr;
    static inline UINT brings = 0;
    static inline std::atomic<int> seen = 0;
    static inline std::set<LPARAM> numbers; // on the frame's thread
};

// The order in which the frame's thread does what two threads ask of it, each with `ask`, which reaches the frame as a
// `brings` message, while it runs a call handed to it: one whose thread the running call waits for, the other of a
// thread that acts on its own. The running call ends once both have reached the frame.
std::vector<std::string> OrderInsideARunningCall(HWND frameWindow, AskFrame ask, UINT brings)
{
    Notes notes;
    const auto note = [&](const char* what) { notes.Note(what); };
    const auto noted = [&](const char* what) { return notes.Noted(what); };
    const ReachingTheFrame asked{frameWindow, brings};
    AnsweringWindow answering{[&] { ask(frameWindow, [&] { note("the work of the thread waited for"); }); }};
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> secondBack = false;
    TestThread first{[&] {
        HandToFrameThreadUntilRun(frameWindow, [&] {
            note("the running call begins");
            const int before = asked.Seen();
            SetEvent(inside.get());
            SendMessageA(answering.hwnd, WM_APP, 0, 0);
            WaitServingSentMessages([&] { return asked.Seen() - before >= 2; });
            note("the running call ends");
            return LRESULT{0};
        });
    }};
    TestThread second{[&] {
        WaitForSingleObject(inside.get(), hangBound);
        ask(frameWindow, [&] { note("another thread's work"); });
        secondBack = true;
    }};
    EXPECT_TRUE(PumpUntil([&] { return secondBack && noted("another thread's work"); }));
    return notes.Order();
}

const std::vector<std::string> waitedForInside{"the running call begins", "the work of the thread waited for",
                                               "the running call ends", "another thread's work"};

// While the frame's thread runs a call handed to it, as the system's MDI code for one window's new size, it waits for
// other threads and answers what they send. A call of a thread that it is waiting for runs there and then, or neither
// would go on; a call of a thread that acts on its own, as another window's maximize, waits until the running one is
// over, since the system's code would otherwise run inside itself and leave the bar with two windows' decorations.
TEST(MdiThreads, TheFrameRunsAnotherThreadsCallInsideARunningOneOnlyForAThreadThatItWaitsFor)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    EXPECT_EQ(OrderInsideARunningCall(frame->hwnd, HandCall, QUERY_FRAMECALL), waitedForInside);
}

// Work sent to the frame without waiting, as the frame's part of an MDI window's new size, keeps the same order: the
// system's MDI code for one window's own restore or maximize must not run in the middle of a running call's either.
TEST(MdiThreads, TheFrameRunsWorkSentToItInsideARunningCallOnlyForAThreadThatItWaitsFor)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    EXPECT_EQ(OrderInsideARunningCall(frame->hwnd, SendWork, QUERY_MDIDEFAULT), waitedForInside);
}

// A window's later piece of work may undo an earlier one, so a thread's reports keep their order: what a thread that
// the running call waits for asks of the frame, work it sends or a call it hands over (as its report that it took the
// activation), comes after the piece that the thread sent on its own before, and held back, and takes it along.
TEST(MdiThreads, TheFrameRunsAThreadsWorkInTheOrderItWasSentWhenARunningCallWaitsForTheThread)
{
    const struct {
        const char* what;
        AskFrame ask;
    } rows[] = {{"work sent", SendWork}, {"a call handed over", HandCall}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        const HWND frameWindow = frame->hwnd;
        Notes notes;
        const auto note = [&](const char* what) { notes.Note(what); };
        std::atomic<bool> firstSent = false;
        AnsweringWindow window{[&] { row.ask(frameWindow, [&] { note("what it asks while answering"); }); },
                               [&] {
                                   SendWork(frameWindow, [&] { note("the piece sent on its own"); });
                                   firstSent = true;
                               }};
        const CallingThread caller(frameWindow, [&] {
            note("the running call begins");
            PostMessageA(window.hwnd, WM_APP + 1, 0, 0);
            WaitServingSentMessages([&] { return firstSent.load(); });
            SendMessageA(window.hwnd, WM_APP, 0, 0);
            // The answer may come back before the work sent while answering has reached this thread; work held
            // back until the call is over would keep this wait to its bound.
            WaitServingSentMessages([&] { return notes.Noted("what it asks while answering"); });
            note("the running call ends");
        });
        ASSERT_TRUE(PumpUntil([&] { return caller.Over(); }));
        EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the running call begins", "the piece sent on its own",
                                                           "what it asks while answering", "the running call ends"}));
    }
}

// A system whose InSendMessage counts only a message that SendMessage sent and whose sender still waits for the answer.
BOOL WINAPI InSendMessageCountingOnlyWaitingSends()
{
    return (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED)) == ISMEX_SEND;
}

void CALLBACK AnswerIgnored(HWND, UINT, ULONG_PTR, LRESULT) {}

// A message that another thread sent is answered as one, whatever its kind: the sender of a notification (or of a
// message with a callback, or of one replied to before it is answered) is held in no send, but may wait for what the
// answer does in a wait of its own, as the frame's running call does here. Each decision that asks so takes it alike,
// also where the system's InSendMessage counts only a waiting send: what the window asks the frame for inside the
// frame's running call runs there and then, a close that it asks for is put off until the call is over, and it does
// not wait for the turn to destroy windows.
TEST(MdiThreads, AMessageFromAnotherThreadIsAnsweredAsSuchWhateverItsKindOnEveryPath)
{
    const LibraryImportDiversion countingOnlyWaitingSends{
        "user32.dll", "InSendMessage", reinterpret_cast<void*>(&InSendMessageCountingOnlyWaitingSends)};
    enum class How { Sent, Notified, WithCallback, RepliedFirst };
    const struct {
        const char* what;
        How how;
    } sends[] = {{"sent", How::Sent},
                 {"sent without waiting", How::Notified},
                 {"sent with a callback", How::WithCallback},
                 {"replied to before it is answered", How::RepliedFirst}};
    const struct {
        const char* what;
        AskFrame ask;
        UINT brings;
    } asks[] = {{"a call handed over", HandCall, QUERY_FRAMECALL}, {"work sent", SendWork, QUERY_MDIDEFAULT}};
    for (const auto& send : sends) {
        for (const auto& ask : asks) {
            SCOPED_TRACE(std::string{send.what} + ", " + ask.what);
            const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
            Play({});
            const HWND frameWindow = frame->hwnd;
            Notes notes;
            const ReachingTheFrame asked{frameWindow, ask.brings};
            std::atomic<bool> closeWaits = false;
            std::atomic<bool> turnWaits = true;
            AnsweringWindow window{[&] {
                if (send.how == How::RepliedFirst)
                    ReplyMessage(1);
                closeWaits = CloseWaitsForFrameCalls();
                turnWaits = WaitUnlessAnswering() == DestroyTurn::Wait::Yes;
                ask.ask(frameWindow, [&] { notes.Note("what the window asks"); });
            }};
            const CallingThread caller(frameWindow, [&] {
                notes.Note("the running call begins");
                const int before = asked.Seen();
                switch (send.how) {
                case How::Sent:
                case How::RepliedFirst: SendMessageA(window.hwnd, WM_APP, 0, 0); break;
                case How::Notified: SendNotifyMessageA(window.hwnd, WM_APP, 0, 0); break;
                case How::WithCallback: SendMessageCallbackA(window.hwnd, WM_APP, 0, 0, &AnswerIgnored, 0); break;
                }
                // What the window asks has run once it has reached the frame, or waits for this call to end.
                WaitServingSentMessages([&] { return asked.Seen() > before; });
                notes.Note("the running call ends");
            });
            ASSERT_TRUE(PumpUntil([&] { return caller.Over() && notes.Noted("what the window asks"); }));
            EXPECT_TRUE(closeWaits.load()) << "a close asked for there would not wait for the running call";
            EXPECT_FALSE(turnWaits.load()) << "it would wait for the turn to destroy windows";
            EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the running call begins", "what the window asks",
                                                               "the running call ends"}));
        }
    }
}

// The work that a closing window's thread sent the frame stands for a window whose thread holds the turn to destroy
// windows while it waits for that work; only its window's handle is looked at.
const HWND closingWindow = reinterpret_cast<HWND>(0x5A5A0);
// The window of another thread's piece of work, which nothing waits for.
const HWND sendingWindow = reinterpret_cast<HWND>(0x5A5B0);

// A closing window's thread: once told to begin, it sends the frame a piece of work, takes the turn to destroy windows
// and, holding it, waits for that work.
class TurnHolderWaitingForItsWork {
public:
    TurnHolderWaitingForItsWork(HWND frame, Notes& notes)
        : thread{[this, frame, &notes] {
              WaitForSingleObject(begin.get(), hangBound);
              SendToFrameThread(frame, closingWindow, [&notes] { notes.Note("the holder's work"); });
              {
                  const DestroyTurn turn;
                  holding = true;
                  WaitForWorkSentFor(closingWindow);
              }
              SetEvent(done.get());
          }}
    {
    }
    TurnHolderWaitingForItsWork(const TurnHolderWaitingForItsWork&) = delete;
    void Begin() const { SetEvent(begin.get()); }
    bool Holding() const { return holding.load(); }
    HANDLE Done() const { return done.get(); }

private:
    const Owned<HANDLE> begin{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> holding = false;
    TestThread thread;
};

// Ends the frame's calls from outside when `done` is not set within the bound against a hang: that lets every thread
// that waits for the frame go, and the test fails on Stuck. The frame's thread is the test's, which the hang holds.
class FrameCallsEndedOnAHang {
public:
    FrameCallsEndedOnAHang(HWND frame, HANDLE done)
        : thread{[this, frame, done] {
              if (WaitForSingleObject(done, hangBound) == WAIT_TIMEOUT) {
                  stuck = true;
                  EndFrameCalls(frame);
              }
          }}
    {
    }
    FrameCallsEndedOnAHang(const FrameCallsEndedOnAHang&) = delete;
    bool Stuck() const { return stuck.load(); }
    // Lets messages through until the condition holds, past the watch's bound, which ends a hang.
    bool PumpUntil(const std::function<bool()>& condition) const { return ::PumpUntil(condition, 2 * hangBound); }

private:
    std::atomic<bool> stuck = false;
    TestThread thread;
};

// A closing window's thread holds the turn to destroy windows while it waits for the work it sent the frame, which the
// frame's thread held back inside a running call. When that call waits for the turn, the holder's work runs there, or
// neither would go on. On a hang the frame's calls are ended from outside, which lets both go and fails the test.
TEST(MdiThreads, TheFrameRunsTheWorkOfTheTurnsHolderWhileARunningCallWaitsForTheTurn)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    Notes notes;
    const auto note = [&](const char* what) { notes.Note(what); };
    const TurnHolderWaitingForItsWork closing{frameWindow, notes};
    const CallingThread running(frameWindow, [&] {
        note("the running call begins");
        closing.Begin();
        WaitServingSentMessages([&] { return closing.Holding(); });
        const DestroyTurn turn;
        note("the running call has the turn");
    });
    const FrameCallsEndedOnAHang watch{frameWindow, closing.Done()};
    ASSERT_TRUE(watch.PumpUntil([&] { return running.Over(); }));
    EXPECT_FALSE(watch.Stuck());
    EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the running call begins", "the holder's work",
                                                       "the running call has the turn"}));
}

// Stands in for the system's sending without waiting, and refuses on one thread the reminders of the work held back in
// the frame (QUERY_MDIDEFAULT with no number), as the system does with a queue that is full.
class RemindersRefused {
public:
    RemindersRefused() : diversion{"user32.dll", "SendNotifyMessageA", reinterpret_cast<void*>(&Sending)}
    {
        refusing = 0;
        refusals = 0;
    }
    RemindersRefused(const RemindersRefused&) = delete;
    ~RemindersRefused() { refusing = 0; }
    bool Diverted() const { return diversion.Diverted(); }
    // From now on, on the calling thread.
    static void RefuseHere() { refusing = GetCurrentThreadId(); }
    static int Refusals() { return refusals.load(); }

private:
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        static const auto send = reinterpret_cast<decltype(&SendNotifyMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
        if (id == QUERY_MDIDEFAULT && lParam == 0 && GetCurrentThreadId() == refusing) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        return send(window, id, wParam, lParam);
    }
    static inline std::atomic<DWORD> refusing = 0;
    static inline std::atomic<int> refusals = 0;
    LibraryImportDiversion diversion;
};

// A window of the frame's thread that answers WM_APP with `answer`, which holds that thread, answering nothing.
class FrameThreadHeldInAnAnswer {
public:
    explicit FrameThreadHeldInAnAnswer(std::function<bool()> answer)
        : window{CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)}
    {
        FrameThreadHeldInAnAnswer::answer = std::move(answer);
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameThreadHeldInAnAnswer::Procedure)));
    }
    FrameThreadHeldInAnAnswer(const FrameThreadHeldInAnAnswer&) = delete;
    ~FrameThreadHeldInAnAnswer() { DestroyWindow(window); }
    HWND Window() const { return window; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_APP)
            return answer() ? 1 : 0;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    static inline std::function<bool()> answer;
    static inline WNDPROC previous = nullptr;
    const HWND window;
};

// A closing window's thread sends the frame work that the frame's thread holds back inside a running call, which then
// waits for the turn to destroy windows that another thread holds. The closing thread takes the turn next, while the
// frame's thread answers a message in its wait, and waits for that work; the system refuses the reminder by which it
// tells the frame's wait to run the work. The wait, which takes nothing from the frame's queue, runs it all the same,
// or neither thread would go on. On a hang the frame's calls are ended from outside, which lets both go and fails the
// test.
TEST(MdiThreads, TheFramesWaitForTheTurnRunsTheHoldersWorkWhoseReminderTheSystemRefuses)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    const RemindersRefused refused;
    ASSERT_TRUE(refused.Diverted());
    Notes notes;
    const Owned<HANDLE> firstLetsGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> closingBegins{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> closingDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> firstHolds = false;
    std::atomic<bool> workSent = false;
    std::atomic<bool> closingHolds = false;
    std::atomic<bool> frameWaits = false;
    const TestThread first{[&] {
        const DestroyTurn turn;
        firstHolds = true;
        WaitForSingleObject(firstLetsGo.get(), 2 * hangBound);
    }};
    const TestThread closing{[&] {
        WaitForSingleObject(closingBegins.get(), hangBound);
        SendToFrameThread(frameWindow, closingWindow, [&notes] { notes.Note("the holder's work"); });
        workSent = true;
        {
            const DestroyTurn turn;
            closingHolds = true;
            RemindersRefused::RefuseHere();
            WaitForWorkSentFor(closingWindow);
        }
        SetEvent(closingDone.get());
    }};
    // Once the frame's thread waits for the turn, it is held in its answer while the first holder lets the turn go and
    // the closing thread takes it: the turn's freeing wakes only the closing thread.
    const FrameThreadHeldInAnAnswer held{[&] {
        SetEvent(firstLetsGo.get());
        return Eventually([&] { return closingHolds.load(); });
    }};
    const TestThread asking{[&] {
        Eventually([&] { return frameWaits.load(); });
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(held.Window(), WM_APP, 0, 0, SMTO_NORMAL, 2 * hangBound, &answer);
    }};
    const CallingThread running(frameWindow, [&] {
        notes.Note("the running call begins");
        ASSERT_TRUE(Eventually([&] { return firstHolds.load(); }));
        SetEvent(closingBegins.get());
        WaitServingSentMessages([&] { return workSent.load(); });
        frameWaits = true;
        const DestroyTurn turn;
        notes.Note("the running call has the turn");
    });
    const FrameCallsEndedOnAHang watch{frameWindow, closingDone.get()};
    ASSERT_TRUE(watch.PumpUntil([&] { return running.Over(); }));
    EXPECT_FALSE(watch.Stuck());
    EXPECT_GE(RemindersRefused::Refusals(), 1) << "the system was not asked to send the reminder";
    EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the running call begins", "the holder's work",
                                                       "the running call has the turn"}));
}

// A frame that shows the bar of an MDI window on a thread of its own: an Edit menu of one entry, and a Go entry.
struct FrameShowingAChildsBar {
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const HWND frameWindow = (Play({}), frame->hwnd);
    MdiThread child{Window("Child", At(10, 10, 200, 120),
                           MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21))), Item("&Go", Feq(22))))};
    HMENU shown = nullptr;

    // Waits until the window has settled and the frame shows its bar.
    bool Shown()
    {
        if (!PumpUntil([&] { return child.Settled(); }))
            return false;
        shown = child.Window()->menuBar->winmenu();
        return PumpUntil([&] { return GetMenu(frameWindow) == shown; });
    }
    // Closes the window and waits until its thread has ended.
    bool Finished()
    {
        child.Finish();
        return PumpUntil([&] { return child.Ended(); });
    }
};

// The frame's thread, inside another thread's running call, changes its bar's frame (as the system's MDI code does as
// it maximizes, restores or destroys a window), and so begins a use of the shown bar, while the MDI window's thread
// changes that bar: the running call lets the window's thread begin its change, and uses the bar once the window's
// thread has handed the frame its part, which holds the change. On a hang the frame's calls are ended from outside,
// which lets both go and fails the test.
class ShownBarUsedInAChange {
public:
    // Waits until the frame shows the window's bar; the calls that reach the frame are counted from then on.
    bool Shown()
    {
        if (!bar.Shown())
            return false;
        calls.emplace(bar.frameWindow);
        return true;
    }
    // Runs `change` on the window's thread, and `beforeUse` on the frame's thread just before its use of the bar.
    // The running call notes whether the bar has `entriesAfter` entries once its use is over. False when the running
    // call or the change did not end.
    bool Run(
        int entriesAfter, const std::function<void()>& change, const std::function<void()>& beforeUse = [] {})
    {
        const HWND frameWindow = bar.frameWindow;
        const Owned<HANDLE> changeDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const CallingThread running(frameWindow, [&] {
            Note("the running call begins");
            const int before = calls->Seen();
            bar.child.RunOnThread([&] {
                change();
                SetEvent(changeDone.get());
            });
            // The window's thread holds the change of its bar once it hands the frame its part.
            WaitServingSentMessages([&] { return calls->Seen() > before; });
            beforeUse();
            SetWindowPos(frameWindow, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // Made on this thread, in the Windows menu, once the window's thread is let go.
            if (GetMenuItemCount(bar.shown) == entriesAfter)
                Note("the bar's change is done");
            Note("the running call ends");
        });
        const FrameCallsEndedOnAHang watch{frameWindow, changeDone.get()};
        const bool ended = watch.PumpUntil([&] { return running.Over(); }) &&
                           watch.PumpUntil([&] { return WaitForSingleObject(changeDone.get(), 0) == WAIT_OBJECT_0; });
        EXPECT_FALSE(watch.Stuck());
        return ended;
    }
    void Note(const char* what) { notes.Note(what); }

    FrameShowingAChildsBar bar;
    Notes notes;

private:
    std::optional<ReachingTheFrame> calls;
};

// What the running call notes when it makes the change in its use of the bar, and nothing else runs meanwhile.
const std::vector<std::string> changedInTheUse{"the running call begins", "the bar's change is done",
                                               "the running call ends"};

// An MDI window's thread that adds a menu to the bar that the frame shows, or takes one away, holds the change of the
// bar while it waits for the frame's thread to make the change in the Windows menu. The frame's thread, running
// another thread's call at that moment, changes its bar's frame (as the system's MDI code does as it maximizes,
// restores or destroys a window) and so begins a use of the shown bar, which waits for that change. The change runs in
// that wait, or neither would go on. On a hang the frame's calls are ended from outside, which lets both go and fails
// the test.
TEST(MdiThreads, AChangeOfTheShownBarRunsWhileTheFramesRunningCallWaitsToUseTheBar)
{
    const struct {
        const char* what;
        void (*change)();
        int entriesAfter;
    } rows[] = {
        {"a menu made", [] { Mor$CREATE(30, static_cast<int>(ObjectType::Menu), 0, 0); }, 3},
        {"a menu destroyed", [] { Mor$DESTROY(20, 20); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ShownBarUsedInAChange use;
        ASSERT_TRUE(use.Shown());
        ASSERT_TRUE(use.Run(row.entriesAfter, row.change));
        EXPECT_EQ(use.notes.Order(), changedInTheUse);
        EXPECT_EQ(GetMenuItemCount(use.bar.shown), row.entriesAfter);
        ASSERT_TRUE(use.bar.Finished());
    }
}

// Keeps the frame's thread, once a call handed to it has left the shown bar with `entriesAfter` entries, in that call's
// message until a call handed after LaterHanded has reached it: what the frame does with a call that comes just after
// a change of its bar is over, before the wait that the change held up has looked again.
class FrameHeldAfterTheChange {
public:
    FrameHeldAfterTheChange(HWND frame, HMENU shown, int entriesAfter) : frame{frame}
    {
        FrameHeldAfterTheChange::shown = shown;
        FrameHeldAfterTheChange::entriesAfter = entriesAfter;
        laterHanded = false;
        laterSeen = false;
        held = false;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameHeldAfterTheChange::Procedure)));
    }
    ~FrameHeldAfterTheChange() { SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    FrameHeldAfterTheChange(const FrameHeldAfterTheChange&) = delete;
    // On the changing thread, once its change is over and before it hands the frame its next call.
    static void LaterHanded() { laterHanded = true; }
    // Whether the frame's thread was held, and the later call reached it meanwhile.
    static bool LaterCallCameWhileHeld() { return held && laterSeen; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != QUERY_FRAMECALL)
            return CallWindowProcA(previous, window, id, wParam, lParam);
        laterSeen = laterSeen || laterHanded;
        const LRESULT result = CallWindowProcA(previous, window, id, wParam, lParam);
        if (!held && GetMenuItemCount(shown) == entriesAfter) {
            held = true;
            WaitServingSentMessages([] { return laterSeen; });
        }
        return result;
    }
    HWND frame;
    static inline WNDPROC previous = nullptr;
    static inline HMENU shown = nullptr;
    static inline int entriesAfter = 0;
    static inline std::atomic<bool> laterHanded = false;
    // Only the frame's thread uses these.
    static inline bool laterSeen = false;
    static inline bool held = false;
};

// The frame's thread, inside another thread's running call, waits to use the shown bar while an MDI window's thread
// changes it, and runs that change there: the change alone. What else the window's thread asks of the frame, work that
// it sent before the change (as its maximize sends the frame's part) and a call that it hands over once the change is
// over, which reaches the frame before its wait has looked again, waits until the running call is over and then runs
// in the order in which it was asked: the system's MDI code of one window must not run between the steps of another's.
// On a hang the frame's calls are ended from outside, which lets every thread go and fails the test.
TEST(MdiThreads, TheFramesRunningCallThatWaitsToUseTheShownBarRunsItsChangeAndNothingElseOfTheChangingThread)
{
    ShownBarUsedInAChange use;
    ASSERT_TRUE(use.Shown());
    const HWND frameWindow = use.bar.frameWindow;
    const HWND childWindow = use.bar.child.Hwnd();
    const FrameHeldAfterTheChange held{frameWindow, use.bar.shown, 3};
    ASSERT_TRUE(use.Run(3, [&] {
        SendToFrameThread(frameWindow, childWindow, [&] { use.Note("the window's earlier work"); });
        Mor$CREATE(30, static_cast<int>(ObjectType::Menu), 0, 0);
        FrameHeldAfterTheChange::LaterHanded();
        HandCall(frameWindow, [&] { use.Note("the window's later call"); });
    }));
    EXPECT_TRUE(FrameHeldAfterTheChange::LaterCallCameWhileHeld());
    EXPECT_EQ(use.notes.Order(),
              (std::vector<std::string>{"the running call begins", "the bar's change is done", "the running call ends",
                                        "the window's earlier work", "the window's later call"}));
    ASSERT_TRUE(use.bar.Finished());
}

// Has the frame's thread come to the first call handed to it after Arm inside a walk of a menu, as a call comes that
// reaches the frame while it runs a piece of work or the system walks its bar.
class FrameCallComingInAWalk {
public:
    explicit FrameCallComingInAWalk(HWND frame) : frame{frame}
    {
        armed = false;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameCallComingInAWalk::Procedure)));
    }
    ~FrameCallComingInAWalk() { SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    FrameCallComingInAWalk(const FrameCallComingInAWalk&) = delete;
    // On the frame's thread.
    static void Arm() { armed = true; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != QUERY_FRAMECALL || !std::exchange(armed, false))
            return CallWindowProcA(previous, window, id, wParam, lParam);
        const Unwound<SystemMenuWalk> walk;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    HWND frame;
    static inline WNDPROC previous = nullptr;
    static inline bool armed = false;
};

// The call that carries an MDI window's change of the shown bar may reach the frame's thread inside a walk, while the
// frame, inside another thread's running call, waits to use that bar: the call is put off there, as every call is
// but the turn's holder's, and handed again as soon as the walk is over, so that it runs in the frame's wait. Left
// until the running call is over, it would keep both threads until the caller's bound against a hang, which the
// diagnostic log would report.
TEST(MdiThreads, AChangeOfTheShownBarThatComesInsideAWalkRunsOnceTheWalkIsOverWhileTheFramesRunningCallWaitsForIt)
{
    ShownBarUsedInAChange use;
    ASSERT_TRUE(use.Shown());
    const FrameCallComingInAWalk inAWalk{use.bar.frameWindow};
    CaughtDiagnostics log{"frame_call_in_a_walk.log"};
    // The window's call, put off, is handed again as the frame begins to wait for the change.
    ASSERT_TRUE(use.Run(
        3, [] { Mor$CREATE(30, static_cast<int>(ObjectType::Menu), 0, 0); }, [] { FrameCallComingInAWalk::Arm(); }));
    EXPECT_EQ(use.notes.Order(), changedInTheUse);
    EXPECT_EQ(log.Text().find("Error"), std::string::npos) << log.Text();
    ASSERT_TRUE(use.bar.Finished());
}

// Inside a running call the frame's thread runs the work of a thread that the call waits for in a walk of its own, as
// the frame's part of a new size that the window's thread sends while it answers the call. That work answers sent
// messages, and the same thread, still answering, may hand the frame a call meanwhile, as the program's code that the
// new size runs changes a menu entry. The call is put off in the walk, and handed again as soon as the walk is over, so
// that it runs inside the running call, which waits for its thread; left until the running call is over, it would keep
// both threads until the caller's bound against a hang, which the diagnostic log would report. Another thread's call
// put off in the same walk still waits for the running call to end.
TEST(MdiThreads, ACallOfAThreadThatTheRunningCallWaitsForThatComesInsideAWalkRunsOnceTheWalkIsOver)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    Notes notes;
    const auto note = [&](const char* what) { notes.Note(what); };
    const ReachingTheFrame asked{frameWindow};
    const Owned<HANDLE> othersTurn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> bothCameInTheWalk = false;
    AnsweringWindow answering{[&] {
        SendWork(frameWindow, [&] {
            note("the work of the thread waited for");
            SetEvent(othersTurn.get());
            bothCameInTheWalk = WaitServingSentMessages([&] { return asked.Seen() >= 2; });
        });
        HandCall(frameWindow, [&] { note("the call of the thread waited for"); });
    }};
    CaughtDiagnostics log{"frame_call_after_a_walk.log"};
    std::atomic<bool> otherBack = false;
    const TestThread other{[&] {
        WaitForSingleObject(othersTurn.get(), hangBound);
        HandCall(frameWindow, [&] { note("another thread's call"); });
        otherBack = true;
    }};
    DWORD_PTR answer = 0;
    LRESULT sent = 0;
    RunAsFrameCall([&] {
        // Bounded against a hang; only the log and the order decide.
        sent = SendMessageTimeoutA(answering.hwnd, WM_APP, 0, 0, SMTO_NORMAL, 2 * hangBound, &answer);
        note("the running call ends");
        return LRESULT{0};
    });
    EXPECT_NE(sent, 0);
    EXPECT_TRUE(bothCameInTheWalk.load());
    ASSERT_TRUE(PumpUntil([&] { return otherBack.load(); }));
    const std::vector<std::string> order{"the work of the thread waited for", "the call of the thread waited for",
                                         "the running call ends", "another thread's call"};
    EXPECT_EQ(notes.Order(), order);
    const std::string reported = log.Text();
    EXPECT_EQ(reported.find("has not come to a call"), std::string::npos) << reported;
}

// The thread that holds the turn to destroy windows hands the frame's thread a call, as its destroying of an MDI window
// does, which reaches the frame inside the system's walk of its bar. Where the frame's thread does not wait for the
// turn there, the call runs once the walk is over, since the system's MDI code that it runs changes the bar that the
// system walks; where it waits for the turn inside the walk, the call runs there, or neither thread would go on. On a
// hang the frame's calls are ended from outside, which lets both go and fails the test.
TEST(MdiThreads, TheTurnsHoldersCallThatComesInsideAWalkRunsThereOnlyWhileTheFrameWaitsThereForTheTurn)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    for (const bool frameWaitsForTheTurn : {false, true}) {
        SCOPED_TRACE(frameWaitsForTheTurn ? "the frame waits for the turn in the walk" : "the frame does not wait");
        const Owned<HANDLE> inTheWalk{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> holding = false;
        std::atomic<int> ranInAWalk = -1;
        const auto hand = [&] { HandCall(frameWindow, [&] { ranInAWalk = SystemMenuWalk::Active() ? 1 : 0; }); };
        const FrameCallComingInAWalk comingInAWalk{frameWindow};
        if (!frameWaitsForTheTurn)
            FrameCallComingInAWalk::Arm();
        const TestThread holder{[&] {
            {
                const DestroyTurn turn;
                holding = true;
                if (frameWaitsForTheTurn)
                    WaitForSingleObject(inTheWalk.get(), hangBound);
                hand();
            }
            SetEvent(done.get());
        }};
        const FrameCallsEndedOnAHang watch{frameWindow, done.get()};
        if (frameWaitsForTheTurn) {
            ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
            const Unwound<SystemMenuWalk> walk;
            SetEvent(inTheWalk.get());
            const DestroyTurn turn;
            EXPECT_TRUE(turn.Held());
        }
        ASSERT_TRUE(watch.PumpUntil([&] { return WaitForSingleObject(done.get(), 0) == WAIT_OBJECT_0; }));
        EXPECT_FALSE(watch.Stuck());
        EXPECT_EQ(ranInAWalk, frameWaitsForTheTurn ? 1 : 0);
    }
}

// The last freeze of the frame's shown bar given back on the frame's thread without a rebuild wakes the frame's loop,
// and on that thread the wake looks at its messages, which answers what other threads have sent meanwhile: here a
// report of an MDI window, whose handler takes the window list, which comes before the frame's bars. The wake comes
// once the bars lock is let go. No program reaches this through the language, since the frame's thread opens no MDI
// window, so the freeze is taken and given back here directly. The report names the frame, no MDI window, so that it
// does nothing beyond looking the window up, and no other thread sends to the frame meanwhile.
TEST(MdiThreads, TheLastFreezeOfTheShownBarGivenBackOnTheFramesThreadAnswersReportsOutsideTheBarsLock)
{
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))), Mor$paopen};
    Play({});
    ApplicationFrame* const shower = ApplicationFrame::Current();
    ASSERT_NE(shower, nullptr);
    const MenuFreeze frozen = shower->FreezeMenu();
    ASSERT_NE(frozen.bar, nullptr);
    ASSERT_TRUE(frozen.bar->IsFrozen());

    std::atomic<bool> answered = false;
    const TestThread reporter{[&] {
        DWORD_PTR result = 0;
        answered =
            SendMessageTimeoutA(frame->hwnd, QUERY_CHILDACTIVATE, static_cast<WPARAM>(ActivationReport::BarsChanged),
                                reinterpret_cast<LPARAM>(frame->hwnd), SMTO_NORMAL, hangBound, &result) != 0;
    }};
    // Waits until the report is there, without answering it (the limit is a bound against a hang only).
    ASSERT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, hangBound, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    shower->UnfreezeMenu(frozen, false);
    EXPECT_FALSE(frozen.bar->IsFrozen());
    EXPECT_TRUE(WaitServingSentMessages([&] { return answered.load(); }));
}

// Inside a walk of its own, as it runs a piece of work sent to it, the frame's thread holds back the work that comes
// meanwhile, that of a closing window's thread too, which holds the turn to destroy windows while it waits for that
// work. So the frame's thread, as it lists another thread's windows there, does not wait for the turn: it finds none,
// and the closing window's work runs once the walk is over. On a hang the frame's calls are ended from outside, which
// lets both go and fails the test.
TEST(MdiThreads, TheFrameListsNoWindowsInsideAWalkWhileAClosingWindowHoldsTheTurnAndWaitsForItsWork)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    Notes notes;
    const auto note = [&](const char* what) { notes.Note(what); };
    const TurnHolderWaitingForItsWork closing{frameWindow, notes};
    const FrameCallsEndedOnAHang watch{frameWindow, closing.Done()};
    const TestThread sender{[&] {
        SendToFrameThread(frameWindow, sendingWindow, [&] {
            note("the frame's piece begins");
            closing.Begin();
            WaitServingSentMessages([&] { return closing.Holding(); });
            if (!DescendantWindows(frameWindow))
                note("the frame's piece lists no windows");
        });
    }};
    ASSERT_TRUE(watch.PumpUntil([&] { return WaitForSingleObject(closing.Done(), 0) == WAIT_OBJECT_0; }));
    EXPECT_FALSE(watch.Stuck());
    EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the frame's piece begins", "the frame's piece lists no windows",
                                                       "the holder's work"}));
}

// Nothing is held back on another thread inside a walk of its own, as an MDI window's thread relays the measuring of
// its menu's entries: it waits for the turn to list the frame's windows, answering what the holder sends it, and lists
// them once the holder has let the turn go.
TEST(MdiThreads, AWindowsThreadInsideAWalkOfItsOwnWaitsForTheTurnToListWindows)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    const Owned<HANDLE> listing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HWND> walkersWindow = nullptr;
    std::atomic<bool> listed = false;
    std::atomic<bool> sent = false;
    std::atomic<bool> done = false;
    const TestThread walker{[&] {
        const HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        walkersWindow = own;
        WaitForSingleObject(holding.get(), hangBound);
        {
            const Unwound<SystemMenuWalk> walk;
            SetEvent(listing.get());
            listed = DescendantWindows(frameWindow).has_value();
        }
        WaitServingSentMessages([&] { return sent.load(); });
        DestroyWindow(own);
        done = true;
    }};
    // The holder lets the turn go once the walker has answered it, which it does inside its listing only while it
    // waits for the turn.
    const TestThread holder{[&] {
        const DestroyTurn turn;
        SetEvent(holding.get());
        WaitForSingleObject(listing.get(), hangBound);
        DWORD_PTR result = 0;
        SendMessageTimeoutA(walkersWindow, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &result);
        sent = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    EXPECT_TRUE(listed) << "listed nothing, without waiting for the turn";
}

// Another thread that sends the frame's thread a piece of work for the window while that thread runs a call, which
// holds the work back until the call is over.
class WorkSentInACall {
public:
    WorkSentInACall(HWND frame, HWND window, std::function<void()> work)
        : sender{[this, frame, window, work = std::move(work)] {
              WaitForSingleObject(inside.get(), hangBound);
              SendToFrameThread(frame, window, work);
              sent = true;
          }}
    {
    }
    WorkSentInACall(const WorkSentInACall&) = delete;

    // On the frame's thread, inside the call: has the other thread send the work, and answers what it sent.
    void SendAndTakeIt() const
    {
        SetEvent(inside.get());
        WaitServingSentMessages([&] { return sent.load(); });
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }

private:
    std::atomic<bool> sent = false;
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Last, so that it starts once the rest is there.
    const TestThread sender;
};

// Work held back inside a call runs once the call is over, also when the program's code leaves the call by unwinding,
// with nothing else coming to the frame afterwards: a closing window waits for that work.
TEST(MdiThreads, TheFrameRunsTheWorkHeldBackInACallLeftByUnwinding)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    constexpr int programFault = 0x0F3B;
    std::atomic<bool> ran = false;
    const WorkSentInACall sender{frameWindow, closingWindow, [&] { ran = true; }};
    const std::optional<int> raised = RaisedLong([&] {
        RunAsFrameCall([&] {
            sender.SendAndTakeIt();
            EXPECT_FALSE(ran);
            RaiseLong(programFault);
            return LRESULT{0};
        });
    });
    EXPECT_EQ(raised, programFault);
    EXPECT_TRUE(PumpUntil([&] { return ran.load(); }));
    std::atomic<bool> waited = false;
    TestThread closing{[&] {
        WaitForWorkSentFor(closingWindow);
        waited = true;
    }};
    const bool ended = PumpUntil([&] { return waited.load(); });
    EXPECT_TRUE(ended);
    // Lets a closing window that waits for ever go.
    if (!ended)
        EndFrameCalls(frameWindow);
}

// Work that another thread sends while the frame's thread runs a call is held back until the call ends. When the
// frame's calls end meanwhile, as its window is destroyed, that work never runs, and the call's end reminds the window
// of nothing: the pieces held back would otherwise stay at the front of the list and have every later reminder posted
// to a frame that went.
TEST(MdiThreads, TheWorkHeldBackForAFrameWhoseWindowGoesLeavesNoReminderBehind)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    bool ran = false;
    const WorkSentInACall sender{frameWindow, sendingWindow, [&] { ran = true; }};
    RunAsFrameCall([&] {
        sender.SendAndTakeIt();
        EndFrameCalls(frameWindow);
        return LRESULT{0};
    });
    BeginFrameCalls(frameWindow);
    MSG reminder;
    EXPECT_FALSE(PeekMessageA(&reminder, frameWindow, QUERY_MDIDEFAULT, QUERY_MDIDEFAULT, PM_REMOVE))
        << "a frame whose window went was reminded of the work held back for it";
    EXPECT_FALSE(ran);
}

// The window's title as it stands, of any length.
std::string TitleOf(HWND window)
{
    std::string title(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    title.resize(static_cast<std::size_t>(GetWindowTextA(window, title.data(), static_cast<int>(title.size()))));
    return title;
}

// The frame's part of a maximized MDI window's new title waits while the frame's thread runs another thread's call.
// Meanwhile the window is restored, given another title, and maybe maximized again: once the frame has run its part,
// the window's title is the one that it was given last, however long, and it is as maximized as it was left.
TEST(MdiThreads, AWindowsTitleIsTheLastOneGivenOnceTheFrameHasRunItsPartOfAnEarlierOne)
{
    const struct {
        const char* name;
        std::string first;
        std::string last;
        bool maximizedAgain;
    } rows[] = {
        {"maximized again", "Given first", "Given last", true},
        {"left restored", "Given first", "Given last", false},
        {"maximized again, with long titles", std::string(700, 'F'), std::string(900, 'L'), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        const HWND frameWindow = frame->hwnd;
        MdiThread child{Window("Child", At(0, 0, 120, 80), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        ASSERT_TRUE(child.RunAndWait([&] { Set(child.Window(), Prop::Maximize, 1); }));
        ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()) != FALSE; }));
        const HWND window = child.Hwnd();
        const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> release = false;
        std::atomic<bool> stepsRan = false;
        std::atomic<bool> over = false;
        TestThread holder{[&] {
            HandToFrameThreadUntilRun(frameWindow, [&] {
                SetEvent(inside.get());
                WaitServingSentMessages([&] { return release.load(); });
                return LRESULT{0};
            });
            over = true;
        }};
        TestThread steps{[&] {
            WaitForSingleObject(inside.get(), hangBound);
            stepsRan = child.RunAndWait([&] {
                SetWindowTextA(window, row.first.c_str());
                ShowWindow(window, SW_RESTORE);
                SetWindowTextA(window, row.last.c_str());
                if (row.maximizedAgain)
                    ShowWindow(window, SW_MAXIMIZE);
            });
            release = true;
        }};
        ASSERT_TRUE(PumpUntil([&] { return over.load(); }));
        ASSERT_TRUE(stepsRan.load());
        std::atomic<bool> workRan = false;
        TestThread waiter{[&] {
            WaitForWorkSentFor(window);
            workRan = true;
        }};
        ASSERT_TRUE(PumpUntil([&] { return workRan.load(); }));
        EXPECT_EQ(IsZoomed(window) != FALSE, row.maximizedAgain);
        std::string title;
        ASSERT_TRUE(child.RunAndWait([&] { title = TitleOf(window); }));
        EXPECT_TRUE(title == row.last) << "the title has " << title.size() << " characters and begins "
                                       << title.substr(0, 12);
        child.Finish();
        ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
    }
}

// The system's MDI code that another thread asks of the frame, an activation, a window's maximize or restore through
// the client, a tile of the windows, or the destroying of a closing window, runs on the frame's thread in order with
// the calls handed to it: never in the middle of a running one, whose own MDI code it would interleave with. A frame's
// thread that waits inside a running call for the turn to destroy windows still runs the destroying of the thread that
// holds the turn, or neither would go on.
struct MdiRequestRow {
    const char* name;
    // On a thread of its own, while the frame's thread runs another thread's call.
    void (*ask)(MdiThread& first);
    bool (*done)(MdiThread& first);
    // Whether the running call waits for the turn to destroy windows once it has looked whether the request was done.
    bool takesTheTurn;
    // What makes the first window's request one that goes to the client, before the call runs.
    void (*prepare)(MdiThread& first) = nullptr;
    // What shows that the request has reached the frame's thread, which has run it or put it off: the call that the
    // asking thread hands over, once the frame has answered it, or for a request posted to the frame's loop, its post.
    // The destroying hands a call of another kind first, and nothing shows that it does not follow.
    enum class Shown { ByACall, ByThePost, ByNothing } reached = Shown::ByACall;
};

class MdiRequestsFromOtherThreads : public testing::TestWithParam<MdiRequestRow> {};

HWND ClientActiveChild()
{
    return reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
}

// Tiled, the windows of the fixture, which overlap as they open and keep their size, lie side by side.
bool NoWindowsOverlap()
{
    std::vector<RECT> places;
    for (HWND child = GetWindow(systemSettings.mdiClientWindow, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT place{};
        GetWindowRect(child, &place);
        for (const RECT& other : places) {
            if (RECT both{}; IntersectRect(&both, &place, &other))
                return false;
        }
        places.push_back(place);
    }
    return places.size() > 1;
}

// Makes the window the client's active child, and maximizes it too when asked to.
void ActivateAndMaximize(MdiThread& window, bool maximize)
{
    ASSERT_TRUE(window.RunAndWait([&] { Set(window.Window(), Prop::Active, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return ClientActiveChild() == window.Hwnd(); }));
    if (maximize) {
        ASSERT_TRUE(window.RunAndWait([&] { Set(window.Window(), Prop::Maximize, 1); }));
        ASSERT_TRUE(IsZoomed(window.Hwnd()));
    }
}

TEST_P(MdiRequestsFromOtherThreads, WaitUntilTheFramesRunningCallIsOver)
{
    const MdiRequestRow& row = GetParam();
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 400, 300)), 2, FrameWithMdiWindows::InTurn};
    const HWND frameWindow = windows.FrameWindow();
    MdiThread& first = windows[0];
    ASSERT_TRUE(windows.Settled());
    if (row.prepare)
        row.prepare(first);

    const ReachingTheFrame calls{frameWindow};
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> posted = false;
    std::atomic<bool> doneInside = true;
    // A pause where nothing shows that a request has not been carried out, which a busy machine can only make weaker.
    constexpr DWORD notInside = 1000;
    const CallingThread running(frameWindow, [&] {
        const int before = calls.Seen();
        SetEvent(inside.get());
        if (row.reached == MdiRequestRow::Shown::ByNothing) {
            doneInside = WaitServingSentMessages([&] { return row.done(first); }, notInside);
        } else {
            WaitServingSentMessages(
                [&] { return row.reached == MdiRequestRow::Shown::ByThePost ? posted.load() : calls.Seen() > before; });
            doneInside = row.done(first);
        }
        // Had at once, or once the closing thread has destroyed its window and let the turn go.
        if (row.takesTheTurn) {
            const DestroyTurn turn;
        }
    });
    TestThread asking{[&] {
        WaitForSingleObject(inside.get(), hangBound);
        row.ask(first);
        posted = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return running.Over(); }));
    EXPECT_FALSE(doneInside);
    EXPECT_TRUE(PumpUntil([&] { return row.done(first); }));
}

INSTANTIATE_TEST_SUITE_P(
    MdiThreads, MdiRequestsFromOtherThreads,
    testing::Values(
        MdiRequestRow{"Activation", [](MdiThread& first) { MdiActivation::ActivateNow(first.Hwnd()); },
                      [](MdiThread& first) { return ClientActiveChild() == first.Hwnd(); }, false},
        MdiRequestRow{"AskedActivation", [](MdiThread& first) { MdiActivation::AskToActivate(first.Hwnd()); },
                      [](MdiThread& first) { return ClientActiveChild() == first.Hwnd(); }, false, nullptr,
                      MdiRequestRow::Shown::ByThePost},
        // The client maximizes the active window while no window is maximized, and restores a
        // maximized one; the window's own thread asks for either.
        MdiRequestRow{"Maximize",
                      [](MdiThread& first) { first.RunOnThread([&first] { Set(first.Window(), Prop::Maximize, 1); }); },
                      [](MdiThread& first) { return IsZoomed(first.Hwnd()) != FALSE; }, false,
                      [](MdiThread& first) { ActivateAndMaximize(first, false); }},
        MdiRequestRow{"Restore",
                      [](MdiThread& first) { first.RunOnThread([&first] { Set(first.Window(), Prop::Maximize, 0); }); },
                      [](MdiThread& first) { return !IsZoomed(first.Hwnd()); }, false,
                      [](MdiThread& first) { ActivateAndMaximize(first, true); }},
        // A standard action of a window's own, as its STD:TileHorizontal button does.
        MdiRequestRow{"Tile",
                      [](MdiThread& first) {
                          first.RunOnThread([&first] { first.Window()->DoStdAction(StdAction::TileHorizontal); });
                      },
                      [](MdiThread&) { return NoWindowsOverlap(); }, false},
        MdiRequestRow{"Destroying", [](MdiThread& first) { first.Finish(); },
                      [](MdiThread& first) { return first.Ended(); }, false, nullptr, MdiRequestRow::Shown::ByNothing},
        MdiRequestRow{"DestroyingWhileTheFrameWaitsForTheTurn", [](MdiThread& first) { first.Finish(); },
                      [](MdiThread& first) { return first.Ended(); }, true, nullptr, MdiRequestRow::Shown::ByNothing}),
    [](const testing::TestParamInfo<MdiRequestRow>& row) { return std::string{row.param.name}; });

// Threads that open MDI windows at the same time open them in whatever order they come to it: the window opened last
// is the active child, not the window of the thread started last.
TEST(MdiThreads, TheWindowOpenedLastIsTheActiveChildWhicheverThreadStartedLast)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const Owned<HANDLE> thirdOpen{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    MdiThread first{Window("First", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    MdiThread second{Window("Second", At(40, 40, 120, 80)), [&] { WaitForSingleObject(thirdOpen.get(), hangBound); }};
    MdiThread third{Window("Third", At(80, 80, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return third.Settled() && ClientActiveChild() == third.Hwnd(); }));
    SetEvent(thirdOpen.get());
    ASSERT_TRUE(PumpUntil([&] { return second.Settled(); }));
    EXPECT_TRUE(PumpUntil([&] { return ClientActiveChild() == second.Hwnd(); }));
}

// An activation asked for without waiting keeps its place among the asking thread's requests: one that the thread asks
// for after it wins, although the frame carries that one out first.
TEST(MdiThreads, AnActivationAskedForWithoutWaitingNeverWinsOverALaterOneOfTheSameThread)
{
    // Each thread opens its window once the one before has settled: threads started together open in any order.
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 400, 300)), 3, FrameWithMdiWindows::InTurn};
    MdiThread &first = windows[0], &second = windows[1];
    ASSERT_TRUE(windows.Settled());

    std::atomic<bool> asked = false;
    second.RunOnThread([&] {
        MdiActivation::AskToActivate(first.Hwnd());
        MdiActivation::ActivateNow(second.Hwnd());
        asked = true;
    });
    // Only what is sent is answered meanwhile, so the frame reads the posted request after the later one.
    ASSERT_TRUE(WaitServingSentMessages([&] { return asked.load(); }));
    EXPECT_EQ(ClientActiveChild(), second.Hwnd());
    DispatchPosted();
    EXPECT_EQ(ClientActiveChild(), second.Hwnd()) << "the older request won";
}

// A frame with three MDI windows on threads of their own, named in the order they were made; a test binds the names:
// `auto&& [windows, first, second, third] = ThreeMdiWindows{...}`.
struct ThreeMdiWindows {
    explicit ThreeMdiWindows(FrameWithMdiWindows::Opening opening)
        : windows{Application("Frame", At(0, 0, 400, 300)), 3, opening}
    {
    }
    ThreeMdiWindows(const ThreeMdiWindows&) = delete;

    FrameWithMdiWindows windows;
    MdiThread &first = windows[0], &second = windows[1], &third = windows[2];
};

// An MDI window's thread asks the frame to activate its first child (as its active window hides) and then asks for
// another child's activation. Whichever way the ask reaches the frame, sent or posted as the system refuses to send it,
// and whichever the frame comes to first, the window asked for later stays active: the ask drops no request asked after
// it, and an ask that comes after a later activation has been carried out does nothing, wherever that window lies.
TEST(MdiThreads, AnAskToActivateTheFirstChildNeverWinsOverALaterActivationOfTheSameThread)
{
    auto&& [windows, first, second, third] = ThreeMdiWindows{FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const HWND later = third.Hwnd();
    const struct {
        const char* what;
        bool refused;
        std::function<void()> thenAsk;
    } rows[] = {
        {"sent, then a request posted", false, [later] { MdiActivation::AskToActivate(later); }},
        {"posted, then a request posted", true, [later] { MdiActivation::AskToActivate(later); }},
        {"posted, then a request carried out and its window put last", true,
         [later] {
             MdiActivation::ActivateNow(later);
             SetWindowPos(later, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
         }},
    };
    std::atomic<DWORD> refusedThread = 0;
    const SendsRefused refused{
        [&](UINT id) { return id == QUERY_CHILDACTIVATE && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(refused.Diverted());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The asking thread's window comes first in the client's order, the window asked for later last.
        for (const MdiThread* activated : {&third, &first, &second}) {
            MdiActivation::ActivateNow(activated->Hwnd());
            DispatchPosted();
        }
        ASSERT_EQ(ClientActiveChild(), second.Hwnd());
        const int refusalsBefore = refused.Refusals();
        std::atomic<bool> asked = false;
        second.RunOnThread([&] {
            if (row.refused)
                refusedThread = GetCurrentThreadId();
            MdiActivation::Report(ActivationReport::Activated, nullptr);
            refusedThread = 0;
            row.thenAsk();
            asked = true;
        });
        ASSERT_TRUE(WaitServingSentMessages([&] { return asked.load(); }));
        DispatchPosted();
        EXPECT_EQ(refused.Refusals() - refusalsBefore, row.refused ? 1 : 0);
        EXPECT_EQ(ClientActiveChild(), later) << "the ask to activate the first child won";
    }
}

// Puts the three windows in the client's order first, third, second, with the second the active child: the first child
// that can take the activation is then the first, which is not active.
void ActiveChildLast(MdiThread& first, MdiThread& second, MdiThread& third)
{
    for (const MdiThread* activated : {&third, &first, &second}) {
        MdiActivation::ActivateNow(activated->Hwnd());
        DispatchPosted();
    }
    SetWindowPos(second.Hwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The ask to activate the first child is sent without waiting, and the frame's thread answers it in any wait: inside a
// running call of the system's MDI code (a maximize that another child's thread asked for, which sends to that child's
// thread while it runs), or inside the system's walk of a menu, the activation would run between that code's steps.
// The ask waits for the outermost call, or the walk, to be over, and is carried out then.
TEST(MdiThreads, AnAskToActivateTheFirstChildWaitsForTheFramesRunningCallOrWalk)
{
    auto&& [windows, first, second, third] = ThreeMdiWindows{FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    const struct {
        const char* what;
        std::function<void(const std::function<void()>&)> around;
    } rows[] = {
        {"a running call",
         [](const std::function<void()>& inside) {
             RunAsFrameCall([&] {
                 inside();
                 return LRESULT{0};
             });
         }},
        {"a call inside another",
         [](const std::function<void()>& inside) {
             RunAsFrameCall([&] {
                 RunAsFrameCall([&] {
                     inside();
                     return LRESULT{0};
                 });
                 return LRESULT{0};
             });
         }},
        {"a walk of a menu",
         [](const std::function<void()>& inside) {
             const SystemMenuWalk walk;
             inside();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ActiveChildLast(first, second, third);
        ASSERT_EQ(ClientActiveChild(), second.Hwnd());
        HWND activeInside = nullptr;
        row.around([&] {
            std::atomic<bool> asked = false;
            third.RunOnThread([&] {
                MdiActivation::Report(ActivationReport::Activated, nullptr);
                // Sent after the ask, so answered after it: the frame's thread has taken the ask once this is over.
                SendMessageA(ApplicationFrame::Current()->hwnd, WM_NULL, 0, 0);
                asked = true;
            });
            EXPECT_TRUE(WaitServingSentMessages([&] { return asked.load(); }));
            activeInside = ClientActiveChild();
        });
        EXPECT_EQ(activeInside, second.Hwnd()) << "the first child was activated inside " << row.what;
        EXPECT_TRUE(PumpUntil([&] { return ClientActiveChild() == first.Hwnd(); }))
            << "the ask was not carried out once " << row.what << " was over";
        ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled() && third.Settled(); }));
    }
}

// Stands in for the system's posting of a message, and refuses each for whose id `refusing`, asked on the posting
// thread, holds, as the system does with a queue that is full.
class PostsRefused {
public:
    explicit PostsRefused(std::function<bool(UINT id)> refusing)
        : diversion{"user32.dll", "PostMessageA", reinterpret_cast<void*>(&Posting)}
    {
        const std::lock_guard held{lock};
        PostsRefused::refusing = std::move(refusing);
    }
    PostsRefused(const PostsRefused&) = delete;
    ~PostsRefused()
    {
        const std::lock_guard held{lock};
        refusing = {};
    }
    bool Diverted() const { return diversion.Diverted(); }

private:
    static BOOL WINAPI Posting(HWND window, UINT posted, WPARAM wParam, LPARAM lParam)
    {
        if (const std::lock_guard held{lock}; refusing && refusing(posted)) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        static const auto system = reinterpret_cast<decltype(&PostMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
        return system(window, posted, wParam, lParam);
    }
    static inline std::mutex lock;
    static inline std::function<bool(UINT)> refusing;
    LibraryImportDiversion diversion;
};

// An ask to activate the first child that the frame has not come to yet may still be carried out after a later request
// is lost: a child that takes the activation itself meanwhile is numbered after it, so that the ask, when the frame
// comes to it, does not activate the first child over that later choice.
TEST(MdiThreads, AnAskToActivateTheFirstChildNotYetCarriedOutNeverWinsOverALaterChoiceAfterALostRequest)
{
    auto&& [windows, first, second, third] = ThreeMdiWindows{FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    ActiveChildLast(first, second, third);
    ASSERT_EQ(ClientActiveChild(), second.Hwnd());
    std::atomic<DWORD> refusedThread = 0;
    // The ask is posted, so that the frame's thread, answering only what is sent, comes to it last.
    const SendsRefused sendRefused{
        [&](UINT id) { return id == QUERY_CHILDACTIVATE && GetCurrentThreadId() == refusedThread.load(); }};
    const PostsRefused postRefused{
        [&](UINT id) { return id == QUERY_MDIACTIVATE && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(sendRefused.Diverted());
    ASSERT_TRUE(postRefused.Diverted());
    std::atomic<bool> asked = false;
    second.RunOnThread([&] {
        refusedThread = GetCurrentThreadId();
        MdiActivation::Report(ActivationReport::Activated, nullptr);
        // A later request whose post fails: lost.
        MdiActivation::AskToActivate(first.Hwnd());
        refusedThread = 0;
        asked = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return asked.load(); }));
    // The third window takes the activation itself, as on a click; the system's own part is left out, so that only
    // the ask can change the client's active child.
    std::atomic<bool> taken = false;
    third.RunOnThread([&] {
        {
            const MdiLock lock;
            MdiActivation::TakenByChild(third.Hwnd(), [] {});
        }
        taken = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return taken.load(); }));
    DispatchPosted();
    EXPECT_EQ(ClientActiveChild(), second.Hwnd()) << "the ask to activate the first child won over a later choice";
}

// The frame that comes to the front makes its active child active again, which is no activation of another child: an
// activation that another thread asked for without waiting before then is still carried out.
TEST(MdiThreads, AnActivationAskedForWithoutWaitingIsCarriedOutAfterTheFrameComesToTheFront)
{
    auto&& [windows, first, second, third] = ThreeMdiWindows{FrameWithMdiWindows::AtOnce};
    ASSERT_TRUE(windows.Settled());
    const struct {
        const char* what;
        UINT message;
        WPARAM wParam;
    } rows[] = {{"the frame is activated", WM_ACTIVATE, WA_ACTIVE}, {"the program is activated", WM_ACTIVATEAPP, TRUE}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MdiActivation::ActivateNow(third.Hwnd());
        DispatchPosted();
        ASSERT_EQ(ClientActiveChild(), third.Hwnd());

        std::atomic<bool> asked = false;
        second.RunOnThread([&] {
            MdiActivation::AskToActivate(first.Hwnd());
            asked = true;
        });
        ASSERT_TRUE(WaitServingSentMessages([&] { return asked.load(); }));
        SendMessageA(windows.FrameWindow(), row.message, row.wParam, 0);
        EXPECT_EQ(ClientActiveChild(), third.Hwnd());
        DispatchPosted();
        EXPECT_EQ(ClientActiveChild(), first.Hwnd()) << "the asked activation was lost";
    }
}

// Requests keep the order in which they were asked, whichever of them the frame comes to first: one asked without
// waiting wins over one that another thread asked for before it and that waited for the frame's running call.
TEST(MdiThreads, AnActivationAskedForWithoutWaitingWinsOverAnOlderOneThatWaitedForARunningCall)
{
    // Each thread opens its window once the one before has settled: threads started together open in any order.
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 400, 300)), 3, FrameWithMdiWindows::InTurn};
    const HWND frameWindow = windows.FrameWindow();
    MdiThread &first = windows[0], &second = windows[1];
    ASSERT_TRUE(windows.Settled());

    // The older request has reached the frame's thread, which puts it off, once its call is handed over.
    const ReachingTheFrame calls{frameWindow};
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> askNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> asked = false;
    std::atomic<bool> olderBack = false;
    const CallingThread running(frameWindow, [&] {
        const int before = calls.Seen();
        SetEvent(inside.get());
        if (WaitServingSentMessages([&] { return calls.Seen() > before; })) {
            SetEvent(askNow.get());
            WaitServingSentMessages([&] { return asked.load(); });
        }
    });
    TestThread older{[&] {
        WaitForSingleObject(inside.get(), hangBound);
        MdiActivation::ActivateNow(first.Hwnd());
        olderBack = true;
    }};
    TestThread later{[&] {
        if (WaitForSingleObject(askNow.get(), hangBound) == WAIT_OBJECT_0)
            MdiActivation::AskToActivate(second.Hwnd());
        asked = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return running.Over() && olderBack && asked; }));
    DispatchPosted();
    EXPECT_EQ(ClientActiveChild(), second.Hwnd()) << "the older request won";
}

// A child that the frame's running call activates as a step of its own (the system's maximize of a child that is not
// active) is no request: one asked while that call ran came after the call, and is carried out after it.
TEST(MdiThreads, AnActivationAskedWhileARunningCallMaximizesAnotherChildIsCarriedOutAfterIt)
{
    // Each thread opens its window once the one before has settled: threads started together open in any order.
    FrameWithMdiWindows windows{Application("Frame", At(0, 0, 400, 300)), 3, FrameWithMdiWindows::InTurn, Resize};
    const HWND frameWindow = windows.FrameWindow();
    const HWND client = ApplicationFrame::Current()->clientHwnd;
    MdiThread &first = windows[0], &second = windows[1];
    ASSERT_TRUE(windows.Settled());

    // The request has reached the frame's thread, which puts it off, before the call maximizes the second child.
    const ReachingTheFrame calls{frameWindow};
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> askerBack = false;
    const HWND maximized = second.Hwnd();
    const CallingThread running(frameWindow, [&] {
        const int before = calls.Seen();
        SetEvent(inside.get());
        if (WaitServingSentMessages([&] { return calls.Seen() > before; }))
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(maximized), 0);
    });
    TestThread asker{[&] {
        WaitForSingleObject(inside.get(), hangBound);
        MdiActivation::ActivateNow(first.Hwnd());
        askerBack = true;
    }};
    ASSERT_TRUE(PumpUntil([&] { return running.Over() && askerBack; }));
    DispatchPosted();
    EXPECT_EQ(ClientActiveChild(), first.Hwnd()) << "the request asked during the maximize was dropped";
}

// The system keeps a table of the handles of windows and menus: a handle's low word names its place there and its
// high word counts the uses of that place, from 1 to 0xFFFE and then from 1 again; a place let go is the first to be
// used again.
template <class Handle>
WORD PlaceOf(Handle* handle)
{
    return LOWORD(reinterpret_cast<UINT_PTR>(handle));
}

WORD UsesOf(const void* handle)
{
    return HIWORD(reinterpret_cast<UINT_PTR>(handle));
}

// Destroys the menus, the last first, so that the next handles that the system gives out take their places in the
// order of the list; answers those places.
std::vector<WORD> LetGoInOrder(std::span<const HMENU> menus)
{
    std::vector<WORD> places;
    std::for_each(menus.rbegin(), menus.rend(), DestroyMenu);
    std::ranges::transform(menus, std::back_inserter(places), PlaceOf<HMENU__>);
    return places;
}

// Makes and destroys menus so that the next handles that the system gives out, after `ahead` others, take the value
// that `wanted` had. False when another thread took its place meanwhile.
bool HandOutAgain(HWND wanted, size_t ahead)
{
    constexpr WORD lastUse = 0xFFFE;
    const WORD useBefore = UsesOf(wanted) == 1 ? lastUse : UsesOf(wanted) - 1;
    std::vector<HMENU> others;
    HMENU menu = CreateMenu();
    while (menu && PlaceOf(menu) != PlaceOf(wanted) && others.size() < 0x8000) {
        others.push_back(menu);
        menu = CreateMenu();
    }
    while (others.size() < ahead)
        others.push_back(CreateMenu());
    bool taken = menu && PlaceOf(menu) == PlaceOf(wanted);
    while (taken && UsesOf(menu) != useBefore) {
        DestroyMenu(menu);
        menu = CreateMenu();
        taken = menu && PlaceOf(menu) == PlaceOf(wanted);
    }
    const auto firstAhead = others.end() - static_cast<std::ptrdiff_t>(ahead);
    std::for_each(others.begin(), firstAhead, DestroyMenu);
    DestroyMenu(menu);
    LetGoInOrder({firstAhead, others.end()});
    return taken;
}

// A frame whose window has gone refuses the calls and the work handed to it; a later frame that the system gives the
// same handle is another frame, and runs them.
TEST(MdiThreads, ALaterFrameWithTheHandleOfOneThatWentRunsTheCallsHandedToIt)
{
    {
        const Opened first{Application("First", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
    }
    // The frame's window is not the first handle that opening a frame makes: a frame opened behind menus let go shows
    // how many come before it.
    std::vector<HMENU> probes(16);
    std::ranges::generate(probes, CreateMenu);
    const std::vector<WORD> probed = LetGoInOrder(probes);
    HWND frameWindow = nullptr;
    {
        const Opened ended{Application("Ended", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        frameWindow = ended->hwnd;
    }
    ASSERT_FALSE(IsWindow(frameWindow));
    const size_t before = static_cast<size_t>(std::ranges::find(probed, PlaceOf(frameWindow)) - probed.begin());
    ASSERT_LT(before, probed.size());
    const auto handed = [&] {
        std::optional<FrameCallEnd> end;
        TestThread{[&] { end = HandToFrameThreadUntilRun(frameWindow, [] { return LRESULT{1}; }).end; }};
        return end;
    };
    EXPECT_EQ(handed(), FrameCallEnd::FrameGone);
    EXPECT_FALSE(SendToFrameThread(frameWindow, nullptr, [] {}));

    ASSERT_TRUE(HandOutAgain(frameWindow, before));
    const Opened later{Application("Later", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    ASSERT_EQ(later->hwnd, frameWindow) << "the system did not give the frame the handle again";
    std::atomic<DWORD> ranOn = 0;
    std::optional<FrameCall> call;
    TestThread caller{[&] {
        call = HandToFrameThreadUntilRun(frameWindow, [&] {
            ranOn = GetCurrentThreadId();
            return LRESULT{2};
        });
    }};
    ASSERT_TRUE(PumpUntil([&] { return caller.EndsWithin(0); }));
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->end, FrameCallEnd::Ran);
    EXPECT_EQ(call->result, 2);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    std::atomic<bool> workRan = false;
    ASSERT_TRUE(SendToFrameThread(frameWindow, nullptr, [&] { workRan = true; }));
    EXPECT_TRUE(PumpUntil([&] { return workRan.load(); }));
}

// The frame's restore of its maximized child as it closes is a request of its own of the system's MDI code: a call that
// another thread hands over meanwhile runs only once it is over, not while the frame waits for the child's part of it.
namespace restore_on_close {

Notes* notes;
HANDLE ask;
WNDPROC childProcedure;
std::atomic<bool> callSeen = false;

LRESULT CALLBACK Restoring(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == QUERY_SAFERESTORE) {
        const int before = ReachingTheFrame::Seen();
        SetEvent(ask);
        // The frame's thread answers the handed call while it waits for this answer: once it has, the call has run
        // there or been put off.
        callSeen = WaitServingSentMessages([before] { return ReachingTheFrame::Seen() > before; });
        notes->Note("the child restored");
    }
    return CallWindowProcA(childProcedure, window, id, wParam, lParam);
}

} // namespace restore_on_close

TEST(MdiThreads, TheFramesRestoreAsItClosesRunsNoCallHandedMeanwhile)
{
    using namespace restore_on_close;
    Notes noted;
    notes = &noted;
    const Owned<HANDLE> asking{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    ask = asking.get();
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND frameWindow = (*frame)->hwnd;
    const ReachingTheFrame calls{frameWindow};
    callSeen = false;
    MdiThread child{Window("Child", At(10, 10, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    ActivateAndMaximize(child, true);
    ASSERT_TRUE(child.RunAndWait([window = child.Hwnd()] {
        childProcedure =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Restoring)));
    }));
    TestThread asker{[frameWindow] {
        if (WaitForSingleObject(ask, hangBound) == WAIT_OBJECT_0)
            HandCall(frameWindow, [] { notes->Note("the handed call ran"); });
    }};

    frame.reset();
    EXPECT_TRUE(PumpUntil([&] { return child.Ended(); }));
    ASSERT_TRUE(noted.Noted("the child restored")) << "the frame did not restore its child as it closed";
    EXPECT_TRUE(callSeen) << "the handed call never reached the frame during the restore";
    EXPECT_EQ(noted.Order().front(), "the child restored") << "the handed call ran inside the restore";
}

// A frame past its first events, whose program's thread lock is taken through hooks that count the waits for it that
// gave up and the threads that ended holding it, from naught.
struct FrameWithTimedThreadLock {
    FrameWithTimedThreadLock() { TimedThreadLock::ResetCounts(); }

    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const HWND frameWindow = (Play({}), frame->hwnd);
    const TimedThreadLock programLock;
};

// A thread that hands the frame a call lets the program's thread lock go for the whole hand-over, and takes it back
// once, at its end. The frame puts the call off while it runs another, and the caller, woken as that one ends, hands it
// again without taking the lock: a thread that took the lock meanwhile and sends to the caller is answered, and the
// call runs.
TEST(MdiThreads, AThreadThatHandsTheFrameACallTakesTheProgramsThreadLockBackOnlyAtTheEnd)
{
    const FrameWithTimedThreadLock locked;
    const HWND frameWindow = locked.frameWindow;
    std::atomic<bool> handing = false;
    std::atomic<bool> answered = false;
    std::atomic<bool> callerDone = false;
    AnsweringWindow caller{[&] { answered = true; },
                           [&] {
                               Mor$LOCKTHREAD();
                               handing = true;
                               HandToFrameThreadUntilRun(frameWindow, [&] {
                                   WaitServingSentMessages([&] { return answered.load(); });
                                   return LRESULT{0};
                               });
                               Mor$UNLOCKTHREAD();
                               callerDone = true;
                           }};
    std::atomic<bool> holderHasIt = false;
    std::atomic<bool> frameLeft = false;
    std::atomic<bool> holderDone = false;
    std::atomic<LRESULT> sent = 0;
    TestThread holder{[&] {
        Eventually([&] { return handing.load(); });
        Mor$LOCKTHREAD();
        holderHasIt = true;
        Eventually([&] { return frameLeft.load(); });
        DWORD_PTR result = 0;
        sent = SendMessageTimeoutA(caller.hwnd, WM_APP, 0, 0, SMTO_NORMAL, hangBound, &result);
        Mor$UNLOCKTHREAD();
        holderDone = true;
    }};
    RunAsFrameCall([&] {
        PostMessageA(caller.hwnd, WM_APP + 1, 0, 0);
        WaitServingSentMessages([&] { return holderHasIt.load(); });
        return LRESULT{0};
    });
    frameLeft = true;
    // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
    EXPECT_TRUE(PumpUntil([&] { return callerDone && holderDone; }, 3 * hangBound));
    EXPECT_NE(sent.load(), 0) << "the caller did not answer while it waited";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the caller took the lock back in the middle of its wait";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
}

// A caller that the program's code unwinds out of its hand-over, here its hook as the run-time lets the thread lock go
// for the wait, waits for its call, which runs on the frame's thread meanwhile, still without the lock: the call holds
// it and sends to the caller. Taken back first, the lock would be waited for in the program's hook, which answers
// nothing, until that wait gave up. The caller holds the lock again once, at the end.
TEST(MdiThreads, AThreadUnwoundOutOfAHandOverTakesTheThreadLockBackOnlyOnceItsCallHasRun)
{
    const FrameWithTimedThreadLock locked;
    const HWND frameWindow = locked.frameWindow;
    constexpr int programFault = 0x0F3C;
    static std::atomic<DWORD> unwoundThread = 0;
    static HANDLE callHasTheLock = nullptr;
    const Owned<HANDLE> callHolds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    callHasTheLock = callHolds.get();
    std::atomic<bool> callerDone = false;
    std::atomic<bool> answered = false;
    std::optional<int> raised;
    bool heldAfter = false;
    AnsweringWindow caller{[&] { answered = true; },
                           [&] {
                               Mor$LOCKTHREAD();
                               unwoundThread = GetCurrentThreadId();
                               // Once the call holds the lock, the hook that let it go unwinds the caller.
                               TimedThreadLock::afterLetGo = +[] {
                                   DWORD self = GetCurrentThreadId();
                                   if (!unwoundThread.compare_exchange_strong(self, 0))
                                       return;
                                   WaitForSingleObject(callHasTheLock, hangBound);
                                   RaiseLong(programFault);
                               };
                               raised = RaisedLong([&] {
                                   HandToFrameThreadUntilRun(frameWindow, [&] {
                                       Mor$LOCKTHREAD();
                                       SetEvent(callHasTheLock);
                                       DWORD_PTR result = 0;
                                       SendMessageTimeoutA(caller.hwnd, WM_APP, 0, 0, SMTO_NORMAL, 2 * hangBound,
                                                           &result);
                                       Mor$UNLOCKTHREAD();
                                       return LRESULT{0};
                                   });
                               });
                               heldAfter = Mor$THREADLOCKED() != 0;
                               Mor$UNLOCKTHREAD();
                               callerDone = true;
                           }};
    PostMessageA(caller.hwnd, WM_APP + 1, 0, 0);
    // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
    ASSERT_TRUE(PumpUntil([&] { return callerDone.load(); }, 3 * hangBound));
    TimedThreadLock::afterLetGo = nullptr;
    EXPECT_EQ(raised, programFault) << "the caller was not unwound out of its wait";
    EXPECT_TRUE(answered) << "the caller did not answer its call";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the caller took the lock back while its call still ran";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_TRUE(heldAfter) << "the caller did not hold the lock again after the unwinding";
}

// A use of the shown bar that waits for an MDI window's change of it lets the program's thread lock go: the changer
// lets it go while the frame makes the change, and takes it back before its change ends. Here the frame's thread holds
// the thread lock as it recalculates its frame, which uses the bar, while the child's change of the bar is under way.
TEST(MdiThreads, AFrameHoldingTheThreadLockLetsItGoWhileItWaitsToUseTheShownBarThatAChildChanges)
{
    FrameShowingAChildsBar bar;
    ASSERT_TRUE(bar.Shown());
    const HWND frameWindow = bar.frameWindow;
    MdiThread& child = bar.child;
    const HMENU shown = bar.shown;
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    std::atomic<bool> childHasLock = false;
    std::atomic<bool> childDone = false;
    const Owned<HANDLE> go{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        Mor$LOCKTHREAD();
        childHasLock = true;
        WaitForSingleObject(go.get(), hangBound);
        Mor$CREATE(30, static_cast<int>(ObjectType::Menu), 0, 0);
        Mor$UNLOCKTHREAD();
        childDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return childHasLock.load(); }));
    SetEvent(go.get());
    // The frame's thread waits in the program's hook, answering nothing, until the child lets the lock go for its
    // hand-over of the change; the change then runs in the frame's wait to use the bar.
    Mor$LOCKTHREAD();
    const bool frameHasLock = Mor$THREADLOCKED() != 0;
    SetWindowPos(frameWindow, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Mor$UNLOCKTHREAD();
    EXPECT_TRUE(frameHasLock) << "the frame's thread never got the lock from the child";
    EXPECT_TRUE(PumpUntil([&] { return childDone.load(); }, 3 * hangBound));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "a thread gave up waiting for the program's thread lock";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_EQ(GetMenuItemCount(shown), 3);
    ASSERT_TRUE(bar.Finished());
}

// An MDI window's thread that destroys an entry of its shown Edit menu changes that menu, and the program's code may
// unwind it out of the change's waits: its hook, which the run-time calls as it lets the thread lock go for the wait
// for the frame to make the change, or for the wait for another thread's use of the menu, in which the change begins.
// The change ends with the unwinding, so the next use of the menu by another thread begins. The frame's thread is
// inside the system's walk of a menu meanwhile, as while the user has one open, and puts the change off until the walk
// is over, so that the child has to wait for it.
TEST(MdiThreads, AMenuChangeLeftByUnwindingKeepsNoOtherThreadFromTheMenu)
{
    constexpr int unwound = 0x0D0D;
    const struct {
        const char* what;
        bool otherUse; // held by another thread as the change begins
    } rows[] = {
        {"unwound out of the wait for the frame", false},
        {"unwound out of the wait for another thread's use", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FrameShowingAChildsBar bar;
        ASSERT_TRUE(bar.Shown());
        MenuHandle* const edit = MenuRegistry::Find(GetSubMenu(bar.shown, 0));
        ASSERT_NE(edit, nullptr);
        const Owned<HANDLE> useHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> useEnds{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::optional<TestThread> holder;
        if (row.otherUse) {
            holder.emplace([&] {
                const MenuUse use{edit};
                SetEvent(useHeld.get());
                WaitForSingleObject(useEnds.get(), hangBound);
            });
            ASSERT_EQ(WaitForSingleObject(useHeld.get(), hangBound), WAIT_OBJECT_0);
        }
        RaisingThreadLockHooks::Install(unwound);
        std::optional<int> raised;
        const Owned<HANDLE> childBack{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        bar.child.RunOnThread([&] {
            RaisingThreadLockHooks::Arm();
            raised = RaisedLong([] { Mor$DESTROY(21, 0); });
            SetEvent(childBack.get());
        });
        bool back = false;
        {
            const Unwound<SystemMenuWalk> walk;
            back = PumpUntil([&] { return WaitForSingleObject(childBack.get(), 0) == WAIT_OBJECT_0; });
        }
        RaisingThreadLockHooks::Remove();
        SetEvent(useEnds.get());
        holder.reset();
        ASSERT_TRUE(back) << "the child waited for the frame's thread";
        ASSERT_EQ(raised, unwound) << "the child was not unwound out of a wait";

        std::atomic<bool> used = false;
        TestThread user{[&] {
            const MenuUse use{edit};
            used = true;
        }};
        const bool began = PumpUntil([&] { return used.load(); });
        EXPECT_TRUE(began) << "a use of the menu waits for the change that was left";
        // The use waits for a menu that is alive: once the menu has gone it takes none, and the test can end.
        if (!began) {
            ASSERT_TRUE(bar.child.RunAndWait([] { Mor$DESTROY(20, 0); }));
        }
        ASSERT_TRUE(PumpUntil([&] { return used.load(); }));
        ASSERT_TRUE(bar.Finished());
    }
}

// A thread that changes a menu waits for the uses that other threads hold, and lets the program's thread lock go
// meanwhile: a holder may wait for the thread lock before it ends its use, as a use that waited for a change takes the
// lock back once it holds the use. Here an MDI window's thread that holds the thread lock destroys an entry of its
// Edit menu while another thread holds a use of the menu and waits for the lock.
TEST(MdiThreads, AChangeOfAMenuLetsTheThreadLockGoWhileItWaitsForAnotherThreadsUse)
{
    FrameShowingAChildsBar bar;
    ASSERT_TRUE(bar.Shown());
    MdiThread& child = bar.child;
    MenuHandle* const edit = MenuRegistry::Find(GetSubMenu(bar.shown, 0));
    ASSERT_NE(edit, nullptr);
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    std::atomic<bool> childHasLock = false;
    std::atomic<bool> childDone = false;
    const Owned<HANDLE> useHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    child.RunOnThread([&] {
        Mor$LOCKTHREAD();
        childHasLock = true;
        WaitForSingleObject(useHeld.get(), hangBound);
        Mor$DESTROY(21, 0);
        Mor$UNLOCKTHREAD();
        childDone = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return childHasLock.load(); }));
    TestThread holder{[&] {
        {
            const MenuUse use{edit};
            SetEvent(useHeld.get());
            Mor$LOCKTHREAD();
        }
        Mor$UNLOCKTHREAD();
    }};
    // Past the bound at which a thread gives up waiting for the program's lock, which ends a hang.
    EXPECT_TRUE(PumpUntil([&] { return childDone.load(); }, 3 * hangBound));
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "a thread gave up waiting for the program's thread lock";
    EXPECT_EQ(TimedThreadLock::abandoned.load(), 0) << "a thread ended holding the program's thread lock";
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar.shown, 0)), 0);
    ASSERT_TRUE(bar.Finished());
}

// A thread that holds the change of a menu may hand the frame a call from inside a message that it answers, as when
// the frame's thread, or another thread that the frame waits for, asks it something: the call runs at once, while the
// one that sent the message waits.
TEST(MdiThreads, AThreadThatHoldsTheChangeOfAMenuHandsTheFrameACallFromInsideAMessageThatItAnswers)
{
    FrameShowingAChildsBar bar;
    ASSERT_TRUE(bar.Shown());
    const HWND frameWindow = bar.frameWindow;
    MenuHandle* const edit = MenuRegistry::Find(GetSubMenu(bar.shown, 0));
    ASSERT_NE(edit, nullptr);
    std::atomic<bool> holding = false;
    std::atomic<bool> ran = false;
    std::atomic<bool> back = false;
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    AnsweringWindow changing{[&] {
                                 HandToFrameThreadUntilRun(frameWindow, [&] {
                                     ran = true;
                                     return LRESULT{0};
                                 });
                             },
                             [&] {
                                 {
                                     const MenuChange change{edit};
                                     holding = true;
                                     WaitAnsweringSentMessages(done.get(), {.limit = hangBound});
                                 }
                                 back = true;
                             }};
    PostMessageA(changing.hwnd, WM_APP + 1, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(changing.hwnd, WM_APP, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
    EXPECT_TRUE(ran);
    SetEvent(done.get());
    ASSERT_TRUE(PumpUntil([&] { return back.load(); }));
    bar.child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return bar.child.Ended(); }));
}

// A window procedure of the program's own, on the thread that makes it, which runs `onAsked` for each WM_APP sent to
// it.
class ProgramWindow {
public:
    explicit ProgramWindow(std::function<void()> onAsked)
        : hwnd{CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)},
          onAsked_{std::move(onAsked)}
    {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    }
    ~ProgramWindow() { DestroyWindow(hwnd); }
    ProgramWindow(const ProgramWindow&) = delete;

    const HWND hwnd;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != WM_APP)
            return DefWindowProcA(window, id, wParam, lParam);
        reinterpret_cast<ProgramWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA))->onAsked_();
        return 1;
    }

    std::function<void()> onAsked_;
};

// Counts the forced refreshes of the shown bar (QUERY_REFRESHMENU with wParam set) that reach the frame's window once
// Arm has been told, on the frame's thread: a refresh that the frame's loop runs rebuilds the bar and lays the frame
// out again.
class ForcedRefreshesOfTheFrame {
public:
    explicit ForcedRefreshesOfTheFrame(HWND frame) : frame{frame}
    {
        armed = false;
        seen = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForcedRefreshesOfTheFrame::Procedure)));
    }
    ~ForcedRefreshesOfTheFrame() { SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    ForcedRefreshesOfTheFrame(const ForcedRefreshesOfTheFrame&) = delete;
    static void Arm() { armed = true; }
    static int Seen() { return seen.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_REFRESHMENU && wParam != 0 && armed)
            ++seen;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    HWND frame;
    static inline WNDPROC previous = nullptr;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<int> seen = 0;
};

// Inside a running call: the MDI window's thread adds a menu to the bar that the frame shows, and the call that carries
// the change reaches the frame, which puts it off; in the change's wait the thread then answers WM_APP sent to `own`, a
// window of its own whose answer sets `answering` as it begins. `changed` is set once the change is over.
void ChangeTheBarAnswering(ShownBarUsedInAChange& use, HWND own, HANDLE answering, std::atomic<bool>& changed)
{
    const int beforeChange = ReachingTheFrame::Seen();
    use.bar.child.RunOnThread([&changed] {
        Mor$CREATE(30, static_cast<int>(ObjectType::Menu), 0, 0);
        changed = true;
    });
    WaitServingSentMessages([&] { return ReachingTheFrame::Seen() > beforeChange; });
    SendNotifyMessageA(own, WM_APP, 0, 0);
    WaitServingSentMessages([&] { return WaitForSingleObject(answering, 0) == WAIT_OBJECT_0; });
}

// Three threads meet inside another thread's running call. One holds the description image, as every open holds it to
// its end, and waits for the frame's thread to run a call of its own, as an MDI window that opens waits for its report
// that it took the activation: the call must wait for the running call. An MDI window's thread holds the change of the
// bar that the frame shows and waits for the frame to make it; in that wait it answers a message whose program code
// OPENs a window, which waits for the image. The running call then changes the frame's frame, as the system's MDI code
// does, and so lays the shown bar out. A frame that waited there for the change would wait for a thread that waits for
// the image, whose holder waits for the running call, and none of them would go on. The frame lays the bar out
// without the change, and again once the running call is over, when the change is made. On a hang the frame's calls
// are ended from outside, which lets the threads go and fails the test.
TEST(MdiThreads, TheFramesRunningCallLaysTheShownBarOutWithoutWaitingForAChangeWhoseThreadOpensAWindow)
{
    ShownBarUsedInAChange use;
    ASSERT_TRUE(use.Shown());
    const HWND frameWindow = use.bar.frameWindow;
    const ForcedRefreshesOfTheFrame refreshes{frameWindow};
    const Owned<HANDLE> toHold{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> answering{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> changed = false;
    std::atomic<bool> released = false;
    std::atomic<bool> nestedOpened = false;
    // The window whose message the changing thread answers, made on that thread.
    std::unique_ptr<ProgramWindow> own;
    ASSERT_TRUE(use.bar.child.RunAndWait([&] {
        own = std::make_unique<ProgramWindow>([&] {
            SetEvent(answering.get());
            const Opened nested{Window("Nested", At(20, 20, 120, 80))};
            nestedOpened = nested->hwnd != nullptr;
        });
    }));
    const TestThread holder{[&] {
        WaitForSingleObject(toHold.get(), hangBound);
        LockDescriptionImage();
        HandToFrameThreadUntilRun(frameWindow, [&] {
            use.Note("the holder's call");
            return LRESULT{0};
        });
        ReleaseDescriptionImage();
        released = true;
    }};
    const CallingThread running(frameWindow, [&] {
        use.Note("the running call begins");
        // The holder's call reaches the frame and is put off, the image held.
        const int beforeHolder = ReachingTheFrame::Seen();
        SetEvent(toHold.get());
        WaitServingSentMessages([&] { return ReachingTheFrame::Seen() > beforeHolder; });
        // So is the call that carries the change of the shown bar.
        ChangeTheBarAnswering(use, own->hwnd, answering.get(), changed);
        SetWindowPos(frameWindow, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (GetMenuItemCount(use.bar.shown) == 2)
            use.Note("the bar is as it was");
        use.Note("the running call ends");
        ForcedRefreshesOfTheFrame::Arm();
    });
    const FrameCallsEndedOnAHang watch{frameWindow, done.get()};
    const bool ended = watch.PumpUntil([&] { return running.Over() && released && changed && nestedOpened; });
    SetEvent(done.get());
    EXPECT_FALSE(watch.Stuck());
    ASSERT_TRUE(ended);
    EXPECT_EQ(use.notes.Order(), (std::vector<std::string>{"the running call begins", "the bar is as it was",
                                                           "the running call ends", "the holder's call"}));
    EXPECT_EQ(GetMenuItemCount(use.bar.shown), 3);
    EXPECT_TRUE(PumpUntil([] { return ForcedRefreshesOfTheFrame::Seen() > 0; }))
        << "the frame did not lay the bar out again once the running call was over";
    EXPECT_TRUE(use.bar.child.RunAndWait([&] { own.reset(); }));
    ASSERT_TRUE(use.bar.Finished());
}

// Tells when the MDI client, on the frame's thread, hears that an MDI window has been made (WM_PARENTNOTIFY): Heard is
// set as the message comes, before the frame takes the window in, and TakenIn once the frame has.
class MdiWindowsMadeInTheClient {
public:
    explicit MdiWindowsMadeInTheClient(HWND client) : client{client}
    {
        ResetEvent(heard.get());
        takenIn = false;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MdiWindowsMadeInTheClient::Procedure)));
    }
    ~MdiWindowsMadeInTheClient() { SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    MdiWindowsMadeInTheClient(const MdiWindowsMadeInTheClient&) = delete;
    static HANDLE Heard() { return heard.get(); }
    static bool TakenIn() { return takenIn.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        const bool made = id == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE;
        if (made)
            SetEvent(heard.get());
        const LRESULT answer = CallWindowProcA(previous, window, id, wParam, lParam);
        if (made)
            takenIn = true;
        return answer;
    }
    HWND client;
    static inline WNDPROC previous = nullptr;
    static inline const Owned<HANDLE> heard{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline std::atomic<bool> takenIn = false;
};

// Another thread opens an MDI window while the frame's thread runs a call: the frame takes the new window into its
// list of windows, which marks the shown bar for a rebuild under a use of it, as the client hears of the window. The
// bar is an MDI window's, whose thread holds a change of it and waits for the frame to make it; in that wait it answers
// a message whose program code OPENs a window, which waits for the description image that the opening thread holds
// until the frame has taken its window in. A frame that waited there for the change would wait for a thread that waits
// for the image, whose holder waits for the frame, and none of them would go on. The frame takes the window in without
// the change and refreshes the bar once the running call is over, when the change is made. A hang, which ending the
// frame's calls from outside does not undo, ends the process past twice the bound against a hang and fails the test.
TEST(MdiThreads, TheFramesRunningCallTakesInAnMdiWindowMadeMeanwhileWithoutWaitingForAChangeWhoseThreadOpensAWindow)
{
    const HangWatch hang{
        "the frame's thread, taking in an MDI window inside a running call, waited for a change of the "
        "shown bar whose thread opened a window"};
    ShownBarUsedInAChange use;
    ASSERT_TRUE(use.Shown());
    const HWND frameWindow = use.bar.frameWindow;
    const ForcedRefreshesOfTheFrame refreshes{frameWindow};
    const MdiWindowsMadeInTheClient made{systemSettings.mdiClientWindow};
    const Owned<HANDLE> toOpen{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> answering{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> changed = false;
    std::atomic<bool> nestedOpened = false;
    std::unique_ptr<ProgramWindow> own;
    ASSERT_TRUE(use.bar.child.RunAndWait([&] {
        own = std::make_unique<ProgramWindow>([&] {
            SetEvent(answering.get());
            // Once the other thread's open holds the image and the client hears of its window.
            WaitForSingleObject(MdiWindowsMadeInTheClient::Heard(), hangBound);
            const Opened nested{Window("Nested", At(20, 20, 120, 80))};
            nestedOpened = nested->hwnd != nullptr;
        });
    }));
    MdiThread second{Window("Second", At(30, 30, 160, 100)), [&] { WaitForSingleObject(toOpen.get(), hangBound); }};
    const CallingThread running(frameWindow, [&] {
        use.Note("the running call begins");
        ChangeTheBarAnswering(use, own->hwnd, answering.get(), changed);
        SetEvent(toOpen.get());
        WaitServingSentMessages([] { return MdiWindowsMadeInTheClient::TakenIn(); });
        if (GetMenuItemCount(use.bar.shown) == 2)
            use.Note("the bar is as it was");
        use.Note("the running call ends");
        ForcedRefreshesOfTheFrame::Arm();
    });
    const FrameCallsEndedOnAHang watch{frameWindow, done.get()};
    const bool ended = watch.PumpUntil([&] { return running.Over() && changed && nestedOpened && second.Settled(); });
    SetEvent(done.get());
    EXPECT_FALSE(watch.Stuck());
    ASSERT_TRUE(ended);
    EXPECT_EQ(use.notes.Order(),
              (std::vector<std::string>{"the running call begins", "the bar is as it was", "the running call ends"}));
    EXPECT_EQ(GetMenuItemCount(use.bar.shown), 3);
    EXPECT_TRUE(PumpUntil([] { return ForcedRefreshesOfTheFrame::Seen() > 0; }))
        << "the frame did not refresh the bar once the running call was over";
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return second.Ended(); }));
    EXPECT_TRUE(use.bar.child.RunAndWait([&] { own.reset(); }));
    ASSERT_TRUE(use.bar.Finished());
}

// The set-up of the tests of windows closed under a change of a menu: a thread holds a change of the Edit menu of one
// of its MDI windows, described by Described, while it waits, answering sent messages, until the test ends the change.
class EditMenuChange {
public:
    static Node Described(const char* name)
    {
        return Window(name, At(10, 10, 200, 120), MenuBar(SubMenu("&Edit", Feq(20), Item("&Copy", Feq(21)))));
    }

    // On the window's thread: holds the change, runs `held` in it, waits until End and runs `after`, still in it. Runs
    // neither when the window's Edit menu is not found.
    void Hold(reportscreen* window, const std::function<void()>& held, const std::function<void()>& after = {}) const
    {
        const HMENU bar = static_cast<screen*>(window)->menuBar->winmenu();
        MenuHandle* const edit = MenuRegistry::Find(GetSubMenu(bar, 0));
        if (!edit)
            return;
        const MenuChange change{edit};
        held();
        WaitAnsweringSentMessages(ended.get(), {.limit = 3 * hangBound});
        if (after)
            after();
    }
    void End() const { SetEvent(ended.get()); }

private:
    const Owned<HANDLE> ended{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
};

// An MDI window outside its accept loop whose thread is asked to close it in the wait of a change of its menu closes
// once the change is over, when its thread next takes its posted messages, not in the wait: the change may be using
// the window's menu, and its closing waits for the frame's thread, which may be waiting for that change. It is asked
// by the owner's request to close (QUERY_QUIT, sent without waiting, as the owner's closing and the frame's client send
// it), or by the program's code that runs in the wait (here a window procedure of the program's own answering a
// message sent to the thread), which may CLOSE or free the window, or CLOSE the window below it, which takes it too.
// Each of them closed the window there once, which the checked build stops. Carried out later, the CLOSE closes the
// windows that it would have closed when it was asked, and none that the thread opened since: it closed those too. A
// window below one opened since closes as any lower window does, once that one has closed.
TEST(MdiThreads, AWindowAskedToCloseUnderTheChangeOfItsMenuClosesOnceTheChangeIsOver)
{
    enum class Asker { Owner, ProgramsClose, ProgramsFree, ProgramsCloseBelow };
    static constexpr std::pair<Asker, const char*> rows[] = {{Asker::Owner, "QUERY_QUIT"},
                                                             {Asker::ProgramsClose, "CLOSE"},
                                                             {Asker::ProgramsFree, "free"},
                                                             {Asker::ProgramsCloseBelow, "CLOSE of the window below"}};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    for (const auto& [asker, name] : rows) {
        SCOPED_TRACE(name);
        const EditMenuChange change;
        std::atomic<HWND> hwnd = nullptr;
        std::atomic<HWND> belowHwnd = nullptr;
        std::atomic<HWND> programWindow = nullptr;
        std::atomic<bool> changeOver = false;
        std::atomic<bool> stayedThrough = false;
        std::atomic<bool> laterOpen = false;
        std::atomic<bool> laterMarked = false;
        const LanguageThread thread{[&] {
            const Description belowDescription{Window("Below", At(0, 0, 200, 120))};
            reportscreen* const below = belowDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(below);
            belowHwnd = below->hwnd;
            const Description description{EditMenuChange::Described("Child")};
            reportscreen* const child = description.Declare(Mor$pmopen);
            Mor$OPENwindow(child);
            const HWND childHwnd = child->hwnd;
            bool freed = false;
            const ProgramWindow own{[&] {
                if (asker == Asker::ProgramsClose)
                    Mor$CLOSEwindow(child);
                else if (asker == Asker::ProgramsCloseBelow)
                    Mor$CLOSEwindow(below);
                else if (!std::exchange(freed, true))
                    Mor$freewindow(child);
            }};
            change.Hold(
                child,
                [&] {
                    programWindow = own.hwnd;
                    hwnd = childHwnd;
                },
                [&] { stayedThrough = IsWindow(childHwnd) != FALSE; });
            changeOver = true;
            // The program goes on as though the window were closed, and opens another one before its thread takes its
            // posted messages, as a loop would.
            const Description laterDescription{Window("Later", At(40, 40, 200, 120))};
            reportscreen* const later = laterDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(later);
            const HWND laterHwnd = later->hwnd;
            DispatchPosted(100);
            laterOpen = IsWindow(laterHwnd) && later->hwnd == laterHwnd;
            laterMarked = static_cast<screen*>(later)->deferredClose;
            // A window below another one closes once those above it have: the closed window goes with this one.
            Mor$freewindow(later);
            PumpUntil([&] { return !IsWindow(childHwnd); }, 3 * hangBound);
            if (!freed)
                Mor$freewindow(child);
            Mor$freewindow(below);
        }};
        ASSERT_TRUE(PumpUntil([&] { return hwnd.load() || thread.ended.load(); }));
        const HWND window = hwnd.load();
        ASSERT_NE(window, nullptr) << "the window's Edit menu was not found";
        DWORD_PTR answer = 0;
        if (asker == Asker::Owner) {
            ASSERT_TRUE(SendNotifyMessageA(window, QUERY_QUIT, 0, 0));
            // Sent messages are taken in order: once this one is answered, the request to close has been taken too.
            EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 3 * hangBound, &answer), 0);
        } else {
            EXPECT_NE(SendMessageTimeoutA(programWindow, WM_APP, 0, 0, SMTO_NORMAL, 3 * hangBound, &answer), 0);
        }
        const bool belowStayedThrough = IsWindow(belowHwnd) != FALSE;
        change.End();
        ASSERT_TRUE(PumpUntil([&] { return changeOver.load(); }, 3 * hangBound));
        EXPECT_TRUE(stayedThrough) << "the window closed inside the change of its menu";
        EXPECT_TRUE(belowStayedThrough) << "the window below closed inside the change of the menu above it";
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 3 * hangBound))
            << "the window did not close after the change";
        EXPECT_TRUE(PumpUntil([&] { return thread.ended.load(); }, 3 * hangBound));
        EXPECT_TRUE(laterOpen) << "the window opened after the close was closed by it";
        EXPECT_FALSE(laterMarked) << "the window opened after the close was marked to close by it";
    }
}

// Under a change of one window's menu, a window that the program's code opens and closes there, as a modal window's
// procedure does, closes at once, whether it is closed straight away or from the body of its own accept loop, whose
// loop then ends: the change uses nothing of it. Its close was put off until the change was over, so that the window
// outlived the code that opened it, an OPEN of it again failed, and a CLOSE from its loop's body never ended the loop,
// which ran on under a change that could not end before it. An MDI window closes only once the change is over, since
// its closing waits for the frame's thread, which may be waiting for the change; but its loop ends at the CLOSE all the
// same, which it did not, so that the change never ended. So it does at its owner's request to close (QUERY_QUIT, sent
// from another thread as the frame's client sends it), which was put off with the loop left running.
TEST(MdiThreads, AWindowOpenedAndClosedUnderAChangeOfAnotherWindowsMenuClosesAtOnce)
{
    enum class Closer { Straight, ItsLoop, Owner };
    struct Row {
        Closer closer;
        bool mdi;
        const char* name;
    };
    static constexpr Row rows[] = {
        {Closer::Straight, false, "CLOSE after OPEN"},
        {Closer::ItsLoop, false, "CLOSE in its accept loop"},
        {Closer::ItsLoop, true, "an MDI window, CLOSE in its accept loop"},
        {Closer::Owner, true, "an MDI window, asked to close by its owner in its accept loop"}};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    for (const auto& [closer, mdi, name] : rows) {
        SCOPED_TRACE(name);
        const EditMenuChange change;
        std::atomic<HWND> programWindow = nullptr;
        std::atomic<HWND> dialogHwnd = nullptr;
        std::atomic<bool> answered = false;
        std::atomic<bool> looping = false;
        std::atomic<bool> closedAtOnce = false;
        std::atomic<bool> openedAgain = false;
        std::atomic<bool> closedAfter = false;
        std::atomic<int> passes = 0;
        const LanguageThread thread{[&] {
            const Description description{EditMenuChange::Described("Child")};
            reportscreen* const child = description.Declare(Mor$pmopen);
            Mor$OPENwindow(child);
            const Description dialogDescription{Window("Dialog", At(40, 40, 200, 120))};
            reportscreen* const dialog = dialogDescription.Declare(mdi ? Mor$pmopen : Mor$pwopen);
            const ProgramWindow own{[&] {
                Mor$OPENwindow(dialog);
                const HWND opened = dialog->hwnd;
                dialogHwnd = opened;
                if (closer == Closer::Straight) {
                    Mor$CLOSEwindow(dialog);
                } else {
                    Accept([&] {
                        if (passes++ == 0) {
                            if (closer == Closer::ItsLoop)
                                Mor$CLOSEwindow(dialog);
                            else
                                looping = true;
                            return 0;
                        }
                        return closer == Closer::Owner ? 0 : static_cast<int>(Delivery::Break);
                    });
                }
                closedAtOnce = !IsWindow(opened) && dialog->hwnd == nullptr;
                if (closedAtOnce) {
                    Mor$OPENwindow(dialog);
                    openedAgain = dialog->hwnd != nullptr;
                    Mor$CLOSEwindow(dialog);
                }
                answered = true;
            }};
            change.Hold(child, [&] { programWindow = own.hwnd; });
            DispatchPosted(100);
            closedAfter = PumpUntil([&] { return !IsWindow(dialogHwnd.load()); }, 3 * hangBound);
            Mor$freewindow(dialog);
            Mor$freewindow(child);
        }};
        ASSERT_TRUE(PumpUntil([&] { return programWindow.load() || thread.ended.load(); }));
        ASSERT_NE(programWindow.load(), nullptr) << "the window's Edit menu was not found";
        ASSERT_TRUE(SendNotifyMessageA(programWindow, WM_APP, 0, 0));
        if (closer == Closer::Owner) {
            EXPECT_TRUE(PumpUntil([&] { return looping.load(); })) << "the window's loop did not run";
            EXPECT_TRUE(SendNotifyMessageA(dialogHwnd, QUERY_QUIT, 0, 0));
        }
        // Bounded against the hang that the fault makes: the loop that the CLOSE leaves running is then ended from
        // here, so that the thread and the change can end.
        EXPECT_TRUE(PumpUntil([&] { return answered.load(); })) << "the request to close did not end the window's loop";
        if (!answered && dialogHwnd.load())
            PostMessageA(dialogHwnd, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
        const bool stayedThrough = IsWindow(dialogHwnd.load()) != FALSE;
        change.End();
        ASSERT_TRUE(PumpUntil([&] { return thread.ended.load(); }, 3 * hangBound));
        if (mdi) {
            EXPECT_TRUE(stayedThrough) << "the MDI window closed inside the change, waiting for the frame there";
            EXPECT_TRUE(closedAfter) << "the MDI window did not close after the change";
        } else {
            EXPECT_TRUE(closedAtOnce) << "the window was still open after its CLOSE";
            EXPECT_TRUE(openedAgain) << "the window could not be opened again after its CLOSE";
        }
        if (closer == Closer::ItsLoop) {
            EXPECT_EQ(passes.load(), 1) << "the loop ran on after the CLOSE in its body";
        }
    }
}

// Under a change of one MDI window's menu, another MDI window of the thread that the program's code CLOSEs or frees
// there, one whose menu the change does not use, closes only once the change is over: its closing waits for the work
// sent to the frame's thread, which a frame that waits for the change runs only after it. It closed inside the change,
// which the checked build stops. A window whose free is put off so and that closes another way first, before its thread
// takes the message that carries the free out, is freed as it closes: with the window below it, or with its thread,
// which ends as soon as the change is over. The message went with the window, and the object was never freed.
TEST(MdiThreads, AnotherMdiWindowClosedUnderAChangeClosesOnceTheChangeIsOver)
{
    enum class Closer { Close, Free, FreeThenCloseBelow, FreeThenThreadEnds };
    static constexpr std::pair<Closer, const char*> rows[] = {
        {Closer::Close, "CLOSE"},
        {Closer::Free, "free"},
        {Closer::FreeThenCloseBelow, "free, then a CLOSE of the window below once the change is over"},
        {Closer::FreeThenThreadEnds, "free, then the thread ends once the change is over"}};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    for (const auto& [closer, name] : rows) {
        SCOPED_TRACE(name);
        const FreedBlockReads freedReads{sizeof(mdiscreen)};
        ASSERT_TRUE(freedReads.Diverted());
        const EditMenuChange change;
        std::atomic<HWND> programWindow = nullptr;
        std::atomic<HWND> otherHwnd = nullptr;
        std::atomic<const void*> otherObject = nullptr;
        std::atomic<bool> answered = false;
        std::atomic<bool> closedInTheChange = false;
        std::atomic<bool> changedStayed = false;
        std::atomic<bool> closedAfter = false;
        const LanguageThread thread{[&] {
            const Description changedDescription{EditMenuChange::Described("Changed")};
            reportscreen* const changed = changedDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(changed);
            freedReads.OnThisThread();
            const Description otherDescription{Window("Other", At(40, 40, 200, 120))};
            reportscreen* const other = otherDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(other);
            otherObject = other;
            const HWND opened = other->hwnd;
            otherHwnd = opened;
            const ProgramWindow own{[&] {
                if (closer == Closer::Close)
                    Mor$CLOSEwindow(other);
                else
                    Mor$freewindow(other);
                closedInTheChange = !IsWindow(opened);
                answered = true;
            }};
            change.Hold(changed, [&] { programWindow = own.hwnd; });
            if (closer == Closer::FreeThenThreadEnds)
                return;
            if (closer == Closer::FreeThenCloseBelow)
                Mor$CLOSEwindow(changed);
            closedAfter = PumpUntil([&] { return !IsWindow(opened); }, 3 * hangBound);
            changedStayed = IsWindow(changed->hwnd) != FALSE;
            if (closer == Closer::Close)
                Mor$freewindow(other);
            Mor$freewindow(changed);
        }};
        ASSERT_TRUE(PumpUntil([&] { return programWindow.load() || thread.ended.load(); }));
        ASSERT_NE(programWindow.load(), nullptr) << "the window's Edit menu was not found";
        ASSERT_EQ(freedReads.Block(), otherObject.load()) << "the window is not the block watched";
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(programWindow, WM_APP, 0, 0, SMTO_NORMAL, 3 * hangBound, &answer), 0);
        EXPECT_TRUE(answered.load());
        const bool stayedThrough = IsWindow(otherHwnd) != FALSE;
        change.End();
        ASSERT_TRUE(PumpUntil([&] { return thread.ended.load(); }, 3 * hangBound));
        if (closer == Closer::FreeThenThreadEnds)
            closedAfter = PumpUntil([&] { return !IsWindow(otherHwnd.load()); });
        EXPECT_FALSE(closedInTheChange) << "the MDI window closed inside the change, waiting for the frame there";
        EXPECT_TRUE(stayedThrough) << "the MDI window closed inside the change";
        EXPECT_TRUE(closedAfter) << "the MDI window did not close after the change";
        if (closer == Closer::Close || closer == Closer::Free) {
            EXPECT_TRUE(changedStayed) << "the window below the closed one closed too";
        }
        // The thread's windows close as its services are released, which is after it is seen to have ended.
        EXPECT_TRUE(PumpUntil([&] { return freedReads.Freed(); }, 3 * hangBound))
            << "the window's object was never freed";
        EXPECT_EQ(freedReads.Reads(), 0) << "the window's object was read after it was freed";
    }
}

// A window that the program's code CLOSEs under a change of a menu, where the CLOSE is put off, and then OPENs again is
// opened anew wherever the CLOSE may be carried out first: once the change is over, before the thread takes the
// message that carries the CLOSE out, and, once the inner change that used the window's menu is over, inside the outer
// one or inside one begun after it that uses another menu. The old window closes first, with those that the CLOSE would
// have closed when it was asked (here the window above the one closed), and the message that would have carried the
// CLOSE out goes with it, leaving the new window open. The OPEN raised "Window is already open" there. So it did after
// the OPEN of another window, which came above the old one and kept it open below it: that OPEN carries the CLOSE out
// first too, and the other window stays open. Inside the change that the CLOSE waits for, an MDI window still may not
// close: there the window is still open, and stays so until the change is over.
TEST(MdiThreads, AWindowClosedUnderAChangeAndOpenedAgainIsANewWindowWhereTheCloseMayBeCarriedOut)
{
    enum class Reopen {
        AfterTheChange,
        AfterTheChangeClosedBelow,
        AfterAnotherOpens,
        AfterAnInnerChange,
        InALaterChange,
        InTheChange
    };
    static constexpr std::pair<Reopen, const char*> rows[] = {
        {Reopen::AfterTheChange, "CLOSE in the change, OPEN once it is over"},
        {Reopen::AfterTheChangeClosedBelow, "CLOSE of the window below in the change, OPEN once it is over"},
        {Reopen::AfterAnotherOpens, "CLOSE in the change, OPEN of another window and then of it once it is over"},
        {Reopen::AfterAnInnerChange, "CLOSE in an inner change of its own menu, OPEN in the outer one"},
        {Reopen::InALaterChange, "CLOSE in an inner change of its own menu, OPEN in a later change of another menu"},
        {Reopen::InTheChange, "CLOSE and OPEN in the change"}};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    for (const auto& [reopen, name] : rows) {
        SCOPED_TRACE(name);
        const EditMenuChange change;
        std::atomic<HWND> programWindow = nullptr;
        std::atomic<HWND> oldHwnd = nullptr;
        std::atomic<HWND> newHwnd = nullptr;
        std::atomic<HWND> belowHwnd = nullptr;
        std::atomic<bool> answered = false;
        std::atomic<bool> oldStayedInTheChange = false;
        std::atomic<int> openError = -1;
        std::atomic<bool> oldGone = false;
        std::atomic<bool> newStayed = false;
        std::atomic<bool> belowStayed = false;
        std::atomic<bool> oldClosedAfter = false;
        std::atomic<bool> laterStayed = false;
        const LanguageThread thread{[&] {
            const Description changedDescription{EditMenuChange::Described("Changed")};
            reportscreen* const changed = changedDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(changed);
            const Description belowDescription{Window("Below", At(20, 20, 200, 120))};
            reportscreen* const below = belowDescription.Declare(Mor$pmopen);
            Mor$OPENwindow(below);
            belowHwnd = below->hwnd;
            const bool ownMenu = reopen == Reopen::AfterAnInnerChange || reopen == Reopen::InALaterChange;
            const Description otherDescription{ownMenu ? EditMenuChange::Described("Other")
                                                       : Window("Other", At(40, 40, 200, 120))};
            reportscreen* const other = otherDescription.Declare(ownMenu ? Mor$pwopen : Mor$pmopen);
            Mor$OPENwindow(other);
            const HWND opened = other->hwnd;
            oldHwnd = opened;
            const auto openAgain = [&] {
                openError = ReportedRuntimeError([&] { Mor$OPENwindow(other); }).number;
                newHwnd = other->hwnd;
                oldGone = !IsWindow(opened);
            };
            const ProgramWindow own{[&] {
                if (ownMenu) {
                    const HMENU bar = static_cast<screen*>(other)->menuBar->winmenu();
                    {
                        const MenuChange inner{MenuRegistry::Find(GetSubMenu(bar, 0))};
                        Mor$CLOSEwindow(other);
                        oldStayedInTheChange = IsWindow(opened) != FALSE;
                    }
                    if (reopen == Reopen::AfterAnInnerChange)
                        openAgain();
                } else {
                    Mor$CLOSEwindow(reopen == Reopen::AfterTheChangeClosedBelow ? below : other);
                    oldStayedInTheChange = IsWindow(opened) != FALSE;
                    if (reopen == Reopen::InTheChange)
                        openAgain();
                }
                answered = true;
            }};
            change.Hold(changed, [&] { programWindow = own.hwnd; });
            const Description laterDescription{Window("Later", At(60, 60, 200, 120))};
            reportscreen* const later = laterDescription.Declare(Mor$pmopen);
            if (reopen == Reopen::AfterAnotherOpens)
                Mor$OPENwindow(later);
            if (reopen == Reopen::AfterTheChange || reopen == Reopen::AfterTheChangeClosedBelow ||
                reopen == Reopen::AfterAnotherOpens)
                openAgain();
            if (reopen == Reopen::InALaterChange) {
                const HMENU bar = static_cast<screen*>(changed)->menuBar->winmenu();
                const MenuChange later{MenuRegistry::Find(GetSubMenu(bar, 0))};
                openAgain();
            }
            DispatchPosted(100);
            if (reopen == Reopen::InTheChange) {
                oldClosedAfter = PumpUntil([&] { return !IsWindow(opened); }, 3 * hangBound);
            } else {
                newStayed = newHwnd.load() && IsWindow(newHwnd.load()) && other->hwnd == newHwnd.load();
            }
            belowStayed = IsWindow(belowHwnd.load()) != FALSE;
            laterStayed = later->hwnd && IsWindow(later->hwnd);
            Mor$freewindow(later);
            Mor$freewindow(other);
            Mor$freewindow(below);
            Mor$freewindow(changed);
        }};
        ASSERT_TRUE(PumpUntil([&] { return programWindow.load() || thread.ended.load(); }));
        ASSERT_NE(programWindow.load(), nullptr) << "the window's Edit menu was not found";
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(programWindow, WM_APP, 0, 0, SMTO_NORMAL, 3 * hangBound, &answer), 0);
        EXPECT_TRUE(answered.load());
        change.End();
        ASSERT_TRUE(PumpUntil([&] { return thread.ended.load(); }, 3 * hangBound));
        EXPECT_TRUE(oldStayedInTheChange) << "the window closed inside the change that put its CLOSE off";
        if (reopen == Reopen::InTheChange) {
            EXPECT_EQ(openError.load(), static_cast<int>(Error::WindowAlreadyOpen));
            EXPECT_FALSE(oldGone) << "the MDI window closed inside the change, waiting for the frame there";
            EXPECT_TRUE(oldClosedAfter) << "the MDI window did not close after the change";
        } else {
            EXPECT_EQ(openError.load(), 0) << "the OPEN after the CLOSE failed";
            EXPECT_TRUE(oldGone) << "the old window was still there after the OPEN";
            EXPECT_NE(newHwnd.load(), nullptr);
            EXPECT_NE(newHwnd.load(), oldHwnd.load()) << "the OPEN did not make a new window";
            EXPECT_TRUE(newStayed) << "the new window was closed by the CLOSE of the old one";
        }
        if (reopen == Reopen::AfterAnotherOpens) {
            EXPECT_TRUE(laterStayed) << "the window opened after the CLOSE was closed by it";
        }
        if (reopen == Reopen::AfterTheChangeClosedBelow) {
            EXPECT_FALSE(belowStayed) << "the window closed was left open";
        } else {
            EXPECT_TRUE(belowStayed) << "the window below the one closed closed too";
        }
    }
}

// However many windows of a thread are asked to close under a change of its menu, each request waits for the end of
// the change and is carried out then. A loop that takes the thread's posted messages inside the change, as a modal
// one that the program's code runs there would, finds none of them: past sixteen requests, each further one was posted
// at once and put off again as that loop took it, over and over, so that the loop never ran out of messages.
TEST(MdiThreads, EveryWindowAskedToCloseUnderAChangeOfItsThreadsMenuClosesOnceTheChangeIsOver)
{
    constexpr int windows = 20;
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const EditMenuChange change;
    std::vector<HWND> hwnds;
    std::atomic<bool> changing = false;
    std::atomic<bool> changeOver = false;
    std::atomic<int> stayedThrough = 0;
    std::atomic<bool> queueRanOut = false;
    const LanguageThread thread{[&] {
        std::vector<std::unique_ptr<Opened>> children;
        children.push_back(std::make_unique<Opened>(EditMenuChange::Described("Child"), Mor$pmopen));
        while (children.size() < windows)
            children.push_back(std::make_unique<Opened>(Window("Child", At(10, 10, 200, 120)), Mor$pmopen));
        for (const auto& child : children)
            hwnds.push_back(child->get()->hwnd);
        change.Hold(
            children.front()->get(), [&] { changing = true; },
            [&] {
                // The requests have all been answered: take whatever they left in the queue.
                DispatchPosted(1000);
                MSG left;
                queueRanOut = !PeekMessageA(&left, nullptr, QUERY_QUIT, QUERY_QUIT, PM_NOREMOVE);
                stayedThrough = static_cast<int>(std::ranges::count_if(hwnds, IsWindow));
            });
        changeOver = true;
        PumpUntil([&] { return std::ranges::none_of(hwnds, IsWindow); }, 3 * hangBound);
    }};
    ASSERT_TRUE(PumpUntil([&] { return changing.load() || thread.ended.load(); }));
    ASSERT_TRUE(changing.load()) << "the window's Edit menu was not found";
    for (const HWND window : hwnds)
        ASSERT_TRUE(SendNotifyMessageA(window, QUERY_QUIT, 0, 0));
    // Sent messages are taken in order: once this one is answered, every request to close has been taken too.
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(hwnds.front(), WM_NULL, 0, 0, SMTO_NORMAL, 3 * hangBound, &answer), 0);
    change.End();
    ASSERT_TRUE(PumpUntil([&] { return changeOver.load(); }, 3 * hangBound));
    EXPECT_TRUE(queueRanOut) << "a request to close came back to the queue inside the change";
    EXPECT_EQ(stayedThrough.load(), windows) << "windows closed inside the change of the menu";
    EXPECT_TRUE(PumpUntil([&] { return std::ranges::none_of(hwnds, IsWindow); }, 3 * hangBound))
        << "not every window closed after the change";
    EXPECT_TRUE(PumpUntil([&] { return thread.ended.load(); }, 3 * hangBound));
}

// A window of another thread is disabled and enabled for the modal windows above it while that thread answers nothing,
// as a thread does that waits in the program's hook for the thread lock that the caller holds: the caller does not wait
// for it, and the window's thread, once it runs, leaves the window as the count of modal windows says, however the
// changes crossed on the way.
TEST(MdiThreads, AWindowOfAnotherThreadIsDisabledForAModalWindowWithoutTheCallerWaitingForItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    MdiThread below{Window("Below", At(20, 20, 160, 100))};
    ASSERT_TRUE(PumpUntil([&] { return below.Settled(); }));
    struct Row {
        const char* what;
        std::vector<bool> enables;
        int modalAbove; // the count after the row
    };
    const Row rows[] = {
        {"disabled", {false}, 1},
        {"enabled again", {true}, 0},
        {"disabled and enabled again", {false, true}, 0},
        {"disabled, enabled and disabled again", {false, true, false}, 1},
        {"enabled, and disabled twice", {true, false, false}, 2},
        {"enabled twice", {true, true}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(below.StepDoesNotWaitForIt([&] {
            for (const bool enable : row.enables)
                ModalDisable(below.Window(), enable);
        })) << "the caller waited for the window's thread";
        // Once the window's thread has taken what was posted to it before.
        ASSERT_TRUE(below.RunAndWait([] {}));
        EXPECT_EQ(IsWindowEnabled(below.Hwnd()) != FALSE, row.modalAbove == 0);
        EXPECT_EQ(below.Window()->modalDisables, row.modalAbove);
    }
    below.Finish();
    EXPECT_TRUE(PumpUntil([&] { return below.Ended(); }));
}

// Stands in for the system's posting of messages, and refuses to post QUERY_MODALSTATE, as with a queue that is full.
class ModalStatePostsRefused {
public:
    ModalStatePostsRefused() : diversion{"user32.dll", "PostMessageA", reinterpret_cast<void*>(&Posting)}
    {
        refusals = 0;
    }
    ModalStatePostsRefused(const ModalStatePostsRefused&) = delete;
    bool Diverted() const { return diversion.Diverted(); }
    int Refusals() const { return refusals.load(); }

private:
    static BOOL WINAPI Posting(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == QUERY_MODALSTATE) {
            ++refusals;
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        static const auto system = reinterpret_cast<decltype(&PostMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
        return system(window, id, wParam, lParam);
    }
    static inline std::atomic<int> refusals = 0;
    LibraryImportDiversion diversion;
};

// The system refuses to post the request by which a window of another thread is disabled and enabled for a modal
// window above it. The request is sent without waiting instead, and the window follows its count of modal windows all
// the same. Where the system refuses to send it too, nothing can reach the window's thread, and the library says so in
// the diagnostic log.
TEST(MdiThreads, AWindowOfAnotherThreadFollowsItsModalWindowsWhenTheSystemRefusesToPostTheRequest)
{
    CaughtDiagnostics log{"modal_state_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    MdiThread below{Window("Below", At(20, 20, 160, 100))};
    ASSERT_TRUE(PumpUntil([&] { return below.Settled(); }));
    {
        const ModalStatePostsRefused refused;
        ASSERT_TRUE(refused.Diverted());
        for (const bool enable : {false, true}) {
            SCOPED_TRACE(enable ? "enabled again" : "disabled");
            const int before = refused.Refusals();
            EXPECT_TRUE(below.StepDoesNotWaitForIt([&] { ModalDisable(below.Window(), enable); }))
                << "the caller waited for the window's thread";
            EXPECT_EQ(refused.Refusals() - before, 1) << "the system was not asked to post the request";
            ASSERT_TRUE(below.RunAndWait([] {}));
            EXPECT_EQ(IsWindowEnabled(below.Hwnd()) != FALSE, enable) << "the request was dropped";
        }
        EXPECT_EQ(log.SoFar().find("could not be posted or sent"), std::string::npos);
        const SendsRefused sendsRefused{[](UINT id) { return id == QUERY_MODALSTATE; }};
        ASSERT_TRUE(sendsRefused.Diverted());
        ModalDisable(below.Window(), false);
        EXPECT_EQ(sendsRefused.Refusals(), 1);
        EXPECT_NE(log.Text().find("could not be posted or sent"), std::string::npos)
            << "a request that reached nobody was dropped without a word";
    }
    ModalDisable(below.Window(), true);
    ASSERT_TRUE(below.RunAndWait([] {}));
    EXPECT_NE(IsWindowEnabled(below.Hwnd()), FALSE);
    below.Finish();
    EXPECT_TRUE(PumpUntil([&] { return below.Ended(); }));
}

// Has two threads hand the frame's thread a call each, which notes its name as it runs: first the earlier call, from a
// thread that `arm` readies as it begins, and once `earlierHeldUp` has seen that call held up on its way, "the later
// call", which runs `inLater` too. This thread answers only sent messages until the later call has run, so that a post
// of the earlier call stays in its queue, and then waits for both threads.
void HandAnEarlierAndALaterCall(HWND frameWindow, Notes& notes, const char* earlier, const std::function<void()>& arm,
                                const std::function<bool()>& earlierHeldUp, const std::function<void()>& inLater)
{
    std::atomic<bool> firstBack = false;
    std::atomic<bool> secondBack = false;
    TestThread first{[&] {
        arm();
        HandToFrameThreadUntilRun(frameWindow, [&] {
            notes.Note(earlier);
            return LRESULT{0};
        });
        firstBack = true;
    }};
    ASSERT_TRUE(earlierHeldUp());
    TestThread second{[&] {
        HandToFrameThreadUntilRun(frameWindow, [&] {
            notes.Note("the later call");
            inLater();
            return LRESULT{0};
        });
        secondBack = true;
    }};
    EXPECT_TRUE(WaitServingSentMessages([&] { return notes.Noted("the later call"); }));
    EXPECT_TRUE(PumpUntil([&] { return firstBack && secondBack; }));
}

// The system refuses to deliver the call that one thread hands the frame (its queue full, say), and the call goes
// posted, behind every call sent meanwhile. A call that another thread hands over after it runs only after it, as it
// would had both been delivered: an MDI window's report of its activation, run after another window's later one, would
// take the activation back from that window.
TEST(MdiThreads, ACallThatTheSystemRefusedToDeliverRunsBeforeTheCallsHandedAfterIt)
{
    CaughtDiagnostics log{"frame_call_refused_order.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    Notes notes;
    std::atomic<DWORD> refusedThread = 0;
    const SendsRefused refused{
        [&](UINT id) { return id == QUERY_FRAMECALL && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(refused.Diverted());
    ASSERT_NO_FATAL_FAILURE(HandAnEarlierAndALaterCall(
        frameWindow, notes, "the refused call", [&] { refusedThread = GetCurrentThreadId(); },
        [&] { return WaitServingSentMessages([&] { return refused.Refusals() >= 1; }); }, [] {}));
    EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the refused call", "the later call"}));
    EXPECT_NE(log.Text().find("could not be handed to the frame's thread"), std::string::npos);
}

// The system refuses every delivery of a call that a thread hands the frame, and the frame's thread answers only sent
// messages, so that the posted call waits in its queue past the bound: the handing thread says that the frame has not
// come to its call, once, and runs it as soon as the frame takes its queue. (The test lasts that bound.)
TEST(MdiThreads, ACallThatTheSystemKeepsRefusingToDeliverReportsOnceThatTheFrameHasNotComeToIt)
{
    CaughtDiagnostics log{"frame_call_refused_hang.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    std::atomic<DWORD> refusedThread = 0;
    const SendsRefused refused{
        [&](UINT id) { return id == QUERY_FRAMECALL && GetCurrentThreadId() == refusedThread.load(); }};
    ASSERT_TRUE(refused.Diverted());
    std::atomic<int> runs = 0;
    std::atomic<bool> back = false;
    TestThread handing{[&] {
        refusedThread = GetCurrentThreadId();
        HandToFrameThreadUntilRun(frameWindow, [&] {
            ++runs;
            return LRESULT{0};
        });
        back = true;
    }};
    constexpr char notComeTo[] = "the frame's thread has not come to a call";
    EXPECT_TRUE(
        WaitServingSentMessages([&] { return log.SoFar().find(notComeTo) != std::string::npos; }, 3 * hangBound))
        << log.SoFar();
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(PumpUntil([&] { return back.load(); }));
    EXPECT_EQ(runs.load(), 1);
    const std::string text = log.Text();
    EXPECT_EQ(text.find(notComeTo), text.rfind(notComeTo)) << text;
}

// Stands in for the system's sending of messages: the armed thread's send of its handed call is held until it is let
// go, and then refused, as by a system whose queue was full as it looked; the thread comes to note the refusal only
// after another thread has handed a call of its own, and the frame's thread has come to that one.
struct CallSendHeldThenRefused {
    static inline std::atomic<DWORD> thread = 0;
    static inline std::atomic<bool> holding = false;
    static inline std::atomic<bool> letGo = false;
    static BOOL WINAPI Sending(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        DWORD self = GetCurrentThreadId();
        if (id == QUERY_FRAMECALL && thread.compare_exchange_strong(self, 0)) {
            holding = true;
            // A bound against a hang only: the frame's thread lets it go as it runs the later call.
            Eventually([] { return letGo.load(); });
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        static const auto system = reinterpret_cast<decltype(&SendNotifyMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendNotifyMessageA")));
        return system(window, id, wParam, lParam);
    }
};

// The same order where the later call comes to the frame's thread while the refused call's thread is still inside the
// system's refusal, before it has marked its call refused: the earlier call is still the first.
TEST(MdiThreads, ACallWhoseDeliveryIsStillUndecidedRunsBeforeTheCallsHandedAfterIt)
{
    CaughtDiagnostics log{"frame_call_undecided_order.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    Notes notes;
    CallSendHeldThenRefused::holding = false;
    CallSendHeldThenRefused::letGo = false;
    const LibraryImportDiversion held{"user32.dll", "SendNotifyMessageA",
                                      reinterpret_cast<void*>(&CallSendHeldThenRefused::Sending)};
    ASSERT_TRUE(held.Diverted());
    // However the test is left, the held thread goes on.
    const Finally released{[] {
        CallSendHeldThenRefused::thread = 0;
        CallSendHeldThenRefused::letGo = true;
    }};
    ASSERT_NO_FATAL_FAILURE(HandAnEarlierAndALaterCall(
        frameWindow, notes, "the earlier call", [] { CallSendHeldThenRefused::thread = GetCurrentThreadId(); },
        [] { return Eventually([] { return CallSendHeldThenRefused::holding.load(); }); },
        [] { CallSendHeldThenRefused::letGo = true; }));
    EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the earlier call", "the later call"}));
}

// The system refuses to send a thread's work to the frame, as with the frame's queue full: the work is not dropped,
// and goes posted; and what the same thread asks of the frame after it, sent as it should be, a later piece of work or
// a call, runs only after it, as a window's later size or title must come after its earlier one.
TEST(MdiThreads, WorkThatTheSystemRefusesToSendRunsBeforeWhatItsThreadAsksOfTheFrameAfterIt)
{
    CaughtDiagnostics log{"frame_work_refused.log"};
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    Play({});
    const HWND frameWindow = frame->hwnd;
    const std::pair<const char*, AskFrame> laters[] = {{"work", SendWork}, {"a call", HandCall}};
    for (const auto& [what, later] : laters) {
        SCOPED_TRACE(what);
        Notes notes;
        std::atomic<DWORD> sendingThread = 0;
        std::atomic<bool> refusing = true;
        const SendsRefused refused{[&](UINT id) {
            bool refuse = true;
            return id == QUERY_MDIDEFAULT && GetCurrentThreadId() == sendingThread.load() &&
                   refusing.compare_exchange_strong(refuse, false);
        }};
        ASSERT_TRUE(refused.Diverted());
        std::atomic<bool> kept = false;
        std::atomic<bool> back = false;
        TestThread sender{[&, later] {
            sendingThread = GetCurrentThreadId();
            kept = SendToFrameThread(frameWindow, nullptr, [&] { notes.Note("the refused work"); });
            later(frameWindow, [&] { notes.Note("what came after it"); });
            back = true;
        }};
        // Only sent messages are answered until the later piece has run: the refused one's post stays in the queue.
        EXPECT_TRUE(WaitServingSentMessages([&] { return notes.Noted("what came after it"); }));
        EXPECT_TRUE(PumpUntil([&] { return back && notes.Noted("the refused work"); }))
            << "the work that the system refused to send was dropped";
        DispatchPosted();
        EXPECT_EQ(refused.Refusals(), 1);
        EXPECT_TRUE(kept);
        EXPECT_EQ(notes.Order(), (std::vector<std::string>{"the refused work", "what came after it"}));
    }
    EXPECT_NE(log.Text().find("could not be sent to the frame's thread"), std::string::npos);
}

// A thread that shows or closes a modal window over the frame waits for the frame's thread to disable or enable the
// frame, and answers messages meanwhile; in one of them it closes that window again, or shows another, and the frame's
// thread, inside a running call, makes that second change at once for the answering caller, before it comes to the
// first, which waited for the running call. The frame ends as its count of modal windows says.
TEST(MdiThreads, TheFrameEndsAsItsCountOfModalWindowsSaysWhenASecondChangeRunsBeforeTheFirst)
{
    struct Row {
        const char* what;
        int modalBefore;
        bool first;  // enable: the modal window closes
        bool second; // the change made in the wait for the first
    };
    const Row rows[] = {
        {"a modal window shown and closed in the wait for the disable", 0, false, true},
        {"a modal window closed and another shown in the wait for the enable", 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Opened opened{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        screen* const frame = static_cast<screen*>(opened.get());
        const HWND frameWindow = frame->hwnd;
        // On the frame's own thread, at once.
        for (int shown = 0; shown < row.modalBefore; ++shown)
            ModalDisable(frame, false);
        std::atomic<bool> changing = false;
        std::atomic<bool> secondMade = false;
        std::atomic<bool> firstMade = false;
        AnsweringWindow modalThread{[&] {
                                        ModalDisable(frame, row.second);
                                        secondMade = true;
                                    },
                                    [&] {
                                        changing = true;
                                        ModalDisable(frame, row.first);
                                        firstMade = true;
                                    }};
        RunAsFrameCall([&] {
            PostMessageA(modalThread.hwnd, WM_APP + 1, 0, 0);
            WaitServingSentMessages([&] { return changing.load(); });
            // Answered only inside the wait for the first change, the first place where that thread answers sent
            // messages.
            DWORD_PTR result = 0;
            SendMessageTimeoutA(modalThread.hwnd, WM_APP, 0, 0, SMTO_NORMAL, 3 * hangBound, &result);
            return LRESULT{0};
        });
        ASSERT_TRUE(secondMade.load()) << "the modal window's thread did not make the second change inside its wait";
        ASSERT_TRUE(PumpUntil([&] { return firstMade.load(); }));
        EXPECT_EQ(frame->modalDisables, row.modalBefore);
        EXPECT_EQ(IsWindowEnabled(frameWindow) != FALSE, row.modalBefore == 0);
    }
}

// The program's code unwinds the thread that closes the last modal window above the frame out of its wait for the
// frame's thread, before that thread came to enable the frame: the frame is enabled all the same, as it next takes its
// queue, since nothing else would ever enable it again.
TEST(MdiThreads, TheFrameIsEnabledAgainWhenTheThreadThatClosesItsModalWindowIsUnwoundBeforeTheFrameComesToIt)
{
    const FrameWithTimedThreadLock locked;
    screen* const frame = static_cast<screen*>(locked.frame.get());
    constexpr int programFault = 0x0F3D;
    static std::atomic<DWORD> unwoundThread = 0;
    // On the frame's own thread, at once.
    ModalDisable(frame, false);
    ASSERT_EQ(IsWindowEnabled(locked.frameWindow), FALSE);
    const Owned<HANDLE> closed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<int> raised;
    AnsweringWindow closer{[] {},
                           [&] {
                               Mor$LOCKTHREAD();
                               unwoundThread = GetCurrentThreadId();
                               // The hook that lets the thread lock go for the wait unwinds the closer.
                               TimedThreadLock::afterLetGo = +[] {
                                   DWORD self = GetCurrentThreadId();
                                   if (unwoundThread.compare_exchange_strong(self, 0))
                                       RaiseLong(programFault);
                               };
                               raised = RaisedLong([&] { ModalDisable(frame, true); });
                               Mor$UNLOCKTHREAD();
                               SetEvent(closed.get());
                           }};
    PostMessageA(closer.hwnd, WM_APP + 1, 0, 0);
    // The frame's thread answers nothing until the closer has been unwound, so it never comes to the enable there.
    ASSERT_EQ(WaitForSingleObject(closed.get(), 3 * hangBound), WAIT_OBJECT_0);
    TimedThreadLock::afterLetGo = nullptr;
    EXPECT_EQ(raised, programFault) << "the closer was not unwound out of its wait";
    EXPECT_EQ(frame->modalDisables, 0);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowEnabled(locked.frameWindow) != FALSE; }))
        << "the frame stayed disabled with no modal window above it";
}

#ifdef MORVANE_CHECKED
// The child of a frame that shows its bar does `act` on its own thread while it holds the change of its Edit menu.
void UnderAChangeOfTheShownMenu(void (*act)(FrameShowingAChildsBar& bar))
{
    FrameShowingAChildsBar bar;
    ASSERT_TRUE(bar.Shown());
    MenuHandle* const edit = MenuRegistry::Find(GetSubMenu(bar.shown, 0));
    ASSERT_NE(edit, nullptr);
    std::atomic<bool> done = false;
    bar.child.RunOnThread([&] {
        const MenuChange change{edit};
        act(bar);
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    bar.child.Finish();
    PumpUntil([&] { return bar.child.Ended(); });
}

// A thread that holds the change of a menu hands the frame no call but those that carry the change, and those from
// inside a message that it answers: a frame's thread that waits for the change, inside another thread's running call,
// runs none of its other calls until that call is over, which waits for the change, which waits for the call. The
// checked build stops the thread that hands one over, whether or not the frame waits at that moment.
TEST(FrameCallsDeathTest, ACallHandedUnderTheChangeOfAMenuThatDoesNotCarryItStopsTheCheckedBuild)
{
    const auto handUnderAChange = [] {
        UnderAChangeOfTheShownMenu(
            [](FrameShowingAChildsBar& bar) { HandToFrameThreadUntilRun(bar.frameWindow, [] { return LRESULT{0}; }); });
    };
    EXPECT_DEATH(handUnderAChange(), "Frame call rule broken: a call handed to the frame's thread that does not carry "
                                     "the change of a menu that its thread holds");
}

// Nor does it wait for the work that it sent the frame, as its window's closing does: a frame's thread that waits for
// the change inside a running call runs none of that work until the call is over.
TEST(FrameCallsDeathTest, AWaitForTheWorkSentToTheFrameUnderTheChangeOfAMenuStopsTheCheckedBuild)
{
    const auto waitUnderAChange = [] {
        UnderAChangeOfTheShownMenu([](FrameShowingAChildsBar& bar) { WaitForWorkSentFor(bar.child.Hwnd()); });
    };
    EXPECT_DEATH(waitUnderAChange(), "Frame call rule broken: a wait for the work sent to the frame's thread while the "
                                     "thread holds the change of a menu");
}
#endif

} // namespace
