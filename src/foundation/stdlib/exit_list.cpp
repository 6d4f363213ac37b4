/*
 * Keeps two bounded stacks of procedures under one lock: StdAtExit fills the first and
 * RunExitProcedures empties it, while atOleExit does both for the second.
 */
#include "foundation/stdlib/exit_list.h"

#include "foundation/sync/locked.h"

#include <morvane/close_down.h>
#include <morvane/standard_library.h>

namespace {

CriticalSection exitListSection;

template <std::size_t capacity>
class ExitList {
public:
    bool Add(Procedure procedure)
    {
        const Locked locked{exitListSection};
        if (count == capacity)
            return false;
        procedures[count++] = procedure;
        return true;
    }

    void Run()
    {
        // The lock is free while a procedure runs, so one that registers another has it run next.
        while (const Procedure procedure = TakeNewest())
            procedure();
    }

    void Clear()
    {
        const Locked locked{exitListSection};
        count = 0;
    }

private:
    Procedure TakeNewest()
    {
        const Locked locked{exitListSection};
        return count > 0 ? procedures[--count] : nullptr;
    }

    std::array<Procedure, capacity> procedures{};
    std::size_t count = 0;
};

constinit ExitList<33> exitProcedures;
constinit ExitList<10> oleExitProcedures;

} // namespace

int StdAtExit(Procedure procedure)
{
    // A null entry would end Run early, so it is refused with 1, as is a full list.
    return !procedure || !exitProcedures.Add(procedure);
}

void RunExitProcedures()
{
    exitProcedures.Run();
}

int atOleExit(Procedure procedure)
{
    // Null runs the list, and -1 empties it without running anything.
    if (!procedure)
        oleExitProcedures.Run();
    else if (reinterpret_cast<std::intptr_t>(procedure) == -1)
        oleExitProcedures.Clear();
    else if (!oleExitProcedures.Add(procedure))
        return 1;
    return 0;
}
