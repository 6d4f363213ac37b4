#include "support/window/client_pixels.h"
#include "support/window/properties.h"
#include "controls/entry/entry_windows.h"
#include "support/held_handles.h"
#include "support/test_thread.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/keyboard.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace entry_tests;

Node Field(const char* picture, int equate, const auto&... parts)
{
    return Entry(picture, Feq(equate), At(10, equate * 30, 120, 22), parts...);
}

TEST(Entry, TypedNumberIsStoredWithOneAccepted)
{
    int number = 0;
    const Opened window{Dialog(Field("@N5", 1, Use(number)), Field("@N5", 2))};
    const Events seen = Play({[] { user::Type("123"); }, [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::Rejected}), (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(number, 123);
}

TEST(Entry, TextThatThePictureCannotReadIsRejectedAndLeavesTheVariable)
{
    int number = 7;
    const Opened window{Dialog(Field("@N5", 1, Use(number)), Field("@N5", 2))};
    std::vector<int> codes;
    const Events seen = Play({[] { user::Type("12x4"); }, [] { user::Press(VK_TAB); }}, NotingRejects(codes));
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::Rejected}), (Events{{Event::Rejected, 1}}));
    EXPECT_EQ(codes, (std::vector{4}));
    EXPECT_EQ(number, 7);
}

TEST(Entry, DatesAreReadAndShownThroughTheirPicture)
{
    int date = 0;
    const Opened window{Dialog(Field("@D2", 1, Use(date)), Field("@N5", 2))};
    Play({[] { user::Type("01-05-2024"); }, [] { user::Press(VK_TAB); }});
    // Days since 28 December 1800, as an independent calendar counts them.
    EXPECT_EQ(date, 81457);
    EXPECT_EQ(WindowText(HwndOf(window, 1)), "1/05/2024");
    std::vector<int> codes;
    const Events seen =
        Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Type("2/30/2024"); }, [] { user::Press(VK_TAB); }},
             NotingRejects(codes));
    EXPECT_EQ(Only(seen, {Event::Rejected}), (Events{{Event::Rejected, 1}}));
    EXPECT_EQ(codes, (std::vector{4}));
    EXPECT_EQ(date, 81457);
}

TEST(Entry, LeavingUnchangedPostsNothingAndARejectedTextGivesWayToTheValue)
{
    int number = 5;
    const Opened window{Dialog(Field("@N5", 1, Use(number)), Field("@N5", 2))};
    const auto tabOutAndBack = [&] { user::Press(VK_TAB); };
    EXPECT_EQ(Only(Play({tabOutAndBack}), {Event::Accepted, Event::Rejected}), (Events{}));
    std::vector<int> codes;
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [] { user::Type("1x"); }, [] { user::Press(VK_TAB); }},
         NotingRejects(codes));
    EXPECT_EQ(codes, (std::vector{4}));
    // Once the window looks at its variables again, the rejected field shows the variable's value once more.
    Play({[&] { SetFocus(HwndOf(window, 1)); }});
    EXPECT_EQ(WindowText(HwndOf(window, 1)), "5");
    EXPECT_EQ(number, 5);
}

TEST(Entry, FocusSelectsAllAndSelEndReadsZeroWithoutSelection)
{
    char name[20] = "abcdef";
    const Opened window{Dialog(Field("@s10", 1, Use(name)), Field("@s10", 2))};
    Play({[&] { SetFocus(HwndOf(window, 2)); }, [&] { SetFocus(HwndOf(window, 1)); }});
    EXPECT_EQ(GetNumber(1, Prop::SelStart), 1);
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 6);
    Play({[] { user::Press(VK_END); }});
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 0);
    Play({[] { user::Press(VK_LEFT); }, [] { user::Press(VK_LEFT); }, [] { user::Press(Key::Shift | VK_RIGHT); }});
    EXPECT_EQ(GetNumber(1, Prop::SelStart), 5);
    EXPECT_EQ(GetNumber(1, Prop::SelEnd), 5);
}

