// The state that all copies of the library in one process share.
#pragma once

#include "foundation/threads/thread_record.h"

#include <vector>

struct ThreadPage;

struct SharedBlock {
    int attachCount;
    int modal;
    DWORD tlsIndex;
    char identification[4];
    std::uint32_t layoutMark;
    std::uint32_t freeSlots[moduleSlotCount / 32];
    ModuleDescriptor* modules[moduleSlotCount];
    ModuleDescriptor* newestModule;
    int threadCount;
    ThreadPage* firstPage;
    VersionRecord version;
    MainThread mainThread;
    HANDLE threadListMutex;
};
static_assert(sizeof(SharedBlock) == 2296);

// One copy's hold on the block.
struct SharedAttachment {
    SharedBlock* block = nullptr;
    HANDLE semaphore = nullptr; // guards attaching, detaching and the module slots
    char name[16]{};
    bool hasAttached = false; // a copy attaches only once
    MainThread* mainThread = nullptr;
    // The process's mark that no thread of START's begins its body any more: a manual-reset event that every copy
    // opens by a name made from the block's, as the thread table's mutex is named. The block's layout, which copies
    // of other versions read too, has no room for it. Null when it could not be made.
    HANDLE startsEnded = nullptr;
};

// Null before the first registration and after the last module is gone.
SharedBlock* TheSharedBlock();

// Finds the block or creates it, with the module's version as the run-time's. Raises NoSharedBlock on failure.
void SharedBlock$Attach(SharedAttachment* attachment, const ModuleDescriptor* module);

// Releases the services that this copy made; the last copy releases the thread records too.
void SharedBlock$Detach(SharedAttachment* attachment);

// Frees the block when no module is registered and no copy is attached.
void SharedBlock$Free(SharedAttachment* attachment);

// Registers the module under the lowest free slot, or answers -1.
int SharedBlock$AssignSlot(SharedAttachment* attachment, ModuleDescriptor* module);
bool SharedBlock$FreeSlot(SharedAttachment* attachment, std::uint32_t slot);

// Does nothing while another copy may still need the main thread's windows.
void SharedBlock$ReleaseMainWindowState(SharedAttachment* attachment);

// Sets the mark that no thread of START's begins, which every copy of the library in the process sees.
void EndStartsInEveryCopy();

// Whether any copy of the library in the process has set that mark.
bool StartsEndedInAnyCopy();

// The registered modules, newest first.
std::vector<ModuleDescriptor*> RegisteredModules();

// The same without allocating, under the semaphore unless it cannot be had soon. Answers the count copied.
std::size_t CopyRegisteredModules(ModuleDescriptor** modules, std::size_t capacity);
