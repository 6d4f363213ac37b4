// Where in the system's own code a thread stands.
#pragma once

#include <windows.h>

// Whether a thread whose next instruction is at `address` may be left stopped there as far as the system's base module
// (the one that holds the heaps, the critical sections and the waits on an address) is concerned: true outside that
// module's image, and inside it at a system call's entry routine, where a thread that waits in the system stands; false
// anywhere else inside it. There the thread may hold one of the module's short spin locks, such as the one over the
// list of threads that wait on an address, which any thread that wakes a waiter of that list then spins for, for as
// long as the thread stays stopped. Answers true when the module's image could not be read as the library started.
bool IsSafeToLeaveStoppedAt(DWORD address);

// Whether the address lies in the code of the system's modules that start a thread and call its function (the base
// module, and the one that holds the thread's start routine), where the handlers of the exception frames that the
// system puts at a thread's start lie. False for any address when they could not be read as the library started.
bool IsInThreadStartCode(const void* address);

// Whether the stack between two of the thread's own exception frames, from `inner` up to `outer`, holds the return
// address of a call made from code outside those modules: a frame of the system's that lies below it was put there
// for a call that such code made (a message sent to the thread and handed to a window procedure), not as the thread
// started. A return address is a word that points just past a call instruction in a module's code.
bool HoldsACallFromOtherCode(const void* inner, const void* outer);
