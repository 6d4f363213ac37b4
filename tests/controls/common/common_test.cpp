// The tips, borders and text margins that controls share, with real windows and input. The same tests run with and
// without visual styles.
#include "support/themed/styled.h"
#include "support/window/properties.h"
#include "support/window/tips.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace decl;

// Opens real dialogs, moves the real pointer over their controls and compares what Windows then
// reports with exact pixel numbers. Each test builds its window through Dialog, so positions are
// in pixels, and finds controls by the equate given in Feq. The tip tests play pointer moves until
// a tip shows or changes, then question the tip window itself about its width, font or text. The
// margin and border tests set or read a property and check it against the messages and style bits
// of the edit. One test watches the tip through a replaced window procedure, which hands over its
// findings in globals.
Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 420, 260), parts...);
}

// The width that the tip allows its text, once the tip of the control shows.
int TipWidthOver(HWND control, HWND& tip)
{
    // Cleared first because callers reuse the variable: a handle left from an earlier tip would
    // look like a tip that shows now.
    tip = nullptr;
    // The first step enters the control and the second moves inside it; the wait then stores the
    // tip in the caller's variable as a side effect. A tip without a width limit also answers -1,
    // so callers tell "no tip" from "no limit" by the handle.
    Play({[&] { user::MoveTo(user::PointIn(control, 3, 3)); }, [&] { user::MoveTo(user::CentreOf(control)); },
          Until([&] { return (tip = ShownTip()) != nullptr; })});
    return tip ? static_cast<int>(SendMessageA(tip, TTM_GETMAXTIPWIDTH, 0, 0)) : -1;
}

int TextWidth(HWND tip, const char* text)
{
    const HDC dc = GetDC(tip);
    // A fresh device context holds the system's default font, so without the tip's own font the
    // width would be that of other letters. The old font goes back in before the release.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::char_traits<char>::length(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    return size.cx;
}

TEST(ToolTip, KeepsTheLinesOfItsTextAndWrapsOneLongLine)
{
    const std::string longLine(120, 'W');
    const Opened window{Dialog(Button("Two", Feq(1), At(10, 10, 80, 24), Tip("Short\r\nA longer second line")),
                               Button("Long", Feq(2), At(10, 120, 80, 24), Tip(longLine.c_str())))};
    HWND tip = nullptr;
    const int twoLines = TipWidthOver(HwndOf(window, 1), tip);
    ASSERT_NE(tip, nullptr);
    // The longer of the two lines sets the width, with 4 pixels added. Had the line break been
    // lost, the text would be measured as one longer line.
    EXPECT_EQ(twoLines, TextWidth(tip, "A longer second line") + 4);
    // The point (300, 200) is clear of both buttons, which end at x = 90. Waiting until the tip is
    // gone keeps the next TipWidthOver from taking the first tip for the second.
    Play({[&] { user::MoveTo(user::PointIn(HwndOf(window), 300, 200)); }, Until([&] { return !ShownTip(); })});
    // Checks the premise: only a line wider than 324 pixels shows that the width is capped and the
    // line wrapped.
    ASSERT_GT(TextWidth(tip, longLine.c_str()), 324);
    EXPECT_EQ(TipWidthOver(HwndOf(window, 2), tip), 324);
}

// The face of the font that visual styles give the status texts, or an empty text without them.
std::string ThemeStatusFace(HWND window)
{
    // Finds the library only if the process has loaded it. Otherwise both function pointers stay
    // null and the result is empty, so nothing here requires the themes to be present.
    const HMODULE library = GetModuleHandleA("uxtheme.dll");
    const auto open = reinterpret_cast<HTHEME(WINAPI*)(HWND, LPCWSTR)>(
        library ? reinterpret_cast<void*>(GetProcAddress(library, "OpenThemeData")) : nullptr);
    const auto font = reinterpret_cast<HRESULT(WINAPI*)(HTHEME, int, LOGFONTW*)>(
        library ? reinterpret_cast<void*>(GetProcAddress(library, "GetThemeSysFont")) : nullptr);
    const HTHEME theme = open ? open(window, L"TOOLTIP") : nullptr;
    LOGFONTW status{};
    if (!theme || !font || FAILED(font(theme, TMT_STATUSFONT, &status)))
        return {};
    char face[LF_FACESIZE]{};
    // The theme answers in wide characters, while the test reads the tip's font as a LOGFONTA, so
    // the face is converted before the two can be compared. The length -1 includes the terminator.
    WideCharToMultiByte(CP_ACP, 0, status.lfFaceName, -1, face, sizeof face, nullptr, nullptr);
    return face;
}

