/*
 * Checks the rich-text control by opening real windows whose control is bound to a local buffer,
 * editing the document through the RtfHost that HostOf takes from the control, and comparing the
 * buffer or file with the error code and the Touched property. Mor$UPDATE carries a document from
 * the control to its variable, or to the file that the variable names, and Mor$DISPLAY carries it
 * back. A control given RtfFile treats its variable as a file name instead of as the text. The
 * buffers are declared before the Opened window in each test, so that they outlive the window
 * bound to them. Where a save dialog comes up, a DialogDriver in its own block answers it.
 */
#include "controls/richtext/rich_text_windows.h"
#include "support/dialog_driver.h"

#include <morvane/control.h>
#include <morvane/errors.h>
#include <morvane/field_statements.h>
#include <morvane/reportscreen.h>
#include <morvane/type_codes.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace decl;
using namespace rich_text_tests;

// As text this is "plain bold it": the blank after a control word ends the word and is no
// character. So "plain" is 0 to 5, "bold" 6 to 10 and "it" 11 to 13, the ranges that
// ExpectFormatted reads; changing the string means changing those numbers.
constexpr char FormattedDocument[] = "{\\rtf1\\pard\\qc plain {\\b bold} {\\i it}\\par}";

// The text is edited through the interface instead of the keyboard, and the edit must set Touched,
// keep the bold run and still be stored as RTF.
TEST(RichText, ReplacingInAnRtfDocumentKeepsItRtf)
{
    char document[400] = "{\\rtf1 a {\\b b} a}";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(document)))};
    RtfHost& host = HostOf(1);
    EXPECT_EQ(GetControlByEquate(window.get(), 1)->TypeKeyword(), std::string("RTF"));
    EXPECT_EQ(DocumentText(host), "a b a");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
    // The result is not the count of replacements, of which there are two. In the new text "xy b
    // xy" it equals the position where the second "xy" starts.
    EXPECT_EQ(host.Replace("a", "xy", RtfFind::ReplaceAll, 0), 5);
    EXPECT_EQ(DocumentText(host), "xy b xy");
    // The bold letter has moved from 2 to 3, because the "a" before it grew by one character.
    EXPECT_EQ(EffectsAt(host, 3, 4) & CFE_BOLD, static_cast<std::uint32_t>(CFE_BOLD));
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
    Mor$UPDATE(1, 1);
    EXPECT_EQ(std::string(document, 5), "{\\rtf");
    EXPECT_NE(std::string(document).find("xy"), std::string::npos);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

// Bold, italic and centring must come through each way the document travels.
void ExpectFormatted(RtfHost& host)
{
    // Only the first 13 characters are compared, since the \par of the source may leave a line end
    // after them.
    EXPECT_EQ(DocumentText(host).substr(0, 13), "plain bold it");
    // Masking with both flags and comparing with one proves two things: the run is bold, and it is
    // not italic as well.
    EXPECT_EQ(EffectsAt(host, 6, 10) & (CFE_BOLD | CFE_ITALIC), static_cast<std::uint32_t>(CFE_BOLD));
    EXPECT_EQ(EffectsAt(host, 11, 13) & (CFE_BOLD | CFE_ITALIC), static_cast<std::uint32_t>(CFE_ITALIC));
    // EffectsAt reads a format by moving the selection, so after this helper the selection is 0 to
    // 5, whatever the caller had selected.
    EXPECT_EQ(EffectsAt(host, 0, 5) & (CFE_BOLD | CFE_ITALIC), 0u);
    EXPECT_EQ(host.Editor()->GetAlignment(), PFA_CENTER);
}

