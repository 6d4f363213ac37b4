#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/accept.h>
#include <morvane/fonts.h>

#include <gtest/gtest.h>

using namespace decl;

namespace {

constexpr int Red = 0x0000FF;
constexpr int Blue = 0xFF0000;
constexpr int WindowText = INT32_MIN + 8;

TEST(FontHolder, DefaultsDifferBetweenWindowsAndReports)
{
    const FontBlock sizeOnly{.face = {}, .size = 12, .charSet = 1, .reserved = 0, .colour = -1, .style = 0};
    FontHolder holder;
    holder.Init(nullptr, nullptr, true);
    EXPECT_EQ(holder.font->GetSize(), 10);
    EXPECT_EQ(holder.font->GetColour(), 0);
    holder.Init(nullptr, &sizeOnly, true);
    EXPECT_EQ(holder.font->GetColour(), 0);
    holder.Init(nullptr, &sizeOnly, false);
    EXPECT_EQ(holder.font->GetColour(), WindowText);

    // The program may let paper follow the screen's text colour.
    constexpr std::uint32_t screenTextInReports = 0x10;
    const std::uint32_t flags = Wsl$SetInternalFlags(screenTextInReports);
    holder.Init(nullptr, &sizeOnly, true);
    EXPECT_EQ(holder.font->GetColour(), WindowText);
    Wsl$SetInternalFlags(flags);
}

TEST(FontHolder, CutsALongFaceAndKeepsItTerminated)
{
    FontHolder holder;
    holder.Create({.face = std::string(40, 'x').c_str()});
    EXPECT_EQ(holder.font->GetFace(), std::string(31, 'x'));
}

// A derived font takes from the holder's own whatever its block leaves open.
TEST(FontHolder, DerivesAFontFromItsOwn)
{
    FontHolder holder;
    holder.Create({.face = "Tahoma", .size = 9, .colour = Red});
    const FontBlock sizeOnly{.face = {}, .size = 14, .charSet = 1, .reserved = 0, .colour = -1, .style = 0};
    const struct {
        const FontBlock* block;
        std::int32_t size;
    } rows[] = {{&sizeOnly, 14}, {nullptr, 9}};
    for (const auto& row : rows) {
        const OwnedFont derived{holder.MakeDerived(row.block)};
        ASSERT_TRUE(derived);
        EXPECT_NE(derived.get(), holder.font);
        EXPECT_STREQ(derived->GetFace(), "Tahoma");
        EXPECT_EQ(derived->GetSize(), row.size);
        EXPECT_EQ(derived->GetColour(), Red);
    }
    EXPECT_EQ(holder.font->GetSize(), 9);
}

TEST(FontHolder, TellsItsOwnerOfRealChangesOnly)
{
    struct Counting : FontHolder {
        void MOR_CDECL FontChanged() override { ++changes; }
        int changes = 0;
    } holder;
    EXPECT_FALSE(holder.SetProperty(Prop::FontSize, "12"));
    holder.Create({.face = "Tahoma", .size = 9});
    EXPECT_TRUE(holder.SetFont(holder.font, {.size = 14}));
    EXPECT_FALSE(holder.SetFont(holder.font, {.size = 14}));
    EXPECT_STREQ(holder.font->GetFace(), "Tahoma");
    holder.SetProperty(Prop::FontStyle, "700");
    EXPECT_EQ(holder.changes, 2);
}

TEST(FontHolder, ControlsInheritWhatTheirFontLeavesOpen)
{
    const Opened window{Window(Font("Tahoma", 9, Red), Probe(Feq(1)), Probe(Feq(2), Font(nullptr, 18)),
                               Probe(Feq(3), Font(nullptr, 0, Blue)))};
    for (const auto& [feq, size, colour] : {std::array{1, 9, Red}, {2, 18, Red}, {3, 9, Blue}}) {
        EXPECT_EQ(Read(ProbeOf(window, feq), Prop::FontName), "Tahoma");
        EXPECT_EQ(Read(ProbeOf(window, feq), Prop::FontSize), std::to_string(size));
        EXPECT_EQ(Read(ProbeOf(window, feq), Prop::FontColor), std::to_string(colour));
    }
    Write(ProbeOf(window, 3), Prop::FontColor, -1);
    EXPECT_EQ(Read(ProbeOf(window, 3), Prop::FontColor), std::to_string(Red));

    // An automatic size follows the font.
    Write(ProbeOf(window, 1), Prop::FontSize, 18);
    EXPECT_EQ(Read(ProbeOf(window, 1), Prop::Height), Read(ProbeOf(window, 2), Prop::Height));
    EXPECT_NE(Read(ProbeOf(window, 1), Prop::Height), Read(ProbeOf(window, 3), Prop::Height));
}

// A control without a FONT of its own holds what an ordinary copy of the font it inherits makes on the control's DCs,
// and it changes as that copy does.
TEST(FontHolder, AControlsInheritedFontIsTheOrdinaryCopyOfTheWindowsFont)
{
    const auto windowWith = [](auto... font) {
        return Window(font..., Probe(Feq(1)), Probe(Feq(2), Probe(Feq(3))), Probe(Feq(4), Font(nullptr, 0, Blue)));
    };
    const Node windows[] = {windowWith(Font("Tahoma", 9, Red)), windowWith(Font("Courier New", 12, 0, 700)),
                            windowWith()};
    for (const Node& structure : windows) {
        const Opened window{structure};
        for (const int feq : {1, 3}) {
            ProbeControl& probe = ProbeOf(window, feq);
            FontInstance* own = probe.Font();
            FontHolder ordinary{probe.GetFontHolder()};
            const OwnedFont copy{ordinary.CopyFrom(window->fontHolder.font)};
            ASSERT_TRUE(own && copy) << feq;
            EXPECT_TRUE(own->Equals(copy.get()) && copy->Equals(own)) << feq;
            EXPECT_EQ(own->GetFont(), copy->GetFont()) << feq;
            EXPECT_EQ(own->GetFont(), window->fontHolder.font->GetFont()) << feq;
            EXPECT_EQ(own->GetColour(), copy->GetColour()) << feq;
            EXPECT_EQ(own->GetProvider(), copy->GetProvider()) << feq;
            std::int32_t ownMetrics[2], copyMetrics[2];
            EXPECT_TRUE(own->GetMetrics(&ownMetrics[0], &ownMetrics[1])) << feq;
            EXPECT_TRUE(copy->GetMetrics(&copyMetrics[0], &copyMetrics[1])) << feq;
            EXPECT_EQ(std::to_array(ownMetrics), std::to_array(copyMetrics)) << feq;
            FontDescription ownDescription, copyDescription;
            EXPECT_EQ(own->GetDescription(&ownDescription), copy->GetDescription(&copyDescription)) << feq;
            EXPECT_STREQ(ownDescription.face, copyDescription.face) << feq;
            EXPECT_EQ(ownDescription.height, copyDescription.height) << feq;
            EXPECT_EQ(ownDescription.charSet, copyDescription.charSet) << feq;

            // Going back to the default size leaves the other fields as the program set them.
            EXPECT_EQ(own->SetSize(0), copy->SetSize(0)) << feq;
            EXPECT_EQ(own->GetSize(), copy->GetSize()) << feq;
            EXPECT_STREQ(own->GetFace(), copy->GetFace()) << feq;
            EXPECT_EQ(own->GetFont(), copy->GetFont()) << feq;
        }
        EXPECT_EQ(Read(ProbeOf(window, 4), Prop::FontColor), std::to_string(Blue));
    }
}

} // namespace
