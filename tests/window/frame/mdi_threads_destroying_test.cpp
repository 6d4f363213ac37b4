// What the frame and its MDI windows do while another thread destroys a window.
#include "window/frame/mdi_threads_support.h"

#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "support/description/probe_control.h"
#include "support/call_hold.h"
#include "support/caught_diagnostics.h"
#include "support/dialog_driver.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/window/mdi_client.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "support/window/user_input.h"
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
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace decl;

int HorizontalRange(HWND window)
{
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    GetScrollInfo(window, SB_HORZ, &info);
    return info.nMax - info.nMin;
}

// The client's scroll bars are worked out from a list of its children. While another thread destroys a window, that
// window is out of the client's list but not yet freed, and on some window servers a list made then never ends and
// stops every thread of the process; so the scroll bars follow the children only once the window is gone.
TEST(MdiThreads, TheScrollBarsFollowTheChildrenOnceAWindowThatAnotherThreadDestroysIsGone)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const int before = HorizontalRange(client);
    RECT area;
    GetClientRect(client, &area);
    SetWindowPos(staying.Hwnd(), nullptr, area.right - 40, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageA(client, WM_HSCROLL, SB_ENDSCROLL, 0);
    // No event shows that the bars are not recomputed, so this is a pause; a busy machine can only make the check
    // weaker.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(HorizontalRange(client), before) << "recomputed while the window was half destroyed";

    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    EXPECT_TRUE(PumpUntil([&] { return HorizontalRange(client) > before; }, hangBound))
        << "not recomputed after it was gone: " << HorizontalRange(client) << ", " << before << " before";
}

// Where the window stands in its parent's client area.
POINT PlaceInParent(HWND window)
{
    RECT place;
    GetWindowRect(window, &place);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&place), 2);
    return {place.left, place.top};
}

// Tiling, cascading and arranging the icons list the client's children too. Asked for on the frame's thread while
// another thread destroys a window, they wait until it is gone, and are done when the call returns. Asked for from
// another thread, which may be the one that destroys a window (see
// TheFrameAnswersACascadeThatAThreadDestroyingAWindowSends), they are answered without waiting, tile and cascade as
// done, and done once no thread destroys a window. For the arrangement of the icons the window that stays is iconized
// and its icon moved off its place, which the arrangement gives it back.
TEST(MdiThreads, ATileOrCascadeAskedForWhileAnotherThreadDestroysAWindowIsDoneOnceItIsGone)
{
    struct Row {
        UINT asked;
        bool fromFrameThread;
    };
    const auto named = [](UINT asked) {
        return asked == WM_MDITILE ? "tile" : asked == WM_MDICASCADE ? "cascade" : "arrangement of the icons";
    };
    for (const Row row : {Row{WM_MDITILE, true}, Row{WM_MDICASCADE, true}, Row{WM_MDIICONARRANGE, true},
                          Row{WM_MDITILE, false}, Row{WM_MDICASCADE, false}, Row{WM_MDIICONARRANGE, false}}) {
        SCOPED_TRACE(std::string{named(row.asked)} +
                     (row.fromFrameThread ? " from the frame's thread" : " from another thread"));
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread staying{Window("Staying", At(60, 50, 120, 80), Resize)};
        MdiThread going{Window("Going", At(20, 20, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
        POINT expected{0, 0};
        if (row.asked == WM_MDIICONARRANGE) {
            ASSERT_TRUE(staying.RunAndWait([&] { Set(staying.Window(), Prop::Iconize, 1); }));
            ASSERT_TRUE(IsIconic(staying.Hwnd()));
            expected = PlaceInParent(staying.Hwnd());
            ASSERT_TRUE(staying.RunAndWait([window = staying.Hwnd(), expected] {
                SetWindowPos(window, nullptr, expected.x + 150, expected.y - 120, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }));
        }
        const POINT before = PlaceInParent(staying.Hwnd());
        ASSERT_TRUE(before.x != expected.x || before.y != expected.y);
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        if (row.fromFrameThread) {
            // The frame's thread answers another thread's message only in a wait, and the one wait of its tile or
            // cascade is the one for the turn: the holder lets go once the frame is seen waiting.
            std::atomic<bool> seenWaiting = false;
            std::thread letter{[client, &seenWaiting] {
                DWORD_PTR answer = 0;
                seenWaiting = SendMessageTimeoutA(client, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
                HeldInLastMessage::LetGo();
            }};
            SendMessageA(client, row.asked, 0, 0);
            const POINT placeOnReturn = PlaceInParent(staying.Hwnd());
            EXPECT_EQ(placeOnReturn.x, expected.x);
            EXPECT_EQ(placeOnReturn.y, expected.y);
            letter.join();
            EXPECT_TRUE(seenWaiting.load()) << "the frame did not wait for the turn";
        } else {
            std::atomic<bool> answered = false;
            LRESULT answer = 0;
            std::thread asker{[&] {
                answer = SendMessageA(client, row.asked, 0, 0);
                answered = true;
            }};
            EXPECT_TRUE(PumpUntil([&] { return answered.load(); }));
            asker.join();
            if (row.asked != WM_MDIICONARRANGE) {
                EXPECT_EQ(answer, TRUE) << "answered as failed";
            }
            // Nothing was listed while the window was being destroyed.
            const POINT placeOnAnswer = PlaceInParent(staying.Hwnd());
            EXPECT_EQ(placeOnAnswer.x, before.x);
            EXPECT_EQ(placeOnAnswer.y, before.y);
            // Let go only once answered, so that the answer is the one given while the window was being destroyed.
            HeldInLastMessage::LetGo();
            EXPECT_TRUE(PumpUntil([&] {
                const POINT place = PlaceInParent(staying.Hwnd());
                return place.x == expected.x && place.y == expected.y;
            }));
        }
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    }
}

// A plain child whose procedure cascades the other children as its window goes: its thread holds the turn to destroy
// windows then, and waits for the frame's answer. The limit only ends a wait that would otherwise hang.
std::atomic<bool> cascadeAnswered = false;

LRESULT CALLBACK CascadingAsItGoesProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_DESTROY) {
        DWORD_PTR answer = 0;
        cascadeAnswered =
            SendMessageTimeoutA(GetParent(window), WM_MDICASCADE, 0, 0, SMTO_NORMAL, hangBound, &answer) != 0;
    }
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The frame answers a message that lists the client's children, sent from a thread that destroys a window, without
// waiting for that thread's turn to destroy windows.
TEST(MdiThreads, TheFrameAnswersACascadeThatAThreadDestroyingAWindowSends)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    cascadeAnswered = false;
    const PlainChildOnItsThread plain{client, "CascadingThreadChild", CascadingAsItGoesProcedure};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));

    frame.reset();
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return plain.Ended(); }));
    EXPECT_TRUE(cascadeAnswered.load()) << "the frame waited for the turn of the thread that sent it";
}

