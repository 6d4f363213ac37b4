// A module's life in each thread: its copy of the THREAD variables and the runs of its init table.
#pragma once

#include "foundation/threads/thread_record.h"

// The values and bits of ModuleDescriptor::unloadMode.
namespace UnloadMode {
constexpr std::uint8_t LoadedWithProcess = 0;
constexpr std::uint8_t LoadedAtRunTime = 1;
constexpr std::uint8_t Terminated = 0x80;
} // namespace UnloadMode

inline bool IsRegistered(const ModuleDescriptor& module)
{
    return module.threadData->slot < moduleSlotCount;
}

// These two do nothing in a thread that has no record, or in which the module is alive already.
void InitialiseForProcess(ModuleDescriptor& module);
void InitialiseForThread(ModuleDescriptor& module);

void TerminateForThread(ModuleDescriptor& module, THREAD& thread);

// Terminates the module in every other thread, then in the calling one together with its process termination.
void TerminateForProcess(ModuleDescriptor& module, bool processIsEnding);
