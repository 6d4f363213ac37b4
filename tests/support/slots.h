// Calling an interface as C or compiled code does: knowing nothing but its table of procedures.
#pragma once

template <typename Result = int, typename... Arguments>
Result CallSlot(const void* object, int slot, Arguments... arguments)
{
    using Procedure = Result (*)(const void*, Arguments...);
    return (*static_cast<Procedure* const*>(object))[slot](object, arguments...);
}
