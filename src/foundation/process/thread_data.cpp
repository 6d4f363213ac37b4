/*
 * Gives threads their own copies of a module's thread data and runs the routines of its init
 * table. Initialise marks the module alive in a thread's record, makes the copy and walks the
 * table from high priority to low; Terminate clears the mark, walks it backwards and frees the
 * copy. The mark changes under the thread list's lock, and whoever changes it does the work, so a
 * repeated call does nothing. THR$GetInstance turns an address in the module's template into the
 * same place in the calling thread's copy, which is made on first use if need be.
 */
#include "foundation/process/thread_data.h"

#include "foundation/errors/exception_report.h"
#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/process/shared_block.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"

#include <cstring>
#include <ranges>

namespace {

constexpr int highestPriority = 255;
// AllocateCopy and FreeCopy both choose by this limit. They must agree, because memory from
// VirtualAlloc cannot go back through HeapFree.
constexpr std::size_t largestHeapCopy = 128 * 1024;

// The routines that a walk runs of each record, in their order.
using Passes = std::span<Procedure ModuleInitRecord::*const>;

constexpr std::array earlyPasses{&ModuleInitRecord::earlyProcessInit};
constexpr std::array processInitPasses{&ModuleInitRecord::attachInit, &ModuleInitRecord::processInit,
                                       &ModuleInitRecord::threadInit};
constexpr std::array threadInitPasses{&ModuleInitRecord::attachInit, &ModuleInitRecord::threadInit};
constexpr std::array threadTermPasses{&ModuleInitRecord::threadTerm};
constexpr std::array processTermPasses{&ModuleInitRecord::processTerm};
// A walk finishes one record before it goes to the next, so each record's threadTerm is followed
// directly by its own processTerm.
constexpr std::array lastThreadTermPasses{&ModuleInitRecord::threadTerm, &ModuleInitRecord::processTerm};

// The records that have something to run, in the order of initialisation.
std::vector<const ModuleInitRecord*> RecordsInOrder(const ModuleDescriptor& module, Passes passes, int lowestPriority)
{
    std::vector<const ModuleInitRecord*> records;
    for (const ModuleInitRecord* record = module.initTable; record < module.initTableEnd; ++record) {
        const bool takesPart = std::ranges::any_of(passes, [=](auto pass) { return record->*pass != nullptr; });
        if (takesPart && record->priority >= lowestPriority && record->priority <= highestPriority)
            records.push_back(record);
    }
    // Records of equal priority keep their order in the table: priorities 30, 200, 30 run as 200,
    // the first 30, the second 30. Termination reverses exactly this order.
    std::ranges::stable_sort(records, std::greater{}, &ModuleInitRecord::priority);
    return records;
}

void RunRoutines(const ModuleInitRecord& record, Passes passes)
{
    for (const auto pass : passes) {
        if (record.*pass)
            (record.*pass)();
    }
}

void WalkInitialising(const ModuleDescriptor& module, Passes passes)
{
    // The lowest priority is 1 here but 0 in WalkTerminating, so a record of priority 0 is skipped
    // at the start and still takes part in the end.
    const Unwound<std::vector<const ModuleInitRecord*>> records{RecordsInOrder(module, passes, 1)};
    for (const ModuleInitRecord* record : *records)
        RunRoutines(*record, passes);
}

void WalkTerminating(const ModuleDescriptor& module, THREAD& thread, Passes passes)
{
    const auto records = RecordsInOrder(module, passes, 0);
    RunReported(thread, [&] {
        for (const ModuleInitRecord* record : records | std::views::reverse)
            RunRoutines(*record, passes);
    });
}

// The difference is unsigned, so an address before the start becomes a huge number. One comparison
// with the size therefore checks both ends of a range.
std::size_t OffsetFrom(const void* start, const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(start);
}

std::size_t TemplateSize(const ModuleDescriptor& module)
{
    return OffsetFrom(module.threadData, module.threadDataEnd);
}

void* AllocateCopy(const ModuleDescriptor& module)
{
    const std::size_t size = TemplateSize(module);
    // A template that is nothing but its header needs no copy, and the thread's pointer stays
    // null.
    if (!module.hasThreadData || size <= sizeof(ThreadDataHeader))
        return nullptr;
    // Both sources supply zeroed memory, so only the initialised part is copied. With 64
    // initialised bytes in a template of 256, the remaining 192 are zero already.
    void* copy = size > largestHeapCopy ? VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)
                                        : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    const std::size_t initialised = OffsetFrom(module.threadData, module.threadDataInitialisedEnd);
    if (!copy)
        RaiseLong(LongException::NoThreadData);
    else if (initialised > sizeof(ThreadDataHeader))
        std::memcpy(copy, module.threadData, initialised);
    return copy;
}

