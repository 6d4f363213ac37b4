/*
 * Opens windows declared as nodes and reads them back through their properties and field numbers
 * to check how records become controls. Two tests instead fill a creator from a control in an open
 * window and make or copy further controls beside it. There the new control is made first, and the
 * test then adds it to the parent's child list itself.
 */
#include "support/description/object_properties.h"
#include "support/description/probe_control.h"
#include "support/protected_call.h"

#include <morvane/field_creator.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

// A creator for more controls beside this one.
FieldCreator CreatorBeside(const control& sibling)
{
    FieldCreator creator;
    creator.window = sibling.window;
    creator.parentList = sibling.parentList;
    creator.parentHwnd = GetParent(sibling.hwnd);
    return creator;
}

TEST(FieldCreator, BuildsAWindowFromAResourceAndOutlivesTheImage)
{
    int count = 7;
    // The module holds two windows, so opening "Second" also shows that the label picks the
    // record. The probe's text "7" comes from count, not from the declaration.
    const Node wanted = Window(Label("Second"), "Orders", Probe(Feq(1), Use(count), Msg("How many"), DropId("item")));
    const DescriptionModule module{"MAIN$ORDERS", {Window(Label("First"), "Other"), wanted}};
    reportscreen* window = nullptr;
    Mor$pwopen(&window, "MAIN$ORDERS", "Second", WordsOf(wanted));
    Mor$OPENwindow(window);

    EXPECT_EQ(_dumpbase, nullptr);
    EXPECT_EQ(Read(*window, Prop::Text), "Orders");
    const field& probe = *window->GetFieldData(1);
    EXPECT_EQ(Read(probe, Prop::Text), "7");
    EXPECT_EQ(Read(probe, Prop::Msg), "How many");
    EXPECT_EQ(Read(probe, Prop::DropID, 0), "item");
    Mor$freewindow(window);
}

TEST(FieldCreator, NumbersFieldsAndPassesOverUnknownRecords)
{
    // The record of type 0x12 makes no control, so 4 stays unused, yet the records after it are
    // still read. The probe without a number gets 0x8000, which the first and last field numbers
    // (3 and 5) leave out.
    const Opened window{Window(Probe(Feq(3)), Structure{ObjectType{0x12}}(Feq(4)), Probe(), Probe(Feq(5)))};
    EXPECT_EQ(window->GetFieldData(4), nullptr);
    EXPECT_FALSE(ProbeOf(window, 0x8000).numbered);
    EXPECT_EQ(FirstField(window.get()), 3);
    EXPECT_EQ(LastField(window.get()), 5);
}

TEST(FieldCreator, LetsAttributesChooseTheClass)
{
    // Static, so that the captureless lambda below can write to it.
    static ObjectType chosen;
    const auto watch = []<ObjectType type>() {
        ControlRegistration{type, [](const Dcontrolfield*, FieldCreator&) -> control* {
                                chosen = type;
                                return nullptr;
                            }};
    };
    using enum ObjectType;
    watch.operator()<List>();
    watch.operator()<DropList>();
    watch.operator()<Text>();
    watch.operator()<RichText>();
    watch.operator()<SingleLine>();

    const std::pair<Node, ObjectType> cases[] = {
        {decl::List(), List},
        {decl::List(Drop(5)), DropList},
        {decl::Text(), Text},
        {decl::Text(Single), SingleLine},
        {decl::Text(Single, Rtf), RichText},
    };
    // Neighbouring cases expect different classes, so a value left over from the case before would
    // fail.
    for (const auto& [declared, expected] : cases) {
        const Opened window{decl::Window(declared)};
        EXPECT_EQ(chosen, expected);
    }
}

TEST(FieldCreator, MakesAHiddenControlWithoutARecord)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2)))};
    FieldCreator creator = CreatorBeside(ProbeOf(window, 1));
    // With no record to give a number, the control takes 8 from this offset. Added after field 1,
    // it becomes the second child.
    creator.numberingOffset = 8;
    control* made = creator.MakeControl(ObjectType::Ole, nullptr);
    creator.parentList->AddChild(made, &ProbeOf(window, 1));
    EXPECT_EQ(made, &ProbeOf(window, 8));
    EXPECT_EQ(Read(*made, Prop::Hide), "1");
    EXPECT_EQ(Read(*made, Prop::ChildIndex), "2");
    EXPECT_EQ(Read(*made, Prop::Follows), "1");
}

TEST(FieldCreator, ClonesUnderANewNumberOrWithAllChildren)
{
    int value = 3;
    const Opened source{Window(Pixels, Probe(Feq(1), At(5, 6, 70, 20), Use(value), Tip("tip"), Color(255), DropId("id"),
                                             Font("Tahoma", 14), Probe("inner", Feq(2))))};
    const Opened target{Window(Pixels, Probe(Feq(9)))};
    const ProbeControl& original = ProbeOf(source, 1);
    FieldCreator creator = CreatorBeside(ProbeOf(target, 9));

    // Three steps in this order: make the control under number 20, copy the properties into it,
    // then link it into the list. Its dialog id is 0x4000 plus 20 (0x14), hence 0x4014.
    control* copy = AsControl(creator.InitFromControl(&original, creator.parentList, 20));
    copy->createcopy(original, creator);
    creator.parentList->AddChild(copy, nullptr);
    for (const int prop : {Prop::Text, Prop::Tip, Prop::Color, Prop::FontSize, Prop::Xpos, Prop::Width})
        EXPECT_EQ(Read(*copy, prop), Read(original, prop)) << prop;
    EXPECT_EQ(Read(*copy, Prop::DropID, 0), "id");
    EXPECT_EQ(GetDlgCtrlID(copy->hwnd), 0x4014);
    EXPECT_EQ(copy->Owns()->count(), 0u);
    // The copy is still bound to the same variable as the original.
    value = 4;
    copy->checkusechanged();
    EXPECT_EQ(Read(*copy, Prop::Text), "4");

    // Unlike the single copy above, which came without its child, this takes the whole tree and
    // keeps the numbers 1 and 2.
    creator.CloneChildren(creator.parentList, original.parentList);
    EXPECT_EQ(Read(ProbeOf(target, 2), Prop::Text), "inner");
    EXPECT_EQ(ProbeOf(target, 2).Parent(), &ProbeOf(target, 1));
}

TEST(FieldCreator, NeedsAWindow)
{
    const Opened window{Window(Probe(Feq(1)))};
    FieldCreator creator;
    EXPECT_EQ(ReportedRuntimeError([&] { creator.MakeControl(ObjectType::Ole, nullptr); }).number, 501);
    EXPECT_EQ(ReportedRuntimeError([&] { creator.InitFromControl(&ProbeOf(window, 1), nullptr, 2); }).number, 502);
}

} // namespace
