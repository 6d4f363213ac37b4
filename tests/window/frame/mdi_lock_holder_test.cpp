// What a holder of the lock that MDI windows on several threads share does with other threads' windows and the
// frame's toolboxes, the locks that the checked build keeps apart from it, and waits beside it.
#include "window/frame/mdi_lock_support.h"

#include "window/frame/held_elsewhere.h"

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_calls_shared.h"
#include "images/comments/meta_comments.h"
#include "window/builtins/targets.h"
#include "window/docking/docked_window_bar.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/window_module.h"

#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/language_threads.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/window/frame_bar.h"
#include "support/window/mdi_client.h"
#include "support/window/properties.h"

#include <gtest/gtest.h>

#include <morvane/drawing.h>
#include <morvane/exceptions.h>
#include <morvane/field_statements.h>
#include <morvane/graphic_object.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The frame, open and past its first events, with two MDI windows on threads of their own: `holding`, whose code takes
// the MDI lock, and `other`, the window that code reaches. The hang watch, which names what the test waits for,
// outlives both windows, whose threads would not end either.
struct HolderAndOther {
    HolderAndOther(const char* hang, const decl::Node& otherWindow, const decl::Node& holderWindow)
        : watch{hang}, other{otherWindow}, holding{holderWindow}
    {
    }

    // Whether both windows have settled.
    [[nodiscard]] bool Settled()
    {
        return PumpUntil([&] { return other.Settled() && holding.Settled(); });
    }
    // Ends both windows' loops; whether both threads then end.
    [[nodiscard]] bool End()
    {
        holding.Finish();
        other.Finish();
        return PumpUntil([&] { return other.Ended() && holding.Ended(); });
    }

    const HangWatch watch;
    const struct PlayedFrame {
        PlayedFrame() { Play({}); }
        const Opened frame{decl::Application("Frame", decl::At(0, 0, 500, 400)), Mor$paopen};
    } frame;
    MdiThread other;
    MdiThread holding;
};

// The program's code in EVENT:Maximize runs under the lock and may set a property of another thread's window, whose
// thread may be waiting for the lock meanwhile (PROP:Maximize itself takes it): the write cannot wait for that thread,
// and is made once the holder lets the lock go.
TEST(MdiLock, ItsHolderSetsAPropertyOfAnotherThreadsWindowWithoutWaitingForThatThread)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window whose property it sets wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize, Probe(Feq(1), At(10, 10, 60, 24))),
                           Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    std::atomic<bool> written = false;
    std::atomic<bool> zoomedUnderTheLock = true;
    holding.RunOnThread([&] {
        const MdiLock lock;
        Set(target, Prop::Maximize, 1);
        zoomedUnderTheLock = IsZoomed(target->hwnd) != FALSE;
        written = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }, hangBound)) << "the write waited for the other thread";
    EXPECT_FALSE(zoomedUnderTheLock.load()) << "made on the writer's thread, under the lock";
    EXPECT_TRUE(PumpUntil([&] { return IsZoomed(other.Hwnd()) != FALSE; })) << "the write was not made after the lock";
    ASSERT_TRUE(windows.End());
}

// The same code may draw into another thread's window through SETTARGET. The window's thread draws there, and since
// it may be waiting for the lock, the holder does not wait for it: the statements, with their texts, are made in their
// order once that thread takes them.
TEST(MdiLock, ItsHolderDrawsIntoAnotherThreadsWindowWithoutWaitingForThatThread)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window that it draws in wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize), Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    ASSERT_TRUE(holding.RunAndWait([target] { Mor$SETTARGET(target, 0); }));
    // The other thread is held where it answers nothing while the holder draws.
    EXPECT_TRUE(other.StepDoesNotWaitForIt([&] {
        ASSERT_TRUE(holding.RunAndWait([] {
            const MdiLock lock;
            Mor$SETPENCOLOR(RGB(255, 0, 0));
            Mor$PushCString("box");
            Mor$BOX(10, 10, 40, 20, NoColour, 0);
            Mor$PushCString("text");
            Mor$PushCString("shown");
            Mor$SHOW(10, 40);
        }));
    })) << "the statements waited for the other thread";

    std::vector<DrawnObject> objects;
    int pen = 0;
    EXPECT_TRUE(PumpUntil([&] {
        objects.clear();
        other.RunAndWait([&] {
            GraphicObject& drawing = *target->getmetatarget();
            drawing.ForEachMarker([&](const ObjectMarker& marker) { objects.push_back(marker.type); });
            pen = drawing.pen.colour;
        });
        return objects.size() == 2;
    })) << "the statements were not made after the lock";
    EXPECT_EQ(objects, (std::vector{DrawnObject::Shape, DrawnObject::Text}));
    EXPECT_EQ(pen, RGB(255, 0, 0));
    ASSERT_TRUE(windows.End());
}