// A plain child's procedure that answers the request to close only once it may, answering what other threads send
// meanwhile, and then leaves the close to the system, whose MDI client has the frame destroy the child by the child's
// own thread.
const HANDLE plainMayClose = CreateEventA(nullptr, TRUE, FALSE, nullptr);

LRESULT CALLBACK ClosingWhenAllowedProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_CLOSE)
        WaitServingSentMessages([] { return WaitForSingleObject(plainMayClose, 0) == WAIT_OBJECT_0; });
    return DefMDIChildProcA(window, id, wParam, lParam);
}

// The frame has a plain child of another thread destroyed by that thread, which, as every thread that destroys
// windows, waits while another thread destroys one. The frame asks both windows to close while none is destroyed, since
// it lists its children only then; the plain child answers once the other window is held in its last message.
TEST(MdiThreads, APlainChildThatTheFrameHasDestroyedWaitsWhileAnotherThreadDestroysAWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    ResetEvent(plainMayClose);
    // The windows open one after the other: the system can deadlock when two threads create MDI children of one
    // client at once, and what this test looks at begins only once both are open.
    const PlainChildOnItsThread plain{client, "WaitingThreadChild", ClosingWhenAllowedProcedure};
    ASSERT_TRUE(PumpUntil([&] { return plain.Hwnd() != nullptr; }));
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    const WaitsOnThread plainWaits{GetWindowThreadProcessId(plain.Hwnd(), nullptr)};
    ASSERT_TRUE(plainWaits.Diverted());

    std::atomic<bool> plainWhileHeld = false;
    std::thread letter{[&] {
        if (HeldInLastMessage::Reached(hangBound)) {
            SetEvent(plainMayClose);
            // Told by the frame to destroy the child, its thread begins to wait for the turn; one that destroys it
            // without the turn ends this wait too. The bound only ends a hang.
            Eventually([&] { return WaitsOnThread::Begun() > 0 || !IsWindow(plain.Hwnd()); });
            plainWhileHeld = IsWindow(plain.Hwnd()) != FALSE;
        }
        SetEvent(plainMayClose);
        HeldInLastMessage::LetGo();
    }};
    frame.reset();
    letter.join();
    EXPECT_TRUE(plainWhileHeld.load()) << "destroyed while another thread destroyed a window";
    EXPECT_FALSE(IsWindow(plain.Hwnd()));
    EXPECT_TRUE(PumpUntil([&] { return plain.Ended() && going.Ended(); }));
    EXPECT_FALSE(plain.GaveIn()) << "the frame did not have the plain child destroyed";
}

// Counts the lists of the MDI client's children that the library makes on any thread, while a window of another
// thread is held in its last message and after it has been let go: a step into the client's children or from one of
// them to its siblings, and a listing of all windows below the client or one of its ancestors.
class ClientListings {
public:
    explicit ClientListings(HWND client)
    {
        watched = client;
        held = true;
        whileHeld = 0;
        afterwards = 0;
        steps.emplace("user32.dll", "GetWindow", reinterpret_cast<void*>(&RecordedStep));
        listings.emplace("user32.dll", "EnumChildWindows", reinterpret_cast<void*>(&RecordedListing));
    }
    ClientListings(const ClientListings&) = delete;
    bool Diverted() const { return steps->Diverted() && listings->Diverted(); }

