// The columns of a LIST through the DLL: column, group and style properties, the colours and icons of painted cells,
// column edges dragged with the mouse, and the VCR buttons.
#include "support/pictures/picture_files.h"
#include "support/queues.h"
#include "support/run_files.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/reportscreen.h>
#include <morvane/field_statements.h>
#include <morvane/list_cell.h>
#include <morvane/list_format.h>
#include <morvane/properties.h>
#include <morvane/queue.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace decl;

Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 360, 260), parts...);
}

// The screen point in the middle of button n (0 the first, 6 the last) of a LIST's VCR strip.
POINT VcrButton(HWND list, int n)
{
    RECT client{};
    GetClientRect(list, &client);
    const int width = GetSystemMetrics(SM_CYHSCROLL) + 2;
    return user::PointIn(list, n * width + width / 2, client.bottom - GetSystemMetrics(SM_CYHSCROLL) / 2);
}

constexpr int Column = ListProp::ColumnBase;
constexpr int Group = ListProp::GroupBase;
constexpr int Style = ListProp::StyleBase;

struct Change {
    const char* format;
    int prop;
    int index; // the program's, from 1
    const char* value;
    const char* written;
};

// Each write changes the records, and the FORMAT read back shows it.
TEST(ListColumns, PropertiesRewriteTheFormat)
{
    const Change changes[] = {
        {"20L~A~30L~B~40L~C~", Column + ColumnAttr::Exists, 2, "1", "20L~A~30L~B~30L~B~40L~C~"},
        {"20L~A~30L~B~40L~C~", Column + ColumnAttr::Exists, 2, "0", "20L~A~40L~C~"},
        {"20L?30L40L", Column + ColumnAttr::Locator, 3, "1", "20L30L40L?"},
        {"20L30L40L", Column + ColumnAttr::Width, 2, "55", "20L55L40L"},
        {"[20L30L]40L", Column + ColumnAttr::Width, 1, "25", "[25L30L]40L"},
        {"[20L30L]40L", Column + ColumnAttr::Next, 2, "1", "[20L]30L40L"},
        {"[20L30L]40L", Column + ColumnAttr::Previous, 2, "1", "[30L20L]40L"},
        {"[20L30L]40L", Column + ColumnAttr::Previous, 3, "1", "[20L30L40L]"},
        {"20L30L40L", Column + ColumnAttr::Next, 1, "1", "30L20L40L"},
        {"20L30L", Column + ColumnAttr::Header, 2, "Name~R", "20L30L~Name~R"},
        {"20L30L", Column + ColumnAttr::Left + 2, 2, "1", "20L30R"},
        {"20L30R", Column + ColumnAttr::Left + 2, 2, "0", "20L30L"},
        {"20L30L", Column + ColumnAttr::Left + 5, 2, "4", "20L30C(4)"},
        {"20L30L40L", Column + ColumnAttr::Icon, 2, "1", "20L30LI40L"},
        {"20L30L40L", Column + ColumnAttr::FieldNumber, 2, "5", "20L30L#5#40L"},
        {"20L30L#5#40L", Column + ColumnAttr::FieldNumber, 2, "0", "20L30L40L"},
        {"20L30L", Column + ColumnAttr::Tip, 2, "it's  ", "20L30LQ'it''s'"},
        {"20L30L", Column + ColumnAttr::Picture, 2, "@n6.2", "20L30L@n6.2@"},
        {"20L30L@s5@", Column + ColumnAttr::Picture, 2, "@q9", "20L30L"},
        {"20L30L", Column + ColumnAttr::Picture, 2, "s20", "20L30L@s20@"},
        {"20L30L", Column + ColumnAttr::Tip, 1, "a'b", "20LQ'a''b'30L"},
        {"[20L30L]", Group + ColumnAttr::ScrollWidth, 1, "70", "[20L30L]S(70)"},
        {"20L30L", Column + ColumnAttr::DefaultStyle, 2, "3", "20L30LZ(3)"},
        {"20L30L", Column + ColumnAttr::HeaderLeft + 3, 2, "2", "20L30L"},
        {"20L30L40L", Column + ColumnAttr::Fixed, 2, "1", "20LF30LF40L"},
        {"20LF30LF40L", Column + ColumnAttr::Fixed, 2, "0", "20LF30L40L"},
        {"20L30L", Column + ColumnAttr::ScrollWidth, 1, "50", "20LS(50)30L"},
        {"20L30L", Column + ColumnAttr::TextColor, 2, "255", "20L30LE(0FFH,,,)"},
        {"20L30LE(0FFH,,,)", Column + ColumnAttr::TextColor, 2, "-1", "20L30L"},
        {"20L30L", Column + ColumnAttr::HeaderTextColor, 2, "255", "20L30LHT(0FFH)"},
        {"20L30L", Column + ColumnAttr::BarColor, 1, "65280", "20LB(0FF00H)30L"},
        {"20L30LT", Column + ColumnAttr::TreeNoLines, 2, "0", "20L30LT(L)"},
        {"20L30LT(LB)", Column + ColumnAttr::TreeNoBoxes, 2, "1", "20L30LT(L)"},
        {"20L30L", Column + ColumnAttr::Format, 1, "33R~X~", "33R~X~30L"},
        {"20L30L", Column + ColumnAttr::Format, 1, "33R[", "20L30L"},
        {"20L30L", Group + ColumnAttr::Exists, 2, "1", "20L[30L]"},
        {"[20L30L]", Group + ColumnAttr::Width, 1, "60", "[20L30L](59)"},
        {"[20L30L]40L", Group + ColumnAttr::Format, 2, "[5C6R]", "[5C6R]40L"},
        {"[20L30L]40L", Group + ColumnAttr::Header, 1, "Both", "[20L30L]~Both~40L"},
    };
    for (const Change& change : changes) {
        const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format(change.format)))};
        Set(1, change.prop, change.value, change.index);
        EXPECT_EQ(Get(1, Prop::Format), change.written)
            << change.format << " " << change.value << " " << std::hex << change.prop;
    }
}

