// How a LIST applies its FORMAT and what a change of its records leads to.
#include "controls/list/control/list_formatting.h"
#include "controls/list/control/list_focus_mark.h"
#include "controls/list/control/list_rows.h"
#include "controls/list/control/list_steppers.h"

#include "controls/list/format/format_check.h"

#include <morvane/colours.h>
#include <morvane/reportscreen.h>

#include <algorithm>
#include <memory>
#include <vector>

// Turns a FORMAT text into columns and keeps text, columns, outline and box colour in step.
// ApplyFormat measures the line, builds the columns from the text or a default layout, rebuilds
// the outline and then tells the host. Changes to the records take the opposite way:
// WriteAttribute alters them, and Reformat writes the text back from them and applies it again.
// SetFormat stores the text before applying it, so Format() gives the last text applied through
// it.
ColumnMetrics ListFormatting::Metrics() const
{
    return {.window = surface_.OwnerWindow(), .lineHeight = parts_.lineHeight, .headerBorder = HeaderBorder()};
}

// Below the header's lines: a themed header's edge, a raised one's, or none on a flat list.
int ListFormatting::HeaderBorder() const
{
    if (surface_.Themed())
        return 3;
    return host_.Raised() ? 2 : 0;
}

// A single field is shown as the LIST's own attributes justify it.
void ListFormatting::SingleColumnLayout()
{
    // Needs at least one column and one group; ApplyFormat calls this just after a default layout
    // of one field.
    ColumnFormat& only = *parts_.columns.columns.front();
    only.SetDefaultJustification(nullptr, host_.Indent(), host_.Justification());
    // Its text scrolls sideways on the list's own bar, there being no other group to scroll to.
    GroupFormat& group = *parts_.columns.groups.front();
    group.UseSharedScrollBar(parts_.cursor.bar);
    group.StretchLineEnds(parts_.columns.columns);
}

void ListFormatting::ApplyFormat(const std::string& text)
{
    // The line height has to be settled first, because Metrics() hands it to the column building.
    MeasureRows();
    // Read before the columns are rebuilt, as the real row is found through the present outline;
    // RebuildTree gets it afterwards.
    const int real = host_.SelectedRealRow();
    ColumnModel& model = parts_.columns;
    int fields = 0;
    // An error position of 0 means the text is well formed. Empty or malformed text takes the
    // default layout below.
    if (!text.empty() && CheckListFormat(text).errorPosition == 0) {
        fields = model.ApplyFormat(text, Metrics());
    } else {
        // A source that reports no fields still gets one column. Without a window the client
        // rectangle stays zero, and the layout is given a width of 0.
        fields = std::max(parts_.rows.contents->FieldCount(), 1);
        RECT client{};
        if (const HWND window = surface_.Window())
            GetClientRect(window, &client);
        model.DefaultLayout(fields, Metrics(), client.right - client.left);
        if (fields == 1)
            SingleColumnLayout();
    }
    parts_.rows.contents->SetWidth(std::max(fields, 1));
    parts_.rows.RebuildTree(real);
    ComputeBoxColor();
    host_.FormatApplied();
}

void ListFormatting::MeasureRows()
{
    const int old = parts_.lineHeight;
    parts_.lineHeight = host_.WantedLineHeight();
    // The first measurement, from 0 to 16 say, is only stored. A later change from 16 to 20 passes
    // both heights on so that the existing columns can be adapted.
    if (old != parts_.lineHeight && old > 0)
        parts_.columns.SetLineHeight(parts_.lineHeight, old, HeaderBorder());
}

void ListFormatting::SetFormat(const std::string& text)
{
    format_ = text;
    ApplyFormat(format_);
}

void ListFormatting::TakeFormat(const char* text)
{
    SetFormat(text ? text : "");
    host_.Refresh();
}

void ListFormatting::Reformat()
{
    host_.EndTracking();
    // The outline and the editors outlive the rebuild when the columns stay the same.
    std::vector<std::unique_ptr<TreeRows>> trees;
    std::vector<control*> editors;
    for (const auto& column : parts_.columns.columns) {
        // The trees are moved out because SetFormat replaces the columns that own them.
        trees.push_back(std::move(column->tree));
        editors.push_back(column->cellControl);
    }
    const std::size_t count = parts_.columns.columns.size();
    SetFormat(parts_.columns.BuildFormat(surface_.OwnerWindow()));
    // Columns are matched by index and only their number is compared, so callers must keep their
    // order. When the number differs, the saved trees are freed on return.
    if (parts_.columns.columns.size() != count)
        return;
    for (std::size_t c = 0; c < count; ++c) {
        parts_.columns.columns[c]->cellControl = editors[c];
        // The saved outline goes only to the column that is the tree column now, in place of the
        // one just built.
        if (trees[c] && static_cast<int>(c) == parts_.columns.treeColumn)
            parts_.columns.columns[c]->tree = std::move(trees[c]);
    }
}

