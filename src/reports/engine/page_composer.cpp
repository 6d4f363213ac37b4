// Placing bands on pages: breaks before and after a band, totals that wait for a band to go with, bands that share a
// line, chains that keep bands together, how many bands fit, and when a band must be cut.
#include "reports/engine/page_composer.h"

#include <algorithm>
#include <array>

namespace {

// BREAKs nested deeper than this keep their bands with the deepest level counted.
constexpr int maxDepth = 10;

struct KeepLevel {
    int keep = 0;
    std::size_t mark = 0;
};
using KeepLevels = std::array<KeepLevel, maxDepth + 1>;

// A BREAK's header opens a level of keeping and its footer closes it.
void EnterLevel(const BandShape& band, KeepLevels& levels, int& depth, std::size_t mark)
{
    if (band.Is(BandShape::BreakHeader)) {
        depth = std::min(depth + 1, maxDepth);
        levels[depth] = {0, mark};
    } else if (band.Is(BandShape::BreakFooter) && --depth < 0) {
        depth = 0;
        levels[0] = {0, mark};
    }
    levels[depth].keep = std::max(levels[depth].keep, band.withNext);
}

// The first band of a page brings its LIST header with it.
int PageHeightOf(const BandShape& band, bool pageMade)
{
    return pageMade ? band.height : band.heightWithHeader;
}

} // namespace

struct PageComposer::PageInProgress {
    enum class Phase {
        KeptChain,
        Counting,
        Done,
    };

    const PageFrame& frame;
    PagePlan plan;
    int used = 0;
    int x = 0;
    int y = 0;
    // The section of the piece being drawn.
    std::optional<std::uintptr_t> piece{};
    Phase phase = Phase::KeptChain;
    KeepLevels levels{};
    int depth = 0;
    // The bands that fit are counted once the band that ended the chain is settled, and handed out up to that count.
    bool countDue = false;
    std::size_t count = 0;
    std::size_t emitted = 0;
    // The step handed out last, which the flow of the page moves past before the next one.
    std::optional<std::size_t> drawing{};
};

const PagePlan& PageComposer::PageSteps::Plan() const
{
    return page.plan;
}

PageStep* PageComposer::PageSteps::Next()
{
    return composer.NextStep(page);
}

void PageComposer::PageSteps::Settle(PageStep& step)
{
    composer.CutAtBottom(page, step);
}

void PageComposer::Place(BandShape band, const PageFrame& frame)
{
    if (!BreakBefore(band, frame))
        return;
    if (!pending.empty() && band.listHeader && pending.back().section != band.section)
        band.height = std::max(band.height, band.heightWithHeader);
    pending.push_back(band);
    JoinPrevious();
    BandShape& placed = pending.back();
    if (placed.IsEmpty() && !placed.tallies)
        return CheckOverflow(frame);
    if (!placed.Is(BandShape::Absolute)) {
        ShareLine(placed, frame);
        KeepWithPrior(placed.withPrior);
    }
    if (placed.pageAfter != 0 || placed.Is(BandShape::Alone))
        return BreakAfter(placed.pageAfter, frame);
    CheckOverflow(frame);
}

bool PageComposer::BreakBefore(const BandShape& band, const PageFrame& frame)
{
    if (band.pageBefore != 0 || band.Is(BandShape::Alone)) {
        Flush(frame);
        if (band.pageBefore > 0)
            nextPageNumber = band.pageBefore;
        return true;
    }
    if (band.pageAfter == 0 && !band.drawn && !band.IsHeaderOrFooter() && !band.tallies && !pending.empty()) {
        // A band that printed nothing still shows its page footer where the band before it lands.
        sink.HandOverFooter(band.id, pending.back().id);
        return false;
    }
    return true;
}

