/*
 * Exercises the rich-text control in opened dialogs, calling many operations by their table slot
 * and not by name, so that a shifted table shows up as a wrong result. Each test binds a control
 * to a local text buffer, takes the host from the control, and reaches the editor, selection,
 * formats and tab stops through the host. Callback objects attached to a host note, answer or veto
 * what it does. The host keeps only a pointer to them, so each test that attaches one detaches it
 * before it ends. Buffers are declared before the dialog, so that they outlive the control that
 * uses them.
 */
#include "controls/richtext/rich_text_windows.h"
#include "support/slots.h"

#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/event_builtins.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <richole.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

// Slots of the tables, counted from the order in which the interface lists its operations.
namespace HostSlot {
// The numbers skip the operations that are not called by slot here. An operation inserted into the
// interface moves all later ones, and these values must then move with it.
enum : int {
    New = 0,
    UseIsFileName = 5,
    Find = 12,
    Replace = 13,
    GetFindText = 14,
    GetTextRangeC = 17,
    Select = 20,
    SetCaret = 21,
    RichEditVersion = 22,
    Editor = 23,
    SetCallback = 25,
    Callback = 26,
    Control = 29,
    HasWindow = 30,
    NotifyChanged = 34,
    QueryCallback = 35,
    FilterText = 38,
    PasteFormat = 41,
};
} // namespace HostSlot
namespace EditorSlot {
enum : int {
    GetTextLength = 5,
    CanUndo = 13,
    Undo = 14,
    CanRedo = 18,
    Redo = 19,
    IsModified = 21,
    CharFormat = 26,
    TabStops = 27,
    Selection = 28,
    SetAlignment = 31,
    GetAlignment = 32,
    SetUnits = 57,
    GetUnits = 58,
    SetIndents = 59,
    GetIndents = 60,
    GetLineCount = 65,
    GetLine = 67,
    GotoLineColumn = 68,
    GetCaretColumn = 69,
    GetCaretLine = 70,
};
} // namespace EditorSlot
namespace FormatSlot {
enum : int { SetItalic = 15, IsItalic = 16, GetEffects = 26 };
}
namespace SelectionSlot {
enum : int { Get = 2, Set = 3 };
}
namespace TabSlot {
enum : int { Add = 0, Delete = 2, Clear = 3, Count = 4, Get = 5, Apply = 6, Read = 7 };
}

// The number of the unit that the measuring operations take: 1 is hundredths of a millimetre, 2
// thousandths of an inch, 3 twips, of which 1440 make an inch.
constexpr int Twips = 3;