    static inline std::atomic<bool> held = true;
    static inline std::atomic<int> whileHeld = 0;
    static inline std::atomic<int> afterwards = 0;

private:
    static void Count() { ++(held ? whileHeld : afterwards); }
    static HWND WINAPI RecordedStep(HWND window, UINT step)
    {
        const bool intoChildren = step == GW_CHILD && window == watched;
        const bool sideways = step == GW_HWNDFIRST || step == GW_HWNDLAST || step == GW_HWNDNEXT || step == GW_HWNDPREV;
        const bool amongChildren = sideways && window && GetParent(window) == watched;
        if (intoChildren || amongChildren)
            Count();
        return GetWindow(window, step);
    }
    static BOOL WINAPI RecordedListing(HWND parent, WNDENUMPROC visit, LPARAM parameter)
    {
        if (parent == watched || IsChild(parent, watched))
            Count();
        return EnumChildWindows(parent, visit, parameter);
    }
    static inline HWND watched = nullptr;
    // Made last, once what the replacements read is set.
    std::optional<LibraryImportDiversion> steps;
    std::optional<LibraryImportDiversion> listings;
};

// The closing frame asks its children to close and waits until they have gone, looking at the client's children
// again and again; it lists them only while no other thread destroys a window (see the scroll bars above).
TEST(MdiThreads, TheClosingFrameListsItsChildrenOnlyWhileNoOtherThreadDestroysAWindow)
{
    auto frame = std::make_unique<Opened>(Application("Frame", At(0, 0, 500, 400)), Mor$paopen);
    Play({});
    const HWND client = MdiClientOf((*frame)->hwnd);
    MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && going.Settled(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const ClientListings listings{client};
    ASSERT_TRUE(listings.Diverted());
    const WaitsOnThread frameWaits{GetCurrentThreadId()};
    ASSERT_TRUE(frameWaits.Diverted());
    std::thread letter{[] {
        // The frame looks at its children before it waits for them to go. The bound only ends a hang.
        Eventually([] { return WaitsOnThread::Begun() > 0; });
        ClientListings::held = false;
        HeldInLastMessage::LetGo();
    }};
    frame.reset();
    letter.join();
    EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
    EXPECT_GT(ClientListings::afterwards.load(), 0);
    EXPECT_TRUE(PumpUntil([&] { return staying.Ended() && going.Ended(); }));
}

// A child's thread that maximizes it waits for the frame, which then cannot wait for the system's list of its children
// while another thread destroys a window; the active child, the one in front, is still told first.
TEST(MdiThreads, TheFrameTellsTheActiveChildOfAMaximizeFirstWhileAnotherThreadDestroysAWindow)
{
    const ReceivedOrder::Noting noting;
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    std::vector<std::unique_ptr<MdiThread>> children;
    for (int index = 0; index < 3; ++index) {
        children.push_back(std::make_unique<MdiThread>(
            Window("Child " + std::to_string(index), At(index * 20, index * 10, 120, 80), Max, Resize)));
        ASSERT_TRUE(PumpUntil([&] { return children.back()->Settled(); }));
    }
    MdiThread going{Window("Going", At(60, 30, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread& last = *children.back();
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(last.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == last.Hwnd(); }));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::Watch(window); }));

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    const ClientListings listings{client};
    ASSERT_TRUE(listings.Diverted());
    std::atomic<bool> maximized = false;
    bool maximizedWhileHeld = false;
    std::thread letter{[&] {
        // The frame does not wait for the thread that destroys a window, so the maximize ends while that window is
        // held. The bound only ends a hang.
        maximizedWhileHeld = Eventually([&] { return maximized.load(); });
        ClientListings::held = false;
        HeldInLastMessage::LetGo();
    }};
    EXPECT_TRUE(last.RunAndWait([&] {
        Set(last.Window(), Prop::Maximize, 1);
        maximized = true;
    }));
    letter.join();
    EXPECT_TRUE(maximizedWhileHeld) << "the maximize waited for the thread that destroys a window";
    EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
    EXPECT_TRUE(IsZoomed(last.Hwnd()));
    const std::vector<HWND> told = ReceivedOrder::Take(QUERY_MDIPREMAX);
    ASSERT_EQ(told.size(), children.size());
    EXPECT_EQ(told.front(), last.Hwnd());
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    for (const auto& child : children)
        ASSERT_TRUE(child->RunAndWait([window = child->Hwnd()] { ReceivedOrder::LetGo(window); }));
}

