// Threads that the language starts, for tests: whether one is still there, one that runs a procedure, and one that
// stops the calling thread with an exit jump.
#pragma once

#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/modules.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

// The run-time answers an address for a variable of any thread that is there, and null for a number no thread has.
inline bool Exists(int threadNumber)
{
    static int anything;
    return Mor$INSTANCE(&anything, threadNumber) != nullptr;
}

// A thread of the language that runs the procedure, started at once. The destructor waits for it to end, answering
// what it sends meanwhile.
class Started {
public:
    explicit Started(std::function<void()> procedure) : work{std::move(procedure)}
    {
        starting = this;
        number = Mor$START(Run, 0);
        Mor$RESUME(number);
    }
    ~Started()
    {
        EXPECT_TRUE(Eventually([this] {
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
            return ended.load();
        }));
    }
    Started(const Started&) = delete;

    int number;
    std::atomic<bool> ended = false;

private:
    static void Run()
    {
        Started& self = *starting;
        self.work();
        self.ended = true;
    }

    static inline Started* starting = nullptr;
    std::function<void()> work;
};

// Runs `round` on the calling thread over and over, with the number of the round, until a thread of the language that
// this starts stops it with an exit jump of `exitCode`, made once the first round is over: the jump stops the calling
// thread wherever it is, most likely inside the work that the rounds repeat, and has it run the exit procedures.
[[noreturn]] inline void RepeatUntilAnExitJumpStopsIt(int exitCode, const std::function<void(int round)>& round)
{
    static std::atomic<bool> repeating;
    static std::atomic<int> code;
    repeating = false;
    code = exitCode;
    Mor$RESUME(Mor$START(
        [] {
            while (!repeating)
                Sleep(0);
            RTLExitJump(code);
        },
        0));
    for (int number = 0;; ++number) {
        round(number);
        repeating = true;
    }
}