TEST(RichTextInterface, EveryTableIsReachedBySlot)
{
    char text[400] = "first line\r\nsecond line";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost* host = &HostOf(1);
    EXPECT_EQ(CallSlot<std::uint32_t>(host, HostSlot::RichEditVersion), 1040u);
    EXPECT_EQ(CallSlot<std::uint8_t>(host, HostSlot::UseIsFileName), 0);
    EXPECT_TRUE(CallSlot<bool>(host, HostSlot::HasWindow));
    EXPECT_EQ(CallSlot<control*>(host, HostSlot::Control), GetControlByEquate(window.get(), 1));
    // With no callback set, a query is answered 1, which means consent.
    EXPECT_EQ(CallSlot<std::int32_t>(host, HostSlot::QueryCallback, 1), 1);
    // Positions count from zero: "line" begins at 6, after "first" and a space.
    EXPECT_EQ(CallSlot<std::int32_t>(host, HostSlot::Find, "line", 0, 0), 6);
    // Size 0 with a null buffer only asks for the length, here the four characters of the "line"
    // just searched for.
    EXPECT_EQ(CallSlot<int>(host, HostSlot::GetFindText, 0, static_cast<char*>(nullptr)), 4);
    char range[8]{};
    EXPECT_EQ(CallSlot<int>(host, HostSlot::GetTextRangeC, 8, range, 0, 5), 5);
    EXPECT_STREQ(range, "first");

    RtfEditor* editor = CallSlot<RtfEditor*>(host, HostSlot::Editor);
    ASSERT_EQ(editor, host->Editor());
    EXPECT_EQ(CallSlot<std::int32_t>(editor, EditorSlot::GetLineCount), 2);
    // Lines count from 1, so 2 is the second line. The caller owns the returned string and
    // releases it with free.
    char* line = CallSlot<char*>(editor, EditorSlot::GetLine, 2);
    EXPECT_STREQ(line, "second line");
    std::free(line);
    CallSlot<void>(editor, EditorSlot::GotoLineColumn, 2, 4);
    EXPECT_EQ(CallSlot<std::int32_t>(editor, EditorSlot::GetCaretLine), 2);
    EXPECT_EQ(CallSlot<std::int32_t>(editor, EditorSlot::GetCaretColumn), 4);
    // 9 is not an alignment that the editor accepts, and the paragraph ends up aligned left
    // instead of keeping a stray value.
    CallSlot<void>(editor, EditorSlot::SetAlignment, std::uint8_t{9});
    EXPECT_EQ(CallSlot<std::uint8_t>(editor, EditorSlot::GetAlignment), PFA_LEFT);
    CallSlot<void>(editor, EditorSlot::SetAlignment, std::uint8_t{PFA_RIGHT});
    EXPECT_EQ(CallSlot<std::uint8_t>(editor, EditorSlot::GetAlignment), PFA_RIGHT);

    // Units: hundredths of a millimetre by default; 0 keeps the mode.
    EXPECT_EQ(CallSlot<std::uint8_t>(editor, EditorSlot::GetUnits), 1);
    CallSlot<void>(editor, EditorSlot::SetUnits, std::uint8_t{0});
    EXPECT_EQ(CallSlot<std::uint8_t>(editor, EditorSlot::GetUnits), 1);
    // RtfNotGiven stands for an indent that the call does not set; only the third one is given, as
    // 1440 twips.
    CallSlot<void>(editor, EditorSlot::SetIndents, RtfNotGiven, RtfNotGiven, 1440, Twips);
    std::int32_t start = 0;
    // A null pointer skips a value the caller does not want. Unit 0 means the editor's own unit,
    // still 1 here, so the 1440 twips come back as 2540.
    CallSlot<void>(editor, EditorSlot::GetIndents, static_cast<std::int32_t*>(nullptr),
                   static_cast<std::int32_t*>(nullptr), &start, 0);
    EXPECT_EQ(start, 2540); // an inch

    RtfSelection* selection = CallSlot<RtfSelection*>(editor, EditorSlot::Selection);
    CallSlot<void>(selection, SelectionSlot::Set, 0, 5);
    std::int32_t low = -1, high = -1;
    CallSlot<void>(selection, SelectionSlot::Get, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 5);
    RtfFormat* format = CallSlot<RtfFormat*>(editor, EditorSlot::CharFormat, false);
    CallSlot<void>(format, FormatSlot::SetItalic, true);
    EXPECT_TRUE(CallSlot<bool>(format, FormatSlot::IsItalic));
    EXPECT_EQ(CallSlot<std::uint32_t>(format, FormatSlot::GetEffects) & CFE_ITALIC,
              static_cast<std::uint32_t>(CFE_ITALIC));
    // No text was edited in this test; the changes of alignment, indent and italics alone make the
    // document modified.
    EXPECT_TRUE(CallSlot<bool>(editor, EditorSlot::IsModified));
}

