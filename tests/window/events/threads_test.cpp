#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/focus_between_tries.h"
#include "support/language_threads.h"
#include "support/protected_call.h"
#include "support/settled_threads.h"
#include "support/test_thread.h"
#include "support/window/refused_windows.h"
#include "support/window/window_script.h"

#include <morvane/event_builtins.h>
#include <morvane/program_services.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace decl;

constexpr EventCode ping = Event::Base + 0x400;
constexpr EventCode pong = Event::Base + 0x401;

TEST(WindowThreads, PostAndNotifyReachTheOtherThreadsWindow)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    std::int32_t sender = 0, parameter = 0;
    Started worker{[&] {
        const Opened own{Window("Worker", At(150, 0, 100, 50))};
        Accept([&] {
            if (CurrentEventCode() == Event::OpenWindow)
                PostEvent(ping, 0, 1);
            if (!Mor$NOTIFICATION(nullptr, &sender, &parameter))
                return 0;
            PostEvent(pong, 0, 1);
            return +Delivery::Break;
        });
    }};
    const Events seen = PlayFromStart({Until([&] { return worker.ended.load(); })}, [&] {
        if (CurrentEventCode() == ping)
            Mor$NOTIFY(1, worker.number, 42);
        return 0;
    });
    EXPECT_EQ(Only(seen, {ping, pong}), (Events{{ping}, {pong}}));
    EXPECT_EQ(std::pair(sender, parameter), std::pair(1, 42));
    PostEvent(ping, 0, worker.number);
    PostEvent(ping, 0, 99);
}

TEST(WindowThreads, TheFocusIsLostToAnotherThreadAndRegained)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    Events ofWorker;
    std::atomic<bool> gained = false;
    Started worker{[&] {
        const Opened own{Window("Worker", At(150, 0, 100, 50))};
        ofWorker = PlayFromStart({Until([&] { return gained.load(); })},
                                 [&] { return gained = gained || CurrentEventCode() == Event::GainFocus, 0; });
    }};
    bool back = false;
    const Events seen =
        PlayFromStart({Until([&] { return back; })}, [&] { return back |= CurrentEventCode() == Event::GainFocus, 0; });
    EXPECT_EQ(seen, (Events{{Event::LoseFocus}, {Event::GainFocus}}));
    ASSERT_TRUE(Eventually([&] { return worker.ended.load(); }));
    EXPECT_EQ(ofWorker, (Events{{Event::OpenWindow}, {Event::GainFocus}}));
}

TEST(WindowThreads, ABusyThreadDoesNotHoldUpTheWindowsOfOthers)
{
    const Opened window{Window("Main")};
    Play({});
    const Started worker{[] {
        const Opened own{Window("Worker")};
        EXPECT_EQ(PlayFromStart(), (Events{{Event::OpenWindow}}));
    }};
}

// Keeps its thread inside one message of the loop, out of the program's code, until the other thread's window has
// seen an event or a second has passed. The second is a pause in which that window must see nothing: a busy machine
// can make the check weaker, never make it fail.
class BusyInTheLoop {
public:
    BusyInTheLoop()
    {
        SetWindowLongPtrA(window.get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
        ResetEvent(othersEvent.get());
        PostMessageA(window.get(), WM_APP, 0, 0);
    }
    BusyInTheLoop(const BusyInTheLoop&) = delete;

    static void OtherWindowSawAnEvent() { SetEvent(othersEvent.get()); }
    // Whether the other window saw an event while this thread was held up.
    static bool OtherWindowWentOn() { return otherWentOn; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_APP)
            otherWentOn = WaitForSingleObject(othersEvent.get(), 1000) == WAIT_OBJECT_0;
        return DefWindowProcA(hwnd, id, wParam, lParam);
    }

    static inline const Owned<HANDLE> othersEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static inline std::atomic<bool> otherWentOn = false;
    const Owned<HWND> window{CreateWindowExA(0, "Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
};

// A thread that loses the focus to another thread's new window while it is held up in its loop keeps that window from
// seeing any event for as long as it is held up, since it runs no more of the program's code before its
// EVENT:LoseFocus; and the window's EVENT:GainFocus comes after that EVENT:LoseFocus. Once the losing thread has gone
// into its EVENT:LoseFocus, the window may see its EVENT:OpenWindow while that event still runs.
TEST(WindowThreads, AThreadHeldUpInItsLoopLosesTheFocusBeforeTheOtherWindowGoesOn)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    std::mutex orderLock;
    std::vector<std::string> order;
    const auto note = [&](const char* who) {
        const EventCode code = CurrentEventCode();
        if (code == Event::OpenWindow || code == Event::LoseFocus || code == Event::GainFocus) {
            const std::scoped_lock held{orderLock};
            order.push_back(std::string{who} + (code == Event::OpenWindow  ? " OpenWindow"
                                                : code == Event::LoseFocus ? " LoseFocus"
                                                                           : " GainFocus"));
        }
    };
    std::optional<BusyInTheLoop> busy;
    std::optional<Started> worker;
    std::atomic<bool> gained = false;
    PlayFromStart({[&] {
                       // From inside the loop, which takes the busy message next.
                       busy.emplace();
                       worker.emplace([&] {
                           const Opened own{Window("Worker", At(150, 0, 100, 50))};
                           PlayFromStart({Until([&] { return gained.load(); })}, [&] {
                               note("worker");
                               BusyInTheLoop::OtherWindowSawAnEvent();
                               gained = gained || CurrentEventCode() == Event::GainFocus;
                               return 0;
                           });
                       });
                   },
                   Until([&] { return worker->ended.load(); })},
                  [&] { return note("main"), 0; });
    worker.reset();
    EXPECT_FALSE(BusyInTheLoop::OtherWindowWentOn()) << "the window went on while the losing thread was held up";
    const std::scoped_lock held{orderLock};
    std::vector<std::string> ofWorker;
    std::ranges::copy_if(order, std::back_inserter(ofWorker),
                         [](const std::string& entry) { return entry.starts_with("worker"); });
    EXPECT_EQ(ofWorker, (std::vector<std::string>{"worker OpenWindow", "worker GainFocus"}));
    const auto lost = std::ranges::find(order, "main LoseFocus");
    EXPECT_LT(lost, std::ranges::find(order, "worker GainFocus")) << "the EVENT:GainFocus came first";
}

TEST(WindowThreads, AnEventCannotBeRunForAnotherThreadsWindow)
{
    const Opened window{Window("Main")};
    int error = 0;
    Play({[&] { Started{[&] { error = ReportedRuntimeError([&] { ScreenOf(window).ModalEvent(ping); }).number; }}; }});
    EXPECT_EQ(error, 545);
}

// Opens an owned window, which refuses the first so many EVENT:CloseDown.
struct Dependent {
    Dependent(reportscreen* owner, int refusals)
        : thread{[=, this] {
              const Description description{Window("Owned", At(150, 0, 100, 50))};
              reportscreen* own = description.Declare();
              Mor$OPENowned(own, owner);
              Accept([&] {
                  open = true;
                  return CurrentEventCode() == Event::CloseDown && ++asked <= refusals ? Delivery::Taken : 0;
              });
              Mor$freewindow(own);
          }}
    {
    }

