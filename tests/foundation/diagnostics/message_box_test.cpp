// The run-time's message box and MESSAGE, answered from a second thread.
#include "foundation/system/system_settings.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"
#include "support/test_thread.h"

#include <morvane/errors.h>
#include <morvane/international.h>
#include <morvane/message_boxes.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr int textId = 0xFFFF;

// What the box looked like, button by button: caption, control id and whether it has the focus. (The dialog manager
// makes the focused button look like the default, so which one the template marks is tested on the template.)
struct Look {
    std::string caption;
    std::string message;
    std::string buttons;
    std::string textClass;
    LONG textStyle = 0;
    RECT text{};
    RECT dialog{};
};

Look LookAt(const ShownDialog& dialog)
{
    Look look;
    look.caption = dialog.caption;
    look.message = dialog.text;
    const std::string focused = FocusedButton(dialog.window);
    for (HWND child = GetWindow(dialog.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = "", caption[64] = "";
        GetClassNameA(child, name, sizeof name);
        GetWindowTextA(child, caption, sizeof caption);
        if (std::string{name} == "Button") {
            char id[16];
            std::snprintf(id, sizeof id, "%X", GetDlgCtrlID(child));
            look.buttons += std::string{caption} + " " + id + (focused == caption ? " focus" : "") + "; ";
        } else if (GetDlgCtrlID(child) == textId) {
            look.textClass = name;
            look.textStyle = GetWindowLongA(child, GWL_STYLE);
            GetWindowRect(child, &look.text);
        }
    }
    GetWindowRect(dialog.window, &look.dialog);
    return look;
}

struct Outcome {
    int answer;
    Look look;
    std::string seen;
};

// Shows a box on this thread while another presses a button, or types a key when `press` starts with "key ".
Outcome Show(const std::function<int()>& show, const std::string& press)
{
    Look look;
    DialogDriver driver{1, [&](const ShownDialog& dialog) {
                            look = LookAt(dialog);
                            if (!press.starts_with("key "))
                                return press;
                            TypeKey(dialog.window, static_cast<WPARAM>(std::stoi(press.substr(4))));
                            return std::string{};
                        }};
    const int answer = show();
    return {answer, look, driver.Seen()};
}

int Captions(const char* buttons, unsigned defaultButton = 1, unsigned style = 0, const char* text = "Text")
{
    return Wsl$MsgBoxExt(text, defaultButton, "Box", buttons, style);
}

TEST(MessageBoxes, TakeStandardAndOwnCaptions)
{
    const struct {
        const char* buttons;
        unsigned defaultButton;
        std::string press;
        int answer;
        const char* look;
    } cases[] = {
        {"&Yes|Maybe|Cancel", 1, "Maybe", 2, "&Yes 6 focus; Maybe 100; Cancel 2; "},
        {"&Yes|Maybe|Cancel", 2, "Cancel", 3, "&Yes 6; Maybe 100 focus; Cancel 2; "},
        {"&Yes|Maybe|Cancel", 3, "key 27", 3, "&Yes 6; Maybe 100; Cancel 2 focus; "},
        {"&Yes|Maybe|Cancel", 1, "key 13", 1, "&Yes 6 focus; Maybe 100; Cancel 2; "},
        {"One|Two|Three", 5, "Three", 3, "One 100 focus; Two 101; Three 102; "},
        {"|One||Two|", 0, "Two", 2, "One 100 focus; Two 101; "},
        {"1|2|3|4|5|6|7|8|9", 8, "8", 8, "1 100; 2 101; 3 102; 4 103; 5 104; 6 105; 7 106; 8 107 focus; "},
        {"", 1, "OK", 1, "OK 1 focus; "},
        {"OK|&Help|&Retry", 1, "&Help", 2, "OK 1 focus; &Help 9; &Retry 4; "},
        {"&yes|&No", 1, "&No", 2, "&yes 100 focus; &No 7; "},
    };
    for (const auto& row : cases) {
        const Outcome outcome = Show([&] { return Captions(row.buttons, row.defaultButton); }, row.press);
        EXPECT_EQ(outcome.answer, row.answer) << row.buttons << " " << row.press;
        EXPECT_EQ(outcome.look.buttons, row.look) << row.buttons;
    }
}

TEST(MessageBoxes, EndOnEscapeOnlyWithACancelButton)
{
    DialogDriver driver{1, [](const ShownDialog& dialog) {
                            TypeKey(dialog.window, VK_ESCAPE);
                            DealtWithPosted(dialog.window);
                            return std::string{IsWindowVisible(dialog.window) ? "Maybe" : "(gone)"};
                        }};
    EXPECT_EQ(Captions("&Yes|Maybe"), 2);
}

// A box shown while another one waits, as the program's timer or a failure in it may do. When it has gone, the first
// box answers its buttons again.
int innerAnswer = -1;
UINT_PTR giveUp = 0;

HWND OuterBox()
{
    return FindWindowA("#32770", "Outer");
}

// Ends the outer box should the press never reach it: a bound against a hang only.
void CALLBACK GiveUpOnTheOuterBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    EndDialog(OuterBox(), 0);
}

