// Reports through the DLL: bands printed into preview pages, totals, BREAKs and the rules for page breaks.
#include "report_files.h"
#include "support/caught_diagnostics.h"
#include "support/description/description.h"
#include "support/faults.h"
#include "support/heap_blocks.h"
#include "support/held_handles.h"
#include "support/program_thread_lock.h"
#include "support/protected_call.h"
#include "support/import_diversion.h"
#include "support/language_threads.h"
#include "support/queues.h"
#include "support/settled_threads.h"
#include "support/test_thread.h"
#include "support/values.h"
#include "support/window/properties.h"
#include "support/window/refused_windows.h"

#include <morvane/accept.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/properties.h>
#include <morvane/threads.h>
#include <morvane/ufo_strings.h>
#include <morvane/property_access.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace decl;

constexpr int detailFeq = 10;
constexpr int breakFeq = 20;
constexpr int pageSum = 0x11; // Sum, restarted on every page
constexpr int sum = 1;
constexpr char totalKeyword[] = "SMARTSTRING";

// A report in points whose pages are 100 high, with its preview QUEUE.
class PreviewReport {
public:
    explicit PreviewReport(const std::vector<Node>& bands, int pageHeight = 100, std::uint32_t flags = 0)
        : description_{MakeReport(bands, pageHeight, flags)}, report_{description_.Declare(Mor$propen)}
    {
        Mor$OPENwindow(report_);
    }
    ~PreviewReport() { Mor$freewindow(report_); }

    reportscreen* get() const { return report_; }
    // For a test that has the report freed itself.
    void Forget() { report_ = nullptr; }
    std::vector<std::string> Pages() { return Split(pages_.Column("Name")); }

    // The text comments of the report's strings, page by page.
    std::vector<std::vector<std::string>> PageTexts()
    {
        std::vector<std::vector<std::string>> texts;
        for (const std::string& name : Pages())
            texts.push_back(TextsOf(CommentsOf(ReadPreviewFile(name).metafile), totalKeyword));
        return texts;
    }

private:
    Node MakeReport(const std::vector<Node>& bands, int pageHeight, std::uint32_t flags)
    {
        Node report = Report(At(0, 0, 300, pageHeight), Points, Flags{flags}, Use(QueueField(pages_, 1)));
        Add(report, bands);
        return report;
    }

    static std::vector<std::string> Split(const std::string& column)
    {
        std::vector<std::string> names;
        for (std::size_t start = 0; start < column.size();) {
            const std::size_t end = std::min(column.find(' ', start), column.size());
            if (end > start)
                names.push_back(column.substr(start, end - start));
            start = end + 1;
        }
        return names;
    }

    DeclaredQueue pages_{Declare::String("Name", MAX_PATH)};
    Description description_;
    reportscreen* report_;
};

using Texts = std::vector<std::vector<std::string>>;

TEST(ReportPages, FiveDetailsOnPagesOfTwoShowTheirPageSumsAndCloseDeletesTheFiles)
{
    int value = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20))),
         Footer(At(0, 110, 300, 20), String("@n02", Use(value), TotalKind(pageSum), At(0, 0, 50, 20)))}};
    for (value = 1; value <= 5; ++value)
        Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);

    const std::vector<std::string> pages = report.Pages();
    ASSERT_EQ(pages.size(), 3u);
    for (const std::string& page : pages) {
        const PreviewFile file = ReadPreviewFile(page);
        EXPECT_TRUE(file.headerValid) << page;
        EXPECT_GT(file.unitsPerInch, 0);
    }
    EXPECT_EQ(report.PageTexts(), (Texts{{"1", "2", "03"}, {"3", "4", "07"}, {"5", "05"}}));

    Mor$CLOSEwindow(report.get());
    for (const std::string& page : pages)
        EXPECT_FALSE(FileExists(page)) << page;
}

TEST(ReportPages, ABreakPrintsItsHeaderDetailsAndFooterWithTheGroupsTotal)
{
    char group[2] = "";
    int value = 0;
    PreviewReport report{
        {Break(
            Feq(breakFeq), Use(group), Header(At(0, 0, 300, 10), String("@s1", Use(group), At(0, 0, 50, 10))),
            Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
            Footer(At(0, 0, 300, 10), String("@n02", Use(value), TotalKind(sum), Reset(breakFeq), At(0, 0, 50, 10))))},
        500};
    for (const auto& [name, number] : {std::pair{"A", 1}, {"A", 2}, {"B", 4}}) {
        strcpy(group, name);
        value = number;
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(report.PageTexts(), (Texts{{"A", "1", "2", "03", "B", "4", "04"}}));

    std::vector<std::string> bands;
    for (const PageComment& comment : CommentsOf(ReadPreviewFile(report.Pages().at(0)).metafile)) {
        if (comment.kind == 14)
            bands.push_back(comment.keyword);
    }
    // A BREAK's footer is also marked as the end of the BREAK, and that mark opens before the band's own.
    EXPECT_EQ(bands, (std::vector<std::string>{"HEADER", "DETAIL", "DETAIL", "BREAK", "FOOTER", "HEADER", "DETAIL",
                                               "BREAK", "FOOTER"}));
}

// A DETAIL that CREATE adds to an open report prints as one of the description does, with the controls made in it.
TEST(ReportPages, ADetailMadeAtRunTimePrintsTheControlsMadeInIt)
{
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("given", At(0, 0, 50, 10)))}, 500};
    Mor$SETTARGET(report.get(), 0);
    const int band = Mor$CREATE(0, static_cast<int>(ObjectType::Detail), 0, 0);
    const int made = band ? Mor$CREATE(0, static_cast<int>(ObjectType::String), band, 0) : 0;
    Set(made, Prop::Text, "made");
    Set(made, Prop::Width, 50);
    Set(made, Prop::Height, 10);
    // Made hidden, as every control that CREATE makes is.
    Set(made, Prop::Hide, 0);
    Mor$SETTARGET(nullptr, 0);
    ASSERT_NE(made, 0);
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$PRINTreport(report.get(), band);
    Mor$ENDPAGE(report.get(), 0);

    ASSERT_EQ(report.Pages().size(), 1u);
    std::vector<std::string> printed;
    for (const PlacedText& placed : PlacedTextsOf(ReadPreviewFile(report.Pages()[0]).metafile))
        printed.push_back(placed.text);
    EXPECT_EQ(printed, (std::vector<std::string>{"given", "made"}));
}

// A CLONE of a report's STRING into another band is a report's STRING still, with its total: it reads the variable
// as its band prints, and its sum counts what its own band printed, apart from the source's.
TEST(ReportPages, ACopyOfAReportsStringKeepsItsTotalAndReadsItsVariableAsItsBandPrints)
{
    int value = 1;
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 10),
                                 String("@n1", Feq(detailFeq + 1), Use(value), TotalKind(sum), At(0, 0, 50, 10)))},
                         500};
    Mor$SETTARGET(report.get(), 0);
    const int band = Mor$CREATE(0, static_cast<int>(ObjectType::Detail), 0, 0);
    const int made = band ? Mor$CLONE(0, detailFeq + 1, band, 0, nullptr) : 0;
    Mor$SETTARGET(nullptr, 0);
    ASSERT_NE(made, 0);
    Mor$PRINTreport(report.get(), detailFeq);
    value = 2;
    Mor$PRINTreport(report.get(), band);
    value = 4;
    Mor$PRINTreport(report.get(), band);
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(report.PageTexts(), (Texts{{"1", "2", "6"}}));
}

TEST(ReportPages, EndPageWithoutFlushLeavesTheGroupOpenUntilTheNextEndPage)
{
    char group[2] = "A";
    int value = 1;
    PreviewReport report{
        {Break(Feq(breakFeq), Use(group), Header(At(0, 0, 300, 10), String("@s1", Use(group), At(0, 0, 50, 10))),
               Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
               Footer(At(0, 0, 300, 10), String("@n02", Use(value), TotalKind(sum), At(0, 0, 50, 10))))},
        500};
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 1);
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(report.PageTexts(), (Texts{{"A", "1"}, {"01"}}));
    Mor$CLOSEwindow(report.get());
}

TEST(ReportPages, EveryKindOfTotalTalliesTheDetailsItFollows)
{
    int value = 0;
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
                          Footer(At(0, 110, 300, 20), String("@n02", Use(value), TotalKind(1), At(0, 0, 20, 10)),
                                 String("@n02", Use(value), TotalKind(2), At(20, 0, 20, 10)),
                                 String("@n02", Use(value), TotalKind(3), At(40, 0, 20, 10)),
                                 String("@n02", Use(value), TotalKind(4), At(60, 0, 20, 10)),
                                 String("@n02", Use(value), TotalKind(5), At(80, 0, 20, 10)),
                                 String("@n02", Use(value), TotalKind(6), At(100, 0, 20, 10)))}};
    for (const int number : {5, 9, 2, 4}) {
        value = number;
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);
    // Sum 20, average 20 / 4, largest 9, smallest 2, count 4, page 1.
    EXPECT_EQ(report.PageTexts(), (Texts{{"5", "9", "2", "4", "20", "05", "09", "02", "04", "01"}}));
}

TEST(ReportPages, ATotalsPropertiesChangeItsKindResetAndTalliedBands)
{
    constexpr int totalFeq = 40;
    int value = 0;
    PreviewReport report{{Break(Feq(breakFeq), Use(value),
                                Detail(Feq(detailFeq), At(0, 0, 300, 10),
                                       String("@n3", Feq(totalFeq), Use(value), TotalKind(2), At(0, 0, 50, 10))))}};
    const PropertyTarget total{totalFeq, report.get()};
    // Switching off a kind that the total does not have leaves its own.
    Set(total, Prop::Sum, 0);
    EXPECT_EQ(GetNumber(total, Prop::Ave), 1);
    Set(total, Prop::Cnt, 1);
    EXPECT_EQ(GetNumber(total, Prop::Ave), 0);
    EXPECT_EQ(GetNumber(total, Prop::Cnt), 1);

    Set(total, Prop::Reset, breakFeq);
    EXPECT_EQ(GetNumber(total, Prop::Reset), breakFeq);
    Set(total, Prop::Page, 1);
    EXPECT_EQ(GetNumber(total, Prop::Page), 1);
    // A band that is no BREAK drops the reset band.
    Set(total, Prop::Reset, detailFeq);
    EXPECT_EQ(GetNumber(total, Prop::Reset), 0);

    // Adding is by value whatever the index; removing is by position, counted from 1.
    Set(total, Prop::Tally, detailFeq, 5);
    Set(total, Prop::Tally, breakFeq, 5);
    Set(total, Prop::Tally, detailFeq, 1);
    EXPECT_EQ(Get(total, Prop::Tally, 1), std::to_string(detailFeq));
    EXPECT_EQ(Get(total, Prop::Tally, 2), std::to_string(breakFeq));
    EXPECT_EQ(Get(total, Prop::Tally, 3), "");
    Set(total, Prop::Tally, 0, 3);
    EXPECT_EQ(Get(total, Prop::Tally, 2), std::to_string(breakFeq));
    Set(total, Prop::Tally, 0, 1);
    EXPECT_EQ(Get(total, Prop::Tally, 1), std::to_string(breakFeq));
    Mor$CLOSEwindow(report.get());
}