TEST(RichTextInterface, TabStopsAreKeptInTwipsAndGoToTheParagraph)
{
    char text[100] = "a\tb\tc";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfTabStops* tabs = CallSlot<RtfTabStops*>(HostOf(1).Editor(), EditorSlot::TabStops);
    // Starts from an empty list, so that the counts below depend only on the stops added here.
    CallSlot<void>(tabs, TabSlot::Clear);
    EXPECT_TRUE(CallSlot<bool>(tabs, TabSlot::Add, 720, Twips));
    EXPECT_TRUE(CallSlot<bool>(tabs, TabSlot::Add, 2540, 1)); // an inch in hundredths of a millimetre
    CallSlot<void>(tabs, TabSlot::Apply);
    // Emptying the list after Apply proves that Read fetches the stops from the paragraph and does
    // not merely find the old list.
    CallSlot<void>(tabs, TabSlot::Clear);
    EXPECT_EQ(CallSlot<int>(tabs, TabSlot::Count), 0);
    EXPECT_TRUE(CallSlot<bool>(tabs, TabSlot::Read));
    EXPECT_EQ(CallSlot<int>(tabs, TabSlot::Count), 2);
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 1, Twips), 720);
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 2, Twips), 1440);
    // 720 twips are half an inch, hence 500 thousandths.
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 1, 2), 500); // thousandths of an inch
    // Stops are numbered from 1 to the count; 0 and 3 lie outside the two in the list and yield 0.
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 0, Twips), 0);
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 3, Twips), 0);
    // Deleting the first stop moves the second into its place, so number 1 is now 1440.
    CallSlot<void>(tabs, TabSlot::Delete, 1);
    EXPECT_EQ(CallSlot<std::int32_t>(tabs, TabSlot::Get, 1, Twips), 1440);
    // One stop is left, and 31 more fill the list to its limit of 32. The next one is refused and
    // the count does not change.
    for (int added = 1; added < 32; ++added)
        EXPECT_TRUE(CallSlot<bool>(tabs, TabSlot::Add, 100 * added, Twips));
    EXPECT_FALSE(CallSlot<bool>(tabs, TabSlot::Add, 9999, Twips));
    EXPECT_EQ(CallSlot<int>(tabs, TabSlot::Count), 32);
}

TEST(RichTextInterface, TheCallbackHearsOfChangesAndCanVetoSaving)
{
    char text[1000] = "kept";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost* host = &HostOf(1);
    NotingCallback callback;
    CallSlot<void>(host, HostSlot::SetCallback, static_cast<RtfCallback*>(&callback));
    EXPECT_EQ(CallSlot<RtfCallback*>(host, HostSlot::Callback), &callback);
    // The flags given here must reach the callback unchanged, and in one call only.
    CallSlot<void>(host, HostSlot::NotifyChanged, std::uint32_t{0x40});
    EXPECT_EQ(callback.changes, (std::vector<std::uint32_t>{0x40}));

    // The program's filter may answer blanks, which keep the text.
    DynStr filtered;
    CallSlot<void>(host, HostSlot::FilterText, "Cut", &filtered);
    EXPECT_STREQ(filtered.c_str(), "Cut");
    CallSlot<void>(host, HostSlot::FilterText, "Copy", &filtered);
    EXPECT_STREQ(filtered.c_str(), "Duplicate");

    // A modified document is saved before a new one only with the program's consent.
    CallSlot<void>(host, HostSlot::SetCaret, 4);
    // The edit marks the document as modified; without it the New below would have nothing to ask
    // about.
    host->ReplaceSelection(" edit");
    // Refusing the save does not stop New: the variable keeps "kept", the edit is dropped, and the
    // document is emptied.
    callback.answers[RtfQuery::SaveModified] = 0;
    CallSlot<void>(host, HostSlot::New);
    EXPECT_STREQ(text, "kept");
    EXPECT_EQ(DocumentText(*host), "");
    host->ReplaceSelection("second");
    callback.answers[RtfQuery::SaveModified] = 1;
    // Drops the queries of the first New, so that the front of the list is the first one asked by
    // the second.
    callback.queries.clear();
    CallSlot<void>(host, HostSlot::New);
    // The new document was empty, so the text is saved as RTF.
    EXPECT_EQ(std::string(text, 5), "{\\rtf");
    EXPECT_NE(std::string(text).find("second"), std::string::npos);
    EXPECT_EQ(callback.queries.front(), RtfQuery::SaveModified);
    host->SetCallback(nullptr);
}

