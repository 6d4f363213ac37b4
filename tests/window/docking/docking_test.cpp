#include "window/docking/docking_support.h"

#include "foundation/system/system_settings.h"
#include "support/call_hold.h"
#include "support/import_diversion.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"
#include "support/window/screen_rect.h"
#include "window/attachments/window_toolbar.h"

#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>
#include <morvane/resources.h>
#include <morvane/screen.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace decl;

constexpr UINT topBar = 0xE81B, leftBar = 0xE81C, rightBar = 0xE81D, bottomBar = 0xE81E, floatBar = 0xE81F;

RECT ClientOnScreen(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

// The frame's thread sends the thread of a docked window's bar a move of the bar, a new parent, or its showing or
// hiding.
bool MovesABar(HWND, UINT message, WPARAM, LPARAM)
{
    return message == BarPlaceMessage();
}

// The dock bar, or floating frame's dock bar, that holds the window now.
UINT HolderId(const ToolThread& tool)
{
    return static_cast<UINT>(GetDlgCtrlID(GetParent(tool.Client())));
}

// Raises the flag on the window's thread, between its events, once the window floats and the mouse is free there: the
// drag is then over on that thread.
void FlagTheEndOfTheDrag(ToolThread& tool, std::shared_ptr<std::atomic<bool>> over)
{
    tool.Queue([&tool, over] {
        if (HolderId(tool) == floatBar && !GetCapture())
            *over = true;
        else
            FlagTheEndOfTheDrag(tool, over);
    });
}

// A docked window's position, read on its own thread.
struct PlaceRead {
    std::array<int, 4> place{};
    std::atomic<bool> done = false;
};

// Reads the window's position on its thread once its drag is over there, and so its drop answered, then runs `then`.
// The window's loop runs its steps from a timer, which the drag's own loop dispatches too: a step taken during the
// drag only asks again.
void ReadThePlaceAfterTheDrag(ToolThread& tool, std::shared_ptr<PlaceRead> read, std::function<void()> then)
{
    tool.Queue([&tool, read, then] {
        if (GetCapture() == tool.Client())
            return ReadThePlaceAfterTheDrag(tool, read, then);
        Mor$GETPOSITIONw(tool.Window(), &read->place[0], &read->place[1], &read->place[2], &read->place[3]);
        read->done = true;
        then();
    });
}

bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == upper)
            return true;
        if (window == lower)
            return false;
    }
    return false;
}

COLORREF PixelAt(POINT point)
{
    const HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

int PixelsUnlike(const RECT& area, COLORREF colour)
{
    const HDC screen = GetDC(nullptr);
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += GetPixel(screen, x, y) != colour;
    ReleaseDC(nullptr, screen);
    return count;
}

// Answers only what other threads send to this thread, as a thread does while it waits for another: what is queued
// for it, the display's own events among them, waits meanwhile. The other window's thread answers at once.
bool AnswerOnlySentMessagesUntil(HWND other, const std::function<bool()>& condition)
{
    for (const DWORD start = GetTickCount(); !condition();) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(other, WM_NULL, 0, 0, SMTO_NORMAL, 50, &answer);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        if (GetTickCount() - start > hangBound)
            return false;
    }
    return true;
}

// Dispatches the messages posted to this thread, and nothing that the display reports.
void DispatchOnlyPostedMessages()
{
    MSG message;
    while (HIWORD(GetQueueStatus(QS_POSTMESSAGE)) & QS_POSTMESSAGE &&
           PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
        DispatchMessageA(&message);
}

// Dispatches what this thread has been posted, but for the dock requests, which stay queued.
void DispatchAllButDockRequests()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, QUERY_DOCKQUERY - 1, PM_REMOVE) ||
           PeekMessageA(&message, nullptr, QUERY_DOCKQUERY + 1, 0xFFFFFFFF, PM_REMOVE))
        DispatchMessageA(&message);
}

// A procedure of the program's own in front of the library's (PROP:WNDProc) that, as its window is destroyed, keeps its
// thread there, holding the turn to destroy windows and answering what other threads send it, until it is let go.
struct HoldingTheTurnAsItIsDestroyed {
    static inline std::atomic<WNDPROC> original = nullptr;
    static inline std::atomic<bool> holding = false;
    static inline std::atomic<bool> letGo = false;
    static inline std::atomic<bool> heldTooLong = false;
    static inline std::atomic<bool> closed = false;

    // Opens the window on the thread and closes it there; `holding` tells when its thread holds the turn. The window's
    // description is the step's as well, for a caller that leaves before the step has run.
    static void Begin(ToolThread& thread, std::shared_ptr<const Description> window)
    {
        holding = false;
        letGo = false;
        heldTooLong = false;
        closed = false;
        thread.Queue([window] {
            reportscreen* const opened = window->Declare(Mor$pwopen);
            Mor$OPENwindow(opened);
            original = reinterpret_cast<WNDPROC>(GetWindowLongA(opened->hwnd, GWL_WNDPROC));
            Set(opened, Prop::WNDProc, reinterpret_cast<long>(&Procedure));
            Mor$CLOSEwindow(opened);
            Mor$freewindow(opened);
            closed = true;
        });
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_DESTROY) {
            holding = true;
            const DWORD start = GetTickCount();
            while (!letGo.load()) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
                MSG sent;
                PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                if (GetTickCount() - start > hangBound) {
                    heldTooLong = true;
                    break;
                }
            }
            holding = false;
        }
        return CallWindowProcA(original.load(), window, id, wParam, lParam);
    }
};

// Counts the times that a window of this thread is told that it lost the activation, for as long as it is kept.
class Deactivations {
public:
    explicit Deactivations(HWND window)
    {
        watched = window;
        times = 0;
        hook = SetWindowsHookExA(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId());
    }
    ~Deactivations() { UnhookWindowsHookEx(hook); }
    Deactivations(const Deactivations&) = delete;
    int Times() const { return times; }

private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto& sent = *reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent.hwnd == watched && sent.message == WM_ACTIVATE &&
            LOWORD(sent.wParam) == WA_INACTIVE)
            ++times;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND watched = nullptr;
    static inline int times = 0;
    HHOOK hook;
};

int Count(const Events& events, EventCode code)
{
    return static_cast<int>(std::ranges::count(events, code, &SeenEvent::code));
}

// The window stands in the holder as its opening leaves it: shown, which its thread does when its loop first runs,
// with the events of its opening taken by that loop, and with the frame laid out round it. The places that the tests
// drag from and the events they compare with are read only then.
bool IsPlaced(const ToolThread& tool, UINT holder, HWND frame)
{
    if (!tool.Opened() || HolderId(tool) != holder || !IsWindowVisible(tool.Client()))
        return false;
    if (holder == floatBar)
        return Count(tool.Seen(), Event::UnDocked) > 0 && IsWindowVisible(tool.Hwnd());
    const RECT dockBar = ScreenRect(GetParent(tool.Client()));
    const RECT mdi = ScreenRect(MdiClientOf(frame));
    if (Count(tool.Seen(), Event::Docked) == 0 || !PtInRect(&dockBar, CentreOf(ScreenRect(tool.Client()))))
        return false;
    switch (holder) {
    case topBar: return mdi.top == dockBar.bottom;
    case bottomBar: return mdi.bottom == dockBar.top;
    case leftBar: return mdi.left == dockBar.right;
    default: return mdi.right == dockBar.left;
    }
}

class DockingTest : public ::testing::Test {
public:
    // Presses the button on the window and drags it in two moves, holding the button.
    void PressAndDrag(const ToolThread& tool, POINT from, POINT to)
    {
        Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
              Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
              [&] {
                  user::MoveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
              },
              [&] { user::MoveTo(to); }});
    }

    // Presses the button on the window, drags it in two moves and lets it go.
    void Drag(const ToolThread& tool, POINT from, POINT to)
    {
        Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
              Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
              [&] {
                  user::MoveTo({(from.x + to.x) / 2, (from.y + to.y) / 2});
              },
              [&] { user::MoveTo(to); }, [&] { user::ButtonUp(to); },
              Until([&] { return !CaptureOnThreadOf(tool.Client()); })});
    }

protected:
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};

    void SetUp() override { Play({}); }

    // Lets the frame's loop run until the condition holds.
    bool Wait(std::function<bool()> condition)
    {
        bool met = false;
        Play({Until([&] { return met = condition(); })});
        return met;
    }

    bool WaitUntilPlaced(const ToolThread& tool, UINT holder)
    {
        return Wait([&] { return IsPlaced(tool, holder, frame->hwnd); });
    }

    // Two windows docked on the top edge by the property, each in a row of its own.
    bool WaitUntilInTwoRowsOnTop(const ToolThread& first, const ToolThread& second)
    {
        if (!WaitUntilPlaced(first, topBar) || !WaitUntilPlaced(second, topBar))
            return false;
        const int height = Height(ScreenRect(first.Client()));
        return Wait([&] { return Height(ScreenRect(DockBarOf(frame->hwnd, topBar))) == 2 * height - 4; });
    }
};

// What the test hands the window's thread runs after what was posted to that thread before it, even when the thread
// had already begun the look that finds it.
TEST_F(DockingTest, WhatTheWindowsThreadIsHandedRunsAfterWhatWasPostedToItBefore)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    std::unique_ptr<HeldLook> look;
    tool.RunOnThread([&] { look = std::make_unique<HeldLook>(); });
    ASSERT_TRUE(look->Hold()) << "the window's thread made no look";
    const auto after = std::make_shared<std::optional<bool>>();
    look->Handed([&tool, after] { tool.Queue([after] { *after = HeldLook::Taken(); }); });
    tool.RunOnThread([&] { look.reset(); });
    ASSERT_TRUE(after->has_value()) << "the handed action did not run";
    EXPECT_TRUE(**after) << "the handed action ran before the message posted to its thread before it";
}

// A wait for the window's thread that gives up, the thread busy meanwhile, takes back the action that it handed over:
// run later, it would reach into the frame of a caller that has gone on.
TEST_F(DockingTest, AnActionWhoseWaitGaveUpBeforeItBeganNeverRuns)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const auto held = std::make_shared<std::atomic<bool>>(false);
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    tool.Queue([held, release = letGo.get()] {
        *held = true;
        WaitForSingleObject(release, hangBound);
    });
    ASSERT_TRUE(Wait([&] { return held->load(); }));
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter{
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures};
        tool.RunOnThread([ran] { *ran = true; }, 0);
    }
    EXPECT_EQ(failures.size(), 1) << "the wait did not say that it gave up";
    SetEvent(letGo.get());
    // Past the hold, the thread has come to what was handed during it.
    const auto past = std::make_shared<std::atomic<bool>>(false);
    tool.Queue([past] { *past = true; });
    ASSERT_TRUE(Wait([&] { return past->load(); }));
    EXPECT_FALSE(ran->load()) << "the action ran after its wait had given up";
}

// A wait for an action that the window's thread ended before it ran fails: the action never ran.
TEST_F(DockingTest, AWaitForAnActionThatTheWindowsThreadEndedBeforeRunningFails)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    tool.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter reporter{
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures};
        tool.RunOnThread([ran] { *ran = true; });
    }
    ASSERT_EQ(failures.size(), 1) << "the wait took the ended thread for one that ran the action";
    EXPECT_NE(std::string{failures.GetTestPartResult(0).message()}.find("ended before"), std::string::npos)
        << failures.GetTestPartResult(0).message();
    EXPECT_FALSE(ran->load());
}

struct SideCase {
    int docked;
    UINT holder;
};

TEST_F(DockingTest, SettingDockedPutsTheWindowOnEachEdgeAndTheMdiClientGivesWay)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const HWND client = MdiClientOf(frame->hwnd);
    const RECT frameClient = ClientOnScreen(frame->hwnd);
    const RECT bar = ScreenRect(tool.Client());
    const int width = Width(bar), height = Height(bar);

    // A horizontal dock bar is as high as the bar less the rows' overlap of 2 at either end, plus its 2-pixel line;
    // left and right dock bars have their lines across them, so their width is the bar's less the overlap.
    const SideCase cases[] = {{1, leftBar}, {8, bottomBar}, {4, rightBar}, {2, topBar}};
    for (const SideCase& side : cases) {
        SCOPED_TRACE(side.docked);
        const int dockedBefore = Count(tool.Seen(), Event::Docked);
        tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, side.docked); });
        ASSERT_TRUE(Wait([&] { return HolderId(tool) == side.holder; }));
        ASSERT_TRUE(Wait([&] { return Count(tool.Seen(), Event::Docked) == dockedBefore + 1; }));

        const RECT dockBar = ScreenRect(GetParent(tool.Client()));
        const RECT mdi = ScreenRect(client);
        const RECT placed = ScreenRect(tool.Client());
        EXPECT_EQ(Width(placed), width);
        EXPECT_EQ(Height(placed), height);
        std::string answer;
        tool.RunOnThread([&] { answer = Get(tool.Window(), Prop::Docked); });
        EXPECT_EQ(answer, std::to_string(side.docked));
        switch (side.docked) {
        case 2:
            EXPECT_EQ(Height(dockBar), height - 2);
            EXPECT_EQ(dockBar.top, frameClient.top);
            EXPECT_EQ(mdi.top, dockBar.bottom);
            EXPECT_EQ(placed.top, dockBar.top);
            break;
        case 8:
            EXPECT_EQ(Height(dockBar), height - 2);
            EXPECT_EQ(dockBar.bottom, frameClient.bottom);
            EXPECT_EQ(mdi.bottom, dockBar.top);
            break;
        case 1:
            EXPECT_EQ(Width(dockBar), width - 4);
            EXPECT_EQ(dockBar.left, frameClient.left);
            EXPECT_EQ(mdi.left, dockBar.right);
            EXPECT_EQ(placed.left, dockBar.left - 2);
            break;
        case 4:
            EXPECT_EQ(Width(dockBar), width - 4);
            EXPECT_EQ(dockBar.right, frameClient.right);
            EXPECT_EQ(mdi.right, dockBar.left);
            break;
        }
        // Only the side that holds the window takes room.
        EXPECT_EQ(Width(mdi) * Height(mdi), Width(frameClient) * Height(frameClient) -
                                                (side.docked & 0xA ? Width(frameClient) * Height(dockBar)
                                                                   : Height(frameClient) * Width(dockBar)));
    }

    for (const int floating : {0x10, 3}) {
        SCOPED_TRACE(floating);
        tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, floating); });
        ASSERT_TRUE(Wait([&] { return HolderId(tool) == floatBar; }));
        EXPECT_TRUE(IsWindowVisible(tool.Hwnd()));
        EXPECT_TRUE(Wait([&] { return EqualRect(&frameClient, std::array{ScreenRect(client)}.data()) != 0; }));
        std::string answer;
        tool.RunOnThread([&] { answer = Get(tool.Window(), Prop::Docked); });
        EXPECT_EQ(answer, "16");
    }
    EXPECT_EQ(Count(tool.Seen(), Event::UnDocked), 2); // on opening, and once floated
}

TEST_F(DockingTest, DraggingFloatsTheWindowAndDocksItOnAnotherEdge)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const RECT frameClient = ClientOnScreen(frame->hwnd);
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const int undocked = Count(tool.Seen(), Event::UnDocked), docked = Count(tool.Seen(), Event::Docked);

    Drag(tool, CentreOf(ScreenRect(tool.Client())), middle);
    ASSERT_TRUE(Wait([&] { return HolderId(tool) == floatBar && IsWindowVisible(tool.Hwnd()); }));

    EXPECT_TRUE(Wait([&] { return Count(tool.Seen(), Event::UnDocked) == undocked + 1; }));
    // The floating frame lies round the point where the window was dropped, above the frame that owns it.
    EXPECT_TRUE(PtInRect(std::array{ScreenRect(tool.Hwnd())}.data(), middle));
    EXPECT_TRUE(Wait([&] { return IsAbove(tool.Hwnd(), frame->hwnd); }));
    EXPECT_TRUE(Wait([&] { return EqualRect(&frameClient, std::array{ScreenRect(MdiClientOf(frame->hwnd))}.data()); }));

    const POINT leftEdge{frameClient.left + 5, middle.y};
    Drag(tool, CentreOf(ScreenRect(tool.Client())), leftEdge);
    ASSERT_TRUE(Wait([&] { return HolderId(tool) == leftBar; }));
    EXPECT_TRUE(Wait([&] { return Count(tool.Seen(), Event::Docked) == docked + 1; }));
    EXPECT_FALSE(IsWindowVisible(tool.Hwnd()));
    EXPECT_EQ(ScreenRect(MdiClientOf(frame->hwnd)).left, ScreenRect(GetParent(tool.Client())).right);
}