TEST(ReportPages, PageBeforeStartsANumberedPageAndAloneStandsOnItsOwn)
{
    int value = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
         Detail(Feq(detailFeq + 1), PageBefore(5), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
         Detail(Feq(detailFeq + 2), Alone, At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
         Footer(At(0, 110, 300, 20), String("@n1", TotalKind(6), At(0, 0, 50, 10)))}};
    for (const auto& [band, number] :
         {std::pair{detailFeq, 1}, {detailFeq + 1, 2}, {detailFeq, 3}, {detailFeq + 2, 4}, {detailFeq, 5}}) {
        value = number;
        Mor$PRINTreport(report.get(), band);
    }
    Mor$ENDPAGE(report.get(), 0);
    // The ALONE band's page has no footer, though it still counts as page 6.
    EXPECT_EQ(report.PageTexts(), (Texts{{"1", "1"}, {"2", "3", "5"}, {"4"}, {"5", "7"}}));
}

TEST(ReportPages, WithNextMovesTheChainToTheNextPageUnlessItStartsThePage)
{
    int value = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20))),
         Detail(Feq(detailFeq + 1), WithNext(1), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))}};
    for (const auto& [band, number] : {std::pair{detailFeq, 1},
                                       {detailFeq + 1, 2},
                                       {detailFeq, 3},
                                       {detailFeq + 1, 4},
                                       {detailFeq + 1, 5},
                                       {detailFeq, 6}}) {
        value = number;
        Mor$PRINTreport(report.get(), band);
    }
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(report.PageTexts(), (Texts{{"1"}, {"2", "3"}, {"4", "5"}, {"6"}}));
}

TEST(ReportPages, WithPriorKeepsTheBandsBeforeItOnItsPage)
{
    int value = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20))),
         Detail(Feq(detailFeq + 1), WithPrior(1), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))}};
    for (const auto& [band, number] : {std::pair{detailFeq, 1}, {detailFeq, 2}, {detailFeq + 1, 3}}) {
        value = number;
        Mor$PRINTreport(report.get(), band);
    }
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(report.PageTexts(), (Texts{{"1"}, {"2", "3"}}));
}

TEST(ReportPages, ABandTallerThanThePageIsCutBetweenItsControlsUnlessItIsKeptTogether)
{
    char text[2] = "";
    const auto tall = [&](auto... attributes) {
        return Detail(Feq(detailFeq), At(0, 0, 300, 250), attributes..., String("@s1", Use(text), At(0, 0, 50, 20)),
                      String("@s1", Use(text), At(0, 100, 50, 20)), String("@s1", Use(text), At(0, 200, 50, 20)));
    };
    {
        PreviewReport report{{tall()}};
        strcpy(text, "x");
        Mor$PRINTreport(report.get(), detailFeq);
        Mor$ENDPAGE(report.get(), 0);
        EXPECT_EQ(report.PageTexts(), (Texts{{"x"}, {"x"}, {"x"}}));
    }
    {
        PreviewReport report{{tall(Together)}};
        strcpy(text, "y");
        Mor$PRINTreport(report.get(), detailFeq);
        Mor$PRINTreport(report.get(), detailFeq);
        Mor$ENDPAGE(report.get(), 0);
        EXPECT_EQ(report.PageTexts(), (Texts{{"y", "y", "y"}, {"y", "y", "y"}}));
    }
}

TEST(ReportPages, NestedBreaksCloseInnerFirstAndTheFormAndPageHeaderAreOnEveryPage)
{
    char outer[2] = "";
    char inner[2] = "";
    char title[2] = "T";
    int value = 0;
    const auto line = [](auto& variable, const char* picture, auto... attributes) {
        return String(picture, Use(variable), At(0, 0, 50, 10), attributes...);
    };
    PreviewReport report{
        {Form(At(0, 0, 300, 10), line(title, "@s1")), Header(At(0, 0, 300, 10), line(title, "@s1")),
         Break(Feq(breakFeq), Use(outer),
               Footer(At(0, 0, 300, 10), line(value, "@n02", TotalKind(sum), Reset(breakFeq))),
               Break(Feq(breakFeq + 1), Use(inner), Header(At(0, 0, 300, 10), line(inner, "@s1")),
                     Detail(Feq(detailFeq), At(0, 0, 300, 10), line(value, "@n1")),
                     Footer(At(0, 0, 300, 10), line(value, "@n02", TotalKind(sum), Reset(breakFeq + 1)))))},
        60};
    for (const auto& [first, second, number] : {std::tuple{"A", "a", 1}, {"A", "b", 2}, {"A", "b", 3}, {"B", "b", 4}}) {
        strcpy(outer, first);
        strcpy(inner, second);
        value = number;
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);
    // Pages of 60 take six bands of 10; the FORM and page HEADER stand outside the page area.
    EXPECT_EQ(report.PageTexts(),
              (Texts{{"T", "T", "a", "1", "01", "b", "2", "3"}, {"T", "T", "05", "06", "b", "4", "04", "04"}}));
}

TEST(ReportPages, BreaksNestedDeeperThanTenLevelsPrintEveryBandOnceAcrossPages)
{
    constexpr int levels = 12;
    char group[2] = "";
    int value = 0;
    Node nested = Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)));
    for (int level = levels - 1; level >= 0; --level) {
        nested = Break(Feq(breakFeq + level), Use(group),
                       Header(At(0, 0, 300, 10), String("@s1", Use(group), At(0, 0, 50, 10))), nested,
                       Footer(At(0, 0, 300, 10),
                              String("@n02", Use(value), TotalKind(sum), Reset(breakFeq + level), At(0, 0, 50, 10))));
    }
    PreviewReport report{{nested}};
    for (const auto& [name, number] : {std::pair{"A", 1}, {"A", 2}, {"B", 4}}) {
        strcpy(group, name);
        value = number;
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);

    // Twelve headers, the details, and twelve footers with the group's sum, for each group in turn.
    std::vector<std::string> expected;
    expected.insert(expected.end(), levels, "A");
    expected.insert(expected.end(), {"1", "2"});
    expected.insert(expected.end(), levels, "03");
    expected.insert(expected.end(), levels, "B");
    expected.push_back("4");
    expected.insert(expected.end(), levels, "04");
    std::vector<std::string> printed;
    const Texts pages = report.PageTexts();
    for (const std::vector<std::string>& page : pages) {
        EXPECT_FALSE(page.empty());
        printed.insert(printed.end(), page.begin(), page.end());
    }
    EXPECT_EQ(printed, expected);
    // Pages of 100 hold ten bands of 10, so the 51 bands fill six pages.
    EXPECT_EQ(pages.size(), 6u);
}

// The run-time's files in the temporary folder.
int TemporaryPageFiles()
{
    char directory[MAX_PATH] = {};
    GetTempPathA(sizeof directory, directory);
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((std::string{directory} + "MOR*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 1;
    while (FindNextFileA(search, &found))
        ++count;
    FindClose(search);
    return count;
}

TEST(ReportPages, ALongTextIsCutBetweenItsLinesWithNoLineLostOrDrawnTwice)
{
    char text[400] = "";
    std::vector<std::string> lines;
    for (int number = 1; number <= 24; ++number) {
        lines.push_back("line " + std::to_string(number));
        strcat(text, (lines.back() + (number < 24 ? "\r\n" : "")).c_str());
    }
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), Text(Use(text), At(0, 0, 100, 40), Grows))}};
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);

    std::vector<std::string> printed;
    std::vector<std::size_t> perPage;
    for (const std::string& page : report.Pages()) {
        const std::vector<std::string> drawn = DrawnTextsOf(ReadPreviewFile(page).metafile);
        printed.insert(printed.end(), drawn.begin(), drawn.end());
        perPage.push_back(drawn.size());
    }
    EXPECT_EQ(printed, lines);
    ASSERT_GE(perPage.size(), 2u);
    for (const std::size_t count : perPage)
        EXPECT_GT(count, 0u);
}

TEST(ReportPages, ATextShowsItsVariableAsEachBandPrintsWhenUseKeepsNoCopy)
{
    constexpr std::uint32_t noUseCopies = 0x20;
    for (const std::uint32_t flags : {0u, noUseCopies}) {
        const std::uint32_t before = Wsl$SetInternalFlags(flags);
        char text[20] = "first";
        {
            constexpr int textFeq = 30;
            PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), Text(Feq(textFeq), At(0, 0, 100, 20)))}};
            // A USE that the program gives while the report runs is the kind that may keep no copy.
            CstringUfo variable{text, sizeof text, 0};
            Push(std::to_string(Prop::Use));
            Mor$SetPropV(textFeq, &variable, 0, report.get());
            Mor$PRINTreport(report.get(), detailFeq);
            strcpy(text, "second");
            Mor$PRINTreport(report.get(), detailFeq);
            Mor$ENDPAGE(report.get(), 0);
            ASSERT_EQ(report.Pages().size(), 1u) << flags;
            EXPECT_EQ(DrawnTextsOf(ReadPreviewFile(report.Pages()[0]).metafile),
                      (std::vector<std::string>{"first", "second"}))
                << flags;
            Mor$CLOSEwindow(report.get());
        }
        Wsl$SetInternalFlags(before);
    }
}

// The text is loaded when the report opens; what the program puts in the variable before the first PRINT still
// shows.
TEST(ReportPages, ATextShowsWhatItsVariableHoldsWhenTheFirstBandPrints)
{
    char text[20] = "opened";
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), Text(Use(text), At(0, 0, 100, 20)))}};
    for (const char* value : {"first", "second"}) {
        strcpy(text, value);
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);
    ASSERT_EQ(report.Pages().size(), 1u);
    EXPECT_EQ(DrawnTextsOf(ReadPreviewFile(report.Pages()[0]).metafile), (std::vector<std::string>{"first", "second"}));
}

TEST(ReportPages, APageWithoutSizeTakesThePapersInEveryUnit)
{
    // Without a printer the paper is Letter, 8.5 by 11 inches.
    for (const auto& [units, width, height] : {std::tuple{Attr::Points, 612, 792}, {Attr::Millimetres, 215, 279}}) {
        const Description description{Report(Flags{units})};
        reportscreen* report = description.Declare(Mor$propen);
        Mor$OPENwindow(report);
        EXPECT_NEAR(GetNumber(report, Prop::Width), width, 1) << units;
        EXPECT_NEAR(GetNumber(report, Prop::Height), height, 1) << units;
        Mor$CLOSEwindow(report);
        Mor$freewindow(report);
    }
}

