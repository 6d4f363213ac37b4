// The page composer with plain tables of band sizes and flags: no window, no DC.
#include "reports/engine/page_composer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// A page 100 pixels wide and 25 high.
constexpr PageFrame smallPage{0, 0, 100, 25, 25};

struct Band {
    int height = 10;
    int width = 100;
    std::uint32_t flags = 0;
    int withPrior = 0;
    int withNext = 0;
    int pageBefore = 0;
    int pageAfter = 0;
    bool drawn = true;
    bool tallies = false;
    std::uintptr_t section = 1;
    bool listHeader = false;
    int heightWithHeader = 0;
};

// Keeps what the composer asks for and every page it plans. It cuts a band exactly at the space left.
class Recorder final : public PageComposer::Sink {
public:
    void HandOverFooter(BandId from, BandId to) override
    {
        events.push_back("footer " + names[from] + ">" + names[to]);
    }
    void HandOverTallies(BandId from, BandId to) override
    {
        events.push_back("tallies " + names[from] + ">" + names[to]);
    }
    std::optional<BandShape> Cut(BandShape& band, int space) override
    {
        events.push_back("cut " + names[band.id] + " at " + std::to_string(space));
        BandShape rest = band;
        rest.id = ++lastId;
        names[rest.id] = names[band.id] + "'";
        rest.height = rest.heightWithHeader = band.height - space;
        band.height = space;
        return rest;
    }
    void Output(PageComposer::PageSteps& page) override
    {
        for (std::size_t taken = 0; !stopAfter || taken < *stopAfter; ++taken) {
            PageStep* step = page.Next();
            if (!step)
                break;
            if (logSteps)
                events.push_back("step " + names[step->band.id]);
            page.Settle(*step);
        }
        stopAfter.reset();
        pages.push_back(page.Plan());
    }

    // Pages as "1: a(0,0) b(0,10) / 2: ...", with [x] for a band that only counts its totals.
    std::string Pages() const
    {
        std::string text;
        for (const PagePlan& page : pages) {
            text += (text.empty() ? "" : " / ") + std::to_string(page.number) + ":";
            for (const PageStep& step : page.steps) {
                const std::string& name = names.at(step.band.id);
                text += step.kind == PageStep::Kind::TalliesOnly
                            ? " [" + name + "]"
                            : " " + name + "(" + std::to_string(step.x) + "," + std::to_string(step.y) + ")";
            }
        }
        return text;
    }

    std::map<BandId, std::string> names;
    std::vector<std::string> events;
    std::vector<PagePlan> pages;
    BandId lastId = 100;
    // Whether taking a step is an event, and how many steps the next page takes before it stops as a fault would.
    bool logSteps = false;
    std::optional<std::size_t> stopAfter;
};

struct Composition {
    Recorder recorder;
    PageComposer composer{recorder};
    BandId next = 0;

    void Place(const std::string& name, const Band& band, const PageFrame& frame = smallPage)
    {
        BandShape shape{.id = ++next,
                        .section = band.section,
                        .width = band.width,
                        .height = band.height,
                        .heightWithHeader = band.heightWithHeader ? band.heightWithHeader : band.height,
                        .withPrior = band.withPrior,
                        .withNext = band.withNext,
                        .pageBefore = band.pageBefore,
                        .pageAfter = band.pageAfter,
                        .flags = band.flags,
                        .drawn = band.drawn,
                        .listHeader = band.listHeader,
                        .tallies = band.tallies};
        recorder.names[shape.id] = name;
        composer.Place(shape, frame);
    }
};

struct Case {
    const char* what;
    std::vector<std::pair<std::string, Band>> bands;
    const char* pages;
    std::vector<std::string> events;
};

