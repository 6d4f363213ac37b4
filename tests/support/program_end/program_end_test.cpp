// A test program ends only once every thread that it started has got past its start: a process that Wine ends while
// it is still setting one of its threads up can be killed on its way out, after all its tests passed. And the
// close-down of an exit jump or an exit leaves the windows of threads that run on, or are still ending, to those
// threads, the thread that ended the program among them, and the process then ends, however its end kills them.
#include "foundation/system/system_settings.h"
#include "support/call_hold.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/dialog_driver.h"
#include "support/faults.h"
#include "support/handle_count.h"
#include "support/protected_call.h"
#include "support/published_block.h"
#include "support/run_files.h"
#include "support/settled_threads.h"
#include "support/test_thread.h"
#include "support/window/accept_loop.h"
#include "support/window/refused_windows.h"
#include "support/window/window_script.h"

#include <morvane/brushes.h>
#include <morvane/close_down.h>
#include <morvane/diagnostics.h>
#include <morvane/events.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace {

constexpr char endCaseVariable[] = "MORRUN_PROGRAM_END_CASE";
constexpr char resumedLate[] = "resumed late";
constexpr char neverResumed[] = "never resumed";
// What the second program's own code returns, which its end must keep.
constexpr DWORD secondProgramResult = 7;
// Long enough that the program's code has returned before the thread is let go, so that only its end can wait for
// it; a busy machine that takes longer over the end only makes the case weaker.
constexpr DWORD resumeDelay = 200;
constexpr char resumedTrace[] = "the thread was let go\n";
constexpr char givenUpTrace[] = "was still starting or ending after 30 s; it ends regardless";
constexpr char exitJumpFree[] = "exit jump free";
constexpr char closedOnItsOwnThread[] = "the window closed on its own thread\n";
constexpr char exitJumpFreeOfEnding[] = "exit jump free of ending";
constexpr char handedToItsThread[] = "the free was handed to the window's thread\n";
constexpr char exitJumpFreeOfKilled[] = "exit jump free of killed";
constexpr char closedByTheExitProcedure[] = "the exit procedure closed the window itself\n";
// The same for the standard library's exit, and for a CLOSE of a window whose thread was killed inside its ACCEPT.
constexpr char exitFreeOfKilled[] = "exit free of killed";
constexpr char exitCloseOfKilledInAccept[] = "exit close of killed in accept";
constexpr char exitJumpCloseOfKilledInAccept[] = "exit jump close of killed in accept";
// Two threads close the killed thread's window in the close-down: the exit procedure and a thread that runs on.
constexpr char exitJumpCloseOfKilledTwice[] = "exit jump close of killed twice";
constexpr char exitCloseOfKilledTwice[] = "exit close of killed twice";
constexpr char awaitedTheFirstCloser[] = "the second closer waited for the first's close\n";
// The exit procedure closes a second window of the killed thread, opened above the other thread's.
constexpr char exitJumpCloseOfKilledBelowClaimed[] = "exit jump close of killed below claimed";
constexpr char exitCloseOfKilledBelowClaimed[] = "exit close of killed below claimed";
constexpr char exitJumpAwaitsCloseOfKilled[] = "exit jump awaits close of killed";
constexpr char exitAwaitsCloseOfKilled[] = "exit awaits close of killed";
constexpr char awaitedTheOtherClose[] = "the exit procedure waited for the other thread's close\n";
// That thread's close hook leaves the window open, or raises, and the exit procedure closes it after all.
constexpr char exitJumpFreeOfKilledLeftOpen[] = "exit jump free of killed left open";
constexpr char exitJumpFreeOfKilledUnwound[] = "exit jump free of killed unwound";
// That thread's close hook holds the claim until the exit procedure's free waits for it, and then leaves it open.
constexpr char exitJumpFreeOfKilledLeftOpenWhileAwaited[] = "exit jump free of killed left open while awaited";
// The killed thread's window has a dependent whose thread was killed too, which never answers its owner's close.
constexpr char exitCloseOfKilledWithKilledDependent[] = "exit close of killed with killed dependent";
constexpr char exitJumpCloseOfKilledWithKilledDependent[] = "exit jump close of killed with killed dependent";
// The killed thread was killed holding the turn to destroy windows, which it never lets go.
constexpr char exitCloseOfKilledHoldingTheTurn[] = "exit close of killed holding the turn";
// The other thread that closes the killed thread's window is killed itself inside that close, holding the claim.
constexpr char exitCloseOfKilledPastKilledCloser[] = "exit close of killed past killed closer";
constexpr char exitJumpCloseOfKilledPastKilledCloser[] = "exit jump close of killed past killed closer";
// Outside any close-down, the program's own code CLOSEs, or frees, a window of a thread that it killed with it open.
constexpr char closeOfKilled[] = "close of killed";
constexpr char freeOfKilled[] = "free of killed";
constexpr char closedByTheCaller[] = "the caller closed the killed thread's window itself\n";
// The same while another thread holds the claim on that thread's windows, CLOSEing the one opened above it.
constexpr char closeOfKilledBelowClaimed[] = "close of killed below claimed";
constexpr char freeOfKilledBelowClaimed[] = "free of killed below claimed";
constexpr char closedByTheClaimer[] = "the claimer closed the window left to it\n";
// The same CLOSE made by an exit procedure, whose wait for that claimer runs out its bound before the claimer's close
// is over.
constexpr char exitCloseOfKilledBelowSlowClaimer[] = "exit close of killed below slow claimer";
// The same CLOSE outside any close-down, the claimer's close unwound by the program's code once it is left to it.
constexpr char closeOfKilledBelowUnwoundClaimer[] = "close of killed below unwound claimer";
// The same CLOSE of a window that the first claimer closed, still in its own close, and that was opened again on a
// second thread then killed, whose windows a second claimer holds.
constexpr char closeOfReopenedKilledBelowSecondClaimer[] = "close of reopened killed below second claimer";
// The same, the program CLOSEing first a window opened on the second thread above it: the claimer makes the two in
// the order asked.
constexpr char closesOfReopenedKilledInOrder[] = "closes of reopened killed in order";
constexpr char closedInTheOrderAsked[] = "the claimer made the closes left to it in the order asked\n";
// Outside any close-down, the program CLOSEs a window of its main thread whose dependent's thread it killed.
constexpr char closeOfOwnerOfKilled[] = "close of owner of killed";
constexpr char ownerClosed[] = "the owner closed past its killed dependent\n";
// What the diagnostic log says of an owner's wait for its dependents that has lasted its bound.
constexpr char dependentsWaitBound[] = "windows that depend on a closing window have not closed";
// The same, the dependent's thread killed in the middle of that dependent's close, which the owner's close asked for.
constexpr char closeOfOwnerOfKilledMidClose[] = "close of owner of killed mid close";
// The same, the dependent's thread killed with it open, and the dependent let go in the middle of the owner's wait by
// another thread that CLOSEs it and is killed there in turn, while a second dependent keeps that wait going.
constexpr char closeOfOwnerPastKilledClaimer[] = "close of owner past killed claimer";
// Two threads of the language each claim the close of one killed thread's windows, and each one's close hook CLOSEs a
// window of the other killed thread: the second to ask finds its wait would close a ring, and leaves its CLOSE to the
// first.
constexpr char exitCloseOfKilledInARing[] = "exit close of killed in a ring";
constexpr char exitJumpCloseOfKilledInARing[] = "exit jump close of killed in a ring";
// As that, the ring closed through a CLOSE that the exit procedure's thread makes, and waits in, as it answers a
// message sent to it while it waits for a claim.
constexpr char exitCloseOfKilledInAnInnerRing[] = "exit close of killed in an inner ring";
// Three claimers, the exit procedure's CLOSE waiting for the first's claim, which waits for the second's, which was
// killed waiting for the exit procedure's.
constexpr char exitCloseOfKilledPastAKilledWaiter[] = "exit close of killed past a killed waiter";
// As the ring, the second thread's hook CLOSEing a window that the first killed thread opened below the exit
// procedure's, which the exit procedure's close does not take along.
constexpr char exitCloseOfKilledBelowARing[] = "exit close of killed below a ring";
constexpr char exitJumpCloseOfKilledBelowARing[] = "exit jump close of killed below a ring";
constexpr char ringWaitedNoBound[] = "the closes of two killed threads' windows ended without a ring of waits\n";
constexpr char leftToAClaimer[] = "is left to thread";
constexpr char claimWaitBound[] = "for another thread's close of the windows of a thread that has ended";
constexpr char exitJumpMidCall[] = "exit jump mid call";
constexpr char exitJumpMidDrawing[] = "exit jump mid drawing";
constexpr char exitJumpMidAllocation[] = "exit jump mid allocation";
constexpr char exitJumpPastSuspendedAllocator[] = "exit jump past suspended";
constexpr char lastSuspendStopped[] = "the last SUSPEND stopped the allocator\n";
constexpr char suspendMetTheHeap[] = "a SUSPEND met the allocator holding the heap\n";
constexpr char returnMidCall[] = "return mid call";
constexpr char exitJumpCloseAtOnce[] = "exit jump close at once";
constexpr char exitJumpFreeAtOnce[] = "exit jump free at once";
constexpr char exitCloseAtOnce[] = "exit close at once";
constexpr char exitFreeAtOnce[] = "exit free at once";
// The exit procedure's free returns once the window's thread has let the window go, and the exit procedure reads the
// object still after that thread is done with it.
constexpr char exitJumpFreeKept[] = "exit jump free kept";
constexpr char exitFreeKept[] = "exit free kept";
constexpr char keptToTheEnd[] = "the object of the freed window was kept to the end\n";
// The thread that opened the window ends the program itself, handing its close-down to the main thread.
constexpr char ownExitJumpClose[] = "own exit jump close";
constexpr char ownExitJumpFree[] = "own exit jump free";
constexpr char ownExitClose[] = "own exit close";
constexpr char ownExitFree[] = "own exit free";
// The same thread ends the program from the body of its window's ACCEPT loop.
constexpr char ownExitCloseInAccept[] = "own exit close in accept";
constexpr char ownExitJumpCloseInAccept[] = "own exit jump close in accept";
// The same thread, as it answers the exit procedure's CLOSE in its wait for the process's end, runs the program's close
// hook there, which raises; or the program's code that it runs as it answers a message in that wait raises, before the
// CLOSE comes.
constexpr char ownExitCloseRaises[] = "own exit close raises";
constexpr char ownExitJumpCloseRaises[] = "own exit jump close raises";
constexpr char ownExitWaitRaises[] = "own exit wait raises";
constexpr char ownExitJumpWaitRaises[] = "own exit jump wait raises";
// The same raise in the hand-over's first wait, for the thread table that another thread holds as the main thread's
// stop begins.
constexpr char ownExitTableWaitRaises[] = "own exit table wait raises";
constexpr char ownExitJumpTableWaitRaises[] = "own exit jump table wait raises";
// The same thread's wait for the process's end, in which the program's code raises what no guard examines, under a
// frame of the program's own that takes every exception: a division by zero, and another compiler's C++ exception.
constexpr char ownExitWaitPasses[] = "own exit wait passes";
constexpr char ownExitJumpWaitPasses[] = "own exit jump wait passes";
constexpr char lastChanceReached[] = "the system's last chance was reached\n";
// The same wait, of a thread that the program started itself, outside every frame of the library's, which ends the
// program in a window procedure of its own as it answers a message sent to it: the system's frame of that call lies
// between the program's code and the frames of the thread's start.
constexpr char programThreadSentWaitPasses[] = "program thread sent wait passes";
// The same wait, where the program's own last chance ends the process with the code.
constexpr char ownExitWaitPassesToTheEnd[] = "own exit wait passes to the end";
// The same wait, in which the program's code jumps back, with the C library's long jump, to a point that the thread set
// before it ended the program, which unwinds the frames between.
constexpr char ownExitWaitJumpsOut[] = "own exit wait jumps out";
constexpr char ownExitJumpWaitJumpsOut[] = "own exit jump wait jumps out";
constexpr char unwindStopped[] = "the unwinding was stopped there, and it waits on";
// The same wait, in which the program's code makes an exit jump with a code of its own, after the standard library's
// exit that the thread handed over.
constexpr char ownExitWaitExitJump[] = "own exit wait exit jump";
// The same exit jump in the hand-over's first wait, for the thread table that another thread holds as the main
// thread's stop begins, before the main thread has taken the exit over.
constexpr char ownExitTableWaitExitJump[] = "own exit table wait exit jump";
// The same exit jump made there by another thread of the program's, which the waiting thread waits for.
constexpr char ownExitTableWaitOtherExitJump[] = "own exit table wait other exit jump";
constexpr char otherExitJumpReturned[] = "the other thread's exit jump returned\n";
// The same, the other thread holding data of a module of its own, whose end for the thread runs as it ends after its
// exit jump returned, once the program is closing.
constexpr char ownExitTableWaitOtherExitJumpEnds[] = "own exit table wait other exit jump ends";
constexpr char otherJumpersModuleEndRan[] = "the module's end ran for the other thread after its exit jump\n";
// A thread that the program started itself, with no record of the library's, ends the program while another thread
// holds the thread table, and the program's code that it runs in its wait for that table attaches the thread to the
// library and makes a failed ASSERT, whose dialog has Close Application chosen.
constexpr char programThreadTableWaitCloses[] = "program thread table wait closes";
// The same, the thread holding the loader's lock from the dialog's answer on, as code in a module's entry point would.
constexpr char programThreadTableWaitClosesUnderTheLoadersLock[] =
    "program thread table wait closes under loader's lock";
// The same thread, whose program code there raises what a frame of the program's outside its exit, or its exit jump,
// takes; the thread then ends the program again.
constexpr char programThreadTableWaitUnwound[] = "program thread table wait unwound";
constexpr char programThreadTableWaitUnwoundExitJump[] = "program thread table wait unwound exit jump";
// The same exit, the program's code in the wait setting the exit code before it raises.
constexpr char programThreadTableWaitSetsTheCodeAndUnwinds[] = "program thread table wait sets the code and unwinds";
constexpr char unwoundOutOfTheEnd[] = "the program's frame took the raise out of the end of the program\n";
constexpr char secondEndReturned[] = "the second end of the program returned\n";
constexpr char moduleEndRanAfterTheTakeBack[] = "the module's end ran for a thread that ended after the take-back\n";
// The exit code that the program sets before the end that is taken back, and the one that its code in the hand-over's
// wait sets, when it sets one; the code read back after the take-back is traced.
// The same end taken back several times over.
constexpr char programThreadTableWaitUnwoundAgainAndAgain[] = "program thread table wait unwound again and again";
constexpr int repeatedTakeBacks = 8;

std::string HandlesLeftByTheTakeBacks(long count)
{
    return "the take-backs left " + std::to_string(count) + " handles\n";
}

constexpr int codeBeforeTheTakenBackEnd = 4;
constexpr int codeSetInTheHandOver = 5;
bool setsACodeInTheHandOver = false;

std::string ExitCodeAfterTheTakeBack(int code)
{
    return "the exit code after the take-back was " + std::to_string(code) + "\n";
}
constexpr int nestedExitJumpCode = 9;
// The same thread's end of the program taken back while a started thread's Close Application, or the main thread's
// own exit, came back for its hand-over and waits; the thread does not end the program again.
constexpr char programThreadTableWaitUnwoundOtherCloses[] = "program thread table wait unwound, other closes";
constexpr char programThreadTableWaitUnwoundMainExits[] = "program thread table wait unwound, main thread exits";
constexpr char programThreadTableWaitUnwoundMainExitJumps[] = "program thread table wait unwound, main exit jumps";
constexpr char mainThreadsEndReturned[] = "the main thread's own end of the program returned\n";
// The same thread's end of the program, or exit jump, taken back while a started thread HALTs: the HALT returns into
// the program (the thread that hands over may wait for it), and the program ends with its code.
constexpr char programThreadTableWaitUnwoundOtherHalts[] = "program thread table wait unwound, other halts";
constexpr char programThreadTableWaitUnwoundExitJumpOtherHalts[] =
    "program thread table wait unwound exit jump, other halts";
constexpr int otherThreadsHaltCode = 11;
constexpr char otherThreadsHaltReturned[] = "the other thread's HALT returned\n";
// The same take-back after the main thread's own exit came back for the hand-over and the main thread was halted in
// its wait for the take-back: the event that it waited on is closed by the take-back.
constexpr char programThreadTableWaitUnwoundHaltedMain[] = "program thread table wait unwound, halted main";
constexpr char waiterHalted[] = "the main thread was halted in its wait\n";
constexpr char waitersEventClosed[] = "the event of the halted main thread's wait was closed\n";
constexpr char waitersEventLeftOpen[] = "the event of the halted main thread's wait was left open\n";
constexpr char nobodyEndedAfterTheTakeBack[] = "nobody ended the program after the take-back\n";
// The same thread, whose end is handed over to the main thread, raises in its wait for the process's end what a frame
// of the program's outside that end takes.
constexpr char programThreadEndWaitRaises[] = "program thread end wait raises";
// The same Close Application in the table wait, the main thread being one that cannot be stopped.
constexpr char programThreadTableWaitClosesMainUnstoppable[] = "program thread table wait closes, main unstoppable";
constexpr char mainCouldNotBeStopped[] = "since the main thread could not be made to stop";
// A thread that ends the program hands the close-down over to the main thread, and a run-time error of another thread
// has Close Application chosen in its dialog once the exit procedures have begun.
constexpr char exitOtherClosesApplication[] = "exit other closes application";
constexpr char exitJumpOtherClosesApplication[] = "exit jump other closes application";
constexpr char closerWaited[] = "the other thread waited for the end\n";
constexpr char closerTooEarly[] = "the dialog was answered before the exit procedures began\n";
// The same, and then, while that thread waits, an exit procedure makes an exit jump of its own, or has Close
// Application chosen in the dialog of a failed ASSERT.
constexpr char exitOtherClosesExitJumps[] = "exit other closes, exit procedure exit jumps";
constexpr char exitOtherClosesClosesToo[] = "exit other closes, exit procedure closes too";
constexpr char exitJumpOtherClosesClosesToo[] = "exit jump other closes, exit procedure closes too";
// An exit jump's own exit procedure, on the main thread, has Close Application chosen in such a dialog.
constexpr char exitJumpProcedureCloses[] = "exit jump procedure closes";
constexpr char exitProcedureWentOn[] = "the exit procedure went on after it asked for the end\n";
// A thread that ends, inside the library's entry point, has Close Application chosen in the dialog of a failed ASSERT
// that a module's end makes there, once the exit procedures of another thread's exit have begun.
constexpr char exitEndingThreadCloses[] = "exit ending thread closes";
// The same thread, holding the loader's lock outside the library's entry point as another module's entry point would,
// has Close Application chosen there.
constexpr char exitLockHolderCloses[] = "exit loader's lock holder closes";
// The same thread, as it answers the exit procedure's CLOSE of its window, asks a question in the program's close hook,
// whose modal loop takes the CLOSE of a second window of its that another thread posted to it before the program ended.
constexpr char ownExitCloseTakesAPostedOne[] = "own exit posted close";
constexpr char ownExitJumpCloseTakesAPostedOne[] = "own exit jump posted close";
constexpr char questionAnswered[] = "the close hook's question was answered\n";
// The exit procedures hand the CLOSE of that thread's window and then of a second window of its, whose close hook
// leaves it open, and the second is answered nested inside the tail of the first, after its window was let go.
constexpr char ownExitNestedClose[] = "own exit nested close";
constexpr char ownExitJumpNestedClose[] = "own exit jump nested close";
constexpr char secondCloseReturned[] = "the exit procedure's second close returned\n";
constexpr char wentOnBeforeTheQuestion[] = "the exit procedure went on before the close hook's question was answered\n";
// The same thread's close hook, as it answers the exit procedure's CLOSE, makes a run-time error: its dialog is shown,
// and Close Application chosen in it, as one would while the program closes.
constexpr char ownExitErrorChoosesClose[] = "own exit error chooses close";
constexpr char ownExitJumpErrorChoosesClose[] = "own exit jump err chooses close";
// The same thread's wait for the main thread's end raises, and its report shows the exception's dialog, which is
// answered only once the main thread has carried the close-down out and waits for that answer before it ends the
// process.
constexpr char ownExitEndWaitDialog[] = "own exit end wait dialog";
constexpr char ownExitJumpEndWaitDialog[] = "own exit jump end wait dialog";
// The same for the exit, whose last exit procedure, on the main thread, then makes an exit jump.
constexpr char ownExitEndWaitDialogThenExitJumps[] = "own exit end wait dialog, exit procedure exit jumps";
constexpr char dialogAnsweredBeforeTheEnd[] = "the dialog was answered before the process ended\n";
constexpr char exitProceduresOver[] = "the exit procedures ran to their end\n";
constexpr char dialogAnswered[] = "the report's dialog was answered\n";
constexpr char raiseReported[] = "the raise was reported\n";
constexpr char wentBackToTheProgram[] = "the thread that ended the program went back to its code\n";
// The window's thread is in the middle of its OPEN, before the window has its handle.
constexpr char exitJumpCloseMidOpen[] = "exit jump close mid open";
constexpr char exitCloseMidOpen[] = "exit close mid open";
constexpr char closeReturned[] = "the close returned\n";
constexpr char destroyedOnItsOwnThread[] = "the window was destroyed on its own thread\n";
// What the library's diagnostic log says of the wait for that destroy once it has lasted as long as a hang would, and
// once it has reached its bound.
constexpr char handedCloseWaitBound[] = "for the thread of a window closed in a close-down to let it go";

struct Ended {
    DWORD exitCode = STILL_ACTIVE;
    std::string errors;
    // The library's diagnostic log, which the second program keeps in a file of its own run.
    std::string log;
};

std::string TakeFile(const std::string& name)
{
    std::ifstream in{name, std::ios::binary};
    std::string text{std::istreambuf_iterator<char>{in}, {}};
    in.close();
    DeleteFileA(name.c_str());
    return text;
}

// This test program again, as the second program, with everything that it writes to stderr and to the log.
Ended RunSecondProgramFor(const char* endCase)
{
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, sizeof name);
    const std::string errorsFile = RunOwnFile("program_end_errors.txt");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    Owned<HANDLE> errors{
        CreateFileA(errorsFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr)};
    EXPECT_TRUE(errors);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors.get();
    startup.hStdError = errors.get();
    std::string line = "\"" + std::string{name} + "\" --second-program";
    SetEnvironmentVariableA(endCaseVariable, endCase);
    PROCESS_INFORMATION started{};
    const bool made =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableA(endCaseVariable, nullptr);
    errors = {};
    Ended ended;
    if (!made) {
        ADD_FAILURE() << "the second program did not start: error " << GetLastError();
        return ended;
    }
    const Owned<HANDLE> process{started.hProcess}, thread{started.hThread};
    // The case that gives up waits the bound once. A second program that hangs is ended here, so that its failure
    // leaves nothing behind.
    const bool endedInTime = WaitForSingleObject(process.get(), 3 * hangBound) == WAIT_OBJECT_0;
    EXPECT_TRUE(endedInTime) << "the second program did not end";
    if (!endedInTime && TerminateProcess(process.get(), 1))
        WaitForSingleObject(process.get(), hangBound);
    GetExitCodeProcess(process.get(), &ended.exitCode);
    ended.errors = TakeFile(errorsFile);
    ended.log = TakeFile(RunOwnFileOf(process.get(), runLogName));
    return ended;
}

