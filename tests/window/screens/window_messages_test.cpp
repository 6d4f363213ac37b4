// What a WINDOW's outer and client windows do with the messages that Windows and the user send them.
#include "support/description/probe_control.h"
#include "support/window/message_listener.h"
#include "support/window/window_script.h"

#include <morvane/keyboard.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace decl;

TEST(WindowMessages, EscapeAsksTheProgramToCloseTheWindow)
{
    const Opened window{Window("T", Probe(Feq(1)))};
    // The second function answers the events: taking CloseWindow refuses the close, so the window
    // must still exist afterwards.
    const Events seen = Play({[] { user::Press(VK_ESCAPE); }}, [] {
        return CurrentEventCode() == Event::CloseWindow ? Delivery::Taken : Delivery::NotTaken;
    });
    EXPECT_EQ(Only(seen, {Event::CloseWindow}), (Events{{Event::CloseWindow}}));
    EXPECT_TRUE(IsWindow(window->hwnd));
}

TEST(WindowMessages, OnlyTheCommandsOfControlMenusReachTheFocusControl)
{
    const Opened window{Window("T", Probe(Feq(1)))};
    Play({});
    // Listens at the control with the focus, not at the window that the commands are sent to.
    const Listener probe{HwndOf(window, 1), QUERY_COMMAND};
    // Values inside the range and just outside it: 0x7FFF lies below and 0xA000 is the first one
    // above.
    for (const WPARAM command : {0x7FFF, 0x8001, 0x9FFF, 0xA000})
        SendMessageA(window->hwnd, WM_COMMAND, command, 0);
    EXPECT_EQ(probe.heard, (std::vector<WPARAM>{0x8001, 0x9FFF}));
}

// WM_SETREDRAW is counted: two locks and two unlocks give depths 1, 2, 1, 0, and the window shows
// again only at 0. Windows' default handling keeps no count and would show it at the first TRUE.
TEST(WindowMessages, RedrawingResumesWithTheLastOfNestedUnlocks)
{
    const Opened window{Window("T")};
    Play({});
    ASSERT_TRUE(IsWindowVisible(window->hwnd));
    std::vector<bool> visible;
    for (const WPARAM redraw : {FALSE, FALSE, TRUE, TRUE}) {
        SendMessageA(window->hwnd, WM_SETREDRAW, redraw, 0);
        visible.push_back(IsWindowVisible(window->hwnd));
    }
    EXPECT_EQ(visible, (std::vector<bool>{false, false, false, true}));
}

TEST(WindowMessages, OnlyAnOpaqueWindowInFrontCoversAPoint)
{
    const Opened window{Window("T", Pixels, At(0, 0, 200, 100))};
    Play({});
    RECT outer;
    GetWindowRect(window->hwnd, &outer);
    const POINT inside{outer.left + 40, outer.top + 40};
    const LPARAM where = MAKELPARAM(inside.x, inside.y);
    // The answer with nothing in front serves as the measure for the transparent window below.
    const LRESULT uncovered = SendMessageA(window->hwnd, WM_NCHITTEST, 0, where);
    EXPECT_NE(uncovered, HTNOWHERE);

    // The front window is 10 x 10 around the point and topmost, so it surely lies over it. Only
    // WS_EX_TRANSPARENT differs between the rounds: with it the answer stays the same, without it
    // the point counts as covered.
    for (const DWORD extended : {DWORD{WS_EX_TRANSPARENT}, DWORD{0}}) {
        const HWND front = CreateWindowExA(WS_EX_TOPMOST | extended, "Static", "", WS_POPUP | WS_VISIBLE, inside.x - 5,
                                           inside.y - 5, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(SendMessageA(window->hwnd, WM_NCHITTEST, 0, where), extended ? uncovered : HTNOWHERE);
        // Left standing, it would still lie over the point in the next round.
        DestroyWindow(front);
    }
}

TEST(WindowMessages, CtrlTabTurnsThePagesOfTheFirstSheet)
{
    // Each sheet keeps the number of its current page here. Both start at 0, so the 1 expected of
    // the second sheet shows that opening chose its first page and the keys left it there.
    int first = 0, second = 0;
    const Opened window{Window("T", Pixels, At(0, 0, 400, 300),
                               Sheet(Feq(1), At(0, 0, 190, 200), Use(first), Tab("A", Feq(2)), Tab("B", Feq(3))),
                               Sheet(Feq(4), At(200, 0, 190, 200), Use(second), Tab("C", Feq(5)), Tab("D", Feq(6))))};
    // Ctrl must be down before Tab and up after it, or the Tab would merely move the focus. Until
    // then waits for the page to turn.
    Play({[] {
              user::KeyDown(VK_CONTROL);
              user::Press(VK_TAB);
              user::KeyUp(VK_CONTROL);
          },
          Until([&] { return first == 2; })});
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
}

TEST(WindowMessages, TabReachesControlsInsideContainersAndTheControlsThatWantIt)
{
    const Opened window{Window("T", Pixels, At(0, 0, 300, 200), Probe(Feq(1), At(10, 10, 80, 20)),
                               Group("G", Feq(2), At(10, 40, 200, 100), Probe(Feq(3), At(20, 60, 80, 20)),
                                     Text(Feq(4), At(20, 90, 150, 40))))};
    // Plays one key and returns the window that has the focus afterwards; GetFocus sees only
    // windows of the calling thread.
    const auto focusAfter = [&](unsigned key) {
        Play({[=] { user::Press(key); }});
        return GetFocus();
    };
    Play({});
    ASSERT_EQ(GetFocus(), HwndOf(window, 1));
    // The group itself is passed over: from control 1 the focus goes straight to control 3 inside
    // it.
    EXPECT_EQ(focusAfter(VK_TAB), HwndOf(window, 3));
    EXPECT_EQ(focusAfter(Key::Shift | VK_TAB), HwndOf(window, 1));
    EXPECT_EQ(focusAfter(VK_TAB), HwndOf(window, 3));
    {
        // Tab moves the focus on before the probe gets a WM_KEYDOWN, so nothing is heard.
        const Listener probe{HwndOf(window, 3), WM_KEYDOWN};
        EXPECT_EQ(focusAfter(VK_TAB), HwndOf(window, 4));
        EXPECT_EQ(probe.heard, std::vector<WPARAM>{});
    }
    // The multi-line text asks for every key, and decides itself what Tab does.
    const Listener text{HwndOf(window, 4), WM_KEYDOWN};
    focusAfter(VK_TAB);
    // Here the key does arrive, in contrast to the probe above. Where the focus ends up is left
    // open, as that is the text's own choice.
    EXPECT_EQ(text.heard, std::vector<WPARAM>{VK_TAB});
}
} // namespace
