// Windows that other threads open, or close, while an MDI window's thread destroys its window.
#include "window/frame/frame_support.h"

#include "support/protected_call.h"
#include "support/window/properties.h"

#include <morvane/errors.h>
#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

using namespace decl;

// A procedure of the program's own in front of the library's (PROP:WNDProc) that, as its window is destroyed, tells
// `destroying` and waits, answering what is sent meanwhile, until `opened` is told or the bound against a hang passes.
struct WaitingAsItIsDestroyed {
    static inline std::atomic<WNDPROC> original = nullptr;
    static inline std::atomic<HANDLE> destroying = nullptr;
    static inline std::atomic<HANDLE> opened = nullptr;
    static inline std::atomic<bool> waited = false;
    static inline std::atomic<bool> told = false;

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_DESTROY && !waited.exchange(true)) {
            SetEvent(destroying.load());
            told = WaitServingSentMessages([] { return WaitForSingleObject(opened.load(), 0) == WAIT_OBJECT_0; });
        }
        return CallWindowProcA(original.load(), window, id, wParam, lParam);
    }

    // On the window's thread.
    static void Install(reportscreen* window)
    {
        original = reinterpret_cast<WNDPROC>(GetWindowLongA(window->hwnd, GWL_WNDPROC));
        waited = told = false;
        Set(window, Prop::WNDProc, reinterpret_cast<long>(&Procedure));
    }
};

// A window opens on its own thread while another thread destroys its MDI window, and the program's code that answers
// a message of that destroying waits for the open (standing for what such code may wait for: an OPEN of its own waits
// for the one that runs). The open lists its new window's controls, which no other thread destroys; it waited for
// the other thread's destroying to end first, holding what every open holds, and so hung with the program's code.
TEST(MdiThreads, AWindowWithFieldsOpensWhileAnotherThreadDestroysAWindow)
{
    static constexpr std::pair<bool, const char*> rows[] = {{false, "a plain window"}, {true, "an MDI window"}};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    for (const auto& [mdi, name] : rows) {
        SCOPED_TRACE(name);
        MdiThread closing{Window("Closing", At(0, 0, 200, 140))};
        ASSERT_TRUE(PumpUntil([&] { return closing.Settled(); }));
        const Owned<HANDLE> destroying{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        WaitingAsItIsDestroyed::destroying = destroying.get();
        WaitingAsItIsDestroyed::opened = opened.get();
        ASSERT_TRUE(closing.RunAndWait([&] { WaitingAsItIsDestroyed::Install(closing.Window()); }));
        std::atomic<bool> open = false;
        const LanguageThread opener{[&, mdi = mdi] {
            std::array<char, 10> text{};
            const Node field = Entry("@s8", Feq(1), At(4, 4, 60, 12), Use(text));
            const Description description{mdi ? Window("Opening", At(20, 20, 120, 60), field)
                                              : Window("Opening", At(200, 150, 120, 60), field)};
            reportscreen* const window = description.Declare(mdi ? Mor$pmopen : Mor$pwopen);
            WaitServingSentMessages([&] { return WaitForSingleObject(destroying.get(), 0) == WAIT_OBJECT_0; });
            Mor$OPENwindow(window);
            open = window->hwnd != nullptr;
            SetEvent(opened.get());
            Mor$CLOSEwindow(window);
            Mor$freewindow(window);
        }};
        closing.Finish();
        ASSERT_TRUE(PumpUntil([&] { return closing.Ended() && opener.ended.load(); }, 3 * hangBound));
        EXPECT_TRUE(WaitingAsItIsDestroyed::waited.load()) << "the window's procedure was not asked to destroy it";
        EXPECT_TRUE(WaitingAsItIsDestroyed::told.load()) << "the open waited for the other thread's destroying";
        EXPECT_TRUE(open.load());
    }
}

// A procedure of the program's own in front of an MDI window's (PROP:WNDProc) that, as the frame's thread sizes the
// window in its maximize, tells `sizing` and waits, answering what is sent meanwhile, until `closeNow` is told, and
// then CLOSEs `closed`, a window of its own thread, there, and OPENs it again when `reopen` is set, noting the error.
struct ClosingAsItIsMaximized {
    static inline std::atomic<WNDPROC> original = nullptr;
    static inline std::atomic<HANDLE> sizing = nullptr;
    static inline std::atomic<HANDLE> closeNow = nullptr;
    static inline std::atomic<reportscreen*> closed = nullptr;
    static inline std::atomic<bool> reopen = false;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<bool> answered = false;
    static inline std::atomic<bool> stayedOpen = false;
    static inline std::atomic<int> openError = -1;

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_SIZE && wParam == SIZE_MAXIMIZED && InSendMessage() && armed.exchange(false)) {
            SetEvent(sizing.load());
            WaitServingSentMessages([] { return WaitForSingleObject(closeNow.load(), 0) == WAIT_OBJECT_0; });
            reportscreen* const other = closed.load();
            const HWND opened = other->hwnd;
            Mor$CLOSEwindow(other);
            stayedOpen = IsWindow(opened) != FALSE;
            if (reopen)
                openError = ReportedRuntimeError([other] { Mor$OPENwindow(other); }).number;
            answered = true;
        }
        return CallWindowProcA(original.load(), window, id, wParam, lParam);
    }

    // On the window's thread.
    static void Install(reportscreen* window, bool reopenThere)
    {
        original = reinterpret_cast<WNDPROC>(GetWindowLongA(window->hwnd, GWL_WNDPROC));
        answered = stayedOpen = false;
        openError = -1;
        reopen = reopenThere;
        armed = true;
        Set(window, Prop::WNDProc, reinterpret_cast<long>(&Procedure));
    }
};