void ListFormatting::WriteAttribute(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value)
{
    AttributeEditor editor{{parts_.columns.columns, parts_.columns.groups, parts_.columns.fixedGroups},
                           surface_.OwnerWindow(),
                           parts_.lineHeight};
    AttributeChange change = editor.Write(target, attribute, value);
    if (change.retiredScrollBar && IsWindow(change.retiredScrollBar))
        DestroyWindow(change.retiredScrollBar);
    if (change.selectionFrameChanged)
        ComputeBoxColor();
    // Effects that return have finished their own work; those that break go on to Reformat and
    // Refresh below.
    switch (change.effect) {
    case AttributeEffect::None: return;
    case AttributeEffect::Redraw:
        if (const HWND window = surface_.Window())
            InvalidateRect(window, nullptr, FALSE);
        return;
    case AttributeEffect::MoveColumn:
        // No text comes back when the column can't be moved, and then nothing changes.
        if (const std::optional<std::string> moved = editor.MovedColumnFormat(target.column, change.step)) {
            host_.EndTracking();
            SetFormat(*moved);
            host_.Refresh();
        }
        return;
    case AttributeEffect::ReplaceGroup:
        host_.EndTracking();
        SetFormat(parts_.columns.ReplaceGroupFormat(surface_.OwnerWindow(), target.group, value.text));
        parts_.columns.RenumberFields();
        host_.Refresh();
        return;
    case AttributeEffect::ReplaceColumn:
        host_.EndTracking();
        parts_.columns.columns[target.column] = std::move(change.replacement);
        break;
    // Renumbered before Reformat, so the text written back from the records carries the new
    // numbers.
    case AttributeEffect::RenumberRebuild: parts_.columns.RenumberFields(); break;
    case AttributeEffect::Rebuild: break;
    }
    Reformat();
    host_.Refresh();
}

// The first column's border colour wins. If only later columns have one, a shade is derived from
// the selected background; if none has, the colour stays -1 and the mark is dotted.
void ListFormatting::ComputeBoxColor()
{
    parts_.focusMark.boxColour = -1;
    const int first = parts_.columns.columns.empty() ? -1 : parts_.columns.columns.front()->selectionBorderColour;
    bool any = false;
    for (const auto& column : parts_.columns.columns)
        any = any || column->selectionBorderColour != -1;
    if (!any)
        return;
    if (first != -1) {
        parts_.focusMark.boxColour = first;
        return;
    }
    // Some column frames its selected cell: the others get a shade of the selected background.
    const ColourValue fill = host_.SelectedFill();
    COLORREF back = ResolveColour(fill != NoColour ? fill : SystemColour(COLOR_HIGHLIGHT));
    // Halfway between the strongest and weakest channel: RGB(0, 120, 215) gives 107 and is
    // adjusted by 20 and 10, while RGB(200, 220, 240) gives 220 and is adjusted by -20 and -10.
    const int lightness = (std::max({GetRValue(back), GetGValue(back), GetBValue(back)}) +
                           std::min({GetRValue(back), GetGValue(back), GetBValue(back)})) /
                          2;
    // Black is replaced by mid grey before the adjustment, but lightness stays 0, so the positive
    // adjustment still applies.
    if (lightness == 0)
        back = RGB(128, 128, 128);
    parts_.focusMark.boxColour =
        static_cast<int>(lightness >= 128 ? AdjustColour(static_cast<ColourValue>(back), -20, -10)
                                          : AdjustColour(static_cast<ColourValue>(back), 20, 10));
}

bool ListFormatting::FitHeader()
{
    ColumnModel& model = parts_.columns;
    const int before = model.headerHeight;
    // Two header lines of 16 with a themed border of 3 make 35. Without header lines the height is
    // 0 and the border isn't added.
    model.headerHeight = model.headerLines != 0 ? model.headerLines * parts_.lineHeight + HeaderBorder() : 0;
    return model.headerHeight != before;
}
