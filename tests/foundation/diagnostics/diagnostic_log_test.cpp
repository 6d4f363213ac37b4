// The diagnostic log, the names of messages, and the fault services that write to the log.
#include "support/child_process.h"
#include "support/debug_record.h"
#include "support/faults.h"
#include "support/file_content.h"
#include "support/in_parallel.h"
#include "support/protected_call.h"
#include "support/run_files.h"

#include <morvane/diagnostics.h>
#include <morvane/dynstr.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A child's trace loses its carriage returns on the way to the parent.
std::string OneLine(std::string text)
{
    // Turns "a\r\nb\r\n" into "a|b|". The search starts over after each replacement and ends
    // because a bar never forms a new pair.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "|");
    return text;
}

void WriteFile(const fs::path& file, const std::string& content)
{
    // Binary mode keeps each \r\n as given. The stream is a temporary, so the file is closed and
    // complete when the statement ends.
    std::ofstream{file, std::ios::binary} << content;
}

// Each test writes its own log, and leaves none behind.
class DiagnosticLog : public testing::Test {
protected:
    DiagnosticLog() { Use(log); }
    ~DiagnosticLog() override
    {
        // The log leaves its file before the files are removed, so that nothing written later
        // brings them back.
        WslDebug$SetLogFile("");
        fs::remove(log);
        // Most tests never make this file; removing a file that is not there is no error for
        // fs::remove.
        fs::remove(other);
    }

    static void Use(const fs::path& file) { WslDebug$SetLogFile(file.string().c_str()); }

    const fs::path log = fs::temp_directory_path() / "diagnostic.log";
    const fs::path other = fs::temp_directory_path() / "other.log";
};

TEST_F(DiagnosticLog, ReplacesTheFileFirstAndAppendsAfterwards)
{
    // The first line written to a newly named log must push out what the file held; the second
    // must be added behind it.
    WriteFile(log, "left over\r\n");
    WslDebug$Diagnostic("%s %d\r\n", "one", 1);
    WslDebug$Diagnostic("two\r\n");
    EXPECT_EQ(ContentOf(log), "one 1\r\ntwo\r\n");

    WriteFile(other, "left over\r\n");
    Use(other);
    WslDebug$Diagnostic("three\r\n");
    EXPECT_EQ(ContentOf(other), "three\r\n");
    // Naming another log leaves the earlier file as it was.
    EXPECT_EQ(ContentOf(log), "one 1\r\ntwo\r\n");

    Use("");
    WslDebug$Diagnostic("nowhere\r\n");
    EXPECT_EQ(ContentOf(other), "three\r\n");
}

TEST_F(DiagnosticLog, WritesTextsValuesAndLines)
{
    // Print takes its text from the value stack, so the push has to come first. The text is not a
    // format: its %s and %d must reach the log unchanged.
    Mor$PushCString("%s and %d stay");
    WslDebug$Print();
    WslDebug$PrintLine();
    WslDebug$PrintHex(0xBEEF);
    // With a null first argument the text is written as it stands, without formatting. The next
    // call has no text at all and must add nothing.
    WslDebug$Diagnostic(nullptr, "%s unformatted");
    WslDebug$Diagnostic(nullptr, nullptr);
    EXPECT_EQ(ContentOf(log), "%s and %d stay\r\nbeef%s unformatted");
}

TEST_F(DiagnosticLog, PrintsTheCurrentEvent)
{
    // Outside every ACCEPT loop there is no event and no field.
    WslDebug$PrintEvent();
    // The name of the event fills a column of 25 characters: six for "0xa000" and 19 spaces. The
    // field number follows after one more space.
    EXPECT_EQ(ContentOf(log), "0xa000" + std::string(19, ' ') + " 0\r\n");
}

TEST_F(DiagnosticLog, KeepsTheLinesOfThreadsApart)
{
    // A constant expression, so that the lambda below can use it without capturing it.
    constexpr int linesEach = 200;
    InParallel([](int thread) {
        for (int line = 0; line < linesEach; ++line)
            WslDebug$Diagnostic("thread %d line %03d ..............................\r\n", thread, line);
    });
    const std::string content = ContentOf(log);
    // Accepts whole lines only, from threads numbered 0 to 7. A line that another thread broke
    // into would not match and would lower the count.
    const std::regex line{"thread [0-7] line [0-9]{3} \\.{30}\r\n"};
    const auto lines = std::distance(std::sregex_iterator{content.begin(), content.end(), line}, {});
    EXPECT_EQ(lines, kParallelThreads * linesEach);
    // A line has 50 characters: 18 up to the dots, 30 dots and \r\n. The total size shows that
    // nothing lies between the lines that matched.
    EXPECT_EQ(content.size(), std::size_t{kParallelThreads} * linesEach * 50);
}

