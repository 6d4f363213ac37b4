// The library as a module like any other: its descriptor, its init table and its DLL entry.
#include "foundation/process/library_init.h"
#include "foundation/process/shared_block.h"
#include "foundation/process/thread_data.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_local.h"
#include "foundation/threads/thread_table.h"

#include <morvane/system.h>

namespace {

constexpr std::size_t initTableCapacity = 128;

constinit std::array<ModuleInitRecord, initTableCapacity> initTable{};
constinit std::size_t initRecordCount = 0;
alignas(4) constinit MarkedModuleDescriptor library;

bool processIsEnding = false;

// When the process ends its other threads have been killed at any point, and their services are best left alone.
void DetachUnlessEnding()
{
    if (!processIsEnding)
        SharedBlock$Detach(RtlState());
}

const LibraryInit detach{{.priority = InitPriority::Threads, .processTerm = DetachUnlessEnding}};

void DescribeLibrary()
{
    ModuleDescriptor& module = library.descriptor;
    module.initTable = initTable.data();
    module.initTableEnd = initTable.data() + initRecordCount;
    module.threadData = &libraryThreadData.header;
    module.threadDataInitialisedEnd = module.threadDataZeroStart = libraryThreadData.cells;
    module.threadDataEnd = &libraryThreadData + 1;
    module.version = morvaneVersion;
    module.release = morvaneRelease;
    module.build = morvaneBuild;
    libraryThreadData.header.module = &module;
}

// The library starts and ends whichever thread loads or frees it, so that thread needs a record.
bool StartLibrary(HINSTANCE instance, int loadFlag)
{
    Wsl$SetLibInstance(instance);
    systemSettings.appInstance = systemSettings.imageInstance = GetModuleHandleA(nullptr);
    systemSettings.active = true;
    DescribeLibrary();
    SharedBlock$Attach(RtlState(), &library.descriptor);
    AttachThreadToMorvane(false);
    return __sysinit(instance, &library.descriptor, loadFlag);
}

void StopLibrary(HINSTANCE instance, int unloadFlag)
{
    processIsEnding = unloadFlag != 0;
    if (!processIsEnding)
        SharedBlock$ReleaseMainWindowState(RtlState()); // while the window layer still works
    __systerm(instance, &library.descriptor, unloadFlag);
}

// The modules that depend on the library have had their own notifications by now. Those that are not DLLs get none,
// and whatever THREAD data they still have here would keep the record alive.
void LeaveThread()
{
    THREAD* const thread = UseOwnThreadRecord();
    if (!thread)
        return;
    EndThread(*thread);
    for (ModuleDescriptor* module : RegisteredModules()) {
        TerminateForThread(*module, *thread);
        if (module == &library.descriptor)
            break;
    }
    ThreadUnuse(thread);
}

} // namespace

LibraryInit::LibraryInit(const ModuleInitRecord& record)
{
    initTable.at(initRecordCount++) = record;
}

ModuleDescriptor& LibraryModule()
{
    return library.descriptor;
}

bool ProcessIsEnding()
{
    return processIsEnding;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved)
{
    const int flag = reserved != nullptr;
    switch (reason) {
    case DLL_PROCESS_ATTACH: return StartLibrary(instance, flag);
    case DLL_THREAD_ATTACH: __systhrinit(instance, &library.descriptor); break;
    case DLL_THREAD_DETACH: LeaveThread(); break;
    case DLL_PROCESS_DETACH: StopLibrary(instance, flag); break;
    }
    return TRUE;
}
