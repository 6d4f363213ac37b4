// Painting one tab of the strip: its face in one of five looks, its caption, which may be rotated, and its icon.
//
// In a record's rectangle L, T, R, B the outer side is the strip's side, and the page lies on the opposite one.
#include "controls/sheet/sheet_control.h"

#include "controls/common/borders.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/support/rectangles.h"

#include <morvane/colours.h>
#include <morvane/dynstr.h>

#include <algorithm>
#include <array>
#include <string>

namespace {

// Indexed by Side; adding an entry moves that edge two pixels towards the middle of the tab, past
// its border.
constexpr std::array<int, 4> Inset{2, 2, -2, -2};
// One pixel inward from each side. Opposite sides have opposite signs, so the entry for the
// strip's side also points towards the page.
constexpr std::array<int, 4> Direction{1, 1, -1, -1};
// Entry n belongs to the corner between side n and the next one clockwise: left and top, top and
// right, right and bottom, bottom and left.
constexpr std::array<int, 4> CornerColours{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_WINDOWFRAME, COLOR_BTNSHADOW};
// One style for each single side, so that PaintClassic can leave sides out or break them one by
// one.
constexpr std::array<std::uint32_t, 4> SideBorders{MakeBorderStyle(5, 0, 0, 0), MakeBorderStyle(0, 5, 0, 0),
                                                   MakeBorderStyle(0, 0, 10, 0), MakeBorderStyle(0, 0, 0, 10)};
constexpr COLORREF OtherTabOutline = RGB(0x7F, 0x7F, 0x7F);

// The order is that of a RECT's members, so a side also serves as an index for Edge. Adding 2
// modulo 4 gives the opposite side, adding 1 or 3 the neighbours.
enum Side { LeftSide, TopSide, RightSide, BottomSide };

// The caption with its ampersands taken out, and the index of the hot letter in it, or -1.
struct Caption {
    // Needs a text that is not null; DrawCaption sees to that. "Save && E&xit" becomes "Save &
    // Exit" with the hot letter at index 8, the x.
    explicit Caption(const char* text)
    {
        for (const char* at = text; *at; ++at) {
            if (*at == '&') {
                if (at[1] == '&') {
                    shown += '&';
                    ++at;
                    continue;
                }
                // Only the first single ampersand counts. A later one is dropped without effect,
                // and so is one at the end of the text.
                if (hotLetter < 0 && at[1])
                    hotLetter = static_cast<int>(shown.size());
                continue;
            }
            shown += *at;
        }
    }

    std::string shown;
    int hotLetter = -1;
};

// The part is laid out for `drawn`, but only what falls inside `clip` appears. This lets a few
// rows or columns of a larger part be used alone.
void Slice(HTHEME theme, HDC dc, int part, int state, const RECT& drawn, const RECT& clip)
{
    ThemeDrawBackgroundRect(theme, dc, part, state, drawn.left, drawn.top, drawn.right, drawn.bottom, clip.left,
                            clip.top, clip.right, clip.bottom);
}

void StrokeOutline(HDC dc, const std::vector<POINT>& points, COLORREF outline, COLORREF fill)
{
    // Pen and brush are declared before they are selected, so they are deselected first when the
    // function ends; GDI does not delete an object still selected into a DC.
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, outline)};
    const Owned<HBRUSH> brush{CreateSolidBrush(fill)};
    const Selected selectedPen{dc, pen.get()};
    const Selected selectedBrush{dc, brush.get()};
    BeginPath(dc);
    MoveToEx(dc, points.front().x, points.front().y, nullptr);
    for (std::size_t n = 1; n < points.size(); ++n)
        LineTo(dc, points[n].x, points[n].y);
    // The outline is closed on the page side too. PaintChamfered then covers that line for the
    // current tab.
    LineTo(dc, points.front().x, points.front().y);
    EndPath(dc);
    StrokeAndFillPath(dc);
}

void Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2)
{
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, colour)};
    const Selected selected{dc, pen.get()};
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end point itself, so callers give the position one past the last
    // pixel.
    LineTo(dc, x2, y2);
}

} // namespace

