#include "support/import_diversion.h"
#include "support/description/probe_control.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/field.h>
#include <morvane/help.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace decl;

// The library's calls of WinHelpA, which a patch of its import table diverts here: Windows' help viewer is no part of
// every system.
std::vector<std::string> winHelpCalls;

BOOL WINAPI RecordWinHelp(HWND, const char* file, UINT command, ULONG_PTR data)
{
    std::string call = std::to_string(command) + " " + (file ? file : "<null>");
    if ((command == 0x102 || command == 0x105 || command == 0x101) && data)
        call += std::string{" "} + reinterpret_cast<const char*>(data);
    winHelpCalls.push_back(call);
    return TRUE;
}

std::string TakeHtmlHelpCalls()
{
    const HMODULE standIn = GetModuleHandleA("HHCTRL.OCX");
    const auto take =
        standIn ? reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(standIn, "TakeRecorded")))
                : nullptr;
    return take ? take() : "";
}

class BuiltInEngines : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(DivertImport(GetModuleHandleA("MorRUN.dll"), "user32.dll", "WinHelpA",
                                 reinterpret_cast<void*>(RecordWinHelp)));
        // Windows finds the stand-in beside the program first; Wine must be told to prefer it to its own.
        HKEY overrides = nullptr;
        RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", &overrides);
        RegSetValueExA(overrides, "hhctrl.ocx", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
        RegCloseKey(overrides);
    }

    static void TearDownTestSuite()
    {
        HKEY overrides = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, KEY_SET_VALUE, &overrides) == 0) {
            RegDeleteValueA(overrides, "hhctrl.ocx");
            RegCloseKey(overrides);
        }
    }

    ~BuiltInEngines() override
    {
        for (int slot = 0; slot < 16; ++slot)
            Set(SystemTarget, Prop::HelpEngine, 0, slot);
        WslHelp$SetHelpFile(nullptr);
    }

    template <typename Calls>
    void PressF1(const std::string& fieldHelp, Calls calls)
    {
        const Opened window{
            Window("Help", Pixels, At(10, 10, 200, 100), Probe(Feq(1), At(10, 10, 80, 20), Hlp(fieldHelp)))};
        Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_F1); },
              Until([calls]() mutable { return !calls().empty(); })});
    }
};

TEST_F(BuiltInEngines, WinHelpJumpsToATopicByItsIdentifier)
{
    const struct {
        std::string file, fieldHelp;
        std::vector<std::string> calls;
    } cases[] = {
        {"C:\\DOCS\\APP.HLP",
         "~orders",
         {"9 C:\\DOCS\\APP.HLP", "258 C:\\DOCS\\APP.HLP JI(\"APP.HLP\",\"orders\")", "2 C:\\DOCS\\APP.HLP"}},
        {"C:\\DOCS\\APP.HLP",
         "Customers",
         {"9 C:\\DOCS\\APP.HLP", "261 C:\\DOCS\\APP.HLP Customers", "2 C:\\DOCS\\APP.HLP"}},
        {"C:\\DOCS\\APP.HLP", "", {"9 C:\\DOCS\\APP.HLP", "11 C:\\DOCS\\APP.HLP", "2 C:\\DOCS\\APP.HLP"}},
        {"", "D:OTHER.hlp@@~top", {"9 D:OTHER.hlp", "258 D:OTHER.hlp JI(\"OTHER.hlp\",\"top\")"}},
        // A quote or a backslash in the topic stays inside the macro's string.
        {"C:\\DOCS\\APP.HLP",
         "~a\"),ExecProgram(\"calc\",0),JI(\"x",
         {"9 C:\\DOCS\\APP.HLP",
          "258 C:\\DOCS\\APP.HLP JI(\"APP.HLP\",\"a\\\"),ExecProgram(\\\"calc\\\",0),JI(\\\"x\")",
          "2 C:\\DOCS\\APP.HLP"}},
        {"C:\\DOCS\\APP.HLP",
         "~part\\one",
         {"9 C:\\DOCS\\APP.HLP", "258 C:\\DOCS\\APP.HLP JI(\"APP.HLP\",\"part\\\\one\")", "2 C:\\DOCS\\APP.HLP"}},
    };
    for (const auto& row : cases) {
        WslHelp$SetHelpFile(row.file.c_str());
        winHelpCalls.clear();
        PressF1(row.fieldHelp, [] { return winHelpCalls; });
        EXPECT_EQ(winHelpCalls, row.calls) << row.fieldHelp;
    }
}

TEST_F(BuiltInEngines, HtmlHelpShowsTopicsIndexAndContentsOverTheDesktop)
{
    const struct {
        std::string fieldHelp, calls;
    } cases[] = {
        {"~intro.htm", "0 C:\\DOCS\\APP.CHM::/intro.htm desktop;"},
        {"Orders", "2 C:\\DOCS\\APP.CHM desktop [Orders];"},
        {"", "1 C:\\DOCS\\APP.CHM desktop;"},
        {"OTHER.CHM@@~x.htm", "0 OTHER.CHM::/x.htm desktop;"},
    };
    WslHelp$SetHelpFile("C:\\DOCS\\APP.CHM");
    for (const auto& row : cases) {
        std::string calls;
        PressF1(row.fieldHelp, [&] { return calls += TakeHtmlHelpCalls(); });
        // Closing the window closed every help window.
        calls += TakeHtmlHelpCalls();
        EXPECT_EQ(calls, row.calls + "18 <null> none;") << row.fieldHelp;
    }
}

TEST_F(BuiltInEngines, TheSearchButtonOpensTheFullTextSearch)
{
    WslHelp$SetHelpFile("C:\\DOCS\\APP.CHM");
    const Opened window{
        Window("Help", Pixels, At(10, 10, 200, 100),
               Button("Search", Feq(2), At(10, 10, 80, 20), Std(static_cast<int>(StdAction::HelpSearch))))};
    std::string calls;
    Play({[&] { user::Click(user::CentreOf(HwndOf(window, 2))); },
          Until([&] { return !(calls += TakeHtmlHelpCalls()).empty(); })});
    EXPECT_EQ(calls, "3 C:\\DOCS\\APP.CHM desktop {32  -1 0000};");
}

} // namespace
