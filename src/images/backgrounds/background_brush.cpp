#include <morvane/background_brush.h>

#include "foundation/platform/optional_functions.h"
#include "images/backgrounds/background_painters.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

namespace {

template <typename Painter>
const Painter* As(const std::shared_ptr<const BackgroundPainter>& painter)
{
    return dynamic_cast<const Painter*>(painter.get());
}

auto Solid(const SharedBrush& descriptor)
{
    return std::make_shared<SolidBackground>(descriptor);
}

bool IsDibPattern(const LOGBRUSH& description)
{
    return description.lbStyle == BS_DIBPATTERN || description.lbStyle == BS_DIBPATTERNPT;
}

// A DIB pattern's description points at bits that belong to the caller's brush, which may go as soon as it has been
// handed over. So the pattern is painted into a bitmap of the holder's own, which its descriptor then owns. The tile
// holds whole repeats of every pattern whose sides divide it, the usual 8 x 8 among them.
LOGBRUSH OwnPattern(HBRUSH brush)
{
    constexpr int tile = 32;
    constexpr RECT area{0, 0, tile, tile};
    const WindowDC screen;
    const Owned<HDC> dc{CreateCompatibleDC(screen.get())};
    Owned<HBITMAP> pattern{CreateCompatibleBitmap(screen.get(), tile, tile)};
    if (!dc || !pattern)
        return {BS_NULL, 0, 0};
    {
        const Selected selected{dc.get(), pattern.get()};
        FillRect(dc.get(), &area, brush);
    }
    return {BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(pattern.release())};
}

} // namespace

BackgroundBrush::BackgroundBrush() = default;
BackgroundBrush::BackgroundBrush(ColourValue colour) : painter{Solid(SharedBrush{colour})} {}
BackgroundBrush::BackgroundBrush(BrushDescriptor* descriptor) : painter{Solid(SharedBrush{descriptor})} {}

BackgroundBrush::BackgroundBrush(ColourValue colour, ColourValue defaultColour, int gradientType)
{
    if (colour == NoColour)
        colour = defaultColour;
    if (MsImgLoaded() && colour != defaultColour && gradientType != GradientType::None)
        painter = std::make_shared<GradientBackground>(colour, defaultColour, gradientType);
    else
        painter = Solid(SharedBrush{colour});
}

BackgroundBrush::BackgroundBrush(const BackgroundBrush& other)
{
    *this = other;
}

BackgroundBrush& BackgroundBrush::operator=(const BackgroundBrush& other)
{
    painter = other.Kind() == BackgroundKind::None ? nullptr : other.painter;
    return *this;
}

BackgroundBrush::~BackgroundBrush() = default;

BackgroundKind BackgroundBrush::Kind() const
{
    return painter ? painter->Kind() : BackgroundKind::None;
}

void BackgroundBrush::SetBrush(HBRUSH brush)
{
    LOGBRUSH description;
    const bool isBrush = brush && GetObjectA(brush, sizeof description, &description);
    if (isBrush && IsDibPattern(description))
        description = OwnPattern(brush);
    painter = Solid(isBrush ? SharedBrush{description} : SharedBrush{});
}

HBRUSH BackgroundBrush::GetBrush() const
{
    const auto* solid = As<SolidBackground>(painter);
    return solid ? solid->Brush() : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void BackgroundBrush::SetColour(ColourValue colour)
{
    if (colour == NoColour || colour != GetColour())
        painter = Solid(SharedBrush{colour});
}

ColourValue BackgroundBrush::GetColour() const
{
    const auto* solid = As<SolidBackground>(painter);
    return solid && solid->descriptor ? solid->descriptor->Colour() : NoColour;
}

void BackgroundBrush::SetImage(const char* name)
{
    painter = std::make_shared<ImageBackground>(name);
}

const char* BackgroundBrush::GetImageName() const
{
    const auto* tiled = As<ImageBackground>(painter);
    return tiled && tiled->picture ? tiled->picture->name.c_str() : nullptr;
}

void BackgroundBrush::SetGradient(ColourValue first, ColourValue second, int type)
{
    if (!MsImgLoaded() || first == second || second == NoColour)
        SetColour(first);
    else if (first == NoColour)
        SetColour(second);
    else
        painter = std::make_shared<GradientBackground>(first, second, type);
}

ColourValue BackgroundBrush::GetFirstColour() const
{
    if (const auto* gradient = As<GradientBackground>(painter))
        return gradient->first;
    return Kind() == BackgroundKind::Solid ? GetColour() : NoColour;
}

ColourValue BackgroundBrush::GetSecondColour() const
{
    const auto* gradient = As<GradientBackground>(painter);
    return gradient ? gradient->second : GetFirstColour();
}

int BackgroundBrush::GetGradientType() const
{
    const auto* gradient = As<GradientBackground>(painter);
    return gradient ? gradient->type : GradientType::None;
}

bool BackgroundBrush::Equals(const BackgroundBrush* other) const
{
    if (!other || !other->painter)
        return !painter;
    return painter && Kind() == other->Kind() && painter->Equals(*other->painter);
}

void BackgroundBrush::Fill(HDC dc, const RECT* area) const
{
    if (painter)
        painter->Fill(dc, *area);
}

void BackgroundBrush::Frame(HDC dc, const RECT* area) const
{
    if (painter)
        painter->Frame(dc, *area);
}
