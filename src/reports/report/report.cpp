// The REPORT object: OPEN, CLOSE, its printer settings, its reference device and its page area.
#include "reports/report/report.h"

#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"
#include "reports/report/smart_string.h"
#include "reports/printers/printer_object.h"
#include "window/builtins/targets.h"
#include "window/screens/report_statements.h"
#include "window/support/window_objects.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/fonts.h>
#include <morvane/exceptions.h>
#include <morvane/open_close.h>
#include <morvane/queue.h>

#include <algorithm>
#include <cstdarg>

namespace {

constexpr char windowClassName[] = "MorReportClass";
constexpr UINT controlColourQuery = 0xB00C;
// Converts paper sizes to device pixels: a width of 2159 at 600 dpi is 2159 * 600 / 254 = 5100
// pixels.
constexpr int tenthsOfMillimetrePerInch = 254;
// An inch is 254 tenths of a millimetre, so 8500 thousandths of an inch become 8500 * 254 / 1000 =
// 2159.
constexpr int thousandthsToTenthsOfMillimetre = 254; // per 1000
constexpr int textPrinterResolution = 10;
constexpr int printDialogMode = 0;
constexpr int printSetupMode = 1;

LRESULT CALLBACK ReportWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The control is asked first, with the DC it is about to paint on, and a nonzero answer is
        // its brush. Zero falls through to black-on-white defaults: a white text background and a
        // white brush.
        if (const LRESULT answer = SendMessageA(reinterpret_cast<HWND>(lParam), controlColourQuery, wParam, 0))
            return answer;
        SetBkColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_CTLCOLORDLG: return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case QUERY_PROPERTY:
        // Another thread's property access or drawing statement, made here on the report's own thread. A making
        // handed back is this thread's own: the copy of a CLONE made here from a field that another thread lends,
        // which is not another thread's access (one that another thread handed here is marked as it came).
        if (reportscreen* report = ReportOfWindow(hwnd)) {
            if (wParam == HandedBack) {
                RunHandedAccess(report, wParam, lParam);
                return 0;
            }
            const HandedReportAccess handed{report};
            RunHandedAccess(report, wParam, lParam);
        }
        return 0;
    // The last message that the window gets, so changes posted for this handle are dropped before
    // the handle ceases to exist.
    case WM_NCDESTROY: DropPostedChanges(hwnd); return DefWindowProcA(hwnd, message, wParam, lParam);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

void RegisterReportClass()
{
    // The static's initializer runs once in the process, even when several threads open reports
    // together. A failed registration is not reported here; it shows when Create cannot make the
    // window.
    static const bool registered = [] {
        WNDCLASSA description{};
        description.lpfnWndProc = ReportWindowProc;
        description.hInstance = systemSettings.libraryInstance;
        description.lpszClassName = windowClassName;
        return RegisterClassA(&description) != 0;
    }();
    (void)registered;
}

} // namespace

report::report() : reportscreen{ObjectType::Report} {}

report::~report()
{
    // A report still open is closed first, so that its pages are flushed and its print job is
    // ended.
    if (hwnd)
        Close();
    FreeSettings(settings);
}

HDC report::GetDC()
{
    // The printer's device serves in preview too. It stays with the printer object, which is why
    // ReleaseDC does nothing.
    return printer.DC();
}

bool report::RightToLeft() const
{
    return layout == ReadingOrder::RightToLeft;
}

// ---- OPEN and CLOSE ----

void report::Load(reportscreen*)
{
    // Checked before anything is reset, so a second OPEN leaves the open report as it was.
    if (hwnd)
        return RunTimeError(Error::ReportAlreadyOpen);
    const Dwindow* record = LoadStructure();
    outputName.clear();
    formMetafile.reset();
    pageHeaderMetafile.reset();
    form = pageHeader = pageFooter = nullptr;
    currentLevel = nullptr;
    composer.Restart();
    bands.clear();
    currentRecord.reset();
    lastPosition = {};
    // Drops the bits of an earlier run. This must come before Create, which sets the preview and
    // automatic size bits, and whose ApplyPrinterSettings does nothing while Stopped or OutputOpen
    // is set.
    state = BandComments;
    RegisterReportClass();
    Create(record);
    // The record is read all through Create, so it is given back only afterwards.
    ReleaseStructure();
}

