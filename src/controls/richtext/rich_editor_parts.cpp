// The selection, the two scroll bars, the page setup and the tab stops of a rich-text editor.
#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_control.h"

#include "window/attachments/window_services.h"

#include <morvane/value_stack.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

// Carries out the calls on an editor's parts, either by sending rich-edit messages to its window
// or by changing values kept in the part. Selection and scroll bar calls act on the window at
// once, page values stay in the part, and tab stops travel only through Apply and Read. The scroll
// bars also translate between the program's range and the window's pixel positions. Without a
// window, the selection's Get answers from its remembered record and the tab stops remain as the
// program left them.
std::uint16_t SelectionTypeOf(std::int32_t start, std::int32_t end)
{
    if (start == end)
        return SEL_EMPTY;
    // From 3 to 4 is one character and gives SEL_TEXT alone; from 3 to 9 adds SEL_MULTICHAR.
    return static_cast<std::uint16_t>(SEL_TEXT | (end - start > 1 ? SEL_MULTICHAR : 0));
}

// ---- Selection ----

RtfSelRecord RichSelection::Current() const
{
    CHARRANGE range{};
    owner_.Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    // The type is asked of the window and not derived with SelectionTypeOf, since positions alone
    // cannot show that the range contains an object.
    return {range.cpMin, range.cpMax, static_cast<std::uint16_t>(owner_.Send(EM_SELECTIONTYPE))};
}

// Without a window the earlier record is kept, so Get can still report it.
void MOR_CDECL RichSelection::Save()
{
    if (owner_.HasWindow())
        remembered_ = Current();
}

// Compares without storing, so it goes on answering true until Save or Reset is called or the old
// selection returns.
bool MOR_CDECL RichSelection::Changed()
{
    return owner_.HasWindow() && !(Current() == remembered_);
}

void MOR_CDECL RichSelection::Get(std::int32_t* start, std::int32_t* end)
{
    // The remembered record is the fallback; a live window overrides its positions. Either pointer
    // may be null if the caller wants just one end.
    RtfSelRecord record = remembered_;
    if (owner_.HasWindow()) {
        CHARRANGE range{};
        owner_.Send(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        record.start = range.cpMin;
        record.end = range.cpMax;
    }
    if (start)
        *start = record.start;
    if (end)
        *end = record.end;
}

void MOR_CDECL RichSelection::Set(std::int32_t start, std::int32_t end)
{
    if (!owner_.HasWindow())
        return;
    owner_.Send(EM_SETSEL, start, end);
    // Setting a selection does not by itself bring it into view. SelectAll and Collapse leave out
    // this step and so do not ask for scrolling.
    owner_.Send(EM_SCROLLCARET);
}

void MOR_CDECL RichSelection::SelectAll()
{
    if (!owner_.HasWindow())
        return;
    // A range of 0 to -1 is the rich-edit form for the whole text, so no length has to be fetched.
    CHARRANGE all{0, -1};
    owner_.Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
}

void MOR_CDECL RichSelection::Collapse()
{
    if (!owner_.HasWindow())
        return;
    // The caret goes to the start of the text, not to the start of the current selection.
    CHARRANGE start{0, 0};
    owner_.Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
}

std::uint16_t MOR_CDECL RichSelection::GetType()
{
    // The answer without a window, 0, is the same as SEL_EMPTY.
    return owner_.HasWindow() ? static_cast<std::uint16_t>(owner_.Send(EM_SELECTIONTYPE)) : 0;
}

// The Unicode window writes UTF-16 whatever message is sent, so its text is fetched wide and converted here.
std::int32_t MOR_CDECL RichSelection::GetText(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated before anything else can return, so the caller has a valid empty string on each
    // early exit.
    buffer[0] = '\0';
    if (!owner_.HasWindow())
        return 0;
    std::int32_t start = 0, end = 0;
    Get(&start, &end);
    const std::int32_t length = end - start;
    if (length <= 0)
        return 0;
    if (owner_.Host()->RichEditVersion() >= RichEditVersionCode::Unicode) {
        // One element more than the selection, for the terminator that EM_GETSELTEXT writes.
        std::vector<wchar_t> wide(length + 1, L'\0');
        SendMessageW(owner_.Window(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(wide.data()));
        // Because the source length is -1, the measured size includes the terminator. It can
        // differ from the number of characters, as one may need several bytes.
        const int converted = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
        // At least one byte, so that a failed conversion, which measures 0, still leaves an empty
        // string for strlen.
        std::vector<char> text(std::max(converted, 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, text.data(), converted, nullptr, nullptr);
        // Cuts to the caller's buffer: 12 converted bytes with a size of 8 copy 7, add the
        // terminator and return 7.
        const std::size_t copied = std::min<std::size_t>(std::strlen(text.data()), size - 1);
        std::memcpy(buffer, text.data(), copied);
        buffer[copied] = '\0';
        return static_cast<std::int32_t>(copied);
    }
    // Strictly less, to leave room for the terminator: 10 characters go straight into a buffer of
    // 11, but for a buffer of 10 they take the detour below and 9 are copied.
    if (length < size)
        return static_cast<std::int32_t>(owner_.Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer)));
    std::vector<char> whole(length + 1, '\0');
    owner_.Send(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(whole.data()));
    std::memcpy(buffer, whole.data(), size - 1);
    buffer[size - 1] = '\0';
    return size - 1;
}

// ---- Scroll bars ----

RichScrollBar::RichScrollBar(RichEditor& owner, int bar)
    : owner_(owner), styleBit_(bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL),
      optionBit_(bar == SB_HORZ ? ECO_AUTOHSCROLL : ECO_AUTOVSCROLL),
      scrollMessage_(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL), bar_(bar)
{
}

void RichScrollBar::CopyRange(const RichScrollBar& source)
{
    minimum_ = source.minimum_;
    maximum_ = source.maximum_;
}

void MOR_CDECL RichScrollBar::Hide()
{
    const HWND window = owner_.Window();
    // A bar that is already hidden returns here, so the control is told only of real changes.
    if (!owner_.HasWindow() || !(GetWindowLongA(window, GWL_STYLE) & styleBit_))
        return;
    // The bar's state lives in several places, the rich-edit control, the window style and the
    // edit options, and all are changed together. IsShown and the early returns read the style
    // bit, so it must agree with what is on screen.
    owner_.Send(EM_SHOWSCROLLBAR, bar_, FALSE);
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) & ~styleBit_);
    // ECOOP_AND keeps the options present in the mask, hence the inverted bit: just this one is
    // cleared.
    owner_.Send(EM_SETOPTIONS, ECOOP_AND, ~optionBit_);
    ShowScrollBar(window, bar_, FALSE);
    ControlOfHost(owner_.Host()).ScrollBarsChanged();
}