// Notes the target that the program's callback runs with, and closes a window as it hears of a change.
class ClosingCallback final : public RtfCallback {
public:
    void MOR_CDECL Changed(std::uint32_t) override
    {
        // The target is noted before the window is closed, since closing it may change the target.
        seen = Wsl$GetTargetWindow();
        if (closing)
            Mor$CLOSEwindow(closing);
    }
    std::int32_t MOR_CDECL Query(int) override { return 1; }
    // The operation returns nothing itself; its answer is the string it pushes, so even an empty
    // answer has to be pushed.
    void MOR_CDECL GetText() override { Mor$PushCString(""); }
    void MOR_CDECL Command(int) override {}
    void MOR_CDECL Filter() override {}
    void MOR_CDECL LinkClicked() override {}

    // Null means that no window is closed. The pointer does not own the window; the test frees it.
    reportscreen* closing = nullptr;
    reportscreen* seen = nullptr;
};

// The callback runs with the control's window as the target, and the target comes back after it, unless the callback
// closed the target's window: a closed window is nobody's target.
TEST(RichTextInterface, TheCallbackGivesTheTargetBackUnlessItClosedItsWindow)
{
    char text[100] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost* host = &HostOf(1);
    const Description described{Window("Other", At(320, 0, 100, 50))};
    reportscreen* const other = described.Declare();
    Mor$OPENwindow(other);
    // Makes another window the target, so that a switch to the control's window and back can be
    // told from no switch at all.
    Mor$SETTARGET(other, 0);
    ClosingCallback callback;
    CallSlot<void>(host, HostSlot::SetCallback, static_cast<RtfCallback*>(&callback));

    CallSlot<void>(host, HostSlot::NotifyChanged, std::uint32_t{0x40});
    EXPECT_EQ(callback.seen, window.get());
    // The callback saw the control's window, yet the caller finds its own target again.
    EXPECT_EQ(Wsl$GetTargetWindow(), other);

    // Now the callback closes the very window that would be restored. Restoring it regardless
    // would leave a closed window as the target.
    callback.closing = other;
    CallSlot<void>(host, HostSlot::NotifyChanged, std::uint32_t{0x40});
    EXPECT_EQ(callback.seen, window.get());
    EXPECT_NE(Wsl$GetTargetWindow(), other);
    host->SetCallback(nullptr);
    // Closing the window did not free it; that is done here, after the host has let go of the
    // callback.
    Mor$freewindow(other);
}

