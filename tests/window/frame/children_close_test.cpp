// The frame's close and the MDI windows of other threads: every child closes on its own thread, in its own loop,
// before the frame goes, however long its thread takes to come to it.
#include "window/frame/frame_support.h"
#include "window/frame/mdi_threads_support.h"

#include "support/caught_diagnostics.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/window/mdi_client.h"

#include "window/frame/application_frame.h"
#include "window/screens/destroy_turn.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace decl;

// The frame's bound before it reports the wait for its children, lowered while the object lives so that the report,
// and whatever the frame does after it, come within a test's time.
class ChildrenCloseBound {
public:
    explicit ChildrenCloseBound(DWORD bound) : kept{ApplicationFrame::childrenCloseReportBound.exchange(bound)} {}
    ~ChildrenCloseBound() { ApplicationFrame::childrenCloseReportBound = kept; }
    ChildrenCloseBound(const ChildrenCloseBound&) = delete;

private:
    const DWORD kept;
};

// The order in which windows took WM_DESTROY, on the threads that are watched.
class DestroyOrder {
public:
    static void Watch(HWND window, std::atomic<int>& at)
    {
        const int slot = watched++;
        windows[slot] = window;
        seen[slot] = &at;
        at = 0;
    }
    // On the thread whose windows are watched; the hook goes as the thread ends.
    static HHOOK HookThisThread() { return SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId()); }
    static void Forget() { watched = 0; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_DESTROY) {
            for (int slot = 0; slot < watched; ++slot) {
                if (windows[slot] == message->hwnd && *seen[slot] == 0)
                    *seen[slot] = ++next;
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static constexpr int most = 4;
    static inline std::atomic<int> watched = 0;
    static inline std::atomic<int> next = 0;
    static inline std::atomic<HWND> windows[most]{};
    static inline std::atomic<int>* seen[most]{};
};

// A child whose thread takes no message for longer than the system takes a thread to hang (5 s) while the frame
// closes, and then reads again, closes in its own loop before the frame's window goes, and the frame's close waits for
// it however long that is: no time tells a busy thread from one that will never answer. The wait is reported once, at
// the frame's bound, and goes on. The busy child is the active one, whose bar the frame shows; the other child, which
// is not, closes at once, and the bars' menus of both go.
TEST(ChildrenClose, TheFrameWaitsForAChildWhoseThreadTookNoMessagePastTheHungTimeAndItClosesInItsLoop)
{
    constexpr DWORD bound = 1000;
    const ChildrenCloseBound lowered{bound};
    CaughtDiagnostics log{"children_close.log"};
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND frameWindow = (*frame)->hwnd;
    MdiThread answering{
        Window("Answering", At(0, 0, 120, 80), Resize, MenuBar(SubMenu("&Edit", Item("&Copy", Feq(21)))))};
    ASSERT_TRUE(PumpUntil([&] { return answering.Settled() && GetMenu(frameWindow); }));
    const HMENU answeringMenu = GetMenu(frameWindow);
    MdiThread busy{Window("Busy", At(40, 40, 120, 80), Resize, MenuBar(SubMenu("&View", Item("&All", Feq(22)))))};
    ASSERT_TRUE(PumpUntil([&] { return busy.Settled() && GetMenu(frameWindow) != answeringMenu; }));
    const HMENU busyMenu = GetMenu(frameWindow);
    const HWND busyWindow = busy.Hwnd();

    std::atomic<int> busyDestroyed = 0, frameDestroyed = 0;
    DestroyOrder::Watch(busyWindow, busyDestroyed);
    DestroyOrder::Watch(frameWindow, frameDestroyed);
    const HHOOK frameThreadHook = DestroyOrder::HookThisThread();
    const Owned<HANDLE> wake{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> asleep = false;
    busy.RunOnThread([&] {
        DestroyOrder::HookThisThread();
        asleep = true;
        WaitForSingleObject(wake.get(), INFINITE);
    });
    ASSERT_TRUE(PumpUntil([&] { return asleep.load(); }));

    // The busy thread reads again once the frame has reported the wait and the system has taken the thread to hang,
    // and the frame has had a few more of its bounds in which to give up on it: a frame that goes on closing first
    // lets go of the bar of its active child, and then of its window. Each look is bounded against a hang of its own.
    constexpr char report[] = "Error: 1 MDI windows did not close with the APPLICATION in 1000 ms";
    std::atomic<bool> reportSeen = false, hung = false, frameWentMeanwhile = true;
    std::atomic<DWORD> reportedAfter = 0;
    const DWORD closeBegun = GetTickCount();
    std::thread waker{[&] {
        reportSeen = Eventually([&] { return log.SoFar().find(report) != std::string::npos; });
        reportedAfter = GetTickCount() - closeBegun;
        hung = Eventually([&] { return IsHungAppWindow(busyWindow) != 0; });
        frameWentMeanwhile =
            Eventually([&] { return frameDestroyed != 0 || GetMenu(frameWindow) != busyMenu; }, 3 * bound);
        SetEvent(wake.get());
    }};
    frame.reset();
    waker.join();
    UnhookWindowsHookEx(frameThreadHook);
    EXPECT_TRUE(reportSeen.load());
    EXPECT_GE(reportedAfter.load(), bound);
    ASSERT_TRUE(hung.load()) << "the system never took the busy thread to hang";
    EXPECT_FALSE(frameWentMeanwhile.load()) << "the frame went on closing while its child's thread was busy";
    EXPECT_TRUE(PumpUntil([&] { return answering.Ended() && busy.Ended(); }));
    EXPECT_FALSE(IsWindow(busyWindow));
    EXPECT_NE(busyDestroyed.load(), 0);
    EXPECT_LT(busyDestroyed.load(), frameDestroyed.load()) << "the child went with the frame's window, not before it";
    DestroyOrder::Forget();
    EXPECT_FALSE(IsMenu(answeringMenu));
    EXPECT_FALSE(IsMenu(busyMenu));
    const std::string content = log.Text();
    const auto first = content.find(report);
    ASSERT_NE(first, std::string::npos) << content;
    EXPECT_EQ(content.find(report, first + 1), std::string::npos) << content;
}

// An APPLICATION frame of this thread, open and past its first events, whose close asks a plain MDI child that another
// thread opens in its client to close: what the tests of the frame's request to such a child share.
class FrameOfAPlainChild {
public:
    FrameOfAPlainChild() : frame{std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen)}
    {
        Play({});
        client = static_cast<screen*>(frame->get())->clientHwnd;
    }

    // On the child's thread: opens the child, of the class given, and waits, answering what is sent to the thread,
    // until the frame's request to close it waits in the queue. Asked says whether it came.
    HWND OpenChildAndAwaitTheRequest(const PlainChildClass& plainClass)
    {
        const HWND window = CreateMDIWindowA(plainClass.name, "Plain", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 10, 10,
                                             150, 100, client, GetModuleHandleA(nullptr), 0);
        plain = window;
        MSG request;
        asked = WaitServingSentMessages(
            [&] { return PeekMessageA(&request, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | PM_NOYIELD) != 0; });
        return window;
    }
    bool Asked() const { return asked; }

    // Once the child's thread has opened its window, closes the frame and waits for that thread to end, the limit
    // bounding a hang; fails unless the frame asked the child to close.
    void Close(const LanguageThread& thread, DWORD limit)
    {
        ASSERT_TRUE(PumpUntil([&] { return plain.load() != nullptr; }));
        frame.reset();
        ASSERT_TRUE(PumpUntil([&] { return thread.ended.load(); }, limit));
        ASSERT_TRUE(asked.load()) << "the frame did not ask the plain child to close";
    }

    HWND client;

private:
    std::unique_ptr<Opened> frame;
    std::atomic<HWND> plain = nullptr;
    std::atomic<bool> asked = false;
};

// The procedure of a plain MDI child that keeps its window at the first WM_CLOSE that it is asked, as a user's Cancel
// does, and destroys it at any later one.
std::atomic<int> closesAnswered = 0;

LRESULT CALLBACK KeepsItsWindowOnceProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE) {
        if (closesAnswered++ > 0)
            DestroyWindow(window);
        return 0;
    }
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The frame asks a plain MDI child of another thread to close it and goes on without the window only once the
// program's procedure has answered that request by keeping it. Another WM_CLOSE that the procedure answers so
// meanwhile, as the user's close of the child that its thread comes to before the frame's, says nothing of the answer
// to the frame's: the frame took that refusal for its own and went on closing while its request still waited, and the
// window went with the client instead of with its procedure's answer. The child's thread takes the frame's request
// once the frame has reported its wait, at its bound lowered here, or has gone on; each is bounded against a hang.
TEST(ChildrenClose, TheFrameWaitsForThePlainChildsAnswerToItsOwnRequestNotToAnotherOne)
{
    constexpr DWORD bound = 500;
    const ChildrenCloseBound lowered{bound};
    CaughtDiagnostics log{"children_close_request.log"};
    FrameOfAPlainChild frame;
    closesAnswered = 0;
    const PlainChildClass plainClass{"KeptOnceThreadChild", KeepsItsWindowOnceProcedure};
    std::atomic<bool> keptAtTheOther = false, frameWentOnFirst = true;
    const LanguageThread thread{[&] {
        const HWND window = frame.OpenChildAndAwaitTheRequest(plainClass);
        if (frame.Asked()) {
            SendMessageA(window, WM_CLOSE, 0, 0);
            keptAtTheOther = IsWindow(window) != FALSE;
            WaitServingSentMessages(
                [&] {
                    return !IsWindow(frame.client) ||
                           log.SoFar().find("did not close with the APPLICATION") != std::string::npos;
                },
                3 * hangBound);
            frameWentOnFirst = !IsWindow(frame.client);
        }
        if (!PumpUntil([&] { return !IsWindow(window); }, 3 * hangBound))
            DestroyWindow(window);
    }};
    ASSERT_NO_FATAL_FAILURE(frame.Close(thread, 4 * hangBound));
    EXPECT_TRUE(keptAtTheOther.load());
    EXPECT_FALSE(frameWentOnFirst.load()) << "the frame took the answer to another WM_CLOSE for the answer to its own";
    EXPECT_EQ(closesAnswered.load(), 2) << "the window went before its procedure had answered the frame's request";
}