void CALLBACK ShowTheInnerBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    innerAnswer = Wsl$MsgBox("Inner text", 1, "Inner", 0x01, 0);
    giveUp = SetTimer(nullptr, 0, hangBound, GiveUpOnTheOuterBox);
    PressButton(OuterBox(), "Two");
}

TEST(MessageBoxes, AnswerAgainAfterABoxShownInsideThem)
{
    DialogDriver driver{2, [](const ShownDialog& dialog) { return dialog.caption == "Inner" ? "OK" : ""; }};
    SetTimer(nullptr, 0, 200, ShowTheInnerBox);
    EXPECT_EQ(Wsl$MsgBoxExt("Outer text", 1, "Outer", "One|Two", 0), 2);
    EXPECT_EQ(innerAnswer, 0x01);
    EXPECT_EQ(driver.Seen(), "Outer[One|Two] Inner[OK] ");
    KillTimer(nullptr, giveUp);
}

// The outer box keeps its own data while a box without an icon is shown over it: it goes on answering and painting in
// the inner box's loop. Its icon control then still answers as the system's static control does, which it can only
// while it finds the outer box's data. (Its pixels, drawn on another thread than the one that reads the screen, would
// tell the same less surely.)
bool outerIconAnswers = false;

void CALLBACK ShowAnInnerBoxWithoutIcon(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    innerAnswer = Wsl$MsgBox("Inner text", 1, "Inner", 0x01, 0);
    PressButton(OuterBox(), "OK");
}

TEST(MessageBoxes, KeepTheirOwnIconWhileAnotherIsShownOverThem)
{
    DialogDriver driver{2, [](const ShownDialog& dialog) {
                            if (dialog.caption != "Inner")
                                return std::string{};
                            const HWND icon = GetDlgItem(OuterBox(), 0xA90);
                            outerIconAnswers = SendMessageA(icon, WM_GETDLGCODE, 0, 0) == DLGC_STATIC;
                            return std::string{"OK"};
                        }};
    SetTimer(nullptr, 0, 200, ShowAnInnerBoxWithoutIcon);
    EXPECT_EQ(Wsl$MsgBox("Outer text", 1, "Outer", 0x01, 0x10), 0x01);
    EXPECT_EQ(innerAnswer, 0x01);
    EXPECT_EQ(driver.Seen(), "Outer[OK] Inner[OK] ");
    EXPECT_TRUE(outerIconAnswers);
}

// Ends the box should it have no button to press: a bound against a hang only.
void CALLBACK GiveUpOnTheBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    EndDialog(FindWindowA("#32770", "Box"), 0);
}

