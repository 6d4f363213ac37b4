// This program imports nothing from the library: each round loads it with a DLL that opens MDI windows, and lets both
// go again.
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

// A module with the windows for sent work, let go and loaded again, makes them anew each time: the class that it
// registered goes with it, rather than staying for the program with a procedure in code that has gone.
TEST(LibraryReloading, EachLoadMakesTheWindowsForSentWorkAnewAndEachLetGoTakesTheirClassAlong)
{
    using Step = bool (*)();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const HMODULE driver = LoadLibraryA("mdi_reload_round.dll");
        ASSERT_TRUE(driver);
        const auto runSentWork = reinterpret_cast<Step>(reinterpret_cast<void*>(GetProcAddress(driver, "RunSentWork")));
        ASSERT_TRUE(runSentWork);
        EXPECT_TRUE(runSentWork()) << "the window was not made, or did not run the step";
        FreeLibrary(driver);
        ASSERT_EQ(GetModuleHandleA("mdi_reload_round.dll"), nullptr) << "the module stays loaded";
        WNDCLASSA description{};
        EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "MorTestSentWork", &description))
            << "the class stays registered for the program";
    }
}

} // namespace
