// Drawing each page that the composer plans, band by band as it hands them out: the form, the page header and footer,
// the bands and their LIST headers and trailers, and ending the page on the printer or as a preview file.
#include "reports/report/report.h"

#include "images/comments/meta_comments.h"
#include "reports/report/smart_string.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"
#include "reports/output/band_split.h"
#include "reports/printers/printer_object.h"

#include <morvane/api.h>

#include <utility>

namespace {

constexpr char defaultJobName[] = "JOB_MVDEFAULT";
constexpr int sectionRectOption = 0x20;

void ApplyTallies(PendingTallies& tallies)
{
    for (PendingTally& tally : tallies)
        tally.total->TallyValue(tally.value.get());
    tallies.clear();
}

const char* SectionName(const reportcontainer* section)
{
    switch (section ? section->type : ObjectType::None) {
    case ObjectType::Header: return "HEADER";
    case ObjectType::Footer: return "FOOTER";
    case ObjectType::Detail: return "DETAIL";
    case ObjectType::Form: return "FORM";
    default: return "";
    }
}

} // namespace

bool report::PageSelected(int pageNumber) const
{
    if (!(settings.Flags & PD_PAGENUMS))
        return true;
    if ((state & PreviewAllPages) && (state & PreviewMode))
        return true;
    // An end that is not set leaves that side of the range open.
    const int from = settings.nFromPage == PageNotSet ? 1 : settings.nFromPage;
    const int to = settings.nToPage == PageNotSet ? INT32_MAX : settings.nToPage;
    return from <= pageNumber && pageNumber <= to;
}

POINT report::OwnPosition(const reportcontainer& section) const
{
    RECT rect{};
    section.GetRect(rect);
    return {rect.left, rect.top};
}

POINT report::DrawPosition(const BandRecord& record, const PageStep& step) const
{
    RECT rect{};
    if (!(systemSettings.windowsMenuSetting & sectionRectOption))
        rect = record.rect;
    else if (record.section)
        record.section->GetRect(rect);
    if (record.section && record.section->HasFlag(reportcontainer::Absolute))
        return {rect.left, rect.top};
    return {rect.left + step.x, rect.top + step.y};
}

PageCanvas report::Canvas(HDC page)
{
    return {page, pageMapping, hwnd, printer.PhysicalOffset(), RightToLeft(), (state & BandComments) != 0, this};
}

bool report::IsTotal(const void* total) const
{
    return std::ranges::find(totals, total) != totals.end();
}

void report::PrintTotal(void* total, HDC dc, const char* picture)
{
    static_cast<SmartStringControl*>(total)->PrintValue(dc, picture);
}

void report::DrawSection(HDC page, const reportcontainer* section, HMETAFILE band, POINT at, bool listShift)
{
    DrawBand(Canvas(page), band, at, listShift, section ? SectionName(section) : nullptr);
}

void report::WriteBandMarker(HDC page, const BandShape& band, bool start)
{
    if (!band.Is(BandShape::BreakFooter) || !(state & BandComments))
        return;
    ::WriteBandMarker(page, start ? MetaCommentKind::BandStart : MetaCommentKind::BandEnd, "BREAK");
}

void report::DrawListPart(HDC page, HMETAFILE part, POINT at, bool listShift)
{
    if (part && !(state & Discarding))
        DrawSection(page, nullptr, part, at, listShift);
}

void report::StartJob()
{
    DOCINFOA job{};
    job.cbSize = sizeof job;
    job.lpszDocName = jobName.empty() ? defaultJobName : jobName.c_str();
    // The report's own print to file wins over the process printer's.
    if ((settings.Flags & PD_PRINTTOFILE) && !outputName.empty())
        job.lpszOutput = outputName.c_str();
    else
        job.lpszOutput = PrinterGetOutputFile();
    if (!printer.StartJob(job))
        state |= Stopped;
    state |= JobStarted;
}

void report::StartPage(const PagePlan& page, const BandShape& first, const BandRecord& record, PageInHand& open)
{
    // A page outside the range asked for is recorded like a preview page, and dropped.
    const bool onPrinter = !(state & PreviewMode) && !(state & Discarding);
    if (onPrinter) {
        if (!(state & JobStarted) && !printer.IsStandIn())
            StartJob();
        state |= JobStarted;
    }
    open->emplace(onPrinter ? static_cast<PageOutput&>(printer) : preview, page);
    const HDC dc = (*open)->dc();
    for (SmartStringControl* total : std::vector{totals})
        total->PageReset(page.number);
    if ((state & Discarding) || first.Is(BandShape::Alone))
        return;
    if (form) {
        if (!formMetafile) {
            int width = 0;
            int height = 0;
            formMetafile = form->RenderSection(width, height, nullptr);
        }
        if (formMetafile)
            DrawSection(dc, form, formMetafile.get(), OwnPosition(*form), false);
    }
    if (pageHeader && record.pageHeader)
        DrawSection(dc, pageHeader, record.pageHeader->get(), OwnPosition(*pageHeader), false);
}

