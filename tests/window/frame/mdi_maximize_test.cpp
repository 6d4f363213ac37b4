// The frame's record of maximized children, which no export reads, kept by every way that a program maximizes a window.
#include "window/frame/frame_support.h"

#include "support/window/properties.h"

#include "window/frame/application_frame.h"

#include <gtest/gtest.h>

namespace {

using namespace decl;

// A program's maximize of an MDI window that is not the active one, or that is hidden, takes the system's own way;
// the frame still counts its children as maximized, as the rules for sizing, scroll bars and activation ask.
TEST(MdiMaximize, OfAWindowThatIsNotTheActiveOneOrHiddenCountsTheChildrenAsMaximized)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "not the active one");
        const Opened frame{Application("Frame", At(0, 0, 400, 300)), Mor$paopen};
        Play({});
        MdiThread maximized{Window("Maximized", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return maximized.Settled(); }));
        MdiThread active{Window("Active", At(0, 0, 100, 60), Resize, Max)};
        ASSERT_TRUE(PumpUntil([&] { return active.Settled(); }));
        ASSERT_FALSE(ApplicationFrame::Current()->ChildrenMaximized());
        ASSERT_TRUE(maximized.RunAndWait([&] {
            if (hidden)
                Set(maximized.Window(), Prop::Hide, 1);
            Set(maximized.Window(), Prop::Maximize, 1);
        }));
        ASSERT_TRUE(IsZoomed(maximized.Hwnd()));
        EXPECT_TRUE(ApplicationFrame::Current()->ChildrenMaximized());

        ASSERT_TRUE(maximized.RunAndWait([&] { Set(maximized.Window(), Prop::Maximize, 0); }));
        EXPECT_TRUE(PumpUntil([&] { return !IsZoomed(maximized.Hwnd()); }));
        EXPECT_TRUE(PumpUntil([&] { return !ApplicationFrame::Current()->ChildrenMaximized(); }));
    }
}

} // namespace
