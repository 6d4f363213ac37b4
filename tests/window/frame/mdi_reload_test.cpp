// This program imports nothing from the library: each round loads it with a DLL that opens MDI windows, and lets both
// go again; another case lets it go while a free that the DLL made watches for a thread's end.
#include "support/call_hold.h"
#include "support/child_process.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Takes the system's window modules' imports of drawing and layout functions for stand-ins of the test's own, each a
// jump to the same function, before the library comes: the library leaves a slot that holds anything else as it is,
// and so locks no layout that those modules do. Otherwise the first text that a window's thread laid out through them
// would keep the library loaded until the process ends, and no let-go would let it go.
class LayoutImportsTaken {
public:
    LayoutImportsTaken()
    {
        for (const char* name : windowModules) {
            if (const HMODULE module = LoadLibraryA(name))
                TakeImports(module);
        }
    }
    ~LayoutImportsTaken()
    {
        for (const Taken& taken : slots)
            Write(taken.slot, taken.system);
        VirtualFree(jumps, 0, MEM_RELEASE);
    }
    LayoutImportsTaken(const LayoutImportsTaken&) = delete;

    std::size_t Count() const { return slots.size(); }

private:
    struct Taken {
        void** slot;
        void* system;
    };

    static void Write(void** slot, void* value)
    {
        DWORD protection;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
        *slot = value;
        VirtualProtect(slot, sizeof *slot, protection, &protection);
    }

    // push the function's address; ret
    void* JumpTo(void* function)
    {
        auto* code = static_cast<BYTE*>(jumps) + slots.size() * jumpSize;
        code[0] = 0x68;
        std::memcpy(code + 1, &function, sizeof function);
        code[5] = 0xC3;
        return code;
    }

    void TakeImports(HMODULE module)
    {
        auto* const base = reinterpret_cast<BYTE*>(module);
        const auto* headers =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress)
            return;
        for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
             ++entry) {
            const char* const from = reinterpret_cast<const char*>(base + entry->Name);
            if (lstrcmpiA(from, "gdi32.dll") != 0 && lstrcmpiA(from, "usp10.dll") != 0)
                continue;
            for (auto* slot = reinterpret_cast<void**>(base + entry->FirstThunk); *slot && slots.size() < capacity;
                 ++slot) {
                void* const jump = JumpTo(*slot);
                slots.push_back({slot, *slot});
                Write(slot, jump);
            }
        }
    }

    // The library's list of the modules whose layout it locks.
    static constexpr const char* windowModules[] = {
        "user32.dll", "comctl32.dll", "comdlg32.dll", "shell32.dll", "riched20.dll", "riched32.dll", "msftedit.dll",
        "imm32.dll",  "ole32.dll",    "oleaut32.dll", "shlwapi.dll", "uxtheme.dll",  "gdiplus.dll"};
    static constexpr std::size_t jumpSize = 8;
    static constexpr std::size_t capacity = 8192;

    void* jumps = VirtualAlloc(nullptr, capacity* jumpSize, MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    std::vector<Taken> slots;
};

using FailureReport = void (*)(const char* message, const char* file, int line);
using Round = void (*)(FailureReport report);

void ReportFailure(const char* message, const char* file, int line)
{
    ADD_FAILURE_AT(file, line) << message;
}

bool ClientClassRegistered(HMODULE library)
{
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    return GetClassInfoExA(library, "MorChildClient", &description) != FALSE;
}

