// The printer's side of a report: the reference DC that its bands are measured on and printed through, and the pages
// that a print job puts on it.
#pragma once

#include "foundation/support/owned.h"
#include "reports/output/page_output.h"

#include <commdlg.h>

class PrinterPages final : public PageOutput {
public:
    PrinterPages() = default;
    PrinterPages(const PrinterPages&) = delete;
    PrinterPages& operator=(const PrinterPages&) = delete;
    ~PrinterPages() { Release(); }

    // Makes the DC for the settings, or for none: an information context, or for printing the printer's own DC, which
    // is reset when it is one already. Without a printer it is a memory DC of the window's screen. Answers whether the
    // device prints characters only.
    bool Prepare(const PRINTDLGA* settings, bool forPrinting, HWND window, bool rightToLeft);
    void Release();

    HDC DC() const { return dc.get(); }
    // Whether the DC is the memory DC that stands in for a printer.
    bool IsStandIn() const { return static_cast<bool>(placeholder); }
    POINT PhysicalOffset() const { return physicalOffset; }
    // The device's printable extent, or without a printer the paper's (in tenths of a millimetre) at its resolution.
    SIZE PrintableExtent(SIZE paper) const;

    // The print job on the DC. A step of it that fails (a result of 0 or less) sets ERRORCODE to 300 plus the system's
    // error, or 331 "General Failure" when the system gives none, so that a job that printed nothing, or less than it
    // was given, never reads as printed; the first failure of a job is the one reported. The stand-in DC loses its
    // pages by design, and reports nothing. Answers whether the job started.
    bool StartJob(const DOCINFOA& job);
    void EndJob();

    HDC OpenPage(const PagePlan& page) override;
    void ClosePage(const PagePlan& page) override;
    // A page is never left out of a job; one that a fault cut short ends where it stands.
    void DropPage() override;

private:
    template <typename Step>
    bool JobStep(const Step& step)
    {
        SetLastError(ERROR_SUCCESS);
        if (step() > 0)
            return true;
        NoteFailure();
        return false;
    }
    void NoteFailure();

    Owned<HDC> dc;
    // The bitmap that the stand-in memory DC holds.
    Owned<HBITMAP> placeholder;
    POINT physicalOffset{};
    bool jobFailed = false;
};
