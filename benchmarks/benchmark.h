// Timing the library against a plain baseline. Only the ratio means much on a shared or emulated machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

// Stops the compiler from dropping the work that produced a value.
template <typename T>
void Keep(const T& value)
{
    asm volatile("" : : "r"(&value) : "memory");
}

// The shortest of several runs, in seconds.
template <typename Work>
double Seconds(Work&& work, int runs = 5)
{
    double best = std::numeric_limits<double>::max();
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

inline void PrintRatio(const char* what, double library, double baseline, double goal)
{
    const double ratio = library / baseline;
    std::printf("%-64s %7.2f  (goal %.2f)%s\n", what, ratio, goal, ratio > goal ? "  MISSED" : "");
    std::fflush(stdout);
}

// In place of a ratio, when the work timed gave a wrong answer.
inline void PrintWrong(const char* what)
{
    std::printf("%-64s WRONG RESULT\n", what);
    std::fflush(stdout);
}

// Times both and prints library / baseline beside the highest ratio aimed at. The two take turns, so that a busy
// moment of a shared machine spoils one run of each rather than every run of one side.
template <typename Library, typename Baseline>
void Compare(const char* what, double goal, Library&& library, Baseline&& baseline, int runs = 5)
{
    double libraryTime = std::numeric_limits<double>::max(), baselineTime = libraryTime;
    for (int run = 0; run < runs; ++run) {
        libraryTime = std::min(libraryTime, Seconds(library, 1));
        baselineTime = std::min(baselineTime, Seconds(baseline, 1));
    }
    PrintRatio(what, libraryTime, baselineTime, goal);
}
