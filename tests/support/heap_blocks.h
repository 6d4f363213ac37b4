// Counting what the process holds on its heaps, to show that work which should give everything back does.
#pragma once

#include <windows.h>

#include <iterator>
#include <span>

// The blocks in use on every heap of the process.
inline int HeapBlocks()
{
    HANDLE heaps[32];
    int blocks = 0;
    for (const HANDLE heap : std::span{heaps, GetProcessHeaps(std::size(heaps), heaps)}) {
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);)
            blocks += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0;
        HeapUnlock(heap);
    }
    return blocks;
}
