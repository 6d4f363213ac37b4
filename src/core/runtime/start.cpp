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

    THREAD* thread = RtlModalFlag() ? nullptr : CreateLanguageThread(*creator, procedure, stackSize);
    if (StrStack* ours = parameterCount > 0 ? ThreadStringStack() : nullptr) {
        if (thread)
            ours->MoveTo(ServiceOf<StrStack>(*thread), parameterCount);
        else
            while (parameterCount-- > 0)
                ours->Drop();
    }
    return thread ? thread->Number() : 0;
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
