// Exceptions that escape the program's bodies, in child processes: the dialog, its choices, the hooks and the logs.
#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/debug_record.h"
#include "support/dialog_driver.h"
#include "support/faults.h"
#include "support/file_content.h"
#include "support/test_thread.h"
#include "support/window/properties.h"

#include <morvane/close_down.h>
#include <morvane/diagnostics.h>
#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/program_services.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <fstream>
#include <functional>
#include <regex>

namespace {

namespace fs = std::filesystem;

// Differs from the codes with which a guard, a driver or the exception itself ends a child, so
// this code shows that the program closed in the regular way.
constexpr int programExitCode = 7;
constexpr char aeDebugKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

fs::path Folder()
{
    return fs::temp_directory_path() / "exception_reports";
}

// The logs that the choices wrote, by kind: EXCEPTION or RT_ERROR, named after the date and time.
std::vector<fs::path> Logs(const std::string& kind)
{
    std::vector<fs::path> found;
    // Logs that a hook writes under a name of its own, such as hook.log, do not match and are not
    // counted.
    const std::regex name{kind + "-[0-9]{6}-[0-9]{6}\\.LOG"};
    for (const auto& entry : fs::directory_iterator{Folder()}) {
        if (std::regex_match(entry.path().filename().string(), name))
            found.push_back(entry.path());
    }
    return found;
}

// Each child process runs the test from its start again, and must not remove what the children before it wrote.
// The folder is the children's current directory, and so also that of the console host that the system starts
// for a debugger that a child starts in a console of its own; that host can outlive the child and the debugger by a
// moment, and the folder cannot be removed until it has ended.
void EmptyFolder()
{
    if (testing::internal::InDeathTestChild())
        return;
    // Tries for up to a minute and swallows errors meanwhile. The plain remove_all below throws if
    // the folder still cannot be removed, so a test never starts with old logs in it.
    Eventually(
        [] {
            std::error_code failure;
            fs::remove_all(Folder(), failure);
            return !failure;
        },
        60000);
    fs::remove_all(Folder());
    fs::create_directories(Folder());
}

// The value is machine-wide and outlives the child that wrote it, so a test whose dialog depends
// on it sets it in its own child. An empty command deletes the value, and the dialog then offers
// no "Invoke Debugger".
void SetDebuggerCommand(const std::string& command)
{
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, aeDebugKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (command.empty())
        RegDeleteValueA(key, "Debugger");
    else
        RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), command.size() + 1);
    RegCloseKey(key);
}

// The module in which the program's code fails, with a record that names the failing procedure.
struct RecordedModule {
    // The record may be damaged before it is written.
    explicit RecordedModule(const std::string& procedure = "Write_@_Crasher_@_Tools@F7CrasherRl",
                            std::uint8_t nameKind = 6,
                            const std::function<void(std::vector<std::uint8_t>&)>& damage = nullptr)
    {
        const fs::path original = SupportFolder() / "debug_record_module.dll";
        const HMODULE plain = LoadLibraryA(original.string().c_str());
        const auto offset =
            static_cast<std::uint32_t>(reinterpret_cast<const char*>(GetProcAddress(plain, "WriteThroughPointer")) -
                                       reinterpret_cast<const char*>(plain));
        FreeLibrary(plain);
        DebugRecord record;
        record.sources = {"crash.mv"};
        record.lines = {{offset, 12, 0}};
        record.procedures = {{offset, 0x40, procedure, nameKind, {}}};
        std::vector<std::uint8_t> bytes = record.Bytes();
        // Works on the finished bytes, so the offsets in them are final.
        if (damage)
            damage(bytes);
        // The folder must exist already, so EmptyFolder comes first. Each new RecordedModule
        // replaces the file; a child runs the constructor again and so loads the module of its own
        // case.
        path = Folder() / "crash_module.dll";
        WriteModuleWithRecord(original, path, bytes);
    }

    fs::path path;
};

// Global because a procedure takes no arguments and the hooks are lambdas without captures.
// RunProgram sets both before the program's main procedure runs.
void (*writeThroughPointer)(volatile int*) = nullptr;
CompiledModule* failingModule = nullptr;

// What the EXE's start-up code does, with the failing module loaded and registered.
void RunProgram(Procedure main, const fs::path& module)
{
    SetCurrentDirectoryA(Folder().string().c_str());
    new ExpectedFaults;
    (new CompiledModule{})->RegisterAsProgram();
    const HMODULE recorded = LoadLibraryA(module.string().c_str());
    failingModule = new CompiledModule{};
    failingModule->LoadAs(recorded);
    writeThroughPointer = reinterpret_cast<void (*)(volatile int*)>(
        reinterpret_cast<void*>(GetProcAddress(recorded, "WriteThroughPointer")));
    // Set before the start, so that a child ends with this code whether its program returns or the
    // dialog closes it.
    THREAD$SetExitCode(programExitCode);
    const int exitCode = __sysstart(main);
    Trace("returned ");
    RTLExit(exitCode);
}

// Presses the buttons in turn and traces what each dialog offered.
void Answer(std::vector<std::string> presses)
{
    // Counted here because the driver has to know the number of dialogs in advance. With no
    // presses it expects none.
    const int count = presses.size();
    // Never deleted, since the dialogs come later, while the program runs. A dialog is traced as
    // its caption with the buttons in order, such as "Exception[Close Application|Log
    // Info|Continue] ", before the next button in the list is pressed.
    new DialogDriver{count,
                     [presses, next = 0](const ShownDialog& dialog) mutable {
                         std::string buttons;
                         for (const std::string& button : dialog.buttons)
                             buttons += (buttons.empty() ? "" : "|") + button;
                         Trace(dialog.caption + "[" + buttons + "] ");
                         return presses[next++];
                     },
                     hangBound, IfNoneComes::EndTheProcess};
}

