// Printing goes through a stand-in printer: the library's calls for the default printer's settings, its device
// context and its print job are diverted here, and the window's page layout is answered by a subclass.
#include "controls/richtext/rich_text_windows.h"
#include "support/import_diversion.h"

#include <morvane/control.h>
#include <morvane/open_close.h>
#include <morvane/reportscreen.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <commdlg.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

constexpr char StandInDriver[] = "stand-in";

struct PrintJob {
    std::vector<std::string> documents;
    int pages = 0;
    int ended = 0;
};
PrintJob job;

HGLOBAL DeviceNamesBlock()
{
    const char texts[] = "stand-in\0Stand-in printer\0LPT9:\0";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + sizeof texts);
    auto* names = static_cast<DEVNAMES*>(GlobalLock(block));
    names->wDriverOffset = sizeof(DEVNAMES);
    names->wDeviceOffset = sizeof(DEVNAMES) + 9;
    names->wOutputOffset = sizeof(DEVNAMES) + 9 + 17;
    std::memcpy(reinterpret_cast<char*>(names) + sizeof(DEVNAMES), texts, sizeof texts);
    GlobalUnlock(block);
    return block;
}

HDC StandInDC()
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    return dc;
}

BOOL WINAPI StandInPrintDlg(PRINTDLGA* settings)
{
    settings->hDevNames = DeviceNamesBlock();
    settings->hDevMode = nullptr;
    if (settings->Flags & PD_RETURNDC)
        settings->hDC = StandInDC();
    return TRUE;
}

// Letter paper with margins of an inch, in thousandths of an inch.
BOOL WINAPI StandInPageSetupDlg(PAGESETUPDLGA* request)
{
    request->Flags |= PSD_INTHOUSANDTHSOFINCHES;
    request->ptPaperSize = {8500, 11000};
    request->rtMargin = {1000, 1000, 1000, 1000};
    return TRUE;
}

HDC WINAPI StandInCreateDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode)
{
    if (driver && std::strcmp(driver, StandInDriver) == 0)
        return StandInDC();
    return CreateDCA(driver, device, output, mode);
}

HDC WINAPI StandInCreateIC(const char* driver, const char* device, const char* output, const DEVMODEA* mode)
{
    if (driver && std::strcmp(driver, StandInDriver) == 0)
        return StandInDC();
    return CreateICA(driver, device, output, mode);
}

int WINAPI StandInStartDoc(HDC, const DOCINFOA* document)
{
    job.documents.push_back(document->lpszDocName ? document->lpszDocName : "");
    return 1;
}

int WINAPI StandInStartPage(HDC)
{
    ++job.pages;
    return 1;
}

int WINAPI StandInEndPage(HDC)
{
    return 1;
}

int WINAPI StandInEndDoc(HDC)
{
    ++job.ended;
    return 1;
}

class StandInPrinter : public testing::Environment {
public:
    void SetUp() override
    {
        const HMODULE library = GetModuleHandleA("MorRUN.dll");
        ASSERT_TRUE(DivertImport(library, "comdlg32.dll", "PrintDlgA", reinterpret_cast<void*>(StandInPrintDlg)));
        ASSERT_TRUE(
            DivertImport(library, "comdlg32.dll", "PageSetupDlgA", reinterpret_cast<void*>(StandInPageSetupDlg)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "CreateDCA", reinterpret_cast<void*>(StandInCreateDC)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "CreateICA", reinterpret_cast<void*>(StandInCreateIC)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "StartDocA", reinterpret_cast<void*>(StandInStartDoc)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "StartPage", reinterpret_cast<void*>(StandInStartPage)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "EndPage", reinterpret_cast<void*>(StandInEndPage)));
        ASSERT_TRUE(DivertImport(library, "gdi32.dll", "EndDoc", reinterpret_cast<void*>(StandInEndDoc)));
    }
};
const auto* const standIn = testing::AddGlobalTestEnvironment(new StandInPrinter);

// Lays out `step` characters a page, or none when the step is 0; counts the layouts and the bands rendered.
struct PageLayout {
    int step;
    int measured = 0;
    int released = 0;
    int rendered = 0;
    RECT page{};

    std::optional<LRESULT> operator()(UINT message, WPARAM, LPARAM lParam)
    {
        if (message == EM_FORMATRANGE) {
            if (!lParam) {
                ++released;
                return 0;
            }
            ++measured;
            const auto* range = reinterpret_cast<const FORMATRANGE*>(lParam);
            page = range->rcPage;
            return range->chrg.cpMin + step;
        }
        if (message == EM_DISPLAYBAND) {
            ++rendered;
            return TRUE;
        }
        return std::nullopt;
    }
};

int PrintWithName(RtfHost& host, const char* name, std::uint8_t defaultName)
{
    Mor$PushCString(name);
    return host.Print(defaultName, 2);
}

