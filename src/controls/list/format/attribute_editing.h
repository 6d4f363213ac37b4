// Writing one attribute of a LIST's column, group or cell style into the FORMAT records. It needs no window: it
// changes the records and says what the list must then do, which the list carries out.
#pragma once

#include "controls/list/format/format_records.h"

#include <morvane/properties.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class reportscreen;

// Which record an attribute number addresses: ListProp::ColumnBase, GroupBase and StyleBase in that order.
enum class AttributeForm { Column, Group, Style };

// An attribute of ColumnAttr, below ColumnAttr::Count.
using ColumnAttribute = ColumnAttr::Id;

// Bits of AttributeTraits::forms.
constexpr unsigned FormBit(AttributeForm form)
{
    return 1u << static_cast<int>(form);
}

// What an attribute is. An attribute that is one option of the item reads true or false by its flag; an inverted one
// names what the option removes, so that it reads true while the option is off.
struct AttributeTraits {
    unsigned forms = 0;     // FormBit of each form in which it means something; in the others it reads empty
    std::uint32_t flag = 0; // the option it reads, or 0
    bool inverted = false;
    bool plainFlag = false; // a write sets or clears the flag and does nothing else
    bool renumbers = false; // a write numbers the fields again: the option reads a field of its own
    int styleNumber = 0;    // in the style form it is the style table's property of this number; 0 for none
};

const AttributeTraits& TraitsOf(ColumnAttribute attribute);

// The value written, as text and as the number it reads as.
struct AttributeValue {
    const char* text = "";
    int number = 0;
};

// The item written to, and where it stands: a style has no column and no group.
struct AttributeTarget {
    FormatItem& item;
    AttributeForm form = AttributeForm::Column;
    int column = -1;
    int group = -1;
};

// What the list does after a write, from the least to the most.
enum class AttributeEffect {
    None,            // nothing shows it
    Redraw,          // the records stand; only the window is painted again
    Rebuild,         // the FORMAT is written back from the records and applied again
    RenumberRebuild, // the fields are numbered again first
    MoveColumn,      // the column moves one place (step)
    ReplaceGroup,    // the group's FORMAT becomes the text written
    ReplaceColumn,   // the column record becomes the replacement
};

struct AttributeChange {
    AttributeEffect effect = AttributeEffect::Rebuild;
    int step = 0;                              // MoveColumn: -1 before, 1 after
    std::unique_ptr<ColumnFormat> replacement; // ReplaceColumn
    HWND retiredScrollBar = nullptr;           // the group's own bar, which the list destroys
    bool selectionFrameChanged = false;        // the list works out its selection box again
};

// The records an edit works on: the columns and groups of the list, and how many groups stay fixed at the left.
struct FormatRecords {
    std::vector<std::unique_ptr<ColumnFormat>>& columns;
    std::vector<std::unique_ptr<GroupFormat>>& groups;
    int& fixedGroups;
};

class AttributeEditor {
public:
    // The window gives the units of widths and offsets; without one they are pixels.
    AttributeEditor(FormatRecords records, const reportscreen* window, int lineHeight)
        : records_(records), window_(window), lineHeight_(lineHeight)
    {
    }

    AttributeChange Write(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value);

    // The FORMAT with a column moved one place: inside its bracketed group it swaps with its neighbour; at the group's
    // edge it leaves the group; a single column swaps with a single neighbour or joins a bracketed one at its near end.
    // None when the column cannot move that way.
    std::optional<std::string> MovedColumnFormat(int column, int step);

private:
    void WriteAlignment(FormatItem& item, ColumnAttribute attribute, int number) const;
    // The options that are one flag each; false for any other attribute.
    bool WriteFlag(FormatItem& item, ColumnAttribute attribute, int number, AttributeChange& change) const;
    void WriteFixed(int group, bool on);
    void WriteScrollWidth(const AttributeTarget& target, int number, AttributeChange& change);
    void WriteLocator(FormatItem& item, bool on);
    void WriteExists(const AttributeTarget& target, bool on);
    void WriteFormat(const AttributeTarget& target, const char* text, AttributeChange& change) const;
    // The attributes that only a column has; false for any other.
    bool WriteColumnOnly(ColumnFormat* column, ColumnAttribute attribute, AttributeValue value,
                         AttributeChange& change) const;

    FormatRecords records_;
    const reportscreen* window_;
    int lineHeight_;
};

// One column's FORMAT text as it stands, with its field number when it has one of its own.
std::string ColumnFormatText(const ColumnFormat& column, const reportscreen* window);
