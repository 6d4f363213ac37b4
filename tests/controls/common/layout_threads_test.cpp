// The system lays out text through caches that its threads share, made, filled and freed without a guard of their own.
// Windows of the library on eight threads change what they show over and over, each row in a way that lays out
// text: in a font that no record of the library's holds, and in scripts that the window's font lacks, so that the
// system makes a fallback font for them inside each layout.
#include "support/in_parallel.h"
#include "support/window/window_script.h"

#include <morvane/threads.h>

#include <richedit.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace decl;

// Latin, Hebrew, Thai, Chinese and Arabic: the window's font has glyphs for the first alone. The edits of the library
// keep their text in the program's code page, so they are given Latin text in a font that no record of the library's
// holds; the rich edit and the drawing take the other scripts.
const std::wstring latin[] = {L"Order 1204, Smith & Co.", L"12.50", L"2026-12-30"};
const std::wstring scripts[] = {
    L"Order 1204, Smith & Co.",
    L"\x05e9\x05dc\x05d5\x05dd 12.50 \x0e2a\x0e27\x0e31\x0e2a\x0e14\x0e35",
    L"\x4f60\x597d \x0633\x0644\x0627\x0645 2026-12-30",
};

// The system edit of a control: the control's own window, or the edit inside it.
HWND EditOf(HWND control)
{
    char name[32]{};
    GetClassNameA(control, name, sizeof name);
    if (const HWND inner = FindWindowExA(control, nullptr, "Edit", nullptr); inner && lstrcmpiA(name, "Edit") != 0)
        return inner;
    return control;
}

void ChangeText(HWND window, const std::wstring& text)
{
    SetWindowTextW(window, text.c_str());
    wchar_t shown[64]{};
    GetWindowTextW(window, shown, std::size(shown));
    ASSERT_EQ(shown, text);
}

// A font that the test makes, given to the edit by its handle, once; then a change of the text.
HFONT HandedFont()
{
    static const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    return font;
}

void ChangeEditText(HWND edit, int change)
{
    if (change == 0)
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(HandedFont()), FALSE);
    ChangeText(edit, latin[change % std::size(latin)]);
}

void ChangeInnerEditText(HWND control, int change)
{
    ChangeEditText(EditOf(control), change);
}

// The rich edit takes text in any script through its own message, in the font that it was given and in a size of the
// change's, so that fonts come and go.
void ChangeRichText(HWND control, int change)
{
    if (change == 0)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(HandedFont()), FALSE);
    const std::wstring& text = scripts[change % std::size(scripts)];
    SETTEXTEX how{ST_DEFAULT, 1200};
    SendMessageW(control, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.c_str()));
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_SIZE;
    format.yHeight = 20 * (8 + change % 3);
    SendMessageW(control, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
    ASSERT_EQ(SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0),
              static_cast<LRESULT>(text.size()));
}

struct Path {
    const char* name;
    std::function<Node()> control;
    std::function<void(HWND control, int change)> change;
};

const Path paths[] = {
    {"Entry", [] { return Entry("@s40", Feq(1), At(10, 10, 300, 22)); }, ChangeInnerEditText},
    {"Text", [] { return Text(Feq(1), At(10, 10, 300, 60)); }, ChangeInnerEditText},
    {"Spin", [] { return Spin("@s40", Feq(1), At(10, 10, 300, 22), Range(0, 99)); }, ChangeInnerEditText},
    {"Combo", [] { return Combo("@s40", Feq(1), At(10, 10, 300, 22), Drop(4), FromText("a|b|c")); },
     ChangeInnerEditText},
    {"RichText", [] { return RichText(Feq(1), At(10, 10, 300, 60)); }, ChangeRichText},
    // What tool tips, list boxes and the controls that draw their own text reach through the system's DrawText.
    {"DrawnRightToLeft", [] { return Entry("@s40", Feq(1), At(10, 10, 300, 22)); },
     [](HWND control, int change) {
         const std::wstring& text = scripts[1 + change % 2];
         const HDC dc = GetDC(control);
         SelectObject(dc, HandedFont());
         RECT area{0, 0, 300, 22};
         DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_RTLREADING | DT_SINGLELINE);
         ReleaseDC(control, dc);
     }},
};

class TextLayout : public testing::TestWithParam<Path> {};

TEST_P(TextLayout, WindowsOnManyThreadsLayOutTextAtOnce)
{
    constexpr int Changes = 400;
    const Path& path = GetParam();
    InParallel([&](int) {
        AttachThreadToMorvane(1);
        const Opened window{Window("T", Pixels, At(20, 20, 360, 120), path.control())};
        const HWND control = HwndOf(window, 1);
        ASSERT_NE(control, nullptr);
        for (int change = 0; change < Changes; ++change)
            path.change(control, change);
    });
}

INSTANTIATE_TEST_SUITE_P(Paths, TextLayout, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path>& info) { return std::string{info.param.name}; });

} // namespace
