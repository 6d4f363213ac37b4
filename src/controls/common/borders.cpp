/*
 * Draws bevels and thin borders as up to two nested rings per side, each built from one-pixel
 * lines. A style holds one nibble per side, in the order left, top, right, bottom from the high
 * end, and each nibble holds two ring codes. Side takes a nibble apart, Frame lays out the lines
 * and their corners, and BorderBrushes turns the codes into brushes. PaintBevelFrame takes ring
 * widths from the caller while PaintThinFrame fixes them at one pixel; both then fill what is left
 * inside, and the other painting functions for frames lead to one of these two.
 */
#include "controls/common/borders.h"

#include <morvane/background_brush.h>
#include <morvane/control.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The codes are ordered from the top left, not from the outside. At the left and top the outer
// ring is therefore in the low two bits of the nibble, at the right and bottom in the high two.
// InnerRings is the exact complement.
constexpr std::uint32_t OuterRings = 0x33CC;
constexpr std::uint32_t InnerRings = 0xCC33;

// The two codes of a nibble: that of the ring nearer the top left corner, and the other.
constexpr unsigned Nearer(unsigned nibble)
{
    return nibble & 3;
}

constexpr unsigned Farther(unsigned nibble)
{
    return nibble >> 2 & 3;
}

// `outer` and `inner` are 1 for a ring that the side has, so that they can scale its share of a corner.
struct Side {
    // For the left side of 0x9999 the nibble is 9, binary 1001: the nearer code is 1, the farther
    // 2, and both rings are present. A code of 0 means that the ring is missing.
    Side(std::uint32_t style, int shift)
        : code{style >> shift & 0xF}, outer{((style & OuterRings) >> shift & 0xF) != 0}, inner{((style & InnerRings) >>
                                                                                                    shift &
                                                                                                0xF) != 0}
    {
    }

    unsigned code;
    int outer;
    int inner;
};

// Draws rings as lines of one pixel, mitred wherever the neighbouring side has the same ring.
struct Frame {
    // The rectangle is copied, so callers may overwrite theirs while the Frame lives. The brushes
    // are only referred to and must outlive it.
    Frame(HDC dc, std::uint32_t style, BorderBrushes& brushes, const RECT& rect)
        : dc{dc}, brushes{brushes}, rect{rect}, left{style, 12}, top{style, 8}, right{style, 4}, bottom{style, 0}
    {
    }

    void Across(int y, int from, int to, HBRUSH brush) const
    {
        // `to` is not included. In a rectangle too small for its rings the ends can cross, and
        // such a line is left out.
        if (from < to)
            FillRectWithBrush(dc, from, y, to, y + 1, brush);
    }

    void Down(int x, int from, int to, HBRUSH brush) const
    {
        if (from < to)
            FillRectWithBrush(dc, x, from, x + 1, to, brush);
    }

    void LeadingOuterRings(int width) const;
    void InnerRings(int outer, int width, bool thin) const;
    void TrailingOuterRings(int width) const;

    // Later rings take the corners that they share with earlier ones.
    void Paint(int outer, int inner, bool thin) const
    {
        LeadingOuterRings(outer);
        InnerRings(outer, inner, thin);
        TrailingOuterRings(outer);
    }

    HDC dc;
    BorderBrushes& brushes;
    RECT rect;
    Side left, top, right, bottom;
};

void Frame::LeadingOuterRings(int width) const
{
    // On a rectangle 10 wide with rings on all sides, the top lines cover x from 0 to 9 and then
    // from 1 to 8, ends not included. The last pixel of each is left for the right side, which
    // draws later. A side without a ring has a factor of 0, which drops its lines and lets the
    // neighbours run on to the edge.
    for (int k = 0; k < width * top.outer; ++k)
        Across(rect.top + k, rect.left + k * left.outer, rect.right - (1 + k) * right.outer,
               brushes.OuterLeadingBrush(top.code));
    for (int k = 0; k < width * left.outer; ++k)
        Down(rect.left + k, rect.top + (1 + k) * top.outer, rect.bottom - (1 + k) * bottom.outer,
             brushes.OuterLeadingBrush(left.code));
}