TEST(ListColumns, PropertiesReadTheColumns)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[20L(3)30R~B~C]~G~40L#4#@n6.2@T(1)")))};
    EXPECT_EQ(Get(1, Column + ColumnAttr::Exists), "3") << "index 0 asks for the number of columns";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Width, 2), "30");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Width, 1), "20") << "less the border that the layout added";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Left + 1, 1), "3");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Left + 1, 2), "") << "an offset of another alignment";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Left + 2, 2), "1");
    EXPECT_EQ(Get(1, Column + ColumnAttr::HeaderLeft + 4, 2), "1") << "the header is centred";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Header, 2), "B");
    EXPECT_EQ(Get(1, Group + ColumnAttr::Header, 1), "G");
    EXPECT_EQ(Get(1, Group + ColumnAttr::Exists, 2), "2");
    EXPECT_EQ(Get(1, Group + ColumnAttr::Group, 3), "0") << "an unbracketed group";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Group, 3), "2");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Previous, 2), "1");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Previous, 1), "1");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Previous, 3), "3") << "the neighbour is a bracketed group";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Next, 3), "-1");
    EXPECT_EQ(Get(1, Column + ColumnAttr::FieldNumber, 3), "4");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Picture, 3), "@n6.2");
    EXPECT_EQ(Get(1, Column + ColumnAttr::TreeOffset, 3), "1");
    EXPECT_EQ(Get(1, Column + ColumnAttr::TreeNoLines, 3), "1") << "true while L is not set";
    EXPECT_EQ(Get(1, Column + ColumnAttr::Format, 3), "40LT(1)@n6.2@#4#");
    EXPECT_EQ(Get(1, Group + ColumnAttr::Format, 1), "[20L(3)30R~B~C]~G~");
    EXPECT_EQ(Get(1, Column + ColumnAttr::Width, 9), "") << "no such column";
    EXPECT_EQ(Get(1, Group + ColumnAttr::Picture, 3), "") << "no group form";
}

struct FormWrite {
    int prop;
    int index;
    const char* value;
    const char* written; // the FORMAT read back
    const char* read;    // the attribute read back
};

// A group has no data alignment and none of a column's own options, and a style only its lines and alignments: such a
// write changes nothing and reads empty. The FORMAT comes back in the order that the list writes it.
TEST(ListColumns, EachFormTakesOnlyItsOwnAttributes)
{
    constexpr const char* Unchanged = "[20L(3)30R~B~C]~G~40LT(1)@n6.2@#4#";
    const FormWrite writes[] = {
        {Column + ColumnAttr::Left + 2, 1, "1", "[20R(3)30R~B~C]~G~40LT(1)@n6.2@#4#", "1"},
        {Column + ColumnAttr::Icon, 3, "1", "[20L(3)30R~B~C]~G~40LIT(1)@n6.2@#4#", "1"},
        {Group + ColumnAttr::Underline, 1, "1", "[20L(3)30R~B~C]_~G~40LT(1)@n6.2@#4#", "1"},
        {Group + ColumnAttr::HeaderLeft + 2, 1, "1", "[20L(3)30R~B~C]~G~R40LT(1)@n6.2@#4#", "1"},
        {Group + ColumnAttr::Left + 2, 1, "1", Unchanged, ""},
        {Group + ColumnAttr::Icon, 3, "1", Unchanged, ""},
        {Group + ColumnAttr::TransparentIcon, 1, "1", Unchanged, ""},
        {Group + ColumnAttr::FieldNumber, 1, "5", Unchanged, ""},
        {Group + ColumnAttr::Picture, 1, "@n3", Unchanged, ""},
        {Style + ColumnAttr::RightBorder, 2, "1", Unchanged, "1"},
        {Style + ColumnAttr::Left + 2, 2, "1", Unchanged, "1"},
        {Style + ColumnAttr::Resizable, 2, "1", Unchanged, ""},
        {Style + ColumnAttr::Header, 2, "X", Unchanged, ""},
        {Style + ColumnAttr::Width, 2, "30", Unchanged, ""},
        {Style + ColumnAttr::Icon, 2, "1", Unchanged, ""},
        {Style + ColumnAttr::Tree, 2, "1", Unchanged, ""},
    };
    for (const FormWrite& write : writes) {
        const Opened window{
            Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[20L(3)30R~B~C]~G~40L#4#@n6.2@T(1)")))};
        Set(1, Style + ColumnAttr::Underline, "1", 2);
        Set(1, write.prop, write.value, write.index);
        EXPECT_EQ(Get(1, Prop::Format), write.written) << std::hex << write.prop;
        EXPECT_EQ(Get(1, write.prop, write.index), write.read) << std::hex << write.prop;
    }
}

TEST(ListColumns, AnyWriteTurnsTheDefaultLayoutIntoAFormat)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b")))};
    EXPECT_EQ(Get(1, Prop::Format), "");
    Set(1, Column + ColumnAttr::HeaderTextColor, "5", 1);
    EXPECT_NE(Get(1, Prop::Format), "");
}

