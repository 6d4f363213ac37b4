/*
 * Keeps a font as two shared records, the description that was asked for and what it became on the
 * provider's device, beside a colour that belongs to the instance alone. A setter of the
 * description sorts its fields into values and defaults, changes the request, and then has it
 * adapted to the device, given a handle and measured; its result tells whether the font became
 * another one. The getters can answer before there is a handle, which is made by the first setter
 * that realises the font or by GetFont. The measuring functions at the end work through the
 * FontInstance interface, borrowing a DC just for the call.
 */
#include <morvane/fonts.h>

#include "images/fonts/display_copy.h"
#include "images/fonts/font_cache.h"
#include "images/fonts/font_device.h"

#include <morvane/properties.h>
#include <morvane/text_utilities.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// `base` with the given fields taken from `source`.
FontDescription Merged(FontDescription base, const FontDescription& source, FontFields fields)
{
    // The length is bounded because a face that fills its array may have no terminating zero.
    if (fields & FontField::Face)
        base.SetFace({source.face, strnlen(source.face, sizeof source.face)});
    if (fields & FontField::Height)
        base.height = source.height;
    if (fields & FontField::Style)
        base.style = source.style;
    if (fields & FontField::CharSet)
        base.charSet = source.charSet;
    if (fields & FontField::Angle)
        base.angle = source.angle;
    if (fields & FontField::Width)
        base.width = source.width;
    return base;
}

// The fields whose values ask for the default. An angle or a width of 0 counts as set.
FontFields DefaultFields(const FontDescription& font)
{
    // Set treats these fields as a reset, not as a value. With an empty face, height 12, style 0
    // and DEFAULT_CHARSET, the result is Face, Style and CharSet, and only the height is left as a
    // value.
    return (*font.face ? 0 : FontField::Face) | (font.height ? 0 : FontField::Height) |
           (font.style == 0 || font.style == -1 ? FontField::Style : 0) |
           (font.charSet == DEFAULT_CHARSET ? FontField::CharSet : 0);
}

// Instances with equal descriptions share records, so nothing here may change a record's
// description; a change swaps in another record. Release ends in `delete this`, so an instance has
// to come from `new`.
class Font final : public FontInstance, public FontAssociation {
public:
    explicit Font(FontInterface* provider) : provider{provider} {}

    bool MOR_CDECL SetTextProperty(int property, const char* text) override
    {
        return property == Prop::FontName && SetFace(text);
    }

    bool MOR_CDECL SetNumberProperty(int property, std::int32_t value) override
    {
        // False means either a property that is not handled here or a value that left the font as
        // it was.
        switch (property) {
        case Prop::FontSize: return SetSize(value);
        case Prop::FontStyle: return SetStyle(value);
        case Prop::FontColor: return SetColour(value);
        case Prop::FontCharSet: return SetCharSet(value);
        case Prop::Angle: return SetAngle(value);
        case Prop::CPI: return SetCPI(value);
        default: return false;
        }
    }

    bool MOR_CDECL GetTextProperty(int property, const char** text) override
    {
        if (property == Prop::FontName)
            *text = GetFace();
        return property == Prop::FontName;
    }

    bool MOR_CDECL GetNumberProperty(int property, std::int32_t* value) override
    {
        switch (property) {
        case Prop::FontSize: *value = GetSize(); return true;
        case Prop::FontStyle: *value = GetStyle(); return true;
        case Prop::FontColor: *value = GetColour(); return true;
        case Prop::FontCharSet: *value = GetCharSet(); return true;
        case Prop::Angle: *value = GetAngle(); return true;
        case Prop::CPI: *value = GetCPI(); return true;
        default: return false;
        }
    }

    bool MOR_CDECL SetFace(const char* face) override
    {
        FontDescription wanted;
        // A null face counts as an empty one, which puts the face back to its default.
        wanted.SetFace(face ? face : "");
        return Set(wanted, FontField::Face);
    }

