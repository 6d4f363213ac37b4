// Reports through the DLL: bands printed into preview pages, totals, BREAKs and the rules for page breaks.
#include "report_files.h"
#include "support/description/description.h"
#include "support/queues.h"

#include <morvane/open_close.h>
#include <morvane/properties.h>
#include <morvane/property_access.h>

#include <gtest/gtest.h>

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
    explicit PreviewReport(const std::vector<Node>& bands, int pageHeight = 100)
        : description_{MakeReport(bands, pageHeight)}, report_{description_.Declare(Mor$propen)}
    {
        Mor$OPENwindow(report_);
    }
    ~PreviewReport() { Mor$freewindow(report_); }

    reportscreen* get() const { return report_; }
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
    Node MakeReport(const std::vector<Node>& bands, int pageHeight)
    {
        Node report = Report(At(0, 0, 300, pageHeight), Points, Use(QueueField(pages_, 1)));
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

} // namespace
