#include "foundation/system/system_settings.h"
#include "support/child_process.h"
#include "support/description/probe_control.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/close_down.h>
#include <morvane/help.h>
#include <morvane/program_services.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace decl;

struct ShownHelp {
    int command;
    std::string file, key;
    bool operator==(const ShownHelp&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownHelp& shown)
{
    return out << shown.command << " " << shown.file << " [" << shown.key << "]";
}

// An engine that the program installs, for the extensions that it is given.
class RecordingEngine : public HelpEngine {
public:
    explicit RecordingEngine(std::vector<std::string> extensions) : extensions{std::move(extensions)} {}

    int MOR_CDECL Accepts(const char* extension) override
    {
        return std::ranges::any_of(extensions, [&](const std::string& accepted) {
            return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, accepted.c_str(), -1, extension, -1) == CSTR_EQUAL;
        });
    }

    int MOR_CDECL Show(int command, HWND window, const char* file, const char* key) override
    {
        shown.push_back({command, file ? file : "", key ? key : "<null>"});
        windows.push_back(window);
        return 1;
    }

    std::vector<std::string> extensions;
    std::vector<ShownHelp> shown;
    std::vector<HWND> windows;
};

void InstallEngine(HelpEngine* engine, int slot)
{
    Set(SystemTarget, Prop::HelpEngine, reinterpret_cast<long>(engine), slot);
}

void ClearEngines()
{
    for (int slot = 0; slot < 16; ++slot)
        InstallEngine(nullptr, slot);
}

std::string HelpFile()
{
    char file[MAX_PATH] = "?";
    WslHelp$GetHelpFile(sizeof file, file);
    return file;
}

class Help : public testing::Test {
protected:
    Help()
    {
        ClearEngines();
        InstallEngine(&engine, 0);
    }
    ~Help() override
    {
        ClearEngines();
        WslHelp$SetHelpFile(nullptr);
    }

    // F1 in a window whose only field has the help text. Answers what the engine showed while the window was open.
    std::vector<ShownHelp> PressF1(const std::string& fieldHelp, const std::string& windowHelp = "")
    {
        return PressF1With(engine, fieldHelp, windowHelp);
    }

    static std::vector<ShownHelp> PressF1With(RecordingEngine& engine, const std::string& fieldHelp,
                                              const std::string& windowHelp = "")
    {
        engine.shown.clear();
        const Opened window{Window("Help", Pixels, At(10, 10, 200, 100), Hlp(windowHelp),
                                   Probe(Feq(1), At(10, 10, 80, 20), Hlp(fieldHelp)))};
        Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_F1); },
              Until([&] { return !engine.shown.empty(); })});
        return engine.shown;
    }

    RecordingEngine engine{{"HLP", "chm"}};
};

TEST_F(Help, F1ShowsTheHelpOfTheFocusedFieldWithTheEngineOfItsFile)
{
    WslHelp$SetHelpFile("C:\\DOCS\\APP.HLP");
    EXPECT_EQ(HelpFile(), "C:\\DOCS\\APP.HLP");
    const struct {
        std::string fieldHelp, windowHelp;
        ShownHelp shown;
    } cases[] = {
        {"~orders", "", {HelpCommand::Key, "C:\\DOCS\\APP.HLP", "~orders"}},
        {"Customers", "", {HelpCommand::Key, "C:\\DOCS\\APP.HLP", "Customers"}},
        {"", "~window", {HelpCommand::Key, "C:\\DOCS\\APP.HLP", "~window"}},
        {"", "", {HelpCommand::Contents, "C:\\DOCS\\APP.HLP", "<null>"}},
        {"X.CHM@@~intro", "", {HelpCommand::Key, "X.CHM", "~intro"}},
        {"OTHER.HLP@@", "", {HelpCommand::Contents, "OTHER.HLP", "<null>"}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(PressF1(row.fieldHelp, row.windowHelp), std::vector{row.shown}) << row.fieldHelp;
}

TEST_F(Help, WithoutAnEngineNothingIsShown)
{
    WslHelp$SetHelpFile("C:\\DOCS\\APP.TXT");
    engine.shown.clear();
    const Opened window{Window("Help", Pixels, At(10, 10, 200, 100), Probe(Feq(1), At(10, 10, 80, 20), Hlp("x")))};
    bool keyArrived = false;
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_F1); }, [] { user::Press(VK_F2); },
          Until([&] { return GetAsyncKeyState(VK_F2) == 0 && (keyArrived = true); })});
    EXPECT_TRUE(keyArrived);
    EXPECT_TRUE(engine.shown.empty());
    WslHelp$SetHelpFile("");
    EXPECT_EQ(HelpFile(), "");
}

