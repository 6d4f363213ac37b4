// Parsing @N and @E pictures.
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"

#include <optional>

namespace {

using enum PicCellKind;

constexpr int DigitsPerGroup = 3;
constexpr std::string_view NumericMarks = "._vV`";
constexpr std::string_view ScientificMarks = "._`";

// The options of an @N picture as they were written; 0 for one that was not.
struct NumericOptions {
    std::string_view leadingCurrency;
    char leadingSign = 0;
    char fill = 0;
    unsigned width = 0;
    char grouping = 0;
    char point = 0;
    unsigned places = 0;
    char trailingSign = 0;
    std::string_view trailingCurrency;
};

// Nothing when the currency is malformed. An unclosed one runs up to the picture's last character, which before the
// number can still be its width and after it stands in for the closing tilde.
std::optional<std::string_view> TakeCurrency(PictureReader& reader, bool trailing)
{
    if (reader.TakeOneOf("$"))
        return "$";
    if (!reader.TakeOneOf("~"))
        return "";
    // The currency needs at least one character, so "~~" is refused, and one more must follow it,
    // to close it or to serve as the width.
    if (reader.rest.size() < 2 || reader.Peek() == '~')
        return std::nullopt;
    // When there is no closing tilde, find gives npos and the minimum picks all but the last
    // character: "~kr~12" yields kr and leaves ~12, while "~kr12" yields kr1 and leaves 2.
    const std::string_view currency = reader.rest.substr(0, std::min(reader.rest.find('~'), reader.rest.size() - 1));
    reader.rest.remove_prefix(currency.size());
    if (trailing || reader.Peek() == '~')
        reader.Take();
    return currency;
}

void TakeGroupingAndPlaces(PictureReader& reader, NumericOptions& options)
{
    if (!IsOneOf(reader.Peek(), NumericMarks))
        return;
    // A mark is the grouping only when another mark or the end follows it: "9.`2" groups with the
    // full stop and has ` as its point, whereas in "9.2" the full stop is the point.
    if (reader.Peek(1) == '\0' || IsOneOf(reader.Peek(1), NumericMarks))
        options.grouping = reader.Take();
    const char point = reader.Take();
    options.places = reader.PicReadNumber();
    // Without places no point is recorded, in step with FixedCellCount, which then counts no cell
    // for one.
    if (options.places != 0)
        options.point = point;
}

std::optional<NumericOptions> ReadNumericOptions(PictureReader reader)
{
    NumericOptions options;
    const std::optional<std::string_view> leading = TakeCurrency(reader, false);
    options.leadingSign = reader.TakeOneOf("-(");
    if (!leading || (options.leadingSign == '(' && !IsOneOf(')', reader.rest)))
        return std::nullopt;
    options.leadingCurrency = *leading;
    options.fill = reader.TakeOneOf(FillOptions);
    options.width = reader.PicReadNumber();
    TakeGroupingAndPlaces(reader, options);
    // A leading minus rules out a trailing sign, so in "-10-" the last character stays unread and
    // the picture is refused below.
    if (options.leadingSign != '-')
        options.trailingSign = reader.TakeOneOf(options.leadingSign == '(' ? ")" : "-");
    const std::optional<std::string_view> trailing = TakeCurrency(reader, true);
    if (!trailing || (!leading->empty() && !trailing->empty()) || !reader.rest.empty())
        return std::nullopt;
    options.trailingCurrency = *trailing;
    return options;
}

// The cells outside the integer part. For "$-10.2" they are 1 for the currency, 1 for the sign and
// 3 for the point and its places, which leaves 5 of the 10.
unsigned FixedCellCount(const NumericOptions& options)
{
    return options.leadingCurrency.size() + options.trailingCurrency.size() + (options.leadingSign != 0) +
           (options.trailingSign != 0) + (options.places != 0 ? options.places + 1 : 0);
}

// A comma cannot separate both the groups and the fraction.
char DefaultGrouping(char point, char usual)
{
    return point == '`' ? '.' : usual;
}

// What stands between the groups of digits. With a fill, it is one more digit cell unless a grouping was written.
PicCell GroupSeparator(const NumericOptions& options, PicCell digit)
{
    if (options.grouping)
        return {PicFillChar(options.grouping), Grouping};
    if (!options.fill)
        return {DefaultGrouping(options.point, ','), Grouping};
    return options.fill == '*' ? PicCell{DefaultGrouping(options.point, '*'), Digit} : digit;
}

// The leftmost cell is always a digit.
void LayOutIntegerPart(std::span<PicCell> cells, PicCell units, PicCell digit, PicCell separator)
{
    // The other cells may use up the whole width; with no cells, size() - 1 would wrap around and
    // back() would be undefined.
    if (cells.empty())
        return;
    std::ranges::fill(cells, digit);
    cells.back() = units;
    // The place counts leftwards from the units at 0, so separators fall at 3, 7, 11 and so on.
    // Nine cells become d,ddd,ddd; eight get only the separator at 3, since place 7 is the
    // leftmost.
    for (size_t place = DigitsPerGroup; place < cells.size() - 1; place += DigitsPerGroup + 1)
        cells[cells.size() - 1 - place] = separator;
}

// Returns the cell after the last one written, where the caller goes on. The characters are stored
// as they are, without PicFillChar.
PicCell* AppendCells(PicCell* cell, std::string_view characters, PicCellKind kind)
{
    for (const char character : characters)
        *cell++ = {character, kind};
    return cell;
}

} // namespace