// The lParam of each WM_CLOSE that the procedure of a plain MDI child was handed, in turn; it keeps the window at each.
constexpr int closesSeenMost = 4;
std::atomic<int> closesSeen = 0;
std::atomic<LPARAM> closeValues[closesSeenMost]{};

LRESULT CALLBACK AlwaysKeepsItsWindowProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE) {
        const int seen = closesSeen++;
        if (seen < closesSeenMost)
            closeValues[seen] = lParam;
        return 0;
    }
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// A WM_CLOSE that the program sends its plain MDI child of another thread itself, with a value of its own, reaches the
// program's procedure with that value, whether it comes between the frame's request to close and its answer or after
// the answer, and leaves the answer to the frame's request as it was. The frame's own request is handed to the
// procedure with lParam 0. The stand-in in front of the program's procedure handed 0 for every WM_CLOSE, and took
// any other value for the number of the frame's request, so that the program's WM_CLOSE kept after the frame's put
// the frame's answer out of sight: the frame waited for a window that its procedure had kept. The frame's thread is
// held in a message of the test's from before the frame's request is answered until after the program's own, so that
// it looks at the answer only then; the child destroys its window itself if the frame has not gone on within the
// bound against a hang.
TEST(ChildrenClose, AWmCloseOfTheProgramsOwnKeepsItsValueAndLeavesTheAnswerToTheFramesRequest)
{
    CaughtDiagnostics log{"children_close_own.log"};
    FrameOfAPlainChild frame;
    closesSeen = 0;
    const PlainChildClass plainClass{"KeptThreadChild", AlwaysKeepsItsWindowProcedure};
    const SentWork frameThread;
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // The frame numbers its requests from 1 up, so the program's value is one that it does not come to.
    constexpr LPARAM own = -1;
    std::atomic<bool> frameHeld = false, frameWentOn = false;
    const LanguageThread thread{[&] {
        const HWND window = frame.OpenChildAndAwaitTheRequest(plainClass);
        if (frame.Asked()) {
            SendMessageA(window, WM_CLOSE, 0, own);
            frameThread.Send([&] {
                frameHeld = true;
                WaitForSingleObject(letGo.get(), hangBound);
            });
            if (WaitServingSentMessages([&] { return frameHeld.load(); })) {
                MSG request;
                PeekMessageA(&request, window, WM_CLOSE, WM_CLOSE, PM_REMOVE);
                DispatchMessageA(&request);
                SendMessageA(window, WM_CLOSE, 0, own);
            }
            SetEvent(letGo.get());
            frameWentOn = PumpUntil([&] { return !IsWindow(frame.client); });
        }
        if (IsWindow(window))
            DestroyWindow(window);
    }};
    ASSERT_NO_FATAL_FAILURE(frame.Close(thread, 3 * hangBound));
    ASSERT_TRUE(frameHeld.load());
    ASSERT_EQ(closesSeen.load(), 3);
    EXPECT_EQ(closeValues[0].load(), own) << "the program's own WM_CLOSE before the frame's request";
    EXPECT_EQ(closeValues[1].load(), 0) << "the frame's request";
    EXPECT_EQ(closeValues[2].load(), own) << "the program's own WM_CLOSE after the frame's request";
    EXPECT_TRUE(frameWentOn.load()) << "the frame did not take the answer to its request for the window's kept";
}

