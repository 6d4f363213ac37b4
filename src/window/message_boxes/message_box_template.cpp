// Writing the message box's dialog template.
#include "window/message_boxes/message_box_dialog.h"

#include "foundation/diagnostics/runtime_message_box.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/thread_record.h"
#include "window/system/system_fonts.h"

#include <morvane/exceptions.h>
#include <morvane/fonts.h>
#include <morvane/international.h>
#include <morvane/resources.h>
#include <morvane/window_utilities.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// What the long exception carries when the box cannot be made.
constexpr int noThreadForBox = 0x12000000;
constexpr int noTemplateMemory = 0x9000000;

constexpr DWORD dialogStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_NOIDLEMSG | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD iconStyle = WS_CHILD | WS_VISIBLE | SS_ICON;
constexpr DWORD editTextStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
constexpr DWORD staticTextStyle = WS_CHILD | WS_VISIBLE | SS_NOPREFIX;
constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr UINT measureTextFlags = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
constexpr UINT measureCaptionFlags = DT_CALCRECT | DT_SINGLELINE;
constexpr std::uint16_t iconId = 0xA90;
constexpr std::uint16_t textId = 0xFFFF;
constexpr std::uint16_t firstOwnButtonId = 0x100;
constexpr int textSlack = 10;

namespace ClassAtom {
constexpr std::uint16_t Button = 0x80, Edit = 0x81, Static = 0x82;
}

struct StandardButton {
    std::uint16_t id;
    unsigned bit;
    const char* caption;
};

constexpr StandardButton standardButtons[MsgBoxDialog::maxButtons] = {
    {IDOK, 0x01, "OK"},        {IDYES, 0x02, "&Yes"},       {IDNO, 0x04, "&No"},        {IDABORT, 0x08, "&Abort"},
    {IDRETRY, 0x10, "&Retry"}, {IDIGNORE, 0x20, "&Ignore"}, {IDCANCEL, 0x40, "Cancel"}, {IDHELP, 0x80, "&Help"},
};
constexpr unsigned allStandardButtons = 0xFF;

const char* LocalisedCaption(int row)
{
    const char* text = Mor$IsfGetMsg(FirstButtonMessage + row);
    return text ? text : standardButtons[row].caption;
}

struct Measures {
    int hMargin, vMargin, buttonWidth, buttonHeight, gap, band, minTextWidth, minHeight;
};

class MsgBoxLayout {
public:
    MsgBoxLayout(MsgBoxDialog& box) : box{box} {}

    void Begin(const char* text, unsigned style);
    void WriteHeader(const char* caption, unsigned style);
    void AddIcon(const char* iconName, unsigned style);
    void AddText(const char* text, unsigned style);
    void ButtonsFromCaptions(const char* buttons, unsigned defaultButton);
    void ButtonsFromMask(unsigned defaultMask, unsigned mask);
    void Finish();

private:
    short ToUnitsX(int pixels) const { return ToShort(pixels ? MulDiv(pixels, 8, ux) : 0); }
    short ToUnitsY(int pixels) const { return ToShort(pixels ? MulDiv(pixels, 8, uy) : 0); }
    // The template holds 16-bit units; a very wide word must not wrap them.
    static short ToShort(int units) { return static_cast<short>(std::clamp<int>(units, SHRT_MIN, SHRT_MAX)); }
    int Measure(int n, int unit) const { return MulDiv(n, unit, 8); }
    int CaptionWidth(std::string_view caption);
    void MakeFonts(unsigned style);

    std::uint8_t* Grow(std::size_t bytes);
    void WriteWords(std::uint8_t*& at, std::initializer_list<std::uint16_t> words);
    void WriteText(std::uint8_t*& at, const char* text);
    static std::size_t TextBytes(const char* text);
    void AddItem(DWORD style, int x, int y, int cx, int cy, std::uint16_t id, std::uint16_t atom, const char* title);
    void LayOutRow(int count);
    void AddButton(std::uint16_t id, const char* caption, int result, bool isDefault);

    MsgBoxDialog& box;
    std::size_t offset = 0;
    int ux = 8, uy = 8;
    RECT textRect{};
    int width = 0, height = 0;
    int currentX = 0;
    std::uint16_t itemCount = 0;
    int buttonIndex = 0;
    bool scrolls = false;
    bool longText = false;
    Measures measures{};
};

std::uint8_t* MsgBoxLayout::Grow(std::size_t bytes)
{
    const std::size_t start = (offset + 3) & ~std::size_t{3};
    const std::size_t size = start + ((bytes + 3) & ~std::size_t{3});
    const HGLOBAL grown = box.dialogTemplate ? GlobalReAlloc(box.dialogTemplate, size, GMEM_MOVEABLE | GMEM_ZEROINIT)
                                             : GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!grown) {
        if (box.dialogTemplate)
            GlobalFree(std::exchange(box.dialogTemplate, nullptr));
        RaiseLong(noTemplateMemory);
        return nullptr;
    }
    box.dialogTemplate = grown;
    offset = start + bytes;
    return static_cast<std::uint8_t*>(GlobalLock(grown)) + start;
}