// One document passes through three controls: from the first to the second by way of their
// variables, and from the second to the third by way of a file. ExpectFormatted runs after each
// step, so a loss shows at the step that caused it.
TEST(RichText, ADocumentSurvivesVariablesAndFilesAsRtf)
{
    char first[2000]{};
    char second[2000]{};
    char third[2000]{};
    std::strcpy(first, FormattedDocument);
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(first)),
                               RichText(Feq(2), At(4, 70, 300, 60), Use(second)),
                               RichText(Feq(3), At(4, 140, 300, 60), Use(third)))};
    ExpectFormatted(HostOf(1));

    // Through the variable: what UPDATE stores, another control reads back.
    HostOf(1).Editor()->SetModified(true);
    // The document has only been loaded, not edited, so the modified flag was set by hand to give
    // UPDATE something to store.
    Mor$UPDATE(1, 1);
    ASSERT_EQ(std::string(first, 5), "{\\rtf");
    std::strcpy(second, first);
    // Copying into the buffer does not touch the window; DISPLAY makes the second control read its
    // variable again.
    Mor$DISPLAY(2, 2);
    ExpectFormatted(HostOf(2));

    // Through a file.
    const std::string path = TempPath("rich_text_survives.rtf");
    // A file left by an earlier run could otherwise satisfy the checks on what Save writes.
    std::remove(path.c_str());
    HostOf(2).Save(path.c_str(), SF_RTF);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(FileText(path).substr(0, 5), "{\\rtf");
    // Saving under a given file name ends the modified state too, although the document belongs to
    // a variable.
    EXPECT_EQ(GetNumber(2, Prop::Touched), 0);
    HostOf(3).Open(path.c_str());
    ExpectFormatted(HostOf(3));
    // Opening a file also fills the control's variable: no UPDATE was called for the third
    // control.
    EXPECT_EQ(std::string(third, 5), "{\\rtf");
    std::remove(path.c_str());
}

// Text saved without formatting is read by a second control that is bound to the file's name,
// edited there and written back through UPDATE, which must not turn the file into RTF.
TEST(RichText, ADocumentSurvivesAFileAsPlainText)
{
    char first[2000]{};
    std::strcpy(first, FormattedDocument);
    const std::string path = TempPath("rich_text_plain.txt");
    std::remove(path.c_str());
    auto named = std::array<char, 260>{};
    // A fixed-length string has no terminator and ends in blanks, so the array is blanked first
    // and the path is copied without its null character.
    named.fill(' ');
    std::memcpy(named.data(), path.data(), path.size());
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(first)),
                               RichText(Feq(2), At(4, 70, 300, 60), Use(named), RtfFile))};
    HostOf(1).Save(path.c_str(), SF_TEXT);
    EXPECT_EQ(WithoutLineEnds(FileText(path)), "plain bold it");

    // A document named by its variable loads the file, and saves it as text again.
    RtfHost& named2 = HostOf(2);
    // With no name given, Open takes the one in the variable. The file did not exist when the
    // window opened; the first control's Save has made it since.
    named2.Open(nullptr);
    EXPECT_EQ(named2.UseIsFileName(), 1);
    EXPECT_EQ(WithoutLineEnds(DocumentText(named2)), "plain bold it");
    char fileName[300]{};
    named2.Editor()->GetFileName(sizeof fileName, fileName);
    EXPECT_EQ(std::string(fileName), path);
    named2.Select(0, 5);
    named2.ReplaceSelection("PLAIN");
    // For a document named by its variable, UPDATE writes the file. The comparison below would
    // fail on an RTF header, so it also shows that the file stays plain text.
    Mor$UPDATE(2, 2);
    EXPECT_EQ(WithoutLineEnds(FileText(path)), "PLAIN bold it");
    EXPECT_EQ(GetNumber(2, Prop::Touched), 0);
    std::remove(path.c_str());
}

