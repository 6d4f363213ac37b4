// ENTRY editing with real keys: a table of keystrokes for each kind of picture, the clipboard, undo, PASSWORD, UPR,
// CAP and a right-to-left field, and random keys that must never break the variable.
#include "support/window/clipboard.h"
#include "support/window/properties.h"
#include "controls/entry/entry_windows.h"
#include "support/window/window_script.h"

#include <morvane/control.h>
#include <morvane/key_codes.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace entry_tests;

// Keys as a text: most characters are typed; these stand for keys.
//   < Backspace   ~ Delete   [ Home   ] End   { Shift+Home   } Shift+End   ( Left   ) Right   + Shift+Right
//   ^ Insert   @ Ctrl+C   $ Ctrl+V   % Ctrl+X   & Ctrl+Z
void PlayKeys(const std::string& keys)
{
    // The steps are all collected first and played as one script.
    std::vector<ScriptStep> steps;
    for (const char key : keys) {
        unsigned code = 0;
        switch (key) {
        case '<': code = VK_BACK; break;
        case '~': code = VK_DELETE; break;
        case '[': code = VK_HOME; break;
        case ']': code = VK_END; break;
        case '{': code = Key::Shift | VK_HOME; break;
        case '}': code = Key::Shift | VK_END; break;
        case '(': code = VK_LEFT; break;
        case ')': code = VK_RIGHT; break;
        case '+': code = Key::Shift | VK_RIGHT; break;
        case '^': code = VK_INSERT; break;
        case '@': code = Key::Ctrl | 'C'; break;
        case '$': code = Key::Ctrl | 'V'; break;
        case '%': code = Key::Ctrl | 'X'; break;
        case '&': code = Key::Ctrl | 'Z'; break;
        // VkKeyScanA gives the virtual key in the low byte and the shift state in the high byte,
        // so a capital X carries its own Shift. The result depends on the keyboard layout. The
        // cast to WORD keeps a negative result from spreading its sign into the upper bits of
        // code.
        default: code = static_cast<WORD>(VkKeyScanA(key)); break;
        }
        // The code is captured by value because the step runs after the loop, when the variable is
        // gone.
        steps.emplace_back([code] { user::Press(code); });
    }
    Play(steps);
}

// Returns an empty string both when the clipboard cannot be opened and when it holds no text, so a
// caller cannot tell the two apart.
std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (const HANDLE data = GetClipboardData(CF_TEXT)) {
        // The text is copied while the memory is locked. The handle belongs to the clipboard, so
        // it is unlocked but never freed here.
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    // Until it is closed, no other window can open the clipboard, including the field under test.
    CloseClipboard();
    return text;
}

// Stops at the first zero byte or at size, so a variable without a terminator is not read past its
// end. Trailing spaces go too, and a blank value becomes empty.
std::string Clipped(const char* text, std::size_t size)
{
    std::string value(text, strnlen(text, size));
    value.erase(value.find_last_not_of(' ') + 1);
    return value;
}

struct KeyRow {
    const char* picture;
    std::uint8_t options; // EditOption
    const char* keys;
    const char* stored; // the variable after leaving the field
    // Last and with a default, so that just the rows for masked entry need to name it.
    bool masked = false;
};

TEST(EntryKeys, EditTheTextAsEachPictureKindAllows)
{
    // In "abcdef((}~" two Lefts put the caret after d, Shift+End selects "ef" and Delete leaves
    // "abcd". A time is stored in hundredths of a second plus one: 13:05:09 is 47109 seconds,
    // hence 4710901. In the masked "555<<9" the digits 5 and 9 remain, and the unfilled places are
    // stored as zeros.
    const KeyRow rows[] = {
        {"@s10", 0, "abc[X", "Xabc"},
        {"@s10", EditOption::Ovr, "abc[X", "Xbc"},
        {"@s10", 0, "abc[^X", "Xbc"},
        {"@s10", 0, "abcd[~", "bcd"},
        {"@s10", 0, "abcd<<", "ab"},
        {"@s10", 0, "abcdef[++Z", "Zcdef"},
        {"@s10", 0, "abcdef((}~", "abcd"},
        {"@s10", 0, "abcdef{~", ""},
        {"@s10", EditOption::Upr, "abc", "ABC"},
        {"@s20", EditOption::Cap, "jo o'neil-smith", "Jo O'neil-Smith"},
        {"@s10", 0, "hello{@]$", "hellohello"},
        {"@s10", 0, "hello{%", ""},
        {"@s10", 0, "ab&", ""},
        {"@s4", 0, "abcdefg", "abcd"},
        {"@n-6", 0, "-42", "-42"},
        {"@n6.2", 0, "3.5", "3.5"},
        {"@d2", 0, "1/5/2024", "81457"},
        {"@t4", 0, "13:05:09", "4710901"},
        {"@p###-####p", 0, "5551234", "5551234", true},
        {"@p###-####p", 0, "555<<9", "5900000", true},
        {"@k^^##k", 0, "ab12", "AB12", true},
        {"@n9.2", 0, "12", "12000", true},
    };
    for (const KeyRow& row : rows) {
        char stored[32] = "";
        Node field = Entry(row.picture, Feq(1), At(10, 10, 200, 22), Use(stored));
        // The options have to be in the node before Dialog takes it, as the window is opened from
        // that description.
        field.options = row.options;
        if (row.masked)
            field.extraOptions |= EditExtra::Mask;
        const Opened window{Dialog(field, Entry("@s5", Feq(2), At(10, 50, 80, 22)))};
        PlayKeys(row.keys);
        // The variable is compared after the field is left, so the second field is there to take
        // the focus.
        Play({[] { user::Press(VK_TAB); }});
        EXPECT_EQ(Clipped(stored, sizeof stored), row.stored) << row.picture << " " << row.keys;
    }
}