TEST(ReportPages, WithoutAPrinterAPreviewPageHasThePapersSizeAndProportions)
{
    // Frames in hundredths of a millimetre: A4 is 210 by 297 mm, a paper of the program's own 5 by 8 inches.
    struct Case {
        std::uint32_t flags;
        int code, width, length; // width and length in thousandths of an inch
        double frameWidth, frameHeight;
    };
    for (const Case& c :
         {Case{0, DMPAPER_A4, 0, 0, 21000, 29700}, Case{Attr::Landscape, DMPAPER_A4, 0, 0, 29700, 21000},
          Case{0, DMPAPER_USER, 5000, 8000, 12700, 20320}}) {
        DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
        int value = 7;
        Node node = Report(At(0, 0, 300, 100), Points, Flags{c.flags}, Use(QueueField(pages, 1)),
                           Paper(c.code, c.width, c.length));
        Add(node, {Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))});
        const Description description{node};
        reportscreen* report = description.Declare(Mor$propen);
        Mor$OPENwindow(report);
        Mor$PRINTreport(report, detailFeq);
        Mor$ENDPAGE(report, 0);
        const std::string name = pages.Column("Name");
        const PreviewFile file = ReadPreviewFile(name.substr(0, name.find_last_not_of(' ') + 1));
        ASSERT_TRUE(file.headerValid) << c.code;
        ASSERT_GT(file.unitsPerInch, 0);
        const double inch = 2540.0 / file.unitsPerInch; // one frame unit in hundredths of a millimetre
        EXPECT_NEAR(file.right * inch, c.frameWidth, inch) << c.code;
        EXPECT_NEAR(file.bottom * inch, c.frameHeight, inch) << c.code;
        EXPECT_NEAR(static_cast<double>(file.right) / file.bottom, c.frameWidth / c.frameHeight, 0.005) << c.code;
        Mor$CLOSEwindow(report);
        Mor$freewindow(report);
    }
}

std::string namedPageFolder;

// A page name procedure of the program: every page but the second gets a name of its own.
void MOR_CDECL NamePage(int page)
{
    Push(page == 2 ? std::string{"   "} : namedPageFolder + "page" + std::to_string(page) + ".wmf   ");
}

TEST(ReportPages, APageNameProcedureNamesThePagesThatCloseThenLeaves)
{
    char directory[MAX_PATH] = {};
    GetTempPathA(sizeof directory, directory);
    namedPageFolder = directory;
    int value = 0;
    std::vector<std::string> pages;
    {
        PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))}};
        Set(report.get(), Prop::TempNameFunc, std::to_string(reinterpret_cast<std::uintptr_t>(&NamePage)));
        for (value = 1; value <= 5; ++value)
            Mor$PRINTreport(report.get(), detailFeq);
        Mor$ENDPAGE(report.get(), 0);
        pages = report.Pages();
        EXPECT_EQ(report.PageTexts(), (Texts{{"1", "2"}, {"5"}}));
        Mor$CLOSEwindow(report.get());
    }
    EXPECT_EQ(pages, (std::vector<std::string>{namedPageFolder + "page1.wmf", namedPageFolder + "page3.wmf"}));
    for (const std::string& page : pages) {
        EXPECT_TRUE(FileExists(page)) << page;
        DeleteFileA(page.c_str());
    }
}

TEST(ReportPages, LandscapeBeforeTheFirstPrintTurnsThePageArea)
{
    const Description description{Report(At(0, 0, 300, 100), Points)};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    Set(report, Prop::Landscape, 1);
    EXPECT_EQ(GetNumber(report, Prop::Landscape), 1);
    EXPECT_NEAR(GetNumber(report, Prop::Width), 100, 1);
    EXPECT_NEAR(GetNumber(report, Prop::Height), 300, 1);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

TEST(ReportPages, AListPrintsItsHeaderOnEveryPageAndARowForEachBand)
{
    DeclaredQueue names{Declare::String("Name", 10)};
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 30),
                List(From(static_cast<QueueBlock*>(names)), Format("40L~Name~@s10@"), At(0, 0, 100, 10)))}};
    const std::vector<std::string> rows{"alpha", "beta", "gamma", "delta", "epsilon"};
    for (const std::string& row : rows) {
        names.Set("Name", row);
        Mor$PRINTreport(report.get(), detailFeq);
    }
    Mor$ENDPAGE(report.get(), 0);

    std::vector<std::string> printed;
    std::size_t headers = 0;
    const std::vector<std::string> pages = report.Pages();
    for (const std::string& page : pages) {
        for (const std::string& text : DrawnTextsOf(ReadPreviewFile(page).metafile)) {
            if (text == "Name")
                ++headers;
            else
                printed.push_back(text);
        }
    }
    EXPECT_GE(pages.size(), 2u);
    EXPECT_EQ(headers, pages.size());
    EXPECT_EQ(printed, rows);
}

TEST(ReportPages, AListsFrameIsDrawnWhereTheListStands)
{
    DeclaredQueue names{Declare::String("Name", 10)};
    // In points at the 96 pixels per inch of a report without printer: the list spans pixels 13 to 146.
    PreviewReport report{{Detail(
        Feq(detailFeq), At(0, 0, 300, 30),
        List(From(static_cast<QueueBlock*>(names)), Format("40L|~Name~@s10@40L|~Other~@s10@"), At(10, 0, 100, 10)))}};
    names.Set("Name", "alpha");
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);
    ASSERT_EQ(report.Pages().size(), 1u);
    const std::vector<std::pair<int, int>> points = LinePointsOf(ReadPreviewFile(report.Pages()[0]).metafile);
    ASSERT_FALSE(points.empty());
    int lowest = 0;
    int lowestAcross = 0;
    for (std::size_t line = 0; line + 1 < points.size(); line += 2) {
        const auto [fromX, fromY] = points[line];
        const auto [toX, toY] = points[line + 1];
        for (const int x : {fromX, toX}) {
            EXPECT_GE(x, 13) << fromY;
            EXPECT_LE(x, 147) << fromY;
        }
        lowest = std::max({lowest, fromY, toY});
        if (fromY == toY)
            lowestAcross = std::max(lowestAcross, fromY);
    }
    // The closing line is the last pixel row of the row's frame, whose side lines end one below it.
    EXPECT_EQ(lowestAcross, lowest - 1);
    Mor$CLOSEwindow(report.get());
}

// A bordered group prints a line of the frame at its right end; a column's own border inside a group is the cells'.
TEST(ReportPages, AListPrintsALineAtTheRightEndOfEachBorderedGroup)
{
    DeclaredQueue names{Declare::String("Name", 10)};
    // 30 points are 40 pixels: the group is 82 pixels wide, its first column with its border and the group's.
    PreviewReport report{{Detail(
        Feq(detailFeq), At(0, 0, 300, 30),
        List(From(static_cast<QueueBlock*>(names)), Format("[30L|@s10@30L@s10@]|40L@s10@"), At(10, 0, 100, 10)))}};
    names.Set("Name", "alpha");
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);
    ASSERT_EQ(report.Pages().size(), 1u);
    const std::vector<std::pair<int, int>> points = LinePointsOf(ReadPreviewFile(report.Pages()[0]).metafile);
    std::set<int> upright;
    for (std::size_t line = 0; line + 1 < points.size(); line += 2) {
        const auto [fromX, fromY] = points[line];
        const auto [toX, toY] = points[line + 1];
        if (fromX == toX && fromY != toY)
            upright.insert(fromX);
    }
    ASSERT_EQ(upright.size(), 3u) << "the list's two sides and the group's end";
    EXPECT_EQ(*std::next(upright.begin()) - *upright.begin(), 81);
    Mor$CLOSEwindow(report.get());
}

TEST(ReportPages, ABandAnswersItsControlsByPosition)
{
    int value = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Feq(31), Use(value), At(0, 0, 50, 20)),
                String("@n1", Feq(32), Use(value), At(60, 0, 50, 20)))}};
    EXPECT_EQ(Get({detailFeq, report.get()}, Prop::Child, 1), "31");
    EXPECT_EQ(Get({detailFeq, report.get()}, Prop::Child, 2), "32");
    EXPECT_EQ(Get({detailFeq, report.get()}, Prop::Child, 3), "");
    Mor$CLOSEwindow(report.get());
}

TEST(ReportPages, NarrowBandsShareALineSkippedControlsCloseUpAndSizeLimitsHold)
{
    // In points that are multiples of 3, at 96 pixels per inch: 3 points are 4 pixels.
    char text[3] = "";
    char top[3] = "c1";
    char hidden[3] = "c2";
    char bottom[3] = "c3";
    const auto line = [](auto& variable, int y, auto... attributes) {
        return String("@s2", Use(variable), At(0, y, 30, 12), attributes...);
    };
    PreviewReport report{
        {Detail(Feq(11), At(0, 0, 99, 24), line(text, 0)), Detail(Feq(12), At(0, 0, 99, 48), line(text, 0)),
         Detail(Feq(13), At(0, 0, 300, 72), line(top, 0), line(hidden, 24, Hide, Skip), line(bottom, 48)),
         Detail(Feq(14), At(0, 0, 300, 24), line(text, 0))},
        1000};
    const auto print = [&](int band, const char* value) {
        strcpy(text, value);
        Mor$PRINTreport(report.get(), band);
    };
    print(11, "a");
    print(12, "b");
    print(13, "");
    Set({14, report.get()}, Prop::MinHeight, 96);
    print(14, "d");
    Set({14, report.get()}, Prop::MinHeight, 0);
    Set({14, report.get()}, Prop::MaxHeight, 12);
    print(14, "e");
    print(14, "f");
    Mor$ENDPAGE(report.get(), 0);
    ASSERT_EQ(report.Pages().size(), 1u);
    // Side by side on a line as high as the higher band; the hidden line's room cut out of band 13; band 14 first 96
    // points high, then 12.
    EXPECT_EQ(
        PlacedTextsOf(ReadPreviewFile(report.Pages()[0]).metafile),
        (std::vector<PlacedText>{
            {"a", 0, 0}, {"b", 132, 0}, {"c1", 0, 64}, {"c3", 0, 112}, {"d", 0, 144}, {"e", 0, 272}, {"f", 0, 288}}));
    Mor$CLOSEwindow(report.get());
}

// Makes `page` unreadable while `body` runs, which must fault on reading it, and readable again after.
void ExpectAnAccessViolationWhileUnreadable(void* page, const std::function<void()>& body)
{
    DWORD before = 0;
    VirtualProtect(page, 4096, PAGE_NOACCESS, &before);
    {
        const ExpectedFaults faults;
        EXPECT_EQ(RaisedException(body), EXCEPTION_ACCESS_VIOLATION);
    }
    VirtualProtect(page, 4096, PAGE_READWRITE, &before);
}

