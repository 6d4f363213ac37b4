// What the parts of a LIST ask of the window it shows in. The list makes its window after its parts, and a drop-down
// list makes it anew each time it opens, so the parts ask for it when they need it.
#pragma once

#include <windows.h>

class reportscreen;

class ListSurface {
public:
    // Null while the list has no window, as in a report.
    virtual HWND Window() const = 0;
    // Whether the window is drawn with visual styles.
    virtual bool Themed() const = 0;
    // The window or report the list belongs to: its units measure the FORMAT and its field numbers name the controls.
    virtual const reportscreen* OwnerWindow() const = 0;

protected:
    ~ListSurface() = default;
};
