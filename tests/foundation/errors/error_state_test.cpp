/*
 * Checks the calling thread's error state through the run-time's exported functions: the code and
 * its text, the file driver's own texts, the error file's name and the stack of saved states. Most
 * tests set a state, then read it back through two helpers that trim padding or fix the pop order.
 * The state outlives a single call, so tests clear or overwrite it before they rely on it. The
 * run-time error tests let a call fail, capture its report and compare the number, the text and
 * the code left behind.
 */
#include "support/child_process.h"
#include "support/faults.h"
#include "support/protected_call.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/standard_library.h>

namespace {

// The text comes back padded with blanks to 256 characters, whatever the buffer's size of 300. For
// an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string ErrorText()
{
    char buffer[300];
    const std::string padded = Mor$ERROR(buffer, sizeof buffer);
    EXPECT_EQ(padded.size(), 256u);
    return padded.substr(0, padded.find_last_not_of(' ') + 1);
}

// The message is pushed first and the code second, so the code is popped first. Pop goes into a
// variable because the order of two Pop calls inside one expression would be easy to get wrong.
std::string FileError()
{
    Mor$FILEERRORMSG();
    Mor$FILEERRORCODE();
    const std::string code = Pop();
    return code + "|" + Pop();
}

// Sixteen bytes come before the name pointer, so the fields must keep their order and sizes.
struct FileBlock {
    int precedingFields[4];
    const void* name;
    int length;
};

TEST(ErrorState, TakesItsTextFromTheCodeOrTheSystem)
{
    // With code 0 the system's error decides: 5 gives 305. A code of its own wins over the system
    // error, as 35 does over 5. The closing zero row shows that the text of 515 does not linger.
    const struct {
        int code;
        DWORD systemError;
        int errorCode;
        const char* text;
    } cases[] = {
        {35, 5, 35, "Record Not Found"},
        {0, 5, 305, "Access Denied"},
        {0, 0, 0, ""},
        {9999, 0, 9999, "Unknown Error Posted : 9999"},
        {515, 0, 515, "Internal error 15"},
        {0, 0, 0, ""},
    };
    for (const auto& [code, systemError, errorCode, text] : cases) {
        SetLastError(systemError);
        Mor$seterror(code);
        EXPECT_EQ(Mor$ERRORCODE(), errorCode);
        // Neither setting nor reading the code may disturb the system's last error.
        EXPECT_EQ(GetLastError(), systemError);
        EXPECT_EQ(ErrorText(), text);
    }
    EXPECT_STREQ(Mor$err_message(0), "Unknown Error Posted");
}

TEST(ErrorState, TextIsAppendedAndCut)
{
    Mor$clearerror();
    Mor$appendtoerror("alone");
    EXPECT_EQ(ErrorText(), " alone");
    Mor$clearerror();
    EXPECT_EQ(ErrorText(), "");

    Mor$seterror(35);
    Mor$appendtoerror("abc");
    EXPECT_EQ(ErrorText(), "Record Not Found abc");
    // The text stops at 255 characters: "Record Not Found abc " takes 21, which leaves room for
    // 234 of the 400. The later "more" then finds no room and is dropped.
    Mor$appendtoerror(std::string(400, 'x').c_str());
    Mor$appendtoerror("more");
    EXPECT_EQ(ErrorText(), "Record Not Found abc " + std::string(234, 'x'));

    char buffer[10];
    // Ten bytes hold nine characters and the terminator. A size of 0 has no room even for that,
    // and the answer is null.
    EXPECT_STREQ(Mor$ERROR(buffer, sizeof buffer), "Record No");
    EXPECT_EQ(Mor$ERROR(buffer, 0), nullptr);
}

TEST(ErrorState, KeepsTheDriversTexts)
{
    // Leading blanks of the code are dropped, and a null message is replaced by one made from the
    // code.
    Mor$setfileerror("  42", nullptr);
    EXPECT_EQ(FileError(), "42|File System Error : 42");
    // The code is cut to 80 characters and the message to 255, counted after its leading blank is
    // gone.
    Mor$setfileerror(std::string(99, 'c').c_str(), (" " + std::string(300, 'm')).c_str());
    EXPECT_EQ(FileError(), std::string(80, 'c') + "|" + std::string(255, 'm'));
    Mor$setfileerror(nullptr, "text");
    // Setting an error code leaves the driver's texts in place, while clearing empties them.
    Mor$seterror(90);
    EXPECT_EQ(FileError(), "|text");
    Mor$clearerror();
    EXPECT_EQ(FileError(), "|");
}

TEST(ErrorState, NamesTheErrorFile)
{
    // Three ways to give a name: -1 means zero-terminated, -2 means that the first byte holds the
    // length, and a positive number is the length itself. The trailing x shows that the last two
    // stop after 5 characters.
    for (const FileBlock& file : {FileBlock{{}, "a.dat", -1}, {{}, "\5a.datx", -2}, {{}, "a.datx", 5}}) {
        Mor$SetErrorFile(&file);
        Mor$ERRORFILE();
        EXPECT_EQ(Pop(), "a.dat");
    }
    Mor$seterror(2);
    Mor$ERRORFILE();
    EXPECT_EQ(Pop(), "");

    // All three lengths lead beyond the 3 bytes: -1 finds no terminator, -2 takes 'a' as a length
    // of 97, and 4 is one too many. Each must give no name.
    const GuardedBytes unterminated{"abc", 3};
    for (const int length : {-1, -2, 4}) {
        const FileBlock file{{}, unterminated.data(), length};
        Mor$SetErrorFile(&file);
        ErrorSpan name;
        Mor$ERRORFILENAME(&name, true);
        EXPECT_EQ(name.text, nullptr) << length;
    }
    Mor$clearerror();
}

TEST(ErrorState, IsPushedPoppedSavedAndRestored)
{
    Mor$seterror(2);
    SetLastError(11);
    Mor$pusherrcodes();
    Mor$seterror(3);
    Mor$setfileerror("7", "seven");
    char saved[608];
    ErrorBlock::save(saved);
    Mor$pusherrcodes();
    Mor$clearerror();

    Mor$poperrcodes();
    EXPECT_EQ(ErrorText() + FileError(), "Path Not Found7|seven");
    // Two pushes took place and one was popped above, yet both passes find the first saved state,
    // so the bottom entry can be popped again. The last error is zeroed to show that the pop
    // brings back 11.
    for (int pop = 0; pop < 2; ++pop) {
        SetLastError(0);
        Mor$poperrcodes();
        EXPECT_EQ(GetLastError(), 11u);
        EXPECT_EQ(ErrorText() + FileError(), "File Not Found|");
    }

    Mor$clearerror();
    ErrorBlock::restore(saved);
    EXPECT_EQ(Mor$ERRORCODE(), 3);
    Mor$clearerror();
    EXPECT_EQ(Mor$ERRORCODE(), 0);
}

TEST(ErrorState, NeedsAThreadRecord)
{
    TestThread{[] { EXPECT_EQ(RaisedLong([] { Mor$seterror(2); }), 0x10000000); }};
}

TEST(RuntimeErrors, ComposeTheirReport)
{
    // A number above 500 without a text of its own shows its last two digits, and a detail follows
    // after a colon unless it is empty. Number 0 leaves just the detail, cut to 511 characters. A
    // trap adds its address as eight hex digits, or nothing when the address is null.
    const struct {
        void (*fail)();
        int number;
        std::string text;
    } cases[] = {
        {[] { Mor$rterr(501, "WSLDIAL"); }, 501, "Internal error 01 : WSLDIAL"},
        {[] { Mor$rterr(536, ""); }, 536, "Window is not open"},
        {[] { Mor$rterr(0, std::string(600, 'm').c_str()); }, 0, std::string(511, 'm')},
        {[] { RuntimeTrap(408, reinterpret_cast<void*>(0x40ABCD), nullptr); }, 408,
         "Long Integer Divide By Zero\r\nError point: 0040ABCD"},
        {[] { RuntimeTrap(405, nullptr, nullptr); }, 405, "Variable out of range"},
        {[] { RuntimeTrap(0, nullptr, nullptr); }, 0, ""},
    };
    for (const auto& [fail, number, text] : cases) {
        Mor$clearerror();
        const RuntimeErrorReport report = ReportedRuntimeError(fail);
        EXPECT_EQ(report.number, number);
        EXPECT_EQ(report.text, text);
        EXPECT_EQ(Mor$ERRORCODE(), number);
    }
}

TEST(RuntimeErrors, ATrapEntryPointsAtItsCaller)
{
    void (*const caller)() = [] { Mor$TrapIndex(); };
    const std::string text = ReportedRuntimeError(caller).text;
    ASSERT_TRUE(text.starts_with("Index out of range\r\nError point: "));
    // The last eight characters are the return address, which lies a little past the start of the
    // calling lambda, hence the tolerance of 100 bytes.
    EXPECT_NEAR(std::stoul(text.substr(text.size() - 8), nullptr, 16), reinterpret_cast<std::uintptr_t>(caller), 100);
}

TEST(RuntimeErrors, EachTrapEntryReportsItsOwnNumber)
{
    const struct {
        void (*caller)();
        int number;
    } traps[] = {{[] { Mor$TrapNilPointer(); }, 402}, {[] { Mor$TrapOverflow(); }, 404},
                 {[] { Mor$TrapRange(); }, 405},      {[] { Mor$TrapNoReturn(); }, 406},
                 {[] { Mor$TrapNoCase(); }, 407},     {[] { Mor$TrapDivide(); }, 408}};
    for (const auto& [caller, number] : traps) {
        Mor$clearerror();
        const RuntimeErrorReport report = ReportedRuntimeError(caller);
        EXPECT_EQ(report.number, number);
        EXPECT_EQ(Mor$ERRORCODE(), number);
        const std::size_t line = report.text.find("\r\nError point: ");
        ASSERT_NE(line, std::string::npos) << number;
        EXPECT_GT(line, 0u) << number;
        // The line break and label take 15 characters and the address 8, which makes 23, so
        // nothing may follow the address.
        EXPECT_EQ(report.text.size(), line + 23) << number;
        EXPECT_NEAR(std::stoul(report.text.substr(line + 15), nullptr, 16), reinterpret_cast<std::uintptr_t>(caller),
                    100)
            << number;
    }
}

} // namespace

// Compiled code finds the message buffer 616 bytes into the thread's error block, whose errno is at byte 8.
TEST(ErrorState, KeepsTheMessageWhereCompiledCodeReadsIt)
{
    const char* const message = Mor$err_message(2);
    EXPECT_STREQ(message, "File Not Found");
    // StdErrno points at byte 8 of the block, so the distance to the message is 608 and not 616.
    EXPECT_EQ(message - reinterpret_cast<const char*>(StdErrno()), 616 - 8);
}
