// What the opens take from the closes.
#pragma once

class reportscreen;
class screen;

// Carries out, before an OPEN on the thread, the CLOSEs that the thread put off and may carry out there.
void CarryOutPutOffCloses(screen* opened);

// The thread's use of a pinned object once it has let one pin go, `left` the pins that the object keeps (see
// WindowPin::Unpin).
void EndPinnedUse(reportscreen* window, int left);
