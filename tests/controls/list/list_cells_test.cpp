// What a LIST's columns do for each row they show, without the list: the fields they read, the colours of a cell, the
// room of glyphs, hit tests, justified text, and the scrolling of groups with a range of their own.
#include "controls/list/columns/column_cells.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/columns/group_scrolling.h"
#include "controls/list/columns/style_table.h"

#include "support/queues.h"

#include <morvane/list_contents.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Declare;

// Checks what the columns and groups of a list work out for the rows and cells they show. Parse
// turns a FORMAT text into a ColumnModel, and the tests question its columns and groups directly.
// Where a column reads fields, a ListContents over a queue supplies them, and SetRecord has to
// choose the row first. The scrolling tests need a real parent window, because a group's bar
// reports to it; Recorder notes those messages in sent. Text is drawn into a bitmap and judged by
// the pixels it touches.
constexpr int Line = 16;

ColumnModel Parse(std::string_view text)
{
    ColumnModel model;
    // The line height goes in with the text because the room of glyphs and the hit tests are
    // worked out from it.
    model.ApplyFormat(text, {.lineHeight = Line});
    return model;
}

TEST(ListCells, ColumnsReadTheirFieldsOfTheRow)
{
    // The fields stand in the order in which the column takes them: its text, four colours, the
    // icon, the style and the tip.
    DeclaredQueue rows{String("Name", 4), Long("Text"), Long("Back"),  Long("SelText"),
                       Long("SelBack"),   Long("Icon"), Long("Style"), String("Tip", 8)};
    rows.Add({"a", "-1", "255", "-1", "-1", "3", "0", "tip  "});
    rows.Add({"b", "-1", "-1", "-1", "-1", "0", "6", "   "});
    const std::unique_ptr<ListContents> source = ListContents::ForQueue(rows);
    source->SetWidth(8);
    // The star, I, Y and P take their values from the row. E, Z and Q give what is used when the
    // row has none: colours, a style and a tip.
    const ColumnModel model = Parse("10L*IYPE(7,8,9,-1)Z(4)Q'fixed '");
    const ColumnFormat& column = *model.columns[0];

    // The column keeps no row of its own; what it returns depends on the record chosen here.
    source->SetRecord(0);
    EXPECT_EQ(column.ColumnColour(source.get(), 0), 7) << "-1 in the row gives the E colour";
    // The row's own colour wins over the 8 that E gives for the same place.
    EXPECT_EQ(column.ColumnColour(source.get(), 1), 255);
    EXPECT_EQ(column.ColumnColour(source.get(), 3), -1) << "neither gives one";
    EXPECT_EQ(column.IconOf(source.get()), 3);
    EXPECT_EQ(column.StyleOf(source.get()), 4) << "style 0 in the row gives Z";
    EXPECT_EQ(column.TipText(source.get()), "tip");
    source->SetRecord(1);
    EXPECT_EQ(column.ColumnColour(source.get(), 1), 8);
    EXPECT_EQ(column.StyleOf(source.get()), 6);
    EXPECT_EQ(column.TipText(source.get()), "fixed") << "a blank tip field shows the Q text";

    const ColumnModel plain = Parse("10L");
    EXPECT_EQ(plain.columns[0]->IconOf(source.get()), -1);
    EXPECT_EQ(plain.columns[0]->TipText(source.get()), "");
    // Without a source there is no row to ask, and a column without a style of its own answers 0.
    EXPECT_EQ(plain.columns[0]->StyleOf(nullptr), 0);
}

// A colour without the palette flag that the window layer gives RGB values.
COLORREF Rgb(COLORREF colour)
{
    // CLR_INVALID has all its bits set, so masking it would turn "no colour" into white.
    return colour == CLR_INVALID ? colour : colour & 0xFFFFFF;
}

struct ColourCase {
    const char* format;
    bool selected;
    // The plain background is the one the cell would have if it were not selected.
    COLORREF text, back, plainBack, border;
};