TEST(RichTextInterface, FindSearchesForwardsBackwardsByCaseAndByWord)
{
    char text[100] = "one two one Two twofold";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    struct Row {
        const char* text;
        int flags;
        std::int32_t start;
        std::int32_t found;
    };
    // The words begin at 0, 4, 8, 12 and 16. Going backwards from 0 starts at the end of the text
    // and so finds the "one" at 8, while from 7 it finds the one at 0. Without MatchCase "two"
    // also matches "Two" at 12. "twof" is only part of a word, and an empty search text finds
    // nothing.
    const Row rows[]{
        {"one", 0, 0, 0},
        {"one", 0, 1, 8},
        {"one", RtfFind::Backwards, 0, 8},
        {"one", RtfFind::Backwards, 7, 0},
        {"Two", RtfFind::MatchCase, 0, 12},
        {"two", RtfFind::WholeWord, 8, 12},
        {"twof", RtfFind::WholeWord, 0, -1},
        {"three", 0, 0, -1},
        {"", 0, 0, -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(host.Find(row.text, row.flags, row.start), row.found) << row.text << " " << row.flags;
    // From the selection: one further going forwards.
    host.Select(8, 8);
    // A start of -1 searches from the selection. With the caret at 8 the search begins at 9 and
    // misses the "one" at 8; from 7 it begins at 8 and finds it.
    EXPECT_EQ(host.Find("one", 0, -1), -1);
    host.Select(7, 7);
    EXPECT_EQ(host.Find("one", 0, -1), 8);
    std::int32_t start = 0, end = 0;
    // A successful search selects its match, here the three characters from 8 to 11.
    host.Editor()->Selection()->Get(&start, &end);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 11);
    EXPECT_EQ(host.Find("one", RtfFind::KeepLastText, 0), 0);
    char last[10]{};
    EXPECT_EQ(host.GetFindText(sizeof last, last), 3);
    EXPECT_STREQ(last, "one");
}

TEST(RichTextInterface, ReplaceOnceAllOrNowhereAndNeverInAReadOnlyDocument)
{
    char text[100] = "aXbXc";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    // Without ReplaceAll only the first X changes; the second stays in the text.
    EXPECT_EQ(host.Replace("X", "-", 0, 0), 1);
    EXPECT_EQ(DocumentText(host), "a-bXc");
    // -1 reports that nothing was replaced, both when the text is not found and when the document
    // is read-only.
    EXPECT_EQ(host.Replace("q", "-", RtfFind::ReplaceAll, 0), -1);
    host.Editor()->SetReadOnly(true);
    EXPECT_EQ(host.Replace("X", "+", RtfFind::ReplaceAll, 0), -1);
    EXPECT_EQ(DocumentText(host), "a-bXc");
    char last[10]{};
    host.GetReplaceText(sizeof last, last);
    // The replacement refused for the read-only document leaves no trace: the remembered text is
    // still "-" and not "+".
    EXPECT_STREQ(last, "-");
    host.Editor()->SetReadOnly(false);
    EXPECT_EQ(host.Replace("-", "==", RtfFind::ReplaceAll, 0), 1);
    EXPECT_EQ(DocumentText(host), "a==bXc");
}

TEST(RichTextInterface, UndoAndRedoGoThroughTheEditor)
{
    char text[100] = "base";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    RtfEditor* editor = host.Editor();
    const HWND edit = editor->Window();
    // Loading the variable into the window is not an edit that the user could undo.
    EXPECT_FALSE(CallSlot<bool>(editor, EditorSlot::CanUndo));
    SendMessageA(edit, EM_SETSEL, 4, 4);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("+more"));
    EXPECT_TRUE(CallSlot<bool>(editor, EditorSlot::CanUndo));
    // Undo through the table must act on the edit that was sent directly to the window, since both
    // share the window's own undo buffer.
    CallSlot<void>(editor, EditorSlot::Undo);
    EXPECT_EQ(DocumentText(host), "base");
    EXPECT_TRUE(CallSlot<bool>(editor, EditorSlot::CanRedo));
    CallSlot<void>(editor, EditorSlot::Redo);
    EXPECT_EQ(DocumentText(host), "base+more");
    EXPECT_EQ(CallSlot<std::int32_t>(editor, EditorSlot::GetTextLength), 9);
}