// The frame that its own thread resizes while another thread destroys a window grows its maximized windows at once,
// without waiting for that thread: the system's list, which gives their order, cannot be read then, and the active one
// comes first anyway.
TEST(MdiThreads, AFrameResizedWhileAnotherThreadDestroysAWindowGrowsItsWindowsAtOnce)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400), Resize), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread child{Window("Child", At(0, 0, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    MdiThread going{Window("Going", At(60, 30, 120, 80), Max, Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child.Hwnd()), 0);
    ASSERT_TRUE(PumpUntil([&] { return ActiveChild(client) == child.Hwnd(); }));
    ASSERT_TRUE(child.RunAndWait([&child] { Set(child.Window(), Prop::Maximize, 1); }));
    ASSERT_TRUE(PumpUntil([&] { return IsZoomed(child.Hwnd()); }));
    RECT before{};
    GetClientRect(child.Hwnd(), &before);

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    // The held thread is let go once the frame has grown. A frame that waits for it grows only once the bound against
    // a hang has let it go.
    const Owned<HANDLE> grown{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> letGo = false;
    std::thread letter{[&] {
        WaitForSingleObject(grown.get(), hangBound);
        letGo = true;
        HeldInLastMessage::LetGo();
    }};
    RECT frameArea{};
    GetWindowRect(frame->hwnd, &frameArea);
    SetWindowPos(frame->hwnd, nullptr, 0, 0, frameArea.right - frameArea.left + 60,
                 frameArea.bottom - frameArea.top + 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const bool grewWhileHeld = !letGo;
    SetEvent(grown.get());
    letter.join();
    EXPECT_TRUE(grewWhileHeld) << "the frame waited for the thread that destroyed a window";
    EXPECT_TRUE(PumpUntil([&] {
        RECT after{};
        GetClientRect(child.Hwnd(), &after);
        return IsZoomed(child.Hwnd()) && after.right == before.right + 60 && after.bottom == before.bottom + 40;
    })) << "the maximized window did not grow with the frame";
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
}

// Counts the palette changes that a window of another thread is told of.
class PaletteChangesTold {
public:
    // Runs on the window's own thread.
    static void Watch(HWND window)
    {
        told = 0;
        previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PaletteChangesTold::Procedure)));
    }
    static inline std::atomic<int> told = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_PALETTECHANGED)
            ++told;
        return CallWindowProcA(previous, window, id, wParam, lParam);
    }
    static inline WNDPROC previous = nullptr;
};

// What the frame does when a child moves, when the active child is hidden, or when the palette changes rests on a
// list of the client's children: the area that the children cover, for the scroll bars; the child that takes the
// activation; the children to tell. While another thread destroys a window the frame makes no such list; it does the
// work once that window is gone.
TEST(MdiThreads, TheFrameFollowsItsChildrenOnceAWindowThatAnotherThreadDestroysIsGone)
{
    struct Case {
        const char* name;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> change;
        std::function<bool(HWND client, HWND other)> followed;
    };
    const Case cases[] = {
        {"moved out of sight",
         [](MdiThread& staying, MdiThread&, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             SetWindowPos(staying.Hwnd(), nullptr, area.right + 40, 0, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         [](HWND client, HWND) { return (GetWindowLongA(client, GWL_STYLE) & WS_HSCROLL) != 0; }},
        {"active one hidden",
         [](MdiThread& staying, MdiThread&, HWND) {
             EXPECT_TRUE(staying.RunAndWait([window = staying.Hwnd()] { ShowWindow(window, SW_HIDE); }));
         },
         [](HWND client, HWND other) { return ActiveChild(client) == other; }},
        {"palette changed",
         [](MdiThread&, MdiThread& other, HWND client) {
             EXPECT_TRUE(other.RunAndWait([window = other.Hwnd()] { PaletteChangesTold::Watch(window); }));
             SendMessageA(GetParent(client), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(GetDesktopWindow()), 0);
         },
         [](HWND, HWND) { return PaletteChangesTold::told.load() > 0; }},
    };
    for (const Case& row : cases) {
        const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
        Play({});
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(20, 20, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize)};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        const ClientListings listings{client};
        ASSERT_TRUE(listings.Diverted());
        row.change(staying, other, client);
        // No event shows that the children are not listed, so this is a pause; a busy machine can only make the check
        // weaker.
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(ClientListings::whileHeld.load(), 0)
            << row.name << ": listed while another thread destroyed a window";

        ClientListings::held = false;
        HeldInLastMessage::LetGo();
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); })) << row.name;
        EXPECT_TRUE(PumpUntil([&] { return row.followed(client, other.Hwnd()); }, hangBound))
            << row.name << ": not followed";
    }
}

