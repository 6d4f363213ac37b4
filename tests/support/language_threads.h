// Whether a thread that the language started is still there.
#pragma once

#include <morvane/modules.h>

// The run-time answers an address for a variable of any thread that is there, and null for a number no thread has.
inline bool Exists(int threadNumber)
{
    static int anything;
    return Mor$INSTANCE(&anything, threadNumber) != nullptr;
}