// A fixed-length string and a PSTRING mark their end differently: one by trailing blanks, the
// other by a length byte with trailing blanks still dropped from what it counts.
TEST(RichText, EachKindOfStringLoadsWithoutTrailingBlanksAndStoresBack)
{
    auto string = std::array<char, 20>{};
    string.fill(' ');
    std::memcpy(string.data(), "abc", 3);
    char pstring[256]{};
    // The length byte counts 200 characters: 197 letters and the 3 blanks after them, which
    // loading must drop. The cast is needed because 200 does not fit a signed char.
    pstring[0] = static_cast<char>(200);
    std::memset(pstring + 1, 'p', 197);
    std::memset(pstring + 198, ' ', 3);
    pstring[250] = 'z'; // beyond the length byte
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(string)),
                               RichText(Feq(2), At(4, 70, 300, 60), Use({TypeCode::Pstring, pstring, 256})))};
    EXPECT_EQ(DocumentText(HostOf(1)), "abc");
    EXPECT_EQ(DocumentText(HostOf(2)), std::string(197, 'p'));

    HostOf(1).SetCaret(3);
    HostOf(1).ReplaceSelection("de");
    Mor$UPDATE(1, 1);
    // Storing five characters in twenty must blank the other fifteen, so that nothing of an
    // earlier value stays behind them.
    EXPECT_EQ(std::string(string.data(), string.size()), "abcde" + std::string(15, ' '));

    HostOf(2).Select(0, -1);
    HostOf(2).ReplaceSelection("short");
    Mor$UPDATE(2, 2);
    // The length byte drops from 200 to 5, which is what ends the value now; the old bytes beyond
    // it no longer count.
    EXPECT_EQ(pstring[0], 5);
    EXPECT_EQ(std::string(pstring + 1, 5), "short");
}

// Storing is all or nothing: a document that does not fit leaves the old value whole, sets an
// error and stays modified, so the edits are still known to be unsaved.
TEST(RichText, ADocumentTooBigForItsVariableIsReportedAndStaysModified)
{
    char small[100] = "tiny";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(small)))};
    RtfHost& host = HostOf(1);
    host.Select(0, -1);
    host.ReplaceSelection(std::string(5000, 'w').c_str());
    // The editor itself holds all 5000 characters, so the failure that follows comes from the 100
    // bytes of the variable.
    ASSERT_EQ(host.Editor()->GetTextLength(), 5000);
    Mor$UPDATE(1, 1);
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    char error[200]{};
    EXPECT_EQ(std::string(Mor$ERROR(error, sizeof error)).substr(0, 14), "Stream Error :");
    EXPECT_EQ(std::string(small), "tiny");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
}

// A PSTRING's length byte counts to 255 whatever room the variable has; a longer document does not fit in it.
TEST(RichText, APstringHoldsNoMoreThanItsLengthByteCounts)
{
    // There is far more room here than a length byte can express, so the limit under test is the
    // byte's 255 and not the size of the array.
    std::array<char, 1000> pstring{};
    pstring[0] = 4;
    std::memcpy(pstring.data() + 1, "four", 4);
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use({TypeCode::Pstring, pstring.data(), 1000})))};
    RtfHost& host = HostOf(1);
    host.Select(0, -1);
    host.ReplaceSelection(std::string(300, 'q').c_str());
    Mor$UPDATE(1, 1);
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    EXPECT_EQ(pstring[0], 4);
    EXPECT_EQ(std::string(pstring.data() + 1, 4), "four");
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);

    host.Select(0, -1);
    // Exactly 255 is the largest document that fits, where the 300 before it did not.
    host.ReplaceSelection(std::string(255, 'r').c_str());
    Mor$UPDATE(1, 1);
    // Read as a signed char the byte would be -1, hence the cast.
    EXPECT_EQ(static_cast<unsigned char>(pstring[0]), 255);
    EXPECT_EQ(std::string(pstring.data() + 1, 255), std::string(255, 'r'));
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

// A CSTRING of one byte has room for no character: a document with text is reported, not stored as empty.
TEST(RichText, AVariableWithNoRoomHoldsNoDocument)
{
    char none[1] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use({TypeCode::Cstring, none, 1})))};
    RtfHost& host = HostOf(1);
    host.ReplaceSelection("words");
    ASSERT_EQ(host.Editor()->GetTextLength(), 5);
    Mor$UPDATE(1, 1);
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);

    host.Select(0, -1);
    // An empty document needs only the terminator, and one byte is enough for that.
    host.ReplaceSelection("");
    Mor$UPDATE(1, 1);
    // The code is back at 0 without a call of Mor$clearerror in between.
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

