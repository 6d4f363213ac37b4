/*
 * Drives TEXT and SINGLELINE fields in real windows and compares three views of them: the bound
 * variable, the field's properties and the state of the underlying edit window. Typed text goes
 * into the edit first; leaving the field then stores it and posts one Accepted. Properties count
 * characters and lines from one, while the edit messages count from zero, so many expectations
 * differ by one. Changing the alignment or the scroll bars rebuilds the edit window, so its handle
 * has to be fetched again with HwndOf after such a change. The later tests cover painting,
 * scrolling by wheel, pan and position, and required fields.
 */
#include "support/canvas.h"
#include "support/description/object_properties.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/window/clipboard.h"
#include "support/window/message_listener.h"
#include "support/window/properties.h"
#include "controls/entry/entry_windows.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/input.h>
#include <morvane/keyboard.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace {

using namespace decl;
using namespace entry_tests;

// The result is dereferenced at once, so the equate must belong to a control of this window.
control& ControlOf(const Opened& window, int equate)
{
    return *GetControlByEquate(window.get(), equate);
}

// Passes pointers for the two ends, which gives full 32-bit positions; the packed return value of
// EM_GETSEL holds only 16 bits for each.
std::pair<DWORD, DWORD> SelectionOf(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// Makes a blank-padded value without a terminating zero: Blanked<20>("abc") is abc followed by 17
// blanks. The text must not be longer than N, since its length is copied unchecked.
template <std::size_t N>
std::array<char, N> Blanked(const char* text)
{
    std::array<char, N> value;
    value.fill(' ');
    std::memcpy(value.data(), text, std::strlen(text));
    return value;
}

TEST(Text, ShowsTheVariableWithoutTrailingBlanksAndTakesNoMoreThanItHolds)
{
    auto name = Blanked<20>("abc");
    char code[20] = "xyz";
    auto sixteen = Blanked<30>("abcdefghijklmnop");
    auto seventeen = Blanked<30>("abcdefghijklmnopq");
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 40), Use(name)), Text(Feq(2), At(4, 50, 200, 40), Use(code)),
                               SingleLine(Feq(3), At(4, 100, 200, 20), Use(sixteen)),
                               SingleLine(Feq(4), At(4, 130, 200, 20), Use(seventeen)))};
    EXPECT_EQ(WindowText(HwndOf(window, 1)), "abc");
    // A blank-padded array of 20 can be filled completely, so 20 characters may be typed. The
    // plain char array below keeps one place for its terminating zero and takes 19.
    EXPECT_EQ(SendMessageA(HwndOf(window, 1), EM_GETLIMITTEXT, 0, 0), 20);
    EXPECT_EQ(WindowText(HwndOf(window, 2)), "xyz");
    EXPECT_EQ(SendMessageA(HwndOf(window, 2), EM_GETLIMITTEXT, 0, 0), 19);
    EXPECT_EQ(WindowText(HwndOf(window, 3)), "abcdefghijklmnop");
    EXPECT_EQ(WindowText(HwndOf(window, 4)), "abcdefghijklmnopq");
    EXPECT_EQ(ControlOf(window, 3).TypeKeyword(), std::string("SINGLELINE"));
    EXPECT_EQ(ControlOf(window, 1).TypeKeyword(), std::string("TEXT"));
}

TEST(Text, OneEditPostsOneAcceptedAndStoresTheText)
{
    auto note = Blanked<10>("");
    int other = 0;
    const Opened window{
        Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(note)), Entry("@N5", Feq(2), At(4, 80, 80, 20), Use(other)))};
    // The variable holds ten characters, so the field takes no more than "hello worl" of the typed
    // text. Tab then leaves the field, which stores the text and posts the event.
    const Events seen = Play({[] { user::Type("hello world, too long"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(std::string(note.data(), note.size()), "hello worl");
    // Leaving again without an edit posts nothing.
    const Events again = Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(again, {Event::Accepted}), (Events{}));
}

TEST(Text, WrapsLongLinesAndCountsThem)
{
    char note[200] = "";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 80, 100), Use(note)))};
    EXPECT_EQ(GetNumber(1, Prop::LineCount), 1);
    Play({[] { user::Type("one two three four five six seven eight nine ten"); }});
    EXPECT_GT(GetNumber(1, Prop::LineCount), 3);
    EXPECT_EQ(Get(1, Prop::Single), "");
    EXPECT_EQ(Get(1, Prop::Line, 1).substr(0, 4), "one ");
    // Writes to the variable behind the field's back. The field picks the new value up while Play
    // runs, so the test waits for the line count before it reads the lines, which come without
    // their line breaks.
    std::strcpy(note, "first\r\nsecond\r\nlast");
    Play({Until([&] { return GetNumber(1, Prop::LineCount) == 3; })});
    EXPECT_EQ(Get(1, Prop::Line, 2), "second");
    EXPECT_EQ(Get(1, Prop::Line, 3), "last");
}

