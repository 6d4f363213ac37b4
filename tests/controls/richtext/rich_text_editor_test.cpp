#include "controls/richtext/rich_text_windows.h"

#include <morvane/control.h>
#include <morvane/input.h>
#include <morvane/reportscreen.h>
#include <morvane/type_codes.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

constexpr int Twips = 3;

POINT ScrollPosition(HWND edit)
{
    POINT at{};
    SendMessageA(edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
    return at;
}

std::vector<char> ManyLines(int count)
{
    std::string lines;
    for (int line = 0; line < count; ++line)
        lines += "line " + std::to_string(line + 1) + "\r\n";
    std::vector<char> text(lines.begin(), lines.end());
    text.resize(lines.size() + 1000, '\0');
    return text;
}

TEST(RichTextEditor, LinesAndTheCaretCountFromOne)
{
    char text[100] = "first\r\nsecond\r\nthird";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfEditor& editor = *HostOf(1).Editor();
    char line[10];
    editor.GetLineText(2, line, 5);
    EXPECT_STREQ(line, "seco");
    editor.GetLineText(2, line, 1);
    EXPECT_STREQ(line, "");
    editor.GetLineText(7, line, sizeof line);
    EXPECT_STREQ(line, "");
    char* missing = editor.GetLine(7);
    EXPECT_STREQ(missing, "");
    std::free(missing);

    editor.GotoLineColumn(3, 999);
    EXPECT_EQ(editor.GetCaretLine(), 3);
    EXPECT_EQ(editor.GetCaretColumn(), 5); // before the last of "third"
    editor.GotoLineColumn(9, 2);
    EXPECT_EQ(editor.GetCaretLine(), 3);
    EXPECT_EQ(editor.GetCaretColumn(), 2);
    editor.GotoLineColumn(1, 1);
    EXPECT_EQ(editor.GetCaretLine(), 1);
    EXPECT_EQ(editor.GetCaretColumn(), 1);
    EXPECT_TRUE(editor.IsCaretVisible());
    EXPECT_EQ(editor.GetFirstVisibleLine(), 1);
    EXPECT_EQ(editor.GetVisibleLineCount(), editor.GetLastVisibleLine());
}

TEST(RichTextEditor, LineWidthsAndPageValuesKeepTheirUnits)
{
    char text[100] = "words";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfEditor& editor = *HostOf(1).Editor();
    editor.SetWrapMode(2);
    editor.SetLineWidth(2540, 1); // an inch
    EXPECT_EQ(editor.GetLineWidth(Twips), 1440);
    EXPECT_EQ(editor.GetLineWidth(2), 1000);
    editor.SetLineWidth(1, Twips);
    EXPECT_EQ(editor.GetLineWidth(Twips), 0);
    editor.SetWrapMode(7);
    EXPECT_EQ(editor.GetWrapMode(), 1);

    RtfPageSetup& page = *editor.PageSetup();
    page.SetPageSize(8500, 11000, 2);
    std::int32_t width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    page.GetPageSize(&width, &height, Twips);
    EXPECT_EQ(width, 12240);
    EXPECT_EQ(height, 15840);
    page.GetMargins(&left, &top, &right, Twips, &bottom);
    for (const std::int32_t margin : {left, top, right, bottom})
        EXPECT_EQ(margin, RtfNotGiven);
    page.SetMargins(720, RtfNotGiven, 1440, Twips, RtfNotGiven);
    page.GetMargins(&left, &top, &right, 1, &bottom);
    EXPECT_EQ(left, 1270);
    EXPECT_EQ(top, RtfNotGiven);
    EXPECT_EQ(right, 2540);
    RtfPageSetup* copy = page.Clone();
    copy->GetPageSize(&width, nullptr, 2);
    EXPECT_EQ(width, 8500);
    copy->Destroy();

    // The display as a device: its size in twips, and no margins.
    page.FromDevice(1);
    const HDC screen = GetDC(nullptr);
    const std::int32_t screenWidth = MulDiv(GetDeviceCaps(screen, HORZRES), 1440, GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    page.GetPageSize(&width, nullptr, Twips);
    EXPECT_EQ(width, screenWidth);
    page.GetMargins(&left, nullptr, nullptr, Twips, nullptr);
    EXPECT_EQ(left, RtfNotGiven);
}

TEST(RichTextEditor, ScrollPositionsKeepWhatIsNotGivenAndStopAtZero)
{
    std::vector<char> text = ManyLines(80);
    const Opened window{Dialog(
        RichText(Feq(1), At(4, 4, 200, 100), Use({TypeCode::Cstring, text.data(), std::uint32_t(text.size())})))};
    RtfEditor& editor = *HostOf(1).Editor();
    const HWND edit = editor.Window();
    Play({[&] { UpdateWindow(edit); }});
    editor.SetScrollPos(RtfNotGiven, 60);
    EXPECT_EQ(ScrollPosition(edit).y, 60);
    editor.SetScrollPos(RtfNotGiven, -5);
    EXPECT_EQ(ScrollPosition(edit).y, 0);
    EXPECT_EQ(ScrollPosition(edit).x, 0);
}

TEST(RichTextEditor, APanMovesTheTextWhereNoBarIsShown)
{
    std::vector<char> text = ManyLines(80);
    const Opened window{Dialog(
        RichText(Feq(1), At(4, 4, 200, 100), Use({TypeCode::Cstring, text.data(), std::uint32_t(text.size())})))};
    RtfEditor& editor = *HostOf(1).Editor();
    const HWND edit = editor.Window();
    Play({[&] { UpdateWindow(edit); }});
    control& owner = *HostOf(1).Control();
    InputPoint at;
    at.screenPoint = user::CentreOf(edit);
    InputData pan;
    pan.point = &at;
    pan.flags = InputFlag::Vertical | InputFlag::Begin;
    EXPECT_TRUE(owner.Pan(pan));
    pan.flags = InputFlag::Vertical;
    pan.verticalAmount = -40;
    owner.Pan(pan);
    EXPECT_EQ(ScrollPosition(edit).y, 40);
    pan.verticalAmount = -70;
    owner.Pan(pan);
    EXPECT_EQ(ScrollPosition(edit).y, 70);
    pan.flags = InputFlag::Vertical | InputFlag::End;
    owner.Pan(pan);

    // With the bar shown, the window's own handling scrolls.
    editor.ScrollBar(true)->Show();
    EXPECT_EQ(editor.BarAt(&at.screenPoint, 2, false), nullptr);
    EXPECT_EQ(editor.BarAt(nullptr, 1, true), nullptr);
    EXPECT_NE(editor.BarAt(nullptr, 2, true), nullptr);
}

TEST(RichTextEditor, ADocumentMarkedModifiedStaysSoThroughAnyUndo)
{
    char text[100] = "text";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    const HWND edit = host.Editor()->Window();
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    SendMessageA(edit, EM_SETSEL, 4, 4);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("!"));
    for (int undo = 0; undo < 3; ++undo)
        SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

} // namespace
