// Registering and unregistering modules.
#include "foundation/process/module_registry.h"

#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/process/module_version.h"
#include "foundation/process/shared_block.h"
#include "foundation/process/thread_data.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_life.h"

#include <morvane/exceptions.h>
#include <morvane/system.h>

#include <cstring>

namespace {

constexpr std::uintptr_t pageSize = 4096;
// Reading a descriptor up to but not including build is enough here, so a descriptor that stops
// short of that field still passes LeavingModule.
constexpr std::size_t shortestDescriptor = offsetof(ModuleDescriptor, build);

// Unregister clears this pointer but leaves programInstance, so ProgramInstance goes on answering
// the handle after the EXE is unregistered.
ModuleDescriptor* programModule = nullptr;
HINSTANCE programInstance = nullptr;

// Null unless the handle is the address of a loaded image.
const IMAGE_NT_HEADERS* ImageHeaders(HINSTANCE instance)
{
    const auto* start = reinterpret_cast<const IMAGE_DOS_HEADER*>(instance);
    // Images are loaded on page boundaries, so an uneven handle is refused before its memory is
    // touched. A null handle passes the remainder test and is stopped by the read test.
    if (reinterpret_cast<std::uintptr_t>(start) % pageSize != 0 || IsBadReadPtr(start, sizeof *start))
        return nullptr;
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<std::uintptr_t>(start) + start->e_lfanew);
    return !IsBadReadPtr(headers, sizeof *headers) && headers->Signature == IMAGE_NT_SIGNATURE ? headers : nullptr;
}

// Clears the writable sections that hold nothing but uninitialised data. An instance without
// readable image headers is left as it is.
void ZeroUninitialisedData(HINSTANCE instance)
{
    constexpr DWORD wanted = IMAGE_SCN_MEM_READ | IMAGE_SCN_MEM_WRITE | IMAGE_SCN_CNT_UNINITIALIZED_DATA;
    const IMAGE_NT_HEADERS* headers = ImageHeaders(instance);
    if (!headers)
        return;
    for (const auto& section : std::span{IMAGE_FIRST_SECTION(headers), headers->FileHeader.NumberOfSections}) {
        // The initialised flag is part of the mask but not of the wanted value, so a section that
        // carries both flags fails the comparison. Zeroing it would wipe values loaded from the
        // file.
        if ((section.Characteristics & (wanted | IMAGE_SCN_CNT_INITIALIZED_DATA)) == wanted)
            std::memset(reinterpret_cast<char*>(instance) + section.VirtualAddress, 0, section.Misc.VirtualSize);
    }
}

// Replaces each word that points into the module's import table by the address stored there. A
// word holding the address of the fourth import entry, for example, becomes the content of that
// entry. Words that point elsewhere stay unchanged.
void BindPointerAreas(const ModuleDescriptor& module)
{
    for (const PointerArea* area = module.pointerAreas; area < module.pointerAreasEnd; ++area) {
        for (void*& word : std::span{static_cast<void**>(area->start), area->bytes / sizeof(void*)}) {
            if (word >= module.imports && word < module.importsEnd)
                word = *static_cast<void**>(word);
        }
    }
}

// Answers false for a module that is registered already as well as for one that finds no slot. In
// both cases __sysinit returns 0 without running the module's init routines.
bool Register(ModuleDescriptor& module, bool loadedAtRunTime)
{
    if (IsRegistered(module))
        return false;
    const int slot = SharedBlock$AssignSlot(RtlState(), &module);
    if (slot < 0) {
        RaiseLong(LongException::NoModuleSlot);
        return false;
    }
    module.threadData->slot = slot;
    // Kept for the end: Unregister compares it with the way the module leaves, and
    // TerminateForProcess decides by it which routines must still run.
    module.unloadMode = loadedAtRunTime ? UnloadMode::LoadedAtRunTime : UnloadMode::LoadedWithProcess;
    // The template begins with its header, so initialised data count only beyond the first
    // header's length. The zeroed part is tested separately, since a module may have just one of
    // the two.
    module.hasThreadData =
        module.threadDataInitialisedEnd > module.threadData + 1 || module.threadDataEnd > module.threadDataZeroStart;
    return true;
}

void Unregister(ModuleDescriptor& module, int unloadFlag)
{
    ForgetModuleInstance(module.instance);
    // The exchange happens before the call, so the header no longer names the slot by the time
    // another module can be given it.
    SharedBlock$FreeSlot(RtlState(), std::exchange(module.threadData->slot, ThreadDataHeader::unregistered));
    if (&module == programModule)
        programModule = nullptr;

    const bool loadedAtRunTime = module.unloadMode != UnloadMode::LoadedWithProcess;
    const bool freedAtRunTime = unloadFlag == 0;
    // Equal values mean that loading and unloading match: loaded at run time and freed with flag
    // 0, or loaded with the process and ended with a nonzero flag.
    if (loadedAtRunTime == freedAtRunTime)
        return;
    // A module loaded with the process but freed at run time raises BadUnload. One loaded at run
    // time and still present when the process ends gets a debug message, unless it is an EXE
    // leaving with flag 1.
    if (freedAtRunTime || (module.isExe && unloadFlag == 1))
        RaiseLong(LongException::BadUnload);
    else
        OutputDebugStringA(("No call to FreeLibrary for " + ModuleFileName(module.instance) + "\r\n").c_str());
}