TEST_F(DiagnosticLog, NamesMessagesAndEvents)
{
    // A number without a name comes back in hex, as 0xA00E does from among the events and 0xB014
    // from among the queries. The last two numbers are given out by Windows at run time, so they
    // can only be had by registering the same text again.
    const struct {
        unsigned number;
        const char* name;
    } cases[] = {
        {0xA001, "EVENT:Accepted"},
        {0xA236, "EVENT:UnDocked"},
        {0xA00E, "0xa00e"},
        {0xB001, "QUERY_SETUSE"},
        {0xB014, "0xb014"},
        {0xB02F, "QUERY_TABBARCHANGE"},
        {0x0000, "WM_NULL"},
        {0x0001, "WM_CREATE"},
        {0x001A, "WM_SETTINGCHANGE"},
        {0x0019, "WM_CTLCOLOR"},
        {0x0390, "WM_INTERNAL_COALESCE"},
        {0x03E0, "WM_DDE_INITIATE"},
        {0x00B0, "EM_GETSEL"},
        {0x00F5, "BM_CLICK"},
        {0x0170, "STM_SETICON"},
        {0x01A9, "LB_ITEMFROMPOINT"},
        {0x0161, "CB_INITSTORAGE"},
        {0x041C, "TTM_POP"},
        {0x0432, "TTM_ADDTOOLW"},
        {0x024F, "WM_POINTERHWHEEL"},
        {0x7FFF, "0x7fff"},
        {0x12345, "0x12345"},
        {RegisterWindowMessageA("MV_QUERY_PSCREEN"), "QUERY_PSCREEN"},
        {RegisterWindowMessageA("MV_QUERY_PFIELD"), "QUERY_PFIELD"},
    };
    for (const auto& [number, name] : cases) {
        // Filled beforehand so that a call that writes nothing does not pass for an answer.
        char buffer[100] = "?";
        WslDebug$NameMessage(buffer, number);
        EXPECT_STREQ(buffer, name) << std::hex << number;
    }
}