// A style of any number takes cell attributes, however few columns the list has.
TEST(ListColumns, StylesKeepTheirAttributesAndColours)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("20L30L")))};
    EXPECT_EQ(Get(1, Style + ColumnAttr::Left + 2, 1), "") << "no style yet";
    Set(1, Style + ColumnAttr::Left + 2, "1", 1);
    EXPECT_EQ(Get(1, Style + ColumnAttr::Left + 2, 1), "1");
    Set(1, Style + ColumnAttr::Left + 3, "7", 5);
    EXPECT_EQ(Get(1, Style + ColumnAttr::Left + 2, 5), "1") << "style 5, above the column count";
    EXPECT_EQ(Get(1, Style + ColumnAttr::Left + 3, 5), "7");
    EXPECT_EQ(Get(1, Prop::Format), "20L30L") << "styles are no part of the FORMAT";

    Set(1, Style + ColumnAttr::TextColor + 1, "255", 2);
    EXPECT_EQ(Get(1, ListProp::StyleBackColor, 2), "255") << "passed on to the style table";

    Set(1, ListProp::StyleTextColor, "255", 3);
    EXPECT_EQ(Get(1, ListProp::StyleTextColor, 3), "255");
    EXPECT_EQ(Get(1, ListProp::StyleFontColor, 3), "255") << "the font follows the text colour";
    Set(1, ListProp::StyleTextColor, "0", 4);
    Set(1, ListProp::StyleFontColor, "255", 4);
    EXPECT_EQ(Get(1, ListProp::StyleTextColor, 4), "0");
    Set(1, ListProp::StylePicture, "@n5", 4);
    EXPECT_EQ(Get(1, ListProp::StylePicture, 4), "@n5");
    Set(1, ListProp::StylePicture, "", 4);
    EXPECT_EQ(Get(1, ListProp::StylePicture, 4), "");
    EXPECT_EQ(Get(1, ListProp::StyleBackColor, 7), "") << "never set";
    Set(1, ListProp::StyleFrameColor + 3, "9", 6);
    EXPECT_EQ(Get(1, ListProp::StyleBackColor, 6), "-1") << "an unhandled number still made the style";
}

COLORREF PixelAt(HWND window, int x, int y)
{
    UpdateWindow(window);
    const HDC dc = GetDC(window);
    const COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

// Cells take the colours of their row's fields, else the column's E colours, else a style's, else the list's.
TEST(ListColumns, CellsArePaintedInTheirColours)
{
    DeclaredQueue rows{Declare::String("Name", 8), Declare::Long("Text"),    Declare::Long("Back"),
                       Declare::Long("SelText"),   Declare::Long("SelBack"), Declare::String("Other", 8),
                       Declare::Long("Style")};
    rows.Add({"", "0", "255", "0", "0", "", "0"});
    rows.Add({"", "0", "-1", "0", "0", "", "2"});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), From(Variable{static_cast<QueueBlock*>(rows)}),
                                    Format("60L*60LE(,0FF0000H)Y60LZ(2)")))};
    const HWND list = HwndOf(window, 1);
    Set(1, ListProp::StyleBackColor, std::to_string(0x00FF00), 2);
    Play({[] {}});
    constexpr int y = 4;
    EXPECT_EQ(PixelAt(list, 30, y), RGB(255, 0, 0)) << "the row's background field";
    EXPECT_EQ(PixelAt(list, 90, y), RGB(0, 0, 255)) << "the column's E colour";
    EXPECT_EQ(PixelAt(list, 150, y), RGB(0, 255, 0)) << "Z(2): style 2's background";
}

TEST(ListColumns, TheMouseDragsAColumnEdgeNoNarrowerThanFifteenPixels)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 100), FromText("a|b"), Format("[60L|M40L]60L")))};
    const HWND list = HwndOf(window, 1);
    const Events seen = Play({[&] {
                                  user::MoveTo(user::PointIn(list, 61, 20));
                                  user::ButtonDown();
                              },
                              [&] { user::MoveTo(user::PointIn(list, 5, 20)); }, [] { user::ButtonUp(); }});
    EXPECT_EQ(Get(1, Prop::Format), "[15L|M40L]60L");
    EXPECT_EQ(Only(seen, {Event::ColumnResize}), (Events{{Event::ColumnResize, 1}}));
    EXPECT_EQ(Get(1, Column + ColumnAttr::Width, 1), "15");
}

TEST(ListColumns, VcrButtonsMoveTheSelectionAsTheKeysDo)
{
    std::string choice;
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 200, 120), FromText("a|b|c|d|e|f|g|h|i|j|k|l"), Vcr(), VScroll))};
    const HWND list = HwndOf(window, 1);
    const auto press = [&](int button) { return [&, button] { user::Click(VcrButton(list, button)); }; };
    Play({press(6)});
    EXPECT_EQ(Mor$CHOICE(1), 12) << "last";
    Play({press(0)});
    EXPECT_EQ(Mor$CHOICE(1), 1) << "first";
    Play({press(4)});
    EXPECT_EQ(Mor$CHOICE(1), 2) << "down, once per click";
    Play({press(2)});
    EXPECT_EQ(Mor$CHOICE(1), 1) << "up";
    EXPECT_EQ(Get(1, Prop::VCR), "1");
}

} // namespace

