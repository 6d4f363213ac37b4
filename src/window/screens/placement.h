// From a window's attributes and AT values to Windows styles and rectangles, and back.
#pragma once

#include "window/support/rectangles.h"

#include <morvane/reportscreen.h>

#include <span>

class ThreadLockLetGo;

// A position and size in which each value may be NotGiven.
struct WindowPlace {
    int x = NotGiven;
    int y = NotGiven;
    int width = NotGiven;
    int height = NotGiven;
};

enum class Measure { Units, Pixels };

inline DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

// The frame, caption boxes and state that the attributes ask for. It notes that state as the program's own doing.
DWORD WindowStyleFromFlags(screen* window);
void ApplyWindowStyle(screen* window);
void SetStyleAndFrame(screen* window, DWORD oldStyle, DWORD newStyle);
void RedrawFrame(screen* window, bool keepCaption);

// The outer window's pixels for a position and a client size. Values that are left out come from the existing window,
// else from CENTER or the cascade, or stay unset for Windows to choose.
WindowPlace WindowRectFromAt(screen* window, WindowPlace at, Measure measure, DWORD style);
// Fills what is left out so that the window is centred on its owner, the frame or the monitor. All in outer pixels.
WindowPlace DefaultPlacement(screen* window, WindowPlace place);
// The client size in units for an outer size in pixels; unset values stay unset.
SIZE ClientSizeToUnits(const screen* window, SIZE outer, DWORD style);
// What a snap compares. The table holds client sizes: for the outer window, as a drag or a move proposes it, each entry
// first gets the frame of the window's current style; a docked window's content is sized as a client already.
enum class SnapOf { OuterWindow, Client };
// The window's snap size nearest to a proposed size, of which the dragged edge (a WMSZ_ value, 0 for none) tells what
// counts; the proposed size itself when no entry fits.
SIZE SnapSize(const screen* window, SIZE proposed, int edge, SnapOf measured);
// The same for a client size, from a copy of a window's table (of a docked window, on the thread of its site).
SIZE SnapClientSize(std::span<const SIZE> sizes, SIZE proposed);

// Between units and pixels by a copy of a window's scale, for a thread that may not read the window's own.
int ScaleXBy(const UnitScale& scale, int units);
int ScaleYBy(const UnitScale& scale, int units);
int UnscaleXBy(const UnitScale& scale, int pixels);
int UnscaleYBy(const UnitScale& scale, int pixels);

// The outer window's rectangle, or for an iconized window the one it will be restored to. An MDI child's is given in
// the MDI client, any other on the screen.
RECT OuterRect(const screen* window);

// Where the client window belongs inside the outer one. False while the window is closing.
bool IntendedRect(screen* window, RECT& rect);
// Where it is, in the same terms.
RECT ClientWindowRect(const screen* window);
// How a rectangle in those terms differs from where the client window is.
namespace RectChange {
enum : unsigned { Left = 1, Top = 2, Width = 4, Height = 8, Position = Left | Top, Size = Width | Height };
}
unsigned RectChanges(const screen* window, const RECT& rect);
// For the client window's WM_WINDOWPOSCHANGING: keeps it where it belongs, or where it is while the room of the docked
// windows cannot be told.
void EnforceIntendedRect(screen* window, WINDOWPOS& position);
void ShowClientWindow(screen* window, bool show);

void MinimizeWindow(screen* window);
void MaximizeWindow(screen* window);
void RestoreFromIconized(screen* window);
void RestoreFromMaximized(screen* window);

// A child window whose parent is another thread's: a hide, move or size of it has the system erase what it uncovers
// in the parent at once, by a send to the parent's thread that waits for the answer, unless SWP_DEFERERASE leaves
// that to the parent's paint.
bool ChildOfAnotherThreadsWindow(HWND window);
// The options of a move, size or new frame of the window, with SWP_DEFERERASE added where it is an MDI window of
// another thread than its client's: its thread never waits for the frame's to erase what the window uncovers.
UINT ParentErasedAsItPaints(const screen* window, UINT flags);
// Asks `letOthersIn` to let the program's thread lock go where the window is an MDI window of another thread than its
// client's, for a change of its state whose system processing sends to the frame's thread and waits for the answer,
// as an iconize does when it hands the focus to the client, and a restore from iconized too. The frame's thread may
// be waiting for that lock in the program's hook, where it answers nothing.
void LetGoForTheFramesAnswer(const screen* window, ThreadLockLetGo& letOthersIn);
// SetWindowPos, except that under SYSTEM{PROP:Hide} it neither shows nor activates.
void WindowSetPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags);
// Changes the options of a move so that it neither shows nor activates.
void KeepHidden(UINT& options);
void HideMenuIfInvisible(screen* window);

// Tells a child window that GRAY changed.
BOOL CALLBACK GrayChildCallback(HWND child, LPARAM on);
// Tells every window below the window whether it has GRAY now, and redraws it. Below the frame are other threads'
// windows, whose list may have to wait until no other thread destroys a window: the window's own thread then tells
// them once none does (QUERY_GRAYCHILDREN).
void GrayChildren(screen* window);
