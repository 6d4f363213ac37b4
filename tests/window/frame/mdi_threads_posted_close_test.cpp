// MDI windows on threads of their own that POST EVENT:CloseWindow to themselves and ACCEPT while the activation moves
// between their threads: the loop sees the close wherever the activation has gone meanwhile.
#include "window/frame/mdi_threads_support.h"
#include "window/frame/held_elsewhere.h"
#include "window/frame/two_windows_thread.h"

#include "support/import_diversion.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"
#include "window/activation/activation_sync.h"
#include "window/activation/window_state.h"
#include "window/events/accept_state.h"
#include "window/events/event_posting.h"
#include "window/events/pending_event_queue.h"

#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>

namespace {

using namespace decl;

constexpr int kWorkers = 8;

struct Worker {
    std::atomic<int> number = 0;
    std::atomic<int> rounds = 0;
    std::atomic<const char*> stage = "starting";
    std::atomic<screen*> window = nullptr;
};

// What the library holds of a worker's thread and its window, read without its locks: for a report only.
std::string Describe(const Worker& worker)
{
    std::ostringstream text;
    text << "thread " << worker.number << " after " << worker.rounds << " rounds is " << worker.stage.load();
    if (const screen* window = worker.window.load()) {
        const WindowState* state = window->state;
        text << "; its window is " << (state && state->current == window ? "" : "not ") << "the thread's current one"
             << ", " << (window->closing ? "closing" : "not closing") << ", ACCEPT depth "
             << (window->accept ? window->accept->depth : -1) << ", events "
             << (window->pendingEvents && !window->pendingEvents->IsEmpty() ? "waiting" : "none") << ", "
             << (WinActivationSync::Instance().IsFocusWindow(window) ? "due a focus event" : "due no focus event")
             << ", " << (state && state->betweenEvents ? "between events" : "away");
    }
    return text.str();
}

// Counts the library's calls of GetMessage on one thread while a flag is up: a loop that has begun one waits for a
// message and looks at its events again only when one comes.
class MessageWaitsOnThread {
public:
    MessageWaitsOnThread() : diversion{"user32.dll", "GetMessageA", reinterpret_cast<void*>(&Waiting)} {}
    bool Diverted() const { return diversion.Diverted(); }
    static void Watch(DWORD thread, const std::atomic<bool>* when)
    {
        watchedFlag = when;
        watched = thread;
    }
    static int Begun() { return begun; }

private:
    static BOOL WINAPI Waiting(MSG* message, HWND window, UINT first, UINT last)
    {
        if (const std::atomic<bool>* when = watchedFlag; GetCurrentThreadId() == watched && when && *when)
            ++begun;
        return systemGetMessage(message, window, first, last);
    }
    // Looked up as the program starts, before the import is diverted.
    static inline const auto systemGetMessage = reinterpret_cast<decltype(&GetMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetMessageA")));
    static inline std::atomic<DWORD> watched = 0;
    static inline std::atomic<const std::atomic<bool>*> watchedFlag = nullptr;
    static inline std::atomic<int> begun = 0;
    LibraryImportDiversion diversion;
};

// A thread that opens a window that is to take the focus, POSTs itself EVENT:CloseWindow if told to, and ACCEPTs,
// with its loop's waits for a message counted.
struct GainingThread {
    enum Posting { PostsNothing, PostsClose };
    explicit GainingThread(Posting posting)
        : thread{[this, posting] {
              number = Mor$THREAD();
              const Description description{Window("Gainer", At(40, 40, 200, 120), Resize, System)};
              reportscreen* object = description.Declare(Mor$pmopen);
              Mor$OPENwindow(object);
              window = static_cast<screen*>(object);
              if (posting == PostsClose)
                  PostEvent(Event::CloseWindow);
              MessageWaitsOnThread::Watch(GetCurrentThreadId(), &inAccept);
              inAccept = true;
              Accept([] { return Delivery::NotTaken; });
              inAccept = false;
              acceptEnded = true;
              window = nullptr;
              Mor$freewindow(object);
          }}
    {
    }