bool Wrote(const Ended& ended, const char* text)
{
    return ended.errors.find(text) != std::string::npos;
}

// The second program of the case, which must end with what its own code returns.
Ended ExpectTheResultOf(const char* endCase)
{
    SCOPED_TRACE(endCase);
    Ended ended = RunSecondProgramFor(endCase);
    EXPECT_EQ(ended.exitCode, secondProgramResult) << ended.errors;
    return ended;
}

TEST(ProgramEnd, WaitsForAThreadThatStartsAfterTheProgramsCodeReturned)
{
    const Ended ended = ExpectTheResultOf(resumedLate);
    EXPECT_TRUE(Wrote(ended, resumedTrace)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, givenUpTrace)) << ended.errors;
}

TEST(ProgramEnd, GivesUpOnAThreadThatNeverStartsWithALineAndKeepsTheResult)
{
    const Ended ended = ExpectTheResultOf(neverResumed);
    EXPECT_TRUE(Wrote(ended, givenUpTrace)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, resumedTrace)) << ended.errors;
}

DWORD WINAPI EndAtOnce(void*)
{
    return 0;
}

// The wait of a program's end for its threads to settle does not end while one of them has not passed its start,
// however many others start and end meanwhile: one that ends as the wait looks at the threads must not make up for it.
TEST(ProgramEnd, ThreadsDoNotSettleWhileOneHasNotStartedAndOthersComeAndGo)
{
    constexpr DWORD looking = 5000;
    const Owned<HANDLE> notStarted{CreateThread(nullptr, 0, EndAtOnce, nullptr, CREATE_SUSPENDED, nullptr)};
    ASSERT_TRUE(notStarted);
    std::atomic<bool> enough = false;
    {
        const TestThread comings{[&enough] {
            while (!enough) {
                const Owned<HANDLE> brief{CreateThread(nullptr, 0, EndAtOnce, nullptr, 0, nullptr)};
                if (brief)
                    WaitForSingleObject(brief.get(), INFINITE);
            }
        }};
        EXPECT_FALSE(WaitUntilThreadsSettle(looking));
        enough = true;
    }
    ResumeThread(notStarted.get());
    EXPECT_EQ(WaitForSingleObject(notStarted.get(), hangBound), WAIT_OBJECT_0);
}

// An exit jump's close-down frees a window that another thread opened, from an exit procedure: the thread still runs,
// and closes the window itself, as at any other time.
TEST(ProgramEnd, AnExitJumpHasAWindowOfAThreadThatRunsClosedOnThatThread)
{
    const Ended ended = ExpectTheResultOf(exitJumpFree);
    EXPECT_TRUE(Wrote(ended, closedOnItsOwnThread)) << ended.errors;
}

// The second program's window, closed or freed by an exit procedure that returns at once, closed on its own thread:
// the process ends as soon as the exit procedures are over, killing that thread, so the window's close must have run
// there by the time the CLOSE or free returns, and not through the bound of the wait for it. The window's thread
// writes the trace itself as its window is destroyed.
void ExpectClosedOnItsThreadBeforeTheEnd(const char* endCase)
{
    SCOPED_TRACE(endCase);
    const Ended ended = ExpectTheResultOf(endCase);
    EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
    EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
}

// An exit procedure's CLOSE or free of a window of a thread that runs still.
TEST(ProgramEnd, AnExitJumpHasAWindowOfAThreadThatRunsClosedBeforeTheProcessEnds)
{
    for (const char* endCase : {exitJumpCloseAtOnce, exitJumpFreeAtOnce})
        ExpectClosedOnItsThreadBeforeTheEnd(endCase);
}

// The same, in the close-down of the standard library's exit, which ends the process as soon as its exit procedures
// are over too.
TEST(ProgramEnd, AnExitHasAWindowOfAThreadThatRunsClosedBeforeTheProcessEnds)
{
    for (const char* endCase : {exitCloseAtOnce, exitFreeAtOnce})
        ExpectClosedOnItsThreadBeforeTheEnd(endCase);
}

// An exit procedure's free of a window of a thread that runs still: the thread carries the free out, and the object,
// which the exit procedure's wait for it reads as it wakes, is not deleted under it while the process ends.
TEST(ProgramEnd, AnExitProceduresFreeOfAnotherThreadsWindowKeepsTheObjectToTheEnd)
{
    for (const char* endCase : {exitJumpFreeKept, exitFreeKept}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, keptToTheEnd)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The same, of a window of the thread that ended the program: it has handed the close-down to the main thread and
// waits for the process's end, taking no posted message any more, only those sent to it.
TEST(ProgramEnd, AThreadThatEndsTheProgramHasItsOwnWindowClosedBeforeTheProcessEnds)
{
    for (const char* endCase : {ownExitJumpClose, ownExitJumpFree, ownExitClose, ownExitFree})
        ExpectClosedOnItsThreadBeforeTheEnd(endCase);
}

// The same CLOSE, made as that thread ended the program from the body of its window's ACCEPT loop: the loop that would
// close the window lies below the thread's wait for the process's end and never runs again, so the window closes at
// once, as the thread answers the CLOSE there.
TEST(ProgramEnd, AThreadThatEndsTheProgramInItsWindowsLoopHasTheWindowClosedBeforeTheProcessEnds)
{
    for (const char* endCase : {ownExitCloseInAccept, ownExitJumpCloseInAccept})
        ExpectClosedOnItsThreadBeforeTheEnd(endCase);
}

// The same CLOSE, whose program code (the close hook) raises as the thread that ended the program answers it in its
// wait for the process's end, and leaves the window open: the thread never goes back to the program's code, which
// would run on while the main thread ends the process under it, whether the system's dispatch of the sent message drops
// the raise or carries it into the wait, and the exit procedure's wait for the close ends as that thread is done with
// it, not at its bound.
TEST(ProgramEnd, AThreadThatEndsTheProgramStaysInItsWaitWhenItsWindowsCloseRaises)
{
    for (const char* endCase : {ownExitCloseRaises, ownExitJumpCloseRaises}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The same CLOSE, whose close hook asks a question and takes, in its modal loop, a CLOSE of a second window of the
// thread that another thread posted to it earlier: the exit procedure's wait for its own CLOSE goes on while the
// question stands, rather than end as the other request is answered and let the process end under the question.
TEST(ProgramEnd, AThreadThatEndsTheProgramFinishesAHandedCloseThatTakesAPostedOneMeanwhile)
{
    for (const char* endCase : {ownExitCloseTakesAPostedOne, ownExitJumpCloseTakesAPostedOne}) {
        SCOPED_TRACE(endCase);
        const Ended ended = RunSecondProgramFor(endCase);
        EXPECT_EQ(ended.exitCode, secondProgramResult);
        EXPECT_TRUE(Wrote(ended, questionAnswered)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentOnBeforeTheQuestion)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The exit procedure's wait for the first CLOSE ends as the window is let go, while that thread is still in the close's
// tail, and the second CLOSE, whose close hook leaves its window open, is answered nested there and over before the
// first: the exit procedure's wait for it ends as it has been answered, though the first is answered after it, rather
// than wait out its bound for a request long over.
TEST(ProgramEnd, AThreadThatEndsTheProgramAnswersAHandedCloseNestedInAnEarliersTail)
{
    for (const char* endCase : {ownExitNestedClose, ownExitJumpNestedClose}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, secondCloseReturned)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// A run-time error of the close hook as that thread answers the CLOSE, and Close Application chosen in its dialog: the
// thread has handed the close-down over already, so it abandons what it ran and waits on, as Close Thread would, and
// the exit procedures run to their end, rather than have that thread end the process at once or ask for the close-down
// again for ever.
TEST(ProgramEnd, AThreadThatEndsTheProgramWaitsOnWhenItsReportClosesTheApplication)
{
    for (const char* endCase : {ownExitErrorChoosesClose, ownExitJumpErrorChoosesClose}) {
        SCOPED_TRACE(endCase);
        const Ended ended = RunSecondProgramFor(endCase);
        EXPECT_EQ(ended.exitCode, secondProgramResult);
        EXPECT_TRUE(Wrote(ended, dialogAnswered)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// A raise in that thread's wait for the main thread's end whose report shows its dialog: the main thread, once it has
// carried the close-down out, waits for the dialog's answer before it ends the process, rather than end it under the
// dialog, which nobody could then answer. So too when an exit procedure's exit jump ends the process there, with its
// code.
TEST(ProgramEnd, AThreadThatEndsTheProgramHasTheDialogOfARaiseInItsWaitAnsweredBeforeTheProcessEnds)
{
    const struct {
        const char* endCase;
        DWORD exitCode;
    } rows[] = {{ownExitEndWaitDialog, secondProgramResult},
                {ownExitJumpEndWaitDialog, secondProgramResult},
                {ownExitEndWaitDialogThenExitJumps, nestedExitJumpCode}};
    for (const auto& [endCase, exitCode] : rows) {
        SCOPED_TRACE(endCase);
        const Ended ended = RunSecondProgramFor(endCase);
        EXPECT_EQ(ended.exitCode, exitCode) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, dialogAnsweredBeforeTheEnd)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    }
}

// The program's code that the same thread runs as it answers a message in that wait raises there, before the exit
// procedure's CLOSE comes, or in the hand-over's first wait, for the thread table as the main thread's stop begins:
// the raise is reported as one that ends the thread's body is, and the thread waits on, so that the close-down that it
// asked for is carried out and it still answers the CLOSE, closing the window on its own thread, and never goes back
// to the program's code.
TEST(ProgramEnd, AThreadThatEndsTheProgramReportsARaiseInItsWaitAndWaitsOn)
{
    for (const char* endCase :
         {ownExitWaitRaises, ownExitJumpWaitRaises, ownExitTableWaitRaises, ownExitJumpTableWaitRaises}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, raiseReported)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// What the report of that wait lets pass, a code that no guard examines, goes on to the system's last chance (here the
// program's own, which lets the program go on), as it does past a thread's body: not to a frame of the program's code
// outside the wait, which would take the thread back into the program while the main thread ends the process under it.
TEST(ProgramEnd, AThreadThatEndsTheProgramLeavesWhatItsWaitsReportLetsPassToTheSystemsLastChance)
{
    for (const char* endCase : {ownExitWaitPasses, ownExitJumpWaitPasses}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, lastChanceReached)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The same for a thread that the program started itself, with no frame of the library's outside its code, that ends
// the program in its own window's procedure as it answers a sent message: the system's frame of that call, whose
// handler lies in the system's code too, is not one of the thread start's, and does not take the exception back to the
// program's loop.
TEST(ProgramEnd, AProgramsOwnThreadThatEndsTheProgramAsItAnswersASentMessageLeavesWhatItsWaitLetsPassToTheLastChance)
{
    const Ended ended = ExpectTheResultOf(programThreadSentWaitPasses);
    EXPECT_TRUE(Wrote(ended, lastChanceReached)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
}

// The program's own last chance may end the process instead: the system's frame at the thread's start then unwinds the
// thread to itself on its way to the end of the process, which is no unwinding out of the wait to be stopped.
TEST(ProgramEnd, AThreadThatEndsTheProgramLetsTheLastChanceEndTheProcessForWhatItsWaitsReportLetsPass)
{
    const Ended ended = RunSecondProgramFor(ownExitWaitPassesToTheEnd);
    EXPECT_EQ(ended.exitCode, DWORD{EXCEPTION_INT_DIVIDE_BY_ZERO}) << ended.errors;
    EXPECT_TRUE(Wrote(ended, lastChanceReached)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    EXPECT_EQ(ended.log.find(unwindStopped), std::string::npos) << ended.log;
}

// The program's code that runs in that wait unwinds the thread to a frame of its own outside the wait, which the
// hand-over left out of the chain: the unwinding cleans up what lies inside the wait and stops there, the log says
// so, and the thread waits on, rather than end the process in the system's unwinder, which finds its target gone.
TEST(ProgramEnd, AThreadThatEndsTheProgramStopsAnUnwindingOutOfItsWait)
{
    for (const char* endCase : {ownExitWaitJumpsOut, ownExitJumpWaitJumpsOut}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_NE(ended.log.find(unwindStopped), std::string::npos) << ended.log;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The program's code that runs in that wait, after the standard library's exit, makes an exit jump: the main thread
// already carries out the close-down that the thread handed over, and is not stopped again; the exit procedures run
// to their end once, the thread still closes its window, and the process ends with the exit's code, the first. So too
// for an exit jump made in the hand-over's wait for the thread table, before the main thread has taken the exit over:
// the hand-over under way is the one, and the exit jump returns into it rather than begin a second.
TEST(ProgramEnd, AThreadThatEndsTheProgramLeavesTheCloseDownToTheMainThreadAtANestedExitJump)
{
    for (const char* endCase : {ownExitWaitExitJump, ownExitTableWaitExitJump}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The same exit jump made by another thread while that thread's stop of the main thread waits for the thread table:
// it finds the hand-over at work and returns, rather than begin a second hand-over with a code of its own.
TEST(ProgramEnd, AnExitJumpOfAnotherThreadInTheMiddleOfAHandOverReturns)
{
    const Ended ended = ExpectTheResultOf(ownExitTableWaitOtherExitJump);
    EXPECT_TRUE(Wrote(ended, otherExitJumpReturned)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, destroyedOnItsOwnThread)) << ended.errors;
}

// An exit jump begins a fatal exit even where it returns, finding another thread's hand-over at work: the program is
// closing from then on, and the module's end for that thread, which ends after it, does not run, as it does not
// once any exit jump has begun.
TEST(ProgramEnd, AnExitJumpOfAnotherThreadInTheMiddleOfAHandOverMarksTheProgramClosing)
{
    const Ended ended = ExpectTheResultOf(ownExitTableWaitOtherExitJumpEnds);
    EXPECT_TRUE(Wrote(ended, otherExitJumpReturned)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, otherJumpersModuleEndRan)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
}

// A thread with no record of its own, which has no report to abandon what it ran, ends the program, and Close
// Application is chosen in the dialog of a failed ASSERT of the program's code that it runs in the hand-over's wait for
// the thread table, before the main thread's stop is made: the main thread is made to stop there and carries the
// close-down out, its exit procedures run, and the process ends with the exit's code, rather than have the thread ask
// for the end again and again at full speed with its stop never made.
TEST(ProgramEnd, CloseApplicationOfAThreadWithNoRecordBeforeItsHandOverStopsTheMainThreadHasTheCloseDownCarriedOut)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitCloses);
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
}

// The same thread holding the loader's lock as it closes the application: the main thread's end would wait for that
// lock, so the thread ends the process itself with the exit's code, cutting the exit procedures short, rather than
// make the main thread stop and wait for an end that never comes.
TEST(ProgramEnd, CloseApplicationOfAThreadWithNoRecordBeforeItsHandOverUnderTheLoadersLockEndsTheProcess)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitClosesUnderTheLoadersLock);
    EXPECT_FALSE(Wrote(ended, exitProceduresOver)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
}

// A thread with no record of its own ends the program, and the program's code that it runs in the hand-over's wait for
// the thread table raises what a frame of the program's outside the end takes, before the main thread's stop is made:
// the thread goes back into the program, and the end that it asked for is taken back, so that the next one is carried
// out, exit procedures and all, rather than refused as asked for already with nobody carrying the first out. The
// program is not closing meanwhile: a thread that ends then runs its modules' ends.
TEST(ProgramEnd, AnEndOfTheProgramThatAThreadWithNoRecordIsUnwoundOutOfBeforeItsHandOverIsTakenBack)
{
    for (const char* endCase : {programThreadTableWaitUnwound, programThreadTableWaitUnwoundExitJump}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, moduleEndRanAfterTheTakeBack)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, secondEndReturned)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, ExitCodeAfterTheTakeBack(codeBeforeTheTakenBackEnd).c_str())) << ended.errors;
    }
}

// The end taken back counts as never asked for: the exit code is the one that the program set before it, unless the
// program has set another since, which stands.
TEST(ProgramEnd, AnEndOfTheProgramTakenBackLeavesTheExitCodeAsTheProgramLastSetIt)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitSetsTheCodeAndUnwinds);
    EXPECT_TRUE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, ExitCodeAfterTheTakeBack(codeSetInTheHandOver).c_str())) << ended.errors;
}

// A take-back puts a fresh event in the place of the one that it sets for the ends that came back for it: the one set
// is closed once nobody waits on it, and no take-back leaves the process a handle more.
TEST(ProgramEnd, EndsOfTheProgramTakenBackAgainAndAgainLeaveNoHandles)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitUnwoundAgainAndAgain);
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, HandlesLeftByTheTakeBacks(0).c_str())) << ended.errors;
}

// The same take-back while another end of the program came back for that hand-over and waits: a started thread's
// Close Application, or the main thread's own exit or exit jump. That end is asked for again once the hand-over is
// taken back, and carried out, exit procedures and all, rather than left waiting for an end that nobody makes, or
// returned into the program as if it had been made.
TEST(ProgramEnd, AnEndOfTheProgramThatCameBackForAHandOverIsMadeAgainOnceThatIsTakenBack)
{
    for (const char* endCase : {programThreadTableWaitUnwoundOtherCloses, programThreadTableWaitUnwoundMainExits,
                                programThreadTableWaitUnwoundMainExitJumps}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, nobodyEndedAfterTheTakeBack)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, mainThreadsEndReturned)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    }
}

// The same take-back after the main thread's own exit came back for the hand-over and the main thread was halted in its
// wait for the take-back, which runs no destructor: the wait lets its use of the take-back's event go as it is unwound,
// and the take-back, which sets that event, closes it; the program then ends as asked again.
TEST(ProgramEnd, AnEndOfTheProgramTakenBackClosesTheEventOfAWaiterHaltedForIt)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitUnwoundHaltedMain);
    EXPECT_TRUE(Wrote(ended, waiterHalted)) << ended.errors << ended.log;
    EXPECT_TRUE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, waitersEventClosed)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, secondEndReturned)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
}

// The same take-back, of an exit or an exit jump, after a started thread's HALT has come back for its hand-over: the
// HALT returns into the program, since the thread that hands over may wait for that thread's end, and is left to the
// hand-over, which, unwound, goes on with it rather than take its end back: the program ends with the HALT's code,
// exit procedures and all, and the thread that handed over never goes back to its code.
TEST(ProgramEnd, AHaltOfAnotherThreadThatCameBackForAHandOverEndsTheProgramWhenThatIsUnwound)
{
    for (const char* endCase :
         {programThreadTableWaitUnwoundOtherHalts, programThreadTableWaitUnwoundExitJumpOtherHalts}) {
        SCOPED_TRACE(endCase);
        const Ended ended = RunSecondProgramFor(endCase);
        EXPECT_EQ(ended.exitCode, static_cast<DWORD>(otherThreadsHaltCode)) << ended.errors << ended.log;
        EXPECT_TRUE(Wrote(ended, otherThreadsHaltReturned)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
    }
}

// A thread with no record of its own has handed the end of the program over, and the main thread carries it out: a
// raise of the program's code in the thread's wait for the process's end, which a frame of the program's outside the
// end would take, is held there, with a line in the log, and the thread waits on, rather than go back into the
// program while the main thread ends the process under it.
TEST(ProgramEnd, AThreadWithNoRecordThatHandedTheEndOverStaysInItsWaitWhenItRaisesThere)
{
    const Ended ended = ExpectTheResultOf(programThreadEndWaitRaises);
    EXPECT_FALSE(Wrote(ended, unwoundOutOfTheEnd)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    EXPECT_NE(ended.log.find("it was held there"), std::string::npos) << ended.log;
}

// The Close Application of such a thread in its table wait, where the main thread cannot be stopped: nobody else
// would carry the close-down out, and the thread may not with its stop unfinished below, so it ends the process with
// the exit's code, says so in the log, and never goes back into the program.
TEST(ProgramEnd, CloseApplicationOfAThreadWithNoRecordWhoseMainThreadCannotBeStoppedEndsTheProcess)
{
    const Ended ended = ExpectTheResultOf(programThreadTableWaitClosesMainUnstoppable);
    EXPECT_FALSE(Wrote(ended, exitProceduresOver)) << ended.errors;
    EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    EXPECT_NE(ended.log.find(mainCouldNotBeStopped), std::string::npos) << ended.log;
}

// Close Application chosen in the dialog of another thread's raise while the exit procedures of a close-down handed to
// the main thread run: that thread waits for the process's end, answering what is sent to it, rather than end the
// process under the exit procedures or ask for the end again and again at full speed, and never goes back to the
// program.
TEST(ProgramEnd, CloseApplicationOfAnotherThreadDuringAHandedCloseDownWaitsForItsEnd)
{
    for (const char* endCase : {exitOtherClosesApplication, exitJumpOtherClosesApplication}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closerWaited)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, closerTooEarly)) << ended.errors;
        EXPECT_TRUE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    }
}

// The thread that runs the exit procedures asks for the end of the process again, in an exit jump or in Close
// Application, while another thread waits for that end, or in an exit jump's own exit procedures: it ends the process
// there, with the exit jump's code or the stored one, rather than come back into the exit procedure or wait itself,
// which would leave nobody to end the process.
TEST(ProgramEnd, AnExitProcedureThatAsksForTheEndOfTheProcessEndsItThere)
{
    const struct {
        const char* endCase;
        DWORD exitCode;
        bool otherWaits;
    } rows[] = {{exitOtherClosesExitJumps, nestedExitJumpCode, true},
                {exitOtherClosesClosesToo, secondProgramResult, true},
                {exitJumpOtherClosesClosesToo, secondProgramResult, true},
                {exitJumpProcedureCloses, secondProgramResult, false}};
    for (const auto& [endCase, exitCode, otherWaits] : rows) {
        SCOPED_TRACE(endCase);
        const Ended ended = RunSecondProgramFor(endCase);
        EXPECT_EQ(ended.exitCode, exitCode) << ended.errors;
        EXPECT_EQ(Wrote(ended, closerWaited), otherWaits) << ended.errors;
        EXPECT_FALSE(Wrote(ended, closerTooEarly)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, exitProcedureWentOn)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, exitProceduresOver)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    }
}

// A thread that ends holds the loader's lock in the library's entry point, where a module's end makes a failed ASSERT
// and Close Application is chosen in its dialog while another thread's exit runs its exit procedures: the thread ends
// the process itself, rather than wait for an end that would wait for that lock.
// The same for a thread that holds that lock anywhere else: in the entry point of another module, which passes the
// loader's notifications on to the library.
TEST(ProgramEnd, CloseApplicationOfAThreadEndingUnderTheLoadersLockEndsTheProcess)
{
    for (const char* endCase : {exitEndingThreadCloses, exitLockHolderCloses}) {
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_FALSE(Wrote(ended, closerTooEarly)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, closerWaited)) << ended.errors;
        EXPECT_FALSE(Wrote(ended, wentBackToTheProgram)) << ended.errors;
    }
}