void FreeCopy(const ModuleDescriptor& module, void* copy)
{
    if (copy && TemplateSize(module) > largestHeapCopy)
        VirtualFree(copy, 0, MEM_RELEASE);
    else if (copy)
        HeapFree(GetProcessHeap(), 0, copy);
}

// The EXE is unregistered outside the loader's lock, possibly while other threads are ending. So a module's slot
// is read only once, and whoever clears a thread's bit under the lock is the one to terminate the module there.
std::optional<std::uint32_t> ChangeAlive(THREAD& thread, const ModuleDescriptor& module, bool alive)
{
    const auto locked = LockedThreadList();
    const std::uint32_t slot = module.threadData->slot;
    // Nothing is answered for an unregistered module or one already in the wanted state, which
    // tells the caller that the work is not his.
    if (slot >= moduleSlotCount || thread.liveModules[slot] == alive)
        return std::nullopt;
    thread.liveModules[slot] = alive;
    // Each live module holds one use of the record, which Terminate gives back.
    if (alive)
        ThreadUse(&thread);
    return slot;
}

char* CopyIn(const THREAD& thread, const ModuleDescriptor& module)
{
    const std::uint32_t slot = module.threadData->slot;
    return slot < moduleSlotCount ? static_cast<char*>(thread.threadData[slot]) : nullptr;
}

void Initialise(ModuleDescriptor& module, Passes early, Passes passes)
{
    THREAD* thread = FindOwnThreadRecord();
    const auto slot = thread ? ChangeAlive(*thread, module, true) : std::nullopt;
    if (!slot)
        return;
    // The module is alive by now but has no copy, so an early routine that asks for thread data
    // gets the template itself. What it writes to the initialised part then goes into the copy
    // made next.
    WalkInitialising(module, early);
    thread->threadData[*slot] = AllocateCopy(module);
    RunReported(*thread, [&] { WalkInitialising(module, passes); });
}

// Answers false when the module is not alive in the thread.
bool Terminate(ModuleDescriptor& module, THREAD& thread, Passes passes)
{
    const auto slot = ChangeAlive(thread, module, false);
    if (!slot)
        return false;
    // The copy is freed after the routines, which may still use it. The use of the record is given
    // up last, because the record may not outlive it.
    WalkTerminating(module, thread, passes);
    FreeCopy(module, std::exchange(thread.threadData[*slot], nullptr));
    ThreadUnuse(&thread);
    return true;
}

void TerminateInOtherThreads(ModuleDescriptor& module, const THREAD& own)
{
    for (THREAD* thread : UseAllThreads()) {
        // The calling thread is left to TerminateForProcess, which runs other passes for it. Its
        // use from UseAllThreads is returned below all the same.
        if (thread != &own) {
            // The other thread may be inside a protected frame of its own, and goes on running.
            ExceptionReport* const report = thread->currentReport;
            const auto acting = ActingAs(*thread);
            TerminateForThread(module, *thread);
            thread->currentReport = report;
        }
        ThreadUnuse(thread);
    }
}

const ModuleDescriptor* ModuleHolding(const void* address)
{
    const SharedBlock* block = TheSharedBlock();
    const ModuleDescriptor* module = block ? block->newestModule : nullptr;
    // The offset test is false for addresses on either side of a template, so the walk stops at
    // the module whose template contains the address, or at null.
    while (module && OffsetFrom(module->threadData, address) >= TemplateSize(*module))
        module = module->next;
    return module;
}

const ModuleDescriptor* ModuleWhoseCopyHolds(THREAD& thread, const void* address)
{
    for (const ModuleDescriptor* module = TheSharedBlock()->newestModule; module; module = module->next) {
        const void* copy = CopyIn(thread, *module);
        if (copy && OffsetFrom(copy, address) < TemplateSize(*module))
            return module;
    }
    return nullptr;
}

const ModuleDescriptor* ModuleOfTemplate(const ThreadDataHeader& header)
{
    const SharedBlock* block = TheSharedBlock();
    const std::uint32_t slot = header.slot;
    const ModuleDescriptor* module = block && slot < moduleSlotCount ? block->modules[slot] : nullptr;
    // A slot may have passed to another module, so its occupant counts only if this very header is
    // its template.
    return module && module->threadData == &header ? module : nullptr;
}

