#include "foundation/system/system_settings.h"
#include "window/attachments/frame_screen.h"
#include "support/description/probe_control.h"
#include "support/protected_call.h"
#include "support/window/refused_windows.h"
#include "support/window/window_script.h"

#include <morvane/field_creator.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

using namespace decl;

std::string TitleOf(HWND window)
{
    char title[64]{};
    GetWindowTextA(window, title, sizeof title);
    return title;
}

TEST(OpenClose, AWindowIsMadeByOpenShownByAcceptAndCanBeOpenedAgain)
{
    int value = 5;
    const Description description{Window("Orders", Probe(Feq(1), Use(value)))};
    reportscreen* window = description.Declare();
    EXPECT_EQ(WindowStatus(window), WindowCondition::NotOpen);
    for (int round = 0; round < 2; ++round) {
        Mor$OPENwindow(window);
        const HWND hwnd = window->hwnd;
        EXPECT_EQ(TitleOf(hwnd), "Orders");
        EXPECT_FALSE(IsWindowVisible(hwnd));
        EXPECT_EQ(Only(PlayFromStart(), {Event::OpenWindow, Event::Selected}),
                  (Events{{Event::OpenWindow}, {Event::Selected, 1}}));
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(TitleOf(GetControlByEquate(window, 1)->hwnd), "5");
        Mor$CLOSEwindow(window);
        EXPECT_FALSE(IsWindow(hwnd));
    }
    Mor$freewindow(window);
    EXPECT_EQ(WindowStatus(nullptr), WindowCondition::BadReference);
}

TEST(OpenClose, DescriptionsComeFromResourcesByNameAndKey)
{
    const DescriptionModule module{"ORDERS", {Window("First", Label("A")), Window("Second", Label("B"))}};
    const auto open = [](const char* name, const char* key) {
        reportscreen* window = nullptr;
        Mor$pwopen(&window, name, key, 0);
        const int error = ReportedRuntimeError([&] { Mor$OPENwindow(window); }).number;
        const std::string outcome = error != 0 ? std::to_string(error) : TitleOf(window->hwnd);
        Mor$freewindow(window);
        return outcome;
    };
    EXPECT_EQ(open("ORDERS", "B"), "Second");
    EXPECT_EQ(open("ORDERS", "C"), "502");
    EXPECT_EQ(open("OTHER", "A"), "502");
    EXPECT_EQ(open("ORDERS", "A"), "First");
    EXPECT_EQ(open(nullptr, nullptr), "");
}

TEST(OpenClose, AFailedOpenReportsItselfAndLeavesTheWayFreeForTheNext)
{
    const DescriptionModule module{"ORDERS", {Window("First", Label("A"))}};
    reportscreen* window = nullptr;
    Mor$pwopen(&window, "ORDERS", "A", 0);
    for (const int granted : {0, 1}) {
        const RefusedWindows refused{granted};
        const RuntimeErrorReport report = ReportedRuntimeError([&] { Mor$OPENwindow(window); });
        EXPECT_EQ(report.number, 529);
        EXPECT_NE(report.text.find("System resources exceeded"), std::string::npos);

        const Hooked quiet{Hook::LowResources, +[](reportscreen*) { return 1; }};
        EXPECT_EQ(ReportedRuntimeError([&] { Mor$OPENwindow(window); }).number, 0);
        EXPECT_EQ(WindowStatus(window), WindowCondition::NotOpen);
        EXPECT_EQ(Wsl$GetTargetWindow(), nullptr);
    }
    Mor$OPENwindow(window);
    EXPECT_EQ(PlayFromStart(), (Events{{Event::OpenWindow}}));
    Mor$freewindow(window);
}

TEST(OpenClose, AnExceptionWhileTheControlsAreMadeReachesTheProgram)
{
    const Description description{Window("T", Ole(Feq(1)))};
    reportscreen* window = description.Declare();
    Mor$SetOleHook([](const Dcontrolfield*, FieldCreator&) -> control* { return RaiseLong(77), nullptr; });
    EXPECT_EQ(RaisedLong([&] { Mor$OPENwindow(window); }), 77);
    EXPECT_EQ(Wsl$GetTargetWindow(), nullptr);

    InstallProbeFactory();
    Mor$OPENwindow(window);
    EXPECT_NE(GetControlByEquate(window, 1), nullptr);
    Mor$freewindow(window);
}