    bool MOR_CDECL SetSize(std::int32_t points) override { return Set({.height = points}, FontField::Height); }
    bool MOR_CDECL SetStyle(std::int32_t style) override { return Set({.style = style}, FontField::Style); }
    bool MOR_CDECL SetCharSet(std::uint8_t charSet) override { return Set({.charSet = charSet}, FontField::CharSet); }
    bool MOR_CDECL SetAngle(std::int32_t angle) override { return Set({.angle = angle}, FontField::Angle); }
    // The colour is no part of the description, so neither the records nor the handle change with
    // it.
    bool MOR_CDECL SetColour(ColourValue value) override { return std::exchange(colour, value) != value; }

    // The pointer leads into a shared record, so it may dangle once a setter moves this instance
    // to another record.
    const char* MOR_CDECL GetFace() override { return Current().face; }
    std::int32_t MOR_CDECL GetSize() override { return InPoints(Current().height); }
    std::int32_t MOR_CDECL GetStyle() override { return Current().style; }
    std::uint8_t MOR_CDECL GetCharSet() override { return Current().charSet; }
    std::int32_t MOR_CDECL GetAngle() override { return Current().angle; }
    ColourValue MOR_CDECL GetColour() override { return colour; }

    // The width is kept in pixels and the division drops the remainder: at 96 pixels per inch, 10
    // characters per inch become 9 pixels, and 96 / 9 gives 10 again, but 17 become 5 pixels and
    // read back as 19. Zero stays zero without a division.
    bool MOR_CDECL SetCPI(std::uint8_t cpi) override { return Set({.width = PerInch(cpi)}, FontField::Width); }
    std::uint8_t MOR_CDECL GetCPI() override { return PerInch(Current().width); }

    void MOR_CDECL Release() override { Destroy(); }

    HFONT MOR_CDECL GetFont() override
    {
        // This alone makes no handle. If creating one fails below, hasHandle stays false and the
        // next call tries again.
        EnsureRealised();
        if (!hasHandle)
            MakeHandle(FontDevice{provider});
        // The handle belongs to the record, which deletes it with its last use unless it is a
        // stock font; callers must not delete it.
        return realised->handle;
    }

    // The clone shares both records, and with them the handle and any associated block; the colour
    // and the measured size are copied.
    FontInstance* MOR_CDECL Clone() override { return new Font{*this}; }

    bool MOR_CDECL Equals(FontInstance* other) override
    {
        const auto* font = static_cast<const Font*>(other);
        // Compares what was asked for, not what the device made of it.
        return font && setFields == font->setFields && Request() == font->Request();
    }

    bool MOR_CDECL SetProvider(FontInterface* replacement) override
    {
        if (!requested)
            return false;
        // A height in pixels would mean another size on the new device.
        FontDescription request = Request();
        // InPoints still has to use the old provider, so this comes before the assignment. A
        // height of -16 at 96 pixels per inch becomes 12 points, which a device of 600 pixels per
        // inch then turns into -100.
        request.height = InPoints(request.height);
        provider = replacement;
        requested = SharedFont{request};
        // Makes Realise measure again even if the new device leads to the same record, as the
        // character size may differ there.
        hasHandle = false;
        return Realise();
    }

    FontInterface* MOR_CDECL GetProvider() override { return provider; }

    bool MOR_CDECL SetDescription(const FontDescription* description, FontFields fields) override
    {
        return Set(*description, fields);
    }

    FontFields MOR_CDECL GetDescription(FontDescription* description) override
    {
        *description = realised ? realised->description : Request();
        description->height = InPoints(description->height);
        // The description is filled in whole; the mask tells which of its fields were set and not
        // left at their defaults.
        return setFields;
    }

    bool MOR_CDECL SetFromFont(HFONT font) override
    {
        const std::optional description = DescriptionOf(font);
        // Goes past Set on purpose of the mask: here a style of 0 or DEFAULT_CHARSET is a value
        // taken from the font, not a wish for the default.
        return description && ApplyRequest(*description, FontField::All);
    }

