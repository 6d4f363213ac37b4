// This program imports nothing from the library: each test loads it.
#include "support/child_process.h"
#include "support/import_diversion.h"
#include "support/published_block.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/errors.h>
#include <morvane/standard_library.h>
#include <morvane/threads.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define CALL(library, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(library, #name)))

namespace {

HMODULE LoadSecondCopy(HMODULE first)
{
    char original[MAX_PATH];
    char directory[MAX_PATH];
    GetModuleFileNameA(first, original, MAX_PATH);
    GetTempPathA(MAX_PATH, directory);
    const std::string copy = std::string{directory} + "MorRUN-copy.dll";
    CopyFileA(original, copy.c_str(), FALSE);
    return LoadLibraryA(copy.c_str());
}

TEST(LibraryLoading, BareLoadGivesAWorkingRunTimeEachTime)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(PublishedBlock(), nullptr);
        const HMODULE library = LoadLibraryA("MorRUN.dll");
        ASSERT_TRUE(library);
        EXPECT_EQ(std::string_view(PublishedBlock()->identification, 4), "AvMV");
        EXPECT_EQ(CALL(library, Mor$THREAD)(), 1);
        EXPECT_EQ(CALL(library, Mor$ERRORCODE)(), 0);
        CALL(library, Mor$seterror)(35);
        EXPECT_EQ(CALL(library, Mor$ERRORCODE)(), 35);

        char text[5] = "";
        CALL(library, Mor$PushCString)("abc");
        CALL(library, Mor$PopString)(text, 4);
        EXPECT_STREQ(text, "abc ");

        for (const char* alias : {"_AttachThreadToMorvane", "_exit", "_atexit", "_malloc", "_free", "_errno", "_rand"})
            EXPECT_TRUE(GetProcAddress(library, alias)) << alias;

        // The second time, a thread that never used the library frees it.
        if (round == 0)
            FreeLibrary(library);
        else
            TestThread{[=] { FreeLibrary(library); }};
    }
    EXPECT_EQ(PublishedBlock(), nullptr);
}

TEST(LibraryLoading, TwoCopiesShareTheirThreadsAndEitherMayGoFirst)
{
    const HMODULE first = LoadLibraryA("MorRUN.dll");
    const HMODULE second = LoadSecondCopy(first);
    ASSERT_TRUE(second && second != first);
    EXPECT_EQ(PublishedBlock()->attachCount, 2);
    EXPECT_EQ(CALL(first, CurrentThreadRecord)(), CALL(second, CurrentThreadRecord)());

    CALL(first, Mor$seterror)(40);
    TestThread{[&] {
        CALL(second, AttachThreadToMorvane)(1);
        EXPECT_EQ(CALL(first, Mor$THREAD)(), 2);
        CALL(first, Mor$seterror)(33);
        EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 33);
    }};
    EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 40);
    EXPECT_EQ(PublishedBlock()->threadCount, 1);

    FreeLibrary(first);
    EXPECT_EQ(PublishedBlock()->attachCount, 1);
    CALL(second, Mor$seterror)(2);
    EXPECT_EQ(CALL(second, Mor$ERRORCODE)(), 2);
    FreeLibrary(second);
    EXPECT_EQ(PublishedBlock(), nullptr);
}

// One copy of the library closes the program down, and an exit procedure that it runs after the close-down's last look
// for started threads to wait for STARTs a thread through another copy, which shares the thread table that the look
// saw: one loaded before the close-down, or one that the exit procedure loads itself. That START answered the thread's
// number and its body ran, with the process ending under it.
HMODULE firstCopy = nullptr;
HMODULE otherCopy = nullptr;
HANDLE bodyRan = nullptr;

void StartThroughTheOtherCopy()
{
    if (!otherCopy)
        otherCopy = LoadSecondCopy(firstCopy);
    if (!otherCopy || otherCopy == firstCopy) {
        Trace("no second copy");
        ExitProcess(1);
    }
    const int number = CALL(otherCopy, Mor$START)([] { SetEvent(bodyRan); }, 0);
    Trace(number ? "listed " : "refused ");
    if (!number)
        return;
    CALL(otherCopy, Mor$RESUME)(number);
    Trace(WaitForSingleObject(bodyRan, hangBound) == WAIT_OBJECT_0 ? "started " : "not started ");
}

