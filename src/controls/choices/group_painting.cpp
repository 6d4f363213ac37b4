// How a GROUP draws its box and its caption, on the screen and on paper.
#include "controls/choices/group_control.h"
#include "foundation/support/owned.h"
#include "images/backgrounds/buffered_drawing.h"
#include "window/support/rectangles.h"

#include <morvane/dynstr.h>
#include <morvane/fonts.h>

#include <algorithm>

namespace {

// In pixels, from the left of the box. Without a theme, CaptionRect uses the width of a dialog
// base unit instead.
constexpr int ThemedCaptionMargin = 8;

} // namespace

// What the box encloses and never paints on; empty where there is no such area.
RECT GroupControl::InnerRect() const
{
    const RECT client = ClientRectOf(hwnd);
    const int sides = 2 * GetSystemMetrics(SM_CXBORDER);
    const int line = GetSystemMetrics(SM_CYBORDER);
    // A client area of 200 by 100, with charHeight 16 and one-pixel borders, gives {2, 17, 198,
    // 98}: the caption's row and one border at the top, two borders at each other side.
    const RECT inner{client.left + sides, client.top + charHeight + line, client.right - sides,
                     client.bottom - 2 * line};
    // A bevel's rings have widths of their own, so with a bevel the whole control counts as frame.
    // An empty RECT takes nothing away from the regions and clips that are built from this result.
    return bevel.IsEmpty() && !IsRectEmpty(&inner) ? inner : RECT{};
}

void GroupControl::RedrawFrame()
{
    // A group that is hiding has to pass even if it no longer counts as shown, because the place
    // where its box was still needs repainting.
    if (!hwnd || inReport || IsRedrawLocked() || (!hiding && !IsShown()))
        return;
    // With a container the ring is invalidated there, in that window's coordinates, and
    // RDW_ALLCHILDREN carries it on to the windows inside, this one among them.
    ChildList* container = BackgroundContainer();
    const HWND target = container ? container->ClientHwnd() : hwnd;
    const RECT whole = Mapped(OwnWindowRect(), hwnd, target);
    const RECT inner = Mapped(InnerRect(), hwnd, target);
    const Owned<HRGN> ring{CreateRectRgnIndirect(&whole)};
    CombineRgn(ring.get(), ring.get(), Owned<HRGN>{CreateRectRgnIndirect(&inner)}.get(), RGN_DIFF);
    // Hiding may be deferred, and until then the box would only paint itself again.
    RedrawWindow(target, nullptr, ring.get(),
                 RDW_INVALIDATE | RDW_ERASE | RDW_NOINTERNALPAINT | RDW_FRAME | (hiding ? 0 : RDW_UPDATENOW) |
                     (container ? RDW_ALLCHILDREN : 0));
}

// For changes after which the old frame may lie inside the new one.
void GroupControl::RedrawAll()
{
    // The call is qualified because GroupControl's own redrawparent repaints only the ring for the
    // present size.
    if (IsShown())
        control::redrawparent(false);
}

void GroupControl::SizeChanged(int, int)
{
    RedrawAll();
}

bool GroupControl::redrawparent(bool)
{
    RedrawFrame();
    return true;
}

bool GroupControl::redrawparent(const RECT&, bool)
{
    RedrawFrame();
    return true;
}

void GroupControl::ThemeChanged()
{
    // This comes first because RedrawFrame can paint before it returns, and that painting must not
    // meet the old handle.
    theme_.Reset();
    RedrawFrame();
}

bool GroupControl::Paint(HDC dc, const RECT*, unsigned)
{
    if (!visible())
        return true;
    // Not const, because a bevel shrinks the rectangle it is given to its own interior.
    RECT client = ClientRectOf(hwnd);
    if (!bevel.IsEmpty())
        bevel.Paint(dc, NoColour, client);
    else if (HasFlag(Attr::Boxed))
        PaintBox(dc, client);
    return true;
}

void GroupControl::PaintBox(HDC dc, const RECT& client)
{
    const SavedDC saved{dc};
    const RECT inner = InnerRect();
    if (ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom) == NULLREGION)
        return;
    SelectObject(dc, Font()->GetFont());

    SIZE digit{};
    GetTextExtentPoint32A(dc, "0", 1, &digit);
    RECT frame = client;
    // The top line runs through the middle of the caption: a digit 16 high puts it 8 below the
    // top. The limit keeps the frame of a very low box from turning upside down.
    frame.top = std::min(client.top + digit.cy / 2, client.bottom);
    DynStr caption;
    gettext(caption);
    const RECT place = caption.empty() || frame.top == frame.bottom ? RECT{} : CaptionRect(dc, client, caption);

    // The caption goes first and its place is then clipped away, so that the top line breaks
    // around the text instead of crossing it.
    if (!IsRectEmpty(&place)) {
        PaintCaption(dc, place, caption);
        ExcludeClipRect(dc, place.left, place.top, place.right, place.bottom);
    }
    PaintFrame(dc, frame);
}

UINT GroupControl::CaptionFormat() const
{
    // CaptionRect measures and PaintCaption draws with these same flags; if they differed, the
    // text might not fit its place.
    return DT_SINGLELINE | DrawTextOptions();
}