    bool MOR_CDECL SetFromLogFontA(const LOGFONTA* font) override
    {
        return font && ApplyRequest(DescriptionOf(*font), FontField::All);
    }

    bool MOR_CDECL SetFromLogFontW(const LOGFONTW* font) override
    {
        if (!font)
            return false;
        LOGFONTA narrow;
        // The two structures have the same layout up to the face name, so only the name needs
        // converting.
        std::memcpy(&narrow, font, offsetof(LOGFONTA, lfFaceName));
        const std::wstring face{font->lfFaceName, wcsnlen(font->lfFaceName, LF_FACESIZE)};
        WideToMultiByte(face.c_str(), CP_ACP, narrow.lfFaceName, LF_FACESIZE);
        return SetFromLogFontA(&narrow);
    }

    bool MOR_CDECL GetMetrics(std::int32_t* averageWidth, std::int32_t* height) override
    {
        *averageWidth = hasHandle ? characterSize.cx : 0;
        *height = hasHandle ? characterSize.cy : 0;
        // Makes no handle itself, so both values are 0 until something else has made one.
        return hasHandle;
    }

    FontAssociation* MOR_CDECL AssociationInterface() override { return this; }

    // The instance that SetFromFont of this one's handle gives on the same display: the handle's description is the
    // realised record's, the record knows its display metrics, and adapting the description again must change
    // nothing. That last holds only while the face's family is as it was: a face that came since may ask for
    // another character set.
    Font* CopyOnDisplay(FontInterface* other) const
    {
        const LONG known = realised ? realised->displayMetrics.load() : 0;
        // A stock record needs no check of its family, because Adapted takes it over without
        // adapting it.
        if (!hasHandle || !measuredOnDisplay || !known ||
            !(realised->isStock || FontDevice::AdaptedForDisplay(realised->description)))
            return nullptr;
        auto* copy = new Font{other};
        copy->colour = colour;
        // The description of the handle would be the request, and adapting it would change
        // nothing, so one record serves as both.
        copy->requested = copy->realised = realised;
        copy->setFields = FontField::All;
        copy->hasHandle = true;
        copy->measuredOnDisplay = true;
        copy->characterSize = {LOWORD(known), HIWORD(known)};
        return copy;
    }

    // The five operations from here on take the slots after those of FontInstance, in this order.
    virtual void MOR_CDECL Destruct() { requested = realised = {}; }

    void MOR_CDECL Associate(long block) override
    {
        EnsureRealised();
        // The block hangs on the shared record, so other instances with the same realised font see
        // it too. The record releases it with std::free, so it has to come from malloc.
        realised->associated = block;
    }

    long MOR_CDECL Associated() override
    {
        EnsureRealised();
        return realised->associated;
    }

    void MOR_CDECL DestroyAssociation() override
    {
        if (realised)
            realised->DropAssociated();
    }

    virtual void MOR_CDECL Destroy() { delete this; }

private:
    FontDescription Request() const { return requested ? requested->description : FontDescription{}; }
    // Negative heights are pixels and positive ones are already points, which need no DC: -16 at
    // 96 pixels per inch gives 12, and 12 stays 12.
    int InPoints(int height) const { return height < 0 ? FontDevice{provider}.PointSize(height) : height; }

    // Turns a width into characters per inch, and back.
    int PerInch(int value) const { return value ? FontDevice{provider}.HorizontalResolution() / value : 0; }

    const FontDescription& Current()
    {
        EnsureRealised();
        // Until there is a handle the getters report the request as it was given, afterwards what
        // the device made of it. EnsureRealised has filled both records, so neither can be empty
        // here.
        return (hasHandle ? realised : requested)->description;
    }