// True only when the sheet is themed and the tab theme really opens; otherwise PaintTab falls back
// to the classic look.
bool TabControl::OpenThemes()
{
    const SheetControl* sheet = Sheet();
    if (!sheet || !sheet->IsThemed())
        return false;
    // Fetched for PaintThemed, which uses button parts for tabs that are not current, but it does
    // not affect the answer.
    buttonTheme.Get(hwnd);
    return tabTheme.Get(hwnd) != nullptr;
}

FontInstance* TabControl::CaptionFont()
{
    // In tenths of a degree: 900 is a caption reading upwards. At 0 the tab's own font is used and
    // no clone is made.
    const int angle = Sheet() ? Sheet()->angle : 0;
    if (angle == 0)
        return Font();
    // The clone is kept between paintings and replaced when the sheet's angle no longer matches
    // it.
    if (!captionFont || captionFont->GetAngle() != angle) {
        captionFont.reset(Font() ? Font()->Clone() : nullptr);
        if (captionFont)
            captionFont->SetAngle(angle);
    }
    return captionFont.get();
}

// Enlarges the current tab, lets one of the looks paint the face, then places the icon and
// caption. The looks may move the rectangle and text position in the record, so the face must come
// first.
void TabControl::PaintTab(HDC dc, TabPaintRecord& record)
{
    SheetControl& sheet = *Sheet();
    FontInstance* font = CaptionFont();
    const Selected selectedFont{dc, font ? font->GetFont() : nullptr};
    // The sheet set this colour once for the whole strip, so it must be put back for the next tab.
    const COLORREF previousColour = GetTextColor(dc);
    if (record.enabled && Font() && Font()->GetColour() != NoColour)
        SetTextColor(dc, ResolveColour(Font()->GetColour()));

    const int s = record.side;
    RECT& rect = record.rect;
    // The text starts four pixels in from the left and top, but only two on the side where the
    // strip lies on the right or bottom. A rectangle at 10, 5 gives 14, 9 for a top strip and 14,
    // 7 for a bottom one.
    record.textX = rect.left + 2 + (s != RightSide ? 2 : 0);
    record.textY = rect.top + 2 + (s != BottomSide ? 2 : 0);
    if (record.kind == TabPaintRecord::Current) {
        // The current tab grows two pixels on its three free sides, and one pixel into the page
        // below. For a top strip 50, 10, 110, 30 becomes 48, 8, 112, 31, and the text moves up by
        // two.
        for (const int grown : {s, (s + 1) % 4, (s + 3) % 4})
            Edge(rect, grown) -= 2 * Direction[grown];
        Edge(rect, (s + 2) % 4) += Direction[s];
        (s % 2 == 0 ? record.textX : record.textY) -= 2 * Direction[s];
    }

    switch (record.style) {
    case TabStyle::Chamfered:
    case TabStyle::ChamferedColoured: PaintChamfered(dc, record); break;
    case TabStyle::Flat: PaintFlat(dc, record); break;
    case TabStyle::Boxed: PaintBoxed(dc, record); break;
    default:
        // Of the five looks only the standard one is drawn from theme parts.
        if (OpenThemes())
            PaintThemed(dc, record);
        else
            PaintClassic(dc, record);
        break;
    }

    const int iconWidth = GetSystemMetrics(SM_CXSMICON);
    const int iconHeight = GetSystemMetrics(SM_CYSMICON);
    int x = record.textX, y = record.textY;
    POINT iconAt{x, y};
    int embossX = 1, embossY = 1;
    // The remainder keeps the sign of the angle, so a full turn is added first: -900 becomes 2700.
    // The branches below each take the quarter turn nearest to the angle.
    const int a = ((sheet.angle % 3600) + 3600) % 3600;
    if (a <= 450 || a > 3150) {
        if (icon)
            x += iconWidth + 2;
    } else if (a <= 1350) {
        // The caption reads upwards, so it starts from the bottom. In a tab from 10 to 90 a y of
        // 14 becomes 86; a 16 pixel icon then lies from 70 to 86 and the text starts at 68.
        y = rect.bottom - (y - rect.top);
        embossY = -1;
        if (icon) {
            y -= iconHeight;
            iconAt.y = y;
            y -= 2;
        }
    } else if (a <= 2250) {
        // Upside down, the text runs leftwards from the right end, so both coordinates are
        // mirrored in the rectangle.
        x = rect.right - (x - rect.left);
        y = rect.bottom - (y - rect.top);
        embossX = embossY = -1;
        if (icon)
            x -= iconWidth + 2;
    } else {
        // The caption reads downwards and its lines extend to the left, so only x is mirrored, and
        // the icon comes above the text.
        x = rect.right - (x - rect.left);
        embossX = -1;
        if (icon)
            y += iconHeight + 2;
    }

    DynStr text;
    gettext(text);
    // The light copy goes first and the dark one over it, which makes the text look engraved. The
    // offset follows the rotation, so the light edge stays below and to the right as seen by the
    // reader.
    if (IsTabDisabled()) {
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawCaption(dc, x + embossX, y + embossY, text.c_str(), rect);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    }
    DrawCaption(dc, x, y, text.c_str(), rect);
    SetTextColor(dc, previousColour);
    if (icon) {
        // The icon is stretched to the small system size, the same size the text position above
        // leaves room for.
        const RECT place{iconAt.x, iconAt.y, iconAt.x + iconWidth, iconAt.y + iconHeight};
        DrawImage(icon.get(), dc, &place, IsTabDisabled() ? ImageEffect::LightGrey : ImageEffect::Plain,
                  ImageLayout::Stretched);
    }
}

