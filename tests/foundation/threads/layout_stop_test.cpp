// A thread of the language that is suspended, or made to leave its body, while it lays out text through the library:
// the system lays text out one thread at a time, so a thread stopped inside a layout would keep every other thread's
// text waiting. And a thread made to leave its body while it waits for the thread that stops it.
#include "support/canvas.h"
#include "support/faults.h"
#include "support/import_diversion.h"
#include "support/language_threads.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/exceptions.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Right-to-left text in a font that lacks its script: each drawing of it is a long layout, with a fallback font.
const wchar_t text[] = L"\x05e9\x05dc\x05d5\x05dd \x0633\x0644\x0627\x0645 \x05e9\x05dc\x05d5\x05dd \x0633\x0644\x0627"
                       L"\x0645 \x05e9\x05dc\x05d5\x05dd \x0633\x0644\x0627\x0645 \x05e9\x05dc\x05d5\x05dd";

// As the system's controls draw text: through their import of the system's drawing, which the library diverts through
// the layout lock.
void DrawTheText(HDC dc)
{
    static const auto draw = ImportedFunction<decltype(&ExtTextOutW)>("user32.dll", "ExtTextOutW");
    ASSERT_NE(draw, nullptr);
    draw(dc, 0, 0, ETO_RTLREADING, nullptr, text, static_cast<UINT>(std::size(text) - 1), nullptr);
}

std::atomic<THREAD*> worker;
std::atomic<int> drawn;
std::atomic<bool> mayEnd;
// The worker's, made by the test: a thread that leaves its body runs none of its destructors.
const Canvas* workerCanvas;

void DrawUntilAllowedToEnd()
{
    worker = CurrentThreadRecord();
    while (!mayEnd) {
        DrawTheText(workerCanvas->dc());
        ++drawn;
        // Work of its own between two layouts, as any thread does.
        std::atomic<int> step = 0;
        while (step.fetch_add(1, std::memory_order_relaxed) < 20000) {
        }
    }
}

DWORD WINAPI DrawOnce(void*)
{
    const Canvas canvas{400, 20};
    DrawTheText(canvas.dc());
    return 0;
}

// Another thread's text is laid out within 30 s, a bound against a hang alone; a thread that hangs is left behind.
bool AnotherThreadLaysOutText()
{
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, DrawOnce, nullptr, 0, nullptr)};
    return WaitForSingleObject(thread.get(), hangBound) == WAIT_OBJECT_0;
}

struct Stop {
    const char* name;
    void (*stop)(int threadNumber);
};

const Stop stops[] = {
    {"Suspended",
     [](int number) {
         ASSERT_EQ(Mor$SUSPEND(number, true), 1);
         EXPECT_TRUE(AnotherThreadLaysOutText());
         mayEnd = true;
         Mor$RESUME(number);
     }},
    {"MadeToLeaveItsBody", [](int) { ASSERT_EQ(StopThreadSafely(worker, CloseDownMode::StopThread), 1); }},
};

class LayoutStop : public testing::TestWithParam<Stop> {};

TEST_P(LayoutStop, LeavesOtherThreadsToLayOutText)
{
    const Canvas canvas{400, 20};
    workerCanvas = &canvas;
    // Each stop lands where the thread happens to be, most often inside a layout.
    for (int round = 0; round < 50; ++round) {
        worker = nullptr;
        drawn = 0;
        mayEnd = false;
        const int number = Mor$START(DrawUntilAllowedToEnd, 0);
        Mor$RESUME(number);
        ASSERT_TRUE(Eventually([] { return drawn > 3; }, 30000));
        GetParam().stop(number);
        ASSERT_TRUE(Eventually([=] { return !Exists(number); }, 30000)) << "round " << round;
        ASSERT_TRUE(AnotherThreadLaysOutText()) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, LayoutStop, testing::ValuesIn(stops),
                         [](const testing::TestParamInfo<Stop>& info) { return std::string{info.param.name}; });

// A protected call whose filter, where the library's report of a fault runs, has another thread lay out text.
class ReportingGuard final : public CPPEH {
public:
    explicit ReportingGuard(const std::function<void()>& body) : CPPEH{catchAll}, body{body} { _ProtectedRun(this); }

    void MOR_CDECL Body() override { body(); }

    bool MOR_CDECL CatchAll() override
    {
        code = exception->ExceptionRecord->ExceptionCode;
        othersLaidOutMeanwhile = AnotherThreadLaysOutText();
        return true;
    }

    DWORD code = 0;
    bool othersLaidOutMeanwhile = false;

private:
    const std::function<void()>& body;
};

// The system's layout faults inside the lock, and the protected call reports the fault and unwinds past it.
TEST(LayoutFault, LetsOtherThreadsLayOutTextWhileItIsReportedAndAfter)
{
    const Canvas canvas{400, 20};
    // As the system's controls draw text, given text that cannot be read: the system reads it to order it for
    // display in the caller's own mode, where the fault is raised. (Given a size that it cannot write, measuring
    // faults only where the system writes it in that mode; newer systems answer such a call as failed.)
    static const auto draw = ImportedFunction<decltype(&ExtTextOutW)>("user32.dll", "ExtTextOutW");
    ASSERT_NE(draw, nullptr);
    const ExpectedFaults expected;
    const ReportingGuard guard{
        [&] { draw(canvas.dc(), 0, 0, ETO_RTLREADING, nullptr, reinterpret_cast<const WCHAR*>(8), 3, nullptr); }};
    EXPECT_EQ(guard.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_TRUE(guard.othersLaidOutMeanwhile);
    EXPECT_TRUE(AnotherThreadLaysOutText());
}

// A thread that waits for its stopper's answer to a message it sent comes back to its own code, where the stop takes
// it, only once the stopper has answered: the stop waits answering what is sent to it meanwhile.
std::atomic<HWND> stoppersWindow;
std::atomic<THREAD*> sender;
std::atomic<int> stopped;
const Owned<HANDLE> stopperDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

void SendToTheStopper()
{
    sender = CurrentThreadRecord();
    SendMessageA(stoppersWindow, WM_NULL, 0, 0);
    // Should the stopper answer before its stop, the stop finds the thread here, where the message it posts wakes it.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
}

void StopTheSender()
{
    const HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    stoppersWindow = window;
    // The sender's message waits in this thread's queue: the sender is inside its send.
    if (Eventually([] { return sender && HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE; }))
        stopped = StopThreadSafely(sender, CloseDownMode::StopThread);
    DestroyWindow(window);
    SetEvent(stopperDone.get());
}

TEST(MadeToLeaveItsBody, WhileItWaitsForTheAnswerOfTheThreadThatStopsIt)
{
    stopped = -1;
    sender = nullptr;
    stoppersWindow = nullptr;
    ResetEvent(stopperDone.get());
    const int stopper = Mor$START(StopTheSender, 0);
    Mor$RESUME(stopper);
    ASSERT_TRUE(Eventually([] { return stoppersWindow != nullptr; }));
    const int number = Mor$START(SendToTheStopper, 0);
    Mor$RESUME(number);
    // Waited for by its event: the stop takes the thread table, which a look at the threads would take too. On a hang
    // both threads are left where they are.
    ASSERT_EQ(WaitForSingleObject(stopperDone.get(), hangBound), WAIT_OBJECT_0) << "the stop did not come back";
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(Eventually([=] { return !Exists(number) && !Exists(stopper); }));
}

} // namespace
