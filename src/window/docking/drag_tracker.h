// One bar's drag: the modal loop while the button is held, the outline that follows the cursor, and the decision
// whether the bar docks or floats where it is dropped.
#pragma once

#include "foundation/support/owned.h"

#include <windows.h>

#include <atomic>
#include <vector>

class BarFrame;
class ControlBar;
class DockBar;

// A dock bar of the site as the drag found it when it began.
struct DockBarPlace {
    HWND hwnd;
    DWORD style;
};

class DragTracker {
public:
    explicit DragTracker(ControlBar& bar);
    DragTracker(const DragTracker&) = delete;
    virtual ~DragTracker() = default;

    // Returns when the drag is over.
    virtual void StartDrag(HWND window, POINT screenPoint);

    // The window of the drag in progress anywhere in the process, or null.
    static HWND DragInProgress();
    // On the thread of the dock site, as the drag begins: what the drag may read of the site and the bar.
    void TakeDockBars(const BarFrame& site);
    // Docks or floats the bar where its drag ended. Runs on the thread of the dock site.
    void Drop(BarFrame& site);

    POINT lastPoint{};
    RECT lastRect{};
    SIZE lastSize{};
    bool lastDithered = false;
    RECT horizontalRect{};
    RECT verticalRect{};
    RECT floatingRect{};
    ControlBar& bar;
    // The dock site's window. The site, its list and its dock bars belong to its thread, which grows, frees and
    // replaces them while the drag runs on the bar's: the drag reads only its copy of the dock bars, and a dock bar
    // that has gone since is a window whose rectangle cannot be had.
    std::atomic<HWND> site = nullptr;
    // The thread that runs the drag, the bar's, from its start (which sends it to the site's thread). A drop on a
    // frame of this same thread comes as a direct call.
    DWORD thread = 0;
    std::vector<DockBarPlace> dockBars;
    DWORD allowed = 0;
    DWORD dockSide = 0;
    DWORD startAlignment = 0;
    bool forceFloat = false;
    // The screen's DC, which the desktop lends for the drag: it is given back, never deleted, wherever the drag ends.
    Owned<HDC, ReleaseToWindow> screenDC;

private:
    HWND dragging = nullptr;    // while this tracker's drag is the one in progress
    HWND focusHolder = nullptr; // the window that the drag gave the focus to, until it gives it back
    HWND focusBack = nullptr;   // where the focus was before

    // True after a drop, false after a cancel.
    bool Track(HWND window);
    void Move(POINT point);
    void OnKey(WPARAM key, bool down);
    // True for a cancel that a frame passed on and that only says it lost the focus to the window being dragged.
    bool IsPassedOnFocusLoss(const MSG& cancel, HWND window) const;
    DWORD CanDock() const;
    void DrawFocusRect(bool erase);
    void EndDrag();
    void EndDragDock();
    void SendDrop(HWND frame);
    void GiveFocusBack();
    DockBar* GetDockBar(const BarFrame& frame) const;
};

// The side bits of the dock bar, among the sides given, when its window meets the rectangle; 0 for a window that has
// gone.
DWORD DockBarSideMet(HWND dockBar, DWORD style, const RECT& rect, DWORD sides);

// Moves the rectangle so that its centre comes under the point, along each axis on which the point lies outside it.
void AdjustRectToPoint(RECT& rect, POINT point);
