// Between a window's or report's units and pixels.
#include "window/screens/placement.h"

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>
#include <morvane/reportscreen.h>

namespace {

// A dialog unit is a quarter of the average character's width and an eighth of its height.
constexpr int dialogUnitsPerLine = 8;
constexpr int tenthsOfMillimetrePerInch = 254;
constexpr int thousandthsPerInch = 1000;
constexpr int pointsPerInch = 72;

int WholeUnitsCovering(const reportscreen* window, int pixels, auto scale, auto unscale)
{
    const int units = unscale(window, pixels);
    const int rounded = scale(window, units);
    return static_cast<unsigned>(rounded) < static_cast<unsigned>(pixels) ? scale(window, units + 1) : rounded;
}

} // namespace

void SetUnitScale(reportscreen* window, HDC dc)
{
    const auto perInch = [dc](int factor, int divisor) {
        return UnitScale{GetDeviceCaps(dc, LOGPIXELSX) * factor, GetDeviceCaps(dc, LOGPIXELSY) * factor, divisor};
    };
    switch (window->flags & Attr::Units) {
    case Attr::Millimetres: window->unitScale = perInch(10, tenthsOfMillimetrePerInch); break;
    case Attr::Thousandths: window->unitScale = perInch(1, thousandthsPerInch); break;
    case Attr::Points: window->unitScale = window->IsReport() ? perInch(1, pointsPerInch) : UnitScale{}; break;
    default: window->unitScale = {2 * window->averageCharWidth, window->charHeight, dialogUnitsPerLine};
    }
}

void SetUnitMode(reportscreen* window, std::uint32_t mode, bool on)
{
    if (on == ((window->flags & Attr::Units) == mode))
        return;
    window->flags = (window->flags & ~Attr::Units) | (on ? mode : 0);
    SetUnitScale(window, LentDC{window}.get());
}

void reportscreen::UpdateFontMetrics()
{
    if (!fontHolder.font)
        return;
    fontHolder.font->GetFont();
    fontHolder.font->GetMetrics(&averageCharWidth, &charHeight);
    if (!HasFlag(Attr::Units))
        SetUnitScale(this, nullptr);
}

int ScaleXBy(const UnitScale& scale, int units)
{
    return units == NotGiven ? 0 : MulDiv(units, scale.horizontalBase, scale.divisor);
}

int ScaleYBy(const UnitScale& scale, int units)
{
    return units == NotGiven ? 0 : MulDiv(units, scale.verticalBase, scale.divisor);
}

int UnscaleXBy(const UnitScale& scale, int pixels)
{
    return MulDiv(pixels, scale.divisor, scale.horizontalBase);
}

int UnscaleYBy(const UnitScale& scale, int pixels)
{
    return MulDiv(pixels, scale.divisor, scale.verticalBase);
}

int ScaleX(const reportscreen* window, int units)
{
    return ScaleXBy(window->unitScale, units);
}

int ScaleY(const reportscreen* window, int units)
{
    return ScaleYBy(window->unitScale, units);
}

int UnscaleX(const reportscreen* window, int pixels)
{
    return UnscaleXBy(window->unitScale, pixels);
}

int UnscaleY(const reportscreen* window, int pixels)
{
    return UnscaleYBy(window->unitScale, pixels);
}

void ScaleRect(const reportscreen* window, int& x, int& y, int& width, int& height)
{
    x = ScaleX(window, x);
    y = ScaleY(window, y);
    width = ScaleX(window, width);
    height = ScaleY(window, height);
}

void SnapWidth(const reportscreen* window, RECT* area)
{
    area->right = area->left + WholeUnitsCovering(window, Width(*area), ScaleX, UnscaleX);
}

void SnapHeight(const reportscreen* window, RECT* area)
{
    area->bottom = area->top + WholeUnitsCovering(window, Height(*area), ScaleY, UnscaleY);
}