// A box without a button could not be closed at all.
TEST(MessageBoxes, OfAMaskWithoutKnownButtonsShowOK)
{
    for (const unsigned mask : {0x100u, 0x8000u, 0x80000000u}) {
        const UINT_PTR timer = SetTimer(nullptr, 0, hangBound, GiveUpOnTheBox);
        const Outcome outcome = Show([&] { return Wsl$MsgBox("Text", 0x100, "Box", mask, 0); }, "OK");
        KillTimer(nullptr, timer);
        EXPECT_EQ(outcome.answer, 0x01) << std::hex << mask;
        EXPECT_EQ(outcome.look.buttons, "OK 1 focus; ") << std::hex << mask;
    }
}

TEST(MessageBoxes, TakeStandardButtonsByTheirBits)
{
    const struct {
        unsigned mask;
        unsigned defaultMask;
        std::string press;
        int answer;
        const char* look;
    } cases[] = {
        {0x44, 0x01, "&No", 0x04, "&No 7 focus; Cancel 2; "},
        {0x44, 0x44, "Cancel", 0x40, "&No 7 focus; Cancel 2; "},
        {0x03, 0x02, "OK", 0x01, "OK 1; &Yes 6 focus; "},
        {0x00, 0x00, "OK", 0x01, "OK 1 focus; "},
        {0xFF, 0x80, "&Ignore", 0x20, "OK 1; &Yes 6; &No 7; &Abort 3; &Retry 4; &Ignore 5; Cancel 2; &Help 9 focus; "},
        {0x28, 0x01, "&Abort", 0x08, "&Abort 3 focus; &Ignore 5; "},
        {0x06, 0x05, "&No", 0x04, "&Yes 6 focus; &No 7; "},
    };
    for (const auto& row : cases) {
        const Outcome outcome =
            Show([&] { return Wsl$MsgBox("Text", row.defaultMask, "Box", row.mask, 0x10); }, row.press);
        EXPECT_EQ(outcome.answer, row.answer) << std::hex << row.mask;
        EXPECT_EQ(outcome.look.buttons, row.look) << std::hex << row.mask;
    }
}

TEST(MessageBoxes, FitLongTextsToTheScreen)
{
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int halfHeight = (work.bottom - work.top) / 2;
    std::string text;
    for (int line = 1; line <= 80; ++line)
        text += "Line " + std::to_string(line) + " of a long report that goes on and on\r\n";

    const Outcome scrolled = Show([&] { return Captions("OK", 1, 0x8000, text.c_str()); }, "OK");
    EXPECT_EQ(scrolled.look.textClass, "Edit");
    EXPECT_TRUE(scrolled.look.textStyle & WS_VSCROLL);
    EXPECT_TRUE(scrolled.look.textStyle & ES_READONLY);
    EXPECT_LE(scrolled.look.text.bottom - scrolled.look.text.top, halfHeight + 2);
    EXPECT_GE(scrolled.look.text.bottom - scrolled.look.text.top, halfHeight - 20);

    const Outcome grown = Show([&] { return Captions("OK", 1, 0, text.c_str()); }, "OK");
    EXPECT_EQ(grown.look.textClass, "Static");
    EXPECT_GT(grown.look.text.bottom - grown.look.text.top, halfHeight);
    EXPECT_GT(grown.look.dialog.bottom - grown.look.dialog.top, grown.look.text.bottom - grown.look.text.top);

    // A short text makes a narrow box, centred on the work area when there is no application frame.
    const Outcome narrow = Show([&] { return Captions("OK", 1, 0, "Short"); }, "OK");
    EXPECT_LT(narrow.look.dialog.right - narrow.look.dialog.left, (work.right - work.left) / 2);
    EXPECT_NEAR((narrow.look.dialog.left + narrow.look.dialog.right) / 2, (work.left + work.right) / 2, 2);
    EXPECT_NEAR((narrow.look.dialog.top + narrow.look.dialog.bottom) / 2, (work.top + work.bottom) / 2, 2);
}