void FailInTheModule()
{
    // Writes to address 0, which raises an access violation inside the recorded module.
    writeThroughPointer(nullptr);
    // Seen in a trace only if the failing call came back.
    Trace("went on ");
}

// A child whose dialog its driver gave up on, or whose dialog lacks the button to press, is ended with a failure that
// says so, not left waiting for an answer for ever. A patience of none gives up before any dialog can come.
TEST(ExceptionDialog, DriverEndsAChildWhoseDialogItCannotAnswer)
{
    // In the first case the driver gives up at once. In the second the box comes but has only an
    // OK button, and the message lists what it offered.
    const struct {
        DWORD patience;
        const char* press;
        const char* trace;
    } cases[] = {
        {0, "OK", "no dialog 1 to answer came within 0 ms"},
        {hangBound, "Quit", "Unanswered[OK] (no Quit) to press"},
    };
    for (const auto& [patience, press, trace] : cases) {
        const auto child = [&] {
            // Guards against a driver that neither answers nor ends the process.
            EndIfHung();
            new DialogDriver{1, [&](const ShownDialog&) { return std::string{press}; }, patience,
                             IfNoneComes::EndTheProcess};
            MessageBoxA(nullptr, "Left unanswered", "Unanswered", MB_OK);
            Trace("answered");
            std::exit(0);
        };
        EXPECT_CHILD(child(), unansweredExitCode, trace);
    }
}

void CALLBACK EndUnansweredBox(HWND, UINT, UINT_PTR, DWORD)
{
    // Leaves its own text and exit code, so that a box nobody answered is told apart from a driver
    // that gave up.
    Trace("unanswered");
    TerminateProcess(GetCurrentProcess(), 98);
}

// A driver runs once it is made: a dialog that a thread shows right after, holding the loader's lock, as a thread that
// ends shows one in a module's notification, is answered, rather than waited for by a driver whose thread is still
// starting and waits for that lock itself.
TEST(ExceptionDialog, DriverAnswersADialogShownUnderTheLoadersLockRightAfterItIsMade)
{
    const auto child = [] {
        const LoaderLock loader;
        new DialogDriver{1, [](const ShownDialog&) { return std::string{"OK"}; }, hangBound,
                         IfNoneComes::EndTheProcess};
        // Comes after the driver is made: its thread has begun by then and no longer needs the
        // lock. The next test takes the lock first and so keeps the thread from starting.
        loader.Keep();
        // No thread can start now to end a hang: the box's own loop does, should nobody answer it.
        SetTimer(nullptr, 0, hangBound, EndUnansweredBox);
        MessageBoxA(nullptr, "Shown under the loader's lock", "Locked", MB_OK);
        Trace("answered");
        std::exit(0);
    };
    EXPECT_CHILD(child(), 0, "answered");
}

// A driver whose thread cannot begin, made where the loader's lock that the thread's start waits for is held for good,
// ends the child with a failure that says so. It went on as if it ran, and the child waited for its dialog's answer
// until a guard ended it. This takes the bound against a hang: nothing else ends the driver's wait for its thread.
TEST(ExceptionDialog, DriverEndsAChildWhenItsThreadCannotBegin)
{
    const auto child = [] {
        const LoaderLock loader;
        loader.Keep();
        new DialogDriver{1, [](const ShownDialog&) { return std::string{"OK"}; }, hangBound,
                         IfNoneComes::EndTheProcess};
        // Reached only if the driver's constructor returns. The child would then end with 0 and
        // fail the check below.
        Trace("went on");
        TerminateProcess(GetCurrentProcess(), 0);
    };
    EXPECT_CHILD(child(), unansweredExitCode,
                 "the dialog driver's thread did not begin within " + std::to_string(hangBound) + " ms");
}

TEST(ExceptionDialog, DoesWhatEachChoiceSays)
{
    EmptyFolder();
    const RecordedModule module;
    const std::string offered = "Exception[Close Application|Log Info|Continue] ";
    // Continue runs the failing write again, so the dialog comes a second time. Log Info shows a
    // box with OK and then closes the application. None of these traces has "returned ", as the
    // process ends from within the dialog.
    const struct {
        std::vector<std::string> presses;
        const char* trace;
    } cases[] = {
        {{"Close Application"}, "Exception[Close Application|Log Info|Continue] "},
        {{"Continue", "Close Application"},
         "Exception[Close Application|Log Info|Continue] Exception[Close Application|Log Info|Continue] "},
        {{"Log Info", "OK"}, "Exception[Close Application|Log Info|Continue] Exception[OK] "},
    };
    for (const auto& [presses, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand("");
            Answer(presses);
            RunProgram(FailInTheModule, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }

    const std::vector<fs::path> logs = Logs("EXCEPTION");
    // Only one of the three cases pressed Log Info.
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ContentOf(logs[0]);
    // The two parameters of an access violation are the kind of access, 1 for a write, and the
    // address, here 0. The source line and the readable name come from the record in the module.
    for (const char* part :
         {"Exception occurred at address ", "\r\nException code C0000005: Access Violation\r\nProcess PID=",
          "\r\n\r\nException parameters:\r\n00000001\r\n00000000\r\n\r\nEAX=", "\r\nEIP=", "    FLG=",
          "\r\n\r\nCall Stack:\r\n", "  crash.mv:12 - Tools.Crasher.Write(*LONG)", "\r\n\r\nMorvane modules:\r\n",
          "crash_module.dll\r\n", "\r\nThread stack:\r\n"}) {
        EXPECT_NE(log.find(part), std::string::npos) << part << "\nin\n" << log;
    }
    // The stack dump: address, colon, then 16 bytes in groups of four.
    EXPECT_TRUE(std::regex_search(
        log, std::regex{"\r\n[0-9A-F]{8}:( [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} ){4}\r\n"}));
}

// A page that faults until the hook repairs it.
volatile int* const guardedPage =
    static_cast<volatile int*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));