    std::atomic<bool> open = false;
    std::atomic<int> asked = 0;
    Started thread;
};

TEST(WindowThreads, AnOwnerClosesOnlyWhenItsDependentAgrees)
{
    const Opened window{Window("Owner", At(0, 0, 100, 50))};
    Dependent dependent{window.get(), 1};
    const auto close = [] { PostEvent(Event::CloseWindow); };
    const auto refused = [&] { return dependent.asked == 1 && WindowStatus(window.get()) == WindowCondition::Open; };
    bool outlasted = false;
    const Events seen = Play({Until([&] { return dependent.open.load(); }), close, Until(refused), close,
                              Until([] { return false; }), [&] { outlasted = true; }});
    EXPECT_EQ(Only(seen, {Event::CloseWindow}).size(), 2u);
    EXPECT_EQ(dependent.asked, 2);
    EXPECT_FALSE(outlasted);
}

TEST(WindowThreads, ClosingAnOwnerEndsItsDependentsWithoutAsking)
{
    const Opened window{Window("Owner", At(0, 0, 100, 50))};
    Dependent dependent{window.get(), 100};
    Play({Until([&] { return dependent.open.load(); })});
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(dependent.asked, 0);
}

// A window's thread has found that its ACCEPT body can take the next event and marks itself as in the program's code,
// which takes the window list. Another thread holds the list and sends the window what a closing owner or frame sends
// it, which the wait for the list answers: the loop has ended by the time the thread has the list, and the body is not
// entered for it.
TEST(WindowThreads, ALoopEndedWhileItsThreadWaitsToEnterTheBodyEntersItNoMore)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    const HWND hwnd = window->hwnd;
    const int number = Mor$THREAD();
    const Owned<HANDLE> listHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> closeWaits{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> held = false, answeredInWait = false;
    std::optional<TestThread> holder;
    // The close takes the window list too, and waits for it inside the wait that answered it.
    std::optional<CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)>> closeWaiting;
    const auto holdTheList = [&] {
        // Posting to another thread's window, a thread finds that window under the window list.
        const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> posting{
            "PostMessageA",
            [&] {
                SendNotifyMessageA(hwnd, QUERY_QUIT, 0, 0);
                SetEvent(listHeld.get());
                answeredInWait = WaitForSingleObject(closeWaits.get(), hangBound) == WAIT_OBJECT_0;
            },
            [hwnd](HWND to, UINT, WPARAM, LPARAM) { return to == hwnd; }};
        PostEvent(pong, 0, number);
    };
    // The window's thread is held where it looks at the body's resume point, before it marks itself as in the
    // program's code, until the other thread holds the window list.
    std::optional<CallHold<BOOL WINAPI(FARPROC)>> looked;
    const auto onLook = [&] {
        closeWaiting.emplace(
            "MsgWaitForMultipleObjectsEx", [&] { SetEvent(closeWaits.get()); },
            [](DWORD, const HANDLE*, DWORD, DWORD, DWORD) { return InSendMessageEx(nullptr) != ISMEX_NOSEND; });
        holder.emplace(holdTheList);
        held = WaitForSingleObject(listHeld.get(), hangBound) == WAIT_OBJECT_0;
    };
    Events seen;
    Accept([&] {
        seen.push_back({CurrentEventCode()});
        if (CurrentEventCode() != Event::OpenWindow)
            return +Delivery::Break;
        PostEvent(ping);
        looked.emplace("IsBadCodePtr", onLook, std::function<bool(FARPROC)>{}, "kernel32.dll");
        return 0;
    });
    holder.reset();
    ASSERT_TRUE(looked->Held()) << "the body's resume point was not looked at";
    ASSERT_TRUE(held) << "the other thread did not take the window list";
    EXPECT_TRUE(answeredInWait) << "the close was not answered while the thread waited for the window list";
    EXPECT_EQ(seen, (Events{{Event::OpenWindow}}));
    EXPECT_FALSE(IsWindow(hwnd));
}

