/*
 * Shows the Windows colour dialog and writes the choice to the caller's variable, as RGB or as a
 * system colour. Mor$COLORDIALOG keeps a ColourHookData on its stack for the length of the modal
 * call, and InitDialog attaches it to the dialog as a window property. From then on the hook keeps
 * the list of system colours in step with the edits and grids. On OK it stores the list's choice
 * in that data, which the entry point prefers to the dialog's RGB.
 */
#include <morvane/common_dialogs.h>

#include "core/stack/stack_text.h"
#include "foundation/system/system_settings.h"
#include "window/builtins/targets.h"
#include "window/services/dialogs/dialog_colours.h"
#include "window/services/dialogs/dialog_support.h"

#include <morvane/synchro.h>

#include <commdlg.h>

#include <string_view>

namespace {

constexpr char kHookDataProperty[] = "MorCCHack";
constexpr int kStandardColours = 0x800;
constexpr int kRedEdit = 706;
constexpr int kGreenEdit = 707;
constexpr int kBlueEdit = 708;
constexpr int kBasicGrid = 720;
constexpr int kCustomGrid = 721;
constexpr int kPlainDialog = 1;
// The order is fixed: a name's position less 1 is its GetSysColor index. "Window" stands at
// position 6, which is index 5, COLOR_WINDOW.
constexpr std::string_view kColourNames =
    "<none>|Scroll Bar|Background|Active Caption|Inactive Caption|Menu|Window|Window Frame|Menu Text|Window "
    "Text|Caption Text|Active border|Inactive Border|App Workspace|Highlight|Highlight Text|Btn Face|Btn Shadow|Gray "
    "Text|Btn Text|Inactive Caption Txt|Btn Highlight";

// Registered once for the process: 0 not yet, -1 while being registered, 1 done.
SpinWord registration = 0;
UINT setRgbMessage = 0;
UINT colourOkMessage = 0;

void RegisterMessages()
{
    SpinGuard guard{registration};
    if (guard.value == 0) {
        setRgbMessage = RegisterWindowMessageA("commdlg_SetRGBColor");
        colourOkMessage = RegisterWindowMessageA("commdlg_ColorOK");
        guard.value = 1;
    }
}

struct ColourHookData {
    unsigned long systemColour; // kSystemColourBit | index, or 0
    int busy;                   // while the hook itself sets the dialog's colour
    int noTitle;
    std::string title;
};

// The system colour that the list names at the position; the position 0 is "<none>".
COLORREF SystemColourAt(LRESULT position)
{
    return GetSysColor(static_cast<int>(position) - 1);
}

void FillColourNames(HWND list)
{
    for (size_t start = 0; start <= kColourNames.size();) {
        // The last name has no bar after it, so the end is clamped to the length and the next
        // start passes it, which ends the loop. An unclamped npos plus 1 would wrap to 0 and start
        // over.
        const size_t end = std::min(kColourNames.find('|', start), kColourNames.size());
        const std::string name{kColourNames.substr(start, end - start)};
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        start = end + 1;
    }
}

void SetDialogColour(HWND dialog, ColourHookData& data, COLORREF colour)
{
    // SendMessageA returns only after the dialog has refilled its edits, so the notifications from
    // that arrive while busy is not 0 and are not taken for typing.
    ++data.busy;
    SendMessageA(dialog, setRgbMessage, 0, colour);
    --data.busy;
}

void ForgetSystemColour(HWND list, ColourHookData& data)
{
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    InvalidateRect(list, nullptr, TRUE);
    data.systemColour = 0;
}

// The dialog fills the three edits one after another whenever its colour changes, and the hook does not always
// know; only an edit that has the focus holds what the user typed.
bool IsColourEdit(int control)
{
    return control == kRedEdit || control == kGreenEdit || control == kBlueEdit;
}

COLORREF TypedColour(HWND dialog)
{
    // Only the low 8 bits count, so a typed 300 is taken as 44, and an empty edit gives 0.
    const auto part = [&](int edit) { return GetDlgItemInt(dialog, edit, nullptr, FALSE) & 0xFF; };
    return RGB(part(kRedEdit), part(kGreenEdit), part(kBlueEdit));
}

INT_PTR InitDialog(HWND dialog, const CHOOSECOLORA& request)
{
    auto& data = *reinterpret_cast<ColourHookData*>(request.lCustData);
    const HWND list = GetDlgItem(dialog, kStandardColours);
    if (list) {
        FillColourNames(list);
        SendMessageA(list, CB_SETCURSEL, 0, 0);
    }
    // The property must be set before the colour is, because messages sent during that change
    // reach the hook, which finds its data through it.
    SetPropA(dialog, kHookDataProperty, &data);
    if (list && (request.Flags & CC_RGBINIT) && data.systemColour) {
        // The value 0x80000005 has index 5 and so selects position 6.
        const int position = static_cast<int>(data.systemColour & 0xFFFF) + 1;
        SendMessageA(list, CB_SETCURSEL, position, 0);
        SetDialogColour(dialog, data, SystemColourAt(position));
    }
    if (!data.noTitle)
        SetWindowTextA(dialog, data.title.c_str());
    return 1;
}

UINT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return InitDialog(dialog, *reinterpret_cast<const CHOOSECOLORA*>(lParam));
    auto* data = static_cast<ColourHookData*>(GetPropA(dialog, kHookDataProperty));
    const HWND list = GetDlgItem(dialog, kStandardColours);
    const LRESULT selected = list ? SendMessageA(list, CB_GETCURSEL, 0, 0) : 0;
    // Messages that arrive before WM_INITDIALOG or after WM_DESTROY find no property and get the
    // default handling.
    if (!data)
        return 0;
    if (message == colourOkMessage) {
        // Position 6 is stored as 0x80000005. The 0 returned below lets the dialog close; any
        // other value would keep it open.
        if (selected > 0)
            data->systemColour = kSystemColourBit | (selected - 1);
        return 0;
    }
    if (message == WM_DESTROY) {
        RemovePropA(dialog, kHookDataProperty);
        return 0;
    }
    if (selected <= 0)
        return 0;
    if (message == WM_COMMAND) {
        const int control = LOWORD(wParam);
        // Typing drops the system colour only once the three edits differ from it, so retyping the
        // same number keeps the selection.
        if (data->busy == 0 && IsColourEdit(control) && GetFocus() == reinterpret_cast<HWND>(lParam) &&
            TypedColour(dialog) != SystemColourAt(selected))
            ForgetSystemColour(list, *data);
        else if (control == kStandardColours && HIWORD(wParam) == CBN_SELCHANGE)
            SetDialogColour(dialog, *data, SystemColourAt(selected));
    }
    // A click in a grid picks a colour of its own.
    const HWND focus = GetFocus();
    // This is tested on whatever message gets this far, so moving the focus into a grid by
    // keyboard counts too. Afterwards the position is 0, and the test above returns early.
    if (focus && (focus == GetDlgItem(dialog, kBasicGrid) || focus == GetDlgItem(dialog, kCustomGrid)))
        ForgetSystemColour(list, *data);
    return 0;
}

} // namespace