// The same free, of a window whose thread has returned from its code and is marked as ending, but has not yet let its
// window state go, which closes the windows still in its list on that thread: the free is that thread's to carry out,
// not the exit procedure's.
TEST(ProgramEnd, AnExitJumpHasAWindowOfAThreadThatIsEndingClosedOnThatThread)
{
    const Ended ended = ExpectTheResultOf(exitJumpFreeOfEnding);
    EXPECT_TRUE(Wrote(ended, handedToItsThread)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, closedOnItsOwnThread)) << ended.errors;
}

// An exit procedure's CLOSE of a window in the middle of its open has nothing to hand over yet, and nothing to wait
// for.
TEST(ProgramEnd, AnExitProceduresCloseOfAWindowInTheMiddleOfItsOpenWaitsForNothing)
{
    for (const char* endCase : {exitJumpCloseMidOpen, exitCloseMidOpen}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closeReturned)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// An exit procedure's free, or CLOSE, of a window whose thread the program made itself and killed with the window
// open, for an exit jump and for the standard library's exit alike: that thread takes no request any more, nor comes
// back to the ACCEPT loop that it was killed in, so the exit procedure closes the window itself, at once, rather than
// wait out its bound for a thread that has gone.
TEST(ProgramEnd, AnExitJumpClosesAWindowOfAKilledThreadOfTheProgramItself)
{
    for (const char* endCase :
         {exitJumpFreeOfKilled, exitFreeOfKilled, exitJumpCloseOfKilledInAccept, exitCloseOfKilledInAccept}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheExitProcedure)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// Two threads close the killed thread's window in the close-down, the exit procedure first: the other finds the close
// claimed and waits for that close to end, which closes the window once, rather than both closing it and freeing what
// it holds twice. Where the exit procedure closes a window of the killed thread opened above the other thread's, which
// that close leaves open, the other thread's CLOSE closes its own window once the claim has gone, rather than leave it
// to a close that never comes to it.
TEST(ProgramEnd, AKilledThreadsWindowClosedByTwoThreadsInACloseDownClosesOnce)
{
    for (const char* endCase : {exitJumpCloseOfKilledTwice, exitCloseOfKilledTwice, exitJumpCloseOfKilledBelowClaimed,
                                exitCloseOfKilledBelowClaimed}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, awaitedTheFirstCloser)) << ended.errors;
        EXPECT_EQ(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
    }
}

// The other thread closes it first: the exit procedure's CLOSE waits for that close to end, after which the process
// would end, and returns with the window closed.
TEST(ProgramEnd, AnExitProcedureWaitsForAnotherThreadsCloseOfAKilledThreadsWindow)
{
    for (const char* endCase : {exitJumpAwaitsCloseOfKilled, exitAwaitsCloseOfKilled}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, awaitedTheOtherClose)) << ended.errors;
        EXPECT_EQ(ended.log.find(handedCloseWaitBound), std::string::npos) << ended.log;
    }
}

// The other thread's CLOSE is taken over by a close hook that leaves the window open, or raises: its claim on the
// close goes with it all the same, and the exit procedure's free closes the window.
TEST(ProgramEnd, AClaimOnAKilledThreadsWindowGoesWhenItsCloseLeavesItOpen)
{
    for (const char* endCase :
         {exitJumpFreeOfKilledLeftOpen, exitJumpFreeOfKilledUnwound, exitJumpFreeOfKilledLeftOpenWhileAwaited}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheExitProcedure)) << ended.errors;
    }
}

// The exit procedure's CLOSE of the killed thread's window asks its dependents to go, and one of them, whose thread was
// killed too, never can: the close goes on without it rather than wait for it for ever, and the process ends.
TEST(ProgramEnd, AnExitProceduresCloseOfAKilledThreadsWindowGoesOnPastADependentOfAnotherKilledThread)
{
    for (const char* endCase : {exitCloseOfKilledWithKilledDependent, exitJumpCloseOfKilledWithKilledDependent}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheExitProcedure)) << ended.errors;
    }
}

// The killed thread was killed holding the turn to destroy windows: the exit procedure's close of its window, which
// destroys the window, takes the turn without waiting for a holder that has ended, and the process ends.
TEST(ProgramEnd, AnExitProceduresCloseOfAKilledThreadsWindowGoesOnPastATurnItsThreadDiedHolding)
{
    const Ended ended = ExpectTheResultOf(exitCloseOfKilledHoldingTheTurn);
    EXPECT_TRUE(Wrote(ended, closedByTheExitProcedure)) << ended.errors;
}

// The thread that claimed the close of the killed thread's window is killed inside it: the exit procedure's CLOSE
// takes the claim over and closes the window at once, rather than wait out its bound for a claimer that has gone.
TEST(ProgramEnd, AClaimOnAKilledThreadsWindowGoesWithAClaimerThatIsKilled)
{
    for (const char* endCase : {exitCloseOfKilledPastKilledCloser, exitJumpCloseOfKilledPastKilledCloser}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheExitProcedure)) << ended.errors;
        EXPECT_EQ(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
    }
}

// Two claimers whose close hooks each CLOSE a window of the other's killed thread: one of the two CLOSEs is left to the
// other claimer at once, and neither waits out its bound for a claim that the other gives up only once its own wait
// has ended. So too where a CLOSE made and waited in inside one of those waits has ended before the ring closes.
TEST(ProgramEnd, ClaimersOfTwoKilledThreadsWindowsThatCloseEachOthersWindowsWaitInNoRing)
{
    for (const char* endCase :
         {exitCloseOfKilledInARing, exitJumpCloseOfKilledInARing, exitCloseOfKilledInAnInnerRing}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, ringWaitedNoBound)) << ended.errors;
        EXPECT_NE(ended.log.find(leftToAClaimer), std::string::npos) << ended.log;
        EXPECT_EQ(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
    }
}

// The CLOSE left to the other claimer is of a window that the claimer's own close does not take along: the claimer
// carries it out before it gives its claim up, rather than the window staying open.
TEST(ProgramEnd, ACloseLeftToAClaimerInARingIsCarriedOutByIt)
{
    for (const char* endCase : {exitCloseOfKilledBelowARing, exitJumpCloseOfKilledBelowARing}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, ringWaitedNoBound)) << ended.errors;
        EXPECT_NE(ended.log.find(leftToAClaimer), std::string::npos) << ended.log;
        EXPECT_EQ(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
    }
}

// A chain of waits for claims that runs through a claimer killed in its own wait is no ring: that claim is free, and
// the wait for it ends with it. The CLOSE that finds such a chain waits for its claimer and closes the window itself,
// rather than leave it to a claimer whose close leaves it open.
TEST(ProgramEnd, AChainOfWaitsForClaimsThroughAKilledWaiterIsNoRing)
{
    const Ended ended = ExpectTheResultOf(exitCloseOfKilledPastAKilledWaiter);
    EXPECT_TRUE(Wrote(ended, ringWaitedNoBound)) << ended.errors;
    EXPECT_EQ(ended.log.find(leftToAClaimer), std::string::npos) << ended.log;
    EXPECT_EQ(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
}

// Outside a close-down too, a CLOSE of a window whose thread the program killed with it open closes it on the caller,
// and a free frees the object: that thread takes no request any more, and the window would otherwise stay open on
// no thread for good, its object kept.
TEST(ProgramEnd, AWindowOfAKilledThreadIsClosedByItsCallerOutsideACloseDown)
{
    for (const char* endCase : {closeOfKilled, freeOfKilled}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheCaller)) << ended.errors;
    }
}

// So too where another thread holds the claim on that thread's windows and its close does not come to this one: the
// CLOSE or free is left to that claimer, which carries it out before it gives the claim up, also where the program's
// code unwinds the claimer's close, rather than lose it and leave the window open, its object kept, for good.
TEST(ProgramEnd, AWindowOfAKilledThreadLeftToItsClaimerOutsideACloseDownIsClosedByIt)
{
    for (const char* endCase : {closeOfKilledBelowClaimed, freeOfKilledBelowClaimed, closeOfKilledBelowUnwoundClaimer,
                                closeOfReopenedKilledBelowSecondClaimer}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, closedByTheClaimer)) << ended.errors;
    }
}

// The CLOSEs and frees that one thread leaves to a claimer are made in the order asked, as they would be posted to a
// live thread, also where an entry listed still for an earlier claim is made the claimer's.
TEST(ProgramEnd, ClosesLeftToAClaimerAreMadeInTheOrderAsked)
{
    const Ended ended = ExpectTheResultOf(closesOfReopenedKilledInOrder);
    EXPECT_TRUE(Wrote(ended, closedInTheOrderAsked)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, closedByTheClaimer)) << ended.errors;
}

// In a close-down too, where the exit procedure's wait for such a claimer gives up at its bound: the claimer, only
// slow, closes the window as its own close ends, rather than the bound deciding that the window stays open.
TEST(ProgramEnd, AWindowOfAKilledThreadWhoseClaimerOutlastsTheCloseDownsWaitIsClosedByIt)
{
    const Ended ended = ExpectTheResultOf(exitCloseOfKilledBelowSlowClaimer);
    EXPECT_TRUE(Wrote(ended, closedByTheClaimer)) << ended.errors;
    EXPECT_NE(ended.log.find(claimWaitBound), std::string::npos) << ended.log;
}

// Nor does the close of a window wait for a dependent whose thread was killed with it open, which can never go.
// So too where the dependent's thread is killed in the middle of the dependent's close, or where the thread that
// closes the window of a killed thread, having let it go, is killed in that close: the owner's close goes on as that
// thread ends, not once its wait has lasted its bound.
TEST(ProgramEnd, AWindowClosesPastADependentWhoseThreadWasKilledOutsideACloseDown)
{
    for (const char* endCase : {closeOfOwnerOfKilled, closeOfOwnerOfKilledMidClose, closeOfOwnerPastKilledClaimer}) {
        SCOPED_TRACE(endCase);
        const Ended ended = ExpectTheResultOf(endCase);
        EXPECT_TRUE(Wrote(ended, ownerClosed)) << ended.errors;
        EXPECT_EQ(ended.log.find(dependentsWaitBound), std::string::npos) << ended.log;
    }
}

// An exit jump ends the process, and kills its other threads, while they are inside the system's window code under its
// lock: the library, whose window classes are still registered, ends without waiting for that lock.
TEST(ProgramEnd, AnExitJumpEndsWhileOtherThreadsAreInTheSystemsWindowCode)
{
    ExpectTheResultOf(exitJumpMidCall);
}

// The same, with the other threads inside the system's drawing code under its lock of the objects: the library, whose
// fonts and brushes are still there, ends without waiting for that lock.
TEST(ProgramEnd, AnExitJumpEndsWhileOtherThreadsAreInTheSystemsDrawingCode)
{
    ExpectTheResultOf(exitJumpMidDrawing);
}

// The same, with the other threads inside the C run-time's heap under its lock: the library, whose fonts and other
// static objects hold blocks of that heap, ends without freeing them.
TEST(ProgramEnd, AnExitJumpEndsWhileOtherThreadsAreInTheHeap)
{
    ExpectTheResultOf(exitJumpMidAllocation);
}

// A thread of the language that allocates without end is suspended by the program and never resumed; another makes the
// exit jump. The suspension waits until the thread is outside the heap, so the stop of the main thread and the
// process's end, which take the heap, find it free rather than held by the suspended thread for ever. The case is
// made only when the last SUSPEND stopped the thread, and one of them found it holding the heap.
TEST(ProgramEnd, AnExitJumpEndsWhileTheProgramHasSuspendedAThreadThatAllocates)
{
    const Ended ended = ExpectTheResultOf(exitJumpPastSuspendedAllocator);
    EXPECT_TRUE(Wrote(ended, lastSuspendStopped)) << ended.errors;
    EXPECT_TRUE(Wrote(ended, suspendMetTheHeap)) << ended.errors;
}

// The program's code returns while threads that the library did not start are inside the system's window code under
// its lock: the process kills them as it ends, and the library's end, which then runs on the ending thread, leaves the
// window code alone, whose lock one of them may hold for good.
TEST(ProgramEnd, AProcessThatReturnsEndsWhileOtherThreadsAreInTheSystemsWindowCode)
{
    ExpectTheResultOf(returnMidCall);
}

DWORD WINAPI WaitForTheEnd(void*)
{
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI LetGoLate(void* thread)
{
    Sleep(resumeDelay);
    Trace(resumedTrace);
    ResumeThread(thread);
    return 0;
}

// The second program's window, opened by a thread of the language, and the thread that its WM_DESTROY came to.
struct Served {
    const Description* description = nullptr;
    std::atomic<reportscreen*> object = nullptr;
    std::atomic<HWND> hwnd = nullptr;
    std::atomic<DWORD> thread = 0;
    std::atomic<DWORD> destroyedOn = 0;
    WNDPROC previous = nullptr;
    // Set once the thread has taken the window's last message, its pins on the object let go.
    HANDLE served = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} served;

LRESULT CALLBACK Watching(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_DESTROY) {
        served.destroyedOn = GetCurrentThreadId();
        if (served.destroyedOn == served.thread)
            Trace(destroyedOnItsOwnThread);
    }
    return CallWindowProcA(served.previous, window, id, wParam, lParam);
}

// Opens the window on this thread and watches whose WM_DESTROY comes to it; `before` runs once it is open, before its
// handle is made known.
HWND OpenWatched(const std::function<void()>& before = [] {})
{
    reportscreen* own = served.description->Declare();
    Mor$OPENwindow(own);
    const HWND hwnd = own->hwnd;
    served.previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Watching)));
    served.thread = GetCurrentThreadId();
    served.object = own;
    before();
    served.hwnd = hwnd;
    return hwnd;
}

// Opens the window and takes its messages until it has gone.
void OpenAndServe()
{
    const HWND hwnd = OpenWatched();
    MSG message;
    while (IsWindow(hwnd) && GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    SetEvent(served.served);
}

// Once the window has gone, whether on its own thread.
void TraceWhereTheWindowWent()
{
    const bool gone = Eventually([] { return !IsWindow(served.hwnd); });
    if (gone && served.destroyedOn == served.thread)
        Trace(closedOnItsOwnThread);
}

// Run in the close-down, on the thread that made the exit jump.
void FreeTheServedWindow()
{
    Mor$freewindow(served.object);
    TraceWhereTheWindowWent();
}

// Run in the close-down, on the thread that made the exit jump, each returning at once.
void CloseTheServedWindowAtOnce()
{
    Mor$CLOSEwindow(served.object);
}

void FreeTheServedWindowAtOnce()
{
    Mor$freewindow(served.object);
}

// Run in the close-down, on the thread that ended the program: the free returns, and the object is still there once
// the window's thread is done with it.
void FreeTheServedWindowAndSeeItKept()
{
    const FreeWatch watch{served.object.load(), FreeWatch::Block::Kept};
    Mor$freewindow(served.object);
    if (watch.Diverted() && WaitForSingleObject(served.served, hangBound) == WAIT_OBJECT_0 && !watch.Freed())
        Trace(keptToTheEnd);
}

// Ends the program, as an exit jump or as the standard library's exit does, with a window of another thread open.
int EndWithAWindowOfAnotherThread(void (*exitProcedure)(), void (*end)(int) = RTLExitJump)
{
    const Description description{decl::Window("Served", decl::At(0, 0, 100, 50))};
    served.description = &description;
    Mor$RESUME(Mor$START(OpenAndServe, 0));
    if (!Eventually([] { return served.hwnd.load() != nullptr; }))
        return 1;
    StdAtExit(exitProcedure);
    end(secondProgramResult);
    return 1;
}

// How the thread that opens the window ends the program, once it is open, and whether it does so from the body of the
// window's ACCEPT loop.
std::atomic<void (*)(int)> openersEnd = nullptr;
std::atomic<bool> openersEndInLoop = false;
// Where the program's code raises on the window's thread, which then ends the program in a frame that tells whether
// it came back to its code: nowhere, in the close hook, or in the first wait of the library's that it makes from then
// on that answers sent messages, as code that answers one there would.
// Or the first wait raises while another thread holds the thread table, so that it is the wait for that; or the first
// wait raises a code that no guard examines (`passedCode`). Or the close hook makes a run-time error, which is left to
// its dialog.
// Or the first wait jumps out to the point set before the end (`jumpedOutTo`).
enum class Raises {
    Nowhere,
    InTheClose,
    InTheWait,
    InTheTableWait,
    PassedInTheWait,
    JumpsOutOfTheWait,
    ExitJumpInTheWait,
    ExitJumpInTheTableWait,
    OtherExitJumpInTheTableWait,
    ErrorInTheCloseToTheDialog,
    InTheEndWaitToTheDialog
};
std::jmp_buf jumpedOutTo;
std::atomic<Raises> openersRaise = Raises::Nowhere;
std::atomic<DWORD> passedCode = 0;
std::atomic<bool> lastChanceEnds = false;
std::atomic<DWORD> mainThread = 0;
const HANDLE lastChanceSeen = CreateEventA(nullptr, TRUE, FALSE, nullptr);

constexpr int programFault = 0x0F3F;

void RaiseInTheClose(reportscreen*)
{
    RaiseLong(programFault);
}

void ErrInTheClose(reportscreen* window)
{
    Mor$OPENwindow(window); // open already: a run-time error
}

void TraceTheExitProceduresOver()
{
    Trace(exitProceduresOver);
}

int MOR_CDECL TraceTheReport(ExceptionInfo*)
{
    Trace(raiseReported);
    return 1;
}

// The program's own last chance, which lets it go on past the code that it is told of, or ends the process with it.
LONG WINAPI TraceTheLastChance(EXCEPTION_POINTERS* pointers)
{
    if (pointers->ExceptionRecord->ExceptionCode != passedCode)
        return EXCEPTION_CONTINUE_SEARCH;
    Trace(lastChanceReached);
    SetEvent(lastChanceSeen);
    return lastChanceEnds ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_EXECUTION;
}

// A frame of the program's own around the body that takes every exception, as compiled code's handler may: true when
// it took one.
bool TakenByTheProgram(const std::function<void()>& body)
{
    struct Everything final : CPPEH {
        explicit Everything(const std::function<void()>& body) : CPPEH{catchAll}, body{body} {}
        void MOR_CDECL Body() override { body(); }
        int MOR_CDECL Filter(EXCEPTION_POINTERS*) override
        {
            taken = true;
            return EXCEPTION_EXECUTE_HANDLER;
        }

        const std::function<void()>& body;
        bool taken = false;
    } frame{body};
    _ProtectedRun(&frame);
    return frame.taken;
}

// Another thread holds the thread table from the opener's end of the program until the opener waits for it there.
struct TableHold {
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE waitedFor = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} tableHold;

// The table's lock is the mutex that every copy of the library in the process shares.
DWORD WINAPI HoldTheTableUntilWaitedFor(void*)
{
    const SharedBlock* const block = PublishedBlock();
    if (!block || WaitForSingleObject(block->threadListMutex, hangBound) != WAIT_OBJECT_0)
        return 1;
    SetEvent(tableHold.held);
    WaitForSingleObject(tableHold.waitedFor, hangBound);
    ReleaseMutex(block->threadListMutex);
    return 0;
}

// Whether the thread that makes that exit jump holds data of the module below.
std::atomic<bool> otherJumperHasModuleData = false;
std::atomic<DWORD> otherJumper = 0;
// What the module's end for that thread writes.
std::atomic<const char*> jumpersModuleEndTrace = otherJumpersModuleEndRan;

struct JumperModuleVariables {
    int unused = 0;
};

ModuleWithThreadData<JumperModuleVariables>& JumperModule()
{
    static ModuleWithThreadData<JumperModuleVariables> module{{{.priority = 1, .threadTerm = [] {
                                                                    if (GetCurrentThreadId() == otherJumper)
                                                                        Trace(jumpersModuleEndTrace.load());
                                                                }}}};
    return module;
}

// Has another thread hold the thread table until this one waits for it, and answers whether it does.
bool TableHeldElsewhere()
{
    CloseHandle(CreateThread(nullptr, 0, HoldTheTableUntilWaitedFor, nullptr, 0, nullptr));
    return WaitForSingleObject(tableHold.held, hangBound) == WAIT_OBJECT_0;
}

// Attaches the calling thread to the library, with data of that module, whose end for it is to be traced.
void OwnJumperModuleData()
{
    otherJumper = GetCurrentThreadId();
    AttachThreadToMorvane(false);
    static_cast<void>(JumperModule().Own());
}

DWORD WINAPI MakeAnExitJump(void*)
{
    if (otherJumperHasModuleData)
        OwnJumperModuleData();
    RTLExitJump(nestedExitJumpCode);
    Trace(otherExitJumpReturned);
    return 0;
}

void RaiseInTheWait()
{
    SetEvent(tableHold.waitedFor);
    if (openersRaise == Raises::PassedInTheWait)
        RaiseException(passedCode, 0, 0, nullptr);
    else if (openersRaise == Raises::JumpsOutOfTheWait)
        std::longjmp(jumpedOutTo, 1);
    else if (openersRaise == Raises::ExitJumpInTheWait || openersRaise == Raises::ExitJumpInTheTableWait)
        RTLExitJump(nestedExitJumpCode);
    else if (openersRaise == Raises::OtherExitJumpInTheTableWait) {
        const Owned<HANDLE> other{CreateThread(nullptr, 0, MakeAnExitJump, nullptr, 0, nullptr)};
        WaitForSingleObject(other.get(), hangBound);
    } else
        RaiseLong(programFault);
}

// What an exit procedure does once the other thread waits for the process's end.
enum class ThenTheExitProcedure { GoesOn, ExitJumps, ClosesTheApplication };

// The exit procedures begun, and the thread whose dialog closes the application waiting for the process's end.
struct OtherCloser {
    HANDLE exitBegun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE waits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The dialog of the ending thread shown, for the exit to begin only then.
    HANDLE dialogShown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> thread = 0;
    std::atomic<ThenTheExitProcedure> then = ThenTheExitProcedure::GoesOn;
    // A window of that thread's that takes the loader's lock on it, from the dialog's modal loop, before the answer.
    std::atomic<HWND> lockTaker = nullptr;
} otherCloser;

// Has the next dialog that this process shows answered. A driver that gives up, on a dialog that does not come or
// lacks the button, ends this second program at once with a failure that says so: left to wait for an answer, the
// program would be ended only by the test's guard against a hang, with nothing said of why.
void AnswerTheNextDialog(DialogAnswer answer)
{
    new DialogDriver{1, std::move(answer), hangBound, IfNoneComes::EndTheProcess};
}

// Has Close Application chosen in the next dialog that this process shows.
void CloseTheApplicationInTheNextDialog()
{
    AnswerTheNextDialog([](const ShownDialog&) { return std::string{"Close Application"}; });
}

// As the exit procedure asks for the end of the process, which must not come back.
void AskForTheEndAgain(ThenTheExitProcedure then)
{
    if (then == ThenTheExitProcedure::ExitJumps)
        RTLExitJump(nestedExitJumpCode);
    if (then == ThenTheExitProcedure::ClosesTheApplication) {
        CloseTheApplicationInTheNextDialog();
        Mor$AssertFailed(1, "exit.mv");
    }
    if (then != ThenTheExitProcedure::GoesOn)
        Trace(exitProcedureWentOn);
}

void AwaitTheOtherClosersWait()
{
    SetEvent(otherCloser.exitBegun);
    if (WaitForSingleObject(otherCloser.waits, hangBound) == WAIT_OBJECT_0)
        Trace(closerWaited);
    AskForTheEndAgain(otherCloser.then);
    Trace(exitProceduresOver);
}

// Armed as the other thread's dialog is answered: the thread's wait for the process's end after it.
const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)>& TheClosersWait()
{
    static const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{
        "MsgWaitForMultipleObjectsEx", [] { SetEvent(otherCloser.waits); },
        [](DWORD count, const HANDLE* handles, DWORD, DWORD, DWORD) {
            return std::find(handles, handles + count, GetCurrentProcess()) != handles + count;
        }};
    return wait;
}