TEST(ListCells, ACellTakesTheColoursOfItsColumnThenItsStyleThenTheList)
{
    // Each colour is a different small number, so a result tells at once where it came from.
    const ListCellColours list{.background = 0x000001,
                               .selectedText = 0x000002,
                               .selectedBack = 0x000003,
                               .selectionBorder = 0x000004,
                               .fontColour = 0x000005};
    // A plain cell takes the font colour 5 on background 1, and a selected one 2 on 3 with the
    // border 4. E fills the four places in order and B gives the border, which is set only for a
    // selected cell. With E(,11) the empty places fall back to the list, so a selected cell is 2
    // on 3, while its plain background is 11.
    const ColourCase cases[] = {
        {"10L", false, 5, 1, 1, CLR_INVALID},
        {"10L", true, 2, 3, 1, 4},
        {"10LE(10,11,12,13)B(14)", false, 10, 11, 11, CLR_INVALID},
        {"10LE(10,11,12,13)B(14)", true, 12, 13, 11, 14},
        {"10LE(,11)", true, 2, 3, 11, 4},
    };
    for (const ColourCase& row : cases) {
        const ColumnModel model = Parse(row.format);
        CellInfo cell;
        model.columns[0]->CellColours(list, nullptr, nullptr, cell, row.selected);
        EXPECT_EQ(Rgb(cell.textColour), row.text) << row.format << row.selected;
        EXPECT_EQ(Rgb(cell.backColour), row.back) << row.format << row.selected;
        EXPECT_EQ(Rgb(cell.plainBackColour), row.plainBack) << row.format << row.selected;
        EXPECT_EQ(Rgb(cell.selectionBorderColour), row.border) << row.format << row.selected;
    }

    StyleTable styles;
    styles.Init(nullptr, nullptr, false);
    // Setting properties of style 0 makes its entry. Nothing is written to style 1, so looking for
    // it below gives null.
    styles.SetProperty(ListProp::StyleBackColor, 0, "20");
    styles.SetProperty(ListProp::StyleSelectedTextColor, 0, "21");
    styles.SetProperty(ListProp::StyleFrameColor, 0, "22");
    // Only the fourth place is given, the selected background, so the other colours have to come
    // from the style.
    const ColumnModel model = Parse("10LE(,,,13)");
    CellInfo cell;
    model.columns[0]->CellColours(list, styles.Find(0), nullptr, cell, true);
    EXPECT_EQ(Rgb(cell.plainBackColour), 20u);
    EXPECT_EQ(Rgb(cell.textColour), 21u);
    EXPECT_EQ(Rgb(cell.backColour), 13u) << "the column's colour comes first";
    EXPECT_EQ(Rgb(cell.selectionBorderColour), 22u);
    // Colour 1 is the background here too, as it is in a column.
    EXPECT_EQ(StyleTable::GetColor(styles.Find(0), 1), 20);
    EXPECT_EQ(styles.Find(1), nullptr);
}

TEST(ListCells, GlyphsTakeFiveQuartersOfTheLineEach)
{
    // 16 * 5 / 4 is 20. The multiplication has to come first, since 5 / 4 alone is 1 in whole
    // numbers.
    const int glyph = Line * 5 / 4;
    const ColumnModel model = Parse("10LT10LTI10LJ10LT(I)I10L_I");
    EXPECT_EQ(model.columns[0]->GlyphRoom(0, nullptr, 4), glyph) << "no outline: row mod 3 levels";
    EXPECT_EQ(model.columns[0]->GlyphRoom(0, nullptr, 3), 0);
    // Row 5 gives 5 mod 3 = 2 levels, and the icon adds one more glyph: 3 * 20 = 60.
    EXPECT_EQ(model.columns[1]->GlyphRoom(0, nullptr, 5), 3 * glyph);
    EXPECT_EQ(model.columns[1]->GlyphRoom(0, nullptr, -1), glyph) << "no row: only the icon";
    EXPECT_EQ(model.columns[2]->GlyphRoom(0, nullptr, 0), glyph);
    EXPECT_EQ(model.columns[2]->GlyphRoom(1, nullptr, 0), 0) << "a transparent icon counts in mode 0 only";
    // Row 2 would indent by two levels, so a result of one glyph shows that only the icon is
    // counted.
    EXPECT_EQ(model.columns[3]->GlyphRoom(0, nullptr, 2), glyph) << "T(I) does not indent";
    EXPECT_EQ(model.columns[4]->GlyphRoom(0, nullptr, 0), glyph) << "the underline's border counts back in";
}

TEST(ListCells, HitTestsTellEdgesHeadersGlyphsAndCells)
{
    const ColumnModel model = Parse("[20LM~a~30LI~b~]");
    const ColumnFormat& first = *model.columns[0];
    const ColumnFormat& second = *model.columns[1];
    struct Case {
        const ColumnFormat& column;
        int x, y, line, code;
    };
    // Positions count from the left of the group, and line -1 is the header. The first column ends
    // at 21 with its border, so 18 is still on the edge. The second begins there and its icon
    // takes 20, which puts 25 on the icon and 45 behind it. A y of 20 is below a line of 16.
    const Case cases[] = {
        {first, 21, 5, 0, 1},   // the right edge, border included
        {first, 18, 5, -1, 1},  // within three borders
        {first, 10, 5, -1, 2},  // the header
        {first, 10, 5, 0, 0},   // the cell
        {first, 10, 20, 0, 6},  // below its line
        {first, 40, 5, 0, 6},   // right of it
        {second, 25, 5, 0, 5},  // the icon
        {second, 45, 5, 0, 0},  // after the icon
        {second, 45, 20, -1, 6} // below the header
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.column.HitTest(c.x, c.y, c.line, 0), c.code) << c.x << "," << c.y << " line " << c.line;
    EXPECT_EQ(model.groups[0]->HitTestResize(51), 6) << "the last group reaches to the edge";
    const ColumnModel two = Parse("[20L]M30L");
    // The same edge can be dragged here because another group follows.
    EXPECT_EQ(two.groups[0]->HitTestResize(21), 1);
    EXPECT_EQ(two.groups[0]->HitTestResize(30), 6);
}

