#pragma once

#include "window/screens/destroy_turn.h"

#include <windows.h>

#include <optional>
#include <vector>

// The children of a window, their children and so on, in Windows' order; none for a null window. Nothing at all while
// another thread destroys a window and this one, answering a message of another thread, cannot wait for that (see
// DestroyTurn), unless the window is one of this thread's own that no window of another thread can come below (one
// with no dock site, and not the frame's): the caller then comes back to it once no thread destroys a window
// (PostWhenNoneDestroys), or does without.
std::optional<std::vector<HWND>> DescendantWindows(HWND parent);
// The parent's own children in Windows' order. The caller keeps the library's windows from going meanwhile (see
// DescendantWindows); a child that the program made itself can still be destroyed by its own thread as the children
// are walked, and stop the walk at it: the walk then goes on after the child before it. A child opened during the walk
// may be left out, as a walk made a moment earlier would leave it out, so openings never keep a walk going; every
// child that stays a child in its place throughout is listed once. Nothing, reported in the diagnostic log, where
// children go during the walk as fast as it steps: the caller then does as where the children cannot be listed (see
// DescendantWindows).
std::optional<std::vector<HWND>> ChildrenInOrder(HWND parent);
// The window's siblings on one side of it in the Z order, nearest first: `step` is GW_HWNDNEXT for those below it,
// GW_HWNDPREV for those above. Other threads' windows may be among them, so they are listed only while no other thread
// destroys a window, waiting for that as `wait` allows; nothing when the turn cannot be had so.
std::optional<std::vector<HWND>> SiblingsFrom(HWND window, UINT step, DestroyTurn::Wait wait);