// Answers the other thread's dialog with Close Application once the exit procedures have begun. Answered before, the
// thread's exit jump would come back for the hand-over at work and the thread wait for that reason instead.
void CloseTheApplicationOnceTheExitHasBegun()
{
    TheClosersWait().Arm(0);
    AnswerTheNextDialog([](const ShownDialog&) {
        SetEvent(otherCloser.dialogShown);
        if (WaitForSingleObject(otherCloser.exitBegun, hangBound) != WAIT_OBJECT_0)
            Trace(closerTooEarly);
        TheClosersWait().Arm(otherCloser.thread);
        if (const HWND taker = otherCloser.lockTaker)
            SendMessageA(taker, WM_APP, 0, 0);
        return std::string{"Close Application"};
    });
}

void RaiseAndCloseTheApplication()
{
    otherCloser.thread = GetCurrentThreadId();
    CloseTheApplicationOnceTheExitHasBegun();
    RaiseLong(programFault);
    Trace(wentBackToTheProgram);
}

// A window of the calling thread's that, sent WM_APP, takes the loader's lock on that thread and never lets it go.
HWND LoaderLockTaker()
{
    static LoaderLock loader;
    const HWND taker = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    static WNDPROC previous = nullptr;
    previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        taker, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message != WM_APP)
                return CallWindowProcA(previous, window, message, w, l);
            loader.Keep();
            return 0;
        })));
    return taker;
}

// The same, holding the loader's lock from the dialog's answer on, and never letting it go. Taken only then: the
// threads' starts before it take the lock too.
void RaiseAndCloseTheApplicationUnderTheLoadersLock()
{
    otherCloser.lockTaker = LoaderLockTaker();
    RaiseAndCloseTheApplication();
}

// The body of the thread whose dialog closes the application, set before the threads start.
void (*closersBody)() = nullptr;

int EndWhileAnotherThreadClosesTheApplication(void (*end)(int),
                                              ThenTheExitProcedure then = ThenTheExitProcedure::GoesOn,
                                              void (*closer)() = RaiseAndCloseTheApplication)
{
    openersEnd = end;
    otherCloser.then = then;
    closersBody = closer;
    StdAtExit(AwaitTheOtherClosersWait);
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        Mor$RESUME(Mor$START(closersBody, 0));
        Mor$RESUME(Mor$START([] { openersEnd.load()(secondProgramResult); }, 0));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    });
    return 1;
}

// Whether that thread takes the loader's lock as its dialog is answered, and keeps it.
bool closesUnderTheLoadersLock = false;
// Whether the library cannot suspend the main thread from then on, and so cannot stop it.
bool mainUnstoppable = false;
DWORD WINAPI SuspendAllButTheMainThread(HANDLE thread);

// Has Close Application chosen in the next dialog, the calling thread taking the loader's lock from the dialog's modal
// loop just before the answer, and never letting it go. Taken only then: the dialog driver's start takes it too.
void CloseTheApplicationUnderTheLoadersLock()
{
    static HWND taker = nullptr;
    taker = LoaderLockTaker();
    AnswerTheNextDialog([](const ShownDialog&) {
        SendMessageA(taker, WM_APP, 0, 0);
        return std::string{"Close Application"};
    });
}

// The thread with no record of its own that ends the program while another thread holds the thread table, and closes
// the application from the program's code that runs in its wait for that table.
DWORD WINAPI ExitAndCloseTheApplicationInTheTableWait(void*)
{
    if (!TableHeldElsewhere())
        return 1;
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{
        "MsgWaitForMultipleObjectsEx", [] {
            SetEvent(tableHold.waitedFor);
            // The dialog needs a record.
            AttachThreadToMorvane(false);
            if (closesUnderTheLoadersLock)
                CloseTheApplicationUnderTheLoadersLock();
            else
                CloseTheApplicationInTheNextDialog();
            if (mainUnstoppable)
                static const LibraryImportDiversion refused{"kernel32.dll", "SuspendThread",
                                                            reinterpret_cast<void*>(&SuspendAllButTheMainThread)};
            Mor$AssertFailed(1, "table.mv");
            Trace(wentBackToTheProgram);
        }};
    RTLExit(secondProgramResult);
    Trace(wentBackToTheProgram);
    return 0;
}

void (*unwoundEnd)(int) = RTLExit;

DWORD WINAPI EndWithTheJumpersModule(void*)
{
    OwnJumperModuleData();
    return 0;
}

// The end of the program, unwound out of its hand-over's wait for the table, which another thread holds; answers
// whether the table was held. The holder's end is waited for, so that nothing of it is left open once this returns.
bool EndUnwoundOutOfTheTableWait()
{
    ResetEvent(tableHold.held);
    ResetEvent(tableHold.waitedFor);
    const Owned<HANDLE> holder{CreateThread(nullptr, 0, HoldTheTableUntilWaitedFor, nullptr, 0, nullptr)};
    if (!holder || WaitForSingleObject(tableHold.held, hangBound) != WAIT_OBJECT_0)
        return false;
    {
        const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{"MsgWaitForMultipleObjectsEx", [] {
                                                                                         SetEvent(tableHold.waitedFor);
                                                                                         if (setsACodeInTheHandOver)
                                                                                             Mor$SETEXITCODE(
                                                                                                 codeSetInTheHandOver);
                                                                                         RaiseLong(programFault);
                                                                                     }};
        Mor$SETEXITCODE(codeBeforeTheTakenBackEnd);
        if (RaisedLong([] { unwoundEnd(secondProgramResult); }))
            Trace(unwoundOutOfTheEnd);
    }
    WaitForSingleObject(holder.get(), hangBound);
    return true;
}

DWORD WINAPI EndUnwoundOutOfTheTableWaitAndEndAgain(void*)
{
    if (!EndUnwoundOutOfTheTableWait())
        return 1;
    Trace(ExitCodeAfterTheTakeBack(Mor$GETEXITCODE()));
    jumpersModuleEndTrace = moduleEndRanAfterTheTakeBack;
    const Owned<HANDLE> ending{CreateThread(nullptr, 0, EndWithTheJumpersModule, nullptr, 0, nullptr)};
    WaitForSingleObject(ending.get(), hangBound);
    unwoundEnd(secondProgramResult);
    Trace(secondEndReturned);
    // The end may never come then: the main procedure ends the program instead.
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    return 0;
}

// The same end taken back again and again, each take-back waking the ends that came back for it: the handles that they
// leave the process are counted from the first on, and traced.
DWORD WINAPI EndUnwoundOutOfTheTableWaitAgainAndAgain(void*)
{
    if (!EndUnwoundOutOfTheTableWait())
        return 1;
    const DWORD before = OpenHandleCount();
    for (int time = 0; time < repeatedTakeBacks; ++time) {
        if (!EndUnwoundOutOfTheTableWait())
            return 1;
    }
    Trace(HandlesLeftByTheTakeBacks(static_cast<long>(OpenHandleCount()) - static_cast<long>(before)));
    unwoundEnd(secondProgramResult);
    Trace(secondEndReturned);
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    return 0;
}

std::atomic<LPTHREAD_START_ROUTINE> noRecordThreadsBody = nullptr;

// The main procedure starts a thread of the program's own, with no record of the library's, which ends the program,
// and takes messages until the close-down takes the main thread over.
int EndOnAThreadWithNoRecord(LPTHREAD_START_ROUTINE body)
{
    noRecordThreadsBody = body;
    StdAtExit(TraceTheExitProceduresOver);
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        CloseHandle(CreateThread(nullptr, 0, noRecordThreadsBody, nullptr, 0, nullptr));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    });
    return 1;
}

// The library's waits of the thread with no record, and of the thread whose own end comes back for its hand-over.
struct TakeBackStage {
    std::atomic<DWORD> ender = 0;
    // The other thread, named once its end is asked for: its next wait is the one that its end came back to.
    std::atomic<DWORD> other = 0;
    HANDLE otherReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE otherGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE otherWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The ender's wait for the main thread's end, once its raise there is over.
    HANDLE enderWaitsAgain = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The ender has told whether its end was taken back: the end made again, woken by that take-back, may end the
    // process before the ender comes back out of its raise.
    HANDLE enderTold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> enderWaits = 0;
    // Whether the ender raises in its wait for the main thread's end rather than in the one for the table.
    bool raisesInTheEndWait = false;
    // Whether the other thread is the main one, which exits, or exit jumps; else a started thread that closes the
    // application from the dialog of a raise.
    void (*mainsEnd)(int) = nullptr;
    decltype(&MsgWaitForMultipleObjectsEx) wait = nullptr;
    // Whether the ender halts the other thread in its wait before it raises, once the thread table is let go (the
    // holder ends); that thread's record, and the event of the take-back that it waits on, as the library names it and
    // as a handle of the test's own.
    bool haltsTheOther = false;
    HANDLE holder = nullptr;
    std::atomic<THREAD*> otherRecord = nullptr;
    HANDLE otherWake = nullptr;
    HANDLE otherWakeKept = nullptr;
    // Set once the halted thread has left its body: it is told to have left it before it unwinds.
    HANDLE otherHalted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} takeBack;

DWORD WINAPI StagedWait(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wake, DWORD flags)
{
    const DWORD self = GetCurrentThreadId();
    const bool forTheProcess = std::find(handles, handles + count, GetCurrentProcess()) != handles + count;
    if (self == takeBack.other && (takeBack.mainsEnd || forTheProcess)) {
        takeBack.other = 0;
        // The event of the take-back comes last.
        if (takeBack.haltsTheOther) {
            takeBack.otherWake = handles[count - 1];
            DuplicateHandle(GetCurrentProcess(), takeBack.otherWake, GetCurrentProcess(), &takeBack.otherWakeKept, 0,
                            FALSE, DUPLICATE_SAME_ACCESS);
        }
        SetEvent(takeBack.otherWaits);
    } else if (self == takeBack.ender && !takeBack.raisesInTheEndWait && takeBack.enderWaits++ == 0) {
        // In the hand-over's wait for the table, before the main thread's stop.
        SetEvent(takeBack.otherGo);
        if (takeBack.mainsEnd)
            PostThreadMessageA(mainThread, WM_APP, 0, 0);
        WaitForSingleObject(takeBack.otherWaits, hangBound);
        SetEvent(tableHold.waitedFor);
        if (takeBack.haltsTheOther && WaitForSingleObject(takeBack.holder, hangBound) == WAIT_OBJECT_0 &&
            StopThreadSafely(takeBack.otherRecord, CloseDownMode::StopThread) == 1 &&
            WaitForSingleObject(takeBack.otherHalted, hangBound) == WAIT_OBJECT_0)
            Trace(waiterHalted);
        RaiseLong(programFault);
    } else if (self == takeBack.ender && takeBack.raisesInTheEndWait &&
               std::any_of(handles, handles + count, [](HANDLE handle) { return GetThreadId(handle) == mainThread; })) {
        if (takeBack.enderWaits++ == 0)
            RaiseLong(programFault);
        SetEvent(takeBack.enderWaitsAgain);
    }
    return takeBack.wait(count, handles, milliseconds, wake, flags);
}

void DivertTheStagedWaits()
{
    takeBack.wait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    static const LibraryImportDiversion diverted{"user32.dll", "MsgWaitForMultipleObjectsEx",
                                                 reinterpret_cast<void*>(&StagedWait)};
}

// The thread with no record, whose end of the program is taken back, and which then waits for another to end it.
DWORD WINAPI EndUnwoundOutOfTheTableWaitAndWait(void*)
{
    takeBack.ender = GetCurrentThreadId();
    if ((!takeBack.mainsEnd && WaitForSingleObject(takeBack.otherReady, hangBound) != WAIT_OBJECT_0) ||
        !TableHeldElsewhere())
        return 1;
    if (RaisedLong([] { RTLExit(secondProgramResult); }))
        Trace(unwoundOutOfTheEnd);
    SetEvent(takeBack.enderTold);
    if (WaitForSingleObject(takeBack.never, hangBound) != WAIT_OBJECT_0)
        Trace(nobodyEndedAfterTheTakeBack);
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    return 0;
}

// The started thread whose raise's dialog closes the application while that end's hand-over waits for the table.
void RaiseAndCloseTheApplicationInTheHandOver()
{
    const DWORD self = GetCurrentThreadId();
    // Before the table is held: the driver's thread could not begin while it is.
    AnswerTheNextDialog([self](const ShownDialog&) {
        takeBack.other = self;
        return std::string{"Close Application"};
    });
    SetEvent(takeBack.otherReady);
    WaitForSingleObject(takeBack.otherGo, hangBound);
    RaiseLong(programFault);
    Trace(wentBackToTheProgram);
}

int EndUnwoundWhileAnotherEndWaits(void (*mainsEnd)(int))
{
    takeBack.mainsEnd = mainsEnd;
    DivertTheStagedWaits();
    StdAtExit([] {
        // The bound only keeps a test that failed from hanging.
        WaitForSingleObject(takeBack.enderTold, hangBound);
        TraceTheExitProceduresOver();
    });
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        // Close Application ends with the code that the program set: the end taken back leaves none of its own.
        Mor$SETEXITCODE(static_cast<int>(secondProgramResult));
        if (!takeBack.mainsEnd)
            Mor$RESUME(Mor$START(RaiseAndCloseTheApplicationInTheHandOver, 0));
        CloseHandle(CreateThread(nullptr, 0, EndUnwoundOutOfTheTableWaitAndWait, nullptr, 0, nullptr));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_APP && takeBack.mainsEnd) {
                takeBack.other = GetCurrentThreadId();
                takeBack.mainsEnd(secondProgramResult);
                Trace(mainThreadsEndReturned);
                SetEvent(takeBack.otherWaits);
            }
            DispatchMessageA(&message);
        }
    });
    return 1;
}

// Whether the library's handle still names the event of the take-back that the halted thread waited on. That event
// is set by then; the handle's value may name another object since it was closed.
bool TheHaltedWaitersEventIsOpen()
{
    DWORD flags = 0;
    if (!GetHandleInformation(takeBack.otherWake, &flags) ||
        WaitForSingleObject(takeBack.otherWake, 0) != WAIT_OBJECT_0)
        return false;
    ResetEvent(takeBack.otherWakeKept);
    const bool same = WaitForSingleObject(takeBack.otherWake, 0) == WAIT_TIMEOUT;
    SetEvent(takeBack.otherWakeKept);
    return same;
}

// The thread with no record whose end of the program is taken back once it has halted the main thread that waits for
// it, and which then ends the program again.
DWORD WINAPI EndUnwoundOutOfTheTableWaitPastAHaltedMain(void*)
{
    takeBack.ender = GetCurrentThreadId();
    takeBack.holder = CreateThread(nullptr, 0, HoldTheTableUntilWaitedFor, nullptr, 0, nullptr);
    if (!takeBack.holder || WaitForSingleObject(tableHold.held, hangBound) != WAIT_OBJECT_0)
        return 1;
    if (RaisedLong([] { RTLExit(secondProgramResult); }))
        Trace(unwoundOutOfTheEnd);
    if (takeBack.otherWake)
        Trace(TheHaltedWaitersEventIsOpen() ? waitersEventLeftOpen : waitersEventClosed);
    RTLExit(secondProgramResult);
    Trace(secondEndReturned);
    SetEvent(takeBack.enderTold);
    return 0;
}

// The main thread's exit comes back for that hand-over and waits; halted there, the main thread leaves its body and
// waits for the ender, whose second end of the program ends the process.
int EndUnwoundPastAHaltedMain()
{
    takeBack.mainsEnd = RTLExit;
    takeBack.haltsTheOther = true;
    DivertTheStagedWaits();
    StdAtExit(TraceTheExitProceduresOver);
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        takeBack.otherRecord = CurrentThreadRecord();
        CloseHandle(CreateThread(nullptr, 0, EndUnwoundOutOfTheTableWaitPastAHaltedMain, nullptr, 0, nullptr));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_APP) {
                takeBack.other = GetCurrentThreadId();
                RTLExit(secondProgramResult);
                Trace(mainThreadsEndReturned);
            }
            DispatchMessageA(&message);
        }
    });
    SetEvent(takeBack.otherHalted);
    WaitForSingleObject(takeBack.enderTold, hangBound);
    return 1;
}

// The started thread that HALTs while that end's hand-over waits for the table, with no message to show.
void HaltInTheHandOver()
{
    SetEvent(takeBack.otherReady);
    WaitForSingleObject(takeBack.otherGo, hangBound);
    Mor$PushCString("");
    Mor$HALT(otherThreadsHaltCode, 1);
    Trace(otherThreadsHaltReturned);
    SetEvent(takeBack.otherWaits);
}

// The thread with no record whose end of the program is unwound out of its hand-over once the other thread has HALTed.
DWORD WINAPI EndUnwoundOutOfTheTableWaitAfterAHalt(void*)
{
    takeBack.ender = GetCurrentThreadId();
    if (WaitForSingleObject(takeBack.otherReady, hangBound) != WAIT_OBJECT_0 || !TableHeldElsewhere())
        return 1;
    if (RaisedLong([] { unwoundEnd(secondProgramResult); }))
        Trace(unwoundOutOfTheEnd);
    PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
    return 0;
}

int EndUnwoundWhileAnotherHalts(void (*end)(int))
{
    unwoundEnd = end;
    DivertTheStagedWaits();
    StdAtExit(TraceTheExitProceduresOver);
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        Mor$RESUME(Mor$START(HaltInTheHandOver, 0));
        CloseHandle(CreateThread(nullptr, 0, EndUnwoundOutOfTheTableWaitAfterAHalt, nullptr, 0, nullptr));
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    });
    return 1;
}

// The thread with no record whose end is handed over, and which raises once in its wait for the main thread's end.
DWORD WINAPI EndAndRaiseInTheEndWait(void*)
{
    takeBack.ender = GetCurrentThreadId();
    if (RaisedLong([] { RTLExit(secondProgramResult); }))
        Trace(unwoundOutOfTheEnd);
    Trace(wentBackToTheProgram);
    SetEvent(takeBack.enderWaitsAgain);
    return 0;
}

int EndAndRaiseInTheEndWaitOnAThreadWithNoRecord()
{
    takeBack.raisesInTheEndWait = true;
    DivertTheStagedWaits();
    // Over only once the thread has waited again, or gone back into the program.
    StdAtExit([] { WaitForSingleObject(takeBack.enderWaitsAgain, hangBound); });
    return EndOnAThreadWithNoRecord(EndAndRaiseInTheEndWait);
}

// The library's stop of the main thread, which cannot suspend it.
DWORD WINAPI SuspendAllButTheMainThread(HANDLE thread)
{
    if (GetThreadId(thread) == mainThread) {
        SetLastError(ERROR_ACCESS_DENIED);
        return static_cast<DWORD>(-1);
    }
    return SuspendThread(thread);
}

// The main thread's own exit jump, whose exit procedure asks for the end again.
int ExitJumpAndCloseTheApplicationInItsExitProcedure()
{
    StdAtExit([] {
        AskForTheEndAgain(ThenTheExitProcedure::ClosesTheApplication);
        Trace(exitProceduresOver);
    });
    __sysstart([] { RTLExitJump(secondProgramResult); });
    return 1;
}

// A module whose end on a thread makes a failed ASSERT on the thread that closes the application.
struct EndingModuleVariables {
    int unused = 0;
};

ModuleWithThreadData<EndingModuleVariables>& EndingModule()
{
    static ModuleWithThreadData<EndingModuleVariables> module{{{.priority = 1, .threadTerm = [] {
                                                                    if (GetCurrentThreadId() == otherCloser.thread)
                                                                        Mor$AssertFailed(1, "ending.mv");
                                                                }}}};
    return module;
}

DWORD WINAPI EndWithTheEndingModule(void*)
{
    otherCloser.thread = GetCurrentThreadId();
    AttachThreadToMorvane(false);
    static_cast<void>(EndingModule().Own());
    return 0;
}

// The thread that ends ends at once, and its end's dialog comes in the library's entry point, under the loader's lock.
// The exit's thread is started first, since a thread's start takes that lock too, and ends the program once the
// dialog is shown. For the same reason the dialog's driver, made before either, is running before the ending thread
// is made: a driver whose thread was still starting as that thread took the lock would wait for it, and the dialog
// for the driver.
int EndWhileAnEndingThreadClosesTheApplication()
{
    if (!EndingModule().Load())
        return 1;
    StdAtExit(AwaitTheOtherClosersWait);
    CloseTheApplicationOnceTheExitHasBegun();
    __sysstart([] {
        mainThread = GetCurrentThreadId();
        static const HANDLE exitStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        Mor$RESUME(Mor$START(
            [] {
                SetEvent(exitStarted);
                if (WaitForSingleObject(otherCloser.dialogShown, hangBound) == WAIT_OBJECT_0)
                    RTLExit(secondProgramResult);
            },
            0));
        if (WaitForSingleObject(exitStarted, hangBound) != WAIT_OBJECT_0)
            return;
        const Owned<HANDLE> ending{CreateThread(nullptr, 0, EndWithTheEndingModule, nullptr, 0, nullptr)};
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
    });
    return 1;
}

// The dialog of the raise in the opener's wait for the main thread's end, shown, and the main thread, its exit
// procedures over, waiting with the opener among the threads that it watches.
struct EndDialog {
    HANDLE shown = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE mainWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} endDialog;

std::string AnswerOnceTheMainThreadWaits(const ShownDialog&)
{
    SetEvent(endDialog.shown);
    if (WaitForSingleObject(endDialog.mainWaits, hangBound) == WAIT_OBJECT_0)
        Trace(dialogAnsweredBeforeTheEnd);
    return "Close Application";
}

// The thread of the program's own that ends the program in its window's procedure, and its window.
struct SentEnd {
    std::atomic<HWND> window = nullptr;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ended = false;
    // Where the raise went: the one or the other comes.
    HANDLE wentBack = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} sentEnd;

