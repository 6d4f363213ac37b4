// Which row of a LIST is selected, what its moves report, the locators and the cursor's steps between cells.
#include "controls/list/control/list_selection.h"

#include "controls/list/control/list_flags.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_steppers.h"

#include <morvane/use_binding.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

bool ListSelection::CellMode() const
{
    return (listFlags_ & ListFlag::CellMode) != 0;
}

int ListSelection::Column() const
{
    return cursor_.column;
}

ListContents& ListSelection::Rows() const
{
    // Asked for on each call and not kept, so counts and fields come from the contents shown at
    // that moment.
    return rows_.Shown();
}

int ListSelection::RowCount() const
{
    return Rows().RecordCount();
}

bool ListSelection::RowHighlighted(int row) const
{
    if (rows_.marks) {
        // The marks are grown to the present row count before the lookup, so this query can change
        // them although it is const.
        rows_.marked.Grow(RowCount());
        return rows_.IsMarked(row);
    }
    return row == row_;
}

// Takes any row, -1 included, without a range check; SetCurrentRow checks before calling it. The
// USE variable is left as it was.
void ListSelection::SetSelection(int row)
{
    const int old = row_;
    row_ = row;
    view_.ShowMove(old, row, true, true);
}

void ListSelection::SelectRow(int row, int column, SelectionReport kind)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    // No selection has the value -2, so for Always the comparison at the end finds a change even
    // when the bar stays on its row.
    const int old = kind == SelectionReport::Always ? -2 : row_;
    const int oldColumn = Column();
    // A row out of range also drops the column asked for: with 10 rows, row 12 becomes row 9 and
    // the cursor keeps its column.
    if (row < 0 || row >= rows) {
        row = std::clamp(row, 0, rows - 1);
        column = Column();
    }
    // In cell mode a column of -1 stops everything: no move and no report, not even for Always.
    if (CellMode() && column == -1)
        return;
    // Without cell mode the caller's column is ignored and cannot count as a change.
    if (!CellMode())
        column = Column();
    if (row != row_ || (CellMode() && column != Column())) {
        // The new row and column are set before the view is told, so a view that asks for the
        // selection gets the new one.
        const int from = row_;
        row_ = row;
        cursor_.column = column;
        // With marks the rows show the marks, not the bar.
        view_.ShowMove(from, row, !rows_.marks, false);
    }
    // Compares with the state on entry. With Never the bar may have moved, but nothing is stored,
    // and the USE variable keeps its old value.
    if (kind != SelectionReport::Never && (row_ != old || (CellMode() && Column() != oldColumn)))
        NotifySelection(kind);
}

void ListSelection::SetCurrentRow(int row)
{
    // The row must be placed first, because StoreSelection reads the value of whichever row is
    // then selected.
    SetSelection(ValidRow(row) ? row : -1);
    StoreSelection(false);
}

void ListSelection::StoreSelection(bool postAccepted)
{
    if (UseDesc* binding = rows_.Binding()) {
        if (ValidRow(row_)) {
            // The record has to be made current before its locator field is read.
            Rows().SetRecord(row_);
            binding->binding().Assign(Rows().GetValue(rows_.LocatorField()));
        } else {
            binding->binding().AssignString("");
        }
        binding->UpdateCopy();
    }
    // Told last, when the variable already has its new value, and told even when the list has no
    // USE variable.
    view_.SelectionStored(postAccepted);
}

void ListSelection::NotifySelection(SelectionReport kind)
{
    // The announcement runs before the store, so whoever hears it still finds the old value in the
    // USE variable. Its answer then decides about the event.
    StoreSelection(view_.AnnounceSelection(kind));
}

void ListSelection::LocateChar(char typed)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    const int field = rows_.LocatorField();
    const std::string_view wanted{&typed, 1};
    // n counts the rows tried while row wraps round. With 5 rows and row 3 selected, the order is
    // 4, 0, 1, 2, 3, so the selected row comes last; without a selection it starts at 0.
    for (int n = 0, row = row_ + 1; n < rows; ++n, ++row) {
        if (row >= rows)
            row = 0;
        Rows().SetRecord(row);
        if (UseDesc::ComparePrefix(Rows().GetField(field), wanted, true) != 0)
            continue;
        // Always, so that a match on the row already selected is reported too.
        SelectRow(row, rows_.LocatorSelectColumn(), SelectionReport::Always);
        view_.BringIntoView(row, -1);
        return;
    }
}

void ListSelection::LocateText(const char* text, int length)
{
    const int rows = RowCount();
    if (rows == 0 || !text)
        return;
    // The length bounds the text, which needs no terminating zero; a negative length counts as
    // empty text.
    const std::string_view wanted{text, static_cast<std::size_t>(std::max(length, 0))};
    const int field = rows_.LocatorField();
    int row = 0;
    for (; row < rows; ++row) {
        Rows().SetRecord(row);
        const Ufo* value = Rows().GetField(field);
        const int order = UseDesc::ComparePrefix(value, wanted, true);
        if (order == 0 && UseDesc::Compare(value, wanted, true) <= 0)
            break;
        if (order < 0) {
            row = std::max(row - 1, 0);
            break;
        }
    }
    const int found = row < rows ? row : 0;
    // Moves the bar without a report, so the USE variable does not follow until StoreSelection or
    // NotifySelection is called.
    SelectRow(found, rows_.LocatorSelectColumn(), SelectionReport::Never);
    view_.BringIntoView(found, -1);
}

