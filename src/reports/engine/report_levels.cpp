// PRINT and ENDPAGE: BREAK levels, running totals, and the band records that wait for a page.
#include "reports/engine/report.h"

#include "reports/engine/smart_string.h"

#include <morvane/errors.h>

#include <algorithm>
#include <ranges>

namespace {

// Turns PRINT calls into band records and queues them until pages are output. Print closes the
// BREAK levels that have ended, opens those the detail needs, and passes footers, headers and the
// detail to PlaceBand in that order. currentLevel is the innermost open level; the ones around it
// are reached through enclosing. Footers are drawn early, after a detail is tallied, and wait in
// their levels until CloseLevel takes them.
constexpr char moduleName[] = "WSLREPORT";

using Level = SmartStringControl::Level;

} // namespace

// Walks a copy of totals, so the list may change while a total acts. With a null captured the
// totals are still tallied and only the values they return are dropped.
void report::TallyBand(const reportcontainer& band, PendingTallies* captured)
{
    for (SmartStringControl* total : std::vector{totals}) {
        if (!total->ListsBandOrDefault(band))
            continue;
        if (UfoPtr value = total->LevelAction(Level::Tally); value && captured)
            captured->push_back({std::move(value), total});
    }
}

void report::LevelAction(const reportbreak& level, int mode, PendingTallies* captured)
{
    for (SmartStringControl* total : std::vector{totals}) {
        if (!total->ListsBand(level))
            continue;
        if (UfoPtr value = total->LevelAction(static_cast<Level>(mode)); value && captured)
            captured->push_back({std::move(value), total});
    }
}

// The header stays in the report because FromFooter copies the last one drawn here instead of
// drawing its own.
void report::RenderPageHeader()
{
    int width = 0;
    int height = 0;
    pageHeaderMetafile = pageHeader ? pageHeader->RenderSection(width, height, nullptr) : Metafile{};
}

Metafile report::RenderPageFooter()
{
    int width = 0;
    int height = 0;
    return pageFooter ? pageFooter->RenderSection(width, height, nullptr) : Metafile{};
}

// A null section, as for a level without a header, gives a record with no band and no size, but
// still with a page header and footer.
BandPtr report::FromSection(reportcontainer* section, std::uint32_t flags)
{
    auto record = std::make_unique<BandRecord>();
    record->flags = flags;
    record->section = section;
    if (section) {
        if (const auto* keeping = dynamic_cast<const reportsection*>(section)) {
            record->withPrior = keeping->withPrior;
            record->withNext = keeping->withNext;
            record->pageBefore = keeping->pageBefore;
            record->pageAfter = keeping->pageAfter;
        }
        if (section->HasFlag(reportcontainer::Alone))
            record->flags |= BandRecord::Alone;
        if (section->HasFlag(reportcontainer::Together))
            record->flags |= BandRecord::Together;
        if (section->HasFlag(reportcontainer::Absolute))
            record->flags |= BandRecord::Absolute;
        section->GetRect(record->rect);
    }
    // The order counts: the page header is drawn before the detail is tallied, the band and the
    // page footer after it.
    RenderPageHeader();
    record->pageHeader = CopyMetafile(pageHeaderMetafile.get());
    if (section && section->type == ObjectType::Detail)
        TallyBand(*section, &record->pendingTallies);
    if (section) {
        record->band = section->RenderSection(record->width, record->height, &drawing);
        const int listHeight = section->RenderListHeaders(record->listHeader, record->listTrailer);
        record->heightWithHeader = std::max(listHeight, record->height);
    }
    record->pageFooter = RenderPageFooter();
    return record;
}

// Uses the footer that RefreshFooters drew after the last detail, as the data may by now belong to
// the next group. The metafile is moved out, so the level has none until the next refresh.
BandPtr report::FromFooter(reportbreak& level)
{
    auto record = std::make_unique<BandRecord>();
    record->flags = BandRecord::BreakFooter | BandRecord::OfBreak;
    record->section = level.footer;
    if (level.footer) {
        record->withPrior = level.footer->withPrior;
        record->withNext = level.footer->withNext;
        record->pageBefore = level.footer->pageBefore;
        record->pageAfter = level.footer->pageAfter;
        if (level.footer->HasFlag(reportcontainer::Alone))
            record->flags |= BandRecord::Alone;
        if (level.footer->HasFlag(reportcontainer::Together))
            record->flags |= BandRecord::Together;
        if (level.footer->HasFlag(reportcontainer::Absolute))
            record->flags |= BandRecord::Absolute;
        level.footer->GetRect(record->rect);
    }
    record->band = std::move(level.footerMetafile);
    record->width = level.footerWidth;
    record->height = record->heightWithHeader = level.footerHeight;
    record->pageHeader = CopyMetafile(pageHeaderMetafile.get());
    record->pageFooter = RenderPageFooter();
    record->pendingTallies = CopyTallies(level.pendingTallies);
    return record;
}