// Both groups are left open at the end of the string. What was read up to there is kept with its
// formatting, and the document does not count as modified.
TEST(RichText, MalformedRtfIsReportedAndShownAsFarAsItGoes)
{
    char broken[200] = "{\\rtf1 {\\b half";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(broken)))};
    // The error arises while the window opens and loads the variable; no other call has been made
    // yet.
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    RtfHost& host = HostOf(1);
    EXPECT_EQ(DocumentText(host).substr(0, 4), "half");
    EXPECT_EQ(EffectsAt(host, 0, 4) & CFE_BOLD, static_cast<std::uint32_t>(CFE_BOLD));
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
}

TEST(RichText, EscapedBracesAreTextAndNoMalformedGroups)
{
    // The reader sees a\{b\}\\} after the header. The last brace follows an escaped backslash and
    // so closes the document; taking it for an escaped brace would leave the group open.
    char escaped[200] = "{\\rtf1 a\\{b\\}\\\\}";
    // The code is cleared before the window opens, so that a 0 afterwards speaks for this load and
    // not for an earlier test.
    Mor$clearerror();
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(escaped)))};
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(DocumentText(HostOf(1)), "a{b}\\");
}

// The reader stops where the outermost group closes, so bytes after it, braces among them, spoil nothing.
TEST(RichText, WhatFollowsTheDocumentsLastGroupIsNoMalformedGroup)
{
    // The variable has one closing brace too many, and the file below has two on a line of their
    // own, so both ways of loading are covered.
    char held[200] = "{\\rtf1 a {\\b b}}}";
    const std::string path = TempPath("rich_text_trailing.rtf");
    ASSERT_TRUE(WriteFileBytes(path, "{\\rtf1 c}\r\n}}\r\n"));
    char other[2000]{};
    Mor$clearerror();
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(held)), RichText(Feq(2), At(4, 70, 300, 60), Use(other)))};
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(DocumentText(HostOf(1)), "a b");
    HostOf(2).Open(path.c_str());
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(DocumentText(HostOf(2)), "c");
    std::remove(path.c_str());
}

// Save fails at the given name and brings up the dialog. The name chosen there lies in a missing
// folder as well, and this second failure ends in the error code with the document still modified.
TEST(RichText, AFileThatCannotBeWrittenAsksOnceAndThenReports)
{
    char text[200] = "some text";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    RtfHost& host = HostOf(1);
    host.Editor()->SetModified(true);
    const std::string unwritable = "C:\\no such folder\\here\\document.rtf";
    {
        DialogDriver driver{1, [&](const ShownDialog& dialog) {
                                SetDlgItemTextA(dialog.window, 0x47C, "C:\\no such folder\\again.rtf");
                                SetDlgItemTextA(dialog.window, 0x480, "C:\\no such folder\\again.rtf");
                                return std::string("&Save");
                            }};
        host.Save(unwritable.c_str(), SF_RTF);
        EXPECT_NE(driver.Seen().find("Save"), std::string::npos);
    }
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
}