// The system's answer to the frame's request to close a plain MDI child of another thread (the default procedure's)
// sends the closing client WM_MDIDESTROY, which the client answers by posting the child's thread a request to destroy
// the window; the window is still there as the procedure returns, and goes only as its thread takes that request. The
// frame waits for it. Here the child's thread is held from its answer on, taking no posted message and answering what
// is sent to it, until the frame has begun to wait twice after that answer, each wait ended by telling that windows may
// have gone: a look at the children begun before the answer may lead to one wait, but only a look made after it leads
// to the second. The frame took the window for one that its procedure kept and went on closing, and destroyed the
// client while the child's thread had still to run the system's MDI code for the window's destroying.
TEST(ChildrenClose, TheFrameWaitsForAPlainChildWhoseThreadWasAskedToDestroyItInTheSystemsAnswer)
{
    FrameOfAPlainChild frame;
    const PlainChildClass plainClass{"DefaultClosingThreadChild", DefMDIChildProcA};
    const WaitsOnThread frameWaits{GetCurrentThreadId()};
    ASSERT_TRUE(frameWaits.Diverted());
    std::atomic<bool> stayedAfterTheAnswer = false, clientStayed = false;
    const LanguageThread thread{[&] {
        const HWND window = frame.OpenChildAndAwaitTheRequest(plainClass);
        if (frame.Asked()) {
            MSG request;
            PeekMessageA(&request, window, WM_CLOSE, WM_CLOSE, PM_REMOVE);
            DispatchMessageA(&request);
            const int waitsBefore = WaitsOnThread::Begun();
            stayedAfterTheAnswer = IsWindow(window) != FALSE;
            for (int waits = 1; waits <= 2; ++waits) {
                WindowsMayHaveGone().Notify();
                WaitServingSentMessages(
                    [&] { return WaitsOnThread::Begun() - waitsBefore >= waits || !IsWindow(frame.client); });
            }
            clientStayed = IsWindow(frame.client) != FALSE;
        }
        if (!PumpUntil([&] { return !IsWindow(window); }, 3 * hangBound))
            DestroyWindow(window);
    }};
    ASSERT_NO_FATAL_FAILURE(frame.Close(thread, 4 * hangBound));
    ASSERT_TRUE(stayedAfterTheAnswer.load()) << "the window went in its procedure's answer, not on its thread after it";
    EXPECT_TRUE(clientStayed.load()) << "the frame went on closing before the child's thread destroyed the window";
}