// Levels close from the inside out; closing one that is not the innermost raises an internal
// error.
void report::CloseLevel(reportbreak* level)
{
    if (level != currentLevel)
        return RunTimeError(Error::InternalError01, moduleName);
    LevelAction(*level, static_cast<int>(Level::RestorePop), nullptr);
    PlaceBand(FromFooter(*level));
    currentLevel = level->enclosing;
}

// Opens the levels inside from, down to target, outermost first. With C inside B inside A, from A
// to C, the chain is collected as C, B and the headers go out as B, C. If from does not enclose
// target, the walk runs on to the outermost level.
void report::OpenLevels(reportbreak* from, reportbreak* target)
{
    std::vector<reportbreak*> chain;
    for (reportbreak* level = target; level && level != from; level = level->enclosing)
        chain.push_back(level);
    for (reportbreak* level : std::views::reverse(chain)) {
        for (SmartStringControl* total : std::vector{totals})
            total->Reset(level);
        level->HasChanged();
        LevelAction(*level, static_cast<int>(Level::Push), nullptr);
        PlaceBand(FromSection(level->header, BandRecord::BreakHeader | BandRecord::OfBreak));
        currentLevel = level;
    }
}

// Draws the footers of the open levels after every detail, because a break is noticed only by the
// next Print, when the data has moved on.
void report::RefreshFooters()
{
    for (reportbreak* level = currentLevel; level; level = level->enclosing) {
        level->pendingTallies.clear();
        LevelAction(*level, static_cast<int>(Level::Refresh), &level->pendingTallies);
        level->footerMetafile.reset();
        level->footerWidth = level->footerHeight = 0;
        if (level->footer)
            level->footerMetafile = level->footer->RenderSection(level->footerWidth, level->footerHeight, nullptr);
    }
    // A second walk, so that no level's totals are restored before all the open footers are drawn.
    for (reportbreak* level = currentLevel; level; level = level->enclosing)
        LevelAction(*level, static_cast<int>(Level::RestorePop), nullptr);
}

void report::Print(int equate)
{
    EnsureStarted();
    if (!hwnd || (state & Stopped))
        return;
    auto* band = dynamic_cast<reportsection*>(FindFieldByEquate(this, equate));
    if (!band || band->type != ObjectType::Detail || band->window != this)
        return;
    reportbreak* target = band->enclosing;

    while (currentLevel && !currentLevel->Encloses(target))
        CloseLevel(currentLevel);
    reportbreak* outermostChanged = nullptr;
    // Does not stop at the first change, since a change further out ends the levels inside it too.
    // With A around B around C, and B and C changed, outermostChanged ends as B: C and B close, A
    // stays open.
    for (reportbreak* level = currentLevel; level; level = level->enclosing) {
        if (level->HasChanged())
            outermostChanged = level;
    }
    if (outermostChanged) {
        const reportbreak* stop = outermostChanged->enclosing;
        while (currentLevel && currentLevel != stop)
            CloseLevel(currentLevel);
    }
    OpenLevels(currentLevel, target);
    currentLevel = target;

    if (flags & HiddenReport)
        return TallyBand(*band, nullptr);
    // FromSection tallies the detail, so it must run before RefreshFooters for the footers to
    // count it.
    BandPtr record = FromSection(band, 0);
    RefreshFooters();
    PlaceBand(std::move(record));
}

// noFlush only keeps the levels open; the waiting bands are output either way.
void report::EndPage(bool noFlush)
{
    EnsureStarted();
    if (state & Stopped)
        return;
    if (!noFlush) {
        while (currentLevel)
            CloseLevel(currentLevel);
    }
    FlushPages();
}

// Ends only if OutputPage keeps taking bands from pending. With lineWidth at 0 the next band
// starts a new line.
void report::FlushPages()
{
    while (!pending.empty())
        OutputPage();
    lineWidth = 0;
}

// With a pageHeight of 1000, a pendingHeight of 2000 still waits and 2001 outputs one page.
void report::CheckOverflow()
{
    if (pendingHeight > 2 * pageHeight && !pending.empty())
        OutputPage();
}

