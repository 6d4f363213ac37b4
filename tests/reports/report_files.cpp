/*
 * Decodes the bytes of a 16-bit Windows metafile into the things a test compares: the library's
 * comments, drawn texts, fonts, line points and function numbers. One record walker drives the
 * decoders and hands each visitor a function number and the record's byte offset; parameters begin
 * six bytes after that offset. Preview files are read into a checked header and the metafile bytes
 * that the decoders take. A helper that prints one page ends in the same reader.
 */
#include "report_files.h"

#include "support/queues.h"

#include <morvane/open_close.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

constexpr std::uint16_t escapeFunction = 0x0626;
constexpr std::uint16_t commentEscape = 15;
constexpr std::uint16_t signature = 0x0527;
constexpr std::uint16_t controlTextKind = 11;
constexpr std::size_t keywordSize = 20;
constexpr std::uint16_t bandStartKind = 14;
constexpr std::uint16_t bandEndKind = 15;
constexpr std::size_t bandNameSize = 10;

// Copies the value out, so the offset needs no alignment. A read that would pass the end yields
// zero, and callers see a truncated field as 0.
template <typename T>
T At(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Calls visit(function, offset) for each record of a Windows metafile's bits, in order.
template <typename Visit>
void ForEachRecord(const std::vector<unsigned char>& bits, Visit visit)
{
    // The metafile header's size is counted in words.
    std::size_t at = At<std::uint16_t>(bits, 2) * 2u;
    // Six bytes are the least a record can have: a 32-bit size and a 16-bit function number.
    while (at + 6 <= bits.size()) {
        const auto words = At<std::uint32_t>(bits, at);
        const auto function = At<std::uint16_t>(bits, at + 4);
        // Function 0 is the metafile's closing record. A size below three words could not cover
        // the record's own head, and a size of 0 would keep the walk in place for ever.
        if (words < 3 || function == 0)
            break;
        visit(function, at);
        // The size counts the whole record in words, its own field included: 5 words move the walk
        // on by 10 bytes.
        at += std::size_t{words} * 2;
    }
}

// The library's comment in the record at that offset, if it is one.
std::optional<PageComment> CommentAt(const std::vector<unsigned char>& bits, std::uint16_t function, std::size_t at)
{
    // An escape record holds the escape number at 6, the byte count at 8 and the data from 10,
    // which here must open with the signature.
    if (function != escapeFunction || At<std::uint16_t>(bits, at + 6) != commentEscape ||
        At<std::uint16_t>(bits, at + 10) != signature)
        return std::nullopt;
    const std::size_t data = at + 10;
    const std::size_t count = At<std::uint16_t>(bits, at + 8);
    PageComment comment{At<std::uint16_t>(bits, data + 2), {}, {}};
    // The count includes the four bytes of signature and kind, so a band mark needs at least 14.
    // Other kinds come back with keyword and text empty.
    if ((comment.kind == bandStartKind || comment.kind == bandEndKind) && count >= 4 + bandNameSize) {
        const char* name = reinterpret_cast<const char*>(bits.data() + data + 4);
        // A name that fills its whole field has no terminator, hence the bounded length.
        comment.keyword.assign(name, strnlen(name, bandNameSize));
    }
    if (comment.kind == controlTextKind && count >= 4 + keywordSize + 4) {
        const char* keyword = reinterpret_cast<const char*>(bits.data() + data + 4);
        comment.keyword.assign(keyword, strnlen(keyword, keywordSize));
        // The text's length follows the keyword, at data + 24, and the text itself starts at data
        // + 28.
        const std::size_t length = At<std::uint16_t>(bits, data + 4 + keywordSize);
        const std::size_t text = data + 4 + keywordSize + 4;
        // A text that would run past the bits is left empty, while the keyword stays set.
        if (text + length <= bits.size())
            comment.text.assign(reinterpret_cast<const char*>(bits.data() + text), length);
    }
    return comment;
}

} // namespace

std::vector<PageComment> CommentsOf(const std::vector<unsigned char>& bits)
{
    std::vector<PageComment> comments;
    ForEachRecord(bits, [&](std::uint16_t function, std::size_t at) {
        if (std::optional comment = CommentAt(bits, function, at))
            comments.push_back(std::move(*comment));
    });
    return comments;
}

// A file that cannot be opened reads as no bytes, and like any file shorter than the header it
// gives a default page with headerValid false.
PreviewFile ReadPreviewFile(const std::string& name)
{
    std::ifstream file{name, std::ios::binary};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>{file}, {}};
    PreviewFile page;
    if (bytes.size() < 22)
        return page;
    // The checksum is the XOR of the ten words before it, bytes 0 to 19.
    std::uint16_t checksum = 0;
    for (std::size_t word = 0; word < 10; ++word)
        checksum ^= At<std::uint16_t>(bytes, word * 2);
    // An invalid header is only noted: the fields and the metafile below are filled in all the
    // same.
    page.headerValid = At<std::uint32_t>(bytes, 0) == 0x9AC6CDD7 && At<std::uint16_t>(bytes, 20) == checksum;
    page.right = At<std::int16_t>(bytes, 10);
    page.bottom = At<std::int16_t>(bytes, 12);
    page.unitsPerInch = At<std::uint16_t>(bytes, 14);
    page.metafile.assign(bytes.begin() + 22, bytes.end());
    return page;
}

// Band marks carry a keyword too, so asking for a band's name gives one empty string for each
// mark.
std::vector<std::string> TextsOf(const std::vector<PageComment>& comments, const std::string& keyword)
{
    std::vector<std::string> texts;
    for (const PageComment& comment : comments) {
        if (comment.keyword == keyword)
            texts.push_back(comment.text);
    }
    return texts;
}