TEST(Text, SelectionPropertiesCountFromOne)
{
    char note[40] = "abcdefghij";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(note)))};
    const HWND edit = HwndOf(window, 1);
    // Character 3 is offset 2 in the edit, and setting the start alone leaves a caret there. With
    // nothing selected, SelEnd reads 0.
    Set(1, Prop::SelStart, 3);
    EXPECT_EQ(SelectionOf(edit), (std::pair<DWORD, DWORD>{2, 2}));
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 0);
    EXPECT_EQ(GetNumber(1, Prop::SelStart), 3);
    // The edit's end offset lies just after the last selected character, so it equals the
    // one-based number of that character: 3 to 5 becomes offsets 2 to 5.
    Set(1, Prop::SelEnd, 5);
    EXPECT_EQ(SelectionOf(edit), (std::pair<DWORD, DWORD>{2, 5}));
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 5);
    Mor$SELECT(1, 4, 6);
    EXPECT_EQ(SelectionOf(edit), (std::pair<DWORD, DWORD>{3, 6}));
}

TEST(Text, FocusSelectsAllOfASingleLineOnlyAndDialogsNeverSelect)
{
    char a[20] = "first", b[20] = "second";
    const Opened window{
        Dialog(SingleLine(Feq(1), At(4, 4, 200, 20), Use(a)), Text(Feq(2), At(4, 40, 200, 60), Use(b)))};
    Play({[&] { SetFocus(HwndOf(window, 2)); }, [&] { SetFocus(HwndOf(window, 1)); }});
    // Taking the focus selects all five characters of "first". The multi-line field below gets
    // only a caret, so its two ends are equal.
    EXPECT_EQ(SelectionOf(HwndOf(window, 1)), (std::pair<DWORD, DWORD>{0, 5}));
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    const auto [start, end] = SelectionOf(HwndOf(window, 2));
    EXPECT_EQ(start, end);
    // The dialog manager selects the whole text of a control that reports DLGC_HASSETSEL when it
    // moves the focus there. Without the flag the selection is left to the field itself.
    for (const int equate : {1, 2})
        EXPECT_EQ(SendMessageA(HwndOf(window, equate), WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL, 0);
}

TEST(Text, ReadOnlyRefusesPasteButCopies)
{
    char a[20] = "text";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(a), ReadOnly))};
    control& text = ControlOf(window, 1);
    // With text on the clipboard and two characters selected, ReadOnly alone accounts for the
    // refusals of Paste and Cut. Copy changes nothing and stays allowed.
    PutOnClipboard("paste");
    SendMessageA(text.hwnd, EM_SETSEL, 0, 2);
    EXPECT_FALSE(text.enableSTD(StdAction::Paste));
    EXPECT_FALSE(text.enableSTD(StdAction::Cut));
    EXPECT_TRUE(text.enableSTD(StdAction::Copy));
    EXPECT_EQ(Get(1, Prop::ReadOnly), "1");
    Set(1, Prop::ReadOnly, 0);
    EXPECT_TRUE(text.enableSTD(StdAction::Paste));
}