namespace {

// An icon column shows the icon that its row's field numbers, in a cell as wide as 5/4 of the line.
TEST(ListColumns, IconColumnsDrawTheIconsOfTheirRows)
{
    std::string rows;
    for (int row = 0; row < 16; ++row)
        rows += std::string(16, 'R') + (row < 15 ? "/" : "");
    const std::string icon = RunOwnFile("list-red.ico");
    std::ofstream{icon, std::ios::binary} << IconFile(Sketch{rows.c_str()});
    DeclaredQueue entries{Declare::String("Name", 8), Declare::Long("Icon")};
    entries.Add({"one", "1"});
    entries.Add({"two", "0"});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), From(Variable{static_cast<QueueBlock*>(entries)}),
                                    Format("80LI~Name~40L")))};
    Set(1, Prop::IconList, icon, 1);
    EXPECT_EQ(Get(1, Prop::IconList, 1), icon);
    Play({[] {}});
    const HWND list = HwndOf(window, 1);
    const int header = static_cast<int>(GetNumber(1, Prop::LineHeight));
    const auto reds = [&](int top, int bottom) {
        UpdateWindow(list);
        const HDC dc = GetDC(list);
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 40; ++x)
                count += GetPixel(dc, x, y) == RGB(255, 0, 0);
        }
        ReleaseDC(list, dc);
        return count;
    };
    EXPECT_GE(reds(header, 2 * header), 8 * 8) << "the first row's icon";
    EXPECT_EQ(reds(2 * header, 3 * header), 0) << "icon 0 is none";
    DeleteFileA(icon.c_str());
}

} // namespace

namespace {

// A right border is a strip of the grid colour along the cell's right edge, one border wide.
TEST(ListColumns, RightBordersAndUnderlinesAreDrawnInTheGridColour)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[40L|MI20L_]60L|70L")))};
    Play({[] {}});
    const HWND list = HwndOf(window, 1);
    const COLORREF grid = RGB(128, 128, 128); // the grid colour of a list that sets none
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    EXPECT_EQ(PixelAt(list, 40, 2), grid) << "the last pixel of the first column, 41 wide with its border";
    EXPECT_NE(PixelAt(list, 39, 2), grid);
    EXPECT_EQ(PixelAt(list, 50, line - 2), grid) << "the underline, inside the line that it shortened";
    EXPECT_EQ(PixelAt(list, 62 + 61 - 1, 2), grid) << "the third column's border, at its group's edge";
    EXPECT_NE(PixelAt(list, 62 + 61 + 69, 2), grid) << "the last group has none";
}

// Below the last row the columns' lines go on down to the bottom of the list; the underline does not.
TEST(ListColumns, RightLinesRunOnBelowTheLastRow)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[40L|MI20L_]60L|70L")))};
    Play({[] {}});
    const HWND list = HwndOf(window, 1);
    const COLORREF grid = RGB(128, 128, 128);
    RECT client{};
    GetClientRect(list, &client);
    const int below = static_cast<int>(GetNumber(1, Prop::LineHeight)) * 2 + 4;
    ASSERT_LT(below, client.bottom - 2);
    for (const int y : {below, static_cast<int>(client.bottom) - 1}) {
        EXPECT_EQ(PixelAt(list, 40, y), grid) << "the first column's line at " << y;
        EXPECT_EQ(PixelAt(list, 62 + 61 - 1, y), grid) << "the third column's line at " << y;
        EXPECT_NE(PixelAt(list, 39, y), grid) << y;
        EXPECT_NE(PixelAt(list, 61, y), grid) << "the underlined column has no line, at " << y;
        EXPECT_NE(PixelAt(list, 62 + 61 + 69, y), grid) << "the last group has none, at " << y;
    }
}

// In a group of two lines a line runs on down the list only where both lines have one; the other lines stay in their
// cells and never cut through those of the other line.
TEST(ListColumns, AGroupOfTwoLinesRunsOnlyItsCommonLinesDownTheList)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[30L|30L/30L|30L]|[30L|30L|/60L]|60L")))};
    Play({[] {}});
    const HWND list = HwndOf(window, 1);
    const COLORREF grid = RGB(128, 128, 128);
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    const int below = 2 * line + 6;
    RECT client{};
    GetClientRect(list, &client);
    ASSERT_LT(below, client.bottom - 2);
    // The first group's edge is the pixel 61; the second's first column ends at the pixel 92, its edge at 123.
    const struct {
        int x;
        int y;
        bool isLine;
        const char* what;
    } pixels[] = {
        {30, line / 2, true, "the first group's inner line by its first line"},
        {30, line + line / 2, true, "and by its second"},
        {30, below, true, "and below the last row"},
        {61, below, true, "the first group's edge below the last row"},
        {92, line / 2, true, "the second group's inner line by its first line"},
        {92, line + line / 2, false, "not through the cell of its second line"},
        {92, below, false, "nor below the last row"},
        {123, below, true, "the second group's edge below the last row"},
    };
    for (const auto& [x, y, isLine, what] : pixels)
        EXPECT_EQ(PixelAt(list, x, y) == grid, isLine) << what << " at " << x << ", " << y;
}