TEST_F(DiagnosticLog, DumpsMessagesAndWindowPositions)
{
    // The window is never shown. It only supplies a handle and a style that the log can print.
    const HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // These four messages must leave no line: the expected log starts with the line for "main".
    WslDebug$DumpMessage("skipped", window, WM_MOUSEMOVE, 1, 2);
    WslDebug$DumpMessage("skipped", window, WM_SETCURSOR, 1, 2);
    WslDebug$DumpMessage("skipped", window, WM_NCHITTEST, 1, 2);
    WslDebug$DumpMessage("skipped", window, WM_NCMOUSEMOVE, 1, 2);
    // No window has to exist behind this handle, as the line shows only its value.
    WslDebug$DumpMessage("main", reinterpret_cast<HWND>(0x1234), WM_SIZE, 2, 0x00640032);
    // Read while the window still exists, because the expected text is put together after it has
    // been destroyed.
    const auto style = static_cast<unsigned long>(GetWindowLongA(window, GWL_STYLE));
    WINDOWPOS position{window, nullptr, 1, -2, 30, 40, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOOWNERZORDER};
    WslDebug$DumpMessage("moved", window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    DestroyWindow(window);

    // The log prints handles and addresses as eight lowercase hex digits with leading zeros.
    const auto hex8 = [](const void* value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lx", reinterpret_cast<unsigned long>(value));
        return std::string{text};
    };
    // The caption fills 30 columns, so "main" is followed by 26 spaces and "moved" by 25. The
    // second line about a position is indented by the same 30.
    EXPECT_EQ(
        ContentOf(log), "main" + std::string(26, ' ') + " 00001234 00000002 00640032 WM_SIZE\r\n" + "moved" +
                            std::string(25, ' ') + " " + hex8(window) + " 00000000 " + hex8(&position) +
                            " WM_WINDOWPOSCHANGED\r\n" + std::string(30, ' ') + " xywh(1,-2,30,40) I(0) Z(0) S(" +
                            [&] {
                                char text[16];
                                std::snprintf(text, sizeof text, "%lx", style);
                                return std::string{text};
                            }() +
                            ") NOSIZE NOZORDER SHOWWINDOW NOOWNERZORDER\r\n");
}

TEST(DiagnosticAssertions, ReportTooLongLinesOnce)
{
    // Runs in a child because an assertion is reported only once in a process; the report made
    // here would silence those of later tests.
    const auto tooLong = [] {
        const fs::path log = fs::temp_directory_path() / "assert.log";
        WslDebug$SetLogFile(log.string().c_str());
        // 300 characters are more than a line may have, which fails the assertion as runtime error
        // 501.
        const RuntimeErrorReport first =
            ReportedRuntimeError([] { WslDebug$Diagnostic("%s\r\n", std::string(300, 'x').c_str()); });
        // The second failure raises nothing, so its number stays 0, and neither the report nor the
        // log mentions "again".
        const RuntimeErrorReport second = ReportedRuntimeError([] { WslDebug$AssertFailed("again", "here", 1); });
        const std::string content = ContentOf(log);
        // The text is cut to what follows the first " : ", which leaves out the wording of error
        // 501 itself.
        Trace(OneLine(std::to_string(first.number) + " " + first.text.substr(first.text.find(" : ")) + " " +
                      std::to_string(second.number) + " " + content));
        ExitProcess(0);
    };
    EXPECT_CHILD(tooLong(), 0,
                 "501  : Assertion failed: Error: Output corrupted stack|File wsldebug Line 166 0 "
                 "Assertion failed: Error: Output corrupted stack|File wsldebug Line 166");
}

TEST(DiagnosticAssertions, WriteToTheDefaultFileInTheCurrentFolder)
{
    const auto firstLine = [] {
        const fs::path folder = fs::temp_directory_path() / "default_log";
        fs::create_directories(folder);
        SetCurrentDirectoryA(folder.string().c_str());
        // The default file has to lose its old content too when the first line is written.
        WriteFile(folder / "M100LOG.TXT", "left over\r\n");
        WriteProfileStringA("Morvane 10.0 Tracing", "auxtrace", "1");
        WslDebug$Diagnostic("first\r\n");
        WslDebug$Diagnostic("second\r\n");
        Trace(OneLine(ContentOf(folder / "M100LOG.TXT")));
        ExitProcess(0);
    };
    // Set in the parent, since the child inherits its environment at its start, and cleared
    // afterwards so that children of later tests do not see it.
    SetEnvironmentVariableA(libraryLogPlace, "1");
    EXPECT_CHILD(firstLine(), 0, "first|second|");
    SetEnvironmentVariableA(libraryLogPlace, nullptr);
}

// Runs of the test program in one folder, one after the other, each keep the log that they wrote. Runs side by side
// there see each other's logs as well, so each child writes a mark of the run that started it. A child runs the test
// again from its start, and finds the mark in the environment that it inherits.
TEST(DiagnosticLogOfATestRun, IsTheRunsOwn)
{
    constexpr char markVariable[] = "MORVANE_LOG_TEST_RUN";
    char inherited[64] = "";
    // The call returns 0 when the variable is missing, which tells the parent from a child that
    // inherited it.
    const bool child = GetEnvironmentVariableA(markVariable, inherited, sizeof inherited) != 0;
    const std::string mark = child ? inherited : RunOwnFile("run");
    // Must be set before the first child starts, or that child would take itself for the parent
    // and make a mark of its own.
    if (!child)
        SetEnvironmentVariableA(markVariable, mark.c_str());
    const auto logFiles = [] {
        std::set<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator{"."}) {
            if (entry.is_regular_file() && entry.path().filename().string().starts_with("M100LOG"))
                found.insert(entry.path());
        }
        return found;
    };
    const auto runWriting = [&](const char* line) {
        WslDebug$Diagnostic("%s %s\r\n", line, mark.c_str());
        ExitProcess(0);
    };
    // Files found now belong to earlier runs and are left out below.
    const std::set<fs::path> before = logFiles();
    EXPECT_CHILD(runWriting("the first run"), 0, "");
    EXPECT_CHILD(runWriting("the second run"), 0, "");
    std::vector<std::string> logs;
    for (const fs::path& file : logFiles()) {
        const std::string content = ContentOf(file);
        // A new file may still come from another run in this folder, so only the mark at the end
        // of its content decides whether it is counted and removed.
        if (before.contains(file) || !content.ends_with(" " + mark + "\r\n"))
            continue;
        logs.push_back(content);
        fs::remove(file);
    }
    SetEnvironmentVariableA(markVariable, nullptr);
    // The names of the files need not follow the order of the runs, so the contents are sorted
    // before they are compared.
    std::ranges::sort(logs);
    EXPECT_EQ(logs, (std::vector<std::string>{"the first run " + mark + "\r\n", "the second run " + mark + "\r\n"}));
}

