// How a compiled EXE or DLL describes itself to the run-time, and its THREAD variables.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>

using Procedure = void (*)();

// Initialisation runs from priority 255 down to 1, termination from 0 up to 255 and backwards within a priority.
struct ModuleInitRecord {
    std::int32_t priority = 0;
    Procedure processInit = nullptr;
    Procedure processTerm = nullptr;
    Procedure threadInit = nullptr;
    Procedure threadTerm = nullptr;
    Procedure earlyProcessInit = nullptr; // before the module has THREAD data, outside any protected frame
    Procedure attachInit = nullptr;       // on every thread, before the two other initialisations
};
static_assert(sizeof(ModuleInitRecord) == 28);

struct ModuleDescriptor;

// The start of a module's template of THREAD variables.
struct ThreadDataHeader {
    static constexpr std::uint32_t unregistered = 0xFFFFFFFF;

    std::uint32_t slot = unregistered;
    ModuleDescriptor* module = nullptr;
};

// Words in such an area that point into the import address table are replaced by the imports themselves.
struct PointerArea {
    void* start;
    std::uint32_t bytes;
};

#pragma pack(push, 1)
struct ModuleDescriptor {
    ModuleDescriptor* next; // set at registration
    const ModuleInitRecord* initTable;
    const ModuleInitRecord* initTableEnd;
    HINSTANCE instance; // set at registration
    ThreadDataHeader* threadData;
    const void* threadDataInitialisedEnd;
    const void* threadDataZeroStart;
    const void* threadDataEnd;
    const PointerArea* pointerAreas;
    const PointerArea* pointerAreasEnd;
    const void* imports;
    const void* importsEnd;
    std::uint8_t isExe;
    std::uint8_t unloadMode;    // set at registration
    std::uint8_t hasThreadData; // set at registration
    std::uint8_t isBeta;
    std::uint16_t version; // times 1000
    std::uint16_t release;
    std::uint16_t build; // only in a MarkedModuleDescriptor
};

struct MarkedModuleDescriptor {
    char marker[4] = {'!', 'M', 'O', 'R'};
    ModuleDescriptor descriptor{};
};
#pragma pack(pop)
static_assert(offsetof(ModuleDescriptor, threadData) == 16 && offsetof(ModuleDescriptor, isExe) == 48);
static_assert(sizeof(ModuleDescriptor) == 58 && sizeof(MarkedModuleDescriptor) == 62);

struct VersionRecord {
    std::uint8_t minor;
    std::uint8_t major;
    std::uint16_t release;
    std::uint8_t isBeta;
    std::uint8_t reserved;
    std::uint16_t build;

    // 10000 for version 10.0.
    int Number() const { return (major * 10 + minor) * 100; }
};
static_assert(sizeof(VersionRecord) == 8);

enum class VersionVerdict : int { Accepted, Obsolete, Beta, OlderBuild, NewerBuild, OtherMajor, NeedsNewer };

// The version of this library, as a module descriptor states it.
constexpr std::uint16_t morvaneVersion = 10000;
constexpr std::uint16_t morvaneRelease = 12258;
constexpr std::uint16_t morvaneBuild = 900;

// A module passes on the loader's notifications to these four; the flags are the loader's reserved argument.
// __sysinit answers 1 when the module is registered and initialised. A null instance stands for the EXE.
MOR_API int __sysinit(HINSTANCE instance, ModuleDescriptor* module, int loadFlag);
MOR_API void __systerm(HINSTANCE instance, ModuleDescriptor* module, int unloadFlag);
MOR_API void __systhrinit(HINSTANCE instance, ModuleDescriptor* module);
MOR_API void __systhrterm(HINSTANCE instance, ModuleDescriptor* module);

// Runs the main procedure, waits for the started threads and answers the exit code.
MOR_API int __sysstart(Procedure mainProcedure);

// The major version in the low word, the minor one in the high word.
MOR_API unsigned __getversion();

// The calling thread's copy of the THREAD variable at an address in a template, made on first use. The template may
// be null. Answers the address itself where there is no copy to be had.
MOR_API void* THR$GetInstance(void* address, const void* threadData);

// The given thread's copy of a THREAD variable, or null when it has none; thread 0 gives the template.
MOR_API void* Mor$INSTANCE(void* address, int threadNumber);

// Tells the user why a module does not suit this run-time and answers 0, or answers 1.
MOR_API int CheckModuleVersion(const ModuleDescriptor* module);
MOR_API VersionVerdict CompareVersion(const VersionRecord* module, const VersionRecord* runTime);
MOR_API void RtlVersionRecord(VersionRecord* version);
// All zero while no EXE is registered.
MOR_API void ProgramVersionRecord(VersionRecord* version);

// Walks the registered modules, newest first. Null starts the walk and ends it.
MOR_API HINSTANCE NextModuleInstance(HINSTANCE instance);

MOR_API HMODULE Mvw$LoadLibrary(const char* fileName);
MOR_API int Mvw$FreeLibrary(HMODULE library);

// How Windows asked the process to show its first window.
MOR_API int StartupShowWindow();

// Start-up code calls these two; this run-time has nothing to do for them.
MOR_API void Mvw$CallDestructors();
MOR_API void Mvw$SetStartInfo();
