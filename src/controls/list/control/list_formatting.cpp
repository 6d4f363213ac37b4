// How a LIST applies its FORMAT and what a change of its records leads to.
#include "controls/list/control/list_formatting.h"
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"

#include <morvane/colours.h>
#include <morvane/reportscreen.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// LEFT, RIGHT, CENTER and DECIMAL.
constexpr std::uint32_t JustificationAttributes = Attr::Left | Attr::Right | Attr::Center;

} // namespace

ColumnMetrics ListFormatting::Metrics() const
{
    return {.window = list_.window, .lineHeight = list_.lineHeight_, .headerBorder = HeaderBorder()};
}

// Below the header's lines: a themed header's edge, a raised one's, or none on a flat list.
int ListFormatting::HeaderBorder() const
{
    if (list_.IsThemed())
        return 3;
    return list_.HasMode(Mode::Look3D) && !list_.HasFlag(Attr::Flat) ? 2 : 0;
}

// A single field is shown as the LIST's own attributes justify it.
void ListFormatting::SingleColumnLayout()
{
    ColumnFormat& only = *list_.model_.columns.front();
    only.SetDefaultJustification(nullptr, list_.indent, list_.flags & JustificationAttributes);
    // Its text scrolls sideways on the list's own bar, there being no other group to scroll to.
    GroupFormat& group = *list_.model_.groups.front();
    group.UseSharedScrollBar(list_.columnStepper.bar);
    group.StretchLineEnds(list_.model_.columns);
}

void ListFormatting::ApplyFormat(const std::string& text)
{
    MeasureRows();
    const int selected = list_.selection_.Row();
    const int real = list_.Tree() && selected >= 0 ? list_.Tree()->RealRecord(selected) : selected;
    int fields = 0;
    if (!text.empty() && CheckListFormat(text).errorPosition == 0) {
        fields = list_.model_.ApplyFormat(text, Metrics());
    } else {
        fields = std::max(list_.rowModel_.contents->FieldCount(), 1);
        RECT client{};
        if (list_.hwnd)
            GetClientRect(list_.hwnd, &client);
        list_.model_.DefaultLayout(fields, Metrics(), client.right - client.left);
        if (fields == 1)
            SingleColumnLayout();
    }
    list_.rowModel_.contents->SetWidth(std::max(fields, 1));
    list_.rowModel_.RebuildTree(real);
    ComputeBoxColor();
    if (list_.model_.groupsScroll)
        CreateGroupBars(list_.model_, list_.hwnd, list_.rowGeometry.RowsRect());
    list_.columnStepper.groupCount = list_.model_.GroupCount();
    list_.columnStepper.fixedGroups = list_.model_.fixedGroups;
    if (list_.columnStepper.column >= list_.model_.ColumnCount())
        list_.columnStepper.column = 0;
    if (list_.sortColumn >= list_.model_.ColumnCount())
        list_.sortColumn = -1;
    const int position = std::clamp(list_.columnStepper.firstGroup, 0, list_.columnStepper.LastGroupPosition());
    list_.columnStepper.firstGroup = -1;
    list_.scroller_.PlaceGroups(position);
    list_.columnStepper.firstGroup = position;
    if (list_.hwnd) {
        list_.scroller_.ComputeRowArea();
        list_.scroller_.UpdateVScroll();
        list_.scroller_.PlaceHorizontalBar();
        InvalidateRect(list_.hwnd, nullptr, TRUE);
    }
}

void ListFormatting::MeasureRows()
{
    const int old = list_.lineHeight_;
    list_.lineHeight_ = list_.lineHeightSetting > 0 ? list_.lineHeightSetting : std::max(list_.charHeight, 1) + 2;
    if (old != list_.lineHeight_ && old > 0)
        list_.model_.SetLineHeight(list_.lineHeight_, old, HeaderBorder());
}

void ListFormatting::SetFormat(const std::string& text)
{
    list_.format_ = text;
    ApplyFormat(list_.format_);
}