// The first section of a module, as its file's headers give it.
IMAGE_SECTION_HEADER FirstSection(HMODULE module)
{
    // A module handle is the address at which the module is mapped. The DOS header there gives the
    // offset of the NT headers, and the section table follows those.
    const auto* base = reinterpret_cast<const char*>(module);
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& nt = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos.e_lfanew);
    return *IMAGE_FIRST_SECTION(&nt);
}

TEST(FaultServices, DescribeTheCommonestCodes)
{
    const struct {
        unsigned long code;
        int answer;
        const char* text;
    } cases[] = {
        {0xC0000005, 0, "Access Violation"},
        {0xC0000006, 0, "Page Fault"},
        {0xC0000017, 0, "No Memory"},
        {0xC000001D, 0, "Illegal Instruction"},
        {0xC0000096, 0, "Privileged Instruction"},
        {0xC00000FD, 0, "Stack Overflow"},
        {0xC0000094, 1, "unchanged"},
        {0, 1, "unchanged"},
    };
    for (const auto& [code, answer, text] : cases) {
        // The pointer has a value beforehand to show that an unknown code answers 1 and leaves it
        // untouched.
        char* given = const_cast<char*>("unchanged");
        EXPECT_EQ(Fault$GetExceptionString(code, &given), answer);
        EXPECT_STREQ(given, text);
    }
}

TEST(FaultServices, FindTheSectionOfAnAddress)
{
    const HMODULE module = LoadLibraryA((SupportFolder() / "debug_record_module.dll").string().c_str());
    const IMAGE_SECTION_HEADER first = FirstSection(module);
    const char* start = reinterpret_cast<const char*>(module) + first.VirtualAddress;
    // The two sizes can differ, as one is rounded up to the file's alignment and the other is not.
    // The larger one bounds the section.
    const DWORD span = std::max<DWORD>(first.Misc.VirtualSize, first.SizeOfRawData);
    char name[MAX_PATH];
    unsigned long section = 0, offset = 0;
    ASSERT_TRUE(Fault$GetLogicalAddress(const_cast<char*>(start) + 0x10, name, sizeof name, section, offset));
    // Sections are counted from 1, and the offset is relative to the section, not to the module.
    EXPECT_EQ(section, 1u);
    EXPECT_EQ(offset, 0x10u);
    EXPECT_TRUE(fs::path{name}.filename() == "debug_record_module.dll");
    // The address just behind the section still counts as part of it, with the span as its offset.
    ASSERT_TRUE(Fault$GetLogicalAddress(const_cast<char*>(start) + span, name, sizeof name, section, offset));
    EXPECT_EQ(offset, span);

    // Memory from VirtualAlloc belongs to no module, and nothing is mapped at 0x10. Both must be
    // refused without a fault.
    void* loose = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    EXPECT_FALSE(Fault$GetLogicalAddress(loose, name, sizeof name, section, offset));
    EXPECT_FALSE(Fault$GetLogicalAddress(reinterpret_cast<void*>(0x10), name, sizeof name, section, offset));
    VirtualFree(loose, 0, MEM_RELEASE);
    FreeLibrary(module);
}

