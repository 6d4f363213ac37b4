/*
 * Turns typed text back into a value by walking it alongside the cells of the picture. Deformat
 * chooses the reading by the layout's kind: numbers are followed with two cursors, key-in texts
 * cell by cell, and patterns by collecting their digits, while dates and times go to the functions
 * declared in the header. Each reading stores its own result in the holder, often by way of a
 * stack, and reports success, which Deformat turns into a reject code. A refused text does not
 * always leave the holder unchanged, as key-in texts and dates may be stored before they are
 * judged.
 */
#include "controls/input_pictures/typed_text.h"

#include "controls/input_pictures/input_picture.h"
#include "core/numbers/number_text.h"
#include "core/pictures/picture_reader.h"
#include "core/stack/stack_text.h"

#include <morvane/collation.h>
#include <morvane/decimal.h>

#include <algorithm>
#include <cmath>

namespace {

using enum CellKind;
using Cursor = const PictureCell*;

bool SameButForCase(char left, char right)
{
    return Mor$isftoupper(left) == Mor$isftoupper(right);
}

// Follows a typed number with two cursors: one on the cell for the next digit, one on that for the next punctuation.
class NumberReader {
public:
    explicit NumberReader(const PictureLayout& layout) : layout_(layout) { FindEditRange(layout.PictureCells.data()); }

    // Each kind of character moves both cursors: a digit pulls the punctuation cursor along, and
    // matched punctuation puts the digit cursor behind it.
    bool Take(char character) { return IsDecimalDigit(character) ? TakeDigit(character) : TakePunctuation(character); }
    bool IsComplete() const { return !parenthesisOpen_; }
    std::string Number() const { return negative_ ? '-' + number_ : number_; }

private:
    static Cursor NextStop(Cursor cell)
    {
        // This relies on the order of CellKind: every kind from ExponentSign to Separator is a
        // stop.
        while (cell->kind != End && (cell->kind < ExponentSign || cell->kind > Separator))
            ++cell;
        return cell;
    }

    void FindEditRange(Cursor from)
    {
        stop_ = NextStop(from);
        // The digit cursor also halts on a decimal point, so digits cannot run past a point that
        // has not been typed.
        for (digit_ = from; !digit_->IsShownDigit() && digit_->kind != DecimalPoint && digit_->kind != End;)
            ++digit_;
    }

    bool TakeDigit(char digit)
    {
        // Grouping cells and hidden overflow digits take no typed digit, so "1234" can be typed
        // without its grouping mark.
        while (digit_->kind == Grouping || (digit_->kind == OverflowDigit && digit_->hidden))
            ++digit_;
        if (!digit_->IsDigit())
            return false;
        // Punctuation before the filled cell can no longer be matched after this.
        stop_ = NextStop(digit_++);
        number_ += digit;
        return true;
    }

    bool TakePunctuation(char character)
    {
        // The picture's own padding is part of the text that the user starts from.
        if (character == layout_.FillChar && number_.empty())
            return true;
        // Stops that do not fit are passed over, so the user may omit punctuation. A stop is tried
        // before the grouping mark, which adds nothing to the number and sets the stop back to the
        // first one from the digit cursor.
        for (;; stop_ = NextStop(stop_ + 1)) {
            if (TakeAtStop(character)) {
                FindEditRange(stop_ + 1);
                return true;
            }
            if (character == layout_.GroupingMark) {
                stop_ = NextStop(digit_);
                return true;
            }
            if (stop_->kind == End)
                return false;
        }
    }

    bool TakeAtStop(char character)
    {
        if (stop_->kind == Sign)
            return TakeSign(character);
        // Letters match in either case, so "e" fits a picture's "E".
        if (stop_->kind == ExponentSign ? !IsOneOf(character, "+-") : !SameButForCase(character, stop_->CellChar))
            return false;
        // Literals stay out of the number, and the decimal point is written as '.' whatever
        // character the picture shows.
        if (stop_->kind != Literal)
            number_ += stop_->kind == DecimalPoint ? '.' : character;
        return true;
    }

    bool TakeSign(char character)
    {
        // A closing parenthesis is accepted only while one is open, and closes it. "(5)" thus
        // gives "-5", and "(5" remains incomplete.
        if (character == ')')
            return std::exchange(parenthesisOpen_, false);
        parenthesisOpen_ |= character == '(';
        negative_ |= IsOneOf(character, "-(");
        return IsOneOf(character, "-(+");
    }

    const PictureLayout& layout_;
    Cursor digit_;
    Cursor stop_;
    std::string number_;
    bool negative_ = false;
    bool parenthesisOpen_ = false;
};

bool DeformatNumber(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    PictureReader reader{text};
    NumberReader number{layout};
    reader.SkipBlanks();
    while (const char character = reader.Take()) {
        if (!number.Take(character))
            return false;
    }
    if (!number.IsComplete())
        return false;
    // Decimal values go from text to the holder without passing through a double, which would
    // round them.
    if (layout.Storage() == StorageKind::Decimal) {
        Mor$DPushCString(number.Number().c_str());
        holder.DPop();
        return true;
    }
    const double value = ReadReal(number.Number());
    if (!std::isfinite(value))
        return false;
    holder.Assign(value);
    return true;
}

// Collects a key-in text, and remembers the tail marker after which nothing has been entered.
class KeyInReader {
public:
    explicit KeyInReader(std::string_view text) : reader_(text) {}

