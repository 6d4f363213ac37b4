// The soak's count of the heaps. A heap that hands small blocks out of groups keeps the groups once their blocks are
// free, for the next thread that allocates blocks of that size, so its walk shows megabytes in use after everything
// has been freed, and more as more threads have allocated, the same in a program without the library. Such a heap
// says so when asked; its figure is kept apart.
#include "heap_figures.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

// The heap's own answer: 2 for a heap that hands small blocks out of groups.
bool HandsOutGroups(HANDLE heap)
{
    ULONG kind = 0;
    return HeapQueryInformation(heap, HeapCompatibilityInformation, &kind, sizeof kind, nullptr) && kind == 2;
}

} // namespace

HeapFigures HeapInUse()
{
    std::vector<HANDLE> heaps(64);
    heaps.resize(std::min<std::size_t>(GetProcessHeaps(heaps.size(), heaps.data()), heaps.size()));
    HeapFigures figures;
    for (const HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        std::size_t& used = HandsOutGroups(heap) ? figures.grouped : figures.walked;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                used += entry.cbData;
        }
        HeapUnlock(heap);
    }
    return figures;
}