// The frame's thread may only be answering other threads' messages while a window is dragged off its edge, as it does
// while it waits for another thread: the window's floating frame still shows above the frame once it is placed, and
// stays above it when the frame's thread takes its queue again.
TEST_F(DockingTest, AWindowDraggedOffItsEdgeShowsAboveTheFrameWhileTheFramesThreadOnlyAnswersMessages)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const POINT from = CentreOf(ScreenRect(tool.Client()));
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const COLORREF workspace = PixelAt(middle);
    Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
          Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
          [&] {
              user::MoveTo({(from.x + middle.x) / 2, (from.y + middle.y) / 2});
          },
          [&] { user::MoveTo(middle); }});
    const auto dragOver = std::make_shared<std::atomic<bool>>(false);
    FlagTheEndOfTheDrag(tool, dragOver);
    user::ButtonUp(middle);
    ASSERT_TRUE(AnswerOnlySentMessagesUntil(tool.Client(), [&] { return dragOver->load(); }));
    EXPECT_TRUE(IsAbove(tool.Hwnd(), frame->hwnd));
    // Then it takes what was posted to it, and once the window's thread has dealt with what that asked of it, what the
    // display reported meanwhile.
    DispatchOnlyPostedMessages();
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    tool.Queue([answered] { *answered = true; });
    ASSERT_TRUE(AnswerOnlySentMessagesUntil(tool.Client(), [&] { return answered->load(); }));
    Play({});
    EXPECT_TRUE(Wait([&] { return IsAbove(tool.Hwnd(), frame->hwnd); }));
    // Dropped there, the window's content covers the workspace round the point.
    EXPECT_TRUE(Wait([&] { return PixelAt(CentreOf(ScreenRect(tool.Client()))) != workspace; }));
}

struct DropCase {
    const char* name;
    std::function<void(HWND frame, HWND client, POINT from)> duringDrag;
    UINT holder;
};

TEST_F(DockingTest, AFloatingWindowDocksWhereTheButtonComesUpUnlessTheFrameIsDisabled)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const RECT frameClient = ClientOnScreen(frame->hwnd);
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const POINT leftEdge{frameClient.left + 5, middle.y};

    // A stale move reported before the button comes up must not decide the drop; the cancel a frame passes on when
    // the drag moves the focus into the floating frame must not end the drag; a frame being disabled must.
    const DropCase cases[] = {
        {"stale move",
         [](HWND, HWND client, POINT from) {
             ScreenToClient(client, &from);
             PostMessageA(client, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x, from.y));
         },
         leftBar},
        {"focus lost", [](HWND frame, HWND, POINT) { SendMessageA(frame, WM_CANCELMODE, 0, 0); }, leftBar},
        {"frame disabled", [](HWND frame, HWND, POINT) { EnableWindow(frame, FALSE); }, floatBar},
    };
    for (const DropCase& drop : cases) {
        SCOPED_TRACE(drop.name);
        tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, 0x10); });
        ASSERT_TRUE(Wait([&] { return HolderId(tool) == floatBar && IsAbove(tool.Hwnd(), frame->hwnd); }));
        const int docked = Count(tool.Seen(), Event::Docked);
        const POINT from = CentreOf(ScreenRect(tool.Client()));
        Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
              Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
              [&] {
                  user::MoveTo({(from.x + leftEdge.x) / 2, leftEdge.y});
              },
              [&] { user::MoveTo(leftEdge); }, [&] { drop.duringDrag(frame->hwnd, tool.Client(), from); },
              // A drag that the case ends has ended before the button comes up: the frame passes its cancel on to
              // the window's own thread, which could otherwise take the button first.
              Until([&] { return drop.holder != floatBar || !CaptureOnThreadOf(tool.Client()); }),
              [&] { user::ButtonUp(leftEdge); }, Until([&] { return !CaptureOnThreadOf(tool.Client()); })});
        EnableWindow(frame->hwnd, TRUE);
        EXPECT_TRUE(Wait([&] { return HolderId(tool) == drop.holder; })) << "held by " << std::hex << HolderId(tool);
        if (drop.holder == leftBar)
            EXPECT_TRUE(Wait([&] { return Count(tool.Seen(), Event::Docked) == docked + 1; }));
        else
            EXPECT_EQ(Count(tool.Seen(), Event::Docked), docked);
    }
}