TEST(MessageBoxes, ShowTheTextInTheFixedFontWhenAsked)
{
    std::string face;
    DialogDriver driver{1, [&](const ShownDialog& dialog) {
                            const auto font =
                                reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog.window, textId, WM_GETFONT, 0, 0));
                            LOGFONTA logFont{};
                            GetObjectA(font, sizeof logFont, &logFont);
                            face = logFont.lfFaceName;
                            face += logFont.lfPitchAndFamily & FIXED_PITCH ? " fixed" : "";
                            return std::string{"OK"};
                        }};
    Captions("OK", 1, 0x4000, "EAX=00000000");
    driver.Seen();
    EXPECT_EQ(face, "Courier New fixed");
}

int MOR_CDECL NotingHook(std::uint8_t captionOmitted, unsigned defaultButton, std::uint8_t iconOmitted,
                         std::uint8_t buttonsOmitted, unsigned mode)
{
    char texts[4][64];
    for (auto& text : texts)
        Mor$PopCString(text, sizeof text);
    Trace(std::string{texts[0]} + "/" + texts[1] + "/" + texts[2] + "/" + texts[3] + " " +
          std::to_string(captionOmitted) + std::to_string(defaultButton) + std::to_string(iconOmitted) +
          std::to_string(buttonsOmitted) + " " + std::to_string(mode) + " ");
    return 42;
}

TEST(MessageBoxes, GoToTheProgramsHookInstead)
{
    const auto hooked = [] {
        systemSettings.SetHook(Hook::Message, reinterpret_cast<void*>(NotingHook));
        Trace(std::to_string(Wsl$MsgBox("Text", 2, nullptr, 0x28, 0x30)) + " ");
        Trace(std::to_string(Wsl$MsgBoxExt("Text", 3, "Box", "A|B", 0x8030)) + " ");
        Mor$PushCString("Buttons");
        Mor$PushCString("Icon");
        Mor$PushCString("Caption");
        Mor$PushCString("Message");
        Trace(std::to_string(Mor$MessageBox(1, 4, 0, 1, 6)) + " ");
        ExitProcess(0);
    };
    EXPECT_CHILD(hooked(), 0,
                 "Text///40 1210 48 42 Text/Box//A|B 0310 32816 42 Message/Caption/Icon/Buttons 1401 6 42 ");
}

void PushMessage(const char* text, const char* buttons)
{
    Mor$PushCString(buttons);
    Mor$PushCString("");
    Mor$PushCString("Caption  ");
    Mor$PushCString(text);
}

TEST(MessageBoxes, MessageReadsItsArguments)
{
    const struct {
        const char* text;
        const char* buttons;
        unsigned defaultButton;
        std::string press;
        int answer;
        const char* shownText;
        const char* look;
    } cases[] = {
        {"Two|words", "", 0, "OK", 0x01, "Two\r\nwords", "OK 1 focus; "},
        {"Ends|", "3", 2, "&Yes", 0x02, "Ends\r\n", "OK 1; &Yes 6 focus; "},
        {"Text  ", "&Yes|&No", 2, "&Yes", 1, "Text", "&Yes 6; &No 7 focus; "},
        {"Text", "1abc", 1, "OK", 0x01, "Text", "OK 1 focus; "},
        {"Text", "99999999999", 0, "OK", 0x01, "Text", "OK 1 focus; "}, // beyond 32 bits: no mask
        {"Text", "4294967295", 0, "&Help", 0x80, "Text",
         "OK 1 focus; &Yes 6; &No 7; &Abort 3; &Retry 4; &Ignore 5; Cancel 2; &Help 9; "},
        {"Text", "Go|Stay", 0, "Stay", 2, "Text", "Go 100 focus; Stay 101; "},
    };
    for (const auto& row : cases) {
        const Outcome outcome = Show(
            [&] {
                PushMessage(row.text, row.buttons);
                return Mor$MessageBox(0, row.defaultButton, 1, 0, 0);
            },
            row.press);
        EXPECT_EQ(outcome.answer, row.answer) << row.text;
        EXPECT_EQ(outcome.look.buttons, row.look) << row.text;
        EXPECT_EQ(outcome.look.message, row.shownText) << row.text;
        EXPECT_EQ(outcome.look.caption, "Caption") << row.text;
    }
}

