#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/dynstr.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

std::array<int, 4> PositionOf(const control& probe)
{
    std::array<int, 4> at{};
    probe.GetPosition(at[0], at[1], at[2], at[3]);
    return at;
}

bool HasStyle(const control& probe, DWORD style)
{
    return GetWindowLongA(probe.hwnd, GWL_STYLE) & style;
}

// The field numbers in the order of their windows.
std::string TabOrder(const control& any)
{
    std::string order;
    for (HWND child = GetWindow(any.hwnd, GW_HWNDFIRST); child; child = GetWindow(child, GW_HWNDNEXT))
        order += std::to_string(WslObjectFromHwnd(child)->feq);
    return order;
}

TEST(ControlCreation, ChoosesStylesByPlaceAndAttributes)
{
    const Opened window{Window(Probe(Feq(1), Probe(Feq(2)), Probe(Feq(3), Skip)), Probe(Feq(4)))};
    EXPECT_TRUE(HasStyle(ProbeOf(window, 2), WS_GROUP));
    EXPECT_FALSE(HasStyle(ProbeOf(window, 3), WS_GROUP | WS_TABSTOP));
    EXPECT_TRUE(HasStyle(ProbeOf(window, 4), WS_GROUP));
    Write(ProbeOf(window, 3), Prop::Skip, 0);
    EXPECT_TRUE(HasStyle(ProbeOf(window, 3), WS_TABSTOP));
}

TEST(ControlCreation, ReplacesAWindowWithoutLosingItsPlaceOrText)
{
    int value = 5;
    const Opened window{Window(Pixels, Probe(Feq(1)), Probe(Feq(2), At(3, 4, 50, 20), Use(value)), Probe(Feq(3)))};
    ProbeControl& probe = ProbeOf(window, 2);
    const HWND old = probe.hwnd;
    SetWindowLongA(old, GWL_USERDATA, 77);
    probe.RecreateWithStyle(WS_CHILD | WS_VISIBLE | WS_BORDER);
    ProbeOf(window, 1).RecreateWithStyle(WS_CHILD);

    EXPECT_FALSE(IsWindow(old));
    EXPECT_TRUE(HasStyle(probe, WS_BORDER));
    EXPECT_EQ(TabOrder(probe), "123");
    EXPECT_EQ(PositionOf(probe), (std::array{3, 4, 50, 20}));
    EXPECT_EQ(Read(probe, Prop::Text), "5");
    EXPECT_EQ(GetWindowLongA(probe.hwnd, GWL_USERDATA), 77);
    EXPECT_EQ(probe.timesShown, 1);
}

TEST(ControlPosition, ChangesOnlyWhatIsGiven)
{
    const Opened window{Window(Pixels, Probe(Feq(1), At(10, 20, 30, 40)))};
    ProbeControl& probe = ProbeOf(window, 1);
    Write(probe, Prop::Xpos, 15);
    EXPECT_EQ(PositionOf(probe), (std::array{15, 20, 30, 40}));
    Write(probe, Prop::Height, -8);
    EXPECT_EQ(PositionOf(probe), (std::array{15, 12, 30, 8}));
    Write(probe, Prop::Width, 0);
    EXPECT_EQ(PositionOf(probe), (std::array{15, 12, 1, 8}));
    EXPECT_TRUE(probe.zeroSize);
}

TEST(ControlPosition, HasAutomaticAndFullSizes)
{
    const Opened window{Window(Pixels, At(0, 0, 300, 200), Probe(Feq(1), At(10, 20, 30)))};
    ProbeControl& probe = ProbeOf(window, 1);
    TEXTMETRICA metrics;
    probe.Font()->TextMetrics(&metrics);
    EXPECT_EQ(PositionOf(probe), (std::array<int, 4>{10, 20, 30, 8 * metrics.tmHeight}));
    Write(probe, Prop::Width, NotGiven);
    EXPECT_EQ(PositionOf(probe)[2], 16 * metrics.tmAveCharWidth);

    RECT room;
    GetClientRect(GetParent(probe.hwnd), &room);
    Write(probe, Prop::Height, 25);
    Write(probe, Prop::Full, 1);
    EXPECT_EQ(PositionOf(probe), (std::array<int, 4>{10, 20, room.right - 10, 25}));
    EXPECT_EQ(Read(probe, Prop::NoWidth), "1");
    EXPECT_EQ(Read(probe, Prop::NoHeight), "");
}