TEST(PageComposer, PlacesBandsOnPagesByTheirHeightsAndFlags)
{
    const Band plain{};
    const std::vector<Case> cases{
        {"bands fill each page in turn",
         {{"a", plain}, {"b", plain}, {"c", plain}, {"d", plain}, {"e", plain}},
         "1: a(0,0) b(0,10) / 2: c(0,0) d(0,10) / 3: e(0,0)",
         {}},
        {"a page before starts a page of that number",
         {{"a", plain}, {"b", plain}, {"c", {.pageBefore = 5}}, {"d", plain}},
         "1: a(0,0) b(0,10) / 5: c(0,0) d(0,10)",
         {}},
        {"a page after ends the page and numbers the next",
         {{"a", {.pageAfter = 7}}, {"b", plain}},
         "1: a(0,0) / 7: b(0,0)",
         {}},
        {"an alone band stands on a page of its own",
         {{"a", plain}, {"b", {.flags = BandShape::Alone}}, {"c", plain}},
         "1: a(0,0) / 2: b(0,0) / 3: c(0,0)",
         {}},
        {"a chain kept with the next band moves to the next page",
         {{"a", plain}, {"b", {.withNext = 1}}, {"c", plain}},
         "1: a(0,0) / 2: b(0,0) c(0,10)",
         {}},
        {"a band kept with the one before it takes that one along",
         {{"a", plain}, {"b", plain}, {"c", {.withPrior = 1}}},
         "1: a(0,0) / 2: b(0,0) c(0,10)",
         {}},
        {"keeping with prior bands stops at the header of the band's BREAK",
         {{"y", plain},
          {"x", plain},
          {"H", {.flags = BandShape::BreakHeader}},
          {"d1", plain},
          {"d2", {.withPrior = 5}}},
         "1: y(0,0) x(0,10) / 2: H(0,0) / 3: d1(0,0) d2(0,10)",
         {}},
        {"narrow bands share a line at the height of the tallest",
         {{"a", {.width = 40}}, {"b", {.height = 12, .width = 40}}, {"c", {.width = 40}}},
         "1: a(0,0) b(40,0) c(0,12)",
         {}},
        {"an absolute band takes no room in the flow",
         {{"a", plain}, {"b", {.height = 50, .flags = BandShape::Absolute}}, {"c", plain}},
         "1: a(0,0) b(0,10) c(0,10)",
         {}},
        {"a band that printed nothing gives its page footer to the band before it",
         {{"a", plain}, {"b", {.drawn = false}}},
         "1: a(0,0)",
         {"footer b>a"}},
        {"a band of totals alone goes with the band after it",
         {{"a", plain}, {"b", {.height = 0, .width = 0, .drawn = false, .tallies = true}}, {"c", plain}},
         "1: a(0,0) c(0,10)",
         {"tallies b>c"}},
        {"a band of totals at the end only counts them",
         {{"a", plain}, {"b", {.height = 0, .width = 0, .drawn = false, .tallies = true}}},
         "1: a(0,0) [b]",
         {}},
        {"a band taller than the room left is cut there",
         {{"a", plain}, {"b", {.height = 30}}},
         "1: a(0,0) / 2: b(0,0) / 3: b'(0,0)",
         {"cut b at 25"}},
        {"a band kept together is not cut",
         {{"a", plain}, {"b", {.height = 30, .flags = BandShape::Together}}},
         "1: a(0,0) / 2: b(0,0)",
         {}},
    };
    for (const Case& test : cases) {
        Composition composition;
        for (const auto& [name, band] : test.bands)
            composition.Place(name, band);
        composition.composer.Flush(smallPage);
        EXPECT_EQ(composition.recorder.Pages(), test.pages) << test.what;
        EXPECT_EQ(composition.recorder.events, test.events) << test.what;
        EXPECT_TRUE(composition.composer.IsEmpty()) << test.what;
    }
}

TEST(PageComposer, HoldsBandsBackNoLongerThanTwoPagesWorth)
{
    Composition composition;
    for (const char* name : {"a", "b", "c", "d", "e"})
        composition.Place(name, {});
    EXPECT_EQ(composition.recorder.Pages(), "") << "50 pixels wait, two pages' worth";
    composition.Place("f", {});
    EXPECT_EQ(composition.recorder.Pages(), "1: a(0,0) b(0,10)");
    EXPECT_EQ(composition.composer.NextPageNumber(), 2);
    composition.composer.Flush(smallPage);
    EXPECT_EQ(composition.recorder.Pages(), "1: a(0,0) b(0,10) / 2: c(0,0) d(0,10) / 3: e(0,0) f(0,10)");
    EXPECT_EQ(composition.composer.NextPageNumber(), 4);
}

// P the page starts, E the piece before ends, S a piece starts, L its LIST header is drawn, H the band stands below it.
std::string StepMarks(const PagePlan& page, const Recorder& recorder)
{
    std::string text;
    for (const PageStep& step : page.steps) {
        text += (text.empty() ? "" : " ") + recorder.names.at(step.band.id) + ":";
        text += std::string{step.startsPage ? "P" : ""} + (step.endsPiece ? "E" : "") + (step.startsPiece ? "S" : "") +
                (step.listHeader ? "L" : "") + (step.listShift ? "H" : "");
    }
    return text;
}

TEST(PageComposer, APieceOfOneSectionStartsUnderItsListHeaderAndEndsWhereAnotherBegins)
{
    constexpr PageFrame tallPage{0, 0, 100, 60, 60};
    Composition composition;
    composition.Place("a", {}, tallPage);
    composition.Place("b", {}, tallPage);
    composition.Place("c", {.section = 2, .listHeader = true, .heightWithHeader = 15}, tallPage);
    composition.Place("d", {.section = 2, .listHeader = true, .heightWithHeader = 15}, tallPage);
    composition.composer.Flush(tallPage);
    ASSERT_EQ(composition.recorder.pages.size(), 1u);
    EXPECT_EQ(StepMarks(composition.recorder.pages[0], composition.recorder), "a:PS b: c:ESLH d:");
    // The first band of a piece takes its header's room; the next of the same section follows it.
    EXPECT_EQ(composition.recorder.Pages(), "1: a(0,0) b(0,10) c(0,20) d(0,35)");
}

} // namespace

TEST(PageComposer, HandsOutAPageBandByBandSoThatWhatIsNotYetTakenStillWaitsWhole)
{
    Composition composition;
    composition.recorder.logSteps = true;
    composition.Place("a", {.height = 10});
    composition.Place("b", {.height = 10});
    composition.Place("c", {.height = 30});
    composition.recorder.stopAfter = 1;
    composition.composer.Flush(smallPage);
    // The first page stopped after a, and b went on the next; c was cut only when its turn came.
    EXPECT_EQ(composition.recorder.Pages(), "1: a(0,0) / 2: b(0,0) / 3: c(0,0) / 4: c'(0,0)");
    EXPECT_EQ(composition.recorder.events,
              (std::vector<std::string>{"step a", "step b", "step c", "cut c at 25", "step c'"}));
}