void ProtectSecondPage(DWORD protection)
{
    DWORD old;
    // An int has four bytes, so index 1024 is byte 4096, the start of the second page. The first
    // page stays readable throughout.
    VirtualProtect(const_cast<int*>(guardedPage) + 1024, 4096, protection, &old);
}

void WriteToGuardedPage()
{
    ProtectSecondPage(PAGE_NOACCESS);
    // When a hook has made the page writable and resumes, this same write runs again and succeeds.
    guardedPage[1024] = 5;
    Trace("went on ");
}

void RaiseNoncontinuable()
{
    // A noncontinuable exception cannot be resumed, so the dialog for it offers no Continue.
    RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

// A hook's answer decides what follows: 1 abandons the body without a dialog, 0 goes on to the
// dialog, and -1 resumes at the failing instruction if the exception allows it.
int MOR_CDECL AbandonTheBody(ExceptionInfo*)
{
    Trace("hook ");
    return 1;
}

int MOR_CDECL RepairAndResume(ExceptionInfo*)
{
    Trace("hook ");
    // Has to happen before the answer -1, or the write would fault again as soon as it resumed.
    ProtectSecondPage(PAGE_READWRITE);
    return -1;
}

int MOR_CDECL AskToResume(ExceptionInfo*)
{
    Trace("hook ");
    // Given for an exception that cannot be resumed, this answer leads to the dialog instead.
    return -1;
}

int MOR_CDECL HideEveryButton(ExceptionInfo* info)
{
    for (auto set : {&ExceptionInfo::SetCloseThreadCaption, &ExceptionInfo::SetInvokeDebuggerCaption,
                     &ExceptionInfo::SetDebugBreakCaption, &ExceptionInfo::SetContinueCaption,
                     &ExceptionInfo::SetLogInfoCaption, &ExceptionInfo::SetCloseApplicationCaption})
        (info->*set)(nullptr);
    return 0;
}

int MOR_CDECL RenameButtons(ExceptionInfo* info)
{
    info->SetCloseApplicationCaption("Quit");
    // The dialog shows the first 39 characters, up to "and then".
    info->SetContinueCaption("Try once more, and then again, and then once more");
    info->SetLogInfoCaption("Hidden");
    info->SetLogInfoCaption("");
    return 0;
}

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

// Puts what the interface answers into one line of text, good and out-of-range indexes alike,
// which the table in the test below compares as a whole.
int MOR_CDECL ReadTheException(ExceptionInfo* info)
{
    const auto* page = reinterpret_cast<const char*>(const_cast<int*>(guardedPage));
    char buffer[16] = {};
    // Register 6 is EIP. It has to agree with the exception's address and with the context record.
    const bool addressIsEip = info->Register(6) == reinterpret_cast<DWORD>(info->ExceptionAddress()) &&
                              info->ContextRecord()->Eip == info->Register(6) &&
                              info->ExceptionRecord()->ExceptionCode == info->ExceptionCode();
    // Parameters count from 1: the first is 1 for a write, the second the address, 1000 hex behind
    // the page's start. Indexes 0 and 3, register 9 and segment register 6 do not exist and answer
    // 0. ReadMemory returns the bytes it could read: 8, then 4 up to the protected page, then 0
    // inside it and 0 without a buffer, which gives "8400".
    Trace(Hex(info->ExceptionCode()) + " " + Hex(info->ExceptionFlags()) + " " + Hex(info->ParameterCount()) + " " +
          Hex(info->Parameter(1)) + " " + Hex(info->Parameter(2) - reinterpret_cast<ULONG_PTR>(page)) + " " +
          Hex(info->Parameter(0)) + Hex(info->Parameter(3)) + " " + (addressIsEip ? "eip " : "") +
          Hex(info->Register(9)) + Hex(info->SegmentRegister(6)) + " " + Hex(info->LinearAddress(2, 0x1234)) + " " +
          Hex(info->ReadMemory(page, buffer, 8)) + Hex(info->ReadMemory(page + 4092, buffer, 8)) +
          Hex(info->ReadMemory(page + 4096, buffer, 8)) + Hex(info->ReadMemory(page, nullptr, 8)) + " " +
          (info->FpuRegister(8) == 0.0 ? "fpu " : ""));
    // Compiled programs call by slot, with the interface first.
    void* const* const slots = *reinterpret_cast<void* const* const*>(info);
    // Slot 8 has to be ExceptionCode, slot 12 Parameter and slot 15 WriteLog. A virtual method put
    // in ahead of them would shift the slots and break programs that are already built.
    const auto code = reinterpret_cast<DWORD(MOR_CDECL*)(ExceptionInfo*)>(slots[8]);
    const auto parameter = reinterpret_cast<ULONG_PTR(MOR_CDECL*)(ExceptionInfo*, DWORD)>(slots[12]);
    const auto logSlot = reinterpret_cast<void(MOR_CDECL*)(ExceptionInfo*, const char*)>(slots[15]);
    Trace(code(info) == info->ExceptionCode() && parameter(info, 1) == 1 ? "slots " : "");
    logSlot(info, "hook.log");
    // The page is opened again, yet the answer 1 abandons the body, so the trace has "returned "
    // but no "went on ".
    ProtectSecondPage(PAGE_READWRITE);
    return 1;
}

TEST(ExceptionDialog, ObeysTheLastChanceHook)
{
    EmptyFolder();
    const RecordedModule module;
    // A hook that answers 1 or -1 needs no presses, as no dialog comes. The hooks that answer 0
    // show which buttons they left and under which captions.
    const struct {
        int (*hook)(ExceptionInfo*);
        Procedure main;
        std::vector<std::string> presses;
        const char* trace;
    } cases[] = {
        {AbandonTheBody, FailInTheModule, {}, "hook returned "},
        {RepairAndResume, WriteToGuardedPage, {}, "hook went on returned "},
        {AskToResume, RaiseNoncontinuable, {"Close Application"}, "hook Exception[Close Application|Log Info] "},
        {HideEveryButton, FailInTheModule, {"Close Application"}, "Exception[Close Application] "},
        {RenameButtons, FailInTheModule, {"Quit"}, "Exception[Quit|Log Info|Try once more, and then again, and then] "},
        {ReadTheException, WriteToGuardedPage, {}, "C0000005 0 2 1 1000 00 eip 00 1234 8400 fpu slots returned "},
    };
    for (const auto& [hook, main, presses, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand("");
            // Set before RunProgram, so that the hook is in place when the body fails.
            systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(hook));
            Answer(presses);
            RunProgram(main, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }
    const std::string log = ContentOf(Folder() / "hook.log");
    EXPECT_TRUE(log.starts_with("Exception occurred at address ")) << log;
    EXPECT_NE(log.find("Exception code C0000005: Access Violation"), std::string::npos);
    EXPECT_NE(log.find("\r\n\r\nMorvane modules:\r\n"), std::string::npos);
    // No case pressed Log Info, so the only log is the one that a hook asked for.
    EXPECT_TRUE(Logs("EXCEPTION").empty());
}

void Idle() {}

std::string IdleState()
{
    const auto* main = static_cast<const MainThread*>(CurrentThreadRecord());
    // "on" needs the procedure, its interval and a running timer together; "off" means that the
    // procedure is gone. Any state in between shows as "?".
    return main->idle == Idle && main->idleSeconds == 3 && main->idleTimer ? "on " : !main->idle ? "off " : "? ";
}

void FailWhileIdleRuns()
{
    THREAD$SetIdleTimer(CurrentThreadRecord(), Idle, 3);
    WriteToGuardedPage();
    // Reached only when the hook resumes, and shows whether the idle procedure came back.
    Trace(IdleState());
}

TEST(ExceptionDialog, StopsTheIdleProcedureMeanwhile)
{
    EmptyFolder();
    const RecordedModule module;
    // The first hook resumes: idle is off inside it and on again after the write. The second
    // abandons the body, so the state afterwards is not traced.
    const struct {
        int (*hook)(ExceptionInfo*);
        const char* trace;
    } cases[] = {
        {[](ExceptionInfo* info) { return Trace(IdleState()), RepairAndResume(info); },
         "off hook went on on returned "},
        {[](ExceptionInfo*) { return Trace(IdleState()), 1; }, "off returned "},
    };
    for (const auto& [hook, trace] : cases) {
        const auto child = [&] {
            systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(hook));
            RunProgram(FailWhileIdleRuns, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }
}

void StartFailingThread()
{
    // The main procedure returns at once, while the new thread runs into the failure.
    Mor$RESUME(Mor$START(FailInTheModule, 0));
}

TEST(ExceptionDialog, ClosesAThreadThatIsNotTheMainOne)
{
    EmptyFolder();
    const RecordedModule module;
    const auto child = [&] {
        SetDebuggerCommand("");
        Answer({"Close Thread"});
        RunProgram(StartFailingThread, module.path);
    };
    // "Close Thread" is offered only off the main thread. "returned " comes after the dialog, so
    // __sysstart waits for the thread and the program then ends as usual.
    EXPECT_CHILD(child(), programExitCode, "Exception[Close Application|Close Thread|Log Info|Continue] returned ");
}

void AssertInAThread()
{
    Mor$RESUME(Mor$START(
        [] {
            Mor$AssertFailed(12, "orders.mv");
            Trace("went on ");
        },
        0));
}

// The same thread loads a module of the program first, whose passes run under a report of their own inside the
// thread's: the thread's body is still the one that Close Thread ends.
void AssertInAThreadAfterLoadingAModule()
{
    Mor$RESUME(Mor$START(
        [] {
            // Kept to the end of the process: the body is abandoned, which runs no destructor.
            if (!(new CompiledModule{})->Load())
                Trace("not loaded ");
            Mor$AssertFailed(12, "orders.mv");
            Trace("went on ");
        },
        0));
}

TEST(ExceptionDialog, ClosesAThreadAfterAFailedAssertion)
{
    EmptyFolder();
    // Close Thread abandons the body at the assertion. Continue returns from Mor$AssertFailed, so
    // "went on " follows.
    const struct {
        Procedure program;
        std::string press;
        const char* trace;
    } cases[] = {
        {AssertInAThread, "Close Thread",
         "Assertion Failed[Close Application|Close Thread|Log Info|Continue] returned "},
        {AssertInAThread, "Continue",
         "Assertion Failed[Close Application|Close Thread|Log Info|Continue] went on returned "},
        {AssertInAThreadAfterLoadingAModule, "Close Thread",
         "Assertion Failed[Close Application|Close Thread|Log Info|Continue] returned "},
    };
    for (const auto& [program, press, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand("");
            Answer({press});
            RunProgram(program, Folder() / "none.dll");
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }
}

TEST(ExceptionDialog, WithLogErrorsOnlyLogsAndCloses)
{
    EmptyFolder();
    const RecordedModule module;
    const auto child = [&] {
        // Only Close Application is left as a choice, and pressing it writes the log as well,
        // which is why a box with OK follows.
        systemSettings.logErrors = true;
        Answer({"Close Application", "OK"});
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_CHILD(child(), programExitCode, "Exception[Close Application] Exception[OK] ");
    EXPECT_EQ(Logs("EXCEPTION").size(), 1u);
}

// Leaves the given value in the stack below the caller, where the record of the next exception will lie.
[[gnu::noinline]] void FillStackBelow(DWORD value)
{
    // Volatile so that the writes are not dropped as useless. The area takes 8192 bytes below the
    // caller's frame and keeps its values after the return, until other calls overwrite them.
    volatile DWORD area[2048];
    for (volatile DWORD& slot : area)
        slot = value;
}

[[gnu::noinline]] int RecurseForEver(int depth)
{
    // Each level needs at least these 512 bytes. Reading room[0] after the inner call keeps the
    // frame alive, so the recursion cannot turn into a loop that never uses up the stack.
    volatile char room[512];
    room[0] = static_cast<char>(depth);
    if (depth < 0)
        return 0;
    return RecurseForEver(depth + 1) + room[0];
}

void OverflowTheStack()
{
    RecurseForEver(0);
    Trace("went on ");
}

TEST(ExceptionDialog, ReportsAStackOverflowOfTheMainProcedure)
{
    EmptyFolder();
    const auto child = [] {
        SetDebuggerCommand("");
        Answer({"Log Info", "OK"});
        RunProgram(OverflowTheStack, Folder() / "none.dll");
    };
    // Resuming would only overflow again.
    EXPECT_CHILD(child(), programExitCode, "Exception[Close Application|Log Info] Exception[OK] ");
    const std::vector<fs::path> logs = Logs("EXCEPTION");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ContentOf(logs[0]).find("\r\nException code C00000FD: Thread stack overflow\r\n"), std::string::npos)
        << ContentOf(logs[0]);
}

// The program's frames clean up as the overflow unwinds them, and may need more stack for it than an overflow leaves.
void OverflowTheStackUnderACleanUp()
{
    const Finally cleanUp{[] {
        // Needs over 8 KB of stack, more than may be left right after an overflow, so "cleaned up
        // " shows that the unwinding found enough room.
        FillStackBelow(0);
        Trace("cleaned up ");
    }};
    RecurseForEver(0);
}

TEST(ExceptionDialog, UnwindsAStackOverflowThroughTheProgramsCleanUp)
{
    EmptyFolder();
    const auto child = [] {
        SetDebuggerCommand("");
        Answer({"Close Application"});
        RunProgram(OverflowTheStackUnderACleanUp, Folder() / "none.dll");
    };
    // Close Application leaves through the program's own frames, so their clean-up runs after the
    // dialog and before the process ends.
    EXPECT_CHILD(child(), programExitCode, "Exception[Close Application|Log Info] cleaned up ");
}

void RaiseAbortWithoutMode()
{
    // The exception below carries no parameters. Code that read a mode from it without looking at
    // the count would find this Exit value and end the process, and "returned " would be missing.
    FillStackBelow(static_cast<DWORD>(CloseDownMode::Exit));
    RaiseException(abortExceptionCode, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    Trace("went on ");
}

TEST(ExceptionDialog, AnAbortWithoutItsModeOnlyEndsTheBody)
{
    const auto child = [] { RunProgram(RaiseAbortWithoutMode, Folder() / "none.dll"); };
    EXPECT_CHILD(child(), programExitCode, "returned ");
}

void FailAtRunTime()
{
    Mor$rterr(537, "X");
    Trace("went on ");
}

TEST(RuntimeErrors, GoToTheFatalErrorHook)
{
    const auto child = [] {
        // The plus sign turns the lambda into a plain function pointer, which the cast needs. The
        // error's text waits on the value stack, and the hook takes it from there.
        systemSettings.SetHook(Hook::FatalError, reinterpret_cast<void*>(+[](int number) {
                                   char text[100];
                                   Mor$PopCString(text, sizeof text);
                                   Trace(std::to_string(number) + " " + text + " ");
                               }));
        RunProgram(FailAtRunTime, Folder() / "none.dll");
    };
    // With this hook set no dialog comes, and the process ends with 2 instead of the program's own
    // exit code.
    EXPECT_CHILD(child(), 2, "537 ACCEPT loop requires a window : X ");
}

TEST(RuntimeErrors, EndInTheDialog)
{
    EmptyFolder();
    const auto child = [] {
        SetDebuggerCommand("");
        // Has a driver of its own, because it also checks the text of the dialog. The first dialog
        // has to hold the message, the process, the stack frame and the call stack before "report
        // " is traced.
        new DialogDriver{2,
                         [next = 0](const ShownDialog& dialog) mutable {
                             std::string buttons;
                             for (const std::string& button : dialog.buttons)
                                 buttons += (buttons.empty() ? "" : "|") + button;
                             Trace(dialog.caption + "[" + buttons + "] ");
                             const bool shape =
                                 dialog.text.starts_with("ACCEPT loop requires a window : X\r\nProcess PID=") &&
                                 dialog.text.find("\r\n\r\nStack frame: ") != std::string::npos &&
                                 dialog.text.find("\r\n\r\nCall Stack:\r\n") != std::string::npos;
                             Trace(next == 0 && shape ? "report " : "");
                             // next is still 0 for the report and 1 for the box that tells about
                             // the log.
                             return next++ == 0 ? "Log Info" : "OK";
                         },
                         hangBound, IfNoneComes::EndTheProcess};
        RunProgram(FailAtRunTime, Folder() / "none.dll");
    };
    // A runtime error offers no Continue, and the two captions are spelled differently.
    EXPECT_CHILD(child(), programExitCode, "Runtime error[Close Application|Log Info] report Run-time Error[OK] ");
    const std::vector<fs::path> logs = Logs("RT_ERROR");
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ContentOf(logs[0]);
    EXPECT_TRUE(log.starts_with("ACCEPT loop requires a window : X\r\n")) << log;
    EXPECT_NE(log.find("\r\nThread stack:\r\n"), std::string::npos);
}

TEST(ExceptionLogs, GoToTheDataPathWhenItIsUsable)
{
    EmptyFolder();
    const RecordedModule module;
    const fs::path data = Folder() / "data";
    fs::create_directories(data);
    // Too long a folder for the log's full name, so the log goes to the current folder instead.
    const std::string tooLong = "C:\\" + std::string(230, 'd');
    // The last case names a folder that does not exist: no log is written and no box with OK
    // follows, but the application still closes.
    const struct {
        std::string dataPath;
        std::vector<std::string> presses;
        fs::path folder;
        const char* trace;
    } cases[] = {
        {data.string(), {"Log Info", "OK"}, data, "Exception[Close Application|Log Info|Continue] Exception[OK] "},
        {tooLong, {"Log Info", "OK"}, Folder(), "Exception[Close Application|Log Info|Continue] Exception[OK] "},
        {(Folder() / "missing").string(), {"Log Info"}, {}, "Exception[Close Application|Log Info|Continue] "},
    };
    for (const auto& [dataPath, presses, folder, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand("");
            Set(SystemTarget, Prop::DataPath, dataPath);
            Answer(presses);
            RunProgram(FailInTheModule, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }
    // Searches below the folder as well: one log belongs in data and one in the folder itself. The
    // check after the loop makes sure that data holds nothing else.
    std::size_t logs = 0;
    for (const auto& entry : fs::recursive_directory_iterator{Folder()}) {
        if (entry.path().extension() == ".LOG") {
            ++logs;
            EXPECT_TRUE(entry.path().parent_path() == data || entry.path().parent_path() == Folder()) << entry.path();
        }
    }
    EXPECT_EQ(logs, 2u);
    EXPECT_EQ(std::distance(fs::directory_iterator{data}, {}), 1);
}

// Code whose frame pointer leads nowhere when it fails.
[[gnu::noinline]] void FailWithBrokenFrames()
{
    // Sets EBP to 0x13, where nothing can be read, and then writes to address 0. The pop is not
    // reached, as the hook abandons the body.
    asm volatile("pushl %%ebp\n\t"
                 "movl $0x13, %%ebp\n\t"
                 "movl $0, 0\n\t"
                 "popl %%ebp" ::
                     : "memory");
}

TEST(ExceptionLogs, EndTheCallStackWhereTheFramesBreak)
{
    EmptyFolder();
    const RecordedModule module;
    const auto child = [&] {
        SetDebuggerCommand("");
        // The hook writes the log itself and abandons the body, so no dialog and no driver are
        // needed.
        systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(+[](ExceptionInfo* info) {
                                   info->WriteLog("broken.log");
                                   return 1;
                               }));
        RunProgram(FailWithBrokenFrames, module.path);
    };
    EXPECT_CHILD(child(), programExitCode, "returned ");
    const std::string log = ContentOf(Folder() / "broken.log");
    const std::size_t stack = log.find("\r\n\r\nCall Stack:\r\n");
    ASSERT_NE(stack, std::string::npos) << log;
    EXPECT_NE(log.find("EBP=00000013"), std::string::npos);
    // Only the failing address, then the modules.
    EXPECT_TRUE(
        std::regex_search(log.substr(stack), std::regex{"^\r\n\r\nCall Stack:\r\n[0-9A-F]{8}\r\n\r\nMorvane modules:"}))
        << log.substr(stack);
}

// The failing module's record is damaged or names its procedure in a garbled way; the log is written all the same.
TEST(ExceptionLogs, SurviveDamagedRecordsAndGarbledNames)
{
    const std::string nested = "Write@F" + std::string(100000, 'F');
    // Makes a damage that overwrites four bytes at the given offset. It captures by value because
    // the inner lambda outlives this call.
    const auto put = [](std::size_t field, std::uint32_t value) {
        return [=](std::vector<std::uint8_t>& bytes) { std::memcpy(bytes.data() + field, &value, 4); };
    };
    // The expected line shows how much of the record was still usable: with broken line data only
    // the module's name is left, while a broken procedure index still allows "crash.mv:12" without
    // a name. A name that does not parse appears as stored, and a very long one is cut to 60
    // characters and "...".
    const struct {
        std::string procedure;
        std::uint8_t nameKind;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string failingLine; // what follows the failing address
    } cases[] = {
        {"Write", 1, nullptr, "  crash.mv:12 - Write\r\n"},
        {"Get@F" + std::string(100000, 'M') + "i", 0, nullptr, "  crash.mv:12 - Get@FMMMMMMMMMMMMM"},
        {"5CPPEH__Get@X", 0, nullptr, "  crash.mv:12 - 5CPPEH__Get@X\r\n"},
        {"Save@FBx", 6, nullptr, "  crash.mv:12 - Save@FBx\r\n"},
        {"Write", 1, put(DebugRecordField::lineCount, 0xFFFFFFFF), "  crash_module.dll:"},
        {"Write", 1, put(DebugRecordField::lineTable, 0xFFFFFFF0), "  crash_module.dll:"},
        {"Write", 1, put(DebugRecordField::procedureIndex, 0xFFFFFFFC), "  crash.mv:12\r\n"},
        {"Write", 1, put(0x0C, 0xFFFFFF00), "  crash_module.dll:"},
        {"Write", 1, [](std::vector<std::uint8_t>& bytes) { bytes.resize(0x30); }, "  crash_module.dll:"},
        {"Write", 1, [](std::vector<std::uint8_t>& bytes) { bytes.back() = 'x'; }, "  crash.mv:12\r\n"},
        {nested, 6, nullptr, "  crash.mv:12 - " + nested.substr(0, 60) + "...\r\n"},
    };
    // Each child runs the cases before its own again, and so finds the logs of the children before it.
    EmptyFolder();
    // Static because the hook is a lambda without captures. A child runs the loop again up to its
    // own case, so it arrives at the same name as the parent.
    static std::string logName;
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& [procedure, nameKind, damage, failingLine] = cases[index];
        logName = "damaged" + std::to_string(index) + ".log";
        const RecordedModule module{procedure, nameKind, damage};
        const auto child = [&] {
            SetDebuggerCommand("");
            systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(+[](ExceptionInfo* info) {
                                       info->WriteLog(logName.c_str());
                                       return 1;
                                   }));
            RunProgram(FailInTheModule, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, "returned ");
        const std::string log = ContentOf(Folder() / logName);
        const std::size_t stack = log.find("\r\n\r\nCall Stack:\r\n");
        ASSERT_NE(stack, std::string::npos) << index << "\n" << log;
        // Skips the heading and the eight hex digits of the failing address, which differ from run
        // to run.
        const std::size_t failing = stack + std::strlen("\r\n\r\nCall Stack:\r\n") + 8;
        EXPECT_EQ(log.substr(failing, failingLine.size()), failingLine) << index;
        EXPECT_NE(log.find("\r\nThread stack:\r\n"), std::string::npos) << index;
    }
}

// The modules' descriptors lie in the program's own data, which the failure may have overwritten.
TEST(ExceptionLogs, ListTheModulesUpToABrokenLink)
{
    EmptyFolder();
    const RecordedModule module;
    const auto child = [&] {
        SetDebuggerCommand("");
        systemSettings.SetHook(Hook::LastChance, reinterpret_cast<void*>(+[](ExceptionInfo* info) {
                                   ModuleDescriptor*& next = failingModule->Descriptor().next;
                                   // The address 0x13 cannot be read, so the list has to end
                                   // there. The true link is put back before the hook returns,
                                   // because the close of the program may still walk the list.
                                   ModuleDescriptor* const kept =
                                       std::exchange(next, reinterpret_cast<ModuleDescriptor*>(0x13));
                                   info->WriteLog("linked.log");
                                   next = kept;
                                   return 1;
                               }));
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_CHILD(child(), programExitCode, "returned ");
    const std::string log = ContentOf(Folder() / "linked.log");
    const std::size_t modules = log.find("\r\n\r\nMorvane modules:\r\n");
    ASSERT_NE(modules, std::string::npos) << log;
    // The failing module must be listed, and right after it the next heading: the broken link ends
    // the list but not the log.
    EXPECT_TRUE(std::regex_search(
        log.substr(modules),
        std::regex{"^\r\n\r\nMorvane modules:\r\n[0-9A-F]{8}  [^\r]*crash_module\\.dll\r\n\r\nThread stack:\r\n"}))
        << log.substr(modules);
}

TEST(ExceptionLogs, TheDiagnosticLogIsNamedBySystem)
{
    const fs::path log = fs::temp_directory_path() / "named_by_system.log";
    Set(SystemTarget, Prop::DebugLogFile, log.string());
    WslDebug$Diagnostic("named\r\n");
    // Takes the log off the file before the file is read and removed.
    Set(SystemTarget, Prop::DebugLogFile, "");
    EXPECT_EQ(ContentOf(log), "named\r\n");
    fs::remove(log);
}

std::string StandInCommand(const fs::path& log)
{
    // The two %ld fields are filled in when the debugger is started, with the process id and an
    // event handle, the same two numbers that AttachDebugger passes by hand. The quotes keep paths
    // with spaces in one piece.
    return "\"" + (SupportFolder() / "standin_debugger.exe").string() + "\" %ld %ld \"" + log.string() + "\"";
}

TEST(JustInTimeDebugger, AttachesWhenInvoked)
{
    EmptyFolder();
    const RecordedModule module;
    const fs::path seen = Folder() / "debugger.log";
    const auto child = [&] {
        SetDebuggerCommand(StandInCommand(seen));
        Answer({"Invoke Debugger"});
        RunProgram(FailInTheModule, module.path);
    };
    // The process dies of the exception itself, so its exit code is the exception's code and not
    // the program's. EXPECT_EXIT takes a pattern, hence the escaped brackets and bars.
    EXPECT_EXIT(child(), testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
                "Exception\\[Close Application\\|Invoke Debugger\\|Log Info\\|Continue\\] ");
    const std::string log = ContentOf(seen);
    EXPECT_TRUE(log.starts_with("attached\r\n")) << log;
    EXPECT_NE(log.find("\r\nexception C0000005 last\r\n"), std::string::npos) << log;
}

// Starts the stand-in debugger on this process and waits until it has attached.
void AttachDebugger(const fs::path& log)
{
    // The handle is passed as a number on the command line. It means something in the new process
    // only if it can be inherited and CreateProcessA is told to pass handles on.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE attached = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    std::string command = "\"" + (SupportFolder() / "standin_debugger.exe").string() + "\" " +
                          std::to_string(GetCurrentProcessId()) + " " +
                          std::to_string(reinterpret_cast<unsigned long>(attached)) + " \"" + log.string() + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The event comes from the debugger. The wait after it makes sure that Windows also reports
    // this process as debugged before the program starts.
    WaitForSingleObject(attached, hangBound);
    Eventually([] { return IsDebuggerPresent() != FALSE; });
}

TEST(ExceptionDialog, LetsAnAttachedDebuggerHaveTheException)
{
    EmptyFolder();
    const RecordedModule module;
    const fs::path seen = Folder() / "attached.log";
    const auto child = [&] {
        // No command is registered, yet a button is offered: with a debugger attached it reads
        // "DebugBreak" in place of "Invoke Debugger".
        SetDebuggerCommand("");
        // Has to come before RunProgram, as the dialog looks for a debugger when the exception
        // comes.
        AttachDebugger(seen);
        Answer({"DebugBreak"});
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)),
                "Exception\\[Close Application\\|DebugBreak\\|Log Info\\|Continue\\] ");
    const std::string log = ContentOf(seen);
    EXPECT_NE(log.find("\r\nexception C0000005 last\r\n"), std::string::npos) << log;
}

TEST(JustInTimeDebugger, BreaksIntoARunTimeError)
{
    EmptyFolder();
    const fs::path seen = Folder() / "breaks.log";
    const auto child = [&] {
        SetDebuggerCommand(StandInCommand(seen));
        Answer({"Invoke Debugger"});
        RunProgram(FailAtRunTime, Folder() / "none.dll");
    };
    // Unlike an exception, a runtime error goes on after the break: Mor$rterr returns, and the
    // program ends with its own exit code.
    EXPECT_CHILD(child(), programExitCode,
                 "Runtime error[Close Application|Invoke Debugger|Log Info] went on returned ");
    const std::string log = ContentOf(seen);
    EXPECT_TRUE(log.starts_with("attached\r\n")) << log;
    EXPECT_NE(log.find("breakpoint"), std::string::npos) << log;
}

// The command's number fields may carry flags and widths, as long as the line fits its room.
TEST(JustInTimeDebugger, FillsInNumberFieldsWithFlags)
{
    EmptyFolder();
    const RecordedModule module;
    const fs::path seen = Folder() / "padded.log";
    const auto child = [&] {
        // The first field has nothing but zero flags, the second is left-justified to nine
        // columns. The debugger must still be able to read both numbers.
        SetDebuggerCommand("\"" + (SupportFolder() / "standin_debugger.exe").string() +
                           "\" %0000000000000u %-0000000009d \"" + seen.string() + "\"");
        Answer({"Invoke Debugger"});
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "");
    EXPECT_TRUE(ContentOf(seen).starts_with("attached\r\n")) << ContentOf(seen);
}

TEST(JustInTimeDebugger, ExpandsTheVariablesOfItsCommand)
{
    EmptyFolder();
    const RecordedModule module;
    const fs::path seen = Folder() / "expanded.log";
    const auto child = [&] {
        SetEnvironmentVariableA("STANDIN_FOLDER", SupportFolder().string().c_str());
        // Written to the registry directly, since SetDebuggerCommand stores plain text and only a
        // value of type REG_EXPAND_SZ has its variables expanded. The %ld fields must come through
        // that expansion unharmed.
        const std::string command = "\"%STANDIN_FOLDER%\\standin_debugger.exe\" %ld %ld \"" + seen.string() + "\"";
        HKEY key;
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, aeDebugKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
        RegSetValueExA(key, "Debugger", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       command.size() + 1);
        RegCloseKey(key);
        Answer({"Invoke Debugger"});
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(static_cast<int>(EXCEPTION_ACCESS_VIOLATION)), "");
    EXPECT_TRUE(ContentOf(seen).starts_with("attached\r\n")) << ContentOf(seen);
}

TEST(JustInTimeDebugger, ThatCannotStartClosesTheApplication)
{
    EmptyFolder();
    const RecordedModule module;
    // The 300 spaces change nothing in the meaning of the command, but make it longer than the
    // room for it.
    const std::string tooLong = StandInCommand(Folder() / "x.log") + std::string(300, ' ');
    const struct {
        std::string command;
        const char* trace;
    } cases[] = {
        {"\"" + (Folder() / "missing.exe").string() + "\" %ld %ld",
         "Exception[Close Application|Invoke Debugger|Log Info|Continue] Unable to invoke debugger[OK] "},
        // A text field would read the process id as an address.
        {StandInCommand(Folder() / "x.log") + " %s",
         "Exception[Close Application|Invoke Debugger|Log Info|Continue] Unable to invoke debugger[OK] "},
        {tooLong, "Exception[Close Application|Invoke Debugger|Log Info|Continue] Unable to invoke debugger[OK] "},
    };
    for (const auto& [command, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand(command);
            Answer({"Invoke Debugger", "OK"});
            RunProgram(FailInTheModule, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }
    EXPECT_FALSE(fs::exists(Folder() / "x.log"));
}

} // namespace

namespace {

// Saves pictures of the dialog and of the box that tells where the log went, with a copy of the log, into the folder
// that MORVANE_SHOTS names, or else into the test's own folder.
TEST(ExceptionDialog, PicturesShowTheDrawnDialogsAndTheLog)
{
    EmptyFolder();
    const char* shots = std::getenv("MORVANE_SHOTS");
    // Chosen before the child starts. The child runs these lines again with the same environment
    // and saves to the same place.
    const fs::path target = shots ? fs::path{shots} : Folder();
    const RecordedModule module;
    const char* const pictures[] = {"exception.bmp", "saved.bmp"};
    const auto child = [&] {
        SetDebuggerCommand("");
        new DialogDriver{2,
                         [&, next = 0](const ShownDialog& dialog) mutable {
                             // The dialog has to be painted before the screen is saved, or the
                             // picture could show it empty. The colour check afterwards traces
                             // "flat" for a window that was never drawn.
                             PaintNow(dialog.window);
                             SaveScreen((target / pictures[next]).string());
                             std::string buttons;
                             for (const std::string& button : dialog.buttons)
                                 buttons += (buttons.empty() ? "" : "|") + button;
                             Trace(dialog.caption + "[" + buttons + "]" +
                                   (ShowsMoreThanOneColour(dialog.window) ? " drawn " : " flat "));
                             return next++ == 0 ? "Log Info" : "OK";
                         },
                         hangBound, IfNoneComes::EndTheProcess};
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_CHILD(child(), programExitCode, "Exception[Close Application|Log Info|Continue] drawn Exception[OK] drawn ");
    for (const char* picture : pictures)
        EXPECT_GT(fs::exists(target / picture) ? fs::file_size(target / picture) : 0, 0u) << picture;
    const std::vector<fs::path> logs = Logs("EXCEPTION");
    ASSERT_EQ(logs.size(), 1u);
    // Overwrites, because a folder named by MORVANE_SHOTS is not emptied and may hold the log of
    // an earlier run.
    fs::copy_file(logs[0], target / "exception.log", fs::copy_options::overwrite_existing);
    EXPECT_EQ(ContentOf(target / "exception.log"), ContentOf(logs[0]));
    EXPECT_NE(ContentOf(logs[0]).find("\r\nException code C0000005"), std::string::npos) << ContentOf(logs[0]);
}

} // namespace