// Draws the caption clipped to the tab, then an underscore under the hot letter in the same font,
// so that it turns with the text.
void TabControl::DrawCaption(HDC dc, int x, int y, const char* text, const RECT& clip)
{
    if (!text || !*text)
        return;
    const Caption caption{text};
    UINT options = ETO_CLIPPED;
    if (layout == ReadingOrder::RightToLeft)
        options |= ETO_RTLREADING;
    ExtTextOutA(dc, x, y, options, &clip, caption.shown.data(), static_cast<UINT>(caption.shown.size()), nullptr);
    // Without a hot letter, or while accelerators are not to be shown, the plain text is all there
    // is.
    if (caption.hotLetter < 0 || !ShowAccelerators())
        return;
    // Where the hot letter starts, found the way the text was drawn, so that rotated captions work too.
    const Owned<HDC> scratch{CreateCompatibleDC(dc)};
    POINT at{x, y};
    {
        // The scratch DC needs the same font, rotation included, or the distance measured would be
        // wrong. The block puts the old font back before the DC goes.
        const Selected font{scratch.get(), GetCurrentObject(dc, OBJ_FONT)};
        // In this mode TextOutA ignores its own coordinates, starts at the current position and
        // moves that on past the text. For "E&xit" only the E is written, so the position ends
        // where the x begins.
        SetTextAlign(scratch.get(), TA_UPDATECP);
        MoveToEx(scratch.get(), x, y, nullptr);
        ::TextOutA(scratch.get(), 0, 0, caption.shown.data(), caption.hotLetter);
        GetCurrentPositionEx(scratch.get(), &at);
    }
    ExtTextOutA(dc, at.x, at.y, options, &clip, "_", 1, nullptr);
}

// ---- The five looks ----