    std::atomic<screen*> window = nullptr;
    std::atomic<bool> inAccept = false;
    std::atomic<bool> acceptEnded = false;
    std::atomic<int> number = 0;
    LanguageThread thread;
};

// A window that has POSTed itself EVENT:CloseWindow holds its events back for the EVENT:LoseFocus of the thread that
// had the focus, which is between its events but busy answering what another thread sent it; meanwhile the activation
// goes back to that thread, so that no focus event is due any more. The window that held back is woken and closes.
TEST(MdiThreads, AWindowThatHeldItsEventsBackForAnotherThreadsFocusGoesOnWhenTheActivationGoesBackThere)
{
    const MessageWaitsOnThread waits;
    ASSERT_TRUE(waits.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    const HWND client = MdiClientOf(frame->hwnd);

    // The thread that has the focus, and a window on it through which it can be kept answering what is sent to it.
    std::atomic<SentWork*> loserWork = nullptr;
    std::atomic<screen*> loserWindow = nullptr;
    std::atomic<int> loserNumber = 0;
    const LanguageThread loser{[&] {
        loserNumber = Mor$THREAD();
        SentWork work;
        const Description description{Window("Loser", At(0, 0, 200, 120), Resize, System)};
        reportscreen* object = description.Declare(Mor$pmopen);
        Mor$OPENwindow(object);
        loserWindow = static_cast<screen*>(object);
        loserWork = &work;
        Accept([] { return Delivery::NotTaken; });
        loserWindow = nullptr;
        Mor$freewindow(object);
    }};
    WinActivationSync& activation = WinActivationSync::Instance();
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = loserWindow.load();
        return window && loserWork.load() && IsWindowVisible(window->hwnd) && !window->activationPending &&
               !activation.IsFocusWindow(window);
    }));
    const HWND loserHwnd = loserWindow.load()->hwnd;

    // It answers what is sent to it, and so is between its events, without going back to its loop.
    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    loserWork.load()->Send([&] {
        held = true;
        WaitServingSentMessages([&] { return release.load(); });
    });
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));

    const GainingThread gaining{GainingThread::PostsClose};
    // Its loop waits for the other thread's EVENT:LoseFocus, with the close in its queue.
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = gaining.window.load();
        return MessageWaitsOnThread::Begun() > 0 && window && activation.IsFocusWindow(window);
    })) << "the new window's loop did not come to wait for the focus";
    ASSERT_FALSE(gaining.acceptEnded.load());

    // The activation goes back to the thread that had the focus, which keeps it: nothing is due any more.
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(loserHwnd), 0);
    EXPECT_TRUE(PumpUntil([&] {
        const screen* window = gaining.window.load();
        return !window || !activation.IsFocusWindow(window);
    })) << "the activation did not go back";
    release = true;

    EXPECT_TRUE(PumpUntil([&] { return gaining.acceptEnded.load(); }))
        << "the posted EVENT:CloseWindow was held back for good";
    if (!gaining.acceptEnded)
        PostEvent(Event::CloseWindow, 0, gaining.number);
    PostEvent(Event::CloseWindow, 0, loserNumber);
    ASSERT_TRUE(PumpUntil([&] { return loser.ended.load() && gaining.thread.ended.load(); }));
}