// The holder's statements aimed at another thread's window change it by posted copies, and read it by sends; a read
// sees the changes that the holder made before it. The window's thread is held where it answers only what is sent to
// it, so that nothing but the read can make the copies first.
TEST(MdiLock, ItsHolderReadsAnotherThreadsWindowAfterTheChangesItMadeThere)
{
    using namespace decl;
    int value = 0;
    HolderAndOther windows{"the holder of the MDI lock and the window that it reads wait for each other",
                           Window("Other", At(0, 0, 160, 130), Probe("field", Feq(1), At(10, 10, 60, 20), Use(value))),
                           Window("Holder", At(20, 20, 160, 130))};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    ASSERT_TRUE(holding.RunAndWait([target = other.Window()] { Mor$SETTARGET(target, 0); }));

    std::atomic<bool> held = false, letGo = false;
    other.RunOnThread([&] {
        held = true;
        WaitServingSentMessages([&] { return letGo.load(); }, hangBound);
    });
    ASSERT_TRUE(PumpUntil([&] { return held.load(); }));
    std::atomic<int> contents = 0, pen = 0;
    std::array<int, 4> place{};
    ASSERT_TRUE(holding.RunAndWait([&] {
        const MdiLock lock;
        Mor$PushLong(42);
        Mor$CHANGE(1);
        Mor$StackCONTENTS(1);
        contents = Mor$PopLong();
        Mor$SETPOSITION(1, 20, 30, 40, 12);
        Mor$GETPOSITION(1, &place[0], &place[1], &place[2], &place[3]);
        Mor$SETPENCOLOR(RGB(255, 0, 0));
        pen = Mor$PENCOLOR();
    }));
    letGo = true;
    EXPECT_EQ(contents.load(), 42);
    EXPECT_EQ(place, (std::array{20, 30, 40, 12}));
    EXPECT_EQ(pen.load(), RGB(255, 0, 0));

    ASSERT_TRUE(windows.End());
}