void TabControl::PaintClassic(HDC dc, const TabPaintRecord& record)
{
    const RECT& r = record.rect;
    const int s = record.side;
    const int opp = (s + 2) % 4;
    const bool acrossTop = s == TopSide || s == BottomSide;
    // The side towards the page stays open, and a neighbour of the current tab leaves out the side
    // that touches it, as the current tab's own border stands there.
    std::array<bool, 4> drawn{true, true, true, true};
    drawn[opp] = false;
    if (record.kind == TabPaintRecord::AfterCurrent)
        drawn[acrossTop ? LeftSide : TopSide] = false;
    if (record.kind == TabPaintRecord::BeforeCurrent)
        drawn[acrossTop ? RightSide : BottomSide] = false;

    if (BrushDescriptor* brush = getcolorbrush(ColourTriple::Background, false)) {
        RECT face = r;
        // The face stops short of the two pixel borders but reaches right up to the page on the
        // open side.
        for (int side = 0; side < 4; ++side) {
            if (side != opp)
                Edge(face, side) += Inset[side];
        }
        // FillSolid paints in the DC's background colour, which is therefore changed only for this
        // call.
        const COLORREF previous = SetBkColor(dc, brush->rgb());
        FillSolid(dc, &face);
        SetBkColor(dc, previous);
    }

    const int farSide = acrossTop ? RightSide : BottomSide;
    const int nearSide = acrossTop ? LeftSide : TopSide;
    for (int side = 0; side < 4; ++side) {
        if (!drawn[side])
            continue;
        RECT band = r;
        // The band is the two pixels along this side: for the top side of a tab at 10 it runs from
        // 10 to 12.
        Edge(band, (side + 2) % 4) = Edge(r, side) + Inset[side];
        for (const int end : {(side + 1) % 4, (side + 3) % 4}) {
            // Two pixels are left free at each corner, but a side that runs to the page goes all
            // the way.
            if (end != opp)
                Edge(band, end) += Inset[end];
        }
        const bool vertical = side == LeftSide || side == RightSide;
        // A side marked as broken shows that more tabs follow out of view, and gets a zigzag in
        // place of a straight edge.
        if (side == farSide && (record.broken & TabPaintRecord::FarEnd))
            PaintZigzagBand(dc, SideBorders[side], band, vertical, 1, 3);
        else if (side == nearSide && (record.broken & TabPaintRecord::NearEnd))
            PaintZigzagBand(dc, SideBorders[side], band, vertical, 1, 3);
        else
            PaintBorderBetween(dc, SideBorders[side], NoColour, band.left, band.top, band.right, band.bottom);
        // A corner pixel is painted only where both sides that meet there are drawn.
        const int after = (side + 1) % 4;
        if (!drawn[after])
            continue;
        // The pixel one in from the corner between this side and the next; the corner itself stays unpainted.
        static constexpr std::array<POINT, 4> corners{POINT{1, 1}, POINT{-2, 1}, POINT{-2, -2}, POINT{1, -2}};
        // For side 1, the top, this is the upper right corner: a tab with its right at 112 and top
        // at 8 gets the pixel at 110, 9.
        const int x = (side == LeftSide || side == BottomSide ? r.left : r.right) + corners[side].x;
        const int y = (side == LeftSide || side == TopSide ? r.top : r.bottom) + corners[side].y;
        FillSysColourRect(dc, x, y, x + 1, y + 1, CornerColours[side]);
    }
}

namespace {

// A themed tab is built of slices of the tab, pane and push button parts, each drawn in a rectangle of its own and
// clipped to a strip. It keeps the tab's edges (L, T, R, B), with its ends pulled in to meet the page's (pL, pT, pR,
// pB).
class ThemedTabPainter {
public:
    ThemedTabPainter(HDC dc, HTHEME tab, HTHEME button, const TabPaintRecord& record, const RECT& page)
        : dc{dc}, tab{tab}, button{button}, current{record.kind == TabPaintRecord::Current}, pL{page.left},
          pT{page.top}, pR{page.right}, pB{page.bottom}, L{record.rect.left}, T{record.rect.top}, R{record.rect.right},
          B{record.rect.bottom}
    {
        const int s = record.side;
        const bool acrossTop = s == TopSide || s == BottomSide;
        // Bound to the members, so that one set of rules adjusts the ends along the strip in
        // either direction.
        int& farEnd = acrossTop ? R : B;
        int& nearEnd = acrossTop ? L : T;
        const int pageFar = acrossTop ? pR : pB;
        const int pageNear = acrossTop ? pL : pT;
        const bool reachesFar = farEnd >= pageFar;
        // With the page's far edge at 200, a tab ending at 201 is pulled in to 199 and one ending
        // at 198 to 197, while one ending at 150 stays. The test is made before the end moves,
        // since farClip needs the answer as well.
        if (reachesFar)
            farEnd -= 2;
        else if (farEnd == pageFar - 2)
            farEnd -= 1;
        if (current && nearEnd != pageNear)
            nearEnd -= 1;
        // Clips that end at the far end of a current tab on the page's far edge reach two pixels further.
        farClip = current && reachesFar ? 2 : 0;
        // Taken after the ends have moved, because the side tabs use it to keep their parts at one
        // height.
        h = B - T;
    }

