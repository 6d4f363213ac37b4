// The properties of a REPORT: its job, orientation, preview, page numbers and its own printer settings.
#include "reports/report/report.h"

#include "reports/printers/printer_object.h"

#include <morvane/properties.h>
#include <morvane/ufo.h>

#include <cstdlib>

namespace {

// Sets and reads the report's properties, sending the numbers of the printer range to the printer
// settings and those it does not handle to reportscreen. What a change does depends on whether the
// output is already open: paper changes redo the layout only before that, and some settings are
// frozen afterwards. A frozen or refused printer setting still returns true, so the caller cannot
// tell it from an accepted one. The page area is kept in scaled units and converted when a
// position is set or read.
bool IsPrinterNumber(int prop)
{
    return prop >= PrintProp::DevMode && prop <= PrintProp::SupportCollate;
}

bool IsPaperNumber(int prop)
{
    return prop >= PrintProp::Paper && prop <= PrintProp::PaperWidth;
}

} // namespace

bool report::SetPrinterProperty(int prop, const char* value)
{
    switch (prop) {
    case PrintProp::Context: return true;
    case PrintProp::PrintToName:
        outputName = value ? value : "";
        // An empty name also turns printing to a file off, so the flag and the name agree.
        settings.Flags = outputName.empty() ? settings.Flags & ~PD_PRINTTOFILE : settings.Flags | PD_PRINTTOFILE;
        return true;
    case PrintProp::PreviewAll:
        // Fixed once the output is open, because FlushPreview relies on this bit to turn a page
        // number into a queue position.
        if (!(state & OutputOpen))
            state = PropertyNumber(value) ? state | PreviewAllPages : state & ~PreviewAllPages;
        return true;
    case PrintProp::BandComments:
        state = PropertyNumber(value) ? state | BandComments : state & ~BandComments;
        return true;
    case PrintProp::FromPage:
    case PrintProp::ToPage:
        // When only the range is stored, FlushPreview finds page 7 of a range from 5 at position 7
        // - 5 + 1 = 3. A new first page would shift that sum while the stored records stay where
        // they are, so the range is frozen too.
        if ((state & OutputOpen) && !(state & PreviewAllPages))
            return true;
        break;
    default: break;
    }
    bool changedPrinter = false;
    if (!SetPrinterNumber({settings, driverCopies, driverCollates != 0}, prop, value, changedPrinter))
        return true;
    // The copies and collation of the driver depend on the printer, so they are read again when it
    // changes.
    if (changedPrinter)
        ReadCapabilities(settings, driverCopies, driverCollates);
    if (!(state & OutputOpen) && IsPaperNumber(prop))
        PageLayout();
    OpenOutput(state & OutputOpen);
    SetUnitScale(this, printer.DC());
    return true;
}

bool report::SetProperty(int prop, const char* value)
{
    if (IsPrinterNumber(prop))
        return SetPrinterProperty(prop, value);
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::TempNameFunc: preview.pageNameProcedure = std::strtoul(value ? value : "", nullptr, 10); return true;
    case Prop::FlushPageNumFunc: flushPageProcedure = std::strtoul(value ? value : "", nullptr, 10); return true;
    case Prop::Text: jobName = value ? value : ""; return true;
    case Prop::Landscape:
        // The flag is toggled only when it differs from the request, so setting the same value
        // twice does not swap the orientation back.
        if ((number != 0) != HasFlag(Attr::Landscape)) {
            flags ^= Attr::Landscape;
            if (state & OutputOpen)
                OpenOutput(true);
            else
                SwapOrientation();
        }
        return true;
    case Prop::FlushPreview:
        if (number == 0) {
            state |= PreviewMode;
        } else if (state & PreviewMode) {
            // The mode is cleared before printing, so setting the property again without a new
            // preview prints nothing.
            state &= ~PreviewMode;
            FlushPreview();
        }
        return true;
    case Prop::NextPageNo: composer.SetNextPageNumber(number); return true;
    default: return reportscreen::SetProperty(prop, value);
    }
}

bool report::SetVarProperty(int prop, Ufo* value)
{
    if (prop == PrintProp::DevMode) {
        // Bytes that are refused leave the output alone, and the property still counts as handled.
        if (value && SetDevModeFromBytes(settings, value->Address(), value->Size()))
            OpenOutput(state & OutputOpen);
        return true;
    }
    return reportscreen::SetVarProperty(prop, value);
}

bool report::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (prop != Prop::Preview)
        return reportscreen::SetQueueFieldProperty(prop, queue, fieldNumber);
    // Naming a queue also turns preview mode on; FlushPreview later reads its pages through this
    // binding.
    preview.queue = UseDesc::CreateForQueue(queue, fieldNumber);
    state |= PreviewMode;
    return true;
}

bool report::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::TempNameFunc: return AnswerLong(static_cast<std::int32_t>(preview.pageNameProcedure));
    case Prop::FlushPageNumFunc: return AnswerLong(static_cast<std::int32_t>(flushPageProcedure));
    case Prop::Text: return AnswerText(jobName);
    case Prop::Landscape: return AnswerLong(HasFlag(Attr::Landscape));
    // Reads as the reverse of the mode: 1 means that no preview is waiting to be printed.
    case Prop::FlushPreview: return AnswerLong(!(state & PreviewMode));
    case Prop::NextPageNo: return AnswerLong(composer.NextPageNumber());
    case PrintProp::Context: return AnswerAddress(printer.DC());
    case PrintProp::PrintToName: return AnswerText(settings.Flags & PD_PRINTTOFILE ? outputName : std::string{});
    case PrintProp::PreviewAll: return AnswerLong((state & PreviewAllPages) != 0);
    case PrintProp::BandComments: return AnswerLong((state & BandComments) != 0);
    default: break;
    }
    if (IsPrinterNumber(prop)) {
        auto& self = const_cast<report&>(*this);
        // A printer number without an answer reads as null text and is not passed on to
        // reportscreen.
        if (!GetPrinterNumber({self.settings, driverCopies, driverCollates != 0}, prop))
            return AnswerText(nullptr);
        return true;
    }
    return reportscreen::GetProperty(prop);
}

void report::SetPosition(int x, int y, int width, int height)
{
    // Moves come first and keep the size; width and height are then measured from the new corner.
    // An area from 100 to 900 moved to 200 ends at 1000, and a scaled width of 500 then puts its
    // right edge at 700.
    if (x != NotGiven)
        OffsetRect(&pageArea, ScaleX(this, x) - pageArea.left, 0);
    if (y != NotGiven)
        OffsetRect(&pageArea, 0, ScaleY(this, y) - pageArea.top);
    if (width != NotGiven) {
        pageArea.right = pageArea.left + ScaleX(this, width);
        state &= ~AutoWidth;
    }
    if (height != NotGiven) {
        pageArea.bottom = pageArea.top + ScaleY(this, height);
        state &= ~AutoHeight;
    }
    PageLayout();
}

void report::GetPosition(int& x, int& y, int& width, int& height) const
{
    // The layout is redone before reading, so this call can change the report although the method
    // is const.
    const_cast<report&>(*this).PageLayout();
    x = UnscaleX(this, pageArea.left);
    y = UnscaleY(this, pageArea.top);
    width = UnscaleX(this, pageArea.right - pageArea.left);
    height = UnscaleY(this, pageArea.bottom - pageArea.top);
}