void report::Create(const Dwindow* record)
{
    flags = record ? record->flags : 0;
    // A window of no size and without WS_VISIBLE: it receives messages for the report and is the
    // parent of its controls, but shows nothing.
    hwnd = CreateWindowExA(0, windowClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           systemSettings.libraryInstance, nullptr);
    if (!hwnd)
        RaiseLong(static_cast<int>(Error::CannotOpenWindow));
    AcceptPostedChanges(hwnd);
    // From here on the window procedure can find the report and run accesses handed over by other
    // threads.
    SetReportOfWindow(hwnd, this);
    // Freed before the structure is zeroed, which would lose the handles it holds.
    FreeSettings(settings);
    settings = {};
    PrinterCopySettings(&settings);
    ReadCapabilities(settings, driverCopies, driverCollates);
    // Prepares the reference device, which CreateFromDescription needs for the unit scale and the
    // page area.
    ApplyPrinterSettings();
    CreateFromDescription(record);
}

void report::CreateFromDescription(const Dwindow* record)
{
    // A font that the report already has wins over the one in the record.
    if (!fontHolder.font)
        fontHolder.Init(nullptr, record ? record->font.get() : nullptr, true);
    if (fontHolder.font)
        fontHolder.font->GetMetrics(&averageCharWidth, &charHeight);
    colours.Clear();
    colours.LoadCompiled(record ? record->colours.get() : nullptr);
    SetUnitScale(this, printer.DC());

    preview.queue = record ? UseDesc::Create(this, record->preview.get()) : nullptr;
    // The presence of a preview queue alone decides the mode, and StartPage then sends pages to
    // preview files instead of the printer.
    state = preview.queue ? state | PreviewMode : state & ~PreviewMode;

    const PositionBlock position = record ? record->position : PositionBlock{NotGiven, NotGiven, NotGiven, NotGiven};
    const auto given = [](int value) { return value == NotGiven ? 0 : value; };
    // Both sides start as automatic, and each size that the record gives clears its own bit.
    // PageLayout later fills only the sides still automatic.
    state |= AutoWidth | AutoHeight;
    if (position.width != NotGiven)
        state &= ~AutoWidth;
    if (position.height != NotGiven)
        state &= ~AutoHeight;
    pageArea.left = ScaleX(this, given(position.x));
    pageArea.top = ScaleY(this, given(position.y));
    // The far edge is summed in report units and scaled once: x 1000 and width 6000 give
    // ScaleX(7001). A width not given counts as 0 here, and PageLayout then replaces the edge.
    pageArea.right = ScaleX(this, given(position.x) + given(position.width) + 1);
    pageArea.bottom = ScaleY(this, given(position.y) + given(position.height) + 1);

    // Must come before PageLayout, which derives the automatic sides from the paper.
    if (record)
        ApplyPaper(record->paper.get());
    // An empty title leaves the name empty, and StartJob then uses the default job name.
    jobName = record ? record->title.c_str() : "";
    PageLayout();
    if (!record)
        return;
    FieldCreator creator;
    creator.window = this;
    creator.parentHwnd = hwnd;
    // The parts are made last, when the font, the units and the page area are settled.
    for (const Dcontrolfield* child = record->children.get(); child; child = child->next.get())
        AddChildFromRecord(child, creator);
}