void MOR_CDECL RichScrollBar::Show()
{
    const HWND window = owner_.Window();
    if (!owner_.HasWindow())
        return;
    // An empty range would make the bar useless, as GetPos and SetPos give up on it. It becomes 0
    // to 255 again, even when the bar turns out to be visible already.
    if (minimum_ == maximum_) {
        minimum_ = 0;
        maximum_ = 255;
    }
    if (GetWindowLongA(window, GWL_STYLE) & styleBit_)
        return;
    owner_.Send(EM_SHOWSCROLLBAR, bar_, TRUE);
    SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | styleBit_);
    owner_.Send(EM_SETOPTIONS, ECOOP_OR, optionBit_);
    ShowScrollBar(window, bar_, TRUE);
    ControlOfHost(owner_.Host()).ScrollBarsChanged();
}

bool MOR_CDECL RichScrollBar::IsShown()
{
    // Counts as shown while there is no window.
    return !owner_.HasWindow() || (GetWindowLongA(owner_.Window(), GWL_STYLE) & styleBit_) != 0;
}

void MOR_CDECL RichScrollBar::GetRange(std::int32_t* low, std::int32_t* high)
{
    if (low)
        *low = minimum_;
    if (high)
        *high = maximum_;
}

void MOR_CDECL RichScrollBar::SetRange(std::int32_t low, std::int32_t high)
{
    minimum_ = low;
    maximum_ = high;
    // Equal limits hide the bar, but different ones do not bring it back; that takes a call of
    // Show.
    if (low == high)
        Hide();
}

