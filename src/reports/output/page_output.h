// Where the pages of a report go. For each page that the composer plans, the report (report/page_drawing.cpp) opens
// the page on an output, plays its bands onto the page's DC (band_playback.h) and closes it: the preview's pages
// (preview_pages.h) and the printer (printer_pages.h) are the two outputs.
#pragma once

#include "foundation/support/scopes.h"
#include "reports/engine/page_plan.h"

#include <windows.h>

// The device that the pages are made for, as the report has it when asked.
struct PageDevice {
    HDC dc = nullptr;
    // The printable extent in the device's pixels, and where it stands on the paper.
    SIZE printable{};
    POINT offset{};
    bool rightToLeft = false;
};

// Asked at each use, since the program can change the report's printer between two pages, or while naming one.
class PageDeviceSource {
public:
    virtual PageDevice Device() const = 0;

protected:
    ~PageDeviceSource() = default;
};

class PageOutput {
public:
    // Opens the plan's page; answers the DC to draw it on.
    virtual HDC OpenPage(const PagePlan& page) = 0;
    // The page is drawn and goes to its place.
    virtual void ClosePage(const PagePlan& page) = 0;
    // The page goes nowhere: it lies outside the pages asked for, or a fault left it half drawn.
    virtual void DropPage() = 0;

protected:
    ~PageOutput() = default;
};

// A page open on an output for as long as it lives, dropped unless it was closed. Held in Unwound<>, it is dropped too
// when a fault raised by a control or the program unwinds the drawing.
class OpenPage : Pinned {
public:
    OpenPage(PageOutput& output, const PagePlan& page) : output{output}, page{page}, pageDC{output.OpenPage(page)} {}
    ~OpenPage()
    {
        if (open)
            output.DropPage();
    }

    HDC dc() const { return pageDC; }
    void Close()
    {
        open = false;
        output.ClosePage(page);
    }
    void Drop()
    {
        open = false;
        output.DropPage();
    }

private:
    PageOutput& output;
    const PagePlan& page;
    HDC pageDC;
    bool open = true;
};
