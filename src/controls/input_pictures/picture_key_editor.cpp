#include "controls/input_pictures/picture_key_editor.h"

#include "controls/input_pictures/input_picture.h"
#include "core/numbers/number_text.h"

#include <morvane/collation.h>
#include <morvane/pictures.h>

#include <windows.h>

#include <algorithm>
#include <utility>

using enum CellKind;

PictureKeyEditor::PictureKeyEditor(InputPicture& picture) : EditedPicture(picture), cells_(picture.layout_.PictureCells)
{
}

void PictureKeyEditor::GetSelection(int& start, int& caret) const
{
    start = SelStart;
    caret = Caret;
}

void PictureKeyEditor::SetSelection(int start, int caret)
{
    Caret = std::max(caret, ToEnd);
    SelStart = Caret == ToEnd ? 0 : start;
}

bool PictureKeyEditor::IsVisible(const PictureCell& cell) const
{
    return !cell.hidden && EditedPicture.Rendered(cell, InputPicture::RenderMode::Editing);
}

int PictureKeyEditor::PosToCell(int position) const
{
    int index = 0;
    for (int passed = 0; cells_[index].kind != End && (cells_[index].hidden || passed != position); ++index)
        passed += IsVisible(cells_[index]);
    return index;
}

int PictureKeyEditor::CellToPos(int index) const
{
    const int before =
        std::count_if(cells_.begin(), cells_.begin() + index, [this](const auto& cell) { return IsVisible(cell); });
    return before + (!LeftToRight && cells_[index].lastEditable);
}

// ---- Typing ----

void PictureKeyEditor::TypeChar(char character)
{
    if (InsertChar(character))
        Refresh();
    else
        MessageBeep(MB_OK);
}

void PictureKeyEditor::TypeText(const char* text)
{
    if (!text)
        return;
    while (*text && InsertChar(*text))
        ++text;
    if (*text)
        MessageBeep(MB_OK);
    Refresh();
}

bool PictureKeyEditor::InsertChar(char character)
{
    const int from = PosToCell(Caret);
    if (!character || (cells_[from].kind == End && LeftToRight))
        return false;
    if ((character == '+' || character == '-') && SetSign(from, character))
        return true;
    if (!LeftToRight && IsDecimalDigit(character) && ShiftInDigit(from, character))
        return true;

    int index = from;
    int position = Caret;
    for (; !Takes(cells_[index], character); position += IsVisible(cells_[index++])) {
        // The positions of a key-in picture are filled in their order.
        const PictureCell& cell = cells_[index];
        if (cell.kind == End || cell.IsLetter() || (cell.IsDigit() && EditedPicture.IsKeyIn()))
            return false;
    }
    if (cells_[index].kind == NameChar)
        return TypeNameChar(index, character, position);
    Place(from, index, character);
    MoveCaret(position + IsVisible(cells_[index]));
    ++ChangeCount;
    return true;
}

bool PictureKeyEditor::Takes(const PictureCell& cell, char character) const
{
    if (cell.hidden)
        return false;
    if (cell.IsDigit())
        return character == ' ' || IsDecimalDigit(character);
    if (cell.TakesText() || cell.kind == NameChar)
        return cell.Admits(character);
    switch (cell.kind) {
    case DecimalPoint:
    case Grouping: return character == cell.CellChar;
    case Separator:
    case Literal: return character == cell.CellChar || !(IsDecimalDigit(character) || Mor$isfisalpha(character));
    case ExponentMark: return static_cast<char>(Mor$isftoupper(character)) == cell.CellChar;
    default: return false;
    }
}

void PictureKeyEditor::Place(int from, int index, char character)
{
    PictureCell& cell = cells_[index];
    if (cell.IsDigit()) {
        const bool zero = character == ' ' || character == '0';
        cell.blanked = zero && !ZeroShows(index);
        cell.CellChar = zero ? '0' : character;
    } else if (cell.TakesText()) {
        cell.CellChar = cell.Cased(character);
    } else if (cell.kind == Separator || cell.kind == Literal) {
        RightAlignGroup(from, index);
    }
}

bool PictureKeyEditor::SetSign(int index, char sign)
{
    const PictureLayout& layout = EditedPicture.layout_;
    if (!layout.isSigned)
        return false;
    if (layout.kind == PictureKind::Scientific && index >= layout.ExponentIndex)
        ChangeCount += std::exchange(cells_[layout.ExponentIndex].CellChar, sign) != sign;
    else
        ChangeCount += std::exchange(EditedPicture.negative_, sign == '-') != (sign == '-');
    return true;
}

bool PictureKeyEditor::ShiftInDigit(int index, char digit)
{
    int units = index - 1;
    while (units >= 0 && (cells_[units].hidden || cells_[units].kind == Grouping))
        --units;
    if (units < 0 || !cells_[units].lastEditable)
        return false;
    const auto first = std::ranges::find_if(cells_, &PictureCell::IsShownDigit);
    if (first->HoldsNonZero())
        return false;
    ShiftDigits(units, first - cells_.begin(), digit);
    ++ChangeCount;
    return true;
}

// Moves the digits from one cell to another, both included, one place on. The last one drops out.
void PictureKeyEditor::ShiftDigits(int from, int to, char incoming)
{
    const int step = from <= to ? 1 : -1;
    for (int index = from; index != to + step; index += step) {
        if (cells_[index].IsShownDigit())
            std::swap(cells_[index].CellChar, incoming);
    }
}