    void PaintTop() const
    {
        if (current) {
            // The part is laid out four pixels taller than what is shown, so that its lower edge
            // is cut off and the tab runs into the page.
            item({L, T, R, B + 4}, {L, T, R, B});
        } else {
            // The first rows get wider step by step to round the corners: with L at 10 and R at 70
            // they cover 12 to 67, then 11 to 68, then 9 to 69. Pane slices give the outer edge,
            // and button slices laid over them the face, so the order matters.
            pane(Normal, {L - 1, T, R, B + 4}, {L + 2, T, R - 3, T + 1});
            pane(Normal, {L - 1, T + 1, R, B + 4}, {L + 1, T + 1, R - 2, T + 2});
            push({L - 1, T - 1, R, B + 4}, {L + 2, T + 1, R - 3, T + 2});
            pane(Normal, {L, T - 3, R + 1, B + 4}, {L - 1, T + 2, R - 1, B});
            push({L - 1, T - 1, R, B + 4}, {L + 1, T + 2, R - 2, B});
        }
    }

    void PaintBottom() const
    {
        if (current) {
            // This slice runs along the whole page and not just the tab, because it renews the
            // page's edge before the tab is joined to it.
            pane(Chosen, {pL, T - 13, pR, T + 2}, {pL, T - 3, pR, T - 2});
            for (int y = T - 2; y <= B - 4; ++y)
                pane(Chosen, {L, y - 10, R + 2, y + 5}, {L, y, R + farClip, y + 1});
            // These three rows take the third, second and first line of a tab part that hangs
            // below them, which turns the upper edge of a tab upside down to form the lower edge.
            item({L, B - 5, R, B + 15}, {L, B - 3, R + farClip, B - 2});
            item({L, B - 3, R, B + 15}, {L, B - 2, R + farClip, B - 1});
            item({L, B - 1, R, B + 15}, {L, B - 1, R + farClip, B});
        } else {
            // The steps of the top look in reverse: the body comes first and the last two rows
            // grow narrower.
            pane(Normal, {L, T - 4, R + 1, B + 1}, {L - 1, T - 2, R - 1, B - 2});
            push({L - 1, T - 6, R, B + 1}, {L + 1, T - 2, R - 2, B - 2});
            pane(Normal, {L + 1, T - 6, R + 2, B + 1}, {L + 1, B - 2, R - 2, B - 1});
            push({L - 1, T - 6, R, B + 1}, {L + 2, B - 2, R - 3, B - 1});
            pane(Normal, {L + 1, T - 6, R + 2, B + 2}, {L + 2, B - 1, R - 3, B});
        }
    }