namespace {

struct BarInfo {
    SCROLLINFO info{};
    int top = 0; // the last position at which a page can start
};

// Gives nothing when the window has no such bar or its range is empty, so callers may rely on nMin
// being below nMax.
std::optional<BarInfo> ReadBar(HWND window, int bar)
{
    BarInfo result;
    result.info.cbSize = sizeof result.info;
    result.info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!GetScrollInfo(window, bar, &result.info) || result.info.nMin >= result.info.nMax)
        return std::nullopt;
    // With positions 0 to 999 and a page of 200, the last page starts at 999 - 199 = 800. Scaling
    // against 999 would keep the program from ever reading its maximum.
    result.top = result.info.nMax - (static_cast<int>(result.info.nPage) - 1);
    // A page of 0 means none was set; the formula above would then give one more than nMax.
    if (result.info.nPage == 0)
        result.top = result.info.nMax;
    return result;
}

} // namespace

std::int32_t MOR_CDECL RichScrollBar::GetPos()
{
    if (!owner_.HasWindow() || minimum_ == maximum_)
        return 0;
    const std::optional<BarInfo> bar = ReadBar(owner_.Window(), bar_);
    if (!bar)
        return 0;
    // When the page fills the whole range, top equals nMin and the scaling below would divide by
    // zero, for which MulDiv returns -1.
    if (bar->top == bar->info.nMin || bar->info.nPos == bar->info.nMin)
        return minimum_;
    // With a top of 800 and a range of 0 to 255, pixel position 160 reads as 160 * 255 / 800 = 51.
    return minimum_ + MulDiv(bar->info.nPos - bar->info.nMin, maximum_ - minimum_, bar->top - bar->info.nMin);
}

// The window keeps its own scroll position in pixels on either axis, so the target is reached through it.
void MOR_CDECL RichScrollBar::SetPos(std::int32_t position)
{
    if (!owner_.HasWindow() || minimum_ == maximum_)
        return;
    const HWND window = owner_.Window();
    if (const std::optional<BarInfo> bar = ReadBar(window, bar_)) {
        // The limits are ordered first because std::clamp needs low before high, and the program
        // may have set a reversed range.
        const std::int32_t value = std::clamp(position, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
        // The reverse of GetPos: 51 of 255 with a top of 800 gives 160. The divisor is not zero,
        // since equal limits have returned above.
        const int target = bar->info.nMin + MulDiv(value - minimum_, bar->top - bar->info.nMin, maximum_ - minimum_);
        if (target != bar->info.nPos) {
            if (bar_ == SB_HORZ)
                owner_.SetScrollPos(target, RtfNotGiven);
            else
                owner_.SetScrollPos(RtfNotGiven, target);
            // Sets the thumb to the same target, the value that ReadBar gets back as nPos.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_POS;
            info.nPos = target;
            SetScrollInfo(window, bar_, &info, TRUE);
        }
    }
    // Sent even if the position did not change or the bar could not be read, so each SetPos on a
    // usable range ends like a finished scroll.
    SendMessageA(window, scrollMessage_, SB_ENDSCROLL, 0);
}

bool MOR_CDECL RichScrollBar::AcceptsPanMode(int mode)
{
    return CanScroll(static_cast<ScrollMode>(mode));
}

std::int32_t MOR_CDECL RichScrollBar::PanPosition(int delta, int mode)
{
    if (!AcceptsPanMode(mode))
        return RtfNotGiven;
    // The delta is the distance since SavePosition, so a positive one moves towards the start:
    // from 300, a delta of 120 gives 180 and one of 400 stops at 0. No upper limit is applied
    // here.
    return std::max(savedPosition_ - delta, 0);
}

void MOR_CDECL RichScrollBar::SavePosition()
{
    POINT position{};
    owner_.Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&position));
    // EM_GETSCROLLPOS gives both axes at once; each bar keeps its own.
    savedPosition_ = bar_ == SB_HORZ ? position.x : position.y;
}

// Only a pan, and only from rich edit 3.0 on.
bool RichScrollBar::CanScroll(ScrollMode mode) const
{
    return mode == ScrollMode::Pan && owner_.Host() &&
           owner_.Host()->RichEditVersion() >= RichEditVersionCode::Version3;
}

int RichScrollBar::ScrollBy(int delta, ScrollMode mode)
{
    // The result is the distance the window really moved, measured in pixels before and after. A
    // scroll that has no effect therefore returns 0, whatever delta was asked for.
    POINT before{}, after{};
    owner_.Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&before));
    owner_.ScrollBy(this, delta, static_cast<int>(mode));
    owner_.Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&after));
    return bar_ == SB_HORZ ? after.x - before.x : after.y - before.y;
}

