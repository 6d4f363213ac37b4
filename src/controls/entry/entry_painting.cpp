// Where an ENTRY's text lies, and how it is painted.
#include "controls/entry/entry_control.h"

#include "foundation/errors/unwinding.h"

#include "images/backgrounds/buffered_drawing.h"
#include "window/activation/window_state.h"
#include "window/screens/system_look.h"
#include "window/support/rectangles.h"

#include <morvane/fonts.h>

#include <algorithm>
#include <optional>

namespace {

void SetReadingOrder(HDC dc, ReadingOrder order)
{
    SetTextAlign(dc, TA_LEFT | TA_TOP | (order == ReadingOrder::RightToLeft ? TA_RTLREADING : 0));
}

COLORREF ColourOr(const BrushDescriptor* brush, int systemColour)
{
    return brush ? brush->rgb() : GetSysColor(systemColour);
}

// Where a paint draws before the result is copied to the target: for a DC of a window, which has the display's format,
// the thread's kept buffer, grown to the area when it is smaller; else, or while another paint holds that, a memory DC
// and bitmap of its own.
class PaintSurface : Pinned {
public:
    PaintSurface(HDC target, const RECT& area)
    {
        state_ = WindowStateOf();
        if (state_ && !state_->paintBufferInUse && WindowFromDC(target) && Keep(target, area)) {
            state_->paintBufferInUse = true;
            dc_ = state_->paintDC.get();
            saved_ = SaveDC(dc_);
            MemDC_CopyState(target, dc_);
            SetViewportOrgEx(dc_, -area.left, -area.top, nullptr);
        } else {
            state_ = nullptr;
            MemDC_Begin(&own_, target, &area);
            dc_ = own_.dc;
        }
    }

    ~PaintSurface()
    {
        if (!state_)
            return;
        RestoreDC(dc_, saved_);
        state_->paintBufferInUse = false;
    }

    HDC dc() const { return dc_; }

private:
    bool Keep(HDC target, const RECT& area)
    {
        SIZE& size = state_->paintBufferSize;
        if (!state_->paintDC)
            state_->paintDC.reset(CreateCompatibleDC(target));
        if (state_->paintBuffer && size.cx >= Width(area) && size.cy >= Height(area))
            return true;
        // The size is the kept bitmap's only once it is made: one that cannot be made leaves the buffer as it was.
        const SIZE wanted{std::max<LONG>(size.cx, Width(area)), std::max<LONG>(size.cy, Height(area))};
        Owned<HBITMAP> grown{CreateCompatibleBitmap(target, wanted.cx, wanted.cy)};
        if (!state_->paintDC || !grown)
            return false;
        SelectObject(state_->paintDC.get(), grown.get());
        state_->paintBuffer = std::move(grown);
        size = wanted;
        return true;
    }

    WindowState* state_ = nullptr; // when the kept buffer is borrowed
    HDC dc_ = nullptr;
    int saved_ = 0;
    MemDC own_;
};

} // namespace

// ---- Layout ----

// In the DC of the kept paint buffer while no paint holds it, so that the next paint finds the text laid out already.
void EntryControl::EnsureLayout()
{
    if (lineValid_)
        return;
    const WindowState* state = WindowStateOf();
    HDC dc = state && !state->paintBufferInUse ? state->paintDC.get() : nullptr;
    std::optional<WindowDC> window;
    if (!dc)
        dc = window.emplace(hwnd).get();
    const SavedDC saved{dc};
    SelectObject(dc, Font()->GetFont());
    SetReadingOrder(dc, layout);
    Layout(dc);
}

RECT EntryControl::TextArea() const
{
    int left, right;
    GetMargins(&left, &right);
    const int border = HasMode(Mode::EditsInList) ? BorderWidth() : 0;
    RECT area = clientRect;
    area.left += border + std::max(left, 0);
    area.right = std::max(area.left, area.right - border - std::max(right, 0));
    return area;
}

void EntryControl::Layout(HDC dc)
{
    line_.Update(hwnd, dc, HasOption(EditOption::Password));
    lineValid_ = true;
    PlaceText();
}

// Where the analysed text and the caret go in the field. Run again on the same text and selection, it moves nothing.
void EntryControl::PlaceText()
{
    unsigned alignment = HasFlag(Attr::Justification) ? flags & Attr::Justification : Attr::Left;
    int offset = indent;
    if (layout == ReadingOrder::RightToLeft) {
        if (alignment == Attr::Center)
            offset = -offset;
        else if (alignment != Attr::Decimal)
            alignment = alignment == Attr::Left ? Attr::Right : Attr::Left;
    }
    textTop = std::max<int>((clientRect.top + clientRect.bottom - charHeight) / 2, 0);
    const RECT area = textRect = TextArea();
    if (alignment == Attr::Left)
        textRect.left += std::max(offset, 0);
    else if (alignment == Attr::Right)
        textRect.right -= std::max(offset, 0);

    if (line_.TextWidth() <= Width(textRect))
        AlignText(alignment, offset, area);
    else
        ScrollText();
    realign_ = false;
    caretX = std::min<int>(textOrigin + line_.CharToX(selection.end), textRect.right);
}

