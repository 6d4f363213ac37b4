/*
 * Keeps the border and the text margins of a control's window in step with its look.
 * WantedBorderKind decides between a line and a 3D edge, and ApplyBorder compares that with
 * `borderKind`, changes the window's styles and moves its outer sides so that the interior stays
 * in place. The margins are stored either as pixels or as one of two markers, which are resolved
 * when they are sent to the window or read. Under visual styles the edge is painted in two parts,
 * so PaintThemedBorder, getdrawrect and cliptocontrol must agree on where the frame ends and the
 * interior begins.
 */
#include "controls/common/bordered_control.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/clip_info.h>
#include <morvane/fonts.h>
#include <morvane/reportscreen.h>

#include <algorithm>
#include <optional>

namespace {

// The encoded name of the system's I-beam cursor.
constexpr char IBeamName[] = "\xFF\x01\x02\x7F";

// The value of PROP:TextLeftMargin and PROP:TextRightMargin that leaves the margin to the window.
constexpr int LeftToWindow = -1;

// By how much a 3D edge is thicker than a line.
SIZE EdgeStep()
{
    // With the usual edge of 2 pixels and border of 1, the step is 1 in each direction.
    return {GetSystemMetrics(SM_CXEDGE) - GetSystemMetrics(SM_CXBORDER),
            GetSystemMetrics(SM_CYEDGE) - GetSystemMetrics(SM_CYBORDER)};
}

int Thickness(const BorderedControl& target, int borderMetric, int edgeMetric)
{
    // A kind other than Edge, even None, counts as one border. An edge counts in full without
    // visual styles, usually 2 pixels, and one border less with them.
    if (target.ResolveBorderKind(Border::Current) != Border::Edge)
        return GetSystemMetrics(borderMetric);
    return GetSystemMetrics(edgeMetric) - (target.IsThemed() ? GetSystemMetrics(borderMetric) : 0);
}

// WM_NCPAINT passes 1 for the whole window.
bool IsRealRegion(HRGN update)
{
    return reinterpret_cast<std::uintptr_t>(update) > 1;
}

} // namespace

BorderedControl::BorderedControl(const Dgenctrl* record, FieldCreator& creator, bool noUse)
    : control{record, creator, noUse}
{
}

BorderedControl::BorderedControl(const BorderedControl& source, FieldCreator& creator)
    : control{source, creator}, theme{source.theme}, edgeExStyle{source.edgeExStyle}
{
}

bool BorderedControl::SetProperty(int prop, const char* value)
{
    if (prop != Prop::TextLeftMargin && prop != Prop::TextRightMargin)
        return control::SetProperty(prop, value);
    std::uint16_t& margin = prop == Prop::TextLeftMargin ? leftMargin : rightMargin;
    // Zero and above are program units, kept as pixels and held below ClassMargin so that a huge
    // margin cannot be mistaken for a marker. Of the negative values, -1 stands for the window's
    // choice, and any other, such as -2, brings back the class's default.
    if (const int units = PropertyNumber(value); units >= 0)
        margin = std::clamp<int>(ScaleX(window, units), 0, ClassMargin - 1);
    else
        margin = units == LeftToWindow ? WindowMargin : ClassMargin;
    ApplyMargins();
    return true;
}

bool BorderedControl::GetProperty(int prop) const
{
    int pixels = 0;
    if (prop == Prop::TextLeftMargin)
        GetMargins(&pixels, nullptr);
    else if (prop == Prop::TextRightMargin)
        GetMargins(nullptr, &pixels);
    else
        return control::GetProperty(prop);
    // The answer is the margin in effect, so a margin that was set to -1 reads back as what the
    // window chose and not as -1.
    return AnswerLong(UnscaleX(window, pixels));
}

BorderStyle BorderedControl::WantedBorderKind() const
{
    // Visual styles always get the edge. Without them it takes the 3D look, and the Trn and Flat
    // attributes speak against it.
    return IsThemed() || (HasMode(Mode::Look3D) && !HasFlag(Attr::Trn | Attr::Flat)) ? Border::Edge : Border::Line;
}

