// The heaps that the library, the C run-time and the system's modules allocate from, held against threads that are
// stopped or killed.
//
// A thread that changes a heap holds that heap's lock, which only the thread itself lets go. One stopped there, or
// killed there as the process ends, keeps the lock held: every other thread that allocates or frees on that heap then
// waits for it, until the thread runs again or for ever. So whoever stops or ends threads wherever they are takes the
// heaps first: the threads are then outside them, or waiting to get in, and never holding them.
#pragma once

#include <windows.h>

// Holds the C run-time's heap (the one that malloc, operator new and the system's modules under Wine use) and then the
// process's heap, for as long as the object lives. Taking them waits only for a thread inside one, which changes the
// heap and waits for nothing else; the holder may allocate on them itself (their locks are recursive).
class HeapsHeld {
public:
    HeapsHeld();
    ~HeapsHeld();
    HeapsHeld(const HeapsHeld&) = delete;
    HeapsHeld& operator=(const HeapsHeld&) = delete;

private:
    const HANDLE runTimeHeap;
};

// Ends the process as ExitProcess does, which kills its other threads wherever they are and then lets its modules go on
// the calling thread, but first takes, and keeps, the heaps: no thread is killed holding one, and the modules' ends
// (the static objects' destructors, the C run-time's own end) free and allocate there as ever. ExitProcess takes the
// loader's lock and then the process block's lock before it kills; a thread holding either may be about to allocate,
// so both are taken here first, in that order, and the heaps after them.
[[noreturn]] void EndProcess(UINT exitCode);
