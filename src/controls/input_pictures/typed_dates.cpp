// Reading typed dates and times.
#include "controls/input_pictures/input_picture.h"
#include "controls/input_pictures/picture_dates.h"
#include "controls/input_pictures/typed_text.h"
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"

#include <morvane/collation.h>
#include <morvane/ufo.h>

#include <windows.h>

namespace {

using enum CellKind;

constexpr int Missing = DateTimeFields::Missing;

// Blanks, zeros and blanks again, in that order, so an empty text and " 00 " pass, while "0 0"
// does not.
bool IsBlankOrZero(std::string_view text)
{
    PictureReader reader{text};
    reader.SkipBlanks();
    while (reader.TakeOneOf("0")) {
    }
    reader.SkipBlanks();
    return reader.rest.empty();
}

bool IsLetterOrDigit(char character)
{
    return IsDecimalDigit(character) || Mor$isfisalpha(character);
}

// Takes one digit, and a second one unless that would exceed the limit.
int TakeUpTo(PictureReader& reader, int limit)
{
    // The caller has checked that a digit comes next. With a limit of 12, "12" gives 12, while
    // "13" gives 1 and leaves the 3 unread.
    const int first = reader.Take() - '0';
    if (IsDecimalDigit(reader.Peek()) && first * 10 + (reader.Peek() - '0') <= limit)
        return first * 10 + (reader.Take() - '0');
    return first;
}

// What the user leaves out is taken from today: the year, and with it the month.
long CompletedDate(int month, int day, int year, int centuryWindow)
{
    // The month comes from today only when the year is missing too. A missing day becomes the 1st,
    // not today's day.
    if (year == Missing) {
        const long today = Mor$TODAY();
        year = Mor$YEAR(today);
        if (month == Missing)
            month = Mor$MONTH(today);
    }
    return DateFromMDY(month, day == Missing ? 1 : day, ExpandCenturyYear(year, centuryWindow));
}

// Walks the cells and the text side by side, a run of equal cells at a time.
class DateTimeReader {
public:
    DateTimeReader(const PictureLayout& layout, std::string_view text) : layout_(layout), reader_(text) {}

    // Nothing when the text does not follow the picture.
    std::optional<long> Read()
    {
        reader_.SkipBlanks();
        for (const PictureCell* cell = layout_.PictureCells.data(); cell->kind != End;) {
            int run = 1;
            // Only digit and name cells form runs; other cells are taken singly. The End cell has
            // another kind, so it also ends the last run.
            while ((cell->IsDigit() || cell->kind == NameChar) && cell[run].kind == cell->kind)
                ++run;
            TakeRun(*cell, run);
            cell += run;
        }
        reader_.SkipBlanks();
        // Entry 0 of the name lists is empty and stands for no name, so the month then comes from
        // the digits. A negative result refuses the text.
        const int named = layout_.MatchName(name_);
        if (!reader_.rest.empty() || named < 0)
            return std::nullopt;
        if (layout_.kind == PictureKind::Time)
            return Time(named);
        return CompletedDate(named ? named : fields_[MonthDigit], fields_[DayDigit], fields_[YearDigit],
                             layout_.CenturyWindow);
    }

private:
    void TakeRun(const PictureCell& cell, int length)
    {
        if (cell.IsDigit()) {
            int& number = fields_[cell.kind];
            // Missing has to give way to 0 before digits are added up, and stays when no digit was
            // typed. Two cells read "7/" as 7 and stop at the slash; of "123" they take 12 and
            // leave the 3 to the cells that follow.
            number = IsDecimalDigit(reader_.Peek()) ? 0 : Missing;
            while (length-- > 0 && IsDecimalDigit(reader_.Peek()))
                number = number * 10 + (reader_.Take() - '0');
        } else if (cell.kind == NameChar) {
            TakeName(length);
        } else if (cell.kind == Literal) {
            // The result is ignored, so the user may leave a literal out.
            reader_.TakeOneOf({&cell.CellChar, 1});
        } else if (Mor$isfisalpha(cell.CellChar)) {
            // A format of Windows may have words between its numbers.
            reader_.TakeOneOf({&cell.CellChar, 1});
        } else {
            // Whatever punctuation or blanks were typed stand for the picture's separator, so
            // "1-2" and "1. 2" read alike.
            while (reader_.Peek() && !IsLetterOrDigit(reader_.Peek()))
                reader_.Take();
        }
    }

