#include "controls/list/format/list_format.h"
#include "controls/list/sources/tree_rows.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

constexpr std::string_view JustificationLetters = "LRCD";

struct TreeLetter {
    char letter;
    unsigned option;
};
// In the order in which they are written; 1 is the level offset.
constexpr TreeLetter TreeLetters[] = {
    {'L', TreeOption::NoLines},  {'1', 0}, {'R', TreeOption::NoRootLines}, {'B', TreeOption::NoBoxes},
    {'I', TreeOption::NoIndent},
};
// Keeps sums of widths far from overflow.
constexpr int LargestUnits = 0xFFFF;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    char PeekUpper() const { return static_cast<char>(std::toupper(static_cast<unsigned char>(Peek()))); }
    void Skip() { ++at_; }
    std::size_t Read() const { return at_; }

    std::optional<int> Number()
    {
        if (!std::isdigit(static_cast<unsigned char>(Peek())))
            return std::nullopt;
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(Peek()))) {
            value = value * 10 + (Peek() - '0');
            Skip();
            if (value > LargestUnits)
                return std::nullopt;
        }
        return static_cast<int>(value);
    }

    // Up to the closing character, which is stepped over; a doubled one stands for itself.
    std::optional<std::string> Delimited(char close)
    {
        std::string out;
        while (!AtEnd()) {
            const char c = Peek();
            Skip();
            if (c != close) {
                out += c;
                continue;
            }
            if (Peek() != close)
                return out;
            out += c;
            Skip();
        }
        return std::nullopt;
    }

    // An optional justification letter and (indent).
    bool Justify(Justification& justification, int& indent)
    {
        const std::size_t letter = JustificationLetters.find(PeekUpper());
        if (Peek() == '\0' || letter == std::string_view::npos)
            return true;
        justification = static_cast<Justification>(letter);
        Skip();
        if (Peek() != '(')
            return true;
        Skip();
        const bool negative = Peek() == '-';
        if (negative)
            Skip();
        const std::optional<int> number = Number();
        if (!number || Peek() != ')')
            return false;
        Skip();
        indent = negative ? -*number : *number;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

bool ReadOption(Reader& reader, ListColumn& column)
{
    switch (reader.PeekUpper()) {
    case '~': {
        reader.Skip();
        std::optional<std::string> caption = reader.Delimited('~');
        if (!caption)
            return false;
        column.hasCaption = true;
        column.caption = std::move(*caption);
        return reader.Justify(column.captionJustification, column.captionIndent);
    }
    case '@': {
        reader.Skip();
        std::optional<std::string> picture = reader.Delimited('@');
        if (!picture || picture->empty())
            return false;
        column.picture = std::move(*picture);
        return true;
    }
    case '#': {
        reader.Skip();
        const std::optional<int> number = reader.Number();
        if (!number || *number == 0 || reader.Peek() != '#')
            return false;
        reader.Skip();
        column.fieldNumber = *number;
        column.explicitField = true;
        return true;
    }
    case 'T': {
        reader.Skip();
        column.tree = true;
        if (reader.Peek() != '(')
            return true;
        reader.Skip();
        while (reader.Peek() != ')') {
            const char letter = reader.PeekUpper();
            const auto found = std::ranges::find(TreeLetters, letter, &TreeLetter::letter);
            if (letter == '\0' || found == std::end(TreeLetters))
                return false;
            if (letter == '1')
                column.treeOffset = 1;
            column.treeOptions |= found->option;
            reader.Skip();
        }
        reader.Skip();
        return true;
    }
    case '|': column.rightLine = true; break;
    case 'M': column.resizable = true; break;
    case '_': column.underline = true; break;
    case '?': column.locator = true; break;
    default: return false;
    }
    reader.Skip();
    return true;
}

bool StartsColumn(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

void WriteJustification(std::string& out, Justification justification, int indent)
{
    out += JustificationLetters[static_cast<int>(justification)];
    if (indent != 0)
        out += "(" + std::to_string(indent) + ")";
}

void WriteDelimited(std::string& out, std::string_view text, char delimiter)
{
    out += delimiter;
    for (const char c : text) {
        out += c;
        if (c == delimiter)
            out += c;
    }
    out += delimiter;
}

} // namespace

ParsedFormat ParseListFormat(std::string_view text)
{
    ParsedFormat parsed;
    Reader reader{text};
    int nextField = 1;
    while (!reader.AtEnd()) {
        const std::size_t start = reader.Read();
        ListColumn column;
        const std::optional<int> width = reader.Number();
        bool sound = width && reader.Justify(column.justification, column.indent);
        if (sound) {
            column.width = *width;
            while (sound && !reader.AtEnd() && !StartsColumn(reader.Peek()))
                sound = ReadOption(reader, column);
        }
        if (!sound) {
            parsed.columns.clear();
            parsed.spans.clear();
            parsed.errorPosition = reader.Read() + 1;
            return parsed;
        }
        if (!column.explicitField)
            column.fieldNumber = nextField;
        // A tree's level is the field after the column's own.
        nextField = column.fieldNumber + (column.tree ? 2 : 1);
        parsed.columns.push_back(std::move(column));
        parsed.spans.emplace_back(start, reader.Read());
    }
    return parsed;
}

std::string WriteListFormat(const std::vector<ListColumn>& columns)
{
    std::string out;
    for (const ListColumn& column : columns) {
        out += std::to_string(column.width);
        WriteJustification(out, column.justification, column.indent);
        if (column.rightLine)
            out += '|';
        if (column.resizable)
            out += 'M';
        if (column.underline)
            out += '_';
        if (column.locator)
            out += '?';
        if (column.tree) {
            std::string letters;
            for (const TreeLetter& letter : TreeLetters) {
                if (letter.letter == '1' ? column.treeOffset != 0 : (column.treeOptions & letter.option) != 0)
                    letters += letter.letter;
            }
            out += letters.empty() ? "T" : "T(" + letters + ")";
        }
        if (column.hasCaption) {
            WriteDelimited(out, column.caption, '~');
            WriteJustification(out, column.captionJustification, column.captionIndent);
        }
        // One "@" on each side, even when the picture as given began with one.
        if (!column.picture.empty())
            WriteDelimited(out, column.picture, '@');
        if (column.explicitField)
            out += "#" + std::to_string(column.fieldNumber) + "#";
    }
    return out;
}