void MsgBoxLayout::WriteWords(std::uint8_t*& at, std::initializer_list<std::uint16_t> words)
{
    for (const std::uint16_t word : words) {
        std::memcpy(at, &word, sizeof word);
        at += sizeof word;
    }
}

std::size_t MsgBoxLayout::TextBytes(const char* text)
{
    const int characters = text && *text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 1;
    return 2 * std::max(characters, 1);
}

void MsgBoxLayout::WriteText(std::uint8_t*& at, const char* text)
{
    const int characters = text && *text ? MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0) : 0;
    if (characters > 0)
        MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(at), characters);
    at += 2 * std::max(characters, 1);
}

// The box's font is the program's SYSTEM font; the text's is the same or its fixed-pitch kin. They give the units.
void MsgBoxLayout::MakeFonts(unsigned style)
{
    LOGFONTA font{};
    FontInstance* system = SystemFontHolder(0).font;
    if (!system || !system->GetFont() || !GetObjectA(system->GetFont(), sizeof font, &font))
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    font.lfUnderline = FALSE;
    font.lfStrikeOut = FALSE;
    box.dialogFont = CreateFontInstance(nullptr);
    box.dialogFont->SetFromLogFontA(&font);
    if (system)
        box.dialogFont->SetColour(system->GetColour());
    box.textFont = box.dialogFont->Clone();
    if (style & MessageBoxStyle::FixedPitch) {
        // The pitch lets the system find a fixed font where this face is not installed.
        box.textFont->SetFace("Courier New");
        box.textFont->SetStyle(box.textFont->GetStyle() | FontStyleBit::FixedPitch);
    }
    std::int32_t averageWidth = 0, characterHeight = 0;
    box.dialogFont->GetFont();
    if (box.dialogFont->GetMetrics(&averageWidth, &characterHeight) && averageWidth > 0 && characterHeight > 0) {
        ux = 2 * averageWidth;
        uy = characterHeight;
    }
}

void MsgBoxLayout::Begin(const char* text, unsigned style)
{
    MakeFonts(style);
    measures = {Measure(8, ux), Measure(8, ux), Measure(50, ux),  Measure(14, uy),
                Measure(5, ux), Measure(8, uy), Measure(200, ux), Measure(45, uy)};

    RECT work{};
    SystemWorkArea(&work);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    int textWidth = workWidth / 2;
    if (textWidth < measures.minTextWidth)
        textWidth = std::min(measures.minTextWidth, workWidth * 2 / 3);
    textRect = {0, 0, textWidth, 0};
    {
        const WindowDC screen;
        const SavedDC saved{screen.get()};
        SetMapMode(screen.get(), MM_TEXT);
        SetTextAlign(screen.get(), 0);
        SelectObject(screen.get(), box.textFont->GetFont());
        DrawTextA(screen.get(), text ? text : "", -1, &textRect, measureTextFlags);
    }
    textRect.right += textSlack;

    // A box too tall for the 16-bit units of its template would come out garbled; its text scrolls in a read-only
    // edit instead, as a selectable text does.
    const int textHeight = textRect.bottom - textRect.top;
    const int boxHeight = textHeight + 2 * measures.vMargin + measures.band + measures.buttonHeight;
    longText = !(style & MessageBoxStyle::SelectableText) && MulDiv(boxHeight, 8, uy) > SHRT_MAX;
    if ((style & MessageBoxStyle::SelectableText || longText) && textHeight > workHeight / 2) {
        textRect.bottom = textRect.top + workHeight / 2;
        textRect.right += GetSystemMetrics(SM_CXVSCROLL);
        scrolls = true;
    }
    currentX = measures.hMargin;
    width = textRect.right - textRect.left + 2 * measures.hMargin;
    height = std::max<int>(textRect.bottom - textRect.top + 2 * measures.vMargin, measures.minHeight);
}

void MsgBoxLayout::WriteHeader(const char* caption, unsigned style)
{
    const char* face = box.dialogFont->GetFace();
    const std::size_t bytes = sizeof(DLGTEMPLATE) + 4 + TextBytes(caption) + 2 + TextBytes(face);
    std::uint8_t* at = Grow(bytes);
    if (!at)
        return;
    DLGTEMPLATE header{};
    header.style = dialogStyle | (style & MessageBoxStyle::SystemModal ? DS_SYSMODAL : 0);
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    WriteWords(at, {0, 0});
    WriteText(at, caption);
    WriteWords(at, {static_cast<std::uint16_t>(box.dialogFont->GetSize())});
    WriteText(at, face);
    GlobalUnlock(box.dialogTemplate);
}