// The program's code in EVENT:Maximize may dock or float a TOOLBOX that the frame owns. Docking runs on the frame's
// thread, which may meanwhile wait for the lock, or for a pass under it to end, answering only sent messages: the
// change cannot wait for the frame's thread, and is made once that thread takes its queue again.
TEST(MdiLock, ItsHolderDocksAToolboxOfTheFrameWithoutWaitingForTheFramesThread)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a dock request"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    const auto holder = [&] {
        const screen* window = tool.Window();
        return window && window->clientHwnd ? GetDlgCtrlID(GetParent(window->clientHwnd)) : 0;
    };
    constexpr int topBar = 0xE81B, leftBar = 0xE81C;
    ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && holder() == topBar; }));
    // What the opening asked of the frame's thread is done.
    ASSERT_TRUE(tool.RunAndWait([] {}));
    std::atomic<bool> written = false;
    tool.RunOnThread([&] {
        const MdiLock lock;
        Set(tool.Window(), Prop::Docked, 1);
        written = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "the change waited for the frame's thread";
    EXPECT_EQ(holder(), topBar) << "docked before the frame's thread took its queue";
    EXPECT_TRUE(PumpUntil([&] { return holder() == leftBar; })) << "the change was not made after the lock";
    std::string answer;
    ASSERT_TRUE(tool.RunAndWait([&] { answer = Get(tool.Window(), Prop::Docked); }));
    EXPECT_EQ(answer, "1");
    tool.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// The program's code in EVENT:Maximize may change where a TOOLBOX that the frame owns is docked and then move it. Both
// wait for the frame's thread, and the move follows the change: it is made where the change leaves the window, docked
// or floating, and not by where the window was when the move was asked for.
TEST(MdiLock, ItsHolderMovesAToolboxOfTheFrameWhereTheDockChangeBeforeTheMoveLeavesIt)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a docked move"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    constexpr int topBar = 0xE81B, leftBar = 0xE81C, floatingBar = 0xE81F;
    using Place = std::array<int, 4>;
    const struct {
        const char* name;
        int docked;
        int from;
        int side;
        int to;
        Place move;
    } rows[] = {
        {"floated from the top", 2, topBar, 0, floatingBar, {70, 50, NotGiven, NotGiven}},
        {"docked on the left from floating", 0, floatingBar, 1, leftBar, {NotGiven, 120, NotGiven, NotGiven}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MdiThread tool{row.docked ? Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(row.docked))
                                  : Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F)),
                       {},
                       Mor$pwopen};
        const auto holder = [&] {
            const screen* window = tool.Window();
            return window && window->clientHwnd ? GetDlgCtrlID(GetParent(window->clientHwnd)) : 0;
        };
        const auto position = [&] {
            Place place{};
            Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
            return place;
        };
        ASSERT_TRUE(PumpUntil([&] { return tool.Opened() && holder() == row.from; }));
        ASSERT_TRUE(tool.RunAndWait([] {}));
        Place before{};
        ASSERT_TRUE(tool.RunAndWait([&] { before = position(); }));
        Place expected = before;
        for (std::size_t index = 0; index < expected.size(); ++index)
            if (row.move[index] != NotGiven)
                expected[index] = row.move[index];
        std::atomic<bool> written = false;
        tool.RunOnThread([&] {
            const MdiLock lock;
            Set(tool.Window(), Prop::Docked, row.side);
            Mor$SETPOSITIONw(tool.Window(), row.move[0], row.move[1], row.move[2], row.move[3]);
            written = true;
        });
        // The frame's thread takes no posted message until both have been asked for.
        ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "a request waited for the frame";
        EXPECT_EQ(holder(), row.from) << "changed before the frame's thread took its queue";
        EXPECT_TRUE(PumpUntil([&] { return holder() == row.to && position() == expected; }))
            << "the move was not made where the change left the window";
        Place seen{};
        ASSERT_TRUE(tool.RunAndWait([&] { seen = position(); }));
        EXPECT_EQ(seen, expected) << "the window's own thread reads another place";
        EXPECT_EQ(holder(), row.to);
        tool.Finish();
        ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
    }
}

// The sizes that a docked TOOLBOX snaps to are what the frame's thread lays its bar out from: a change of them on the
// window's thread reaches the bar only on the frame's thread, in order with the window's other dock requests, and not
// while the frame's thread may be laying the bar out.
TEST(MdiLock, ItsHolderChangesTheSnapSizesOfADockedToolboxOnlyThroughTheFramesThread)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over snap sizes"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    constexpr int topBar = 0xE81B;
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = tool.Window();
        return tool.Opened() && window && window->clientHwnd && GetDlgCtrlID(GetParent(window->clientHwnd)) == topBar;
    }));
    ASSERT_TRUE(tool.RunAndWait([] {}));
    auto* bar = dynamic_cast<DockedWindowBar*>(DockWindow::FromHandle(tool.Window()->clientHwnd));
    ASSERT_NE(bar, nullptr);
    const SIZE before = bar->horizontalSize;
    std::atomic<bool> written = false;
    tool.RunOnThread([&] {
        const MdiLock lock;
        Set(tool.Window(), Prop::SnapWidth, 50, 1);
        Set(tool.Window(), Prop::SnapHeight, 24, 1);
        written = true;
    });
    ASSERT_TRUE(WaitServingSentMessages([&] { return written.load(); })) << "a request waited for the frame";
    EXPECT_EQ(bar->horizontalSize.cx, before.cx) << "the window's thread wrote the docked sizes itself";
    EXPECT_EQ(bar->horizontalSize.cy, before.cy);
    EXPECT_TRUE(PumpUntil([&] { return bar->horizontalSize.cx != before.cx && bar->horizontalSize.cy != 0; }))
        << "the frame's thread never took the new sizes";
    tool.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended(); }));
}

