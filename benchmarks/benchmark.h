// Timing the library against a plain baseline. Only the ratio means much on a shared or emulated machine.
#pragma once

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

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

// Whether every line so far timed work that gave the right answer.
inline bool& AllRight()
{
    static bool right = true;
    return right;
}

// A program of which a line timed wrong work ends with a failure, however its main returns: a figure for wrong work
// flatters whatever did it.
inline const struct FailOnWrongWork {
    ~FailOnWrongWork()
    {
        if (!AllRight()) {
            std::fflush(stdout);
            std::_Exit(EXIT_FAILURE);
        }
    }
} failOnWrongWork;

// In place of a ratio, when the work timed gave a wrong answer. The run fails.
inline void PrintWrong(const char* what)
{
    std::printf("%-64s WRONG RESULT\n", what);
    std::fflush(stdout);
    AllRight() = false;
}

// For what a line checks after its timing: prints WRONG RESULT for it, and fails the run, when it is not right. Where
// the window descriptions' names are in use, it is ::Check.
inline bool Check(bool right, const char* what)
{
    if (!right)
        PrintWrong(what);
    return right;
}

// The best times of both. The two take turns, so that a busy moment of a shared machine spoils one run of each rather
// than every run of one side.
template <typename Library, typename Baseline>
std::pair<double, double> TakingTurns(Library&& library, Baseline&& baseline, int runs)
{
    double libraryTime = std::numeric_limits<double>::max(), baselineTime = libraryTime;
    for (int run = 0; run < runs; ++run) {
        libraryTime = std::min(libraryTime, Seconds(library, 1));
        baselineTime = std::min(baselineTime, Seconds(baseline, 1));
    }
    return {libraryTime, baselineTime};
}

// Times both and prints library / baseline beside the highest ratio aimed at.
template <typename Library, typename Baseline>
void Compare(const char* what, double goal, Library&& library, Baseline&& baseline, int runs = 5)
{
    const auto [libraryTime, baselineTime] = TakingTurns(library, baseline, runs);
    PrintRatio(what, libraryTime, baselineTime, goal);
}

// The same, for work that leaves what it produced where `right` can check both sides of it after the timing: the
// ratio when both were right, WRONG RESULT otherwise.
template <typename Library, typename Baseline, std::predicate Right>
void Compare(const char* what, double goal, Library&& library, Baseline&& baseline, Right&& right, int runs = 5)
{
    const auto [libraryTime, baselineTime] = TakingTurns(library, baseline, runs);
    if (Check(right(), what))
        PrintRatio(what, libraryTime, baselineTime, goal);
}
