// The printer's side of a report: the reference DC made from the report's printer settings, or a stand-in for it, and
// the pages of the print job.
#include "reports/output/printer_pages.h"

#include "foundation/support/scopes.h"
#include "images/fonts/font_device.h"
#include "reports/printers/printer_settings.h"

#include <morvane/errors.h>

#include <utility>

namespace {

constexpr int tenthsOfMillimetrePerInch = 254;

} // namespace

bool PrinterPages::Prepare(const PRINTDLGA* settings, bool forPrinting, HWND window, bool rightToLeft)
{
    if (settings) {
        if (!forPrinting) {
            FontDevice::ForgetDC(dc.get());
            dc.reset(CreateSettingsDC(*settings, true));
        } else if (!dc || placeholder) {
            Release();
            dc.reset(CreateSettingsDC(*settings, false));
        } else {
            const GlobalView<const DEVMODEA> mode{settings->hDevMode};
            FontDevice::ForgetDC(dc.get());
            ResetDCA(dc.get(), mode.get());
        }
    }
    bool charactersOnly = false;
    if (!dc) {
        const WindowDC screen{window};
        dc.reset(CreateCompatibleDC(screen.get()));
        placeholder.reset(CreateCompatibleBitmap(screen.get(), 1, 1));
        SelectObject(dc.get(), placeholder.get());
        physicalOffset = {};
    } else {
        physicalOffset = {GetDeviceCaps(dc.get(), PHYSICALOFFSETX), GetDeviceCaps(dc.get(), PHYSICALOFFSETY)};
        charactersOnly = GetDeviceCaps(dc.get(), TECHNOLOGY) == DT_CHARSTREAM;
    }
    if (rightToLeft)
        SetLayout(dc.get(), LAYOUT_RTL);
    return charactersOnly;
}

void PrinterPages::Release()
{
    // The DC goes first, while the bitmap is still selected into it.
    FontDevice::ForgetDC(dc.get());
    dc.reset();
    placeholder.reset();
}

SIZE PrinterPages::PrintableExtent(SIZE paper) const
{
    if (!dc)
        return {};
    if (!placeholder)
        return {GetDeviceCaps(dc.get(), HORZRES), GetDeviceCaps(dc.get(), VERTRES)};
    // A memory DC only knows the screen; the page is the paper at the device's pixels per inch.
    return {MulDiv(paper.cx, GetDeviceCaps(dc.get(), LOGPIXELSX), tenthsOfMillimetrePerInch),
            MulDiv(paper.cy, GetDeviceCaps(dc.get(), LOGPIXELSY), tenthsOfMillimetrePerInch)};
}

bool PrinterPages::StartJob(const DOCINFOA& job)
{
    jobFailed = false;
    return JobStep([&] { return StartDocA(dc.get(), &job); });
}

void PrinterPages::EndJob()
{
    JobStep([this] { return EndDoc(dc.get()); });
}

HDC PrinterPages::OpenPage(const PagePlan&)
{
    JobStep([this] { return ::StartPage(dc.get()); });
    return dc.get();
}

void PrinterPages::ClosePage(const PagePlan&)
{
    JobStep([this] { return ::EndPage(dc.get()); });
}

void PrinterPages::DropPage()
{
    JobStep([this] { return ::EndPage(dc.get()); });
}

void PrinterPages::NoteFailure()
{
    if (placeholder || std::exchange(jobFailed, true))
        return;
    if (GetLastError() == ERROR_SUCCESS)
        SetLastError(ERROR_GEN_FAILURE);
    Mor$seterror(0);
}
