// The heaps that the library, the C run-time and the system's modules allocate from, held against threads that are
// stopped or killed.
//
// A thread that changes a heap holds that heap's lock, which only the thread itself lets go. One stopped there, or
// killed there as the process ends, keeps the lock held: every other thread that allocates or frees on that heap then
// waits for it, until the thread runs again or for ever. So whoever stops or ends threads wherever they are takes the
// heaps first: the threads are then outside them, or waiting to get in, and never holding them.
#pragma once

#include <windows.h>

// Holds the C run-time's heap (the one that malloc and operator new use) and then the process's heap (the one that the
// system's modules allocate from under Wine), for as long as the object lives. Taking them waits only for a thread
// inside one, which changes the heap and waits for nothing else: a SUSPEND stops a thread only while it holds the heaps
// itself, so no thread that the program suspends is stopped inside one. The holder may allocate on them itself (their
// locks are recursive). Other heaps, such as a module's private one, are not held.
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
// (the static objects' destructors, the C run-time's own end) free and allocate there as ever. The system that the
// library is tested on takes the loader's lock and then the process block's lock in ExitProcess before it kills; a
// thread holding either may be about to allocate, so both are taken here first, in that order, and the heaps after
// them. That order is the one seen there, not one that every system keeps: one whose ExitProcess first waits for other
// threads' loading of modules would find the ending thread holding what they need.
// Before it takes the first of those locks it marks its thread as one that ends the process. Every thread that comes
// to it goes on to the loader's lock: the first to have it ends the process, and the others are killed waiting there;
// one that already holds the lock (a thread ending in the library's entry point, whose program code halts) takes it
// again and ends the process itself.
[[noreturn]] void EndProcess(UINT exitCode);

// Whether the calling thread holds the loader's lock: inside the entry point of the library or of any module, as a
// thread begins or ends, say, where the program's code runs. Such a thread may not wait for another that ends the
// process, which takes that lock in EndProcess.
bool HoldsTheLoadersLock();

// Whether the thread has come into EndProcess to end the process. Past the mark it may hold the loader's lock and the
// process block's lock, and may be waiting for a heap: a stop of it, once the thread stands still, lets it run on, or
// the process would not end, and every other thread would wait at its next load of a module or allocation. A thread
// stopped before the mark holds none of those locks yet.
bool EndsTheProcess(DWORD threadId);
