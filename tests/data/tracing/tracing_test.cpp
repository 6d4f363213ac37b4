// The driver trace log as drivers.ini switches it on: its lines, the FILE declaration, field values, and lines that
// stay whole while several threads write. The profile is read once in a process, so this program has one of its own.
#include "support/files/declared_file.h"
#include "support/slots.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/file_driver.h>
#include <morvane/trace_file.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <atomic>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

using namespace Declare;

namespace {

std::string TemporaryFile(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string{folder} + name + std::to_string(GetCurrentProcessId());
}

const std::string logName = TemporaryFile("memory_trace.log");

std::string ApplicationData()
{
    char folder[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder);
    return folder;
}

const std::string profileFolder = ApplicationData() + "\\Ambervale\\Morvane\\";

// The profile: tracing on with details for the driver MEMORY, into a log of this program's own. It is left where an
// earlier release kept it, from where the first read moves it.
class TracedProfile : public testing::Environment {
public:
    void SetUp() override
    {
        DeleteFileA(logName.c_str());
        SHCreateDirectoryExA(nullptr, (profileFolder + "10.0").c_str(), nullptr);
        DeleteFileA((profileFolder + "drivers.ini").c_str());
        std::ofstream{profileFolder + "10.0\\drivers.ini"}
            << "[MVMEMORY]\r\nProfile=1\r\nDetails=1\r\nTraceFile=" << logName << "\r\n";
    }
    void TearDown() override { DeleteFileA((profileFolder + "drivers.ini").c_str()); }
};

const auto* const profile = testing::AddGlobalTestEnvironment(new TracedProfile);

// The log's lines, with the prefix of process, thread and time taken off each: (thread, text).
std::vector<std::pair<int, std::string>> LogLines()
{
    std::ifstream file{logName, std::ios::binary};
    std::stringstream content;
    content << file.rdbuf();
    const std::regex prefix{R"(^0[0-9A-F]+H\((\d+)\) \d\d:\d\d:\d\d\.\d\d\d (.*)$)"};
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    while (std::getline(content, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch match;
        if (std::regex_match(line, match, prefix))
            lines.emplace_back(std::stoi(match[1]), match[2]);
        else
            lines.emplace_back(-1, line);
    }
    return lines;
}

// The text with every run of blanks made one, and none at the end.
std::string Squeezed(const std::string& text)
{
    std::string squeezed = std::regex_replace(text, std::regex{" +"}, " ");
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    while (!squeezed.empty() && squeezed.front() == ' ')
        squeezed.erase(0, 1);
    return squeezed;
}

bool Contains(const std::vector<std::pair<int, std::string>>& lines, const std::string& text)
{
    return std::ranges::any_of(lines, [&](const auto& line) { return Squeezed(line.second) == text; });
}

} // namespace

TEST(TraceLog, WritesTheDeclarationRequestsAndValues)
{
    {
        DeclaredFile file{"Traced",
                          {Long("Id"), Decimal("Amount", 4, 2), String("Name", 8), Byte("Flag")},
                          {Declare::Key("ByName", {"-Name", "Id"}).Dup()}};
        file.Create({{"1", "-12.5", "ann", "10"}, {"2", "3.25", "bob", "0"}});
        Mor$FILE_SETf(file);
        Mor$FILE_NEXT(file);
        Mor$FILE_GETfl(file, 99);
    }
    EXPECT_STREQ(DriversIniPath(), (profileFolder + "drivers.ini").c_str());
    EXPECT_EQ(GetFileAttributesA((profileFolder + "10.0\\drivers.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    const auto lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), (std::pair<int, std::string>{-1, "Version: 10.0.12258"}));
    for (const char* expected : {"Traced FILE,DRIVER('MEMORY'),NAME('Traced'),CREATE", "ByName KEY(-Name,+Id),DUP",
                                 "RECORD", "Id LONG", "Amount DECIMAL(7,2)", "Name STRING(8)", "Flag BYTE", "END",
                                 "Amount : -12.50", "Amount : 3.25", "Name : 'ann'", "Flag : 0AH", "Id : 2"})
        EXPECT_TRUE(Contains(lines, expected)) << expected;
    const std::regex add{R"(ADD\(Traced:0[0-9A-F]+H\) +Time Taken:\d+\.\d\d secs)"};
    EXPECT_EQ(std::ranges::count_if(lines, [&](const auto& line) { return std::regex_match(line.second, add); }), 2);
    const std::regex missing{R"(GETfileptr\(Traced:0[0-9A-F]+H\) Error: Record Not Found +Time Taken:.*)"};
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const auto& line) { return std::regex_match(line.second, missing); }));
}

namespace {

constexpr int kThreads = 4;
constexpr int kRowsEach = 30;
std::atomic<int> nextThread{0};
std::atomic<int> threadsDone{0};

void FillOwnFile()
{
    const std::string name = "Thread" + std::to_string(++nextThread);
    {
        DeclaredFile file{name, {Long("Id"), String("Text", 40)}};
        file.Create();
        for (int row = 0; row < kRowsEach; ++row)
            file.Add({std::to_string(row), "a text of some length, to make it long"});
    }
    ++threadsDone;
}

} // namespace

TEST(TraceLog, KeepsTheLinesOfSeveralThreadsWhole)
{
    for (int i = 0; i < kThreads; ++i)
        Mor$RESUME(Mor$START(FillOwnFile, 0));
    ASSERT_TRUE(Eventually([] { return threadsDone == kThreads; }));
    const auto lines = LogLines();
    const std::regex add{R"(ADD\(Thread(\d):0[0-9A-F]+H\) +Time Taken:\d+\.\d\d secs)"};
    std::map<std::string, std::set<int>> threadsOfFile;
    std::map<std::string, int> adds;
    for (const auto& [thread, text] : lines) {
        EXPECT_TRUE(thread >= 0 || text == "Version: 10.0.12258") << text;
        std::smatch match;
        if (std::regex_match(text, match, add)) {
            ++adds[match[1]];
            threadsOfFile[match[1]].insert(thread);
        }
    }
    ASSERT_EQ(adds.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [file, count] : adds) {
        EXPECT_EQ(count, kRowsEach) << file;
        EXPECT_EQ(threadsOfFile[file].size(), 1U) << file;
    }
    const auto isValue = [](const auto& line) {
        return Squeezed(line.second) == "Text : 'a text of some length, to make it long'";
    };
    EXPECT_EQ(std::ranges::count_if(lines, isValue), kThreads * kRowsEach);
}

namespace {

std::vector<std::pair<int, std::string>> LinesOf(const std::string& name)
{
    std::ifstream file{name, std::ios::binary};
    std::vector<std::pair<int, std::string>> lines;
    const std::regex prefix{R"(^0[0-9A-F]+H\((\d+)\) \d\d:\d\d:\d\d\.\d\d\d (.*)$)"};
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::smatch match;
        lines.emplace_back(std::regex_match(line, match, prefix) ? std::pair{std::stoi(match[1]), match[2].str()}
                                                                 : std::pair{-1, line});
    }
    return lines;
}

} // namespace

