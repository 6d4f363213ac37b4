// Reading what a report leaves behind: the library's comments in page metafiles and preview files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DeclaredQueue;
class reportscreen;

// A comment record of the library: its kind, and the text that a text comment carries.
struct PageComment {
    std::uint16_t kind;
    std::string keyword;
    std::string text;
};

// The comments of a Windows metafile's bits, in order.
std::vector<PageComment> CommentsOf(const std::vector<unsigned char>& metafileBits);

// A preview file: its 22-byte header, checked, and then the metafile.
struct PreviewFile {
    bool headerValid = false;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
    std::uint16_t unitsPerInch = 0;
    std::vector<unsigned char> metafile;
};
PreviewFile ReadPreviewFile(const std::string& name);

// The texts of the text comments with this keyword.
std::vector<std::string> TextsOf(const std::vector<PageComment>& comments, const std::string& keyword);

// The texts that TEXTOUT and EXTTEXTOUT records draw, in order.
std::vector<std::string> DrawnTextsOf(const std::vector<unsigned char>& metafileBits);

// A text that TEXTOUT or EXTTEXTOUT draws, with the point it is drawn at.
struct PlacedText {
    std::string text;
    int x = 0;
    int y = 0;
    bool operator==(const PlacedText&) const = default;
};
std::vector<PlacedText> PlacedTextsOf(const std::vector<unsigned char>& metafileBits);

// The fonts of the CREATEFONTINDIRECT records, in order, and the first of them.
std::vector<LOGFONTA> FontsOf(const std::vector<unsigned char>& metafileBits);
std::optional<LOGFONTA> FirstFontOf(const std::vector<unsigned char>& metafileBits);

// The points of the MOVETO and LINETO records, as x and y.
std::vector<std::pair<int, int>> LinePointsOf(const std::vector<unsigned char>& metafileBits);
// The function numbers of the records that a control drew between its text comment, found by the comment's text, and
// its closing comment.
std::vector<std::uint16_t> FunctionsDrawnBy(const std::vector<unsigned char>& metafileBits, const std::string& text);

bool FileExists(const std::string& name);

// Opens the report, prints the band once, ends the page and answers that page's metafile. The report keeps its
// preview pages in `pages`, whose field "Name" is a page's file name.
std::vector<unsigned char> PrintOnePage(reportscreen* report, int band, DeclaredQueue& pages);