// A bordered group's line runs the whole height of the row at the group's right edge, and what no cell covers takes the
// list's background: under a group's one line in a row of two, under an underlined cell, and right of the cells of a
// group that has scrolled them left.
TEST(ListColumns, AGroupsBorderAndTheGapsBetweenItsCellsSpanTheRow)
{
    const Opened window{Dialog(
        List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[40L/60L]|60L|[30L_30L/60L](60)S(150)|70L")))};
    const HWND list = HwndOf(window, 1);
    const COLORREF back = RGB(200, 200, 0);
    const COLORREF grid = RGB(128, 128, 128);
    Set(1, Prop::Color, std::to_string(back));
    Set(1, Prop::Selected, "2");
    Play({[] {}});
    HWND bar = nullptr;
    for (HWND each = FindWindowExA(list, nullptr, "ScrollBar", nullptr); each && !bar;
         each = FindWindowExA(list, each, "ScrollBar", nullptr)) {
        if (GetWindowLongA(each, GWL_STYLE) & WS_VISIBLE)
            bar = each;
    }
    ASSERT_NE(bar, nullptr) << "the third group's own bar";
    // The list reads the position from the bar, as it does for a drag of the thumb.
    SetScrollPos(bar, SB_CTL, 20, FALSE);
    SendMessageA(list, WM_HSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(bar));
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    // The groups are 61, 61 and 61 pixels wide with their borders: their edges are the pixels 60, 121 and 182. The
    // third shows its cells 20 pixels to the left, so that they end at 163.
    const struct {
        int x;
        int y;
        COLORREF colour;
        const char* what;
    } pixels[] = {
        {60, 2, grid, "the first group's edge by its first line"},
        {60, line + 2, grid, "and by its second"},
        {121, line + line / 2, grid, "the second group's edge under its one line"},
        {90, line + line / 2, back, "under the second group's one line"},
        {125, line - 1, back, "under the underlined cell, beside one that is not"},
        {170, 2, back, "right of the scrolled cells"},
        {182, line + line / 2, grid, "the scrolled group's edge stays where the group ends"},
        {220, line + line / 2, back, "under the last group's one line"},
    };
    for (const auto& [x, y, colour, what] : pixels)
        EXPECT_EQ(PixelAt(list, x, y), colour) << what << " at " << x << ", " << y;
}

} // namespace

namespace {

// Down repeats while it is held and pressed, and stops when the button goes up.
TEST(ListColumns, AHeldVcrButtonRepeatsUntilItIsReleased)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 200, 120), FromText("a|b|c|d|e|f|g|h|i|j|k|l"), Vcr(), VScroll))};
    const HWND list = HwndOf(window, 1);
    const POINT down = VcrButton(list, 4);
    Play({[&] {
              user::MoveTo(down);
              user::ButtonDown();
          },
          Until([] { return Mor$CHOICE(1) >= 4; }), [] { user::ButtonUp(); }});
    const int reached = Mor$CHOICE(1);
    EXPECT_GE(reached, 4);
    Play({[] {}, [] {}, [] {}});
    EXPECT_EQ(Mor$CHOICE(1), reached) << "no repeat after the release";
}

// The strip takes a press of any mouse button, so the release of that same button ends the repeat; before, a press
// with the right or middle button repeated until the left one went up.
TEST(ListColumns, AVcrButtonHeldWithAnyMouseButtonStopsWhenThatButtonIsReleased)
{
    for (const user::Button button : {user::Button::Right, user::Button::Middle}) {
        SCOPED_TRACE(button == user::Button::Right ? "right" : "middle");
        const Opened window{
            Dialog(List(Feq(1), At(10, 10, 200, 120), FromText("a|b|c|d|e|f|g|h|i|j|k|l"), Vcr(), VScroll))};
        const HWND list = HwndOf(window, 1);
        const POINT down = VcrButton(list, 4);
        Play({[&] { user::ButtonDown(down, button); }, Until([] { return Mor$CHOICE(1) >= 3; }),
              [&] { user::ButtonUp(down, button); }});
        const int reached = Mor$CHOICE(1);
        EXPECT_GE(reached, 3);
        Play({[] {}, [] {}, [] {}});
        EXPECT_EQ(Mor$CHOICE(1), reached) << "no repeat after the release";
        EXPECT_EQ(KillTimer(list, 275), FALSE) << "the repeat's timer has gone";
    }
}

// A change of the columns while a VCR button is held ends the hold, and with it the repeat.
TEST(ListColumns, ChangingTheColumnsReleasesAHeldVcrButton)
{
    const Opened window{Dialog(
        List(Feq(1), At(10, 10, 200, 120), FromText("a|b|c|d|e|f|g|h|i|j|k|l"), Vcr(), VScroll, Format("40L40L")))};
    const HWND list = HwndOf(window, 1);
    const POINT down = VcrButton(list, 4);
    bool repeating = true;
    Play({[&] {
              user::MoveTo(down);
              user::ButtonDown();
          },
          Until([] { return Mor$CHOICE(1) >= 2; }),
          [&] {
              Set(1, Column + ColumnAttr::Width, "50", 1);
              repeating = KillTimer(list, 275) != FALSE;
          },
          [] { user::ButtonUp(); }});
    EXPECT_EQ(Get(1, Prop::Format), "50L40L");
    EXPECT_FALSE(repeating) << "the repeat's timer has gone";
}

// Whatever text a program gives as its FORMAT, the list shows something and reads a FORMAT back that it accepts.
TEST(ListColumns, SeededRandomFormatsNeverHarmTheList)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b|c"), VScroll))};
    const HWND list = HwndOf(window, 1);
    std::mt19937 random{977};
    const std::string alphabet = "0123456789LRCD()[]~@#|M_?-/*IJYPTBEZQSHF'ns";
    for (int round = 0; round < 300; ++round) {
        std::string text = "10L";
        for (std::size_t length = random() % 20; length > 0; --length)
            text += alphabet[random() % alphabet.size()];
        Set(1, Prop::Format, text);
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
        const std::string written = Get(1, Prop::Format);
        EXPECT_EQ(Wsl$ValidTabString(written.c_str()), 0) << text << " gave " << written;
    }
    Set(1, Prop::Format, "20L~A~30L");
    EXPECT_EQ(Get(1, Prop::Format), "20L~A~30L");
}

} // namespace

