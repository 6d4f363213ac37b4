// PRINT and ENDPAGE: BREAK levels, running totals, and the bands that go to the page composer.
#include "reports/report/report.h"

#include "reports/report/smart_string.h"

#include <morvane/errors.h>

#include <algorithm>
#include <ranges>

namespace {

// Turns a PRINT into bands for the page composer: it closes the BREAK levels that end, opens those
// that begin, tallies and records the detail, then renders the footers of the open levels ahead of
// time. currentLevel is the innermost open level, and its enclosing chain is the stack that
// closing and opening walk. The recorded band is stored in bands under a fresh id, while the
// composer receives a BandShape with its measurements and flags. The hand-over methods move a page
// footer or tallies from one stored record to another and drop the source.
constexpr char moduleName[] = "WSLREPORT";

using Level = SmartStringControl::Level;

} // namespace

void report::TallyBand(const reportcontainer& band, PendingTallies* captured)
{
    // The loop runs over a copy of totals, so a change to the list while a total acts cannot
    // invalidate the iteration.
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

void report::RenderPageHeader()
{
    int width = 0;
    int height = 0;
    pageHeaderMetafile = pageHeader ? Shared(pageHeader->RenderSection(width, height, nullptr)) : nullptr;
}

SharedMetafile report::RenderPageFooter()
{
    int width = 0;
    int height = 0;
    return pageFooter ? Shared(pageFooter->RenderSection(width, height, nullptr)) : nullptr;
}

namespace {

// How the section keeps with others and breaks pages, as its band takes it.
void TakeKeeping(const reportcontainer& section, BandShape& shape)
{
    if (const auto* keeping = dynamic_cast<const reportsection*>(&section)) {
        shape.withPrior = keeping->withPrior;
        shape.withNext = keeping->withNext;
        shape.pageBefore = keeping->pageBefore;
        shape.pageAfter = keeping->pageAfter;
    }
    if (section.HasFlag(reportcontainer::Alone))
        shape.flags |= BandShape::Alone;
    if (section.HasFlag(reportcontainer::Together))
        shape.flags |= BandShape::Together;
    if (section.HasFlag(reportcontainer::Absolute))
        shape.flags |= BandShape::Absolute;
}

} // namespace

BandShape report::Keep(BandShape shape, BandRecord record)
{
    // These flags are read before the record is moved into bands, because the move empties it.
    shape.drawn = static_cast<bool>(record.band);
    shape.listHeader = static_cast<bool>(record.listHeader);
    shape.tallies = !record.pendingTallies.empty();
    bands.insert_or_assign(shape.id, std::move(record));
    return shape;
}

BandShape report::FromSection(reportcontainer* section, std::uint32_t flags)
{
    // A null section still yields a band with an id, flags, page header and page footer;
    // OpenLevels gets one for a level without a header.
    BandShape shape{.id = ++lastBandId, .section = reinterpret_cast<std::uintptr_t>(section), .flags = flags};
    BandRecord record{.section = section};
    if (section) {
        TakeKeeping(*section, shape);
        section->GetRect(record.rect);
    }
    // The page header is rendered before the detail is tallied, the band and the page footer after
    // it. Moving the tally would change which of them are drawn with this row counted.
    RenderPageHeader();
    record.pageHeader = pageHeaderMetafile;
    if (section && section->type == ObjectType::Detail)
        TallyBand(*section, &record.pendingTallies);
    if (section) {
        record.band = section->RenderSection(shape.width, shape.height, &drawing);
        const int listHeight = section->RenderListHeaders(record.listHeader, record.listTrailer);
        shape.heightWithHeader = std::max(listHeight, shape.height);
    }
    record.pageFooter = RenderPageFooter();
    return Keep(shape, std::move(record));
}

BandShape report::FromFooter(reportbreak& level)
{
    BandShape shape{.id = ++lastBandId,
                    .section = reinterpret_cast<std::uintptr_t>(level.footer),
                    .flags = BandShape::BreakFooter | BandShape::OfBreak};
    BandRecord record{.section = level.footer};
    if (level.footer) {
        TakeKeeping(*level.footer, shape);
        level.footer->GetRect(record.rect);
    }
    // RefreshFooters made this picture at the last detail, so it is moved here, not rendered
    // again. The tallies are copied and stay with the level until the next refresh clears them.
    record.band = std::move(level.footerMetafile);
    shape.width = level.footerWidth;
    shape.height = shape.heightWithHeader = level.footerHeight;
    record.pageHeader = pageHeaderMetafile;
    record.pageFooter = RenderPageFooter();
    record.pendingTallies = CopyTallies(level.pendingTallies);
    return Keep(shape, std::move(record));
}

void report::CloseLevel(reportbreak* level)
{
    // Levels close strictly from the inside out; another level is refused with an error and
    // nothing is popped.
    if (level != currentLevel)
        return RunTimeError(Error::InternalError01, moduleName);
    LevelAction(*level, static_cast<int>(Level::RestorePop), nullptr);
    PlaceBand(FromFooter(*level));
    currentLevel = level->enclosing;
}

void report::OpenLevels(reportbreak* from, reportbreak* target)
{
    // Collected from the target outward, then opened in reverse. With A open and a target C inside
    // B inside A, the chain is C, B, and B opens before C.
    std::vector<reportbreak*> chain;
    for (reportbreak* level = target; level && level != from; level = level->enclosing)
        chain.push_back(level);
    for (reportbreak* level : std::views::reverse(chain)) {
        for (SmartStringControl* total : std::vector{totals})
            total->Reset(level);
        // The answer is dropped, because the level is being opened whatever it says.
        level->HasChanged();
        LevelAction(*level, static_cast<int>(Level::Push), nullptr);
        PlaceBand(FromSection(level->header, BandShape::BreakHeader | BandShape::OfBreak));
        currentLevel = level;
    }
}

void report::RefreshFooters()
{
    for (reportbreak* level = currentLevel; level; level = level->enclosing) {
        // Cleared first, or the tallies captured at the previous detail would pile up with the new
        // ones.
        level->pendingTallies.clear();
        LevelAction(*level, static_cast<int>(Level::Refresh), &level->pendingTallies);
        level->footerMetafile.reset();
        // RenderSection leaves both sizes untouched when it cannot create its recording, so old
        // numbers must not remain.
        level->footerWidth = level->footerHeight = 0;
        if (level->footer)
            level->footerMetafile = level->footer->RenderSection(level->footerWidth, level->footerHeight, nullptr);
    }
    // A second pass, so that no total is restored while a footer still waits to be rendered.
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

    // A level encloses itself, so it stays open for a detail directly in it. A detail outside
    // every BREAK has a null target and closes them all.
    while (currentLevel && !currentLevel->Encloses(target))
        CloseLevel(currentLevel);
    reportbreak* outermostChanged = nullptr;
    // Every open level is asked, even after one has changed, and the outermost change wins. With A
    // around B around C and changes in A and C, the levels close as C, B, A, and OpenLevels then
    // reopens them from A down to the target.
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

    // A hidden report still closes and opens levels and tallies the row, but records no detail
    // band and refreshes no footers.
    if (flags & HiddenReport)
        return TallyBand(*band, nullptr);
    // FromSection tallies the detail before RefreshFooters renders, so the footers kept for a
    // later close are drawn after this row's tally.
    const BandShape shape = FromSection(band, 0);
    RefreshFooters();
    PlaceBand(shape);
}

void report::EndPage(bool noFlush)
{
    EnsureStarted();
    if (state & Stopped)
        return;
    // noFlush only keeps the levels open across the page end; the composer is flushed either way.
    if (!noFlush) {
        while (currentLevel)
            CloseLevel(currentLevel);
    }
    FlushPages();
}

PageFrame report::Frame() const
{
    return {pageArea.left, pageArea.top, pageArea.right, pageArea.bottom, pageHeight};
}

void report::FlushPages()
{
    composer.Flush(Frame());
}

void report::PlaceBand(const BandShape& shape)
{
    composer.Place(shape, Frame());
}

void report::HandOverFooter(BandId from, BandId to)
{
    // The source id must be in bands, since the iterator is used without a check; at throws for an
    // unknown target.
    const auto source = bands.find(from);
    bands.at(to).pageFooter = std::move(source->second.pageFooter);
    bands.erase(source);
}

void report::HandOverTallies(BandId from, BandId to)
{
    const auto source = bands.find(from);
    // Each tally goes to the front, so a and b handed to a record that holds c give b, a, c.
    PendingTallies& target = bands.at(to).pendingTallies;
    for (PendingTally& tally : source->second.pendingTallies)
        target.insert(target.begin(), std::move(tally));
    bands.erase(source);
}