// Notes the calls of this thread's program thread lock hooks, without a lock behind them and without an is-locked hook.
class NotedLockCalls {
public:
    NotedLockCalls()
    {
        noting = GetCurrentThreadId();
        calls.clear();
        systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { Note("lock;"); }));
        systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { Note("unlock;"); }));
    }
    ~NotedLockCalls()
    {
        systemSettings.SetHook(Hook::LockThread, nullptr);
        systemSettings.SetHook(Hook::UnlockThread, nullptr);
    }
    NotedLockCalls(const NotedLockCalls&) = delete;

    static const std::string& Calls() { return calls; }

private:
    static void Note(const char* call)
    {
        if (GetCurrentThreadId() == noting)
            calls += call;
    }

    static inline DWORD noting = 0;
    static inline std::string calls;
};

// While CLOSE waits for the dependents on other threads to go, it has let the lock go already; the waiting lets it go
// no further, nor takes it.
TEST(WindowThreads, AnOwnerWaitingForItsDependentsLeavesTheLockAsCloseLetItGo)
{
    const Opened window{Window("Owner", At(0, 0, 100, 50))};
    Dependent dependent{window.get(), 100};
    Play({Until([&] { return dependent.open.load(); })});
    const NotedLockCalls noted;
    Mor$CLOSEwindow(window.get());
    EXPECT_EQ(NotedLockCalls::Calls(), "unlock;lock;");
}

TEST(WindowThreads, AThreadsWindowsCloseWhenItEnds)
{
    const Description description{Window("Left open")};
    std::atomic<HWND> hwnd = nullptr;
    reportscreen* left = description.Declare();
    Started{[&] {
        Mor$OPENwindow(left);
        hwnd = left->hwnd;
    }};
    EXPECT_TRUE(Eventually([&] { return !IsWindow(hwnd) && !left->state; }));
    Mor$freewindow(left);
}

// Takes this thread's messages until the window has gone; false once the bound against a hang has passed.
bool DispatchedUntilGone(HWND hwnd)
{
    return Eventually([&] {
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&message);
        return !IsWindow(hwnd);
    });
}

// The thread that a window's WM_DESTROY comes to, seen by a procedure put in front of the window's own.
struct DestroyWatch {
    static void Watch(HWND window)
    {
        destroyedOn = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DestroyWatch::Procedure)));
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_DESTROY)
            destroyedOn = GetCurrentThreadId();
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    static inline WNDPROC previous = nullptr;
    static inline std::atomic<DWORD> destroyedOn = 0;
};

// A CLOSE or a free of a window that another thread opened, asked while that thread runs the window's ACCEPT or while
// it takes its messages outside any loop of the window's: the window closes on its own thread, which frees the object
// for a free, and the caller goes on at once.
TEST(WindowThreads, AnotherThreadsWindowClosesOnItsOwnThread)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    struct Case {
        const char* name;
        bool freed;
        bool inLoop;
    };
    for (const Case& asked : {Case{"CLOSE in its ACCEPT", false, true}, Case{"CLOSE outside a loop", false, false},
                              Case{"free in its ACCEPT", true, true}, Case{"free outside a loop", true, false}}) {
        SCOPED_TRACE(asked.name);
        const Description description{Window("Worker", At(150, 0, 100, 50))};
        std::atomic<reportscreen*> opened = nullptr;
        std::atomic<DWORD> ownThread = 0;
        std::atomic<bool> closed = false;
        {
            Started worker{[&] {
                reportscreen* own = description.Declare();
                Mor$OPENwindow(own);
                const HWND hwnd = own->hwnd;
                DestroyWatch::Watch(hwnd);
                ownThread = GetCurrentThreadId();
                opened = own;
                if (asked.inLoop)
                    Accept([] { return 0; });
                closed = DispatchedUntilGone(hwnd);
                // A window closed by the CLOSE stays the program's to free.
                if (!asked.freed)
                    Mor$freewindow(own);
            }};
            ASSERT_TRUE(Eventually([&] { return opened.load() != nullptr; }));
            if (asked.freed)
                Mor$freewindow(opened);
            else
                Mor$CLOSEwindow(opened);
        }
        EXPECT_TRUE(closed.load());
        EXPECT_EQ(DestroyWatch::destroyedOn.load(), ownThread.load());
    }
}

// The compiled pattern: a procedure CLOSEs another thread's window and frees it as it returns, both before that thread
// takes anything. The free is carried out by the window's thread wherever its close ends, the message that asked for
// it having gone with the window, and the object goes.
TEST(WindowThreads, AnotherThreadsWindowClosedThenFreedIsFreed)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    for (const bool inLoop : {true, false}) {
        SCOPED_TRACE(inLoop ? "in its ACCEPT" : "outside a loop");
        const Description description{Window("Worker", At(150, 0, 100, 50))};
        const Owned<HANDLE> asked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<reportscreen*> opened = nullptr;
        std::atomic<bool> closed = false;
        std::optional<FreeWatch> watch;
        {
            Started worker{[&] {
                reportscreen* own = description.Declare();
                Mor$OPENwindow(own);
                const HWND hwnd = own->hwnd;
                opened = own;
                if (WaitForSingleObject(asked.get(), hangBound) != WAIT_OBJECT_0)
                    return;
                if (inLoop)
                    Accept([] { return 0; });
                closed = DispatchedUntilGone(hwnd);
            }};
            ASSERT_TRUE(Eventually([&] { return opened.load() != nullptr; }));
            watch.emplace(opened.load());
            ASSERT_TRUE(watch->Diverted());
            Mor$CLOSEwindow(opened);
            Mor$freewindow(opened);
            SetEvent(asked.get());
        }
        EXPECT_TRUE(closed.load());
        EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
    }
}