// What the frame and its children do to one another rests on who the other children are: maximizing one maximizes the
// others, restoring it restores them, a frame that grows while they are maximized grows them, a scroll repaints those
// that it brings into view, a child that lets the activation go hands it to the one below, GRAY reaches the controls of
// the children, the frame's tab stops are looked for among its client's children, and a drag from a child looks for
// the window under the cursor among the frame's. None of that lists the client's children while another thread
// destroys a window. The frame's maximizing, restoring and growing of its children go on at once even so, since the
// destroying thread may be waiting for the frame's; the rest is done, and done in full, once that window is gone. So is
// what a thread is asked to do while it answers another thread's message, when it cannot wait for the destroying to
// end: the frame, covered by another window, is brought to the front, a child lets the activation go, GRAY reaches
// the children's controls, and the palette that the frame realises takes the colours of its children's controls.
// The change may wait for that, so the held window is let go from a thread of its own.
TEST(MdiThreads, TheFrameAndItsChildrenListNoChildrenWhileAnotherThreadDestroysAWindow)
{
    constexpr DWORD heldFor = 500;
    const auto width = [](HWND window) {
        RECT place;
        GetWindowRect(window, &place);
        return static_cast<int>(place.right - place.left);
    };
    const auto top = [](HWND window, HWND client) {
        RECT place;
        GetWindowRect(window, &place);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&place), 2);
        return static_cast<int>(place.top);
    };
    const auto clientWidth = [](HWND client) {
        RECT area;
        GetClientRect(client, &area);
        return static_cast<int>(area.right);
    };
    struct Case {
        const char* name;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> prepare;
        std::function<void(MdiThread& staying, MdiThread& other, HWND client)> change;
        std::function<bool(MdiThread& staying, MdiThread& other, HWND client)> followed;
    };
    const auto maximize = [](MdiThread& staying, MdiThread& other, HWND client) {
        SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
        ASSERT_TRUE(PumpUntil([&] {
            RECT area;
            RECT place;
            GetClientRect(client, &area);
            GetWindowRect(other.Hwnd(), &place);
            return IsZoomed(staying.Hwnd()) && place.right - place.left >= area.right;
        }));
    };
    int lowerStart = 0;
    int clientBefore = 0;
    reportscreen* frameObject = nullptr;
    std::string firstTabStop;
    static const auto probeOf = [](MdiThread& child) -> ProbeControl& {
        return dynamic_cast<ProbeControl&>(*GetControlByEquate(child.Window(), 1));
    };
    HWND cover = nullptr;
    bool answering = false;
    constexpr COLORREF boxColour = RGB(0x21, 0x43, 0x65);
    const auto paletteColour = [](const MdiThread& child) {
        PALETTEENTRY entry{};
        const HPALETTE handle = child.Window()->palette->Handle();
        constexpr UINT defaultEntries = 20;
        return handle && GetPaletteEntries(handle, defaultEntries, 1, &entry) == 1
                   ? RGB(entry.peRed, entry.peGreen, entry.peBlue)
                   : CLR_INVALID;
    };
    // A frame that grows does so too: AFrameResizedWhileAnotherThreadDestroysAWindowGrowsItsWindowsAtOnce.
    constexpr std::string_view doneAtOnce[] = {"maximized", "restored"};
    // Changes that wait for the destroying to end, each arming the watch on the thread that waits.
    constexpr std::string_view waitingForTheTurn[] = {"activation let go", "frame grayed",
                                                      "frame asked for its first tab stop"};
    const WaitWatch* turnWait = nullptr;
    const Case cases[] = {
        {"maximized", [](MdiThread&, MdiThread&, HWND) {}, maximize,
         [&](MdiThread&, MdiThread& other, HWND client) { return width(other.Hwnd()) >= clientWidth(client); }},
        {"restored", maximize,
         [](MdiThread& staying, MdiThread&, HWND client) {
             SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(staying.Hwnd()), 0);
         },
         [&](MdiThread& staying, MdiThread& other, HWND client) {
             return !IsZoomed(staying.Hwnd()) && width(other.Hwnd()) < clientWidth(client);
         }},
        {"frame grown while maximized", maximize,
         [&](MdiThread&, MdiThread&, HWND client) {
             clientBefore = clientWidth(client);
             RECT place;
             GetWindowRect(GetParent(client), &place);
             SetWindowPos(GetParent(client), nullptr, 0, 0, place.right - place.left + 120,
                          place.bottom - place.top + 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
         },
         [&](MdiThread& staying, MdiThread& other, HWND client) {
             return clientWidth(client) > clientBefore && width(other.Hwnd()) >= clientWidth(client) &&
                    width(staying.Hwnd()) >= clientWidth(client);
         }},
        {"scrolled by the wheel",
         [&](MdiThread&, MdiThread& other, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             SetWindowPos(other.Hwnd(), nullptr, 10, area.bottom + 150, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             ASSERT_TRUE(PumpUntil([&] { return (GetWindowLongA(client, GWL_STYLE) & WS_VSCROLL) != 0; }));
             lowerStart = top(other.Hwnd(), client);
         },
         [&](MdiThread&, MdiThread& other, HWND client) {
             RECT area;
             GetClientRect(client, &area);
             user::Wheel(user::PointIn(client, area.right - 20, area.bottom / 2), -1);
             // The scroll is made at once; the repaint of what it brings into view is put off.
             ASSERT_TRUE(PumpUntil([&] { return top(other.Hwnd(), client) < lowerStart; }));
         },
         [&](MdiThread&, MdiThread& other, HWND client) { return top(other.Hwnd(), client) < lowerStart; }},
        {"activation let go", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread& staying, MdiThread&, HWND) {
             staying.RunOnThread([&staying, &turnWait] {
                 turnWait->Arm();
                 Set(staying.Window(), Prop::Active, 0);
             });
         },
         [](MdiThread&, MdiThread& other, HWND client) { return ActiveChild(client) == other.Hwnd(); }},
        {"frame grayed", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) {
             turnWait->Arm();
             Set(frameObject, Prop::Gray, 1);
         },
         [](MdiThread& staying, MdiThread&, HWND) { return probeOf(staying).HasMode(Mode::Look3D); }},
        {"frame asked for its first tab stop", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) {
             turnWait->Arm();
             firstTabStop = Get(frameObject, Prop::NextTabStop);
         },
         // The MDI windows in its client are none of its controls.
         [&](MdiThread&, MdiThread&, HWND) { return firstTabStop == "0"; }},
        {"dragged over the frame",
         [](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait([&staying] { probeOf(staying).dragIds.SetId(-1, "~ORDERS"); }));
         },
         [](MdiThread& staying, MdiThread&, HWND client) {
             const POINT from = user::CentreOf(probeOf(staying).hwnd);
             RECT area;
             GetClientRect(client, &area);
             const POINT to = user::PointIn(client, area.right - 20, area.bottom / 2);
             // The child's thread asks the frame's, this one, about the click, so this one answers between the steps.
             user::MoveTo(from);
             user::ButtonDown();
             ASSERT_TRUE(PumpUntil([&] { return GetCapture() == probeOf(staying).hwnd; }, hangBound));
             for (int step = 1; step <= 8; ++step) {
                 user::MoveTo({from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8});
                 PumpUntil([] { return false; }, 10);
             }
             user::ButtonUp();
         },
         // Its thread has ended the drag.
         [](MdiThread& staying, MdiThread&, HWND) { return staying.RunAndWait([] {}) && GetCapture() == nullptr; }},
        {"covered frame activated while answering",
         [&](MdiThread&, MdiThread&, HWND) {
             RECT place;
             GetWindowRect(frameObject->hwnd, &place);
             cover = CreateWindowExA(0, "Static", "", WS_POPUP, place.left + 50, place.top + 50, 100, 100, nullptr,
                                     nullptr, nullptr, nullptr);
             SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
             // Only the foreground window is asked about the windows above it.
             ASSERT_EQ(GetForegroundWindow(), frameObject->hwnd);
             ASSERT_TRUE(IsAbove(cover, frameObject->hwnd));
         },
         [&](MdiThread&, MdiThread&, HWND) {
             answering = RunWhileAnswering([&] { Set(frameObject, Prop::Active, 1); });
         },
         [&](MdiThread&, MdiThread&, HWND) { return answering && IsAbove(frameObject->hwnd, cover); }},
        {"activation let go while answering", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait(
                 [&] { answering = RunWhileAnswering([&staying] { Set(staying.Window(), Prop::Active, 0); }); }));
         },
         [&](MdiThread&, MdiThread& other, HWND client) { return answering && ActiveChild(client) == other.Hwnd(); }},
        // Of what was put off, the request made last is done: the frame lets the activation go to the window below it.
        {"frame's activation let go, taken and let go again while answering",
         [&](MdiThread&, MdiThread&, HWND) {
             cover = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                     nullptr);
         },
         [&](MdiThread&, MdiThread&, HWND) {
             SetWindowPos(cover, frameObject->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
             ASSERT_EQ(GetForegroundWindow(), frameObject->hwnd);
             ASSERT_TRUE(IsAbove(frameObject->hwnd, cover));
             answering = RunWhileAnswering([&] {
                 for (const int active : {0, 1, 0})
                     Set(frameObject, Prop::Active, active);
             });
         },
         [&](MdiThread&, MdiThread&, HWND) { return answering && IsAbove(cover, frameObject->hwnd); }},
        {"frame grayed while answering", [](MdiThread&, MdiThread&, HWND) {},
         [&](MdiThread&, MdiThread&, HWND) { answering = RunWhileAnswering([&] { Set(frameObject, Prop::Gray, 1); }); },
         [&](MdiThread& staying, MdiThread&, HWND) { return answering && probeOf(staying).HasMode(Mode::Look3D); }},
        // The frame realises the palette of its active window.
        {"frame's palette realised while answering",
         [](MdiThread& staying, MdiThread&, HWND) {
             ASSERT_TRUE(staying.RunAndWait(
                 [&staying] { staying.Window()->palette = std::make_unique<WindowPalette>(10, 236); }));
         },
         [&](MdiThread&, MdiThread&, HWND) {
             answering = RunWhileAnswering([&] { SendMessageA(frameObject->hwnd, WM_QUERYNEWPALETTE, 0, 0); });
         },
         [&](MdiThread& staying, MdiThread&, HWND) { return answering && paletteColour(staying) == boxColour; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400), HScroll, VScroll), Mor$paopen};
        Play({});
        frameObject = frame.get();
        const HWND client = MdiClientOf(frame->hwnd);
        MdiThread other{Window("Other", At(20, 20, 120, 80), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return other.Settled(); }));
        MdiThread going{Window("Going", At(40, 40, 120, 80), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        MdiThread staying{Window("Staying", At(0, 0, 120, 80), Resize, Max, Probe(Feq(1), At(10, 10, 60, 24)),
                                 Box(Feq(2), At(80, 10, 20, 20), Color(boxColour)))};
        ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
        const struct Uncover {
            HWND& window;
            ~Uncover()
            {
                if (window)
                    DestroyWindow(std::exchange(window, nullptr));
            }
        } uncover{cover};
        answering = false;
        row.prepare(staying, other, client);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        const ClientListings listings{client};
        ASSERT_TRUE(listings.Diverted());
        // A change that must go on at once is let go only once it is done: one that waits for the destroying goes on
        // only once the bound against a hang has let it go. One that waits for the turn is let go once its thread is
        // seen waiting. What is put off cannot show that it is not done meanwhile: the rest are let go after a pause
        // in which nothing may list the children, begun once the change has returned, having made what it makes at
        // once. A busy machine can only make that check weaker.
        const std::string_view name{row.name};
        const bool atOnce = std::ranges::find(doneAtOnce, name) != std::end(doneAtOnce);
        const bool waits = std::ranges::find(waitingForTheTurn, name) != std::end(waitingForTheTurn);
        const WaitWatch watch;
        ASSERT_TRUE(watch.Diverted());
        turnWait = &watch;
        const Owned<HANDLE> changed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> letGo = false;
        // A change that waited for the destroying lets this thread go on only at the bound against a hang.
        bool changeHung = false;
        std::thread letter{[&] {
            // The bounds only end a hang.
            if (waits) {
                Eventually([&] { return watch.Waited(); });
            } else {
                changeHung = WaitForSingleObject(changed.get(), hangBound) != WAIT_OBJECT_0;
                if (!atOnce)
                    Sleep(heldFor);
            }
            ClientListings::held = false;
            HeldInLastMessage::LetGo();
            letGo = true;
        }};
        row.change(staying, other, client);
        // The destroying thread may itself wait for the frame's thread, so the frame's own maximizing and restoring of
        // its children go on at once, with no list of the client's children.
        const bool doneWhileHeld = !letGo.load();
        SetEvent(changed.get());
        PumpUntil([&] { return letGo.load(); });
        letter.join();
        if (atOnce) {
            EXPECT_TRUE(doneWhileHeld) << "waited for another thread's destroying of a window";
        }
        EXPECT_FALSE(changeHung) << "the change waited for another thread's destroying of a window";
        EXPECT_EQ(ClientListings::whileHeld.load(), 0) << "listed while another thread destroyed a window";
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
        EXPECT_TRUE(PumpUntil([&] { return row.followed(staying, other, client); }, hangBound)) << "not followed";
    }
}