// The Undo button follows the TEXT that had the focus last, also while the focus is in no window of the library.
TEST(Text, EmptyingTheUndoBufferDimsUndoWhileTheTextIsTheTargetOfStandardActions)
{
    auto note = Blanked<20>("");
    int other = 0;
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 40), Use(note)),
                               Entry("@N5", Feq(2), At(4, 50, 80, 20), Use(other)),
                               Button("Undo", Feq(3), At(4, 80, 60, 20), Std(StdAction::Undo)))};
    const HWND text = HwndOf(window, 1);
    const HWND undo = HwndOf(window, 3);
    // Leaving the field and coming back keeps its undo buffer, so the button is enabled before the
    // buffer is emptied.
    Play({[&] { SetFocus(text); }, [] { user::Type("abc"); }, [&] { SetFocus(HwndOf(window, 2)); },
          [&] { SetFocus(text); }});
    ASSERT_TRUE(IsWindowEnabled(undo));
    // Takes the keyboard focus away from every window. The button must still dim, and at once, as
    // no Play runs between the message and the check.
    SetFocus(nullptr);
    SendMessageA(text, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(undo));
}

// An entry with Paste for its standard action that can no longer paste dims itself and so hands the focus on while
// the fields are being dimmed. The entry that takes the focus is the one a Paste goes to, and the Paste button
// follows what that entry can do.
TEST(Text, TheControlThatTakesTheFocusAsAFieldIsDimmedIsTheTargetOfStandardActions)
{
    auto first = Blanked<20>("first");
    auto second = Blanked<20>("second");
    const Opened window{Dialog(Entry("@S20", Feq(1), At(4, 4, 120, 20), Use(first)),
                               Entry("@S20", Feq(2), At(4, 30, 120, 20), Use(second)),
                               Button("Paste", Feq(3), At(4, 60, 60, 20), Std(StdAction::Paste)))};
    PutOnClipboard("pasted");
    const HWND firstEntry = HwndOf(window, 1);
    const HWND secondEntry = HwndOf(window, 2);
    const HWND pasteButton = HwndOf(window, 3);
    Play({[&] { SetFocus(firstEntry); }});
    // Focus and button are asserted right after this, so that a later change in either can come
    // only from ReadOnly.
    Set(1, Prop::Std, StdAction::Paste);
    ASSERT_EQ(GetFocus(), firstEntry);
    ASSERT_TRUE(IsWindowEnabled(pasteButton));

    // A read-only entry cannot paste, so its standard action dims it while it has the focus, and
    // the focus moves to the second entry within this call.
    Set(1, Prop::ReadOnly, 1);
    ASSERT_EQ(GetFocus(), secondEntry) << "the dimmed entry kept the focus";
    EXPECT_TRUE(IsWindowEnabled(pasteButton)) << "the button follows the entry that had the focus before";

    // Selects all of "second", so that the paste replaces it and the text is exactly "pasted". The
    // listener has to exist before the action to count its one WM_PASTE.
    SendMessageA(secondEntry, EM_SETSEL, 0, -1);
    const Listener heard{secondEntry, WM_PASTE};
    EXPECT_TRUE(static_cast<screen*>(window.get())->DoStdAction(StdAction::Paste));
    EXPECT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(WindowText(secondEntry), "pasted");
}

TEST(Text, AlignmentRebuildsTheWindowAndKeepsTheText)
{
    char a[20] = "kept";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(a)))};
    Set(1, Prop::Right, 1);
    // The handle is fetched after the property is set, because the rebuilt window has a new one.
    // Text and length limit have to be carried over: 19 characters for an array of 20.
    const HWND edit = HwndOf(window, 1);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_RIGHT);
    EXPECT_EQ(WindowText(edit), "kept");
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 19);
    // Clearing the right alignment leaves the field right-aligned, with the style cleared.
    Set(1, Prop::Right, 0);
    EXPECT_FALSE(GetWindowLongA(HwndOf(window, 1), GWL_STYLE) & ES_RIGHT);
    EXPECT_EQ(ControlOf(window, 1).flags & Attr::Justification, Attr::Right);
}