// A document named by its variable that is stored under a name chosen in the save dialog lives in that file from
// then on: the variable must name it, or the next load reads the old file and the edits are lost to the program.
TEST(RichText, AFileNamedDocumentSavedUnderAChosenNameIsNamedByItsVariable)
{
    const std::string chosen = TempPath("rich_text_chosen.rtf");
    std::remove(chosen.c_str());
    auto named = std::array<char, 260>{};
    named.fill(' ');
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(named), RtfFile))};
    RtfHost& host = HostOf(1);
    host.SetCaret(0);
    host.ReplaceSelection("kept words");
    ASSERT_EQ(GetNumber(1, Prop::Touched), 1);
    {
        DialogDriver driver{1, [&](const ShownDialog& dialog) {
                                SetDlgItemTextA(dialog.window, 0x47C, chosen.c_str());
                                SetDlgItemTextA(dialog.window, 0x480, chosen.c_str());
                                return std::string("&Save");
                            }};
        // The variable is blank and names no file, so UPDATE has to ask for a name.
        Mor$UPDATE(1, 1);
        EXPECT_NE(driver.Seen().find("Save"), std::string::npos);
    }
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(FileText(chosen).substr(0, 5), "{\\rtf");
    EXPECT_NE(FileText(chosen).find("kept words"), std::string::npos);
    const std::string variable(named.data(), named.size());
    EXPECT_EQ(variable.substr(0, chosen.size()), chosen);
    // Past the chosen name the variable must hold nothing but blanks, or the name read from it
    // later would be a different one.
    EXPECT_EQ(variable.find_first_not_of(' ', chosen.size()), std::string::npos);
    char fileName[300]{};
    host.Editor()->GetFileName(sizeof fileName, fileName);
    EXPECT_EQ(std::string(fileName), chosen);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);

    // Reloading from the variable brings back what was saved.
    host.Select(0, -1);
    host.ReplaceSelection("");
    // Without this the emptied text would count as an edit, and DISPLAY saves a modified document
    // before it loads the next one, as the test below this one shows.
    host.Editor()->SetModified(false);
    Mor$DISPLAY(1, 1);
    EXPECT_EQ(WithoutLineEnds(DocumentText(host)), "kept words");
    std::remove(chosen.c_str());
}

// When the program names the next file while the shown one cannot be written, the edits go where the dialog says
// and the program's next file is the one shown.
TEST(RichText, TheNextFileThatTheProgramNamesIsShownAfterTheEditsAreSavedElsewhere)
{
    const std::string next = TempPath("rich_text_next.txt");
    const std::string rescued = TempPath("rich_text_rescued.rtf");
    std::remove(rescued.c_str());
    ASSERT_TRUE(WriteFileBytes(next, "next file"));
    auto named = std::array<char, 260>{};
    named.fill(' ');
    const std::string unwritable = "C:\\no such folder\\here\\document.rtf";
    // The shown document belongs to a file that cannot be written, so its edits have nowhere to go
    // once the program names another.
    std::memcpy(named.data(), unwritable.data(), unwritable.size());
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(named), RtfFile))};
    RtfHost& host = HostOf(1);
    host.SetCaret(0);
    host.ReplaceSelection("edits");
    ASSERT_EQ(GetNumber(1, Prop::Touched), 1);
    named.fill(' ');
    std::memcpy(named.data(), next.data(), next.size());
    {
        DialogDriver driver{1, [&](const ShownDialog& dialog) {
                                SetDlgItemTextA(dialog.window, 0x47C, rescued.c_str());
                                SetDlgItemTextA(dialog.window, 0x480, rescued.c_str());
                                return std::string("&Save");
                            }};
        // DISPLAY first has to save the edits under the old name. That fails, the dialog sends
        // them to the rescue file, and then the next file is loaded.
        Mor$DISPLAY(1, 1);
        EXPECT_NE(driver.Seen().find("Save"), std::string::npos);
    }
    EXPECT_NE(FileText(rescued).find("edits"), std::string::npos);
    // Here the name chosen in the dialog must not replace the variable's content, unlike in the
    // test before, because the program has already put the next name there.
    EXPECT_EQ(std::string(named.data(), next.size()), next);
    EXPECT_EQ(WithoutLineEnds(DocumentText(host)), "next file");
    std::remove(next.c_str());
    std::remove(rescued.c_str());
}