// ---- Page setup ----

std::int32_t RichPageSetup::ToUnits(std::int32_t value, int unit) const
{
    return owner_->ToUnits(value, unit);
}

std::int32_t RichPageSetup::ToTwips(std::int32_t value, int unit) const
{
    return owner_->ToTwips(value, unit);
}

// Copies the measures and their state but not owner_, so the target goes on converting with its
// own editor's units.
void RichPageSetup::CopyFrom(const RichPageSetup& source)
{
    width = source.width;
    height = source.height;
    left = source.left;
    top = source.top;
    right = source.right;
    bottom = source.bottom;
    state_ = source.state_;
}

RtfPageSetup* MOR_CDECL RichPageSetup::Clone()
{
    // The copy belongs to the caller, who ends it with Destroy, and shares this page's editor.
    auto* copy = new RichPageSetup(*owner_);
    copy->CopyFrom(*this);
    return copy;
}

void MOR_CDECL RichPageSetup::Destroy()
{
    // Valid only for an object made by Clone. The page inside an editor is a member, and deleting
    // it would free memory that was never allocated by itself.
    delete this;
}

void RichPageSetup::Reset()
{
    width = height = left = top = right = bottom = RtfNotGiven;
    state_ = Unset;
}

void MOR_CDECL RichPageSetup::SetPageSize(std::int32_t newWidth, std::int32_t newHeight, int unit)
{
    width = ToTwips(newWidth, unit);
    height = ToTwips(newHeight, unit);
    // Marks the size as the program's own, replacing a state left by FromDevice.
    state_ = ByProgram;
}

void MOR_CDECL RichPageSetup::GetPageSize(std::int32_t* outWidth, std::int32_t* outHeight, int unit)
{
    if (outWidth)
        *outWidth = ToUnits(width, unit);
    if (outHeight)
        *outHeight = ToUnits(height, unit);
}

void MOR_CDECL RichPageSetup::SetMargins(std::int32_t newLeft, std::int32_t newTop, std::int32_t newRight, int unit,
                                         std::int32_t newBottom)
{
    // Pairing each value with its field lets one loop treat all four alike. A value of RtfNotGiven
    // leaves that margin as it was, so a single margin can be changed.
    const std::pair<std::int32_t, std::int32_t*> values[]{
        {newLeft, &left}, {newTop, &top}, {newRight, &right}, {newBottom, &bottom}};
    for (const auto& [value, target] : values)
        if (value != RtfNotGiven)
            *target = ToTwips(value, unit);
}

void MOR_CDECL RichPageSetup::GetMargins(std::int32_t* outLeft, std::int32_t* outTop, std::int32_t* outRight, int unit,
                                         std::int32_t* outBottom)
{
    const std::pair<std::int32_t*, std::int32_t> values[]{
        {outLeft, left}, {outTop, top}, {outRight, right}, {outBottom, bottom}};
    for (const auto& [target, value] : values)
        if (target)
            *target = ToUnits(value, unit);
}

namespace {

// A page-setup value of the dialog in twips.
std::int32_t PageSetupTwips(LONG value, DWORD flags)
{
    // An inch is 1440 twips or 1000 thousandths, hence 144 / 100: 8500 becomes 12240.
    if (flags & PSD_INTHOUSANDTHSOFINCHES)
        return MulDiv(value, 144, 100);
    // An inch is 2540 hundredths of a millimetre, hence 144 / 254: 21000 becomes 11906 after
    // rounding.
    if (flags & PSD_INHUNDREDTHSOFMILLIMETERS)
        return MulDiv(value, 144, 254);
    return value;
}

} // namespace

