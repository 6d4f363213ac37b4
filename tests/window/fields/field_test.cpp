#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/field_creator.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

TEST(Field, CombinesItsOwnStateWithItsContainers)
{
    const Opened window{Window(Probe(Feq(1), Probe(Feq(2), Probe(Feq(3))), Probe(Feq(4), Hide, Disable)))};
    ProbeControl& outer = ProbeOf(window, 1);
    ProbeControl& inner = ProbeOf(window, 3);
    ProbeControl& off = ProbeOf(window, 4);
    const auto style = [](const control& probe) {
        return GetWindowLongA(probe.hwnd, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED);
    };

    Write(outer, Prop::Disable, 1);
    Write(outer, Prop::Hide, 1);
    for (const int prop : {Prop::Enabled, Prop::Visible, Prop::Disable, Prop::Hide})
        EXPECT_EQ(Read(inner, prop), "") << prop;
    EXPECT_FALSE(inner.active());
    EXPECT_EQ(style(inner), WS_DISABLED);

    Write(outer, Prop::Disable, 0);
    Write(outer, Prop::Hide, 0);
    EXPECT_TRUE(inner.active());
    EXPECT_EQ(style(inner), WS_VISIBLE);
    EXPECT_EQ(style(off), WS_DISABLED);
}

TEST(Field, InheritsMessageAndHelpUntilItHasItsOwn)
{
    Opened window{Window(Msg("window"), Hlp("topic"),
                         Probe(Feq(1), Msg("group"), Probe(Feq(2)), Probe(Feq(3)), Probe(Feq(4), Hlp("own"))))};
    EXPECT_EQ(Read(ProbeOf(window, 2), Prop::Msg), "group");
    EXPECT_EQ(Read(ProbeOf(window, 2), Prop::Hlp), "topic");

    Write(ProbeOf(window, 3), Prop::Msg, "mine");
    for (const char* text : {"second", "third"}) {
        Write(ProbeOf(window, 1), Prop::Msg, text);
        Write(*window.get(), Prop::Hlp, text);
        EXPECT_EQ(Read(ProbeOf(window, 2), Prop::Msg), text);
        EXPECT_EQ(Read(ProbeOf(window, 2), Prop::Hlp), text);
    }
    EXPECT_EQ(Read(ProbeOf(window, 3), Prop::Msg), "mine");
    EXPECT_EQ(Read(ProbeOf(window, 4), Prop::Hlp), "own");
}

TEST(ChildList, KnowsItsOrderAndItsDescendants)
{
    const Opened window{Window(Probe(Feq(1), Probe(Feq(2)), Probe(Feq(3), Probe(Feq(4)))), Probe(Feq(5)))};
    const ChildList& list = ProbeOf(window, 1).children;
    EXPECT_EQ(Read(ProbeOf(window, 3), Prop::ChildIndex), "2");
    EXPECT_EQ(Read(ProbeOf(window, 3), Prop::Parent), "1");
    EXPECT_EQ(Read(ProbeOf(window, 5), Prop::Parent), "0");
    EXPECT_EQ(Read(*window.get(), Prop::Child, 1), "5");
    EXPECT_FALSE(list.GetChildProperty(Prop::Child, 2));
    EXPECT_TRUE(list.IsAncestorOf(&ProbeOf(window, 4)));
    EXPECT_FALSE(list.IsAncestorOf(&ProbeOf(window, 5)));
}

TEST(ChildList, PlacesAChildAfterAnAnchorThatItHoldsOrContains)
{
    const Opened window{
        Window(Probe(Feq(1), Probe(Feq(2)), Probe(Feq(3), Probe(Feq(6))), Probe(Feq(4))), Probe(Feq(5)))};
    ChildList& list = ProbeOf(window, 1).children;
    const auto below = [&](int feq) { return GetWindow(ProbeOf(window, feq).hwnd, GW_HWNDNEXT); };
    const auto move = [&](int feq, int after) {
        list.RemoveChild(&ProbeOf(window, feq));
        list.AddChild(&ProbeOf(window, feq), &ProbeOf(window, after));
        return list.IndexOf(&ProbeOf(window, feq));
    };

    // Number 6 lies inside number 3.
    EXPECT_EQ(move(2, 6), 1);
    EXPECT_EQ(below(6), ProbeOf(window, 2).hwnd);
    EXPECT_EQ(move(4, 2), 2);
    EXPECT_EQ(below(2), ProbeOf(window, 4).hwnd);
    // Number 5 lies in the window's own list.
    const HWND belowFive = below(5);
    EXPECT_EQ(move(2, 5), 2);
    EXPECT_EQ(below(5), belowFive);
}

