// The rows behind a LIST: its source, its marks, its outline and the lookup of its USE value.
#include "controls/list/control/list_rows.h"
#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_flags.h"
#include "controls/list/control/list_popup.h"

#include <morvane/control.h>

#include <morvane/dynstr.h>
#include <morvane/use_binding.h>

#include <algorithm>
#include <cstdint>

// What the program lent is not the list's to free.
void ListRowModel::ReleaseContents()
{
    if (listFlags_ & ListFlag::ForeignContents)
        (void)contents.release();
    listFlags_ &= ~ListFlag::ForeignContents;
    contents.reset();
}

void ListRowModel::ReleaseMarks()
{
    if (listFlags_ & ListFlag::ForeignMarks)
        (void)marks.release();
    listFlags_ &= ~ListFlag::ForeignMarks;
    marks.reset();
}

void ListRowModel::ReplaceContents(std::unique_ptr<ListContents> replacement)
{
    // The outline wraps the old source.
    for (const auto& column : columns_.columns)
        column->tree.reset();
    ReleaseContents();
    contents = std::move(replacement);
    host_.ContentsReplaced();
}

TreeRows* ListRowModel::Tree() const
{
    return columns_.treeColumn >= 0 ? columns_.columns[columns_.treeColumn]->tree.get() : nullptr;
}

// The outline is read anew whenever the columns or the rows change; the selection stays on its real row.
void ListRowModel::RebuildTree(int real)
{
    if (columns_.treeColumn < 0)
        return;
    columns_.columns[columns_.treeColumn]->PrepareTree(*contents);
    if (Tree() && real >= 0) {
        int row = real;
        Tree()->EnsureVisible(row);
        host_.PlaceSelection(row);
    }
}

int ListRowModel::LocatorField() const
{
    // Without a column marked '?', the value is the row's first field, whatever the columns show.
    if (!columns_.hasLocator || columns_.columns.empty())
        return 0;
    return columns_.columns[columns_.locatorColumn]->fieldNumber - 1;
}

int ListRowModel::LocatorSelectColumn() const
{
    return columns_.hasLocator ? columns_.locatorColumn : 0;
}

Ufo* ListRowModel::UseValue() const
{
    // A COMBO's list compares with the COMBO's value.
    const control* owner = popup_.Owner();
    if ((listFlags_ & ListFlag::ComboList) && owner)
        return owner->use ? owner->use->Value() : nullptr;
    const UseDesc* binding = Binding();
    return binding ? binding->Value() : nullptr;
}

UseDesc* ListRowModel::Binding() const
{
    const control* owner = popup_.Owner();
    if ((listFlags_ & ListFlag::DropDown) && !(listFlags_ & ListFlag::ComboList) && owner)
        return owner->use.get();
    return host_.OwnBinding();
}

int ListRowModel::FindValue(const Ufo& value) const
{
    const int field = LocatorField();
    const int rows = RowCount();
    for (int row = 0; row < rows; ++row) {
        Shown().SetRecord(row);
        if (value.Distincts(*Shown().GetValue(field)) == 0)
            return row;
    }
    return -1;
}

void ListRowModel::SyncMarks()
{
    if (!marks)
        return;
    marked.Grow(RowCount());
    SetMarks(false, -1);
    for (int real = marks->NextMarked(-1); real >= 0; real = marks->NextMarked(real)) {
        if (const int row = Shown().VisibleRecord(real); row >= 0)
            SetMarks(true, row);
    }
    marks->ClearChanged();
}

void ListRowModel::SetMarks(bool on, int row)
{
    const int rows = RowCount();
    marked.Grow(rows);
    if (row == -1) {
        for (int r = 0; r < rows; ++r)
            marked.Set(r, on);
    } else if (ValidRow(row)) {
        marked.Set(row, on);
    }
    host_.RepaintRows();
}

bool ListRowModel::ToggleMark(int row)
{
    if (!marks)
        return false;
    if (!ValidRow(row))
        return true;
    // The list's own store is no change of the QUEUE for the list to follow.
    const bool pending = marks->MarkChanged();
    marked.Grow(RowCount());
    marked.Toggle(row);
    marks->StoreMark(marked, row, Shown().RealRecord(row));
    if (!pending)
        marks->ClearChanged();
    host_.RepaintRow(row);
    return true;
}

void ListRowModel::UseMarks(std::int32_t on)
{
    if (on == 0) {
        ReleaseMarks();
        host_.RepaintRows();
    } else if (marks) {
        SyncMarks();
    }
}

std::string ListRowModel::FromText() const
{
    DynStr text;
    Shown().BuildFROMStr(text);
    return text.c_str();
}

void ListRowModel::UseText(const char* text)
{
    ReplaceContents(ListContents::ForText(text));
}

void ListRowModel::SetVlbValue(std::int32_t value)
{
    vlbValue_ = value;
    contents->SetVLBVal(vlbValue_);
}

std::int32_t ListRowModel::VlbProcedure() const
{
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(contents->GetVLBProc()));
}

void ListRowModel::UseProcedure(std::int32_t procedure)
{
    ReplaceContents(
        ListContents::ForProcedure(reinterpret_cast<::VlbProcedure>(static_cast<std::intptr_t>(procedure)), vlbValue_));
}