void Frame::InnerRings(int outer, int width, bool thin) const
{
    // How far from a side the line k ends, if it runs into that side's corner or stops short of it.
    const auto into = [&](const Side& side, int k) { return outer * side.outer + k * side.inner; };
    // For an outer width of 2 and a neighbour with both rings, `into` gives 2, 3, 4 for successive
    // lines and `shortOf` gives 3, 4, 5. A line that stops short thus leaves the corner pixel to
    // the neighbour's own line.
    const auto shortOf = [&](const Side& side, int k) { return side.inner ? outer + 1 + k : outer * side.outer; };

    for (int k = 0; k < width * right.inner; ++k)
        Down(rect.right - outer - 1 - k, rect.top + into(top, k), rect.bottom - into(bottom, k),
             brushes.InnerTrailingBrush(right.code));
    // In a thin frame the bottom line takes the corner that it shares with the right side; in a
    // bevel it leaves it to the right one.
    for (int k = 0; k < width * bottom.inner; ++k)
        Across(rect.bottom - outer - 1 - k, rect.left + into(left, k),
               rect.right - (thin ? into(right, k) : shortOf(right, k)), brushes.InnerTrailingBrush(bottom.code));
    for (int k = 0; k < width * top.inner; ++k)
        Across(rect.top + outer + k, rect.left + into(left, k), rect.right - shortOf(right, k),
               brushes.InnerLeadingBrush(top.code));
    // In a bevel whose bottom has no inner ring, the left lines run down to the very edge. If the
    // bottom has an outer ring, TrailingOuterRings paints over their ends.
    for (int k = 0; k < width * left.inner; ++k)
        Down(rect.left + outer + k, rect.top + shortOf(top, k),
             rect.bottom - (thin || bottom.inner ? shortOf(bottom, k) : 0), brushes.InnerLeadingBrush(left.code));
}

void Frame::TrailingOuterRings(int width) const
{
    // These lines run the full length of their mitre and come last, so they take the top right and
    // bottom left corners from the leading sides.
    for (int k = 0; k < width * right.outer; ++k)
        Down(rect.right - 1 - k, rect.top + k * top.outer, rect.bottom - k * bottom.outer,
             brushes.OuterTrailingBrush(right.code));
    for (int k = 0; k < width * bottom.outer; ++k)
        Across(rect.bottom - 1 - k, rect.left + k * left.outer, rect.right - k * right.outer,
               brushes.OuterTrailingBrush(bottom.code));
}

RECT Interior(const Frame& frame, auto thickness)
{
    return {frame.rect.left + thickness(frame.left), frame.rect.top + thickness(frame.top),
            frame.rect.right - thickness(frame.right), frame.rect.bottom - thickness(frame.bottom)};
}

} // namespace

std::uint32_t DefaultBevelStyle(int outer, int inner)
{
    constexpr std::uint32_t raised = 0x1188, doublyRaised = 0x55AA, ridge = 0x9999;
    constexpr std::uint32_t sunken = 0x2244, doublySunken = 0xAA55, etched = 0x6666;
    // The signs choose the shape and the sizes are left to the caller: outer 2 with inner 1 is
    // doubly raised, outer 2 with inner -1 a ridge. With no outer width there is no default, even
    // if an inner one is given.
    if (outer > 0)
        return inner == 0 ? raised : inner > 0 ? doublyRaised : ridge;
    if (outer < 0)
        return inner == 0 ? sunken : inner < 0 ? doublySunken : etched;
    return 0;
}

void BorderBrushes::Reset(ColourValue colour)
{
    colour_ = colour;
    const ColourValue face = colour == NoColour ? SystemColour(COLOR_BTNFACE) : colour;
    face_ = SharedBrush{face};
    // `face` has to be settled by now, as the softer light is mixed from the highlight and the
    // face.
    light_.emplace(SystemColour(COLOR_BTNHIGHLIGHT), face, true);
    if (colour == NoColour) {
        shadow_ = SharedBrush{StockSysBrushes.buttonShadow};
    } else {
        const COLORREF shade = BlendBrush{SystemColour(COLOR_WINDOWFRAME), colour, false}.BlendColour();
        // The mask drops the top byte, so that a plain RGB colour remains.
        shadow_ = SharedBrush{static_cast<ColourValue>(shade & RGB(0xFF, 0xFF, 0xFF))};
    }
}