RECT GroupControl::CaptionRect(HDC dc, const RECT& client, const char* caption) const
{
    RECT text{};
    DrawTextA(dc, caption, -1, &text, DT_CALCRECT | CaptionFormat());
    // With a theme, one-pixel borders and two-pixel edges, a text 40 wide and 16 high in a client
    // area at 0, 0 gets the place {7, 0, 51, 18}, cut off where the client area ends.
    const LONG left =
        client.left + (GetTheme() ? ThemedCaptionMargin : LOWORD(GetDialogBaseUnits())) - GetSystemMetrics(SM_CXBORDER);
    return {left, client.top, std::min(left + Width(text) + 2 * GetSystemMetrics(SM_CXEDGE), client.right),
            std::min(client.top + Height(text) + GetSystemMetrics(SM_CYEDGE), client.bottom)};
}

void GroupControl::PaintFrame(HDC dc, RECT frame) const
{
    if (ThemeDrawBackgroundNoClip(GetTheme(), dc, BP_GROUPBOX, enabled() ? GBS_NORMAL : GBS_DISABLED, &frame))
        return;
    // Without the 3D look BF_MONO wins, whatever the Flat attribute says.
    const UINT look = !HasMode(Mode::Look3D) ? BF_MONO : HasFlag(Attr::Flat) ? BF_FLAT : 0;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT | look);
}

void GroupControl::PaintCaption(HDC dc, const RECT& place, const char* caption)
{
    MemDC buffer;
    MemDC_Begin(&buffer, dc, &place);
    // The parent's brush serves opaque captions, and also transparent ones when the parent could
    // not be painted beneath. The brush is the parent's, so it is not deleted here.
    if (!HasFlag(Attr::Trn) || !PaintParentBeneath(buffer.dc, place, true)) {
        const LRESULT brush = SendMessageA(GetParent(hwnd), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(buffer.dc),
                                           reinterpret_cast<LPARAM>(hwnd));
        FillRect(buffer.dc, &place, reinterpret_cast<HBRUSH>(brush));
    }
    const Selected font{buffer.dc, Font()->GetFont()};
    // Mode and colour are set after WM_CTLCOLORBTN, whose handler may have changed both in this
    // DC.
    SetBkMode(buffer.dc, TRANSPARENT);
    SetTextColor(buffer.dc, CaptionColour());
    RECT text = place;
    // CaptionRect left one edge free on either side of the text.
    text.left += GetSystemMetrics(SM_CXEDGE);
    DrawTextA(buffer.dc, caption, -1, &text, CaptionFormat());
    MemDC_BlitToRef(&buffer, SRCCOPY);
}

COLORREF GroupControl::CaptionColour() const
{
    if (const std::optional chosen = ChosenTextColour(captionColor))
        return *chosen;
    COLORREF themed;
    if (SUCCEEDED(
            ThemeGetColor(GetTheme(), BP_GROUPBOX, enabled() ? GBS_NORMAL : GBS_DISABLED, TMT_TEXTCOLOR, &themed)))
        return themed;
    return GetSysColor(enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

bool GroupControl::print(HDC dc, HDC referenceDc, bool&)
{
    if (HasFlag(Attr::Boxed)) {
        PrintTextComment(dc);
        PrintBox(dc);
        PrintComment(dc);
    }
    // The children are printed with or without a box, and after it, so that they lie on top.
    children.PrintChildren(dc, referenceDc);
    return HasFlag(Attr::Boxed);
}

void GroupControl::PrintBox(HDC dc)
{
    DynStr caption;
    gettext(caption);
    const RECT box = ClientRectOf(hwnd);
    const int width = Font()->MeasureText(caption);
    // In a box 200 wide with charHeight 16, a caption 50 wide gets the gap from 8 to 74: half a
    // character height is left free on each side of the centred text.
    RECT gap{box.left + charHeight / 2, box.top, 0, box.top + charHeight};
    gap.right = std::min(gap.left + width + charHeight, box.right - charHeight / 2);
    if (width > 0 && gap.right > gap.left)
        DrawTextAligned(dc, caption, gap, Attr::Center, ETO_CLIPPED | (HasFlag(Attr::Trn) ? 0 : ETO_OPAQUE),
                        CTLCOLOR_BTN);
    else
        gap.left = gap.right = box.left;

    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, TextColorFor(Font()->GetColour()))};
    // Declared after the pen, so that the DC lets go of the pen before it is deleted.
    const SavedDC saved{dc};
    SelectObject(dc, pen.get());
    const LONG top = box.top + charHeight / 2;
    // The pen goes from the left end of the gap round by the left, bottom and right sides to the
    // gap's right end. Without a caption both ends are the top left corner, and the last stroke
    // draws the whole top line.
    MoveToEx(dc, gap.left, top, nullptr);
    if (gap.left != box.left)
        LineTo(dc, box.left, top);
    LineTo(dc, box.left, box.bottom);
    LineTo(dc, box.right, box.bottom);
    LineTo(dc, box.right, top);
    LineTo(dc, gap.right, top);
}
