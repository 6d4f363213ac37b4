#include "dialog_driver.h"

#include "foundation/system/system_settings.h"
#include "support/values.h"

#include <morvane/common_dialogs.h>
#include <morvane/ufo_strings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;
constexpr int kShownDirectory = 100;

// A fixed-length STRING variable of the program.
class StringVariable {
public:
    explicit StringVariable(std::string_view initial = "") { Set(initial); }

    void Set(std::string_view value)
    {
        std::fill(std::begin(text), std::end(text), ' ');
        value.copy(text, sizeof text);
    }
    std::string Value() const
    {
        const std::string value{text, sizeof text};
        return value.substr(0, value.find_last_not_of(' ') + 1);
    }
    Ufo* operator&() { return &ufo; }

private:
    char text[300];
    StringUfo ufo{text, sizeof text, 0};
};

void TypeFileName(HWND dialog, const std::string& name)
{
    const HWND combo = GetDlgItem(dialog, kFileNameCombo);
    SetWindowTextA(combo ? combo : GetDlgItem(dialog, kFileNameEdit), name.c_str());
}

class FileDialogs : public testing::Test {
protected:
    FileDialogs()
    {
        fs::create_directories(folder / "inner");
        std::ofstream{folder / "a.txt"} << "a";
        std::ofstream{folder / "b.txt"} << "b";
        GetCurrentDirectoryA(sizeof startDirectory, startDirectory);
    }
    ~FileDialogs() override
    {
        EXPECT_TRUE(mark.Reached());
        SetCurrentDirectoryA(startDirectory);
        fs::remove_all(folder);
    }

    // Shows the dialog with the title and filter, types the name unless it is empty, and presses the button.
    int Show(unsigned flags, const std::string& typed, int button, int* index = nullptr, std::string filter = "")
    {
        Push(filter, "Pick one");
        return DriveDialog([&] { return Mor$FILEDIALOGA(&file, flags, index); },
                           [&](HWND dialog) {
                               caption = TextOf(dialog, 0);
                               if (!typed.empty())
                                   TypeFileName(dialog, typed);
                               Press(dialog, button);
                           });
    }

    const fs::path folder = fs::temp_directory_path() / ("MorFiles" + std::to_string(GetCurrentProcessId()));
    const std::string inFolder = folder.string() + "\\";
    char startDirectory[MAX_PATH] = "";
    StringVariable file;
    std::string caption;
    StackMark mark;
};

TEST_F(FileDialogs, OpenStoresTheChosenFileOnlyOnOk)
{
    file.Set(inFolder);
    int index = 2;
    EXPECT_EQ(Show(FileDialogFlag::Explorer, "a.txt", IDCANCEL, &index, "Text|*.txt|All|*.*"), 0);
    EXPECT_EQ(file.Value(), inFolder);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(caption, "Pick one");

    EXPECT_NE(Show(FileDialogFlag::Explorer, "a.txt", IDOK, &index, "Text|*.txt|All|*.*"), 0);
    EXPECT_TRUE(fs::equivalent(file.Value(), folder / "a.txt")) << file.Value();
    EXPECT_EQ(index, 2);
}

TEST_F(FileDialogs, SaveTakesTheExtensionOfTheChosenPattern)
{
    file.Set(inFolder);
    int index = 1;
    const unsigned flags = FileDialogFlag::Save | FileDialogFlag::Explorer | FileDialogFlag::DefaultExtension;
    EXPECT_NE(Show(flags, "new", IDOK, &index, "Text|*.txt|All|*.*"), 0);
    EXPECT_EQ(fs::path(file.Value()).filename(), "new.txt");
    EXPECT_TRUE(fs::equivalent(fs::path(file.Value()).parent_path(), folder));
}

TEST_F(FileDialogs, SeveralFilesComeAsTheDirectoryAndTheNames)
{
    file.Set(inFolder);
    EXPECT_NE(Show(FileDialogFlag::Explorer | FileDialogFlag::MultiSelect, "\"a.txt\" \"b.txt\"", IDOK), 0);
    const std::string chosen = file.Value();
    const size_t bar = chosen.find('|');
    ASSERT_NE(bar, std::string::npos) << chosen;
    EXPECT_TRUE(fs::equivalent(chosen.substr(0, bar), folder)) << chosen;
    EXPECT_EQ(chosen.substr(bar), "|a.txt|b.txt");
}

TEST_F(FileDialogs, TheClassicDirectoryChoiceGivesADirectoryWithItsBackslash)
{
    file.Set(folder.string());
    std::string shown;
    Push("", "Pick one");
    const int chosen = DriveDialog([&] { return Mor$FILEDIALOGA(&file, FileDialogFlag::Directory, nullptr); },
                                   [&](HWND dialog) {
                                       caption = TextOf(dialog, 0);
                                       shown = TextOf(dialog, kShownDirectory);
                                       SaveScreenshot(dialog, "choose_directory");
                                       EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kFileNameEdit)));
                                       Press(dialog, IDOK);
                                   });
    EXPECT_NE(chosen, 0);
    EXPECT_EQ(caption, "Pick one");
    const std::string result = file.Value();
    ASSERT_TRUE(result.ends_with('\\')) << result;
    EXPECT_TRUE(fs::equivalent(result.substr(0, result.size() - 1), folder)) << result;
    EXPECT_TRUE(fs::equivalent(shown, folder)) << shown;
    EXPECT_TRUE(std::ranges::none_of(shown, [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
        << shown;
}

TEST_F(FileDialogs, TheFolderBrowserStartsInTheNamedFolderAndKeepsTheThreadLockBalanced)
{
    static int locks = 0;
    systemSettings.SetHook(Hook::LockThread, reinterpret_cast<void*>(+[] { ++locks; }));
    systemSettings.SetHook(Hook::UnlockThread, reinterpret_cast<void*>(+[] { --locks; }));
    const std::string inner = (folder / "inner").string();
    for (const int button : {IDCANCEL, IDOK}) {
        file.Set(inner);
        locks = 0;
        const unsigned flags = FileDialogFlag::Explorer | FileDialogFlag::Directory | FileDialogFlag::KeepDirectory;
        const int chosen = Show(flags, "", button);
        EXPECT_EQ(locks, 0) << button;
        EXPECT_EQ(chosen != 0, button == IDOK);
        EXPECT_TRUE(fs::equivalent(file.Value(), inner)) << file.Value();
    }
    systemSettings.SetHook(Hook::LockThread, nullptr);
    systemSettings.SetHook(Hook::UnlockThread, nullptr);
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    EXPECT_STREQ(current, startDirectory);
}

TEST_F(FileDialogs, AProgramsProcedureTakesEveryCall)
{
    static Ufo* seenFile = nullptr;
    static int* seenIndex = reinterpret_cast<int*>(1);
    systemSettings.SetHook(Hook::FileDialogA, reinterpret_cast<void*>(+[](Ufo* variable, int* index) {
                               seenFile = variable;
                               seenIndex = index;
                               return 7;
                           }));
    EXPECT_EQ(Mor$FILEDIALOG(&file, 0), 7);
    EXPECT_EQ(seenFile, &file);
    EXPECT_EQ(seenIndex, nullptr);
    systemSettings.SetHook(Hook::FileDialogA, nullptr);
    systemSettings.SetHook(Hook::FileDialog,
                           reinterpret_cast<void*>(+[](Ufo*, unsigned flags) { return static_cast<int>(flags) + 1; }));
    EXPECT_EQ(Mor$FILEDIALOG(&file, 4), 5);
    systemSettings.SetHook(Hook::FileDialog, nullptr);
}

} // namespace