    void PaintLeft() const
    {
        if (current) {
            // The pane slices make the face and its join with the page; the tab part then supplies
            // only the three outer columns.
            pane(Chosen, {L, pT, R + 6, pB}, {R, T + 1, R + 1, B - 1 + farClip});
            pane(Chosen, {L, T, R + 4, B + 2}, {L + 3, T, R, B + farClip});
            pane(Chosen, {L, pT, R + 4, pB}, {L + 3, T + 1, R, B - 1 + farClip});
            item({L, T, R + 4, B + 2}, {L, T, L + 3, T + 2});
            for (int y = T + 2; y <= B - 3; ++y)
                item({L - 1, y - 1, R + 3, y + h + 1}, {L, y, L + 3, y + 1});
            // The last two rows use the part's second and then first line, a mirror image of the
            // upper end.
            item({L, B - 3, R + 4, B + h - 1}, {L, B - 2, L + 3, B - 1});
            item({L, B - 1, R + 4, B + h + 1}, {L, B - 1, L + 3, B + farClip});
        } else {
            // The ends are rounded as in the top look, but here the slices run to R, where the
            // page begins, and only the left corners are stepped.
            pane(Normal, {L - 1, T, R + 4, B}, {L + 2, T, R, T + 1});
            pane(Normal, {L - 1, T + 1, R + 4, B}, {L + 1, T + 1, R, T + 2});
            push({L - 1, T - 1, R + 4, B}, {L + 2, T + 1, R, T + 2});
            pane(Normal, {L, T - 3, R + 5, B}, {L - 1, T + 2, R - 1, B - 3});
            push({L - 1, T - 1, R + 4, B}, {L + 1, T + 2, R, B - 3});
            pane(Normal, {L + 1, T - 1, R + 6, B}, {L + 1, B - 3, R, B - 2});
            push({L - 1, T - 1, R + 4, B}, {L + 2, B - 3, R, B - 2});
            pane(Normal, {L + 1, T - 1, R + 6, B + 1}, {L + 2, B - 2, R, B - 1});
        }
    }

    void PaintRight() const
    {
        if (current) {
            // As with a bottom strip, a line along the full side of the page is renewed before the
            // tab is painted over it.
            pane(Chosen, {L - 5, pT, R + 1, pB}, {L - 3, pT, L - 2, pB});
            pane(Chosen, {L - 4, T, R, B + 2}, {L - 2, T, R, B + farClip});
            pane(Chosen, {L - 4, pT, R + 1, pB}, {L - 2, T + 1, R - 3, B - 1 + farClip});
            // The mirror of the left look: the tab part shows only in its three rightmost columns,
            // with the same rows repeated and reversed.
            item({L - 4, T, R, B + 2}, {R - 3, T, R, T + 2});
            for (int y = T + 2; y <= B - 3; ++y)
                item({L - 3, y - 1, R + 1, y + h + 1}, {R - 3, y, R, y + 1});
            item({L - 4, B - 3, R, B + h - 1}, {R - 3, B - 2, R, B - 1});
            item({L - 4, B - 1, R, B + h + 1}, {R - 3, B - 1, R, B + farClip});
        } else {
            // Only the right corners are stepped; the left side of each slice starts two pixels
            // into the page.
            pane(Normal, {L - 6, T, R + 1, B}, {L - 2, T, R - 2, T + 1});
            pane(Normal, {L - 6, T + 1, R + 1, B}, {L - 2, T + 1, R - 1, T + 2});
            push({L - 6, T - 1, R + 1, B}, {L - 2, T + 1, R - 2, T + 2});
            pane(Normal, {L - 5, T - 3, R + 2, B}, {L - 2, T + 2, R, B - 3});
            push({L - 6, T - 1, R + 1, B}, {L - 2, T + 2, R - 1, B - 3});
            pane(Normal, {L - 4, T - 1, R + 3, B}, {L - 2, B - 3, R - 1, B - 2});
            push({L - 6, T - 1, R + 1, B}, {L - 2, B - 3, R - 2, B - 2});
            pane(Normal, {L - 4, T - 1, R + 3, B + 1}, {L - 2, B - 2, R - 2, B - 1});
        }
    }

private:
    static constexpr int Chosen = TIS_SELECTED, Normal = TIS_NORMAL;

    // Used for the current tab alone, hence the fixed state. The other tabs are put together from
    // pane and button slices.
    void item(RECT d, RECT c) const { Slice(tab, dc, TABP_TABITEM, Chosen, d, c); }
    void pane(int state, RECT d, RECT c) const { Slice(tab, dc, TABP_PANE, state, d, c); }
    void push(RECT d, RECT c) const { Slice(button, dc, BP_PUSHBUTTON, PBS_NORMAL, d, c); }

    HDC dc;
    HTHEME tab;
    HTHEME button;
    bool current;
    int pL, pT, pR, pB;
    // Adjusted copies of the record's edges, so the caption is still placed by the record's own
    // rectangle.
    int L, T, R, B;
    int farClip = 0;
    int h = 0;
};

} // namespace