TEST(OpenClose, MisuseIsARunTimeErrorThatLeavesTheWindowAlone)
{
    const Opened open{Window("Open")};
    const Description description{Window("Closed")};
    reportscreen* closed = description.Declare();
    EXPECT_EQ(ReportedRuntimeError([&] { Mor$OPENwindow(open.get()); }).number, 535);
    EXPECT_EQ(ReportedRuntimeError([&] { Mor$OPENowned(open.get(), closed); }).number, 510);
    EXPECT_EQ(ReportedRuntimeError([&] { open->NextId(); }).number, 501);
    EXPECT_EQ(WindowStatus(open.get()), WindowCondition::Open);
    Mor$CLOSEwindow(closed);
    Mor$freewindow(closed);
    for (const auto builtIn : {Mor$OPENwindow, Mor$CLOSEwindow, Mor$freewindow})
        builtIn(nullptr);
}

TEST(OpenClose, HooksTakeOver)
{
    static std::vector<reportscreen*> hooked;
    const auto note = +[](reportscreen* window) { hooked.push_back(window); };
    const Opened open{Window("Open")};
    const Hooked onOpen{Hook::OpenWindow, note}, onClose{Hook::CloseWindow, note};
    const Opened never{Window("Never")};
    Mor$CLOSEwindow(open.get());
    EXPECT_EQ(hooked, (std::vector{never.get(), open.get()}));
    EXPECT_EQ(never->hwnd, nullptr);
    EXPECT_NE(open->hwnd, nullptr);
}

TEST(OpenClose, ALaterWindowIsModalAndClosesWithAnEarlierOne)
{
    const Opened lower{Window("Lower", Probe(Feq(1), At(0, 0, 20, 10)))};
    Play({});
    const Opened upper{Window("Upper")};
    Play({});
    EXPECT_FALSE(IsWindowEnabled(lower->hwnd));
    EXPECT_EQ(GetWindow(upper->hwnd, GW_OWNER), lower->hwnd);

    Mor$CLOSEwindow(upper.get());
    EXPECT_EQ(PlayFromStart(), Events{});
    EXPECT_TRUE(IsWindowEnabled(lower->hwnd));
    EXPECT_EQ(GetFocus(), HwndOf(lower, 1));

    Mor$OPENwindow(upper.get());
    Accept([&] { return Mor$CLOSEwindow(lower.get()), 0; });
    EXPECT_EQ(upper->hwnd, nullptr);
    EXPECT_EQ(lower->hwnd, nullptr);
}

// What the frame code would install: ordinary windows, told apart by who made them.
std::vector<std::pair<int, reportscreen*>> madeByFrame;

template <int kind>
reportscreen* FrameStandIn()
{
    reportscreen* made = nullptr;
    Mor$pwopen(&made, nullptr, nullptr, 0);
    madeByFrame.emplace_back(kind, made);
    return made;
}

TEST(OpenClose, ApplicationsAndMdiWindowsAreOrdinaryWithoutTheFrameOrWithOneThread)
{
    // The frame code installs its own makers; this test stands in for it.
    const auto installedFrame = std::exchange(makeApplicationFrame, nullptr);
    const auto installedMdi = std::exchange(makeMdiWindow, nullptr);
    const Description description{Window("Frame")};
    const auto declared = [&](DeclaringBuiltIn builtIn) {
        reportscreen* object = description.Declare(builtIn);
        int kind = object && object->IsScreen() ? 0 : -1;
        for (const auto& [maker, made] : madeByFrame)
            kind = made == object ? maker : kind;
        madeByFrame.clear();
        Mor$OPENwindow(object);
        EXPECT_EQ(WindowStatus(object), WindowCondition::Open);
        Mor$freewindow(object);
        return kind;
    };
    EXPECT_EQ(declared(Mor$paopen), 0);
    EXPECT_EQ(declared(Mor$pmopen), 0);

    makeApplicationFrame = FrameStandIn<1>;
    makeMdiWindow = FrameStandIn<2>;
    EXPECT_EQ(declared(Mor$paopen), 1);
    EXPECT_EQ(declared(Mor$pmopen), 2);
    systemSettings.singleThreaded = true;
    EXPECT_EQ(declared(Mor$paopen), 0);
    EXPECT_EQ(declared(Mor$pmopen), 0);
    systemSettings.singleThreaded = false;
    makeApplicationFrame = installedFrame;
    makeMdiWindow = installedMdi;
}