HBRUSH BorderBrushes::OuterLeadingBrush(unsigned code)
{
    switch (Nearer(code)) {
    case Ring::Light: return *StockSysBrushes.buttonHighlight;
    case Ring::Dark: return *shadow_.get();
    default: return *face_.get();
    }
}

HBRUSH BorderBrushes::InnerLeadingBrush(unsigned code)
{
    // At the left and top the nearer code is the outer ring, so it decides the shade of the inner
    // one: inside a light ring, a second light ring gets the softened brush and a dark one the
    // shadow instead of the window frame's colour.
    const bool lightOutside = Nearer(code) == Ring::Light;
    switch (Farther(code)) {
    case Ring::Face: return *face_.get();
    case Ring::Light: return lightOutside ? light_->GetBrush() : HBRUSH{*StockSysBrushes.buttonHighlight};
    default: return *(lightOutside ? shadow_.get() : StockSysBrushes.windowFrame);
    }
}

HBRUSH BorderBrushes::InnerTrailingBrush(unsigned code)
{
    // On the right and bottom the nearer code is the inner ring, so the rule for an outer leading
    // ring fits, except that light within light is softened here too.
    return Nearer(code) == Ring::Light && Farther(code) == Ring::Light ? light_->GetBrush() : OuterLeadingBrush(code);
}

HBRUSH BorderBrushes::OuterTrailingBrush(unsigned code)
{
    // The farther code is the outer ring here. A light one is always the plain highlight; for the
    // others InnerLeadingBrush picks the shade, now judging by the ring inside.
    return Farther(code) == Ring::Light ? HBRUSH{*StockSysBrushes.buttonHighlight} : InnerLeadingBrush(code);
}

HBRUSH BorderBrushes::FaceBrush()
{
    // Without a colour of its own the frame has no face, and FillFace then leaves the background
    // untouched.
    return colour_ == NoColour ? nullptr : HBRUSH{*face_.get()};
}

void PaintBevelFrame(HDC dc, std::uint32_t style, BorderBrushes& brushes, const BackgroundBrush* face, int inner,
                     int outer, RECT& rect)
{
    // Kept because a width of 0 means one pixel only for rings that the caller's style names, not
    // for those of a default style.
    const std::uint32_t given = style;
    if (style == 0)
        style = DefaultBevelStyle(outer, inner);
    // No ring can be wider than the frame, whatever the program asks for.
    const int limit = std::max({rect.right - rect.left, rect.bottom - rect.top, 1L});
    // The sign has done its work in DefaultBevelStyle and is dropped. Clamping comes before
    // std::abs, which has no valid result for the smallest int.
    outer = outer == 0 ? (given & OuterRings) != 0 : std::abs(std::clamp(outer, -limit, limit));
    inner = inner == 0 ? (given & InnerRings) != 0 : std::abs(std::clamp(inner, -limit, limit));

    const Frame frame{dc, style, brushes, rect};
    frame.Paint(outer, inner, false);
    // The outer width counts on every side, the inner one only where that ring exists: widths 2
    // and 1 take 3 pixels from a side with an inner ring and 2 from one without. The caller gets
    // the interior back in `rect`.
    rect = Interior(frame, [&](const Side& side) { return outer + inner * side.inner; });
    if (face && face->Kind() != BackgroundKind::None)
        face->Fill(dc, &rect);
    else
        FillFace(dc, brushes, rect);
}

void PaintBevelFrameWithFace(HDC dc, std::uint32_t style, ColourValue colour, const BackgroundBrush* face, int inner,
                             int outer, RECT& rect)
{
    BorderBrushes brushes{colour};
    PaintBevelFrame(dc, style, brushes, face, inner, outer, rect);
}

void PaintBevelFrameColoured(HDC dc, std::uint32_t style, ColourValue colour, RECT& rect, int inner, int outer)
{
    PaintBevelFrameWithFace(dc, style, colour, nullptr, inner, outer, rect);
}