TEST(RichTextPrinting, TheDocumentPrintsPageByPageAndStopsWhereTheLayoutStalls)
{
    char text[200] = "twenty-five characters!!!";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    ASSERT_EQ(host.Editor()->GetTextLength(), 25);
    host.Editor()->SetModified(true);
    const std::int32_t changes = host.changeCount;
    job = {};
    {
        PageLayout layout{10};
        const AnsweredMessages pages{host.Editor()->Window(), std::ref(layout)};
        EXPECT_EQ(PrintWithName(host, "Report", 0), 0);
        EXPECT_EQ(layout.measured, 3);
        EXPECT_EQ(layout.rendered, 3);
        EXPECT_EQ(layout.released, 2);
        // Letter paper less an inch on each side, in twips.
        EXPECT_EQ(layout.page.left, 1440);
        EXPECT_EQ(layout.page.top, 1440);
        EXPECT_EQ(layout.page.right, 12240 - 1440);
        EXPECT_EQ(layout.page.bottom, 15840 - 1440);
    }
    EXPECT_EQ(job.pages, 3);
    EXPECT_EQ(job.ended, 1);
    EXPECT_EQ(job.documents, std::vector<std::string>{"Report"});
    EXPECT_EQ(host.changeCount, changes);

    job = {};
    {
        PageLayout stalled{0};
        const AnsweredMessages pages{host.Editor()->Window(), std::ref(stalled)};
        // The program's page size wins; the margins still come from the printer.
        host.Editor()->PageSetup()->SetPageSize(10000, 20000, 3);
        EXPECT_EQ(PrintWithName(host, "", 0), 0);
        EXPECT_EQ(stalled.measured, 1);
        EXPECT_EQ(stalled.page.right, 10000 - 1440);
        EXPECT_EQ(stalled.page.bottom, 20000 - 1440);
    }
    EXPECT_EQ(job.pages, 1);
    EXPECT_EQ(job.documents, std::vector<std::string>{"JOB_MVDEFAULT"});
}

// After a print the window is laid out for its own device again, in the wrap mode it had: no wrapping is the width 1
// without a device, wrapping to the window the width 0, wrapping to a page of 5 inches 7200 twips on the display.
TEST(RichTextPrinting, APrintLeavesTheTextWrappedAsItWas)
{
    char text[200] = "a line that is long enough to be wrapped by a narrow window";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 60, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    host.Editor()->PageSetup()->SetPageSize(5000, 8000, 2);
    const struct {
        std::uint8_t wrapMode;
        bool device;
        LPARAM width;
    } cases[]{{0, false, 1}, {1, false, 0}, {3, true, 7200}};
    for (const auto& row : cases) {
        host.Editor()->SetWrapMode(row.wrapMode);
        std::vector<std::pair<WPARAM, LPARAM>> targets;
        PageLayout layout{100};
        {
            const AnsweredMessages pages{host.Editor()->Window(),
                                         [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                                             if (message == EM_SETTARGETDEVICE)
                                                 targets.emplace_back(wParam, lParam);
                                             return layout(message, wParam, lParam);
                                         }};
            EXPECT_EQ(PrintWithName(host, "Wrapped", 0), 0);
        }
        ASSERT_FALSE(targets.empty()) << int{row.wrapMode};
        EXPECT_EQ(targets.back().first != 0, row.device) << int{row.wrapMode};
        EXPECT_EQ(targets.back().second, row.width) << int{row.wrapMode};
        EXPECT_EQ(host.Editor()->GetWrapMode(), row.wrapMode);
    }
}

// Notes the last device the window was given to lay its text out for, passing the message on.
class SentTarget {
public:
    explicit SentTarget(RtfHost& host)
        : answered_{host.Editor()->Window(), [this](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                        if (message == EM_SETTARGETDEVICE)
                            device_ = reinterpret_cast<HDC>(wParam);
                        return std::nullopt;
                    }}
    {
    }
    HDC Device() const { return device_; }

private:
    HDC device_ = nullptr;
    AnsweredMessages answered_;
};

