/*
 * Makes a thread's decimal stack, reorders its entries and turns failures into a long exception
 * followed by null.
 */
#include "core/decimal/dec_stack.h"

#include <morvane/exceptions.h>

#include <algorithm>
#include <new>

std::nullptr_t DecStack::Raise(Failure failure)
{
    RaiseLong(static_cast<int>(failure));
    return nullptr;
}

DecStack* DecStack::Create()
{
    THREAD* const thread = ThreadSlot::Get();
    if (!thread)
        return Raise(Failure::NoThreadRecord);
    auto* const stack = new (std::nothrow) DecStack;
    thread->decimalStack = stack;
    return stack ? stack : Raise(Failure::NoMemory);
}

void DecStack::Rotate(unsigned position)
{
    // With a depth of 5, position 2 takes entries[2] to entries[4], and the two above it sink by
    // one.
    if (DecEntry* const entry = Peek(position))
        std::rotate(entry, entry + 1, entries + depth);
}
