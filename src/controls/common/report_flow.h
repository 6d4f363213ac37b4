// What a report offers to the controls whose printed text may run beyond their designed height.
#pragma once

#include <morvane/control.h>
#include <morvane/reportscreen.h>

// The report's class implements this beside reportscreen. All measures are pixels in the section being printed.
class ReportFlow {
public:
    // Null for a control of a window.
    static ReportFlow* Of(const control& printed) { return dynamic_cast<ReportFlow*>(printed.window); }

    // Whether the device takes a stream of characters and no graphics.
    virtual bool IsTextPrinter() const = 0;

    // How much of the section is used.
    virtual POINT SectionExtent() const = 0;
    virtual void SetSectionExtent(POINT extent) = 0;
    virtual void GrowSectionExtent(POINT reached) = 0;

    // A control that begins at `start` needs `growth` more than its designed bottom; what lies below moves down.
    virtual void AddGrowthPoint(int start, int designBottom, int growth) = 0;

    // A file that a printed picture was saved to; the report deletes it with its pages.
    virtual void AddTempImage(const char* name) = 0;

protected:
    ~ReportFlow() = default;
};

// A control of a band whose printout has a head and a tail of its own, such as the column headers of a LIST: the report
// draws the head where the band starts a page or follows another band, and the tail after the band's last piece.
class PrintsInParts {
public:
    // Answers the height that the control takes on a page with its head.
    virtual int PrintRows(HDC header, HDC trailer, HDC referenceDc) = 0;

protected:
    ~PrintsInParts() = default;
};