// A control laid out for the printer keeps a device that lives while its window uses it: after a change of the
// printer's settings, on this thread or another, its next use takes a new one, and the one the window still holds
// stays alive until the window is given another.
TEST(RichTextPrinting, ThePrinterDeviceTheWindowLaysOutForOutlivesAChangeOfThePrinter)
{
    char first[200] = "a line that is long enough to be wrapped by a narrow window";
    char second[200] = "another line that is long enough to be wrapped as well";
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 60, 100), Use(first)), RichText(Feq(2), At(4, 110, 60, 100), Use(second)))};
    RtfHost& one = HostOf(1);
    RtfHost& two = HostOf(2);
    int copies = 2;
    const auto changePrinter = [&copies] { Set(PrinterTarget, PrintProp::Copies, copies++); };
    // Laid out for the printer, the first wrapped to its page, the second to a line width of 3 inches: the window is
    // given the printer's device.
    const auto layOutForPrinter = [](RtfHost& host, std::uint8_t wrapMode) {
        const SentTarget sent{host};
        host.Editor()->PageSetup()->SetPageSize(5000, 8000, 2);
        host.Editor()->SetLineWidth(3000, 2);
        host.Editor()->SetWrapMode(wrapMode);
        host.Editor()->SetTargetDevice(2);
        return sent.Device();
    };
    ASSERT_NE(layOutForPrinter(one, 3), nullptr);
    ASSERT_NE(layOutForPrinter(two, 2), nullptr);

    // Selecting the printer again after a change lays the text out for a device that lives.
    for (RtfHost* host : {&one, &two}) {
        changePrinter();
        const SentTarget sent{*host};
        host->Editor()->SetTargetDevice(2);
        EXPECT_NE(GetObjectType(sent.Device()), 0u) << (host == &one ? "first" : "second");
    }

    // The other control's device still lives after this one took a new one.
    HDC otherDevice = nullptr;
    {
        const SentTarget sent{two};
        two.SetTargetDevice(1, two.TargetDC(2));
        otherDevice = sent.Device();
    }
    ASSERT_NE(otherDevice, nullptr);
    changePrinter();
    one.Editor()->SetTargetDevice(2);
    EXPECT_NE(GetObjectType(otherDevice), 0u);

    // A print after a change leaves the window with a device that lives.
    changePrinter();
    job = {};
    HDC afterPrint = nullptr;
    {
        PageLayout layout{100};
        const AnsweredMessages pages{one.Editor()->Window(),
                                     [&](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
                                         if (message == EM_SETTARGETDEVICE)
                                             afterPrint = reinterpret_cast<HDC>(wParam);
                                         return layout(message, wParam, lParam);
                                     }};
        EXPECT_EQ(PrintWithName(one, "Changed", 0), 0);
        EXPECT_EQ(layout.measured, 1);
    }
    EXPECT_EQ(job.pages, 1);
    ASSERT_NE(afterPrint, nullptr);
    EXPECT_NE(GetObjectType(afterPrint), 0u);
}

TEST(RichTextPrinting, TheJobNameIsTheDefaultWhenAskedForAndAnEmptyDocumentIsNotPrinted)
{
    char text[200] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    job = {};
    Mor$PushCString("kept below");
    EXPECT_EQ(PrintWithName(host, "Named", 0), 13);
    char below[20]{};
    Mor$PopCString(below, sizeof below);
    EXPECT_STREQ(below, "kept below");
    EXPECT_EQ(job.pages, 0);

    host.ReplaceSelection("some text");
    PageLayout layout{100};
    const AnsweredMessages pages{host.Editor()->Window(), std::ref(layout)};
    EXPECT_EQ(PrintWithName(host, "Named", 1), 0);
    EXPECT_EQ(job.documents, std::vector<std::string>{"JOB_MVDEFAULT"});
}

TEST(RichTextPrinting, AControlOfAReportLaysOutForTheReportAndPrintsIntoItsPage)
{
    constexpr int detail = 10;
    char text[400] = "{\\rtf1 first line\\par second line}";
    const Description description{
        Report(At(0, 0, 300, 400), Points,
               Detail(Feq(detail), At(0, 0, 300, 60), RichText(Feq(1), At(0, 0, 200, 50), Use(text))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    RtfHost& host =
        *reinterpret_cast<RtfHost*>(static_cast<std::intptr_t>(GetNumber(PropertyTarget{1, report}, Prop::Interface)));
    RtfEditor& editor = *host.Editor();
    // The windowless editor: the report's device, the fixed line width and thousandths of an inch.
    EXPECT_EQ(editor.GetTargetDevice(), 2);
    EXPECT_EQ(editor.GetWrapMode(), 2);
    EXPECT_EQ(editor.GetUnits(), 2);
    editor.SetWrapMode(0);
    EXPECT_EQ(editor.GetWrapMode(), 2);
    EXPECT_EQ(editor.GetLineCount(), 2);
    // The line width is the control's client width on the report's device, 200 points, within a pixel.
    EXPECT_NEAR(editor.GetLineWidth(3), 4000, 15);

    // The same device again sends nothing.
    int targets = 0;
    {
        const AnsweredMessages counted{editor.Window(), [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                           targets += message == EM_SETTARGETDEVICE;
                                           return std::nullopt;
                                       }};
        const HDC device = host.TargetDC(2);
        host.SetTargetDevice(0, device);
        host.SetTargetDevice(0, device);
        host.SetTargetDevice(1, device);
    }
    EXPECT_EQ(targets, 1);

    job = {};
    PageLayout layout{40};
    {
        const AnsweredMessages pages{editor.Window(), std::ref(layout)};
        Mor$PRINTreport(report, detail);
        Mor$ENDPAGE(report, 0);
    }
    EXPECT_GE(layout.measured, 1);
    EXPECT_EQ(layout.measured, layout.rendered);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

} // namespace
