// What a write of a column, group or style attribute changes.
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"
#include "controls/list/format/format_reading.h"

#include <morvane/properties.h>
#include <morvane/reportscreen.h>

namespace {

enum class After { Rebuild, Renumber, Redraw };

bool InRange(int k, int first, int last)
{
    return k >= first && k <= last;
}

std::string Clipped(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

} // namespace

void ListControl::ChangeAttribute(FormatItem& target, int form, int k, int n, const char* text, int index)
{
    using namespace ColumnAttr;
    auto* column = target.IsColumn() ? static_cast<ColumnFormat*>(&target) : nullptr;
    const bool style = form == 2;
    const bool groupForm = form == 1;
    const int g = index >= 0 ? model_.GroupOfColumn(index) : -1;
    After after = After::Rebuild;

    if (InRange(k, Left, HeaderLeft + 7)) {
        const bool header = k >= HeaderLeft;
        const int base = header ? HeaderLeft : Left;
        const auto alignment = static_cast<Alignment>((k - base) / 2);
        int on = n;
        if ((k - base) & 1) {
            (header ? target.headerIndent : target.dataIndent) = ScaleX(window, n);
            on = 1;
        }
        const Alignment current = header ? target.HeaderAlignment() : target.DataAlignment();
        const Alignment wanted = on != 0 ? alignment : current == alignment ? Alignment::Left : current;
        if (header)
            target.SetHeaderAlignment(wanted);
        else
            target.SetDataAlignment(wanted);
        after = After::Redraw;
    } else {
        switch (k) {
        case Underline:
        case Resizable:
        case RightBorder:
        case NewLine:
        case TreeOffset:
            target.Set(k == NewLine       ? FormatFlag::NewLine | FormatFlag::LineEnd
                       : k == Underline   ? FormatFlag::Underline
                       : k == Resizable   ? FormatFlag::Resizable
                       : k == RightBorder ? FormatFlag::RightBorder
                                          : FormatFlag::TreeOffset,
                       n != 0);
            break;
        case Icon:
        case Colours:
        case ColumnAttr::Tree:
        case ColumnAttr::Style:
        case TipField:
            target.Set(k == Icon                ? FormatFlag::Icon
                       : k == Colours           ? FormatFlag::Colours
                       : k == ColumnAttr::Tree  ? FormatFlag::Tree
                       : k == ColumnAttr::Style ? FormatFlag::Style
                                                : FormatFlag::TipField,
                       n != 0);
            after = After::Renumber;
            break;
        case TransparentIcon:
            target.Set(FormatFlag::TransparentIcon, n != 0);
            if (n != 0)
                target.flags |= FormatFlag::Icon;
            after = After::Renumber;
            break;
        case TreeNoLines: target.Set(FormatFlag::TreeNoLines, n == 0); break;
        case TreeNoBoxes: target.Set(FormatFlag::TreeNoBoxes, n == 0); break;
        case TreeNoIndent: target.Set(FormatFlag::TreeNoIndent, n == 0); break;
        case TreeNoRootLines: target.Set(FormatFlag::TreeNoRootLines, n == 0); break;
        case Header: {
            const bool had = target.header.operator bool();
            std::size_t at = 0;
            target.ParseHeader(window, text, at);
            after = had != target.header.operator bool() ? After::Rebuild : After::Redraw;
            break;
        }
        case Width:
            if (column)
                column->SetWidth(ScaleX(window, n));
            else
                static_cast<GroupFormat&>(target).SetWidth(ScaleX(window, n));
            break;
        case Picture:
            if (column)
                column->SetPicture(*text == '@' || *text == '\0' ? text : ("@" + std::string{text}).c_str(), true);
            break;
        case Fixed:
            if (g < 0)
                break;
            for (int other = 0; other < model_.GroupCount(); ++other) {
                if (n != 0 ? other > g : other < g)
                    continue;
                GroupFormat& group = *model_.groups[other];
                group.Set(FormatFlag::Fixed, n != 0);
                for (unsigned c = group.firstColumn; c < group.endColumn; ++c)
                    model_.columns[c]->Set(FormatFlag::Fixed, n != 0);
            }
            if (n != 0)
                model_.fixedGroups = g + 1;
            break;
        case ScrollWidth: {
            if (g >= 0 && (groupForm || model_.groups[g]->ColumnCount() == 1)) {
                GroupFormat& group = *model_.groups[g];
                if (group.scrollBar && !group.HasGroupFlag(GroupBit::SharedScrollBar) && IsWindow(group.scrollBar))
                    DestroyWindow(group.scrollBar);
                group.scrollBar = nullptr;
            }
            target.Set(FormatFlag::Scroll, n != 0);
            target.scrollWidth = n != 0 ? ScaleX(window, n) : 0;
            break;
        }
        case Locator:
            if (n != 0) {
                for (const auto& other : model_.columns)
                    other->flags &= ~FormatFlag::Locator;
            }
            target.Set(FormatFlag::Locator, n != 0);
            break;
        case Exists:
            if (!groupForm && column) {
                column->Set(n != 0 ? FormatFlag::Duplicate : FormatFlag::Omitted, true);
            } else if (g >= 0) {
                GroupFormat& group = *model_.groups[g];
                if (n != 0)
                    group.groupFlags &= ~GroupBit::SingleColumn;
                else
                    group.groupFlags |= GroupBit::SingleColumn;
            }
            after = After::Renumber;
            break;
        case Previous:
        case Next:
            if (n != 0 && index >= 0)
                MoveColumn(index, k == Previous ? -1 : 1);
            return;
        case FieldNumber:
            if (column) {
                column->fieldNumber = n != 0 ? n : 0;
                column->itemBits =
                    n != 0 ? column->itemBits | ItemBit::ExplicitNumber : column->itemBits & ~ItemBit::ExplicitNumber;
            }
            after = After::Renumber;
            break;
        case Format:
            if (!groupForm && column) {
                if (!ColumnFormat::IsValidText(text))
                    break;
                EndTracking();
                auto replacement = std::make_unique<ColumnFormat>();
                std::size_t at = 0;
                const std::string_view view = text;
                replacement->ParseHead(window, view, at, 0, 0, 0, lineHeight_);
                replacement->ParseOptions(window, view, at);
                replacement->itemBits |= column->itemBits & (ItemBit::InGroup | ItemBit::LastLine);
                model_.columns[index] = std::move(replacement);
            } else if (g >= 0 && *text && CheckListFormat(text).errorPosition == 0) {
                EndTracking();
                SetFormat(model_.ReplaceGroupFormat(window, g, text));
                model_.RenumberFields();
                Refresh();
                return;
            }
            break;
        case TextColor:
        case TextColor + 1:
        case TextColor + 2:
        case TextColor + 3:
            if (column)
                column->SetColour(k - TextColor, n);
            after = After::Redraw;
            break;
        case DefaultStyle:
            if (column)
                column->defaultStyle = n;
            break;
        case Tip:
            if (column) {
                column->tip = Clipped(text);
                column->Set(FormatFlag::Tip, !column->tip.empty());
            }
            break;
        case BarColor:
            if (column)
                column->selectionBorderColour = n;
            ComputeBoxColor();
            after = After::Redraw;
            break;
        case HeaderTextColor:
        case HeaderBackColor: {
            int& colour = k == HeaderTextColor ? target.headerTextColour : target.headerBackColour;
            const bool changed = colour != n;
            colour = n;
            if (!changed)
                return;
            after = After::Redraw;
            break;
        }
        default: break;
        }
    }
    if (style || after == After::Redraw) {
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    if (after == After::Renumber)
        model_.RenumberFields();
    Reformat();
    Refresh();
}

void ListControl::ComputeBoxColor()
{
    boxColor_ = -1;
    const int first = model_.columns.empty() ? -1 : model_.columns.front()->selectionBorderColour;
    bool any = false;
    for (const auto& column : model_.columns)
        any = any || column->selectionBorderColour != -1;
    if (!any)
        return;
    if (first != -1) {
        boxColor_ = first;
        return;
    }
    // Some column frames its selected cell: the others get a shade of the selected background.
    const ColourValue fill = colours.ColourValue(ColourTriple::SelectedFill);
    COLORREF back = ResolveColour(fill != NoColour ? fill : SystemColour(COLOR_HIGHLIGHT));
    const int lightness = (std::max({GetRValue(back), GetGValue(back), GetBValue(back)}) +
                           std::min({GetRValue(back), GetGValue(back), GetBValue(back)})) /
                          2;
    if (lightness == 0)
        back = RGB(128, 128, 128);
    boxColor_ = static_cast<int>(lightness >= 128 ? AdjustColour(static_cast<ColourValue>(back), -20, -10)
                                                  : AdjustColour(static_cast<ColourValue>(back), 20, 10));
}

// A column moves one place: inside its bracketed group it swaps with its neighbour; at the group's edge it leaves
// the group; a single column swaps with a single neighbour or joins a bracketed one at its near end.
void ListControl::MoveColumn(int index, int step)
{
    struct Element {
        int source; // the group whose trailer a bracketed element keeps, or -1
        bool bracketed;
        std::vector<int> columns;
    };
    std::vector<Element> elements;
    int at = -1;
    int position = -1;
    for (int g = 0; g < model_.GroupCount(); ++g) {
        const GroupFormat& group = *model_.groups[g];
        Element element{g, !group.HasGroupFlag(GroupBit::SingleColumn), {}};
        for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
            if (static_cast<int>(c) == index) {
                at = static_cast<int>(elements.size());
                position = static_cast<int>(element.columns.size());
            }
            element.columns.push_back(static_cast<int>(c));
        }
        elements.push_back(std::move(element));
    }
    if (at < 0)
        return;
    Element& home = elements[at];
    if (home.bracketed) {
        const int beside = position + step;
        if (beside >= 0 && beside < static_cast<int>(home.columns.size())) {
            std::swap(home.columns[position], home.columns[beside]);
        } else {
            home.columns.erase(home.columns.begin() + position);
            const Element single{-1, false, {index}};
            const bool emptied = home.columns.empty();
            const int place = step < 0 ? at : at + 1;
            elements.insert(elements.begin() + place, single);
            if (emptied)
                elements.erase(elements.begin() + (step < 0 ? at + 1 : at));
        }
    } else {
        const int other = at + step;
        if (other < 0 || other >= static_cast<int>(elements.size()))
            return;
        Element& neighbour = elements[other];
        if (!neighbour.bracketed) {
            std::swap(elements[at], elements[other]);
        } else {
            if (step < 0)
                neighbour.columns.push_back(index);
            else
                neighbour.columns.insert(neighbour.columns.begin(), index);
            elements.erase(elements.begin() + at);
        }
    }
    std::string text;
    for (const Element& element : elements) {
        if (element.bracketed)
            text += '[';
        for (const int c : element.columns) {
            ColumnFormat& column = *model_.columns[c];
            if (!element.bracketed)
                column.flags &= ~FormatFlag::NewLine;
            text += ColumnText(c);
        }
        if (element.bracketed) {
            text += ']';
            model_.groups[element.source]->WriteTrailer(window, text);
        }
    }
    EndTracking();
    SetFormat(text);
    Refresh();
}
