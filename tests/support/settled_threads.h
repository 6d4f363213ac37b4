// Knowing when no other thread of the process is halfway through its start or its end.
#pragma once

#include "support/test_thread.h"

#include <windows.h>

// Waits until every other thread of the process has passed its start, as the loader reports it to the program, and
// has not begun to end; false once a bound against a hang has passed. It looks every millisecond, since no event
// tells of a thread that has gone. A thread allocates for itself while it starts and frees while it ends, whenever
// the system gets round to running it (the test framework's watcher of a thread is one), and a process that ends
// while Wine is still setting up one of its threads can be killed by a fault in that thread, whatever its tests found.
// A shorter limit only checks that they do not settle.
bool WaitUntilThreadsSettle(DWORD limit = hangBound);

// For a test that kills a thread (TerminateThread) once it has started: the loader tells nobody of its end, so the
// count of running threads is lowered here instead.
void ThreadKilled();
