#include "heap_blocks.h"

#include "support/settled_threads.h"

#include <windows.h>

#include <iterator>
#include <span>

namespace {

// With its checks on (WINEDEBUG=warn+heap), the system's heap keeps a freed block back from reuse for a while, so as
// to catch a late write into it: it fills the block with this pattern and the walk goes on listing it as in use. Each
// heap keeps a queue of them, and a free on a heap whose queue is not yet full adds one such block to the walk, so a
// count taken with the checks on would hold blocks freed since. A block that the program still uses never holds the
// pattern throughout; an empty one tells nothing and is counted.
bool KeptBackAfterItsFree(const PROCESS_HEAP_ENTRY& entry)
{
    constexpr unsigned char freedFill[] = {0xEE, 0xFE};
    if (entry.cbData == 0)
        return false;
    const auto* const bytes = static_cast<const unsigned char*>(entry.lpData);
    for (DWORD at = 0; at < entry.cbData; ++at) {
        if (bytes[at] != freedFill[at % 2])
            return false;
    }
    return true;
}

} // namespace

int HeapBlocks()
{
    WaitUntilThreadsSettle();
    HANDLE heaps[32];
    int blocks = 0;
    for (const HANDLE heap : std::span{heaps, GetProcessHeaps(std::size(heaps), heaps)}) {
        HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; HeapWalk(heap, &entry);)
            blocks += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0 && !KeptBackAfterItsFree(entry);
        HeapUnlock(heap);
    }
    return blocks;
}
