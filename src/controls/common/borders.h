// The library's own 3D frames.
//
// A style gives each side a nibble, from the top down: left, top, right, bottom. A nibble holds the Ring codes of the
// side's two rings. As the program writes it (PROP:BevelStyle) the outer ring is always in the low bits. The painters
// take the right and bottom sides the other way round, so that the low bits are the ring nearer the top left corner.
#pragma once

#include <morvane/brushes.h>

#include <cstdint>
#include <optional>

class BackgroundBrush;
struct BevelBlock;

namespace Ring {
enum : unsigned { None, Light, Dark, Face };
}

// In a style for PaintThinFrame: draw the rings only.
inline constexpr std::uint32_t BorderOnly = 0x10000;

constexpr std::uint32_t MakeBorderStyle(int left, int top, int right, int bottom)
{
    return left << 12 | top << 8 | right << 4 | bottom;
}

// From the program's layout to the painters'.
constexpr std::uint32_t ConvertBevelStyle(std::uint32_t style)
{
    return (style & 0xFF00) | (style & 0xCC) >> 2 | (style & 0x33) << 2;
}

// In the painters' layout. A positive width is raised, a negative one sunken.
std::uint32_t DefaultBevelStyle(int outer, int inner);

// The shades that go with a face colour or, for NoColour, the system's.
class BorderBrushes {
public:
    explicit BorderBrushes(ColourValue colour = NoColour) { Reset(colour); }

    void Reset(ColourValue colour);

    // Each takes its side's nibble. The leading sides are left and top.
    HBRUSH OuterLeadingBrush(unsigned code);
    HBRUSH InnerLeadingBrush(unsigned code);
    HBRUSH InnerTrailingBrush(unsigned code);
    HBRUSH OuterTrailingBrush(unsigned code);
    // Of the interior; null with the system's colours.
    HBRUSH FaceBrush();
    ColourValue BackColour() const { return colour_; }

private:
    ColourValue colour_ = NoColour;
    SharedBrush face_;
    SharedBrush shadow_;
    std::optional<BlendBrush> light_;
};

// These draw inside the rectangle, shrink it to the interior and fill that, with `face` unless it is null or empty.
// Style 0 is chosen by the signs of the widths.
void PaintBevelFrame(HDC dc, std::uint32_t style, BorderBrushes& brushes, const BackgroundBrush* face, int inner,
                     int outer, RECT& rect);
void PaintBevelFrameWithFace(HDC dc, std::uint32_t style, ColourValue colour, const BackgroundBrush* face, int inner,
                             int outer, RECT& rect);
void PaintBevelFrameColoured(HDC dc, std::uint32_t style, ColourValue colour, RECT& rect, int inner, int outer);

// The same with rings of one pixel.
void PaintThinFrame(HDC dc, std::uint32_t style, BorderBrushes& brushes, RECT& rect);
void PaintBorder(HDC dc, std::uint32_t style, ColourValue colour, RECT& rect);
void PaintBorderBetween(HDC dc, std::uint32_t style, ColourValue colour, int x1, int y1, int x2, int y2);
// A torn edge: thin frames of `step` pixels each, which swing sideways by up to `amplitude`.
void PaintZigzagBand(HDC dc, std::uint32_t style, const RECT& band, bool vertical, int amplitude, int step);

void FillFace(HDC dc, BorderBrushes& brushes, const RECT& rect);
void FillRectWithBrush(HDC dc, int left, int top, int right, int bottom, HBRUSH brush);
// With the DC's background colour.
void FillSolidRect(HDC dc, int left, int top, int right, int bottom);
// The colour stays the DC's background colour.
void FillSysColourRect(HDC dc, int left, int top, int right, int bottom, int systemColour);

// The BEVEL of a PANEL, GROUP or REGION.
struct BevelRecord {
    // The block may be null.
    void Load(const BevelBlock* block);
    // PROP:BevelOuter, PROP:BevelInner and PROP:BevelStyle; false for any other.
    bool SetProperty(int prop, const char* value);
    bool GetProperty(int prop) const;
    bool IsEmpty() const { return style == 0 && inner == 0 && outer == 0; }
    void Paint(HDC dc, ColourValue colour, RECT& rect) const;

    std::uint32_t style = 0; // in the program's layout
    int inner = 0;
    int outer = 0;
};