MOR_API int Mor$COLORDIALOG(unsigned char noTitle, Ufo* colour, int flags)
{
    // A replacement runs before PopText, so it finds the title still on the stack.
    if (const auto hook = systemSettings.HookAs<int(unsigned char, Ufo*, int)>(Hook::ColorDialog))
        return hook(noTitle, colour, flags);
    if (!CurrentThreadRecord())
        return 0;
    RegisterMessages();

    CHOOSECOLORA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = TargetWindowHandle();
    request.lpCustColors = systemSettings.customColours.data();
    request.Flags = CC_ENABLEHOOK | CC_ANYCOLOR;
    if (!(flags & kPlainDialog)) {
        request.hInstance = reinterpret_cast<HWND>(systemSettings.libraryInstance);
        request.lpTemplateName = "CHOOSECOLOR";
        request.Flags |= CC_ENABLETEMPLATE;
    }
    // The title is popped even when noTitle is set, which keeps the stack balanced.
    ColourHookData data{0, 0, noTitle, PopText()};
    request.lCustData = reinterpret_cast<LPARAM>(&data);
    request.lpfnHook = ColorDialogProc;
    // The value -1 has the system colour bit set as well, so it must be ruled out before that bit
    // is tested.
    if (const long initial = VariableNumber(colour, kNoColour); initial != kNoColour) {
        request.rgbResult = ColourToRgb(initial);
        // Only the list can keep a system colour; the plain dialog always gives RGB.
        if ((static_cast<unsigned long>(initial) & kSystemColourBit) && !(flags & kPlainDialog))
            data.systemColour = initial;
        request.Flags |= CC_RGBINIT;
    }
    BOOL chosen = FALSE;
    {
        // Other threads can run while the dialog is open. The inner scope ends the release before
        // the variable is assigned.
        const ThreadLockReleased unlocked;
        chosen = ChooseColorA(&request);
    }
    // Cancelling leaves the variable as it was, and the function returns 0.
    if (chosen && colour)
        colour->Assign(static_cast<long>(data.systemColour ? data.systemColour : request.rgbResult));
    return chosen;
}