// The driver string of a file may send its lines elsewhere, with a first line of its own.
TEST(TraceLog, FollowsTheLogFileOfTheDriverString)
{
    const std::string otherLog = TemporaryFile("other_trace.log");
    DeleteFileA(otherLog.c_str());
    {
        DeclaredFile file{"Elsewhere", {Long("Id")}};
        file.SetDriverString("/LOGFILE=" + otherLog + "[Started here]");
        file.Create({{"5"}});
    }
    const auto lines = LinesOf(otherLog);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0].second, "Version: 10.0.12258");
    EXPECT_TRUE(Contains(lines, "Started here"));
    EXPECT_TRUE(std::ranges::any_of(lines, [](const auto& line) { return line.second.starts_with("ADD(Elsewhere:"); }));
    DeleteFileA(otherLog.c_str());
}

// A driver stops the log by the fourth slot, after the destructor, BeforeDispose and the deleting destructor, and
// goes on using the object; the last use then destroys it through the third.
TEST(TraceLog, IsStoppedBySlotAsDriversCallIt)
{
    enum { DestroyInPlace, BeforeDispose, DeleteThis, StopLogging };
    struct Counted final : TraceFile {
        Counted(int& stops, int& destroyed) : TraceFile{"SAMPLE", nullptr}, stops(stops), destroyed(destroyed) {}
        ~Counted() override { ++destroyed; }
        void MOR_CDECL StopLogging() override
        {
            ++stops;
            TraceFile::StopLogging();
        }
        int& stops;
        int& destroyed;
    };

    const std::string name = TemporaryFile("stopped.log");
    DeleteFileA(name.c_str());
    int stops = 0;
    int destroyed = 0;
    auto* const trace = new Counted{stops, destroyed};
    trace->StartLogging(name.c_str());
    ASSERT_TRUE(trace->Logging());
    const int stopsBefore = stops;
    CallSlot<void>(trace, StopLogging);
    EXPECT_EQ(stops, stopsBefore + 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_FALSE(trace->Logging());
    trace->StartLogging(name.c_str());
    trace->Message("again", 1);
    EXPECT_EQ(trace->DropUse(), 0U);
    EXPECT_EQ(destroyed, 1);
    const auto lines = LinesOf(name);
    EXPECT_TRUE(std::ranges::any_of(lines, [](const auto& line) { return line.second == "again"; }));
    DeleteFileA(name.c_str());
}

TEST(TraceLog, EscapesWhatCannotBePrinted)
{
    const std::string name = TemporaryFile("escaped.log");
    DeleteFileA(name.c_str());
    {
        TraceFile trace{"SAMPLE", nullptr};
        trace.StartLogging(name.c_str());
        trace.Message("a\tb\x85", 0);
        trace.MessageStr("\0z", 2, 0);
        trace.Message(nullptr, 1);
        trace.StopLogging();
    }
    const auto lines = LinesOf(name);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1].second, "a<09H>b<085H><00H>z");
    DeleteFileA(name.c_str());
}
