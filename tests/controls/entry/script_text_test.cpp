// The layout of an ENTRY's text, with Uniscribe and with the system's placement alone.
#include "controls/entry/script_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The bool parameter goes into layout.withoutUniscribe, so every test body runs once for each way
// of placing characters, and its expectations must hold for both.
class ScriptTextTest : public testing::TestWithParam<bool> {
protected:
    ScriptTextTest()
    {
        edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 300, 30, nullptr, nullptr, nullptr, nullptr);
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        layout.withoutUniscribe = GetParam();
    }
    ~ScriptTextTest() override { DestroyWindow(edit); }

    // Selects into the DC the same font that the window was given, because a DC from GetDC starts
    // with the system font and the widths would then not match Measured. The former font goes back
    // before the DC is released.
    void Lay(const char* text, bool password = false)
    {
        SetWindowTextA(edit, text);
        const HDC dc = GetDC(edit);
        const HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        layout.Analyse(edit, dc, password);
        SelectObject(dc, previous);
        ReleaseDC(edit, dc);
    }

    // The width of a text in the fixed font, measured by the system.
    int Measured(const char* text) const
    {
        const HDC dc = GetDC(edit);
        const HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        SIZE size{};
        GetTextExtentPoint32A(dc, text, std::strlen(text), &size);
        SelectObject(dc, previous);
        ReleaseDC(edit, dc);
        return size.cx;
    }

    HWND edit;
    ScriptText layout;
};

TEST_P(ScriptTextTest, AnEmptyTextHasNothingToMeasure)
{
    Lay("");
    EXPECT_EQ(layout.Length(), 0);
    EXPECT_EQ(layout.CharToX(0), 0);
    // Both results start at 7, so the zeros expected below show that XToChar writes them even when
    // there is no character to hit.
    int index = 7, trailing = 7;
    layout.XToChar(25, index, trailing);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(trailing, 0);
    EXPECT_EQ(layout.CharEdgeX(0, false), -1);
}

TEST_P(ScriptTextTest, FindsTheDecimalSeparatorOrTheLastDigit)
{
    // Positions count from one. In "12.50" the separator is the third character, so 3; "1.2.3"
    // takes the last separator, 4; "12 ab" has none and gives its last digit, 2; "abc" has neither
    // and gives 0.
    const struct {
        const char* text;
        int position;
    } rows[] = {{"12.50", 3}, {"1250", 4}, {"abc", 0}, {"1.2.3", 4}, {"12 ab", 2}};
    for (const auto& row : rows) {
        Lay(row.text);
        EXPECT_EQ(layout.FindLastChar('.'), row.position) << row.text;
        layout.Clear();
    }
}

TEST_P(ScriptTextTest, MapsCaretPositionsAndPointsOntoCharacters)
{
    Lay("abcd");
    // The font is fixed, so the width of one digit stands for any character.
    const int width = Measured("0");
    EXPECT_EQ(layout.TextWidth(), 4 * width);
    EXPECT_EQ(layout.CharToX(0), 0);
    EXPECT_EQ(layout.CharToX(2), 2 * width);
    EXPECT_EQ(layout.CharToX(4), 4 * width);
    // Points outside the text are held to its ends: -5 gives the leading edge of character 0, and
    // ten widths give the trailing edge of character 3. Within a character, trailing becomes 1
    // near its right edge.
    const struct {
        int x, index, trailing;
    } rows[] = {{-5, 0, 0}, {1, 0, 0}, {width - 1, 0, 1}, {width + 1, 1, 0}, {10 * width, 3, 1}};
    for (const auto& row : rows) {
        int index = -1, trailing = -1;
        layout.XToChar(row.x, index, trailing);
        EXPECT_EQ(index, row.index) << row.x;
        EXPECT_EQ(trailing, row.trailing) << row.x;
    }
}

TEST_P(ScriptTextTest, APasswordFieldMeasuresItsPasswordCharacter)
{
    SendMessageA(edit, EM_SETPASSWORDCHAR, '*', 0);
    Lay("secret", true);
    EXPECT_EQ(layout.Length(), 6);
    EXPECT_EQ(layout.TextWidth(), Measured("******"));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutUniscribe, ScriptTextTest, testing::Bool());

} // namespace