TEST(ToolTip, UnderVisualStylesTakesTheFaceOfTheStatusFont)
{
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24), Tip("Saves")))};
    HWND tip = nullptr;
    TipWidthOver(HwndOf(window, 1), tip);
    ASSERT_NE(tip, nullptr);
    LOGFONTA shown{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(tip, WM_GETFONT, 0, 0)), sizeof shown, &shown);
    if (Styled()) {
        // An empty face means that the theme gave no font, so this is checked before the
        // comparison. Without visual styles the test asks only that a tip shows.
        ASSERT_FALSE(ThemeStatusFace(tip).empty());
        EXPECT_EQ(std::string(shown.lfFaceName), ThemeStatusFace(tip));
    }
}

std::string ShownText(HWND tip)
{
    // A null tip gives an empty text, so a wait can poll ShownText(ShownTip()) before any tip is
    // there.
    char text[128]{};
    if (tip)
        GetWindowTextA(tip, text, sizeof text);
    return text;
}

// A point on the screen over the tab of a SHEET, found by asking the SHEET along its first rows.
POINT OverTab(HWND sheet, int ordinal)
{
    // Goes row by row from the top left, so the first hit lies near the tab's upper left corner. A
    // hit at (2, 4) becomes (12, 8), well inside the tab, and is then turned into screen
    // coordinates. The ordinal counts from 0.
    for (int y = 2; y < 40; y += 2) {
        for (int x = 2; x < 300; x += 2) {
            POINT inside{x, y};
            if (SendMessageA(sheet, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&inside)) == ordinal) {
                POINT middle{x + 10, y + 4};
                ClientToScreen(sheet, &middle);
                return middle;
            }
        }
    }
    return {};
}

TEST(ToolTip, ATipThatShowsTakesTheTextOfThePartThatThePointerMovesTo)
{
    int choice = 1;
    const Opened window{
        Dialog(Sheet(Feq(1), At(10, 10, 380, 200), Use(choice), Tab("&General", Feq(2), Tip("The first page")),
                     Tab("&Details", Feq(3), Tip("The second page"))))};
    PlayFromStart();
    const HWND sheet = HwndOf(window, 1);
    const POINT first = OverTab(sheet, 0), second = OverTab(sheet, 1);
    // OverTab answers (0, 0) for a tab it does not find, so two failed searches stop the test here
    // too.
    ASSERT_NE(first.x, second.x);
    Play({[&] {
              user::MoveTo({first.x - 2, first.y});
          },
          [&] { user::MoveTo(first); }, Until([&] { return ShownText(ShownTip()) == "The first page"; })});
    ASSERT_EQ(ShownText(ShownTip()), "The first page");
    // Nothing hides the tip between the two tabs: the pointer goes straight from one to the other,
    // so the text has to change in a tip that already shows.
    Play({[&] {
              user::MoveTo({second.x - 2, second.y});
          },
          [&] { user::MoveTo(second); }, Until([&] { return ShownText(ShownTip()) == "The second page"; })});
    EXPECT_EQ(ShownText(ShownTip()), "The second page");
}

// What the tip window was last told of the pointer.
WNDPROC tipProcedure = nullptr;
// Starts at (0, 0), so a wait for the x of a point inside the button cannot end before a relay has
// come.
POINT relayedPoint{};

LRESULT CALLBACK WatchRelays(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    // The cast alone reads nothing. The id is tested before the message is dereferenced, since for
    // other ids lParam need not point to a MSG. Every message then goes on to the old procedure,
    // so the tip works as usual.
    if (const auto* relayed = reinterpret_cast<const MSG*>(lParam);
        id == TTM_RELAYEVENT && relayed->message == WM_MOUSEMOVE)
        relayedPoint = relayed->pt;
    return CallWindowProcA(tipProcedure, window, id, wParam, lParam);
}

TEST(ToolTip, IsToldWhereThePointerIsOnTheScreen)
{
    const Opened window{Dialog(Button("OK", Feq(1), At(10, 10, 80, 24), Tip("Saves")))};
    const HWND tip = FindTip(false);
    ASSERT_NE(tip, nullptr);
    tipProcedure =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchRelays)));
    // Off the centre and with unlike offsets, so swapped coordinates or ones relative to the
    // button would not match.
    const POINT inside = user::PointIn(HwndOf(window, 1), 20, 7);
    Play({[&] { user::MoveTo(inside); }, Until([&] { return relayedPoint.x == inside.x; })});
    // The old procedure goes back before the checks and before the window closes, so the tip does
    // not end its life under the test's procedure.
    SetWindowLongPtrA(tip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(tipProcedure));
    EXPECT_EQ(relayedPoint.x, inside.x);
    EXPECT_EQ(relayedPoint.y, inside.y);
}