// The slow path of THR$GetInstance, for a thread without a copy or a header that fails the quick
// test. An address that belongs to no module's thread data comes back unchanged.
[[gnu::noinline]] void* MakeInstance(THREAD& thread, void* address, const ThreadDataHeader* header)
{
    const ModuleDescriptor* module = header ? ModuleOfTemplate(*header) : ModuleHolding(address);
    if (!module || !module->hasThreadData)
        return address;
    if (const auto slot = CopyIn(thread, *module) ? std::nullopt : ChangeAlive(thread, *module, true)) {
        // Stored before the walk, so that init routines which use thread data find the copy. The
        // early and process routines are not run here.
        thread.threadData[*slot] = AllocateCopy(*module);
        WalkInitialising(*module, threadInitPasses);
    }
    char* copy = CopyIn(thread, *module);
    return copy ? copy + OffsetFrom(module->threadData, address) : address;
}

} // namespace

void InitialiseForProcess(ModuleDescriptor& module)
{
    Initialise(module, earlyPasses, processInitPasses);
}

void InitialiseForThread(ModuleDescriptor& module)
{
    Initialise(module, {}, threadInitPasses);
}

void TerminateForThread(ModuleDescriptor& module, THREAD& thread)
{
    if (!IsClosing())
        Terminate(module, thread, threadTermPasses);
}

void TerminateForProcess(ModuleDescriptor& module, bool processIsEnding)
{
    if (IsClosing() || (module.unloadMode & UnloadMode::Terminated))
        return;
    // Asked before the next line can give the thread a record. A record made just for this call is
    // ended at the bottom.
    const bool needsTemporaryRecord = !FindOwnThreadRecord();
    AttachThreadToMorvane(false);
    THREAD* own = ThreadSlot::Get();
    if (!own)
        return;

    // By the time the library ends with the process, the other threads have been killed in the middle of its work.
    const bool isLibrary = &module == &LibraryModule();
    if (!isLibrary || !processIsEnding)
        TerminateInOtherThreads(module, *own);

    // The library must end even when it is freed by a thread that never used it.
    const bool loadedAtRunTime = module.unloadMode == UnloadMode::LoadedAtRunTime;
    const bool mustEnd = isLibrary || (own->IsMain() && loadedAtRunTime);
    // Set before any routine runs, so a second call for the module returns at the top. The mode
    // was compared beforehand, since the added flag would make that comparison fail.
    if (loadedAtRunTime)
        module.unloadMode |= UnloadMode::Terminated;
    // A successful Terminate has run processTerm along with threadTerm. If the module was not
    // alive in this thread, processTerm is run by itself, provided that the module must end.
    if (!Terminate(module, *own, lastThreadTermPasses) && mustEnd)
        WalkTerminating(module, *own, processTermPasses);
    if (needsTemporaryRecord)
        EndThread(*own);
}

void* THR$GetInstance(void* address, const void* threadData)
{
    THREAD* thread = ThreadSlot::Get();
    // A thread without a record works on the template itself.
    if (!thread)
        return address;
    const auto* header = static_cast<const ThreadDataHeader*>(threadData);
    const std::uint32_t slot = header ? header->slot : ThreadDataHeader::unregistered;
    // The quick path needs a registered slot and a header that is its module's own template. With
    // the template at 0x5000 and the copy at 0x9000, address 0x5014 becomes 0x9014.
    if (slot < moduleSlotCount && header->module && header->module->threadData == header) {
        if (char* copy = static_cast<char*>(thread->threadData[slot])) [[likely]]
            return copy + OffsetFrom(header, address);
    }
    return MakeInstance(*thread, address, header);
}

void* Mor$INSTANCE(void* address, int threadNumber)
{
    const auto locked = LockedThreadList();
    // Number 0 means the template and number n the thread at index n - 1. A negative number or one
    // without a thread is answered with null.
    THREAD* thread = threadNumber > 0 ? THREAD::Thread(threadNumber - 1) : nullptr;
    if (!thread && threadNumber != 0)
        return nullptr;

    const ModuleDescriptor* module = ModuleHolding(address);
    const void* start = module ? module->threadData : nullptr;
    // The address may lie in the caller's own copy instead of a template, and the offset is then
    // measured from that copy.
    if (THREAD* own = ThreadSlot::Get(); own && !module) {
        module = ModuleWhoseCopyHolds(*own, address);
        start = module ? CopyIn(*own, *module) : nullptr;
    }
    if (!module)
        return address;
    // An address outside all thread data has been returned unchanged above. Null here means that
    // the wanted thread has no copy of the module's data; none is made for it.
    char* wanted = thread ? CopyIn(*thread, *module) : reinterpret_cast<char*>(module->threadData);
    return wanted ? wanted + OffsetFrom(start, address) : nullptr;
}