// The program's code in EVENT:Maximize may ask where a TOOLBOX that the frame owns is docked while the frame's thread
// waits for the lock, answering only sent messages: the answer is the place that the frame's thread gave the window,
// read without asking that thread, on the toolbox's own thread as on another MDI window's.
TEST(MdiLock, ItsHolderReadsThePositionOfADockedToolboxOfTheFrameWhileTheFramesThreadWaitsForIt)
{
    using namespace decl;
    const HangWatch watch{"the holder of the MDI lock and the frame's thread wait for each other over a docked "
                          "window's position"};
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2)), {}, Mor$pwopen};
    MdiThread other{Window("Other", At(0, 0, 160, 130), Resize)};
    constexpr int topBar = 0xE81B;
    ASSERT_TRUE(PumpUntil([&] {
        const screen* window = tool.Window();
        return other.Settled() && tool.Opened() && window && window->clientHwnd &&
               GetDlgCtrlID(GetParent(window->clientHwnd)) == topBar;
    }));
    using Place = std::array<int, 4>;
    const auto position = [&] {
        Place place{};
        Mor$GETPOSITIONw(tool.Window(), &place[0], &place[1], &place[2], &place[3]);
        return place;
    };
    // Moved along its row by a change that the frame's thread has made.
    Place moved{};
    ASSERT_TRUE(tool.RunAndWait([&] {
        Mor$SETPOSITIONw(tool.Window(), 40, NotGiven, NotGiven, NotGiven);
        moved = position();
    }));
    EXPECT_EQ(moved[0], 40);
    EXPECT_EQ(moved[1], 0);

    const struct {
        const char* name;
        MdiThread& asker;
    } askers[] = {{"the toolbox's own thread", tool}, {"another MDI window's thread", other}};
    for (const auto& row : askers) {
        SCOPED_TRACE(row.name);
        const Owned<HANDLE> ask{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::atomic<bool> holding = false;
        std::atomic<bool> answered = false;
        Place underTheLock{};
        row.asker.RunOnThread([&] {
            const MdiLock lock;
            holding = true;
            WaitForSingleObject(ask.get(), hangBound);
            underTheLock = position();
            answered = true;
        });
        ASSERT_TRUE(PumpUntil([&] { return holding.load(); }));
        SetEvent(ask.get());
        bool taken = false;
        {
            // As the frame's thread does before a system command: it waits for the lock, answering only sent messages.
            const MdiLock lock{hangBound};
            taken = lock.Held();
        }
        EXPECT_TRUE(taken) << "the holder waited for the frame's thread to answer";
        ASSERT_TRUE(PumpUntil([&] { return answered.load(); }));
        EXPECT_EQ(underTheLock, moved);
    }
    tool.Finish();
    other.Finish();
    ASSERT_TRUE(PumpUntil([&] { return tool.Ended() && other.Ended(); }));
}

// A write posted under the lock, then a later write of the same property by the same thread, sent once it has let the
// lock go, while the window's thread waits answering sent messages (as it does for the lock): the later write stands,
// and a read after the lock sees it.
TEST(MdiLock, AWriteSentAfterTheLockIsMadeAfterTheOnePostedUnderIt)
{
    using namespace decl;
    HolderAndOther windows{"the holder of the MDI lock and the window whose property it sets wait for each other",
                           Window("Other", At(0, 0, 160, 130), Resize), Window("Holder", At(20, 20, 160, 130), Resize)};
    MdiThread &other = windows.other, &holding = windows.holding;
    ASSERT_TRUE(windows.Settled());
    screen* target = other.Window();
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> busy = false;
    std::atomic<bool> letGo = false;
    std::atomic<bool> written = false;
    other.RunOnThread([&] {
        busy = true;
        WaitAnsweringSentMessages(goOn.get());
        letGo = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return busy.load(); }));
    std::string readAfter;
    holding.RunOnThread([&] {
        {
            const MdiLock lock;
            Set(target, Prop::Text, "first");
        }
        Set(target, Prop::Text, "second");
        readAfter = Get(target, Prop::Text);
        written = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return written.load(); }, hangBound));
    SetEvent(goOn.get());
    ASSERT_TRUE(PumpUntil([&] { return letGo.load(); }));
    std::string after;
    ASSERT_TRUE(other.RunAndWait([&] { after = Get(target, Prop::Text); }));
    EXPECT_EQ(readAfter, "second") << "a read after the lock did not see the writes made before it";
    EXPECT_EQ(after, "second") << "the write posted under the lock was made after the later one";
    ASSERT_TRUE(windows.End());
}