void MOR_CDECL RichPageSetup::FromDevice(int kind)
{
    // Clearing comes first, so each early return below leaves the page unset rather than with
    // values of an earlier device.
    Reset();
    if (kind == 0)
        kind = owner_->GetTargetDevice();
    if (kind == 0 || !owner_->Host())
        return;
    const HDC device = owner_->Host()->TargetDC(kind);
    if (!device)
        return;
    // At least 1, because the resolution is the divisor in the conversions to twips.
    const int pixelsX = std::max(GetDeviceCaps(device, LOGPIXELSX), 1);
    const int pixelsY = std::max(GetDeviceCaps(device, LOGPIXELSY), 1);
    // This kind takes the device's usable area as the page: 1920 pixels at 96 per inch give 28800
    // twips. It has no margins, so these stay RtfNotGiven.
    if (kind == 1) {
        width = MulDiv(GetDeviceCaps(device, HORZRES), 1440, pixelsX);
        height = MulDiv(GetDeviceCaps(device, VERTRES), 1440, pixelsY);
    } else {
        PAGESETUPDLGA defaults{};
        // The service may be absent or fail; the measures then come from the device itself.
        if (printerService && printerService->DefaultPageSetup(defaults)) {
            width = PageSetupTwips(defaults.ptPaperSize.x, defaults.Flags);
            height = PageSetupTwips(defaults.ptPaperSize.y, defaults.Flags);
            left = PageSetupTwips(defaults.rtMargin.left, defaults.Flags);
            top = PageSetupTwips(defaults.rtMargin.top, defaults.Flags);
            right = PageSetupTwips(defaults.rtMargin.right, defaults.Flags);
            bottom = PageSetupTwips(defaults.rtMargin.bottom, defaults.Flags);
        } else {
            // The full sheet, not the printable area: 4960 dots at 600 per inch give 11904 twips.
            // The offset to the printable area serves as left and top margin, while right and
            // bottom stay not given.
            width = MulDiv(GetDeviceCaps(device, PHYSICALWIDTH), 1440, pixelsX);
            height = MulDiv(GetDeviceCaps(device, PHYSICALHEIGHT), 1440, pixelsY);
            left = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETX), 1440, pixelsX);
            top = MulDiv(GetDeviceCaps(device, PHYSICALOFFSETY), 1440, pixelsY);
        }
    }
    state_ = FromDeviceState;
}

// ---- Tab stops ----

bool MOR_CDECL RichTabStops::Add(std::int32_t position, int unit)
{
    // A full list refuses the new stop and stays unchanged.
    if (count_ >= Capacity)
        return false;
    positions_[count_++] = owner_.ToTwips(position, unit);
    return true;
}

void MOR_CDECL RichTabStops::Set(int index, std::int32_t position, int unit)
{
    // Indexes count from 1, and one outside the list is ignored, so Set cannot append; that is for
    // Add.
    if (index >= 1 && index <= count_)
        positions_[index - 1] = owner_.ToTwips(position, unit);
}

void MOR_CDECL RichTabStops::Delete(int index)
{
    if (index < 1 || index > count_)
        return;
    // Closes the gap by moving the later stops down one place. With 4 stops and index 2, the third
    // and fourth move to second and third; for the last index nothing is copied and only the count
    // drops.
    std::copy(positions_.begin() + index, positions_.begin() + count_, positions_.begin() + index - 1);
    --count_;
}

std::int32_t MOR_CDECL RichTabStops::Get(int index, int unit)
{
    // An index outside the list gives 0, which a stop at position 0 gives too; Count tells them
    // apart.
    return index >= 1 && index <= count_ ? owner_.ToUnits(positions_[index - 1], unit) : 0;
}

void MOR_CDECL RichTabStops::Apply()
{
    if (!owner_.HasWindow())
        return;
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    // The mask limits the change to tab stops, so the zeroed rest of the structure does not reset
    // other paragraph settings.
    format.dwMask = PFM_TABSTOPS;
    format.cTabCount = static_cast<SHORT>(count_);
    std::copy(positions_.begin(), positions_.begin() + count_, format.rgxTabs);
    // The host hears of the change only if the window accepted the format.
    if (owner_.Send(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format)))
        owner_.Host()->NotifyChanged(RtfChange::ParaFormat);
}

bool MOR_CDECL RichTabStops::Read()
{
    if (!owner_.HasWindow())
        return false;
    PARAFORMAT2 format{};
    format.cbSize = sizeof format;
    format.dwMask = PFM_TABSTOPS;
    owner_.Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    // The count comes from the window, so it is held within the array before it governs the copy
    // and later calls.
    count_ = std::clamp<int>(format.cTabCount, 0, Capacity);
    std::copy(format.rgxTabs, format.rgxTabs + count_, positions_.begin());
    return true;
}

void RichTabStops::CopyFrom(const RichTabStops& source)
{
    positions_ = source.positions_;
    count_ = source.count_;
}