void CloseDownThroughOneCopyAndStartThroughTheOther(bool otherLoadedFirst)
{
    EndIfHung();
    bodyRan = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    firstCopy = LoadLibraryA("MorRUN.dll");
    if (!firstCopy) {
        Trace("no first copy");
        ExitProcess(1);
    }
    if (otherLoadedFirst)
        otherCopy = LoadSecondCopy(firstCopy);
    CALL(firstCopy, StdAtExit)(StartThroughTheOtherCopy);
    CALL(firstCopy, RTLCloseDown)(4);
    Trace("closed down");
    ExitProcess(4);
}

TEST(LibraryLoadingDeathTest, AStartThroughAnotherCopyAfterACloseDownsLastLookIsRefused)
{
    for (const bool otherLoadedFirst : {true, false}) {
        SCOPED_TRACE(otherLoadedFirst ? "loaded before the close-down" : "loaded by the exit procedure");
        EXPECT_CHILD(CloseDownThroughOneCopyAndStartThroughTheOther(otherLoadedFirst), 4, "refused closed down");
    }
}

// The module whose code the address lies in.
HMODULE ModuleAt(const void* address)
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<const char*>(address), &module);
    return module;
}

// What the system's windows call to draw text: the library's locked form while it is loaded.
HMODULE DrawingCallee()
{
    return ModuleAt(ImportedFunction(GetModuleHandleA("user32.dll"), "ExtTextOutW"));
}

void DrawSomeText()
{
    const Owned<HDC> dc{CreateCompatibleDC(nullptr)};
    RECT area{0, 0, 200, 20};
    EXPECT_GT(DrawTextW(dc.get(), L"Order 1204", -1, &area, DT_SINGLELINE), 0);
}

// The entry of the module's export table that holds the function's address, which the loader reads as it binds the
// imports of a module that it loads; null when the module exports no such function.
DWORD* ExportSlot(HMODULE module, const char* function)
{
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        base + headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    for (DWORD index = 0; index < exports->NumberOfNames; ++index)
        if (!std::strcmp(reinterpret_cast<const char*>(base + names[index]), function))
            return reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions) + ordinals[index];
    return nullptr;
}

void WriteExport(DWORD* slot, DWORD value)
{
    DWORD protection;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// As the system answers where it cannot read the process's list of modules: under Wine, while a native debugger
// traces the process.
HANDLE WINAPI NoSnapshot(DWORD, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

// The system's windows lay their text out through the library's lock from its start, also where the system gives it
// no list of the process's modules.
TEST(LibraryLoading, DivertsTheSystemsWindowsWithoutAListOfTheProcesssModules)
{
    ASSERT_TRUE(LoadLibraryA("user32.dll"));
    const HMODULE system = DrawingCallee();
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    DWORD* const slot = ExportSlot(kernel, "CreateToolhelp32Snapshot");
    ASSERT_TRUE(slot);
    const DWORD original = *slot;
    WriteExport(slot, reinterpret_cast<DWORD>(&NoSnapshot) - reinterpret_cast<DWORD>(kernel));
    const HMODULE library = LoadLibraryA("MorRUN.dll");
    WriteExport(slot, original);
    ASSERT_TRUE(library);
    EXPECT_EQ(DrawingCallee(), library);
    DrawSomeText();
    FreeLibrary(library);
    EXPECT_EQ(DrawingCallee(), system);
}

// Once a thread other than the one that loaded the library has laid out text through it, another may be inside its
// code whenever it is let go, which it then outlives; before that, it goes and takes its diverting with it.
TEST(LibraryLoadingDeathTest, KeepsTheLibraryOnceAnotherThreadHasLaidOutTextThroughIt)
{
    ASSERT_TRUE(LoadLibraryA("user32.dll"));
    const HMODULE system = DrawingCallee();
    HMODULE library = LoadLibraryA("MorRUN.dll");
    ASSERT_TRUE(library);
    EXPECT_EQ(DrawingCallee(), library);
    DrawSomeText();
    FreeLibrary(library);
    EXPECT_EQ(GetModuleHandleA("MorRUN.dll"), nullptr);
    EXPECT_EQ(DrawingCallee(), system);

    // The library then stays for the rest of the process, so that part runs in a process of its own.
    EXPECT_EXIT(
        {
            library = LoadLibraryA("MorRUN.dll");
            TestThread{DrawSomeText};
            FreeLibrary(library);
            const bool kept = GetModuleHandleA("MorRUN.dll") == library && DrawingCallee() == library;
            DrawSomeText();
            std::exit(kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