namespace {

// The header is its lines and, on a list with the 3-D look of a GRAY window, a raised border of two pixels below them.
TEST(ListColumns, TheHeaderEndsWithItsBorder)
{
    const auto firstRowAt = [](bool flat, int below) {
        const Opened window{
            flat ? Dialog(Gray, List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Format("80L~Name~"), Flat))
                 : Dialog(Gray, List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Format("80L~Name~")))};
        const HWND list = HwndOf(window, 1);
        const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
        Play({[&] { user::Click(user::PointIn(list, 20, line + below)); }});
        return Mor$CHOICE(1);
    };
    EXPECT_EQ(firstRowAt(true, 0), 1) << "flat: the rows start right below the line";
    EXPECT_EQ(firstRowAt(false, 1), 0) << "raised: still the header's border";
    EXPECT_EQ(firstRowAt(false, 2), 1);
}

// PROP:Flat given at run time takes the raised border off the header, or puts it back, as the attribute does.
TEST(ListColumns, FlatAtRunTimeFitsTheHeader)
{
    const auto firstRowAt = [](bool flat, int below) {
        const Opened window{
            flat ? Dialog(Gray, List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Format("80L~Name~")))
                 : Dialog(Gray, List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Format("80L~Name~"), Flat))};
        Set(1, Prop::Flat, flat ? "1" : "0");
        EXPECT_EQ(GetNumber(1, Prop::Flat), flat ? 1 : 0);
        const HWND list = HwndOf(window, 1);
        const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
        Play({[&] { user::Click(user::PointIn(list, 20, line + below)); }});
        return Mor$CHOICE(1);
    };
    EXPECT_EQ(firstRowAt(true, 0), 1) << "made flat: the rows start right below the line";
    EXPECT_EQ(firstRowAt(false, 1), 0) << "made raised: the header's border is back";
    EXPECT_EQ(firstRowAt(false, 2), 1);
}

} // namespace

namespace {

// Rows are dragged out of a list with DRAGID entries; a press on a caption, an edge or below the rows starts no drag.
TEST(ListColumns, OnlyARowOfAnEnabledListWithDragIdsStartsADrag)
{
    const Opened window{Dialog(
        List(Feq(1), At(10, 10, 200, 100), FromText("a|b|c"), Format("[60L|M~A~]M80L~B~"), Vcr(), DragId("rows")),
        List(Feq(2), At(10, 120, 100, 60), FromText("x")))};
    control& list = *GetControlByEquate(window.get(), 1);
    EXPECT_EQ(GetControlByEquate(window.get(), 2)->DragHost(), nullptr) << "no DRAGID";
    EXPECT_NE(list.DragHost(), nullptr);
    EXPECT_EQ(Get(1, Prop::DragID, 1), "rows");
    const HWND hwnd = HwndOf(window, 1);
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    RECT client{};
    GetClientRect(hwnd, &client);
    const auto at = [&](int x, int y) { return user::PointIn(hwnd, x, y); };
    EXPECT_TRUE(list.StartDragging(at(20, line + 4))) << "a row";
    EXPECT_FALSE(list.StartDragging(at(20, line / 2))) << "a caption";
    EXPECT_FALSE(list.StartDragging(at(20, client.bottom - 3))) << "the VCR strip";
    EXPECT_FALSE(list.StartDragging(at(61, line + 4))) << "a resizable group's edge begins a resize";
    Play({[] { user::ButtonUp(); }});
    Set(1, Prop::Disable, 1);
    EXPECT_EQ(list.DragHost(), nullptr) << "disabled";
}

// Rows dragged with the mouse from a list with DRAGID onto one with DROPID: once the drag has begun the source's
// selection stays where the press put it, and the target records where the drag ended as its mouse-up row.
TEST(ListColumns, ADragLeavesTheSourcesChoiceAndTheTargetRecordsWhereItEnded)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 120, 120), FromText("a|b|c|d|e"), DragId("rows")),
                               List(Feq(2), At(160, 10, 120, 120), FromText("x|y|z|w|v"), DropId("rows")))};
    const HWND source = HwndOf(window, 1);
    const HWND target = HwndOf(window, 2);
    const int line = static_cast<int>(GetNumber(1, Prop::LineHeight));
    ASSERT_GT(line, 4);
    const POINT from = user::PointIn(source, 30, line / 2);
    const POINT below = user::PointIn(source, 30, 3 * line + line / 2);
    const POINT over = user::PointIn(target, 30, 2 * line + line / 2);
    // Each step of the way is taken once the one before has been dealt with, as a hand moves.
    std::vector<ScriptStep> steps{[&] { user::MoveTo(from); }, [] { user::ButtonDown(); }};
    for (const auto& [a, b] : {std::pair{from, below}, std::pair{below, over}}) {
        for (int step = 1; step <= 8; ++step)
            steps.push_back([a, b, step] {
                user::MoveTo({a.x + (b.x - a.x) * step / 8, a.y + (b.y - a.y) * step / 8});
            });
    }
    steps.push_back([] { user::ButtonUp(); });
    steps.push_back(Until([] { return CurrentEventCode() == Event::Drop; }));
    const Events seen = Play(steps);
    EXPECT_EQ(Only(seen, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 2}}));
    EXPECT_EQ(Mor$CHOICE(1), 1) << "the source's choice did not follow the drag";
    EXPECT_EQ(GetNumber(2, ListProp::MouseUpRow), 3) << "the drag ended on the third row";
}

