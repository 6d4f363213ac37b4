/*
 * Reads and writes one character format of a rich-edit window through EM_GETCHARFORMAT and
 * EM_SETCHARFORMAT. The window holds the real state: getters fetch a fresh RtfFontRecord with
 * Read, and setters fill a record and pass it to Write with a mask naming the fields that count.
 * After a successful write, most setters go through AfterSet, which rebuilds the control's font if
 * the format is the default one and then notifies the host. SetFromFont is the way back from font
 * to format and stops at Write, so the two directions do not chase each other. Besides the window,
 * an object keeps only a snapshot for Changes and the last explicit text and back colours.
 */
#include "controls/richtext/rich_format.h"

#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_control.h"

#include <morvane/collation.h>
#include <morvane/font_holder.h>
#include <morvane/fonts.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr DWORD AllFields = 0xEC437FFF;
constexpr DWORD EffectFields = 0x44037FFF; // colours, effects, sub- and superscript
constexpr DWORD StyleFields = 0x437FFF;    // weight, sub- and superscript, effects 0 to 14
// The effects that also go into the control's font. ChangeEffects rebuilds that font only if one
// of these changed.
constexpr std::uint32_t FontEffects = CFE_AUTOCOLOR | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT;
// As an argument to the setters this asks for the automatic colour. It has to be tested before
// DecodeRtfColour, which would take its set bit 31 for a system colour.
constexpr std::int32_t AutomaticColour = -1;
// What GetColor and GetBackColor answer for automatic colours: the numbers, not the system colours.
constexpr std::int32_t AutomaticText = 8;
constexpr std::int32_t AutomaticBack = 5;

constexpr int ModeReplace = 0, ModeClear = 1, ModeSet = 2, ModeToggle = 3;

// The mask serves both directions: it names the fields a get asks for and the fields a set
// applies. Everything outside it stays zero.
CHARFORMAT2A EmptyFormat(DWORD mask)
{
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    format.dwMask = mask;
    return format;
}

// The language's style word of a format.
int StyleOf(const RtfFontRecord& record)
{
    // The weight sits in the low bits as a plain number and the flags lie above it. Weight 700
    // (0x2BC) with italic gives 0x12BC, which SetStyle takes apart again.
    int style = record.weight & RtfStyle::Weight;
    if (record.fixedPitch)
        style |= RtfStyle::FixedPitch;
    if (record.effects & CFE_ITALIC)
        style |= RtfStyle::Italic;
    if (record.effects & CFE_UNDERLINE)
        style |= RtfStyle::Underline;
    if (record.effects & CFE_STRIKEOUT)
        style |= RtfStyle::Strikeout;
    return style;
}

} // namespace

// The control tells the versions of this structure apart by cbSize, so a packing option or header
// that changes the size must stop the build.
static_assert(sizeof(CHARFORMAT2A) == 84);

// With bit 31 set, the low 16 bits are an index for GetSysColor: 0x80000005 yields the current
// colour of index 5. Otherwise the top byte is dropped. The result is a fixed RGB value, so a
// later change of the system colours does not reach a format that was set with it.
COLORREF DecodeRtfColour(std::uint32_t colour)
{
    if (colour & 0x80000000)
        return GetSysColor(colour & 0xFFFF);
    return colour & 0xFFFFFF;
}

RichFormat::RichFormat(RichEditor& editor, FontInstance* font) : editor_(editor), kind_(SCF_DEFAULT)
{
    if (font && font->GetFont())
        SetFromFont(font->GetFont(), font->GetColour());
    // Until the first Refresh, Changes compares with the defaults of RtfFontRecord and not with
    // the format just set.
    cache_ = {};
}

// The last explicit colours come along with the format, so turning an automatic colour off later
// gives the same result here as in the source.
RichFormat::RichFormat(RichEditor& editor, const RichFormat& source, int kind)
    : editor_(editor), kind_(kind), lastTextColor_(source.lastTextColor_), lastBackColor_(source.lastBackColor_)
{
    if (HasWindow()) {
        CHARFORMAT2A format = EmptyFormat(AllFields);
        SendMessageA(source.editor_.Window(), EM_GETCHARFORMAT, source.kind_, reinterpret_cast<LPARAM>(&format));
        // The get replaces dwMask with the attributes it reports, so the full mask has to be put
        // back or the set could apply fewer fields.
        format.dwMask = AllFields;
        editor_.Send(EM_SETCHARFORMAT, kind_, reinterpret_cast<LPARAM>(&format));
    }
    cache_ = {};
}

