/*
 * Converts text between code pages and wide characters, maps character sets to code pages, and
 * finds positions in captions and names. Both directions of conversion run through one template,
 * which sizes, converts, cuts and terminates the result; a null buffer makes it allocate one with
 * malloc, which the caller must release with free.
 */
#include <morvane/text_utilities.h>

#include <morvane/system.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct CharSetCodePage {
    std::uint8_t charSet;
    UINT codePage;
};

constexpr CharSetCodePage codePages[] = {
    {ANSI_CHARSET, 1252},    {SYMBOL_CHARSET, CP_SYMBOL}, {MAC_CHARSET, CP_MACCP}, {SHIFTJIS_CHARSET, 932},
    {HANGEUL_CHARSET, 949},  {JOHAB_CHARSET, 1361},       {GB2312_CHARSET, 936},   {CHINESEBIG5_CHARSET, 950},
    {GREEK_CHARSET, 1253},   {TURKISH_CHARSET, 1254},     {HEBREW_CHARSET, 1255},  {ARABIC_CHARSET, 1256},
    {BALTIC_CHARSET, 1257},  {RUSSIAN_CHARSET, 1251},     {THAI_CHARSET, 874},     {EASTEUROPE_CHARSET, 1250},
    {OEM_CHARSET, CP_OEMCP},
};

// `convert` has the last two parameters of the system's conversions. Those leave a buffer that is too small in an
// unknown state, so the whole text is converted first.
template <typename Char, typename Convert>
Char* ConvertInto(Char* buffer, int size, Convert convert)
{
    if (buffer && size <= 0)
        return buffer;
    // The first call only asks for the length. A failed conversion gives 0 and so ends as an empty
    // string.
    std::basic_string<Char> text(convert(nullptr, 0), Char{});
    if (!text.empty())
        convert(text.data(), text.size());
    if (!buffer) {
        size = text.size() + 1;
        buffer = static_cast<Char*>(std::malloc(size * sizeof(Char)));
    }
    // Cuts to size - 1 characters and terminates: "abc" into a buffer of 3 gives "ab".
    if (buffer)
        buffer[text.copy(buffer, size - 1)] = Char{};
    return buffer;
}

} // namespace

UINT CharSetToCodePage(std::uint8_t charSet)
{
    // The default set has no row in the table, so it is resolved to a real one first.
    if (charSet == DEFAULT_CHARSET)
        charSet = Wsl$GetDefaultCharSet();
    const auto* found = std::ranges::find(codePages, charSet, &CharSetCodePage::charSet);
    return found == std::end(codePages) ? CP_ACP : found->codePage;
}

char* WideToMultiByte(const wchar_t* text, UINT codePage, char* buffer, int size)
{
    if (!text)
        return nullptr;
    // These code pages refuse to be given a default character.
    const bool takesDefault = codePage != CP_SYMBOL && codePage != CP_UTF7 && codePage != CP_UTF8;
    return ConvertInto(buffer, size, [&](char* out, int room) {
        return WideCharToMultiByte(codePage, 0, text, -1, out, room, takesDefault ? "?" : nullptr, nullptr);
    });
}

wchar_t* MultiByteToWideN(const char* text, int length, UINT codePage, wchar_t* buffer, int size)
{
    if (!text)
        return nullptr;
    // With an explicit length the system adds no terminator; ConvertInto does.
    return ConvertInto(buffer, size, [&](wchar_t* out, int room) {
        return MultiByteToWideChar(codePage, 0, text, length, out, room);
    });
}

wchar_t* MultiByteToWide(const char* text, UINT codePage, wchar_t* buffer, int size)
{
    return MultiByteToWideN(text, -1, codePage, buffer, size);
}

const char* FindAccelerator(const char* text)
{
    const char* letter = nullptr;
    for (; text && *text; ++text) {
        // A doubled ampersand is stepped over as a pair and one at the very end is ignored. The
        // last match wins: "A&&B&C" gives the C.
        if (*text == '&' && text[1] && *++text != '&')
            letter = text;
    }
    return letter;
}

int FindTrailingPart(const char* text, int length, char separator)
{
    if (!text)
        return 0;
    const std::string_view name = length < 0 ? std::string_view{text} : std::string_view(text, length);
    std::size_t last = name.rfind(separator ? separator : '.');
    // Without a separator the part starts after the last digit: "a.b.txt" gives 4, "Item12x" gives
    // 6. A result of 0 means neither was found.
    if (last == name.npos)
        last = name.find_last_of("0123456789");
    return last == name.npos ? 0 : last + 1;
}