// Run in the close-down, on the main thread: the process ends only once the raise has gone somewhere.
void AwaitWhereTheRaiseWent()
{
    const HANDLE either[] = {lastChanceSeen, sentEnd.wentBack};
    // Bounded against a hang only.
    WaitForMultipleObjects(std::size(either), either, FALSE, hangBound);
    Trace(exitProceduresOver);
}

LRESULT CALLBACK EndTheProgramAsSent(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id != WM_USER)
        return DefWindowProcA(window, id, wParam, lParam);
    sentEnd.ended = true;
    // Taken only should the thread go back to its own loop.
    PostMessageA(window, WM_APP, 0, 0);
    static const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{"MsgWaitForMultipleObjectsEx",
                                                                                        RaiseInTheWait};
    wait.Arm(GetCurrentThreadId());
    SetUnhandledExceptionFilter(TraceTheLastChance);
    const ExpectedFaults expected;
    RTLExit(secondProgramResult);
    return 0;
}

DWORD WINAPI RunAWindowOfTheProgramsOwn(void*)
{
    AttachThreadToMorvane(1);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = EndTheProgramAsSent;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "EndsAsSent";
    RegisterClassA(&windowClass);
    sentEnd.window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
    SetEvent(sentEnd.ready);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (sentEnd.ended) {
            Trace(wentBackToTheProgram);
            SetEvent(sentEnd.wentBack);
            PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
            return 0;
        }
        DispatchMessageA(&message);
    }
    return 0;
}

DWORD WINAPI SendTheEnd(void*)
{
    SendMessageA(sentEnd.window, WM_USER, 0, 0);
    return 0;
}

// The main procedure: starts that thread, has another send it the message, and takes messages until the close-down
// takes this thread over.
void EndOnAProgramThreadAsSent()
{
    mainThread = GetCurrentThreadId();
    CloseHandle(CreateThread(nullptr, 0, RunAWindowOfTheProgramsOwn, nullptr, 0, nullptr));
    if (WaitForSingleObject(sentEnd.ready, hangBound) != WAIT_OBJECT_0 || !sentEnd.window)
        return;
    CloseHandle(CreateThread(nullptr, 0, SendTheEnd, nullptr, 0, nullptr));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
}

// Run in the close-down, on the main thread, the last of the exit procedures.
void WatchTheMainThreadWaitForTheDialog()
{
    // The dialog's thread may send to this one as it shows it.
    const DWORD waitStart = GetTickCount();
    while (WaitForSingleObject(endDialog.shown, 0) != WAIT_OBJECT_0) {
        if (GetTickCount() - waitStart > hangBound)
            return;
        MsgWaitForMultipleObjectsEx(1, &endDialog.shown, hangBound, QS_SENDMESSAGE, 0);
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    static const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> waits{
        "MsgWaitForMultipleObjectsEx", [] { SetEvent(endDialog.mainWaits); },
        [](DWORD count, const HANDLE* handles, DWORD, DWORD, DWORD) {
            return std::any_of(handles, handles + count,
                               [](HANDLE handle) { return GetThreadId(handle) == served.thread; });
        }};
    waits.Arm(GetCurrentThreadId());
    Trace(exitProceduresOver);
}

void WatchTheMainThreadWaitForTheDialogThenExitJump()
{
    WatchTheMainThreadWaitForTheDialog();
    RTLExitJump(nestedExitJumpCode);
}

// A question that the close hook of the opener's window asks, and a second window of that thread whose CLOSE another
// thread posts to it before it ends the program, taken in the question's modal loop. The question stands until the
// thread of the exit procedures has waited on once that CLOSE was answered, or has gone on.
struct Question {
    const Description* second = nullptr;
    std::atomic<reportscreen*> secondObject = nullptr;
    std::atomic<HWND> secondHwnd = nullptr;
    std::atomic<bool> secondAnswered = false;
    std::atomic<bool> answered = false;
    std::atomic<DWORD> exitThread = 0;
    std::atomic<HWND> exitThreadsWindow = nullptr;
    HANDLE waitedOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE wentOn = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} question;

void AskInTheClose(reportscreen*)
{
    // The second window's CLOSE is the library's own.
    systemSettings.SetHook(Hook::CloseWindow, nullptr);
    const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> waitsOn{
        "MsgWaitForMultipleObjectsEx", [] { SetEvent(question.waitedOn); },
        [](DWORD, const HANDLE*, DWORD, DWORD, DWORD) { return question.secondAnswered.load(); }};
    waitsOn.Arm(question.exitThread);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
        if (message.hwnd == question.secondHwnd.load() && message.message == QUERY_CLOSE)
            break;
    }
    question.secondAnswered = true;
    // Woken, the exit procedures' thread looks whether its CLOSE is over, and waits on or goes on.
    SendNotifyMessageA(question.exitThreadsWindow, WM_NULL, 0, 0);
    const HANDLE either[] = {question.waitedOn, question.wentOn};
    // Bounded against a hang only: one or the other comes at once.
    WaitForMultipleObjects(std::size(either), either, FALSE, hangBound);
    question.answered = true;
    Trace(questionAnswered);
}

DWORD WINAPI PostTheSecondClose(void*)
{
    Mor$CLOSEwindow(question.secondObject);
    return 0;
}

void OpenASecondWindowAndHaveItsClosePosted()
{
    question.secondObject = question.second->Declare();
    Mor$OPENwindow(question.secondObject);
    question.secondHwnd = question.secondObject.load()->hwnd;
    systemSettings.SetHook(Hook::CloseWindow, reinterpret_cast<void*>(&AskInTheClose));
    const Owned<HANDLE> poster{CreateThread(nullptr, 0, PostTheSecondClose, nullptr, 0, nullptr)};
    WaitForSingleObject(poster.get(), hangBound);
}

// Run in the close-down, on the thread of the exit procedures.
void CloseTheServedWindowAndSeeTheQuestionAnswered()
{
    question.exitThread = GetCurrentThreadId();
    question.exitThreadsWindow =
        CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    Mor$CLOSEwindow(served.object);
    if (!question.answered)
        Trace(wentOnBeforeTheQuestion);
    SetEvent(question.wentOn);
}

// The second window of the opener for the nested CLOSE, and what the two threads tell each other: the opener is held
// in the tail of the first CLOSE until the exit procedure has handed the second, and the exit procedure waits for the
// second's end only once the opener has answered both CLOSEs.
struct NestedClose {
    const Description* second = nullptr;
    std::atomic<reportscreen*> secondObject = nullptr;
    HANDLE secondHanded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE bothOver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The handed CLOSEs that the opener has answered since it was held.
    std::atomic<int> answered = 0;
} nested;

void LeaveItOpen(reportscreen*) {}

// Marks each handed CLOSE that the opener has answered, as the message that carried it returns: the second, answered
// nested inside the first's tail, and then the first. Both come back inside the opener's one wait for the process's
// end, in the same call of the system's that began before the opener was held, so no new wait of the opener's tells
// that it is back there.
LRESULT CALLBACK MarkTheAnswers(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == QUERY_CLOSE && ++nested.answered == 2)
        SetEvent(nested.bothOver);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// On the opener, in the first CLOSE's tail, where it paints what the window uncovered: its window was let go before.
void HoldInTheFirstClosesTail()
{
    systemSettings.SetHook(Hook::CloseWindow, reinterpret_cast<void*>(&LeaveItOpen));
    // Left in place: the process ends with the close-down.
    SetWindowsHookExA(WH_CALLWNDPROCRET, MarkTheAnswers, nullptr, GetCurrentThreadId());
    WaitForSingleObject(nested.secondHanded, hangBound);
}

// Run in the close-down, on the thread of the exit procedures.
void CloseBothWithTheSecondNestedInTheFirstsTail()
{
    static const CallHold<BOOL WINAPI(LPMSG, HWND, UINT, UINT, UINT)> paint{
        "PeekMessageA", HoldInTheFirstClosesTail,
        [](LPMSG, HWND, UINT first, UINT, UINT) { return first == WM_PAINT; }};
    paint.Arm(served.thread);
    Mor$CLOSEwindow(served.object);
    // The second's wait watches the opener's end once it has handed the CLOSE.
    static const CallHold<BOOL WINAPI(PHANDLE, HANDLE, WAITORTIMERCALLBACK, PVOID, ULONG, ULONG)> handed{
        "RegisterWaitForSingleObject",
        [] {
            SetEvent(nested.secondHanded);
            WaitForSingleObject(nested.bothOver, hangBound);
        },
        {},
        "kernel32.dll"};
    handed.Arm(GetCurrentThreadId());
    Mor$CLOSEwindow(nested.secondObject);
    Trace(secondCloseReturned);
}

// The main procedure: starts that thread, and takes messages until the close-down takes this thread over.
void StartTheOpenerAndWait()
{
    mainThread = GetCurrentThreadId();
    Mor$RESUME(Mor$START(
        [] {
            // Below the watched window, which a CLOSE of it would close too.
            if (nested.second) {
                nested.secondObject = nested.second->Declare();
                Mor$OPENwindow(nested.secondObject);
            }
            OpenWatched();
            if (question.second)
                OpenASecondWindowAndHaveItsClosePosted();
            if (openersRaise != Raises::Nowhere) {
                const Raises raises = openersRaise;
                if (raises == Raises::ErrorInTheCloseToTheDialog)
                    AnswerTheNextDialog([](const ShownDialog&) {
                        Trace(dialogAnswered);
                        return std::string{"Close Application"};
                    });
                else if (raises == Raises::InTheEndWaitToTheDialog)
                    AnswerTheNextDialog(AnswerOnceTheMainThreadWaits);
                else
                    systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(&TraceTheReport));
                if (raises == Raises::InTheClose)
                    systemSettings.SetHook(Hook::CloseWindow, reinterpret_cast<void*>(&RaiseInTheClose));
                if (raises == Raises::ErrorInTheCloseToTheDialog)
                    systemSettings.SetHook(Hook::CloseWindow, reinterpret_cast<void*>(&ErrInTheClose));
                if (raises == Raises::InTheTableWait || raises == Raises::ExitJumpInTheTableWait ||
                    raises == Raises::OtherExitJumpInTheTableWait) {
                    TableHeldElsewhere();
                }
                // The wait for the end watches the main thread.
                const CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> wait{
                    "MsgWaitForMultipleObjectsEx", RaiseInTheWait,
                    [raises](DWORD count, const HANDLE* handles, DWORD, DWORD, DWORD) {
                        return raises != Raises::InTheEndWaitToTheDialog ||
                               std::any_of(handles, handles + count,
                                           [](HANDLE handle) { return GetThreadId(handle) == mainThread; });
                    }};
                const bool inTheWait =
                    raises == Raises::InTheWait || raises == Raises::InTheTableWait ||
                    raises == Raises::PassedInTheWait || raises == Raises::JumpsOutOfTheWait ||
                    raises == Raises::ExitJumpInTheWait || raises == Raises::ExitJumpInTheTableWait ||
                    raises == Raises::OtherExitJumpInTheTableWait || raises == Raises::InTheEndWaitToTheDialog;
                wait.Arm(inTheWait ? GetCurrentThreadId() : 0);
                const auto end = [] { openersEnd.load()(secondProgramResult); };
                bool wentBack = false;
                if (raises == Raises::PassedInTheWait) {
                    SetUnhandledExceptionFilter(TraceTheLastChance);
                    const ExpectedFaults expected;
                    wentBack = TakenByTheProgram(end);
                } else if (raises == Raises::JumpsOutOfTheWait) {
                    if (setjmp(jumpedOutTo) == 0)
                        end();
                    wentBack = true;
                } else {
                    wentBack = RaisedLong(end).has_value();
                }
                if (!wentBack)
                    return;
                Trace(wentBackToTheProgram);
                // The close-down may never come then: the main procedure ends the program instead.
                PostThreadMessageA(mainThread, WM_QUIT, 0, 0);
                return;
            }
            if (!openersEndInLoop)
                return openersEnd.load()(secondProgramResult);
            Accept([] {
                openersEnd.load()(secondProgramResult);
                return 0;
            });
        },
        0));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
}

// A thread of the language opens a window and ends the program itself, while the main procedure runs; an exit
// procedure closes or frees that window.
int EndOnTheThreadOfTheWindow(void (*exitProcedure)(), void (*end)(int), bool inLoop = false,
                              Raises raises = Raises::Nowhere)
{
    openersEndInLoop = inLoop;
    openersRaise = raises;
    const Description description{decl::Window("Opener's", decl::At(0, 0, 100, 50))};
    served.description = &description;
    openersEnd = end;
    StdAtExit(exitProcedure);
    __sysstart(StartTheOpenerAndWait);
    return 1;
}

// The ending thread, held where every thread that ends is told so, after it is marked as ending and before it lets its
// window state go, until the exit procedure's free has been marked on its window, which hands the free to it. The
// object is not deleted while the process closes down.
struct EndingHold {
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} endingHold;

void OpenAndEnd()
{
    OpenWatched([] {
        Wsl$OleTermHook = [] {
            if (GetCurrentThreadId() != served.thread)
                return;
            SetEvent(endingHold.reached);
            if (Eventually([] { return served.object.load()->letGo.load() == reportscreen::LetGo::FreeAsked; }))
                Trace(handedToItsThread);
        };
    });
}

// Run in the close-down, on the thread that made the exit jump.
void FreeTheEndingThreadsWindow()
{
    Mor$freewindow(served.object);
    TraceWhereTheWindowWent();
}

int ExitJumpWithAWindowOfAnEndingThread()
{
    const Description description{decl::Window("Ending", decl::At(0, 0, 100, 50))};
    served.description = &description;
    Mor$RESUME(Mor$START(OpenAndEnd, 0));
    if (WaitForSingleObject(endingHold.reached, hangBound) != WAIT_OBJECT_0)
        return 1;
    StdAtExit(FreeTheEndingThreadsWindow);
    RTLExitJump(secondProgramResult);
    return 1;
}

// The thread in the middle of its OPEN, held as the system is about to make the window, until the exit procedure's
// CLOSE has returned.
struct OpenHold {
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE resume = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HHOOK hook = nullptr;
} openHold;

constexpr char heldWindowTitle[] = "Held open";

LRESULT CALLBACK HoldTheHeldWindowsCreation(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* made = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
    if (code == HCBT_CREATEWND && made->lpcs->lpszName && std::string_view{made->lpcs->lpszName} == heldWindowTitle) {
        SetEvent(openHold.reached);
        WaitForSingleObject(openHold.resume, INFINITE);
    }
    return CallNextHookEx(openHold.hook, code, wParam, lParam);
}

void OpenHeld()
{
    served.object = served.description->Declare();
    openHold.hook = SetWindowsHookExA(WH_CBT, HoldTheHeldWindowsCreation, nullptr, GetCurrentThreadId());
    Mor$OPENwindow(served.object);
}

// Run in the close-down, on the thread that ended the program.
void CloseTheHeldWindow()
{
    Mor$CLOSEwindow(served.object);
    Trace(closeReturned);
    SetEvent(openHold.resume);
}

// Ends the program while another thread is in the middle of an OPEN; an exit procedure closes that window.
int EndWithAWindowInTheMiddleOfItsOpen(void (*end)(int))
{
    const Description description{decl::Window(heldWindowTitle, decl::At(0, 0, 100, 50))};
    served.description = &description;
    Mor$RESUME(Mor$START(OpenHeld, 0));
    if (WaitForSingleObject(openHold.reached, hangBound) != WAIT_OBJECT_0)
        return 1;
    StdAtExit(CloseTheHeldWindow);
    end(secondProgramResult);
    return 1;
}

// Where the thread of the program's own that opens the window waits to be killed: inside the window's ACCEPT loop or
// outside any. Set once it waits there.
struct KilledOpener {
    std::atomic<bool> inLoop = false;
    // Whether it holds the turn to destroy windows as it waits.
    std::atomic<bool> holdsTheTurn = false;
    // A second window that it opens above the first, when given.
    const Description* above = nullptr;
    std::atomic<reportscreen*> aboveObject = nullptr;
    HANDLE waits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} killedOpener;

// A thread of the program's own, which the library meets as it opens the window, and which then waits to be killed.
DWORD WINAPI OpenAndWaitToBeKilled(void*)
{
    AttachThreadToMorvane(1);
    OpenWatched();
    if (killedOpener.above) {
        reportscreen* const above = killedOpener.above->Declare();
        Mor$OPENwindow(above);
        killedOpener.aboveObject = above;
    }
    // Killed in one of the waits; the bound only keeps a test that failed from hanging.
    if (killedOpener.holdsTheTurn) {
        // Killed in the close of a second window of its own, where it holds the turn to destroy windows.
        const Description above{decl::Window("Killed closing", decl::At(20, 20, 100, 50))};
        reportscreen* const closing = above.Declare();
        Mor$OPENwindow(closing);
        const HWND hwnd = closing->hwnd;
        const CallHold<BOOL WINAPI(HWND)> hold{"IsWindow",
                                               [] {
                                                   SetEvent(killedOpener.waits);
                                                   Sleep(hangBound);
                                               },
                                               [hwnd](HWND asked) { return asked == hwnd; }};
        Mor$CLOSEwindow(closing);
        return 0;
    }
    if (killedOpener.inLoop)
        Accept([] {
            SetEvent(killedOpener.waits);
            Sleep(hangBound);
            return 0;
        });
    SetEvent(killedOpener.waits);
    Sleep(hangBound);
    return 0;
}

// Run in the close-down, on the thread that ended the program.
void FreeTheKilledThreadsWindow()
{
    reportscreen* const object = served.object;
    Mor$freewindow(object);
    if (!object->state && !object->hwnd)
        Trace(closedByTheExitProcedure);
}

void CloseTheKilledThreadsWindow()
{
    reportscreen* const object = served.object;
    Mor$CLOSEwindow(object);
    if (!object->state && !object->hwnd)
        Trace(closedByTheExitProcedure);
}

// A thread of the language that closes the killed thread's window too, in the close-down, once it is told to.
struct SecondCloser {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Whether the window was still open as its CLOSE returned.
    std::atomic<bool> foundOpen = false;
    // Watches the waits of the thread's CLOSE, when given.
    std::atomic<const WaitWatch*> watch = nullptr;
} secondCloser;

void CloseTooOnceTold()
{
    if (WaitForSingleObject(secondCloser.go, 3 * hangBound) != WAIT_OBJECT_0)
        return;
    reportscreen* const object = served.object;
    if (const WaitWatch* const watch = secondCloser.watch)
        watch->Arm();
    Mor$CLOSEwindow(object);
    secondCloser.foundOpen = object->state != nullptr;
    SetEvent(secondCloser.returned);
}

// Run in the close-down, on the thread that ended the program: its close of the killed thread's window, or of the
// window that the thread opened above it, is held where it looks at the window's handle, which the system destroyed
// with the thread, until the other thread's CLOSE of the window waits for it. That CLOSE returns with the window
// closed, by the exit procedure's close or its own once the claim has gone.
std::atomic<bool> closesTheWindowAbove = false;

void CloseTheKilledThreadsWindowBesideAnother()
{
    reportscreen* const object = closesTheWindowAbove ? killedOpener.aboveObject.load() : served.object.load();
    const WaitWatch watch;
    secondCloser.watch = &watch;
    std::atomic<bool> sawTheWait = false;
    const HWND hwnd = object->hwnd;
    const CallHold<BOOL WINAPI(HWND)> hold{"IsWindow",
                                           [&watch, &sawTheWait] {
                                               SetEvent(secondCloser.go);
                                               sawTheWait = Eventually([&watch] { return watch.Waited(); });
                                           },
                                           [hwnd](HWND asked) { return asked == hwnd; }};
    Mor$CLOSEwindow(object);
    const bool closed = !object->state && !object->hwnd;
    if (WaitForSingleObject(secondCloser.returned, hangBound) == WAIT_OBJECT_0 && hold.Held() && sawTheWait && closed &&
        !secondCloser.foundOpen && !served.object.load()->state)
        Trace(awaitedTheFirstCloser);
    secondCloser.watch = nullptr;
}

// The other thread CLOSEs the window first, held in its close where it looks at the window's handle until the exit
// procedure's CLOSE waits; then it goes on.
struct FirstCloser {
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const WaitWatch* watch = nullptr;
    std::atomic<bool> sawTheWait = false;
} firstCloser;

void CloseFirstOnceTold()
{
    if (WaitForSingleObject(secondCloser.go, 3 * hangBound) != WAIT_OBJECT_0)
        return;
    reportscreen* const object = served.object;
    const HWND hwnd = object->hwnd;
    const CallHold<BOOL WINAPI(HWND)> hold{"IsWindow",
                                           [] {
                                               SetEvent(firstCloser.held);
                                               firstCloser.sawTheWait =
                                                   Eventually([] { return firstCloser.watch->Waited(); });
                                           },
                                           [hwnd](HWND asked) { return asked == hwnd; }};
    Mor$CLOSEwindow(object);
    secondCloser.foundOpen = object->state != nullptr;
    SetEvent(secondCloser.returned);
}

// Run in the close-down, on the thread that ended the program, once the other thread is held in its close: the
// exit procedure's CLOSE returns once that close is over, with the window closed, and closes nothing itself.
void AwaitTheOtherThreadsClose()
{
    reportscreen* const object = served.object;
    const WaitWatch watch;
    firstCloser.watch = &watch;
    SetEvent(secondCloser.go);
    if (WaitForSingleObject(firstCloser.held, hangBound) != WAIT_OBJECT_0)
        return;
    watch.Arm();
    Mor$CLOSEwindow(object);
    const bool closed = !object->state && !object->hwnd;
    if (WaitForSingleObject(secondCloser.returned, hangBound) == WAIT_OBJECT_0 && closed && firstCloser.sawTheWait &&
        !secondCloser.foundOpen)
        Trace(awaitedTheOtherClose);
}

// The other thread's close hook leaves the window open, or raises out of the CLOSE.
std::atomic<bool> hookRaises = false;

void HookThatLeavesItOpen(reportscreen*)
{
    if (hookRaises)
        RaiseLong(1);
}

void CloseWithTheHookOnceTold()
{
    if (WaitForSingleObject(secondCloser.go, 3 * hangBound) != WAIT_OBJECT_0)
        return;
    reportscreen* const object = served.object;
    static_cast<void>(RaisedLong([object] { Mor$CLOSEwindow(object); }));
    secondCloser.foundOpen = object->state != nullptr;
    SetEvent(secondCloser.returned);
}

// Run in the close-down: once the other thread's CLOSE has left the window open, the free closes it.
void FreeTheKilledThreadsWindowLeftOpen()
{
    {
        const Hooked onClose{Hook::CloseWindow, &HookThatLeavesItOpen};
        SetEvent(secondCloser.go);
        if (WaitForSingleObject(secondCloser.returned, hangBound) != WAIT_OBJECT_0 || !secondCloser.foundOpen)
            return;
    }
    FreeTheKilledThreadsWindow();
}

// The other thread, told to, CLOSEs the window and is held in that close, where it looks at the window's handle, to be
// killed there; it hands a handle of its own over first.
struct KilledCloser {
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HANDLE> thread = nullptr;
} killedCloser;

