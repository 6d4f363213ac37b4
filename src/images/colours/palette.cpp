#include <morvane/palette.h>

#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/sync/locked.h"
#include "images/colours/channels.h"
#include "images/colours/box_queue.h"

#include <algorithm>

namespace {

constexpr WORD paletteVersion = 0x300;

// Windows of several threads may share the process's palette.
CriticalSection paletteSection;

// A PALETTEENTRY has the bytes of a COLORREF.
static_assert(sizeof(PALETTEENTRY) == sizeof(COLORREF));

PALETTEENTRY* AsEntries(std::vector<COLORREF>& colours)
{
    return reinterpret_cast<PALETTEENTRY*>(colours.data());
}

bool HasPalette(HDC dc)
{
    return GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE;
}

SysPaletteSnapshot ReadSystemPalette()
{
    const WindowDC display;
    SysPaletteSnapshot colours(HasPalette(display.get()) ? GetDeviceCaps(display.get(), SIZEPALETTE) : 0);
    if (!colours.empty())
        GetSystemPaletteEntries(display.get(), 0, colours.size(), AsEntries(colours));
    return colours;
}

} // namespace

std::unique_ptr<WindowPalette> WindowPalette::Create(int requestedEntries)
{
    const WindowDC display;
    const int maximum = GetDeviceCaps(display.get(), SIZEPALETTE) - GetDeviceCaps(display.get(), NUMRESERVED);
    if (requestedEntries == 0 || !HasPalette(display.get()) || maximum <= 0)
        return nullptr;
    return std::make_unique<WindowPalette>(requestedEntries, maximum);
}

WindowPalette::WindowPalette(int requestedEntries, int maximum)
    : systemPalette{ReadSystemPalette()}, maximum{maximum}, limit{std::min(requestedEntries, maximum)}
{
}

WindowPalette::~WindowPalette()
{
    Discard(palette);
}

void WindowPalette::SetLimit(int entries)
{
    frozen = entries == Freeze;
    if (!frozen && std::min(entries, maximum) != limit) {
        limit = std::min(entries, maximum);
        needsRealise = true;
    }
}

void WindowPalette::MarkChanged()
{
    if (!frozen)
        needsRealise = true;
}

void WindowPalette::AddColours(const RGBQUAD* colours, int count)
{
    const Locked locked{paletteSection};
    if (!PaletteCollecting()) {
        MarkChanged();
    } else if (count > 0) {
        std::vector<COLORREF> batch;
        for (const RGBQUAD& colour : std::span(colours, count))
            batch.push_back(RGB(colour.rgbRed, colour.rgbGreen, colour.rgbBlue));
        collected->Append(batch);
    }
}

void WindowPalette::AddColour(ColourValue colour)
{
    if (IsSystemColour(colour))
        return;
    const Locked locked{paletteSection};
    const COLORREF entry = colour;
    if (PaletteCollecting()) {
        collected->Append(RgbPart(entry));
    } else if (!frozen && added < limit) {
        Append({&entry, 1});
    }
}

void WindowPalette::Rebuild(const std::function<void()>& collect)
{
    const Locked locked{paletteSection};
    added = 0;
    Discard(std::exchange(palette, nullptr));

    ColourList colours;
    {
        const Finally stopCollecting{[this, outer = std::exchange(collected, &colours)] { collected = outer; }};
        collect();
    }
    if (!colours.IsEmpty())
        PaletteQuantize(colours);
    needsRealise = false;
}

void WindowPalette::PaletteQuantize(const ColourList& colours)
{
    BoxQueue boxes;
    boxes.PaletteSplit(colours.Colours(), limit);
    Append(boxes.PaletteBuild());
    UnrealizeObject(palette);
}

void WindowPalette::CreateDefault()
{
    const auto standard = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    std::vector<COLORREF> colours(GetPaletteEntries(standard, 0, 0, nullptr));
    GetPaletteEntries(standard, 0, colours.size(), AsEntries(colours));

    const LOGPALETTE black{paletteVersion, 1, {}};
    palette = CreatePalette(&black);
    defaultCount = colours.size();
    ResizePalette(palette, defaultCount);
    SetPaletteEntries(palette, 0, defaultCount, AsEntries(colours));
}

void WindowPalette::Append(std::span<const COLORREF> colours)
{
    if (!palette)
        CreateDefault();
    const int first = defaultCount + added;
    if (ResizePalette(palette, first + colours.size()))
        added +=
            SetPaletteEntries(palette, first, colours.size(), reinterpret_cast<const PALETTEENTRY*>(colours.data()));
}

void WindowPalette::Select(HDC dc)
{
    const Locked locked{paletteSection};
    if (palette) {
        SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
}

bool WindowPalette::RealiseFor(HWND hwnd)
{
    const Locked locked{paletteSection};
    if (!palette)
        return false;
    const WindowDC dc{hwnd};
    const HPALETTE previous = SelectPalette(dc.get(), palette, FALSE);
    RealizePalette(dc.get());
    const bool changed = SystemPaletteChanged();
    if (changed)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    SelectPalette(dc.get(), previous, FALSE);
    return changed;
}

bool WindowPalette::SystemPaletteChanged()
{
    const SysPaletteSnapshot before = std::exchange(systemPalette, ReadSystemPalette());
    return before != systemPalette;
}