void ListFormatting::Reformat()
{
    list_.EndTracking();
    // The outline and the editors outlive the rebuild when the columns stay the same.
    std::vector<std::unique_ptr<TreeRows>> trees;
    std::vector<control*> editors;
    for (const auto& column : list_.model_.columns) {
        trees.push_back(std::move(column->tree));
        editors.push_back(column->cellControl);
    }
    const std::size_t count = list_.model_.columns.size();
    SetFormat(list_.model_.BuildFormat(list_.window));
    if (list_.model_.columns.size() != count)
        return;
    for (std::size_t c = 0; c < count; ++c) {
        list_.model_.columns[c]->cellControl = editors[c];
        if (trees[c] && static_cast<int>(c) == list_.model_.treeColumn)
            list_.model_.columns[c]->tree = std::move(trees[c]);
    }
}

void ListFormatting::WriteAttribute(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value)
{
    AttributeEditor editor{
        {list_.model_.columns, list_.model_.groups, list_.model_.fixedGroups}, list_.window, list_.lineHeight_};
    AttributeChange change = editor.Write(target, attribute, value);
    if (change.retiredScrollBar && IsWindow(change.retiredScrollBar))
        DestroyWindow(change.retiredScrollBar);
    if (change.selectionFrameChanged)
        ComputeBoxColor();
    switch (change.effect) {
    case AttributeEffect::None: return;
    case AttributeEffect::Redraw:
        if (list_.hwnd)
            InvalidateRect(list_.hwnd, nullptr, FALSE);
        return;
    case AttributeEffect::MoveColumn:
        if (const std::optional<std::string> moved = editor.MovedColumnFormat(target.column, change.step)) {
            list_.EndTracking();
            SetFormat(*moved);
            list_.Refresh();
        }
        return;
    case AttributeEffect::ReplaceGroup:
        list_.EndTracking();
        SetFormat(list_.model_.ReplaceGroupFormat(list_.window, target.group, value.text));
        list_.model_.RenumberFields();
        list_.Refresh();
        return;
    case AttributeEffect::ReplaceColumn:
        list_.EndTracking();
        list_.model_.columns[target.column] = std::move(change.replacement);
        break;
    case AttributeEffect::RenumberRebuild: list_.model_.RenumberFields(); break;
    case AttributeEffect::Rebuild: break;
    }
    Reformat();
    list_.Refresh();
}

void ListFormatting::ComputeBoxColor()
{
    list_.focusMark_.boxColour = -1;
    const int first = list_.model_.columns.empty() ? -1 : list_.model_.columns.front()->selectionBorderColour;
    bool any = false;
    for (const auto& column : list_.model_.columns)
        any = any || column->selectionBorderColour != -1;
    if (!any)
        return;
    if (first != -1) {
        list_.focusMark_.boxColour = first;
        return;
    }
    // Some column frames its selected cell: the others get a shade of the selected background.
    const ColourValue fill = list_.colours.ColourValue(ColourTriple::SelectedFill);
    COLORREF back = ResolveColour(fill != NoColour ? fill : SystemColour(COLOR_HIGHLIGHT));
    const int lightness = (std::max({GetRValue(back), GetGValue(back), GetBValue(back)}) +
                           std::min({GetRValue(back), GetGValue(back), GetBValue(back)})) /
                          2;
    if (lightness == 0)
        back = RGB(128, 128, 128);
    list_.focusMark_.boxColour =
        static_cast<int>(lightness >= 128 ? AdjustColour(static_cast<ColourValue>(back), -20, -10)
                                          : AdjustColour(static_cast<ColourValue>(back), 20, 10));
}

void ListFormatting::HeaderChanged(bool wasRaised)
{
    ColumnModel& model = list_.model_;
    const int before = model.headerHeight;
    model.headerHeight = model.headerLines != 0 ? model.headerLines * list_.lineHeight_ + HeaderBorder() : 0;
    if (!list_.hwnd || list_.IsThemed())
        return;
    if (model.headerHeight != before) {
        list_.scroller_.ComputeRowArea();
        list_.scroller_.UpdateVScroll();
        PlaceGroupBars(model, list_.rowGeometry.RowsRect());
        InvalidateRect(list_.hwnd, nullptr, TRUE);
        return;
    }
    if (model.headerHeight != 0 && (list_.HasFlag(Attr::Trn) ? list_.Raised() != wasRaised : true)) {
        const RECT header{0, 0, list_.rowArea.right, list_.rowArea.top + model.headerHeight};
        InvalidateRect(list_.hwnd, &header, TRUE);
    }
}
