// The device for which a font is meant, and what depends on it.
#pragma once

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>

#include <optional>
#include <span>

// Borrows the provider's DC, or the screen's when there is no provider.
class FontDevice : Pinned {
public:
    struct Family {
        BYTE charSet;
        std::uint8_t faceType;
    };

    explicit FontDevice(FontInterface* provider);
    ~FontDevice();

    bool IsDisplay() const { return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY; }
    int HorizontalResolution() const { return GetDeviceCaps(dc, LOGPIXELSX); }

    // A description's height in points.
    int PointSize(int height) const;

    // The first installed family of that name.
    std::optional<Family> FindFamily(const char* face) const;

    // Fills in the defaults, turns points into pixels and picks a character set that the face has.
    FontDescription AdaptToDevice(FontDescription request) const;
    // Whether AdaptToDevice on the display would give the description back unchanged, answered without a DC: false
    // also when that cannot be known so, as for a face that the display was not found to have when last asked, which
    // may have been installed since.
    static bool AdaptedForDisplay(const FontDescription& description);

    SIZE Extent(HFONT font, std::string_view text) const;
    // The width of that many blanks, remembered for the font and the DC.
    std::int32_t BlanksWidth(HFONT font, std::size_t count) const;
    // What is remembered goes when a font's handle is deleted, and when a DC is deleted or given another device.
    static void ForgetFont(HFONT font);
    static void ForgetDC(HDC dc);
    // Each character's distance from the start of the text to its end.
    void PrefixExtents(HFONT font, std::string_view text, std::span<int> extents) const;
    TEXTMETRICA Metrics(HFONT font) const;

    // The average character width and the height.
    SIZE CharacterSize(HFONT font) const;

private:
    LentDC<FontInterface> lent;
    HDC dc;
};