    bool Set(const FontDescription& description, FontFields fields)
    {
        // SetStyle(0) after a bold style ends up wholly in `defaults`: the style is reset and
        // Realise runs below. When values are given as well, ApplyRequest realises both changes at
        // once, and its answer covers the reset too, since the old realised record is still there
        // to compare with.
        const FontFields defaults = fields & DefaultFields(description);
        const bool resets = ResetFields(defaults);
        if (const FontFields given = fields & ~defaults)
            return ApplyRequest(description, given);
        return resets && Realise();
    }

    // Puts the masked fields back to their defaults; false when none of them had been set.
    bool ResetFields(FontFields mask)
    {
        if (!(mask & setFields))
            return false;
        requested = SharedFont{Merged(Request(), {}, mask)};
        setFields &= ~mask;
        return true;
    }

    bool ApplyRequest(const FontDescription& description, FontFields fields)
    {
        const SharedFont request{Merged(Request(), description, fields)};
        // The cache has one record for each description, so comparing the records compares the
        // descriptions.
        if (request != requested) {
            requested = request;
            setFields |= fields & FontField::All;
        }
        // Runs for a repeated request too: the handle may be missing, or a face that was not found
        // before may have been installed.
        return Realise();
    }

    // The height of a stock font is in pixels even where it is positive, so it is taken as it is.
    SharedFont Adapted(const FontDevice& device) const
    {
        // Adapting would take a stock height of 16 for points and make it -21 at 96 pixels per
        // inch.
        return requested->isStock ? requested : SharedFont{device.AdaptToDevice(requested->description)};
    }

    // Answers whether the font is now another one.
    bool Realise()
    {
        const FontDevice device{provider};
        const SharedFont adapted = Adapted(device);
        const bool changed = adapted != realised;
        realised = adapted;
        // A new record may already have a handle from another instance, but this instance still
        // has to take over its size.
        if (changed || !hasHandle)
            MakeHandle(device);
        return changed;
    }

    void EnsureRealised()
    {
        // setFields stays as it is, so a request made up here does not count as set by the caller.
        if (!requested)
            requested = SharedFont{FontDescription{}};
        if (!realised)
            realised = Adapted(FontDevice{provider});
    }

    void MakeHandle(const FontDevice& device)
    {
        // Callers see to it that `realised` is not empty. Another instance may have given the
        // record its handle already.
        if (!realised->handle) {
            const LOGFONTA wanted = LogFontOf(realised->description);
            if (const HFONT font = CreateFontIndirectA(&wanted)) {
                // The font is filed under the description that the system reports for it, which
                // may lead to a different record. If that one already has a handle, AdoptHandle
                // deletes the new font, so `font` must not be used afterwards.
                realised = SharedFont{DescriptionOf(font).value_or(realised->description)};
                realised->AdoptHandle(font);
            }
        }
        realised->KeepStockSample();
        hasHandle = realised->handle != nullptr;
        if (hasHandle)
            Measure(device);
    }

    void Measure(const FontDevice& device)
    {
        const bool isDisplay = device.IsDisplay();
        measuredOnDisplay = isDisplay;
        // Only display sizes are kept in the record, as it may be shared by instances on other
        // devices, which measure each time. A width of 7 and a height of 16 are packed as
        // 0x00100007, so one atomic read gets both.
        if (const LONG known = realised->displayMetrics; known && isDisplay) {
            characterSize = {LOWORD(known), HIWORD(known)};
            return;
        }
        characterSize = device.CharacterSize(realised->handle);
        if (isDisplay)
            realised->displayMetrics = MAKELONG(characterSize.cx, characterSize.cy);
    }

    // Not owned, and used again whenever a DC is needed, so it has to outlive the instance; null
    // stands for the screen.
    FontInterface* provider;
    SharedFont requested;
    SharedFont realised;
    ColourValue colour = NoColour;
    // Means something only while hasHandle is true.
    SIZE characterSize{};
    FontFields setFields = 0;
    // True once this instance has measured with the handle; the shared record may have one while
    // this is still false.
    bool hasHandle = false;
    bool measuredOnDisplay = false; // by the last Measure
};