// A window that a thread of the language opens and, once told, closes, taking its messages until the window has gone.
// The test holds that close in a call of the system's, armed for the window's thread, which sets `inTheGap` and waits
// for `freeReturned`; this thread frees the object while the close is held.
struct HeldClose {
    // Opens the window, arms the hold and has the thread close the window; once the close has come to the hold,
    // `whileHeld` runs here and the hold is let go. Returns once the thread has ended; `watch` watches the object.
    template <typename Hold>
    void Run(const Hold& hold, std::optional<FreeWatch>& watch, const std::function<void()>& whileHeld)
    {
        Started worker{[&] {
            reportscreen* own = description.Declare();
            Mor$OPENwindow(own);
            const HWND hwnd = own->hwnd;
            openedHwnd = hwnd;
            ownThread = GetCurrentThreadId();
            opened = own;
            if (WaitForSingleObject(closeNow.get(), hangBound) != WAIT_OBJECT_0)
                return;
            Mor$CLOSEwindow(own);
            closed = DispatchedUntilGone(hwnd);
        }};
        ASSERT_TRUE(Eventually([&] { return opened.load() != nullptr; }));
        watch.emplace(opened.load(), FreeWatch::Block::Kept);
        ASSERT_TRUE(watch->Diverted());
        hold.Arm(ownThread);
        SetEvent(closeNow.get());
        ASSERT_EQ(WaitForSingleObject(inTheGap.get(), hangBound), WAIT_OBJECT_0) << "no close within the bound";
        whileHeld();
        SetEvent(freeReturned.get());
    }

    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> inTheGap{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> freeReturned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> closeNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<reportscreen*> opened = nullptr;
    std::atomic<HWND> openedHwnd = nullptr;
    std::atomic<DWORD> ownThread = 0;
    std::atomic<bool> closed = false;
};

// A free from another thread that lands while the window's thread is in the middle of its own close, its window
// destroyed but the object not yet let go: the caller neither closes nor frees the object there, and the window's
// thread frees it as its close ends.
TEST(WindowThreads, AFreeThatLandsInTheMiddleOfItsThreadsCloseIsCarriedOutThere)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    HeldClose close;
    std::atomic<bool> heldUntilTheFreeReturned = false;
    // The window's class goes after its window has been destroyed and before the close lets the object go.
    const CallHold<BOOL WINAPI(LPCSTR, HINSTANCE)> hold{
        "UnregisterClassA", [&] {
            SetEvent(close.inTheGap.get());
            heldUntilTheFreeReturned = WaitForSingleObject(close.freeReturned.get(), hangBound) == WAIT_OBJECT_0;
        }};
    ASSERT_TRUE(hold.Diverted());
    std::optional<FreeWatch> watch;
    bool freedInTheGap = true;
    ASSERT_NO_FATAL_FAILURE(close.Run(hold, watch, [&] {
        Mor$freewindow(close.opened);
        freedInTheGap = watch->Freed();
    }));
    EXPECT_TRUE(close.closed.load());
    EXPECT_TRUE(heldUntilTheFreeReturned.load()) << "the free waited for the window's thread";
    EXPECT_FALSE(freedInTheGap) << "the object went while its thread was closing it";
    EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
}

// A window's thread of the language that closes its window and is held where its CLOSE paints what the window
// uncovered, which the close's last pin on the object spans: there `inTheGap` runs on this thread, and then the
// window's thread ends, killed or ended by its own code, without letting that pin go. `afterTheEnd` runs once it has
// ended.
void EndTheThreadInTheLastStepsOfItsClose(bool killed, const std::function<void(reportscreen*)>& inTheGap,
                                          const std::function<void(reportscreen*)>& afterTheEnd)
{
    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> reached{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> toEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    static std::atomic<HANDLE> thread = nullptr;
    static std::atomic<reportscreen*> opened = nullptr;
    static const Description* declared = nullptr;
    thread = nullptr;
    opened = nullptr;
    declared = &description;
    const CallHold<BOOL WINAPI(LPMSG, HWND, UINT, UINT, UINT)> hold{
        "PeekMessageA",
        [&] {
            HANDLE self = nullptr;
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self,
                            SYNCHRONIZE | THREAD_TERMINATE, FALSE, 0);
            thread = self;
            SetEvent(reached.get());
            WaitForSingleObject(toEnd.get(), hangBound);
            if (!killed)
                ExitThread(0);
            // Killed here; the bound only keeps a test that failed from hanging.
            WaitForSingleObject(never.get(), hangBound);
        },
        [](LPMSG, HWND, UINT first, UINT, UINT) { return first == WM_PAINT; }};
    ASSERT_TRUE(hold.Diverted());
    hold.Arm(0);
    static const CallHold<BOOL WINAPI(LPMSG, HWND, UINT, UINT, UINT)>* holding = nullptr;
    holding = &hold;
    Mor$RESUME(Mor$START(
        [] {
            reportscreen* own = declared->Declare();
            Mor$OPENwindow(own);
            opened = own;
            holding->Arm(GetCurrentThreadId());
            Mor$CLOSEwindow(own);
        },
        0));
    ASSERT_EQ(WaitForSingleObject(reached.get(), hangBound), WAIT_OBJECT_0);
    const Owned<HANDLE> ended{thread.load()};
    ASSERT_TRUE(ended);
    ASSERT_NE(opened.load(), nullptr);
    inTheGap(opened);
    SetEvent(toEnd.get());
    if (killed) {
        ASSERT_TRUE(TerminateThread(ended.get(), 1));
        ThreadKilled();
    }
    ASSERT_EQ(WaitForSingleObject(ended.get(), hangBound), WAIT_OBJECT_0);
    afterTheEnd(opened);
}