// The thread that had the focus goes, in its EVENT:LoseFocus, into the ACCEPT of a window that it opens there, and
// waits for events in it; the activation goes on to another thread's window, which is then POSTed EVENT:CloseWindow.
// That EVENT:LoseFocus has begun: the window sees its events while the nested loop runs, and closes.
TEST(MdiThreads, AWindowGoesOnWhileTheThreadThatLostTheFocusWaitsInALoopInsideItsLoseFocus)
{
    const MessageWaitsOnThread waits;
    ASSERT_TRUE(waits.Diverted());
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    const HWND client = MdiClientOf(frame->hwnd);
    WinActivationSync& activation = WinActivationSync::Instance();

    std::atomic<screen*> loserWindow = nullptr;
    std::atomic<screen*> nested = nullptr;
    std::atomic<bool> nestedEnded = false;
    std::atomic<int> loserNumber = 0;
    const LanguageThread loser{[&] {
        loserNumber = Mor$THREAD();
        const Description description{Window("Loser", At(0, 0, 200, 120), Resize, System)};
        reportscreen* object = description.Declare(Mor$pmopen);
        Mor$OPENwindow(object);
        loserWindow = static_cast<screen*>(object);
        Accept([&] {
            if (CurrentEventCode() != Event::LoseFocus || nestedEnded)
                return +Delivery::NotTaken;
            const Description inner{Window("Nested", At(80, 80, 200, 120), Resize, System)};
            reportscreen* innerObject = inner.Declare(Mor$pmopen);
            Mor$OPENwindow(innerObject);
            nested = static_cast<screen*>(innerObject);
            Accept([] { return Delivery::NotTaken; });
            nested = nullptr;
            Mor$freewindow(innerObject);
            nestedEnded = true;
            return +Delivery::NotTaken;
        });
        loserWindow = nullptr;
        Mor$freewindow(object);
    }};
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = loserWindow.load();
        return window && IsWindowVisible(window->hwnd) && !window->activationPending &&
               !activation.IsFocusWindow(window);
    }));

    const GainingThread gaining{GainingThread::PostsNothing};
    // The losing thread has gone into its EVENT:LoseFocus and waits in the nested window's loop, which took the
    // activation as it opened.
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = nested.load();
        if (!window || !gaining.window.load() || !IsWindowVisible(window->hwnd) || window->activationPending ||
            activation.IsFocusWindow(gaining.window.load()))
            return false;
        const std::scoped_lock held{WindowListMutex()};
        return window->state->betweenEvents;
    })) << "the losing thread did not come to wait in the loop inside its EVENT:LoseFocus";
    const HWND gainerHwnd = gaining.window.load()->hwnd;

    // The activation goes back to the new window, whose loop then waits for a message.
    const int waitsBefore = MessageWaitsOnThread::Begun();
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(gainerHwnd), 0);
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = gaining.window.load();
        return window && activation.IsFocusWindow(window) && MessageWaitsOnThread::Begun() > waitsBefore;
    })) << "the activation did not go to the new window";

    PostEvent(Event::CloseWindow, 0, gaining.number);
    EXPECT_TRUE(PumpUntil([&] { return gaining.acceptEnded.load(); }))
        << "the posted EVENT:CloseWindow was held back while the nested loop ran";
    if (!gaining.acceptEnded)
        PostEvent(Event::CloseWindow, 0, gaining.number);
    PostEvent(Event::CloseWindow, 0, loserNumber);
    ASSERT_TRUE(PumpUntil([&] { return nestedEnded.load(); }));
    PostEvent(Event::CloseWindow, 0, loserNumber);
    ASSERT_TRUE(PumpUntil([&] { return loser.ended.load() && gaining.thread.ended.load(); }));
}

// A thread with two windows closes the upper one, which waits for the turn to destroy windows held elsewhere, marked
// closing and still in its thread's list; meanwhile the activation goes from another thread's window, which has the
// focus, to the lower window. The window due EVENT:GainFocus is the lower one: the closing window has had its last
// focus event.
TEST(MdiThreads, AClosingWindowNeverBecomesTheOneDueTheFocusWhenTheActivationComesToItsThread)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    const HWND client = MdiClientOf(frame->hwnd);
    WinActivationSync& activation = WinActivationSync::Instance();

    TwoWindowsOnAThread closer;
    ASSERT_TRUE(PumpUntil([&] { return closer.Settled(); }));
    screen* const lowerWindow = closer.Lower();
    screen* const upperWindow = closer.Upper();

    const GainingThread gaining{GainingThread::PostsNothing};
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = gaining.window.load();
        return window && IsWindowVisible(window->hwnd) && !window->activationPending &&
               !activation.IsFocusWindow(window);
    })) << "the other window did not take the focus";

    {
        const TurnHeldElsewhere destroying;
        ASSERT_TRUE(destroying.Taken());
        PostEvent(Event::CloseWindow, 0, closer.Number());
        ASSERT_TRUE(PumpUntil([&] { return upperWindow->closing.load(); }))
            << "the upper window did not begin to close";
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(lowerWindow->hwnd), 0);
        ASSERT_TRUE(PumpUntil([&] {
            return activation.IsFocusWindow(lowerWindow) || activation.IsFocusWindow(upperWindow);
        })) << "the activation did not come to the closing window's thread";
        EXPECT_FALSE(activation.IsFocusWindow(upperWindow)) << "the closing window is due EVENT:GainFocus";
        EXPECT_TRUE(activation.IsFocusWindow(lowerWindow));
    }

    ASSERT_TRUE(PumpUntil([&] { return closer.UpperFreed(); }));
    PostEvent(Event::CloseWindow, 0, gaining.number);
    ASSERT_TRUE(closer.End());
    ASSERT_TRUE(PumpUntil([&] { return gaining.thread.ended.load(); }));
}