TEST(FaultServices, FollowAFrameChainUntilItTurnsBack)
{
    const HMODULE module = LoadLibraryA((SupportFolder() / "debug_record_module.dll").string().c_str());
    const IMAGE_SECTION_HEADER first = FirstSection(module);
    const DWORD code = reinterpret_cast<DWORD>(module) + first.VirtualAddress + 0x20;
    void* loose = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    const auto looseCode = reinterpret_cast<DWORD>(loose);

    // Three frames: the second points back at the first, so the third return address is never shown.
    DWORD frames[12]{};
    const auto at = [&](int index) { return reinterpret_cast<DWORD>(&frames[index]); };
    // A frame is a saved EBP followed by a return address. The first links to frames[4] and
    // returns into loose memory; the second links back down to frames[0], where a walk that went
    // on would circle for ever.
    frames[0] = at(4), frames[1] = looseCode;
    frames[4] = at(0), frames[5] = code + 0x100;
    CONTEXT context{};
    context.Eip = code;
    context.Ebp = at(0);
    DynStr out;
    Fault$GetCallStack(&context, out);

    char name[MAX_PATH];
    GetModuleFileNameA(module, name, sizeof name);
    char expected[1024];
    // The first line is the failing address, 0x20 into section 1. The second is the return address
    // in loose memory, which has no module and so shows zeros and an empty name.
    std::snprintf(expected, sizeof expected, "%08lX  %08lX  0001:00000020 %s\r\n%08lX  %08lX  0000:00000000 \r\n", code,
                  at(0), name, looseCode, at(4));
    EXPECT_EQ(out.view(), expected);
    VirtualFree(loose, 0, MEM_RELEASE);
    FreeLibrary(module);
}

// Kept out of line so that the walk starts from a call with a frame of its own.
[[gnu::noinline]] void WalkHere(unsigned long* addresses, int count)
{
    WalkStack(addresses, count);
}

TEST(FaultServices, WalkTheCallersChain)
{
    unsigned long addresses[400];
    // The chain never holds the value 1, so a slot that was not written is found below. Slots
    // beyond the end of the chain must be set to 0.
    std::fill(std::begin(addresses), std::end(addresses), 1);
    WalkHere(addresses, std::size(addresses));
    char name[MAX_PATH];
    unsigned long section = 0, offset = 0;
    ASSERT_TRUE(Fault$GetLogicalAddress(reinterpret_cast<void*>(addresses[0]), name, sizeof name, section, offset));
    EXPECT_TRUE(fs::path{name}.filename() == "diagnostics_report_test.exe") << name;
    EXPECT_EQ(addresses[std::size(addresses) - 1], 0u);
    EXPECT_EQ(std::count(std::begin(addresses), std::end(addresses), 1), 0);

    // A count of 1 must leave the second slot as it was.
    unsigned long two[2] = {7, 7};
    WalkHere(two, 1);
    EXPECT_NE(two[0], 0u);
    EXPECT_EQ(two[1], 7u);
}

TEST_F(DiagnosticLog, TracesTheCallChain)
{
    TraceCallChain("Broken");
    const std::string content = ContentOf(log);
    EXPECT_TRUE(content.starts_with("Error: Broken\r\n")) << content;
    EXPECT_TRUE(content.ends_with("\r\n" + std::string(34, '-') + "\r\n")) << content;
    // A line has the address, section and offset, and the file name alone: the pattern allows no
    // backslash, so a folder in front of the name fails it.
    const std::regex line{"[0-9A-F]{8}  [0-9A-F]{4}:[0-9A-F]{8} [^\\\\\r\n]*\r\n"};
    const auto lines = std::distance(std::sregex_iterator{content.begin(), content.end(), line}, {});
    EXPECT_GE(lines, 3);
    // The trace is bounded to ten lines however deep the calls are.
    EXPECT_LE(lines, 10);
    EXPECT_NE(content.find(" diagnostics_report_test.exe\r\n"), std::string::npos) << content;
}

TEST(FaultServices, KeepTheOldHeapEntriesQuiet)
{
    Wsl$DumpLeaked();
    Wsl$CheckActiveHeap();
    Wsl$MarkMem();
    Wsl$SetLeakChecking(1);
    GetMapAddress();
    // All the answers stay 0, even the one for leak checking just after it was switched on.
    EXPECT_EQ(Wsl$GetHeapSegUsed() + Wsl$GetHeapNumUsed() + Wsl$GetHeapUsed() + Wsl$GetLeakChecking(), 0);
}

} // namespace