TEST_F(DockingTest, WindowsShareARowOrWrapToANewOne)
{
    ToolThread first{Window("First", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread second{Window("Second", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(first, topBar) && WaitUntilPlaced(second, topBar));
    const HWND dockBar = DockBarOf(frame->hwnd, topBar);
    const HWND mdi = MdiClientOf(frame->hwnd);
    const RECT one = ScreenRect(first.Client());
    const int height = Height(one);
    // Each docked by the property starts a row of its own; rows overlap by 2.
    ASSERT_TRUE(Wait([&] { return Height(ScreenRect(dockBar)) == 2 * height - 4; }));
    EXPECT_EQ(ScreenRect(second.Client()).top, one.top + height - 2);
    EXPECT_EQ(ScreenRect(mdi).top, ScreenRect(dockBar).bottom);

    // Dropped beside the first, the second joins its row where it was let go, and the second row goes.
    const RECT two = ScreenRect(second.Client());
    const POINT grip = CentreOf(two);
    const POINT beside{one.right + 30 + Width(two) / 2, CentreOf(one).y};
    Drag(second, grip, beside);
    // The row's height changes before the bars in it are moved, so the places are waited for too.
    ASSERT_TRUE(Wait([&] { return Height(ScreenRect(dockBar)) == height - 2; }));
    EXPECT_TRUE(Wait([&] { return ScreenRect(second.Client()).left == one.right + 30; }))
        << ScreenRect(second.Client()).left << " for " << one.right + 30 << ", top " << ScreenRect(second.Client()).top
        << " for " << one.top;
    EXPECT_EQ(ScreenRect(second.Client()).top, one.top);
    EXPECT_EQ(ScreenRect(first.Client()).left, one.left);
    EXPECT_TRUE(Wait([&] { return ScreenRect(mdi).top == ScreenRect(dockBar).bottom; }));

    // Dropped with its middle below the row, it wraps to a new row under it.
    const POINT below{CentreOf(one).x, one.top + height + 8};
    Drag(second, CentreOf(ScreenRect(second.Client())), below);
    ASSERT_TRUE(Wait([&] { return Height(ScreenRect(dockBar)) == 2 * height - 4; }));
    EXPECT_TRUE(Wait([&] { return ScreenRect(second.Client()).left == one.left; }));
    EXPECT_EQ(ScreenRect(second.Client()).top, one.top + height - 2);
    EXPECT_TRUE(Wait([&] { return ScreenRect(mdi).top == ScreenRect(dockBar).bottom; }));
}

// A window dropped off the top of its row, while the frame's thread only answers what other threads send it, as it does
// while it waits for another thread: its position, asked on its own thread at once, is the one that the rows' layout
// gives it, which the drop has made before it was answered, and asking waits for nothing. Another thread that holds the
// turn to destroy windows meanwhile (inside its window's WM_DESTROY) changes none of that.
TEST_F(DockingTest, AWindowDroppedWhileTheFramesThreadOnlyAnswersMessagesReadsThePlaceItsRowGivesIt)
{
    ToolThread first{Window("First", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread second{Window("Second", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread other{Window("Other", At(200, 150, 80, 40))};
    ASSERT_TRUE(WaitUntilPlaced(first, topBar) && WaitUntilPlaced(second, topBar));
    ASSERT_TRUE(Wait([&] { return other.Opened(); }));
    const int height = Height(ScreenRect(first.Client()));
    ASSERT_TRUE(Wait([&] { return Height(ScreenRect(DockBarOf(frame->hwnd, topBar))) == 2 * height - 4; }));
    const auto position = [](const ToolThread& tool) {
        std::array<int, 4> place{};
        Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
        return place;
    };
    const auto holding = std::make_shared<const Description>(Window("Holding", At(220, 160, 60, 30)));
    for (const bool turnHeld : {false, true}) {
        SCOPED_TRACE(turnHeld ? "the turn held by another thread" : "the turn free");
        std::array<int, 4> before{};
        second.RunOnThread([&] { before = position(second); });

        // Along its row and a little up, still in the row's own band.
        const RECT placed = ScreenRect(second.Client());
        const POINT from = CentreOf(placed);
        const POINT to{from.x + 40, from.y - 6};
        PressAndDrag(second, from, to);
        if (turnHeld) {
            HoldingTheTurnAsItIsDestroyed::Begin(other, holding);
            ASSERT_TRUE(Wait([] { return HoldingTheTurnAsItIsDestroyed::holding.load(); }));
        }
        // Then the other thread lets the turn go.
        const auto atDrop = std::make_shared<PlaceRead>();
        ReadThePlaceAfterTheDrag(second, atDrop, [] { HoldingTheTurnAsItIsDestroyed::letGo = true; });
        user::ButtonUp(to);
        ASSERT_TRUE(AnswerOnlySentMessagesUntil(second.Client(), [&] { return atDrop->done.load(); }))
            << "the position waited for the frame's thread";
        Play({});
        if (turnHeld) {
            EXPECT_TRUE(Wait([] { return HoldingTheTurnAsItIsDestroyed::closed.load(); }));
            EXPECT_FALSE(HoldingTheTurnAsItIsDestroyed::heldTooLong.load());
        }
        EXPECT_TRUE(Wait([&] { return ScreenRect(second.Client()).left == placed.left + 40; }));
        EXPECT_EQ(ScreenRect(second.Client()).top, placed.top);
        std::array<int, 4> laidOut{};
        second.RunOnThread([&] { laidOut = position(second); });
        EXPECT_EQ(atDrop->place, laidOut);
        EXPECT_EQ(laidOut[1], before[1]);
        EXPECT_GT(laidOut[0], before[0]);
    }
}

// Watches, on the frame's thread, the drops that its procedure has answered.
class DropsAnswered {
public:
    DropsAnswered()
    {
        count = 0;
        hook = SetWindowsHookExA(WH_CALLWNDPROCRET, Watch, nullptr, GetCurrentThreadId());
    }
    ~DropsAnswered() { UnhookWindowsHookEx(hook); }
    DropsAnswered(const DropsAnswered&) = delete;
    static int Count() { return count.load(); }

private:
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HC_ACTION && reinterpret_cast<const CWPRETSTRUCT*>(lParam)->message == DropBarMessage())
            ++count;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline std::atomic<int> count = 0;
    HHOOK hook;
};

// A procedure of the test's in front of a docked window's content window that, the first time the frame's layout moves
// the window once it is armed, runs an action on the window's thread: the frame's thread meanwhile waits, inside its
// layout, for this thread to take the move, and answers what other threads send it.
struct ActingWhileMoved {
    static inline std::atomic<WNDPROC> original = nullptr;
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<bool> acted = false;
    static inline std::function<void()> action;

    // Puts the docked window a little below its place in its row, which the next layout puts right, and arms.
    static void Arm(ToolThread& tool, std::function<void()> then)
    {
        action = std::move(then);
        acted = false;
        tool.RunOnThread([&tool] {
            const HWND client = tool.Client();
            const RECT now = ScreenRect(client);
            POINT corner{now.left, now.top + 3};
            ScreenToClient(GetParent(client), &corner);
            SetWindowPos(client, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            original = reinterpret_cast<WNDPROC>(
                SetWindowLongA(client, GWL_WNDPROC, reinterpret_cast<LONG>(&ActingWhileMoved::Procedure)));
            armed = true;
        });
    }

    static void Disarm(ToolThread& tool)
    {
        armed = false;
        tool.RunOnThread(
            [&tool] { SetWindowLongA(tool.Client(), GWL_WNDPROC, reinterpret_cast<LONG>(original.load())); });
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_WINDOWPOSCHANGING && armed.exchange(false)) {
            action();
            acted = true;
        }
        return CallWindowProcA(original.load(), window, id, wParam, lParam);
    }
};

// Answers what other threads send this thread until the condition holds; false if it did not within the bound.
bool AnswerSentMessagesUntil(const std::function<bool()>& condition)
{
    for (const DWORD start = GetTickCount(); !condition();) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_SENDMESSAGE);
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (GetTickCount() - start > hangBound)
            return false;
    }
    return true;
}

// A docked window's position, asked on the calling thread.
std::array<int, 4> PositionOf(const ToolThread& tool)
{
    std::array<int, 4> place{};
    Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
    return place;
}

// Grows the frame a little, which lays its dock bars out on this thread at once.
void GrowALittle(HWND frame)
{
    const RECT frameRect = ScreenRect(frame);
    SetWindowPos(frame, nullptr, 0, 0, Width(frameRect) + 16, Height(frameRect),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame's layout moves a docked window of another thread, and so answers what other threads send it, when a drag
// of another docked window ends: the drop is answered only once a layout that includes it has been made, so that the
// dropped window, asking at once on its own thread, reads the place that its row gives it.
TEST_F(DockingTest, AWindowDroppedWhileTheFramesLayoutMovesAnotherThreadsWindowReadsThePlaceItsRowGivesIt)
{
    ToolThread first{Window("First", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread second{Window("Second", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilInTwoRowsOnTop(first, second));
    const DropsAnswered drops;

    // Along its row and a little up, still in the row's own band.
    const RECT firstPlaced = ScreenRect(first.Client());
    const RECT placed = ScreenRect(second.Client());
    const POINT from = CentreOf(placed);
    const POINT to{from.x + 40, from.y - 6};
    PressAndDrag(second, from, to);

    // The layout that moves the first window back lets the button go, and the first window's thread waits, answering
    // sent messages, until the frame's thread has answered the drop.
    bool dropWaitedTooLong = false;
    ActingWhileMoved::Arm(first, [&dropWaitedTooLong, to] {
        const int before = DropsAnswered::Count();
        user::ButtonUp(to);
        dropWaitedTooLong = !AnswerSentMessagesUntil([before] { return DropsAnswered::Count() != before; });
    });
    const auto atDrop = std::make_shared<PlaceRead>();
    ReadThePlaceAfterTheDrag(second, atDrop, [] {});
    GrowALittle(frame->hwnd);
    ASSERT_TRUE(ActingWhileMoved::acted.load()) << "the layout did not move the first window";
    EXPECT_FALSE(dropWaitedTooLong);
    ASSERT_TRUE(AnswerOnlySentMessagesUntil(second.Client(), [&] { return atDrop->done.load(); }))
        << "the position waited for the frame's thread";
    Play({});
    ActingWhileMoved::Disarm(first);

    EXPECT_TRUE(Wait([&] { return ScreenRect(second.Client()).left == placed.left + 40; }));
    EXPECT_EQ(ScreenRect(second.Client()).top, placed.top);
    EXPECT_EQ(ScreenRect(first.Client()).top, firstPlaced.top);
    std::array<int, 4> laidOut{};
    second.RunOnThread([&] { laidOut = PositionOf(second); });
    EXPECT_EQ(atDrop->place, laidOut);
}

// A window of this thread whose procedure, sent a message, dispatches what this thread has been posted until it has
// dispatched a dock request: the program's code that runs a loop of its own in a message that a layout answers.
class PumpUntilADockRequest {
public:
    PumpUntilADockRequest()
    {
        WNDCLASSA type{};
        type.lpfnWndProc = Procedure;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "DockingTestPump";
        RegisterClassA(&type);
        window =
            CreateWindowExA(0, type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    }
    ~PumpUntilADockRequest() { DestroyWindow(window); }
    PumpUntilADockRequest(const PumpUntilADockRequest&) = delete;
    HWND Window() const { return window; }
    static inline std::atomic<bool> dispatched = false;
    static inline std::atomic<bool> waitedTooLong = false;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id != WM_APP)
            return DefWindowProcA(window, id, wParam, lParam);
        dispatched = false;
        for (const DWORD start = GetTickCount(); !dispatched.load();) {
            MSG message;
            while (!dispatched.load() && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                dispatched = message.message == QUERY_DOCKQUERY;
                DispatchMessageA(&message);
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            if (GetTickCount() - start > hangBound) {
                waitedTooLong = true;
                break;
            }
        }
        return 0;
    }
    HWND window = nullptr;
};

// The frame's layout moves a docked window of another thread, and the program's code runs a loop of its own in a
// message that the layout answers meanwhile, which takes a move of another docked window that its thread asked for
// (SETPOSITION): the move is answered only once a layout that includes it has been made, so that the moved window,
// asking at once on its own thread, reads the place that its row gives it.
TEST_F(DockingTest, AMoveTakenWhileTheFramesLayoutMovesAnotherThreadsWindowIsReadLaidOut)
{
    ToolThread first{Window("First", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread second{Window("Second", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilInTwoRowsOnTop(first, second));
    std::array<int, 4> before{};
    second.RunOnThread([&] { before = PositionOf(second); });
    const RECT placed = ScreenRect(second.Client());

    // Along its row and a little up, still in the row's own band.
    const PumpUntilADockRequest pump;
    PumpUntilADockRequest::waitedTooLong = false;
    const auto atMove = std::make_shared<PlaceRead>();
    ActingWhileMoved::Arm(first, [&second, &pump, atMove, before] {
        second.Queue([&second, atMove, before] {
            Mor$SETPOSITIONw(second.Window(), before[0] + 20, before[1] - 3, NotGiven, NotGiven);
            Mor$GETPOSITIONw(second.Window(), &atMove->place[0], &atMove->place[1], &atMove->place[2],
                             &atMove->place[3]);
            atMove->done = true;
        });
        SendMessageA(pump.Window(), WM_APP, 0, 0);
    });
    GrowALittle(frame->hwnd);
    ASSERT_TRUE(ActingWhileMoved::acted.load()) << "the layout did not move the first window";
    EXPECT_FALSE(PumpUntilADockRequest::waitedTooLong.load());
    // Only the dock requests are taken meanwhile: nothing else lays the frame out before the move is read.
    const DWORD start = GetTickCount();
    for (MSG message; !atMove->done.load() && GetTickCount() - start < hangBound;) {
        while (PeekMessageA(&message, nullptr, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE))
            DispatchMessageA(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    ASSERT_TRUE(atMove->done.load()) << "the move waited for the frame's thread";
    Play({});
    ActingWhileMoved::Disarm(first);

    EXPECT_TRUE(Wait([&] { return ScreenRect(second.Client()).top == placed.top; }));
    std::array<int, 4> laidOut{};
    second.RunOnThread([&] { laidOut = PositionOf(second); });
    EXPECT_EQ(atMove->place, laidOut);
    EXPECT_EQ(laidOut[1], before[1]);
    EXPECT_GT(laidOut[0], before[0]);
}

// Two threads' dock requests are put off while the frame's layout moves a third thread's window, and the third asks
// for one as the layout is left, which follows them; as they are run, the program's code raises in the first two: the
// third is run all the same, later.
TEST_F(DockingTest, ARequestPutOffBehindOnesWhoseRunsAreUnwoundStillRuns)
{
    constexpr int raisedInTheRequest = 0x0D0E;
    ToolThread first{Window("First", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread second{Window("Second", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ToolThread third{Window("Third", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(8))};
    ASSERT_TRUE(WaitUntilInTwoRowsOnTop(first, second));
    ASSERT_TRUE(WaitUntilPlaced(third, bottomBar));

    const PumpUntilADockRequest pump;
    PumpUntilADockRequest::waitedTooLong = false;
    const auto returned = std::make_shared<std::atomic<int>>(0);
    const auto ask = [returned](ToolThread& tool, int docked) {
        tool.Queue([returned, &tool, docked] {
            Set(tool.Window(), Prop::Docked, docked);
            ++*returned;
        });
    };
    ActingWhileMoved::Arm(first, [&] {
        ask(second, 8);
        SendMessageA(pump.Window(), WM_APP, 0, 0);
        ask(third, 1);
        SendMessageA(pump.Window(), WM_APP, 0, 0);
    });
    GrowALittle(frame->hwnd);
    ASSERT_TRUE(ActingWhileMoved::acted.load()) << "the layout did not move the first window";
    ASSERT_FALSE(PumpUntilADockRequest::waitedTooLong.load());

    // Takes the next dock message posted to the frame.
    const auto take = [this, &second](MSG& message) {
        return AnswerOnlySentMessagesUntil(second.Client(), [&] {
            return PeekMessageA(&message, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE) != 0;
        });
    };
    // The runs of the requests put off, posted as the layout was left, and the first window's request after them.
    std::array<MSG, 2> runs{};
    ASSERT_TRUE(take(runs[0]) && take(runs[1]));
    ask(first, 4);
    MSG later{};
    ASSERT_TRUE(take(later));
    DispatchMessageA(&later);
    for (const MSG& run : runs) {
        const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
            "SendMessageA", [] { RaiseLong(raisedInTheRequest); }, MovesABar};
        ASSERT_TRUE(hold.Diverted());
        EXPECT_EQ(RaisedLong([&] { DispatchMessageA(&run); }), raisedInTheRequest);
        ASSERT_TRUE(hold.Held()) << "the request moved no window";
    }
    EXPECT_TRUE(Wait([&] { return returned->load() == 3; })) << "the request behind the unwound ones was never run";
    EXPECT_TRUE(WaitUntilPlaced(first, rightBar));
    ActingWhileMoved::Disarm(first);
}

TEST_F(DockingTest, EscapeAndTheRightButtonCancelAndCtrlFloats)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(8))};
    ASSERT_TRUE(WaitUntilPlaced(tool, bottomBar));
    const RECT before = ScreenRect(tool.Client());
    const POINT grip = CentreOf(before);
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const Events seen = tool.Seen();

    struct Cancel {
        std::function<void()> press, release;
    };
    // The system sends WM_CANCELMODE when a dialog opens or another window takes the focus; here it is posted to the
    // window being dragged, and sent to it as the system does.
    const Cancel cancels[] = {
        {[] { user::KeyDown(VK_ESCAPE); }, [] { user::KeyUp(VK_ESCAPE); }},
        {[] { user::ButtonDown(user::Button::Right); }, [] { user::ButtonUp(user::Button::Right); }},
        {[&] { PostMessageA(tool.Client(), WM_CANCELMODE, 0, 0); }, [] {}},
        {[&] { SendNotifyMessageA(tool.Client(), WM_CANCELMODE, 0, 0); }, [] {}},
    };
    // The outline is drawn on the screen while the drag lasts and is gone after it.
    const RECT around{middle.x - 90, middle.y - 60, middle.x + 90, middle.y + 60};
    const COLORREF background = PixelAt({around.left, around.top});
    // Drags the window to the middle of the frame and cancels the drag there; answers how much of the outline it saw.
    const auto dragAndCancel = [&](const Cancel& cancel) {
        int outlined = 0;
        Play({[&] { user::MoveTo(grip); }, [&] { user::ButtonDown(grip); },
              Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
              [&] {
                  user::MoveTo({grip.x, (grip.y + middle.y) / 2});
              },
              [&] { user::MoveTo(middle); }, Until([&] { return (outlined = PixelsUnlike(around, background)) > 0; }),
              cancel.press, Until([&] { return !CaptureOnThreadOf(tool.Client()); }), cancel.release,
              [] { user::ButtonUp(); }});
        return outlined;
    };
    // The first outline that the process draws makes the two brushes that the library keeps for outlines until it is
    // unloaded. A drag before the count makes them, for a run of this test alone, where no earlier test has.
    dragAndCancel(cancels[0]);
    const Resources resources = CountResources();
    for (const Cancel& cancel : cancels) {
        const int outlined = dragAndCancel(cancel);
        EXPECT_GT(outlined, 0);
        EXPECT_EQ(PixelsUnlike(around, background), 0);
        EXPECT_EQ(HolderId(tool), bottomBar);
        EXPECT_TRUE(EqualRect(&before, std::array{ScreenRect(tool.Client())}.data()));
        EXPECT_EQ(tool.Seen(), seen);
        EXPECT_EQ(CountResources(), resources);
    }

    // With Ctrl held the outline floats, even over the dock bar that holds the window, and the move that comes with
    // the button keeps it floating. The X server never sees keys sent here, and when the pointer is put into another
    // window Wine 10 brings its modifiers into line with the server's by a real key-up: Ctrl goes down with the button
    // coming up, so that a move before cannot let it go in between.
    Play({[&] { user::MoveTo(grip); }, [&] { user::ButtonDown(grip); },
          Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
          [&] {
              user::MoveTo({grip.x + 10, grip.y});
          },
          [&] {
              user::KeyDown(VK_CONTROL);
              user::ButtonUp({grip.x + 20, grip.y});
          },
          Until([&] { return !CaptureOnThreadOf(tool.Client()); }), [] { user::KeyUp(VK_CONTROL); }});
    EXPECT_TRUE(Wait([&] { return HolderId(tool) == floatBar && IsWindowVisible(tool.Hwnd()); }));
}

// The keyboard focus stays with the frame's thread while a floating window is dragged from another: Escape still
// cancels the drag, and the frame keeps the activation while the window's thread ends the drag.
TEST_F(DockingTest, EscapeCancelsTheDragOfAFloatingWindowWhileTheFrameIsActive)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(0x10))};
    ASSERT_TRUE(WaitUntilPlaced(tool, floatBar));
    const RECT before = ScreenRect(tool.Hwnd());
    const POINT grip = CentreOf(ScreenRect(tool.Client()));
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const POINT away{middle.x + 40, middle.y + 30};
    const Events seen = tool.Seen();
    std::optional<Deactivations> deactivations;
    Play({[&] { user::MoveTo(grip); }, [&] { user::ButtonDown(grip); },
          Until([&] { return CaptureOnThreadOf(tool.Client()) == tool.Client(); }),
          [&] {
              user::MoveTo({(grip.x + away.x) / 2, (grip.y + away.y) / 2});
          },
          [&] { user::MoveTo(away); }, [&] { SetForegroundWindow(frame->hwnd); },
          Until([&] { return GetForegroundWindow() == frame->hwnd; }),
          [&] {
              deactivations.emplace(frame->hwnd);
              user::KeyDown(VK_ESCAPE);
          },
          Until([&] { return !CaptureOnThreadOf(tool.Client()); }), [] { user::KeyUp(VK_ESCAPE); },
          [&] { user::ButtonUp(away); }, Until([&] { return !CaptureOnThreadOf(tool.Client()); })});
    // The capture goes at the start of the drag's end; the window's thread has ended it once it takes its events again.
    tool.RunOnThread([] {});
    EXPECT_EQ(GetForegroundWindow(), frame->hwnd);
    EXPECT_EQ(deactivations->Times(), 0);
    EXPECT_TRUE(Wait([&] { return HolderId(tool) == floatBar; }));
    EXPECT_TRUE(EqualRect(&before, std::array{ScreenRect(tool.Hwnd())}.data()));
    EXPECT_EQ(tool.Seen(), seen);
}

TEST_F(DockingTest, AWindowDocksOnlyOnTheSidesThatPropDockAllowsAndFloatsOnlyWhereItMay)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    tool.RunOnThread([&] { Set(tool.Window(), Prop::Dock, 0xA); });
    std::string allowed;
    tool.RunOnThread([&] { allowed = Get(tool.Window(), Prop::Dock); });
    EXPECT_EQ(allowed, "10");
    const RECT frameClient = ClientOnScreen(frame->hwnd);
    const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
    const auto grip = [&] { return CentreOf(ScreenRect(tool.Client())); };
    const Events seen = tool.Seen();

    // Neither the left edge nor the middle takes it: it may not dock there, nor float.
    for (const POINT target : {POINT{frameClient.left + 5, middle.y}, middle}) {
        Drag(tool, grip(), target);
        EXPECT_EQ(HolderId(tool), topBar);
    }
    EXPECT_EQ(tool.Seen(), seen);
    Drag(tool, grip(), {middle.x, frameClient.bottom - 5});
    EXPECT_TRUE(Wait([&] { return HolderId(tool) == bottomBar; }));

    // Allowed to float but not to dock at the left, it floats there.
    tool.RunOnThread([&] { Set(tool.Window(), Prop::Dock, 0x18); });
    Drag(tool, grip(), {frameClient.left + 5, middle.y});
    EXPECT_TRUE(Wait([&] { return HolderId(tool) == floatBar; }));
}

TEST_F(DockingTest, AHiddenDockedWindowGivesItsRoomBackUntilItIsShownAgain)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(1))};
    ASSERT_TRUE(WaitUntilPlaced(tool, leftBar));
    const HWND mdi = MdiClientOf(frame->hwnd);
    const RECT frameClient = ClientOnScreen(frame->hwnd);
    const LONG shown = ScreenRect(mdi).left;
    EXPECT_GT(shown, frameClient.left);

    tool.RunOnThread([&] { Set(tool.Window(), Prop::Hide, 1); });
    EXPECT_TRUE(Wait([&] { return ScreenRect(mdi).left == frameClient.left; }));
    EXPECT_FALSE(IsWindowVisible(tool.Client()));
    EXPECT_EQ(HolderId(tool), leftBar);
    tool.RunOnThread([&] { Set(tool.Window(), Prop::Hide, 0); });
    EXPECT_TRUE(Wait([&] { return ScreenRect(mdi).left == shown; }));
    EXPECT_TRUE(IsWindowVisible(tool.Client()));
}

TEST_F(DockingTest, PositionsOfADockedWindowAreInItsUnitsAndANewSizeIsKeptForItsSide)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const auto position = [&] {
        std::array<int, 4> place{};
        tool.RunOnThread([&] { Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]); });
        return place;
    };
    const std::array<int, 4> start = position();
    EXPECT_EQ(start[0], 0);
    EXPECT_EQ(start[1], 0);
    const RECT before = ScreenRect(tool.Client());
    // Inside the bar's 2-pixel frame.
    EXPECT_EQ(ScaleX(tool.Window(), start[2]), Width(before) - 4);

    // Only x given: the window moves along its row and keeps its size and row.
    tool.RunOnThread([&] { Mor$SETPOSITIONw(tool.Window(), 50, NotGiven, NotGiven, NotGiven); });
    EXPECT_EQ(position(), (std::array<int, 4>{50, 0, start[2], start[3]}));
    const RECT moved = ScreenRect(tool.Client());
    EXPECT_EQ(moved.left, before.left + ScaleX(tool.Window(), 50));
    EXPECT_EQ(moved.top, before.top);

    // Only y given, below its row: the window goes to a row of its own, the only one, which lays it out at the top.
    tool.RunOnThread([&] { Mor$SETPOSITIONw(tool.Window(), NotGiven, 10, NotGiven, NotGiven); });
    EXPECT_EQ(position(), (std::array<int, 4>{50, 0, start[2], start[3]}));
    EXPECT_EQ(ScreenRect(tool.Client()).top, before.top);

    // A new width is what the window has whenever it docks on a horizontal side again.
    tool.RunOnThread([&] { Mor$SETPOSITIONw(tool.Window(), NotGiven, NotGiven, 40, NotGiven); });
    EXPECT_EQ(position(), (std::array<int, 4>{50, 0, 40, start[3]}));
    tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, 1); });
    ASSERT_TRUE(Wait([&] { return HolderId(tool) == leftBar; }));
    EXPECT_EQ(Width(ScreenRect(tool.Client())), Width(before));
    tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, 8); });
    ASSERT_TRUE(Wait([&] { return HolderId(tool) == bottomBar; }));
    EXPECT_EQ(Width(ScreenRect(tool.Client())), ScaleX(tool.Window(), 40) + 4);
}

TEST_F(DockingTest, ANewSizeSnapsToTheNearestEntryAndAnEntryWithOnlyAWidthKeepsTheHeight)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    tool.RunOnThread([&] {
        Set(tool.Window(), Prop::SnapWidth, 35, 1);
        Set(tool.Window(), Prop::SnapWidth, 100, 2);
        Set(tool.Window(), Prop::SnapHeight, 30, 2);
        Set(tool.Window(), Prop::SnapWidth, 100, 3);
        Set(tool.Window(), Prop::SnapHeight, 40, 3);
    });
    const auto position = [&] {
        std::array<int, 4> place{};
        tool.RunOnThread([&] { Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]); });
        return place;
    };
    // 33 wide is nearest to the first entry, 90 wide to the second. At 64 the first entry, which keeps the height,
    // is nearer than the second, and 36 high is nearer to 40 than to 30.
    const struct {
        int width, height;
        std::array<int, 2> size;
    } cases[] = {{33, NotGiven, {35, 30}}, {90, NotGiven, {100, 30}}, {64, NotGiven, {35, 30}}, {100, 36, {100, 40}}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.width);
        tool.RunOnThread([&] { Mor$SETPOSITIONw(tool.Window(), NotGiven, NotGiven, each.width, each.height); });
        const std::array<int, 4> place = position();
        EXPECT_EQ(place[2], each.size[0]);
        EXPECT_EQ(place[3], each.size[1]);
    }
}

// A floating window's frame is the window's own, laid out on its thread, while the dock bar inside it is the frame's
// thread's and lays itself out there. The floating frame is sized (WM_SIZE, as the system tells it) while its thread
// holds the program's thread lock, and the frame's thread meanwhile waits in the program's hook for that lock,
// answering nothing: the layout asks the dock bar through the one send, which lets the lock go, so the frame's thread
// takes it and then answers. A plain send would hold both threads until the hook gave up.
TEST_F(DockingTest, AFloatingWindowSizedHoldingTheThreadLockLetsItGoWhileTheFramesThreadLaysItsDockBarOut)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(0x10))};
    ASSERT_TRUE(WaitUntilPlaced(tool, floatBar));
    const RECT before = ScreenRect(tool.Hwnd());
    const TimedThreadLock programLock;
    TimedThreadLock::ResetCounts();
    std::atomic<bool> holding = false;
    std::atomic<bool> frameHadTheLock = false;
    std::atomic<bool> sized = false;
    bool hadItWhileSizing = false;
    const ToolThread::Kept queued = tool.Keep([&] {
        Mor$LOCKTHREAD();
        holding = true;
        EXPECT_TRUE(Eventually([] { return TimedThreadLock::waiting.load() > 0; }));
        SendMessageA(tool.Hwnd(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(before) + 20, Height(before) + 20));
        hadItWhileSizing = frameHadTheLock.load();
        Mor$UNLOCKTHREAD();
        sized = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
    Mor$LOCKTHREAD();
    const int givenUp = TimedThreadLock::givenUp.load();
    frameHadTheLock = true;
    Mor$UNLOCKTHREAD();
    ASSERT_TRUE(PumpUntil([&] { return sized.load(); }));
    EXPECT_EQ(givenUp, 0) << "the window's thread held the lock while it waited for the frame's thread";
    EXPECT_TRUE(hadItWhileSizing) << "the layout did not ask the frame's thread";
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0);
}