// In cell mode a drag passing over a list shows the list's own focus mark on the cell under the pointer, not across
// the row, and the mark goes when the drag ends.
TEST(ListColumns, ADragOverAListInCellModeMarksTheCellUnderThePointer)
{
    DeclaredQueue cells{Declare::String("A", 4), Declare::String("B", 4), Declare::String("C", 4)};
    for (const char* row : {"1", "2", "3"})
        cells.Add({std::string("a") + row, std::string("b") + row, std::string("c") + row});
    const Opened window{Dialog(List(Feq(1), At(10, 10, 120, 120), FromText("a|b|c|d|e"), DragId("rows")),
                               List(Feq(2), At(160, 10, 150, 120), From(Variable{static_cast<QueueBlock*>(cells)}),
                                    Format("40L~A~40L~B~40L~C~"), DropId("rows")))};
    Set(2, Prop::Column, "1");
    const HWND source = HwndOf(window, 1);
    const HWND target = HwndOf(window, 2);
    const int line = static_cast<int>(GetNumber(2, Prop::LineHeight));
    ASSERT_GT(line, 6);
    // The second row lies below the header, which is one line high. Between its top and bottom lines the mark shows
    // only as its two sides: the columns whose pixels differ from the row as painted.
    const int rowTop = 2 * line;
    const auto rowPixels = [&] {
        std::vector<COLORREF> pixels;
        const HDC dc = GetDC(target);
        for (int y = rowTop + 2; y < rowTop + line - 2; ++y) {
            for (int x = 0; x < 140; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        }
        ReleaseDC(target, dc);
        return pixels;
    };
    const auto changedColumns = [](const std::vector<COLORREF>& before, const std::vector<COLORREF>& now) {
        std::vector<int> columns;
        for (int x = 0; x < 140; ++x) {
            bool changed = false;
            for (std::size_t i = x; i < before.size(); i += 140)
                changed = changed || before[i] != now[i];
            if (changed)
                columns.push_back(x);
        }
        return columns;
    };
    std::vector<COLORREF> painted;
    std::vector<int> marked;
    const POINT from = user::PointIn(source, 30, line / 2);
    const POINT over = user::PointIn(target, 60, rowTop + line / 2);
    std::vector<ScriptStep> steps{[&] {
                                      UpdateWindow(target);
                                      painted = rowPixels();
                                  },
                                  [&] { user::MoveTo(from); }, [] { user::ButtonDown(); }};
    for (int step = 1; step <= 8; ++step)
        steps.push_back([&, step] {
            user::MoveTo({from.x + (over.x - from.x) * step / 8, from.y + (over.y - from.y) * step / 8});
        });
    steps.push_back(Until([&] {
        marked = changedColumns(painted, rowPixels());
        return marked.size() >= 2;
    }));
    steps.push_back([] { user::ButtonUp(); });
    steps.push_back(Until([] { return CurrentEventCode() == Event::Drop; }));
    const Events seen = Play(steps);
    EXPECT_EQ(Only(seen, {Event::Drag, Event::Drop}), (Events{{Event::Drag, 1}, {Event::Drop, 2}}));
    ASSERT_EQ(marked.size(), 2u) << "the two sides of one mark";
    // B runs from about 40 to about 80; the whole row would reach from 0 to past 120.
    EXPECT_GE(marked.front(), 38) << "the mark starts at B, not at the row's left end";
    EXPECT_LE(marked.front(), 44);
    EXPECT_GE(marked.back(), 76) << "and ends at B's right end";
    EXPECT_LE(marked.back(), 86);
    EXPECT_EQ(GetNumber(2, ListProp::MouseUpRow), 2);
    EXPECT_EQ(GetNumber(2, ListProp::MouseUpColumn), 2);
    UpdateWindow(target);
    EXPECT_TRUE(changedColumns(painted, rowPixels()).empty()) << "the mark went with the drag";
}

} // namespace

namespace {

// Without a FORMAT, the one column of a one-field list is justified as the LIST is.
TEST(ListColumns, ASingleFieldTakesTheListsJustification)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), FromText("a|b"), Right),
                               List(Feq(2), At(10, 120, 200, 60), FromText("a|b"), Decimal),
                               List(Feq(3), At(220, 10, 100, 60), FromText("a|b")))};
    EXPECT_EQ(Get(1, Column + ColumnAttr::Left + 2, 1), "1") << "right";
    EXPECT_EQ(Get(2, Column + ColumnAttr::Left + 6, 1), "1") << "decimal";
    EXPECT_EQ(Get(3, Column + ColumnAttr::Left, 1), "1") << "left by default";
    EXPECT_EQ(Get(1, Prop::Format), "") << "still the default layout";
}

// Any pixel of the first row's left part that is darker than the background: the text is there.
bool TextShownAtLeft(HWND list)
{
    UpdateWindow(list);
    const HDC dc = GetDC(list);
    bool dark = false;
    for (int x = 0; x < 30 && !dark; ++x) {
        for (int y = 0; y < 12 && !dark; ++y)
            dark = GetRValue(GetPixel(dc, x, y)) < 128;
    }
    ReleaseDC(list, dc);
    return dark;
}

// A style with a picture of its own shows its cells in that picture rather than in the column's.
TEST(ListColumns, AStylesPictureFormatsItsCells)
{
    DeclaredQueue rows{Declare::Long("Amount"), Declare::Long("Style")};
    rows.Add({"12", "1"});
    rows.Add({"34", "0"});
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 300, 120), From(Variable{static_cast<QueueBlock*>(rows)}), Format("60L@n6@Y")))};
    Set(1, ListProp::StylePicture, "@n8.2", 1);
    auto* query = reinterpret_cast<ListCellQuery*>(static_cast<std::intptr_t>(GetNumber(1, Prop::ListCellQuery)));
    ASSERT_NE(query, nullptr);
    const std::pair<int, const char*> cells[] = {{0, "12.00"}, {1, "34"}};
    for (const auto& [row, text] : cells) {
        CellInfo* cell = query->CellInfoAt(row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_STREQ(cell->Text(), text) << "row " << row + 1;
        cell->Destroy();
    }
}