void TabControl::PaintThemed(HDC dc, const TabPaintRecord& record)
{
    const RECT& page = Sheet()->strip.pageRect;
    const HTHEME tab = tabTheme.Get(hwnd);
    const HTHEME button = buttonTheme.Get(hwnd);
    // The painter works on the record as PaintTab has enlarged it, and on the page in the same
    // coordinates.
    const ThemedTabPainter painter{dc, tab, button, record, page};
    switch (record.side) {
    case TopSide: painter.PaintTop(); break;
    case BottomSide: painter.PaintBottom(); break;
    case LeftSide: painter.PaintLeft(); break;
    default: painter.PaintRight(); break;
    }
}

// Builds the outline as a list of points, fills it in one piece, and for the current tab opens the
// side towards the page. The changes to the record also move the caption.
void TabControl::PaintChamfered(HDC dc, TabPaintRecord& record)
{
    RECT& r = record.rect;
    const int s = record.side;
    const bool current = record.kind == TabPaintRecord::Current;
    // On the right and bottom the whole tab, text included, moves one pixel towards the page.
    if (s == RightSide || s == BottomSide) {
        const int dx = s == RightSide ? -1 : 0, dy = s == BottomSide ? -1 : 0;
        OffsetRect(&r, dx, dy);
        record.textX += dx;
        record.textY += dy;
    }
    if (current)
        Edge(r, (s + 2) % 4) += Direction[(s + 2) % 4];

    const BrushDescriptor* own = colours.Entry(ColourTriple::Background);
    COLORREF fill = GetSysColor(COLOR_WINDOW);
    // The tab's own colour counts only in the coloured variant and only if set on the tab itself.
    // Otherwise the current tab has the window colour and the others a changed shade of it.
    if (record.style == TabStyle::ChamferedColoured && own)
        fill = own->rgb();
    else if (!current)
        fill = AdjustColour(static_cast<ColourValue>(fill), -10, 0);
    const COLORREF outline = current ? RGB(0, 0, 0) : OtherTabOutline;

    // Copies, so that the further growth below alters the outline but not the rectangle that clips
    // the caption.
    int L = r.left, T = r.top, R = r.right, B = r.bottom;
    std::vector<POINT> points;
    // A current tab with another before it gets a long slanted near end, which lies over that
    // neighbour. The first tab in view has no neighbour to cover and keeps a straight end.
    const bool slanted = current && !record.first;
    switch (s) {
    case LeftSide:
        if (current) {
            --L, --T, ++B;
            // The growth must not carry the top edge above the window.
            T = std::max(T, 0);
        }
        points = {{R, T}, {L + 3, T}, {L + 1, T + 2}, {L + 1, B - 2}, {L + 3, B}, {R, B}};
        break;
    case RightSide:
        if (current) {
            ++R, --T, ++B;
            T = std::max(T, 0);
        }
        points = {{L, T}, {R - 3, T}, {R - 1, T + 2}, {R - 1, B - 2}, {R - 3, B}, {L, B}};
        break;
    case TopSide: {
        const int h = B - T;
        if (slanted)
            points = {{L - h + 6, B}, {L + 4, T + 2}, {L + 9, T}, {R - 2, T}, {R, T + 2}, {R, B}};
        else
            points = {{L, T + 6}, {L + 4, T + 2}, {L + 9, T}, {R - 2, T}, {R, T + 2}, {R, B}, {L, B}};
        break;
    }
    default: {
        const int h = B - T;
        if (slanted)
            points = {{L - h + 6, T}, {L + 4, B - 2}, {L + 9, B}, {R - 2, B}, {R, B - 2}, {R, T}};
        else
            points = {{L, B - 6}, {L + 4, B - 2}, {L + 9, B}, {R - 2, B}, {R, B - 2}, {R, T}, {L, T}};
        break;
    }
    }
    StrokeOutline(dc, points, outline, fill);
    if (!current)
        return;
    // A line in the fill colour along the page side merges the tab with the page.
    if (s == TopSide || s == BottomSide) {
        const int y = s == TopSide ? B : T;
        // Starts one pixel after the first point of the outline, so that the outline's own corner
        // remains: for a slant that begins at 32 the line begins at 33. The end at R is not
        // painted, which spares the other corner.
        Line(dc, fill, record.first ? L + 1 : L - (B - T) + 7, y, R, y);
    } else {
        const int x = s == LeftSide ? R : L;
        // The first tab in view keeps one more pixel of the outline at its upper end.
        Line(dc, fill, x, record.first ? T + 2 : T + 1, x, B);
    }
}