TEST_F(DockingTest, AToolboxOpenedOnTheApplicationsOwnThreadDocksToo)
{
    const Opened tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    const HWND content = static_cast<screen*>(tool.get())->clientHwnd;
    EXPECT_TRUE(Wait([&] { return GetDlgCtrlID(GetParent(content)) == static_cast<int>(topBar); }));
    EXPECT_TRUE(Wait([&] { return ScreenRect(MdiClientOf(frame->hwnd)).top == ScreenRect(content).bottom - 2; }));
    Set(tool.get(), Prop::Docked, 1);
    EXPECT_TRUE(Wait([&] { return GetDlgCtrlID(GetParent(content)) == static_cast<int>(leftBar); }));
    EXPECT_EQ(Get(tool.get(), Prop::Docked), "1");
}

UINT HolderFor(int docked)
{
    switch (docked) {
    case 1: return leftBar;
    case 2: return topBar;
    case 4: return rightBar;
    case 8: return bottomBar;
    }
    return floatBar;
}

TEST_F(DockingTest, TheContentKeepsItsDeclaredSizeOnEveryEdgeAndWhenFloating)
{
    RECT declared{};
    {
        ToolThread plain{Window("Plain", At(0, 0, 60, 30), ToolBox)};
        ASSERT_TRUE(Wait([&] { return plain.Opened(); }));
        GetClientRect(plain.Client(), &declared);
    }
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    for (const int docked : {2, 1, 8, 4, 16}) {
        SCOPED_TRACE(docked);
        tool.RunOnThread([&] { Set(tool.Window(), Prop::Docked, docked); });
        ASSERT_TRUE(Wait([&] { return HolderId(tool) == HolderFor(docked); }));
        RECT content{};
        GetClientRect(tool.Client(), &content);
        EXPECT_EQ(content.right, declared.right);
        EXPECT_EQ(content.bottom, declared.bottom);
        // The bar's 2-pixel border lies round the content.
        EXPECT_EQ(Width(ScreenRect(tool.Client())), declared.right + 4);
        EXPECT_EQ(Height(ScreenRect(tool.Client())), declared.bottom + 4);
    }
    // The floating frame is as large as the content.
    RECT popup{};
    EXPECT_TRUE(Wait([&] {
        return GetClientRect(tool.Hwnd(), &popup) && popup.right == declared.right && popup.bottom == declared.bottom;
    }));
}

// Opens a TOOLBOX, places it, closes the window or the frame under it, and counts what is left.
TEST(DockingLifetime, ClosingADockedOrFloatingWindowOrTheFrameUnderItLeavesNothingBehind)
{
    struct Case {
        const char* name;
        int docked;
        bool closeFrame;
    };
    const Case cases[] = {{"first, which may fill caches", 2, false},
                          {"docked", 1, false},
                          {"floating", 16, false},
                          {"frame under a docked one", 4, true},
                          {"frame under a floating one", 16, true}};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const bool counted = &each != &cases[0];
        const Resources start = CountResources();
        {
            std::optional<Opened> frame{std::in_place, Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
            Play({});
            const Resources frameOnly = CountResources();

            ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(each.docked))};
            Play({Until([&] { return tool.Opened() && HolderId(tool) == HolderFor(each.docked); })});
            EXPECT_EQ(HolderId(tool), HolderFor(each.docked));
            if (each.closeFrame) {
                frame.reset();
            } else {
                tool.Finish();
                EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
                // The four dock bars stay as long as the frame.
                if (counted) {
                    EXPECT_EQ(CountResources(), (Resources{frameOnly.windows + 4, frameOnly.gdiObjects}));
                }
            }
            EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
        }
        if (counted) {
            EXPECT_EQ(CountResources(), start);
        }
    }
}

// The frame's own thread holds a docked TOOLBOX when the frame is closed under it.
TEST(DockingLifetime, ClosingTheFrameUnderAToolboxOfItsOwnThreadLeavesNothingBehind)
{
    const Resources start = CountResources();
    {
        std::optional<Opened> frame{std::in_place, Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
        std::optional<Opened> tool{std::in_place, Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(4))};
        const HWND content = static_cast<screen*>(tool->get())->clientHwnd;
        Play({Until([&] { return GetDlgCtrlID(GetParent(content)) == static_cast<int>(rightBar); })});
        EXPECT_EQ(GetDlgCtrlID(GetParent(content)), static_cast<int>(rightBar));
        frame.reset();
        EXPECT_FALSE(IsWindow(content));
        tool.reset();
    }
    EXPECT_EQ(CountResources(), start);
}

// Counts the library's asks for the rectangle of one of the watched windows, made on the watched thread: a drag asks
// for its dock bars' at each move.
struct RectangleAsks {
    // The windows are set before the thread is, and read only on it.
    static inline std::array<HWND, 4> windows{};
    static inline std::atomic<DWORD> thread = 0;
    static inline std::atomic<int> asks = 0;

    static BOOL WINAPI Ask(HWND window, RECT* rect)
    {
        static const auto real = reinterpret_cast<decltype(&GetWindowRect)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetWindowRect")));
        if (GetCurrentThreadId() == thread && std::ranges::find(windows, window) != windows.end())
            ++asks;
        return real(window, rect);
    }
};

// The frame closes while a TOOLBOX of another thread is being dragged, docked or floating: its window, its dock bars
// and its dock site go before it waits for the toolbox. The dock bar that holds the toolbox's bar goes with them, and
// the bar's window in it, which ends the drag. The drag takes every move until then, each before the next is made; the
// moves after the frame has gone and the drop reach nothing of the site, whether they find the drag going on or over,
// and find nothing to dock in; the toolbox then closes as its owner asked.
TEST(DockingLifetime, TheFrameClosingDuringADragOfAToolboxOfAnotherThreadLeavesTheDragNothingToReach)
{
    const LibraryImportDiversion rectangles{"user32.dll", "GetWindowRect",
                                            reinterpret_cast<void*>(&RectangleAsks::Ask)};
    ASSERT_TRUE(rectangles.Diverted());
    for (const int docked : {2, 16}) {
        SCOPED_TRACE(docked);
        const FreedBlockReads freedReads{DockSiteSize()};
        ASSERT_TRUE(freedReads.Diverted());
        std::optional<Opened> frame{std::in_place, Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
        const HWND frameHwnd = static_cast<screen*>(frame->get())->hwnd;
        Play({});
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(docked))};
        ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && HolderId(tool) == HolderFor(docked); }));
        ASSERT_TRUE(freedReads.Block()) << "the frame's dock site was not made on this thread";
        const HWND dragged = tool.Client();
        const POINT from = CentreOf(ScreenRect(dragged));
        const RECT frameClient = ClientOnScreen(frameHwnd);
        const POINT middle = CentreOf(frameClient);
        const POINT leftEdge{frameClient.left + 5, middle.y};
        Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
              Until([&] { return CaptureOnThreadOf(dragged) == dragged; }), [&] { user::MoveTo(middle); },
              [&] { user::MoveTo(leftEdge); }});
        // The moves are posted to the dragged window: the system hands the mouse's messages to the window under the
        // cursor once the window that had the activation has gone. Each is made once the drag has taken the one
        // before, or has ended.
        for (std::size_t side = 0; side < RectangleAsks::windows.size(); ++side)
            RectangleAsks::windows[side] = DockBarOf(frameHwnd, topBar + static_cast<UINT>(side));
        RectangleAsks::thread = GetWindowThreadProcessId(dragged, nullptr);
        const auto dragOver = [dragged] { return CaptureOnThreadOf(dragged) != dragged; };
        const auto moved = [&](POINT at) {
            const int before = RectangleAsks::asks;
            user::MoveTo(at);
            ScreenToClient(dragged, &at);
            PostMessageA(dragged, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
            return Eventually([&] { return RectangleAsks::asks > before || dragOver(); }) && !dragOver();
        };
        ASSERT_TRUE(moved(middle)) << "the drag did not take a move";
        ASSERT_TRUE(moved(leftEdge)) << "the drag did not take a move";
        // The mouse goes on over where the dock bars were, and the button comes up there, once the frame's window has
        // gone: its thread waits for the toolbox meanwhile.
        std::atomic<bool> released = false;
        std::atomic<int> lost = 0;
        std::jthread mouse{[&] {
            for (const DWORD start = GetTickCount(); IsWindow(frameHwnd) && GetTickCount() - start < 3 * hangBound;)
                Sleep(1);
            for (int step = 0; step < 6 && !dragOver(); ++step) {
                if (!moved(step % 2 ? leftEdge : middle) && !dragOver())
                    ++lost;
            }
            user::ButtonUp(leftEdge);
            released = true;
        }};
        frame.reset();
        EXPECT_TRUE(PumpUntil([&] { return released.load() && tool.Ended(); }, 3 * hangBound));
        RectangleAsks::thread = 0;
        EXPECT_EQ(lost.load(), 0) << "the drag went on without taking the moves made after the frame had gone";
        EXPECT_FALSE(IsWindow(frameHwnd));
        EXPECT_TRUE(freedReads.Freed()) << "the dock site outlived the frame's window";
        EXPECT_EQ(freedReads.Reads(), 0) << "the drag reached the dock site after it was freed";
    }
}

// A floating TOOLBOX of another thread is dragged while a floating TOOLBOX of the frame's own thread closes: the
// frame's thread takes that one's floating dock bar out of the dock site's list and frees it, with the drag's thread
// held in the midst of its look at where its bar could dock, inside the system's answer for the rectangle of one of the
// frame's dock bars. The held thread answers what the frame's thread sends its windows as the toolbox goes, as its
// drag's loop would have before the look began. Taken up again, the look reaches nothing that went, and the drag ends
// where the button comes up.
TEST(DockingLifetime, ADragHeldInItsLookAtTheDockBarsWhileAFloatingToolboxOfTheFramesThreadClosesReachesNothingThatWent)
{
    const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
    const HWND frameHwnd = static_cast<screen*>(frame.get())->hwnd;
    Play({});
    ToolThread dragged{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(16))};
    ASSERT_TRUE(PumpUntil([&] { return dragged.Opened() && HolderId(dragged) == floatBar; }));
    std::optional<FreedBlockReads> freedReads{std::in_place, FloatingFrameSize()};
    ASSERT_TRUE(freedReads->Diverted());
    std::optional<Opened> closing{std::in_place, Window("Own", At(200, 150, 60, 30), ToolBox, Dock(0x1F), Docked(16)),
                                  Mor$pwopen};
    const HWND closingContent = static_cast<screen*>(closing->get())->clientHwnd;
    Play({Until([&] { return GetDlgCtrlID(GetParent(closingContent)) == static_cast<int>(floatBar); })});
    ASSERT_TRUE(freedReads->Block()) << "the floating frame was not made on this thread";

    const HWND dockBar = DockBarOf(frameHwnd, topBar);
    ASSERT_TRUE(dockBar);
    const Owned<HANDLE> reached{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const CallHold<BOOL WINAPI(HWND, RECT*)> look{
        "GetWindowRect",
        [&] {
            SetEvent(reached.get());
            WaitServingSentMessages([&] { return WaitForSingleObject(letGo.get(), 0) == WAIT_OBJECT_0; },
                                    3 * hangBound);
        },
        [dockBar](HWND window, RECT*) { return window == dockBar; }};
    ASSERT_TRUE(look.Diverted());
    look.Arm(GetWindowThreadProcessId(dragged.Client(), nullptr));
    const POINT from = CentreOf(ScreenRect(dragged.Client()));
    const POINT middle = CentreOf(ClientOnScreen(frameHwnd));
    Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); }, [&] { user::MoveTo(middle); }});
    const bool held = PumpUntil([&] { return WaitForSingleObject(reached.get(), 0) == WAIT_OBJECT_0; });
    if (held) {
        closing.reset();
        EXPECT_TRUE(freedReads->Freed()) << "the floating frame outlived its toolbox";
    }
    SetEvent(letGo.get());
    ASSERT_TRUE(held) << "the drag did not look at the frame's dock bars";
    Play({[&] { user::ButtonUp(middle); }, Until([&] { return !CaptureOnThreadOf(dragged.Client()); })});
    EXPECT_EQ(freedReads->Reads(), 0) << "the drag reached a floating dock bar after it was freed";
    dragged.Finish();
    EXPECT_TRUE(PumpUntil([&] { return dragged.Ended(); }));
}

// The frame's thread lays the dock bars out again and again while a docked TOOLBOX closes on its own thread.
TEST(DockingLifetime, ADockedToolboxClosingWhileTheFrameLaysOutLeavesItsRowAndNothingElse)
{
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    const HWND frameHwnd = static_cast<screen*>(frame.get())->hwnd;
    Play({});
    const Resources frameOnly = CountResources();
    const HWND mdiClient = MdiClientOf(frameHwnd);
    const int fullWidth = Width(ScreenRect(mdiClient));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(4))};
        ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && HolderId(tool) == rightBar; }));
        RECT frameRect = ScreenRect(frameHwnd);
        tool.Finish();
        // Each resize lays the dock bars out on this thread, without a message loop between.
        const DWORD start = GetTickCount();
        for (int step = 0; !tool.Ended() && GetTickCount() - start < hangBound; ++step) {
            SetWindowPos(frameHwnd, nullptr, 0, 0, Width(frameRect) + (step % 2) * 16, Height(frameRect),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            for (MSG message; step % 8 == 7 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
                DispatchMessageA(&message);
        }
        ASSERT_TRUE(tool.Ended());
        // A layout asked for while the toolbox's thread held the turn, as the frame answered it, is made by the
        // frame's loop once the turn was let go.
        DispatchOnlyPostedMessages();
        SetWindowPos(frameHwnd, nullptr, 0, 0, Width(frameRect), Height(frameRect),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The four dock bars stay as long as the frame. The right edge has no bar left in it, so the MDI client takes
        // the whole width back.
        // A layout put off while the toolbox's thread held the turn is posted once the turn is let go, which may come
        // after the resize above: the bars and the client are looked at once the frame's loop has made it.
        EXPECT_TRUE(PumpUntil([&] {
            return Width(ScreenRect(mdiClient)) == fullWidth && Width(ScreenRect(DockBarOf(frameHwnd, rightBar))) == 0;
        }));
        EXPECT_EQ(Width(ScreenRect(DockBarOf(frameHwnd, rightBar))), 0);
        EXPECT_EQ(CountResources(), (Resources{frameOnly.windows + 4, frameOnly.gdiObjects}));
    }
}

// Counts, once a window of another thread is held in its last message and while it is held, the walks of the frame's
// children that the library starts on this thread (by their first step), and the steps of any walk of siblings that it
// takes there from a window of another thread: one that starts at a half destroyed window may never end.
class FrameWalks {
public:
    // Counts the walks made while a toolbox window is held in its last message, or all of them.
    explicit FrameWalks(HWND frame, bool onlyWhileAWindowIsHeld = true)
    {
        watched = frame;
        walkingThread = GetCurrentThreadId();
        onlyWhileHeld = onlyWhileAWindowIsHeld;
        held = true;
        whileHeld = fromOthersWhileHeld = 0;
        diversion.emplace("user32.dll", "GetTopWindow", reinterpret_cast<void*>(&Recorded));
        stepDiversion.emplace("user32.dll", "GetWindow", reinterpret_cast<void*>(&Stepped));
    }
    FrameWalks(const FrameWalks&) = delete;
    bool Diverted() const { return diversion->Diverted() && stepDiversion->Diverted(); }

    static inline std::atomic<bool> held = true;
    static inline std::atomic<int> whileHeld = 0;
    static inline std::atomic<int> fromOthersWhileHeld = 0;

private:
    static bool Counts()
    {
        return GetCurrentThreadId() == walkingThread && held && (!onlyWhileHeld || HeldInLastMessage::Reached(0));
    }
    static HWND WINAPI Recorded(HWND window)
    {
        if (window == watched && Counts())
            ++whileHeld;
        return GetTopWindow(window);
    }
    static HWND WINAPI Stepped(HWND window, UINT step)
    {
        if ((step == GW_HWNDNEXT || step == GW_HWNDPREV) && Counts() &&
            GetWindowThreadProcessId(window, nullptr) != walkingThread)
            ++fromOthersWhileHeld;
        return GetWindow(window, step);
    }
    static inline HWND watched = nullptr;
    static inline DWORD walkingThread = 0;
    static inline bool onlyWhileHeld = true;
    // Made last, once what the replacements read is set.
    std::optional<LibraryImportDiversion> diversion;
    std::optional<LibraryImportDiversion> stepDiversion;
};

// A frame with a TOOLBOX of another thread docked on its right edge.
struct FrameWithAToolboxOnTheRight {
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    const HWND frameHwnd = static_cast<screen*>(frame.get())->hwnd;
    const HWND mdiClient = (Play({}), MdiClientOf(frameHwnd));
    const int fullWidth = Width(ScreenRect(mdiClient));
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(4))};

    // Waits until the toolbox stands in the right dock bar and the MDI client has made room for it.
    bool Placed()
    {
        return PumpUntil([&] { return tool.Opened() && HolderId(tool) == rightBar; }) &&
               PumpUntil([&] { return Width(ScreenRect(mdiClient)) < fullWidth; });
    }
};