void PaintThinFrame(HDC dc, std::uint32_t style, BorderBrushes& brushes, RECT& rect)
{
    const Frame frame{dc, style, brushes, rect};
    frame.Paint(1, 1, true);
    // With BorderOnly the caller's rectangle comes back unshrunk and nothing is filled.
    if (style & BorderOnly)
        return;
    // An inner ring lies one pixel in from the edge even where the outer one is missing, so such a
    // side always takes 2.
    rect = Interior(frame, [](const Side& side) { return side.inner ? 2 : side.outer; });
    FillFace(dc, brushes, rect);
}

void PaintBorder(HDC dc, std::uint32_t style, ColourValue colour, RECT& rect)
{
    BorderBrushes brushes{colour};
    PaintThinFrame(dc, style, brushes, rect);
}

void PaintBorderBetween(HDC dc, std::uint32_t style, ColourValue colour, int x1, int y1, int x2, int y2)
{
    // The corners may be given in either order.
    RECT rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    PaintBorder(dc, style, colour, rect);
}

void PaintZigzagBand(HDC dc, std::uint32_t style, const RECT& band, bool vertical, int amplitude, int step)
{
    BorderBrushes brushes;
    const LONG end = vertical ? band.bottom : band.right;
    int offset = 0;
    int direction = 1;
    for (LONG from = vertical ? band.top : band.left; from < end;) {
        // A step of 0 or less counts as 1, or the loop would not advance. The last segment is cut
        // at the end of the band.
        const LONG to = std::min(from + std::max(step, 1), end);
        RECT segment = vertical ? RECT{band.left + offset, from, band.right + offset, to}
                                : RECT{from, band.top + offset, to, band.bottom + offset};
        PaintThinFrame(dc, style, brushes, segment);
        from = to;
        // With an amplitude of 2 the segments are shifted by 0, 1, 2, 1, 0, -1, -2, -1 and so on,
        // turning at either limit.
        offset += direction;
        if (std::abs(offset) == amplitude)
            direction = -direction;
    }
}

void FillFace(HDC dc, BorderBrushes& brushes, const RECT& rect)
{
    if (const HBRUSH face = brushes.FaceBrush(); face && !IsRectEmpty(&rect))
        FillRect(dc, &rect, face);
}

void FillRectWithBrush(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    const RECT rect{left, top, right, bottom};
    // A null brush draws nothing.
    if (brush)
        FillRect(dc, &rect, brush);
}

void FillSolidRect(HDC dc, int left, int top, int right, int bottom)
{
    const RECT rect{left, top, right, bottom};
    control::FillSolid(dc, &rect);
}

void FillSysColourRect(HDC dc, int left, int top, int right, int bottom, int systemColour)
{
    FillWithColour(dc, {left, top, right, bottom}, GetSysColor(systemColour));
}

// No block resets the record to its defaults, so nothing remains of an earlier bevel.
void BevelRecord::Load(const BevelBlock* block)
{
    *this = block ? BevelRecord{block->style, block->inner, block->outer} : BevelRecord{};
}

bool BevelRecord::SetProperty(int prop, const char* value)
{
    // False means that the property is not one of the bevel's, which leaves the caller free to
    // handle it elsewhere.
    switch (prop) {
    case Prop::BevelStyle: style = PropertyNumber(value); return true;
    case Prop::BevelInner: inner = PropertyNumber(value); return true;
    case Prop::BevelOuter: outer = PropertyNumber(value); return true;
    default: return false;
    }
}

bool BevelRecord::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::BevelStyle: return AnswerLong(style);
    case Prop::BevelInner: return AnswerLong(inner);
    case Prop::BevelOuter: return AnswerLong(outer);
    default: return false;
    }
}

void BevelRecord::Paint(HDC dc, ColourValue colour, RECT& rect) const
{
    // `rect` comes back as the interior. With NoColour, as GroupControl passes it, only the rings
    // are drawn.
    PaintBevelFrameColoured(dc, ConvertBevelStyle(style), colour, rect, inner, outer);
}