TEST(Text, ScrollBarPropertiesRebuildTheWindowAndFollowTheAttribute)
{
    char a[100] = "some text";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(a)))};
    EXPECT_EQ(Get(1, Prop::VScroll), "");
    // Places the caret before the rebuild, so the check for offset 2 in the new window shows that
    // the selection is carried over too.
    Set(1, Prop::SelStart, 3);
    Set(1, Prop::VScroll, 1);
    const HWND edit = HwndOf(window, 1);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(Get(1, Prop::VScroll), "1");
    EXPECT_EQ(WindowText(edit), "some text");
    EXPECT_EQ(SelectionOf(edit), (std::pair<DWORD, DWORD>{2, 2}));
    // The wheel finds an axis only while the field has a scroll bar; once the bar is removed, the
    // same call gives null.
    EXPECT_NE(ControlOf(window, 1).Scrollable()->FindAxis(nullptr, ScrollInput::Wheel, false), nullptr);
    Set(1, Prop::VScroll, 0);
    EXPECT_FALSE(GetWindowLongA(HwndOf(window, 1), GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(ControlOf(window, 1).Scrollable()->FindAxis(nullptr, ScrollInput::Wheel, false), nullptr);
}

TEST(Text, TouchedUpperCaseAndLineHeight)
{
    char a[40] = "";
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(a)), Entry("@s5", Feq(2), At(4, 80, 60, 20)))};
    EXPECT_EQ(Get(1, Prop::Touched), "");
    Set(1, Prop::Touched, 1);
    EXPECT_EQ(Get(1, Prop::Touched), "1");
    // Upper case is done by the edit's own ES_UPPERCASE style, so "mixed" is converted as it is
    // typed and reaches the variable as "MIXED".
    Set(1, Prop::Upr, 1);
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, 1), GWL_STYLE) & ES_UPPERCASE);
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Type("mixed"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(std::string(a), "MIXED");
    // Pixels, as the window counts, so the font's own height.
    EXPECT_GE(GetNumber(1, Prop::LineHeight), ControlOf(window, 1).charHeight);
}