// Each load makes the client windows' class and the MDI lock anew, and each let-go unregisters the class, which a next
// load at the same address could otherwise not register again.
TEST(LibraryReloading, EachLoadOpensMdiWindowsAndEachLetGoTakesTheClientClassAlong)
{
    const LayoutImportsTaken standIns;
    ASSERT_GT(standIns.Count(), 0u);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const HMODULE driver = LoadLibraryA("mdi_reload_round.dll");
        ASSERT_TRUE(driver);
        const HMODULE library = GetModuleHandleA("MorRUN.dll");
        ASSERT_TRUE(library);
        const auto openMdiWindows =
            reinterpret_cast<Round>(reinterpret_cast<void*>(GetProcAddress(driver, "OpenMdiWindows")));
        ASSERT_TRUE(openMdiWindows);
        openMdiWindows(ReportFailure);
        FreeLibrary(driver);
        ASSERT_EQ(GetModuleHandleA("MorRUN.dll"), nullptr) << "the library stays loaded";
        EXPECT_FALSE(ClientClassRegistered(library));
    }
}

constexpr char stayedForTheThreadsEnd[] = "the library stayed and freed the object once the thread had ended\n";

// The thread of the window that the DLL closes, held where its CLOSE paints what the window uncovered, inside the
// close's last pin on the object, until it is told to end there by its own code; it never comes back to the library.
struct HeldClose {
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE toEnd = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HANDLE> thread = nullptr;
    std::optional<CallHold<BOOL WINAPI(LPMSG, HWND, UINT, UINT, UINT)>> hold;
} heldClose;

void HoldTheClose()
{
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE, FALSE, 0);
    heldClose.thread = self;
    SetEvent(heldClose.reached);
    if (WaitForSingleObject(heldClose.toEnd, hangBound) == WAIT_OBJECT_0)
        ExitThread(0);
}

void ArmTheHold()
{
    heldClose.hold->Arm(GetCurrentThreadId());
}

// Has the DLL free a window whose thread is in the last steps of its close, which only marks the object and watches
// for that thread's end, lets the DLL and with it the library go, and then lets the thread end there. Ends the
// process with 0 once the object has been freed, and says so.
void LetTheLibraryGoWhileAFreeWatchesForAThreadsEnd()
{
    EndIfHung();
    const LayoutImportsTaken standIns;
    const HMODULE driver = LoadLibraryA("mdi_reload_round.dll");
    using Close = void* (*)(void (*)(), HANDLE);
    using Free = void (*)(void*);
    const auto close = reinterpret_cast<Close>(reinterpret_cast<void*>(GetProcAddress(driver, "CloseOnAHeldThread")));
    const auto free = reinterpret_cast<Free>(reinterpret_cast<void*>(GetProcAddress(driver, "FreeWindow")));
    if (!close || !free)
        ExitProcess(1);
    heldClose.hold.emplace("PeekMessageA", HoldTheClose,
                           [](LPMSG, HWND, UINT first, UINT, UINT) { return first == WM_PAINT; });
    heldClose.hold->Arm(0);
    if (standIns.Count() == 0 || !heldClose.hold->Diverted())
        ExitProcess(2);
    void* const object = close(ArmTheHold, heldClose.reached);
    if (!object)
        ExitProcess(3);
    const FreeWatch watch{object};
    if (!watch.Diverted())
        ExitProcess(4);
    free(object);
    if (watch.Freed())
        ExitProcess(5);
    FreeLibrary(driver);
    if (!GetModuleHandleA("MorRUN.dll"))
        Trace("the library was let go while a free watched for the end of a thread\n");
    SetEvent(heldClose.toEnd);
    if (WaitForSingleObject(heldClose.thread.load(), hangBound) != WAIT_OBJECT_0)
        ExitProcess(6);
    // A bound against a hang only: the object goes once the system has seen the thread end.
    if (!Eventually([&] { return watch.Freed(); }))
        ExitProcess(7);
    Trace(stayedForTheThreadsEnd);
    ExitProcess(0);
}

// A library let go while a free from one thread watches for the end of another, whose window it marked: the system's
// pool calls the library's code as that thread ends, so the library stays loaded for it, and frees the object then.
TEST(LibraryReloading, ALibraryLetGoWhileAFreeWatchesForAThreadsEndStaysForThatEnd)
{
    EXPECT_CHILD(LetTheLibraryGoWhileAFreeWatchesForAThreadsEnd(), 0, stayedForTheThreadsEnd);
}

} // namespace
