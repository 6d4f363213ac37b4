#include <morvane/common_dialogs.h>

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/services/dialogs/dialog_colours.h"
#include "window/services/dialogs/dialog_support.h"

#include <morvane/system.h>

#include <commdlg.h>

#include <optional>

namespace {

constexpr char kHookDataProperty[] = "Morvane";
constexpr int kColourBox = 0x473;
constexpr int kScriptBox = 0x474;
constexpr DWORD kAlways = CF_ENABLEHOOK | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS | CF_NOVECTORFONTS;
constexpr int kNoEffectsWithoutColour = 0x1000;
constexpr int kTrueTypeOnly = 0x04;
constexpr int kFixedPitchOnly = 0x08;
constexpr int kPrinterFonts = 1;
constexpr int kBothFonts = 2;
constexpr size_t kLongestFace = LF_FACESIZE - 1;
constexpr long kWeightBits = 0x7FF;
constexpr long kItalic = 0x1000;
constexpr long kUnderline = 0x2000;
constexpr long kStrikeOut = 0x4000;

// What the hook adds to the system's dialog: no colour and no script selected while the program has none.
struct FontHookData {
    long initialColour;
    std::string title;
    bool noTitle;
    BYTE charSet;
};

UINT_PTR CALLBACK FontDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* data = static_cast<FontHookData*>(GetPropA(dialog, kHookDataProperty));
    switch (message) {
    case WM_INITDIALOG: {
        const auto& request = *reinterpret_cast<const CHOOSEFONTA*>(lParam);
        data = reinterpret_cast<FontHookData*>(request.lCustData);
        if (!data->noTitle)
            SetWindowTextA(dialog, data->title.c_str());
        if (data->initialColour == kNoColour && (request.Flags & CF_EFFECTS))
            SendDlgItemMessageA(dialog, kColourBox, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        if (data->charSet == DEFAULT_CHARSET && GetDlgItem(dialog, kScriptBox))
            SendDlgItemMessageA(dialog, kScriptBox, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetPropA(dialog, kHookDataProperty, data);
        return 1;
    }
    case WM_COMMAND:
        if (data && HIWORD(wParam) == CBN_SELENDOK) {
            if (LOWORD(wParam) == kColourBox)
                data->initialColour = 0;
            else if (LOWORD(wParam) == kScriptBox)
                data->charSet = 0;
        }
        return 0;
    case WM_DESTROY: RemovePropA(dialog, kHookDataProperty); return 0;
    default: return 0;
    }
}

// The device whose fonts are offered: the owner's screen, or an information context of the printer.
class FontDevice : Pinned {
public:
    FontDevice(HWND owner, int fonts)
        : informationContext{(fonts == kPrinterFonts || fonts == kBothFonts) && printerService
                                 ? printerService->CreateInformationContext()
                                 : nullptr}
    {
        if (!informationContext)
            screen.emplace(owner);
    }

    HDC dc() const { return informationContext ? informationContext.get() : screen->get(); }

private:
    Owned<HDC> informationContext;
    std::optional<WindowDC> screen;
};

DWORD FontKinds(int fonts)
{
    switch (fonts) {
    case kPrinterFonts: return CF_PRINTERFONTS;
    case kBothFonts: return CF_SCREENFONTS | CF_PRINTERFONTS;
    default: return CF_SCREENFONTS;
    }
}

int ScreenPixelsPerInch()
{
    return GetDeviceCaps(WindowDC{}.get(), LOGPIXELSY);
}

void StyleToFont(long style, LOGFONTA& font)
{
    font.lfWeight = style & kWeightBits;
    font.lfItalic = (style & kItalic) != 0;
    font.lfUnderline = (style & kUnderline) != 0;
    font.lfStrikeOut = (style & kStrikeOut) != 0;
}

long StyleOf(const LOGFONTA& font)
{
    return (font.lfWeight & kWeightBits) | (font.lfItalic ? kItalic : 0) | (font.lfUnderline ? kUnderline : 0) |
           (font.lfStrikeOut ? kStrikeOut : 0);
}

} // namespace

MOR_API int Mor$FONTDIALOGA(unsigned char noTitle, Ufo* typeface, Ufo* size, Ufo* colour, int flags, Ufo* charSet,
                            Ufo* style)
{
    using FontHook = int(unsigned char, Ufo*, Ufo*, Ufo*, int, Ufo*, Ufo*);
    if (const auto hook = systemSettings.HookAs<FontHook>(Hook::FontDialog))
        return hook(noTitle, typeface, size, colour, flags, charSet, style);
    if (!CurrentThreadRecord())
        return 0;

    LOGFONTA font{};
    CHOOSEFONTA request{};
    FontHookData data{VariableNumber(colour, kNoColour), {}, noTitle != 0, 0};
    request.lStructSize = sizeof request;
    request.hwndOwner = TargetWindowHandle();
    request.lpLogFont = &font;
    request.Flags = kAlways;
    request.lpfnHook = FontDialogProc;
    request.lCustData = reinterpret_cast<LPARAM>(&data);
    if (data.initialColour != kNoColour)
        request.rgbColors = ColourToRgb(data.initialColour);
    if (style)
        StyleToFont(style->Long(), font);
    if (!colour && (!style || (flags & kNoEffectsWithoutColour)))
        request.Flags &= ~CF_EFFECTS;
    if (charSet) {
        font.lfCharSet = data.charSet = static_cast<BYTE>(charSet->Long());
    } else {
        font.lfCharSet = Wsl$GetDefaultCharSet();
        request.Flags |= CF_NOSCRIPTSEL;
    }
    data.title = PopText();
    VariableText(typeface).substr(0, kLongestFace).copy(font.lfFaceName, kLongestFace);
    const int fonts = flags & 3;
    request.Flags |= FontKinds(fonts);
    if (flags & kTrueTypeOnly)
        request.Flags |= CF_TTONLY;
    if (flags & kFixedPitchOnly)
        request.Flags |= CF_FIXEDPITCHONLY;
    // The dialog's loop runs the program's window procedures, and storing the answers can raise.
    const Unwound<FontDevice> device{request.hwndOwner, fonts};
    request.hDC = device->dc();
    if (size)
        font.lfHeight = -MulDiv(size->Long(), ScreenPixelsPerInch(), 72);
    if (font.lfWeight == 0)
        request.Flags |= CF_NOSTYLESEL;
    if (font.lfHeight == 0)
        request.Flags |= CF_NOSIZESEL;
    if (font.lfFaceName[0] == '\0')
        request.Flags |= CF_NOFACESEL;

    BOOL chosen = FALSE;
    {
        const ThreadLockReleased unlocked;
        chosen = ChooseFontA(&request);
    }
    if (!chosen)
        return 0;
    if (request.Flags & CF_NOSTYLESEL)
        font.lfWeight = 0;
    if (request.Flags & CF_NOSIZESEL)
        request.iPointSize = 0;
    if (request.Flags & CF_NOFACESEL)
        font.lfFaceName[0] = '\0';
    AssignText(typeface, font.lfFaceName);
    if (colour && data.initialColour != kNoColour)
        colour->Assign(static_cast<long>(request.rgbColors));
    AssignNumber(size, request.iPointSize / 10);
    AssignNumber(style, StyleOf(font));
    if (charSet && !(charSet->Long() == DEFAULT_CHARSET && data.charSet == DEFAULT_CHARSET))
        charSet->Assign(static_cast<long>(font.lfCharSet));
    return chosen;
}

MOR_API int Mor$FONTDIALOG(unsigned char noTitle, Ufo* typeface, Ufo* size, Ufo* colour, int flags, Ufo* style)
{
    return Mor$FONTDIALOGA(noTitle, typeface, size, colour, flags, nullptr, style);
}
