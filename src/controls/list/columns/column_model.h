// The columns of a LIST: how a FORMAT arranges them, which of them show, and how they are edited and walked through.
#pragma once

#include "controls/list/format/format_records.h"

#include <vector>

enum class Direction { Back = -1, Forward = 1 };

// Columns and groups count from 0, and -1 stands for none.
class ColumnModel {
public:
    struct CellStep {
        int rows;
        int column;
    };

    struct Hit {
        int column = -1; // for a group's caption, the group
        HitZone zone = HitZone::Nowhere;
    };

    explicit ColumnModel(const reportscreen* window) : window{window} {}

    // ---- Building ----

    // The text must be valid. Answers the number of fields that the columns show.
    int ApplyFormat(std::string_view text);
    // One column for each field, sharing the width.
    void DefaultLayout(int fieldCount, int areaWidth);
    void SetLineHeight(int height);
    // Empty for the default layout.
    std::string BuildFormat() const;
    // The same, with another text in place of one group's.
    std::string FormatWithGroup(int group, std::string_view text) const;
    void AppendGroupFormat(const GroupFormat& group, std::string& out) const;

    // ---- Questions ----

    int Count() const { return columns.size(); }
    bool Exists(int column) const { return column >= 0 && column < Count(); }
    int GroupOfColumn(int column) const;
    std::span<ColumnFormat> ColumnsOf(const GroupFormat& group);
    std::span<const ColumnFormat> ColumnsOf(const GroupFormat& group) const;
    bool AnyColumnHas(std::uint32_t options) const;
    bool HasGroupBars() const;
    // The last column with "?", else the first, and the field that the locator and the USE variable read.
    int LocatorSelectColumn() const { return std::max(locatorColumn, 0); }
    int LocatorField() const { return Exists(locatorColumn) ? columns[locatorColumn].fieldNumber - 1 : 0; }
    int EditColumnOfWindow(HWND editor) const;
    bool HasEditors() const;

    // ---- Horizontal position: the number of scrolling groups that are hidden at the left ----

    int LastGroupPosition() const;
    void PlaceGroups(int position, int areaWidth);
    // By how much the position must change to bring the column into view.
    int GroupsToReveal(int column, int areaWidth) const;
    // Here x is relative to the left edge of the rows.
    int GroupAtX(int x) const;
    // y is relative to the row or, in the header (row -1), to the bottom of the group's caption.
    Hit HitTest(int x, int y, int realRow) const;
    int FirstShownColumn() const;

    // ---- Moving from cell to cell ----

    // The column itself when there is nowhere to go.
    int StepColumnSideways(int column, Direction direction) const;
    CellStep StepColumnVertically(int column, Direction direction) const;

    // ---- Editing; the geometry is right again only when the FORMAT has been rebuilt and applied ----

    void DuplicateColumn(int column);
    void RemoveColumn(int column);
    // False for a text that is not a column's.
    bool ReplaceColumn(int column, const char* text);
    // Where MoveColumn would put the column; nothing when it cannot move.
    std::optional<int> MoveTarget(int column, Direction direction) const;
    bool MoveColumn(int column, Direction direction);
    // Fixes the groups up to the column's, or frees those from it on.
    void SetFixed(int column, bool on);

    const reportscreen* const window;
    std::vector<ColumnFormat> columns;
    std::vector<GroupFormat> groups;
    bool isDefault = false; // no FORMAT was given
    int locatorColumn = -1;
    int headerLines = 0;
    int lineHeight = 1;
    int rowLines = 1;
    int totalWidth = 0;

private:
    void Clear();
    void ReadGroup(FormatReader& reader, int& nextField);
    void ReadBracketedColumns(FormatReader& reader, GroupFormat& group, int& nextField);
    ColumnFormat& ReadColumn(FormatReader& reader, int& nextField);
    int CloseHeaderLine(int firstOfLine, int linesAbove);
    void CloseGroup(GroupFormat& group);
    void ShareHeaderLines();
    void Regroup(int group, int change);
    void DropEmptyGroups();
};
