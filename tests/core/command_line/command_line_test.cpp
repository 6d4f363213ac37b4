#include "support/import_diversion.h"
#include "support/in_parallel.h"
#include "support/slots.h"
#include "support/values.h"

#include <morvane/command_line.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Command(std::string_view argument, int omitted = 0)
{
    Push(argument);
    Mor$COMMAND(omitted);
    return Pop();
}

void SetCommand(std::string_view text)
{
    Push(text);
    Mor$SETCOMMAND();
}

std::string ProgramPath()
{
    char path[MAX_PATH];
    return {path, GetModuleFileNameA(nullptr, path, MAX_PATH)};
}

InterfacePtr<IParsedCommandLine> Parse(std::string_view text)
{
    Push(text);
    return InterfacePtr<IParsedCommandLine>{GetParsedCommandLineMor()};
}

std::string Describe(const void* entry)
{
    enum { QueryValue = 4, QueryName = 6 };
    const auto* value = CallSlot<IStringVal*>(entry, QueryValue);
    return std::string("[") + CallSlot<IStringVal*>(entry, QueryName)->GetValue() +
           (value ? std::string(":") + value->GetValue() : "") + "]";
}

std::string Entries(const void* line)
{
    enum { First = 3, Next, More, QueryCurrent = 7 };
    std::string entries;
    for (CallSlot(line, First); CallSlot(line, More); CallSlot(line, Next))
        entries += Describe(CallSlot<void*>(line, QueryCurrent));
    return entries;
}

// As Windows documents it: a name that does not fit is cut to the buffer's size, its terminating zero included. The
// program's own module has a path of the longest length that a path may have.
const std::string longestProgramPath = "C:\\" + std::string(MAX_PATH - 1 - std::strlen("C:\\\\P.EXE"), 'p') + "\\P.EXE";
// The path that the stand-in gives for the program's own module.
std::string standInProgramPath = longestProgramPath;

DWORD WINAPI ModuleFileNameStandIn(HMODULE module, char* name, DWORD size)
{
    char real[MAX_PATH * 2];
    const bool isProgram = !module || module == GetModuleHandleA(nullptr);
    const std::string path =
        isProgram ? standInProgramPath : std::string{real, GetModuleFileNameA(module, real, sizeof real)};
    if (size == 0)
        return 0;
    if (path.size() < size) {
        path.copy(name, path.size());
        name[path.size()] = '\0';
        return path.size();
    }
    path.copy(name, size - 1);
    name[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

} // namespace

// Only the first command line of a process is tested for the program's name, so these run in fresh processes.
TEST(Command, ReadsTheRealCommandLineWithoutTheProgramsName)
{
    const auto readsOwnParameters = [] {
        const std::string whole = GetCommandLineA();
        const std::string parameters = Command("ignored", 1);
        return parameters.starts_with(" --gtest") && whole.ends_with(parameters) &&
               Command("1").starts_with("--gtest") && Command("--GTEST_FILTER").starts_with("Command.");
    };
    EXPECT_EXIT(std::exit(readsOwnParameters()), testing::ExitedWithCode(1), "");

    const auto stripsOnlyOnce = [] {
        const std::string path = ProgramPath();
        const std::size_t name = path.rfind('\\') + 1;
        SetCurrentDirectoryA(path.substr(0, name).c_str());
        const std::string line = path.substr(name, path.size() - name - std::strlen(".exe")) + " x";
        SetCommand(line);
        const bool stripped = Command("") == " x";
        SetCommand(line);
        return stripped && Command("2") == "x";
    };
    EXPECT_EXIT(std::exit(stripsOnlyOnce()), testing::ExitedWithCode(1), "");
}

TEST(Command, LooksUpParameters)
{
    SetCommand(R"(  /x user=Bob,,"a b" /y=1 0x=n ,a""b,  )");
    const std::pair<const char*, const char*> cases[] = {
        {"  ", R"( /x user=Bob,,"a b" /y=1 0x=n ,a""b,)"},
        {"1", "/x"},
        {" /X ", "x"},
        {"USER", "Bob"},
        {"use", ""},
        {"3", ""},
        {"4abc", "a b"},
        {"007", "a\"b"},
        {"8", ""},
        {"99999999999", ""},
        {"0x", "n"},
        {"/", ""},
        {"/y", ""},
    };
    for (const auto& [argument, answer] : cases)
        EXPECT_EQ(Command(argument), answer) << argument;
    EXPECT_EQ(Command("00"), ProgramPath());
}

TEST(Command, ZeroKeepsTheLongestProgramPathWhole)
{
    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    ASSERT_TRUE(
        DivertImport(library, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(ModuleFileNameStandIn)));
    ASSERT_EQ(longestProgramPath.size(), MAX_PATH - 1u);
    const std::string zero = Command("0");
    EXPECT_TRUE(
        RestoreImport(library, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(ModuleFileNameStandIn)));
    EXPECT_EQ(zero, longestProgramPath);
}

// A longer path, which only a program that may have long paths can have, is cut as the system cuts it, without the
// terminating zero that the system leaves in the last byte.
TEST(Command, ZeroCutsALongerProgramPathAsTheSystemDoes)
{
    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    ASSERT_TRUE(
        DivertImport(library, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(ModuleFileNameStandIn)));
    standInProgramPath = longestProgramPath.substr(0, longestProgramPath.size() - std::strlen("P.EXE")) +
                         std::string(40, 'q') + "\\P.EXE";
    const std::string zero = Command("0");
    EXPECT_TRUE(
        RestoreImport(library, "kernel32.dll", "GetModuleFileNameA", reinterpret_cast<void*>(ModuleFileNameStandIn)));
    EXPECT_EQ(zero, standInProgramPath.substr(0, MAX_PATH - 1));
    standInProgramPath = longestProgramPath;
}

TEST(Command, ThreadsThatReadANewLineTogetherSplitItOnce)
{
    for (int round = 0; round < 20; ++round) {
        SetCommand("a b");
        std::atomic<int> wrong = 0;
        InParallel([&](int index) {
            AttachThreadToMorvane(0);
            if (Command(index % 2 == 0 ? "2" : "3") != (index % 2 == 0 ? "b" : ""))
                ++wrong;
        });
        ASSERT_EQ(wrong, 0) << round;
        EXPECT_EQ(Command("3"), "");
    }
}

TEST(ParsedCommandLine, SplitsIntoEntries)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a=1 b = 2 c", "[a:1][b:2][c]"},   {R"("my name"  = x=y)", "[my name:x=y]"},
        {R"(a="b""c"d)", "[a:b\"c][d]"},    {"a= ", "[a]"},
        {R"(a="open end)", "[a:open end]"}, {"  ", ""},
    };
    for (const auto& [text, entries] : cases)
        EXPECT_EQ(Entries(Parse(text).get()), entries);
}