TEST(Entry, PasswordRecreatesTheWindowAndKeepsTextAndFocus)
{
    char secret[20] = "hush";
    const Opened window{Dialog(Field("@s10", 1, Use(secret)), Field("@s10", 2))};
    Play({[&] { SetFocus(HwndOf(window, 1)); }});
    Set(1, Prop::Password, 1);
    const HWND edit = HwndOf(window, 1);
    EXPECT_TRUE(GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(WindowText(edit), "hush");
    EXPECT_EQ(GetFocus(), edit);
}

TEST(Entry, AnEditWhileNotFocusedIsStoredAtOnce)
{
    char name[20] = "";
    const Opened window{Dialog(Field("@s10", 1, Use(name)), Field("@s10", 2))};
    Play({[&] { SetFocus(HwndOf(window, 2)); }});
    SendMessageA(HwndOf(window, 1), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("toolbar"));
    EXPECT_EQ(std::string(name), "toolbar");
}

TEST(Entry, CapitalsAfterBlanksAndHyphensButNotWithShiftOrAfterApostrophes)
{
    char name[30] = "";
    const Opened window{Dialog(Field("@s20", 1, Use(name), Cap), Field("@s10", 2))};
    Play({[] { user::Type("an o'hara-"); }, [] { user::Press(Key::Shift | 'B'); }, [] { user::Type(" x"); },
          [] { user::Press(VK_TAB); }});
    EXPECT_EQ(std::string(name), "An O'hara-B X");
}

TEST(Entry, ARepeatedCharacterIsTypedAsOftenInMaskedEditing)
{
    char digits[20] = "";
    Node field = Field("@p######p", 1, Use(digits));
    field.extraOptions |= EditExtra::Mask;
    const Opened window{Dialog(field, Field("@s10", 2))};
    Play({[&] { SetFocus(HwndOf(window, 1)); }, [&] { SendMessageA(HwndOf(window, 1), WM_CHAR, '7', 3); },
          [] { user::Press(VK_TAB); }});
    EXPECT_EQ(std::string(digits), "777000");
}

// Each key goes through the messages that the keyboard sends. '<' stands for Backspace.
void SendKey(HWND edit, char key)
{
    const bool back = key == '<';
    const WPARAM virtualKey = back ? VK_BACK : static_cast<BYTE>(VkKeyScanA(key));
    SendMessageA(edit, WM_KEYDOWN, virtualKey, 1);
    SendMessageA(edit, WM_CHAR, back ? '\b' : key, 1);
    SendMessageA(edit, WM_KEYUP, virtualKey, 0xC0000001);
}

POINT CaretPosition()
{
    POINT caret{};
    GetCaretPos(&caret);
    return caret;
}

struct CaretRow {
    const char* picture;
    Node (*field)(const char* picture, const Variable& text);
    const char* text;
    int caret; // where typing starts
    const char* keys;
};

Node Wide(const char* picture, const Variable& text)
{
    return Entry(picture, Feq(1), At(10, 30, 200, 22), Use(text));
}

Node Narrow(const char* picture, const Variable& text)
{
    return Entry(picture, Feq(1), At(10, 30, 60, 22), Use(text));
}

Node Centred(const char* picture, const Variable& text)
{
    return Entry(picture, Feq(1), At(10, 30, 200, 22), Use(text), Center);
}

Node Masked(const char* picture, const Variable& text)
{
    Node field = Wide(picture, text);
    field.extraOptions |= EditExtra::Mask;
    return field;
}

// The text is laid out when it is painted, but the caret goes to its place at once, not first to where the key left it
// in the text as it was before.
TEST(Entry, AfterEachKeyTheCaretStandsAtOnceWhereThePaintPutsIt)
{
    const CaretRow rows[] = {
        {"@s40", Wide, "A text of some length", 6, "xyz<<"},
        {"@s40", Centred, "in the middle", 6, "ab<"},
        {"@s60", Narrow, "far more text than the field can show", 37, "abc<<<"},
        {"@s60", Narrow, "far more text than the field can show", 0, "ab<"},
        {"@p###-###p", Masked, "", 0, "1234<"},
    };
    for (const CaretRow& row : rows) {
        SCOPED_TRACE(row.picture + std::string(" ") + row.text + " " + row.keys);
        char text[80] = {};
        std::snprintf(text, sizeof text, "%s", row.text);
        const Opened window{Dialog(row.field(row.picture, text), Field("@s10", 2))};
        const HWND edit = HwndOf(window, 1);
        std::vector<int> placed;
        Play({[&] { SetFocus(edit); },
              [&] {
                  SendMessageA(edit, EM_SETSEL, row.caret, row.caret);
                  UpdateWindow(edit);
                  placed.push_back(CaretPosition().x);
                  for (const char* key = row.keys; *key; ++key) {
                      SendKey(edit, *key);
                      const POINT beforePaint = CaretPosition();
                      UpdateWindow(edit);
                      const POINT afterPaint = CaretPosition();
                      EXPECT_EQ(beforePaint.x, afterPaint.x) << "after key " << key - row.keys;
                      EXPECT_EQ(beforePaint.y, afterPaint.y);
                      placed.push_back(afterPaint.x);
                  }
              }});
        // Else the row shows nothing.
        EXPECT_GT(std::set(placed.begin(), placed.end()).size(), 2u) << ::testing::PrintToString(placed);
    }
}

// The system's window places the caret by its own layout of the text, which is not the one that the control paints.
TEST(Entry, ACaretThatTheSystemsWindowMovedGoesBackWhereThePaintPutsIt)
{
    char text[40] = "A text of some length";
    const Opened window{Dialog(Entry("@s30", Feq(1), At(10, 30, 200, 22), Use(text)), Field("@s10", 2))};
    const HWND edit = HwndOf(window, 1);
    Play({[&] { SetFocus(edit); },
          [&] {
              SendMessageA(edit, EM_SETSEL, 6, 6);
              UpdateWindow(edit);
              const POINT painted = CaretPosition();
              SendMessageA(edit, EM_SCROLLCARET, 0, 0);
              ASSERT_NE(CaretPosition().x, painted.x) << "the system's window left the caret where it was";
              UpdateWindow(edit);
              EXPECT_EQ(CaretPosition().x, painted.x);
              EXPECT_EQ(CaretPosition().y, painted.y);
          }});
}

// The caret inverts what it covers: on the field's white, past the end of the text, it shows black.
bool CaretShows(HWND edit)
{
    const POINT caret = CaretPosition();
    return ClientPixel(edit, caret.x, caret.y + 2) == RGB(0, 0, 0) &&
           ClientPixel(edit, caret.x + 2, caret.y + 2) == RGB(255, 255, 255);
}

// Keys hide the caret while they change the field, and it shows again once the field has painted, however many keys
// came before that paint, and also when the field could not paint until later.
TEST(Entry, TheCaretShowsOnceTheFieldHasPaintedAfterItsKeys)
{
    const struct {
        const char* keys;
        bool frozen; // while the keys are typed
    } rows[] = {{"x", false}, {"xyz", false}, {"xy<", false}, {"xy", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.keys) + (row.frozen ? " frozen" : ""));
        char text[40] = "some text";
        const Opened window{Dialog(Entry("@s30", Feq(1), At(10, 30, 200, 22), Use(text)), Field("@s10", 2))};
        const HWND edit = HwndOf(window, 1);
        Play({[&] { SetFocus(edit); },
              [&] {
                  const int end = GetWindowTextLengthA(edit);
                  SendMessageA(edit, EM_SETSEL, end, end);
                  UpdateWindow(edit);
                  ASSERT_TRUE(CaretShows(edit));
                  const int frozen = row.frozen ? Mor$FREEZEcontrol(1) : 0;
                  for (const char* key = row.keys; *key; ++key)
                      SendKey(edit, *key);
                  if (row.frozen)
                      Mor$UNFREEZEcontrol(1, frozen);
                  UpdateWindow(edit);
                  EXPECT_TRUE(CaretShows(edit));
                  // And the next key and paint show it again.
                  SendKey(edit, 'w');
                  UpdateWindow(edit);
                  EXPECT_TRUE(CaretShows(edit));
              }});
    }
}

