// The per-thread stack on which decimal arithmetic runs.
#pragma once

#include "core/decimal/dec_entry.h"

// An operation that fails raises the long exception; when a handler resumes, it answers null.
class DecStack {
public:
    static constexpr unsigned Capacity = 10;

    // The new top entry, set to zero.
    DecEntry* Push();

    // The old top entry, which stays readable until the next push.
    DecEntry* Pop();

    // Position 0 is the top.
    DecEntry* Peek(unsigned position);

    // Brings the entry at the position to the top.
    void Rotate(unsigned position);

    unsigned Depth() const { return depth; }
    void Clear() { depth = 0; }

private:
    unsigned depth = 0;
    DecEntry entries[Capacity];
};

// The calling thread's stack, made on first use.
DecStack* ThreadDecStack();

// Push, pop and look at the top of the calling thread's stack; null after a resumed failure.
DecEntry* PushDecEntry();
DecEntry* PopDecEntry();
DecEntry* TopDecEntry();
