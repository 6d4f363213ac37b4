// The system lays out text through caches that its threads share, made, filled and freed without a guard of their own.
// Windows of the library on eight threads change what they show over and over, each row in a way that lays out
// text: in a font that no record of the library's holds, and in scripts that the window's font lacks, so that the
// system makes a fallback font for them inside each layout.
#include "foundation/support/owned.h"
#include "support/import_diversion.h"
#include "support/in_parallel.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>
#include <morvane/threads.h>

#include <richedit.h>
#include <tlhelp32.h>
#include <usp10.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace decl;

// Latin, Hebrew, Thai, Chinese and Arabic: the window's font has glyphs for the first alone. The edits of the library
// keep their text in the program's code page, Latin here, so they show Latin text from their USE variables, in a font
// given by its handle: a font record's own font would hide the fault, since the record keeps a layout of it alive.
// The rich edit shows every script from its USE variable, written as the escapes of its text format; the drawing
// takes them as they are.
const char* const latin[] = {"Order 1204, Smith & Co.", "12.50", "2026-12-30"};
const char* const rtfScripts[] = {
    "Order 1204, Smith & Co.",
    "\\u1513?\\u1500?\\u1493?\\u1501? 12.50 \\u3626?\\u3623?\\u3633?\\u3626?\\u3604?\\u3637?",
    "\\u20320?\\u22909? \\u1587?\\u1604?\\u1575?\\u1605? 2026-12-30",
};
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

// A font that the test makes, which no record of the library's holds.
HFONT HandedFont()
{
    static const HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    return font;
}

// Each thread's USE variable, which the control shows.
using UseText = char[1024];

// The program gives the control a font by its handle, once, then changes the USE variable and shows it.
void ShowInHandedFont(HWND control, UseText& use, int change)
{
    if (change == 0)
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(HandedFont()), FALSE);
    lstrcpyA(use, latin[change % std::size(latin)]);
    Mor$DISPLAY(1, 1);
    char shown[64]{};
    GetWindowTextA(EditOf(control), shown, sizeof shown);
    ASSERT_STREQ(shown, use);
}

// A rich text in every script, of a size of the change's, so that fonts come and go.
void ShowRichText(HWND control, UseText& use, int change)
{
    wsprintfA(use, "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0\\fs%d %s}", 16 + 2 * (change % 3),
              rtfScripts[change % std::size(rtfScripts)]);
    Mor$DISPLAY(1, 1);
    GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
    ASSERT_GT(SendMessageW(control, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0), 10);
}

// The system's DrawText, as tool tips, buttons and list boxes reach it, right to left in scripts that the font lacks,
// on the control's surface.
void DrawRightToLeft(HWND control, UseText&, int change)
{
    const std::wstring& text = scripts[1 + change % 2];
    const HDC dc = GetDC(control);
    SelectObject(dc, HandedFont());
    RECT area{0, 0, 300, 22};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, DT_RTLREADING | DT_SINGLELINE);
    ReleaseDC(control, dc);
}

struct Path {
    const char* name;
    std::function<Node(const Variable& use)> control;
    std::function<void(HWND control, UseText& use, int change)> change;
};

const Path paths[] = {
    {"Entry", [](const Variable& use) { return Entry("@s40", Feq(1), At(10, 10, 300, 22), Use(use)); },
     ShowInHandedFont},
    {"Text", [](const Variable& use) { return Text(Feq(1), At(10, 10, 300, 60), Use(use)); }, ShowInHandedFont},
    {"Spin", [](const Variable& use) { return Spin("@s40", Feq(1), At(10, 10, 300, 22), Range(0, 99), Use(use)); },
     ShowInHandedFont},
    {"Combo",
     [](const Variable& use) {
         return Combo("@s40", Feq(1), At(10, 10, 300, 22), Drop(4), FromText("a|b|c"), Use(use));
     },
     ShowInHandedFont},
    {"RichText", [](const Variable& use) { return RichText(Feq(1), At(10, 10, 300, 60), Use(use)); }, ShowRichText},
    {"DrawnRightToLeft", [](const Variable& use) { return Entry("@s40", Feq(1), At(10, 10, 300, 22), Use(use)); },
     DrawRightToLeft},
};

class TextLayout : public testing::TestWithParam<Path> {};

TEST_P(TextLayout, WindowsOnManyThreadsLayOutTextAtOnce)
{
    constexpr int Changes = 1000;
    const Path& path = GetParam();
    InParallel([&](int) {
        AttachThreadToMorvane(1);
        UseText use{};
        const Opened window{Window("T", Pixels, At(20, 20, 360, 120), path.control(use))};
        const HWND control = HwndOf(window, 1);
        ASSERT_NE(control, nullptr);
        for (int change = 0; change < Changes; ++change)
            path.change(control, use, change);
    });
}

INSTANTIATE_TEST_SUITE_P(Paths, TextLayout, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<Path>& info) { return std::string{info.param.name}; });

// Every loaded module of that name: a program with visual styles has two of the common controls.
std::vector<HMODULE> LoadedModules(const char* name)
{
    std::vector<HMODULE> found;
    const Owned<HANDLE> snapshot{CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0)};
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot.get(), &entry); more; more = Module32Next(snapshot.get(), &entry))
        if (!lstrcmpiA(entry.szModule, name))
            found.push_back(entry.hModule);
    return found;
}

