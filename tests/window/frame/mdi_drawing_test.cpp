// The drawing statements of one MDI window's thread aimed at another thread's window with SETTARGET.
#include "window/frame/frame_support.h"

#include <morvane/drawing.h>
#include <morvane/event_builtins.h>
#include <morvane/graphic_object.h>
#include <morvane/program_services.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace decl;

constexpr ColourValue Red = RGB(255, 0, 0);

int MarkerCount(reportscreen* window)
{
    int count = 0;
    window->getmetatarget()->ForEachMarker([&](const ObjectMarker&) { ++count; });
    return count;
}

// What the statements draw and set lands in the target's drawing, and what they read comes from it, not from the
// drawing thread's own window.
TEST(MdiDrawing, StatementsAimedAtAnotherThreadsWindowDrawInThatWindow)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread drawing{Window("Drawing", At(0, 0, 120, 80))};
    MdiThread drawn{Window("Drawn", At(40, 40, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return drawing.Settled() && drawn.Settled(); }));

    std::atomic<int> penRead = 0;
    std::atomic<int> ownMarkers = -1;
    ASSERT_TRUE(drawing.RunAndWait([&, target = drawn.Window(), own = drawing.Window()] {
        Mor$SETTARGET(target, 0);
        Mor$SETPENCOLOR(Red);
        Mor$PushCString("box");
        Mor$BOX(10, 10, 40, 20, NoColour, 0);
        Mor$PushCString("text");
        Mor$PushCString("shown");
        Mor$SHOW(10, 40);
        penRead = Mor$PENCOLOR();
        ownMarkers = MarkerCount(own);
        Mor$SETTARGET(nullptr, 0);
    }));
    EXPECT_EQ(penRead.load(), Red);
    EXPECT_EQ(ownMarkers.load(), 0);

    std::atomic<int> markers = 0;
    std::atomic<int> pen = 0;
    ASSERT_TRUE(drawn.RunAndWait([&, window = drawn.Window()] {
        markers = MarkerCount(window);
        pen = window->getmetatarget()->pen.colour;
    }));
    EXPECT_EQ(markers.load(), 2);
    EXPECT_EQ(pen.load(), Red);

    drawing.Finish();
    drawn.Finish();
    EXPECT_TRUE(PumpUntil([&] { return drawing.Ended() && drawn.Ended(); }));
}

// A thread draws into another thread's window in a loop, erasing now and then, while that window repaints itself over
// and over and then closes. The window's thread plays its drawing as it paints and frees it as it closes, so the
// statements must reach the drawing on that thread: made on the drawing thread they record into a drawing that is being
// played, replaced or freed. Once the window has closed, the statements draw in the drawing thread's own window.
TEST(MdiDrawing, DrawingIntoAnotherThreadsWindowWhileItRepaintsAndClosesIsSafe)
{
    const Opened frame{Application("Frame", At(0, 0, 500, 400)), Mor$paopen};
    Play({});
    MdiThread drawing{Window("Drawing", At(0, 0, 120, 80))};
    MdiThread drawn{Window("Drawn", At(40, 40, 200, 150))};
    ASSERT_TRUE(PumpUntil([&] { return drawing.Settled() && drawn.Settled(); }));

    std::atomic<bool> mayClose = false;
    std::atomic<int> paints = 0;
    drawn.RunOnThread([&, window = drawn.Hwnd()] {
        while (!mayClose) {
            RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            ++paints;
            // Answers what the drawing thread sends.
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
        }
    });

    std::atomic<int> statements = 0;
    std::atomic<bool> over = false;
    std::atomic<reportscreen*> targetAfter = nullptr;
    drawing.RunOnThread([&, target = drawn.Window()] {
        Mor$SETTARGET(target, 0);
        for (int n = 0; !drawn.Ended(); ++n) {
            Mor$PushCString("box");
            Mor$BOX(n % 150, n % 100, 30, 20, Red, 0);
            Mor$PushCString("text");
            Mor$PushCString("shown");
            Mor$SHOW(n % 120, n % 90);
            if (n % 7 == 0)
                Mor$BLANK(0, 1, 0, 1, 0, 1, 0, 1);
            else if (n % 5 == 0)
                Mor$BLANK(20, 0, 20, 0, 60, 0, 40, 0);
            ++statements;
        }
        targetAfter = Wsl$GetTargetWindow();
        over = true;
    });

    ASSERT_TRUE(PumpUntil([&] { return statements >= 300 && paints >= 100; }));
    mayClose = true;
    drawn.Finish();
    ASSERT_TRUE(PumpUntil([&] { return over.load(); }));
    EXPECT_EQ(targetAfter.load(), drawing.Window());

    drawing.Finish();
    EXPECT_TRUE(PumpUntil([&] { return drawing.Ended(); }));
}

} // namespace