void CloseAndBeKilledOnceTold()
{
    if (WaitForSingleObject(secondCloser.go, 3 * hangBound) != WAIT_OBJECT_0)
        return;
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    killedCloser.thread = own;
    reportscreen* const object = served.object;
    const HWND hwnd = object->hwnd;
    // Killed in the hold; the bound only keeps a test that failed from hanging.
    const CallHold<BOOL WINAPI(HWND)> hold{"IsWindow",
                                           [] {
                                               SetEvent(killedCloser.held);
                                               Sleep(hangBound);
                                           },
                                           [hwnd](HWND asked) { return asked == hwnd; }};
    Mor$CLOSEwindow(object);
}

// Run in the close-down: once the other thread, holding the claim, has been killed inside its close, the exit
// procedure CLOSEs the window.
void CloseOnceTheClaimerIsKilled()
{
    SetEvent(secondCloser.go);
    if (WaitForSingleObject(killedCloser.held, hangBound) != WAIT_OBJECT_0)
        return;
    const HANDLE closer = killedCloser.thread;
    TerminateThread(closer, 1);
    ThreadKilled();
    if (WaitForSingleObject(closer, hangBound) != WAIT_OBJECT_0)
        return;
    CloseTheKilledThreadsWindow();
}

// The other thread's close hook, the first time it runs, holds that thread's claim until the exit procedure's free
// waits for it, and then returns, leaving the window open. Whether it was open is read there, while the claim keeps
// the free from closing it: once that thread's CLOSE has returned, the free may have closed it already.
std::atomic<bool> hookHolds = true;
std::atomic<bool> leftOpenByTheHook = false;

void HookThatHoldsUntilAwaited(reportscreen* window)
{
    if (!hookHolds.exchange(false))
        return;
    SetEvent(firstCloser.held);
    firstCloser.sawTheWait = Eventually([] { return firstCloser.watch->Waited(); });
    leftOpenByTheHook = window->state != nullptr;
}

// Run in the close-down: the free waits for the other thread's claim and then closes the window that it left open.
void FreeTheKilledThreadsWindowLeftOpenWhileAwaited()
{
    const Hooked onClose{Hook::CloseWindow, &HookThatHoldsUntilAwaited};
    const WaitWatch watch;
    firstCloser.watch = &watch;
    SetEvent(secondCloser.go);
    if (WaitForSingleObject(firstCloser.held, hangBound) != WAIT_OBJECT_0)
        return;
    watch.Arm();
    reportscreen* const object = served.object;
    Mor$freewindow(object);
    const bool closed = !object->state && !object->hwnd;
    if (WaitForSingleObject(secondCloser.returned, hangBound) == WAIT_OBJECT_0 && firstCloser.sawTheWait &&
        leftOpenByTheHook && closed)
        Trace(closedByTheExitProcedure);
}

// Runs `routine` on a thread of the program's own and kills it once it has set `waits`; false when that failed.
bool KillOnceItWaits(LPTHREAD_START_ROUTINE routine, void* argument, HANDLE waits)
{
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, routine, argument, 0, nullptr)};
    if (!thread || WaitForSingleObject(waits, hangBound) != WAIT_OBJECT_0)
        return false;
    TerminateThread(thread.get(), 1);
    ThreadKilled();
    return WaitForSingleObject(thread.get(), hangBound) == WAIT_OBJECT_0;
}

// Two windows, each of a thread of the program's own that was killed with it open, and a thread of the language that
// CLOSEs the second while the exit procedure CLOSEs the first. Each close, its claim taken, runs the close hook, which
// CLOSEs the window of the other: the exit procedure's once the other thread holds its claim, the other thread's once
// the exit procedure's CLOSE waits. Whichever finds its wait would close a ring leaves that CLOSE to the other claimer;
// the other's then goes on once that claim has gone. The hook closes each window for real the second time it runs
// for it.
struct Ring {
    std::array<std::atomic<reportscreen*>, 2> windows{};
    HANDLE secondClaimed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> closer = 0;
    std::atomic<const WaitWatch*> watch = nullptr;
    std::array<std::atomic<int>, 2> hooked{};
    // A window of the first killed thread opened below the first, which the second thread's hook CLOSEs instead of
    // the first, when given.
    std::atomic<reportscreen*> below = nullptr;
} ring;

// CLOSEs the window for real from inside the close hook `hook`, which is set again after.
void CloseWithoutTheHook(reportscreen* window, void (*hook)(reportscreen*))
{
    systemSettings.SetHook(Hook::CloseWindow, nullptr);
    Mor$CLOSEwindow(window);
    systemSettings.SetHook(Hook::CloseWindow, reinterpret_cast<void*>(hook));
}

void RingHook(reportscreen* window)
{
    if (window == ring.below.load())
        return CloseWithoutTheHook(window, &RingHook);
    const std::size_t which = window == ring.windows[0].load() ? 0 : 1;
    if (ring.hooked[which]++ != 0)
        return CloseWithoutTheHook(window, &RingHook);
    if (GetCurrentThreadId() == ring.closer) {
        SetEvent(ring.secondClaimed);
        if (Eventually([] { return ring.watch.load() && ring.watch.load()->Waited(); }))
            Mor$CLOSEwindow(ring.below.load() ? ring.below.load() : ring.windows[0].load());
        return;
    }
    if (WaitForSingleObject(ring.secondClaimed, hangBound) != WAIT_OBJECT_0)
        return;
    ring.watch.load()->Arm();
    Mor$CLOSEwindow(ring.windows[1]);
    CloseWithoutTheHook(window, &RingHook);
}

void CloseTheSecondOfTheRing()
{
    ring.closer = GetCurrentThreadId();
    Mor$CLOSEwindow(ring.windows[1]);
    SetEvent(ring.returned);
}

void CloseTheFirstOfTheRing()
{
    const Hooked onClose{Hook::CloseWindow, &RingHook};
    const WaitWatch watch;
    ring.watch = &watch;
    Mor$RESUME(Mor$START(CloseTheSecondOfTheRing, 0));
    Mor$CLOSEwindow(ring.windows[0]);
    // The first window is closed by its claimer, the exit procedure, whichever of the two left its CLOSE to the other.
    reportscreen* const first = ring.windows[0];
    const reportscreen* const below = ring.below;
    if (WaitForSingleObject(ring.returned, hangBound) == WAIT_OBJECT_0 && !first->state && !first->hwnd &&
        (!below || (!below->state && !below->hwnd)))
        Trace(ringWaitedNoBound);
    ring.watch = nullptr;
}

// As the ring, with a third killed thread's window, claimed by a third thread of the language, whose close hook sends
// the exit procedure's thread a message as that thread waits for the second claim: the answer CLOSEs the third window,
// waits for that claim too and closes it once the claim has gone. Only then does the second thread's hook CLOSE the
// first window, while the exit procedure still waits for the second claim.
struct InnerRing {
    std::array<std::atomic<reportscreen*>, 3> windows{};
    HANDLE claimed[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE innerOver = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE returned[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<DWORD> closers[2] = {0, 0};
    std::atomic<HWND> inbox = nullptr;
    std::atomic<const WaitWatch*> watch = nullptr;
    std::array<std::atomic<int>, 3> hooked{};
    WNDPROC previous = nullptr;
} innerRing;

void InnerRingHook(reportscreen* window);

LRESULT CALLBACK InnerRingInbox(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id != WM_APP)
        return CallWindowProcA(innerRing.previous, hwnd, id, wParam, lParam);
    innerRing.watch.load()->Arm();
    Mor$CLOSEwindow(innerRing.windows[2]);
    SetEvent(innerRing.innerOver);
    return 0;
}

void InnerRingHook(reportscreen* window)
{
    std::size_t which = 0;
    while (which < innerRing.windows.size() - 1 && innerRing.windows[which].load() != window)
        ++which;
    if (innerRing.hooked[which]++ != 0)
        return CloseWithoutTheHook(window, &InnerRingHook);
    if (GetCurrentThreadId() == innerRing.closers[0]) {
        SetEvent(innerRing.claimed[0]);
        if (WaitForSingleObject(innerRing.innerOver, hangBound) == WAIT_OBJECT_0)
            Mor$CLOSEwindow(innerRing.windows[0]);
        return;
    }
    if (GetCurrentThreadId() == innerRing.closers[1]) {
        SetEvent(innerRing.claimed[1]);
        if (!Eventually([] { return innerRing.inbox.load() != nullptr; }))
            return;
        SendNotifyMessageA(innerRing.inbox, WM_APP, 0, 0);
        // The claim goes as the hook returns, once the answer waits for it.
        Eventually([] { return innerRing.watch.load()->Waited(); });
        return;
    }
    if (WaitForMultipleObjects(2, innerRing.claimed, TRUE, hangBound) != WAIT_OBJECT_0)
        return;
    const HWND inbox = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    innerRing.previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(inbox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InnerRingInbox)));
    innerRing.inbox = inbox;
    Mor$CLOSEwindow(innerRing.windows[1]);
    CloseWithoutTheHook(window, &InnerRingHook);
    DestroyWindow(inbox);
}

void CloseTheSecondOfTheInnerRing()
{
    innerRing.closers[0] = GetCurrentThreadId();
    Mor$CLOSEwindow(innerRing.windows[1]);
    SetEvent(innerRing.returned[0]);
}

void CloseTheThirdOfTheInnerRing()
{
    innerRing.closers[1] = GetCurrentThreadId();
    Mor$CLOSEwindow(innerRing.windows[2]);
    SetEvent(innerRing.returned[1]);
}

void CloseTheFirstOfTheInnerRing()
{
    const Hooked onClose{Hook::CloseWindow, &InnerRingHook};
    const WaitWatch watch;
    innerRing.watch = &watch;
    Mor$RESUME(Mor$START(CloseTheSecondOfTheInnerRing, 0));
    Mor$RESUME(Mor$START(CloseTheThirdOfTheInnerRing, 0));
    Mor$CLOSEwindow(innerRing.windows[0]);
    const bool closed = std::ranges::all_of(
        innerRing.windows, [](const auto& window) { return !window.load()->state && !window.load()->hwnd; });
    if (WaitForMultipleObjects(2, innerRing.returned, TRUE, hangBound) == WAIT_OBJECT_0 && closed)
        Trace(ringWaitedNoBound);
    innerRing.watch = nullptr;
}

const Description* ringDescription = nullptr;

DWORD WINAPI OpenInTheRingAndWaitToBeKilled(void* slot)
{
    AttachThreadToMorvane(1);
    reportscreen* const window = ringDescription->Declare();
    Mor$OPENwindow(window);
    *static_cast<std::atomic<reportscreen*>*>(slot) = window;
    SetEvent(killedOpener.waits);
    // Killed here; the bound only keeps a test that failed from hanging.
    Sleep(hangBound);
    return 0;
}

// As OpenInTheRingAndWaitToBeKilled, the ring's window below the first opened first.
DWORD WINAPI OpenBelowInTheRingAndWaitToBeKilled(void* slot)
{
    AttachThreadToMorvane(1);
    reportscreen* const below = ringDescription->Declare();
    Mor$OPENwindow(below);
    ring.below = below;
    reportscreen* const window = ringDescription->Declare();
    Mor$OPENwindow(window);
    *static_cast<std::atomic<reportscreen*>*>(slot) = window;
    SetEvent(killedOpener.waits);
    // Killed here; the bound only keeps a test that failed from hanging.
    Sleep(hangBound);
    return 0;
}

// The ring's two windows and the one below the first, on two threads of the program's own that are then killed.
int EndWithARingAboveAKilledThreadsWindow(void (*end)(int))
{
    const Description description{decl::Window("Killed in a ring", decl::At(0, 0, 100, 50))};
    ringDescription = &description;
    if (!KillOnceItWaits(OpenBelowInTheRingAndWaitToBeKilled, &ring.windows[0], killedOpener.waits))
        return 1;
    ResetEvent(killedOpener.waits);
    if (!KillOnceItWaits(OpenInTheRingAndWaitToBeKilled, &ring.windows[1], killedOpener.waits))
        return 1;
    StdAtExit(CloseTheFirstOfTheRing);
    end(secondProgramResult);
    return 1;
}

// Each of the windows opened on a thread of the program's own that is then killed, and `closes` run in the exit
// procedures.
template <std::size_t count>
int EndWithKilledThreadsWindows(std::array<std::atomic<reportscreen*>, count>& windows, void (*closes)(),
                                void (*end)(int))
{
    const Description description{decl::Window("Killed in a ring", decl::At(0, 0, 100, 50))};
    ringDescription = &description;
    for (std::atomic<reportscreen*>& slot : windows) {
        ResetEvent(killedOpener.waits);
        if (!KillOnceItWaits(OpenInTheRingAndWaitToBeKilled, &slot, killedOpener.waits))
            return 1;
    }
    StdAtExit(closes);
    end(secondProgramResult);
    return 1;
}

