// Counting what the process holds on its heaps, to show that work which should give everything back does.
#pragma once

// The blocks in use on every heap of the process, counted once no other thread of the process is starting or
// ending. A thread allocates for itself while it starts and frees while it ends, whenever the system gets round
// to running it (the test framework's watcher of a thread is one), so a count taken meanwhile would hold that
// thread's blocks beside those of the work measured. Threads that have started are taken to be idle: a test
// waits for the threads it starts.
int HeapBlocks();