// A thread that scrolls a window of another while it answers a message could not list the window's controls while a
// third thread destroys a window. The scroll, or the layout of the area that the controls cover, is made by the
// window's own thread, which lists its own controls whatever other threads destroy: they follow at once, and the
// program sees each control where it put it.
TEST(MdiThreads, ControlsFollowAScrollOrLayoutThatAnotherThreadAsksForWhileAThirdOneDestroysAWindow)
{
    static constexpr int origin = 50;
    struct Case {
        const char* name;
        std::function<void(screen& window)> change;
        // PROP:YPos of the scrolling control, once the change is made.
        const char* place;
        std::function<bool(screen& window)> followed;
    };
    const auto topOf = [](screen& window, int equate) {
        const HWND control = GetControlByEquate(&window, equate)->hwnd;
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window.clientHwnd, reinterpret_cast<POINT*>(&place), 2);
        return static_cast<int>(place.top);
    };
    const Case cases[] = {
        {"scrolled",
         [](screen& window) {
             Set(&window, Prop::YOrigin, origin);
             EXPECT_EQ(window.scroller->ScrollOriginY(), origin) << "the scroll did not stand at once";
         },
         "200",
         // The control that does not scroll stays.
         [&](screen& window) { return topOf(window, 1) == 200 - origin && topOf(window, 2) == 10; }},
        {"scrolling control moved down",
         [](screen& window) {
             Set({1, &window}, Prop::Ypos, 300);
         },
         "300", [](screen& window) { return window.scroller->usedArea.bottom == 310; }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
        Play({});
        // The control that does not scroll comes first and takes the focus, which would bring the other into view.
        MdiThread scrolled{Window(Pixels, "Scrolled", At(0, 0, 160, 100), VScroll, Probe(Feq(2), At(60, 10, 20, 10)),
                                  Probe(Feq(1), At(10, 200, 20, 10), Scroll))};
        ASSERT_TRUE(PumpUntil([&] { return scrolled.Settled(); }));
        screen& window = *scrolled.Window();
        ASSERT_EQ(topOf(window, 1), 200);
        MdiThread going{Window("Going", At(40, 40, 120, 80))};
        ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
        ASSERT_TRUE(going.RunAndWait([hwnd = going.Hwnd()] { HeldInLastMessage::Watch(hwnd); }));
        going.Finish();
        ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

        ASSERT_TRUE(RunWhileAnswering([&] { row.change(window); }));
        EXPECT_TRUE(row.followed(window)) << "the controls waited for the window that another thread destroys";
        EXPECT_EQ(Get({1, &window}, Prop::Ypos), row.place);

        HeldInLastMessage::LetGo();
        EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
        EXPECT_TRUE(row.followed(window)) << "the controls moved again once the window had gone";
        EXPECT_EQ(Get({1, &window}, Prop::Ypos), row.place);
    }
}