// The frame lays its bars out from a list of its children. While a docked window's thread destroys it, the window is
// out of its parent's list but not yet freed, and on some window servers a list of siblings that starts at it then
// never ends and stops every thread of the process. The docked window is a child of a dock bar; the frame's dock site
// only tries the turn that the destroying thread holds, and then lays out the bars and the client pane of its own
// thread without listing the frame's children: a layout asked for meanwhile is made at once, while the window is held,
// and comes out as it does once the window has gone.
TEST(DockingLifetime, TheFramesDockSiteLaysOutItsOwnBarsAtOnceWhileAnotherThreadDestroysADockedWindow)
{
    FrameWithAToolboxOnTheRight docked;
    ASSERT_TRUE(docked.Placed());
    const HWND frameHwnd = docked.frameHwnd;
    const HWND mdiClient = docked.mdiClient;
    const int fullWidth = docked.fullWidth;
    ToolThread& tool = docked.tool;
    tool.RunOnThread([content = tool.Client()] { HeldInLastMessage::Watch(content); });

    const FrameWalks walks{frameHwnd};
    ASSERT_TRUE(walks.Diverted());
    FrameWalks::held = true;
    tool.Finish();
    // The frame is told of the leaving bar while the toolbox's thread destroys its window, and lays out; so does each
    // resize.
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    // The window is let go once the resize has been laid out, or once this thread has come to a wait for the turn
    // to destroy windows in it: a layout that waits for the window to go makes no walk while it is held.
    const WaitsOnThread waits{GetCurrentThreadId()};
    ASSERT_TRUE(waits.Diverted());
    std::atomic<bool> resized = false;
    std::jthread letter{[&] {
        Eventually([&] { return WaitsOnThread::Begun() > 0 || resized.load(); });
        FrameWalks::held = false;
        HeldInLastMessage::LetGo();
    }};
    const RECT frameRect = ScreenRect(frameHwnd);
    SetWindowPos(frameHwnd, nullptr, 0, 0, Width(frameRect) + 16, Height(frameRect),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int widthWhileHeld = Width(ScreenRect(mdiClient));
    // The site lists none of the frame's children while another thread holds the turn, and lays out its own bars
    // and client pane: what the resize laid out is there while the window is still held.
    const bool laidOutWhileHeld = FrameWalks::held.load();
    resized = true;
    letter.join();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    EXPECT_TRUE(laidOutWhileHeld) << "the layout waited for the window to go";
    EXPECT_EQ(FrameWalks::whileHeld.load(), 0) << "the layout listed the frame's children while the window was held";
    // The bar had left the frame: the MDI client has the frame's whole width, with the 16 pixels more, at once.
    EXPECT_EQ(widthWhileHeld, fullWidth + 16);
    EXPECT_TRUE(PumpUntil([&] { return Width(ScreenRect(mdiClient)) == fullWidth + 16; }));
    EXPECT_EQ(Width(ScreenRect(DockBarOf(frameHwnd, rightBar))), 0);
}

// An MDI window of another thread with a toolbar, which that thread makes as a child of the frame's window.
struct MdiWindowWithAToolbar {
    // Waits until the window has settled and reads the window of its toolbar on its thread, a child of `frame`.
    void Settle(HWND frame)
    {
        ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
        ASSERT_TRUE(child.RunAndWait([&] { toolbar = child.Window()->toolbar->ToolbarHwnd(); }));
        ASSERT_EQ(GetParent(toolbar), frame);
    }

    MdiThread child{
        Window("Own", At(10, 10, 150, 80), ToolBar(At(0, 0, 300, 20), Button("Go", Feq(30), At(2, 2, 40, 14))))};
    std::atomic<HWND> toolbar = nullptr;
};

// The toolbar of an MDI window of another thread is a child of the frame's window, made by the window's thread. The
// frame's dock site lays out without changing it or asking it anything, so it lays out while that thread answers
// nothing (as it does waiting in the program's hook for the thread lock that the frame's thread holds), also before the
// toolbar has ever been laid out with the frame's other children.
TEST(DockingLifetime, TheFramesDockSiteLaysOutWhileTheThreadOfAnMdiWindowsToolbarAnswersNothing)
{
    FrameWithAToolboxOnTheRight docked;
    ASSERT_TRUE(docked.Placed());
    MdiWindowWithAToolbar own;
    ASSERT_NO_FATAL_FAILURE(own.Settle(docked.frameHwnd));
    MdiThread& child = own.child;
    const HWND toolbar = own.toolbar;
    EXPECT_TRUE(GetWindowLongA(toolbar, GWL_STYLE) & WS_CLIPSIBLINGS) << "the toolbar is not clipped by its siblings";

    const HWND rightDock = DockBarOf(docked.frameHwnd, rightBar);
    const RECT before = ScreenRect(rightDock);
    SetWindowPos(rightDock, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(child.StepDoesNotWaitForIt([&] { ScreenOf(docked.frame).Relayout(); },
                                           [bar = toolbar] {
                                               // As a toolbar that the frame has not laid out yet.
                                               SetWindowLongA(bar, GWL_STYLE,
                                                              GetWindowLongA(bar, GWL_STYLE) & ~WS_CLIPSIBLINGS);
                                           }))
        << "the frame's layout waited for the MDI window's thread";
    const RECT after = ScreenRect(rightDock);
    EXPECT_TRUE(EqualRect(&after, &before)) << "the dock site was not laid out";
}

// An MDI window's thread destroys its toolbar, a child of the frame's window, as the window closes, holding the turn to
// destroy windows. While another thread holds that turn, the frame's dock site lays out without stepping from any
// window of another thread among the frame's children (a walk from a window that is half destroyed may never end),
// and lays out as it does when it lists them all.
TEST(DockingLifetime, TheFramesDockSiteLaysOutWithoutStepsFromAnMdiWindowsToolbarWhileAnotherThreadDestroysWindows)
{
    FrameWithAToolboxOnTheRight docked;
    ASSERT_TRUE(docked.Placed());
    MdiWindowWithAToolbar own;
    ASSERT_NO_FATAL_FAILURE(own.Settle(docked.frameHwnd));
    const HWND rightDock = DockBarOf(docked.frameHwnd, rightBar);
    ScreenOf(docked.frame).Relayout();
    const RECT dockBefore = ScreenRect(rightDock);
    const RECT clientBefore = ScreenRect(docked.mdiClient);

    ToolThread other{Window("Other", At(200, 150, 80, 40))};
    ASSERT_TRUE(PumpUntil([&] { return other.Opened(); }));
    const auto holding = std::make_shared<const Description>(Window("Holding", At(220, 160, 60, 30)));
    HoldingTheTurnAsItIsDestroyed::Begin(other, holding);
    ASSERT_TRUE(PumpUntil([] { return HoldingTheTurnAsItIsDestroyed::holding.load(); }));
    {
        const FrameWalks walks{docked.frameHwnd, false};
        ASSERT_TRUE(walks.Diverted());
        SetWindowPos(rightDock, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        ScreenOf(docked.frame).Relayout();
        FrameWalks::held = false;
    }
    HoldingTheTurnAsItIsDestroyed::letGo = true;
    EXPECT_TRUE(PumpUntil([] { return HoldingTheTurnAsItIsDestroyed::closed.load(); }));
    EXPECT_FALSE(HoldingTheTurnAsItIsDestroyed::heldTooLong.load());
    other.Finish();
    ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
    EXPECT_EQ(FrameWalks::fromOthersWhileHeld.load(), 0) << "a walk stepped from another thread's window";
    const RECT dockAfter = ScreenRect(rightDock);
    const RECT clientAfter = ScreenRect(docked.mdiClient);
    EXPECT_TRUE(EqualRect(&dockAfter, &dockBefore)) << "the dock bar is not where the layout of all children put it";
    EXPECT_TRUE(EqualRect(&clientAfter, &clientBefore)) << "the client is not where the layout of all children put it";
}

// Counts the lists of a window's descendants that the library makes on this thread once a window of another thread
// is held in its last message: while it is held, and after it has been let go.
class DescendantLists {
public:
    explicit DescendantLists(HWND parent)
    {
        watched = parent;
        listingThread = GetCurrentThreadId();
        whileHeld = afterwards = 0;
        diversion.emplace("user32.dll", "EnumChildWindows", reinterpret_cast<void*>(&Recorded));
    }
    DescendantLists(const DescendantLists&) = delete;
    bool Diverted() const { return diversion->Diverted(); }

    static inline std::atomic<bool> held = true;
    static inline std::atomic<int> whileHeld = 0;
    static inline std::atomic<int> afterwards = 0;

private:
    static BOOL WINAPI Recorded(HWND parent, WNDENUMPROC each, LPARAM data)
    {
        if (parent == watched && GetCurrentThreadId() == listingThread && HeldInLastMessage::Reached(0))
            ++(held ? whileHeld : afterwards);
        return EnumChildWindows(parent, each, data);
    }
    static inline HWND watched = nullptr;
    static inline DWORD listingThread = 0;
    std::optional<LibraryImportDiversion> diversion;
};

// A window outside the frame holds the windows of other threads too, once a TOOLBOX of another thread docks into it:
// graying its controls lists them only while no other thread destroys a window, as a list of the frame's does.
TEST(DockingLifetime, AWindowThatAToolboxDocksIntoListsItsControlsOnlyWhileNoOtherThreadDestroysAWindow)
{
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    const Opened owner{Window("Owner", At(20, 20, 200, 120), Entry("@s8", Feq(1), At(4, 4, 60, 12)))};
    const HWND ownerHwnd = owner->hwnd;
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), &ScreenOf(owner)};
    ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && HolderId(tool) == topBar; }));
    ASSERT_EQ(GetAncestor(tool.Client(), GA_ROOT), ownerHwnd);
    tool.RunOnThread([content = tool.Client()] { HeldInLastMessage::Watch(content); });

    const DescendantLists lists{ownerHwnd};
    ASSERT_TRUE(lists.Diverted());
    DescendantLists::held = true;
    tool.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    // Let go once this thread has come to a wait for the turn, or at once if the list is made without it.
    const WaitsOnThread waits{GetCurrentThreadId()};
    ASSERT_TRUE(waits.Diverted());
    std::atomic<bool> grayed = false;
    std::jthread letter{[&] {
        Eventually([&] { return WaitsOnThread::Begun() > 0 || grayed.load(); });
        DescendantLists::held = false;
        HeldInLastMessage::LetGo();
    }};
    Set(owner.get(), Prop::Gray, 1);
    grayed = true;
    letter.join();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    EXPECT_EQ(DescendantLists::whileHeld.load(), 0) << "listed while another thread destroyed a window";
    EXPECT_GT(DescendantLists::afterwards.load(), 0);
}

// Has the frame's thread resize the frame as it answers the message that another thread sends it.
class ResizeWhenAsked {
public:
    ResizeWhenAsked(HWND frame, int wider)
        : hook{SetWindowsHookExA(WH_CALLWNDPROC, Answer, nullptr, GetCurrentThreadId())}
    {
        watched = frame;
        widening = wider;
    }
    ~ResizeWhenAsked() { UnhookWindowsHookEx(hook); }
    ResizeWhenAsked(const ResizeWhenAsked&) = delete;

    static inline const UINT message = RegisterWindowMessageA("resize the frame");

private:
    static LRESULT CALLBACK Answer(int code, WPARAM wParam, LPARAM lParam)
    {
        if (const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
            code == HC_ACTION && sent->hwnd == watched && sent->message == message) {
            const RECT rect = ScreenRect(watched);
            SetWindowPos(watched, nullptr, 0, 0, Width(rect) + widening, Height(rect),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline HWND watched = nullptr;
    static inline int widening = 0;
    HHOOK hook;
};

bool Overlap(HWND one, HWND other)
{
    const RECT first = ScreenRect(one);
    const RECT second = ScreenRect(other);
    RECT common{};
    return IntersectRect(&common, &first, &second) != 0;
}

// A thread that destroys a window may wait for the frame's answer to what it asks meanwhile. A layout that the frame
// makes as it answers that thread lists only the frame's own children, and so needs no turn to destroy windows: it is
// made at once, before the frame answers, and comes out as it does once no thread destroys a window.
TEST(DockingLifetime, ALayoutMadeWhileAnsweringAThreadThatDestroysAWindowIsMadeAtOnce)
{
    FrameWithAToolboxOnTheRight docked;
    ASSERT_TRUE(docked.Placed());
    const HWND frameHwnd = docked.frameHwnd;
    const HWND mdiClient = docked.mdiClient;
    const int narrowWidth = Width(ScreenRect(mdiClient));
    const HWND right = DockBarOf(frameHwnd, rightBar);
    const int barWidth = Width(ScreenRect(right));
    ToolThread closing{Window("Closing", At(0, 0, 60, 30))};
    ASSERT_TRUE(PumpUntil([&] { return closing.Opened(); }));
    closing.RunOnThread([window = closing.Hwnd()] { HeldInLastMessage::Watch(window); });
    const ResizeWhenAsked resizing{frameHwnd, 16};

    closing.Finish();
    ASSERT_TRUE(PumpUntil([] { return HeldInLastMessage::Reached(0); }));
    // The closing window's thread holds the turn until the frame has answered.
    std::atomic<bool> answered = false;
    std::atomic<bool> asked = false;
    const Owned<HANDLE> looked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::jthread asker{[&] {
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutA(frameHwnd, ResizeWhenAsked::message, 0, 0, SMTO_NORMAL, hangBound, &result) != 0;
        asked = true;
        WaitForSingleObject(looked.get(), hangBound);
        HeldInLastMessage::LetGo();
    }};
    ASSERT_TRUE(PumpUntil([&] { return asked.load(); }));
    EXPECT_TRUE(answered) << "the frame waited for the turn as it answered";
    // The turn is still held, and the layout made.
    EXPECT_FALSE(Overlap(mdiClient, right)) << "the MDI client was laid over the docked bar";
    EXPECT_EQ(Width(ScreenRect(mdiClient)), narrowWidth + 16) << "the layout was put off";
    SetEvent(looked.get());
    ASSERT_TRUE(PumpUntil([&] { return closing.Ended(); }));
    EXPECT_EQ(Width(ScreenRect(mdiClient)), narrowWidth + 16);
    EXPECT_EQ(Width(ScreenRect(right)), barWidth);
    EXPECT_FALSE(Overlap(mdiClient, right));
}

// Raised by the program's hook that the run-time calls as it lets the program's thread lock go for a wait.
constexpr int unwoundCode = 0x0D0C;

// Fills the stack below the caller, where the frames of a call that was unwound lay.
[[gnu::noinline]] void OverwriteTheStackBelow()
{
    volatile char filler[0x10000];
    for (volatile char& byte : filler)
        byte = '\xFF';
}

// A change of docking that the window's thread hands the frame's thread, and that the thread is unwound out of while it
// waits for the answer (by the program's code that runs meanwhile), still runs on the frame's thread, and on nothing
// that the unwound thread's stack held: the thread uses that stack again at once.
TEST_F(DockingTest, ADockChangeWhoseThreadIsUnwoundOutOfItsWaitStillRunsOnTheFramesThread)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    RaisingThreadLockHooks::Install(unwoundCode);
    std::atomic<bool> done = false;
    std::optional<int> raised;
    const ToolThread::Kept queued = tool.Keep([&] {
        RaisingThreadLockHooks::Arm();
        raised = RaisedLong([&] { Set(tool.Window(), Prop::Docked, 1); });
        OverwriteTheStackBelow();
        done = true;
    });
    // Meanwhile the frame's thread takes no posted message, and so not the change.
    const bool ran = AnswerOnlySentMessagesUntil(tool.Hwnd(), [&] { return done.load(); });
    RaisingThreadLockHooks::Remove();
    ASSERT_TRUE(ran);
    ASSERT_EQ(raised, unwoundCode);
    MSG waiting;
    ASSERT_TRUE(PeekMessageA(&waiting, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_NOREMOVE))
        << "unwound before the change was handed over";
    EXPECT_TRUE(Wait([&] { return HolderId(tool) == leftBar; }));
    std::string answer;
    tool.RunOnThread([&] { answer = Get(tool.Window(), Prop::Docked); });
    EXPECT_EQ(answer, "1");
}

// A move of a docked window that the frame's thread makes later (its caller unwound out of the wait for it) is in the
// units in force as the window asked for it: the window's thread then changes its font, and with it its units, before
// the frame's thread takes the move, which scales by the copy that came with it, not by the window as it is by then.
TEST_F(DockingTest, AMoveThatTheFramesThreadMakesLaterIsInTheUnitsInForceWhenItWasAskedFor)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    const int widthBefore = Width(ScreenRect(tool.Client()));
    RaisingThreadLockHooks::Install(unwoundCode);
    std::atomic<bool> done = false;
    std::optional<int> raised;
    int asked = 0, withTheNewFont = 0;
    const ToolThread::Kept queued = tool.Keep([&] {
        asked = ScaleX(tool.Window(), 40);
        RaisingThreadLockHooks::Arm();
        raised = RaisedLong([&] { Mor$SETPOSITIONw(tool.Window(), NotGiven, NotGiven, 40, NotGiven); });
        Set(tool.Window(), Prop::FontSize, 24);
        withTheNewFont = ScaleX(tool.Window(), 40);
        done = true;
    });
    const bool ran = AnswerOnlySentMessagesUntil(tool.Hwnd(), [&] { return done.load(); });
    RaisingThreadLockHooks::Remove();
    ASSERT_TRUE(ran);
    ASSERT_EQ(raised, unwoundCode);
    ASSERT_NE(asked, withTheNewFont) << "the font did not change the window's units";
    ASSERT_TRUE(Wait([&] { return Width(ScreenRect(tool.Client())) != widthBefore; })) << "the move was not made";
    EXPECT_EQ(Width(ScreenRect(tool.Client())), asked + 4);
}

// The program's hook that the run-time calls as it lets the program's thread lock go: it unwinds the run-time out of
// that wait once, on the thread that armed it.
struct UnwindOnLettingGo {
    UnwindOnLettingGo()
    {
        TimedThreadLock::afterLetGo = +[] {
            DWORD self = GetCurrentThreadId();
            if (armed.compare_exchange_strong(self, 0))
                RaiseLong(unwoundCode);
        };
    }
    ~UnwindOnLettingGo() { TimedThreadLock::afterLetGo = nullptr; }
    UnwindOnLettingGo(const UnwindOnLettingGo&) = delete;
    static void Arm() { armed = GetCurrentThreadId(); }

