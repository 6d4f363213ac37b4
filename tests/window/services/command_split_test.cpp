/*
 * Checks how a command line is split into program and arguments, how a program name gets its
 * extension and how a path is tested for existence. The fixture makes a real directory with blanks
 * in its name for each test and removes it afterwards, since the split of an unquoted command
 * depends on which directories exist.
 */
#include "window/services/programs/command_split.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Directories with blanks in their names, which a command may pass without quotes.
class CommandSplit : public testing::Test {
protected:
    CommandSplit() { std::filesystem::create_directories(base + "\\Sub Dir"); }
    ~CommandSplit() override { std::filesystem::remove_all(base); }

    // The process id keeps runs at the same time apart. The name itself has blanks, so an unquoted
    // path under it tests the search too.
    const std::string base =
        (std::filesystem::temp_directory_path() / ("Mor Split " + std::to_string(GetCurrentProcessId()))).string();
};

TEST_F(CommandSplit, FindsTheProgramAndItsArguments)
{
    // A blank belongs to the path when the directory it leads to exists: "Sub Dir" stays whole,
    // while "Missing Dir" is cut to "Missing" with "Dir\x.exe a" as arguments. In the file name
    // the first blank ends the program, so "my tool.exe" gives "my".
    const struct {
        std::string command;
        DWORD error;
        std::string program, arguments;
    } cases[] = {
        {"notepad", 0, "notepad", ""},
        {"  notepad   readme.txt  ", 0, "notepad", "readme.txt"},
        {"C:\\x.exe", 0, "C:\\x.exe", ""},
        {base + "\\Sub Dir\\tool.exe /x", 0, base + "\\Sub Dir\\tool.exe", "/x"},
        {base + "\\Sub Dir\\my tool.exe /x", 0, base + "\\Sub Dir\\my", "tool.exe /x"},
        {base + "\\Missing Dir\\x.exe a", 0, base + "\\Missing", "Dir\\x.exe a"},
        {"\"C:\\No Such\\x.exe\" a b ", 0, "C:\\No Such\\x.exe", "a b"},
        {"\"C:\\No Such\\x.exe\"", 0, "C:\\No Such\\x.exe", ""},
        {"C:\\\"No Such\"\\x.exe", ERROR_PATH_NOT_FOUND, "", ""},
        {"\\\\server\\share\\x.exe a", 0, "\\\\server\\share\\x.exe", "a"},
        {"C:\\NoSuchDir\\x.exe", ERROR_PATH_NOT_FOUND, "", ""},
        {"\"C:\\No Such\\x.exe a", ERROR_INVALID_NAME, "", ""},
        {"\\\\server", ERROR_INVALID_NAME, "", ""},
        {"\\\\\\server\\share\\x.exe", ERROR_INVALID_NAME, "", ""},
    };
    for (const auto& row : cases) {
        SplitCommand split;
        EXPECT_EQ(SplitCommandLine(row.command, split), row.error) << row.command;
        if (row.error == 0) {
            EXPECT_EQ(split.program, row.program) << row.command;
            EXPECT_EQ(split.arguments, row.arguments) << row.command;
        }
    }
}

TEST_F(CommandSplit, AProgramWithoutExtensionIsAnExecutable)
{
    // A dot in a directory is no extension: "C:\dir.x\prog" still gets ".exe".
    const struct {
        std::string name;
        bool executable;
        std::string made;
    } cases[] = {
        {"notepad", true, "notepad.exe"},    {"TOOL.EXE", true, "TOOL.EXE"},
        {"readme.txt", false, "readme.txt"}, {"C:\\dir.x\\prog", true, "C:\\dir.x\\prog.exe"},
        {"A:prog", true, "A:prog.exe"},
    };
    for (const auto& row : cases) {
        // The function changes its argument, so it works on a copy of the row's name.
        std::string name = row.name;
        EXPECT_EQ(MakeExecutableName(name), row.executable) << row.name;
        EXPECT_EQ(name, row.made);
    }
}

TEST_F(CommandSplit, QualifiedNamesMustExist)
{
    std::string bare = "notepad.exe";
    EXPECT_EQ(QualifyProgramPath(bare), 0u);
    std::string missingDirectory = base + "\\Nothing\\x.exe";
    EXPECT_EQ(QualifyProgramPath(missingDirectory), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    std::string missingFile = base + "\\x.exe";
    EXPECT_EQ(QualifyProgramPath(missingFile), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A directory is enough to count as present.
    std::string present = base + "\\Sub Dir";
    EXPECT_EQ(QualifyProgramPath(present), 0u);
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, present.c_str(), -1, (base + "\\Sub Dir").c_str(), -1),
              CSTR_EQUAL)
        << present;
}

} // namespace