void EntryControl::AlignText(unsigned alignment, int offset, const RECT& area)
{
    const int width = line_.TextWidth();
    switch (alignment) {
    case Attr::Right: textOrigin = textRect.right - width; break;
    case Attr::Center: textOrigin = (textRect.left + textRect.right - width) / 2 + offset; break;
    case Attr::Decimal: {
        // The decimal mark ends on the line that the indent sets, and the decimals fall into the indent.
        const int afterMark = line_.FindLastChar(DecimalChar());
        const bool hasDecimals = afterMark != 0 && afterMark != line_.Length();
        textOrigin = textRect.right - offset - (hasDecimals ? line_.CharEdgeX(afterMark, false) : width);
        break;
    }
    default: textOrigin = textRect.left;
    }
    textOrigin = std::clamp<int>(textOrigin, area.left, area.right);
}

// In characters.
int EntryControl::ScrollStep() const
{
    constexpr std::pair<int, int> StepsByWidth[] = {{4, 1}, {10, 4}, {16, 7}};
    constexpr int WidestStep = 10;
    for (const auto& [narrowerThan, step] : StepsByWidth) {
        if (Width(textRect) < narrowerThan * charWidth)
            return step;
    }
    return WidestStep;
}

// Keeps the caret in view, with a step of text beyond it.
void EntryControl::ScrollText()
{
    const int width = line_.TextWidth();
    const int x = line_.CharToX(selection.end);
    const int step = ScrollStep() * charWidth;
    if (realign_)
        textOrigin = textRect.left;
    if (textOrigin + x < textRect.left)
        textOrigin = textRect.left - std::clamp(x - step, 0, width - Width(textRect));
    else if (textOrigin + x >= textRect.right)
        textOrigin = textRect.right - std::min(x + step, width);
    textOrigin = std::min<int>(textOrigin, textRect.left);
}

void EntryControl::ShowCaret()
{
    if (!state.focused || updates_ > 0)
        return;
    // Unless painting is held back, the text is laid out first, so that the caret goes straight to where the coming
    // paint puts its character and not first to where the last paint had it.
    if (!IsRedrawLocked() && lineValid_)
        PlaceText();
    else if (!IsRedrawLocked())
        EnsureLayout();
    PlaceCaret();
    // Shown before a paint that is on its way, the caret would be drawn, wiped out by the paint and drawn again.
    caretAwaitsPaint_ = caretHidden_ && repaintAsked_;
    if (!caretAwaitsPaint_)
        ShowCaretNow();
}

void EntryControl::ShowCaretNow()
{
    ::ShowCaret(hwnd);
    caretHidden_ = caretAwaitsPaint_ = false;
}

void EntryControl::PlaceCaret()
{
    SetCaretPos(caretX, textTop);
    caretPlaced_ = POINT{caretX, textTop};
}

// The paint may have laid the text out anew, and the system's window may have moved the caret since it was placed.
void EntryControl::CaretAfterPaint()
{
    repaintAsked_ = false;
    if (!state.focused || updates_ > 0)
        return;
    if (!caretPlaced_ || caretPlaced_->x != caretX || caretPlaced_->y != textTop)
        PlaceCaret();
    if (caretAwaitsPaint_)
        ShowCaretNow();
}

// The system's window makes a caret of its own when it takes the focus, and destroys it when it loses it.
void EntryControl::ForgetCaret()
{
    caretHidden_ = caretAwaitsPaint_ = false;
    caretPlaced_.reset();
}

// ---- Painting ----

BrushDescriptor* EntryControl::getcolorbrush(int kind, bool useDefault) const
{
    if (kind == ColourTriple::Background)
        return ColourEntry(kind, false, StockSysBrushes.window);
    return BorderedControl::getcolorbrush(kind, useDefault);
}

// In mixed scripts, neighbours in the text need not be neighbours on the screen.
std::vector<RECT> EntryControl::SelectedRuns(const RECT& band) const
{
    const auto [first, last] = std::minmax(selection.start, selection.end);
    if (!state.focused || first == last)
        return {};
    if (first == 0 && last >= line_.Length())
        return {band};
    std::vector<RECT> runs;
    for (int index = first; index < std::min(last, line_.Length()); ++index) {
        const auto [left, right] = std::minmax({line_.CharEdgeX(index, false), line_.CharEdgeX(index, true)});
        RECT cell{textOrigin + left, band.top, textOrigin + right + 1, band.bottom};
        if (!IntersectRect(&cell, &cell, &band))
            continue;
        if (!runs.empty() && Meet(runs.back(), cell))
            UnionRect(&runs.back(), &runs.back(), &cell);
        else
            runs.push_back(cell);
    }
    return runs;
}

