// How a LIST applies its FORMAT: the records built from the text or laid out by default, the rows measured, the
// FORMAT written back after a change of the records, and what a write of a column attribute shows. The list owns one.
#pragma once

#include "controls/list/columns/column_model.h"
#include "controls/list/control/list_surface.h"
#include "controls/list/format/attribute_editing.h"

#include <morvane/colours.h>

#include <windows.h>

#include <cstdint>
#include <string>

class ListColumnStepper;
class ListFocusMark;
class ListRowModel;

// What applying a FORMAT asks of the list.
class FormattingHost {
public:
    // The 3-D look that is not flat, which gives an unthemed header its edge.
    virtual bool Raised() const = 0;
    // The height of a line: the list's own setting, else one that follows the font.
    virtual int WantedLineHeight() const = 0;
    // The LIST's attributes of justification, and its indent, for a list of one field.
    virtual std::uint32_t Justification() const = 0;
    virtual int Indent() const = 0;
    // The control's own selected background, NoColour when it has none.
    virtual ColourValue SelectedFill() const = 0;
    // The real row the selection is on, through the outline; -1 none.
    virtual int SelectedRealRow() const = 0;
    // The columns are in place: the list steps, scrolls and shows them.
    virtual void FormatApplied() = 0;
    // Ends every pointer interaction before the columns are built again.
    virtual void EndTracking() = 0;
    // The rows are shown again after the columns changed.
    virtual void Refresh() = 0;

protected:
    ~FormattingHost() = default;
};

// What the application of a FORMAT changes: the columns, the width of the rows' source and their outline, the
// cursor's bar, the box colour of the focus mark, and the list's line height, which its geometry reads.
struct FormattingParts {
    ColumnModel& columns;
    ListRowModel& rows;
    ListColumnStepper& cursor;
    ListFocusMark& focusMark;
    int& lineHeight;
};

class ListFormatting {
public:
    ListFormatting(const FormattingParts& parts, const ListSurface& surface, FormattingHost& host)
        : parts_(parts), surface_(surface), host_(host)
    {
    }
    ListFormatting(const ListFormatting&) = delete;
    ListFormatting& operator=(const ListFormatting&) = delete;

    // The text becomes the list's FORMAT and is applied.
    void SetFormat(const std::string& text);
    // The text as the program or the record gave it; it is applied when the list is made.
    void KeepFormat(std::string text) { format_ = std::move(text); }
    const std::string& Format() const { return format_; }
    // Applies the list's FORMAT again, as to a new source.
    void ApplyFormat() { ApplyFormat(format_); }
    // PROP:Format: the text written back from the records, and a new FORMAT, after which the rows are shown again.
    std::string BuiltFormat() const { return parts_.columns.BuildFormat(surface_.OwnerWindow()); }
    void TakeFormat(const char* text);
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
    // The header takes the height its lines and border now need, after the 3-D look changed; answers whether that
    // height changed.
    bool FitHeader();
    // Writes the attribute into the records and shows the change.
    void WriteAttribute(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value);
    // The frame colour of a selected cell whose column gives none.
    void ComputeBoxColor();

private:
    const FormattingParts parts_;
    const ListSurface& surface_;
    FormattingHost& host_;
    std::string format_;
};