// The left margin is in the low word and the right one in the high word, both in pixels.
DWORD Margins(HWND edit)
{
    return static_cast<DWORD>(SendMessageA(edit, EM_GETMARGINS, 0, 0));
}

TEST(TextMargins, PixelsTheWindowsOwnChoiceOrTheClassDefaultAndACopyStartsWithTheDefault)
{
    std::array<char, 10> text{};
    text.fill(' ');
    const Opened window{Dialog(Entry("@s10", Feq(1), At(10, 10, 120, 22), Use(text)))};
    const HWND entry = HwndOf(window, 1);
    // Read before any property is set, as the later checks compare with the margins that the
    // control opened with.
    const DWORD byDefault = Margins(entry);
    Set(1, Prop::TextLeftMargin, 7);
    Set(1, Prop::TextRightMargin, 3);
    EXPECT_EQ(Margins(entry), MAKELONG(7, 3));
    EXPECT_EQ(Get(1, Prop::TextLeftMargin), "7");
    EXPECT_EQ(Get(1, Prop::TextRightMargin), "3");

    // The window then keeps whatever it chooses from its font, and reading asks it.
    Set(1, Prop::TextLeftMargin, -1);
    // Sent past the library, straight to the edit: a property that reads 11 afterwards must have
    // asked the window and not a stored number.
    SendMessageA(entry, EM_SETMARGINS, EC_LEFTMARGIN, MAKELONG(11, 0));
    EXPECT_EQ(Get(1, Prop::TextLeftMargin), "11");
    // Where -1 left the window its own choice, -5 brings back the margin from the opening,
    // replacing the 11.
    Set(1, Prop::TextLeftMargin, -5);
    EXPECT_EQ(LOWORD(Margins(entry)), LOWORD(byDefault));
    EXPECT_EQ(Get(1, Prop::TextLeftMargin), std::to_string(LOWORD(byDefault)));

    // The original still has its right margin of 3 when it is cloned, so a clone with the default
    // margin shows that the setting stayed behind.
    Play({[&] {
        EXPECT_EQ(Mor$CLONE(2, 1, 0, 0, nullptr), 2);
        Mor$SETPOSITION(2, 10, 50, 120, 22);
        Mor$UNHIDE(2, 2);
    }});
    EXPECT_EQ(Get(2, Prop::TextRightMargin), std::to_string(HIWORD(byDefault))) << "margins are not copied";
}

TEST(Borders, AFlatControlHasALineBorderUnlessVisualStylesDrawTheEdgeAndThePositionIsTheSame)
{
    std::array<char, 10> first{}, second{};
    // The controls of a GRAY window have the 3D look.
    const Opened window{Dialog(Gray, Entry("@s10", Feq(1), At(10, 10, 120, 22), Use(first)),
                               Entry("@s10", Feq(2), At(10, 50, 120, 22), Use(second), Flat))};
    for (const int equate : {1, 2}) {
        const HWND entry = HwndOf(window, equate);
        // With visual styles both entries have the edge; without them only the first has it, and
        // the flat second one has the line. The checks below ask for exactly one of the two
        // styles.
        const bool edge = Styled() || equate == 1;
        EXPECT_EQ((GetWindowLongA(entry, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0, edge) << equate;
        EXPECT_EQ((GetWindowLongA(entry, GWL_STYLE) & WS_BORDER) != 0, !edge) << equate;
        int x = 0, y = 0, width = 0, height = 0;
        Mor$GETPOSITION(equate, &x, &y, &width, &height);
        EXPECT_EQ((std::array{x, y, width, height}), (std::array{10, equate == 1 ? 10 : 50, 120, 22})) << equate;
        // A 3D edge grows the window outwards by the step from a line to an edge.
        RECT area{};
        GetWindowRect(entry, &area);
        // With an edge of 2 pixels and a border of 1 the step is 1, so the window is 122 wide
        // while its position still reads 120. With a line border the step is 0 and both are 120.
        const int step = edge ? GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER) : 0;
        EXPECT_EQ(area.right - area.left, 120 + 2 * step) << equate;
    }
}

} // namespace