    // False when the text cannot be read at all.
    bool Take(const PictureCell& cell)
    {
        if (cell.IsDigit())
            return TakeDigit(cell);
        digitInRun_ = false;
        if (cell.kind == OptionalTail) {
            // The earliest marker since the last entered character wins, and Add clears it as soon
            // as something is entered. With a marker after three characters and nothing entered
            // behind it, Output returns just those three.
            cut_ = std::min(cut_, output_.size());
        } else if (cell.kind == Literal) {
            // The literal goes into the output even when it was not typed, but only a typed one
            // counts as entered.
            Add(cell.CellChar, reader_.TakeOneOf({&cell.CellChar, 1}));
        } else if (cell.TakesText()) {
            // Cells beyond the end of the text read as blanks, and a blank never counts as
            // entered.
            const char character = reader_.rest.empty() ? ' ' : cell.Cased(reader_.Take());
            wrong_ |= !cell.Admits(character);
            Add(character, character != ' ' && cell.Admits(character));
        }
        return true;
    }

    std::string Output() const { return output_.substr(0, cut_); }

    bool Matched()
    {
        reader_.SkipBlanks();
        return !wrong_ && reader_.rest.empty();
    }

private:
    bool TakeDigit(const PictureCell& cell)
    {
        const char character = reader_.Take();
        // Blanks and zeros before the first digit of a run are only filler. With three digit cells
        // "005" is fine, but "5  " is wrong, because a run may not break off once begun.
        if (!character || character == ' ' || (character == '0' && !digitInRun_)) {
            wrong_ |= digitInRun_;
            Add(cell.mayBlank ? ' ' : '0', false);
            return true;
        }
        digitInRun_ = true;
        Add(character, true);
        return IsDecimalDigit(character);
    }

    void Add(char character, bool entered)
    {
        output_ += character;
        if (entered)
            cut_ = std::string::npos;
    }

    PictureReader reader_;
    std::string output_;
    size_t cut_ = std::string::npos;
    bool digitInRun_ = false;
    bool wrong_ = false;
};

bool DeformatKeyIn(const PictureLayout& layout, Ufo& holder, std::string_view text)
{
    KeyInReader reader{text};
    // A character that is no digit in a digit cell stops the walk here, before the holder is
    // touched.
    if (!std::ranges::all_of(layout.PictureCells, [&](const PictureCell& cell) { return reader.Take(cell); }))
        return false;
    // The text is stored before Matched judges it, so a refused text can still be found in the
    // holder.
    PushText(reader.Output());
    holder.Pop();
    return reader.Matched();
}

// Adds the digits for the run of digit cells at the cursor. Only a run that can show as blanks may be left out.
bool TakePatternDigits(Cursor& cell, PictureReader& reader, std::string& digits)
{
    std::string run;
    bool mayBeEmpty = true;
    for (; cell->IsDigit(); ++cell) {
        mayBeEmpty &= cell->mayBlank;
        // Zeros for unfilled cells go in ahead of the typed digits, which aligns them right: "12"
        // in four cells gives "0012".
        if (IsDecimalDigit(reader.Peek()))
            run += reader.Take();
        else
            digits += '0';
    }
    digits += run;
    return mayBeEmpty || !run.empty();
}

void SkipPatternLiterals(Cursor& cell, PictureReader& reader)
{
    // The caller has already skipped the text's blanks, so blank literals have nothing left to
    // match. Other literals are taken as far as they agree, and the rest count as omitted.
    while (cell->kind == Literal && cell->CellChar == ' ')
        ++cell;
    for (; cell->kind == Literal && SameButForCase(cell->CellChar, reader.Peek()); ++cell)
        reader.Take();
    while (cell->kind == Literal)
        ++cell;
}

bool DeformatPattern(const PictureLayout& layout, Ufo& holder, std::string text)
{
    // Plain digits fill the picture from the right: with five digits, "123" becomes "00123". An
    // empty text becomes all zeros.
    if (std::ssize(text) < layout.IntDigits && std::ranges::all_of(text, IsDecimalDigit))
        text.insert(0, layout.IntDigits - text.size(), '0');
    PictureReader reader{text};
    std::string digits;
    for (Cursor cell = layout.PictureCells.data(); cell->kind != End;) {
        reader.SkipBlanks();
        if (!cell->IsDigit())
            SkipPatternLiterals(cell, reader);
        else if (!TakePatternDigits(cell, reader, digits))
            return false;
    }
    reader.SkipBlanks();
    if (!reader.rest.empty())
        return false;
    Mor$DPushCString(digits.c_str());
    holder.DPop();
    return true;
}

} // namespace

int InputPicture::Deformat(Ufo& holder, std::string_view text) const
{
    bool read = true;
    switch (layout_.kind) {
    case PictureKind::Numeric:
    case PictureKind::Scientific: read = DeformatNumber(layout_, holder, text); break;
    case PictureKind::Date: read = DeformatDate(layout_, holder, text); break;
    case PictureKind::Time: read = DeformatTime(layout_, holder, text); break;
    case PictureKind::KeyIn: read = DeformatKeyIn(layout_, holder, text); break;
    case PictureKind::Pattern: read = DeformatPattern(layout_, holder, std::string{text}); break;
    case PictureKind::String:
        PushText(text);
        holder.Pop();
        break;
    // Without a picture kind nothing is stored, yet the text is not rejected.
    case PictureKind::None: break;
    }
    return read ? Reject::None : Reject::Invalid;
}
