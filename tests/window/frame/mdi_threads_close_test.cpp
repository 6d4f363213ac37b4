// MDI windows on threads of their own that close, and the frame that closes with them.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/handle_count.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/tab_bar.h"

#include <morvane/control.h>
#include <morvane/deferred_moves.h>
#include <morvane/diagnostics.h>
#include <morvane/event_builtins.h>
#include <morvane/events.h>
#include <morvane/error_codes.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/open_close.h>
#include <morvane/palette.h>
#include <morvane/reportscreen.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <ranges>
#include <string>
#include <vector>

namespace {

using namespace decl;

int ChildCount(HWND client)
{
    int count = 0;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        count += IsWindowVisible(child) ? 1 : 0;
    return count;
}

// The system frees the MDI client's data when the client is destroyed, before its children hear of it, so a frame
// that closes has the windows of its children's threads closed first, a maximized one as well as those that are not.
TEST(MdiThreads, TheFrameHasItsChildrenClosedBeforeItsClientGoes)
{
    const ReceivedOrder::Noting noting;
    for (const bool maximized : {false, true}) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < 4; ++index) {
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
        if (maximized) {
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(children[1]->Hwnd()), 0);
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[1]->Hwnd()), 0);
            ASSERT_TRUE(PumpUntil([&] { return IsZoomed(children[1]->Hwnd()); }));
        }
        ReceivedOrder::Watch(client);
        std::vector<HWND> windows;
        for (const auto& child : children) {
            windows.push_back(child->Hwnd());
            ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));
        }

        frame.reset();
        EXPECT_NE(ReceivedOrder::DestroyedAt(client), INT_MAX);
        for (const HWND window : windows)
            EXPECT_LT(ReceivedOrder::DestroyedAt(window), ReceivedOrder::DestroyedAt(client))
                << (maximized ? "maximized" : "normal");
        EXPECT_TRUE(
            PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        children.clear();
    }
}

// Counts the erases of the MDI client that another thread sent and waits for: a thread that hides its MDI window
// must not wait for the frame's thread to erase what the window uncovers.
class ErasesSentToTheClient {
public:
    explicit ErasesSentToTheClient(HWND client) : client_{client}
    {
        sent = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ErasesSentToTheClient::Procedure)));
    }
    ~ErasesSentToTheClient() { SetWindowLongPtrA(client_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous)); }
    ErasesSentToTheClient(const ErasesSentToTheClient&) = delete;
    static int Sent() { return sent; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_ERASEBKGND && (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY)) == ISMEX_SEND)
            ++sent;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }

    HWND client_;
    static inline WNDPROC previous = nullptr;
    static inline std::atomic<int> sent = 0;
};

TEST(MdiThreads, AnMdiWindowThatClosesDoesNotWaitForTheFrameToEraseWhatItUncovers)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled(); }));
    MdiThread closing{Window("Closing", At(60, 60, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return closing.Settled() && ActiveChild(client) == closing.Hwnd(); }));
    RECT covered;
    GetWindowRect(closing.Hwnd(), &covered);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&covered), 2);
    RECT area;
    GetClientRect(client, &area);
    {
        const ErasesSentToTheClient erases{client};
        closing.Finish();
        ASSERT_TRUE(PumpUntil([&] { return closing.Ended(); }));
        EXPECT_EQ(ErasesSentToTheClient::Sent(), 0);
    }
    // The client erases what the window uncovered as it paints.
    const auto shown = [client](int x, int y) {
        const HDC dc = GetDC(client);
        const COLORREF colour = GetPixel(dc, x, y);
        ReleaseDC(client, dc);
        return colour;
    };
    ASSERT_LT(covered.bottom, area.bottom - 2);
    EXPECT_TRUE(PumpUntil([&] {
        return shown((covered.left + covered.right) / 2, covered.bottom - 4) == shown(area.right - 2, area.bottom - 2);
    }));
    staying.Finish();
    ASSERT_TRUE(PumpUntil([&] { return staying.Ended(); }));
}