TEST(ChildList, FindsTheTopmostControlThatQualifies)
{
    const Opened window{Window(Pixels, Probe(Feq(1), At(0, 0, 50, 50)), Probe(Feq(2), At(0, 0, 50, 50), Disable),
                               Probe(Feq(3), At(0, 0, 50, 50), Hide))};
    ChildList& list = *ProbeOf(window, 1).parentList;
    POINT point{5, 5};
    ClientToScreen(ProbeOf(window, 1).hwnd, &point);
    EXPECT_EQ(list.ControlAtPoint(point, 0), &ProbeOf(window, 2));
    EXPECT_EQ(list.ControlAtPoint(point, Qualify::Enabled), &ProbeOf(window, 1));
    EXPECT_EQ(list.ControlAtPoint({point.x + 50, point.y}, 0), nullptr);
}

TEST(DropIds, AreInsertedRemovedAndMatched)
{
    const Opened window{Window(Probe(Feq(1), DropId("~Orders", "items")))};
    ProbeControl& probe = ProbeOf(window, 1);
    probe.SetIndexProperty(Prop::DropID, 1, "between");
    probe.SetIndexProperty(Prop::DropID, 9, "last");
    probe.SetIndexProperty(Prop::DropID, 2, "");
    probe.SetIndexProperty(Prop::DropID, 9, "");
    EXPECT_EQ(probe.dropTarget.ids(), (std::vector<std::string>{"~Orders", "between", "last"}));
    EXPECT_EQ(Read(probe, Prop::DropID, 2), "last");
    EXPECT_EQ(Read(probe, Prop::DropID, 3), "");
    EXPECT_TRUE(probe.dropTarget.FindId("ORDERS", false));
    EXPECT_FALSE(probe.dropTarget.FindId("ORDERS", true));
}

TEST(StandardActions, DimAFieldWhileTheFocusedControlCannotPerformThem)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2)), Probe(Feq(3)), Probe(Feq(4)), Probe(Feq(5)))};
    ProbeControl& copy = ProbeOf(window, 3);
    ProbeOf(window, 2).possibleAction = StdAction::Copy;
    Write(copy, Prop::Std, StdAction::Copy);
    Write(ProbeOf(window, 4), Prop::Std, StdAction::Close);
    Write(ProbeOf(window, 5), Prop::Std, StdAction::CascadeWindow);

    ProbeOf(window, 1).NotifyFocus();
    EXPECT_FALSE(copy.enabled());
    EXPECT_TRUE(ProbeOf(window, 4).enabled());
    EXPECT_FALSE(ProbeOf(window, 5).enabled());
    ProbeOf(window, 2).NotifyFocus();
    EXPECT_TRUE(copy.enabled());

    Write(copy, Prop::Std, 0);
    ProbeOf(window, 1).NotifyFocus();
    EXPECT_TRUE(copy.enabled());
}

TEST(ChildList, MarksVisibleChildrenInPrintAndRecordsCollapsibleOnes)
{
    struct Band : ChildList {
        property* ParentObject() override { return nullptr; }
        void AddSpan(int top, int bottom, bool kept) override { spans.push_back({top, bottom, kept}); }
        std::vector<std::array<int, 3>> spans;
    } band;
    const Opened window{Window(Pixels)};
    const Description controls{Window(Probe(At(1, 2, 30, 10)), Probe(At(1, 40, 30, 12), Skip, Hide))};
    FieldCreator creator;
    creator.window = window.get();
    creator.parentHwnd = window->hwnd;
    creator.CreateChildren(&band, controls.record()->children.get());
    POINT origin{};
    ClientToScreen(window->hwnd, &origin);

    const HDC recording = CreateMetaFileA(nullptr);
    band.PrintChildren(recording, nullptr);
    band.DestroyChildren();
    const HMETAFILE metafile = CloseMetaFile(recording);
    std::string bytes(GetMetaFileBitsEx(metafile, 0, nullptr), 0);
    GetMetaFileBitsEx(metafile, bytes.size(), bytes.data());
    DeleteMetaFile(metafile);

    const LONG comment[] = {0x00020527, origin.x + 1, origin.y + 2, 10, 0};
    const std::string_view expected{reinterpret_cast<const char*>(comment), sizeof comment};
    ASSERT_NE(bytes.find(expected), std::string::npos);
    EXPECT_EQ(bytes.rfind(expected.substr(0, 4)), bytes.find(expected));
    EXPECT_EQ(band.spans, (std::vector<std::array<int, 3>>{{origin.y + 40, origin.y + 52, false}}));
}

} // namespace
