#include "controls/richtext/rich_text_windows.h"

#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

TEST(RichTextProperties, SelectionCountsFromOne)
{
    char text[100] = "abcdefghij";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfSelection& selection = *HostOf(1).Editor()->Selection();
    Set(1, Prop::SelStart, 3);
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 0);
    Set(1, Prop::SelEnd, 7);
    EXPECT_EQ(GetNumber(1, Prop::SelStart), 3);
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 7);
    std::int32_t start = -1, end = -1;
    selection.Get(&start, &end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 7);
    char selected[20]{};
    selection.GetText(selected, sizeof selected);
    EXPECT_STREQ(selected, "cdefg");

    // SELECT: a range from n selects from before character n; equal ends stay as they are.
    struct Row {
        int first, last;
        std::int32_t start, end;
    };
    for (const Row row : {Row{5, 5, 5, 5}, Row{5, 0, 4, 4}, Row{0, 0, 0, 0}, Row{2, 4, 1, 4}}) {
        Mor$SELECT(1, row.first, row.last);
        selection.Get(&start, &end);
        EXPECT_EQ(start, row.start) << row.first << "," << row.last;
        EXPECT_EQ(end, row.end) << row.first << "," << row.last;
    }
}

TEST(RichTextProperties, AlignmentScrollBarsAndFlags)
{
    char text[100] = "line one\r\nline two\r\nline three";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    Set(1, Prop::Right, 1);
    EXPECT_EQ(host.Editor()->GetAlignment(), PFA_RIGHT);
    EXPECT_EQ(GetNumber(1, Prop::Right), 1);
    Set(1, Prop::Left, 0);
    EXPECT_EQ(host.Editor()->GetAlignment(), PFA_RIGHT);
    Set(1, Prop::Center, 1);
    EXPECT_EQ(GetNumber(1, Prop::Center), 1);
    EXPECT_EQ(GetNumber(1, Prop::Left), 0);
    Set(1, Prop::Center, 0);
    EXPECT_EQ(GetNumber(1, Prop::Left), 1);

    const HWND edit = host.Editor()->Window();
    EXPECT_EQ(GetNumber(1, Prop::VScroll), 0);
    Set(1, Prop::VScroll, 1);
    Set(1, Prop::VScroll, 1);
    EXPECT_EQ(GetNumber(1, Prop::VScroll), 1);
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & WS_VSCROLL, 0);
    host.Editor()->ScrollBar(true)->SetRange(5, 5);
    EXPECT_EQ(GetNumber(1, Prop::VScroll), 0);
    host.Editor()->ScrollBar(true)->Show();
    std::int32_t low = -1, high = -1;
    host.Editor()->ScrollBar(true)->GetRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 255);

    EXPECT_EQ(Get(1, Prop::Single), "");
    Set(1, Prop::Single, 1);
    EXPECT_EQ(Get(1, Prop::Single), "");
    Set(1, Prop::ReadOnly, 1);
    EXPECT_EQ(GetNumber(1, Prop::ReadOnly), 1);
    EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY, 0);
    Set(1, Prop::ReadOnly, 0);
    Set(1, Prop::Trn, 1);
    EXPECT_EQ(GetNumber(1, Prop::Trn), 1);
    EXPECT_NE(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    Set(1, Prop::Trn, 0);
    EXPECT_EQ(GetWindowLongA(edit, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);

    EXPECT_EQ(GetNumber(1, Prop::LineCount), 3);
    EXPECT_EQ(Get(1, Prop::Line, 2), "line two");
    EXPECT_EQ(Get(1, Prop::Line, 9), "");
}

TEST(RichTextProperties, FontsOfTheDocumentAndOfTheSelection)
{
    char text[200] = "{\\rtf1 {\\fs20 small} {\\fs40 large}}";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    host.Select(6, 11);
    EXPECT_EQ(GetNumber(1, RtfProp::SelFontSize), 20);
    host.Select(0, 5);
    EXPECT_EQ(GetNumber(1, RtfProp::SelFontSize), 10);
    Set(1, Prop::FontSize, 14);
    EXPECT_EQ(GetNumber(1, Prop::FontSize), 14);
    Set(1, RtfProp::SelFontStyle, 700 | 0x1000);
    EXPECT_EQ(GetNumber(1, RtfProp::SelFontStyle), 700 | 0x1000);
    EXPECT_EQ(host.Editor()->CharFormat(false)->GetWeight(), 700);
    EXPECT_EQ(EffectsAt(host, 0, 5) & CFE_ITALIC, static_cast<std::uint32_t>(CFE_ITALIC));
    Set(1, RtfProp::SelFontColor, 0x0000FF);
    EXPECT_EQ(GetNumber(1, RtfProp::SelFontColor), 0x0000FF);
    Set(1, Prop::Background, 0x00FF00);
    EXPECT_EQ(GetNumber(1, Prop::Background), 0x00FF00);
    Set(1, RtfProp::SelFontName, "Courier New");
    EXPECT_EQ(Get(1, RtfProp::SelFontName), "Courier New");
}

// The control's font follows the document's style word whole, fixed pitch included, and hands it back to the document.
TEST(RichTextProperties, TheDocumentsStyleReadsBackWithItsFixedPitch)
{
    char text[100] = "plain text";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    Set(1, Prop::FontName, "Courier New");
    for (const int style : {700 | 0x800, 400 | 0x800 | 0x1000, 400}) {
        Set(1, Prop::FontStyle, style);
        EXPECT_EQ(GetNumber(1, Prop::FontStyle), style);
    }
}

TEST(RichTextProperties, CharacterFormatsChangeEffectsAndNotify)
{
    char text[100] = "plain text";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    NotingCallback callback;
    host.SetCallback(&callback);
    host.Select(0, 5);
    RtfFormat& format = *host.Editor()->CharFormat(false);
    format.Refresh();
    EXPECT_EQ(format.Changes(), 0u);
    const std::uint32_t first = format.GetEffects();
    callback.changes.clear();
    format.ChangeEffects(CFE_ITALIC, 3);
    format.ChangeEffects(CFE_ITALIC, 3);
    EXPECT_EQ(format.GetEffects(), first);
    EXPECT_EQ(callback.changes, (std::vector<std::uint32_t>{RtfChange::CharFormat, RtfChange::CharFormat}));
    callback.changes.clear();
    format.ChangeEffects(CFE_ITALIC, 1); // already clear
    EXPECT_EQ(callback.changes, std::vector<std::uint32_t>{});
    format.SetStyle(400 | 0x1000);
    EXPECT_NE(format.Changes() & 0x100, 0u);
    EXPECT_TRUE(format.IsItalic());
    format.SetUnderline(true);
    EXPECT_TRUE(format.IsUnderline());
    format.SetStrikeout(true);
    EXPECT_TRUE(format.IsStrikeout());

    // Automatic colours read as 8 and 5; an automatic background applies to the selection too.
    RtfFormat& whole = *host.Editor()->CharFormat(true);
    whole.SetColor(-1);
    EXPECT_EQ(whole.GetColor(), 8);
    // The selection's automatic colour is the document's answer taken as a colour: RGB 8, set explicitly.
    format.SetColor(-1);
    EXPECT_EQ(format.GetEffects() & CFE_AUTOCOLOR, 0u);
    EXPECT_EQ(format.GetColor(), 8);
    format.SetBackColor(-1);
    EXPECT_EQ(format.GetBackColor(), 5);
    format.SetColor(0x123456);
    EXPECT_EQ(format.GetColor(), 0x123456);
    host.SetCallback(nullptr);
}

TEST(RichTextProperties, LeavingAfterAnEditStoresTheDocumentAndPostsAccepted)
{
    char text[100] = "abc";
    int other = 0;
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)), Entry("@N5", Feq(2), At(4, 120, 80, 20), Use(other)))};
    const Events seen = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_END); },
                              [] { user::Type("de"); }, [&] { SetFocus(HwndOf(window, 2)); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_STREQ(text, "abcde");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

// A document that its variable cannot hold is not stored, so leaving the control must not say that it was.
TEST(RichTextProperties, LeavingWithADocumentTooBigForItsVariablePostsNoAccepted)
{
    // The text limit keeps the characters within the variable's size; the RTF that carries them is larger.
    char text[300] = "{\\rtf1 abc}";
    int other = 0;
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)), Entry("@N5", Feq(2), At(4, 120, 80, 20), Use(other)))};
    const Events seen = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_END); },
                              [] { user::Type(std::string(150, 'x').c_str()); }, [&] { SetFocus(HwndOf(window, 2)); }});
    ASSERT_EQ(HostOf(1).Editor()->GetTextLength(), 153);
    EXPECT_EQ(Only(seen, {Event::Accepted}), Events{});
    EXPECT_STREQ(text, "{\\rtf1 abc}");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
}

} // namespace