BorderStyle BorderedControl::ResolveBorderKind(BorderStyle kind) const
{
    // Current can itself turn out to be NotApplied, as it does before the first ApplyBorder. Hence
    // the order: first the stored kind, then the window's extended style.
    if (kind == Border::Current)
        kind = borderKind;
    if (kind != Border::NotApplied)
        return kind;
    return GetWindowLongA(hwnd, GWL_EXSTYLE) & edgeExStyle ? Border::Edge : Border::Line;
}

int BorderedControl::BorderWidth() const
{
    return Thickness(*this, SM_CXBORDER, SM_CXEDGE);
}

int BorderedControl::BorderHeight() const
{
    return Thickness(*this, SM_CYBORDER, SM_CYEDGE);
}

void BorderedControl::AdjustForBorder(RECT& rect, BorderStyle kind) const
{
    // Exact inverse of UnAdjustForBorder for the same kind. With a step of 1, {10, 10, 110, 30}
    // becomes {9, 9, 111, 31} for an edge and stays as it is for a line.
    if (ResolveBorderKind(kind) == Border::Edge)
        InflateRect(&rect, EdgeStep().cx, EdgeStep().cy);
}

void BorderedControl::UnAdjustForBorder(RECT& rect, BorderStyle kind) const
{
    if (ResolveBorderKind(kind) == Border::Edge)
        InflateRect(&rect, -EdgeStep().cx, -EdgeStep().cy);
}

void BorderedControl::ApplyBorder(bool repaint)
{
    const BorderStyle wanted = WantedBorderKind();
    // Without a window `borderKind` is left alone, so that a later call still sees the difference
    // and does the work.
    if (wanted == borderKind || !hwnd)
        return;
    RECT rect = GetRectInParent();
    // The old border is taken off with the old kind before the new one is put on. Going from line
    // to edge and back therefore returns to the same rectangle, and repeated changes do not make
    // the window creep.
    UnAdjustForBorder(rect, borderKind);
    AdjustForBorder(rect, wanted);

    ModifyStyle(WS_BORDER, wanted == Border::Line);
    const DWORD exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (const DWORD changed = wanted == Border::Edge ? exStyle | edgeExStyle : exStyle & ~edgeExStyle;
        changed != exStyle)
        SetWindowLongA(hwnd, GWL_EXSTYLE, changed);
    // Stored before SetWindowPos, which sends messages to the window at once; handlers that ask
    // for the current kind must get the new one.
    borderKind = wanted;
    // SWP_FRAMECHANGED is required, as Windows does not work out the frame anew after a change of
    // styles alone.
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, Width(rect), Height(rect),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | (repaint ? 0 : SWP_NOREDRAW));
}

void BorderedControl::attach3d(bool on)
{
    // The look has to change first, because WantedBorderKind reads it.
    Set3DLook(on);
    ApplyBorder(true);
}

void BorderedControl::ThemeChanged()
{
    theme.Reset();
    redraw();
}

bool BorderedControl::PaintThemedBorder(int part, int state, HRGN update, bool insetEdge)
{
    const HTHEME handle = GetTheme();
    if (!handle)
        return false;
    const RECT whole = OwnWindowRect();
    RECT inner = whole;
    // With `insetEdge` the full edge is painted. Without it only the outer step is, and
    // getdrawrect gives the remaining strip to the client area. For a line border that step is
    // nothing, so the clip comes out empty and the method returns true without drawing.
    if (insetEdge)
        InflateRect(&inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    else
        UnAdjustForBorder(inner, Border::Current);

    const WindowDC surface{hwnd, WindowDC::Area::Whole};
    const HDC dc = surface.get();
    const SavedDC saved{dc};
    // Makes the client coordinates of `whole` valid in a DC that starts at the window's corner: if
    // `whole` begins at -2, -2, that point lands on the DC's first pixel.
    SetWindowOrgEx(dc, whole.left, whole.top, nullptr);
    if (ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom) == NULLREGION)
        return true;
    // The region arrives in screen coordinates. Only its bounding box limits the painting, so
    // somewhat more than the region may be drawn.
    if (RECT box; IsRealRegion(update) && GetRgnBox(update, &box) != ERROR) {
        box = Mapped(box, nullptr, hwnd);
        if (IntersectClipRect(dc, box.left, box.top, box.right, box.bottom) == NULLREGION)
            return true;
    }
    ThemeDrawParentBackgroundNoClip(hwnd, dc, handle, part, state, &whole);
    return true;
}