// The messages that a group's bar sends to its list.
std::vector<WPARAM> sent;

// A scroll bar sends WM_HSCROLL to its parent with the request in the low word and the thumb
// position in the high word. It is only noted here and nothing scrolls, so a test sees exactly
// what was asked for.
LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HSCROLL)
        sent.push_back(wParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScrollingGroup : public testing::Test {
protected:
    void SetUp() override
    {
        // Registering a class name twice in one process fails, so the static keeps the atom for
        // the tests that follow.
        static const ATOM kind = [] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = Recorder;
            windowClass.hInstance = GetModuleHandleA(nullptr);
            windowClass.lpszClassName = "ListCellsParent";
            return RegisterClassA(&windowClass);
        }();
        parent = CreateWindowExA(0, MAKEINTATOM(kind), "", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // The list of messages is shared by the tests, so what an earlier one left has to go.
        sent.clear();
    }
    void TearDown() override { DestroyWindow(parent); }

    HWND parent = nullptr;
    const RECT area{0, 0, 400, 180};
};

TEST_F(ScrollingGroup, PanningSendsScrollRequests)
{
    ColumnModel model = Parse("[50L60L]S10L");
    GroupFormat& group = *model.groups[0];
    EXPECT_EQ(group.scrollWidth, 100) << "S without a number scrolls over 100 units";
    // Without a bar there is nothing to send a request for, and the group says so.
    EXPECT_EQ(group.Pan(240, 1), GroupFormat::NothingSent) << "no bar yet";
    group.CreateScrollBar(parent, area);
    ASSERT_TRUE(group.HasScrollBar());
    // 240 units make two requests, but the return value is the code of the request, not how many
    // there were.
    EXPECT_EQ(group.Pan(240, 1), static_cast<unsigned>(SB_LINERIGHT));
    EXPECT_EQ(sent, (std::vector<WPARAM>{SB_LINERIGHT, SB_LINERIGHT})) << "one request per 120 units";
    sent.clear();
    EXPECT_EQ(group.Pan(-120, 1), static_cast<unsigned>(SB_LINELEFT));
    EXPECT_EQ(group.Pan(1, 2), static_cast<unsigned>(SB_PAGERIGHT));
    EXPECT_EQ(group.Pan(0, 1), GroupFormat::NothingSent);
    // The requests so far have not moved the group, as the parent only records them, so it still
    // stands at 0.
    EXPECT_EQ(group.Pan(0, 0), GroupFormat::NothingSent) << "already there";
    // Half the width of the group stands for half its range: 50 of 100.
    EXPECT_EQ(group.Pan(group.width / 2, 0), static_cast<unsigned>(SB_THUMBTRACK));
    EXPECT_EQ(sent, (std::vector<WPARAM>{SB_LINELEFT, SB_PAGERIGHT, MAKEWPARAM(SB_THUMBTRACK, 50)}));

    // A pan moves the contents with the finger: leftwards shows more of the right, over the whole range per width.
    sent.clear();
    group.scrollPos = 40;
    // Remembers position 40 as the start, and the pans below are measured from it, not from one
    // another. A whole width to the left would give 40 + 100, which is cut to 100, and to the
    // right 40 - 100, which is cut to 0.
    group.BeginPan();
    EXPECT_EQ(group.Pan(-group.width, 3), static_cast<unsigned>(SB_THUMBPOSITION));
    EXPECT_EQ(group.Pan(group.width, 3), static_cast<unsigned>(SB_THUMBPOSITION));
    EXPECT_EQ(group.Pan(0, 3), GroupFormat::NothingSent) << "where the pan began";
    EXPECT_EQ(sent, (std::vector<WPARAM>{MAKEWPARAM(SB_THUMBPOSITION, 100), MAKEWPARAM(SB_THUMBPOSITION, 0)}));

    // A group pans sideways with one finger, with inertia.
    EXPECT_EQ(group.PanGestureFlags(),
              static_cast<DWORD>(GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY | GC_PAN_WITH_INERTIA));
}

TEST_F(ScrollingGroup, ScrollingStaysWithinTheGroupsRange)
{
    ColumnModel model = Parse("[50L60L]S(80)10L");
    GroupFormat& group = *model.groups[0];
    group.CreateScrollBar(parent, area);
    const GroupScrollView view{.list = parent, .area = area, .charWidth = 7};
    // A group answers only for its own bar and returns false for others, so that the list can go
    // on looking.
    EXPECT_FALSE(group.OnScroll(view, SB_LINERIGHT, 0, nullptr)) << "another bar's message";
    const struct {
        unsigned code;
        int thumb;
        int position;
    } steps[] = {
        {SB_LINERIGHT, 0, 7},     {SB_PAGERIGHT, 0, 7 + 56}, {SB_PAGERIGHT, 0, 80}, {SB_LINELEFT, 0, 73},
        {SB_THUMBTRACK, 500, 80}, {SB_LEFT, 0, 0},           {SB_LINELEFT, 0, 0},   {SB_RIGHT, 0, 80},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(group.OnScroll(view, step.code, step.thumb, group.scrollBar));
        EXPECT_EQ(group.scrollPos, step.position) << step.code;
        // The position is held twice, in the group and in the bar, and the two must agree after
        // each step.
        EXPECT_EQ(GetScrollPos(group.scrollBar, SB_CTL), step.position);
    }
    // At position 80 the first 50 units have left the view, while the second column still reaches
    // into it.
    EXPECT_FALSE(group.IsColumnVisible(*model.columns[0])) << "scrolled out";
    EXPECT_TRUE(group.IsColumnVisible(*model.columns[1]));

    group.UseSharedScrollBar(group.scrollBar);
    // With a shared bar the range no longer comes from S(80) but is ten times the group's width.
    EXPECT_EQ(group.scrollWidth, group.width * 10);
    EXPECT_TRUE(group.Has(FormatFlag::LineEnd));
}

// Ink of a text drawn black on white, as the columns of pixels it touches.
struct Ink {
    // Stays -1 if the text leaves no ink at all.
    int left = -1;
    int right = -1;
};

Ink Draw(const FormatItem& item, const char* text, const RECT& cell, unsigned options)
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    // Made for the screen and not for the memory DC, which starts with a monochrome bitmap and
    // would give another one like it.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const RECT all{0, 0, 200, 20};
    // Whatever is not white counts as ink below, so the whole bitmap has to be white first.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, 0);
    SetBkColor(dc, RGB(255, 255, 255));
    item.DrawAlignedText(dc, text, cell, 2, options);
    Ink ink;
    // Goes through the columns from left to right: the first one with ink sets the left end once,
    // and each later one moves the right end on. One pixel is enough, so the rest of a column is
    // skipped.
    for (int x = 0; x < 200; ++x) {
        for (int y = 0; y < 20; ++y) {
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                ink.left = ink.left < 0 ? x : ink.left;
                ink.right = x;
                break;
            }
        }
    }
    // The bitmap has to leave the DC before it is deleted, since GDI does not delete one that is
    // still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
}