// A band that printed nothing but totals goes with the band after it.
void PageComposer::JoinPrevious()
{
    if (pending.size() < 2)
        return;
    const BandShape& previous = pending[pending.size() - 2];
    if (previous.drawn || previous.IsHeaderOrFooter() || !previous.tallies)
        return;
    lineWidth -= previous.width;
    pendingHeight -= previous.height;
    sink.HandOverTallies(previous.id, pending.back().id);
    pending.back().tallies = true;
    pending.erase(pending.end() - 2);
}

// A band that fits beside the one before it stands on its line, and the line takes the height of its tallest band.
void PageComposer::ShareLine(BandShape& placed, const PageFrame& frame)
{
    const std::size_t last = pending.size() - 1;
    std::optional<std::size_t> earlier;
    if (placed.height && lineWidth != 0 && !placed.listHeader) {
        for (std::size_t index = last; index-- > 0;) {
            if (!pending[index].Is(BandShape::Absolute)) {
                earlier = index;
                break;
            }
        }
    }
    if (!earlier || lineWidth + placed.width > frame.right - frame.left) {
        lineWidth = 0;
    } else {
        BandShape& beside = pending[*earlier];
        const int height = std::max(placed.height, beside.height);
        placed.height = height;
        pendingHeight -= beside.height;
        beside.height = height;
        beside.flags |= BandShape::SharesLine;
        for (std::size_t index = last; index-- > 0;) {
            BandShape& before = pending[index];
            if (index == *earlier || before.Is(BandShape::Absolute))
                continue;
            if (!before.Is(BandShape::SharesLine))
                break;
            before.height = height;
        }
    }
    lineWidth += placed.width;
    pendingHeight += placed.height;
}

// The bands before it keep with the next band, up to the BREAK header that opens its level.
void PageComposer::KeepWithPrior(int withPrior)
{
    int nesting = 0;
    int passed = 0;
    for (std::size_t index = pending.size() - 1; index-- > 0 && passed < withPrior; ++passed) {
        BandShape& before = pending[index];
        if (before.Is(BandShape::BreakFooter)) {
            ++nesting;
        } else if (before.Is(BandShape::BreakHeader)) {
            if (nesting == 0)
                break;
            --nesting;
        }
        before.withNext = std::max(before.withNext, 1);
    }
}

void PageComposer::BreakAfter(int pageAfter, const PageFrame& frame)
{
    Flush(frame);
    if (pageAfter > 0)
        nextPageNumber = pageAfter;
}

// Bands are held back no longer than two pages' worth.
void PageComposer::CheckOverflow(const PageFrame& frame)
{
    if (pendingHeight > 2 * frame.height && !pending.empty())
        OutputPage(frame);
}

void PageComposer::Flush(const PageFrame& frame)
{
    while (!pending.empty())
        OutputPage(frame);
    lineWidth = 0;
}

void PageComposer::Clear()
{
    pending.clear();
}

void PageComposer::Restart()
{
    Clear();
    lineWidth = pendingHeight = 0;
    nextPageNumber = 1;
}

void PageComposer::OutputPage(const PageFrame& frame)
{
    PageInProgress page{.frame = frame, .plan = {.number = nextPageNumber}, .x = frame.left, .y = frame.top};
    PageSteps steps{*this, page};
    sink.Output(steps);
    Advance(page);
    if (page.plan.made)
        ++nextPageNumber;
}

PageStep* PageComposer::NextStep(PageInProgress& page)
{
    using enum PageInProgress::Phase;
    Advance(page);
    if (page.phase == KeptChain) {
        if (PageStep* step = NextOfKeptChain(page))
            return step;
    }
    if (page.countDue) {
        page.count = CountThatFit(page);
        page.countDue = false;
    }
    if (page.phase == Counting && page.emitted < page.count && !pending.empty()) {
        ++page.emitted;
        return EmitBand(page);
    }
    page.phase = Done;
    return nullptr;
}