TEST(MessageBoxes, MessageShowsTheNamedIcon)
{
    for (const auto& [icon, shown] : {std::pair{"\xFF\x01\x03\x7F", true}, {"", false}}) {
        bool hasIcon = false;
        DialogDriver driver{1, [&](const ShownDialog& dialog) {
                                hasIcon = GetDlgItem(dialog.window, 0xA90) != nullptr;
                                return std::string{"OK"};
                            }};
        Mor$PushCString("");
        Mor$PushCString(icon);
        Mor$PushCString("Caption");
        Mor$PushCString("Text");
        EXPECT_EQ(Mor$MessageBox(0, 1, 0, 0, 0), 1);
        driver.Seen();
        EXPECT_EQ(hasIcon, shown);
    }
}

TEST(MessageBoxes, KeepTheErrorState)
{
    Mor$seterror(5);
    Show([] { return Wsl$MsgBox("Text", 1, "Box", 1, 0); }, "OK");
    EXPECT_EQ(Mor$ERRORCODE(), 5);
    Mor$clearerror();
}

TEST(MessageBoxes, ShowLocalisedCaptions)
{
    const auto localised = [] {
        Mor$PushCString("OK,&Yes,&No,&Abort,&Retry,&Ignore,Abbrechen");
        Mor$PushCString("MORBUTTON");
        Mor$Locale(0);
        const Outcome outcome = Show([] { return Wsl$MsgBoxExt("Text", 1, "Box", "Maybe|Cancel", 0); }, "Abbrechen");
        Trace(outcome.look.buttons + std::to_string(outcome.answer));
        ExitProcess(0);
    };
    EXPECT_CHILD(localised(), 0, "Maybe 100 focus; Abbrechen 2; 2");
}

// Saves pictures of boxes with long texts and many buttons into the folder that MORVANE_SHOTS names, or else into
// a folder of the test's own.
TEST(MessageBoxes, PicturesShowLongTextsAndAllButtons)
{
    const char* shots = std::getenv("MORVANE_SHOTS");
    const std::filesystem::path target =
        shots ? std::filesystem::path{shots} : std::filesystem::temp_directory_path() / "message_box_pictures";
    std::filesystem::create_directories(target);
    std::string text = "A text long enough to be wrapped over several lines, with a\ttab and words that go on for a "
                       "while before the line ends.\r\n";
    for (int line = 1; line <= 40; ++line)
        text += "Line " + std::to_string(line) + " of a long report\r\n";
    const struct {
        const char* name;
        std::function<int()> show;
        const char* seen;
    } boxes[] = {
        {"captions.bmp",
         [&] { return Captions("&Yes|Maybe|Cancel|A longer caption|5|6|7|8|9", 2, 0x20, text.c_str()); },
         "Box[&Yes|Maybe|Cancel|A longer caption|5|6|7|8] "},
        {"selectable.bmp", [&] { return Captions("Continue|Log Info", 1, 0xC030, text.c_str()); },
         "Box[Continue|Log Info] "},
        {"mask.bmp", [] { return Wsl$MsgBox("Abort, retry or ignore?", 0x10, "Standard", 0xFF, 0x40); },
         "Standard[OK|&Yes|&No|&Abort|&Retry|&Ignore|Cancel|&Help] "},
    };
    for (const auto& [name, show, seen] : boxes) {
        const std::filesystem::path picture = target / name;
        std::filesystem::remove(picture);
        bool drawn = false;
        DialogDriver driver{1, [&](const ShownDialog& dialog) {
                                PaintNow(dialog.window);
                                SaveScreen(picture.string());
                                drawn = ShowsMoreThanOneColour(dialog.window);
                                return dialog.buttons.back();
                            }};
        show();
        EXPECT_EQ(driver.Seen(), seen) << name;
        EXPECT_TRUE(drawn) << name;
        EXPECT_GT(std::filesystem::exists(picture) ? std::filesystem::file_size(picture) : 0, 0u) << name;
    }
}

} // namespace