int PictureKeyEditor::GroupBeginning(int index) const
{
    while (index > 0 && !cells_[index].groupStart &&
           (cells_[index - 1].IsDigit() || cells_[index - 1].kind == Grouping))
        --index;
    return index;
}

bool PictureKeyEditor::ZeroShows(int index) const
{
    return !cells_[index].mayBlank || std::ranges::any_of(cells_.begin() + GroupBeginning(index),
                                                          cells_.begin() + index + 1, &PictureCell::HoldsNonZero);
}

// A separator typed early ends its group: "1/" makes "01/".
void PictureKeyEditor::RightAlignGroup(int from, int to)
{
    int skipped = std::ranges::count_if(cells_.begin() + from, cells_.begin() + to, &PictureCell::IsShownDigit);
    if (skipped == 0)
        return;
    int last = to - 1;
    while (!cells_[last].IsShownDigit())
        --last;
    const int first = GroupBeginning(last);
    if (std::ranges::none_of(cells_.begin() + first, cells_.begin() + last, &PictureCell::HoldsNonZero))
        return;
    for (; skipped > 0 && !cells_[last].HoldsNonZero(); --skipped) {
        ShiftDigits(first, last, '0');
        ++ChangeCount;
    }
}

// A name completes itself as soon as only one is possible.
bool PictureKeyEditor::TypeNameChar(int index, char character, int position)
{
    const PictureLayout& layout = EditedPicture.layout_;
    std::string typed;
    for (int i = layout.NameIndex; i < index; ++i)
        typed += cells_[i].CellChar;
    const int match = character == ' ' ? SeveralNamesMatch : layout.MatchName(typed + character);
    if (match == NoNameMatches)
        return false;

    if (match == SeveralNamesMatch) {
        ClearCell(index);
        cells_[index].CellChar = character;
        ++position;
    } else {
        const std::string_view name = layout.Name(match);
        for (size_t letter = typed.size(); cells_[index].kind == NameChar; ++index, ++letter) {
            PictureCell& cell = cells_[index];
            cell.hidden = letter >= name.size();
            cell.CellChar = cell.hidden ? '\0' : name[letter];
            position += !cell.hidden;
        }
    }
    MoveCaret(position);
    ++ChangeCount;
    return true;
}

// ---- Deleting ----

bool PictureKeyEditor::ClearCell(int index)
{
    PictureCell& cell = cells_[index];
    if (cell.kind == Sign) {
        EditedPicture.negative_ = false;
        return true;
    }
    if (cell.kind == NameChar) {
        for (; cells_[index].kind == NameChar; ++index)
            cells_[index] = {NameChar, ' '};
        return true;
    }
    const char empty = cell.IsShownDigit()         ? '0'
                       : cell.TakesText()          ? ' '
                       : cell.kind == ExponentSign ? '+'
                                                   : cell.CellChar;
    return std::exchange(cell.CellChar, empty) != empty;
}

bool PictureKeyEditor::ClearCells(int from, int to)
{
    bool changed = false;
    for (int index = from; index < to; ++index)
        changed |= ClearCell(index);
    return changed;
}

void PictureKeyEditor::DeleteAt(int position, int newCaret)
{
    // Hidden cells around the position stay as they are: among them is the sign of a number that shows it elsewhere.
    int index = PosToCell(position);
    while (cells_[index].kind != End && !IsVisible(cells_[index]))
        ++index;
    if (cells_[index].kind != End)
        ChangeCount += ClearCell(index);
    MoveCaret(newCaret);
    Refresh();
}

void PictureKeyEditor::DeleteForward()
{
    if (SelStart != Caret)
        DeleteSelection();
    else if (cells_[PosToCell(Caret)].kind != End)
        DeleteAt(Caret, Caret + 1);
}

void PictureKeyEditor::DeleteBack()
{
    if (SelStart != Caret)
        DeleteSelection();
    else if (Caret > 0)
        DeleteAt(Caret - 1, Caret - 1);
}

int PictureKeyEditor::FindAnchor(int from) const
{
    return std::ranges::find_if(cells_.begin() + from, cells_.end(), &PictureCell::lastEditable) - cells_.begin();
}

void PictureKeyEditor::DeleteSelection()
{
    const auto [from, to] = std::minmax({PosToCell(SelStart), PosToCell(Caret)});
    ClearCells(from, to);
    const int anchor = FindAnchor(from);
    const int caretCell = !LeftToRight && anchor < to ? anchor : from;
    UpdateBlanks(caretCell);
    MoveCaret(CellToPos(caretCell));
    ++ChangeCount;
}

// ---- Leading zeros ----

void PictureKeyEditor::Refresh()
{
    UpdateBlanks(PosToCell(Caret));
}

void PictureKeyEditor::UpdateBlanks(int caretCell)
{
    bool leading = true;
    bool afterOverflow = false; // the digits of an overflow and the grouped ones are one number
    bool changed = false;
    for (int index = 0; index < std::ssize(cells_); ++index) {
        PictureCell& cell = cells_[index];
        if (cell.hidden || !(cell.IsDigit() || cell.kind == Grouping))
            continue;
        leading = (leading || (cell.groupStart && !afterOverflow)) && cell.mayBlank && !cell.HoldsNonZero();
        afterOverflow = cell.kind == OverflowDigit;
        const bool blanked = leading && index < caretCell;
        changed |= std::exchange(cell.blanked, blanked) != blanked;
    }
    ChangeCount += changed;
}