bool ParseNumericPicture(PicBaseDesc& picture, PictureReader reader)
{
    const std::optional<NumericOptions> options = ReadNumericOptions(reader);
    // This has to come before the subtraction below, which is unsigned and would wrap if the fixed
    // cells exceeded the width.
    if (!options || options->width > MaxPictureCells || FixedCellCount(*options) > options->width)
        return false;
    const bool implied = IsOneOf(options->point, "vV");
    const char fill = options->fill ? PicFillChar(options->fill) : ' ';
    // A fill of _ has become a blank by now and gives the same digit cells as no fill; only
    // GroupSeparator still tells the two apart.
    const PicCell digit{fill, fill == ' ' ? SuppressedDigit : Digit};
    const size_t integerCells = options->width - FixedCellCount(*options);

    PicCell* cell = AppendCells(picture.cells, options->leadingCurrency, Currency);
    if (options->leadingSign)
        *cell++ = {options->leadingSign, Sign};
    LayOutIntegerPart({cell, integerCells}, {'0', implied ? SuppressedDigit : Digit}, digit,
                      GroupSeparator(*options, digit));
    cell += integerCells;
    if (options->places != 0) {
        *cell++ = {PicFillChar(options->point), implied ? ImpliedPoint : DecimalPoint};
        cell = std::fill_n(cell, options->places, PicCell{'0', Digit});
    }
    if (options->trailingSign)
        *cell++ = {options->trailingSign, Sign};
    AppendCells(cell, options->trailingCurrency, Currency);
    // This equals the number of cells written, because the integer part took all that the fixed
    // ones left. Init does not clear old cells, so each one counted here must have been written.
    picture.cellCount = options->width;
    return true;
}

bool ParseScientificPicture(PicBaseDesc& picture, PictureReader reader)
{
    constexpr PicCell Exponent[] = {{'E', Literal}, {'\xB1', ExponentSign}, {'0', Digit}, {'0', Digit}, {'0', Digit}};
    constexpr unsigned FixedCells = std::size(Exponent) + 2; // with the sign and the point

    const unsigned width = reader.PicReadNumber();
    const char grouping = IsOneOf(reader.Peek(1), ScientificMarks) ? reader.Take() : '\0';
    const char point = reader.Take();
    const unsigned digits = ReadLong(reader.rest); // a negative count becomes one that is too large
    if (width > MaxPictureCells || digits > MaxPictureCells)
        return false;
    // The digit count excludes separators: 3 digits take 3 cells, but 4 take 5. Zero is handled
    // apart because digits - 1 would wrap.
    const unsigned integerCells = digits == 0 ? 0 : digits + (digits - 1) / DigitsPerGroup;
    // Keeps the count of fraction cells below from wrapping: "12.1" has 1 integer cell and 7 fixed
    // ones, which leaves 4 for the fraction.
    if (width < integerCells + FixedCells)
        return false;

    PicCell* cell = picture.cells;
    *cell++ = {'-', Sign};
    LayOutIntegerPart({cell, integerCells}, {'0', Digit}, {'0', SuppressedDigit},
                      {grouping ? PicFillChar(grouping) : DefaultGrouping(point, ','), Grouping});
    cell += integerCells;
    *cell++ = {point ? PicFillChar(point) : '.', DecimalPoint};
    cell = std::fill_n(cell, width - integerCells - FixedCells, PicCell{'0', Digit});
    std::ranges::copy(Exponent, cell);
    picture.cellCount = width;
    return true;
}
