#include "heap_blocks.h"

#include "support/settled_threads.h"

#include <windows.h>

#include <iterator>
#include <span>

int HeapBlocks()
{
    WaitUntilThreadsSettle();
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