void BorderedControl::getdrawrect(HWND other, RECT& rect) const
{
    rect = Mapped(ClientRectOf(hwnd), hwnd, other);
    if (!IsThemed() || borderKind != Border::Edge)
        return;
    // A themed edge is thinner than the room that Windows leaves for it; the rest is painted with the client area.
    RECT inside;
    control::getdrawrect(other, inside);
    UnAdjustForBorder(inside, Border::Edge);
    const auto extend = [](LONG& side, LONG limit, int gap) {
        // A side moves only when exactly one border separates it from the themed edge. In a window
        // from 0 to 100 with two-pixel edges, the left side goes from 2 to 1. If a scroll bar
        // takes up the right, the gap there is wider and that side stays.
        if (side - limit == gap)
            side = limit;
    };
    extend(rect.left, inside.left, GetSystemMetrics(SM_CXBORDER));
    extend(rect.top, inside.top, GetSystemMetrics(SM_CYBORDER));
    extend(rect.right, inside.right, -GetSystemMetrics(SM_CXBORDER));
    extend(rect.bottom, inside.bottom, -GetSystemMetrics(SM_CYBORDER));
}

void BorderedControl::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass == ClipPass::FirstErase || IsHiddenOrDead())
        return;
    const HWND surface = clip.container->ClientHwnd() ? clip.container->ClientHwnd() : GetParent(hwnd);
    RECT whole;
    // The base class gives the whole window; the override, used for `interior` below, leaves the
    // frame out.
    control::getdrawrect(surface, whole);
    if (!surface || !clip.Intersects(&whole))
        return;
    RECT interior;
    getdrawrect(surface, interior);

    if (drawtransparent()) {
        // A transparent control claims just its frame and leaves the interior to the container's
        // background.
        const Owned<HRGN> ring{CreateRectRgnIndirect(&whole)};
        CombineRgn(ring.get(), ring.get(), Owned<HRGN>{CreateRectRgnIndirect(&interior)}.get(), RGN_DIFF);
        clip.AddRegion(ring.get());
    } else if (!IsRedrawLocked()) {
        // An opaque control claims its whole rectangle, so nobody else erases its interior;
        // outside the Paint pass it is therefore filled with the control's own background here.
        const BrushDescriptor* background = getcolorbrush(ColourTriple::Background, false);
        if (background && clip.pass != ClipPass::Paint)
            clip.FillColour(&interior, background->Colour());
        clip.AddRect(&whole);
    }
}

int BorderedControl::DefaultMargin() const
{
    constexpr int withoutFont = 2;
    FontInstance* font = Font();
    if (!font)
        return withoutFont;
    // With charWidth 8 these faces get a margin of 4. Others get 2 on the screen and none in a
    // report.
    if (font->FaceType() & (TRUETYPE_FONTTYPE | FaceTypeBit::PostScriptOpenType))
        return charWidth / 2;
    return inReport ? 0 : (charWidth + 2) / 4;
}

void BorderedControl::ApplyMargins()
{
    // Only ClassMargin is replaced. WindowMargin goes out unchanged, because EC_USEFONTINFO is
    // what tells an edit window to choose the margin itself.
    const auto resolved = [&](int margin) { return margin == ClassMargin ? DefaultMargin() : margin; };
    SendMessageA(hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                 MAKELPARAM(resolved(leftMargin), resolved(rightMargin)));
}

void BorderedControl::GetMargins(int* left, int* right) const
{
    // Each is worked out once, for both sides: the class's margin asks the font's device.
    std::optional<DWORD> window;
    std::optional<int> byClass;
    const auto resolved = [&](int margin, bool isLeft) -> int {
        if (margin == WindowMargin) {
            if (!window)
                window = WindowMargins();
            return isLeft ? LOWORD(*window) : HIWORD(*window);
        }
        if (margin != ClassMargin)
            return margin;
        if (!byClass)
            byClass = DefaultMargin();
        return *byClass;
    };
    if (left)
        *left = resolved(leftMargin, true);
    if (right)
        *right = resolved(rightMargin, false);
}

DWORD BorderedControl::WindowMargins() const
{
    return SendMessageA(hwnd, EM_GETMARGINS, 0, 0);
}

void BorderedControl::SetIBeamCursor()
{
    // A CURSOR attribute wins.
    if (!cursor.handle())
        cursor.Load(IBeamName);
}