// Each thread opens its window, maximizes or restores it, activates another worker's thread and then its own window,
// POSTs EVENT:CloseWindow and ACCEPTs: the loop sees the close and ends, however the activations crossed.
TEST(MdiThreads, AWindowThatPostsItselfCloseWindowClosesWhileOtherThreadsActivateEachOther)
{
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    std::array<Worker, kWorkers> workers;
    std::atomic<int> finished = 0;
    // A worker that is done stays, with no window, and answers what other threads send it until all are done, so that
    // the last ones go on activating threads that have no window left.
    const Owned<HANDLE> allDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::vector<std::unique_ptr<LanguageThread>> threads;
    for (int index = 0; index < kWorkers; ++index) {
        threads.push_back(std::make_unique<LanguageThread>([&, index] {
            Worker& self = workers[index];
            self.number = Mor$THREAD();
            const Description description{Window("Worker", At(8 * index, 8 * index, 200, 120), Resize, Max, System)};
            for (int round = 0; round < 10 + 6 * index; ++round) {
                reportscreen* object = description.Declare(Mor$pmopen);
                self.stage = "opening its window";
                Mor$OPENwindow(object);
                auto* window = static_cast<screen*>(object);
                self.window = window;
                self.stage = "activating";
                Set(object, Prop::Maximize, (round + index) % 2 == 0 ? 1 : 0);
                if (const int peer = workers[(index + 1 + round % (kWorkers - 1)) % kWorkers].number)
                    Set(SystemTarget, Prop::Active, peer);
                Set(object, Prop::Active, 1);
                PostEvent(Event::CloseWindow);
                self.stage = "in its ACCEPT";
                Accept([] { return Delivery::NotTaken; });
                self.stage = "closing its window";
                self.window = nullptr;
                Mor$freewindow(object);
                ++self.rounds;
            }
            self.stage = "done";
            ++finished;
            WaitAnsweringSent(allDone.get());
        }));
    }
    // The bound is against a hang only, so it counts from the last round that any worker finished: the rounds take a
    // few milliseconds each, but all of them together can take longer than the bound on a busy machine.
    int roundsSeen = 0;
    DWORD lastRound = GetTickCount();
    const auto done = [&] {
        const int rounds = std::accumulate(workers.begin(), workers.end(), 0,
                                           [](int sum, const Worker& worker) { return sum + worker.rounds.load(); });
        if (rounds != roundsSeen) {
            roundsSeen = rounds;
            lastRound = GetTickCount();
        }
        return finished == kWorkers || GetTickCount() - lastRound > hangBound;
    };
    Play({UntilTold(done)});
    std::string report;
    if (finished != kWorkers) {
        for (const Worker& worker : workers)
            report += Describe(worker) + "\n";
    }
    EXPECT_EQ(finished, kWorkers) << report;
    SetEvent(allDone.get());
    // A worker still in its ACCEPT is let go, so that the test can end.
    for (const Worker& worker : workers) {
        if (worker.stage.load() != std::string_view{"done"} && worker.number)
            PostEvent(Event::CloseWindow, 0, worker.number);
    }
    ASSERT_TRUE(PumpUntil(
        [&] { return std::ranges::all_of(threads, [](const auto& thread) { return thread->ended.load(); }); }));
}

} // namespace