TEST(ReportFaults, AFaultWhileABandRendersLeavesTheNextRenderingFree)
{
    // The band's variable lies on a page of its own, which is made unreadable while the band prints once.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    auto& text = *static_cast<char(*)[4]>(page);
    strcpy(text, "ok");
    {
        PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@s3", Use(text), At(0, 0, 50, 20)))}};
        ExpectAnAccessViolationWhileUnreadable(page, [&] { Mor$PRINTreport(report.get(), detailFeq); });

        // A rendering that waited for ever would end the program here.
        const HANDLE printed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        std::thread watchdog{[printed] {
            if (WaitForSingleObject(printed, hangBound) == WAIT_TIMEOUT) {
                std::fputs("The next band never rendered\n", stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }};
        Mor$PRINTreport(report.get(), detailFeq);
        Mor$ENDPAGE(report.get(), 0);
        SetEvent(printed);
        watchdog.join();
        CloseHandle(printed);
        ASSERT_FALSE(report.Pages().empty());
        const std::vector<std::string> drawn = DrawnTextsOf(ReadPreviewFile(report.Pages().back()).metafile);
        EXPECT_NE(std::ranges::find(drawn, "ok"), drawn.end());
        Mor$CLOSEwindow(report.get());
    }
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ReportFaults, AFaultWhileAPageIsDrawnLeavesNoDeviceContextOrMetafileHeld)
{
    const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll"));
    ASSERT_EQ(missed, nullptr) << missed;
    // The FORM's variable lies on a page of its own, which is made unreadable while the first page is drawn.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    auto& text = *static_cast<char(*)[4]>(page);
    strcpy(text, "ok");
    const std::size_t held = held_handles::Count();
    {
        PreviewReport report{{Form(At(0, 0, 300, 10), String("@s3", Use(text), At(0, 0, 50, 10))),
                              Detail(Feq(detailFeq), At(0, 0, 300, 40), String("D", At(0, 0, 50, 20)))}};
        Mor$PRINTreport(report.get(), detailFeq);
        ExpectAnAccessViolationWhileUnreadable(page, [&] { Mor$ENDPAGE(report.get(), 0); });
        Mor$CLOSEwindow(report.get());
    }
    // The page, the FORM being recorded and the band being drawn were let go.
    EXPECT_EQ(held_handles::Count(), held);
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ReportFaults, BandsThatAFaultInTheFormKeptFromTheirPageGoOnTheNextOne)
{
    // The FORM's variable lies on a page of its own, which is made unreadable while the first page is drawn.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    auto& text = *static_cast<char(*)[4]>(page);
    strcpy(text, "ok");
    char value[2] = "1";
    {
        PreviewReport report{{Form(At(0, 0, 300, 10), String("@s3", Use(text), At(0, 0, 50, 10))),
                              Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@s1", Use(value), At(0, 0, 50, 20)))}};
        for (const char* shown : {"1", "2", "3"}) {
            strcpy(value, shown);
            Mor$PRINTreport(report.get(), detailFeq);
        }
        ExpectAnAccessViolationWhileUnreadable(page, [&] { Mor$ENDPAGE(report.get(), 0); });
        // The band whose page began was lost with the fault; the two that were still to come wait for the next page.
        Mor$ENDPAGE(report.get(), 0);
        ASSERT_EQ(report.Pages().size(), 1u);
        std::vector<std::string> drawn = DrawnTextsOf(ReadPreviewFile(report.Pages().front()).metafile);
        std::ranges::sort(drawn);
        EXPECT_EQ(drawn, (std::vector<std::string>{"2", "3", "ok"}));
        Mor$CLOSEwindow(report.get());
    }
    VirtualFree(page, 0, MEM_RELEASE);
}

TEST(ReportFaults, WithoutAPrinterPagesForThePrinterAreDrawnAndLost)
{
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Device), "");
    const int before = TemporaryPageFiles();
    int value = 0;
    const Description description{
        Report(At(0, 0, 300, 100), Points,
               Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    for (value = 1; value <= 3; ++value)
        Mor$PRINTreport(report, detailFeq);
    Mor$ENDPAGE(report, 0);
    EXPECT_EQ(GetNumber(report, Prop::NextPageNo), 3);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
    EXPECT_EQ(TemporaryPageFiles(), before);
}

TEST(ReportFaults, ATemporaryFolderThatCannotBeWrittenStoresNoPage)
{
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", saved, sizeof saved);
    SetEnvironmentVariableA("TMP", "Z:\\no such folder for pages");
    int value = 0;
    {
        PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))}};
        for (value = 1; value <= 3; ++value)
            Mor$PRINTreport(report.get(), detailFeq);
        Mor$ENDPAGE(report.get(), 0);
        EXPECT_TRUE(report.Pages().empty());
    }
    SetEnvironmentVariableA("TMP", saved);
}

// While `cutWith` is not ERROR_SUCCESS, the library's writes take half their bytes, and then fail with that error,
// or with `shortOnly` report success for the half.
std::atomic<DWORD> cutWith = ERROR_SUCCESS;
std::atomic<bool> shortOnly = false;

BOOL WINAPI CutWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    const DWORD error = cutWith;
    if (error == ERROR_SUCCESS)
        return WriteFile(file, data, size, written, overlapped);
    WriteFile(file, data, size / 2, written, overlapped);
    if (shortOnly)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

TEST(ReportFaults, APageFileThatIsCutIsReportedAndRemoved)
{
    static const bool diverted = DivertImport(GetModuleHandleA("MorRUN.dll"), "kernel32.dll", "WriteFile",
                                              reinterpret_cast<void*>(CutWriteFile));
    ASSERT_TRUE(diverted);
    struct Case {
        DWORD error;
        bool shortOnly;
        const char* fileCode;
    };
    for (const Case& cut : {Case{ERROR_HANDLE_DISK_FULL, false, "39"}, Case{ERROR_DISK_FULL, true, "112"}}) {
        int value = 0;
        PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(0, 0, 50, 20)))}};
        for (value = 1; value <= 3; ++value)
            Mor$PRINTreport(report.get(), detailFeq);
        Mor$clearerror();
        cutWith = cut.error;
        shortOnly = cut.shortOnly;
        Mor$ENDPAGE(report.get(), 0);
        cutWith = ERROR_SUCCESS;
        EXPECT_EQ(Mor$ERRORCODE(), 90) << cut.fileCode;
        Mor$FILEERRORCODE();
        std::string fileCode = Pop();
        fileCode.erase(fileCode.find_last_not_of(' ') + 1);
        EXPECT_EQ(fileCode, cut.fileCode);
        const std::vector<std::string> pages = report.Pages();
        EXPECT_EQ(pages.size(), 2u);
        for (const std::string& page : pages)
            EXPECT_FALSE(FileExists(page)) << page;
    }
}

TEST(ReportFaults, AHiddenReportOnlyTalliesItsTotals)
{
    int value = 0;
    int total = 0;
    PreviewReport report{
        {Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
         Footer(At(0, 110, 300, 20), String("@n3", Use(value), TotalKind(sum), TotalInto(total), At(0, 0, 50, 10)))},
        100,
        Attr::Hide};
    for (value = 1; value <= 4; ++value)
        Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_EQ(total, 10);
    EXPECT_TRUE(report.Pages().empty());
}

TEST(ReportFaults, APrintOfWhatIsNoDetailOfTheReportDoesNothing)
{
    int value = 1;
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10))),
                          Footer(Feq(detailFeq + 1), At(0, 110, 300, 20))}};
    Mor$PRINTreport(report.get(), detailFeq + 1);
    Mor$PRINTreport(report.get(), 999);
    Mor$ENDPAGE(report.get(), 0);
    EXPECT_TRUE(report.Pages().empty());
}

// For a LIST whose rows come from a procedure of one column and one row that never changes: answers the list's
// questions that are no row (how many rows, how many columns, whether they changed), and true for them.
bool AnswersListQuestion(long row)
{
    constexpr long count = -1, columns = -2, changed = -3;
    switch (row) {
    case count: Mor$PushLong(1); return true;
    case columns: Mor$PushLong(1); return true;
    case changed: Mor$PushLong(0); return true;
    default: return false;
    }
}

// While one thread records a band, the program's code that the band runs may send to a window of another thread that
// waits to record a band of its own. Here the rows of a LIST come from such a procedure.
struct RowsThatSend {
    static inline HWND waitingThreadsWindow = nullptr;
    static inline HANDLE waiterReady = nullptr; // its report is open, and it is about to print
    static inline bool sent = false;
    static inline bool answered = false;

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (AnswersListQuestion(row))
            return;
        if (!std::exchange(sent, true) && WaitForSingleObject(waiterReady, hangBound) == WAIT_OBJECT_0) {
            DWORD_PTR result = 0;
            answered = SendMessageTimeoutA(waitingThreadsWindow, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &result);
        }
        Mor$PushCString("row");
    }
};

TEST(ReportThreads, AThreadWaitingToRecordABandAnswersWhatTheRecordingThreadSendsIt)
{
    constexpr int listFeq = 11;
    PreviewReport sending{
        {Detail(Feq(detailFeq), At(0, 0, 300, 30), List(Feq(listFeq), Format("40L~Name~@s10@"), At(0, 0, 100, 10)))}};
    Set({listFeq, sending.get()}, Prop::VLBVal, 0);
    Set({listFeq, sending.get()}, Prop::VLBProc,
        static_cast<long>(reinterpret_cast<std::intptr_t>(&RowsThatSend::Rows)));
    const Owned<HANDLE> ready{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> printed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    RowsThatSend::waiterReady = ready.get();
    RowsThatSend::sent = false;
    RowsThatSend::answered = false;
    std::size_t waiterPages = 0;
    {
        // The waiting thread answers nothing before or after its PRINT: only its wait for the band can answer.
        const TestThread waiter{[&] {
            AttachThreadToMorvane(1);
            const HWND window =
                CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            int value = 7;
            PreviewReport own{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)))}};
            RowsThatSend::waitingThreadsWindow = window;
            SetEvent(ready.get());
            Mor$PRINTreport(own.get(), detailFeq);
            WaitForSingleObject(printed.get(), INFINITE);
            Mor$ENDPAGE(own.get(), 0);
            waiterPages = own.Pages().size();
            Mor$CLOSEwindow(own.get());
            DestroyWindow(window);
        }};
        Mor$PRINTreport(sending.get(), detailFeq);
        SetEvent(printed.get());
    }
    EXPECT_TRUE(RowsThatSend::sent);
    EXPECT_TRUE(RowsThatSend::answered) << "the thread that waited to record its band did not answer";
    EXPECT_EQ(waiterPages, 1u);
    Mor$ENDPAGE(sending.get(), 0);
    EXPECT_EQ(sending.Pages().size(), 1u);
    Mor$CLOSEwindow(sending.get());
}

// The program's code that a band runs may let the program's thread lock go and take it back before the band is done, as
// YIELD does; meanwhile another thread takes the thread lock and prints a band of its own. The first time, the rows of
// this LIST let the lock go and take it back only once the other thread holds it and comes to its PRINT.
struct RowsThatYield {
    static inline HANDLE letGo = nullptr;         // the recording thread has let the thread lock go
    static inline HANDLE otherPrinting = nullptr; // the other thread holds the thread lock and comes to its PRINT
    static inline std::atomic<bool> yielded = false;

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (AnswersListQuestion(row))
            return;
        if (!yielded.exchange(true)) {
            Mor$UNLOCKTHREAD();
            SetEvent(letGo);
            WaitForSingleObject(otherPrinting, hangBound);
            Mor$LOCKTHREAD();
        }
        Mor$PushCString("row");
    }
};

