// The columns and groups of a LIST as its FORMAT lays them out: where each column stands in a row and in the header,
// and the FORMAT text that the records write back. It needs no window; widths are pixels.
#pragma once

#include "controls/list/format/format_records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class reportscreen;

// What the layout takes from the list.
struct ColumnMetrics {
    const reportscreen* window = nullptr; // for the units; null means pixels
    int lineHeight = 16;
    int headerBorder = 0;
};

class ColumnModel {
public:
    // Builds the records from a text that CheckListFormat accepts; answers the number of fields the columns show.
    int ApplyFormat(std::string_view text, const ColumnMetrics& metrics);
    // One implicit group of one left-aligned column per field.
    void DefaultLayout(int fields, const ColumnMetrics& metrics, int areaWidth);
    void Clear();

    // Empty for the default layout. Columns without a number of their own are numbered again on the way.
    std::string BuildFormat(const reportscreen* window);
    // With runningField above 0 the columns without an explicit number are numbered from it again.
    void AppendGroupFormat(const reportscreen* window, GroupFormat& group, std::string& out, int* runningField);
    // The FORMAT of all groups with one group's text replaced; with the default layout the text alone.
    std::string ReplaceGroupFormat(const reportscreen* window, int group, std::string_view text);
    void RenumberFields();

    // The first group whose columns hold the column, or -1.
    int GroupOfColumn(int column) const;
    // The 1-based number of the column beside it in the direction given (-1 before, 1 after): within a bracketed group
    // its neighbour there, or itself at the group's edge; for a single column the first of a single neighbour, itself
    // beside a bracketed one, and -1 at either end.
    int NeighbourNumber(int column, int step) const;
    int ColumnCount() const { return static_cast<int>(columns.size()); }
    int GroupCount() const { return static_cast<int>(groups.size()); }
    // The number of fields that the columns show: one less than the first field after the last one used.
    int FieldsShown() const;

    // Scales the rows and the header to another line height; the header's border below its lines keeps its height.
    void SetLineHeight(int newHeight, int oldHeight, int headerBorder);

    std::vector<std::unique_ptr<ColumnFormat>> columns;
    std::vector<std::unique_ptr<GroupFormat>> groups;
    int headerLines = 0;
    int headerHeight = 0;
    int rowHeight = 0;
    int totalWidth = 0;
    int fixedGroups = 0;
    int treeColumn = -1;
    int locatorColumn = 0;
    bool defaultLayout = true;
    bool groupsScroll = false; // a group has S
    bool showsTips = false;    // a column has P or Q
    bool hasLocator = false;   // a column has ?

private:
    void PlaceCaptions(int lineHeight);
};