bool RichFormat::HasWindow() const
{
    return editor_.HasWindow();
}

RichFormat* RichFormat::Default() const
{
    return editor_.DefaultFormat();
}

// Never fails visibly: without a window, or when the message answers 0, the caller gets a default
// record. Apart from that zero test the answered mask is dropped, so a caller cannot tell whether
// a selection is uniform.
RtfFontRecord RichFormat::Read() const
{
    RtfFontRecord record;
    if (!HasWindow())
        return record;
    CHARFORMAT2A format = EmptyFormat(AllFields);
    if (!editor_.Send(EM_GETCHARFORMAT, kind_, reinterpret_cast<LPARAM>(&format)))
        return record;
    std::memcpy(record.faceName, format.szFaceName, sizeof record.faceName);
    record.faceName[sizeof record.faceName - 1] = '\0';
    record.height = format.yHeight;
    record.weight = format.wWeight;
    record.textColor = DecodeRtfColour(format.crTextColor);
    record.backColor = DecodeRtfColour(format.crBackColor);
    record.effects = format.dwEffects;
    record.charSet = format.bCharSet;
    record.fixedPitch = (format.bPitchAndFamily & 3) == FIXED_PITCH;
    return record;
}

// Only fields named in the mask are taken from the record, so a setter may start from a blank
// record and fill in a single one. A false result means that nothing was set, and callers then
// skip AfterSet.
bool RichFormat::Write(const RtfFontRecord& record, DWORD mask) const
{
    if (mask == 0 || !HasWindow())
        return false;
    CHARFORMAT2A format = EmptyFormat(mask);
    if (mask & CFM_FACE)
        std::memcpy(format.szFaceName, record.faceName, sizeof record.faceName);
    if (mask & CFM_SIZE)
        format.yHeight = record.height;
    if (mask & CFM_WEIGHT)
        format.wWeight = static_cast<WORD>(record.weight);
    // An automatic colour is expressed by its effect bit alone, so the record's RGB value is left
    // out.
    if ((mask & CFM_COLOR) && !(record.effects & CFE_AUTOCOLOR))
        format.crTextColor = record.textColor;
    if ((mask & CFM_BACKCOLOR) && !(record.effects & CFE_AUTOBACKCOLOR))
        format.crBackColor = record.backColor;
    // The mask bits for the colours count as effect fields too. SetColor and SetBackColor rely on
    // this: their blank record has no automatic bit, so writing the colour also switches the
    // automatic colour off.
    if (mask & EffectFields)
        format.dwEffects = record.effects & EffectFields;
    if (mask & CFM_CHARSET)
        format.bCharSet = record.charSet;
    format.bPitchAndFamily = record.fixedPitch ? FIXED_PITCH : 0;
    return editor_.Send(EM_SETCHARFORMAT, kind_, reinterpret_cast<LPARAM>(&format)) != 0;
}

// Without a host the result is all zeros, which callers see as height 0, weight 0 and an empty
// face name.
LOGFONTA RichFormat::ControlFont() const
{
    LOGFONTA font{};
    if (RtfHost* host = editor_.Host())
        host->GetFontObject(&font);
    return font;
}

// Only the default format drives the control's font; for a selection this returns at once. A
// caller passes its own record when that holds more than the window would give back, otherwise the
// format is read again.
void RichFormat::UpdateFont(const RtfFontRecord* given)
{
    if (!IsDefault() || !editor_.Host())
        return;
    const RtfFontRecord record = given ? *given : Read();
    control* owner = editor_.Host()->Control();
    FontHolder* holder = owner->GetFontHolder();
    if (!holder)
        return;
    FontRequest request;
    request.face = record.faceName;
    // Twips to whole points, 20 to the point: 240 becomes 12.
    request.size = record.height / 20;
    request.colour = (record.effects & CFE_AUTOCOLOR) ? -1 : static_cast<std::int32_t>(record.textColor);
    // The fixed pitch travels too: the font comes back to this format with its pitch, which would else be lost.
    request.style = StyleOf(record);
    request.charSet = record.charSet;
    // The holder then runs the control's FontChanged, which gives the font back to this format without a further
    // update.
    holder->SetFont(nullptr, request);
}

void RichFormat::AfterSet(const RtfFontRecord* record, bool updateFont)
{
    // The font is brought up to date before the notification, so whoever reacts to it finds font
    // and format in step.
    if (updateFont)
        UpdateFont(record);
    editor_.Host()->NotifyChanged(RtfChange::CharFormat);
}