TEST(SingleLine, TransparentFieldWithoutVariablePostsOneAcceptedPerEdit)
{
    const Opened window{Dialog(SingleLine(Feq(1), At(4, 4, 200, 20), Trn), SingleLine(Feq(2), At(4, 40, 200, 20)))};
    // An edit counts even though the field has no variable to store it in: leaving still posts one
    // Accepted.
    const Events seen = Play({[] { user::Type("abc"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(seen, {Event::Accepted}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(Get(1, Prop::Single), "1");
}

// What the field paints into a DC, as letters of its pixels; see Canvas.
std::string PaintedLetters(HWND field, RECT& client)
{
    // The client rectangle goes back to the caller, who needs its width to find a pixel in the
    // returned letters.
    GetClientRect(field, &client);
    const Canvas canvas{client.right, client.bottom};
    SendMessageA(field, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    return canvas.Letters();
}

TEST(SingleLine, ATransparentFieldShowsWhatLiesBeneathBehindItsText)
{
    char plain[20] = "Wide", clear[20] = "Wide";
    const std::string stripes = RunOwnFile("stripes.bmp");
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the wallpaper names it.
    std::ofstream{stripes, std::ios::binary} << BmpFile("BB/BB", 24);
    const Opened window{Window("T", Pixels, At(20, 20, 320, 120), SingleLine(Feq(1), At(4, 4, 200, 24), Use(plain)),
                               SingleLine(Feq(2), At(4, 40, 200, 24), Use(clear), Trn))};
    Write(ScreenOf(window), Prop::WallPaper, stripes.c_str());
    Play({});
    DeleteFileA(stripes.c_str());
    RECT client{};
    const std::string opaque = PaintedLetters(HwndOf(window, 1), client);
    // Each row of letters is followed by one more character, so a row takes client.right + 1
    // places. In a client area 100 wide, pixel 3 of row 2 is at 2 * 101 + 3 = 205.
    const auto at = [&](const std::string& letters, int x, int y) { return letters[y * (client.right + 1) + x]; };
    // The point lies three pixels from the right edge, well past the short text, so it shows the
    // background alone: the field's own here, and the wallpaper for the transparent field.
    EXPECT_EQ(at(opaque, client.right - 3, client.bottom / 2), 'W');
    const std::string see = PaintedLetters(HwndOf(window, 2), client);
    EXPECT_EQ(at(see, client.right - 3, client.bottom / 2), 'B');
    // The text itself is drawn: somewhere in its first characters a pixel is neither the background nor untouched.
    bool inked = false;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < 30; ++x)
            inked |= at(see, x, y) != 'B' && at(see, x, y) != '.';
    EXPECT_TRUE(inked);
}

// Scrolls as the framework does for the wheel.
int FirstVisibleLine(HWND edit)
{
    // The result is the zero-based number of the top line, so 0 means that the text is scrolled to
    // its start.
    return SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
}

TEST(Text, TheWheelScrollsByLinesAndPages)
{
    std::string lines;
    for (int line = 1; line <= 50; ++line)
        lines += "line " + std::to_string(line) + "\r\n";
    static char note[1000];
    std::strcpy(note, lines.c_str());
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 120), Use(note), VScroll),
                               Text(Feq(2), At(4, 140, 200, 60), Use(note), HScroll),
                               Text(Feq(3), At(210, 4, 90, 60)))};
    control& text = ControlOf(window, 1);
    const HWND edit = text.hwnd;
    SendMessageA(edit, EM_LINESCROLL, 0, 20);
    ASSERT_EQ(FirstVisibleLine(edit), 20);

    ScrollInterface* scrolling = text.Scrollable();
    ASSERT_NE(scrolling, nullptr);
    ScrollAxis* axis = scrolling->FindAxis(nullptr, ScrollInput::Wheel, false);
    ASSERT_NE(axis, nullptr);
    EXPECT_FALSE(axis->IsHorizontal());
    // One notch is one line, and a positive delta goes towards the start: 20 becomes 19, and two
    // notches the other way give 21.
    scrolling->Scroll(axis, WHEEL_DELTA, ScrollMode::Line);
    EXPECT_EQ(FirstVisibleLine(edit), 19);
    scrolling->Scroll(axis, -2 * WHEEL_DELTA, ScrollMode::Line);
    EXPECT_EQ(FirstVisibleLine(edit), 21);
    TEXTMETRICA metrics{};
    const HDC dc = GetDC(edit);
    // The line height has to come from the edit's own font, and a DC from GetDC does not have it
    // selected.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
    GetTextMetricsA(dc, &metrics);
    ReleaseDC(edit, dc);
    RECT client{};
    GetClientRect(edit, &client);
    // Counts whole lines only. A page scroll moves by one line less, so that one line stays in
    // view: with seven lines to a page, 21 goes to 15.
    const int page = client.bottom / metrics.tmHeight;
    scrolling->Scroll(axis, WHEEL_DELTA, ScrollMode::Page);
    EXPECT_EQ(FirstVisibleLine(edit), 21 - (page - 1));
    // A pan counts pixels from where it began: dragging the text up shows later lines.
    const int panned = FirstVisibleLine(edit);
    axis->BeginPan();
    // Each distance is the whole way since BeginPan, while the result is the number of lines moved
    // by this call. After three heights up, one height up means two lines back, hence -2.
    EXPECT_EQ(axis->ScrollBy(-3 * metrics.tmHeight, ScrollMode::Pan), 3);
    EXPECT_EQ(FirstVisibleLine(edit), panned + 3);
    EXPECT_EQ(axis->ScrollBy(-metrics.tmHeight, ScrollMode::Pan), -2);
    EXPECT_EQ(FirstVisibleLine(edit), panned + 1);
    axis->EndPan();
    // Moving to a point beyond the end stops where the last page shows.
    text.Moveable()->ScrollToPoint(0, 1000 * metrics.tmHeight);
    EXPECT_EQ(FirstVisibleLine(edit), SendMessageA(edit, EM_GETLINECOUNT, 0, 0) - page);

    // The real wheel comes the same way.
    SendMessageA(edit, EM_LINESCROLL, 0, -100);
    SendMessageA(edit, EM_LINESCROLL, 0, 10);
    Play({[&] { SetFocus(edit); }, [&] { user::Wheel(user::CentreOf(edit), -2); },
          Until([&] { return FirstVisibleLine(edit) == 12; })});
    EXPECT_EQ(FirstVisibleLine(edit), 12);

    // With only a horizontal bar the vertical wheel scrolls sideways; without bars there is nothing to scroll.
    ScrollAxis* sideways = ControlOf(window, 2).Scrollable()->FindAxis(nullptr, ScrollInput::Wheel, false);
    ASSERT_NE(sideways, nullptr);
    EXPECT_TRUE(sideways->IsHorizontal());
    EXPECT_EQ(ControlOf(window, 3).Scrollable()->FindAxis(nullptr, ScrollInput::Wheel, false), nullptr);
    // A disabled field offers no scrolling at all: Scrollable itself gives null, where a field
    // without bars gives an interface that has no axis.
    Set(1, Prop::Disable, 1);
    EXPECT_EQ(text.Scrollable(), nullptr);
}

TEST(Text, APanMovesTheTextWithTheFingerAndStopsAtTheFirstLine)
{
    static char note[1000];
    note[0] = 0;
    for (int line = 1; line <= 40; ++line)
        std::strcat(note, "row\r\n");
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 100), Use(note), VScroll))};
    control& text = ControlOf(window, 1);
    SendMessageA(text.hwnd, EM_LINESCROLL, 0, 10);
    const int height = text.charHeight;
    InputPoint start, now;
    start.screenPoint = {100, 100};
    now.screenPoint = {100, 100 + 3 * height};
    InputData pan;
    // The input data points to the two points and does not copy them, so changing now is enough
    // for the next call to Pan.
    pan.point = &start;
    pan.flags = InputFlag::Begin;
    text.Pan(pan);
    pan.point = &now;
    // The third point carries the place where the pan began. The finger is three line heights
    // below it, so the text follows downwards and the top line goes from 10 to 7.
    pan.thirdPoint = &start;
    pan.flags = InputFlag::Vertical;
    text.Pan(pan);
    EXPECT_EQ(FirstVisibleLine(text.hwnd), 7);
    now.screenPoint.y = 100 + 30 * height;
    text.Pan(pan);
    EXPECT_EQ(FirstVisibleLine(text.hwnd), 0);
}