    static inline std::atomic<DWORD> armed = 0;
};

struct ChangeWhileHeld {
    const char* what;
    int dockedFirst;
    UINT holderFirst;
    int dockedThen;
    UINT holderThen;
    bool frameShown;
};

// The frame's thread runs a change of docking that the window's thread left to it (unwound out of its wait), holding
// the program's thread lock, for which the window's thread waits meanwhile in the program's hook, answering nothing.
// The change moves the window's content into another dock bar, and floats it or docks it, which shows or hides the
// window's floating frame: each of those changes of the window's thread's windows goes to that thread without the
// frame's thread holding the lock in a wait for it. Had it waited holding the lock, the window's thread would have
// given up waiting for it at the bound.
TEST_F(DockingTest, AChangeMadeWhileTheWindowsThreadWaitsForTheThreadLockThatTheFramesThreadHoldsLeavesItTheLock)
{
    const ChangeWhileHeld cases[] = {
        {"floated", 2, topBar, 0x10, floatBar, true},
        {"docked", 0x10, floatBar, 2, topBar, false},
        // Opened with no dock attributes, so that the change is the window's first docking: the site's thread binds
        // the window to its bar and floats it, holding the lock. The window's popup stays as its opening showed it.
        {"docked first", 0, 0, 2, floatBar, true},
    };
    for (const ChangeWhileHeld& row : cases) {
        SCOPED_TRACE(row.what);
        const bool dockable = row.dockedFirst != 0;
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(dockable ? 0x1F : 0), Docked(row.dockedFirst))};
        if (dockable) {
            ASSERT_TRUE(WaitUntilPlaced(tool, row.holderFirst));
            ASSERT_TRUE(Wait([&] { return (IsWindowVisible(tool.Hwnd()) != 0) == (row.holderFirst == floatBar); }));
        } else {
            ASSERT_TRUE(Wait([&] { return tool.Opened() && IsWindowVisible(tool.Hwnd()) != 0; }));
        }
        const TimedThreadLock programLock;
        TimedThreadLock::ResetCounts();
        const UnwindOnLettingGo unwinding;
        std::atomic<bool> posted = false;
        std::atomic<bool> frameHolds = false;
        std::atomic<bool> done = false;
        std::optional<int> raised;
        const ToolThread::Kept queued = tool.Keep([&] {
            Mor$LOCKTHREAD();
            UnwindOnLettingGo::Arm();
            raised = RaisedLong([&] { Set(tool.Window(), Prop::Docked, row.dockedThen); });
            Mor$UNLOCKTHREAD();
            posted = true;
            // Waits for nothing that the frame's thread has to answer.
            Eventually([&] { return frameHolds.load(); });
            Mor$LOCKTHREAD();
            Mor$UNLOCKTHREAD();
            done = true;
        });
        // Meanwhile the frame's thread takes no posted message, and so not the change.
        ASSERT_TRUE(AnswerOnlySentMessagesUntil(tool.Hwnd(), [&] { return posted.load(); }));
        ASSERT_EQ(raised, unwoundCode);
        MSG waiting;
        ASSERT_TRUE(PeekMessageA(&waiting, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_NOREMOVE))
            << "unwound before the change was handed over";
        Mor$LOCKTHREAD();
        frameHolds = true;
        const bool heldUp =
            AnswerOnlySentMessagesUntil(tool.Hwnd(), [] { return TimedThreadLock::waiting.load() > 0; });
        // The frame's thread takes the change now, holding the lock.
        const bool changed = PumpUntil([&] { return HolderId(tool) == row.holderThen; });
        const int givenUp = TimedThreadLock::givenUp.load();
        Mor$UNLOCKTHREAD();
        ASSERT_TRUE(heldUp) << "the window's thread did not wait for the lock";
        ASSERT_TRUE(changed) << "the window is in the dock bar " << HolderId(tool) << "; given up " << givenUp;
        EXPECT_EQ(givenUp, 0) << "the frame's thread held the lock while it waited for the window's thread";
        ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
        EXPECT_TRUE(Wait([&] { return (IsWindowVisible(tool.Hwnd()) != 0) == row.frameShown; }))
            << "the floating frame was not shown or hidden";
        EXPECT_TRUE(WaitUntilPlaced(tool, row.holderThen));
        EXPECT_EQ(TimedThreadLock::givenUp.load(), 0);
        tool.Finish();
    }
}

struct OwnChange {
    const char* what;
    int docked;
    UINT holder;
    bool frameShown;
};

// A change of docking that the window's own thread asks returns once the frame's thread has made it, and the program's
// next statement finds the window's floating frame shown or hidden: the frame's thread sends that thread the frame's
// changes without waiting, before it answers the request.
TEST_F(DockingTest, TheWindowsOwnChangeOfDockingHasShownOrHiddenItsFloatingFrameWhenItReturns)
{
    const OwnChange cases[] = {{"floated", 0x10, floatBar, true}, {"docked", 2, topBar, false}};
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    // A few times over. Where the frame's thread sends the window's thread a move of its bar after the frame's last
    // change, as it does here, that send has the change taken before the answer, so this does not show a wait that
    // ends with the change still queued; it holds the order that the program reads.
    for (int round = 0; round < 4; ++round) {
        for (const OwnChange& row : cases) {
            SCOPED_TRACE(testing::Message() << row.what << " in round " << round);
            std::atomic<bool> done = false;
            bool shown = false;
            UINT holder = 0;
            tool.RunOnThread([&] {
                Set(tool.Window(), Prop::Docked, row.docked);
                shown = IsWindowVisible(tool.Hwnd()) != 0;
                holder = HolderId(tool);
                done = true;
            });
            ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
            EXPECT_EQ(holder, row.holder);
            EXPECT_EQ(shown, row.frameShown) << "the floating frame was not yet shown or hidden";
            ASSERT_TRUE(WaitUntilPlaced(tool, row.holder));
        }
    }
    tool.Finish();
}

struct UnitChange {
    const char* what;
    int prop;
    int value;
};

// GETPOSITION of a docked window of another thread, asked on the frame's thread, whose thread docks it, is in the
// window's units as they stand once its own thread has changed them (a larger font, thousandths of an inch). The
// frame's thread asks only after the change has returned, so this holds as well when it reads the window's own scale:
// it keeps the copy of the scale up to date, and does not show the race of a read made while the window's thread
// changes it.
TEST_F(DockingTest, APositionAskedOnTheFramesThreadIsInTheUnitsThatTheWindowsThreadLastGaveIt)
{
    const UnitChange cases[] = {{"font", Prop::FontSize, 24}, {"thousandths", Prop::Thous, 1}};
    for (const UnitChange& row : cases) {
        SCOPED_TRACE(row.what);
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
        ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
        const auto widthHere = [&] {
            std::array<int, 4> place{};
            Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
            return place[2];
        };
        // The width in pixels that the window's own thread makes of that many of its units, and of one.
        const auto inPixels = [&](int units) {
            std::array<int, 2> pixels{};
            tool.RunOnThread([&] { pixels = {ScaleX(tool.Window(), units), ScaleX(tool.Window(), 1)}; });
            return pixels;
        };
        const int inside = Width(ScreenRect(tool.Client())) - 4;
        const auto before = inPixels(widthHere());
        EXPECT_NEAR(before[0], inside, before[1]);
        tool.RunOnThread([&] { Set(tool.Window(), row.prop, row.value); });
        const int width = widthHere();
        const auto after = inPixels(width);
        ASSERT_NE(after[1], before[1]) << "the change did not change the window's units";
        EXPECT_NEAR(after[0], Width(ScreenRect(tool.Client())) - 4, after[1]) << width << " units";
        tool.Finish();
    }
}

// Shuts the pages that hold an object for as long as it lives, and counts the accesses made to them meanwhile, each of
// which opens them again so that the code goes on as it would have: code that must not reach the object then.
class ShutPages {
public:
    ShutPages(const void* start, std::size_t size)
    {
        begin = reinterpret_cast<ULONG_PTR>(start);
        length = (size + pageSize - 1) & ~(pageSize - 1);
        touches = 0;
        handler = AddVectoredExceptionHandler(TRUE, &Faulted);
        DWORD before = 0;
        VirtualProtect(const_cast<void*>(start), length, PAGE_NOACCESS, &before);
    }
    ~ShutPages()
    {
        Open();
        RemoveVectoredExceptionHandler(handler);
    }
    ShutPages(const ShutPages&) = delete;
    int Touches() const { return touches.load(); }

private:
    static constexpr std::size_t pageSize = 0x1000;

    static void Open()
    {
        DWORD before = 0;
        VirtualProtect(reinterpret_cast<void*>(begin), length, PAGE_READWRITE, &before);
    }
    static LONG CALLBACK Faulted(EXCEPTION_POINTERS* fault)
    {
        const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
        if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        const ULONG_PTR address = record.ExceptionInformation[1];
        if (address < begin || address >= begin + length)
            return EXCEPTION_CONTINUE_SEARCH;
        ++touches;
        Open();
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline ULONG_PTR begin = 0;
    static inline std::size_t length = 0;
    static inline std::atomic<int> touches = 0;
    void* handler = nullptr;
};

// A TOOLBOX docked on the given edge, on a language thread of its own that runs the steps handed to it outside any
// loop, answering only what other threads send it between them. The block of its bar is watched from the start.
class ToolboxOnItsThread {
public:
    // `beforeDocking` runs on the toolbox's thread once the window is open, before it is docked.
    explicit ToolboxOnItsThread(int docked, std::function<void(reportscreen*)> beforeDocking = {})
        : docked{docked}, beforeDocking{std::move(beforeDocking)}
    {
    }
    ~ToolboxOnItsThread() { finish = true; }
    ToolboxOnItsThread(const ToolboxOnItsThread&) = delete;

    // Waits until the toolbox stands docked, with its bar made on its thread.
    bool Placed() const
    {
        return PumpUntil([&] { return placed.load(); }) && freedReads.Block();
    }
    DWORD Thread() const { return toolThread.load(); }
    // The content window, which docks.
    HWND Client() const { return client.load(); }
    // Runs the step on the toolbox's thread after those handed to it before, without waiting for it; kept by the
    // caller, so that a step not begun when the caller leaves never runs.
    KeptAction Queue(std::function<void(reportscreen*)> step)
    {
        return KeptAction{thread.ended, [this, step = std::move(step)] { step(window.load()); },
                          [this](std::function<void()> run) {
                              const std::scoped_lock held{lock};
                              steps.push_back(std::move(run));
                          }};
    }
    void Finish() { finish = true; }
    bool Ended() const { return thread.ended.load(); }

    const FreedBlockReads freedReads{DockedBarSize(), FreedBlockReads::Thread::Later};

private:
    void Body()
    {
        reportscreen* object = description.Declare(Mor$pwopen);
        Mor$OPENwindow(object);
        toolThread = GetCurrentThreadId();
        client = static_cast<screen*>(object)->clientHwnd;
        window = object;
        freedReads.OnThisThread();
        if (beforeDocking)
            beforeDocking(object);
        Set(object, Prop::Docked, docked);
        placed = true;
        std::vector<std::function<void()>> now;
        const auto handed = [&] {
            const std::scoped_lock held{lock};
            now.swap(steps);
            return !now.empty() || finish.load();
        };
        // Past the bound of a test's own waits, for as long as the test wants the window.
        while (WaitServingSentMessages(handed, 3 * hangBound) && !now.empty()) {
            for (const auto& step : now)
                step();
            now.clear();
        }
        Mor$freewindow(object);
    }