    void TakeName(int room)
    {
        // A month's number may be typed where the picture shows its name. Zero counts as left out.
        if (layout_.kind == PictureKind::Date && IsDecimalDigit(reader_.Peek())) {
            const int month = TakeUpTo(reader_, MonthsInYear);
            fields_[MonthDigit] = month ? month : Missing;
            return;
        }
        // A character is taken only while the longer name can still match. The first that cannot
        // stays in the text for the next cells, and if they do not take it either, Read refuses
        // the text.
        while (room-- > 0 && reader_.Peek() && layout_.MatchName(name_ + reader_.Peek()) != NoNameMatches)
            name_ += reader_.Take();
    }

    long Time(int half)
    {
        // 12 AM becomes 0, 5 PM becomes 17 and 12 PM stays 12. Hours of 13 and more are not
        // shifted.
        int hours = fields_[HourDigit];
        if (half == AmNumber && hours == HoursInHalfDay)
            hours = 0;
        else if (half == PmNumber && hours >= 0 && hours < HoursInHalfDay)
            hours += HoursInHalfDay;
        return TimeFromHMS(hours, std::max(fields_[MinuteDigit], 0), std::max(fields_[SecondDigit], 0));
    }

    const PictureLayout& layout_;
    PictureReader reader_;
    DateTimeFields fields_;
    std::string name_;
};

bool DeformatDateTime(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    const auto value = IsBlankOrZero(text) ? 0 : DateTimeReader{layout, text}.Read();
    // The value is stored before it is judged, so a text that follows the picture but names no
    // real date changes the holder although the result is false. A text that does not follow the
    // picture leaves the holder alone.
    if (value)
        holder.Assign(*value);
    return value && *value != InvalidDateOrTime;
}

// The next character must be a digit; the three after it decide between two and four. "1999" is
// read as 19 and 99, giving 19 * 100 + 99.
int TakeYear(PictureReader& reader)
{
    constexpr int LargestPair = 99;
    const bool fourDigits =
        IsDecimalDigit(reader.Peek(1)) && IsDecimalDigit(reader.Peek(2)) && IsDecimalDigit(reader.Peek(3));
    const int year = TakeUpTo(reader, LargestPair);
    return fourDigits ? year * (LargestPair + 1) + TakeUpTo(reader, LargestPair) : year;
}

// A date in digits, in the order of the user's country, for a picture that shows the month's name.
bool DeformatDateFree(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    constexpr CellKind Orders[][3] = {
        {MonthDigit, DayDigit, YearDigit}, {DayDigit, MonthDigit, YearDigit}, {YearDigit, MonthDigit, DayDigit}};
    if (!layout.HasName())
        return false;
    // The setting indexes Orders; a value outside it falls back to the first order, month before
    // day.
    const unsigned order = GetProfileIntA("intl", "iDate", 0);
    PictureReader reader{text};
    int month = 0, day = 0, year = 0;
    for (const CellKind part : Orders[order < std::size(Orders) ? order : 0]) {
        while (reader.Peek() && !IsLetterOrDigit(reader.Peek()))
            reader.Take();
        // A text may end early: "12/25" with the month first leaves the year at 0, which then
        // counts as missing.
        if (!reader.Peek())
            break;
        if (!IsDecimalDigit(reader.Peek()))
            return false;
        // The limits also split digits typed without separators: "1225" gives month 12 and day 25.
        // When the day comes first the month is still 0, so January's length applies.
        if (part == MonthDigit)
            month = TakeUpTo(reader, MonthsInYear);
        else if (part == DayDigit)
            day = TakeUpTo(reader, DaysInMonth(std::max(month, 1), true));
        else
            year = TakeYear(reader);
    }
    const auto given = [](int number) { return number ? number : Missing; };
    const long date = CompletedDate(given(month), given(day), given(year), layout.CenturyWindow);
    // Digits left over are more than three parts can hold. The holder is not touched when the date
    // is refused.
    if (IsDecimalDigit(reader.Peek()) || date < 0)
        return false;
    holder.Assign(date);
    return true;
}

} // namespace

bool DeformatDate(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    using enum InputPicture::SharedForm;
    // The picture's own form goes first and the first success ends the search. An invalid date
    // left by one attempt is overwritten by a later one that succeeds. The shared forms must have
    // been parsed by PrepareShared before this runs.
    return DeformatDateTime(layout, holder, text) ||
           DeformatDateTime(InputPicture::Shared(DayFirstDate), holder, text) ||
           DeformatDateTime(InputPicture::Shared(MonthFirstDate), holder, text) ||
           DeformatDateFree(layout, holder, text);
}

bool DeformatTime(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    // A blank or zero text is already accepted by the first attempt, as 0.
    return DeformatDateTime(layout, holder, text) ||
           DeformatDateTime(InputPicture::Shared(InputPicture::SharedForm::LongTime), holder, text);
}