// Twenty children, each on its own thread, opened, activated, maximized, restored and closed in an order that a seed
// fixes; then the rest close, or with `closeFrameFirst` the frame closes with them still open.
void TwentyChildren(bool closeFrameFirst)
{
    constexpr int childCount = 20;
    const DWORD handlesBefore = OpenHandleCount();
    for (const unsigned seed : {7u, 1234u}) {
        std::mt19937 random{seed};
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 600, 450), HScroll, VScroll), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < childCount; ++index) {
            const int offset = static_cast<int>(random() % 200);
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(offset, offset / 2, 100, 60), Max, Resize)));
        }
        ASSERT_TRUE(PumpUntil(
            [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Opened(); }); }));
        ASSERT_TRUE(PumpUntil([&] { return ChildCount(client) == childCount; }));

        for (int step = 0; step < 60; ++step) {
            MdiThread& child = *children[random() % children.size()];
            if (!IsWindow(child.Hwnd()))
                continue;
            switch (random() % 5) {
            case 0: SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 1: SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 2: SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(child.Hwnd()), 0); break;
            case 3: child.RunOnThread([&child] { child.Window()->BringToFront(); }); break;
            case 4:
                if (step % 3 == 0)
                    child.Finish();
                break;
            }
            ASSERT_TRUE(PumpUntil([] { return true; }, 50));
        }
        ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) || ChildCount(client) == 0; }));
        if (!closeFrameFirst) {
            for (const auto& child : children)
                child->Finish();
            ASSERT_TRUE(PumpUntil(
                [&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        }
        const HWND frameHwnd = (*frame)->hwnd;
        // A close that waits out one of the library's limits, the frame's for its children to close among them, says
        // so in the diagnostic log: none may be reached.
        CaughtDiagnostics log{"twenty_children_close.log"};
        frame.reset();
        EXPECT_FALSE(IsWindow(frameHwnd));
        EXPECT_TRUE(
            PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); }); }));
        const std::string reported = log.Text();
        EXPECT_EQ(reported.find("Error:"), std::string::npos) << reported;
        children.clear();
    }
    // A thread keeps a few handles of its own until the loader has finished with it. The first frame of the process
    // leaves about a dozen that stay for the process, and a later round now and then one event more (no more than two
    // in ten rounds): the allowance holds those, while a handle left by each child, forty in all, is well past it.
    EXPECT_TRUE(PumpUntil([&] { return OpenHandleCount() <= handlesBefore + 20; }, hangBound))
        << OpenHandleCount() << " handles, " << handlesBefore << " before";
}

TEST(MdiThreads, TwentyChildrenInRandomOrderNeitherDeadlockNorLeak)
{
    TwentyChildren(false);
}

TEST(MdiThreads, TheFrameClosesWithTwentyChildrenOpen)
{
    TwentyChildren(true);
}

// One round of children that each do `leaving` on their own thread and close straight after, while the frame
// activates children that `random` picks. In odd rounds one child is maximized first, and maximized children make
// the frame's carrying out wait for their threads. The children are gone from the client when it returns.
void ChildrenCloseWhileTheFrameActivatesOthers(HWND client, int round, std::mt19937& random,
                                               const std::function<void(MdiThread&)>& leaving)
{
    constexpr int childCount = 8;
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < childCount; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 15, index * 10, 120, 80), Max, Resize)));
    }
    ASSERT_TRUE(
        PumpUntil([&] { return std::ranges::all_of(children, [](const auto& child) { return child->Settled(); }); }));
    if (round % 2 == 1)
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[0]->Hwnd()), 0);
    for (const auto& child : children) {
        MdiThread& going = *child;
        going.RunOnThread([&going, &leaving] {
            leaving(going);
            going.Finish();
        });
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(children[random() % childCount]->Hwnd()), 0);
    }
    ASSERT_TRUE(PumpUntil([&] {
        return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); });
    })) << "round "
        << round;
    EXPECT_TRUE(PumpUntil([&] { return ChildCount(client) == 0; })) << "round " << round;
}