// Whether any pixel of the first row between two x, inside its focus mark, is darker than the background: text is
// there.
bool DarkBetween(HWND list, int from, int to)
{
    UpdateWindow(list);
    const HDC dc = GetDC(list);
    bool dark = false;
    for (int x = from; x < to && !dark; ++x) {
        for (int y = 2; y < 11 && !dark; ++y)
            dark = GetRValue(GetPixel(dc, x, y)) < 128;
    }
    ReleaseDC(list, dc);
    return dark;
}

// The cell attributes that a style form gives a style join those of the columns whose cells take the style.
TEST(ListColumns, AStylesCellAttributesJoinTheColumns)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("W|b"), Format("100LZ(1)100L")))};
    const HWND list = HwndOf(window, 1);
    Set(1, Prop::Selected, "0");
    Play({[] {}});
    EXPECT_TRUE(DarkBetween(list, 3, 30));
    EXPECT_FALSE(DarkBetween(list, 60, 98));
    Set(1, Style + ColumnAttr::Left + 2, "1", 1);
    EXPECT_FALSE(DarkBetween(list, 3, 30)) << "style 1 justifies its cells right";
    EXPECT_TRUE(DarkBetween(list, 60, 98));
    EXPECT_FALSE(DarkBetween(list, 160, 198)) << "the second column takes no style";
}

// The position of the first scroll bar of a list that is meant to be seen: the bar of its one group that scrolls its
// columns.
int GroupBarPosition(HWND list)
{
    for (HWND bar = FindWindowExA(list, nullptr, "ScrollBar", nullptr); bar;
         bar = FindWindowExA(list, bar, "ScrollBar", nullptr)) {
        if (GetWindowLongA(bar, GWL_STYLE) & WS_VISIBLE)
            return GetScrollPos(bar, SB_CTL);
    }
    return -1;
}

// A column that its group scrolls out of view comes back into it when it becomes the current cell.
TEST(ListColumns, AGroupScrollsItsColumnIntoView)
{
    const Opened window{
        Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b"), Format("[60L60L60L](80)S(150)40L")))};
    const HWND list = HwndOf(window, 1);
    EXPECT_EQ(GroupBarPosition(list), 0);
    // The third column stands at 122 (two columns of 60 and their borders) and ends at 182; the group shows 81
    // pixels (80 and its border), so its right edge comes to the view's right at 182 - 81.
    Set(1, Prop::Column, "3");
    EXPECT_EQ(GroupBarPosition(list), 101);
    Set(1, Prop::Column, "2");
    EXPECT_EQ(GroupBarPosition(list), 61) << "its left edge, which lay left of the view";
    Set(1, Prop::Column, "4");
    EXPECT_EQ(GroupBarPosition(list), 61) << "another group";
}

// The one column of a one-field list scrolls its text on the list's own horizontal bar.
TEST(ListColumns, TheListsBarScrollsTheTextOfASingleField)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 200, 100), HScroll, FromText("Wide|b")))};
    const HWND list = HwndOf(window, 1);
    const HWND bar = FindWindowExA(list, nullptr, "ScrollBar", nullptr);
    ASSERT_NE(bar, nullptr);
    int low = -1, high = -1;
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    Play({[] {}});
    EXPECT_TRUE(TextShownAtLeft(list));
    const auto scroll = [&](int code) { SendMessageA(list, WM_HSCROLL, code, reinterpret_cast<LPARAM>(bar)); };
    scroll(SB_LINERIGHT);
    EXPECT_GT(GetScrollPos(bar, SB_CTL), 0) << "by a character's width";
    scroll(SB_RIGHT);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    EXPECT_FALSE(TextShownAtLeft(list)) << "the text has gone off to the left";
    scroll(SB_LEFT);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_TRUE(TextShownAtLeft(list));
}

// Without colours of their own, cells take the list's: its background, and its selected text and fill on the
// selected row.
TEST(ListColumns, CellsWithoutColoursTakeTheListsColours)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b|c"), Format("60L60L")))};
    const HWND list = HwndOf(window, 1);
    Set(1, Prop::Color, std::to_string(0x0000FF));
    Set(1, Prop::SelectedFillColor, std::to_string(0xFF0000));
    Set(1, Prop::Selected, "1");
    Play({[] {}});
    EXPECT_EQ(PixelAt(list, 50, 4), RGB(0, 0, 255)) << "the selected row";
    EXPECT_EQ(PixelAt(list, 110, 4), RGB(0, 0, 255)) << "the selected row's second cell";
    EXPECT_EQ(PixelAt(list, 50, 20), RGB(255, 0, 0)) << "a row that is not selected";
}

// A first column without a frame colour of its own leaves the list to work one out from its selected fill.
TEST(ListColumns, TheSelectionBoxIsAShadeOfTheListsSelectedFill)
{
    const Opened window{Dialog(List(Feq(1), At(10, 10, 300, 120), FromText("a|b|c"), Format("60L60L")))};
    constexpr int Bar = int{ListProp::ColumnBase} + int{ColumnAttr::BarColor};
    Set(1, Prop::SelectedFillColor, std::to_string(RGB(0, 0, 200)));
    Set(1, Bar, "255", 2);
    EXPECT_EQ(Get(1, Bar, 2), "255");
    // Dark blue, (0, 0, 200), has a lightness below one half: 20 % lighter and 10 % more saturated, by hand
    // (HSL 240, 1, 0.392 to 240, 1, 0.514) gives (7, 7, 255).
    const long box = GetNumber(1, Bar);
    EXPECT_EQ(GetRValue(box), GetGValue(box));
    EXPECT_NEAR(GetRValue(box), 7, 3);
    EXPECT_NEAR(GetBValue(box), 255, 2);
}

} // namespace