// Three claimers of three killed threads' windows: the exit procedure's close hook, holding the third claim, waits
// until the second thread's hook waits for it and the first thread's hook waits for the second claim; it then holds the
// first thread up in that wait, kills the second inside its own, and CLOSEs the first window. The first thread's wait
// ends with the second thread, whose claim it takes over, so the exit procedure's CLOSE waits for the first claim
// rather than leave it to a close that never comes to that window: the first thread's hook leaves it open. Each is
// held or killed only inside a message sent to it in its wait, which it answers in a plain wait: in its wait for
// messages it may be putting the process's windows on the screen, holding the display's lock, which every later
// drawing and free of a cursor would wait for.
struct PastKilledWaiter {
    std::array<std::atomic<reportscreen*>, 3> windows{};
    HANDLE claimed[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE arm[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE closeReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE firstReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HANDLE> threads[2] = {nullptr, nullptr};
    std::atomic<const WaitWatch*> watch = nullptr;
    std::array<std::atomic<int>, 3> hooked{};
    // Each claimer's window that holds it as it answers WM_APP, from once it has claimed, until `letGo`.
    std::atomic<HWND> holds[2] = {nullptr, nullptr};
    HANDLE held[2] = {CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE letGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} pastKilled;

LRESULT CALLBACK HoldAsSent(HWND window, UINT id, WPARAM which, LPARAM lParam)
{
    if (id != WM_APP)
        return DefWindowProcA(window, id, which, lParam);
    SetEvent(pastKilled.held[which]);
    // The second is killed here; the bound only keeps a test that failed from hanging.
    WaitForSingleObject(pastKilled.letGo, hangBound);
    return 0;
}

void MakeThePastKilledClaimersHold(std::size_t which)
{
    WNDCLASSA kind{};
    kind.lpfnWndProc = HoldAsSent;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "HoldsAClaimer";
    RegisterClassA(&kind);
    pastKilled.holds[which] =
        CreateWindowExA(0, kind.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, kind.hInstance, nullptr);
}

// The claimer, in its wait, answers the message and waits there; false when it did not in time.
bool HoldThePastKilledClaimer(std::size_t which)
{
    return SendNotifyMessageA(pastKilled.holds[which], WM_APP, which, 0) &&
           WaitForSingleObject(pastKilled.held[which], hangBound) == WAIT_OBJECT_0;
}

DWORD WINAPI LetTheFirstGoOnceAwaited(void* watched)
{
    const auto* const watch = static_cast<const WaitWatch*>(watched);
    Eventually(
        [watch] { return watch->Waited() || WaitForSingleObject(pastKilled.closeReturned, 0) == WAIT_OBJECT_0; });
    SetEvent(pastKilled.letGo);
    return 0;
}

void PastKilledWaiterHook(reportscreen* window)
{
    std::size_t which = 0;
    while (which < pastKilled.windows.size() - 1 && pastKilled.windows[which].load() != window)
        ++which;
    if (pastKilled.hooked[which]++ != 0)
        return CloseWithoutTheHook(window, &PastKilledWaiterHook);
    if (which < 2) {
        // The first thread's hook CLOSEs the second window, the second's the third.
        MakeThePastKilledClaimersHold(which);
        SetEvent(pastKilled.claimed[which]);
        if (WaitForSingleObject(pastKilled.arm[which], hangBound) != WAIT_OBJECT_0)
            return;
        pastKilled.watch.load()->Arm();
        Mor$CLOSEwindow(pastKilled.windows[which + 1]);
        return;
    }
    const auto waitedFor = [](std::size_t closer) {
        const WaitWatch watch;
        pastKilled.watch = &watch;
        SetEvent(pastKilled.arm[closer]);
        const bool waited = Eventually([&watch] { return watch.Waited(); });
        pastKilled.watch = nullptr;
        return waited;
    };
    if (WaitForMultipleObjects(2, pastKilled.claimed, TRUE, hangBound) != WAIT_OBJECT_0 || !waitedFor(1) ||
        !waitedFor(0))
        return;
    const HANDLE second = pastKilled.threads[1];
    if (!HoldThePastKilledClaimer(0) || !HoldThePastKilledClaimer(1)) {
        SetEvent(pastKilled.letGo);
        return;
    }
    TerminateThread(second, 1);
    ThreadKilled();
    if (WaitForSingleObject(second, hangBound) != WAIT_OBJECT_0) {
        SetEvent(pastKilled.letGo);
        return;
    }
    // Let go once the CLOSE below waits, or has returned.
    {
        const WaitWatch watch;
        const Owned<HANDLE> resumer{
            CreateThread(nullptr, 0, LetTheFirstGoOnceAwaited, const_cast<WaitWatch*>(&watch), 0, nullptr)};
        watch.Arm();
        Mor$CLOSEwindow(pastKilled.windows[0]);
        SetEvent(pastKilled.closeReturned);
        if (resumer)
            WaitForSingleObject(resumer.get(), hangBound);
    }
    CloseWithoutTheHook(window, &PastKilledWaiterHook);
}

template <std::size_t closer>
void CloseForThePastKilledWaiter()
{
    HANDLE own = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return;
    pastKilled.threads[closer] = own;
    Mor$CLOSEwindow(pastKilled.windows[closer]);
    if (closer == 0)
        SetEvent(pastKilled.firstReturned);
}

void CloseThePastKilledWaitersThird()
{
    const Hooked onClose{Hook::CloseWindow, &PastKilledWaiterHook};
    Mor$RESUME(Mor$START(CloseForThePastKilledWaiter<0>, 0));
    Mor$RESUME(Mor$START(CloseForThePastKilledWaiter<1>, 0));
    Mor$CLOSEwindow(pastKilled.windows[2]);
    reportscreen* const first = pastKilled.windows[0];
    if (WaitForSingleObject(pastKilled.firstReturned, hangBound) == WAIT_OBJECT_0 && !first->state && !first->hwnd)
        Trace(ringWaitedNoBound);
}

// Has a thread of the program's own open the served window, and kills it once it waits; false when that failed.
bool OpenOnAThreadThatIsKilled()
{
    return KillOnceItWaits(OpenAndWaitToBeKilled, nullptr, killedOpener.waits);
}

// Ends the program with a window whose thread, one of the program's own, was killed with it open; `closer`, when
// given, runs on a thread of the language that is started first.
int EndWithAWindowOfAKilledThread(void (*exitProcedure)(), void (*end)(int), bool inLoop = false,
                                  void (*closer)() = nullptr)
{
    const Description description{decl::Window("Killed", decl::At(0, 0, 100, 50))};
    const Description above{decl::Window("Killed above", decl::At(20, 20, 100, 50))};
    served.description = &description;
    if (closesTheWindowAbove)
        killedOpener.above = &above;
    killedOpener.inLoop = inLoop;
    if (!OpenOnAThreadThatIsKilled())
        return 1;
    if (closer)
        Mor$RESUME(Mor$START(closer, 0));
    StdAtExit(exitProcedure);
    end(secondProgramResult);
    return 1;
}

// Outside any close-down, the program CLOSEs or frees the window of a thread of its own that it killed with it open,
// and returns.
int CloseAWindowOfAKilledThread(bool frees)
{
    const Description description{decl::Window("Killed", decl::At(0, 0, 100, 50))};
    served.description = &description;
    if (!OpenOnAThreadThatIsKilled())
        return 1;
    reportscreen* const object = served.object;
    if (frees) {
        const FreeWatch freed{object};
        Mor$freewindow(object);
        if (freed.Freed())
            Trace(closedByTheCaller);
    } else {
        Mor$CLOSEwindow(object);
        if (!object->state && !object->hwnd)
            Trace(closedByTheCaller);
    }
    return secondProgramResult;
}

// A thread of the language that CLOSEs the window that the killed thread opened above the served one, held in that
// close, the claim on the killed thread's windows its own, until the program's CLOSE or free of the served window has
// returned.
struct ClaimerAbove {
    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE callerReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} claimerAbove;

void CloseTheWindowAboveUntilTheCallerReturns()
{
    reportscreen* const above = killedOpener.aboveObject;
    const HWND hwnd = above->hwnd;
    const CallHold<BOOL WINAPI(HWND)> hold{"IsWindow",
                                           [] {
                                               SetEvent(claimerAbove.held);
                                               // The bound only keeps a test that failed from hanging; it outlasts
                                               // the close-down's wait for the claim, which a caller may wait out.
                                               WaitForSingleObject(claimerAbove.callerReturned, 2 * hangBound);
                                           },
                                           [hwnd](HWND asked) { return asked == hwnd; }};
    Mor$CLOSEwindow(above);
    SetEvent(claimerAbove.returned);
}

// The claimer's close hook, which holds the claimer's close of the window above until the program's CLOSE of the
// served window has returned, and then raises out of that close; other windows it closes for real.
void RaiseInTheCloseAboveOnceTheCallerReturns(reportscreen* window)
{
    if (window != killedOpener.aboveObject.load())
        return CloseWithoutTheHook(window, &RaiseInTheCloseAboveOnceTheCallerReturns);
    SetEvent(claimerAbove.held);
    // The bound only keeps a test that failed from hanging.
    if (WaitForSingleObject(claimerAbove.callerReturned, hangBound) == WAIT_OBJECT_0)
        RaiseLong(programFault);
}

void CloseTheWindowAboveAndUnwind()
{
    static_cast<void>(RaisedLong([] { Mor$CLOSEwindow(killedOpener.aboveObject.load()); }));
    SetEvent(claimerAbove.returned);
}

// The served window, opened on a thread of the program's own and then again, once closed, on a second one, each killed
// with a window of its own opened above it; a thread of the language for each closes that window above, its close hook
// held until told to go on. The first claimer's hook CLOSEs the served window too, once the program's CLOSE of it has
// been left to it.
struct Reopened {
    reportscreen* window = nullptr;
    std::array<reportscreen*, 2> above{};
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::array<HANDLE, 2> held{CreateEventA(nullptr, TRUE, FALSE, nullptr),
                               CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::array<HANDLE, 2> go{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::array<HANDLE, 2> returned{CreateEventA(nullptr, TRUE, FALSE, nullptr),
                                   CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE closedByTheFirst = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Opened on the second thread just above the served window, where set, and CLOSEd before it.
    reportscreen* next = nullptr;
    // The close hooks of the served window and the next one that the second claimer runs, once `noting` is set, in
    // turn. Each CLOSE runs the hook of the window that it names alone: those above are closed with it.
    std::atomic<bool> noting = false;
    std::string order;
} reopened;

DWORD WINAPI OpenAgainAndWaitToBeKilled(void* which)
{
    AttachThreadToMorvane(1);
    Mor$OPENwindow(reopened.window);
    if (reopened.next && which)
        Mor$OPENwindow(reopened.next);
    Mor$OPENwindow(reopened.above[reinterpret_cast<std::uintptr_t>(which)]);
    SetEvent(reopened.opened);
    // Killed here; the bound only keeps a test that failed from hanging.
    Sleep(hangBound);
    return 0;
}

void HoldTheCloseAbove(reportscreen* window)
{
    if (reopened.noting && (window == reopened.window || window == reopened.next)) {
        reopened.order += window == reopened.window ? "served " : "next ";
        return CloseWithoutTheHook(window, &HoldTheCloseAbove);
    }
    const std::size_t which = window == reopened.above[0] ? 0 : 1;
    if (window != reopened.above[which])
        return CloseWithoutTheHook(window, &HoldTheCloseAbove);
    SetEvent(reopened.held[which]);
    // The bound only keeps a test that failed from hanging.
    if (WaitForSingleObject(reopened.go[which], hangBound) != WAIT_OBJECT_0)
        return;
    if (which == 0) {
        Mor$CLOSEwindow(reopened.window);
        SetEvent(reopened.closedByTheFirst);
        if (WaitForSingleObject(reopened.go[1 - which], hangBound) != WAIT_OBJECT_0)
            return;
    }
    CloseWithoutTheHook(window, &HoldTheCloseAbove);
}

template <std::size_t which>
void CloseTheReopenedWindowAbove()
{
    Mor$CLOSEwindow(reopened.above[which]);
    SetEvent(reopened.returned[which]);
}

int CloseAReopenedWindowOfAKilledThreadBelowASecondClaimer(bool nextFirst = false)
{
    const Description description{decl::Window("Killed", decl::At(0, 0, 100, 50))};
    const Description above{decl::Window("Killed above", decl::At(20, 20, 100, 50))};
    const Description next{decl::Window("Killed next", decl::At(40, 40, 100, 50))};
    reopened.window = description.Declare();
    reopened.next = nextFirst ? next.Declare() : nullptr;
    reopened.above = {above.Declare(), above.Declare()};
    const Hooked onClose{Hook::CloseWindow, &HoldTheCloseAbove};
    // Opens the window on a thread that is then killed, and has claimer `which` hold the close of its window above.
    const auto openAndClaim = [](std::uintptr_t which, void (*closer)()) {
        ResetEvent(reopened.opened);
        if (!KillOnceItWaits(OpenAgainAndWaitToBeKilled, reinterpret_cast<void*>(which), reopened.opened))
            return false;
        Mor$RESUME(Mor$START(closer, 0));
        return WaitForSingleObject(reopened.held[which], hangBound) == WAIT_OBJECT_0;
    };
    if (!openAndClaim(0, CloseTheReopenedWindowAbove<0>))
        return 1;
    Mor$CLOSEwindow(reopened.window);
    // Left to the first claimer, which closes it in its close hook and stays there.
    SetEvent(reopened.go[0]);
    if (WaitForSingleObject(reopened.closedByTheFirst, hangBound) != WAIT_OBJECT_0 || reopened.window->state)
        return 1;
    if (!openAndClaim(1, CloseTheReopenedWindowAbove<1>))
        return 1;
    // The served window's entry, listed still for the first claim, is made the second claim's behind the CLOSE of the
    // next window, left first. Made the other way round, the served window's CLOSE would take the next one along
    // before that window's own CLOSE, and its hook, came.
    reopened.noting = nextFirst;
    if (nextFirst)
        Mor$CLOSEwindow(reopened.next);
    Mor$CLOSEwindow(reopened.window);
    // Both claimers go on to the end of their closes.
    SetEvent(reopened.go[1]);
    if (WaitForSingleObject(reopened.returned[1], hangBound) != WAIT_OBJECT_0 ||
        WaitForSingleObject(reopened.returned[0], hangBound) != WAIT_OBJECT_0)
        return 1;
    if (nextFirst) {
        if (reopened.order == "next served " && !reopened.next->state)
            Trace(closedInTheOrderAsked);
        else
            std::fprintf(stderr, "closes made: %s\n", reopened.order.c_str());
    }
    if (!reopened.window->state && !reopened.window->hwnd)
        Trace(closedByTheClaimer);
    return secondProgramResult;
}

// How the program asks for the window of a thread of its own that it killed with it open, while a thread of the
// language holds the claim on that thread's windows, closing the one opened above it, which that close does not take
// along: a CLOSE or free outside any close-down, the same CLOSE where the program's code unwinds the claimer's close
// once it is left to it (the window above staying open), or a CLOSE in an exit procedure, whose wait for the claimer
// runs out its bound first.
enum class BelowClaimed { Close, Free, CloseUnwound, ExitClose };

// The CLOSE or free of the served window while the claimer is held; true once the claimer, let go on, has returned
// with the window above closed (unless its close is unwound) and the served one closed too, or its object freed.
bool AskBelowTheHeldClaimer(bool frees, bool unwound = false)
{
    reportscreen* const object = served.object;
    std::optional<FreeWatch> freed;
    if (frees) {
        freed.emplace(object);
        Mor$freewindow(object);
    } else {
        Mor$CLOSEwindow(object);
    }
    SetEvent(claimerAbove.callerReturned);
    if (WaitForSingleObject(claimerAbove.returned, hangBound) != WAIT_OBJECT_0 ||
        (!unwound && killedOpener.aboveObject.load()->state))
        return false;
    return frees ? freed->Freed() : !object->state && !object->hwnd;
}

// The claimer closes the served window too before its CLOSE returns, and a free frees the object.
int CloseAWindowOfAKilledThreadBelowAClaimedOne(BelowClaimed asked)
{
    const Description description{decl::Window("Killed", decl::At(0, 0, 100, 50))};
    const Description above{decl::Window("Killed above", decl::At(20, 20, 100, 50))};
    served.description = &description;
    killedOpener.above = &above;
    if (!OpenOnAThreadThatIsKilled())
        return 1;
    const bool unwound = asked == BelowClaimed::CloseUnwound;
    const Hooked onClose{Hook::CloseWindow, unwound ? &RaiseInTheCloseAboveOnceTheCallerReturns : nullptr};
    Mor$RESUME(Mor$START(unwound ? CloseTheWindowAboveAndUnwind : CloseTheWindowAboveUntilTheCallerReturns, 0));
    if (WaitForSingleObject(claimerAbove.held, hangBound) != WAIT_OBJECT_0)
        return 1;
    if (asked == BelowClaimed::ExitClose) {
        StdAtExit([] {
            if (AskBelowTheHeldClaimer(false))
                Trace(closedByTheClaimer);
        });
        RTLExit(secondProgramResult);
        return 1;
    }
    if (AskBelowTheHeldClaimer(asked == BelowClaimed::Free, unwound))
        Trace(closedByTheClaimer);
    return secondProgramResult;
}

// A second thread of the program's own, which opens a window owned by the killed opener's and then waits to be killed.
struct KilledDependent {
    const Description* description = nullptr;
    HANDLE waits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} killedDependent;

DWORD WINAPI OpenOwnedAndWaitToBeKilled(void*)
{
    AttachThreadToMorvane(1);
    Mor$OPENowned(killedDependent.description->Declare(), served.object);
    SetEvent(killedDependent.waits);
    // Killed here; the bound only keeps a test that failed from hanging.
    Sleep(hangBound);
    return 0;
}

// The same thread's work where it is killed in the middle of its dependent's close: it answers the owner's request
// to go from its window's ACCEPT loop, and is killed once the close has let the window go, before the window leaves
// its owner's dependents, where it closes the handle of itself kept from the window's earlier close (the window was
// opened, closed and opened again on the thread), with no lock held.
DWORD WINAPI OpenOwnedAndCloseWhenAsked(void*)
{
    AttachThreadToMorvane(1);
    reportscreen* const window = killedDependent.description->Declare();
    Mor$OPENowned(window, served.object);
    Mor$CLOSEwindow(window);
    Mor$OPENowned(window, served.object);
    const CallHold<BOOL WINAPI(HANDLE)> hold{"CloseHandle",
                                             [] {
                                                 SetEvent(killedDependent.waits);
                                                 // Killed here; the bound only keeps a test that failed from hanging.
                                                 Sleep(hangBound);
                                             },
                                             [window](HANDLE) { return window->state == nullptr; }, "kernel32.dll"};
    SetEvent(killedDependent.opened);
    Accept([] { return static_cast<int>(Delivery::NotTaken); });
    return 0;
}

DWORD WINAPI KillTheDependentsThreadOnceHeld(void* thread)
{
    if (WaitForSingleObject(killedDependent.waits, hangBound) != WAIT_OBJECT_0)
        return 1;
    TerminateThread(static_cast<HANDLE>(thread), 1);
    ThreadKilled();
    return 0;
}

// Outside any close-down, the program opens a window on its main thread, has a thread of its own open a dependent of
// it, and CLOSEs its window, whose close asks that dependent to go; that thread is killed in the middle of the
// dependent's close.
int CloseTheOwnerOfADependentKilledInItsClose()
{
    const Description description{decl::Window("Owner", decl::At(0, 0, 100, 50))};
    const Description dependent{decl::Window("Killed closing", decl::At(20, 20, 100, 50))};
    reportscreen* const owner = description.Declare();
    Mor$OPENwindow(owner);
    served.object = owner;
    killedDependent.description = &dependent;
    const Owned<HANDLE> thread{CreateThread(nullptr, 0, OpenOwnedAndCloseWhenAsked, nullptr, 0, nullptr)};
    if (!thread || WaitForSingleObject(killedDependent.opened, hangBound) != WAIT_OBJECT_0)
        return 1;
    const Owned<HANDLE> killer{CreateThread(nullptr, 0, KillTheDependentsThreadOnceHeld, thread.get(), 0, nullptr)};
    if (!killer)
        return 1;
    Mor$CLOSEwindow(owner);
    if (WaitForSingleObject(killer.get(), hangBound) != WAIT_OBJECT_0 ||
        WaitForSingleObject(thread.get(), hangBound) != WAIT_OBJECT_0)
        return 1;
    // Killed where it was held, not ended by its own code.
    DWORD threadResult = 0;
    if (!GetExitCodeThread(thread.get(), &threadResult) || threadResult != 1)
        return 1;
    if (!owner->state && !owner->hwnd)
        Trace(ownerClosed);
    return secondProgramResult;
}

// The owner's close past a claimer killed in its close: the owner's own wait for its dependents begins with the
// dependent of the killed thread open, the claimer lets that dependent go once it has begun, and the claimer is killed
// once the second dependent's thread is done with its close and the owner's thread is back in its wait with nothing
// due to wake it: its last look at its dependents found the first let go by a thread alive then.
struct PastKilledClaimer {
    const Description* description = nullptr;
    reportscreen* owner = nullptr;
    std::atomic<reportscreen*> killedOnes = nullptr;
    std::atomic<reportscreen*> lasting = nullptr;
    std::atomic<HANDLE> killedThread = nullptr;
    std::atomic<DWORD> ownerThread = 0;
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE lastingOpened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE waitBegun = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE claimerHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE lastingDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerIdle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerClosed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
} pastClaimer;

bool IsSet(HANDLE event)
{
    return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

// The library's waits on the owner's thread: its look at the killed thread's end tells that its wait for its
// dependents has begun, and its wait for a wake, once the second dependent's thread is done, tells when it waits with
// nothing due.
struct OwnersWaits {
    static DWORD WINAPI Looking(HANDLE handle, DWORD limit)
    {
        if (GetCurrentThreadId() == pastClaimer.ownerThread.load() && limit == 0 &&
            sameObject(handle, pastClaimer.killedThread.load()))
            SetEvent(pastClaimer.waitBegun);
        return systemWait(handle, limit);
    }
    static DWORD WINAPI Waiting(DWORD count, const HANDLE* handles, DWORD limit, DWORD wakeMask, DWORD flags)
    {
        if (GetCurrentThreadId() != pastClaimer.ownerThread.load() || !IsSet(pastClaimer.waitBegun) ||
            IsSet(pastClaimer.ownerIdle) || count >= MAXIMUM_WAIT_OBJECTS)
            return systemMessageWait(count, handles, limit, wakeMask, flags);
        // Waits for the second dependent's thread to be done too, answering as the library's wait would meanwhile.
        std::array<HANDLE, MAXIMUM_WAIT_OBJECTS> waited{};
        std::copy_n(handles, count, waited.begin());
        waited[count] = pastClaimer.lastingDone;
        while (!IsSet(pastClaimer.lastingDone)) {
            const DWORD result = systemMessageWait(count + 1, waited.data(), limit, wakeMask, flags);
            if (result == WAIT_OBJECT_0 + count + 1)
                return WAIT_OBJECT_0 + count;
            if (result != WAIT_OBJECT_0 + count)
                return result;
        }
        if (const DWORD due = systemMessageWait(count, handles, 0, wakeMask, flags); due != WAIT_TIMEOUT)
            return due;
        SetEvent(pastClaimer.ownerIdle);
        return systemMessageWait(count, handles, limit, wakeMask, flags);
    }
    static inline const auto sameObject = reinterpret_cast<BOOL(WINAPI*)(HANDLE, HANDLE)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CompareObjectHandles")));
    static inline const auto systemWait = reinterpret_cast<decltype(&WaitForSingleObject)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "WaitForSingleObject")));
    static inline const auto systemMessageWait = reinterpret_cast<decltype(&MsgWaitForMultipleObjectsEx)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "MsgWaitForMultipleObjectsEx")));
    LibraryImportDiversion looks{"kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(&Looking)};
    LibraryImportDiversion waits{"user32.dll", "MsgWaitForMultipleObjectsEx", reinterpret_cast<void*>(&Waiting)};
};

// Opens the dependent, closes it and opens it again, so that its next close closes the handle of the thread that let
// it go the first time, and waits to be killed.
DWORD WINAPI OpenOwnedTwiceAndWaitToBeKilled(void*)
{
    AttachThreadToMorvane(1);
    reportscreen* const window = pastClaimer.description->Declare();
    Mor$OPENowned(window, pastClaimer.owner);
    Mor$CLOSEwindow(window);
    Mor$OPENowned(window, pastClaimer.owner);
    pastClaimer.killedOnes = window;
    HANDLE self = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0))
        pastClaimer.killedThread = self;
    SetEvent(pastClaimer.opened);
    // Killed here; the bound only keeps a test that failed from hanging.
    Sleep(hangBound);
    return 0;
}

// The second dependent's thread answers its owner's request to go only once the claimer is held, and then waits for
// the owner's close, ending no sooner: its end would wake the owner's wait.
LRESULT CALLBACK HoldTheRequestToGo(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* const sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    const reportscreen* const lasting = pastClaimer.lasting.load();
    if (code == HC_ACTION && sent->message == QUERY_QUIT && lasting && sent->hwnd == lasting->hwnd)
        WaitForSingleObject(pastClaimer.claimerHeld, INFINITE);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI OpenTheLastingDependent(void*)
{
    AttachThreadToMorvane(1);
    reportscreen* const window = pastClaimer.description->Declare();
    Mor$OPENowned(window, pastClaimer.owner);
    pastClaimer.lasting = window;
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, &HoldTheRequestToGo, nullptr, GetCurrentThreadId());
    if (!hook)
        return 1;
    SetEvent(pastClaimer.lastingOpened);
    Accept([] { return static_cast<int>(Delivery::NotTaken); });
    UnhookWindowsHookEx(hook);
    SetEvent(pastClaimer.lastingDone);
    WaitForSingleObject(pastClaimer.ownerClosed, INFINITE);
    return 0;
}

// CLOSEs the killed thread's dependent, claiming that thread's windows, and is killed once the close has let it go,
// where it closes the handle kept from the dependent's first close.
DWORD WINAPI CloseTheKilledOnesDependent(void*)
{
    AttachThreadToMorvane(1);
    reportscreen* const window = pastClaimer.killedOnes.load();
    const CallHold<BOOL WINAPI(HANDLE)> hold{"CloseHandle",
                                             [] {
                                                 SetEvent(pastClaimer.claimerHeld);
                                                 // Killed here; the bound only keeps a test that failed from hanging.
                                                 Sleep(hangBound);
                                             },
                                             [window](HANDLE) { return window->state == nullptr; }, "kernel32.dll"};
    Mor$CLOSEwindow(window);
    return 0;
}

// Starts the claimer once the owner's wait has begun, and kills it once that wait waits with nothing due; then waits
// for the owner's close, ending no sooner.
DWORD WINAPI KillTheClaimerOnceTheOwnerWaits(void*)
{
    if (WaitForSingleObject(pastClaimer.waitBegun, hangBound) != WAIT_OBJECT_0)
        return 1;
    const Owned<HANDLE> claimer{CreateThread(nullptr, 0, CloseTheKilledOnesDependent, nullptr, 0, nullptr)};
    if (!claimer || WaitForSingleObject(pastClaimer.ownerIdle, INFINITE) != WAIT_OBJECT_0)
        return 1;
    TerminateThread(claimer.get(), 1);
    ThreadKilled();
    WaitForSingleObject(pastClaimer.ownerClosed, INFINITE);
    return 0;
}

// Outside any close-down, the program opens a window on its main thread, with two dependents each on a thread of
// its own, kills the first's thread, and CLOSEs its window; another thread claims the close of the killed thread's
// dependent and is killed in that close.
int CloseTheOwnerPastAKilledClaimer()
{
    const Description description{decl::Window("Owner", decl::At(0, 0, 100, 50))};
    const Description dependent{decl::Window("Dependent", decl::At(20, 20, 100, 50))};
    reportscreen* const owner = description.Declare();
    Mor$OPENwindow(owner);
    pastClaimer.owner = owner;
    pastClaimer.description = &dependent;
    if (!KillOnceItWaits(OpenOwnedTwiceAndWaitToBeKilled, nullptr, pastClaimer.opened) || !pastClaimer.killedThread)
        return 1;
    const Owned<HANDLE> lasting{CreateThread(nullptr, 0, OpenTheLastingDependent, nullptr, 0, nullptr)};
    if (!lasting || WaitForSingleObject(pastClaimer.lastingOpened, hangBound) != WAIT_OBJECT_0)
        return 1;
    const OwnersWaits waits;
    if (!waits.looks.Diverted() || !waits.waits.Diverted() || !OwnersWaits::sameObject)
        return 1;
    pastClaimer.ownerThread = GetCurrentThreadId();
    const Owned<HANDLE> killer{CreateThread(nullptr, 0, KillTheClaimerOnceTheOwnerWaits, nullptr, 0, nullptr)};
    if (!killer)
        return 1;
    Mor$CLOSEwindow(owner);
    pastClaimer.ownerThread = 0;
    SetEvent(pastClaimer.ownerClosed);
    DWORD killerResult = 1;
    if (WaitForSingleObject(killer.get(), hangBound) != WAIT_OBJECT_0 ||
        WaitForSingleObject(lasting.get(), hangBound) != WAIT_OBJECT_0 ||
        !GetExitCodeThread(killer.get(), &killerResult) || killerResult != 0)
        return 1;
    if (!owner->state && !owner->hwnd)
        Trace(ownerClosed);
    return secondProgramResult;
}

// Outside any close-down, the program opens a window on its main thread, has a thread of its own open a dependent of
// it and kills that thread, and CLOSEs its window.
int CloseTheOwnerOfAKilledThreadsWindow()
{
    const Description description{decl::Window("Owner", decl::At(0, 0, 100, 50))};
    const Description dependent{decl::Window("Killed dependent", decl::At(20, 20, 100, 50))};
    reportscreen* const owner = description.Declare();
    Mor$OPENwindow(owner);
    served.object = owner;
    killedDependent.description = &dependent;
    if (!KillOnceItWaits(OpenOwnedAndWaitToBeKilled, nullptr, killedDependent.waits))
        return 1;
    Mor$CLOSEwindow(owner);
    if (!owner->state && !owner->hwnd)
        Trace(ownerClosed);
    return secondProgramResult;
}

// As EndWithAWindowOfAKilledThread, the killed thread's window having a dependent on another thread killed with it.
int EndWithAKilledThreadsWindowAndItsKilledDependent(void (*end)(int))
{
    const Description description{decl::Window("Killed", decl::At(0, 0, 100, 50))};
    const Description dependent{decl::Window("Killed dependent", decl::At(20, 20, 100, 50))};
    served.description = &description;
    killedDependent.description = &dependent;
    const Owned<HANDLE> opener{CreateThread(nullptr, 0, OpenAndWaitToBeKilled, nullptr, 0, nullptr)};
    if (!opener || WaitForSingleObject(killedOpener.waits, hangBound) != WAIT_OBJECT_0)
        return 1;
    const Owned<HANDLE> second{CreateThread(nullptr, 0, OpenOwnedAndWaitToBeKilled, nullptr, 0, nullptr)};
    if (!second || WaitForSingleObject(killedDependent.waits, hangBound) != WAIT_OBJECT_0)
        return 1;
    for (const HANDLE thread : {second.get(), opener.get()}) {
        TerminateThread(thread, 1);
        ThreadKilled();
        if (WaitForSingleObject(thread, hangBound) != WAIT_OBJECT_0)
            return 1;
    }
    StdAtExit(CloseTheKilledThreadsWindow);
    end(secondProgramResult);
    return 1;
}

// Threads that look for a class that is not there, among so many that the system's search, made under its lock, takes
// most of their time: as the process ends, one of them is almost always killed holding the lock.
constexpr int systemCallers = 4;
constexpr int crowdingClasses = 3000;
std::atomic<int> inSystemCalls = 0;

DWORD WINAPI LookForAMissingClassForEver(void*)
{
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    ++inSystemCalls;
    for (;;)
        GetClassInfoExA(GetModuleHandleA(nullptr), "NoSuchClass", &description);
}

void CrowdTheClasses()
{
    WNDCLASSA crowding{};
    crowding.lpfnWndProc = DefWindowProcA;
    crowding.hInstance = GetModuleHandleA(nullptr);
    for (int index = 0; index < crowdingClasses; ++index) {
        const std::string name = "Crowding" + std::to_string(index);
        crowding.lpszClassName = name.c_str();
        RegisterClassA(&crowding);
    }
}

// Threads that make and free drawing objects, brushes and fonts, and measure text in the fonts, so that they are
// often inside the system's drawing code under its lock of the objects: as the process ends, one of them is now and
// then killed holding it.
constexpr int objectsAtATime = 64;