TEST_F(Help, AnEngineInALaterSlotServesWhatTheFirstDoesNotAccept)
{
    RecordingEngine chm{{"CHM"}};
    engine.extensions = {"HLP"};
    InstallEngine(&chm, 5);
    EXPECT_EQ(GetNumber(SystemTarget, Prop::HelpEngine, 5), reinterpret_cast<long>(&chm));
    WslHelp$SetHelpFile("C:\\DOCS\\APP.CHM");
    EXPECT_EQ(PressF1With(chm, "key"), (std::vector<ShownHelp>{{HelpCommand::Key, "C:\\DOCS\\APP.CHM", "key"}}));
    EXPECT_TRUE(engine.shown.empty());
    // Closing the window closed the help that it had shown.
    EXPECT_EQ(chm.shown.back(), (ShownHelp{HelpCommand::Close, "C:\\DOCS\\APP.CHM", "<null>"}));
}

TEST_F(Help, GlobalHelpBelongsToTheApplicationFrame)
{
    WslHelp$SetHelpFile("C:\\DOCS\\APP.HLP");
    const HWND frame = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const HWND savedFrame = std::exchange(systemSettings.frameWindow, frame);
    Set(SystemTarget, Prop::GlobalHelp, 1);
    engine.windows.clear();
    const std::vector<ShownHelp> shown = PressF1("key");
    EXPECT_EQ(shown, (std::vector<ShownHelp>{{HelpCommand::Key, "C:\\DOCS\\APP.HLP", "key"}}));
    ASSERT_FALSE(engine.windows.empty());
    EXPECT_EQ(engine.windows.front(), frame);
    // Closing the window left the help open.
    EXPECT_EQ(engine.shown, shown);
    Set(SystemTarget, Prop::GlobalHelp, 0);
    systemSettings.frameWindow = savedFrame;
    DestroyWindow(frame);
}

// Help that belongs to the application outlives the window that asked for it, but not the program.
TEST_F(Help, TheCloseDownClosesTheHelpThatIsStillOpen)
{
    const auto program = [&] {
        WslHelp$SetHelpFile("C:\\DOCS\\APP.HLP");
        systemSettings.frameWindow =
            CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        Set(SystemTarget, Prop::GlobalHelp, 1);
        RecordingEngine other{{"CHM"}};
        InstallEngine(&other, 1);
        {
            const Opened window{Window("Help")};
            Push("X.CHM@@~intro", "");
            Mor$HELP(false);
        }
        PressF1("key");
        const auto closed = [&] {
            std::string trace;
            for (const RecordingEngine* shower : {&engine, &other}) {
                for (size_t index = 0; index < shower->shown.size(); ++index) {
                    if (shower->shown[index].command == HelpCommand::Close)
                        trace += shower->shown[index].file + (shower->windows[index] == systemSettings.frameWindow
                                                                  ? " for the frame;"
                                                                  : " for another window;");
                }
            }
            return trace;
        };
        Trace("open: " + closed() + " ");
        Wsl$CloseDown();
        Trace("closed down: " + closed());
        ExitProcess(0);
    };
    EXPECT_CHILD(program(), 0, "open:  closed down: C:\\DOCS\\APP.HLP for the frame;X.CHM for the frame;");
}

TEST_F(Help, AStartedThreadInheritsTheHelpFile)
{
    WslHelp$SetHelpFile("C:\\DOCS\\APP.HLP");
    static std::string inherited;
    Mor$RESUME(Mor$START([] { inherited = HelpFile(); }, 0));
    EXPECT_TRUE(Eventually([] { return !inherited.empty(); }));
    EXPECT_EQ(inherited, "C:\\DOCS\\APP.HLP");
    char small[5] = "????";
    WslHelp$GetHelpFile(sizeof small, small);
    EXPECT_STREQ(small, "C:\\D");
}

} // namespace