// A variable that names a file not yet made starts a new document: the one shown before is not carried over into it.
TEST(RichText, AFileNamedDocumentWhoseFileIsMissingStartsEmpty)
{
    const std::string first = TempPath("rich_text_first.txt");
    const std::string fresh = TempPath("rich_text_fresh.rtf");
    // The file must be missing when DISPLAY looks for it, so a leftover of an earlier run is
    // removed.
    std::remove(fresh.c_str());
    ASSERT_TRUE(WriteFileBytes(first, "old words"));
    auto named = std::array<char, 260>{};
    named.fill(' ');
    std::memcpy(named.data(), first.data(), first.size());
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(named), RtfFile))};
    RtfHost& host = HostOf(1);
    ASSERT_EQ(WithoutLineEnds(DocumentText(host)), "old words");
    named.fill(' ');
    std::memcpy(named.data(), fresh.data(), fresh.size());
    Mor$DISPLAY(1, 1);
    EXPECT_EQ(host.Editor()->GetTextLength(), 0);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 0);
    host.ReplaceSelection("new words");
    // The first UPDATE makes the file, and only the words typed after the switch may be in it.
    Mor$UPDATE(1, 1);
    const std::string saved = FileText(fresh);
    EXPECT_NE(saved.find("new words"), std::string::npos);
    EXPECT_EQ(saved.find("old words"), std::string::npos);
    std::remove(first.c_str());
    std::remove(fresh.c_str());
}

// A name longer than the 255 characters that the document keeps is refused: cut short it would name another file.
TEST(RichText, ANameTooLongToKeepIsRefusedRatherThanCut)
{
    // Longer than 255 but within the system's 259 characters of a path, and its folders within their 247, so that
    // every system can make the file that the name names.
    const std::string temp = TempPath("");
    // The subtractions leave room for the file name and for the backslash between the two folders.
    // With a temp path of 30 characters this gives 258 - 30 - 13 - 1 = 214, so two folder names of
    // 107.
    const std::size_t folders = 258 - temp.size() - std::string{"\\document.rtf"}.size() - 1;
    const std::string outer = temp + std::string(folders / 2, 'd');
    // Taking the rest instead of a second half keeps an odd count whole: 215 gives 107 and 108.
    const std::string inner = outer + "\\" + std::string(folders - folders / 2, 'e');
    const std::string longName = inner + "\\document.rtf";
    ASSERT_EQ(longName.size(), 258u);
    CreateDirectoryA(outer.c_str(), nullptr);
    CreateDirectoryA(inner.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(longName, "{\\rtf1 far away}"));
    char text[2000] = "typed";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    RtfHost& host = HostOf(1);
    host.SetCaret(5);
    host.ReplaceSelection(" more");
    ASSERT_EQ(GetNumber(1, Prop::Touched), 1);

    Mor$clearerror();
    host.Save(longName.c_str(), SF_RTF);
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
    // Cut to 255 characters the name would lose its "rtf"; no file may have been made under that
    // shortened name.
    EXPECT_EQ(GetFileAttributesA(longName.substr(0, 255).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(FileText(longName), "{\\rtf1 far away}");

    Mor$clearerror();
    host.Open(longName.c_str());
    EXPECT_EQ(Mor$ERRORCODE(), 97);
    char fileName[300]{};
    host.Editor()->GetFileName(sizeof fileName, fileName);
    // The refused Open must not leave the document tied to the long name or to part of it.
    EXPECT_EQ(std::string(fileName), "");

    // RemoveDirectoryA takes only an empty folder, so the files go first and the inner folder
    // before the outer one.
    DeleteFileA(longName.substr(0, 255).c_str());
    DeleteFileA(longName.c_str());
    RemoveDirectoryA(inner.c_str());
    RemoveDirectoryA(outer.c_str());
}

// An empty document saved as plain text writes no byte, but it has written its file: it is saved, and a document named
// by its variable takes the file's name, as after any other save.
TEST(RichText, AnEmptyDocumentSavedAsTextIsSaved)
{
    char text[200] = "gone";
    const std::string first = TempPath("rich_text_empty0.txt");
    ASSERT_TRUE(WriteFileBytes(first, "gone"));
    auto named = std::array<char, 260>{};
    named.fill(' ');
    std::memcpy(named.data(), first.data(), first.size());
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)),
                               RichText(Feq(2), At(4, 70, 300, 60), Use(named), RtfFile))};
    // Each pass uses a file of its own, so the second cannot profit from what the first wrote.
    for (const int feq : {1, 2}) {
        SCOPED_TRACE(feq == 1 ? "in a variable" : "named by its variable");
        RtfHost& host = HostOf(feq);
        host.Select(0, -1);
        host.ReplaceSelection("");
        host.Editor()->SetModified(true);
        ASSERT_EQ(GetNumber(feq, Prop::Touched), 1);
        const std::string path = TempPath(feq == 1 ? "rich_text_empty1.txt" : "rich_text_empty2.txt");
        // The old content makes the check meaningful: the file can only read as empty if the save
        // has truncated it.
        ASSERT_TRUE(WriteFileBytes(path, "old text"));

        Mor$clearerror();
        host.Save(path.c_str(), SF_TEXT);
        EXPECT_EQ(Mor$ERRORCODE(), 0);
        EXPECT_EQ(FileText(path), "");
        EXPECT_EQ(GetNumber(feq, Prop::Touched), 0);
        std::remove(path.c_str());
    }
    const std::string inVariable{named.data(), named.size()};
    // The second control's variable started with the first file's name, and now holds the name it
    // was last saved under, followed by blanks.
    EXPECT_EQ(inVariable.substr(0, inVariable.find_last_not_of(' ') + 1), TempPath("rich_text_empty2.txt"));
    std::remove(first.c_str());
}