TEST(ParsedCommandLine, WhatAddCommandWritesParsesBack)
{
    CStringVal out;
    AddCommand(&out, "my name", "x");
    Push("a\"b", "plain");
    AddCommandMor(&out, 0);
    EXPECT_STREQ(out.GetValue(), R"("my name" = x plain = a"b)");
    out.ClearValue();
    AddCommand(&out, "empty", "");
    AddCommand(&out, "\"q", "\"v\"");
    AddCommand(&out, "a=b", "c=d");
    AddCommand(&out, "", nullptr);
    EXPECT_EQ(Entries(Parse(out.GetValue()).get()), R"([empty:]["q:"v"][a=b:c=d][])");
}

TEST(ParsedCommandLine, LooksUpNamesAndIsAnArray)
{
    enum {
        QueryCommand = 8,
        GetCommand,
        QueryCommandPopped,
        GetText = 12,
        Items,
        SetBase = 17,
        Add,
        QueryElement = 23,
        Remove = 30,
        Find
    };
    const auto other = Parse("A=3 z");
    IParsedCommandLine* line = Parse("a=1 b A=2").release();
    CallSlot(line, SetBase, 1);
    EXPECT_EQ(Describe(CallSlot<void*>(line, QueryCommand, "A")), "[a:1]");
    Push("missing");
    EXPECT_EQ(CallSlot<void*>(line, QueryCommandPopped), nullptr);
    EXPECT_EQ(CallSlot(line, Add, other->QueryElement(0), 0), 0);
    EXPECT_EQ(CallSlot(line, Add, other->QueryElement(1), 0), 1);
    const CStringVal key{"B"};
    EXPECT_EQ(CallSlot(line, Find, &key), 2);
    EXPECT_EQ(CallSlot(line, Remove, &key), 1);
    EXPECT_EQ(Entries(line), "[a:1][A:2][z]");
    EXPECT_STREQ(CallSlot<char*>(line, GetText), "a=1 b A=2");

    const InterfacePtr<ICommandEntry> kept{CallSlot<ICommandEntry*>(line, GetCommand, "a")};
    EXPECT_EQ(line->GetUsage(), 2U);
    EXPECT_EQ(line->Release(), 0U);
    EXPECT_EQ(kept->GetUsage(), 1U);
}

TEST(ParsedCommandLine, TheEmptyOneStillPops)
{
    const StackMark mark;
    Push("a", "a=1");
    const InterfacePtr<ICommandLine> line{GetParsedCommandLine(1)};
    EXPECT_EQ(line->GetCommandPopped(), nullptr);
    EXPECT_EQ(line->GetText(), nullptr);
    EXPECT_EQ(Entries(line.get()), "");
    EXPECT_TRUE(mark.Reached());
}