// The fields of a thread paint through one buffer: each must find it as large as itself and show its own colours,
// whichever field painted before it.
TEST(Entry, EachFieldPaintsItsOwnColoursWhicheverPaintedBefore)
{
    constexpr COLORREF Yellow = RGB(255, 255, 0), Cyan = RGB(0, 255, 255);
    char narrow[10] = "ab", wide[80] = "cd";
    const Opened window{Dialog(Entry("@s8", Feq(1), At(10, 30, 40, 22), Use(narrow), Color(Yellow)),
                               Entry("@s60", Feq(2), At(10, 60, 290, 60), Use(wide), Color(Cyan)))};
    const struct {
        int equate;
        COLORREF background;
    } paints[] = {{2, Cyan}, {1, Yellow}, {2, Cyan}, {1, Yellow}};
    Play({[&] {
        for (const auto& [equate, background] : paints) {
            const HWND edit = HwndOf(window, equate);
            RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT client;
            GetClientRect(edit, &client);
            for (const POINT corner : {POINT{1, 1}, POINT{client.right - 2, client.bottom - 2}})
                EXPECT_EQ(ClientPixel(edit, corner.x, corner.y), background) << equate << " at " << corner.x;
        }
    }});
}

// A field too large for any bitmap paints through one of its own; the kept buffer must stay as large as it says it is,
// so that a field wider than the buffer but of a size that fits still finds it grown to its own.
TEST(Entry, AFieldTooLargeToBufferLeavesTheKeptBufferRightForTheNext)
{
    constexpr COLORREF Cyan = RGB(0, 255, 255), Magenta = RGB(255, 0, 255);
    constexpr int HugeSide = 32000; // a bitmap of the display's format this large has more bytes than an address space
    char huge[10] = "ab", wide[80] = "cd";
    const Opened window{Dialog(Entry("@s8", Feq(1), At(10, 30, 40, 22), Use(huge), Color(Cyan)),
                               Entry("@s60", Feq(2), At(10, 60, 60, 22), Use(wide), Color(Magenta)))};
    Play({[&] {
        const HWND large = HwndOf(window, 1);
        SetWindowPos(large, nullptr, 0, 0, HugeSide, HugeSide, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(large, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // Grown past what the buffer held so far, to the dialog's edge, and blacked out, so that only its own paint
        // can show its colour.
        const HWND edit = HwndOf(window, 2);
        RECT before, client, dialog, place;
        GetClientRect(edit, &before);
        GetClientRect(GetParent(edit), &dialog);
        GetWindowRect(edit, &place);
        MapWindowPoints(HWND_DESKTOP, GetParent(edit), reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(edit, nullptr, 0, 0, dialog.right - place.left - 4, dialog.bottom - place.top - 4,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetClientRect(edit, &client);
        ASSERT_GT(client.right, 2 * before.right);
        ASSERT_GT(client.bottom, 2 * before.bottom);
        const HDC dc = GetDC(edit);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(edit, dc);
        RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        for (const POINT corner : {POINT{1, 1}, POINT{client.right - 2, client.bottom - 2}})
            EXPECT_EQ(ClientPixel(edit, corner.x, corner.y), Magenta) << "at " << corner.x;
    }});
}

// Runs the work on a thread of the language of its own, and waits until the thread and its record are gone.
void OnThreadOfItsOwn(const std::function<void()>& work)
{
    const TestThread thread{[&] {
        AttachThreadToMorvane(1);
        work();
    }};
}

// The buffer that a thread's fields paint through is the thread's while it has a window open: a thread that has closed
// its last window holds no drawing object for it, however long it lives on, and the fields of its next window paint
// through a buffer made again.
TEST(Entry, AThreadThatClosedItsLastWindowHoldsNoPaintBuffer)
{
    const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll"));
    ASSERT_EQ(missed, nullptr) << missed;
    constexpr COLORREF Cyan = RGB(0, 255, 255), Magenta = RGB(255, 0, 255);
    const auto paintAField = [](COLORREF colour, std::size_t& heldWhileOpen) {
        char text[10] = "ab";
        const Opened window{Dialog(Entry("@s8", Feq(1), At(10, 30, 60, 22), Use(text), Color(colour)))};
        Play({[&] {
            const HWND edit = HwndOf(window, 1);
            RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            RECT client;
            GetClientRect(edit, &client);
            EXPECT_EQ(ClientPixel(edit, client.right - 2, client.bottom - 2), colour);
            heldWhileOpen = held_handles::Count();
        }});
    };
    // The process's own lasting objects, those of the colours and fonts, are made by a first window on a thread that
    // then ends, and with it whatever that thread kept.
    std::size_t heldWhileOpen = 0;
    OnThreadOfItsOwn([&] { paintAField(Cyan, heldWhileOpen); });
    const std::size_t held = held_handles::Count();

    struct Counts {
        std::size_t whileOpen = 0, afterClose = 0;
    } first, second;
    OnThreadOfItsOwn([&] {
        paintAField(Cyan, first.whileOpen);
        first.afterClose = held_handles::Count();
        paintAField(Magenta, second.whileOpen);
        second.afterClose = held_handles::Count();
    });
    for (const Counts& counts : {first, second}) {
        EXPECT_GT(counts.whileOpen, held) << "the field painted through no kept buffer";
        EXPECT_EQ(counts.afterClose, held);
    }
}

// What the client area shows, pixel by pixel.
std::vector<COLORREF> ClientPixels(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    std::vector<COLORREF> pixels;
    const HDC dc = GetDC(window);
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    }
    ReleaseDC(window, dc);
    return pixels;
}

// A field keeps the layout of its text from paint to paint; a text that the system's window was given behind the
// control's back must still be laid out again.
TEST(Entry, APaintShowsTheTextThatTheWindowHoldsEvenWhenTheControlWasNotTold)
{
    char changed[20] = "abc", shown[20] = "WWW MMM";
    const Opened window{Dialog(Entry("@s20", Feq(1), At(10, 30, 100, 22), Use(changed)),
                               Entry("@s20", Feq(2), At(10, 60, 100, 22), Use(shown)), Field("@s10", 3))};
    const HWND edit = HwndOf(window, 1);
    WNDCLASSA system{};
    ASSERT_TRUE(GetClassInfoA(nullptr, "Edit", &system));
    Play({[&] { SetFocus(HwndOf(window, 3)); },
          [&] {
              RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
              CallWindowProcA(system.lpfnWndProc, edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shown));
              for (const int equate : {1, 2})
                  RedrawWindow(HwndOf(window, equate), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
              EXPECT_EQ(ClientPixels(edit), ClientPixels(HwndOf(window, 2)));
          }});
}

// An ENTRY without USE variable keeps what was typed in a variable of its own, and so does each of its clones.
TEST(Entry, ACloneWithoutVariableKeepsAValueOfItsOwn)
{
    const Opened window{Dialog(Field("@s10", 1), Field("@s10", 2))};
    Play({[] { user::Type("first"); }, [] { user::Press(VK_TAB); }});
    ASSERT_EQ(Mor$CLONE(5, 1, 0, 0, nullptr), 5);
    Set(5, Prop::Hide, 0);
    Play({[&] { SetFocus(HwndOf(window, 5)); }, [] { user::Press(Key::Shift | VK_END); }, [] { user::Type("second"); },
          [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Get(1, Prop::ScreenText), "first");
    EXPECT_EQ(Get(5, Prop::ScreenText), "second");
    Mor$DESTROY(1, 1);
    Play({[&] { SetFocus(HwndOf(window, 5)); }, [] { user::Press(VK_END); }, [] { user::Type("!"); },
          [] { user::Press(VK_TAB); }});
    EXPECT_EQ(Get(5, Prop::ScreenText), "second!");
}

// Counts the frame paints that reach a field's window.
class FramePaints {
public:
    explicit FramePaints(HWND window) : window_(window)
    {
        counted_ = this;
        system_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FramePaints::Procedure)));
    }
    ~FramePaints()
    {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(system_));
        counted_ = nullptr;
    }
    FramePaints(const FramePaints&) = delete;
    FramePaints& operator=(const FramePaints&) = delete;

    int count = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCPAINT)
            ++counted_->count;
        return CallWindowProcA(counted_->system_, window, message, wParam, lParam);
    }

    static inline FramePaints* counted_ = nullptr;
    HWND window_;
    WNDPROC system_ = nullptr;
};

