// The process printer's properties and real print jobs, on a PostScript printer that writes to files.
#include "support/file_content.h"
#include "support/printer/postscript_printer.h"
#include "support/description/description.h"
#include "support/dialog_driver.h"
#include "support/queues.h"
#include "support/test_thread.h"
#include "support/window/properties.h"

#include <morvane/common_dialogs.h>
#include <morvane/errors.h>
#include <morvane/open_close.h>
#include <morvane/threads.h>
#include <morvane/ufo_strings.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace {

using namespace decl;

constexpr int detailFeq = 10;

class Printing : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_FALSE(InstallPostScriptPrinter().empty()); }
};

// The pages of a PostScript job, by their comments, and whether each is turned.
struct Job {
    explicit Job(const std::string& file) : text{FileText(file)}
    {
        const std::regex page{"%%Page: "};
        pages = std::distance(std::sregex_iterator{text.begin(), text.end(), page}, std::sregex_iterator{});
        // Keeps the job for a look at its pictures.
        if (const char* keep = std::getenv("MORVANE_KEEP_JOBS"))
            CopyFileA(file.c_str(),
                      (std::string{keep} + "\\" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".ps")
                          .c_str(),
                      FALSE);
    }

    std::string text;
    long pages = 0;
};

// Prints five details 40 high on pages 100 high into a file, after the settings are made.
std::string PrintFiveDetails(const std::function<void(reportscreen*)>& settings, bool landscape = false)
{
    int value = 0;
    Node report = Report(std::string{"Five details"}, At(0, 0, 300, 100), Points,
                         Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(10, 10, 50, 20))),
                         Footer(At(0, 110, 300, 20), String("@n1", TotalKind(6), At(100, 0, 80, 20))));
    if (landscape)
        Add(report, Landscape);
    const Description description{report};
    reportscreen* object = description.Declare(Mor$propen);
    Mor$OPENwindow(object);
    const std::string file = TemporaryName("job");
    Set(object, PrintProp::PrintToName, file);
    settings(object);
    for (value = 1; value <= 5; ++value)
        Mor$PRINTreport(object, detailFeq);
    Mor$CLOSEwindow(object);
    Mor$freewindow(object);
    return file;
}

TEST_F(Printing, PrinterPropertiesReadAndChangeTheDefaultPrintersSettings)
{
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Device), InstallPostScriptPrinter());
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Port), "FILE:");
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::FromPage), -1);
    Set(PrinterTarget, PrintProp::FromPage, 3);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::FromPage), 3);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::ToPage), -1);
    Set(PrinterTarget, PrintProp::FromPage, 0xFFFF);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::FromPage), -1);

    Set(PrinterTarget, PrintProp::Copies, 0);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::Copies), 1);
    Set(PrinterTarget, PrintProp::Paper, DMPAPER_A4);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::Paper), DMPAPER_A4);
    Set(PrinterTarget, PrintProp::Paper, DMPAPER_LETTER);

    // A printer that does not exist leaves the settings as they are.
    Set(PrinterTarget, PrintProp::Device, "No such printer");
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Device), InstallPostScriptPrinter());
}

TEST_F(Printing, AReportChoosesItsOwnPrinterAndPortAndLeavesTheProcesssAlone)
{
    const Description description{Report(At(0, 0, 300, 100), Points, Detail(Feq(detailFeq), At(0, 0, 300, 40)))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    Set(report, PrintProp::Port, "LPT1:");
    EXPECT_EQ(Get(report, PrintProp::Port), "LPT1:");
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Port), "FILE:");

    // The first printer of the machine brings its own port back.
    Set(report, PrintProp::Device, "1 ");
    EXPECT_EQ(Get(report, PrintProp::Device), InstallPostScriptPrinter());
    EXPECT_EQ(Get(report, PrintProp::Port), "FILE:");
    Set(report, PrintProp::Port, "LPT1:");
    Set(report, PrintProp::Device, "No such printer");
    EXPECT_EQ(Get(report, PrintProp::Port), "LPT1:");
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

TEST_F(Printing, TheOutputNameIsCutToTheBufferOfTheThread)
{
    const std::string longName(400, 'n');
    Set(PrinterTarget, PrintProp::PrintToName, longName);
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::PrintToFile), 1);
    EXPECT_EQ(Get(PrinterTarget, PrintProp::PrintToName), longName.substr(0, MAX_PATH - 1));
    Set(PrinterTarget, PrintProp::PrintToName, "");
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::PrintToFile), 0);
}

