// What a write of a column, group or style attribute leads to in the list: the records change in AttributeEditor, and
// the list paints, builds or moves columns as the change asks.
#include "controls/list/control/list_control.h"

#include <morvane/reportscreen.h>

// The editor changes the records first and returns what the list still has to do. The retired bar
// and the frame colour are dealt with before the effect, because several effects return early.
void ListControl::WriteAttribute(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value)
{
    AttributeEditor editor{{model_.columns, model_.groups, model_.fixedGroups}, window, lineHeight_};
    AttributeChange change = editor.Write(target, attribute, value);
    if (change.retiredScrollBar && IsWindow(change.retiredScrollBar))
        DestroyWindow(change.retiredScrollBar);
    if (change.selectionFrameChanged)
        ComputeBoxColor();
    switch (change.effect) {
    case AttributeEffect::None: return;
    case AttributeEffect::Redraw:
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return;
    case AttributeEffect::MoveColumn:
        // No format comes back when the column can't move that way, and then tracking goes on and
        // nothing is rebuilt.
        if (const std::optional<std::string> moved = editor.MovedColumnFormat(target.column, change.step)) {
            EndTracking();
            SetFormat(*moved);
            Refresh();
        }
        return;
    case AttributeEffect::ReplaceGroup:
        EndTracking();
        SetFormat(model_.ReplaceGroupFormat(window, target.group, value.text));
        model_.RenumberFields();
        Refresh();
        return;
    case AttributeEffect::ReplaceColumn:
        EndTracking();
        // The old column is deleted here. A reference to it, such as the one the caller put into
        // the target, must not be used afterwards.
        model_.columns[target.column] = std::move(change.replacement);
        break;
    case AttributeEffect::RenumberRebuild: model_.RenumberFields(); break;
    case AttributeEffect::Rebuild: break;
    }
    // Reached only by the effects that change the layout; the earlier ones have returned after a
    // repaint or a new format.
    Reformat();
    Refresh();
}

void ListControl::ComputeBoxColor()
{
    // -1 means no derived colour, and it stays so when there are no columns or none has a border
    // colour.
    boxColor_ = -1;
    const int first = model_.columns.empty() ? -1 : model_.columns.front()->selectionBorderColour;
    bool any = false;
    for (const auto& column : model_.columns)
        any = any || column->selectionBorderColour != -1;
    if (!any)
        return;
    // The first column's border colour, when it has one, is taken unchanged, whatever the later
    // columns have.
    if (first != -1) {
        boxColor_ = first;
        return;
    }
    // Some column frames its selected cell: the others get a shade of the selected background.
    const ColourValue fill = colours.ColourValue(ColourTriple::SelectedFill);
    COLORREF back = ResolveColour(fill != NoColour ? fill : SystemColour(COLOR_HIGHLIGHT));
    // The mean of the strongest and the weakest channel: RGB(0, 120, 215) gives 107, which is
    // below 128 and so gets the positive adjustment, while a light fill gets the negative one.
    const int lightness = (std::max({GetRValue(back), GetGValue(back), GetBValue(back)}) +
                           std::min({GetRValue(back), GetGValue(back), GetBValue(back)})) /
                          2;
    // Black is replaced by a middle grey before it is adjusted. The lightness isn't worked out
    // again, so the grey takes the positive adjustment.
    if (lightness == 0)
        back = RGB(128, 128, 128);
    boxColor_ = static_cast<int>(lightness >= 128 ? AdjustColour(static_cast<ColourValue>(back), -20, -10)
                                                  : AdjustColour(static_cast<ColourValue>(back), 20, 10));
}