BandRecord report::TakeBand(BandId id)
{
    auto node = bands.extract(id);
    return std::move(node.mapped());
}

std::optional<BandShape> report::SplitBand(BandShape& band, int space)
{
    BandRecord& record = bands.at(band.id);
    const bool rightToLeft = record.section && record.section->RightToLeft();
    std::optional<BandParts> parts = CutBand(record.band.get(), {band.width, band.height}, rightToLeft, space);
    if (!parts)
        return std::nullopt;
    BandShape rest{.id = ++lastBandId,
                   .section = band.section,
                   .width = band.width,
                   .height = band.height - parts->split,
                   .heightWithHeader = band.height - parts->split,
                   .flags = band.flags};
    // The rest keeps with others as its section does now.
    if (const auto* keeping = dynamic_cast<const reportsection*>(record.section)) {
        rest.withPrior = keeping->withPrior;
        rest.withNext = keeping->withNext;
        rest.pageBefore = keeping->pageBefore;
        rest.pageAfter = keeping->pageAfter;
    }
    BandRecord remainder{.section = record.section,
                         .band = std::move(parts->rest),
                         .pageHeader = record.pageHeader,
                         .pageFooter = record.pageFooter,
                         .rect = record.rect};
    record.band = std::move(parts->first);
    band.height = parts->split;
    return Keep(rest, std::move(remainder));
}

void report::Output(PageComposer::PageSteps& page)
{
    state = PageSelected(page.Plan().number) ? state & ~Discarding : state | Discarding;
    // The bands' coordinates are converted through the window's DC, taken once for the page.
    const Unwound<WindowDC> mapping{hwnd};
    const HDC outerMapping = std::exchange(pageMapping, mapping->get());
    const Finally restoreMapping{[&] { pageMapping = outerMapping; }};
    // The controls that print the form and the totals run the program's code, which can raise.
    PageInHand open;
    while (PageStep* step = page.Next())
        DrawStep(page, *step, open);
    FinishPage(page.Plan(), open);
}

void report::DrawStep(PageComposer::PageSteps& page, PageStep& step, PageInHand& open)
{
    if (step.kind == PageStep::Kind::TalliesOnly) {
        Unwound<BandRecord> held{TakeBand(step.band.id)};
        return ApplyTallies(held->pendingTallies);
    }
    // Until the band is settled its drawing stays with the others, where a cut finds it and CLOSE frees it.
    BandRecord& waiting = bands.at(step.band.id);
    if (step.startsPage)
        StartPage(page.Plan(), step.band, waiting, open);
    const HDC dc = *open ? (*open)->dc() : nullptr;
    if (step.endsPiece && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(dc, currentRecord->record.listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(dc, currentRecord->shape, false);
        currentRecord.reset();
    }
    if (step.startsPiece)
        WriteBandMarker(dc, step.band, true);
    if (step.listHeader)
        DrawListPart(dc, waiting.listHeader.get(), DrawPosition(waiting, step), false);
    ApplyTallies(waiting.pendingTallies);
    page.Settle(step);

    // The band's drawings are held across the controls that print the totals, which can raise.
    Unwound<BandRecord> held{TakeBand(step.band.id)};
    BandRecord& record = *held;
    const POINT at = DrawPosition(record, step);
    if (!(state & Discarding))
        DrawSection(dc, record.section, record.band.get(), at, step.listShift);
    if (!step.band.Is(BandShape::Absolute)) {
        lastPosition = at;
        lastWithListHeader = step.listShift;
    }
    currentRecord = DrawnBand{step.band, std::move(record)};
}

void report::FinishPage(const PagePlan& page, PageInHand& open)
{
    if (!page.made || !*open)
        return;
    const HDC dc = (*open)->dc();
    if (!(state & Discarding) && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(dc, currentRecord->record.listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(dc, currentRecord->shape, false);
        if (!currentRecord->shape.Is(BandShape::Alone) && pageFooter && currentRecord->record.pageFooter)
            DrawSection(dc, pageFooter, currentRecord->record.pageFooter->get(), OwnPosition(*pageFooter), false);
    }
    currentRecord.reset();
    if (state & Discarding)
        (*open)->Drop();
    else
        (*open)->Close();
}
