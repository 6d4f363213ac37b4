// The value stack of a thread: its creation, and the operations that move whole entries.
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"
#include "foundation/errors/error_state.h"
#include "foundation/process/library_init.h"

#include <morvane/exceptions.h>

#include <new>

namespace {

const LibraryInit init{{.priority = InitPriority::System, .processInit = [] { pushFatalErrorText = Mor$PushCString; }}};

} // namespace

StrStack* ThreadValueStackEnsure(THREAD* thread)
{
    if (!thread) {
        RaiseLong(ValueStackFailure::NoThread);
        return nullptr;
    }
    if (StrStack* const stack = FindService<StrStack>(thread))
        return stack;

    const DWORD lastError = GetLastError();
    auto* const stack = new (std::nothrow) StrStack;
    thread->valueStack = stack;
    if (!stack)
        RaiseLong(ValueStackFailure::NoMemory);
    SetLastError(lastError);
    return stack;
}

StrStackEntry* StrStack::Fail(int failure)
{
    RaiseLong(failure);
    return nullptr;
}

void StrStack::Drop()
{
    if (StrStackEntry* const entry = Pop())
        ReleaseEntry(*entry);
}

void StrStack::Clear()
{
    while (depth)
        Drop();
}

void StrStack::Rotate(unsigned position)
{
    StrStackEntry* slot = Peek(position);
    if (!slot)
        return;
    StrStackEntry lifted;
    MoveEntry(lifted, *slot);
    for (; position; --position, ++slot)
        MoveEntry(slot[0], slot[1]);
    MoveEntry(*slot, lifted);
}

void StrStack::MoveTo(StrStack& target, int count)
{
    const unsigned moved = count == AllEntries ? depth : count;
    for (unsigned position = moved; position-- > 0;) {
        StrStackEntry* const destination = target.Push();
        StrStackEntry* const source = Peek(position);
        if (destination && source) {
            MoveEntry(*destination, *source);
            Empty(*source);
            OwnText(*destination);
        }
    }
    for (unsigned left = std::min(moved, depth); left; --left)
        Drop();
}

MOR_API void Mor$StackErrstr()
{
    ErrorSpan error;
    Mor$ErrorString(&error);
    PushText(Clipped({error.text, error.length}));
}
