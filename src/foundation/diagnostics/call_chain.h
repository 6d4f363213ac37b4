// The calling thread's call chain, written where a stop of the process can still write it.
#pragma once

// Writes a line "  at MODULE 0xADDRESS" for each frame of the caller's chain, from its caller outwards, to the error
// output and to the diagnostic log: the form that scripts/locate turns into functions and source lines. Allocates
// nothing on the heap, so that a thread that stops the process holding a lock of the heap still writes it.
void WriteCallChain();
