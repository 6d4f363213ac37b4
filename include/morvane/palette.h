// Logical palettes for displays of 256 colours. On any other display no palette record ever exists.
#pragma once

#include <morvane/api.h>
#include <morvane/colours.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class screen;
class ColourList;

// The system palette's entries, in the bytes of a COLORREF each.
using SysPaletteSnapshot = std::vector<COLORREF>;

// The palette that PROP:Palette asks for, of one window or of the whole process: the system's default entries,
// followed by the colours that the window shows, reduced to the limit.
class MOR_CLASS WindowPalette {
public:
    static constexpr int Freeze = -1;

    // Null for a request of 0 entries and on a display without a palette.
    static std::unique_ptr<WindowPalette> Create(int requestedEntries);

    // `maximum` is the number of entries that the display leaves to programs.
    WindowPalette(int requestedEntries, int maximum);
    WindowPalette(const WindowPalette&) = delete;
    WindowPalette& operator=(const WindowPalette&) = delete;
    ~WindowPalette();

    // PROP:Palette. `Freeze` keeps the palette as it is until another limit is set.
    int Limit() const { return limit; }
    void SetLimit(int entries);

    // Has the palette rebuilt before it is next used, unless it is frozen.
    void MarkChanged();
    bool NeedsRealise() const { return needsRealise; }

    // During Rebuild these collect colours. At other times the first marks the palette as changed, and the second
    // appends the colour at once while there is room. System colours and NoColour are ignored.
    void AddColours(const RGBQUAD* colours, int count);
    void AddColour(ColourValue colour);

    // Makes the palette anew from the colours that `collect` adds.
    void Rebuild(const std::function<void()>& collect);

    // Rebuilds it from the window's drawing, wallpapers and controls; or, while the controls cannot be listed, leaves
    // it still to be realised and posts QUERY_REALISEPALETTE to the window for when they can.
    void Realize(screen* window);

    // To be called before painting.
    void SelectInto(HDC dc, screen* window);

    // For WM_QUERYNEWPALETTE and WM_PALETTECHANGED. Answers whether the system palette changed and `hwnd` is redrawn.
    bool OnPaletteMessage(HWND hwnd, screen* window);

    HPALETTE Handle() const { return palette; }

private:
    // While Rebuild runs, colours go to its list instead of the palette.
    bool PaletteCollecting() const { return collected != nullptr; }
    void CreateDefault();
    // Fills the palette with the collected colours, reduced to the limit.
    void PaletteQuantize(const ColourList& colours);
    void Append(std::span<const COLORREF> colours);
    void Select(HDC dc);
    bool RealiseFor(HWND hwnd);
    bool SystemPaletteChanged();

    SysPaletteSnapshot systemPalette;
    ColourList* collected = nullptr; // while Rebuild collects colours
    HPALETTE palette = nullptr;
    int defaultCount = 0;
    int added = 0;
    int maximum;
    int limit;
    bool needsRealise = true;
    bool frozen = false;
};

// Turns a bottom-up 24-bit bitmap file, whose pixels start at `headerSize`, into an 8-bit one with the 256 colours
// that suit it best. The caller has checked that the pixels are all there, and frees the block. Null without memory.
MOR_API HGLOBAL Palette_ToIndexedDib(const BYTE* bitmapFile, std::size_t headerSize);