ModuleDescriptor* ModuleWithInstance(HINSTANCE instance)
{
    const auto modules = RegisteredModules();
    const auto found = std::ranges::find_if(modules, [=](auto* module) { return module->instance == instance; });
    return found == modules.end() ? nullptr : *found;
}

// The module that a notification means, provided that it is still there.
ModuleDescriptor* LeavingModule(HINSTANCE instance, ModuleDescriptor* module)
{
    if (!module)
        module = ModuleWithInstance(instance);
    // The descriptor may have been unmapped along with its module, so its memory is tested before
    // IsRegistered is asked about it.
    return module && !IsBadReadPtr(module, shortestDescriptor) && IsRegistered(*module) ? module : nullptr;
}

} // namespace

ModuleDescriptor* ProgramModule()
{
    return programModule;
}

HINSTANCE ProgramInstance()
{
    return programInstance ? programInstance : systemSettings.appInstance;
}

std::size_t DefaultStackSize()
{
    static const std::size_t size = ImageHeaders(GetModuleHandleA(nullptr))->OptionalHeader.SizeOfStackReserve;
    return size;
}

int __sysinit(HINSTANCE instance, ModuleDescriptor* module, int loadFlag)
{
    // DllMain derives the flag from its reserved argument, which is null for a DLL loaded at run
    // time; hence 0 means run time. A null instance never counts as such.
    const bool loadedAtRunTime = instance && loadFlag == 0;
    const bool isExe = module ? module->isExe : !instance;
    if (isExe)
        instance = GetModuleHandleA(nullptr);

    // Must precede the version check and the registration, which both read the shared block. The
    // first module to get here also gives the block its version. Later calls from this copy do
    // nothing.
    SharedBlock$Attach(RtlState(), module);
    if (!Wsl$GetLibInstance())
        Wsl$SetLibInstance(instance);
    if (module) {
        // Set before the version check, whose message finds the module's file name through this
        // handle.
        module->instance = instance;
        if (!CheckModuleVersion(module))
            return 0;
    }
    if (isExe) {
        programInstance = instance;
        programModule = module;
    }
    if (!module || !Register(*module, loadedAtRunTime))
        return 0;

    // By now the library's own uninitialised data hold live state.
    if (instance != LibraryModule().instance)
        ZeroUninitialisedData(instance);
    // Binding comes after the zeroing, which could otherwise wipe bound pointers, and before the
    // init routines, which may read through them.
    BindPointerAreas(*module);
    InitialiseForProcess(*module);
    return 1;
}

void __systerm(HINSTANCE instance, ModuleDescriptor* module, int unloadFlag)
{
    if (ModuleDescriptor* leaving = LeavingModule(instance, module)) {
        TerminateForProcess(*leaving, unloadFlag != 0);
        Unregister(*leaving, unloadFlag);
    }
    // Called even when no module was found. It does nothing until this copy has detached, which
    // for the library happens in its own termination routine during TerminateForProcess.
    SharedBlock$Free(RtlState());
}

void __systhrinit(HINSTANCE, ModuleDescriptor* module)
{
    if (module && IsRegistered(*module))
        InitialiseForThread(*module);
}

void __systhrterm(HINSTANCE instance, ModuleDescriptor* module)
{
    THREAD* thread = ThreadSlot::Get();
    if (ModuleDescriptor* leaving = LeavingModule(instance, module); leaving && thread)
        TerminateForThread(*leaving, *thread);
}

int __sysstart(Procedure mainProcedure)
{
    // Without a main thread record the procedure is not run, and the stored exit code is the whole
    // answer.
    if (MainThread* main = MainThreadRecord()) {
        main->procedure = mainProcedure;
        RunThreadBody(*main);
    }
    return StoredExitCode();
}

HINSTANCE NextModuleInstance(HINSTANCE instance)
{
    const SharedBlock* block = TheSharedBlock();
    // A null handle starts the walk at the newest module, and each further call moves to an older
    // one. An unknown handle ends the walk with null, as the oldest module does.
    const ModuleDescriptor* module = instance ? ModuleWithInstance(instance) : block ? block->newestModule : nullptr;
    // Were two modules to share a handle, a walk that stopped at the second would never end.
    while (instance && module && module->instance == instance)
        module = module->next;
    return module ? module->instance : nullptr;
}

HMODULE Mvw$LoadLibrary(const char* fileName)
{
    return LoadLibraryA(fileName);
}

int Mvw$FreeLibrary(HMODULE library)
{
    return FreeLibrary(library);
}

int StartupShowWindow()
{
    STARTUPINFOA startup{};
    GetStartupInfoA(&startup);
    return startup.wShowWindow;
}

void Mvw$CallDestructors() {}

void Mvw$SetStartInfo() {}
