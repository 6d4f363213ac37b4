// The frame's close and the MDI windows of other threads: every child closes on its own thread, in its own loop,
// before the frame goes, however long its thread takes to come to it.
#include "window/frame/frame_support.h"

#include "support/caught_diagnostics.h"

#include "window/frame/application_frame.h"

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

} // namespace