// A child that is no window of the library keeps the rectangle of the first look until it is forgotten; one that is
// minimized at the first look has none.
TEST(PlacementTable, KeepsAChildsFirstRectangleUntilItIsForgotten)
{
    const HWND window =
        CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 10, 20, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    using Sides = std::array<LONG, 4>;
    const auto look = [window]() -> std::optional<Sides> {
        const std::optional<RECT> kept = NormalRect(nullptr, window);
        return kept ? std::optional{Sides{kept->left, kept->top, kept->right, kept->bottom}} : std::nullopt;
    };
    EXPECT_EQ(look(), (Sides{10, 20, 210, 170}));
    MoveWindow(window, 30, 40, 200, 150, FALSE);
    EXPECT_EQ(look(), (Sides{10, 20, 210, 170})) << "moved since";
    ForgetPlacement(window);
    EXPECT_EQ(look(), (Sides{30, 40, 230, 190})) << "forgotten, then looked at again";
    ForgetPlacement(window);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(look(), std::nullopt) << "minimized";
    DestroyWindow(window);
}

#ifdef MORVANE_CHECKED
// The placement table is never locked together with the MDI lock, in whichever order; the ranks alone would let a
// holder of the MDI lock take it.
TEST(MdiLockDeathTest, LookingInThePlacementTableUnderItStopsTheCheckedBuild)
{
    EXPECT_DEATH(
        {
            const MdiLock lock;
            NormalRect(nullptr, GetDesktopWindow());
        },
        "Lock order broken: taking .the placement table");
}

// A group operation lays windows out, and lists them under the turn to destroy windows: the MDI lock comes first. A
// thread that takes them the other way round could wait for one that holds the lock and waits for the turn.
TEST(MdiLockDeathTest, TakenUnderTheTurnToDestroyWindowsStopsTheCheckedBuild)
{
    EXPECT_DEATH(
        {
            const DestroyTurn turn;
            const MdiLock lock;
        },
        "Lock order broken: taking .the MDI lock");
}

// A change that cannot be posted is sent, and its holder would wait for a thread that may wait for the lock.
void SendAChangeOfAnotherThreadsWindowUnderTheLock()
{
    struct SentOnly : WindowAccess {
        void RunOn(reportscreen*) override {}
    };
    const Opened frame{decl::Application("Frame", decl::At(0, 0, 300, 200)), Mor$paopen};
    Play({});
    MdiThread other{decl::Window("Other", decl::At(0, 0, 160, 130))};
    if (!PumpUntil([&] { return other.Settled(); }))
        return;
    SentOnly change;
    const MdiLock lock;
    RunOnWindowsThread(other.Window(), change);
}

TEST(MdiLockDeathTest, SendingAChangeOfAnotherThreadsWindowUnderItStopsTheCheckedBuild)
{
    EXPECT_DEATH(SendAChangeOfAnotherThreadsWindowUnderTheLock(), "QUERY_PROPERTY is sent .* holds the MDI lock");
}

// The numbering of fields comes before the MDI lock, as the description image does: the program's code under the lock
// (EVENT:Maximize and its kin) may make a field of a number it gives, but neither one that CREATE or CLONE numbers nor
// a DESTROY, which take the numbering, any more than it may OPEN a window.
TEST(MdiLockDeathTest, NumberingOrDestroyingAFieldUnderItStopsTheCheckedBuild)
{
    const Opened window{decl::Window("Window", decl::At(0, 0, 200, 100))};
    {
        const MdiLock lock;
        EXPECT_EQ(Mor$CREATE(30, static_cast<int>(ObjectType::Button), 0, 0), 30);
    }
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$CREATE(0, static_cast<int>(ObjectType::Button), 0, 0);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$CLONE(0, 30, 0, 0, nullptr);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
    EXPECT_DEATH(
        {
            const MdiLock lock;
            Mor$DESTROY(30, 0);
        },
        "Lock order broken: taking .field numbers. \\(rank 50\\) while holding .the MDI lock");
}