void MOR_CDECL RichFormat::Refresh()
{
    cache_ = Read();
}

// Compares the window with the snapshot taken by Refresh and leaves the snapshot alone, so
// repeated calls report the same differences until Refresh runs again.
std::uint32_t MOR_CDECL RichFormat::Changes()
{
    if (!HasWindow())
        return 0;
    const RtfFontRecord now = Read();
    std::uint32_t changes = 0;
    if (CollatedCompareNoCase(now.faceName, cache_.faceName) != 0)
        changes |= RtfFormatChange::Face;
    if (now.height != cache_.height)
        changes |= RtfFormatChange::Height;
    if (now.weight != cache_.weight)
        changes |= RtfFormatChange::Weight;
    if (now.textColor != cache_.textColor)
        changes |= RtfFormatChange::TextColor;
    if (now.backColor != cache_.backColor)
        changes |= RtfFormatChange::BackColor;
    if (now.charSet != cache_.charSet)
        changes |= RtfFormatChange::CharSet;
    const std::uint32_t differing = now.effects ^ cache_.effects;
    // Italic and underline have bits of their own below. Bold is left out as well, so a difference
    // in the bold effect alone yields no bit here; a changed weight is reported by Weight.
    if (differing & ~static_cast<std::uint32_t>(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE))
        changes |= RtfFormatChange::OtherEffects;
    if (now.fixedPitch != cache_.fixedPitch)
        changes |= RtfFormatChange::FixedPitch;
    if (differing & CFE_ITALIC)
        changes |= RtfFormatChange::Italic;
    if (differing & CFE_UNDERLINE)
        changes |= RtfFormatChange::Underline;
    return changes;
}

// Ends in Write without AfterSet. The font holder's change comes back through the control to this
// format, and a further font update from here would start that round again.
void MOR_CDECL RichFormat::SetFromFont(HFONT font, std::int32_t colour)
{
    LOGFONTA logFont{};
    if (!HasWindow() || !font || !GetObjectA(font, sizeof logFont, &logFont))
        return;
    RtfFontRecord record;
    std::memcpy(record.faceName, logFont.lfFaceName, sizeof record.faceName);
    record.faceName[sizeof record.faceName - 1] = '\0';
    record.weight = logFont.lfWeight;
    record.charSet = logFont.lfCharSet;
    record.fixedPitch = (logFont.lfPitchAndFamily & 3) == FIXED_PITCH;
    if (logFont.lfHeight > 0) {
        record.height = logFont.lfHeight * 20;
    } else {
        control* owner = editor_.Host()->Control();
        const HDC dc = owner->Context();
        // A negative height is a character height in pixels, and an inch has 1440 twips. At 96
        // pixels to the inch, -16 gives 240 twips, or 12 points. The lower bound of 1 keeps the
        // divisor from being zero.
        record.height = -MulDiv(logFont.lfHeight, 1440, std::max(GetDeviceCaps(dc, LOGPIXELSY), 1));
        owner->FreeContext(dc);
    }
    record.effects = CFE_AUTOBACKCOLOR | (logFont.lfItalic ? CFE_ITALIC : 0) |
                     (logFont.lfUnderline ? CFE_UNDERLINE : 0) | (logFont.lfStrikeOut ? CFE_STRIKEOUT : 0);
    if (colour == AutomaticColour) {
        record.effects |= CFE_AUTOCOLOR;
    } else {
        record.textColor = static_cast<std::uint32_t>(colour);
        // Remembered so that ChangeEffects can restore this colour when the automatic one is
        // switched off.
        lastTextColor_ = static_cast<std::uint32_t>(colour);
    }
    Write(record, AllFields);
}

// A null or empty name means "inherit": the default format takes the face of the control's font, a
// selection that of the default format.
void MOR_CDECL RichFormat::SetFontName(const char* name)
{
    if (!HasWindow())
        return;
    RtfFontRecord record;
    if (name && *name) {
        // Copies at most 31 characters; the record starts zeroed, so a longer name is cut and
        // still terminated.
        std::strncpy(record.faceName, name, sizeof record.faceName - 1);
    } else if (IsDefault()) {
        const LOGFONTA font = ControlFont();
        std::memcpy(record.faceName, font.lfFaceName, sizeof record.faceName - 1);
    } else {
        Default()->GetFontName(sizeof record.faceName, record.faceName);
    }
    if (Write(record, CFM_FACE))
        AfterSet(nullptr, true);
}