// A window's thread that ends between letting the window go and letting its last pin on the object go, killed or
// ended by the program's code, never lets that pin go: the free that another thread makes afterwards frees the object
// all the same.
TEST(WindowThreads, AFreeAfterTheWindowsThreadEndedInTheLastStepsOfItsCloseFreesTheObject)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "ended by its own code");
        EndTheThreadInTheLastStepsOfItsClose(
            killed, [](reportscreen*) {},
            [](reportscreen* opened) {
                EXPECT_FALSE(opened->hwnd);
                const FreeWatch watch{opened};
                ASSERT_TRUE(watch.Diverted());
                Mor$freewindow(opened);
                EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
            });
    }
}

// The same end, with the free made before it, while the thread still pins the object: the free only marks it, and the
// program asks no second time. Once the thread has gone without letting the pin go, the object is freed all the same.
TEST(WindowThreads, AFreeMadeInTheLastStepsOfTheCloseFreesTheObjectOnceTheWindowsThreadHasEndedThere)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "ended by its own code");
        std::optional<FreeWatch> watch;
        EndTheThreadInTheLastStepsOfItsClose(
            killed,
            [&](reportscreen* opened) {
                watch.emplace(opened);
                ASSERT_TRUE(watch->Diverted());
                Mor$freewindow(opened);
                EXPECT_FALSE(watch->Freed()) << "the object went while its thread still used it";
            },
            [&](reportscreen*) {
                // A bound against a hang only: the object goes once the system has seen the thread end.
                EXPECT_TRUE(Eventually([&] { return watch->Freed(); })) << "the object of the window was never freed";
            });
    }
}

// Such a window opened again by another thread: the open takes over the pins that the ended thread left, so that the
// new thread's close counts only its own, and its free of the window then frees the object there, at once.
TEST(WindowThreads, AWindowOpenedAgainAfterItsThreadEndedInTheLastStepsOfItsCloseIsFreedByTheNewThread)
{
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed" : "ended by its own code");
        EndTheThreadInTheLastStepsOfItsClose(
            killed, [](reportscreen*) {},
            [](reportscreen* left) {
                const FreeWatch watch{left};
                ASSERT_TRUE(watch.Diverted());
                std::atomic<bool> openedAgain = false;
                std::atomic<bool> closed = false;
                std::atomic<bool> freedThere = false;
                {
                    const Started again{[&] {
                        Mor$OPENwindow(left);
                        openedAgain = left->hwnd != nullptr;
                        Mor$CLOSEwindow(left);
                        closed = !left->hwnd;
                        Mor$freewindow(left);
                        freedThere = watch.Freed();
                    }};
                }
                EXPECT_TRUE(openedAgain.load());
                EXPECT_TRUE(closed.load());
                EXPECT_TRUE(freedThere.load())
                    << "the new thread's free of the window it closed only marked the object";
            });
    }
}

// The main thread's window, open and past its first events.
struct MainWindow {
    MainWindow() { Play({}); }
    const Opened window{Window("Main", At(0, 0, 100, 50))};
};

// A free from another thread that lands while the window's thread is inside its OPEN: the open is held where it asks
// for the window's own window, once the object is the thread's, until the free has returned.
class FreeInAnOpen : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(hold.Diverted());
        hold.Arm(0);
    }

    // Declares the window on a thread of the language, which then opens it with `open`; frees it from this thread
    // once that thread is inside the open, and waits for the thread to end.
    void FreeWhileItOpens(const std::function<void(reportscreen*)>& open)
    {
        Started worker{[&] {
            reportscreen* own = description.Declare();
            ownThread = GetCurrentThreadId();
            declared = own;
            if (WaitForSingleObject(openNow.get(), hangBound) != WAIT_OBJECT_0)
                return;
            open(own);
        }};
        ASSERT_TRUE(Eventually([&] { return declared.load() != nullptr; }));
        watch.emplace(declared.load());
        ASSERT_TRUE(watch->Diverted());
        hold.Arm(ownThread);
        SetEvent(openNow.get());
        ASSERT_EQ(WaitForSingleObject(inTheOpen.get(), hangBound), WAIT_OBJECT_0) << "no open within the bound";
        Mor$freewindow(declared);
        freedInTheOpen = watch->Freed();
        SetEvent(freeReturned.get());
    }

    const MainWindow main;
    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> inTheOpen{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> freeReturned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> openNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<reportscreen*> declared = nullptr;
    std::atomic<DWORD> ownThread = 0;
    const CallHold<HWND WINAPI(DWORD, LPCSTR, LPCSTR, DWORD, int, int, int, int, HWND, HMENU, HINSTANCE, LPVOID)> hold{
        "CreateWindowExA", [this] {
            SetEvent(inTheOpen.get());
            WaitForSingleObject(freeReturned.get(), hangBound);
        }};
    std::optional<FreeWatch> watch;
    bool freedInTheOpen = true;
};

// The open fails: the close that the failed open makes, which no pin of the caller's holds, carries the free out as it
// ends.
TEST_F(FreeInAnOpen, ThatFailsIsCarriedOutAsItsCloseEnds)
{
    std::atomic<int> error = 0;
    ASSERT_NO_FATAL_FAILURE(FreeWhileItOpens([&](reportscreen* own) {
        // The window's own window is refused.
        const RefusedWindows refused{0};
        error = ReportedRuntimeError([&] { Mor$OPENwindow(own); }).number;
    }));
    EXPECT_EQ(error.load(), 529);
    EXPECT_FALSE(freedInTheOpen) << "the object went while its thread was opening it";
    EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
}

