// Threads that the language starts, for tests: whether one is still there, and one that runs a procedure.
#pragma once

#include "support/test_thread.h"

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