    const int docked;
    const std::function<void(reportscreen*)> beforeDocking;
    const Description description{Window("Tools", At(0, 0, 60, 30), ToolBox)};
    std::atomic<DWORD> toolThread = 0;
    std::atomic<HWND> client = nullptr;
    std::atomic<reportscreen*> window = nullptr;
    std::atomic<bool> placed = false;
    std::atomic<bool> finish = false;
    std::mutex lock;
    std::vector<std::function<void()>> steps;
    LanguageThread thread{[this] { Body(); }};
};

// The system refuses to send the request by which a docked TOOLBOX of another thread that closes asks the frame's
// thread to take its bar out of the frame's lists, as with the frame's queue full. The request is not dropped: the
// frame's thread serves it all the same, the toolbox's close ends and the bar is freed, and the frame, laid out again,
// reaches nothing of it.
TEST(DockingLifetime, ABarWhoseRequestToLeaveTheFrameTheSystemRefusesToSendLeavesItAllTheSame)
{
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    ToolboxOnItsThread tool{4};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    const FreedBlockReads& freedReads = tool.freedReads;
    std::atomic<bool> refusing = true;
    const DWORD toolThread = tool.Thread();
    const SendsRefused refused{[&](UINT id) {
        bool refuse = true;
        return id == LeaveFrameMessage() && GetCurrentThreadId() == toolThread &&
               refusing.compare_exchange_strong(refuse, false);
    }};
    ASSERT_TRUE(refused.Diverted());
    std::atomic<bool> closed = false;
    const KeptAction closing = tool.Queue([&](reportscreen* window) {
        Mor$CLOSEwindow(window);
        closed = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return closed.load(); })) << "the toolbox's close waits for good";
    EXPECT_EQ(refused.Refusals(), 1) << "the system was not asked to send the request";
    EXPECT_TRUE(freedReads.Freed()) << "the bar was kept, with the frame's lists leading to it";
    SetWindowPos(frame->hwnd, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    DispatchPosted();
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame's thread reached the bar after it was freed";
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// A docked TOOLBOX of another thread that closes waits for the frame's thread to take its bar out of the frame's lists,
// answering what other threads send meanwhile, and the program's code that answers one of those messages may unwind
// the close. The bar's request must go with the wait: the bar is freed once its window has gone, and the frame's
// thread, here slow to come to the request, must then find nothing that leads to the bar. Wine swallows what a window
// procedure raises while the system calls it back, so the stand-in raises where that code would have run, as the wait
// answers; and the unwinding ends where the system called the bar's window back to tell it that it goes.
TEST(DockingLifetime, ABarWhoseCloseIsUnwoundOutOfItsWaitToLeaveTheFrameLeavesNoRequestThatLeadsToIt)
{
    constexpr int programFault = 0x0D0E;
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    ToolboxOnItsThread tool{4};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    const FreedBlockReads& freedReads = tool.freedReads;

    // The toolbox's thread is held as it is about to ask the frame's thread, until this thread answers nothing more;
    // the wait that follows raises.
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> unwinding{"MsgWaitForMultipleObjectsEx",
                                                                                      [] { RaiseLong(programFault); }};
    ASSERT_TRUE(unwinding.Diverted());
    unwinding.Arm(0);
    std::atomic<bool> asking = false;
    const Owned<HANDLE> frameHeld{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> ask{
        "SendNotifyMessageA",
        [&] {
            unwinding.Arm(GetCurrentThreadId());
            asking = true;
            WaitForSingleObject(frameHeld.get(), hangBound);
        },
        [](HWND, UINT message, WPARAM, LPARAM) { return message == LeaveFrameMessage(); }};
    ASSERT_TRUE(ask.Diverted());
    ask.Arm(tool.Thread());
    std::atomic<bool> closed = false;
    std::optional<int> raised;
    const KeptAction closing = tool.Queue([&](reportscreen* window) {
        raised = RaisedLong([&] { Mor$CLOSEwindow(window); });
        closed = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return asking.load(); }));
    SetEvent(frameHeld.get());
    // Until the toolbox's thread is out of its close, this thread answers nothing, and so not the request.
    EXPECT_TRUE(Eventually([&] { return closed.load(); }))
        << "the toolbox's close, unwound out of its wait, waited for the frame's thread again";
    // The hold that raised is what shows the unwinding: Wine swallows the exception where the system called the bar's
    // window back, so that there the close returns and `raised` stays empty. Where the system lets it through, the
    // exception reaches the caller of the close.
    EXPECT_TRUE(unwinding.Held());
    EXPECT_TRUE(!raised || *raised == programFault);
    {
        // The bar's object stays, since the frame's lists still lead to it, though no request does; nothing else of
        // this thread's reaches it.
        const ShutPages shut{freedReads.Block(), DockedBarSize()};
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_EQ(shut.Touches(), 0) << "the frame's thread served a request whose wait was over";
    }
    EXPECT_TRUE(PumpUntil([&] { return closed.load(); }));
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame's thread reached the bar after it was freed";
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// Notes the first request to leave the frame that the frame's window takes, from a hook on the frame's thread.
struct LeaveRequestNoted {
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && sent->message == LeaveFrameMessage() && !request)
            request = sent->lParam;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline std::atomic<LPARAM> request = 0;
};

// A floating TOOLBOX of another thread that closes asks the frame's thread to take its bar out of the frame's lists,
// and the serving may answer what other threads send the frame's thread (as its layout moves the bars of other
// threads), where the program's code that answers one of those may unwind the serving in the middle. The toolbox's
// thread must hear all the same that the serving is over: its close ends, and the bar is kept, since the frame's lists
// may still lead to it; the request goes with the wait, so that the message that carried it, come again, serves
// nothing. The stand-in raises on the frame's thread in the middle of the serving, as it asks the toolbox's thread to
// hide the bar's floating frame.
TEST(DockingLifetime, ABarWhoseLeaveIsUnwoundInTheMiddleOfItsServingHearsThatItIsOverAndIsKept)
{
    constexpr int programFault = 0x0D0F;
    const HangWatch watch{"the close of a bar whose leave's serving was unwound"};
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    const HWND frameHwnd = static_cast<screen*>(frame.get())->hwnd;
    Play({});
    ToolboxOnItsThread tool{16};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    const FreedBlockReads& freedReads = tool.freedReads;

    std::atomic<LPARAM>& request = LeaveRequestNoted::request;
    request = 0;
    const Owned<HHOOK, ReleaseWith<UnhookWindowsHookEx>> noting{
        SetWindowsHookExA(WH_CALLWNDPROC, &LeaveRequestNoted::Hook, nullptr, GetCurrentThreadId())};
    ASSERT_TRUE(noting);
    std::atomic<bool> unwound = false;
    const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> hide{
        "SendNotifyMessageA",
        [&] {
            unwound = true;
            RaiseLong(programFault);
        },
        [&tool](HWND window, UINT message, WPARAM, LPARAM) {
            return message == FrameChangeMessage() && GetWindowThreadProcessId(window, nullptr) == tool.Thread();
        }};
    ASSERT_TRUE(hide.Diverted());
    std::atomic<bool> closed = false;
    const KeptAction closing = tool.Queue([&](reportscreen* window) {
        Mor$CLOSEwindow(window);
        closed = true;
    });
    // Wine swallows the exception where the system called the frame's window back with the request; where the system
    // lets it through, it reaches this thread's loop.
    const std::optional<int> raised = RaisedLong([&] { PumpUntil([&] { return unwound.load(); }); });
    ASSERT_TRUE(unwound.load()) << "the frame's thread did not hide the floating frame as it served the bar's leave";
    EXPECT_TRUE(!raised || *raised == programFault);
    EXPECT_TRUE(PumpUntil([&] { return closed.load(); })) << "the toolbox's close waited for a serving that was over";
    EXPECT_FALSE(freedReads.Freed()) << "the bar was freed though the frame's lists may still lead to it";
    ASSERT_NE(request.load(), 0) << "the bar did not ask the frame's thread to take it out";
    {
        const ShutPages shut{freedReads.Block(), DockedBarSize()};
        SendMessageA(frameHwnd, LeaveFrameMessage(), 0, request);
        EXPECT_EQ(shut.Touches(), 0) << "the frame's thread served a request whose wait was over";
    }
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    EXPECT_EQ(freedReads.Reads(), 0) << "the frame's thread reached the bar after it was freed";
}

// A TOOLBOX of another thread that docks waits for the frame's thread to attach its frame, answering what other
// threads send it meanwhile, and the program's code that answers one of those may close the window, which frees its
// dock frame. The docking then goes no further: the frame's thread reaches no frame that went. The stand-in closes the
// window where that code would run, as the wait for the request begins; this thread takes up no posted request until
// then.
TEST(DockingLifetime, AToolboxClosedWhileItWaitsForItsAttachLeavesTheFrameNothingThatWent)
{
    const Opened frame{Application("Frame", At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    std::atomic<reportscreen*> toolWindow = nullptr;
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> closing{
        "MsgWaitForMultipleObjectsEx", [&] { Mor$CLOSEwindow(toolWindow.load()); }};
    ASSERT_TRUE(closing.Diverted());
    closing.Arm(0);
    const CallHold<BOOL WINAPI(HWND, UINT, WPARAM, LPARAM)> asking{
        "PostMessageA", [&] { closing.Arm(GetCurrentThreadId()); },
        [](HWND, UINT message, WPARAM, LPARAM) { return message == QUERY_DOCKQUERY; }};
    ASSERT_TRUE(asking.Diverted());
    asking.Arm(0);
    ToolboxOnItsThread tool{4, [&](reportscreen* window) {
                                toolWindow = window;
                                asking.Arm(GetCurrentThreadId());
                            }};
    EXPECT_TRUE(WaitServingSentMessages([&] { return closing.Held(); }, hangBound))
        << "the toolbox's thread did not wait for its dock site";
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    EXPECT_TRUE(tool.freedReads.Freed()) << "the close kept the toolbox's dock frame";
    // The frame's thread takes up what was posted to it.
    Play({});
    EXPECT_EQ(tool.freedReads.Reads(), 0) << "the frame's thread reached the toolbox's dock frame after it was freed";
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// A change of docking that a thread unwound out of its wait for it leaves in the frame's queue runs once the TOOLBOX
// may have closed since: the bar that it would change went with the window, and the change must not reach it then.
TEST_F(DockingTest, ADockChangeLeftByAnUnwoundThreadReachesNoBarThatItsWindowFreedSince)
{
    ToolboxOnItsThread tool{2};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    ASSERT_TRUE(Wait([&] { return GetDlgCtrlID(GetParent(tool.Client())) == static_cast<int>(topBar); }));
    RaisingThreadLockHooks::Install(unwoundCode);
    std::atomic<bool> done = false;
    std::optional<int> raised;
    const KeptAction changing = tool.Queue([&](reportscreen* window) {
        RaisingThreadLockHooks::Arm();
        raised = RaisedLong([&] { Set(window, Prop::Docked, 1); });
        done = true;
    });
    // Meanwhile the frame's thread takes no posted message, and so not the change.
    const bool ran = AnswerOnlySentMessagesUntil(nullptr, [&] { return done.load(); });
    RaisingThreadLockHooks::Remove();
    ASSERT_TRUE(ran);
    ASSERT_EQ(raised, unwoundCode);
    std::atomic<bool> closed = false;
    const KeptAction closing = tool.Queue([&](reportscreen* window) {
        Mor$CLOSEwindow(window);
        closed = true;
    });
    // The close needs what it posts the frame, which meanwhile takes everything but the dock requests.
    ASSERT_TRUE(Eventually([&] {
        DispatchAllButDockRequests();
        return closed.load();
    }));
    MSG waiting;
    ASSERT_TRUE(PeekMessageA(&waiting, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_NOREMOVE))
        << "the change ran before the toolbox closed";
    EXPECT_TRUE(tool.freedReads.Freed()) << "the bar outlived its window";
    DispatchOnlyPostedMessages();
    EXPECT_EQ(tool.freedReads.Reads(), 0) << "the change reached the bar after it was freed";
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// A TOOLBOX closed while the frame's thread runs a change of its docking waits for the change to end, answering sent
// messages, and the program's code that runs meanwhile may unwind the close out of that wait. The window then stays
// open and docked where the change put it, with its docking as it was: it answers PROP:Docked, docks anew when told,
// and closes later as any window does. The stand-in raises where that code would run, as the close waits; the close
// looks there whether the frame's thread, which runs the change, has ended. A change that the window left to the frame
// and that the frame has not begun yet is not forgotten by the unwound close: it runs for the open window.
TEST_F(DockingTest, AToolboxWhoseCloseIsUnwoundWhileTheFrameRunsItsDockChangeStaysOpenAndDocked)
{
    ToolboxOnItsThread tool{2};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    const auto holder = [&] { return static_cast<UINT>(GetDlgCtrlID(GetParent(tool.Client()))); };
    ASSERT_TRUE(Wait([&] { return holder() == topBar; }));
    // A change that the toolbox's thread leaves to the frame, unwound out of its wait for it.
    RaisingThreadLockHooks::Install(unwoundCode);
    std::atomic<bool> left = false;
    const KeptAction leaving = tool.Queue([&](reportscreen* window) {
        RaisingThreadLockHooks::Arm();
        RaisedLong([&] { Set(window, Prop::Docked, 1); });
        RaisingThreadLockHooks::Arm();
        RaisedLong([&] { Set(window, Prop::Docked, 4); });
        left = true;
    });
    const bool unwoundBefore = AnswerOnlySentMessagesUntil(nullptr, [&] { return left.load(); });
    RaisingThreadLockHooks::Remove();
    ASSERT_TRUE(unwoundBefore);
    MSG request;
    ASSERT_TRUE(PeekMessageA(&request, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE));

    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> unwinding{"MsgWaitForMultipleObjectsEx",
                                                                                      [] { RaiseLong(unwoundCode); }};
    ASSERT_TRUE(unwinding.Diverted());
    unwinding.Arm(0);
    const DWORD frameThread = GetCurrentThreadId();
    const CallHold<DWORD WINAPI(HANDLE, DWORD)> waitingForTheChange{
        "WaitForSingleObject", [&] { unwinding.Arm(GetCurrentThreadId()); },
        [frameThread](HANDLE handle, DWORD limit) { return limit == 0 && GetThreadId(handle) == frameThread; },
        "kernel32.dll"};
    ASSERT_TRUE(waitingForTheChange.Diverted());
    waitingForTheChange.Arm(0);
    // The window closes while the frame's thread runs that change, and the close is unwound in its wait for it.
    std::atomic<bool> closeOver = false;
    std::atomic<HWND> toolbox = nullptr;
    std::optional<int> raised;
    std::optional<KeptAction> closing;
    {
        const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
            "SendMessageA",
            [&] {
                closing.emplace(tool.Queue([&](reportscreen* window) {
                    toolbox = window->hwnd;
                    waitingForTheChange.Arm(GetCurrentThreadId());
                    raised = RaisedLong([&] { Mor$CLOSEwindow(window); });
                    closeOver = true;
                }));
                AnswerOnlySentMessagesUntil(nullptr, [&] { return closeOver.load(); });
            },
            MovesABar};
        ASSERT_TRUE(hold.Diverted());
        DispatchMessageA(&request);
        ASSERT_TRUE(hold.Held()) << "the change moved no window";
    }
    ASSERT_TRUE(closeOver.load());
    ASSERT_TRUE(unwinding.Held()) << "the close did not wait for the change";
    EXPECT_EQ(raised, unwoundCode);
    ASSERT_TRUE(IsWindow(toolbox.load())) << "the unwound close destroyed the window";
    EXPECT_EQ(holder(), leftBar);
    EXPECT_TRUE(Wait([&] { return holder() == rightBar; })) << "the unwound close dropped the change still to run";

    const HWND rightDockBar = GetParent(tool.Client());
    std::atomic<bool> asked = false;
    std::string answer;
    const KeptAction asking = tool.Queue([&](reportscreen* window) {
        answer = Get(window, Prop::Docked);
        Set(window, Prop::Docked, 8);
        asked = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return asked.load(); }));
    EXPECT_EQ(answer, "4") << "the open window forgot its docking";
    EXPECT_TRUE(Wait([&] { return holder() == bottomBar; }));
    EXPECT_NE(GetParent(tool.Client()), rightDockBar);
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    EXPECT_FALSE(IsWindow(toolbox.load()));
}

// What a window of the toolbox's thread runs as it takes WM_APP, as the program's code there would.
std::function<void()> closeAgain;

LRESULT CALLBACK ClosingAgain(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return DefWindowProcA(window, message, wParam, lParam);
    closeAgain();
    return 0;
}

// A TOOLBOX closed while the frame's thread runs a change of its docking waits for the change to end, answering sent
// messages, and the program's code that answers one of them may close the window again. That close does not let the
// window's frame go a second time: the first close lets it go once the change has ended, and the bar is freed once,
// with nothing read of it after.
TEST_F(DockingTest, AToolboxClosedAgainWhileItsCloseWaitsForTheFramesDockChangeLetsItsFrameGoOnce)
{
    ToolboxOnItsThread tool{2};
    ASSERT_TRUE(tool.Placed()) << "the bar was not made on the toolbox's thread";
    const auto holder = [&] { return static_cast<UINT>(GetDlgCtrlID(GetParent(tool.Client()))); };
    ASSERT_TRUE(Wait([&] { return holder() == topBar; }));
    std::atomic<HWND> messenger = nullptr;
    std::atomic<bool> left = false;
    RaisingThreadLockHooks::Install(unwoundCode);
    const KeptAction leaving = tool.Queue([&](reportscreen* window) {
        closeAgain = [window] { Mor$CLOSEwindow(window); };
        messenger = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(messenger, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ClosingAgain));
        // A change that the toolbox's thread leaves to the frame, unwound out of its wait for it.
        RaisingThreadLockHooks::Arm();
        RaisedLong([&] { Set(window, Prop::Docked, 1); });
        left = true;
    });
    const bool unwoundBefore = AnswerOnlySentMessagesUntil(nullptr, [&] { return left.load(); });
    RaisingThreadLockHooks::Remove();
    ASSERT_TRUE(unwoundBefore);
    ASSERT_NE(messenger.load(), nullptr);
    MSG request;
    ASSERT_TRUE(PeekMessageA(&request, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE));

    // The close looks whether the frame's thread, which runs the change, has ended, and then waits for the change.
    std::atomic<bool> waitingForTheChange = false;
    const DWORD frameThread = GetCurrentThreadId();
    const CallHold<DWORD WINAPI(HANDLE, DWORD)> looking{
        "WaitForSingleObject", [&] { waitingForTheChange = true; },
        [frameThread](HANDLE handle, DWORD limit) { return limit == 0 && GetThreadId(handle) == frameThread; },
        "kernel32.dll"};
    ASSERT_TRUE(looking.Diverted());
    looking.Arm(0);
    std::atomic<bool> closeOver = false;
    std::atomic<bool> againBegun = false;
    std::atomic<bool> againOver = false;
    std::atomic<HWND> toolbox = nullptr;
    bool againWhileTheChangeRan = false;
    // The close goes on once the frame's thread is out of the hold, past the hold's own end.
    std::optional<KeptAction> closing;
    {
        const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
            "SendMessageA",
            [&] {
                closing.emplace(tool.Queue([&](reportscreen* window) {
                    toolbox = window->hwnd;
                    looking.Arm(GetCurrentThreadId());
                    Mor$CLOSEwindow(window);
                    closeOver = true;
                }));
                if (!AnswerOnlySentMessagesUntil(nullptr, [&] { return waitingForTheChange.load(); }))
                    return;
                closeAgain = [inner = closeAgain, &againBegun, &againOver] {
                    againBegun = true;
                    inner();
                    againOver = true;
                };
                SendNotifyMessageA(messenger.load(), WM_APP, 0, 0);
                againWhileTheChangeRan = AnswerOnlySentMessagesUntil(nullptr, [&] { return againBegun.load(); });
            },
            MovesABar};
        ASSERT_TRUE(hold.Diverted());
        DispatchMessageA(&request);
        ASSERT_TRUE(hold.Held()) << "the change moved no window";
    }
    EXPECT_TRUE(waitingForTheChange.load()) << "the close did not wait for the change";
    EXPECT_TRUE(againWhileTheChangeRan) << "the window was not closed again inside the wait";
    EXPECT_TRUE(PumpUntil([&] { return closeOver.load() && againOver.load(); }));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(toolbox.load()); }));
    EXPECT_TRUE(PumpUntil([&] { return tool.freedReads.Freed(); })) << "the bar was never freed";
    EXPECT_EQ(tool.freedReads.Reads(), 0) << "the frame or the window read the bar after it was freed";
    tool.Finish();
    EXPECT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// While one TOOLBOX is dragged on its thread, others open docked and close on theirs: the frame's thread adds them to