void report::ApplyPaper(const Dpaper* paper)
{
    // A PAPER that gives neither a code nor a size declares nothing, so the printer's own paper
    // stands.
    if (!paper || paper->type != ObjectType::Paper || (!paper->code && !paper->width && !paper->length))
        return;
    // Filled even when a DEVMODE exists, since PaperSize falls back on it whenever the settings
    // hold none.
    ownPaper = {};
    ownPaper.dmPaperSize = static_cast<short>(paper->code);
    ownPaper.dmFields = DM_PAPERSIZE;
    if (paper->code == DMPAPER_USER) {
        ownPaper.dmPaperLength = static_cast<short>(paper->length * thousandthsToTenthsOfMillimetre / 1000);
        ownPaper.dmPaperWidth = static_cast<short>(paper->width * thousandthsToTenthsOfMillimetre / 1000);
        // A DEVMODE member counts only when its bit is set in dmFields, so the custom sizes are
        // flagged along with being stored.
        ownPaper.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    }
    {
        // The block ends this view of the DEVMODE before PrinterFitPaper works on the same
        // settings. Without a DEVMODE there is nothing to fit, and ownPaper alone carries the
        // size.
        const GlobalView<DEVMODEA> mode{settings.hDevMode};
        if (!mode)
            return;
        mode->dmPaperSize = static_cast<short>(paper->code);
        mode->dmFields |= DM_PAPERSIZE;
        if (paper->code == DMPAPER_USER) {
            mode->dmPaperLength = static_cast<short>(paper->length * thousandthsToTenthsOfMillimetre / 1000);
            mode->dmPaperWidth = static_cast<short>(paper->width * thousandthsToTenthsOfMillimetre / 1000);
            mode->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    }
    PrinterFitPaper(settings);
}

void report::AddChildFromRecord(const Dcontrolfield* record, FieldCreator& creator)
{
    // A copy for each child, so that what UseRecord sets for one does not carry over to its
    // siblings.
    FieldCreator inner = creator;
    inner.UseRecord(record->type, record);
    AddPart(record->type, record, inner);
}

bool report::AddPart(ObjectType partType, const Dcontrolfield* record, FieldCreator& inner)
{
    switch (partType) {
    case ObjectType::Form:
    case ObjectType::Header:
    case ObjectType::Footer: {
        reportcontainer*& slot = partType == ObjectType::Form     ? form
                                 : partType == ObjectType::Header ? pageHeader
                                                                  : pageFooter;
        // A second FORM, HEADER or FOOTER is refused before anything is made or registered.
        if (slot)
            return false;
        auto container = std::make_unique<reportcontainer>(*this, inner);
        RegisterField(this, container.get());
        container->Init(static_cast<const Dsection*>(record), inner);
        // The slot only points at the container; `sections` owns it, so Close must null the slots
        // when it clears that list.
        slot = container.get();
        sections.push_back(std::move(container));
        return true;
    }
    case ObjectType::Detail: {
        auto section = std::make_unique<reportsection>(*this, inner, nullptr);
        RegisterField(this, section.get());
        section->Init(static_cast<const Dsection*>(record), inner);
        sections.push_back(std::move(section));
        return true;
    }
    case ObjectType::Break: {
        auto level = std::make_unique<reportbreak>(*this, inner, nullptr);
        RegisterField(this, level.get());
        // Init goes through this reference because `level` is empty after the move. The object
        // itself stays where it is even if `breaks` grows during Init.
        reportbreak& made = *level;
        breaks.push_back(std::move(level));
        made.Init(static_cast<const Dbreak*>(record), inner);
        return true;
    }
    default: return false;
    }
}

bool report::CreatePart(property& parent, ObjectType partType, FieldCreator& creator)
{
    // Made as from a record that gives nothing but the number that CREATE chose.
    FieldCreator inner = creator;
    inner.UseRecord(partType, static_cast<const Dcontrolfield*>(nullptr));
    inner.recordFeq = creator.numberingOffset;
    // The report takes its own kinds of part, and a BREAK decides for itself what it holds. Any
    // other parent is refused, which also keeps the cast below valid.
    if (&parent == this)
        return AddPart(partType, nullptr, inner);
    if (parent.type == ObjectType::Break)
        return static_cast<reportbreak&>(parent).AddPart(partType, nullptr, inner);
    return false;
}

ChildList* report::ControlsOfPart(property& part)
{
    switch (part.type) {
    case ObjectType::Form:
    case ObjectType::Header:
    case ObjectType::Footer:
    case ObjectType::Detail: return &static_cast<reportcontainer&>(part).children;
    default: return nullptr;
    }
}

void report::Close()
{
    if (!hwnd)
        return;
    // CloseLevel has to bring currentLevel nearer to null each time, or this loop would not end.
    // It runs before the flush, while the composer and the bands are still whole.
    while (currentLevel)
        CloseLevel(currentLevel);
    FlushPages();
    preview.DeleteFiles();
    preview.queue.reset();
    formMetafile.reset();
    pageHeaderMetafile.reset();
    composer.Clear();
    bands.clear();
    currentRecord.reset();
    jobName.clear();
    outputName.clear();
    // Tested before the state is zeroed below, which would lose the record that a job was begun.
    if (state & JobStarted)
        printer.EndJob();
    state = 0;
    // Controls are destroyed while the window and their sections still exist.
    for (const auto& section : sections)
        section->children.DestroyChildren();
    totals.clear();
    SetReportOfWindow(hwnd, nullptr);
    // The report is detached first, so messages sent during destruction find no report. The handle
    // is also nulled before DestroyWindow runs, so a Close reached from there returns at once.
    DestroyWindow(std::exchange(hwnd, nullptr));
    breaks.clear();
    sections.clear();
    form = pageHeader = pageFooter = currentSection = nullptr;
    printer.Release();
    FreeSettings(settings);
    reportscreen::Close();
}

void report::AddTempImage(const char* name)
{
    preview.AddTempImage(name);
}

void report::LinkControl(SmartStringControl* total)
{
    // Linking twice keeps a single entry, so StartPage resets each total once per page.
    if (std::ranges::find(totals, total) == totals.end())
        totals.push_back(total);
}

void report::UnlinkControl(SmartStringControl* total)
{
    std::erase(totals, total);
}

// ---- The reference device context and the page ----

void report::OpenOutput(bool printerDC)
{
    // EnsureStarted calls this before it sets OutputOpen, so the reference device is released
    // there too, before the output is prepared.
    if (!(state & OutputOpen))
        printer.Release();
    state &= ~TextPrinter;
    if (settings.hDevNames) {
        const GlobalView<DEVMODEA> mode{settings.hDevMode};
        if (mode) {
            // The Landscape attribute has the last word: it overwrites whatever orientation the
            // DEVMODE held.
            mode->dmOrientation = HasFlag(Attr::Landscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
            mode->dmFields |= DM_ORIENTATION;
            // A resolution of 6 marks a text printer and 600 does not; zero is passed over as no
            // resolution. Prepare can also report a text printer below, and either source is
            // enough.
            if (mode->dmYResolution != 0 && mode->dmYResolution <= textPrinterResolution)
                state |= TextPrinter;
        }
    }
    if (printer.Prepare(settings.hDevNames ? &settings : nullptr, printerDC, hwnd, RightToLeft()))
        state |= TextPrinter;
}

void report::ApplyPrinterSettings()
{
    // Once the output is open or printing has stopped, changed settings no longer reach the device
    // or the output name.
    if (state & (Stopped | OutputOpen))
        return;
    outputName = settings.Flags & PD_PRINTTOFILE ? ThreadOutputName() : "";
    OpenOutput(false);
}

void report::EnsureStarted()
{
    if (state & (Stopped | OutputOpen))
        return;
    OpenOutput(true);
    // Set after OpenOutput, so later calls return early and the device stays the same for the rest
    // of the run.
    state |= OutputOpen;
}

SIZE report::PaperSize() const
{
    int paperWidth = 0;
    int paperLength = 0;
    {
        const GlobalView<const DEVMODEA> mode{settings.hDevMode};
        PrinterPaperSize(mode ? mode.get() : &ownPaper, &paperWidth, &paperLength);
    }
    // The paper size is taken as upright, so landscape turns 2159 x 2794 into 2794 x 2159.
    if (HasFlag(Attr::Landscape))
        std::swap(paperWidth, paperLength);
    return {paperWidth, paperLength};
}

// The paper's size in pixels of the reference device, whatever the units of the report.
void report::PageLayout()
{
    if (state & (AutoWidth | AutoHeight)) {
        const SIZE paper = PaperSize();
        const HDC device = printer.DC();
        // Without a device the page is laid out at 96 dpi.
        const int dpiX = device ? GetDeviceCaps(device, LOGPIXELSX) : 96;
        const int dpiY = device ? GetDeviceCaps(device, LOGPIXELSY) : 96;
        if (state & AutoWidth)
            pageArea.right = MulDiv(paper.cx, dpiX, tenthsOfMillimetrePerInch);
        if (state & AutoHeight)
            pageArea.bottom = MulDiv(paper.cy, dpiY, tenthsOfMillimetrePerInch);
    }
    pageHeight = pageArea.bottom - pageArea.top;
}

void report::SwapOrientation()
{
    std::swap(pageArea.left, pageArea.top);
    std::swap(pageArea.right, pageArea.bottom);
    const std::uint16_t automatic = state & (AutoWidth | AutoHeight);
    // When just one side is automatic, the bit moves to the other side along with the swapped
    // sizes: a given width becomes a given height. With both or neither automatic nothing changes.
    if (automatic == AutoWidth || automatic == AutoHeight)
        state ^= AutoWidth | AutoHeight;
    // PaperSize reads the Landscape attribute, so that must already have its new value when this
    // runs.
    PageLayout();
}

PageDevice report::Device() const
{
    return {printer.DC(), printer.PrintableExtent(PaperSize()), printer.PhysicalOffset(), RightToLeft()};
}

// ---- ReportFlow ----

POINT report::SectionExtent() const
{
    // Outside the rendering of a section the extent reads as zero, and the two setters below do
    // nothing.
    return currentSection ? currentSection->GetExtent() : POINT{};
}

void report::SetSectionExtent(POINT extent)
{
    if (currentSection)
        currentSection->SetExtent(extent);
}

void report::GrowSectionExtent(POINT reached)
{
    if (currentSection)
        currentSection->GrowExtent(reached.x, reached.y);
}

void report::AddGrowthPoint(int start, int designBottom, int growth)
{
    // Gathered while a band renders; CollapseRanges uses the points up and empties the list.
    growthPoints.push_back({start, designBottom, growth});
}

// ---- The report's printer dialog ----

std::optional<int> report::ShowPrinterDialog(int mode, bool titleAbsent)
{
    // No value means that the report is not open, 0 that the mode is unknown or the dialog was not
    // accepted, and 1 that the settings were taken.
    if (!hwnd)
        return std::nullopt;
    // Popped before the mode is checked, so the title is taken off even when the mode is refused.
    const std::optional<std::string> title = PopDialogTitle(titleAbsent);
    if (mode != printDialogMode && mode != printSetupMode)
        return 0;
    ReadCapabilities(settings, driverCopies, driverCollates);
    if (!PrintSetupDialog(settings, mode, driverCopies, driverCollates != 0, false, title ? title->c_str() : nullptr))
        return 0;
    ConfirmPrintToFile(settings);
    ApplyPrinterSettings();
    return 1;
}

MOR_API void Mor$propen(reportscreen** reference, const char* name, const char* key, ...)
{
    std::va_list ids;
    va_start(ids, key);
    auto* object = new report;
    // Only names the structure; the window, the parts and the device are made later by Load. The
    // ids can be read only until va_end.
    object->SetStructureName(name, key, ids);
    *reference = object;
    va_end(ids);
}
