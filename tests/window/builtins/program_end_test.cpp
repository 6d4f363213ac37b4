#include "foundation/system/system_settings.h"
#include "support/child_process.h"
#include "support/system_message_box.h"
#include "support/dialog_driver.h"
#include "support/values.h"
#include "window/attachments/window_services.h"

#include <morvane/close_down.h>
#include <morvane/program_services.h>
#include <morvane/standard_library.h>

#include <gtest/gtest.h>

namespace {

// Buttons are bits that add up: STOP offers abort and ignore, which the trace shows as 8 + 32 =
// 40.
constexpr unsigned okButton = 1;
constexpr unsigned abortButton = 8;
constexpr unsigned ignoreButton = 32;

// Stands in for the run-time's message box: traces what it was asked to show and answers as told.
unsigned answer = okButton;

// The trace puts the buttons before the default button, the other way round than the parameters. A
// HALT with "Bye" gives "Halt: Bye [1/1/16] ".
unsigned TracedBox(const char* text, unsigned defaultButton, const char* caption, unsigned buttons, unsigned style)
{
    Trace(std::string{caption} + ": " + text + " [" + std::to_string(buttons) + "/" + std::to_string(defaultButton) +
          "/" + std::to_string(style) + "] ");
    return answer;
}

// Called within the child's code, as both variables belong to the process in which the box is
// shown.
void UseTracedBox(unsigned given)
{
    showRunTimeBox = TracedBox;
    answer = given;
}

// The hook is stored as a bare pointer, so nothing checks the signature: the procedure has to
// match the way its hook is called. Callers put a plus before a lambda to turn it into the
// function pointer that Signature is deduced from.
template <Hook hook, typename Signature>
void Install(Signature* procedure)
{
    systemSettings.SetHook(hook, reinterpret_cast<void*>(procedure));
}

TEST(Halt, EndsTheProgramWithItsCodeAfterTheMessageOrTheHook)
{
    // With an empty message no box appears, and the program ends with its code at once. The second
    // case drops the blanks after "Bye".
    EXPECT_CHILD((UseTracedBox(okButton), Push(""), Mor$HALT(3, 1)), 3, "");
    EXPECT_CHILD((UseTracedBox(okButton), Push("Bye  "), Mor$HALT(4, 0)), 4, "Halt: Bye [1/1/16] ");
    const auto hooked = [] {
        UseTracedBox(okButton);
        // The hook gets the code as its argument and the message on the stack. It replaces the
        // box, of which nothing is traced, but not the end: the exit code is still 5.
        Install<Hook::Halt>(+[](int code) { Trace("hook " + std::to_string(code) + " " + Pop()); });
        Push("Bye");
        Mor$HALT(5, 0);
    };
    EXPECT_CHILD(hooked(), 5, "hook 5 Bye");
}

// The code that SETEXITCODE stores is the one that a later close-down replaces, and the SHUTDOWN procedure runs on the
// way out.
TEST(Shutdown, RunsAtTheCloseDownThatStoresTheExitCode)
{
    const auto closeDown = [] {
        Mor$SHUTDOWN(+[] { Trace("shutdown"); });
        Mor$SETEXITCODE(7);
        // Traced before the close-down, while the code is still 7. RTLCloseDown then runs the
        // SHUTDOWN procedure and stores 4, which ExitProcess reads back.
        Trace(std::to_string(Mor$GETEXITCODE()) + " ");
        RTLCloseDown(4);
        ExitProcess(Mor$GETEXITCODE());
    };
    EXPECT_CHILD(closeDown(), 4, "7 shutdown");
}

// A fresh process: the first call seeds the generator from the clock, a later one leaves it alone.
TEST(Init, SeedsTheRandomGeneratorOnlyTheFirstTime)
{
    const auto start = [] {
        // Seeding with 1 makes the next number known, so a different one after the first Mor$init
        // shows that it seeded anew. After the second Mor$init the number must be the one that
        // seed 7 gives, which shows that the seed was left alone.
        StdSrand(1);
        const int fromOne = StdRand();
        StdSrand(1);
        Mor$init();
        const int fromClock = StdRand();
        StdSrand(7);
        const int fromSeven = StdRand();
        StdSrand(7);
        Mor$init();
        Trace(fromClock != fromOne ? "seeded " : "not seeded ");
        Trace(StdRand() == fromSeven ? "once" : "again");
        ExitProcess(0);
    };
    EXPECT_CHILD(start(), 0, "seeded once");
}

TEST(Halt, WithoutTheRunTimeBoxTheSystemsBoxShowsTheMessage)
{
    const auto halt = [] {
        // Without a run-time box to call, HALT falls back on the system's message box, which is
        // traced instead of shown.
        showRunTimeBox = nullptr;
        TraceSystemMessageBoxes();
        Push("Bye");
        Mor$HALT(6, 0);
    };
    EXPECT_CHILD(halt(), 6, "Halt: Bye");
}

TEST(Stop, AsksAndEndsOnlyOnAbort)
{
    // A null message stands for a STOP without one: the flag is then 1, and the box asks "Exit?".
    // Exit code 9 and "went on" show that STOP returned; on abort the process ends inside STOP
    // with code 0.
    const auto stop = [](const char* message, unsigned given) {
        UseTracedBox(given);
        Push(message ? message : "");
        Mor$STOP(message == nullptr);
        Trace("went on");
        ExitProcess(9);
    };
    EXPECT_CHILD(stop(nullptr, ignoreButton), 9, "Stop: Exit? [40/8/16] went on");
    EXPECT_CHILD(stop("Quit now", ignoreButton), 9, "Stop: Quit now [40/8/16] went on");
    EXPECT_CHILD(stop("Quit now", abortButton), 0, "Stop: Quit now [40/8/16] ");

    const auto hooked = [] {
        UseTracedBox(abortButton);
        // The box would answer abort, yet the program goes on: with a hook installed the box is
        // not asked, and the hook's return continues the program.
        Install<Hook::Stop>(+[](int omitted) { Trace("hook " + std::to_string(omitted) + " " + Pop() + " "); });
        Push("Quit");
        Mor$STOP(0);
        Trace("went on");
        ExitProcess(9);
    };
    EXPECT_CHILD(hooked(), 9, "hook 0 Quit went on");
}

class Assertions : public testing::Test {
protected:
    ~Assertions() override
    {
        // The hooks would otherwise stay for later tests in this process. The cast gives the null
        // pointer a type from which Signature can be deduced.
        Install<Hook::Assert>(static_cast<void (*)(unsigned)>(nullptr));
        Install<Hook::Assert2>(static_cast<void (*)(unsigned)>(nullptr));
    }