// The name is cut to fit and always terminated: "Arial" with size 5 gives "Aria". A null buffer or
// a size below 1 leaves everything untouched.
void MOR_CDECL RichFormat::GetFontName(int size, char* buffer)
{
    if (!buffer || size <= 0)
        return;
    const RtfFontRecord record = Read();
    const std::size_t length = std::min<std::size_t>(std::strlen(record.faceName), size - 1);
    std::memcpy(buffer, record.faceName, length);
    buffer[length] = '\0';
}

// Zero points means "inherit", from the control's font for the default format and from the default
// format for a selection.
void MOR_CDECL RichFormat::SetSize(int points)
{
    if (!HasWindow())
        return;
    if (points == 0) {
        if (IsDefault()) {
            const LOGFONTA font = ControlFont();
            // No height to inherit, so the format stays as it is and nobody is notified.
            if (font.lfHeight == 0)
                return;
            if (font.lfHeight > 0) {
                points = font.lfHeight;
            } else {
                control* owner = editor_.Host()->Control();
                const HDC dc = owner->Context();
                // The same conversion as in SetFromFont but to points, 72 to the inch: -16 at 96
                // pixels to the inch gives 12. Rounding to whole points happens here, so -11 (8.25
                // points) becomes 8.
                points = -MulDiv(font.lfHeight, 72, std::max(GetDeviceCaps(dc, LOGPIXELSY), 1));
                owner->FreeContext(dc);
            }
        } else {
            points = Default()->GetSize();
        }
    }
    RtfFontRecord record;
    record.height = points * 20;
    if (Write(record, CFM_SIZE))
        AfterSet(nullptr, true);
}

int MOR_CDECL RichFormat::GetSize()
{
    // Adding half a point rounds to the nearest: 165 twips give 8, 195 give 10.
    return HasWindow() ? (Read().height + 10) / 20 : 0;
}

void MOR_CDECL RichFormat::SetCharSet(std::uint8_t charSet)
{
    if (!HasWindow())
        return;
    // DEFAULT_CHARSET stands for "inherit" and is replaced before the write. GetCharSet also
    // answers it when there is no window.
    if (charSet == DEFAULT_CHARSET)
        charSet = IsDefault() ? ControlFont().lfCharSet : Default()->GetCharSet();
    RtfFontRecord record;
    record.charSet = charSet;
    if (Write(record, CFM_CHARSET))
        AfterSet(nullptr, true);
}

std::uint8_t MOR_CDECL RichFormat::GetCharSet()
{
    return HasWindow() ? Read().charSet : static_cast<std::uint8_t>(DEFAULT_CHARSET);
}

void MOR_CDECL RichFormat::SetColor(std::int32_t colour)
{
    if (!HasWindow())
        return;
    if (colour == AutomaticColour) {
        if (IsDefault()) {
            // ChangeEffects does its own write and notification, so nothing is left to do
            // afterwards.
            ChangeEffects(CFE_AUTOCOLOR, ModeSet);
            return;
        }
        colour = Default()->GetColor();
    }
    RtfFontRecord record;
    record.textColor = DecodeRtfColour(static_cast<std::uint32_t>(colour));
    lastTextColor_ = record.textColor;
    if (Write(record, CFM_COLOR))
        AfterSet(nullptr, true);
}

std::int32_t MOR_CDECL RichFormat::GetColor()
{
    const RtfFontRecord record = Read();
    if (!HasWindow() || (record.effects & CFE_AUTOCOLOR))
        return AutomaticText;
    return static_cast<std::int32_t>(record.textColor);
}

void MOR_CDECL RichFormat::SetStyle(int style)
{
    if (!HasWindow())
        return;
    // The mask covers more effects than a style word can name, so the current ones are read first
    // and only the three that belong to the style are replaced. A blank record would clear the
    // rest.
    RtfFontRecord record = Read();
    record.effects &= ~static_cast<std::uint32_t>(CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT);
    if (style & RtfStyle::Italic)
        record.effects |= CFE_ITALIC;
    if (style & RtfStyle::Underline)
        record.effects |= CFE_UNDERLINE;
    if (style & RtfStyle::Strikeout)
        record.effects |= CFE_STRIKEOUT;
    record.weight = style & RtfStyle::Weight;
    record.fixedPitch = (style & RtfStyle::FixedPitch) != 0;
    // The window keeps a pitch only together with a face, so the control's font is made from the style as given; the
    // font then brings the pitch back with its face.
    if (Write(record, StyleFields))
        AfterSet(&record, true);
}

int MOR_CDECL RichFormat::GetStyle()
{
    return HasWindow() ? StyleOf(Read()) : 0;
}