std::string_view TextOf(const char* text, int length)
{
    // A negative length means that the text ends at its terminating zero.
    if (!text)
        return {};
    return length < 0 ? std::string_view{text} : std::string_view(text, length);
}

std::string WithoutHotLetterMarks(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A mark is dropped and the character after it kept whatever it is: "&File" gives "File"
        // and "A&&B" gives "A&B". A mark at the very end has nothing to underline and stays.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

FontInstance* CreateFontInstance(FontInterface* provider)
{
    return new Font{provider};
}

FontInstance* CopyOnSameDisplay(FontInstance* source, FontInterface* provider)
{
    // The cast also gives null for a null source and for an instance of another class.
    const auto* font = dynamic_cast<const Font*>(source);
    return font ? font->CopyOnDisplay(provider) : nullptr;
}

std::uint8_t FontInstance::FaceType()
{
    const char* face = GetFace();
    const std::optional family = FontDevice{GetProvider()}.FindFamily(face);
    // 0 also stands for a face that the device does not have.
    return family ? family->faceType : 0;
}

std::int32_t FontInstance::MeasureText(const char* text, int length, bool strip)
{
    SIZE extent;
    if (strip) {
        const std::string plain = WithoutHotLetterMarks(TextOf(text, length));
        TextExtent(&extent, plain.data(), plain.size());
    } else {
        TextExtent(&extent, text, length);
    }
    return extent.cx;
}

std::int32_t FontInstance::MeasureBlanks(std::size_t count)
{
    // Only the handles of the library's own fonts are known to be forgotten before they are deleted.
    const HFONT font = count ? GetFont() : nullptr;
    // A count of 0 also comes this way and measures an empty text, which gives 0.
    if (!font || !dynamic_cast<const Font*>(this))
        return MeasureText(std::string(count, ' ').c_str(), static_cast<int>(count));
    return FontDevice{GetProvider()}.BlanksWidth(font, count);
}

void FontInstance::MeasurePrefixes(std::string_view text, std::span<const std::size_t> ends,
                                   std::span<std::int32_t> widths)
{
    // One call for the longest prefix serves all the others, so `ends` may be in any order.
    // `widths` needs at least as many entries as `ends`, and no end may lie beyond the text.
    const std::size_t longest = ends.empty() ? 0 : *std::ranges::max_element(ends);
    std::ranges::fill(widths, 0);
    if (longest == 0)
        return;
    constexpr std::size_t shortText = 64;
    std::array<int, shortText> shortExtents{};
    // Stays empty for up to 64 characters, which fit the array on the stack.
    std::vector<int> longExtents(longest > shortText ? longest : 0);
    const std::span<int> extents =
        longest > shortText ? std::span<int>{longExtents} : std::span<int>{shortExtents}.first(longest);
    FontDevice{GetProvider()}.PrefixExtents(GetFont(), text.substr(0, longest), extents);
    // The extents run from the start of the text, so entry n - 1 is the width of the first n
    // characters. Ends of 2, 0 and 4 take extents[1], 0 and extents[3].
    for (std::size_t index = 0; index < ends.size(); ++index)
        widths[index] = ends[index] ? extents[ends[index] - 1] : 0;
}

void FontInstance::TextExtent(SIZE* extent, const char* text, int length)
{
    *extent = {};
    // A null text gives an empty view, so the test for emptiness has to come before `*text` is
    // read. A text that starts with a zero measures as 0 whatever its length.
    if (const std::string_view measured = TextOf(text, length); !measured.empty() && *text) {
        const HFONT font = GetFont();
        *extent = FontDevice{GetProvider()}.Extent(font, measured);
    }
}

void FontInstance::TextMetrics(TEXTMETRICA* metrics)
{
    const HFONT font = GetFont();
    *metrics = FontDevice{GetProvider()}.Metrics(font);
}