// Keeps what the report statements ask of it.
class ReportStandIn final : public reportscreen {
public:
    ReportStandIn() : reportscreen{ObjectType::Report} {}
    bool IsReport() const override { return true; }
    void Load(reportscreen*) override {}
    void Create(const Dwindow*) override {}
    void EndPage(bool noFlush) override { calls.push_back(noFlush ? "endpage kept" : "endpage"); }
    void Print(int band) override { calls.push_back("print " + std::to_string(band)); }

    std::vector<std::string> calls;
};

TEST(OpenClose, EndPageAndPrintReachOnlyReports)
{
    ReportStandIn report;
    Mor$PRINTreport(&report, 7);
    Mor$ENDPAGE(&report, 1);
    Mor$ENDPAGE(&report, 0);
    EXPECT_EQ(report.calls, (std::vector<std::string>{"print 7", "endpage kept", "endpage"}));

    const Opened window{Window("Not a report")};
    for (reportscreen* other : {window.get(), static_cast<reportscreen*>(nullptr)}) {
        EXPECT_EQ(ReportedRuntimeError([&] { Mor$ENDPAGE(other, 0); }).number, 539);
        EXPECT_EQ(ReportedRuntimeError([&] { Mor$PRINTreport(other, 1); }).number, 538);
    }
}

// What a leak would add to.
struct Holdings {
    static Holdings Now()
    {
        Holdings now;
        EnumThreadWindows(
            GetCurrentThreadId(), [](HWND, LPARAM count) __stdcall { return ++*reinterpret_cast<int*>(count), TRUE; },
            reinterpret_cast<LPARAM>(&now.windows));
        for (_HEAPINFO block{}; _heapwalk(&block) == _HEAPOK;)
            now.heapBlocks += block._useflag == _USEDENTRY;
        for (std::uintptr_t index = 1; index < 4096; ++index) {
            DWORD flags;
            now.handles += GetHandleInformation(reinterpret_cast<HANDLE>(index * 4), &flags) != 0;
            now.gdiObjects += GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0;
        }
        return now;
    }

    int windows = 0, heapBlocks = 0, handles = 0, gdiObjects = 0;
};

TEST(OpenClose, FiveHundredRoundsLeaveNothingBehind)
{
    int value = 0;
    const Description description{Window("T", At(0, 0, 60, 30), Font("Arial", 9), Color(0xFF), Timer(100), Alrt(VK_F2),
                                         Probe(Feq(1), Use(value)))};
    const auto round = [&](bool shown) {
        reportscreen* window = description.Declare();
        Mor$OPENwindow(window);
        if (shown)
            Accept([] { return CurrentEventCode() == Event::OpenWindow ? ReturnFromProcedure : 0; });
        Mor$freewindow(window);
    };
    round(true);
    round(true);
    const Holdings before = Holdings::Now();
    for (int count = 0; count < 500; ++count)
        round(count % 10 == 0);
    const Holdings after = Holdings::Now();

    // Windows keeps caches of its own.
    constexpr int slack = 20;
    EXPECT_EQ(after.windows, before.windows);
    EXPECT_GT(before.gdiObjects, 0);
    EXPECT_LT(after.gdiObjects, before.gdiObjects + slack);
    EXPECT_LT(after.handles, before.handles + slack);
    EXPECT_GT(before.heapBlocks, 0);
    EXPECT_LT(after.heapBlocks, before.heapBlocks + slack);
}

} // namespace