void MsgBoxLayout::AddItem(DWORD style, int x, int y, int cx, int cy, std::uint16_t id, std::uint16_t atom,
                           const char* title)
{
    std::uint8_t* at = Grow(sizeof(DLGITEMTEMPLATE) + 4 + TextBytes(title) + 2);
    if (!at)
        return;
    const DLGITEMTEMPLATE item{style, 0, ToUnitsX(x), ToUnitsY(y), ToUnitsX(cx), ToUnitsY(cy), id};
    std::memcpy(at, &item, sizeof item);
    at += sizeof item;
    WriteWords(at, {0xFFFF, atom});
    WriteText(at, title);
    WriteWords(at, {0});
    GlobalUnlock(box.dialogTemplate);
    ++itemCount;
}

void MsgBoxLayout::AddIcon(const char* iconName, unsigned style)
{
    if (iconName && *iconName) {
        HINSTANCE module = FileModule;
        box.icon = WslUtil$LoadNamedIcon(iconName, &module, 0, 0, 0);
    } else {
        const char* const standardIcons[] = {IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK};
        const unsigned kind = (style & MessageBoxStyle::IconMask) >> 4;
        if (kind >= 1 && kind <= std::size(standardIcons))
            box.icon = LoadIconA(nullptr, standardIcons[kind - 1]);
    }
    if (!box.icon)
        return;
    int iconWidth = GetSystemMetrics(SM_CXICON);
    int iconHeight = GetSystemMetrics(SM_CYICON);
    ICONINFO info{};
    if (GetIconInfo(box.icon, &info)) {
        // The icon's information comes with copies of its bitmaps, which are the caller's.
        const Owned<HBITMAP> mask{info.hbmMask};
        const Owned<HBITMAP> colour{info.hbmColor};
        BITMAP bitmap{};
        if (GetObjectA(mask.get(), sizeof bitmap, &bitmap)) {
            iconWidth = bitmap.bmWidth;
            iconHeight = colour ? bitmap.bmHeight : bitmap.bmHeight / 2;
        }
    }
    height = std::max(height, iconHeight + 2 * measures.vMargin);
    AddItem(iconStyle, measures.hMargin, (height - iconHeight) / 2, iconWidth, iconHeight, iconId, ClassAtom::Static,
            "");
    width += measures.hMargin + iconWidth;
    currentX += measures.hMargin + iconWidth;
}

void MsgBoxLayout::AddText(const char* text, unsigned style)
{
    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;
    const bool editable = (style & MessageBoxStyle::SelectableText) || longText;
    const DWORD itemStyle = editable ? editTextStyle | (scrolls ? WS_VSCROLL : 0) : staticTextStyle;
    AddItem(itemStyle, currentX, (height - textHeight) / 2, textWidth, textHeight, textId,
            editable ? ClassAtom::Edit : ClassAtom::Static, text);
}

int MsgBoxLayout::CaptionWidth(std::string_view caption)
{
    char text[256];
    const std::size_t length = std::min(caption.size(), sizeof text - 1);
    std::memcpy(text, caption.data(), length);
    text[length] = '\0';
    RECT area{};
    const WindowDC screen;
    const Selected selected{screen.get(), box.dialogFont->GetFont()};
    DrawTextA(screen.get(), text, -1, &area, measureCaptionFlags);
    return area.right - area.left;
}

void MsgBoxLayout::LayOutRow(int count)
{
    const int rowWidth = count * measures.buttonWidth + (count - 1) * measures.gap;
    if (rowWidth > width - currentX)
        width = currentX + rowWidth + 2 * measures.gap;
    currentX = (width - rowWidth) / 2;
    std::fill(std::begin(box.results), std::end(box.results), MsgBoxResult{});
    buttonIndex = 0;
    box.focusId = 0;
}

void MsgBoxLayout::AddButton(std::uint16_t id, const char* caption, int result, bool isDefault)
{
    if (isDefault || buttonIndex == 0)
        box.focusId = id;
    AddItem(buttonStyle | (isDefault ? BS_DEFPUSHBUTTON : 0), currentX, height, measures.buttonWidth,
            measures.buttonHeight, id, ClassAtom::Button, caption);
    currentX += measures.buttonWidth + measures.gap;
    if (buttonIndex < MsgBoxDialog::maxButtons)
        box.results[buttonIndex++] = {id, result};
}