// Each step is given the field and another field that can take the focus.
using LookStep = void (*)(HWND field, HWND other);

struct LookRow {
    const char* name;
    LookStep before;    // stops the field's window from painting, or paints it with a look of its own
    LookStep meanwhile; // changes the look
    LookStep after;     // lets the window paint again
    LookStep change;    // changes the look back
};

int frozenState = 0;

// The frame shows the look that the field had when the window last painted, which need not be the last look that the
// field asked the frame for. The system's window may invalidate its frame itself as its own state changes; the field
// must ask for it whenever it cannot know that the frame shows its look.
TEST(Entry, TheFieldAsksForItsFrameWhenItsLookChangesFromTheOneTheFrameShows)
{
    const LookStep nothing = [](HWND, HWND) {};
    const LookStep hide = [](HWND, HWND) { Mor$HIDE(1, 1); };
    const LookStep unhide = [](HWND, HWND) { Mor$UNHIDE(1, 1); };
    const LookStep disable = [](HWND, HWND) { Mor$DISABLE(1, 1); };
    const LookStep enable = [](HWND, HWND) { Mor$ENABLE(1, 1); };
    const LookStep readOnly = [](HWND, HWND) { Set(1, Prop::ReadOnly, 1); };
    const LookStep writable = [](HWND, HWND) { Set(1, Prop::ReadOnly, 0); };
    const LookRow rows[] = {
        {"disabled while hidden", hide, disable, unhide, enable},
        {"disabled while frozen", [](HWND, HWND) { frozenState = Mor$FREEZEcontrol(1); }, disable,
         [](HWND, HWND) { Mor$UNFREEZEcontrol(1, frozenState); }, enable},
        {"read-only while hidden", hide, readOnly, unhide, writable},
        {"read-only while shown", nothing, readOnly, nothing, writable},
        {"focused, then left", nothing, [](HWND field, HWND) { SetFocus(field); }, nothing,
         [](HWND, HWND other) { SetFocus(other); }},
    };
    for (const LookRow& row : rows) {
        SCOPED_TRACE(row.name);
        char text[20] = "abc";
        const Opened window{Dialog(Field("@s10", 1, Use(text)), Field("@s10", 2))};
        const HWND edit = HwndOf(window, 1), other = HwndOf(window, 2);
        const auto painted = [edit, other](LookStep step) {
            return [edit, other, step] {
                step(edit, other);
                UpdateWindow(edit);
            };
        };
        int asked = -1;
        Play({[&] { SetFocus(other); }, painted(row.before), painted(row.meanwhile), painted(row.after),
              [&] {
                  row.change(edit, other);
                  const FramePaints counted{edit};
                  UpdateWindow(edit);
                  asked = counted.count;
              }});
        EXPECT_EQ(asked, 1);
    }
}

} // namespace
