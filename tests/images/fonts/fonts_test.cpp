/*
 * Checks font instances, the handles and data they share, how they measure text, and the helpers
 * for marks and character sets. NewFont makes the instances, and their Windows handle comes with
 * the first GetFont, which also fills in a missing face and size. LogFontOf then asks Windows what
 * was really requested. Some calls go through numbered slots instead of by name, and the later
 * font tests use one cache or one handle from many threads.
 */
#include "support/in_parallel.h"
#include "support/slots.h"

#include <morvane/font_holder.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/text_utilities.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Without arguments the face and size stay unset, and the instance gets its defaults only with its
// handle.
OwnedFont NewFont(const char* face = nullptr, int points = 0, FontInterface* provider = nullptr)
{
    OwnedFont font{CreateFontInstance(provider)};
    font->SetFace(face);
    font->SetSize(points);
    return font;
}

// GetObjectA returns the description the font was created from, not the face Windows picked to
// draw it, so the tests see the values that were passed on.
LOGFONTA LogFontOf(FontInstance& font)
{
    LOGFONTA logFont{};
    GetObjectA(font.GetFont(), sizeof logFont, &logFont);
    return logFont;
}

TEST(Fonts, ANewInstanceGetsItsDefaultsWithItsHandle)
{
    // Another default font has its handle already, so the second one must get its defaults even
    // when it is not the first to need them.
    const OwnedFont other = NewFont();
    other->GetFont();
    const OwnedFont font = NewFont();
    // Starting from 1 shows that a failed GetMetrics still writes zeros.
    std::int32_t width = 1;
    std::int32_t height = 1;
    EXPECT_STREQ(font->GetFace(), "");
    EXPECT_EQ(font->GetSize(), 0);
    EXPECT_EQ(font->GetColour(), NoColour);
    EXPECT_FALSE(font->GetMetrics(&width, &height));
    EXPECT_EQ(width + height, 0);

    // Fetching the handle has to come first: the face and size read next are filled in by it.
    ASSERT_NE(CallSlot<HFONT>(font.get(), 19), nullptr);
    EXPECT_STREQ(CallSlot<const char*>(font.get(), 10), "System");
    EXPECT_EQ(CallSlot(font.get(), 11), 8);
    EXPECT_TRUE(font->GetMetrics(&width, &height));
    TEXTMETRICA metrics;
    font->TextMetrics(&metrics);
    EXPECT_EQ(height, metrics.tmHeight);
    EXPECT_NEAR(width, metrics.tmAveCharWidth, 2);
}

TEST(Fonts, PropertiesReachTheWindowsFontAndReadBack)
{
    const OwnedFont font = NewFont("Tahoma");
    // The style number carries weight and attributes together: 700 + 0x5800 comes out below as
    // weight 700, italic and struck out, but not underlined.
    const std::pair<int, std::int32_t> settings[] = {{Prop::FontSize, 12},   {Prop::FontStyle, 700 + 0x5800},
                                                     {Prop::FontColor, 255}, {Prop::FontCharSet, RUSSIAN_CHARSET},
                                                     {Prop::Angle, 900},     {Prop::CPI, 12}};
    for (const auto& [property, value] : settings) {
        std::int32_t read = 0;
        EXPECT_TRUE(font->SetNumberProperty(property, value)) << property;
        // Setting the same value again reports false, as nothing changes.
        EXPECT_FALSE(font->SetNumberProperty(property, value)) << property;
        EXPECT_TRUE(font->GetNumberProperty(property, &read));
        EXPECT_EQ(read, value);
    }
    const LOGFONTA made = LogFontOf(*font);
    // At 96 dots per inch, 12 points are 12 * 96 / 72 = 16 pixels, negative because it is the
    // height of the characters and not of the cell. Twelve characters per inch make each 96 / 12 =
    // 8 pixels wide, and 900 tenths of a degree are a right angle.
    EXPECT_EQ(std::tuple(made.lfHeight, made.lfWidth, made.lfWeight, made.lfOrientation), std::tuple(-16, 8, 700, 900));
    EXPECT_EQ(std::tuple(made.lfItalic, made.lfUnderline, made.lfStrikeOut, made.lfPitchAndFamily),
              std::tuple(1, 0, 1, 1));

    FontDescription description;
    EXPECT_EQ(font->GetDescription(&description), FontField::All);
    EXPECT_EQ(description.height, 12);
    // A style of -1 means unset: its bit leaves the field mask and the description shows 0.
    EXPECT_TRUE(font->SetStyle(-1));
    EXPECT_EQ(font->GetDescription(&description), FontField::All & ~FontField::Style);
    EXPECT_EQ(description.style, 0);

    EXPECT_TRUE(font->SetTextProperty(Prop::FontName, "A face whose name is far too long for Windows"));
    // Windows allows 32 characters for a face name including the terminator, so 31 are kept.
    EXPECT_STREQ(font->GetFace(), "A face whose name is far too lo");
    EXPECT_EQ(font->FaceType(), 0);
}

