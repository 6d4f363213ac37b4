#include "support/test_thread.h"
#include "support/window/window_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace {

using namespace decl;

// A queue that never rests: a message posts itself again as it is dispatched, so that the system makes no timer message
// for the thread, until it is stopped or the bound against a hang has passed.
class RestlessQueue {
public:
    RestlessQueue()
    {
        WNDCLASSA kind{};
        kind.lpfnWndProc = &Answer;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = className;
        RegisterClassA(&kind);
        hwnd = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance, nullptr);
    }
    ~RestlessQueue()
    {
        DestroyWindow(hwnd);
        UnregisterClassA(className, GetModuleHandleA(nullptr));
    }
    RestlessQueue(const RestlessQueue&) = delete;

    void Start()
    {
        start = GetTickCount();
        going = true;
        PostMessageA(hwnd, WM_APP, 0, 0);
    }
    void Stop() { going = false; }
    // Whether it still keeps the queue from resting.
    bool Going() const { return going.load(); }

private:
    static LRESULT CALLBACK Answer(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != WM_APP)
            return DefWindowProcA(window, id, wParam, lParam);
        if (going && GetTickCount() - start <= hangBound)
            PostMessageA(window, WM_APP, 0, 0);
        else
            going = false;
        return 0;
    }

    static constexpr const char* className = "MorTestRestlessQueue";
    static inline std::atomic<bool> going = false;
    static inline DWORD start = 0;
    HWND hwnd = nullptr;
};

// A wait that runs out is a failure of the test, reported where the test wrote it, and only after the bound against a
// hang. The steps after it count on what it waited for, so they do not run.
TEST(WindowScript, AnUntilWhoseConditionNeverHoldsFailsTheTestWhereItStandsAndEndsTheScript)
{
    const Opened window{Window("Script")};
    int looks = 0;
    bool ranOn = false;
    testing::TestPartResultArray failures;
    const DWORD start = GetTickCount();
    int line = 0;
    {
        const testing::ScopedFakeTestPartResultReporter reporter{
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures};
        line = __LINE__ + 1;
        Play({Until([&] { return ++looks, false; }), [&] { ranOn = true; }});
    }
    EXPECT_GE(GetTickCount() - start, hangBound);
    EXPECT_GT(looks, 1);
    EXPECT_FALSE(ranOn);
    ASSERT_EQ(failures.size(), 1);
    const testing::TestPartResult& failure = failures.GetTestPartResult(0);
    EXPECT_TRUE(failure.nonfatally_failed());
    EXPECT_TRUE(std::string{failure.file_name()}.ends_with("window_script_test.cpp")) << failure.file_name();
    EXPECT_EQ(failure.line_number(), line);
}

// A loop that serves a window until its test tells it to end ends in the look that finds it told. Left to the loop's
// next look, the end would come only once the thread's queue rests, and a thread that another thread keeps busy, an MDI
// window's thread answering a stream of statements aimed at its window, say, may not rest for as long as it is kept.
TEST(WindowScript, ALoopToldToEndEndsAtOnceWhileItsThreadsQueueNeverRests)
{
    const Opened window{Window("Script")};
    RestlessQueue restless;
    Play({UntilTold([&] {
        restless.Start();
        return true;
    })});
    EXPECT_TRUE(restless.Going()) << "the loop ended only once its queue rested";
    restless.Stop();
}

} // namespace
