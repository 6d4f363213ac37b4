#include "support/description/object_properties.h"
#include "support/description/probe_control.h"

#include <morvane/accept.h>
#include <morvane/field_statements.h>
#include <morvane/fonts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace decl;

namespace {

constexpr int Red = 0x0000FF;
constexpr int Blue = 0xFF0000;
constexpr int WindowText = INT32_MIN + 8;
constexpr int probeType = static_cast<int>(ObjectType::Ole);

// The bytes of the font file that the system holds for a face, or nothing when it has no file of that face.
std::vector<char> FontFileOf(const char* face)
{
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(wanted.lfFaceName, face);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontIndirectA(&wanted);
    const HGDIOBJ previous = SelectObject(dc, font);
    char chosen[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof chosen, chosen);
    std::vector<char> bytes;
    const DWORD size = std::string_view{chosen} == face ? GetFontData(dc, 0, 0, nullptr, 0) : GDI_ERROR;
    if (size != GDI_ERROR && size > 0) {
        bytes.resize(size);
        GetFontData(dc, 0, 0, bytes.data(), size);
    }
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return bytes;
}

// Replaces a name, in single bytes and in big-endian UTF-16, by another of its length wherever the file spells it.
void Rename(std::vector<char>& file, std::string_view from, std::string_view to)
{
    const auto replace = [&](const std::string& old, const std::string& replacement) {
        std::string_view whole{file.data(), file.size()};
        for (std::size_t at = whole.find(old); at != std::string_view::npos; at = whole.find(old, at + 1))
            std::copy(replacement.begin(), replacement.end(), file.begin() + at);
    };
    const auto wide = [](std::string_view name) {
        std::string bytes;
        for (const char letter : name)
            bytes += {'\0', letter};
        return bytes;
    };
    replace(std::string{from}, std::string{to});
    replace(wide(from), wide(to));
}

int CALLBACK TakeCharSet(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<std::optional<BYTE>*>(found) = font->lfCharSet;
    return 0;
}

// The character set of the family that the display offers under the face, when it offers one.
std::optional<BYTE> FamilyCharSet(const char* face)
{
    std::optional<BYTE> charSet;
    const HDC dc = GetDC(nullptr);
    EnumFontFamiliesA(dc, face, TakeCharSet, reinterpret_cast<LPARAM>(&charSet));
    ReleaseDC(nullptr, dc);
    return charSet;
}

// A font file of a face that the system does not know, added for this process while it lives.
class AddedFace {
public:
    AddedFace(std::vector<char> file, const char* name) : path_{std::filesystem::temp_directory_path() / name}
    {
        std::ofstream{path_, std::ios::binary}.write(file.data(), file.size());
        added_ = AddFontResourceExA(path_.string().c_str(), FR_PRIVATE, nullptr) > 0;
    }
    ~AddedFace()
    {
        if (added_)
            RemoveFontResourceExA(path_.string().c_str(), FR_PRIVATE, nullptr);
        std::filesystem::remove(path_);
    }
    bool Added() const { return added_; }

private:
    std::filesystem::path path_;
    bool added_ = false;
};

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

// A symbol face that comes after the window's font was made changes that font's character set for the controls made
// since: their copies are adapted to the faces there are now, as the window's would be if it were made now.
TEST(FontHolder, AControlMadeAfterAFaceCameCopiesTheWindowsFontForThatFace)
{
    std::vector<char> file = FontFileOf("Marlett");
    ASSERT_FALSE(file.empty()) << "the system offers no symbol face to copy";
    Rename(file, "Marlett", "Morlutt");
    ASSERT_FALSE(FamilyCharSet("Morlutt"));

    const Opened window{Window(Pixels, At(0, 0, 200, 100), Font("Morlutt", 10), Probe(Feq(1), At(0, 0, 50, 20)))};
    FontInstance* windowFont = window->fontHolder.font;
    ASSERT_EQ(windowFont->GetCharSet(), ProbeOf(window, 1).Font()->GetCharSet());
    const AddedFace added{std::move(file), "morlutt.ttf"};
    ASSERT_TRUE(added.Added());
    const std::optional<BYTE> familyCharSet = FamilyCharSet("Morlutt");
    ASSERT_EQ(familyCharSet, SYMBOL_CHARSET);

    // The second control finds the new face known already.
    for (const int feq : {2, 3}) {
        ASSERT_EQ(Mor$CREATE(feq, probeType, 0, 0), feq);
        FontInstance* made = ProbeOf(window, feq).Font();
        FontHolder ordinary{ProbeOf(window, feq).GetFontHolder()};
        const OwnedFont copy{ordinary.CopyFrom(windowFont)};
        ASSERT_TRUE(made && copy) << feq;
        EXPECT_EQ(copy->GetCharSet(), SYMBOL_CHARSET) << feq;
        EXPECT_EQ(made->GetCharSet(), copy->GetCharSet()) << feq;
        EXPECT_TRUE(made->Equals(copy.get())) << feq;
        EXPECT_EQ(made->GetFont(), copy->GetFont()) << feq;
    }
    // The window's own font stays as it was made.
    EXPECT_NE(windowFont->GetCharSet(), SYMBOL_CHARSET);
}

} // namespace