TEST(ControlPosition, SizesAPictureByItsSampleWithinLimits)
{
    for (const auto& [picture, expected] : {std::pair{"@n6.2", "<<#.##"}, {"@s3", "$$$"}, {"@p##-<<p", "##-<<"}}) {
        DynStr sample;
        Wsl$GetPictureString(picture, sample);
        EXPECT_EQ(sample.view(), expected);
    }
    const Opened window{Window(Probe(Feq(1)))};
    ProbeControl& probe = ProbeOf(window, 1);
    for (const auto& [picture, columns] : {std::pair{"@s1", 3}, {"@s100", 40}}) {
        RECT rect{};
        probe.SetDefaultWidthForPicture(rect, picture);
        EXPECT_EQ(rect.right, columns * probe.charWidth);
    }
}

TEST(ControlProperties, HoldOneJustificationAtATime)
{
    const Opened window{Window(Probe(Feq(1), Left))};
    ProbeControl& probe = ProbeOf(window, 1);
    Write(probe, Prop::RightOffSet, 8);
    EXPECT_EQ(Read(probe, Prop::Left), "");
    EXPECT_EQ(Read(probe, Prop::LeftOffSet), "");
    EXPECT_EQ(Read(probe, Prop::Right), "1");
    EXPECT_EQ(Read(probe, Prop::RightOffSet), "8");
    Write(probe, Prop::Right, 0);
    EXPECT_FALSE(probe.HasFlag(Attr::Justification));
}

TEST(ControlProperties, ComeFromTheRecord)
{
    const Opened window{Window(Probe("Save && E&xit&", Feq(1), Msg("Saves"), Tip("~"), HotKey(0x253), Alrt(0x70, 0x71),
                                     Color(0x112233, -1, 0x445566), Trn))};
    const ProbeControl& probe = ProbeOf(window, 1);
    const std::pair<int, const char*> cases[] = {
        {Prop::Value, "Save & Exit&"}, {Prop::Tip, "Saves"}, {Prop::Key, "595"}, {Prop::Color, "1122867"},
        {Prop::SelectedColor, "-1"},   {Prop::Trn, "1"},     {Prop::Cursor, ""}, {Prop::Format, Unhandled},
    };
    for (const auto& [prop, expected] : cases)
        EXPECT_EQ(Read(probe, prop), expected) << prop;
    EXPECT_EQ(Read(probe, Prop::Alrt, 1), "113");
    EXPECT_EQ(Read(probe, Prop::Alrt, 2), "0");
}

TEST(ControlProperties, ReorderSiblingsBehindWholeContainers)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2), Probe(Feq(3))), Probe(Feq(4)))};
    ProbeControl& first = ProbeOf(window, 1);
    Write(first, Prop::Follows, 2);
    EXPECT_EQ(TabOrder(first), "2314");
    EXPECT_EQ(Read(first, Prop::ChildIndex), "2");
    EXPECT_EQ(Read(first, Prop::Follows), "3");
    EXPECT_EQ(Read(first, Prop::Precedes), "4");
    for (const int refused : {3, 99})
        Write(first, Prop::Follows, refused);
    Write(ProbeOf(window, 4), Prop::Follows, 0);
    EXPECT_EQ(TabOrder(first), "4231");
}

TEST(ControlProperties, AdoptAForeignWindow)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2)), Probe(Feq(3)))};
    ProbeControl& probe = ProbeOf(window, 2);
    const HWND old = probe.hwnd;
    const HWND foreign =
        CreateWindowA("static", "guest", WS_CHILD, 0, 0, 9, 9, window->hwnd, nullptr, nullptr, nullptr);
    Write(probe, Prop::Handle, reinterpret_cast<int>(foreign));
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(Read(probe, Prop::Text), "guest");
    EXPECT_EQ(TabOrder(probe), "123");
    EXPECT_EQ(GetDlgCtrlID(foreign), 0x4002);
    EXPECT_TRUE(HasStyle(probe, WS_VISIBLE));
}

TEST(ControlPosition, IgnoresHowFarTheWindowIsScrolled)
{
    const Opened window{Window(Pixels, At(0, 0, 200, 100), VScroll, Probe(Feq(1), At(5, 400, 20, 20), Scroll))};
    ProbeControl& probe = ProbeOf(window, 1);
    static_cast<screen*>(window.get())->Show();
    Write(*window.get(), Prop::VScrollPos, 255);
    const int shownAt = probe.GetRectInParent().top;
    EXPECT_LT(shownAt, 100);
    EXPECT_EQ(PositionOf(probe)[1], 400);
    Write(probe, Prop::Xpos, 9);
    EXPECT_EQ(probe.GetRectInParent().top, shownAt);
    EXPECT_EQ(PositionOf(probe), (std::array{9, 400, 20, 20}));
}

} // namespace
