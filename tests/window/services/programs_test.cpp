#include <morvane/running_programs.h>

#include "support/child_process.h"
#include "support/program_folder.h"
#include "support/program_thread_lock.h"
#include "support/run_files.h"
#include "support/values.h"

#include <morvane/errors.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file)
{
    std::ifstream in{file};
    return {std::istreambuf_iterator<char>{in}, {}};
}

// Waits for another process to write the file.
bool AppearsSoon(const fs::path& file)
{
    return Eventually([&] { return fs::exists(file) && fs::file_size(file) > 0; });
}

class Programs : public testing::Test {
protected:
    Programs()
    {
        fs::create_directories(folder / "Sub Dir");
        fs::copy_file(ThisProgramsFolder() / "exit_with.exe", folder / "Sub Dir" / "exit with.exe",
                      fs::copy_options::overwrite_existing);
    }
    ~Programs() override
    {
        EXPECT_TRUE(mark.Reached());
        fs::remove_all(folder);
    }

    // Answers RUNCODE and ERRORCODE.
    std::pair<int, int> Run(const std::string& command, bool wait = true)
    {
        Push(command);
        Mor$RUN(wait);
        return {Mor$RUNCODE(), Mor$ERRORCODE()};
    }

    const fs::path folder = fs::temp_directory_path() / ("Mor Run " + std::to_string(GetCurrentProcessId()));
    const std::string helper = (folder / "Sub Dir" / "exit with").string();
    StackMark mark;
};

TEST_F(Programs, RunGivesTheExitCodeOrTheReasonForFailing)
{
    const struct {
        std::string command;
        bool wait;
        int runCode, errorCode;
    } cases[] = {
        {"cmd /c exit 7", true, 7, 0},
        {"cmd.EXE /c exit 0", true, 0, 0},
        {"\"" + helper + "\" 5", true, 5, 0},
        {"\"" + helper + ".exe\"   9   ", true, 9, 0},
        {"cmd /c exit 7", false, 0, 0},
        {"C:\\NoSuchDir\\x.exe", true, -4, 3},
        {"\"C:\\x.exe", true, -4, 123},
        {(folder / "missing.exe").string(), true, -4, 2},
        {"no_such_program_anywhere", true, -4, 2},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Run(row.command, row.wait), std::pair(row.runCode, row.errorCode)) << row.command;
}

// While RUN waits for the program, the program's thread lock is another thread's to take.
TEST_F(Programs, RunLetsTheThreadLockGoWhileItWaits)
{
    ProgramThreadLock lock;
    lock.StartContender();
    EXPECT_EQ(Run("cmd /c exit 3"), std::pair(3, 0));
    EXPECT_TRUE(lock.contenderHadIt);
    EXPECT_GT(lock.Waits(), 0) << lock.Trace();
    EXPECT_NE(lock.Trace().find("unlock;other;lock;"), std::string::npos) << lock.Trace();
}

TEST_F(Programs, APathWithBlanksNeedsNoQuotesWhenItsFoldersExist)
{
    const fs::path out = folder / "arguments.txt";
    // The program's own name has a blank too, so it needs the quotes that the first command lacks.
    EXPECT_EQ(Run(helper + ".exe 3"), std::pair(-4, 2));
    fs::copy_file(folder / "Sub Dir" / "exit with.exe", folder / "Sub Dir" / "tool.exe");
    EXPECT_EQ(Run((folder / "Sub Dir" / "tool").string() + " 4 \"" + out.string() + "\" a  b  "), std::pair(4, 0));
    EXPECT_EQ(ReadFile(out), "a b");
}

TEST_F(Programs, ADocumentGoesToTheShell)
{
    const fs::path script = folder / "Sub Dir" / "script.bat";
    std::ofstream{script} << "@exit 6\r\n";
    EXPECT_EQ(Run("\"" + script.string() + "\""), std::pair(6, 0));
}

// Runs side by side share the programs' folder, so the chained program writes into a folder of this run's own. The
// child runs the test again from its start, and takes that folder from the environment that it inherits: a name made
// in the child would be the child's own.
TEST(Chain, StartsTheProgramAndEndsThisOne)
{
    constexpr char folderVariable[] = "MORVANE_CHAIN_TEST_FOLDER";
    char inherited[MAX_PATH] = "";
    const bool child = GetEnvironmentVariableA(folderVariable, inherited, sizeof inherited) != 0;
    const fs::path folder = child ? fs::path{inherited} : fs::temp_directory_path() / RunOwnFile("Mor Chain");
    if (!child) {
        fs::create_directories(folder);
        SetEnvironmentVariableA(folderVariable, folder.string().c_str());
    }
    const fs::path out = folder / "chained.txt";
    const std::string command =
        "\"" + (ThisProgramsFolder() / "exit_with").string() + "\" 0 \"" + out.string() + "\" chained";
    EXPECT_CHILD(
        {
            Push(command);
            Mor$CHAIN();
            Trace("went on");
        },
        0, "");
    SetEnvironmentVariableA(folderVariable, nullptr);
    EXPECT_TRUE(AppearsSoon(out));
    EXPECT_EQ(ReadFile(out), "chained");
    fs::remove_all(folder);
}

bool IsLoaded()
{
    return GetModuleHandleA("call_target.dll") != nullptr;
}

std::string LastCalled()
{
    char name[16] = "";
    GetEnvironmentVariableA("CALL_TARGET", name, sizeof name);
    SetEnvironmentVariableA("CALL_TARGET", nullptr);
    return name;
}

int Call(std::string_view dll, std::string_view entry, int flags = 0)
{
    Push(entry, dll);
    return Mor$CALL(flags);
}

void Unload(std::string_view dll)
{
    Push(dll);
    Mor$UNLOAD();
}

TEST(Calls, ReachAnEntryByNameOrOrdinal)
{
    const StackMark mark;
    Mor$seterror(35);
    EXPECT_EQ(Call("call_target.dll  ", "Touch  "), 0);
    EXPECT_EQ(LastCalled(), "Touch");
    EXPECT_EQ(Call("call_target.dll", "3"), 0);
    EXPECT_EQ(LastCalled(), "Third");
    EXPECT_EQ(Call("call_target.dll", "Missing"), -1);
    EXPECT_EQ(Call("call_target.dll", "2"), -1);
    EXPECT_EQ(LastCalled(), "");
    EXPECT_FALSE(IsLoaded());
    EXPECT_EQ(Call("no_such_library.dll", "Touch"), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(Mor$ERRORCODE(), 35);
    EXPECT_TRUE(mark.Reached());
}

TEST(Calls, AKeptLibraryStaysUntilEachUseIsUnloaded)
{
    const StackMark mark;
    Unload("call_target.dll");
    EXPECT_EQ(Call("call_target.dll", "Touch", 1), 0);
    EXPECT_EQ(Call("call_target.dll", "Third", 1), 0);
    EXPECT_EQ(Call("call_target.dll", "Touch"), 0);
    EXPECT_TRUE(IsLoaded());
    Unload("CALL_TARGET.DLL");
    Unload("call_target.dll");
    EXPECT_TRUE(IsLoaded());
    Unload("call_target.dll");
    EXPECT_FALSE(IsLoaded());
    EXPECT_TRUE(mark.Reached());
}

} // namespace