TEST(ReportThreads, AThreadWaitingToRecordABandLetsTheThreadLockGoToTheRecordingThread)
{
    constexpr int listFeq = 11;
    const Owned<HANDLE> letGo{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> otherPrinting{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    RowsThatYield::letGo = letGo.get();
    RowsThatYield::otherPrinting = otherPrinting.get();
    RowsThatYield::yielded = false;
    const TimedThreadLock threadLock;
    TimedThreadLock::ResetCounts();
    std::size_t recordedPages = 0;
    std::size_t otherPages = 0;
    {
        const TestThread recording{[&] {
            AttachThreadToMorvane(1);
            Mor$LOCKTHREAD();
            {
                PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 30),
                                             List(Feq(listFeq), Format("40L~Name~@s10@"), At(0, 0, 100, 10)))}};
                Set({listFeq, report.get()}, Prop::VLBVal, 0);
                Set({listFeq, report.get()}, Prop::VLBProc,
                    static_cast<long>(reinterpret_cast<std::intptr_t>(&RowsThatYield::Rows)));
                Mor$PRINTreport(report.get(), detailFeq);
                Mor$ENDPAGE(report.get(), 0);
                recordedPages = report.Pages().size();
                Mor$CLOSEwindow(report.get());
            }
            Mor$UNLOCKTHREAD();
        }};
        const TestThread other{[&] {
            AttachThreadToMorvane(1);
            WaitForSingleObject(letGo.get(), hangBound);
            Mor$LOCKTHREAD();
            {
                int value = 7;
                PreviewReport report{
                    {Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)))}};
                // The recording thread now waits for the thread lock, which this thread lets go only if its wait for
                // the band does.
                SetEvent(otherPrinting.get());
                Mor$PRINTreport(report.get(), detailFeq);
                Mor$ENDPAGE(report.get(), 0);
                otherPages = report.Pages().size();
                Mor$CLOSEwindow(report.get());
            }
            Mor$UNLOCKTHREAD();
        }};
    }
    EXPECT_TRUE(RowsThatYield::yielded);
    EXPECT_EQ(TimedThreadLock::givenUp.load(), 0) << "the thread waiting for the band kept the thread lock";
    EXPECT_EQ(recordedPages, 1u);
    EXPECT_EQ(otherPages, 1u);
}

// The thread on which the program's flush procedure last ran.
std::atomic<DWORD> flushedOn = 0;

int MOR_CDECL NoteFlushingThread(int)
{
    flushedOn = GetCurrentThreadId();
    return 0;
}

// What a report records is its own thread's: another thread's read and change of its properties are made there, the
// flush of its stored preview among them, whose page procedure runs where the flush is made. The report's thread
// answers them only in its wait for the other thread's end.
TEST(ReportThreads, AnotherThreadReadsAndChangesAReportOnTheReportsOwnThread)
{
    int value = 1;
    PreviewReport report{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)))}};
    Mor$PRINTreport(report.get(), detailFeq);
    Mor$ENDPAGE(report.get(), 0);
    ASSERT_EQ(report.Pages().size(), 1u);
    Set(report.get(), Prop::Text, "Owner's job");
    Set(report.get(), Prop::FlushPageNumFunc, std::to_string(reinterpret_cast<std::uintptr_t>(&NoteFlushingThread)));
    flushedOn = 0;
    std::string read;
    DWORD otherThread = 0;
    {
        const Started other{[&] {
            otherThread = GetCurrentThreadId();
            read = Get(report.get(), Prop::Text);
            Set(report.get(), Prop::FlushPreview, 1);
        }};
    }
    EXPECT_EQ(read, "Owner's job");
    EXPECT_NE(flushedOn.load(), 0u) << "the flush never ran";
    EXPECT_NE(flushedOn.load(), otherThread) << "the report was flushed on the thread that set the property";
    EXPECT_EQ(flushedOn.load(), GetCurrentThreadId());
    EXPECT_EQ(Get(report.get(), Prop::FlushPreview), "1");
    Mor$CLOSEwindow(report.get());
}

// The threads on which the program's code of a report last ran: the rows of a band's LIST (or its answer to a question
// about them), and the page name procedure as a page is output.
std::atomic<DWORD> listedOn = 0;
std::atomic<DWORD> namedOn = 0;

void MOR_CDECL RowsNotingTheThread(long, long row, long)
{
    listedOn = GetCurrentThreadId();
    if (!AnswersListQuestion(row))
        Mor$PushCString("row");
}

void MOR_CDECL PageNameNotingTheThread(long)
{
    namedOn = GetCurrentThreadId();
    // No name: the page is left out of the preview.
    Mor$PushCString("");
}

// The report's hidden window, or a control's window.
HWND HandleOf(PropertyTarget target)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(GetNumber(target, Prop::Handle)));
}

// A report whose DETAIL holds a LIST with its rows from the procedure, and the other controls given after it.
class ReportWithRows : public PreviewReport {
public:
    static constexpr int listFeq = 11;

    explicit ReportWithRows(void(MOR_CDECL* rows)(long, long, long), const std::vector<Node>& more = {})
        : PreviewReport{{Detail(Feq(detailFeq), At(0, 0, 300, 30),
                                List(Feq(listFeq), Format("40L~Name~@s10@"), At(0, 0, 100, 10)), more)}}
    {
        Set({listFeq, get()}, Prop::VLBVal, 0);
        Set({listFeq, get()}, Prop::VLBProc, static_cast<long>(reinterpret_cast<std::intptr_t>(rows)));
    }
};

// PRINT, ENDPAGE and CLOSE of another thread's report are made on the report's own thread, as its properties are: the
// band prints there, its pages are output there, and the CLOSE destroys the report's hidden window there.
TEST(ReportThreads, AnotherThreadPrintsEndsThePageAndClosesAReportOnTheReportsOwnThread)
{
    ReportWithRows report{&RowsNotingTheThread};
    Set(report.get(), Prop::TempNameFunc, std::to_string(reinterpret_cast<std::uintptr_t>(&PageNameNotingTheThread)));
    const HWND hidden = HandleOf(report.get());
    ASSERT_TRUE(IsWindow(hidden));
    struct Seen {
        DWORD printedOn = 0;
        DWORD pageOutputOn = 0;
        DWORD closedOn = 0;
        bool hiddenWindowLeft = true;
    } seen;
    DWORD otherThread = 0;
    {
        const Started other{[&] {
            otherThread = GetCurrentThreadId();
            listedOn = namedOn = 0;
            Mor$PRINTreport(report.get(), detailFeq);
            seen.printedOn = listedOn;
            Mor$ENDPAGE(report.get(), 0);
            seen.pageOutputOn = namedOn;
            Mor$PRINTreport(report.get(), detailFeq);
            namedOn = 0;
            Mor$CLOSEwindow(report.get());
            seen.closedOn = namedOn;
            seen.hiddenWindowLeft = IsWindow(hidden);
        }};
    }
    const DWORD own = GetCurrentThreadId();
    EXPECT_NE(otherThread, 0u);
    EXPECT_EQ(seen.printedOn, own) << "the band was printed on "
                                   << (seen.printedOn == otherThread ? "the other thread" : "no thread");
    EXPECT_EQ(seen.pageOutputOn, own) << "ENDPAGE output its page on "
                                      << (seen.pageOutputOn == otherThread ? "the other thread" : "no thread");
    EXPECT_EQ(seen.closedOn, own) << "CLOSE output the last page on "
                                  << (seen.closedOn == otherThread ? "the other thread" : "no thread");
    EXPECT_FALSE(seen.hiddenWindowLeft) << "the report's hidden window outlived its CLOSE";
}

// What another thread hands to a report while the report's thread prints it, in a wait there that answers sent
// messages: here the rows of the band's LIST, on their first call, let the other thread go and wait for it to end its
// statement. A DESTROY, CREATE, CLONE or PRINT is not made, as it would change the section's controls or the bands as
// they print, and the diagnostic log names the statement refused; a CLOSE is carried out once the PRINT is over.
// Waits for the event, answering what other threads send meanwhile, as the library's waits do; bounded against a hang.
void AwaitAnswering(HANDLE event)
{
    const DWORD began = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &event, FALSE, hangBound, QS_SENDMESSAGE) != WAIT_OBJECT_0 &&
           GetTickCount() - began < hangBound) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

struct RowsThatWaitForAStatement {
    static inline HANDLE printing = nullptr; // the report's thread is inside its PRINT
    static inline HANDLE statementDone = nullptr;
    static inline bool waited = false;
    static inline int unwindsWith = 0; // the rows then unwind the PRINT with this code, when it is not 0

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (AnswersListQuestion(row))
            return;
        if (!std::exchange(waited, true)) {
            SetEvent(printing);
            AwaitAnswering(statementDone);
            if (unwindsWith != 0)
                RaiseLong(unwindsWith);
        }
        Mor$PushCString("row");
    }
};

