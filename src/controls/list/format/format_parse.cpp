// Reading the records from FORMAT text. The list checks the whole text first, so nothing here reports an error; it
// only never reads past the end.
#include "controls/list/format/format_reading.h"
#include "controls/list/format/format_records.h"

#include <morvane/pictures.h>

namespace {

// Any other character, NUL at the end of the text included, gives Left.
Alignment AlignmentOf(char letter)
{
    switch (letter) {
    case 'R': return Alignment::Right;
    case 'C': return Alignment::Centre;
    case 'D': return Alignment::Decimal;
    default: return Alignment::Left;
    }
}

// "(" n ")" at the position, with the "(" not yet read; 0 when there is no number.
int ParenthesisedNumber(std::string_view text, std::size_t& at)
{
    ++at;
    const int value = ReadInteger(text, at).value_or(0);
    if (CharAt(text, at) == ')')
        ++at;
    return value;
}

// A colour between parentheses after its letters; -1 when there is none to read.
int BracketedColour(std::string_view text, std::size_t& at)
{
    if (CharAt(text, at) != '(')
        return -1;
    ++at;
    const int colour = ReadColour(text, at).value_or(-1);
    // The character after the value is skipped without a look at it; in a checked text it is the
    // closing parenthesis.
    if (at < text.size())
        ++at;
    return colour;
}

} // namespace

// One-letter options leave the switch by break and are stepped over at the bottom of the loop; the
// others move the position themselves and continue. The checker's common run also takes T, *, I,
// J, Y and P, which are left here to ParseOptions and ParseTrailer.
bool FormatItem::ParseCommonOptions(const reportscreen* window, std::string_view text, std::size_t& at)
{
    const std::size_t start = at;
    for (;;) {
        switch (UpperAt(text, at)) {
        case 'M': flags |= FormatFlag::Resizable; break;
        case 'F': flags |= FormatFlag::Fixed; break;
        case '|': flags |= FormatFlag::RightBorder; break;
        case '_': flags |= FormatFlag::Underline; break;
        case 'S':
            flags |= FormatFlag::Scroll;
            ++at;
            // S without a number scrolls over 100 units; "S(60)" gives 60. Both are scaled to
            // pixels.
            scrollWidth = FormatScaleX(window, CharAt(text, at) == '(' ? ParenthesisedNumber(text, at) : 100);
            continue;
        case 'H':
            ++at;
            switch (UpperAt(text, at)) {
            case '(':
                flags |= FormatFlag::HeaderHeight;
                // The number is read to get past it and is not kept; the flag is all that H(n)
                // leaves.
                ParenthesisedNumber(text, at);
                break;
            case 'B':
                ++at;
                headerBackColour = BracketedColour(text, at);
                break;
            case 'T':
                ++at;
                headerTextColour = BracketedColour(text, at);
                break;
            }
            continue;
        case '~':
            ++at;
            ParseHeader(window, text, at);
            continue;
        default: return at != start;
        }
        ++at;
    }
}

void FormatItem::ParseHeader(const reportscreen* window, std::string_view text, std::size_t& at)
{
    // Without a closing "~" the header takes the rest of the text, because npos is cut down to the
    // text's size.
    const std::size_t close = std::min(text.find('~', at), text.size());
    SetHeader(text.substr(at, close - at));
    at = close;
    if (at >= text.size())
        return;
    ++at;
    const char letter = CharAt(text, at);
    if (letter != 'L' && letter != 'R' && letter != 'C' && letter != 'D')
        return;
    // A header without a letter of its own keeps its alignment, which for a column is the one
    // ParseHead copied from the data.
    SetHeaderAlignment(AlignmentOf(letter));
    ++at;
    if (CharAt(text, at) == '(')
        headerIndent = FormatScaleX(window, ParenthesisedNumber(text, at));
}

// Has to run before ParseOptions, which starts behind the justification and indent and may still
// change the header's alignment and indent and the bottom of the line.
int ColumnFormat::ParseHead(const reportscreen* window, std::string_view text, std::size_t& at, int x, int top,
                            int headerY, int lineHeight)
{
    const int pixels = FormatScaleX(window, ReadInteger(text, at).value_or(0));
    left = x;
    width = pixels > 0 ? pixels : 0;
    // A column of no width gets its right edge one pixel before its left, so it covers nothing.
    // Without a window and with x at 40, "20L" gives 40 to 60 and answers 60, while "0L" gives 40
    // to 39 and answers 40.
    right = pixels > 0 ? x + pixels : x - 1;
    lineTop = top;
    lineBottom = top + lineHeight;
    headerTop = headerBottom = headerY;
    const Alignment alignment = AlignmentOf(CharAt(text, at));
    if (at < text.size())
        ++at;
    SetDataAlignment(alignment);
    SetHeaderAlignment(alignment);
    if (CharAt(text, at) == '(')
        dataIndent = headerIndent = FormatScaleX(window, ParenthesisedNumber(text, at));
    return x + width;
}

// The old picture and decimal character go first, so a refused text leaves the column without a
// picture and with '.' as its decimal character.
bool ColumnFormat::SetPicture(const char* text, bool onlyValid)
{
    picture.Reset();
    decimalChar = '.';
    if (!text || !*text)
        return true;
    PicDesc parsed{text};
    if (onlyValid && parsed.cellCount == 0)
        return false;
    picture.Assign(text);
    PicCounts counts{};
    if (parsed.cellCount != 0)
        parsed.Count(counts);
    decimalChar = static_cast<char>(counts.pointCharacter);
    return true;
}