std::vector<PlacedText> PlacedTextsOf(const std::vector<unsigned char>& bits)
{
    constexpr std::uint16_t textOut = 0x0521;
    constexpr std::uint16_t extTextOut = 0x0A32;
    constexpr std::uint16_t withRectangle = ETO_OPAQUE | ETO_CLIPPED;
    std::vector<PlacedText> texts;
    ForEachRecord(bits, [&](std::uint16_t function, std::size_t at) {
        const std::size_t parameters = at + 6;
        // Zero means that the record draws no text; a real text offset is never 0.
        std::size_t text = 0;
        std::size_t length = 0;
        std::size_t point = 0;
        if (function == textOut) {
            length = At<std::uint16_t>(bits, parameters);
            text = parameters + 2;
            // The string is padded to a whole word before the point: 5 characters take 6 bytes.
            point = text + (length + 1) / 2 * 2;
        } else if (function == extTextOut) {
            length = At<std::uint16_t>(bits, parameters + 4);
            // Either option puts a rectangle of four words before the string, which then starts 8
            // bytes later.
            text = parameters + 8 + (At<std::uint16_t>(bits, parameters + 6) & withRectangle ? 8 : 0);
            point = parameters;
        }
        // The point is stored y first.
        if (text && text + length <= bits.size())
            texts.push_back({std::string{reinterpret_cast<const char*>(bits.data() + text), length},
                             At<std::int16_t>(bits, point + 2), At<std::int16_t>(bits, point)});
    });
    return texts;
}

std::vector<std::string> DrawnTextsOf(const std::vector<unsigned char>& bits)
{
    std::vector<std::string> texts;
    for (const PlacedText& placed : PlacedTextsOf(bits))
        texts.push_back(placed.text);
    return texts;
}

std::vector<LOGFONTA> FontsOf(const std::vector<unsigned char>& bits)
{
    constexpr std::uint16_t createFont = 0x02FB;
    // The record holds the 16-bit form of LOGFONT: five words, eight bytes and the face.
    constexpr std::size_t faceAt = 18;
    std::vector<LOGFONTA> fonts;
    ForEachRecord(bits, [&](std::uint16_t function, std::size_t at) {
        const std::size_t fields = at + 6;
        // A record is skipped unless all 50 bytes, 18 of fields and 32 of face, lie within the
        // bits.
        if (function != createFont || fields + faceAt + LF_FACESIZE > bits.size())
            return;
        LOGFONTA font{};
        // Reading as signed keeps a negative height negative when it widens to the LONG field.
        font.lfHeight = At<std::int16_t>(bits, fields);
        font.lfWidth = At<std::int16_t>(bits, fields + 2);
        font.lfEscapement = At<std::int16_t>(bits, fields + 4);
        font.lfOrientation = At<std::int16_t>(bits, fields + 6);
        font.lfWeight = At<std::int16_t>(bits, fields + 8);
        // The eight one-byte fields from lfItalic to lfPitchAndFamily stand in the same order in
        // both forms, so one copy fills them.
        std::memcpy(&font.lfItalic, bits.data() + fields + 10, 8);
        // The last byte stays zero from the initialisation, so the face is terminated even when
        // the record's is not.
        std::memcpy(font.lfFaceName, bits.data() + fields + faceAt, LF_FACESIZE - 1);
        fonts.push_back(font);
    });
    return fonts;
}

std::optional<LOGFONTA> FirstFontOf(const std::vector<unsigned char>& bits)
{
    const std::vector<LOGFONTA> fonts = FontsOf(bits);
    return fonts.empty() ? std::nullopt : std::optional{fonts.front()};
}

// Moves and lines are not told apart: a single line gives two successive points, its start and its
// end.
std::vector<std::pair<int, int>> LinePointsOf(const std::vector<unsigned char>& bits)
{
    constexpr std::uint16_t moveTo = 0x0214;
    constexpr std::uint16_t lineTo = 0x0213;
    std::vector<std::pair<int, int>> points;
    ForEachRecord(bits, [&](std::uint16_t function, std::size_t at) {
        // The point is stored y first.
        if (function == moveTo || function == lineTo)
            points.emplace_back(At<std::int16_t>(bits, at + 8), At<std::int16_t>(bits, at + 6));
    });
    return points;
}

std::vector<std::uint16_t> FunctionsDrawnBy(const std::vector<unsigned char>& bits, const std::string& text)
{
    constexpr std::uint16_t controlEndKind = 12;
    bool inside = false;
    std::vector<std::uint16_t> functions;
    ForEachRecord(bits, [&](std::uint16_t function, std::size_t at) {
        // The library's comments only switch the collecting on and off and are never listed. A
        // second control with the same text adds its functions to the same list.
        if (const std::optional comment = CommentAt(bits, function, at)) {
            if (comment->kind == controlTextKind && comment->text == text)
                inside = true;
            else if (comment->kind == controlEndKind)
                inside = false;
        } else if (inside) {
            functions.push_back(function);
        }
    });
    return functions;
}

// A folder counts as existing too, and any failure to read the attributes counts as absence.
bool FileExists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The report is left open for the caller, since its CLOSE deletes the preview files.
std::vector<unsigned char> PrintOnePage(reportscreen* report, int band, DeclaredQueue& pages)
{
    Mor$OPENwindow(report);
    Mor$PRINTreport(report, band);
    Mor$ENDPAGE(report, 0);
    std::string name = pages.Column("Name");
    // Keeps the first page's name, up to the first space. With no page stored the name is empty
    // and the result has no bytes.
    name = name.substr(0, name.find(' '));
    return ReadPreviewFile(name).metafile;
}