TEST(Fonts, EqualFontsShareAHandleAndABlockUntilTheLastGoes)
{
    OwnedFont first = NewFont("Tahoma", 31);
    OwnedFont second = NewFont("Tahoma", 31);
    OwnedFont copy{second->Clone()};
    const HFONT handle = first->GetFont();
    const auto block = reinterpret_cast<long>(std::malloc(8));
    first->AssociationInterface()->Associate(block);
    EXPECT_TRUE(first->Equals(copy.get()));
    EXPECT_TRUE(first->FaceType() & TRUETYPE_FONTTYPE);

    // The first instance, which fetched the handle and attached the block, goes, and the second
    // moves to another size. The clone alone must then keep both alive.
    first.reset();
    second->SetSize(32);
    EXPECT_FALSE(second->Equals(copy.get()));
    EXPECT_EQ(copy->GetFont(), handle);
    EXPECT_EQ(CallSlot<long>(copy.get(), 33), block);
    EXPECT_EQ(CallSlot<long>(copy->AssociationInterface(), 1), block);
    // Detaches the block before it is freed, so that the font holds no address of freed memory.
    copy->AssociationInterface()->Associate(0);
    std::free(reinterpret_cast<void*>(block));
    copy.reset();
    EXPECT_EQ(GetObjectType(handle), 0u);
}

TEST(Fonts, AStockFontKeepsItsHandle)
{
    for (const int id : {SYSTEM_FONT, DEFAULT_GUI_FONT}) {
        const auto stock = static_cast<HFONT>(GetStockObject(id));
        const OwnedFont font = NewFont();
        EXPECT_TRUE(font->SetFromFont(stock));
        // The very handle of the stock object comes back, not that of a new font with the same
        // description.
        EXPECT_EQ(font->GetFont(), stock);
    }
}

TEST(Fonts, AFaceForcesItsSpecialCharacterSet)
{
    // A symbol face brings its character set along without being asked, and an ordinary face
    // refuses it.
    EXPECT_EQ(NewFont("Marlett", 10)->GetCharSet(), SYMBOL_CHARSET);
    const OwnedFont font = NewFont("Tahoma", 10);
    font->SetCharSet(SYMBOL_CHARSET);
    EXPECT_NE(font->GetCharSet(), SYMBOL_CHARSET);
}

TEST(Fonts, MeasuresInPixelsOnTheProvidersDevice)
{
    struct Provider : FontHolder {
        // Counts the device contexts lent out; the count is back at 0 at the end only if each was
        // given back.
        HDC MOR_CDECL GetDC() override { return ++borrowed, dc; }
        void MOR_CDECL ReleaseDC(HDC) override { --borrowed; }
        HDC dc = CreateCompatibleDC(nullptr);
        int borrowed = 0;
    } provider;
    // In this mode Windows measures in hundredths of a millimetre. Widths equal to those of the
    // plain font show that pixels are returned, and the mode must be restored afterwards.
    SetMapMode(provider.dc, MM_HIMETRIC);
    const OwnedFont plain = NewFont("Tahoma", 10);
    const OwnedFont font = NewFont("Tahoma", 10, &provider);

    // With marks honoured, a single ampersand has no width, a doubled one counts once, and one at
    // the very end is ordinary text.
    for (const auto& [marked, shown] : {std::pair{"&Open", "Open"}, {"A&&B", "A&B"}, {"End&", "End&"}})
        EXPECT_EQ(font->MeasureText(marked, -1, true), plain->MeasureText(shown));
    // Without that argument the ampersand is measured too, so the text is wider than the four
    // letters of "Open".
    EXPECT_GT(font->MeasureText("&Open"), font->MeasureText("Opening", 4));
    EXPECT_EQ(font->MeasureText(nullptr), 0);
    EXPECT_EQ(GetMapMode(provider.dc), MM_HIMETRIC);
    EXPECT_EQ(provider.borrowed, 0);
    DeleteDC(provider.dc);
}