DWORD WINAPI DrawForEver(void*)
{
    const HDC dc = CreateCompatibleDC(nullptr);
    constexpr char text[] = "The quick brown fox";
    std::array<HGDIOBJ, objectsAtATime> made{};
    ++inSystemCalls;
    for (int round = 0;; ++round) {
        for (HGDIOBJ& object : made)
            object = CreateSolidBrush(RGB(round % 256, 0, 0));
        for (const HGDIOBJ object : made)
            DeleteObject(object);
        const HFONT font =
            CreateFontA(-(8 + round % 40), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
        const HGDIOBJ previous = SelectObject(dc, font);
        SIZE extent;
        GetTextExtentPoint32A(dc, text, sizeof text - 1, &extent);
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

// Threads that make and free blocks of the C run-time's heap, of many sizes, so that they are nearly always inside it
// under its lock: as the process ends, one of them is often killed holding it.
DWORD WINAPI AllocateForEver(void*)
{
    std::array<void*, objectsAtATime> made{};
    ++inSystemCalls;
    for (int round = 0;; ++round) {
        for (std::size_t index = 0; index < made.size(); ++index)
            made[index] = std::malloc(16 + (round + index * 37) % 2048);
        for (void* block : made)
            std::free(block);
    }
}

// A thread of the language that holds the C run-time's heap, and allocates and frees there, nearly all the time, and
// tells when it is inside.
std::atomic<bool> allocatorInside = false;
std::atomic<bool> allocatorBegun = false;

void AllocateInsideTheHeapForEver()
{
    const HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    std::array<void*, objectsAtATime> made{};
    allocatorBegun = true;
    for (int round = 0;; ++round) {
        HeapLock(heap);
        allocatorInside = true;
        for (std::size_t index = 0; index < made.size(); ++index)
            made[index] = std::malloc(16 + (round + index * 37) % 2048);
        for (void* block : made)
            std::free(block);
        allocatorInside = false;
        HeapUnlock(heap);
    }
}

// The number of SUSPENDs tried before the allocator is left suspended wherever the last one stopped it; one that stops
// it inside the heap ends the search at once.
constexpr int suspendTries = 500;

// The main procedure: suspends the allocator, as near its holding the heap as it can, and leaves it suspended; a
// thread of the language then makes the exit jump, which stops this one as it takes messages. It tells whether the
// last SUSPEND stopped the allocator, and whether one met it holding the heap: stopped it there, or was made as it
// held the heap and stopped it only outside.
void SuspendTheAllocatorAndWait()
{
    const int allocator = Mor$START(AllocateInsideTheHeapForEver, 0);
    Mor$RESUME(allocator);
    if (!Eventually([] { return allocatorBegun.load(); }))
        return;
    int stopped = 0;
    bool met = false;
    for (int tried = 1;; ++tried) {
        const bool heldBefore = allocatorInside;
        stopped = Mor$SUSPEND(allocator, 1);
        const bool stoppedInside = stopped && allocatorInside;
        met = met || stoppedInside || (stopped && heldBefore);
        if (!stopped || stoppedInside || tried == suspendTries)
            break;
        Mor$RESUME(allocator);
    }
    if (stopped)
        Trace(lastSuspendStopped);
    if (met)
        Trace(suspendMetTheHeap);
    Mor$RESUME(Mor$START([] { RTLExitJump(secondProgramResult); }, 0));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
}

// Has the library make brushes of its own, which it keeps in static objects until the process ends.
constexpr int libraryBrushes = 64;

void MakeTheLibrarysBrushes()
{
    static_cast<void>(static_cast<HBRUSH>(*WhiteBrush));
    for (int index = 0; index < libraryBrushes; ++index)
        static_cast<void>(static_cast<HBRUSH>(*BrushCache::Acquire(RGB(index, 128, 64))));
}

// Opens a window whose controls have the library make classes, fonts and other drawing objects of its own, and starts
// the threads that call the system without end; answers whether they all have begun.
bool OpenWhileOtherThreadsCall(LPTHREAD_START_ROUTINE caller, void (*prepare)() = nullptr)
{
    const Description description{decl::Window("Kept", decl::At(0, 0, 160, 80), decl::Prompt("Name:", decl::Feq(1)),
                                               decl::Button("OK", decl::Feq(2)))};
    Mor$OPENwindow(description.Declare());
    if (prepare)
        prepare();
    for (int index = 0; index < systemCallers; ++index)
        CloseHandle(CreateThread(nullptr, 0, caller, nullptr, 0, nullptr));
    return Eventually([] { return inSystemCalls == systemCallers; });
}

// The same, and then an exit jump once they all have begun.
int ExitJumpWhileOtherThreadsCall(LPTHREAD_START_ROUTINE caller, void (*prepare)() = nullptr)
{
    if (!OpenWhileOtherThreadsCall(caller, prepare))
        return 1;
    RTLExitJump(secondProgramResult);
    return 1;
}

} // namespace

// Leaves a thread made suspended: let go by another thread once this has returned, or never.
int RunSecondProgram()
{
    char endCase[64] = "";
    GetEnvironmentVariableA(endCaseVariable, endCase, sizeof endCase);
    if (std::string_view{endCase} == exitJumpFree)
        return EndWithAWindowOfAnotherThread(FreeTheServedWindow);
    if (std::string_view{endCase} == exitJumpCloseAtOnce)
        return EndWithAWindowOfAnotherThread(CloseTheServedWindowAtOnce);
    if (std::string_view{endCase} == exitJumpFreeAtOnce)
        return EndWithAWindowOfAnotherThread(FreeTheServedWindowAtOnce);
    if (std::string_view{endCase} == exitCloseAtOnce)
        return EndWithAWindowOfAnotherThread(CloseTheServedWindowAtOnce, RTLExit);
    if (std::string_view{endCase} == exitFreeAtOnce)
        return EndWithAWindowOfAnotherThread(FreeTheServedWindowAtOnce, RTLExit);
    if (std::string_view{endCase} == exitJumpFreeKept)
        return EndWithAWindowOfAnotherThread(FreeTheServedWindowAndSeeItKept);
    if (std::string_view{endCase} == exitFreeKept)
        return EndWithAWindowOfAnotherThread(FreeTheServedWindowAndSeeItKept, RTLExit);
    if (std::string_view{endCase} == ownExitJumpClose)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExitJump);
    if (std::string_view{endCase} == ownExitJumpFree)
        return EndOnTheThreadOfTheWindow(FreeTheServedWindowAtOnce, RTLExitJump);
    if (std::string_view{endCase} == ownExitClose)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit);
    if (std::string_view{endCase} == ownExitFree)
        return EndOnTheThreadOfTheWindow(FreeTheServedWindowAtOnce, RTLExit);
    if (std::string_view{endCase} == ownExitCloseInAccept)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, true);
    if (std::string_view{endCase} == ownExitJumpCloseInAccept)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExitJump, true);
    if (std::string_view{endCase} == ownExitCloseRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false, Raises::InTheClose);
    if (std::string_view{endCase} == ownExitJumpCloseRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExitJump, false, Raises::InTheClose);
    if (std::string_view{endCase} == ownExitCloseTakesAPostedOne ||
        std::string_view{endCase} == ownExitJumpCloseTakesAPostedOne) {
        const Description second{decl::Window("Opener's second", decl::At(150, 0, 100, 50))};
        question.second = &second;
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAndSeeTheQuestionAnswered,
                                         std::string_view{endCase} == ownExitCloseTakesAPostedOne ? RTLExit
                                                                                                  : RTLExitJump);
    }
    if (std::string_view{endCase} == ownExitWaitRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false, Raises::InTheWait);
    if (std::string_view{endCase} == ownExitNestedClose || std::string_view{endCase} == ownExitJumpNestedClose) {
        const Description second{decl::Window("Opener's second", decl::At(150, 0, 100, 50))};
        nested.second = &second;
        return EndOnTheThreadOfTheWindow(CloseBothWithTheSecondNestedInTheFirstsTail,
                                         std::string_view{endCase} == ownExitNestedClose ? RTLExit : RTLExitJump);
    }
    for (const auto& [choosing, end, raises] :
         {std::tuple{ownExitErrorChoosesClose, &RTLExit, Raises::ErrorInTheCloseToTheDialog},
          std::tuple{ownExitJumpErrorChoosesClose, &RTLExitJump, Raises::ErrorInTheCloseToTheDialog}}) {
        if (std::string_view{endCase} != choosing)
            continue;
        // Run last, the exit procedures running the newest first.
        StdAtExit(TraceTheExitProceduresOver);
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, end, false, raises);
    }
    for (const auto& [dialog, end, exitProcedure] :
         {std::tuple{ownExitEndWaitDialog, &RTLExit, &WatchTheMainThreadWaitForTheDialog},
          std::tuple{ownExitJumpEndWaitDialog, &RTLExitJump, &WatchTheMainThreadWaitForTheDialog},
          std::tuple{ownExitEndWaitDialogThenExitJumps, &RTLExit, &WatchTheMainThreadWaitForTheDialogThenExitJump}}) {
        if (std::string_view{endCase} == dialog)
            return EndOnTheThreadOfTheWindow(exitProcedure, end, false, Raises::InTheEndWaitToTheDialog);
    }
    if (std::string_view{endCase} == ownExitJumpWaitRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExitJump, false, Raises::InTheWait);
    if (std::string_view{endCase} == ownExitTableWaitRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false, Raises::InTheTableWait);
    if (std::string_view{endCase} == ownExitJumpTableWaitRaises)
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExitJump, false, Raises::InTheTableWait);
    for (const auto& [passing, end, code] :
         {std::tuple{ownExitWaitPasses, &RTLExit, DWORD{EXCEPTION_INT_DIVIDE_BY_ZERO}},
          std::tuple{ownExitJumpWaitPasses, &RTLExitJump, DWORD{0xE06D7363}}}) {
        if (std::string_view{endCase} != passing)
            continue;
        passedCode = code;
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, end, false, Raises::PassedInTheWait);
    }
    if (std::string_view{endCase} == programThreadSentWaitPasses) {
        passedCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
        openersRaise = Raises::PassedInTheWait;
        StdAtExit(AwaitWhereTheRaiseWent);
        __sysstart(EndOnAProgramThreadAsSent);
        return 1;
    }
    if (std::string_view{endCase} == ownExitWaitPassesToTheEnd) {
        passedCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
        lastChanceEnds = true;
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false, Raises::PassedInTheWait);
    }
    for (const auto& [jumping, end] :
         {std::pair{ownExitWaitJumpsOut, &RTLExit}, std::pair{ownExitJumpWaitJumpsOut, &RTLExitJump}}) {
        if (std::string_view{endCase} == jumping)
            return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, end, false, Raises::JumpsOutOfTheWait);
    }
    for (const auto& [jumping, raises] :
         {std::pair{ownExitWaitExitJump, Raises::ExitJumpInTheWait},
          std::pair{ownExitTableWaitExitJump, Raises::ExitJumpInTheTableWait},
          std::pair{ownExitTableWaitOtherExitJump, Raises::OtherExitJumpInTheTableWait}}) {
        if (std::string_view{endCase} != jumping)
            continue;
        StdAtExit(TraceTheExitProceduresOver);
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false, raises);
    }
    if (std::string_view{endCase} == exitOtherClosesApplication)
        return EndWhileAnotherThreadClosesTheApplication(RTLExit);
    if (std::string_view{endCase} == exitJumpOtherClosesApplication)
        return EndWhileAnotherThreadClosesTheApplication(RTLExitJump);
    for (const auto& [asking, end, then] :
         {std::tuple{exitOtherClosesExitJumps, &RTLExit, ThenTheExitProcedure::ExitJumps},
          std::tuple{exitOtherClosesClosesToo, &RTLExit, ThenTheExitProcedure::ClosesTheApplication},
          std::tuple{exitJumpOtherClosesClosesToo, &RTLExitJump, ThenTheExitProcedure::ClosesTheApplication}}) {
        if (std::string_view{endCase} == asking)
            return EndWhileAnotherThreadClosesTheApplication(end, then);
    }
    if (std::string_view{endCase} == exitJumpProcedureCloses)
        return ExitJumpAndCloseTheApplicationInItsExitProcedure();
    if (std::string_view{endCase} == exitEndingThreadCloses)
        return EndWhileAnEndingThreadClosesTheApplication();
    if (std::string_view{endCase} == programThreadTableWaitCloses)
        return EndOnAThreadWithNoRecord(ExitAndCloseTheApplicationInTheTableWait);
    if (std::string_view{endCase} == programThreadTableWaitClosesUnderTheLoadersLock) {
        closesUnderTheLoadersLock = true;
        return EndOnAThreadWithNoRecord(ExitAndCloseTheApplicationInTheTableWait);
    }
    if (std::string_view{endCase} == programThreadTableWaitClosesMainUnstoppable) {
        mainUnstoppable = true;
        return EndOnAThreadWithNoRecord(ExitAndCloseTheApplicationInTheTableWait);
    }
    for (const auto& [unwound, mainsEnd] :
         {std::pair{programThreadTableWaitUnwoundOtherCloses, static_cast<void (*)(int)>(nullptr)},
          std::pair{programThreadTableWaitUnwoundMainExits, &RTLExit},
          std::pair{programThreadTableWaitUnwoundMainExitJumps, &RTLExitJump}}) {
        if (std::string_view{endCase} == unwound)
            return EndUnwoundWhileAnotherEndWaits(mainsEnd);
    }
    for (const auto& [unwound, end] : {std::pair{programThreadTableWaitUnwoundOtherHalts, &RTLExit},
                                       std::pair{programThreadTableWaitUnwoundExitJumpOtherHalts, &RTLExitJump}}) {
        if (std::string_view{endCase} == unwound)
            return EndUnwoundWhileAnotherHalts(end);
    }
    if (std::string_view{endCase} == programThreadTableWaitUnwoundHaltedMain)
        return EndUnwoundPastAHaltedMain();
    if (std::string_view{endCase} == programThreadTableWaitUnwoundAgainAndAgain)
        return EndOnAThreadWithNoRecord(EndUnwoundOutOfTheTableWaitAgainAndAgain);
    if (std::string_view{endCase} == programThreadEndWaitRaises)
        return EndAndRaiseInTheEndWaitOnAThreadWithNoRecord();
    for (const auto& [unwound, end] : {std::pair{programThreadTableWaitUnwound, &RTLExit},
                                       std::pair{programThreadTableWaitUnwoundExitJump, &RTLExitJump},
                                       std::pair{programThreadTableWaitSetsTheCodeAndUnwinds, &RTLExit}}) {
        if (std::string_view{endCase} != unwound)
            continue;
        unwoundEnd = end;
        setsACodeInTheHandOver = unwound == programThreadTableWaitSetsTheCodeAndUnwinds;
        if (!JumperModule().Load())
            return 1;
        return EndOnAThreadWithNoRecord(EndUnwoundOutOfTheTableWaitAndEndAgain);
    }
    if (std::string_view{endCase} == ownExitTableWaitOtherExitJumpEnds) {
        if (!JumperModule().Load())
            return 1;
        otherJumperHasModuleData = true;
        StdAtExit(TraceTheExitProceduresOver);
        return EndOnTheThreadOfTheWindow(CloseTheServedWindowAtOnce, RTLExit, false,
                                         Raises::OtherExitJumpInTheTableWait);
    }
    if (std::string_view{endCase} == exitLockHolderCloses)
        return EndWhileAnotherThreadClosesTheApplication(RTLExit, ThenTheExitProcedure::GoesOn,
                                                         RaiseAndCloseTheApplicationUnderTheLoadersLock);
    if (std::string_view{endCase} == exitJumpCloseMidOpen)
        return EndWithAWindowInTheMiddleOfItsOpen(RTLExitJump);
    if (std::string_view{endCase} == exitCloseMidOpen)
        return EndWithAWindowInTheMiddleOfItsOpen(RTLExit);
    if (std::string_view{endCase} == exitJumpFreeOfEnding)
        return ExitJumpWithAWindowOfAnEndingThread();
    if (std::string_view{endCase} == exitJumpFreeOfKilled)
        return EndWithAWindowOfAKilledThread(FreeTheKilledThreadsWindow, RTLExitJump);
    if (std::string_view{endCase} == exitFreeOfKilled)
        return EndWithAWindowOfAKilledThread(FreeTheKilledThreadsWindow, RTLExit);
    if (std::string_view{endCase} == exitCloseOfKilledInAccept)
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindow, RTLExit, true);
    if (std::string_view{endCase} == exitJumpCloseOfKilledInAccept)
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindow, RTLExitJump, true);
    if (std::string_view{endCase} == exitJumpCloseOfKilledTwice)
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindowBesideAnother, RTLExitJump, false,
                                             CloseTooOnceTold);
    if (std::string_view{endCase} == exitCloseOfKilledTwice)
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindowBesideAnother, RTLExit, false,
                                             CloseTooOnceTold);
    if (std::string_view{endCase} == closeOfOwnerOfKilled)
        return CloseTheOwnerOfAKilledThreadsWindow();
    if (std::string_view{endCase} == closeOfOwnerOfKilledMidClose)
        return CloseTheOwnerOfADependentKilledInItsClose();
    if (std::string_view{endCase} == closeOfOwnerPastKilledClaimer)
        return CloseTheOwnerPastAKilledClaimer();
    if (std::string_view{endCase} == closeOfKilled || std::string_view{endCase} == freeOfKilled)
        return CloseAWindowOfAKilledThread(std::string_view{endCase} == freeOfKilled);
    if (std::string_view{endCase} == closeOfKilledBelowClaimed)
        return CloseAWindowOfAKilledThreadBelowAClaimedOne(BelowClaimed::Close);
    if (std::string_view{endCase} == freeOfKilledBelowClaimed)
        return CloseAWindowOfAKilledThreadBelowAClaimedOne(BelowClaimed::Free);
    if (std::string_view{endCase} == closeOfKilledBelowUnwoundClaimer)
        return CloseAWindowOfAKilledThreadBelowAClaimedOne(BelowClaimed::CloseUnwound);
    if (std::string_view{endCase} == exitCloseOfKilledBelowSlowClaimer)
        return CloseAWindowOfAKilledThreadBelowAClaimedOne(BelowClaimed::ExitClose);
    if (std::string_view{endCase} == closeOfReopenedKilledBelowSecondClaimer)
        return CloseAReopenedWindowOfAKilledThreadBelowASecondClaimer();
    if (std::string_view{endCase} == closesOfReopenedKilledInOrder)
        return CloseAReopenedWindowOfAKilledThreadBelowASecondClaimer(true);
    if (std::string_view{endCase} == exitJumpCloseOfKilledBelowClaimed ||
        std::string_view{endCase} == exitCloseOfKilledBelowClaimed) {
        closesTheWindowAbove = true;
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindowBesideAnother,
                                             std::string_view{endCase} == exitCloseOfKilledBelowClaimed ? RTLExit
                                                                                                        : RTLExitJump,
                                             false, CloseTooOnceTold);
    }
    if (std::string_view{endCase} == exitJumpAwaitsCloseOfKilled)
        return EndWithAWindowOfAKilledThread(AwaitTheOtherThreadsClose, RTLExitJump, false, CloseFirstOnceTold);
    if (std::string_view{endCase} == exitAwaitsCloseOfKilled)
        return EndWithAWindowOfAKilledThread(AwaitTheOtherThreadsClose, RTLExit, false, CloseFirstOnceTold);
    if (std::string_view{endCase} == exitJumpFreeOfKilledLeftOpen ||
        std::string_view{endCase} == exitJumpFreeOfKilledUnwound) {
        hookRaises = std::string_view{endCase} == exitJumpFreeOfKilledUnwound;
        return EndWithAWindowOfAKilledThread(FreeTheKilledThreadsWindowLeftOpen, RTLExitJump, false,
                                             CloseWithTheHookOnceTold);
    }
    if (std::string_view{endCase} == exitCloseOfKilledWithKilledDependent)
        return EndWithAKilledThreadsWindowAndItsKilledDependent(RTLExit);
    if (std::string_view{endCase} == exitJumpCloseOfKilledWithKilledDependent)
        return EndWithAKilledThreadsWindowAndItsKilledDependent(RTLExitJump);
    if (std::string_view{endCase} == exitCloseOfKilledHoldingTheTurn) {
        killedOpener.holdsTheTurn = true;
        return EndWithAWindowOfAKilledThread(CloseTheKilledThreadsWindow, RTLExit);
    }
    if (std::string_view{endCase} == exitCloseOfKilledPastKilledCloser)
        return EndWithAWindowOfAKilledThread(CloseOnceTheClaimerIsKilled, RTLExit, false, CloseAndBeKilledOnceTold);
    if (std::string_view{endCase} == exitJumpCloseOfKilledPastKilledCloser)
        return EndWithAWindowOfAKilledThread(CloseOnceTheClaimerIsKilled, RTLExitJump, false, CloseAndBeKilledOnceTold);
    if (std::string_view{endCase} == exitCloseOfKilledInARing)
        return EndWithKilledThreadsWindows(ring.windows, CloseTheFirstOfTheRing, RTLExit);
    if (std::string_view{endCase} == exitJumpCloseOfKilledInARing)
        return EndWithKilledThreadsWindows(ring.windows, CloseTheFirstOfTheRing, RTLExitJump);
    if (std::string_view{endCase} == exitCloseOfKilledBelowARing)
        return EndWithARingAboveAKilledThreadsWindow(RTLExit);
    if (std::string_view{endCase} == exitJumpCloseOfKilledBelowARing)
        return EndWithARingAboveAKilledThreadsWindow(RTLExitJump);
    if (std::string_view{endCase} == exitCloseOfKilledInAnInnerRing)
        return EndWithKilledThreadsWindows(innerRing.windows, CloseTheFirstOfTheInnerRing, RTLExit);
    if (std::string_view{endCase} == exitCloseOfKilledPastAKilledWaiter)
        return EndWithKilledThreadsWindows(pastKilled.windows, CloseThePastKilledWaitersThird, RTLExit);
    if (std::string_view{endCase} == exitJumpFreeOfKilledLeftOpenWhileAwaited)
        return EndWithAWindowOfAKilledThread(FreeTheKilledThreadsWindowLeftOpenWhileAwaited, RTLExitJump, false,
                                             CloseWithTheHookOnceTold);
    if (std::string_view{endCase} == exitJumpMidCall)
        return ExitJumpWhileOtherThreadsCall(LookForAMissingClassForEver, CrowdTheClasses);
    if (std::string_view{endCase} == exitJumpMidDrawing)
        return ExitJumpWhileOtherThreadsCall(DrawForEver, MakeTheLibrarysBrushes);
    if (std::string_view{endCase} == exitJumpMidAllocation)
        return ExitJumpWhileOtherThreadsCall(AllocateForEver);
    if (std::string_view{endCase} == exitJumpPastSuspendedAllocator) {
        __sysstart(SuspendTheAllocatorAndWait);
        return 1;
    }
    if (std::string_view{endCase} == returnMidCall)
        return OpenWhileOtherThreadsCall(LookForAMissingClassForEver, CrowdTheClasses) ? secondProgramResult : 1;
    const HANDLE late = CreateThread(nullptr, 0, WaitForTheEnd, nullptr, CREATE_SUSPENDED, nullptr);
    if (std::string_view{endCase} == resumedLate)
        CloseHandle(CreateThread(nullptr, 0, LetGoLate, late, 0, nullptr));
    return secondProgramResult;
}