void EntryControl::PaintText(HDC dc, const RECT& band)
{
    const bool grey = !enabled() || !IsWindowEnabled(hwnd);
    const ColourValue colour = Font()->GetColour();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ResolveColour(colour == NoColour ? SystemColour(COLOR_WINDOWTEXT) : colour));
    line_.Draw(dc, textOrigin, textTop, grey, &band);
    for (const RECT& run : SelectedRuns(band)) {
        FillWithColour(dc, run, ColourOr(getcolorbrush(ColourTriple::SelectedFill, false), COLOR_HIGHLIGHT));
        SetTextColor(dc, ColourOr(getcolorbrush(ColourTriple::SelectedText, false), COLOR_HIGHLIGHTTEXT));
        line_.Draw(dc, textOrigin, textTop, grey, &run);
    }
}

bool EntryControl::Paint(HDC dc, const RECT*, unsigned)
{
    SelectWindowPalette(dc);
    ClipPaint(dc);
    const RECT whole = ClientRectOf(hwnd);
    if (IsRectEmpty(&whole))
        return true;
    // However this paint ends, the next one must find the kept buffer free and its DC in its first state.
    const Unwound<PaintSurface> surface{dc, whole};
    const HDC buffer = surface->dc();
    SystemSetLayout(buffer, 0);
    const Selected font{buffer, Font()->GetFont()};
    EraseBackground(buffer, &whole, false);
    SetReadingOrder(buffer, layout);
    Layout(buffer);

    RECT band{textRect.left, whole.top, textRect.right, whole.bottom};
    if (!HasMode(Mode::EditsInList)) {
        band.top = textTop;
        band.bottom = std::min<int>(textTop + charHeight + 1, whole.bottom);
    }
    PaintText(buffer, band);
    BitBlt(dc, whole.left, whole.top, Width(whole), Height(whole), buffer, whole.left, whole.top, SRCCOPY);
    return true;
}

// A change of text or selection leaves the frame as it is: the frame is asked for again only when the state that it
// shows has changed since it was last asked for, or when it holds a button.
void EntryControl::redraw()
{
    constexpr UINT ClientOnly = RDW_INVALIDATE;
    const UINT usual = redrawFlags;
    const int look = ThemeState();
    const bool alwaysFramed = state.hasButton || drawtransparent();
    if (!alwaysFramed && look == frameLook_)
        redrawFlags = ClientOnly;
    const bool repaints = hwnd && !inReport && !IsRedrawLocked() && IsShown();
    BorderedControl::redraw();
    redrawFlags = usual;
    // A field drawn through its parent may be painted with the parent alone, and an empty one is never painted.
    repaintAsked_ = repaints && !drawtransparent() && !IsRectEmpty(&clientRect);
    // A look that cannot be shown now leaves the frame's unknown: the system may paint the frame with it before the
    // next redraw, when the window is shown or drawing is switched on again.
    if (repaints)
        frameLook_ = alwaysFramed ? FrameLookUnknown : look;
    else if (look != frameLook_)
        frameLook_ = FrameLookUnknown;
}

int EntryControl::ThemeState() const
{
    if (!IsWindowEnabled(hwnd))
        return ETS_DISABLED;
    if (hot)
        return ETS_HOT;
    if (HasOption(EditOption::ReadOnly))
        return ETS_READONLY;
    return state.focused ? ETS_FOCUSED : ETS_NORMAL;
}

bool EntryControl::PaintNonClient(HRGN update)
{
    if (!state.hasButton)
        return false;
    // The system's frame first, so that it cannot cover the button.
    if (!PaintThemedBorder(EP_EDITTEXT, ThemeState(), update, true))
        DefaultProc(WM_NCPAINT, reinterpret_cast<WPARAM>(update), 0);
    PaintButtonArea(update);
    return true;
}

void EntryControl::PaintButtonArea(HRGN update)
{
    RECT area = buttonRect;
    if (RECT box; reinterpret_cast<UINT_PTR>(update) > NULLREGION && GetRgnBox(update, &box)) {
        box = Mapped(box, nullptr, hwnd);
        IntersectRect(&area, &area, &box);
    }
    const WindowDC frame{hwnd, WindowDC::Area::Whole};
    const HDC dc = frame.get();
    const SavedDC saved{dc};
    const RECT whole = OwnWindowRect();
    const RECT client = ClientRectOf(hwnd);
    SetWindowOrgEx(dc, whole.left, whole.top, nullptr);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    if (IntersectClipRect(dc, area.left, area.top, area.right, area.bottom) != NULLREGION)
        PaintButton(dc);
}