// The frame's thread carries out an MDI window's maximize for its thread and sizes the window there; the program's
// procedure that answers that size CLOSEs another window of its thread, while a third thread closes its own MDI window
// and waits for the frame to hear of it, holding the turn to destroy windows. That CLOSE waited for the turn, whose
// holder waited for the frame, which waited for the answer: all three hung. The CLOSE is carried out once the frame's
// maximize is over. An OPEN of the window inside the answer finds it still open; one once the maximize is over, before
// the thread has taken the message that carries the CLOSE out, carries it out first and makes a new window.
TEST(MdiThreads, AWindowClosedWhileItsThreadAnswersTheFramesMaximizeClosesOnceTheMaximizeIsOver)
{
    enum class Reopen { Never, InTheAnswer, AfterTheMaximize };
    static constexpr std::pair<Reopen, const char*> rows[] = {
        {Reopen::Never, "CLOSE in the answer"},
        {Reopen::InTheAnswer, "CLOSE and OPEN in the answer"},
        {Reopen::AfterTheMaximize, "CLOSE in the answer, OPEN once the maximize is over"}};
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    for (const auto& [reopen, name] : rows) {
        SCOPED_TRACE(name);
        const HangWatch watch{
            "a CLOSE answering the frame's maximize, a thread destroying its MDI window and the frame"};
        MdiThread sized{Window("Sized", At(0, 0, 200, 140), Max, Resize)};
        MdiThread closing{Window("Closing", At(40, 40, 200, 140))};
        ASSERT_TRUE(PumpUntil([&] { return sized.Settled() && closing.Settled(); }));
        // The client carries out the maximize of its active child on the frame's thread.
        ASSERT_TRUE(MadeActive(frame->hwnd, sized));
        const Owned<HANDLE> sizing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> closeNow{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        ClosingAsItIsMaximized::sizing = sizing.get();
        ClosingAsItIsMaximized::closeNow = closeNow.get();
        const Description other{Window("Other", At(300, 200, 120, 60))};
        reportscreen* otherWindow = nullptr;
        HWND otherHwnd = nullptr;
        ASSERT_TRUE(sized.RunAndWait([&, reopen = reopen] {
            otherWindow = other.Declare(Mor$pwopen);
            Mor$OPENwindow(otherWindow);
            otherHwnd = otherWindow->hwnd;
            ClosingAsItIsMaximized::closed = otherWindow;
            ClosingAsItIsMaximized::Install(sized.Window(), reopen == Reopen::InTheAnswer);
        }));
        ASSERT_TRUE(IsWindow(otherHwnd));
        const WaitsOnThread closingWaits{GetWindowThreadProcessId(closing.Hwnd(), nullptr)};
        ASSERT_TRUE(closingWaits.Diverted());
        // Lets the other thread close its window once the frame's thread is inside the maximize, and lets the
        // program's procedure go on once that thread waits for the frame.
        std::thread conductor{[&] {
            if (WaitForSingleObject(sizing.get(), hangBound) != WAIT_OBJECT_0)
                return;
            closing.Finish();
            WaitServingSentMessages([] { return WaitsOnThread::Begun() > 0; });
            SetEvent(closeNow.get());
        }};
        std::atomic<int> openErrorAfter = -1;
        std::atomic<bool> oldGoneAfter = false;
        std::atomic<HWND> reopened = nullptr;
        std::atomic<bool> maximizeOver = false;
        sized.RunOnThread([&, reopen = reopen] {
            Set(sized.Window(), Prop::Maximize, 1);
            if (reopen == Reopen::AfterTheMaximize) {
                openErrorAfter = ReportedRuntimeError([&] { Mor$OPENwindow(otherWindow); }).number;
                oldGoneAfter = !IsWindow(otherHwnd);
                reopened = otherWindow->hwnd;
            }
            maximizeOver = true;
        });
        const bool over = PumpUntil([&] { return maximizeOver.load() && closing.Ended() && !IsWindow(otherHwnd); });
        conductor.join();
        EXPECT_TRUE(over) << "the frame, the closing thread and the window's thread waited for one another";
        EXPECT_TRUE(ClosingAsItIsMaximized::answered.load())
            << "the program's procedure was not asked to size the window";
        EXPECT_TRUE(ClosingAsItIsMaximized::stayedOpen.load()) << "the window closed inside the frame's maximize";
        EXPECT_TRUE(IsZoomed(sized.Hwnd()));
        if (reopen == Reopen::InTheAnswer) {
            EXPECT_EQ(ClosingAsItIsMaximized::openError.load(), static_cast<int>(Error::WindowAlreadyOpen))
                << "the OPEN inside the answer did not find the window still open";
        }
        if (reopen == Reopen::AfterTheMaximize) {
            EXPECT_EQ(openErrorAfter.load(), 0) << "the OPEN after the maximize failed";
            EXPECT_TRUE(oldGoneAfter.load()) << "the old window was still there after the OPEN";
            EXPECT_NE(reopened.load(), nullptr);
            EXPECT_NE(reopened.load(), otherHwnd) << "the OPEN did not make a new window";
            EXPECT_TRUE(sized.RunAndWait([&] { EXPECT_TRUE(IsWindow(otherWindow->hwnd)); }))
                << "the new window was closed by the CLOSE of the old one";
        }
        ASSERT_TRUE(sized.RunAndWait([&] { Mor$freewindow(otherWindow); }));
        sized.Finish();
        ASSERT_TRUE(PumpUntil([&] { return sized.Ended(); }));
    }
}

} // namespace
