// Composing pages from the band records: keeping chains together, splitting what does not fit, and ending each page on
// the printer or as a preview file.
#include "reports/engine/report.h"

#include "core/stack/stack_text.h"
#include "images/comments/meta_comments.h"
#include "reports/engine/smart_string.h"
#include "foundation/errors/unwinding.h"
#include "foundation/system/system_settings.h"
#include "reports/printers/printer_object.h"

#include <morvane/api.h>

#include <algorithm>
#include <array>

namespace {

// Break headers nested deeper than this share the last level.
constexpr int maxDepth = 10;
constexpr char defaultJobName[] = "JOB_MVDEFAULT";
constexpr char tempPrefix[] = "MOR";
constexpr std::size_t longestPageName = MAX_PATH - 1;
// When this bit of windowsMenuSetting is set, DrawPosition asks the section for its rectangle
// instead of using the one kept in the record.
constexpr int sectionRectOption = 0x20;

// One break level's chain of records: `keep` is how many more records must follow on the same
// page, and `mark` is the index in `pending` where the chain begins. Only CountThatFit uses the
// mark.
struct KeepLevel {
    int keep = 0;
    std::size_t mark = 0;
};

using PageNameProcedure = void(MOR_CDECL*)(int page);

void ApplyTallies(PendingTallies& tallies)
{
    for (PendingTally& tally : tallies)
        tally.total->TallyValue(tally.value.get());
    // Emptied so that no tally is counted twice.
    tallies.clear();
}

std::string TrimmedRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

// Judges the page numbered nextPageNumber. With a range from 3 and no end, page 2 is refused and
// every page from 3 on is taken. A refused page is still composed, as Discarding, so that records,
// totals and page numbers move on.
bool report::PageSelected() const
{
    if (!(settings.Flags & PD_PAGENUMS))
        return true;
    if ((state & PreviewAllPages) && (state & PreviewMode))
        return true;
    // An end that is not set leaves that side of the range open.
    const int from = settings.nFromPage == PageNotSet ? 1 : settings.nFromPage;
    const int to = settings.nToPage == PageNotSet ? INT32_MAX : settings.nToPage;
    return from <= nextPageNumber && nextPageNumber <= to;
}

POINT report::OwnPosition(const reportcontainer& section) const
{
    RECT rect{};
    section.GetRect(rect);
    return {rect.left, rect.top};
}

// A flowing band is placed relative to the next free position: a rectangle at 50,10 with
// nextPosition at 300,1200 gives 350,1210. An Absolute section's rectangle is already a place on
// the page. Without a record the answer is nextPosition itself.
POINT report::DrawPosition(const BandRecord* record) const
{
    RECT rect{};
    if (record && !(systemSettings.windowsMenuSetting & sectionRectOption))
        rect = record->rect;
    else if (record && record->section)
        record->section->GetRect(rect);
    if (record && record->section && record->section->HasFlag(reportcontainer::Absolute))
        return {rect.left, rect.top};
    return {rect.left + nextPosition.x, rect.top + nextPosition.y};
}

void report::WriteBandMarker(const BandRecord& record, bool start)
{
    if (!record.Is(BandRecord::BreakFooter) || !(state & BandComments))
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
    // Set even when StartDocA failed, so that the next page does not try to start the job again.
    state |= JobStarted;
}

void report::StartPage(const BandRecord& first)
{
    // A discarded page gets a metafile too, so that nothing reaches the printer; FinishPage throws
    // the recording away.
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
    // The loop runs over a copy, so a PageReset that changes `totals` cannot upset it. EmitBand
    // applies the first record's tallies after this, so they come after the reset.
    for (SmartStringControl* total : std::vector{totals})
        total->PageReset(nextPageNumber);
    if ((state & Discarding) || first.Is(BandRecord::Alone))
        return;
    if (form) {
        // The form is rendered once and played again on later pages.
        if (!formMetafile) {
            int width = 0;
            int height = 0;
            formMetafile = form->RenderSection(width, height, nullptr);
        }
        if (formMetafile)
            DrawBand(*this, form, formMetafile.get(), OwnPosition(*form), false);
    }
    if (pageHeader && first.pageHeader)
        DrawBand(*this, pageHeader, first.pageHeader.get(), OwnPosition(*pageHeader), false);
}

// Takes the first pending record and draws it at the next position, opening the page if this is
// its first visible band. The record then stays in currentRecord, because its LIST trailer and
// page footer are drawn only when the next piece or the end of the page comes.
void report::EmitBand(bool& drawnOnPage)
{
    BandPtr record = std::move(pending.front());
    pending.pop_front();
    // An empty band opens no page and takes no room, but its tallies still count. A break footer
    // goes on even when empty, since it may carry a marker.
    if (!record->Is(BandRecord::BreakFooter) && (record->width == 0 || record->height == 0)) {
        ApplyTallies(record->pendingTallies);
        return;
    }
    if (!drawnOnPage) {
        StartPage(*record);
        drawnOnPage = true;
    }
    // FinishPage clears currentRecord, so the first record of each page is a new piece and gets
    // its LIST header again.
    bool newPiece = !currentRecord || currentRecord->section != record->section;
    if (newPiece && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(currentRecord->listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(*currentRecord, false);
        currentRecord.reset();
    }
    // From here on newPiece means that a LIST header was drawn with this record, which shifts the
    // band and adds to the height used.
    if (newPiece) {
        WriteBandMarker(*record, true);
        if (record->listHeader)
            DrawListPart(record->listHeader.get(), DrawPosition(record.get()), false);
        else
            newPiece = false;
    }
    ApplyTallies(record->pendingTallies);

    const int bottom = nextPosition.y + record->height;
    // At y 900 with the area ending at 1000, a band 300 high is split at 100. The remainder goes
    // to the front of `pending`, so it comes before every later record. If there is no remainder,
    // the band is drawn as it is.
    if (!record->Is(BandRecord::Absolute) && !record->Is(BandRecord::Together) && !newPiece && pageArea.bottom > 1 &&
        bottom > pageArea.bottom) {
        if (BandPtr remainder = SplitBand(*this, *record, pageArea.bottom - nextPosition.y))
            pending.push_front(std::move(remainder));
    }
    const POINT at = DrawPosition(record.get());
    if (!(state & Discarding))
        DrawBand(*this, record->section, record->band.get(), at, newPiece);

    if (!record->Is(BandRecord::Absolute)) {
        lastPosition = at;
        lastWithListHeader = newPiece;
        // Records that share a line move only x; the record that ends the line moves y and sends x
        // back to the left edge. From x 50, two sharing records 200 wide put the third at 450.
        if (record->Is(BandRecord::SharesLine)) {
            nextPosition.x += record->width;
        } else {
            pendingHeight -= record->height;
            nextPosition.x = pageArea.left;
            nextPosition.y += newPiece ? record->heightWithHeader : record->height;
        }
    }
    currentRecord = std::move(record);
}

int report::PageHeightOf(const BandRecord& record, bool drawnOnPage) const
{
    // The first record of a page brings its LIST header with it.
    return drawnOnPage ? record.height : record.heightWithHeader;
}

// Draws the page's first record and all that must stay with it. False means that the page filled
// before the chain ended, and OutputPage then adds nothing more.
bool report::EmitKeptChain(int& used, bool& drawnOnPage)
{
    std::array<KeepLevel, maxDepth + 1> levels{};
    int depth = 0;
    while (!pending.empty()) {
        const BandRecord& record = *pending.front();
        if (record.Is(BandRecord::BreakHeader)) {
            depth = std::min(depth + 1, maxDepth);
            levels[depth].keep = 0;
        } else if (record.Is(BandRecord::BreakFooter) && --depth < 0) {
            depth = 0;
            levels[0].keep = 0;
        }
        // With withNext 2 on the first record and 0 on the next two, `keep` goes 2, 1, 0: the
        // first two passes leave `kept` true and the third ends the chain, so three records stay
        // together.
        levels[depth].keep = std::max(levels[depth].keep, record.withNext);
        // Copied now, because EmitBand takes the record out of `pending` and may destroy it.
        const bool sharesLine = record.Is(BandRecord::SharesLine);
        if (!record.Is(BandRecord::Absolute)) {
            const int height = PageHeightOf(record, drawnOnPage);
            // The test for 0 lets the first record through even when it is taller than the page;
            // otherwise no page could ever take it.
            if (used != 0 && used + height > pageHeight)
                return false;
            if (!sharesLine)
                used += height;
        }
        EmitBand(drawnOnPage);
        bool kept = false;
        for (int level = 0; level <= depth; ++level) {
            if (levels[level].keep != 0) {
                --levels[level].keep;
                kept = true;
            }
        }
        // A record that shares its line cannot end the chain, as the rest of the line has yet to
        // come.
        if (!kept && !sharesLine)
            break;
    }
    return true;
}

// Only counts, drawing nothing: answers how many pending records may follow the `used` height
// without cutting a chain. It tracks levels as EmitKeptChain does, but looks ahead by index.
std::size_t report::CountThatFit(int used, bool drawnOnPage) const
{
    std::array<KeepLevel, maxDepth + 1> levels{};
    int depth = 0;
    std::size_t stop = pending.size();
    for (std::size_t index = 0; index < pending.size(); ++index) {
        const BandRecord& record = *pending[index];
        if (!record.Is(BandRecord::Absolute)) {
            const int height = PageHeightOf(record, drawnOnPage);
            if (used + height > pageHeight) {
                stop = index;
                break;
            }
            if (!record.Is(BandRecord::SharesLine))
                used += height;
        }
        // This runs before the record's own withNext is taken in, so a record outside any chain
        // marks itself as a possible start. If record 1 has withNext 2 and record 3 does not fit,
        // the mark is 1 and `keep` is still 1, so only record 0 is drawn.
        for (int level = 0; level <= depth; ++level) {
            if (levels[level].keep != 0)
                --levels[level].keep;
            else
                levels[level].mark = index;
        }
        if (record.Is(BandRecord::BreakHeader)) {
            depth = std::min(depth + 1, maxDepth);
            // The header is its level's first mark, so one that is kept with its next records
            // moves along with them.
            levels[depth] = {0, index};
        } else if (record.Is(BandRecord::BreakFooter) && --depth < 0) {
            depth = 0;
            levels[0] = {0, index};
        }
        levels[depth].keep = std::max(levels[depth].keep, record.withNext);
    }
    // A chain that is still open when the page is full moves to the next page whole.
    for (int level = 0; level <= depth; ++level) {
        // The outermost open chain decides, as it began first. This also holds back a chain whose
        // following records are not yet in `pending`.
        if (levels[level].keep != 0)
            return levels[level].mark;
    }
    return stop;
}

void report::OutputPage()
{
    nextPosition = {pageArea.left, pageArea.top};
    // Settled before any band is emitted, since StartPage chooses the page's DC by it.
    state = PageSelected() ? state & ~Discarding : state | Discarding;
    int used = 0;
    bool drawnOnPage = false;
    if (EmitKeptChain(used, drawnOnPage)) {
        const std::size_t count = CountThatFit(used, drawnOnPage);
        for (std::size_t emitted = 0; emitted < count && !pending.empty(); ++emitted)
            EmitBand(drawnOnPage);
    }
    FinishPage(drawnOnPage);
}

void report::FinishPage(bool drawnOnPage)
{
    // Nothing but empty bands came, so no page was opened and no page number is used up.
    if (!drawnOnPage)
        return;
    if (!(state & Discarding) && currentRecord) {
        // The trailer closes the last row, which stands below the header when that was drawn with it.
        DrawListPart(currentRecord->listTrailer.get(), lastPosition, lastWithListHeader);
        WriteBandMarker(*currentRecord, false);
        if (!currentRecord->Is(BandRecord::Alone) && pageFooter && currentRecord->pageFooter)
            DrawBand(*this, pageFooter, currentRecord->pageFooter.get(), OwnPosition(*pageFooter), false);
    }
    currentRecord.reset();
    if (state & Discarding) {
        if (pageDC != referenceDC.get())
            DeleteMetaFile(CloseMetaFile(pageDC));
    } else if (state & PreviewMode) {
        // StorePreviewPage takes over the metafile and deletes it.
        StorePreviewPage(CloseMetaFile(pageDC));
    } else {
        ::EndPage(referenceDC.get());
    }
    pageDC = nullptr;
    // Raised only after the page is stored, because the page name procedure is given this number.
    // Discarded pages count too, or PageSelected would never reach a range that starts later.
    ++nextPageNumber;
}

void report::StorePreviewPage(HMETAFILE page)
{
    // The page name procedure is the program's code, which can raise.
    const Unwound<Metafile> owned{page};
    std::string name;
    if (pageNameProcedure) {
        reinterpret_cast<PageNameProcedure>(pageNameProcedure)(nextPageNumber);
        name = TrimmedRight(PopText()).substr(0, longestPageName);
    } else {
        char directory[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        // GetTempFileNameA creates the file when its number is 0, so it is listed for deletion at
        // once. On failure the empty name keeps the page out of the queue and off the disk.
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
