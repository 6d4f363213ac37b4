/*
 * Checks how field numbers are found, handed out, linked and narrowed to a range, and how window
 * units turn into pixels and back. Both tests keep changing one window, so the order of the
 * expectations matters.
 */
#include "support/description/probe_control.h"
#include "support/values.h"
#include "support/window/window_script.h"

#include <gtest/gtest.h>

namespace {

using namespace decl;

TEST(FieldNumbers, LookupsRangesAndNewNumbers)
{
    const Opened window{Window("T", Probe(Feq(2)), Probe(), Probe(Feq(9)), Probe(Feq(5)))};
    reportscreen* object = window.get();
    EXPECT_EQ(FindFieldByEquate(object, 0), object);
    EXPECT_EQ(object->GetFieldData(0), nullptr);
    EXPECT_EQ(object->GetFieldData(3), nullptr);
    EXPECT_NE(object->GetFieldData(0x8000), nullptr);
    EXPECT_EQ(std::pair(LowestEquate(object), HighestEquate(object)), std::pair(2, 9));
    // New numbers go up from the highest, 9, or with true down from the lowest, 2. After 1 comes
    // -1, because 0 stands for the window itself. Handing them out moves the bounds although no
    // control is made.
    EXPECT_EQ(NewEquate(object, ObjectType::Entry, false), 10);
    EXPECT_EQ(NewEquate(object, ObjectType::Entry, false), 11);
    EXPECT_EQ(NewEquate(object, ObjectType::Entry, true), 1);
    EXPECT_EQ(NewEquate(object, ObjectType::Entry, true), -1);
    EXPECT_EQ(std::pair(LowestEquate(object), HighestEquate(object)), std::pair(-1, 11));

    const Opened empty{Window("E", Probe())};
    // With no numbered control the bounds are inverted, and numbering still starts at 1.
    EXPECT_EQ(std::pair(LowestEquate(empty.get()), HighestEquate(empty.get())), std::pair(INT32_MAX, INT32_MIN));
    EXPECT_EQ(NewEquate(empty.get(), ObjectType::Entry, false), 1);

    // Number 2 now leads to the control numbered 9; passing true looks past the link.
    LinkEquate(object, 2, object->GetFieldData(9));
    EXPECT_EQ(object->GetFieldData(2)->feq, 9);
    EXPECT_EQ(object->GetFieldData(2, true)->feq, 2);
    UnlinkEquate(object, 2);
    EXPECT_EQ(object->GetFieldData(2)->feq, 2);

    // The index is one less than the field number. Field 9 follows 5 by number, although it was
    // declared earlier.
    object->GetIndexProperty(Prop::NextField, 5 - 1);
    EXPECT_EQ(Pop(), "9");

    // Each call narrows what the last one left. 7 is no field, so 2 to 9 stays; dropping 2 and
    // then 9 leaves only 5, and dropping that gives 0 and 0.
    const auto rangeWithout = [&](int equate) {
        ShrinkFieldRange(object, equate);
        return std::pair{FirstField(object), LastField(object)};
    };
    EXPECT_EQ(rangeWithout(7), std::pair(2, 9));
    EXPECT_EQ(rangeWithout(2), std::pair(5, 9));
    EXPECT_EQ(rangeWithout(9), std::pair(5, 5));
    EXPECT_EQ(rangeWithout(5), std::pair(0, 0));
}

TEST(Units, ScaleByFontResolutionOrNotAtAll)
{
    const Opened window{Window("T")};
    reportscreen* object = window.get();
    // Fixed sizes make the results independent of the real font: 4 units across are one character
    // width, 8 down one height, so 70 pixels are 70 * 4 / 7 = 40 units.
    object->averageCharWidth = 7;
    object->charHeight = 16;
    SetUnitScale(object, nullptr);
    EXPECT_EQ(std::tuple(ScaleX(object, 4), ScaleY(object, 8), UnscaleX(object, 70), ScaleX(object, NotGiven)),
              std::tuple(7, 16, 40, 0));
    RECT area{10, 0, 16, 0};
    // The width of 6 grows to a full character, 7.
    SnapWidth(object, &area);
    EXPECT_EQ(area.right, 17);

    const int perInch = object->ImageResolution().cx;
    for (const auto& [prop, units, pixels] :
         {std::tuple{Prop::MM, 254, 10 * perInch}, {Prop::Thous, 1000, perInch}, {Prop::Points, 33, 33}}) {
        object->SetProperty(prop, "1");
        EXPECT_EQ(ScaleX(object, units), pixels);
    }
    // Clearing MM does not bring back the font's scale, which would make 33 about 58.
    object->SetProperty(Prop::MM, "0");
    EXPECT_EQ(ScaleX(object, 33), 33);
}

} // namespace