// Whether each loaded module of that name calls the library for the functions: its imports go through the lock.
void ExpectDiverted(const char* name, std::initializer_list<const char*> functions)
{
    const std::vector<HMODULE> modules = LoadedModules(name);
    ASSERT_FALSE(modules.empty()) << name;
    for (const HMODULE module : modules)
        for (const char* function : functions) {
            HMODULE callee = nullptr;
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<const char*>(ImportedFunction(module, function)), &callee);
            EXPECT_EQ(callee, GetModuleHandleA("MorRUN.dll")) << name << " at " << module << ": " << function;
        }
}

// The paths that no row above can show: the library plays its pictures one at a time under a lock of its own, and on
// this system measuring text takes no shared cache, so only the diverting itself tells them apart.
TEST(TextLayoutLock, TakesTheLayoutOfTheLibraryTheSystemsControlsAndTheRichEditOnceLoaded)
{
    ExpectDiverted("MorRUN.dll", {"ExtTextOutA", "TextOutA", "GetTextExtentPoint32A", "PlayEnhMetaFile", "PlayMetaFile",
                                  "PlayMetaFileRecord"});
    ExpectDiverted("user32.dll", {"ScriptStringAnalyse", "ExtTextOutW", "GetTextExtentExPointW"});
    ExpectDiverted("comctl32.dll", {"ScriptStringAnalyse", "ExtTextOutW"});
    AttachThreadToMorvane(1);
    const Opened window{Window("T", Pixels, At(20, 20, 360, 120), RichText(Feq(1), At(10, 10, 300, 60)))};
    ASSERT_NE(HwndOf(window, 1), nullptr);
    ExpectDiverted("riched20.dll", {"ScriptShape", "ExtTextOutW"});
}

// A device context that the system has disabled fails every call: a cache device context given back, or one that the
// system took back from a window that another thread destroyed while it was being handed out. The system's analysis
// of text in it answers success with none of its pieces laid out, and measuring that analysis then reads the measures
// of a font it never had. The edit makes its analysis in whatever device context it is given, so no analysis in one
// that cannot be read may be made; one in a sound device context measures as before.
TEST(TextLayoutLock, RefusesToAnalyseTextInADeviceContextThatCannotBeRead)
{
    const auto analyse = ImportedFunction<decltype(&ScriptStringAnalyse)>("user32.dll", "ScriptStringAnalyse");
    const auto size = ImportedFunction<decltype(&ScriptString_pSize)>("user32.dll", "ScriptString_pSize");
    const auto release = ImportedFunction<decltype(&ScriptStringFree)>("user32.dll", "ScriptStringFree");
    AttachThreadToMorvane(1);
    UseText use{};
    const Opened window{Window("T", Pixels, At(20, 20, 360, 120), paths[0].control(use))};
    const HWND edit = EditOf(HwndOf(window, 1));
    const std::wstring text = L"Order 1204";
    const auto analysisIn = [&](HDC dc, SCRIPT_STRING_ANALYSIS& analysis) {
        return analyse(dc, text.c_str(), static_cast<int>(text.size()), static_cast<int>(text.size()) * 3 / 2 + 16, -1,
                       SSA_LINK | SSA_FALLBACK | SSA_GLYPHS, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &analysis);
    };

    const HDC givenBack = GetDC(edit);
    ReleaseDC(edit, givenBack);
    SCRIPT_STRING_ANALYSIS refused = nullptr;
    EXPECT_EQ(analysisIn(givenBack, refused), E_INVALIDARG);
    ASSERT_EQ(refused, nullptr) << "measured at " << size(refused);

    const HDC dc = GetDC(edit);
    const HGDIOBJ previous = SelectObject(dc, HandedFont());
    SCRIPT_STRING_ANALYSIS made = nullptr;
    SIZE expected{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &expected);
    ASSERT_EQ(analysisIn(dc, made), S_OK);
    EXPECT_EQ(size(made)->cx, expected.cx);
    release(&made);
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
}

// The locked analysis tells a device context that was disabled and handed out again while the system laid the text
// out by the window it is tied to, read before and after. That rests on the system tying a cache device context taken
// back from a destroyed window to no window, and one handed out again to the window it was handed out for, readable
// again: the very device context that a look at its font alone takes for sound.
TEST(TextLayoutLock, ACacheDeviceContextTakenBackFromADestroyedWindowLeavesIt)
{
    const auto plain = [] {
        return CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 40, 20, nullptr, nullptr, nullptr, nullptr);
    };
    const HWND destroyed = plain();
    const HWND other = plain();
    ASSERT_TRUE(destroyed && other);
    const HDC dc = GetDC(destroyed);
    ASSERT_EQ(WindowFromDC(dc), destroyed);
    DestroyWindow(destroyed);
    TEXTMETRICW metrics;
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    EXPECT_FALSE(GetTextMetricsW(dc, &metrics));

    // The system hands its free cache device contexts out again before it makes new ones, a bounded number in all.
    std::vector<HDC> held;
    for (HDC next = nullptr; next != dc && held.size() < 256;)
        held.push_back(next = GetDC(other));
    ASSERT_EQ(held.back(), dc);
    EXPECT_EQ(WindowFromDC(dc), other);
    EXPECT_TRUE(GetTextMetricsW(dc, &metrics));
    for (const HDC out : held)
        ReleaseDC(other, out);
    DestroyWindow(other);
}

} // namespace