void MsgBoxLayout::ButtonsFromMask(unsigned defaultMask, unsigned mask)
{
    // Bits beyond the eight buttons would leave a box that nothing can close.
    if ((mask & allStandardButtons) == 0)
        mask = standardButtons[0].bit;
    // The lowest bit of the default mask, when that mask names a button of the box at all; OK otherwise. A lowest bit
    // that the box lacks leaves it without a default, and the focus then starts on its first button.
    int defaultRow = 0;
    if (mask & defaultMask)
        defaultRow = __builtin_ctz(defaultMask);
    const int count = __builtin_popcount(mask & allStandardButtons);
    LayOutRow(count);
    for (int row = 0; row < MsgBoxDialog::maxButtons; ++row) {
        if (mask & standardButtons[row].bit)
            AddButton(standardButtons[row].id, LocalisedCaption(row), standardButtons[row].bit, row == defaultRow);
    }
}

void MsgBoxLayout::ButtonsFromCaptions(const char* buttons, unsigned defaultButton)
{
    if (!buttons || !*buttons)
        return ButtonsFromMask(0, 0);
    std::string_view captions[MsgBoxDialog::maxButtons];
    int count = 0;
    for (std::string_view rest = buttons; !rest.empty() && count < MsgBoxDialog::maxButtons;) {
        const std::size_t end = rest.find('|');
        const std::string_view piece = rest.substr(0, end);
        if (!piece.empty())
            captions[count++] = piece;
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    if (count == 0)
        return ButtonsFromMask(0, 0);
    int widest = 0;
    for (int index = 0; index < count; ++index)
        widest = std::max(widest, CaptionWidth(captions[index]));
    measures.buttonWidth = std::max(measures.buttonWidth, widest + 2 * measures.hMargin);
    if (defaultButton == 0 || defaultButton > static_cast<unsigned>(count))
        defaultButton = 1;

    LayOutRow(count);
    std::uint16_t nextId = firstOwnButtonId;
    for (int index = 0; index < count; ++index) {
        const auto standard = std::ranges::find(standardButtons, captions[index], &StandardButton::caption);
        char own[256];
        const char* caption = own;
        std::uint16_t id;
        if (standard != std::end(standardButtons)) {
            id = standard->id;
            caption = LocalisedCaption(standard - standardButtons);
        } else {
            id = nextId++;
            const std::size_t length = std::min(captions[index].size(), sizeof own - 1);
            std::memcpy(own, captions[index].data(), length);
            own[length] = '\0';
        }
        AddButton(id, caption, index + 1, static_cast<unsigned>(index + 1) == defaultButton);
    }
}

void MsgBoxLayout::Finish()
{
    height += measures.band + measures.buttonHeight;
    if (!box.dialogTemplate)
        return;
    auto* header = static_cast<DLGTEMPLATE*>(GlobalLock(box.dialogTemplate));
    header->cdit = itemCount;
    header->cx = ToUnitsX(width);
    header->cy = ToUnitsY(height);
    GlobalUnlock(box.dialogTemplate);
}

// Both forms build alike up to the buttons.
template <typename AddButtons>
void Build(MsgBoxDialog* box, const char* text, const char* caption, const char* iconName, unsigned style,
           const AddButtons& addButtons)
{
    box->thread = ThreadSlot::Get();
    if (!box->thread) {
        RaiseLong(noThreadForBox);
        return;
    }
    box->outer = static_cast<MsgBoxDialog*>(std::exchange(box->thread->messageBox, box));
    box->dialogTemplate = nullptr;
    box->icon = nullptr;
    box->iconProcedure = nullptr;
    MsgBoxLayout layout{*box};
    layout.Begin(text, style);
    layout.WriteHeader(caption, style);
    layout.AddIcon(iconName, style);
    layout.AddText(text, style);
    addButtons(layout);
    layout.Finish();
}

} // namespace

void MsgBox$BuildTemplate(MsgBoxDialog* box, const char* text, const char* caption, const char* iconName,
                          unsigned style, unsigned defaultButton, const char* buttons)
{
    Build(box, text, caption, iconName, style,
          [&](MsgBoxLayout& layout) { layout.ButtonsFromCaptions(buttons, defaultButton); });
}

void MsgBox$BuildTemplate2(MsgBoxDialog* box, const char* text, const char* caption, const char* iconName,
                           unsigned style, unsigned defaultMask, unsigned buttonMask)
{
    Build(box, text, caption, iconName, style,
          [&](MsgBoxLayout& layout) { layout.ButtonsFromMask(defaultMask, buttonMask); });
}

void MsgBox$FreeTemplate(MsgBoxDialog* box)
{
    if (box->dialogTemplate)
        GlobalFree(std::exchange(box->dialogTemplate, nullptr));
    if (box->dialogFont)
        std::exchange(box->dialogFont, nullptr)->Release();
    if (box->textFont)
        std::exchange(box->textFont, nullptr)->Release();
    if (box->thread && box->thread->messageBox == box)
        box->thread->messageBox = std::exchange(box->outer, nullptr);
}