// A PRINT of another thread's report is recorded on the report's thread, which waits for no MDI lock, while the
// caller waits for it; the band's code there may open a window, which waits for the caller's lock.
void PrintAnotherThreadsReportUnderTheLock()
{
    constexpr int detailFeq = 10;
    const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> printed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    reportscreen* report = nullptr;
    const Started owner{[&] {
        const Opened own{
            decl::Report(decl::At(0, 0, 300, 200), decl::Detail(decl::Feq(detailFeq), decl::At(0, 0, 300, 100))),
            Mor$propen};
        report = own.get();
        SetEvent(opened.get());
        WaitAnsweringSentMessages(printed.get(), {.waitingFor = "the other thread's PRINT"});
    }};
    if (WaitForSingleObject(opened.get(), hangBound) != WAIT_OBJECT_0)
        return;
    {
        const MdiLock lock;
        Mor$PRINTreport(report, detailFeq);
    }
    SetEvent(printed.get());
}

// The band recording comes before the MDI lock, whichever thread records the band: the holder of the lock may PRINT
// another thread's report no more than its own.
TEST(MdiLockDeathTest, PrintingAnotherThreadsReportUnderItStopsTheCheckedBuild)
{
    EXPECT_DEATH(PrintAnotherThreadsReportUnderTheLock(),
                 "Lock order broken: taking .the band recording. \\(rank 20\\) while holding .the MDI lock");
}

