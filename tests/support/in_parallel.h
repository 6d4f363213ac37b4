// Running the same work on several threads at once.
#pragma once

#include <thread>
#include <vector>

inline constexpr int kParallelThreads = 8;

// Calls work(0) to work(kParallelThreads - 1) side by side and waits for them.
template <typename Work>
void InParallel(Work work)
{
    std::vector<std::jthread> threads;
    for (int index = 0; index < kParallelThreads; ++index)
        threads.emplace_back(work, index);
}
