#include "images/backgrounds/background_painters.h"

#include "foundation/platform/optional_functions.h"
#include "foundation/support/owned.h"
#include "images/backgrounds/buffered_drawing.h"
#include "images/colours/channels.h"

#include <morvane/resources.h>

#include <array>

namespace {

TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    const auto wide = [](BYTE channel) { return static_cast<COLOR16>(channel << 8); };
    return {x, y, wide(GetRValue(colour)), wide(GetGValue(colour)), wide(GetBValue(colour)), 0};
}

void FillBand(HDC dc, const RECT& area, COLORREF from, COLORREF to, ULONG direction)
{
    TRIVERTEX corners[] = {Vertex(area.left, area.top, from), Vertex(area.right, area.bottom, to)};
    GRADIENT_RECT band{0, 1};
    MsImg().GradientFill(dc, corners, std::size(corners), &band, 1, direction);
}

void FillCylinder(HDC dc, const RECT& area, COLORREF edge, COLORREF middle, ULONG direction)
{
    RECT before = area;
    RECT after = area;
    if (direction == GRADIENT_FILL_RECT_V)
        before.bottom = after.top = (area.top + area.bottom) / 2;
    else
        before.right = after.left = (area.left + area.right) / 2;
    FillBand(dc, before, edge, middle, direction);
    FillBand(dc, after, middle, edge, direction);
}

enum Corner : ULONG { TopLeft, TopRight, BottomRight, BottomLeft, CornerCount };

// From the `start` corner to the opposite one. The two triangles meet along the diagonal that begins at `seam`.
void FillDiagonally(HDC dc, const RECT& area, COLORREF from, COLORREF to, Corner start, Corner seam)
{
    const auto next = [](ULONG corner, ULONG steps) { return (corner + steps) % CornerCount; };
    std::array<COLORREF, CornerCount> colours;
    colours.fill(BlendColours(RgbPart(from), RgbPart(to), 50));
    colours[start] = from;
    colours[next(start, 2)] = to;

    TRIVERTEX corners[] = {
        Vertex(area.left, area.top, colours[TopLeft]), Vertex(area.right, area.top, colours[TopRight]),
        Vertex(area.right, area.bottom, colours[BottomRight]), Vertex(area.left, area.bottom, colours[BottomLeft])};
    GRADIENT_TRIANGLE halves[] = {{seam, next(seam, 1), next(seam, 2)}, {seam, next(seam, 2), next(seam, 3)}};
    MsImg().GradientFill(dc, corners, std::size(corners), halves, std::size(halves), GRADIENT_FILL_TRIANGLE);
}

LOGBRUSH DescriptionOf(HBRUSH brush)
{
    LOGBRUSH description{};
    GetObjectA(brush, sizeof description, &description);
    return description;
}

} // namespace

void BackgroundPainter::Frame(HDC dc, const RECT& area) const
{
    const SavedDC saved{dc};
    if (area.right - area.left > 2 && area.bottom - area.top > 2)
        ExcludeClipRect(dc, area.left + 1, area.top + 1, area.right - 1, area.bottom - 1);
    Fill(dc, area);
}

BackgroundKind SolidBackground::Kind() const
{
    if (!descriptor || descriptor->IsNull())
        return BackgroundKind::None;
    switch (descriptor->Style()) {
    case BS_SOLID: return BackgroundKind::Solid;
    case BS_HATCHED: return BackgroundKind::Hatched;
    default: return BackgroundKind::OtherBrush;
    }
}

bool SolidBackground::Equals(const BackgroundPainter& other) const
{
    const LOGBRUSH own = DescriptionOf(Brush());
    const LOGBRUSH theirs = DescriptionOf(static_cast<const SolidBackground&>(other).Brush());
    return own.lbStyle == theirs.lbStyle && own.lbColor == theirs.lbColor && own.lbHatch == theirs.lbHatch;
}

HBRUSH SolidBackground::Brush() const
{
    return descriptor ? HBRUSH{*descriptor.get()} : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void GradientBackground::Fill(HDC dc, const RECT& area) const
{
    if (!MsImg().GradientFill || (first == NoColour && second == NoColour))
        return;
    const COLORREF from = ResolveColour(first == NoColour ? second : first);
    const COLORREF to = ResolveColour(second == NoColour ? first : second);
    switch (type) {
    case GradientType::Down: return FillBand(dc, area, from, to, GRADIENT_FILL_RECT_V);
    case GradientType::Right: return FillBand(dc, area, from, to, GRADIENT_FILL_RECT_H);
    case GradientType::VerticalCylinder: return FillCylinder(dc, area, from, to, GRADIENT_FILL_RECT_V);
    case GradientType::HorizontalCylinder: return FillCylinder(dc, area, from, to, GRADIENT_FILL_RECT_H);
    case GradientType::DownRight: return FillDiagonally(dc, area, from, to, TopLeft, TopRight);
    case GradientType::UpRight: return FillDiagonally(dc, area, from, to, BottomLeft, TopLeft);
    case GradientType::DownLeft: return FillDiagonally(dc, area, from, to, TopRight, TopRight);
    case GradientType::UpLeft: return FillDiagonally(dc, area, from, to, BottomRight, TopLeft);
    }
}

bool GradientBackground::Equals(const BackgroundPainter& other) const
{
    const auto& gradient = static_cast<const GradientBackground&>(other);
    return first == gradient.first && second == gradient.second && type == gradient.type;
}

ImageBackground::ImageBackground(const char* name)
    : picture{graphicfilterlist::Create().loadimage(nullptr, FileModule, name, ImageFlag::DropSource, nullptr)}
{
    // This makes an animation show its first frame.
    if (picture)
        picture->addtarget(nullptr, nullptr, FALSE);
}

ImageBackground::~ImageBackground()
{
    if (picture)
        picture->removetarget(nullptr);
}

void ImageBackground::Fill(HDC dc, const RECT& area) const
{
    if (!picture)
        return;
    const RECT whole{0, 0, picture->width, picture->height};
    MemDC tile;
    MemDC_Begin(&tile, dc, &whole);
    DrawImage(picture.get(), tile.dc, &whole, ImageEffect::Plain, ImageLayout::Stretched);
    if (const Owned<HBRUSH> brush{MemDC_PatternBrush(&tile)})
        FillRect(dc, &area, brush.get());
}

bool ImageBackground::Equals(const BackgroundPainter& other) const
{
    return picture.get() == static_cast<const ImageBackground&>(other).picture.get();
}