// its lists and takes them out, and lays its dock bars out, while every move of the drag asks where it could dock. The
// drag goes on until the button comes up, and the window then goes where it was dropped, also when the other windows
// took the activation and with it the mouse's messages from the dragging thread: docked on the left edge, floating in
// the middle, and answers PROP:Docked for that place. A button that the drag's loop finds released and pressed again,
// where another thread's window had the mouse's messages, was pressed where the user meant to act: the drag ends as
// if cancelled, and the window stays where it was, though the cursor is on the left edge. So it does when the button
// is up again by the look, when the look that found the press found input queued too, and when every look before it
// did, the drag's first among them: the state forgets a press once it has reported it, so the loop may act on it only
// at a later look.
struct PressedAgain {
    enum Press { AtEveryLook, Once, OnceWithInputQueued, OnceAndReleased };
    static inline std::atomic<bool> armed = false;
    static inline std::atomic<Press> press = AtEveryLook;
    // Before the press, every look finds input queued.
    static inline std::atomic<bool> inputQueuedBefore = false;
    // Before the press, no look finds the button pressed since the last one, the first one neither, as when something
    // else looked at the button after the press that began the drag.
    static inline std::atomic<bool> noPressBefore = false;
    static inline std::atomic<int> looks = 0;
    // A look that found the queue empty after the press, and a look after that one.
    static inline std::atomic<bool> emptyAfterThePress = false;
    static inline std::atomic<bool> lookedOn = false;
    // Set by a look at the drag's button on this thread, for the look at the queue that follows it.
    static inline thread_local bool looking = false;

    static void Arm(Press how)
    {
        press = how;
        looks = 0;
        emptyAfterThePress = false;
        lookedOn = false;
        armed = true;
    }

    // The system's answer, but for the drag's button while armed: down, and pressed since the last look at the first
    // look or at every one; or, at the first, up again after that press.
    static SHORT WINAPI State(int key)
    {
        static const auto state = reinterpret_cast<decltype(&GetAsyncKeyState)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetAsyncKeyState")));
        const SHORT answer = state(key);
        if (key != (GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON))
            return answer;
        looking = true;
        if (!armed)
            return noPressBefore ? static_cast<SHORT>(answer & ~1) : answer;
        if (emptyAfterThePress)
            lookedOn = true;
        if (++looks == 1 && press == OnceAndReleased)
            return 0x0001;
        return static_cast<SHORT>(looks == 1 || press == AtEveryLook ? 0x8001 : 0x8000);
    }

    // The system's answer, but for the drag loop's look at its queue: input queued at every look before the press
    // while so asked, and at the look that finds the press while so asked.
    static DWORD WINAPI QueueStatus(UINT flags)
    {
        static const auto status = reinterpret_cast<decltype(&GetQueueStatus)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetQueueStatus")));
        const DWORD answer = status(flags);
        if (!std::exchange(looking, false))
            return answer;
        constexpr DWORD queued = MAKELONG(QS_MOUSEMOVE, QS_MOUSEMOVE);
        if (!armed)
            return inputQueuedBefore ? queued : answer;
        if (press == OnceWithInputQueued && looks == 1)
            return queued;
        if (!HIWORD(answer))
            emptyAfterThePress = true;
        return answer;
    }
};

TEST_F(DockingTest, ADragGoesOnWhileOtherToolboxesJoinAndLeaveTheFrame)
{
    struct Drop {
        const char* name;
        bool onLeftEdge;
        bool pressedAgain;
        UINT holder;
        const char* docked;
        PressedAgain::Press press = PressedAgain::AtEveryLook;
        bool inputQueuedBefore = false;
        bool noPressBefore = false;
    };
    const LibraryImportDiversion state{"user32.dll", "GetAsyncKeyState", reinterpret_cast<void*>(&PressedAgain::State)};
    const LibraryImportDiversion queue{"user32.dll", "GetQueueStatus",
                                       reinterpret_cast<void*>(&PressedAgain::QueueStatus)};
    ASSERT_TRUE(state.Diverted());
    ASSERT_TRUE(queue.Diverted());
    for (const Drop& drop :
         {Drop{"left edge", true, false, leftBar, "1"}, Drop{"middle", false, false, floatBar, "16"},
          Drop{"pressed again on the left edge", true, true, topBar, "2"},
          Drop{"pressed and released again", true, true, topBar, "2", PressedAgain::OnceAndReleased},
          Drop{"pressed again with input queued", true, true, topBar, "2", PressedAgain::OnceWithInputQueued},
          Drop{"pressed again after looks that found input queued", true, true, topBar, "2", PressedAgain::Once, true},
          Drop{"pressed again after a first look that found no press", true, true, topBar, "2", PressedAgain::Once,
               false, true}}) {
        SCOPED_TRACE(drop.name);
        PressedAgain::inputQueuedBefore = drop.inputQueuedBefore;
        PressedAgain::noPressBefore = drop.noPressBefore;
        ToolThread dragged{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
        ASSERT_TRUE(WaitUntilPlaced(dragged, topBar));
        const RECT frameClient = ClientOnScreen(frame->hwnd);
        const POINT from = CentreOf(ScreenRect(dragged.Client()));
        const POINT middle = CentreOf(ScreenRect(MdiClientOf(frame->hwnd)));
        const POINT leftEdge{frameClient.left + 5, middle.y};
        Play({[&] { user::MoveTo(from); }, [&] { user::ButtonDown(from); },
              Until([&] { return CaptureOnThreadOf(dragged.Client()) == dragged.Client(); })});
        constexpr int rounds = 6;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            // Each joins a side that the drag passes over, and then goes.
            ToolThread other{Window("Other", At(0, 0, 40, 20), ToolBox, Dock(0x1F), Docked(round % 2 ? 1 : 8))};
            for (int step = 0; step < 8 && !other.Opened(); ++step)
                Play({[&] { user::MoveTo(step % 2 ? middle : leftEdge); }});
            ASSERT_TRUE(WaitUntilPlaced(other, round % 2 ? leftBar : bottomBar));
            Play({[&] { user::MoveTo(leftEdge); }, [&] { user::MoveTo(middle); }});
            other.Finish();
            for (int step = 0; step < 8 && !other.Ended(); ++step)
                Play({[&] { user::MoveTo(step % 2 ? middle : leftEdge); }});
            ASSERT_TRUE(PumpUntil([&] { return other.Ended(); }));
            EXPECT_EQ(CaptureOnThreadOf(dragged.Client()), dragged.Client())
                << "the drag ended before the button came up";
        }
        const POINT at = drop.onLeftEdge ? leftEdge : middle;
        if (drop.pressedAgain) {
            Play({[&] { user::MoveTo(at); }});
            PressedAgain::Arm(drop.press);
            // Until the drag ends, or its loop looks at the button again after a look at which it should have.
            Play({Until([&] { return !CaptureOnThreadOf(dragged.Client()) || PressedAgain::lookedOn.load(); })});
            PressedAgain::armed = false;
            PressedAgain::inputQueuedBefore = false;
            PressedAgain::noPressBefore = false;
            EXPECT_GT(PressedAgain::looks.load(), 0) << "the drag's loop did not look at the button";
            EXPECT_FALSE(CaptureOnThreadOf(dragged.Client())) << "the drag went on after the button was pressed again";
            Play({[&] { user::ButtonUp(at); }});
        } else {
            Play({[&] { user::MoveTo(at); }, [&] { user::ButtonUp(at); },
                  Until([&] { return !CaptureOnThreadOf(dragged.Client()); })});
        }
        ASSERT_TRUE(Wait([&] { return HolderId(dragged) == drop.holder; })) << "held by " << HolderId(dragged);
        std::string answer;
        dragged.RunOnThread([&] { answer = Get(dragged.Window(), Prop::Docked); });
        EXPECT_EQ(answer, drop.docked);
    }
}

// A dock request that the owner's thread is unwound out of while it runs it, by the program's code that the request
// reaches (a WNDProc that the program installed on the toolbox, which the move of the window calls), is answered all
// the same: the toolbox's thread, which waits for the answer, goes on, though the owner's window stays.
TEST_F(DockingTest, ADockRequestWhoseOwnersThreadIsUnwoundWhileRunningItIsAnsweredAllTheSame)
{
    constexpr int raisedInTheRequest = 0x0D0D;
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
    std::atomic<bool> returned = false;
    const ToolThread::Kept queued = tool.Keep([&] {
        Set(tool.Window(), Prop::Docked, 1);
        returned = true;
    });
    MSG request;
    ASSERT_TRUE(AnswerOnlySentMessagesUntil(tool.Hwnd(), [&] {
        return PeekMessageA(&request, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_REMOVE) != 0;
    }));
    std::optional<int> raised;
    {
        const CallHold<LRESULT WINAPI(HWND, UINT, WPARAM, LPARAM)> hold{
            "SendMessageA", [] { RaiseLong(raisedInTheRequest); }, MovesABar};
        ASSERT_TRUE(hold.Diverted());
        raised = RaisedLong([&] { DispatchMessageA(&request); });
        ASSERT_TRUE(hold.Held()) << "the request moved no window";
    }
    EXPECT_EQ(raised, raisedInTheRequest);
    EXPECT_TRUE(AnswerOnlySentMessagesUntil(tool.Hwnd(), [&] { return returned.load(); }))
        << "the toolbox's thread was left waiting for the answer";
}

// A procedure of the program's own in front of the library's (PROP:WNDProc) that, as its window is destroyed, sets the
// TOOLBOX's PROP:Docked: its thread holds the turn to destroy windows there, and waits for the owner's thread to run
// the change.
struct DockingAsItIsDestroyed {
    static inline std::atomic<WNDPROC> original = nullptr;
    static inline std::atomic<screen*> toolbox = nullptr;
    static inline std::atomic<int> docked = 0;
    static inline std::atomic<bool> changed = false;

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        if (id == WM_DESTROY && !changed.load()) {
            Set(toolbox.load(), Prop::Docked, docked.load());
            changed = true;
        }
        return CallWindowProcA(original.load(), window, id, wParam, lParam);
    }
};

// The layouts that a change of docking leads to on the owner's thread take the turn to destroy windows only when no
// other thread holds it: the toolbox's thread may hold it as it waits for the change, and the owner's thread, waiting
// for it, would wait for the toolbox's. What they could not lay out then is laid out once the turn is let go.
TEST_F(DockingTest, AChangeOfDockingAskedWhileItsThreadDestroysAWindowIsLaidOutOnceTheDestroyingEnds)
{
    const SideCase cases[] = {{1, leftBar}, {0x10, floatBar}};
    for (const SideCase& change : cases) {
        SCOPED_TRACE(change.docked);
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
        ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
        const Description other{Window("Other", At(200, 150, 80, 40))};
        std::atomic<bool> closed = false;
        DockingAsItIsDestroyed::toolbox = tool.Window();
        DockingAsItIsDestroyed::docked = change.docked;
        DockingAsItIsDestroyed::changed = false;
        const ToolThread::Kept queued = tool.Keep([&] {
            reportscreen* const window = other.Declare(Mor$pwopen);
            Mor$OPENwindow(window);
            DockingAsItIsDestroyed::original = reinterpret_cast<WNDPROC>(GetWindowLongA(window->hwnd, GWL_WNDPROC));
            Set(window, Prop::WNDProc, reinterpret_cast<long>(&DockingAsItIsDestroyed::Procedure));
            Mor$CLOSEwindow(window);
            Mor$freewindow(window);
            closed = true;
        });
        EXPECT_TRUE(Wait([&] { return closed.load(); })) << "the owner's thread waited for the turn in the change";
        EXPECT_TRUE(DockingAsItIsDestroyed::changed.load());
        EXPECT_TRUE(WaitUntilPlaced(tool, change.holder)) << "the layout put off for the turn was never made";
        if (change.holder == floatBar) {
            EXPECT_TRUE(Wait([&] {
                return EqualRect(std::array{ClientOnScreen(frame->hwnd)}.data(),
                                 std::array{ScreenRect(MdiClientOf(frame->hwnd))}.data()) != 0;
            }));
        }
        tool.Finish();
        ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    }
}

// A change of a docked window's place that its thread waits for is laid out before the wait ends, however the turn to
// destroy windows stands: the dock site lists only windows of its own thread, so another thread that holds the turn
// (here one inside its window's WM_DESTROY) puts nothing off, and the position read at once is the one that the rows'
// layout gives the window.
TEST_F(DockingTest, APlaceChangedWhileAnotherThreadHoldsTheTurnToDestroyWindowsIsReadLaidOut)
{
    struct PlaceCase {
        const char* name;
        std::function<void(screen*)> change;
        UINT holder;
        // Where the rows put the window, 60 by 30 as it is declared; a row is laid out from its top.
        std::array<int, 4> placed;
    };
    const PlaceCase cases[] = {
        {"docked left", [](screen* window) { Set(window, Prop::Docked, 1); }, leftBar, {0, 0, 60, 30}},
        {"moved along its row",
         [](screen* window) { Mor$SETPOSITIONw(window, 50, NotGiven, NotGiven, NotGiven); },
         topBar,
         {50, 0, 60, 30}},
        {"moved below its row",
         [](screen* window) { Mor$SETPOSITIONw(window, NotGiven, 10, NotGiven, NotGiven); },
         topBar,
         {0, 0, 60, 30}},
        {"moved along and down",
         [](screen* window) { Mor$SETPOSITIONw(window, 40, 3, NotGiven, NotGiven); },
         topBar,
         {40, 0, 60, 30}},
        {"moved and resized", [](screen* window) { Mor$SETPOSITIONw(window, 30, 5, 40, 20); }, topBar, {30, 0, 40, 20}},
    };
    for (const PlaceCase& change : cases) {
        SCOPED_TRACE(change.name);
        ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
        ToolThread other{Window("Other", At(200, 150, 80, 40))};
        ASSERT_TRUE(WaitUntilPlaced(tool, topBar));
        ASSERT_TRUE(Wait([&] { return other.Opened(); }));
        const auto position = [&tool] {
            std::array<int, 4> place{};
            Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
            return place;
        };
        const auto holding = std::make_shared<const Description>(Window("Holding", At(220, 160, 60, 30)));
        HoldingTheTurnAsItIsDestroyed::Begin(other, holding);
        ASSERT_TRUE(Wait([] { return HoldingTheTurnAsItIsDestroyed::holding.load(); }));

        // The change and the read are made while the other thread holds the turn; the toolbox's thread lets it go.
        std::array<int, 4> atOnce{};
        tool.RunOnThread([&] {
            change.change(tool.Window());
            atOnce = position();
            HoldingTheTurnAsItIsDestroyed::letGo = true;
        });
        EXPECT_TRUE(Wait([] { return HoldingTheTurnAsItIsDestroyed::closed.load(); }));
        EXPECT_FALSE(HoldingTheTurnAsItIsDestroyed::heldTooLong.load());
        ASSERT_TRUE(WaitUntilPlaced(tool, change.holder));
        std::array<int, 4> laidOut{};
        tool.RunOnThread([&] { laidOut = position(); });
        EXPECT_EQ(atOnce, laidOut);
        EXPECT_EQ(laidOut, change.placed);
        other.Finish();
        tool.Finish();
        ASSERT_TRUE(PumpUntil([&] { return tool.Ended() && other.Ended(); }));
    }
}

// A TOOLBOX that docks as it opens asks its owner's thread to dock it only once it has let the description go. That
// thread takes the request from its queue, and may meanwhile be waiting for the description, as an OPEN of its own
// does, answering only what other threads send it: it would wait for the toolbox, and the toolbox for it.
TEST_F(DockingTest, AToolboxThatDocksAsItOpensHasLetTheDescriptionGoWhenItAsksItsOwner)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    // From here until another thread has had the description, the frame's thread answers only sent messages.
    MSG request;
    ASSERT_TRUE(AnswerOnlySentMessagesUntil(nullptr, [&] {
        return PeekMessageA(&request, frame->hwnd, QUERY_DOCKQUERY, QUERY_DOCKQUERY, PM_NOREMOVE) != 0;
    }));
    std::atomic<bool> taken = false;
    std::jthread opener{[&] {
        LockDescriptionImage();
        taken = true;
        ReleaseDescriptionImage();
    }};
    EXPECT_TRUE(AnswerOnlySentMessagesUntil(nullptr, [&] { return taken.load(); }))
        << "the toolbox's thread held the description while it waited for the frame's thread to dock it";
    // The frame's loop takes the request now, and the toolbox docks as it did.
    EXPECT_TRUE(WaitUntilPlaced(tool, topBar));
}

} // namespace