TEST_F(Printing, ADevModeThatClaimsMoreThanItHoldsIsRefused)
{
    const std::string before = Get(PrinterTarget, PrintProp::DevMode);
    ASSERT_GE(before.size(), sizeof(DEVMODEA));
    std::string claimed = before;
    DEVMODEA head{};
    std::memcpy(&head, claimed.data(), sizeof head);
    head.dmDriverExtra = 0x4000;
    head.dmCopies = 7;
    std::memcpy(claimed.data(), &head, sizeof head);
    CstringUfo variable{claimed.data(), static_cast<unsigned>(claimed.size()), 0};
    Push(std::to_string(PrintProp::DevMode));
    Mor$SetPropV(0, &variable, 0, PrinterTarget);
    EXPECT_EQ(Get(PrinterTarget, PrintProp::DevMode), before);
}

TEST_F(Printing, AJobReachesThePrinterWithAllItsPages)
{
    const Job job{PrintFiveDetails([](reportscreen*) {})};
    EXPECT_EQ(job.pages, 3);
    EXPECT_NE(job.text.find("%%Title: Five details"), std::string::npos);
}

// A job that the system could not print, whatever step of it failed, leaves ERRORCODE with the system's error.
TEST_F(Printing, AJobThatDoesNotReachThePrinterSetsTheError)
{
    const struct {
        const char* output;
        bool reaches;
    } cases[] = {
        {"", true},
        {"missing folder\\job.ps", false},
    };
    for (const auto& [output, reaches] : cases) {
        Mor$clearerror();
        const std::string file = PrintFiveDetails([output](reportscreen* report) {
            if (*output)
                Set(report, PrintProp::PrintToName,
                    (std::filesystem::path{TemporaryName("job")}.parent_path() / output).string());
        });
        if (reaches) {
            EXPECT_EQ(Mor$ERRORCODE(), 0) << output;
            EXPECT_EQ(Job{file}.pages, 3) << output;
        } else {
            EXPECT_GT(Mor$ERRORCODE(), 300) << output;
        }
    }
}

TEST_F(Printing, APageRangeWithOneEndLeavesTheOtherOpen)
{
    EXPECT_EQ(Job{PrintFiveDetails([](reportscreen* report) { Set(report, PrintProp::FromPage, 2); })}.pages, 2);
    EXPECT_EQ(Job{PrintFiveDetails([](reportscreen* report) { Set(report, PrintProp::ToPage, 2); })}.pages, 2);
    EXPECT_EQ(Job{PrintFiveDetails([](reportscreen* report) {
                  Set(report, PrintProp::FromPage, 3);
                  Set(report, PrintProp::ToPage, 3);
              })}.pages,
              1);
}

TEST_F(Printing, ALandscapeReportTurnsItsPages)
{
    const Job portrait{PrintFiveDetails([](reportscreen*) {})};
    const Job landscape{PrintFiveDetails([](reportscreen*) {}, true)};
    EXPECT_EQ(landscape.pages, 3);
    EXPECT_EQ(portrait.text.find("%%Orientation: Landscape"), std::string::npos);
    EXPECT_NE(landscape.text.find("Landscape"), std::string::npos);
}

