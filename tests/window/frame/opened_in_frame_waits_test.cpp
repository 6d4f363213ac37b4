// Windows that other threads open while an MDI window's thread destroys its window.
#include "window/frame/frame_support.h"

#include "support/window/properties.h"

#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>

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

} // namespace
