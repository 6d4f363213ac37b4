// One character format of a rich-text window: the document's default format or the selection's.
#pragma once

#include <morvane/rich_text.h>

#include <richedit.h>

#include <cstdint>

class RichEditor;

struct RtfFontRecord {
    char faceName[32] = "";
    std::int32_t height = 0; // twips
    std::int32_t weight = FW_NORMAL;
    std::uint32_t textColor = 0x80000008;
    std::uint32_t backColor = 0x80000005;
    std::uint32_t effects = 0;
    std::uint8_t charSet = DEFAULT_CHARSET;
    std::uint8_t fixedPitch = 0;
};

// The style word of the language's fonts.
namespace RtfStyle {
enum : int { Weight = 0x7FF, FixedPitch = 0x800, Italic = 0x1000, Underline = 0x2000, Strikeout = 0x4000 };
}

// What Changes answers, as bits.
namespace RtfFormatChange {
enum : std::uint32_t {
    Face = 0x01,
    Height = 0x02,
    Weight = 0x04,
    TextColor = 0x08,
    BackColor = 0x10,
    CharSet = 0x20,
    OtherEffects = 0x40,
    FixedPitch = 0x80,
    Italic = 0x100,
    Underline = 0x200,
};
} // namespace RtfFormatChange

// An RGB value from a colour of the language: bit 31 names a system colour.
COLORREF DecodeRtfColour(std::uint32_t colour);

class RichFormat final : public RtfFormat {
public:
    // The default format, which takes the font when one is given.
    RichFormat(RichEditor& editor, class FontInstance* font);
    // A format of the other kind, which takes the source's format.
    RichFormat(RichEditor& editor, const RichFormat& source, int kind);

    void MOR_CDECL Refresh() override;
    std::uint32_t MOR_CDECL Changes() override;
    void MOR_CDECL SetFromFont(HFONT font, std::int32_t colour) override;
    void MOR_CDECL SetFontName(const char* name) override;
    void MOR_CDECL GetFontName(int size, char* buffer) override;
    void MOR_CDECL SetSize(int points) override;
    int MOR_CDECL GetSize() override;
    void MOR_CDECL SetCharSet(std::uint8_t charSet) override;
    std::uint8_t MOR_CDECL GetCharSet() override;
    void MOR_CDECL SetColor(std::int32_t colour) override;
    std::int32_t MOR_CDECL GetColor() override;
    void MOR_CDECL SetStyle(int style) override;
    int MOR_CDECL GetStyle() override;
    void MOR_CDECL SetWeight(int weight) override;
    int MOR_CDECL GetWeight() override;
    void MOR_CDECL SetItalic(bool on) override;
    bool MOR_CDECL IsItalic() override;
    void MOR_CDECL SetUnderline(bool on) override;
    bool MOR_CDECL IsUnderline() override;
    void MOR_CDECL SetStrikeout(bool on) override;
    bool MOR_CDECL IsStrikeout() override;
    void MOR_CDECL SetFixedPitch(bool on) override;
    bool MOR_CDECL IsFixedPitch() override;
    void MOR_CDECL SetBackColor(std::int32_t colour) override;
    std::int32_t MOR_CDECL GetBackColor() override;
    void MOR_CDECL ChangeEffects(std::uint32_t mask, int mode) override;
    std::uint32_t MOR_CDECL GetEffects() override;

    bool IsDefault() const { return kind_ == SCF_DEFAULT; }
    RtfFontRecord Read() const;
    bool Write(const RtfFontRecord& record, DWORD mask) const;

private:
    bool HasWindow() const;
    RichFormat* Default() const;
    // A set operation succeeded: the control's font follows a default format, and the program is told.
    void AfterSet(const RtfFontRecord* record, bool updateFont);
    void UpdateFont(const RtfFontRecord* record);
    LOGFONTA ControlFont() const;

    RichEditor& editor_;
    int kind_;
    RtfFontRecord cache_;
    std::uint32_t lastTextColor_ = 8;
    std::uint32_t lastBackColor_ = 5;
};
