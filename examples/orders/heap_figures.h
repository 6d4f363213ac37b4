// What the process holds on its heaps, as the soak counts it.
#pragma once

#include <cstddef>

struct HeapFigures {
    // Bytes in the busy blocks of every heap that hands its blocks out one by one.
    std::size_t walked = 0;
    // The same in heaps that hand small blocks out of groups of their own, kept for reuse (a low-fragmentation
    // heap): their walk shows each group as one busy block, in use or not, so it cannot tell what the program holds.
    std::size_t grouped = 0;
};

HeapFigures HeapInUse();