TEST(ReportThreads, AStatementHandedToAReportInsideItsOwnPrintChangesNothingThatPrints)
{
    constexpr int stringFeq = 12;
    constexpr int createdFeq = 30;
    struct Case {
        const char* statement;
        std::function<void(reportscreen*)> handed;
        bool closedAfterPrint;
        std::size_t printedValues; // on the page, for a report left open
        const char* refusal;       // what the diagnostic log says of it, for one refused
    };
    const std::vector<Case> cases{
        {"DESTROY",
         [](reportscreen* report) {
             Mor$SETTARGET(report, 0);
             Mor$DESTROY(stringFeq, stringFeq);
             Mor$SETTARGET(nullptr, 0);
         },
         false, 1, "a DESTROY handed to a report while its thread prints it is not made"},
        {"CREATE",
         [](reportscreen* report) {
             Mor$SETTARGET(report, 0);
             EXPECT_EQ(Mor$CREATE(createdFeq, static_cast<int>(ObjectType::String), detailFeq, 0), 0);
             Mor$SETTARGET(nullptr, 0);
         },
         false, 1, "a CREATE handed to a report while its thread prints it is not made"},
        {"CLONE",
         [](reportscreen* report) {
             Mor$SETTARGET(report, 0);
             EXPECT_EQ(Mor$CLONE(createdFeq, stringFeq, detailFeq, 0, nullptr), 0);
             Mor$SETTARGET(nullptr, 0);
         },
         false, 1, "a CLONE handed to a report while its thread prints it is not made"},
        {"PRINT", [](reportscreen* report) { Mor$PRINTreport(report, detailFeq); }, false, 1,
         "a PRINT handed to a report while its thread prints it is not made"},
        {"CLOSE", [](reportscreen* report) { Mor$CLOSEwindow(report); }, true, 0, nullptr},
    };
    const std::vector<std::string> refusals{"DESTROY", "CREATE", "CLONE", "PRINT", "ENDPAGE"};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.statement);
        CaughtDiagnostics log{"handed_inside_print.log"};
        const Owned<HANDLE> printing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> statementDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        RowsThatWaitForAStatement::printing = printing.get();
        RowsThatWaitForAStatement::statementDone = statementDone.get();
        RowsThatWaitForAStatement::waited = false;
        RowsThatWaitForAStatement::unwindsWith = 0;
        int value = 7;
        ReportWithRows report{&RowsThatWaitForAStatement::Rows,
                              {String(Feq(stringFeq), "@n1", Use(value), At(0, 12, 50, 10))}};
        const HWND hidden = HandleOf(report.get());
        const std::string stringType = Get({stringFeq, report.get()}, Prop::Type);
        const std::string noControlsType = Get({createdFeq, report.get()}, Prop::Type);
        ASSERT_NE(stringType, noControlsType) << "a control's type reads as none's";
        {
            const Started other{[&] {
                // A thread with a window of its own, as one that sets its target has.
                const Opened own{Window("Own", Pixels, At(0, 0, 200, 120))};
                if (WaitForSingleObject(printing.get(), hangBound) == WAIT_OBJECT_0)
                    row.handed(report.get());
                SetEvent(statementDone.get());
            }};
            Mor$PRINTreport(report.get(), detailFeq);
        }
        ASSERT_TRUE(RowsThatWaitForAStatement::waited);
        ASSERT_EQ(WaitForSingleObject(statementDone.get(), 0), WAIT_OBJECT_0) << "the statement was never made";
        // Each refusal names its own statement, and no other.
        const std::string logged = log.Text();
        for (const std::string& other : refusals) {
            const std::string refused = "a " + other + " handed to a report while its thread prints it is not made";
            EXPECT_EQ(logged.find(refused) != std::string::npos, row.refusal && refused == row.refusal)
                << refused << "; the log reads:\n"
                << logged;
        }
        if (row.closedAfterPrint) {
            EXPECT_FALSE(IsWindow(hidden)) << "the CLOSE was not carried out after the PRINT";
            continue;
        }
        EXPECT_TRUE(IsWindow(hidden));
        EXPECT_EQ(Get({stringFeq, report.get()}, Prop::Type), stringType) << "the band's STRING was destroyed";
        EXPECT_EQ(Get({createdFeq, report.get()}, Prop::Type), noControlsType) << "a control was made in the band";
        Mor$ENDPAGE(report.get(), 0);
        const std::vector<std::vector<std::string>> pages = report.PageTexts();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(std::ranges::count(pages.front(), "7"), static_cast<std::ptrdiff_t>(row.printedValues));
        Mor$CLOSEwindow(report.get());
    }
}

// A CLOSE or free handed to a report inside its own PRINT, put off until the PRINT is over, is made also when the
// program's code unwinds the PRINT out of its band: the caller went on at once and asks no more, so the report would
// stay open, and a free so lost would keep its object for good. The CLOSE row, first, also settles what the first
// report of the process leaves behind, so that the free row counts only its own report.
TEST(ReportThreads, ACloseOrFreePutOffBehindAPrintIsMadeWhenTheProgramsCodeUnwindsThePrint)
{
    constexpr int unwound = 0x0E51;
    for (const bool free : {false, true}) {
        SCOPED_TRACE(free ? "free" : "CLOSE");
        const Owned<HANDLE> printing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> statementDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        RowsThatWaitForAStatement::printing = printing.get();
        RowsThatWaitForAStatement::statementDone = statementDone.get();
        RowsThatWaitForAStatement::waited = false;
        RowsThatWaitForAStatement::unwindsWith = unwound;
        const int blocks = HeapBlocks();
        {
            ReportWithRows report{&RowsThatWaitForAStatement::Rows};
            const HWND hidden = HandleOf(report.get());
            {
                const Started other{[&] {
                    if (WaitForSingleObject(printing.get(), hangBound) == WAIT_OBJECT_0)
                        free ? Mor$freewindow(report.get()) : Mor$CLOSEwindow(report.get());
                    SetEvent(statementDone.get());
                }};
                EXPECT_EQ(RaisedLong([&] { Mor$PRINTreport(report.get(), detailFeq); }), unwound);
            }
            RowsThatWaitForAStatement::unwindsWith = 0;
            ASSERT_TRUE(RowsThatWaitForAStatement::waited);
            EXPECT_FALSE(IsWindow(hidden)) << "the report is still open once the PRINT has unwound";
            if (free)
                report.Forget();
        }
        if (free) {
            EXPECT_EQ(HeapBlocks(), blocks) << "the report's object was not freed";
        }
    }
}

// The rows of a band's LIST that, on their first call, let another thread go and wait for it to read the list's line
// count, which asks these rows again on this thread, in the wait: that call raises, and the raise unwinds the read,
// caught by the wait's own protected call (or, where the system's dispatch of the sent message keeps it, there). The
// band's code then goes on and makes a STRING of its own in the band.
struct RowsThatUnwindAHandedRead {
    static inline HANDLE printing = nullptr;
    static inline HANDLE readDone = nullptr;
    static inline reportscreen* report = nullptr;
    static inline bool waiting = false;
    static inline bool raised = false;
    static inline int made = 0;

    static constexpr int createdFeq = 30;

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (waiting) {
            raised = true;
            RaiseLong(0x0E52);
        }
        if (AnswersListQuestion(row))
            return;
        if (!std::exchange(made, -1)) {
            waiting = true;
            SetEvent(printing);
            RaisedLong([] { AwaitAnswering(readDone); });
            waiting = false;
            Mor$SETTARGET(report, 0);
            made = Mor$CREATE(createdFeq, static_cast<int>(ObjectType::String), detailFeq, 0);
            Mor$SETTARGET(nullptr, 0);
        }
        Mor$PushCString("row");
    }
};

// What marks an access handed to a report inside its PRINT goes also when the program's code unwinds the access: a mark
// left behind would refuse the band's own CREATE, which the band's code may make.
TEST(ReportThreads, AnAccessHandedInsideAPrintAndUnwoundThereLeavesTheBandsOwnStatementsMade)
{
    const Owned<HANDLE> printing{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> readDone{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    RowsThatUnwindAHandedRead::printing = printing.get();
    RowsThatUnwindAHandedRead::readDone = readDone.get();
    RowsThatUnwindAHandedRead::waiting = false;
    RowsThatUnwindAHandedRead::raised = false;
    RowsThatUnwindAHandedRead::made = 0;
    ReportWithRows report{&RowsThatUnwindAHandedRead::Rows};
    RowsThatUnwindAHandedRead::report = report.get();
    {
        const Started other{[&] {
            if (WaitForSingleObject(printing.get(), hangBound) == WAIT_OBJECT_0)
                Get({ReportWithRows::listFeq, report.get()}, Prop::LineCount);
            SetEvent(readDone.get());
        }};
        Mor$PRINTreport(report.get(), detailFeq);
    }
    ASSERT_TRUE(RowsThatUnwindAHandedRead::raised) << "the handed read never asked the rows";
    EXPECT_EQ(RowsThatUnwindAHandedRead::made, RowsThatUnwindAHandedRead::createdFeq)
        << "the band's own CREATE was refused";
    constexpr int noControlFeq = RowsThatUnwindAHandedRead::createdFeq + 1;
    EXPECT_NE(Get({RowsThatUnwindAHandedRead::createdFeq, report.get()}, Prop::Type),
              Get({noControlFeq, report.get()}, Prop::Type))
        << "no STRING was made in the band";
    Mor$CLOSEwindow(report.get());
}

// The rows of a band's LIST that, on their first call, CLONE a button of another thread's window into the band.
struct RowsThatCloneAnotherThreadsField {
    static inline reportscreen* report = nullptr;
    static inline reportscreen* source = nullptr;
    static inline int made = -1;

    static constexpr int buttonFeq = 1;
    static constexpr int copyFeq = 30;

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (AnswersListQuestion(row))
            return;
        if (made < 0) {
            Mor$SETTARGET(report, 0);
            made = Mor$CLONE(copyFeq, buttonFeq, detailFeq, 0, source);
            Mor$SETTARGET(nullptr, 0);
        }
        Mor$PushCString("row");
    }
};

// The band's own code may CLONE a field of another thread's window into its report, as it may CREATE one: the field's
// thread lends it and hands the making back to the report's thread, inside the PRINT, where it is the band's own
// statement and no access of another thread's.
TEST(ReportThreads, ABandsOwnCloneOfAnotherThreadsFieldIsMadeAsItsOwnCreateIs)
{
    using Rows = RowsThatCloneAnotherThreadsField;
    const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> printed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    Rows::made = -1;
    std::string copied;
    std::string logged;
    {
        const Started holding{[&] {
            const Opened own{
                Window("Holding", At(0, 0, 150, 90), Button("Original", Feq(Rows::buttonFeq), At(10, 10, 60, 20)))};
            Rows::source = own.get();
            SetEvent(opened.get());
            AwaitAnswering(printed.get());
        }};
        if (WaitForSingleObject(opened.get(), hangBound) == WAIT_OBJECT_0) {
            ReportWithRows report{&Rows::Rows};
            Rows::report = report.get();
            CaughtDiagnostics log{"band_clone.log"};
            Mor$PRINTreport(report.get(), detailFeq);
            logged = log.Text();
            copied = Get({Rows::copyFeq, report.get()}, Prop::Text);
            Mor$CLOSEwindow(report.get());
        }
        SetEvent(printed.get());
    }
    EXPECT_EQ(Rows::made, Rows::copyFeq) << "the log reads:\n" << logged;
    EXPECT_EQ(copied, "Original");
}

// A free of another thread's report that closes on its thread meanwhile, staged where the library calls the system
// for the report's hidden window: the thread that comes there says so and waits until the other has made its
// statement, answering what is sent to it.
struct FreedWhileClosing {
    static inline HWND hidden = nullptr;
    static inline HANDLE reached = nullptr;
    static inline HANDLE goOn = nullptr;

    static void Reached()
    {
        hidden = nullptr;
        SetEvent(reached);
        AwaitAnswering(goOn);
    }

    // The report's thread destroys the window as it closes: from here on the window leads to no report.
    static BOOL WINAPI DestroyWindowOnceFreed(HWND window)
    {
        static const auto destroy = reinterpret_cast<decltype(&DestroyWindow)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "DestroyWindow")));
        if (window == hidden)
            Reached();
        return destroy(window);
    }

    // The freeing thread, which found the window leading to the report, sends the free to it.
    static LRESULT WINAPI SendMessageOnceClosed(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        static const auto send = reinterpret_cast<decltype(&SendMessageA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SendMessageA")));
        if (window == hidden && message == QUERY_PROPERTY)
            Reached();
        return send(window, message, wParam, lParam);
    }
};