TEST(ListCells, TextIsJustifiedInItsCell)
{
    const RECT cell{10, 0, 150, 20};
    const ColumnModel right = Parse("140R(2)");
    const Ink shown = Draw(*right.columns[0], "88", cell, 0);
    EXPECT_LE(shown.right, 150 - 2 - 1) << "ends the indent before the right edge";
    // The text ends at 148, so its last possible pixel is 147; two more are allowed for the blank
    // edge of the digit.
    EXPECT_GE(shown.right, 150 - 2 - 3);

    const ColumnModel left = Parse("140L(5)");
    const Ink leftInk = Draw(*left.columns[0], "88", cell, 0);
    // The cell begins at 10 and the indent is 5, which makes 15, again with two pixels to spare.
    EXPECT_GE(leftInk.left, 15);
    EXPECT_LE(leftInk.left, 17);
    const Ink mirrored = Draw(*left.columns[0], "88", cell, TextOption::Mirrored);
    // Both texts are 88 against the right edge, one with an indent of 2 and one of 5, so they lie
    // 3 pixels apart.
    EXPECT_EQ(mirrored.right, shown.right - 3) << "mirrored, left is right with the indent of 5";

    // The decimal points line up, whatever stands before them.
    const ColumnModel decimal = Parse("140D(30)");
    const Ink small = Draw(*decimal.columns[0], "1.5", cell, 0);
    const Ink large = Draw(*decimal.columns[0], "1000.5", cell, 0);
    // Both numbers have the same digit after the point, so equal right ends mean that the points
    // line up. The longer number can then only grow to the left.
    EXPECT_EQ(small.right, large.right);
    EXPECT_LT(large.left, small.left);
    const Ink whole = Draw(*decimal.columns[0], "12", cell, 0);
    EXPECT_LE(whole.right, 150 - 30 - 1) << "without a point the last digit stands at the point's place";
}

} // namespace
