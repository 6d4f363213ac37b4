#include "window/docking/docking_support.h"

#include "support/window/properties.h"

#include <morvane/open_close.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <array>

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

// The dock bar, or floating frame's dock bar, that holds the window now.
UINT HolderId(const ToolThread& tool)
{
    return static_cast<UINT>(GetDlgCtrlID(GetParent(tool.Client())));
}

int Count(const Events& events, EventCode code)
{
    return static_cast<int>(std::ranges::count(events, code, &SeenEvent::code));
}

class DockingTest : public ::testing::Test {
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
};

struct SideCase {
    int docked;
    UINT holder;
};

TEST_F(DockingTest, SettingDockedPutsTheWindowOnEachEdgeAndTheMdiClientGivesWay)
{
    ToolThread tool{Window("Tools", At(0, 0, 60, 30), ToolBox, Dock(0x1F), Docked(2))};
    ASSERT_TRUE(Wait([&] { return tool.Opened() && HolderId(tool) == topBar; }));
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

} // namespace