// Stores five details as preview pages 100 high after the settings are made, then prints the stored pages.
std::string FlushStoredPreview(int storedPages, const std::function<void(reportscreen*)>& settings)
{
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    int value = 0;
    const Description description{
        Report(At(0, 0, 300, 100), Points, Use(QueueField(pages, 1)),
               Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(10, 10, 50, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    const std::string file = TemporaryName("job");
    Set(report, PrintProp::PrintToName, file);
    settings(report);
    for (value = 1; value <= 5; ++value)
        Mor$PRINTreport(report, detailFeq);
    Mor$ENDPAGE(report, 0);
    EXPECT_EQ(Mor$RECORDSqueue(pages), storedPages);
    Set(report, Prop::FlushPreview, 1);
    EXPECT_EQ(Mor$RECORDSqueue(pages), 0);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
    return file;
}

TEST_F(Printing, AStoredPreviewPrintsThePagesOfTheRangeWhetherItHoldsThemAllOrNot)
{
    for (const bool previewAll : {true, false}) {
        const Job job{FlushStoredPreview(previewAll ? 3 : 2, [previewAll](reportscreen* report) {
            Set(report, PrintProp::PreviewAll, previewAll ? 1 : 0);
            Set(report, PrintProp::FromPage, 2);
        })};
        EXPECT_EQ(job.pages, 2) << previewAll;
        EXPECT_EQ(job.text.find("/one glyphshow"), std::string::npos) << previewAll;
        EXPECT_NE(job.text.find("/three glyphshow"), std::string::npos) << previewAll;
        EXPECT_NE(job.text.find("/five glyphshow"), std::string::npos) << previewAll;
    }
}

// Asks for page 3 first, then page 1, then ends.
int MOR_CDECL ThirdPageThenFirst(int previous)
{
    return previous == 0 ? 3 : previous == 3 ? 1 : 0;
}

// All three pages stored, the range 1 to 2, printed in the order that the procedure gives.
std::string FlushPagesUpToTwo(std::uint32_t pageOrder)
{
    return FlushStoredPreview(3, [pageOrder](reportscreen* report) {
        Set(report, PrintProp::PreviewAll, 1);
        Set(report, PrintProp::ToPage, 2);
        Set(report, Prop::FlushPageNumFunc, std::to_string(pageOrder));
    });
}

TEST_F(Printing, AStoredPreviewSkipsThePagesAboveTheRangeInWhateverOrderTheyCome)
{
    const Job inOrder{FlushPagesUpToTwo(0)};
    EXPECT_EQ(inOrder.pages, 2);
    EXPECT_NE(inOrder.text.find("/three glyphshow"), std::string::npos);
    EXPECT_EQ(inOrder.text.find("/five glyphshow"), std::string::npos);

    const Job thirdFirst{FlushPagesUpToTwo(reinterpret_cast<std::uintptr_t>(&ThirdPageThenFirst))};
    EXPECT_EQ(thirdFirst.pages, 1);
    EXPECT_NE(thirdFirst.text.find("/one glyphshow"), std::string::npos);
    EXPECT_EQ(thirdFirst.text.find("/five glyphshow"), std::string::npos);
}

TEST_F(Printing, TheDialogsShowTheirTitleAndACancelChangesNothing)
{
    const std::string device = Get(PrinterTarget, PrintProp::Device);
    for (const int mode : {0, 1, 2}) {
        const DialogDriver driver{1, [](const ShownDialog&) { return std::string{"Cancel"}; }};
        Push("Choose a printer");
        EXPECT_EQ(Mor$PRINTERDIALOG(0, mode), 0);
        EXPECT_NE(const_cast<DialogDriver&>(driver).Seen().find("Choose a printer"), std::string::npos) << mode;
    }
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Device), device);
    {
        // The page setup keeps whatever blocks of the settings it answers with.
        const DialogDriver driver{1, [](const ShownDialog&) { return std::string{"OK"}; }};
        Push("");
        EXPECT_EQ(Mor$PRINTERDIALOG(1, 2), 1);
    }
    EXPECT_EQ(Get(PrinterTarget, PrintProp::Device), device);

    int value = 0;
    const Description description{
        Report(At(0, 0, 300, 100), Points,
               Detail(Feq(detailFeq), At(0, 0, 300, 40), String("@n1", Use(value), At(10, 10, 50, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    // The print dialog has a page range, the print-setup dialog the paper's orientation.
    for (const auto& [mode, part] : {std::pair{0, "Print range"}, std::pair{1, "Orientation"}}) {
        const DialogDriver driver{1, [](const ShownDialog&) { return std::string{"Cancel"}; }};
        Push("The report's printer");
        EXPECT_EQ(Mor$PRINTERDIALOGA(0, mode, report), 0);
        const std::string seen = const_cast<DialogDriver&>(driver).Seen();
        EXPECT_NE(seen.find("The report's printer"), std::string::npos) << mode;
        EXPECT_NE(seen.find(part), std::string::npos) << mode;
    }
    EXPECT_EQ(Get(report, PrintProp::Device), device);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

// A printer dialog works on a copy of the process's settings: another thread reads and changes the printer while it is
// shown, and the settings that the user confirms are the ones that stand after it.
TEST_F(Printing, AnotherThreadReachesThePrinterWhileItsDialogIsShown)
{
    Set(PrinterTarget, PrintProp::Paper, DMPAPER_LETTER);
    std::string seenMeanwhile;
    bool wentOn = false;
    {
        const DialogDriver driver{1, [&](const ShownDialog&) {
                                      const TestThread other{[&] {
                                          AttachThreadToMorvane(1);
                                          seenMeanwhile = Get(PrinterTarget, PrintProp::Device);
                                          Set(PrinterTarget, PrintProp::Paper, DMPAPER_A4);
                                      }};
                                      wentOn = other.EndsWithin(hangBound);
                                      return std::string{"OK"};
                                  }};
        Push("");
        EXPECT_EQ(Mor$PRINTERDIALOG(1, 1), 1);
    }
    EXPECT_TRUE(wentOn) << "the other thread waited for the dialog";
    EXPECT_EQ(seenMeanwhile, InstallPostScriptPrinter());
    EXPECT_EQ(GetNumber(PrinterTarget, PrintProp::Paper), DMPAPER_LETTER) << "the confirmed settings did not stand";
}

} // namespace
