#include "dialog_driver.h"

#include "foundation/system/system_settings.h"
#include "support/faults.h"
#include "support/held_handles.h"
#include "support/printer/postscript_printer.h"
#include "support/protected_call.h"
#include "support/values.h"

#include <morvane/common_dialogs.h>
#include <morvane/ufo_strings.h>
#include <morvane/ufo_values.h>

#include <gtest/gtest.h>

#include <winspool.h>

#include <cstring>
#include <optional>

namespace {

// The controls of the system's font dialog.
constexpr int kFaceBox = 0x470;
constexpr int kSizeBox = 0x472;
constexpr int kColourBox = 0x473;
// The controls of the colour dialog and of the library's template for it.
constexpr int kStandardColours = 0x800;
constexpr int kRedEdit = 706;
constexpr int kGreenEdit = 707;
constexpr int kBlueEdit = 708;
constexpr long kWindowColour = 0x80000000 | COLOR_WINDOW;

class FaceVariable {
public:
    explicit FaceVariable(std::string_view initial)
    {
        std::fill(std::begin(text), std::end(text), ' ');
        initial.copy(text, sizeof text);
    }
    std::string Value() const
    {
        const std::string value{text, sizeof text};
        return value.substr(0, value.find_last_not_of(' ') + 1);
    }
    Ufo* operator&() { return &ufo; }

private:
    char text[32];
    StringUfo ufo{text, sizeof text, 0};
};

int SelectedIndex(HWND dialog, int box)
{
    return static_cast<int>(SendMessageA(GetDlgItem(dialog, box), CB_GETCURSEL, 0, 0));
}

std::string SelectedText(HWND dialog, int box)
{
    const HWND list = GetDlgItem(dialog, box);
    const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    char text[100] = "";
    if (selected >= 0)
        SendMessageA(list, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text));
    return text;
}

// Chooses an entry as the user does, with the notifications that the dialog and its hook expect.
void ChooseEntry(HWND dialog, int box, int index, int notification)
{
    const HWND list = GetDlgItem(dialog, box);
    SendMessageA(list, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(box, notification), reinterpret_cast<LPARAM>(list));
}

TEST(FontDialog, StartsFromTheVariablesAndStoresOnlyOnOk)
{
    const StackMark mark;
    FaceVariable face{"Tahoma"};
    ValueUfo size{12L};
    ValueUfo colour{-1L};
    ValueUfo style{700L | 0x1000};
    std::string shownSize, shownFace, caption;
    int colourSelection = 0;
    for (const int button : {IDCANCEL, IDOK}) {
        Push("Choose a font");
        const int chosen = DriveDialog([&] { return Mor$FONTDIALOG(0, &face, &size, &colour, 0, &style); },
                                       [&](HWND dialog) {
                                           caption = TextOf(dialog, 0);
                                           shownFace = TextOf(dialog, kFaceBox);
                                           shownSize = TextOf(dialog, kSizeBox);
                                           colourSelection = SelectedIndex(dialog, kColourBox);
                                           SaveScreenshot(dialog, "font_dialog");
                                           Press(dialog, button);
                                       });
        EXPECT_EQ(chosen != 0, button == IDOK);
        EXPECT_EQ(caption, "Choose a font");
        EXPECT_EQ(shownFace, "Tahoma");
        EXPECT_EQ(shownSize, "12");
        EXPECT_EQ(colourSelection, -1) << "no colour is chosen for -1";
        EXPECT_EQ(face.Value(), "Tahoma");
        EXPECT_EQ(size.Long(), 12);
        EXPECT_EQ(colour.Long(), -1) << "the user picked no colour";
        EXPECT_EQ(style.Long(), 700 | 0x1000);
    }
}