TEST(EntryKeys, PasswordFieldsKeepTheirTextOffTheClipboard)
{
    char secret[20] = "";
    const Opened window{Dialog(Entry("@s10", Feq(1), At(10, 10, 200, 22), Use(secret), Password),
                               Entry("@s5", Feq(2), At(10, 50, 80, 22)))};
    PutOnClipboard("kept");
    // The keys type the text, select it all, then copy, cut and paste. A working copy or cut would
    // replace "kept" on the clipboard, a cut would empty the field, and a paste would put "kept"
    // over the selection, so the two checks cover all three.
    PlayKeys("hidden{@%$");
    EXPECT_EQ(ClipboardText(), "kept");
    Play({[] { user::Press(VK_TAB); }});
    EXPECT_EQ(Clipped(secret, sizeof secret), "hidden");
    EXPECT_TRUE(GetWindowLongA(HwndOf(window, 1), GWL_STYLE) & ES_PASSWORD);
}

TEST(EntryKeys, PastedTextLongerThanTheVariableStopsAtItsEnd)
{
    // Arrays of char need no padding between them, so the guard starts right after the value and a
    // write one byte too long changes a G. The value has room for five characters and the
    // terminator.
    struct Guarded {
        char value[6];
        char guard[8];
    } variable{};
    std::memset(variable.guard, 'G', sizeof variable.guard);
    const Opened window{Dialog(Entry("@s5", Feq(1), At(10, 10, 200, 22), Use(variable.value)),
                               Entry("@s5", Feq(2), At(10, 50, 80, 22)))};
    PutOnClipboard("abcdefghijklmnopqrstuvwxyz");
    PlayKeys("$");
    Play({[] { user::Press(VK_TAB); }});
    EXPECT_EQ(std::string(variable.value), "abcde");
    EXPECT_EQ(std::string(variable.guard, sizeof variable.guard), "GGGGGGGG");
}

TEST(EntryKeys, ARightToLeftFieldTakesItsTextInTypingOrder)
{
    char text[20] = "";
    Node field = Entry("@s10", Feq(1), At(10, 10, 200, 22), Use(text));
    field.layout = ReadingOrder::RightToLeft;
    const Opened window{Dialog(field, Entry("@s5", Feq(2), At(10, 50, 80, 22)))};
    // Two Lefts go back over c and b in typing order, so X lands after a, giving "aXbc", although
    // the field reads from right to left.
    PlayKeys("abc((X");
    Play({[] { user::Press(VK_TAB); }});
    EXPECT_EQ(Clipped(text, sizeof text), "aXbc");
}

// Seeded random keys in every kind of picture: whatever the field then holds, leaving it either stores a value that
// the picture shows again as it is, or rejects the text; the bytes after the variable are never touched.
TEST(EntryKeys, RandomKeysNeverWriteOutsideTheVariableOrLeaveARefusedValue)
{
    // The rows are used just for their picture and mask; keys and stored stay empty because the
    // keys are made up below.
    const KeyRow pictures[] = {{"@s8", 0, "", ""},           {"@n-7.2", 0, "", ""},     {"@e12.2", 0, "", ""},
                               {"@d2", 0, "", ""},           {"@t3", 0, "", ""},        {"@p###-##p", 0, "", "", true},
                               {"@k^^##k", 0, "", "", true}, {"@n9.2", 0, "", "", true}};
    // The characters for copy, cut and undo are left out, so each $ pastes the text put on the
    // clipboard for that picture.
    const std::string keys = "0123456789-./: aP<~[]{}()+^$";
    // The fixed seed makes every run press the same keys, so a failure can be repeated. The
    // generator lives outside the loop, so each picture gets a different sequence; adding or
    // moving a row changes the keys of the rows after it.
    std::mt19937 random{2024};
    for (const KeyRow& row : pictures) {
        struct Guarded {
            char value[9];
            char guard[8];
        } variable{};
        std::memset(variable.guard, 'G', sizeof variable.guard);
        Node field = Entry(row.picture, Feq(1), At(10, 10, 200, 22), Use(variable.value));
        if (row.masked)
            field.extraOptions |= EditExtra::Mask;
        const Opened window{Dialog(field, Entry("@s5", Feq(2), At(10, 50, 80, 22)))};
        PutOnClipboard("12/31/1999 9:59PM abcdefghijklmnop");
        std::string typed;
        for (int key = 0; key < 25; ++key)
            typed += keys[random() % keys.size()];
        PlayKeys(typed);
        // Just the Tab is recorded here, so a rejection found below comes from leaving the field
        // and not from the typing.
        const Events left = Play({[] { user::Press(VK_TAB); }});
        char shown[64]{};
        GetWindowTextA(HwndOf(window, 1), shown, sizeof shown);
        // A stored value that the picture could not show would appear as its overflow mask.
        if (Only(left, {Event::Rejected}).empty()) {
            EXPECT_EQ(std::strchr(shown, '#'), nullptr) << row.picture << " " << typed << " " << shown;
        }
        EXPECT_EQ(std::string(variable.guard, sizeof variable.guard), "GGGGGGGG") << row.picture << " " << typed;
        // A length below the full nine bytes means that a terminator lies inside the value. This
        // and the guard are checked even when the text was rejected.
        EXPECT_LT(strnlen(variable.value, sizeof variable.value), sizeof variable.value) << row.picture;
    }
}

} // namespace
