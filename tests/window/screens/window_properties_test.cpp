#include "support/description/probe_control.h"
#include "support/system_message_box.h"
#include "support/values.h"
#include "support/window/window_script.h"

#include <morvane/accept.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

std::string Read(const Opened& window, int prop)
{
    return window->GetProperty(prop) ? Pop() : "(not handled)";
}

TEST(WindowProperties, ReadWhatWasDeclared)
{
    const Opened window{Window("Orders", Pixels, At(0, 0, 200, 100), NoFrame, Gray, Timer(900), Msg("m"), Hlp("h"),
                               Color(0x123456), Probe(Feq(4)), Probe(Feq(6)))};
    const std::pair<int, const char*> expected[] = {
        {Prop::Text, "Orders"},     {Prop::NoFrame, "1"},     {Prop::Resize, ""},
        {Prop::Double, ""},         {Prop::Gray, "1"},        {Prop::System, ""},
        {Prop::Timer, "900"},       {Prop::Msg, "m"},         {Prop::Hlp, "h"},
        {Prop::Color, "1193046"},   {Prop::Points, "1"},      {Prop::MM, ""},
        {Prop::Thread, "1"},        {Prop::Mdi, ""},          {Prop::clientwidth, "200"},
        {Prop::clientx, "0"},       {Prop::Buffer, ""},       {Prop::MinWidth, "-2147483648"},
        {Prop::NextTabStop, "4"},   {Prop::PrevTabStop, "6"}, {Prop::MenuBar, "0"},
        {Prop::EventsWaiting, "1"}, {Prop::VScrollPos, ""},   {Prop::Format, "(not handled)"},
    };
    for (const auto& [prop, value] : expected)
        EXPECT_EQ(Read(window, prop), value) << std::hex << prop;
}

TEST(WindowProperties, ReadBackWhatWasWritten)
{
    const Opened window{Window("T", Pixels, At(0, 0, 200, 100))};
    const std::pair<int, const char*> written[] = {
        {Prop::Text, "New"},  {Prop::Double, "1"},    {Prop::Resize, "1"},      {Prop::System, "1"},
        {Prop::Max, "1"},     {Prop::Mask, "1"},      {Prop::MinWidth, "150"},  {Prop::MaxHeight, "300"},
        {Prop::Timer, "500"}, {Prop::Icon, "no.ico"}, {Prop::Cursor, "no.cur"}, {Prop::SelectedColor, "255"},
        {Prop::Buffer, "2"},  {Prop::Center, "1"},    {Prop::FontSize, "14"},   {Prop::Layout, "1"},
    };
    for (const auto& [prop, value] : written) {
        EXPECT_TRUE(window->SetProperty(prop, value));
        EXPECT_EQ(Read(window, prop), value) << std::hex << prop;
    }
    EXPECT_EQ(Read(window, Prop::Double), "");
    constexpr LONG styles = WS_THICKFRAME | WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
    EXPECT_EQ(GetWindowLongA(window->hwnd, GWL_STYLE) & styles, styles);

    window->SetPosition(NotGiven, NotGiven, 130, 900);
    EXPECT_EQ(Read(window, Prop::Width) + "x" + Read(window, Prop::Height), "150x300");

    window->SetIndexProperty(Prop::Alrt, 3, "113");
    window->GetIndexProperty(Prop::Alrt, 0);
    EXPECT_EQ(Pop(), "113");
}

TEST(WindowProperties, TheBackgroundPaintsAlikeWithAndWithoutABuffer)
{
    const Opened window{Window("T", Pixels, At(0, 0, 200, 100))};
    Play({});
    for (const auto& [mode, colour] : {std::pair{"0", 0xFF}, {"1", 0xFF00}, {"1", 0xFF0000}, {"2", 0xFFFF}}) {
        window->SetProperty(Prop::Buffer, mode);
        window->SetProperty(Prop::Color, std::to_string(colour).c_str());
        window->SetPosition(NotGiven, NotGiven, 200 + colour % 7, NotGiven);
        UpdateWindow(HwndOf(window));
        const HDC dc = GetDC(HwndOf(window));
        EXPECT_EQ(GetPixel(dc, 190, 90), COLORREF(colour)) << mode;
        ReleaseDC(HwndOf(window), dc);
    }
}

TEST(WindowProperties, TheWheelAndTheOriginScrollTheControls)
{
    const Opened window{Window("T", Pixels, At(0, 0, 200, 96), VScroll, Probe(Feq(1), Scroll, At(0, 0, 20, 20)),
                               Probe(Feq(2), Scroll, At(0, 480, 20, 20)))};
    Play({[&] { user::Wheel(user::PointIn(HwndOf(window), 100, 50), -1); }});
    EXPECT_EQ(Read(window, Prop::YOrigin), "4");
    Play({[] { user::Press(VK_TAB); }});
    EXPECT_EQ(Read(window, Prop::VScrollPos), "255");
    window->SetProperty(Prop::YOrigin, "0");
    EXPECT_EQ(user::CentreOf(HwndOf(window, 1)).y, user::PointIn(HwndOf(window), 0, 10).y);
}

TEST(WindowMessages, TheSystemMenuOffersOnlyWhatTheWindowCanDo)
{
    const Opened window{Window("T", System)};
    const HMENU menu = GetSystemMenu(window->hwnd, FALSE);
    SendMessageA(window->hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    for (const UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE, SC_MOVE, SC_CLOSE})
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND) != UINT(-1), command == SC_MOVE || command == SC_CLOSE);
}

TEST(WindowMessages, WindowsMayNotEndWhileAWindowIsOpen)
{
    const Opened window{Window("T")};
    LRESULT allowed = TRUE;
    EXPECT_EQ(SystemMessageBoxes([&] { allowed = SendMessageA(window->hwnd, WM_QUERYENDSESSION, 0, 0); }),
              "window_behaviour_test: Application still active.\n\nQuit the application before quitting Windows.");
    EXPECT_FALSE(allowed);

    // The product's name may stand in for the program's.
    const std::uint32_t flags = Wsl$SetInternalFlags(0x8);
    EXPECT_EQ(SystemMessageBoxes([&] { SendMessageA(window->hwnd, WM_QUERYENDSESSION, 0, 0); }),
              "Morvane: Application still active.\n\nQuit the application before quitting Windows.");
    Wsl$SetInternalFlags(flags);
}

} // namespace
