// Moving many windows in one step, as SYSTEM{PROP:DeferMove} asks. Each thread has a batch of its own.
#pragma once

#include <morvane/api.h>

#include <windows.h>

class control;
struct THREAD;

// SetWindowPos, at once (1) or as part of the batch (0). Once the move is made, `moved` hears of it, unless it is null.
// While SYSTEM{PROP:Hide} is set, the window is hidden instead of shown.
MOR_API int THREAD$DeferWindowPos(THREAD* thread, control* moved, HWND window, HWND insertAfter, int x, int y,
                                  int width, int height, UINT flags);

// Applies the open batch.
MOR_API void THREAD$FlushDeferredMoves(THREAD* thread);

// 0 moves windows at once, n collects one batch of n moves, and -n does that again and again. The setter applies the
// open batch and answers the previous setting.
MOR_API int THREAD$SetDeferMove(THREAD* thread, int setting);
MOR_API int THREAD$GetDeferMove(THREAD* thread);