// Such a free is carried out, by the close or by the freeing thread once the report has closed, and not lost. The
// report is closed on its own thread, by its CLOSE, in both rows: as its hidden window is destroyed there, and after
// the freeing thread looked at the report and before it sent it the free. A first report, freed by its own thread,
// settles what the first report of the process leaves behind.
TEST(ReportThreads, AFreeOfAReportThatClosesOnItsThreadMeanwhileIsNotLost)
{
    {
        ReportWithRows warming{&RowsNotingTheThread};
        Mor$PRINTreport(warming.get(), detailFeq);
        Mor$CLOSEwindow(warming.get());
    }
    struct Case {
        const char* staged;
        const char* function;
        void* replacement;
        bool closeWaits; // the report's CLOSE waits there for the free, else the free for the CLOSE
    };
    const Case cases[] = {
        {"the hidden window is destroyed", "DestroyWindow",
         reinterpret_cast<void*>(&FreedWhileClosing::DestroyWindowOnceFreed), true},
        {"the free is sent to the hidden window", "SendMessageA",
         reinterpret_cast<void*>(&FreedWhileClosing::SendMessageOnceClosed), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.staged);
        const Owned<HANDLE> reached{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        FreedWhileClosing::reached = reached.get();
        FreedWhileClosing::goOn = goOn.get();
        const int blocks = HeapBlocks();
        {
            ReportWithRows report{&RowsNotingTheThread};
            Mor$PRINTreport(report.get(), detailFeq);
            const HWND hidden = HandleOf(report.get());
            const LibraryImportDiversion diversion{"user32.dll", row.function, row.replacement};
            ASSERT_TRUE(diversion.Diverted());
            FreedWhileClosing::hidden = hidden;
            {
                const Started other{[&] {
                    if (row.closeWaits && WaitForSingleObject(reached.get(), hangBound) != WAIT_OBJECT_0)
                        return;
                    Mor$freewindow(report.get());
                    SetEvent(goOn.get());
                }};
                if (!row.closeWaits)
                    AwaitAnswering(reached.get());
                Mor$CLOSEwindow(report.get());
                SetEvent(goOn.get());
            }
            FreedWhileClosing::hidden = nullptr;
            EXPECT_EQ(WaitForSingleObject(reached.get(), 0), WAIT_OBJECT_0) << "the staging was not reached";
            EXPECT_FALSE(IsWindow(hidden)) << "the report is still open";
            report.Forget();
        }
        EXPECT_EQ(HeapBlocks(), blocks) << "the report's object was not freed";
    }
}

// A report's control named by its handle, as a companion library names it, is read and set on the report's thread, as
// the report's own properties are: both the read of a LIST's line count and the set of its selection ask its rows.
TEST(ReportThreads, AnotherThreadReadsAndSetsAReportsControlByItsHandleOnTheReportsOwnThread)
{
    ReportWithRows report{&RowsNotingTheThread};
    const HWND list = HandleOf({ReportWithRows::listFeq, report.get()});
    ASSERT_TRUE(IsWindow(list));
    DWORD readOn = 0;
    DWORD setOn = 0;
    std::string lines;
    DWORD otherThread = 0;
    {
        const Started other{[&] {
            otherThread = GetCurrentThreadId();
            listedOn = 0;
            DynStr out;
            Wsl$GetControlProperty(list, Prop::LineCount, out);
            lines = std::string{out.view()};
            readOn = listedOn.exchange(0);
            Wsl$SetControlProperty(list, Prop::Selected, "1");
            setOn = listedOn;
        }};
    }
    EXPECT_NE(otherThread, 0u);
    EXPECT_EQ(lines, "1");
    EXPECT_EQ(readOn, GetCurrentThreadId())
        << (readOn == otherThread ? "read on the other thread" : "its rows were not asked");
    EXPECT_EQ(setOn, GetCurrentThreadId())
        << (setOn == otherThread ? "set on the other thread" : "its rows were not asked");
    EXPECT_EQ(Get({ReportWithRows::listFeq, report.get()}, Prop::Selected), "1");
}

// Waits for the thread's end itself, answering what it sends meanwhile: a thread lets its own blocks go after its
// procedure has said that it ended. False once the bound against a hang has passed.
bool AwaitEnd(HANDLE thread)
{
    return Eventually([thread] {
        MSG sent;
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
        return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    });
}

// A statement of another thread's report made in the program's code of a band that this thread records, by the rows of
// its LIST on their first call: the thread holds the band recording, which the report's thread would wait for.
struct RowsThatMakeAStatement {
    static inline std::function<void()> statement;
    static inline bool made = false;

    static void MOR_CDECL Rows(long, long row, long)
    {
        if (AnswersListQuestion(row))
            return;
        if (!std::exchange(made, true))
            statement();
        Mor$PushCString("row");
    }
};

// Such a statement never waits for the report's thread: a PRINT or ENDPAGE is made by the recording thread itself,
// and a CLOSE or free is made by the report's thread as it comes to it, while the recording thread goes on. The
// report's thread answers sent messages only while it waits for the other thread's end, and then takes what is posted
// to it; a hang is reported after 30 s.
TEST(ReportThreads, AStatementOfAnotherThreadsReportInABandThatThisThreadRecordsWaitsForNoThread)
{
    struct Case {
        const char* statement;
        std::function<void(reportscreen*)> made;
        bool printFirst; // the report's own thread prints a band first
        bool closes;
        bool freed = false;
    };
    const std::vector<Case> cases{
        {"PRINT", [](reportscreen* report) { Mor$PRINTreport(report, detailFeq); }, false, false},
        {"ENDPAGE", [](reportscreen* report) { Mor$ENDPAGE(report, 0); }, true, false},
        {"CLOSE", [](reportscreen* report) { Mor$CLOSEwindow(report); }, true, true},
        {"free", [](reportscreen* report) { Mor$freewindow(report); }, true, true, true},
    };
    const auto made = [](const Case& row) {
        int value = 7;
        int formValue = 9;
        // The FORM is recorded as the first page is output, by ENDPAGE or CLOSE.
        PreviewReport theirs{{Form(At(0, 0, 300, 10), String("@n1", Use(formValue), At(0, 0, 50, 10))),
                              Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)))}};
        const HWND hidden = HandleOf(theirs.get());
        if (row.printFirst)
            Mor$PRINTreport(theirs.get(), detailFeq);
        const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        std::thread watchdog{[&done, &row] {
            if (WaitForSingleObject(done.get(), hangBound) == WAIT_TIMEOUT) {
                std::fprintf(stderr, "A %s of another thread's report made while recording a band hung\n",
                             row.statement);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }};
        RowsThatMakeAStatement::made = false;
        RowsThatMakeAStatement::statement = [&] { row.made(theirs.get()); };
        bool recorderWentOn = false;
        // The recorder's thread lets its own blocks go after its procedure has said it ended: the count waits for
        // the thread's end itself.
        HANDLE recorderThread = nullptr;
        {
            const Started recorder{[&] {
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &recorderThread,
                                SYNCHRONIZE, FALSE, 0);
                ReportWithRows own{&RowsThatMakeAStatement::Rows};
                Mor$PRINTreport(own.get(), detailFeq);
                recorderWentOn = true;
                Mor$CLOSEwindow(own.get());
            }};
        }
        // What was posted to the report's hidden window is made as this thread takes it.
        while (row.closes && IsWindow(hidden)) {
            MSG message;
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
            else if (MsgWaitForMultipleObjectsEx(0, nullptr, hangBound, QS_ALLINPUT, MWMO_INPUTAVAILABLE) !=
                     WAIT_OBJECT_0)
                break;
        }
        const Owned<HANDLE> recorderEnd{recorderThread};
        EXPECT_TRUE(AwaitEnd(recorderEnd.get())) << "the recording thread did not end";
        SetEvent(done.get());
        watchdog.join();
        EXPECT_TRUE(RowsThatMakeAStatement::made);
        EXPECT_TRUE(recorderWentOn);
        if (row.closes) {
            EXPECT_FALSE(IsWindow(hidden)) << "the report was not closed";
            if (row.freed)
                theirs.Forget();
            return;
        }
        EXPECT_TRUE(IsWindow(hidden));
        if (row.printFirst) {
            EXPECT_EQ(theirs.Pages().size(), 1u) << "ENDPAGE output no page";
        } else {
            Mor$ENDPAGE(theirs.get(), 0);
            const std::vector<std::vector<std::string>> pages = theirs.PageTexts();
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(std::ranges::count(pages.front(), "7"), 1) << "the band was not printed";
        }
        Mor$CLOSEwindow(theirs.get());
    };
    // The rows before the free's settle what the first report of another thread leaves behind.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.statement);
        const int blocks = HeapBlocks();
        made(row);
        if (row.freed) {
            EXPECT_EQ(HeapBlocks(), blocks) << "the report's object was not freed";
        }
    }
}

// The library's frees made by one thread, each block wiped first, as another thread may take a freed block and
// write it at once: whatever reads a block after freeing it reads zeros.
struct WipedFrees {
    static inline std::atomic<DWORD> thread = 0;

    static void MOR_CDECL Free(void* block)
    {
        static const auto size = reinterpret_cast<std::size_t(MOR_CDECL*)(void*)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "_msize")));
        static const auto free = reinterpret_cast<void(MOR_CDECL*)(void*)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "free")));
        if (block && GetCurrentThreadId() == thread.load())
            std::memset(block, 0, size(block));
        free(block);
    }
};

// A thread's record of the statements that it runs on its reports goes with the thread, whatever the heap does with
// the blocks that the thread frees as it ends. A first thread that prints a report settles what the first such
// thread leaves behind.
TEST(ReportThreads, AThreadsRecordOfItsReportStatementsGoesWithTheThread)
{
    const auto printOnAThread = [](bool wiped) {
        HANDLE ending = nullptr;
        {
            const Started printer{[&] {
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &ending, SYNCHRONIZE,
                                FALSE, 0);
                {
                    ReportWithRows own{&RowsNotingTheThread};
                    Mor$PRINTreport(own.get(), detailFeq);
                    Mor$CLOSEwindow(own.get());
                }
                // From here on the thread only ends.
                if (wiped)
                    WipedFrees::thread = GetCurrentThreadId();
            }};
        }
        const Owned<HANDLE> end{ending};
        EXPECT_TRUE(AwaitEnd(end.get())) << "the printing thread did not end";
        WipedFrees::thread = 0;
    };
    printOnAThread(false);
    const int blocks = HeapBlocks();
    {
        const LibraryImportDiversion diversion{"msvcrt.dll", "free", reinterpret_cast<void*>(&WipedFrees::Free)};
        ASSERT_TRUE(diversion.Diverted());
        printOnAThread(true);
    }
    EXPECT_EQ(HeapBlocks(), blocks) << "the thread left its record of its statements behind";
}

// A report's thread that prints a band and then takes no message again, until it is killed.
struct PrintsThenIsKilled {
    PreviewReport* report = nullptr;
    HANDLE printed;
    HANDLE never;
};

DWORD WINAPI PrintUntilKilled(void* parameter)
{
    auto& owner = *static_cast<PrintsThenIsKilled*>(parameter);
    AttachThreadToMorvane(1);
    static int value = 7;
    owner.report =
        new PreviewReport{{Detail(Feq(detailFeq), At(0, 0, 300, 10), String("@n1", Use(value), At(0, 0, 50, 10)))}};
    Set(owner.report->get(), Prop::TempNameFunc,
        std::to_string(reinterpret_cast<std::uintptr_t>(&PageNameNotingTheThread)));
    Mor$PRINTreport(owner.report->get(), detailFeq);
    SetEvent(owner.printed);
    // Killed here; the bound only keeps a test that failed from hanging.
    WaitForSingleObject(owner.never, hangBound);
    return 0;
}

