// START: a new thread, with the procedure's parameters on its own value stack.
#include "core/stack/str_stack.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_life.h"

namespace {

int Start(Procedure procedure, int stackSize, int parameterCount)
{
    THREAD* creator = ThreadSlot::Get();
    if (!creator || systemSettings.singleThreaded) {
        procedure();
        return 0;
    }

    // The parameters go to the new thread before it may be started, which may happen on another thread.
    // A thread refused once they have moved takes them along as it goes.
    StrStack* const ours = parameterCount > 0 ? ThreadStringStack() : nullptr;
    bool moved = false;
    const int number = RtlModalFlag() ? 0 : CreateLanguageThread(*creator, procedure, stackSize, [&](THREAD& thread) {
        if (ours)
            ours->MoveTo(ServiceOf<StrStack>(thread), parameterCount);
        moved = true;
    });
    if (!number && ours && !moved) {
        while (parameterCount-- > 0)
            ours->Drop();
    }
    return number;
}

} // namespace

int Mor$START(Procedure procedure, int stackSize)
{
    return Start(procedure, stackSize, 0);
}

int Mor$START1(Procedure procedure, int stackSize)
{
    return Start(procedure, stackSize, 1);
}

int Mor$START2(Procedure procedure, int stackSize)
{
    return Start(procedure, stackSize, 2);
}

int Mor$START3(Procedure procedure, int stackSize)
{
    return Start(procedure, stackSize, 3);
}