// Children that report their activation and close straight after, round after round, while the frame activates
// others and carries out their reports: the frame acts on each through its window, and one that has closed meanwhile
// is left alone.
TEST(MdiThreads, ChildrenThatCloseAsTheyReportTheirActivationLeaveTheFrameSound)
{
    constexpr int rounds = 6;
    const Opened frame{Application("Frame", At(0, 0, 600, 450)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::mt19937 random{99};
    for (int round = 0; round < rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(ChildrenCloseWhileTheFrameActivatesOthers(client, round, random, [](MdiThread& going) {
            going.Window()->Activated();
            going.Window()->BringToFront();
        }));
    }
}

// Children that have the frame show new bars and a new title, and close straight after, round after round, while the
// frame activates others: the frame reads each request through the window's handle, and one that has closed before
// its request is read is left alone. At the end the frame shows its own bar again and the tab bar holds no tab.
TEST(MdiThreads, ChildrenThatCloseAsTheyAskForTheirBarsLeaveTheFrameSound)
{
    constexpr int rounds = 6;
    const Opened frame{Application("Frame", At(0, 0, 600, 450), Status(50)), Mor$paopen};
    Play({});
    const auto* frameScreen = static_cast<const FrameScreen*>(&ScreenOf(frame));
    ScreenOf(frame).SetProperty(Prop::TabBarVisible, "1");
    const TabBar* tabs = TabBarOf(frame->hwnd);
    ASSERT_TRUE(tabs);
    const HWND client = MdiClientOf(frame->hwnd);
    std::mt19937 random{7};
    for (int round = 0; round < rounds; ++round) {
        ASSERT_NO_FATAL_FAILURE(ChildrenCloseWhileTheFrameActivatesOthers(client, round, random, [](MdiThread& going) {
            going.Window()->BringToFront();
            going.Window()->SetIndexProperty(Prop::Status, 0, "40");
            going.Window()->settext("Going");
        }));
        EXPECT_TRUE(PumpUntil([&] {
            return frameScreen->ShownStatusBar() == frameScreen->statusBar && tabs->Tabs().empty();
        })) << "round "
            << round;
    }
}

// Windows that open on their own threads while the frame closes: each either opens, and is closed with the frame, or
// is refused; the frame never goes while one is still being made in its client.
TEST(MdiThreads, WindowsThatOpenWhileTheFrameClosesAreClosedOrRefused)
{
    constexpr int rounds = 8;
    constexpr int childCount = 6;
    for (int round = 0; round < rounds; ++round) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        std::vector<std::unique_ptr<MdiThread>> children;
        for (int index = 0; index < childCount; ++index) {
            children.push_back(std::make_unique<MdiThread>(
                Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
            if (index == round % childCount)
                frame.reset();
        }
        ASSERT_TRUE(PumpUntil([&] {
            return std::ranges::all_of(children, [](const auto& child) { return child->Ended(); });
        })) << "round "
            << round;
        // A window whose making the frame's closing overtook cannot be opened either.
        for (const auto& child : children) {
            const int error = child->OpenError();
            EXPECT_TRUE(error == 0 || error == static_cast<int>(Error::MdiWithoutApplication) ||
                        error == static_cast<int>(Error::CannotOpenMdiWindow))
                << error;
        }
        children.clear();
    }
}

// A window may be destroyed only by its own thread, so a plain MDI child on a thread of its own closes itself when it
// is asked to, as a program's window does.
LRESULT CALLBACK PlainThreadChildProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE)
        return DestroyWindow(window) ? 0 : 1;
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// A plain MDI child that a program's thread made itself is asked to close with the frame too, so that the frame need
// not wait for it in vain: one whose procedure destroys it at WM_CLOSE, and one that leaves WM_CLOSE to the system,
// whose MDI client cannot destroy a window of another thread.
TEST(MdiThreads, TheFrameClosesPromptlyWithAPlainChildOnAnotherThread)
{
    struct Row {
        const char* className;
        WNDPROC procedure;
    };
    for (const Row& row :
         {Row{"PlainThreadChild", PlainThreadChildProcedure}, Row{"SystemClosedThreadChild", DefMDIChildProcA}}) {
        auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
        Play({});
        const HWND client = MdiClientOf((*frame)->hwnd);
        const PlainChildOnItsThread plain{client, row.className, row.procedure};
        ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
        ASSERT_TRUE(IsWindow(plain.Hwnd()));

        // A frame that waits for a child in vain gives it up only at the bound against a hang, and says so.
        CaughtDiagnostics log{"plain_child_close.log"};
        frame.reset();
        EXPECT_EQ(log.Text().find("did not close with the APPLICATION"), std::string::npos)
            << row.className << ": the frame waited for the plain child";
        EXPECT_FALSE(IsWindow(plain.Hwnd())) << row.className;
        EXPECT_TRUE(PumpUntil([&] { return plain.Ended(); }));
    }
}

// A plain child whose procedure keeps its window when it is asked to close, on a thread that answers, will not go by
// itself: once it is the only child left, the frame goes on closing without it, at once and without a report of a
// wait that lasted; the window goes with the client, on its own thread.
TEST(MdiThreads, TheFrameGoesOnWithoutAPlainChildThatKeptItsWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    const PlainChildOnItsThread plain{client, "KeepingThreadChild", KeepsItsWindowProcedure, 3 * hangBound};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
    ASSERT_TRUE(IsWindow(plain.Hwnd()));

    CaughtDiagnostics log{"plain_child_kept.log"};
    frame.reset();
    const std::string text = log.Text();
    // The window goes once its thread takes the request that the client's destroying posted it.
    ASSERT_TRUE(PumpUntil([&] { return plain.Ended(); }, 4 * hangBound));
    EXPECT_FALSE(plain.GaveIn()) << "the window stayed, or the frame waited for it";
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_EQ(text.find("did not close with the APPLICATION"), std::string::npos)
        << "the frame waited for a window that will not go by itself: " << text;
}

} // namespace