// Only the current tab has a face; the others are bare captions with an etched line between them.
// The rectangle is a copy, so just the text position goes back to PaintTab.
void TabControl::PaintFlat(HDC dc, TabPaintRecord& record)
{
    const SheetControl& sheet = *Sheet();
    RECT r = record.rect;
    const int s = record.side;
    if (record.kind == TabPaintRecord::Current) {
        const bool themed = sheet.IsThemed();
        if (themed && (s == RightSide || s == BottomSide))
            Edge(r, (s + 2) % 4) += 2 * Direction[s];
        COLORREF fill = GetSysColor(COLOR_BTNFACE);
        if (themed)
            fill = GetSysColor(COLOR_WINDOW);
        else if (const BrushDescriptor* own = getcolorbrush(ColourTriple::Background, false))
            fill = own->rgb();
        FillWithColour(dc, r, fill);
        // Indexed by the strip's side; each entry leaves out the edge towards the page, so the
        // raised tab opens onto it.
        static constexpr std::array<UINT, 4> edges{BF_LEFT | BF_TOP | BF_BOTTOM, BF_LEFT | BF_TOP | BF_RIGHT,
                                                   BF_TOP | BF_RIGHT | BF_BOTTOM, BF_LEFT | BF_RIGHT | BF_BOTTOM};
        DrawEdge(dc, &r, BDR_RAISEDINNER, edges[s]);
        return;
    }
    (s % 2 == 0 ? record.textX : record.textY) -= Direction[s];
    // The line marks the boundary with the tab before, so the first tab needs none, and after the
    // current tab that tab's raised edge already does the job.
    if (record.first || record.afterCurrent)
        return;
    if (s == LeftSide || s == RightSide) {
        DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
    } else {
        // For horizontal strips the line stands one pixel before the tab and stops one pixel short
        // of the page side.
        r.left -= 1;
        Edge(r, (s + 2) % 4) += Direction[s] * -1;
        DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
    }
}

void TabControl::PaintBoxed(HDC dc, TabPaintRecord& record)
{
    RECT r = record.rect;
    const int s = record.side;
    const bool current = record.kind == TabPaintRecord::Current;
    // The current tab was enlarged by two pixels at each end, which this takes back; the others
    // lose one at each end, so two pixels stay free between neighbours.
    const int shorten = current ? 2 : 1;
    const int along = s == TopSide || s == BottomSide ? 0 : 1;
    Edge(r, along) += shorten;
    Edge(r, along + 2) -= shorten;
    // Moves the page side one pixel away from the page. For the current tab that cancels the pixel
    // added in PaintTab.
    Edge(r, (s + 2) % 4) -= Direction[(s + 2) % 4] * -1;
    // These shifts go into the record, because PaintTab places the icon and caption from it after
    // this returns.
    if (current) {
        switch (s) {
        case LeftSide: record.textX -= 1; break;
        case TopSide: record.textY -= 1; break;
        case RightSide: record.textX += 2; break;
        default: record.textY += 1; break;
        }
    } else if (s == RightSide) {
        record.textX += 1;
    } else if (s == BottomSide) {
        record.textY += 1;
    }
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 1, AdjustColour(SystemColour(COLOR_HIGHLIGHT), 50, 0))};
    const Owned<HBRUSH> brush{CreateSolidBrush(GetSysColor(current ? COLOR_WINDOW : COLOR_BTNFACE))};
    const Selected selectedPen{dc, pen.get()};
    const Selected selectedBrush{dc, brush.get()};
    // All four sides are drawn, so unlike in the other looks the current tab does not open onto
    // the page and stands out by its fill alone.
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
}
