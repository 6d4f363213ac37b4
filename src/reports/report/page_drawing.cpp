// Drawing each page that the composer plans: the form, the page header and footer, the bands and their LIST headers and
// trailers, and ending the page on the printer or as a preview file.
#include "reports/report/report.h"

#include "core/stack/stack_text.h"
#include "images/comments/meta_comments.h"
#include "reports/report/smart_string.h"
#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "reports/printers/printer_object.h"

#include <morvane/api.h>

namespace {

constexpr char defaultJobName[] = "JOB_MVDEFAULT";
constexpr char tempPrefix[] = "MOR";
constexpr std::size_t longestPageName = MAX_PATH - 1;
constexpr int sectionRectOption = 0x20;

using PageNameProcedure = void(MOR_CDECL*)(int page);

void ApplyTallies(PendingTallies& tallies)
{
    for (PendingTally& tally : tallies)
        tally.total->TallyValue(tally.value.get());
    tallies.clear();
}

std::string TrimmedRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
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

void report::WriteBandMarker(const BandShape& band, bool start)
{
    if (!band.Is(BandShape::BreakFooter) || !(state & BandComments))
        return;
    ::WriteBandMarker(pageDC, start ? MetaCommentKind::BandStart : MetaCommentKind::BandEnd, "BREAK");
}

void report::DrawListPart(HMETAFILE part, POINT at, bool listShift)
{
    if (part && !(state & Discarding))
        DrawBand(*this, nullptr, part, at, listShift);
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
    if (StartDocA(referenceDC.get(), &job) <= 0)
        state |= Stopped;
    state |= JobStarted;
}

void report::StartPage(int pageNumber, const BandShape& first, const BandRecord& record)
{
    if ((state & PreviewMode) || (state & Discarding)) {
        pageDC = CreateMetaFileA(nullptr);
        if (RightToLeft())
            SetLayout(pageDC, LAYOUT_RTL);
        SetWindowOrgEx(pageDC, -physicalOffset.x, -physicalOffset.y, nullptr);
        const SIZE printable = PrintableExtent(*this);
        SetWindowExtEx(pageDC, printable.cx + 2 * physicalOffset.x, printable.cy + 2 * physicalOffset.y, nullptr);
    } else {
        if (!(state & JobStarted) && !placeholder)
            StartJob();
        state |= JobStarted;
        ::StartPage(referenceDC.get());
        pageDC = referenceDC.get();
    }
    for (SmartStringControl* total : std::vector{totals})
        total->PageReset(pageNumber);
    if ((state & Discarding) || first.Is(BandShape::Alone))
        return;
    if (form) {
        if (!formMetafile) {
            int width = 0;
            int height = 0;
            formMetafile = form->RenderSection(width, height, nullptr);
        }
        if (formMetafile)
            DrawBand(*this, form, formMetafile.get(), OwnPosition(*form), false);
    }
    if (pageHeader && record.pageHeader)
        DrawBand(*this, pageHeader, record.pageHeader.get(), OwnPosition(*pageHeader), false);
}

BandRecord report::TakeBand(BandId id)
{
    auto node = bands.extract(id);
    return std::move(node.mapped());
}

std::optional<BandShape> report::Cut(BandShape& band, int space)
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
                         .pageHeader = CopyMetafile(record.pageHeader.get()),
                         .pageFooter = CopyMetafile(record.pageFooter.get()),
                         .rect = record.rect};
    record.band = std::move(parts->first);
    band.height = parts->split;
    return Keep(rest, std::move(remainder));
}

void report::Output(const PagePlan& page)
{
    state = PageSelected(page.number) ? state & ~Discarding : state | Discarding;
    for (const PageStep& step : page.steps)
        DrawStep(page, step);
    FinishPage(page);
}

void report::DrawStep(const PagePlan& page, const PageStep& step)
{
    BandRecord record = TakeBand(step.band.id);
    if (step.kind == PageStep::Kind::TalliesOnly)
        return ApplyTallies(record.pendingTallies);
    if (step.startsPage)
        StartPage(page.number, step.band, record);
    if (step.endsPiece && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(currentRecord->record.listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(currentRecord->shape, false);
        currentRecord.reset();
    }
    if (step.startsPiece)
        WriteBandMarker(step.band, true);
    if (step.listHeader)
        DrawListPart(record.listHeader.get(), DrawPosition(record, step), false);
    ApplyTallies(record.pendingTallies);

    const POINT at = DrawPosition(record, step);
    if (!(state & Discarding))
        DrawBand(*this, record.section, record.band.get(), at, step.listShift);
    if (!step.band.Is(BandShape::Absolute)) {
        lastPosition = at;
        lastWithListHeader = step.listShift;
    }
    currentRecord = DrawnBand{step.band, std::move(record)};
}

void report::FinishPage(const PagePlan& page)
{
    if (!page.made)
        return;
    if (!(state & Discarding) && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(currentRecord->record.listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(currentRecord->shape, false);
        if (!currentRecord->shape.Is(BandShape::Alone) && pageFooter && currentRecord->record.pageFooter)
            DrawBand(*this, pageFooter, currentRecord->record.pageFooter.get(), OwnPosition(*pageFooter), false);
    }
    currentRecord.reset();
    if (state & Discarding) {
        if (pageDC != referenceDC.get())
            DeleteMetaFile(CloseMetaFile(pageDC));
    } else if (state & PreviewMode) {
        StorePreviewPage(CloseMetaFile(pageDC), page.number);
    } else {
        ::EndPage(referenceDC.get());
    }
    pageDC = nullptr;
}

void report::StorePreviewPage(HMETAFILE page, int pageNumber)
{
    // The page name procedure is the program's code, which can raise.
    const Unwound<Metafile> owned{page};
    std::string name;
    if (pageNameProcedure) {
        reinterpret_cast<PageNameProcedure>(pageNameProcedure)(pageNumber);
        name = TrimmedRight(PopText()).substr(0, longestPageName);
    } else {
        char directory[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        if (GetTempPathA(sizeof directory, directory) && GetTempFileNameA(directory, tempPrefix, 0, file)) {
            name = file;
            filesToDelete.push_back({name});
        }
    }
    if (!name.empty()) {
        if (previewQueue)
            previewQueue->AddQueueEntry(name.c_str());
        PageFileWriter(page, name.c_str(), referenceDC.get(), PrintableExtent(*this), physicalOffset);
    }
}