void ColumnFormat::ParseOptions(const reportscreen* window, std::string_view text, std::size_t& at)
{
    // The bit is cleared here and set again by "#" alone, so a column whose new text has no number
    // loses its explicit one. The old state is remembered for the case where the text repeats the
    // number.
    const bool explicitNumber = (itemBits & ItemBit::ExplicitNumber) != 0;
    itemBits &= ~ItemBit::ExplicitNumber;
    for (;;) {
        switch (UpperAt(text, at)) {
        case 'E':
            ++at;
            if (CharAt(text, at) != '(')
                continue;
            ++at;
            // An empty value leaves its colour as it was. "E(255,,0H)" sets colours 0 and 2; the
            // parenthesis after the third value is read by the comma test and ends the loop.
            for (int index = 0; index < 4 && at < text.size(); ++index) {
                if (const std::optional<int> colour = ReadColour(text, at))
                    SetColour(index, *colour);
                if (at >= text.size() || text[at++] != ',')
                    break;
            }
            continue;
        case 'B':
            ++at;
            if (CharAt(text, at) == '(')
                selectionBorderColour = BracketedColour(text, at);
            continue;
        case 'Z':
            ++at;
            if (CharAt(text, at) == '(')
                ++at;
            // An empty Z() keeps the default style the column already had.
            if (const std::optional<int> style = ReadInteger(text, at))
                defaultStyle = *style;
            if (CharAt(text, at) == ')')
                ++at;
            continue;
        case '/': flags |= FormatFlag::NewLine | FormatFlag::LineEnd; break;
        case '?': flags |= FormatFlag::Locator; break;
        case '*': flags |= FormatFlag::Colours; break;
        case 'I': flags |= FormatFlag::Icon; break;
        case 'J': flags |= FormatFlag::Icon | FormatFlag::TransparentIcon; break;
        case 'Y': flags |= FormatFlag::Style; break;
        case 'P': flags |= FormatFlag::TipField; break;
        case 'Q': {
            ++at;
            flags |= FormatFlag::Tip;
            tip = ReadQuoted(text, at).value_or(std::string{});
            continue;
        }
        case 'T':
            flags |= FormatFlag::Tree;
            ++at;
            if (CharAt(text, at) != '(')
                continue;
            for (++at; at < text.size() && text[at] != ')'; ++at) {
                switch (text[at]) {
                case 'L': flags |= FormatFlag::TreeNoLines; break;
                case '1': flags |= FormatFlag::TreeOffset; break;
                case 'R': flags |= FormatFlag::TreeNoRootLines; break;
                case 'B': flags |= FormatFlag::TreeNoBoxes; break;
                case 'I': flags |= FormatFlag::TreeNoIndent; break;
                }
            }
            if (at < text.size())
                ++at;
            continue;
        case '@': {
            const std::size_t close = std::min(text.find('@', at + 1), text.size());
            // The first picture wins, and one set before parsing stays. The text passed on keeps
            // its opening "@" but not the closing one: "@n8@" is stored as "@n8".
            if (!picture)
                SetPicture(std::string{text.substr(at, close - at)}.c_str(), false);
            at = std::min(close + 1, text.size());
            continue;
        }
        case '#': {
            ++at;
            const int number = ReadInteger(text, at).value_or(0);
            // A number equal to the present one is explicit only if it was so before. With 3 given
            // by default, "#3#" leaves it a default number, while "#5#" makes it 5 and explicit.
            if (number == fieldNumber && fieldNumber != 0) {
                if (explicitNumber)
                    itemBits |= ItemBit::ExplicitNumber;
            } else {
                fieldNumber = number;
                itemBits |= ItemBit::ExplicitNumber;
            }
            if (at < text.size())
                ++at;
            continue;
        }
        default:
            if (!ParseCommonOptions(window, text, at)) {
                // No option is left, so the column ends. Room for the underline is taken off only
                // now, from the lineBottom set by ParseHead, so that it is taken once however
                // often and wherever "_" stands.
                if (Has(FormatFlag::Underline))
                    lineBottom -= FormatBorder();
                return;
            }
            continue;
        }
        ++at;
    }
}

// Starts at the character after the group's "]". A width in parentheses becomes the group's
// explicit width.
void GroupFormat::ParseTrailer(const reportscreen* window, std::string_view text, std::size_t& at)
{
    if (CharAt(text, at) == '(')
        SetWidth(FormatScaleX(window, ParenthesisedNumber(text, at)));
    // The checker lets the options of a column stand here too; they mean nothing for a group.
    for (;;) {
        // Shared options may resume after a skipped one, as in "F*M", so the run is tried again
        // after each skip.
        if (ParseCommonOptions(window, text, at))
            continue;
        const char c = UpperAt(text, at);
        if (c == 'T') {
            ++at;
            // With no ")" the position ends at the size of the text, since the last index is taken
            // and 1 added.
            if (CharAt(text, at) == '(')
                at = std::min(text.find(')', at), text.size() - 1) + 1;
        } else if (c != '\0' && std::string_view{"*IJYP"}.find(c) != std::string_view::npos) {
            ++at;
        } else {
            return;
        }
    }
}