TEST(FontDialog, APickedColourIsStored)
{
    const StackMark mark;
    FaceVariable face{"Tahoma"};
    ValueUfo size{10L};
    ValueUfo colour{-1L};
    Push("");
    const int chosen = DriveDialog([&] { return Mor$FONTDIALOG(1, &face, &size, &colour, 0, nullptr); },
                                   [&](HWND dialog) {
                                       ChooseEntry(dialog, kColourBox, 1, CBN_SELENDOK);
                                       Press(dialog, IDOK);
                                   });
    EXPECT_NE(chosen, 0);
    EXPECT_NE(colour.Long(), -1);
    EXPECT_EQ(colour.Long() & ~0xFFFFFF, 0) << "an RGB colour";
    EXPECT_EQ(size.Long(), 10);
}

TEST(FontDialog, WithoutStyleAndColourThereIsNoEffectsBox)
{
    const StackMark mark;
    FaceVariable face{"Tahoma"};
    bool effects = true;
    Push("Fonts");
    DriveDialog([&] { return Mor$FONTDIALOG(0, &face, nullptr, nullptr, 0, nullptr); },
                [&](HWND dialog) {
                    const HWND box = GetDlgItem(dialog, kColourBox);
                    effects = box && IsWindowVisible(box) && IsWindowEnabled(box);
                    Press(dialog, IDCANCEL);
                });
    EXPECT_FALSE(effects);
}

// Storing the chosen face can fault, here because the variable's page has become unreadable; the DC of the screen
// whose fonts the dialog offered is given back all the same.
TEST(FontDialog, AFaultWhileTheAnswersAreStoredKeepsNoDeviceContext)
{
    const char* missed = held_handles::CountGdiHandles(GetModuleHandleA("MorRUN.dll"));
    ASSERT_EQ(missed, nullptr) << missed;
    constexpr std::size_t pageSize = 4096;
    void* page = VirtualAlloc(nullptr, pageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(page, nullptr);
    auto* text = static_cast<char*>(page);
    std::memset(text, ' ', 32);
    std::memcpy(text, "Tahoma", 6);
    StringUfo face{text, 32, 0};
    const StackMark mark;
    const std::size_t held = held_handles::Count();
    std::optional<DWORD> raised;
    {
        const ExpectedFaults faults;
        Push("Fonts");
        DriveDialog(
            [&] {
                raised = RaisedException([&] { Mor$FONTDIALOG(0, &face, nullptr, nullptr, 0, nullptr); });
                return 0;
            },
            [&](HWND dialog) {
                DWORD before = 0;
                VirtualProtect(page, pageSize, PAGE_NOACCESS, &before);
                Press(dialog, IDOK);
            });
    }
    DWORD before = 0;
    VirtualProtect(page, pageSize, PAGE_READWRITE, &before);
    EXPECT_EQ(raised, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(held_handles::Count(), held);
    VirtualFree(page, 0, MEM_RELEASE);
}

// Windows tells the hook of the colour dialog that the user confirmed before the dialog closes; Wine's dialog does not,
// so the test tells it as Windows would.
void ConfirmColour(HWND dialog, int button)
{
    if (button == IDOK)
        SendMessageA(dialog, RegisterWindowMessageA("commdlg_ColorOK"), 0, 0);
    Press(dialog, button);
}

class ColourDialog : public testing::Test {
protected:
    ~ColourDialog() override { EXPECT_TRUE(mark.Reached()); }

    int Show(int flags, const std::function<void(HWND)>& drive)
    {
        Push("Choose a colour");
        return DriveDialog([&] { return Mor$COLORDIALOG(0, &colour, flags); }, drive);
    }

    ValueUfo colour{kWindowColour};
    StackMark mark;
};

TEST_F(ColourDialog, KeepsASystemColourByName)
{
    std::string shown, caption;
    for (const int button : {IDCANCEL, IDOK}) {
        const int chosen = Show(0, [&](HWND dialog) {
            caption = TextOf(dialog, 0);
            shown = SelectedText(dialog, kStandardColours);
            SaveScreenshot(dialog, "colour_dialog");
            ConfirmColour(dialog, button);
        });
        EXPECT_EQ(chosen != 0, button == IDOK);
        EXPECT_EQ(caption, "Choose a colour");
        EXPECT_EQ(shown, "Window");
        EXPECT_EQ(colour.Long(), kWindowColour);
    }
}

TEST_F(ColourDialog, ChoosingANameAndTypingAnotherValueGivesTheTypedColour)
{
    colour.Assign(0x00102030L);
    std::string shown;
    const int chosen = Show(0, [&](HWND dialog) {
        ChooseEntry(dialog, kStandardColours, 1 + COLOR_MENU, CBN_SELCHANGE);
        shown = SelectedText(dialog, kStandardColours);
        const COLORREF menu = GetSysColor(COLOR_MENU);
        for (const auto& [edit, value] :
             {std::pair{kRedEdit, (GetRValue(menu) + 1) % 256}, {kGreenEdit, 2}, {kBlueEdit, 3}}) {
            SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, edit)), TRUE);
            SetDlgItemInt(dialog, edit, value, FALSE);
        }
        ConfirmColour(dialog, IDOK);
    });
    EXPECT_NE(chosen, 0);
    EXPECT_EQ(shown, "Menu");
    EXPECT_EQ(colour.Long(), static_cast<long>(RGB((GetRValue(GetSysColor(COLOR_MENU)) + 1) % 256, 2, 3)));
}