void ListSelection::StepColumnSideways(int direction)
{
    const int columns = columns_.ColumnCount();
    // The cursor may be at -1 or past the last column, so it is brought into range before it
    // serves as an index. The inner max keeps the bounds in order when there are no columns.
    const int current = std::clamp(Column(), 0, std::max(columns - 1, 0));
    const int line = columns > 0 ? columns_.columns[current]->lineTop : 0;
    int found = -1;
    for (int c = current + direction; c >= 0 && c < columns; c += direction) {
        const ColumnFormat& format = *columns_.columns[c];
        const int g = columns_.GroupOfColumn(c);
        // Columns of no width and groups scrolled out of view take no part.
        if (g < 0 || !columns_.groups[g]->Placed() || format.right <= format.left)
            continue;
        // Inside the group the line must match; in another group the first shown column met will
        // do. With columns 0 and 2 on the top line and 1 below, Right goes from 0 to 2, and from 2
        // into the next group.
        if (format.lineTop == line || columns_.GroupOfColumn(c) != columns_.GroupOfColumn(current)) {
            found = c;
            break;
        }
    }
    if (found < 0)
        return;
    view_.BringIntoView(-1, found);
    // Without a valid selection the cursor starts in row 0.
    SelectRow(ValidRow(row_) ? row_ : 0, found, SelectionReport::Key);
}

// Without a selection every key but End goes to the first row. PgUp goes to the top of the page, or when the bar is
// there already a page up; PgDn to the last whole row of the page, or from there a page down. A page step is one row
// less than the page, so that a row stays in view.
ListSelection::Target ListSelection::TargetOf(Move move, int top, int page) const
{
    const int rows = RowCount();
    const int s = row_;
    const int p = page - 1;
    switch (move) {
    case Move::First: return {0, Column()};
    // With no rows this gives row -1, which does no harm in SelectRow, as it returns at once for
    // an empty list.
    case Move::Last: return {rows - 1, Column()};
    case Move::Up:
    case Move::Down:
        if (CellMode()) {
            const CellStep step = StepColumnVertically(move == Move::Up ? -1 : 1);
            // The row may come out as -1 or one past the last. SelectRow then clamps it and keeps
            // the old column, so Up from the top line of row 0 stays where it is.
            return {ValidRow(s) ? s + step.rows : 0, step.column};
        }
        if (move == Move::Up)
            return {s < 0 ? 0 : std::max(s - 1, 0), Column()};
        return {s < 0 ? 0 : std::min(s + 1, rows - 1), Column()};
    // On a page of 10 with top row 20, PgUp goes from row 25 to 20, and from 20 to 11.
    case Move::PageUp: return {s < 0 ? 0 : std::max(top < s && s <= top + p ? top : s - p, 0), Column()};
    // On the same page PgDn goes from row 25 to 29, and from 29 to 38 or the last row if that
    // comes first.
    case Move::PageDown: return {s < 0 ? 0 : std::min(top <= s && s < top + p ? top + p : s + p, rows - 1), Column()};
    }
    return {s, Column()};
}

// Walks the current group's columns, round to the row before or after at its ends, to the first cell on another
// line; of the cells on that line, the one whose left edge is nearest the current one's.
ListSelection::CellStep ListSelection::StepColumnVertically(int direction) const
{
    const ColumnModel& model = columns_;
    const int columns = model.ColumnCount();
    const int current = Column();
    const auto shown = [&](int c) { return model.columns[c]->right > model.columns[c]->left; };
    // Without a valid cell to start from, the cursor goes to the first shown column of the first
    // placed group and moves by no rows.
    if (!ValidRow(row_) || current < 0 || current >= columns || model.GroupOfColumn(current) < 0) {
        for (const auto& group : model.groups) {
            if (!group->Placed())
                continue;
            for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
                if (shown(static_cast<int>(c)))
                    return {0, static_cast<int>(c)};
            }
        }
        return {0, std::max(current, 0)};
    }
    const GroupFormat& group = *model.groups[model.GroupOfColumn(current)];
    const int first = static_cast<int>(group.firstColumn);
    const int last = static_cast<int>(group.endColumn) - 1;
    const ColumnFormat& from = *model.columns[current];
    int rows = 0;
    int found = -1;
    // The steps suffice to go once round the group and back to the current column, so the loop
    // ends even when no column is shown.
    for (int c = current, n = 0; n <= last - first + 1; ++n) {
        c += direction;
        if (c > last) {
            c = first;
            ++rows;
        } else if (c < first) {
            c = last;
            --rows;
        }
        // After a wrap any shown column counts, even on the same line, since it belongs to another
        // row.
        if (shown(c) && (rows != 0 || model.columns[c]->lineTop != from.lineTop)) {
            found = c;
            break;
        }
    }
    // For example when the group shows no column: move a plain row and keep the column.
    if (found < 0)
        return {direction, current};
    const int line = model.columns[found]->lineTop;
    int best = found;
    // Relies on the cells of a line being neighbours in column order. In a group of columns 0 to 2
    // on one line, Down from 1 finds 0 in the next row, and this loop then settles on 1, whose
    // left edge is the same. On a tie the first one met stays.
    for (int c = found; c >= first && c <= last && model.columns[c]->lineTop == line; c += direction) {
        if (shown(c) && std::abs(model.columns[c]->left - from.left) < std::abs(model.columns[best]->left - from.left))
            best = c;
    }
    return {rows, best};
}