// The width of a run of blanks is remembered by font handle, and Windows gives the value of a deleted handle to a new
// font once enough fonts have come and gone.
TEST(Fonts, BlanksAreMeasuredAnewInAFontThatGetsTheHandleOfOneThatWent)
{
    constexpr int enoughFonts = 5000;
    OwnedFont small = NewFont("Tahoma", 9);
    const HFONT handle = small->GetFont();
    const int smallBlanks = small->MeasureBlanks(4);
    EXPECT_EQ(smallBlanks, small->MeasureText("    "));
    EXPECT_EQ(small->MeasureBlanks(0), 0);
    small.reset();

    OwnedFont large;
    for (int made = 0; made < enoughFonts && (!large || large->GetFont() != handle); ++made) {
        // Lets the old font go before the next is made. Otherwise the new, equal one would share
        // its handle, and no handle would ever be freed and given out again.
        large.reset();
        large = NewFont("Tahoma", 30);
    }
    ASSERT_EQ(large->GetFont(), handle) << "no new font was given the handle again";
    EXPECT_EQ(large->MeasureBlanks(4), large->MeasureText("    "));
    EXPECT_GT(large->MeasureBlanks(4), smallBlanks);
    // Runs longer than those remembered are measured as they come.
    EXPECT_EQ(large->MeasureBlanks(40), large->MeasureText(std::string(40, ' ').c_str()));
}

TEST(Fonts, ThreadsShareTheCache)
{
    // The sizes alternate between 9 and 12 points, 12 and 16 pixels high, and each font goes at
    // the end of its statement, so records come and go while other threads look them up.
    InParallel([](int) {
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(LogFontOf(*NewFont("Tahoma", 9 + i % 2 * 3)).lfHeight, i % 2 ? -16 : -12);
    });
}

// Every change of an edit window's text lays the text out anew in the window's font, through a cache of that font that
// the system shares between the process's threads.
TEST(Fonts, EditWindowsOnManyThreadsChangeTheirTextInOneFont)
{
    const OwnedFont font = NewFont("Tahoma", 8);
    const HFONT handle = font->GetFont();
    // Windows that open together lay out their first text together.
    for (int round = 0; round < 4; ++round) {
        InParallel([&](int index) {
            const HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 24, nullptr,
                                              nullptr, nullptr, nullptr);
            ASSERT_NE(edit, nullptr);
            SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(handle), FALSE);
            const std::wstring texts[] = {L"Order " + std::to_wstring(index), L"Smith & Co., 12.50", L"2026-12-30"};
            for (int change = 0; change < 400; ++change) {
                // Goes round the three texts, so each change differs from the text before it and
                // the window has to lay it out anew.
                const std::wstring& text = texts[change % std::size(texts)];
                SetWindowTextW(edit, text.c_str());
                ASSERT_EQ(GetWindowTextLengthW(edit), static_cast<int>(text.size()));
            }
            DestroyWindow(edit);
        });
    }
    // WM_SETFONT does not hand the font over: the windows are gone, and the handle still belongs
    // to the instance.
    EXPECT_NE(GetObjectType(handle), 0u);
}

TEST(TextUtilities, FindMarks)
{
    // A doubled ampersand is a literal one and is skipped; the result points at the character
    // after the mark.
    EXPECT_STREQ(FindAccelerator("&&Save &As"), "As");
    EXPECT_EQ(FindAccelerator("A && B &&"), nullptr);
    EXPECT_EQ(FindTrailingPart("REPORT12", -1, 0), 8);
    EXPECT_EQ(FindTrailingPart("FILE.TX1", -1, 0), 5);
    EXPECT_EQ(FindTrailingPart("ABC", -1, 0), 0);
    // Only the first three characters, "A-B", are searched, so the part starts after the first
    // hyphen, at index 2.
    EXPECT_EQ(FindTrailingPart("A-B-C", 3, '-'), 2);
}

TEST(TextUtilities, ConvertWithinTheBuffer)
{
    EXPECT_EQ(CharSetToCodePage(DEFAULT_CHARSET), 1252u);
    EXPECT_EQ(CharSetToCodePage(99), 0u);
    char narrow[4];
    // Four bytes hold three characters and the terminator: the Cyrillic letter is 0xC6 in code
    // page 1251, the Chinese one has no place there and becomes a question mark, and the final b
    // is cut off.
    EXPECT_STREQ(WideToMultiByte(L"\u0416\u4E00ab", CharSetToCodePage(RUSSIAN_CHARSET), narrow, 4), "\xC6?a");
    wchar_t wide[3];
    EXPECT_STREQ(MultiByteToWide("\xC6xyz", 1251, wide, 3), L"\u0416x");
    // A length of 0 still ends the buffer properly, so the result is an empty string, whereas null
    // text gives null.
    EXPECT_STREQ(MultiByteToWideN("abc", 0, CP_ACP, wide, 3), L"");
    EXPECT_EQ(MultiByteToWide(nullptr, CP_ACP, wide, 3), nullptr);
}

} // namespace
