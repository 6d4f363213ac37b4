// The rows behind a LIST: its source, the MARK holder and the marks it shows, the outline of its tree column, and the
// value of its USE binding looked up among the rows. The list owns one; what it changes is shown by the list.
#pragma once

#include "controls/list/sources/tree_rows.h"

#include <morvane/bit_set.h>
#include <morvane/list_contents.h>

#include <cstdint>
#include <memory>
#include <string>

class ColumnModel;
class ListPopup;
struct UseDesc;
class Ufo;

// What the rows ask of the list that shows them.
class RowModelHost {
public:
    // A new source is in place: the list applies its FORMAT to it again and shows it.
    virtual void ContentsReplaced() = 0;
    // The outline was read again: the selection goes to the row that now shows its real row.
    virtual void PlaceSelection(int row) = 0;
    // A row's mark changed; for every row's, RepaintRows.
    virtual void RepaintRow(int row) = 0;
    virtual void RepaintRows() = 0;
    // The list's own USE binding, if it has one.
    virtual UseDesc* OwnBinding() const = 0;

protected:
    ~RowModelHost() = default;
};

class ListRowModel {
public:
    // The flags are the list's and say whether the program lent the source or the MARK holder; the columns hold the
    // outline and the locator; a drop-down list's popup names the DROP or COMBO whose binding serves it.
    ListRowModel(std::uint32_t& listFlags, ColumnModel& columns, const ListPopup& popup, RowModelHost& host,
                 std::unique_ptr<ListContents> source, std::unique_ptr<ListMark> markHolder)
        : contents(std::move(source)), marks(std::move(markHolder)), listFlags_(listFlags), columns_(columns),
          popup_(popup), host_(host)
    {
    }
    ListRowModel(const ListRowModel&) = delete;
    ListRowModel& operator=(const ListRowModel&) = delete;

    // The source and the MARK holder, freed unless the program lent them.
    void ReleaseContents();
    void ReleaseMarks();
    // A new source: the columns are applied to it again and the selection kept where it can be.
    void ReplaceContents(std::unique_ptr<ListContents> replacement);

    // The outline of the tree column over the source, if there is one.
    TreeRows* Tree() const;
    // The rows as shown: the outline, if there is one, over the source.
    ListContents& Shown() const
    {
        TreeRows* tree = Tree();
        return tree ? *tree : *contents;
    }
    // The outline is read anew; the selection stays on the real row given.
    void RebuildTree(int real);

    // The field that the locator compares, from 0.
    int LocatorField() const;
    // The column that the locator selects in cell mode.
    int LocatorSelectColumn() const;
    Ufo* UseValue() const;
    // The binding the list stores its selection into: a standalone DROP's list has none of its own and uses the
    // DROP's, so that the two never disagree about the variable.
    UseDesc* Binding() const;
    // The first row whose locator field equals the value, or -1.
    int FindValue(const Ufo& value) const;

    // The flags follow the MARK field of the QUEUE.
    void SyncMarks();
    // Marks or unmarks one row, or every row for -1, without storing anything.
    void SetMarks(bool on, int row);
    // Toggles the row's mark and stores it into its entry; false without marks.
    bool ToggleMark(int row);
    bool IsMarked(int row) const { return marks && row >= 0 && marked.IsSet(row); }

    // PROP:Mark: with 0 the list frees its MARK holder and shows no marks; else its marks follow the holder again.
    bool HasMarks() const { return marks != nullptr; }
    void UseMarks(std::int32_t on);
    // PROP:From: the source as a FROM text, and a new source of the text's rows.
    std::string FromText() const;
    void UseText(const char* text);
    // PROP:VLBVal and PROP:VLBProc: the value handed to the procedure of a virtual list, and a new procedure that
    // becomes the source.
    std::int32_t VlbValue() const { return contents->GetVLBVal(); }
    void SetVlbValue(std::int32_t value);
    std::int32_t VlbProcedure() const;
    void UseProcedure(std::int32_t procedure);
    // PROP:LineCount, PROP:ListContents and PROP:ListMarks: the records of the source, and the source and the MARK
    // holder themselves.
    std::int32_t SourceCount() const { return contents->RecordCount(); }
    const void* ContentsAddress() const { return contents.get(); }
    const void* MarksAddress() const { return marks.get(); }

    std::unique_ptr<ListContents> contents; // never null
    std::unique_ptr<ListMark> marks;
    BitSet marked;

private:
    int RowCount() const { return Shown().RecordCount(); }
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

    std::uint32_t& listFlags_;
    ColumnModel& columns_;
    long vlbValue_ = 0; // for a procedure that becomes the source
    const ListPopup& popup_;
    RowModelHost& host_;
};