TEST(RichTextInterface, PasteTakesTheRichestFormatThatTheWindowAccepts)
{
    char source[200] = "{\\rtf1 {\\b strong} words}";
    char target[200] = "";
    const Opened window{
        Dialog(RichText(Feq(1), At(4, 4, 300, 60), Use(source)), RichText(Feq(2), At(4, 80, 300, 60), Use(target)))};
    RtfHost& from = HostOf(1);
    RtfHost& to = HostOf(2);
    // From 0 to -1 selects the whole document, whatever its length.
    from.Select(0, -1);
    from.Editor()->Copy();
    const UINT objects = RegisterClipboardFormatA("RichEdit Text and Objects");
    const UINT withoutObjects = RegisterClipboardFormatA("Rich Text Format Without Objects");
    const UINT rtf = RegisterClipboardFormatA("Rich Text Format");

    // The window is asked for each format in turn; the first it takes wins.
    std::vector<UINT> accepted;
    std::vector<UINT> asked;
    // Takes over the EM_CANPASTE answers for the target window, so that the choice depends on the
    // row and not on what the clipboard holds. The lambda reads both lists by reference, so each
    // change to them applies to the next question.
    const AnsweredMessages canPaste{to.Editor()->Window(),
                                    [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
                                        if (message != EM_CANPASTE)
                                            return std::nullopt;
                                        asked.push_back(static_cast<UINT>(wParam));
                                        return std::find(accepted.begin(), accepted.end(), wParam) != accepted.end();
                                    }};
    struct Row {
        std::vector<UINT> accepted;
        UINT chosen;
    };
    // The richer format wins whatever its place in the list: {CF_TEXT, rtf} gives rtf. With
    // nothing accepted the result is 0.
    const Row rows[]{
        {{}, 0},
        {{CF_TEXT}, CF_TEXT},
        {{CF_TEXT, CF_BITMAP}, CF_BITMAP},
        {{CF_TEXT, rtf}, rtf},
        {{rtf, withoutObjects}, withoutObjects},
        {{rtf, objects, CF_TEXT}, objects},
    };
    for (const Row& row : rows) {
        accepted = row.accepted;
        EXPECT_EQ(CallSlot<UINT>(&to, HostSlot::PasteFormat), row.chosen);
    }
    // The rows have filled the list of questions, so it is emptied first. With nothing accepted
    // the search runs through all five formats and shows their full order of preference.
    asked.clear();
    accepted.clear();
    to.PasteFormat();
    EXPECT_EQ(asked, (std::vector<UINT>{objects, withoutObjects, rtf, CF_BITMAP, CF_TEXT}));

    // Format 0 asks EM_CANPASTE whether anything on the clipboard can be pasted, so it has to be
    // accepted as well for the general question to be answered yes.
    accepted = {rtf, CF_TEXT, 0};
    to.Editor()->Paste();
    EXPECT_EQ(DocumentText(to).substr(0, 12), "strong words");
    EXPECT_EQ(EffectsAt(to, 0, 6) & CFE_BOLD, static_cast<std::uint32_t>(CFE_BOLD));
    // The word after the bold one arrives without bold, so the formatting was pasted by range and
    // not spread over the text.
    EXPECT_EQ(EffectsAt(to, 7, 12) & CFE_BOLD, 0u);
    EXPECT_TRUE(to.Control()->enableSTD(StdAction::Paste));
    // The window's answers stay favourable, so the refusal that follows comes from the read-only
    // state alone.
    to.Editor()->SetReadOnly(true);
    EXPECT_FALSE(to.Control()->enableSTD(StdAction::Paste));
}

TEST(RichTextInterface, AClickedLinkReachesTheCallbackWithItsText)
{
    char text[200] = "go to http://example.com/page now";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 380, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    // The address in the text is plain characters; it becomes a link only because detection is
    // already on.
    EXPECT_TRUE(host.Editor()->GetAutoURLDetect());
    NotingCallback callback;
    host.SetCallback(&callback);
    const HWND edit = host.Editor()->Window();
    POINTL at{};
    // The rich edit form of this message fills the point passed in wParam and takes the character
    // index in lParam. "go to " takes up 0 to 5, so character 10 lies inside the address.
    SendMessageA(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 10);
    // Clicks a little inside the character and not on its corner, then waits, because the notice
    // of the click arrives through the message loop.
    Play({[&] { user::Click(user::PointIn(edit, at.x + 2, at.y + 4)); },
          Until([&] { return !callback.links.empty(); })});
    // The link's text ends at the spaces around it, and a single click is reported once.
    EXPECT_EQ(callback.links, (std::vector<std::string>{"http://example.com/page"}));
    host.SetCallback(nullptr);
}

} // namespace
