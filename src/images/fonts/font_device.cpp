#include "images/fonts/font_device.h"

#include <morvane/font_holder.h>
#include <morvane/synchro.h>
#include <morvane/system.h>

#include <map>
#include <string>

namespace {

constexpr int pointsPerInch = 72;
constexpr int defaultPoints = 8;
constexpr char defaultFace[] = "System";
constexpr std::int32_t styleBits = 0x7FFF;

// Every control of a window asks for its family, and enumerating is slow. Only what the display has is remembered,
// as a missing face may yet be installed.
SpinWord familiesWord = 0;
[[gnu::init_priority(200)]] std::map<std::string, FontDevice::Family, std::less<>> displayFamilies;

std::optional<FontDevice::Family> RememberedFamily(const char* face)
{
    const SpinGuard guard{familiesWord};
    const auto known = displayFamilies.find(face);
    return known != displayFamilies.end() ? std::optional{known->second} : std::nullopt;
}

int CALLBACK TakeFirstFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM result)
{
    std::uint8_t faceType = type & (RASTER_FONTTYPE | DEVICE_FONTTYPE | TRUETYPE_FONTTYPE);
    if (type & (DEVICE_FONTTYPE | TRUETYPE_FONTTYPE)) {
        const DWORD flags = reinterpret_cast<const NEWTEXTMETRICA*>(metrics)->ntmFlags;
        faceType |= (flags & NTM_PS_OPENTYPE ? FaceTypeBit::PostScriptOpenType : 0) |
                    (flags & NTM_TT_OPENTYPE ? FaceTypeBit::TrueTypeOpenType : 0) |
                    (flags & NTM_TYPE1 ? FaceTypeBit::Type1 : 0);
    }
    *reinterpret_cast<std::optional<FontDevice::Family>*>(result) = {font->lfCharSet, faceType};
    return FALSE;
}

bool IsSpecialCharSet(BYTE charSet)
{
    return charSet == OEM_CHARSET || charSet == SYMBOL_CHARSET;
}

// The character set that a request gets in the family of its face. Windows would rather change the face than the
// character set.
BYTE CharSetIn(BYTE charSet, const std::optional<FontDevice::Family>& family)
{
    if (family && (charSet == DEFAULT_CHARSET || IsSpecialCharSet(charSet) || IsSpecialCharSet(family->charSet) ||
                   (family->faceType & RASTER_FONTTYPE)))
        return family->charSet;
    return charSet;
}

// Measures in pixels whatever the DC's mapping is.
class Measuring : Pinned {
public:
    Measuring(HDC dc, HFONT font) : selected{dc, font}
    {
        // Setting the old mode back would not bring back the extents of a scaled mapping.
        if (GetMapMode(dc) != MM_TEXT) {
            saved.emplace(dc);
            SetMapMode(dc, MM_TEXT);
        }
    }

private:
    Selected selected;
    std::optional<SavedDC> saved;
};

} // namespace

FontDevice::FontDevice(FontInterface* provider) : lent{provider}, dc{lent.get()} {}

FontDevice::~FontDevice() = default;

int FontDevice::PointSize(int height) const
{
    return height < 0 ? -MulDiv(height, pointsPerInch, GetDeviceCaps(dc, LOGPIXELSY)) : height;
}

std::optional<FontDevice::Family> FontDevice::FindFamily(const char* face) const
{
    const bool remember = IsDisplay();
    if (remember) {
        if (const std::optional known = RememberedFamily(face))
            return known;
    }
    std::optional<Family> family;
    EnumFontFamiliesA(dc, face, TakeFirstFamily, reinterpret_cast<LPARAM>(&family));
    if (remember && family) {
        const SpinGuard guard{familiesWord};
        displayFamilies.emplace(face, *family);
    }
    return family;
}

FontDescription FontDevice::AdaptToDevice(FontDescription request) const
{
    if (request.height == 0)
        request.height = defaultPoints;
    if (request.height > 0)
        request.height = -MulDiv(request.height, GetDeviceCaps(dc, LOGPIXELSY), pointsPerInch);
    request.style &= styleBits;
    if (!*request.face)
        request.SetFace(defaultFace);
    if (request.charSet == DEFAULT_CHARSET)
        request.charSet = Wsl$GetDefaultCharSet();

    request.charSet = CharSetIn(request.charSet, FindFamily(request.face));
    return request;
}

bool FontDevice::AdaptedForDisplay(const FontDescription& description)
{
    if (description.height >= 0 || (description.style & ~styleBits) || !*description.face ||
        description.charSet == DEFAULT_CHARSET)
        return false;
    const std::optional family = RememberedFamily(description.face);
    return family && CharSetIn(description.charSet, family) == description.charSet;
}

SIZE FontDevice::Extent(HFONT font, std::string_view text) const
{
    const Measuring measuring{dc, font};
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.data(), text.size(), &extent);
    return extent;
}

void FontDevice::PrefixExtents(HFONT font, std::string_view text, std::span<int> extents) const
{
    const Measuring measuring{dc, font};
    SIZE extent{};
    GetTextExtentExPointA(dc, text.data(), text.size(), 0, nullptr, extents.data(), &extent);
}

TEXTMETRICA FontDevice::Metrics(HFONT font) const
{
    const Measuring measuring{dc, font};
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    return metrics;
}

SIZE FontDevice::CharacterSize(HFONT font) const
{
    constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr int alphabetSize = letters.size() / 2;
    return {(Extent(font, letters).cx / alphabetSize + 1) / 2, Metrics(font).tmHeight};
}