    // Static, because a hook is a plain function without captures and can reach nothing else of
    // the fixture.
    static inline std::string heard;
};

// Continues after the assertion's report, and answers its caption and the message it starts with.
std::string ContinuedReport(const std::function<void()>& body)
{
    std::string shown;
    DialogDriver driver{1, [&](const ShownDialog& dialog) {
                            // Cuts the text where the process details start, since those differ
                            // from run to run. The callback fills shown while body is held up in
                            // the dialog.
                            shown = dialog.caption + ": " + dialog.text.substr(0, dialog.text.find("\r\nProcess PID="));
                            return std::string{"Continue"};
                        }};
    body();
    driver.Seen();
    return shown;
}

TEST_F(Assertions, ReportThePlaceAndTheMessageCutTo512Characters)
{
    EXPECT_EQ(ContinuedReport([] { Mor$AssertFailed(12, "orders.clw"); }),
              "Assertion Failed: Assertion failed  on line: 12 in file orders.clw");

    const std::string longMessage = std::string(600, 'x');
    // Blanks at the end are dropped, a message of blanks alone still gets its line, and 600
    // characters are cut to 512. The line number 4000000000 does not fit a signed 32-bit integer,
    // so it also shows that the number is written unsigned.
    for (const auto& [message, shown] : {std::pair{std::string{"Too late  "}, std::string{"Too late"}},
                                         {std::string{"   "}, std::string{}},
                                         {longMessage, longMessage.substr(0, 512)}}) {
        Push(message);
        EXPECT_EQ(ContinuedReport([] { Mor$AssertFailedM(4000000000u, "a.clw"); }),
                  "Assertion Failed: Assertion failed  on line: 4000000000 in file a.clw\r\nMessage: " + shown);
    }
}

TEST_F(Assertions, HooksTakeOverTheSecondOnlyForAMessage)
{
    // Without a second hook, the first one serves assertions with a message too, and finds the
    // file name on top of the stack.
    Install<Hook::Assert>(+[](unsigned line) { heard += "first " + std::to_string(line) + " " + Pop() + ";"; });
    Mor$AssertFailed(1, "f.clw");
    Push("  ");
    Mor$AssertFailedM(2, "f.clw");
    EXPECT_EQ(heard, "first 1 f.clw;first 2 f.clw;");

    heard.clear();
    Install<Hook::Assert2>(+[](unsigned line) {
        const std::string file = Pop();
        heard += "second " + std::to_string(line) + " " + file + " " + Pop() + ";";
    });
    Push("Why ");
    Mor$AssertFailedM(3, "f.clw");
    Push("");
    Mor$AssertFailedM(4, "f.clw");
    EXPECT_EQ(heard, "second 3 f.clw Why;first 4 f.clw;");
}

} // namespace
