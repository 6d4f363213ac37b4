// The rows behind a LIST: its source, its marks, its outline and the lookup of its USE value.
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_control.h"

#include <morvane/use_binding.h>

#include <algorithm>

// What the program lent is not the list's to free.
void ListRowModel::ReleaseContents()
{
    if (list_.listFlags & ListFlag::ForeignContents)
        (void)contents.release();
    list_.listFlags &= ~ListFlag::ForeignContents;
    contents.reset();
}

void ListRowModel::ReleaseMarks()
{
    if (list_.listFlags & ListFlag::ForeignMarks)
        (void)marks.release();
    list_.listFlags &= ~ListFlag::ForeignMarks;
    marks.reset();
}

void ListRowModel::ReplaceContents(std::unique_ptr<ListContents> replacement)
{
    // The outline wraps the old source.
    for (const auto& column : list_.model_.columns)
        column->tree.reset();
    ReleaseContents();
    contents = std::move(replacement);
    list_.formatting_.ApplyFormat(list_.format_);
    if (!list_.creatingList_) {
        list_.Refresh();
        list_.selection_.SetCurrentRow(list_.selection_.Row());
    }
}

TreeRows* ListRowModel::Tree() const
{
    return list_.model_.treeColumn >= 0 ? list_.model_.columns[list_.model_.treeColumn]->tree.get() : nullptr;
}

// The outline is read anew whenever the columns or the rows change; the selection stays on its real row.
void ListRowModel::RebuildTree(int real)
{
    if (list_.model_.treeColumn < 0)
        return;
    list_.model_.columns[list_.model_.treeColumn]->PrepareTree(*contents);
    if (Tree() && real >= 0) {
        int row = real;
        Tree()->EnsureVisible(row);
        list_.selection_.Place(row);
    }
}

int ListRowModel::LocatorField() const
{
    // Without a column marked '?', the value is the row's first field, whatever the columns show.
    if (!list_.model_.hasLocator || list_.model_.columns.empty())
        return 0;
    return list_.model_.columns[list_.model_.locatorColumn]->fieldNumber - 1;
}

int ListRowModel::LocatorSelectColumn() const
{
    return list_.model_.hasLocator ? list_.model_.locatorColumn : 0;
}

Ufo* ListRowModel::UseValue() const
{
    // A COMBO's list compares with the COMBO's value.
    const control* owner = list_.popup.Owner();
    if ((list_.listFlags & ListFlag::ComboList) && owner)
        return owner->use ? owner->use->Value() : nullptr;
    const UseDesc* binding = Binding();
    return binding ? binding->Value() : nullptr;
}

UseDesc* ListRowModel::Binding() const
{
    const control* owner = list_.popup.Owner();
    if ((list_.listFlags & ListFlag::DropDown) && !(list_.listFlags & ListFlag::ComboList) && owner)
        return owner->use.get();
    return list_.use.get();
}

int ListRowModel::FindValue(const Ufo& value) const
{
    const int field = LocatorField();
    const int rows = list_.RowCount();
    for (int row = 0; row < rows; ++row) {
        list_.Rows().SetRecord(row);
        if (value.Distincts(*list_.Rows().GetValue(field)) == 0)
            return row;
    }
    return -1;
}

void ListRowModel::SyncMarks()
{
    if (!marks)
        return;
    marked.Grow(list_.RowCount());
    SetMarks(false, -1);
    for (int real = marks->NextMarked(-1); real >= 0; real = marks->NextMarked(real)) {
        if (const int row = list_.Rows().VisibleRecord(real); row >= 0)
            SetMarks(true, row);
    }
    marks->ClearChanged();
}

void ListRowModel::SetMarks(bool on, int row)
{
    const int rows = list_.RowCount();
    marked.Grow(rows);
    if (row == -1) {
        for (int r = 0; r < rows; ++r)
            marked.Set(r, on);
    } else if (list_.ValidRow(row)) {
        marked.Set(row, on);
    }
    list_.scroller_.InvalidateRows();
}

bool ListRowModel::ToggleMark(int row)
{
    if (!marks)
        return false;
    if (!list_.ValidRow(row))
        return true;
    // The list's own store is no change of the QUEUE for the list to follow.
    const bool pending = marks->MarkChanged();
    marked.Grow(list_.RowCount());
    marked.Toggle(row);
    marks->StoreMark(marked, row, list_.Rows().RealRecord(row));
    if (!pending)
        marks->ClearChanged();
    list_.scroller_.InvalidateRow(row);
    return true;
}