TEST_F(ColourDialog, ChoosingANameAloneGivesThatSystemColour)
{
    colour.Assign(0x00102030L);
    EXPECT_NE(Show(0,
                   [&](HWND dialog) {
                       ChooseEntry(dialog, kStandardColours, 1 + COLOR_BTNFACE, CBN_SELCHANGE);
                       ConfirmColour(dialog, IDOK);
                   }),
              0);
    EXPECT_EQ(colour.Long(), static_cast<long>(0x80000000 | COLOR_BTNFACE));
}

TEST_F(ColourDialog, ThePlainDialogAlwaysGivesRgb)
{
    bool hasList = true;
    EXPECT_NE(Show(1,
                   [&](HWND dialog) {
                       hasList = GetDlgItem(dialog, kStandardColours) != nullptr;
                       ConfirmColour(dialog, IDOK);
                   }),
              0);
    EXPECT_FALSE(hasList);
    EXPECT_EQ(colour.Long(), static_cast<long>(GetSysColor(COLOR_WINDOW)));
}

TEST(PrinterDialog, AnOtherModeShowsNothingButTakesTheTitle)
{
    const StackMark mark;
    Push("Print");
    EXPECT_EQ(Mor$PRINTERDIALOG(0, 5), 0);
    Push("Print");
    EXPECT_EQ(Mor$PRINTERDIALOGA(1, 7, nullptr), 0);
}

TEST(PrinterDialog, AProgramsProcedureTakesEveryCall)
{
    systemSettings.SetHook(Hook::PrinterDialog, reinterpret_cast<void*>(+[](unsigned char noTitle, int mode) {
                               return mode * 10 + noTitle;
                           }));
    EXPECT_EQ(Mor$PRINTERDIALOG(1, 2), 21);
    EXPECT_EQ(Mor$PRINTERDIALOGA(0, 2, reinterpret_cast<reportscreen*>(-1)), 20);
    systemSettings.SetHook(Hook::PrinterDialog, nullptr);
    systemSettings.SetHook(Hook::ColorDialog,
                           reinterpret_cast<void*>(+[](unsigned char, Ufo* colour, int) { return colour ? 3 : 4; }));
    EXPECT_EQ(Mor$COLORDIALOG(0, nullptr, 0), 4);
    systemSettings.SetHook(Hook::ColorDialog, nullptr);
}

TEST(PrinterDialog, ShowsThePrintSetupWhenThereIsAPrinter)
{
    ASSERT_FALSE(InstallPostScriptPrinter().empty());
    const StackMark mark;
    std::string caption;
    for (const int button : {IDCANCEL, IDOK}) {
        Push("Setting up");
        const int chosen = DriveDialog([&] { return Mor$PRINTERDIALOG(0, 1); },
                                       [&](HWND dialog) {
                                           caption = TextOf(dialog, 0);
                                           Press(dialog, button);
                                       });
        EXPECT_EQ(chosen, button == IDOK ? 1 : 0);
        EXPECT_EQ(caption, "Setting up");
    }
}

} // namespace
