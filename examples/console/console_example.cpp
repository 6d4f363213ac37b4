// What the compiler makes of a small console program: it registers its module, starts threads with text parameters,
// and gives each thread its own THREAD variables and error state.
#include "support/compiled_module.h"
#include "support/values.h"

#include <morvane/close_down.h>
#include <morvane/errors.h>
#include <morvane/strings.h>
#include <morvane/sync.h>
#include <morvane/threads.h>

#include <cstdio>
#include <mutex>

namespace {

struct ThreadVariables {
    int greetings = 0;
};

ModuleWithThreadData<ThreadVariables> program{{
    {.priority = 10,
     .processInit = [] { std::puts("module started"); },
     .processTerm = [] { std::puts("module ended"); }},
}};

ISyncObject* console;

// Greet PROCEDURE(STRING greeting, STRING name)
void Greet()
{
    const std::string name = Pop();
    Push(", ");
    Mor$StackConcat();
    Push(name);
    Mor$StackConcat();
    ++program.Own().greetings;

    const std::lock_guard locked{*console};
    std::printf("thread %d: %s (its greetings: %d, its ERRORCODE: %d)\n", Mor$THREAD(), Pop().c_str(),
                program.Own().greetings, Mor$ERRORCODE());
}

void Main()
{
    SetError(Error::RecordNotFound);
    for (const char* name : {"accounts", "stock", "payroll"}) {
        Push("Hello", name);
        Mor$RESUME(Mor$START2(Greet, 0));
        Push("Started", name);
        Greet();
    }
    THREAD$SetShutdown(CurrentThreadRecord(), [] { std::puts("all threads have ended"); });
}

} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    console = NewCriticalSection();
    if (!program.RegisterAsProgram())
        return 1;
    RTLExit(__sysstart(Main));
}