PageStep* PageComposer::NextOfKeptChain(PageInProgress& page)
{
    using enum PageInProgress::Phase;
    if (pending.empty()) {
        page.phase = Counting;
        page.countDue = true;
        return nullptr;
    }
    const BandShape& band = pending.front();
    EnterLevel(band, page.levels, page.depth, 0);
    const bool sharesLine = band.Is(BandShape::SharesLine);
    if (!band.Is(BandShape::Absolute)) {
        const int height = PageHeightOf(band, page.plan.made);
        if (page.used != 0 && page.used + height > page.frame.height) {
            page.phase = Done;
            return nullptr;
        }
        if (!sharesLine)
            page.used += height;
    }
    PageStep* step = EmitBand(page);
    bool kept = false;
    for (int level = 0; level <= page.depth; ++level) {
        if (page.levels[level].keep != 0) {
            --page.levels[level].keep;
            kept = true;
        }
    }
    if (!kept && !sharesLine) {
        page.phase = Counting;
        page.countDue = true;
    }
    return step;
}

std::size_t PageComposer::CountThatFit(const PageInProgress& page) const
{
    int used = page.used;
    KeepLevels levels{};
    int depth = 0;
    std::size_t stop = pending.size();
    for (std::size_t index = 0; index < pending.size(); ++index) {
        const BandShape& band = pending[index];
        if (!band.Is(BandShape::Absolute)) {
            const int height = PageHeightOf(band, page.plan.made);
            if (used + height > page.frame.height) {
                stop = index;
                break;
            }
            if (!band.Is(BandShape::SharesLine))
                used += height;
        }
        for (int level = 0; level <= depth; ++level) {
            if (levels[level].keep != 0)
                --levels[level].keep;
            else
                levels[level].mark = index;
        }
        EnterLevel(band, levels, depth, index);
    }
    // A chain that is still open when the page is full moves to the next page whole.
    for (int level = 0; level <= depth; ++level) {
        if (levels[level].keep != 0)
            return levels[level].mark;
    }
    return stop;
}

PageStep* PageComposer::EmitBand(PageInProgress& page)
{
    PageStep& step = page.plan.steps.emplace_back(PageStep{.band = pending.front()});
    pending.pop_front();
    const BandShape& band = step.band;
    if (!band.Is(BandShape::BreakFooter) && band.IsEmpty()) {
        step.kind = PageStep::Kind::TalliesOnly;
        return &step;
    }
    step.startsPage = !page.plan.made;
    page.plan.made = true;
    const bool newPiece = !page.piece || *page.piece != band.section;
    step.endsPiece = newPiece && page.piece;
    if (newPiece) {
        step.startsPiece = true;
        step.listHeader = band.listHeader;
    }
    step.listShift = newPiece && band.listHeader;
    step.x = page.x;
    step.y = page.y;
    page.piece = band.section;
    page.drawing = page.plan.steps.size() - 1;
    return &step;
}

void PageComposer::CutAtBottom(PageInProgress& page, PageStep& step)
{
    BandShape& band = step.band;
    const int bottom = page.frame.bottom;
    if (step.kind == PageStep::Kind::TalliesOnly || band.Is(BandShape::Absolute) || band.Is(BandShape::Together) ||
        step.listShift || bottom <= 1 || step.y + band.height <= bottom)
        return;
    if (const std::optional<BandShape> rest = sink.Cut(band, bottom - step.y))
        pending.push_front(*rest);
}

void PageComposer::Advance(PageInProgress& page)
{
    if (!page.drawing)
        return;
    const PageStep& step = page.plan.steps[*page.drawing];
    page.drawing.reset();
    const BandShape& band = step.band;
    if (band.Is(BandShape::Absolute))
        return;
    if (band.Is(BandShape::SharesLine)) {
        page.x += band.width;
    } else {
        pendingHeight -= band.height;
        page.x = page.frame.left;
        page.y += step.listShift ? band.heightWithHeader : band.height;
    }
}
