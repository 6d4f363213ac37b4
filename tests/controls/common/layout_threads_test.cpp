// The system lays out text through caches that its threads share, made, filled and freed without a guard of their own.
// Windows of the library on eight threads change what they show over and over, each row in a way that lays out
// text: in a font that no record of the library's holds, and in scripts that the window's font lacks, so that the
// system makes a fallback font for them inside each layout.
#include "support/canvas.h"
#include "support/in_parallel.h"
#include "support/pictures/picture_files.h"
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

// A picture of text in every script, in the handed font's description: playing it lays the text out as the system
// draws it, in a font that the player makes from the description.
void DrawTextPicture(HDC dc)
{
    const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    const HGDIOBJ old = SelectObject(dc, font);
    for (int line = 0; line < static_cast<int>(std::size(scripts)); ++line)
        TextOutW(dc, 2, 2 + 16 * line, scripts[line].c_str(), static_cast<int>(scripts[line].size()));
    SelectObject(dc, old);
    DeleteObject(font);
}

constexpr int PictureWidth = 300, PictureHeight = 60;

std::string TextWmfFile()
{
    const HDC dc = CreateMetaFileA(nullptr);
    DrawTextPicture(dc);
    const HMETAFILE metafile = CloseMetaFile(dc);
    std::string records(GetMetaFileBitsEx(metafile, 0, nullptr), '\0');
    GetMetaFileBitsEx(metafile, records.size(), records.data());
    DeleteMetaFile(metafile);
    // The placeable header that a picture file of this kind begins with: its key, its bounds and units per inch.
    std::string header(22, '\0');
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, 0x9AC6CDD7, 4);
    put(10, PictureWidth, 2);
    put(12, PictureHeight, 2);
    put(14, 96, 2);
    return header + records;
}

std::string TextEmfFile()
{
    const HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    DrawTextPicture(dc);
    const HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::string file(GetEnhMetaFileBits(metafile, 0, nullptr), '\0');
    GetEnhMetaFileBits(metafile, file.size(), reinterpret_cast<BYTE*>(file.data()));
    DeleteEnhMetaFile(metafile);
    return file;
}

const std::string& TextPicture(bool enhanced)
{
    static const PictureFile wmf{"layout_text.wmf", TextWmfFile()}, emf{"layout_text.emf", TextEmfFile()};
    return (enhanced ? emf : wmf).name();
}

// The IMAGE control plays its picture as the window is drawn, here into a surface of the thread's own.
void DrawWindow(HWND control, int change)
{
    const Canvas canvas{360, 120};
    SendMessageW(GetParent(control), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    if (change == 0) {
        ASSERT_NE(canvas.Letters().find('K'), std::string::npos) << canvas.Letters();
    }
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
    {"PlayedWmf", [] { return Image(TextPicture(false), Feq(1), At(10, 10, PictureWidth, PictureHeight)); },
     DrawWindow},
    {"PlayedEmf", [] { return Image(TextPicture(true), Feq(1), At(10, 10, PictureWidth, PictureHeight)); }, DrawWindow},
    // What tool tips, list boxes, buttons and the controls that draw their own text reach through the system's
    // DrawText: measuring each line, and drawing it.
    {"MeasuredByDrawText", [] { return Entry("@s40", Feq(1), At(10, 10, 300, 22)); },
     [](HWND control, int change) {
         const std::wstring& text = scripts[change % std::size(scripts)];
         const HDC dc = GetDC(control);
         SelectObject(dc, HandedFont());
         RECT area{0, 0, 120, 22};
         DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_CALCRECT | DT_WORDBREAK);
         ASSERT_GT(area.bottom, 0);
         ReleaseDC(control, dc);
     }},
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