// A hit test that another thread asks of a window while a window of a third thread is being destroyed sees the
// windows in front of it as at any other time: a point that one of them covers is nowhere in the window.
TEST(MdiThreads, AHitTestAskedWhileAnotherThreadDestroysAWindowSeesTheWindowsInFront)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const HWND client = MdiClientOf(frame->hwnd);
    MdiThread going{Window("Going", At(200, 150, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread plain{Window("Plain", At(300, 250, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    MdiThread staying{Window("Staying", At(0, 0, 200, 120), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return staying.Settled() && ActiveChild(client) == staying.Hwnd(); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    const auto hitFromAnotherThread = [](HWND window, POINT point) {
        std::atomic<LRESULT> hit = -1;
        std::thread asking{[&] { hit = SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)); }};
        PumpUntil([&] { return hit.load() != -1; });
        asking.join();
        return hit.load();
    };
    for (const auto& [name, window] : {std::pair{"MDI window", staying.Hwnd()}, {"plain window", plain.Hwnd()}}) {
        RECT place;
        GetWindowRect(window, &place);
        const POINT covered{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        const POINT clear{place.left + 20, place.bottom - 10};
        const HWND cover = CreateWindowExA(WS_EX_TOPMOST, "Static", "", WS_POPUP, covered.x - 10, covered.y - 10, 20,
                                           20, nullptr, nullptr, nullptr, nullptr);
        SetWindowPos(cover, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        EXPECT_EQ(hitFromAnotherThread(window, covered), HTNOWHERE) << name;
        EXPECT_NE(hitFromAnotherThread(window, clear), HTNOWHERE) << name;
        DestroyWindow(cover);
    }
    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
}

// Counts the hit tests that a window's procedure is given, and how deep they nest.
class HitTests : public StaticWatch<HitTests> {
public:
    static inline std::atomic<int> count = 0;
    static inline std::atomic<int> deepest = 0;

private:
    friend StaticWatch;
    static LRESULT Watched(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != WM_NCHITTEST)
            return Previous(window, id, wParam, lParam);
        ++count;
        deepest = std::max(deepest.load(), ++depth);
        const LRESULT result = Previous(window, id, wParam, lParam);
        --depth;
        return result;
    }
    static inline int depth = 0;
};

// A window's hit test while another thread destroys a window answers what other threads send to its thread, and takes
// up no mouse message: one still queued would be hit-tested again inside it, and each further one a level deeper,
// until the system stopped calling the thread's window procedures and answered every message sent to the thread with 0.
TEST(MdiThreads, AWindowHitTestedWhileAnotherThreadDestroysAWindowAnswersWhatItIsSent)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread going{Window("Going", At(40, 40, 120, 80), Resize)};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));
    MdiThread plain{Window("Plain", At(200, 150, 200, 150)), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return plain.Settled(); }));
    ASSERT_TRUE(plain.RunAndWait([window = plain.Hwnd()] { HitTests::Watch(window); }));
    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));

    // Over the caption, which the window itself hit-tests.
    RECT outer;
    GetWindowRect(plain.Hwnd(), &outer);
    for (int step = 0; step < 100; ++step) {
        user::MoveTo({outer.left + 40 + step % 20, outer.top + 10});
        PumpUntil([] { return false; }, 5);
    }
    // The window's thread hit-tests the moves only as it takes them up, which a busy machine may put off past the moves
    // and past the other window's end: the test waits for its first hit test, while the other thread still destroys,
    // with a bound of 30 s against a hang.
    const bool reached = PumpUntil([] { return HitTests::count.load() > 0; }, hangBound);
    DWORD_PTR length = 0;
    const bool answered = SendMessageTimeoutA(plain.Hwnd(), WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, hangBound, &length);
    HeldInLastMessage::LetGo();
    EXPECT_TRUE(PumpUntil([&] { return going.Ended(); }));
    ASSERT_TRUE(reached) << "the mouse never reached the window";
    EXPECT_TRUE(answered);
    EXPECT_EQ(length, std::strlen("Plain"));
    EXPECT_EQ(HitTests::deepest.load(), 1) << "hit-tested again inside its own hit test";
    EXPECT_TRUE(plain.RunAndWait([] {}));
}

