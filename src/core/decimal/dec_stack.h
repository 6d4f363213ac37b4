// The per-thread stack on which decimal arithmetic runs.
#pragma once

#include "core/decimal/dec_entry.h"
#include "foundation/threads/thread_record.h"

// An operation that fails raises the long exception; when a handler resumes, it answers null.
class DecStack : public ThreadService {
public:
    static constexpr auto recordField = &THREAD::decimalStack;
    static constexpr unsigned Capacity = 10;

    // What the long exception carries.
    enum class Failure {
        Full = 0x180000,
        Empty = 0x300000,
        BadPosition = 0x600000,
        NoMemory = 0x3000000,
        NoThreadRecord = 0x6000000,
    };

    // Gives the calling thread its stack.
    static DecStack* Create();

    // The new top entry, set to zero.
    DecEntry* Push()
    {
        DecEntry* const entry = PushUnset();
        if (entry)
            entry->Init();
        return entry;
    }

    // The new top entry with no value: the caller loads one into it at once.
    DecEntry* PushUnset() { return depth == Capacity ? Raise(Failure::Full) : &entries[depth++]; }

    // The old top entry, which stays readable until the next push.
    DecEntry* Pop() { return depth == 0 ? Raise(Failure::Empty) : &entries[--depth]; }

    // Position 0 is the top.
    DecEntry* Peek(unsigned position)
    {
        return position >= depth ? Raise(Failure::BadPosition) : &entries[depth - 1 - position];
    }

    // Brings the entry at the position to the top.
    void Rotate(unsigned position);

    unsigned Depth() const { return depth; }
    void Clear() { depth = 0; }

private:
    [[gnu::cold]] static std::nullptr_t Raise(Failure failure);

    unsigned depth = 0;
    DecEntry entries[Capacity];
};

// The calling thread's stack, made on first use.
inline DecStack* ThreadDecStack()
{
    DecStack* const stack = FindService<DecStack>();
    return stack ? stack : DecStack::Create();
}

// Push, pop and look at the top of the calling thread's stack; null after a resumed failure.
inline DecEntry* PushDecEntry()
{
    DecStack* const stack = ThreadDecStack();
    return stack ? stack->Push() : nullptr;
}

inline DecEntry* PushUnsetDecEntry()
{
    DecStack* const stack = ThreadDecStack();
    return stack ? stack->PushUnset() : nullptr;
}

inline DecEntry* PopDecEntry()
{
    DecStack* const stack = ThreadDecStack();
    return stack ? stack->Pop() : nullptr;
}

inline DecEntry* TopDecEntry()
{
    DecStack* const stack = ThreadDecStack();
    return stack ? stack->Peek(0) : nullptr;
}