// The plain child that its thread is to destroy for the frame's request; each stand-in acts once, for it alone.
std::atomic<HWND> armedChild = nullptr;
std::atomic<bool> standInActed = false;
constexpr int programFault = 0x0F3C;

bool TakeArmed(HWND window)
{
    HWND armed = window;
    if (window == nullptr || !armedChild.compare_exchange_strong(armed, nullptr))
        return false;
    standInActed = true;
    return true;
}

// The system's destroying of the window, which sends it WM_DESTROY first: the program's code that answers it raises,
// and the window stays. Wine would swallow what a window procedure raises while the system calls it back, so the
// stand-in raises where that code would have run.
BOOL WINAPI DestroyRaisingInWmDestroy(HWND window)
{
    static const auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyWindow")));
    if (TakeArmed(window))
        RaiseLong(programFault);
    return destroy(window);
}

// The request to the window's thread to destroy it cannot be posted, as when the thread's queue is full.
BOOL WINAPI PostFailingForDestroySelf(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    static const auto post = reinterpret_cast<decltype(&PostMessageA)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "PostMessageA")));
    if (id == QUERY_DESTROYSELF && TakeArmed(window)) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return post(window, id, wParam, lParam);
}

// The system's answer to the frame's request to close a plain MDI child of another thread has the closing client ask
// the child's thread to destroy the window, and the frame waits for that. Each row keeps the window there after all:
// the program's code that answers its WM_DESTROY unwinds the thread out of the destroying, or the request cannot be
// posted. The window is then one that its thread kept, and the frame goes on closing without it, as without any other
// such child, and the system's destroying of the client takes it. The frame waited for it for good instead; the child's
// thread destroys its window itself once the frame has not gone on within the bound against a hang.
TEST(ChildrenClose, TheFrameGoesOnWithoutAPlainChildWhoseDestroyingForItsRequestDidNotHappen)
{
    struct Row {
        const char* what;
        const char* function;
        void* standIn;
    };
    const Row rows[] = {
        {"the program's code unwinds out of WM_DESTROY", "DestroyWindow",
         reinterpret_cast<void*>(&DestroyRaisingInWmDestroy)},
        {"the request to destroy cannot be posted", "PostMessageA",
         reinterpret_cast<void*>(&PostFailingForDestroySelf)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const LibraryImportDiversion diversion{"user32.dll", row.function, row.standIn};
        ASSERT_TRUE(diversion.Diverted());
        standInActed = false;
        FrameOfAPlainChild frame;
        const PlainChildClass plainClass{"DefaultThreadChild", DefMDIChildProcA};
        std::atomic<bool> frameWentOn = false, wentWithTheClient = false;
        const LanguageThread thread{[&] {
            const HWND window = frame.OpenChildAndAwaitTheRequest(plainClass);
            armedChild = window;
            if (frame.Asked()) {
                const auto clientGone = [&] { return !IsWindow(frame.client); };
                // Caught here, unless the system swallows it where it called the window back.
                RaisedLong([&] { PumpUntil([&] { return clientGone() || standInActed; }); });
                frameWentOn = PumpUntil(clientGone);
                // The system's destroying of the client has the window's thread destroy it as it next takes its
                // messages.
                wentWithTheClient = frameWentOn && PumpUntil([&] { return !IsWindow(window); });
            }
            armedChild = nullptr;
            if (IsWindow(window))
                DestroyWindow(window);
        }};
        ASSERT_NO_FATAL_FAILURE(frame.Close(thread, 3 * hangBound));
        EXPECT_TRUE(standInActed.load()) << "the child's thread was not asked to destroy the window";
        EXPECT_TRUE(frameWentOn.load()) << "the frame waited for a child that its thread had kept";
        EXPECT_TRUE(wentWithTheClient.load());
    }
}

// A child whose thread is busy past the frame's bound but answers, as a MESSAGE box asking whether to save does while
// the user thinks, keeps its window until that code ends: the frame says once that the wait lasts, and waits on, also
// beside a plain child that kept its window, which will not go by itself. The user answers only once the report is
// written, so the bound, lowered here, decides nothing that the test looks at.
TEST(ChildrenClose, TheFrameWaitsPastItsBoundForAChildThatIsBusyButAnswers)
{
    constexpr DWORD bound = 1000;
    const ChildrenCloseBound lowered{bound};
    for (const bool besideAKeptPlainChild : {false, true}) {
        SCOPED_TRACE(besideAKeptPlainChild ? "beside a plain child that kept its window" : "alone");
        CaughtDiagnostics log{"mdi_close_wait.log"};
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        std::optional<PlainChildOnItsThread> plain;
        if (besideAKeptPlainChild) {
            plain.emplace(MdiClientOf((*frame)->hwnd), "KeptBesideBusyChild", KeepsItsWindowProcedure, 4 * hangBound);
            ASSERT_TRUE(PumpUntil([&] { return plain->Hwnd() != nullptr; }));
        }
        MdiThread busy{Window("Busy", At(0, 0, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return busy.Settled(); }));
        const HWND busyWindow = busy.Hwnd();
        const Owned<HANDLE> answered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> inCode = false, goneInCode = false;
        busy.RunOnThread([&] {
            inCode = true;
            // Takes what is sent and posted to the thread, as a modal box's loop does, until the user answers.
            const HANDLE answer = answered.get();
            while (MsgWaitForMultipleObjects(1, &answer, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
                for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
                goneInCode = goneInCode || !IsWindow(busyWindow);
            }
            goneInCode = goneInCode || !IsWindow(busyWindow);
        });
        ASSERT_TRUE(PumpUntil([&] { return inCode.load(); }));

        // The user answers once the frame has said that the wait lasts, and the child's window must still be there
        // then.
        const std::string report =
            " MDI windows did not close with the APPLICATION in " + std::to_string(bound) + " ms";
        std::atomic<bool> reportSeen = false, standsAfterTheReport = false;
        std::thread user{[&] {
            reportSeen = Eventually([&] { return log.SoFar().find(report) != std::string::npos; }, 3 * hangBound);
            standsAfterTheReport = IsWindow(busyWindow) != 0;
            SetEvent(answered.get());
        }};
        frame.reset();
        user.join();
        EXPECT_TRUE(reportSeen.load());
        EXPECT_TRUE(standsAfterTheReport.load()) << "the frame gave up a child that answered";
        EXPECT_FALSE(goneInCode.load()) << "the child's window went while its code still ran";
        EXPECT_TRUE(PumpUntil([&] { return busy.Ended() && !IsWindow(busyWindow); }));
        if (plain) {
            ASSERT_TRUE(PumpUntil([&] { return plain->Ended(); }, 4 * hangBound));
            EXPECT_FALSE(plain->GaveIn()) << "the kept window stayed after the frame had closed";
        }
        const std::string content = log.Text();
        const auto first = content.find(report);
        ASSERT_NE(first, std::string::npos) << content;
        EXPECT_EQ(content.find(report, first + 1), std::string::npos) << content;
    }
}

} // namespace
