// The faults that the control must not have: each test shows the sound behaviour.
#include "controls/richtext/rich_text_windows.h"
#include "support/dialog_driver.h"

#include <morvane/control.h>
#include <morvane/errors.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>
#include <morvane/type_codes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

// As the user's typing would.
void Typed(RtfHost& host, const char* text)
{
    // Appends at the end of the document by moving an empty selection there first, whatever was
    // selected before. The messages go straight to the window and not through
    // RtfHost::ReplaceSelection.
    const HWND edit = host.Editor()->Window();
    const auto end = host.Editor()->GetTextLength();
    SendMessageA(edit, EM_SETSEL, end, end);
    // TRUE in wParam makes the replacement undoable; with FALSE the undo steps of the test below
    // would have nothing to take back.
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}

TEST(RichTextFaults, AnUndoThatIsRefusedOrUndoesNothingLeavesTheDocumentModified)
{
    char text[200] = "start";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    const HWND edit = host.Editor()->Window();
    Typed(host, " typed");
    // The text stays edited but nothing is left to undo, so the EM_UNDO and WM_UNDO below must
    // leave the change count alone. A count that dropped here would make an edited document look
    // unchanged.
    host.Editor()->EmptyUndoBuffer();
    const std::int32_t edited = host.changeCount;
    ASSERT_NE(edited, 0);
    SendMessageA(edit, EM_UNDO, 0, 0);
    SendMessageA(edit, WM_UNDO, 0, 0);
    EXPECT_EQ(host.changeCount, edited);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);

    NotingCallback callback;
    // Answering 0 to the Undo query refuses the undo: the message returns 0, and both the text and
    // the count stay as they were.
    callback.answers[RtfQuery::Undo] = 0;
    host.SetCallback(&callback);
    Typed(host, " more");
    const std::int32_t before = host.changeCount;
    EXPECT_EQ(SendMessageA(edit, EM_UNDO, 0, 0), 0);
    EXPECT_EQ(DocumentText(host), "start typed more");
    EXPECT_EQ(host.changeCount, before);
    EXPECT_EQ(callback.queries.back(), RtfQuery::Undo);

    // An undo that happens takes back its change.
    callback.answers[RtfQuery::Undo] = 1;
    SendMessageA(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(DocumentText(host), "start typed");
    // Only " more" is taken back, because the buffer was emptied after " typed". The count
    // therefore falls by exactly one and does not return to zero.
    EXPECT_EQ(host.changeCount, before - 1);
    // The callback is declared after the window and so is destroyed before it; it has to be
    // detached while it still exists.
    host.SetCallback(nullptr);
    Mor$UPDATE(1, 1);
    EXPECT_STREQ(text, "start typed");
}

TEST(RichTextFaults, ACopiedControlLoadsAndSavesItsDocument)
{
    char text[1000] = "{\\rtf1 copied {\\b text}}";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    // The copy gets equate 2 and shares the variable of control 1, so an update of the copy writes
    // into the same text buffer.
    ASSERT_EQ(Mor$CLONE(2, 1, 0, 0, nullptr), 2);
    Mor$SETPOSITION(2, 4, 100, 300, 60);
    RtfHost& copy = HostOf(2);
    // The copy must have a host of its own; with a shared one, the edits below would be made in
    // the first control.
    ASSERT_NE(&copy, &HostOf(1));
    EXPECT_EQ(DocumentText(copy), "copied text");
    // In "copied text" the characters 7 to 11 are "text", the part that the RTF source sets in
    // bold.
    EXPECT_EQ(EffectsAt(copy, 7, 11) & CFE_BOLD, static_cast<std::uint32_t>(CFE_BOLD));
    copy.Select(0, 6);
    copy.ReplaceSelection("cloned");
    // The range 2 to 2 updates the copy alone, so what arrives in the buffer comes from the copy
    // and not from control 1.
    Mor$UPDATE(2, 2);
    EXPECT_EQ(std::string(text, 5), "{\\rtf");
    EXPECT_NE(std::string(text).find("cloned"), std::string::npos);
}

TEST(RichTextFaults, SelectedTextComesWholeFromTheUnicodeWindow)
{
    char text[100] = "abcdefghij and more";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    RtfHost& host = HostOf(1);
    ASSERT_GE(host.RichEditVersion(), 1024u);
    RtfSelection& selection = *host.Editor()->Selection();
    selection.Set(0, 10);
    char whole[40];
    // The filler shows how far the call writes: ten characters and a terminator fill indexes 0 to
    // 10, so index 11 must still hold an X.
    std::memset(whole, 'X', sizeof whole);
    EXPECT_EQ(selection.GetText(whole, 20), 10);
    EXPECT_STREQ(whole, "abcdefghij");
    EXPECT_EQ(whole[11], 'X');
    char part[4];
    // A buffer of four bytes takes three characters and the terminator; the result counts the
    // characters copied, without the terminator.
    EXPECT_EQ(selection.GetText(part, sizeof part), 3);
    EXPECT_STREQ(part, "abc");
    // An empty selection still writes a terminator, which replaces the "abc" left from the call
    // before.
    selection.Set(3, 3);
    EXPECT_EQ(selection.GetText(part, sizeof part), 0);
    EXPECT_STREQ(part, "");
}

