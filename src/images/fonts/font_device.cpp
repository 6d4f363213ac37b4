#include "images/fonts/font_device.h"

#include "foundation/os/text_layout_lock.h"
#include "foundation/process/close_down.h"

#include <morvane/font_holder.h>
#include <morvane/synchro.h>
#include <morvane/system.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

namespace {

constexpr int pointsPerInch = 72;
constexpr int defaultPoints = 8;
constexpr char defaultFace[] = "System";
constexpr std::int32_t styleBits = 0x7FFF;

// Every control of a window asks for its family, and enumerating is slow. Only what the display has is remembered,
// as a missing face may yet be installed. The word is held over the map alone, in a stretch that no stop cuts.
SpinWord familiesWord = 0;
[[gnu::init_priority(200)]] std::map<std::string, FontDevice::Family, std::less<>> displayFamilies;

std::optional<FontDevice::Family> RememberedFamily(const char* face)
{
    const StopProofStretch unstopped;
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

// Printed values are padded with blanks, and each value's leading blanks are measured to place its first character.
// Their width depends only on the font, the device and their number: the library sets no character spacing or
// justification that outlives a SaveDC on a DC that it measures in, and measuring is always in MM_TEXT. So it is
// measured once for each font, DC and number of blanks, until the font's handle is deleted or the DC's device changes.
class BlankWidths {
public:
    static constexpr std::size_t longestRun = 32;

    std::optional<std::int32_t> Find(HFONT font, HDC dc, std::size_t count)
    {
        const StopProofStretch unstopped;
        const SpinGuard guard{word};
        const Runs* known = Entry(font, dc);
        if (!known || known->widths[count - 1] == unknown)
            return std::nullopt;
        return known->widths[count - 1];
    }

    void Remember(HFONT font, HDC dc, std::size_t count, std::int32_t width)
    {
        const StopProofStretch unstopped;
        const SpinGuard guard{word};
        Runs* known = Entry(font, dc);
        if (!known) {
            // The oldest pair makes way.
            known = &runs[next];
            next = (next + 1) % runs.size();
            *known = {font, dc};
        }
        known->widths[count - 1] = width;
    }

    template <typename Matches>
    void Forget(Matches matches)
    {
        // Nothing is measured once the process's end has killed the other threads, one of which may hold the word.
        if (OtherThreadsKilled())
            return;
        const StopProofStretch unstopped;
        const SpinGuard guard{word};
        for (Runs& entry : runs) {
            if (entry.font && matches(entry.font, entry.dc))
                entry = {};
        }
    }

private:
    static constexpr std::int32_t unknown = -1;
    // A report has a few fonts and one DC; windows measure on the screen's.
    static constexpr std::size_t mostPairs = 16;

    struct Runs {
        HFONT font = nullptr;
        HDC dc = nullptr;
        std::array<std::int32_t, longestRun> widths = Unknown();
    };
    static constexpr std::array<std::int32_t, longestRun> Unknown()
    {
        std::array<std::int32_t, longestRun> widths{};
        widths.fill(unknown);
        return widths;
    }

    Runs* Entry(HFONT font, HDC dc)
    {
        const auto known =
            std::ranges::find_if(runs, [&](const Runs& entry) { return entry.font == font && entry.dc == dc; });
        return known != runs.end() ? &*known : nullptr;
    }

    // Fixed, so that fonts deleted at close-down can still be forgotten whatever the order of destruction.
    SpinWord word = 0;
    std::array<Runs, mostPairs> runs{};
    std::size_t next = 0;
};

constinit BlankWidths blankWidths;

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
        const StopProofStretch unstopped;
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

std::int32_t FontDevice::BlanksWidth(HFONT font, std::size_t count) const
{
    if (count == 0)
        return 0;
    if (count > BlankWidths::longestRun)
        return Extent(font, std::string(count, ' ')).cx;
    if (const std::optional known = blankWidths.Find(font, dc, count))
        return *known;
    constexpr std::string_view blanks{"                                "};
    static_assert(blanks.size() == BlankWidths::longestRun);
    const std::int32_t width = Extent(font, blanks.substr(0, count)).cx;
    blankWidths.Remember(font, dc, count, width);
    return width;
}

void FontDevice::ForgetFont(HFONT font)
{
    blankWidths.Forget([font](HFONT known, HDC) { return known == font; });
}

void FontDevice::ForgetDC(HDC dc)
{
    blankWidths.Forget([dc](HFONT, HDC known) { return known == dc; });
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