// Weight 0 means "inherit". Unlike the effect setters, this writes and notifies even when the
// weight is already the one asked for.
void MOR_CDECL RichFormat::SetWeight(int weight)
{
    if (!HasWindow())
        return;
    if (weight == 0)
        weight = IsDefault() ? ControlFont().lfWeight : Default()->GetWeight();
    RtfFontRecord record;
    record.weight = weight;
    if (Write(record, CFM_WEIGHT))
        AfterSet(nullptr, true);
}

int MOR_CDECL RichFormat::GetWeight()
{
    return HasWindow() ? Read().weight : 0;
}

// Like the underline and strikeout setters, this leaves the work to ChangeEffects, which neither
// writes nor notifies if the effect already has the wanted state.
void MOR_CDECL RichFormat::SetItalic(bool on)
{
    ChangeEffects(CFE_ITALIC, on ? ModeSet : ModeClear);
}

bool MOR_CDECL RichFormat::IsItalic()
{
    return HasWindow() && (Read().effects & CFE_ITALIC) != 0;
}

void MOR_CDECL RichFormat::SetUnderline(bool on)
{
    ChangeEffects(CFE_UNDERLINE, on ? ModeSet : ModeClear);
}

bool MOR_CDECL RichFormat::IsUnderline()
{
    return HasWindow() && (Read().effects & CFE_UNDERLINE) != 0;
}

void MOR_CDECL RichFormat::SetStrikeout(bool on)
{
    ChangeEffects(CFE_STRIKEOUT, on ? ModeSet : ModeClear);
}

bool MOR_CDECL RichFormat::IsStrikeout()
{
    return HasWindow() && (Read().effects & CFE_STRIKEOUT) != 0;
}

// The window keeps the pitch with the face, so the flag alone changes nothing.
void MOR_CDECL RichFormat::SetFixedPitch(bool) {}

bool MOR_CDECL RichFormat::IsFixedPitch()
{
    return HasWindow() && Read().fixedPitch != 0;
}

void MOR_CDECL RichFormat::SetBackColor(std::int32_t colour)
{
    if (!HasWindow())
        return;
    if (colour == AutomaticColour) {
        ChangeEffects(CFE_AUTOBACKCOLOR, ModeSet);
        return;
    }
    RtfFontRecord record;
    record.backColor = DecodeRtfColour(static_cast<std::uint32_t>(colour));
    lastBackColor_ = record.backColor;
    // The request for the control's font carries no back colour, so only the notification is
    // needed.
    if (Write(record, CFM_BACKCOLOR))
        AfterSet(nullptr, false);
}

std::int32_t MOR_CDECL RichFormat::GetBackColor()
{
    const RtfFontRecord record = Read();
    if (!HasWindow() || (record.effects & CFE_AUTOBACKCOLOR))
        return AutomaticBack;
    return static_cast<std::int32_t>(record.backColor);
}

void MOR_CDECL RichFormat::ChangeEffects(std::uint32_t mask, int mode)
{
    if (!HasWindow())
        return;
    // The write below covers both colours and all the effect fields, so the record must start from
    // the current format or untouched ones would be overwritten with defaults.
    RtfFontRecord record = Read();
    const std::uint32_t before = record.effects;
    switch (mode) {
    case ModeReplace: record.effects = mask; break;
    case ModeClear: record.effects &= ~mask; break;
    case ModeSet: record.effects |= mask; break;
    case ModeToggle: record.effects ^= mask; break;
    // An unknown mode changes nothing and so leaves at the test for changed bits.
    default: break;
    }
    // Holds the bits that really flipped. With italic (2) set, toggling italic and underline (6)
    // leaves 4 and gives 6 here; setting italic again gives 0 and ends the call.
    const std::uint32_t changed = before ^ record.effects;
    if (changed == 0)
        return;
    // Leaving automatic needs a concrete colour, and the one just read need not be the one the
    // program chose. The last explicit colour is used, and likewise for the background.
    if ((changed & CFE_AUTOCOLOR) && !(record.effects & CFE_AUTOCOLOR))
        record.textColor = lastTextColor_;
    if ((changed & CFE_AUTOBACKCOLOR) && !(record.effects & CFE_AUTOBACKCOLOR))
        record.backColor = lastBackColor_;
    if (!Write(record, EffectFields))
        return;
    AfterSet(&record, (changed & FontEffects) != 0);
}

std::uint32_t MOR_CDECL RichFormat::GetEffects()
{
    return HasWindow() ? Read().effects : 0;
}