TEST(RichTextFaults, EachScrollPositionMovesAlongItsOwnAxis)
{
    std::string lines;
    // Sixty lines of 202 bytes make 12120, within the 20000 given to Use, and they overflow the
    // small control both ways, so both axes have room to scroll.
    for (int line = 0; line < 60; ++line)
        lines += std::string(200, static_cast<char>('a' + line % 26)) + "\r\n";
    std::vector<char> text(lines.begin(), lines.end());
    text.push_back('\0');
    text.resize(20000, '\0');
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 200, 100), HScroll, VScroll, Use({TypeCode::Cstring, text.data(), 20000})))};
    RtfHost& host = HostOf(1);
    // With wrapping on, the long lines would fold to the width of the window and there would be
    // nothing to scroll sideways.
    host.Editor()->SetWrapMode(0);
    const HWND edit = host.Editor()->Window();
    // Asks the window itself where it is scrolled to, so that the property is checked against a
    // second source and not only against its own reading.
    auto position = [&] {
        POINT at{};
        SendMessageA(edit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&at));
        return at;
    };
    ASSERT_EQ(position().x, 0);
    ASSERT_EQ(position().y, 0);
    // The window lays its text out, and sets its bars, once it has had its messages.
    Play({[&] { UpdateWindow(edit); }});
    // The property runs from 0 to 255 whatever the size of the text, so 255 is the far right. The
    // vertical position must not move with it.
    Set(1, Prop::HScrollPos, 255);
    EXPECT_GT(position().x, 0);
    EXPECT_EQ(position().y, 0);
    EXPECT_EQ(GetNumber(1, Prop::HScrollPos), 255);
    Set(1, Prop::HScrollPos, 0);
    EXPECT_EQ(position().x, 0);
    Set(1, Prop::VScrollPos, 128);
    const LONG middle = position().y;
    EXPECT_GT(middle, 0);
    EXPECT_EQ(position().x, 0);
    // A value above the range is held at its end: 300 scrolls further than 128 did and reads back
    // as 255.
    Set(1, Prop::VScrollPos, 300);
    EXPECT_GT(position().y, middle);
    EXPECT_EQ(GetNumber(1, Prop::VScrollPos), 255);
    Set(1, Prop::VScrollPos, 0);
    EXPECT_EQ(position().y, 0);
    EXPECT_EQ(GetNumber(1, Prop::VScrollPos), 0);
}

TEST(RichTextFaults, AnInsertionKeepsTheDocumentsFileNameAndFormat)
{
    const std::string path = TempPath("rich_text_insertion.rtf");
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fputs("{\\rtf1 {\\b base}}", file);
        std::fclose(file);
    }
    char text[2000] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    RtfHost& host = HostOf(1);
    host.Open(path.c_str());
    ASSERT_EQ(DocumentText(host), "base");
    host.SetCaret(4);
    host.ReplaceSelection(" plain words");
    host.SetCaret(0);
    // RTF put in at the start must be treated as an insertion: it brings its italics, but the
    // document keeps the file name it was opened with.
    host.ReplaceSelection("{\\rtf1 {\\i slanted }}");
    EXPECT_EQ(DocumentText(host).substr(0, 8), "slanted ");
    EXPECT_EQ(EffectsAt(host, 0, 7) & CFE_ITALIC, static_cast<std::uint32_t>(CFE_ITALIC));
    char fileName[300]{};
    host.Editor()->GetFileName(sizeof fileName, fileName);
    EXPECT_EQ(std::string(fileName), path);
    {
        // No dialog may come: the document has its name and its format. A pause, since no event shows that a dialog
        // does not come; a busy machine can only make the check weaker.
        DialogDriver driver{1, [](const ShownDialog&) { return std::string("Cancel"); }, 1500};
        // Called without a name, Save has to use the one kept from Open; a lost name or format
        // would bring up a dialog, which the driver would record.
        host.Save(nullptr, 0);
        EXPECT_EQ(driver.Seen(), "");
    }
    const std::string saved = FileText(path);
    EXPECT_EQ(saved.substr(0, 5), "{\\rtf");
    EXPECT_NE(saved.find("plain words"), std::string::npos);
    // A completed save leaves the document unmodified, so the Touched property reads 0 again.
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
    std::remove(path.c_str());
}

TEST(RichTextFaults, PrintingIntoAPageEndsWhenTheLayoutDoesNotAdvance)
{
    char text[200] = "one line\r\ntwo lines\r\nthree lines";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    int measured = 0;
    int rendered = 0;
    const AnsweredMessages stuck{host.Editor()->Window(), [&](UINT message, WPARAM, LPARAM lParam) {
                                     std::optional<LRESULT> answer;
                                     if (message == EM_FORMATRANGE && lParam) {
                                         auto* range = reinterpret_cast<FORMATRANGE*>(lParam);
                                         range->rc.bottom = range->rc.top + 200;
                                         ++measured;
                                         // Answers with the first character of the range, as if
                                         // nothing had fitted, while the rectangle claims a band
                                         // 200 units high. A loop that waits for the position to
                                         // advance would never end.
                                         answer = range->chrg.cpMin;
                                     } else if (message == EM_DISPLAYBAND) {
                                         ++rendered;
                                         answer = TRUE;
                                     }
                                     return answer;
                                 }};
    const HDC screen = GetDC(nullptr);
    // A metafile stands in for the page, so the test needs no printer.
    const HDC page = CreateEnhMetaFileA(screen, nullptr, nullptr, nullptr);
    bool done = false;
    EXPECT_TRUE(host.Control()->print(page, screen, done));
    // Closing the metafile's device context yields a handle, which must be deleted separately.
    DeleteEnhMetaFile(CloseEnhMetaFile(page));
    ReleaseDC(nullptr, screen);
    // One measurement and one rendering: the band is still drawn once, and then the lack of
    // progress ends the printing.
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(rendered, 1);
}

} // namespace