// VSCROLLPOS counts from 0 at the top to 255 where the last page shows, and a position beyond either end stops there.
TEST(Text, ScrollPositionsRunFromTheTopToTheLastPage)
{
    std::string lines;
    for (int line = 1; line <= 50; ++line)
        lines += "line " + std::to_string(line) + "\r\n";
    static char note[1000];
    std::strcpy(note, lines.c_str());
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 120), Use(note), VScroll))};
    const HWND edit = HwndOf(window, 1);
    const int lineCount = static_cast<int>(SendMessageA(edit, EM_GETLINECOUNT, 0, 0));
    // 300 is beyond the end of the scale and counts as 255, the last page.
    Set(1, Prop::VScrollPos, 300);
    const int lastTop = FirstVisibleLine(edit);
    EXPECT_GT(lastTop, 30);
    EXPECT_LT(lastTop, lineCount);
    EXPECT_EQ(Get(1, Prop::VScrollPos), "255");
    // Asks the edit itself for five more lines. It does not move, so the place reached through the
    // property is the edit's own limit.
    SendMessageA(edit, EM_LINESCROLL, 0, 5);
    EXPECT_EQ(FirstVisibleLine(edit), lastTop);
    Set(1, Prop::VScrollPos, -5);
    EXPECT_EQ(FirstVisibleLine(edit), 0);
    EXPECT_EQ(Get(1, Prop::VScrollPos), "0");
}

// An empty required TEXT is incomplete while it is enabled and shown.
TEST(Text, AnEmptyRequiredFieldIsIncompleteOnlyWhileActive)
{
    static char note[40];
    // The variable holds only blanks, without a terminating zero, and that counts as empty.
    std::memset(note, ' ', sizeof note);
    const Opened window{Dialog(Text(Feq(1), At(4, 4, 200, 60), Use(note)), Text(Feq(2), At(4, 80, 200, 60)))};
    EXPECT_EQ(Mor$INCOMPLETE(), 0);
    Set(1, Prop::Req, 1);
    EXPECT_EQ(Get(1, Prop::Req), "1");
    EXPECT_EQ(Mor$INCOMPLETE(), 1);
    // Disabling and hiding are tried one at a time, each from an enabled and shown field, so
    // either one alone is seen to make the field complete.
    Set(1, Prop::Disable, 1);
    EXPECT_EQ(Mor$INCOMPLETE(), 0);
    Set(1, Prop::Disable, 0);
    Set(1, Prop::Hide, 1);
    EXPECT_EQ(Mor$INCOMPLETE(), 0);
    Set(1, Prop::Hide, 0);
    // The typed character is enough while the field still has the focus; the field need not be
    // left first.
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Type("x"); }});
    EXPECT_EQ(Mor$INCOMPLETE(), 0);
}

} // namespace