// The locks held over plain data alone, which the checked build holds to that: a holder that waits for another thread
// stops it, naming the lock, though what it waits for is there already. Let go, the lock leaves its holder free to
// wait.
TEST(PlainDataLockDeathTest, WaitingWhileHoldingOneStopsTheCheckedBuild)
{
    const Owned<HANDLE> set{CreateEventA(nullptr, TRUE, TRUE, nullptr)};
    const auto wait = [&] { WaitAnsweringSentMessages(set.get(), {.waitingFor = "the event"}); };
    const struct {
        const char* name;
        std::function<void()> waitHoldingIt;
    } rows[] = {
        {"the calls handed to the frame",
         [&] {
             const std::scoped_lock held{frame_calls::handedLock};
             wait();
         }},
        {"the standard-action target",
         [&] {
             const HeldActionTarget target;
             wait();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DEATH(row.waitHoldingIt(), std::string{"waiting for the event while holding \""} + row.name + "\"");
    }
    {
        const std::scoped_lock held{frame_calls::handedLock};
    }
    {
        const HeldActionTarget target;
    }
    EXPECT_EQ(WaitAnsweringSentMessages(set.get()), WaitEnd::Done);
}
#endif

// A SUSPEND of the thread whose window has the focus has the activation passed on first. While another thread
// destroys a window, holding the turn to destroy windows, the windows below cannot be listed: the SUSPEND waits for the
// turn, and suspends the thread once the next window has the activation. Only trying the turn, it left the focus where
// it was and refused the thread, showing the box that says so, only because a window closed at that moment.
TEST(MdiThreads, ASuspendOfTheThreadWithTheFocusWaitsWhileAnotherThreadDestroysAWindow)
{
    FrameWithMdiWindows windows{decl::Application("Frame", decl::At(0, 0, 400, 300)), 2, FrameWithMdiWindows::InTurn};
    ASSERT_TRUE(windows.Settled());
    MdiThread& focused = windows[1];
    const DWORD focusedThread = GetWindowThreadProcessId(focused.Hwnd(), nullptr);
    ASSERT_EQ(GetWindowThreadProcessId(GetFocus(), nullptr), focusedThread);

    std::atomic<bool> answered = false;
    int suspended = -1;
    {
        const WaitsOnThread waits{GetCurrentThreadId()};
        ASSERT_TRUE(waits.Diverted());
        const TurnHeldElsewhere turn;
        ASSERT_TRUE(turn.Taken());
        // Lets the turn go once this thread waits for it, or has answered without waiting.
        const TestThread watch{[&] {
            Eventually([&] { return WaitsOnThread::Begun() > 0 || answered; });
            turn.LetGo();
        }};
        suspended = Mor$SUSPEND(focused.ThreadNumber(), 1);
        // At once: the thread may have been stopped holding a lock that the ends of the threads here take.
        if (suspended == 1)
            Mor$RESUME(focused.ThreadNumber());
        answered = true;
    }
    EXPECT_EQ(suspended, 1) << "refused while another thread held the turn";
    EXPECT_TRUE(PumpUntil([&] { return ActiveChild(MdiClientOf(windows.FrameWindow())) == windows[0].Hwnd(); }));
}

// A thread that begins or ends holds the loader's lock while the library waits there for a lock of its own, in a wait
// that the counter diverts; the counter's first wait on another thread must not wait for the loader's lock meanwhile,
// or each would wait for the other. Run alone, the first diverted waits of the program come here.
TEST(MdiThreads, TheCounterOfWaitsCountsWhileAnotherThreadHoldsTheLoadersLock)
{
    const LoaderLock loader;
    ASSERT_TRUE(loader.Found());
    const WaitsOnThread waits{GetCurrentThreadId()};
    ASSERT_TRUE(waits.Diverted());
    const Owned<HANDLE> locked{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> waited{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> holderSaw = WAIT_FAILED;
    const TestThread holder{[&] { holderSaw = loader.HoldUntil(locked.get(), waited.get()); }};
    ASSERT_EQ(WaitForSingleObject(locked.get(), hangBound), WAIT_OBJECT_0);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    SetEvent(waited.get());
    ASSERT_TRUE(holder.EndsWithin(2 * hangBound));
    EXPECT_EQ(holderSaw.load(), static_cast<DWORD>(WAIT_OBJECT_0)) << "the waits waited for the loader's lock";
    EXPECT_EQ(WaitsOnThread::Begun(), 2);
}

// Answers one thread's first wait for an object as a wait that cannot be made, and lets the ones after it through; an
// event marks each. The object comes with the thread's halt wake, when it has one, in the same wait.
struct FirstWaitFails {
    static inline std::atomic<DWORD> thread = 0;
    static inline std::atomic<int> waits = 0;
    static inline std::atomic<HANDLE> failed = nullptr;
    static inline std::atomic<HANDLE> again = nullptr;

    static DWORD WINAPI Wait(DWORD count, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags)
    {
        static const auto wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
        if (GetCurrentThreadId() == thread && count > 0) {
            if (waits++ == 0) {
                SetEvent(failed);
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            SetEvent(again);
        }
        return wait(count, handles, timeout, mask, flags);
    }
};

// A thread whose wait for a lock that another thread holds cannot be made waits again, and stays out until the holder
// lets go; then it holds the lock, and finds what the holder wrote under it. It once went on as though it held it. So
// do the waits for windows of other threads to go and for the work sent to the frame's thread, until what they wait for
// has come; they once ended as though it had.
TEST(LockWaits, AWaitThatCannotBeMadeIsMadeAgainUntilTheHolderLetsGo)
{
    const HWND written = GetDesktopWindow();
    const HWND before = StdActionTarget();
    std::atomic<bool> tableWritten = false;
    std::atomic<bool> windowsGone = false;
    std::atomic<bool> workRan = false;
    std::atomic<HWND> workFrame = nullptr;
    const struct {
        const char* name;
        // Holds the lock from `held` being set until `release` is.
        std::function<void(HANDLE held, HANDLE release)> hold;
        // Takes the lock and answers whether it holds it, as the holder left it.
        std::function<bool()> take;
    } rows[] = {
        {"the MDI lock",
         [](HANDLE held, HANDLE release) {
             const MdiLock lock;
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
         },
         [] {
             const MdiLock lock;
             return lock.Held() && MdiLock::HeldByThisThread();
         }},
        {"the standard-action target",
         [&](HANDLE held, HANDLE release) {
             HeldActionTarget target;
             target.set(nullptr);
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
             target.set(written);
         },
         [&] {
             HeldActionTarget target;
             const bool found = target.get() == written;
             target.set(before);
             return found;
         }},
        {"the thread table",
         [&](HANDLE held, HANDLE release) {
             const auto locked = LockedThreadList();
             tableWritten = false;
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
             tableWritten = true;
         },
         [&] {
             const auto locked = LockedThreadList();
             return tableWritten.load();
         }},
        // Not a lock: the wait for windows of other threads to go, which must not end before they have.
        {"the windows of other threads to go",
         [&](HANDLE held, HANDLE release) {
             windowsGone = false;
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
             windowsGone = true;
             WindowsMayHaveGone().Notify();
         },
         [&] {
             WaitForWindowsToGo([&] { return windowsGone.load(); }, [] {});
             return windowsGone.load();
         }},
        // Nor the wait for the work that a window sent the frame's thread, which must not end before it has run: the
        // "frame" here runs the work once it answers its messages again.
        {"the work sent to the frame's thread",
         [&](HANDLE held, HANDLE release) {
             workRan = false;
             const HWND frame =
                 CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
             SetWindowLongPtrA(frame, GWLP_WNDPROC,
                               reinterpret_cast<LONG_PTR>(+[](HWND window, UINT id, WPARAM wParam, LPARAM lParam) {
                                   if (id != QUERY_MDIDEFAULT)
                                       return DefWindowProcA(window, id, wParam, lParam);
                                   RunSentWork(lParam);
                                   return LRESULT{0};
                               }));
             workFrame = frame;
             SetEvent(held);
             WaitForSingleObject(release, INFINITE);
             PumpUntil([&] { return workRan.load(); });
             DestroyWindow(frame);
         },
         [&] {
             SendToFrameThread(workFrame, workFrame, [&] { workRan = true; });
             WaitForWorkSentFor(workFrame);
             return workRan.load();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Owned<HANDLE> held{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> release{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> failed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> again{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> in{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        FirstWaitFails::thread = 0;
        FirstWaitFails::waits = 0;
        FirstWaitFails::failed = failed.get();
        FirstWaitFails::again = again.get();
        const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                              reinterpret_cast<void*>(&FirstWaitFails::Wait)};
        ASSERT_TRUE(diverted.Diverted());
        // Both stay alive until the end of the row, so that neither's end lets go a lock that it kept. The taker has
        // started before the holder takes the lock, and begins once the holder holds it: a thread's start in the
        // library may need the lock.
        std::atomic<bool> holds = false;
        std::atomic<bool> hasHaltWake = false;
        const Owned<HANDLE> started{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> begin{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> end{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        {
            const TestThread taker{[&] {
                // A halt wake, as a thread of the program's has, whose waits wait for it too.
                AttachThreadToMorvane(0);
                PrepareHaltWake();
                CountedEvent* const wake = UseHaltWakeOfThisThread();
                hasHaltWake = wake != nullptr;
                if (wake)
                    wake->LetGo();
                SetEvent(started.get());
                WaitForSingleObject(begin.get(), INFINITE);
                FirstWaitFails::thread = GetCurrentThreadId();
                holds = row.take();
                FirstWaitFails::thread = 0;
                SetEvent(in.get());
                WaitForSingleObject(end.get(), INFINITE);
            }};
            const TestThread holder{[&] {
                WaitForSingleObject(started.get(), INFINITE);
                row.hold(held.get(), release.get());
                WaitForSingleObject(end.get(), INFINITE);
            }};
            const Finally ended{[&] {
                SetEvent(release.get());
                SetEvent(started.get());
                SetEvent(begin.get());
                SetEvent(end.get());
            }};
            ASSERT_EQ(WaitForSingleObject(held.get(), hangBound), WAIT_OBJECT_0);
            SetEvent(begin.get());
            // Whichever comes first, within a bound against a hang: the taker's next wait, or the taker through.
            const std::array<HANDLE, 2> next{again.get(), in.get()};
            const DWORD first = WaitForMultipleObjects(2, next.data(), FALSE, hangBound);
            EXPECT_TRUE(hasHaltWake) << "the taker has no halt wake";
            EXPECT_EQ(WaitForSingleObject(failed.get(), 0), WAIT_OBJECT_0) << "the taker's wait did not fail";
            EXPECT_EQ(first, WAIT_OBJECT_0) << "the taker went on while another thread held the lock";
            if (first != WAIT_OBJECT_0)
                continue;
            EXPECT_EQ(WaitForSingleObject(in.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
            SetEvent(release.get());
            ASSERT_EQ(WaitForSingleObject(in.get(), hangBound), WAIT_OBJECT_0);
            EXPECT_TRUE(holds) << "the taker did not hold the lock as the holder left it";
        }
    }
}

} // namespace
