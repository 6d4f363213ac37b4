// Fonts: what a program asks for, adapted to a device, with one Windows font for each distinct result.
#pragma once

#include <morvane/api.h>
#include <morvane/colours.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

// The bits of PROP:FontStyle.
namespace FontStyleBit {
enum : std::int32_t { Weight = 0x7FF, FixedPitch = 0x800, Italic = 0x1000, Underline = 0x2000, Strikeout = 0x4000 };
}

// Names fields of a description.
using FontFields = std::uint8_t;
namespace FontField {
enum : FontFields { Face = 1, Height = 2, Style = 4, CharSet = 8, Angle = 0x10, Width = 0x20, All = 0x3F };
}

// The initial values mean "the default".
struct FontDescription {
    // Cuts the name to what fits.
    void SetFace(std::string_view name)
    {
        *std::copy_n(name.data(), std::min(name.size(), sizeof face - 1), face) = '\0';
    }

    char face[LF_FACESIZE] = {};
    std::int32_t height = 0; // Points; when negative, the character height in device pixels.
    std::int32_t width = 0;  // Of the average character, in device units.
    std::int32_t style = 0;
    std::int32_t angle = 0; // Tenths of a degree.
    std::uint8_t charSet = DEFAULT_CHARSET;
};

// The answer of FontInstance::FaceType: RASTER_FONTTYPE, DEVICE_FONTTYPE and TRUETYPE_FONTTYPE, and these.
namespace FaceTypeBit {
enum : std::uint8_t { PostScriptOpenType = 0x10, TrueTypeOpenType = 0x20, Type1 = 0x40 };
}

class FontInterface;

// Keeps one block from malloc with each distinct font, shared by all instances of it and freed with it.
class FontAssociation {
public:
    virtual void MOR_CDECL Associate(long block) = 0;
    virtual long MOR_CDECL Associated() = 0;
    virtual void MOR_CDECL DestroyAssociation() = 0;

protected:
    ~FontAssociation() = default;
};

// A font and a text colour. It belongs to the thread of its holder and must not outlive its provider.
// Setters answer whether anything changed. Getters answer the adapted font once it has a handle, else the request.
class MOR_CLASS FontInstance {
public:
    // By property number: FontName; FontSize, FontStyle, FontColor, FontCharSet, Angle and CPI. False for any other.
    virtual bool MOR_CDECL SetTextProperty(int property, const char* text) = 0;
    virtual bool MOR_CDECL SetNumberProperty(int property, std::int32_t value) = 0;
    virtual bool MOR_CDECL GetTextProperty(int property, const char** text) = 0;
    virtual bool MOR_CDECL GetNumberProperty(int property, std::int32_t* value) = 0;

    // No face, size 0, style 0 or -1 and DEFAULT_CHARSET go back to the default.
    virtual bool MOR_CDECL SetFace(const char* face) = 0;
    virtual bool MOR_CDECL SetSize(std::int32_t points) = 0;
    virtual bool MOR_CDECL SetStyle(std::int32_t style) = 0;
    virtual bool MOR_CDECL SetCharSet(std::uint8_t charSet) = 0;
    virtual bool MOR_CDECL SetAngle(std::int32_t angle) = 0;
    virtual bool MOR_CDECL SetColour(ColourValue colour) = 0;

    // The face is valid until the font changes.
    virtual const char* MOR_CDECL GetFace() = 0;
    virtual std::int32_t MOR_CDECL GetSize() = 0;
    virtual std::int32_t MOR_CDECL GetStyle() = 0;
    virtual std::uint8_t MOR_CDECL GetCharSet() = 0;
    virtual std::int32_t MOR_CDECL GetAngle() = 0;
    virtual ColourValue MOR_CDECL GetColour() = 0;

    // Characters per inch.
    virtual bool MOR_CDECL SetCPI(std::uint8_t cpi) = 0;
    virtual std::uint8_t MOR_CDECL GetCPI() = 0;

    // Destroys the instance.
    virtual void MOR_CDECL Release() = 0;

    // Made when needed; valid until the font changes. Null when Windows cannot make it.
    virtual HFONT MOR_CDECL GetFont() = 0;

    virtual FontInstance* MOR_CDECL Clone() = 0;

    // Whether the same fields were set to the same values. The colour takes no part.
    virtual bool MOR_CDECL Equals(FontInstance* other) = 0;

    // Adapts the font to the new provider's device. Does nothing while the instance has never been set or used.
    virtual bool MOR_CDECL SetProvider(FontInterface* provider) = 0;
    virtual FontInterface* MOR_CDECL GetProvider() = 0;

    virtual bool MOR_CDECL SetDescription(const FontDescription* description, FontFields fields) = 0;

    // Gives the height in points, and answers which fields the program has set.
    virtual FontFields MOR_CDECL GetDescription(FontDescription* description) = 0;

    // These set every field. The handle stays the caller's.
    virtual bool MOR_CDECL SetFromFont(HFONT font) = 0;
    virtual bool MOR_CDECL SetFromLogFontA(const LOGFONTA* font) = 0;
    virtual bool MOR_CDECL SetFromLogFontW(const LOGFONTW* font) = 0;

    // The base of dialog units, in pixels. False and zeros while the font has no handle.
    virtual bool MOR_CDECL GetMetrics(std::int32_t* averageWidth, std::int32_t* height) = 0;

    virtual FontAssociation* MOR_CDECL AssociationInterface() = 0;

    // The technology of the face; 0 when it is not installed.
    std::uint8_t FaceType();

    // In pixels of the provider's device. A length of -1 means up to the NUL. With `strip`, hot-letter marks do not
    // count.
    std::int32_t MeasureText(const char* text, int length = -1, bool strip = false);
    // MeasureText of that many blanks, measured once for the library's own fonts on each device context.
    std::int32_t MeasureBlanks(std::size_t count);
    // The widths of the text's first `ends[i]` characters, measured at once.
    void MeasurePrefixes(std::string_view text, std::span<const std::size_t> ends, std::span<std::int32_t> widths);
    void TextExtent(SIZE* extent, const char* text, int length = -1);
    void TextMetrics(TEXTMETRICA* metrics);

protected:
    ~FontInstance() = default;
};

// A new instance with nothing set and no colour. Without a provider it is meant for the screen.
MOR_API FontInstance* CreateFontInstance(FontInterface* provider);

struct ReleaseFont {
    void operator()(FontInstance* font) const { font->Release(); }
};
using OwnedFont = std::unique_ptr<FontInstance, ReleaseFont>;