// The report's close, made by the library's own code inside the close hook, which tells the thread that makes it and
// leaves a window of its own there, as the program's code of a close hook may.
struct HookedClose {
    static inline HANDLE entered = nullptr;
    static inline HANDLE closer = nullptr;
    static inline HWND left = nullptr;
    static inline std::atomic<DWORD> closedOn = 0;
    // Once the close is made, the hook fails with a run-time error of the program's code, which the guard of that
    // thread reports, here to the last chance hook, which abandons the body.
    static inline bool fails = false;
    static inline std::atomic<DWORD> reportedOn = 0;
    // Once the close is made, the hook ends its thread itself.
    static inline bool exits = false;

    static void MOR_CDECL Close(reportscreen* window)
    {
        systemSettings.SetHook(Hook::CloseReport, nullptr);
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &closer, SYNCHRONIZE, FALSE, 0);
        left = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(entered);
        Mor$CLOSEwindow(window);
        closedOn = GetCurrentThreadId();
        if (fails)
            RaiseLong(failedInTheHook);
        if (exits)
            ExitThread(0);
    }

    static int MOR_CDECL Reported(ExceptionInfo* info)
    {
        const EXCEPTION_RECORD* record = info->ExceptionRecord();
        if (record && record->NumberParameters >= 1 && record->ExceptionInformation[0] == failedInTheHook)
            reportedOn = GetCurrentThreadId();
        return 1;
    }

    static constexpr int failedInTheHook = 4711;
};

// Stands in for the library's FreeLibraryAndExitThread: tells that a thread gives back a count of the library.
struct GivenBack {
    static inline HANDLE count = nullptr;

    static void WINAPI FreeLibraryAndExitThread(HMODULE library, DWORD code)
    {
        SetEvent(count);
        ::FreeLibraryAndExitThread(library, code);
    }
};

// A CLOSE or free of another thread's report posted by the program's code of a band that this thread records is made
// once the report's thread has ended, when that thread is killed before it takes the message: the caller went on and
// asks no more, so the report would stay open on a dead thread. The report's CLOSE outputs the page that its thread
// printed, which the page name procedure tells (here on the thread that carries it out). The thread that makes it ends
// once it is done, so that the test's report is deleted only once nothing of the close runs on, and what the program's
// code left on that thread (its record, a window that nothing would answer) goes with it, also when that code fails
// there: a run-time error of the close hook is reported on that thread, as on any thread that runs the program's code,
// and the thread still ends. That thread holds a count of the library while it works, and gives it back as it ends,
// also when the close hook ends it itself. The waits are bounded against a hang.
TEST(ReportThreads, ACloseOrFreePostedToAReportWhoseThreadIsKilledBeforeItTakesItIsMadeOnceTheThreadHasEnded)
{
    const struct {
        bool free;
        bool hookFails;
        bool hookExits = false;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false, true}};
    const Owned<HANDLE> givenBack{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    GivenBack::count = givenBack.get();
    const LibraryImportDiversion diversion{"kernel32.dll", "FreeLibraryAndExitThread",
                                           reinterpret_cast<void*>(&GivenBack::FreeLibraryAndExitThread)};
    ASSERT_TRUE(diversion.Diverted());
    for (const auto [free, hookFails, hookExits] : cases) {
        SCOPED_TRACE(std::string{free ? "free" : "CLOSE"} + (hookFails ? ", the close hook fails" : "") +
                     (hookExits ? ", the close hook ends its thread" : ""));
        ResetEvent(givenBack.get());
        const Owned<HANDLE> printed{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        PrintsThenIsKilled owner{nullptr, printed.get(), never.get()};
        namedOn = 0;
        const Owned<HANDLE> thread{CreateThread(nullptr, 0, PrintUntilKilled, &owner, 0, nullptr)};
        ASSERT_TRUE(thread);
        ASSERT_EQ(WaitForSingleObject(printed.get(), hangBound), WAIT_OBJECT_0);
        reportscreen* const theirs = owner.report->get();
        RowsThatMakeAStatement::made = false;
        RowsThatMakeAStatement::statement = [theirs, free] { free ? Mor$freewindow(theirs) : Mor$CLOSEwindow(theirs); };
        bool recorderWentOn = false;
        {
            const Started recorder{[&] {
                ReportWithRows own{&RowsThatMakeAStatement::Rows};
                Mor$PRINTreport(own.get(), detailFeq);
                recorderWentOn = true;
                Mor$CLOSEwindow(own.get());
            }};
        }
        ASSERT_TRUE(RowsThatMakeAStatement::made);
        ASSERT_TRUE(recorderWentOn);
        EXPECT_EQ(namedOn.load(), 0u) << "the report's thread took the message before it was killed";
        const Owned<HANDLE> entered{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        HookedClose::entered = entered.get();
        HookedClose::closer = nullptr;
        HookedClose::left = nullptr;
        HookedClose::closedOn = 0;
        HookedClose::fails = hookFails;
        HookedClose::exits = hookExits;
        HookedClose::reportedOn = 0;
        const Hooked onError{Hook::LastChance, &HookedClose::Reported};
        std::unique_ptr<PreviewReport> made{owner.report};
        {
            const Hooked onClose{Hook::CloseReport, &HookedClose::Close};
            ASSERT_TRUE(TerminateThread(thread.get(), 1));
            ThreadKilled();
            ASSERT_EQ(WaitForSingleObject(entered.get(), hangBound), WAIT_OBJECT_0) << "the report was not closed";
        }
        const Owned<HANDLE> closer{HookedClose::closer};
        ASSERT_TRUE(closer);
        ASSERT_EQ(WaitForSingleObject(closer.get(), hangBound), WAIT_OBJECT_0)
            << "the thread that made the close lives on once it is done";
        if (hookFails) {
            EXPECT_EQ(HookedClose::reportedOn.load(), HookedClose::closedOn.load())
                << "the close hook's error was not reported on the thread that made the close";
        }
        EXPECT_FALSE(IsWindow(HookedClose::left)) << "a window made by the close outlives the thread that made it";
        EXPECT_NE(namedOn.load(), 0u) << "the report's CLOSE output no page";
        EXPECT_EQ(namedOn.load(), HookedClose::closedOn.load()) << "the page was not output by the close";
        EXPECT_EQ(WaitForSingleObject(givenBack.get(), hangBound), WAIT_OBJECT_0)
            << "the count of the library that the close was made under was never given back";
        // A free made by that thread frees the object as its last pin goes; a CLOSE leaves it to this free.
        if (free)
            made->Forget();
    }
}

// A thread that opens two reports and then takes no message again, until it is killed.
struct OpensTwoThenIsKilled {
    std::array<PreviewReport*, 2> reports{};
    HANDLE opened;
    HANDLE never;
};

DWORD WINAPI OpenTwoUntilKilled(void* parameter)
{
    auto& owner = *static_cast<OpensTwoThenIsKilled*>(parameter);
    AttachThreadToMorvane(1);
    for (PreviewReport*& report : owner.reports)
        report = new PreviewReport{{Detail(Feq(detailFeq), At(0, 0, 300, 10))}};
    SetEvent(owner.opened);
    // Killed here; the bound only keeps a test that failed from hanging.
    WaitForSingleObject(owner.never, hangBound);
    return 0;
}

// Notes the reports in the order they are closed, and closes each for real.
struct CloseOrder {
    static inline std::vector<reportscreen*> closed;
    static inline HANDLE both = nullptr;
    static inline HANDLE closer = nullptr;

    static void MOR_CDECL Close(reportscreen* window)
    {
        closed.push_back(window);
        if (!closer)
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &closer, SYNCHRONIZE, FALSE,
                            0);
        systemSettings.SetHook(Hook::CloseReport, nullptr);
        Mor$CLOSEwindow(window);
        systemSettings.SetHook(Hook::CloseReport, reinterpret_cast<void*>(&Close));
        if (closed.size() == 2)
            SetEvent(both);
    }
};

// The CLOSEs and frees that one thread posted to a report thread killed before it took them are made in the order
// they were asked, as the thread would have taken them: the first report's close hook runs first.
TEST(ReportThreads, StatementsPostedToAReportThreadKilledBeforeItTakesThemAreMadeInTheOrderAsked)
{
    const struct {
        bool freesFirst;
        bool freesSecond;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto [freesFirst, freesSecond] : cases) {
        SCOPED_TRACE(std::string{freesFirst ? "free" : "CLOSE"} + " then " + (freesSecond ? "free" : "CLOSE"));
        const Owned<HANDLE> opened{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        const Owned<HANDLE> never{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        OpensTwoThenIsKilled owner{{}, opened.get(), never.get()};
        const Owned<HANDLE> thread{CreateThread(nullptr, 0, OpenTwoUntilKilled, &owner, 0, nullptr)};
        ASSERT_TRUE(thread);
        ASSERT_EQ(WaitForSingleObject(opened.get(), hangBound), WAIT_OBJECT_0);
        std::unique_ptr<PreviewReport> first{owner.reports[0]};
        std::unique_ptr<PreviewReport> second{owner.reports[1]};
        const auto ask = [](reportscreen* report, bool frees) {
            frees ? Mor$freewindow(report) : Mor$CLOSEwindow(report);
        };
        RowsThatMakeAStatement::made = false;
        RowsThatMakeAStatement::statement = [&] {
            ask(first->get(), freesFirst);
            ask(second->get(), freesSecond);
        };
        {
            const Started recorder{[&] {
                ReportWithRows own{&RowsThatMakeAStatement::Rows};
                Mor$PRINTreport(own.get(), detailFeq);
                Mor$CLOSEwindow(own.get());
            }};
        }
        ASSERT_TRUE(RowsThatMakeAStatement::made);
        const std::array<reportscreen*, 2> asked{first->get(), second->get()};
        const Owned<HANDLE> both{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        CloseOrder::closed.clear();
        CloseOrder::both = both.get();
        CloseOrder::closer = nullptr;
        {
            const Hooked onClose{Hook::CloseReport, &CloseOrder::Close};
            ASSERT_TRUE(TerminateThread(thread.get(), 1));
            ThreadKilled();
            ASSERT_EQ(WaitForSingleObject(both.get(), hangBound), WAIT_OBJECT_0) << "the reports were not closed";
        }
        const Owned<HANDLE> closer{CloseOrder::closer};
        ASSERT_TRUE(closer);
        ASSERT_EQ(WaitForSingleObject(closer.get(), hangBound), WAIT_OBJECT_0);
        EXPECT_EQ(CloseOrder::closed, (std::vector<reportscreen*>{asked.begin(), asked.end()}));
        if (freesFirst)
            first->Forget();
        if (freesSecond)
            second->Forget();
    }
}

} // namespace