void report::PlaceBand(BandPtr record)
{
    BandRecord& placed = *record;
    const bool alone = placed.Is(BandRecord::Alone);
    // A pageBefore of 0 asks for no break, a positive one breaks and numbers the next page, a
    // negative one only breaks. The flush comes before the record is queued, so the record lands
    // after the break.
    const bool breaksBefore = placed.pageBefore != 0 || alone;
    if (breaksBefore) {
        FlushPages();
        if (placed.pageBefore > 0)
            nextPageNumber = placed.pageBefore;
    } else if (placed.pageAfter == 0 && !placed.band && !placed.IsHeaderOrFooter() && placed.pendingTallies.empty() &&
               !pending.empty()) {
        // A band that printed nothing still shows its page footer where the band before it lands.
        pending.back()->pageFooter = std::move(placed.pageFooter);
        return;
    }

    BandRecord* previous = pending.empty() ? nullptr : pending.back().get();
    pending.push_back(std::move(record));
    if (previous) {
        if (placed.listHeader && previous->section != placed.section)
            placed.height = std::max(placed.height, placed.heightWithHeader);
        // A waiting record that holds only tallies is folded into the new one, and its size is
        // taken back out of the sums. It stands just before the last element, and previous must
        // not be used after the erase.
        if (!previous->band && !previous->IsHeaderOrFooter() && !previous->pendingTallies.empty()) {
            lineWidth -= previous->width;
            pendingHeight -= previous->height;
            for (PendingTally& tally : previous->pendingTallies)
                placed.pendingTallies.insert(placed.pendingTallies.begin(), std::move(tally));
            pending.erase(pending.end() - 2);
        }
    }

    // Such a record stays queued but takes no room in lineWidth or pendingHeight.
    if ((placed.width == 0 || placed.height == 0) && placed.pendingTallies.empty())
        return CheckOverflow();

    if (!placed.Is(BandRecord::Absolute)) {
        BandRecord* earlier = nullptr;
        // Looks for the band whose line this one may join. A band with a list header starts a line
        // of its own, and absolute bands are passed over because they stand outside the lines.
        if (placed.height && lineWidth != 0 && !placed.listHeader) {
            for (auto it = pending.rbegin() + 1; it != pending.rend(); ++it) {
                if (!(*it)->Is(BandRecord::Absolute)) {
                    earlier = it->get();
                    break;
                }
            }
        }
        // In an area 800 wide with 500 used, a band 300 wide still fits and one of 301 starts a
        // new line.
        if (!earlier || lineWidth + placed.width > pageArea.right - pageArea.left) {
            lineWidth = 0;
        } else {
            // Bands on one line get the height of the tallest, and the line counts once. With 120
            // pending, an earlier band of 20 and a new one of 30, the sum becomes 120 - 20 + 30 =
            // 130.
            const int height = std::max(placed.height, earlier->height);
            placed.height = height;
            pendingHeight -= earlier->height;
            earlier->height = height;
            earlier->flags |= BandRecord::SharesLine;
            // SharesLine means that the next band stands on the same line, so the first band
            // without it belongs to the line above and ends the walk.
            for (auto it = pending.rbegin() + 1; it != pending.rend(); ++it) {
                BandRecord& before = **it;
                if (&before == earlier || before.Is(BandRecord::Absolute))
                    continue;
                if (!before.Is(BandRecord::SharesLine))
                    break;
                before.height = height;
            }
        }
        lineWidth += placed.width;
        pendingHeight += placed.height;

        // Ties up to withPrior earlier bands to their successors. Going backwards, a footer enters
        // a finished level and its header leaves it; a header met at nesting 0 opens the level
        // this band is in, and nothing before it is tied.
        int nesting = 0;
        int passed = 0;
        for (auto it = pending.rbegin() + 1; it != pending.rend() && passed < placed.withPrior; ++it, ++passed) {
            BandRecord& before = **it;
            if (before.Is(BandRecord::BreakFooter))
                ++nesting;
            else if (before.Is(BandRecord::BreakHeader)) {
                if (nesting == 0)
                    break;
                --nesting;
            }
            before.withNext = std::max(before.withNext, 1);
        }
    }

    if (placed.pageAfter != 0 || placed.Is(BandRecord::Alone)) {
        // Read before the flush, which may destroy the record.
        const int after = placed.pageAfter;
        FlushPages();
        if (after > 0)
            nextPageNumber = after;
        return;
    }
    CheckOverflow();
}
