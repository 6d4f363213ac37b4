// Finding functions that not every Windows has.
#pragma once

#include <windows.h>

// Sets the pointer to the module's function of that name or ordinal, or to null. The module may be null.
template <class Function>
bool FindFunction(Function*& function, HMODULE module, const char* name)
{
    function =
        module ? reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
    return function != nullptr;
}