TEST(RichText, ACancelledSaveDialogLeavesTheDocumentModifiedAndItsVariableAlone)
{
    char text[200] = "unsaved";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
    RtfHost& host = HostOf(1);
    host.SetCaret(7);
    host.ReplaceSelection(" edit");
    ASSERT_EQ(GetNumber(1, Prop::Touched), 1);
    {
        DialogDriver driver{1, [](const ShownDialog&) { return std::string("Cancel"); }};
        // With no name given, Save asks for one. Cancelling is no error, so the code stays 0.
        host.Save(nullptr, 0);
        EXPECT_NE(driver.Seen().find("Cancel"), std::string::npos);
    }
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(GetNumber(1, Prop::Touched), 1);
    EXPECT_EQ(std::string(text), "unsaved");
}

// However the document came to be modified, a save that the user cancels stores nothing. But the save dialog takes
// the focus, and a document in a variable is stored there whenever the focus leaves it modified: then the document
// is saved, and no longer modified, though the dialog was cancelled.
TEST(RichText, ACancelledSaveStoresNothingButTheFocusLeavingStoresTheVariable)
{
    // The way the document came to be modified makes no difference to the outcome; whether the
    // editor has the focus does.
    const struct {
        bool byEditor;
        bool focused;
        long touched;
        const char* variable;
    } cases[] = {
        {true, false, 1, "unsaved"},
        {false, false, 1, "unsaved"},
        {true, true, 0, "unsaved edit"},
        {false, true, 0, "unsaved edit"},
    };
    for (const auto& [byEditor, focused, touched, variable] : cases) {
        char text[200] = "unsaved";
        const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(text)))};
        RtfHost& host = HostOf(1);
        host.SetCaret(7);
        host.ReplaceSelection(" edit");
        // ReplaceSelection has already marked the document, so the mark is taken off and set again
        // in just the one way that the case names.
        host.Editor()->SetModified(false);
        if (byEditor)
            host.Editor()->SetModified(true);
        else
            Set(1, Prop::Touched, 1);
        ASSERT_EQ(GetNumber(1, Prop::Touched), 1) << byEditor;
        // Only an editor that has the focus can lose it to the dialog, and that loss is what
        // stores the text.
        if (focused)
            SetFocus(host.Editor()->Window());
        {
            DialogDriver driver{1, [](const ShownDialog&) { return std::string("Cancel"); }};
            host.Save(nullptr, 0);
            EXPECT_NE(driver.Seen().find("Cancel"), std::string::npos);
        }
        EXPECT_EQ(Mor$ERRORCODE(), 0);
        EXPECT_EQ(GetNumber(1, Prop::Touched), touched) << byEditor << focused;
        const std::string stored{text};
        // Trailing blanks are cut off before the comparison, so padding in the stored value does
        // not matter.
        EXPECT_EQ(stored.substr(0, stored.find_last_not_of(" ") + 1), variable) << byEditor << focused;
    }
}

} // namespace
