// How a LIST applies its FORMAT: the records built from the text or laid out by default, the rows measured, the
// FORMAT written back after a change of the records, and what a write of a column attribute shows. The list owns one.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/format/attribute_editing.h"

#include <string>

class ListControl;

class ListFormatting {
public:
    explicit ListFormatting(ListControl& list) : list_(list) {}
    ListFormatting(const ListFormatting&) = delete;
    ListFormatting& operator=(const ListFormatting&) = delete;

    // The text becomes the list's FORMAT and is applied.
    void SetFormat(const std::string& text);
    // Builds the records from the text, or the default layout when it is empty or malformed, and places the groups.
    void ApplyFormat(const std::string& text);
    // Rebuilds the FORMAT from the records and applies it again, keeping the trees and editors when the columns stay.
    void Reformat();
    // The default layout of a one-field source: the column justified as the LIST is, its text scrolled sideways.
    void SingleColumnLayout();
    // The line height follows the font, or the LIST's own setting.
    void MeasureRows();
    ColumnMetrics Metrics() const;
    int HeaderBorder() const;
    // The header takes the height its lines and border now need, after the 3-D look changed; the window shows it.
    void HeaderChanged(bool wasRaised);
    // Writes the attribute into the records and shows the change.
    void WriteAttribute(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value);
    // The frame colour of a selected cell whose column gives none.
    void ComputeBoxColor();

private:
    ListControl& list_;
};