// Windows of two threads hold a field's action back while a third thread destroys a window (a focus move as each
// gains the focus, a press): each is told once the destroy is over, and its held field becomes the one with the focus.
TEST(MdiThreads, EveryWindowThatHeldAnActionBackWhileAWindowWasDestroyedIsToldWhenTheDestroyIsOver)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    const auto fields = [](const char* title, int x) {
        return Window(title, At(x, 200, 120, 90), Probe(Feq(1), At(10, 10, 60, 24)), Probe(Feq(2), At(10, 40, 60, 24)));
    };
    MdiThread first{fields("First", 0), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled(); }));
    MdiThread second{fields("Second", 200), {}, Mor$pwopen};
    ASSERT_TRUE(PumpUntil([&] { return second.Settled(); }));
    MdiThread going{Window("Going", At(40, 40, 120, 80))};
    ASSERT_TRUE(PumpUntil([&] { return going.Settled(); }));

    ASSERT_TRUE(going.RunAndWait([window = going.Hwnd()] { HeldInLastMessage::Watch(window); }));
    going.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    const struct LetGoing {
        ~LetGoing() { HeldInLastMessage::LetGo(); }
    } letGoing;
    const std::pair<const char*, MdiThread*> holders[] = {{"first", &first}, {"second", &second}};
    // Each holds back an action of its second field, as a focus move or a press does, with its first field focused.
    for (const auto& [name, holding] : holders) {
        std::atomic<bool> heldBack = false;
        ASSERT_TRUE(holding->RunAndWait([&, window = holding->Window()] {
            window->focusedField = GetControlByEquate(window, 1);
            heldBack = !window->MayActNow(GetControlByEquate(window, 2));
        }));
        ASSERT_TRUE(heldBack) << name << ": its action was not held back";
    }
    HeldInLastMessage::LetGo();
    ASSERT_TRUE(PumpUntil([&] { return going.Ended(); }));

    for (const auto& [name, held] : holders) {
        std::atomic<bool> told = false;
        EXPECT_TRUE(PumpUntil([&] {
            held->RunAndWait([&, window = held->Window()] {
                told = !window->hotControl && window->focusedField == GetControlByEquate(window, 2);
            });
            return told.load();
        })) << name
            << " was not told that the destroy was over";
    }
    first.Finish();
    second.Finish();
    EXPECT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

} // namespace