// The program's hook for an OPEN that failed is handed the window after the failed open's close has let it go. A free
// from another thread then waits for the thread to be done with the object, and the object goes as the open returns.
struct FailedOpenHook {
    static int Answer(reportscreen*)
    {
        SetEvent(inTheHook);
        WaitForSingleObject(freeReturned, hangBound);
        return 1; // reported by the test, not by the library
    }
    static inline HANDLE inTheHook = nullptr;
    static inline HANDLE freeReturned = nullptr;
};

TEST(WindowThreads, AFreeOfAWindowLetGoWaitsForItsThreadToBeDoneWithIt)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    const Description description{Window("Worker", At(150, 0, 100, 50))};
    const Owned<HANDLE> inTheHook{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> freeReturned{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> openNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    FailedOpenHook::inTheHook = inTheHook.get();
    FailedOpenHook::freeReturned = freeReturned.get();
    const Hooked lowResources{Hook::LowResources, &FailedOpenHook::Answer};
    std::atomic<reportscreen*> declared = nullptr;
    std::atomic<bool> letGo = false;
    std::optional<FreeWatch> watch;
    bool freedInTheHook = true;
    {
        Started worker{[&] {
            reportscreen* own = description.Declare();
            declared = own;
            if (WaitForSingleObject(openNow.get(), hangBound) != WAIT_OBJECT_0)
                return;
            const RefusedWindows refused{0};
            Mor$OPENwindow(own);
        }};
        ASSERT_TRUE(Eventually([&] { return declared.load() != nullptr; }));
        watch.emplace(declared.load(), FreeWatch::Block::Kept);
        ASSERT_TRUE(watch->Diverted());
        SetEvent(openNow.get());
        ASSERT_EQ(WaitForSingleObject(inTheHook.get(), hangBound), WAIT_OBJECT_0) << "no hook within the bound";
        letGo = declared.load()->state == nullptr;
        Mor$freewindow(declared);
        freedInTheHook = watch->Freed();
        SetEvent(freeReturned.get());
    }
    EXPECT_TRUE(letGo.load()) << "the failed open had not let the window go";
    EXPECT_FALSE(freedInTheHook) << "the object went while its thread still had it";
    EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
}

// The open succeeds, the free landing before the window has its handle: the free is handed to the new window, which
// closes, and the object goes.
TEST_F(FreeInAnOpen, ThatSucceedsClosesTheNewWindow)
{
    std::atomic<bool> opened = false;
    std::atomic<bool> closed = false;
    ASSERT_NO_FATAL_FAILURE(FreeWhileItOpens([&](reportscreen* own) {
        Mor$OPENwindow(own);
        // The free comes as a message, which the thread has not taken yet.
        const HWND hwnd = own->hwnd;
        opened = IsWindow(hwnd) != FALSE;
        // Bounded against a hang: a window that stays open fails the test.
        closed = DispatchedUntilGone(hwnd);
    }));
    EXPECT_TRUE(opened.load()) << "the open did not succeed";
    EXPECT_FALSE(freedInTheOpen) << "the object went while its thread was opening it";
    EXPECT_TRUE(closed.load()) << "the window stayed open after another thread freed it";
    EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
}

// The program's open hook, held until told: the OPEN on the thread has pinned the object, and the window is not the
// thread's yet. Told, it opens the window itself, as a program's hook may, or, told to leave it, opens nothing.
struct HeldOpenHook {
    static void Open(reportscreen* window)
    {
        systemSettings.SetHook(Hook::OpenWindow, nullptr);
        SetEvent(inTheHook);
        WaitForSingleObject(goOn, hangBound);
        if (openThere)
            Mor$OPENwindow(window);
    }

    // Has a thread of the language open the window; returns once the open is held in the hook.
    void Start(reportscreen* window)
    {
        inTheHook = inTheHookEvent.get();
        goOn = goOnEvent.get();
        hooked.emplace(Hook::OpenWindow, &HeldOpenHook::Open);
        opener.emplace([this, window] {
            Mor$OPENwindow(window);
            const HWND hwnd = window->hwnd;
            opened = hwnd != nullptr;
            // Bounded against a hang: a window that stays open fails the test.
            closed = hwnd && DispatchedUntilGone(hwnd);
            if (!closed && hwnd && window->hwnd == hwnd) {
                Mor$CLOSEwindow(window);
                Mor$freewindow(window);
            }
        });
        ASSERT_EQ(WaitForSingleObject(inTheHook, hangBound), WAIT_OBJECT_0) << "no open within the bound";
    }

    // Lets the open go on, and waits for its thread to end.
    void Release(bool open)
    {
        openThere = open;
        SetEvent(goOn);
        opener.reset();
        hooked.reset();
    }

    static inline HANDLE inTheHook = nullptr;
    static inline HANDLE goOn = nullptr;
    static inline std::atomic<bool> openThere = true;
    const Owned<HANDLE> inTheHookEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goOnEvent{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::optional<Hooked<void(reportscreen*)>> hooked;
    std::optional<Started> opener;
    std::atomic<bool> opened = false;
    std::atomic<bool> closed = false;
};

// A free from another thread while the window's thread is in its OPEN before the window is its own (the program's
// open hook runs there): the free is handed to the open. An open that then succeeds has the new window close, and the
// object goes; one that opens nothing lets the object go as it returns.
TEST(WindowThreads, AFreeBeforeAnOpeningWindowIsItsThreadsIsHandedToTheOpen)
{
    const MainWindow main;
    for (const bool openThere : {true, false}) {
        SCOPED_TRACE(openThere ? "the hook opens the window" : "the hook opens nothing");
        const Description description{Window("Worker", At(150, 0, 100, 50))};
        reportscreen* const window = description.Declare();
        const FreeWatch watch{window, FreeWatch::Block::Kept};
        ASSERT_TRUE(watch.Diverted());
        HeldOpenHook open;
        ASSERT_NO_FATAL_FAILURE(open.Start(window));
        Mor$freewindow(window);
        const bool freedInTheOpen = watch.Freed();
        open.Release(openThere && !freedInTheOpen);
        EXPECT_FALSE(freedInTheOpen) << "the object went while its thread was opening it";
        EXPECT_EQ(open.opened.load(), openThere);
        EXPECT_EQ(open.closed.load(), openThere) << "the free was not handed to the new window, which stayed open";
        EXPECT_TRUE(watch.Freed()) << "the object of the window was never freed";
    }
}

// A window let go by a thread still in the last steps of its close, opened again there by another thread, whose open
// is in the program's hook as the first thread ends: a free from a third thread, made after that end or before it,
// takes over only the ended thread's pins, and leaves the object to the open that still pins it, which hands the free
// to the new window. The free made before only marks the object and watches for the end of the thread, whose
// system's wait then takes those pins over.
TEST(WindowThreads, AFreeAfterTheThreadThatLetTheWindowGoEndedLeavesTheOpenUnderWayItsPin)
{
    for (const bool freedFirst : {false, true}) {
        for (const bool killed : {true, false}) {
            SCOPED_TRACE(freedFirst ? "freed before the thread ended" : "freed after the thread ended");
            SCOPED_TRACE(killed ? "killed" : "ended by its own code");
            std::optional<FreeWatch> watch;
            HeldOpenHook open;
            bool freedInTheOpen = true;
            EndTheThreadInTheLastStepsOfItsClose(
                killed,
                [&](reportscreen* left) {
                    watch.emplace(left, FreeWatch::Block::Kept);
                    ASSERT_TRUE(watch->Diverted());
                    open.Start(left);
                    if (freedFirst)
                        Mor$freewindow(left);
                },
                [&](reportscreen* left) {
                    if (freedFirst) {
                        // A bound against a hang only: the pins are taken over once the system has seen the thread
                        // end.
                        EXPECT_TRUE(Eventually([&] {
                            return std::atomic_ref<HANDLE>{left->lettingGoThread}.load() == nullptr;
                        })) << "the end of the thread was not seen";
                    } else {
                        Mor$freewindow(left);
                    }
                    freedInTheOpen = watch->Freed();
                    // While the window's description is there still.
                    open.Release(!freedInTheOpen);
                });
            EXPECT_FALSE(freedInTheOpen) << "the object went while another thread was opening it";
            EXPECT_TRUE(open.opened.load()) << "the open did not succeed";
            EXPECT_TRUE(open.closed.load()) << "the free was not handed to the new window, which stayed open";
            EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
        }
    }
}

// A free from another thread that lands after the window's thread has destroyed the window, before the close lets the
// object go: there is nothing left to hand the free to, no error is reported, and the object goes as the close ends.
TEST(WindowThreads, AFreeThatLandsAfterTheWindowIsDestroyedReportsNoError)
{
    const Opened window{Window("Main", At(0, 0, 100, 50))};
    Play({});
    HeldClose close;
    // The close clears what the destroyed window kept of the object, its handle still the object's.
    const CallHold<LONG WINAPI(HWND, int, LONG)> hold{
        "SetWindowLongA",
        [&] {
            SetEvent(close.inTheGap.get());
            WaitForSingleObject(close.freeReturned.get(), hangBound);
        },
        [&](HWND hwnd, int, LONG) { return hwnd == close.openedHwnd.load() && !IsWindow(hwnd); }};
    ASSERT_TRUE(hold.Diverted());
    std::optional<FreeWatch> watch;
    std::string log;
    ASSERT_NO_FATAL_FAILURE(close.Run(hold, watch, [&] {
        CaughtDiagnostics diagnostics{"destroyed_free.log"};
        Mor$freewindow(close.opened);
        log = diagnostics.Text();
    }));
    EXPECT_TRUE(close.closed.load());
    EXPECT_EQ(ErrorsBut(log, {}), std::vector<std::string>{}) << log;
    EXPECT_TRUE(watch->Freed()) << "the object of the window was never freed";
}

// Waits for the event, answering what other threads send meanwhile.
bool SetAnswering(const Owned<HANDLE>& event)
{
    return Eventually([&] {
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
        return WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0;
    });
}

// SETTARGET may name the current window of another thread. That window's close forgets it as the target of every
// thread, a suspended one too, which would otherwise draw into the freed window once it is resumed.
TEST(WindowThreads, AnotherThreadsWindowThatClosesIsNoTargetOfASuspendedThread)
{
    const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> mayClose{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> targeted{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> mayLookAgain{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<reportscreen*> owned = nullptr;
    std::atomic<reportscreen*> targetBefore = nullptr;
    std::atomic<reportscreen*> targetAfter = nullptr;

    Started owner{[&] {
        {
            const Opened window{Window("Owner", At(0, 0, 100, 50))};
            owned = Wsl$GetTargetWindow();
            SetEvent(opened.get());
            SetAnswering(mayClose);
        }
        owned = nullptr;
    }};
    ASSERT_TRUE(SetAnswering(opened));
    ASSERT_NE(owned.load(), nullptr);
    reportscreen* const window = owned;

    Started targeting{[&] {
        // The thread's own window gives it the state that keeps its target.
        const Opened own{Window("Targeting", At(150, 0, 100, 50))};
        Mor$SETTARGET(nullptr, owner.number);
        targetBefore = Wsl$GetTargetWindow();
        SetEvent(targeted.get());
        SetAnswering(mayLookAgain);
        targetAfter = Wsl$GetTargetWindow();
    }};
    ASSERT_TRUE(SetAnswering(targeted));
    EXPECT_EQ(targetBefore.load(), window);

    ASSERT_EQ(Mor$SUSPEND(targeting.number, true), 1);
    SetEvent(mayClose.get());
    EXPECT_TRUE(Eventually([&] { return owned.load() == nullptr; }));
    Mor$RESUME(targeting.number);
    SetEvent(mayLookAgain.get());
    ASSERT_TRUE(Eventually([&] { return targeting.ended.load(); }));
    EXPECT_NE(targetAfter.load(), window);
}

// A SUSPEND asks the thread's windows again once it has the thread stopped, and the thread may be stopped inside the
// system's window functions, holding the system's own lock over the process's windows, which any thread takes to look
// a window up. The answer looks up nothing of the system's that such a thread may hold: here the thread reads its
// window's style without end, and the SUSPEND comes from a thread whose input has the focus in a window of its own.
TEST(WindowThreads, ASuspendOfAThreadBusyWithItsWindowTakesNothingThatTheStoppedThreadHolds)
{
    const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> mayEnd = false;
    Started busy{[&] {
        const Opened own{Window("Busy", At(150, 0, 100, 50))};
        const HWND hwnd = own->hwnd;
        SetEvent(opened.get());
        while (!mayEnd) {
            for (int look = 0; look < 100; ++look)
                GetWindowLongA(hwnd, GWL_STYLE);
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
    }};
    ASSERT_TRUE(SetAnswering(opened));
    {
        const Opened window{Window("Main", At(0, 0, 100, 50))};
        Play({});
        ASSERT_EQ(GetWindowThreadProcessId(GetFocus(), nullptr), GetCurrentThreadId());
        for (int round = 0; round < 1000; ++round) {
            const int answer = Mor$SUSPEND(busy.number, true);
            EXPECT_EQ(answer, 1) << "round " << round;
            if (answer == 1)
                Mor$RESUME(busy.number);
        }
    }
    mayEnd = true;
}

// The focus that a SUSPEND looks at is that of the input that the thread's windows share, which the calling thread
// need not share: a thread whose input has the focus in its window is refused whatever input the caller has, whether
// the window has the focus as the SUSPEND begins or takes it again between the stop's tries (the stop here finds the
// thread inside the system's code until the window has taken it). A thread stopped so would leave its input's focus in
// a window that answers nothing.
namespace focus_of_its_input {

HWND FocusOfInputOf(DWORD thread)
{
    GUITHREADINFO input{};
    input.cbSize = sizeof input;
    return GetGUIThreadInfo(thread, &input) ? input.hwndFocus : nullptr;
}

} // namespace focus_of_its_input

TEST(WindowThreads, ASuspendRefusesAThreadWhoseInputHasTheFocusInItsWindowWhateverInputTheCallerHas)
{
    using namespace focus_of_its_input;
    using namespace focus_between_tries;
    struct Row {
        const char* name;
        bool sharesTheInput; // the caller's thread is attached to the thread's input
        bool betweenTries;   // the window takes the focus again between tries, else it has it from the start
    };
    const Row rows[] = {
        {"from a thread of its input", true, false},
        {"from a thread of another input", false, false},
        {"from a thread of another input, the focus taken between tries", false, true},
    };
    for (const Row& row : rows) {
        const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> mayEnd{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<HWND> own = nullptr;
        ASSERT_TRUE(Prepare());
        focusTaken = !row.betweenTries;
        Started focused{[&] {
            const Opened window{Window("Focused", At(150, 0, 100, 50))};
            own = window->hwnd;
            SetForegroundWindow(window->hwnd);
            SetFocus(row.betweenTries ? nullptr : window->hwnd);
            SetEvent(opened.get());
            // Answering what is sent to its window, until told to end, and taking the focus once the stop has begun.
            for (;;) {
                const HANDLE events[] = {mayEnd.get(), stopBegan};
                const DWORD woken =
                    MsgWaitForMultipleObjects(focusTaken ? 1 : 2, events, FALSE, INFINITE, QS_SENDMESSAGE);
                if (woken == WAIT_OBJECT_0)
                    break;
                if (woken == WAIT_OBJECT_0 + 1) {
                    SetFocus(window->hwnd);
                    focusTaken = true;
                }
                MSG sent;
                PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
            }
        }};
        ASSERT_TRUE(SetAnswering(opened)) << row.name;
        const DWORD thread = GetWindowThreadProcessId(own, nullptr);
        target = thread;
        int answer = -1;
        HWND focusWhileStopped = nullptr;
        {
            const LibraryImportDiversion inside{"kernel32.dll", "GetThreadContext",
                                                reinterpret_cast<void*>(&ReadInsideUntilTheFocusIsTaken)};
            ASSERT_TRUE(inside.Diverted());
            TestThread{[&] {
                if (row.sharesTheInput)
                    AttachThreadInput(GetCurrentThreadId(), thread, TRUE);
                answer = Mor$SUSPEND(focused.number, true);
                if (answer == 1)
                    focusWhileStopped = FocusOfInputOf(thread);
                if (row.sharesTheInput)
                    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
            }};
        }
        if (answer == 1)
            Mor$RESUME(focused.number);
        EXPECT_TRUE(focusTaken) << row.name << ": the window did not take the focus";
        EXPECT_TRUE(answer == 0 || focusWhileStopped != own) << row.name << ": stopped with the focus in its window";
        SetEvent(mayEnd.get());
    }
}

} // namespace
