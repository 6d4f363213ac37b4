// The properties of a LIST's columns, of the groups that hold them and of its cell styles. A write changes the records
// and, for most attributes, writes the FORMAT back from them and applies it again.
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"

#include <morvane/colours.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>

#include <cstdlib>
#include <cstring>

namespace {

enum class Form { Column, Group, Style };

bool InRange(int k, int first, int last)
{
    return k >= first && k <= last;
}

// The forms in which an attribute means something; the others read empty and change nothing.
bool ListedFor(int k, Form form)
{
    using namespace ColumnAttr;
    if (form == Form::Style)
        return k == Underline || k == RightBorder || InRange(k, Left, Left + 7);
    const bool bothForms = InRange(k, Underline, Format) && k != Picture && k != FieldNumber;
    const bool captions = InRange(k, HeaderLeft, HeaderLeft + 7) || k == HeaderTextColor || k == HeaderBackColor;
    if (form == Form::Group)
        return bothForms || captions;
    return k < Count;
}

// The style table's own number for an attribute that a style form passes on; 0 for any other.
int StyleTableNumber(int k)
{
    using namespace ColumnAttr;
    if (InRange(k, TextColor, TextColor + 3))
        return ListProp::StyleTextColor + (k - TextColor);
    if (k == Picture)
        return ListProp::StylePicture;
    if (k == BarColor)
        return ListProp::StyleFrameColor;
    return 0;
}

// 0x10 to 0x17 and 0x18 to 0x1F: four alignments, each with its offset.
struct AlignmentAttr {
    bool header;
    Alignment alignment;
    bool offset;
};

AlignmentAttr AlignmentOf(int k)
{
    const int base = k >= ColumnAttr::HeaderLeft ? ColumnAttr::HeaderLeft : ColumnAttr::Left;
    return {k >= ColumnAttr::HeaderLeft, static_cast<Alignment>((k - base) / 2), ((k - base) & 1) != 0};
}

std::uint32_t FlagOf(int k)
{
    using namespace ColumnAttr;
    switch (k) {
    case Underline: return FormatFlag::Underline;
    case Resizable: return FormatFlag::Resizable;
    case RightBorder: return FormatFlag::RightBorder;
    case Fixed: return FormatFlag::Fixed;
    case NewLine: return FormatFlag::NewLine | FormatFlag::LineEnd;
    case Locator: return FormatFlag::Locator;
    case Icon: return FormatFlag::Icon;
    case Colours: return FormatFlag::Colours;
    case Tree: return FormatFlag::Tree;
    case TreeNoLines: return FormatFlag::TreeNoLines;
    case TreeNoBoxes: return FormatFlag::TreeNoBoxes;
    case TreeNoIndent: return FormatFlag::TreeNoIndent;
    case TreeOffset: return FormatFlag::TreeOffset;
    case TreeNoRootLines: return FormatFlag::TreeNoRootLines;
    case Style: return FormatFlag::Style;
    case TransparentIcon: return FormatFlag::TransparentIcon;
    case TipField: return FormatFlag::TipField;
    default: return 0;
    }
}

// The tree options whose attribute answers true when the option is off.
bool Inverted(int k)
{
    using namespace ColumnAttr;
    return k == TreeNoLines || k == TreeNoBoxes || k == TreeNoIndent || k == TreeNoRootLines;
}

} // namespace

bool ListControl::GetIndexProperty(int prop, int index) const
{
    // Without a column the bar colour is the list's selection box.
    if (prop == int{ListProp::ColumnBase} + int{ColumnAttr::BarColor} && index == 0)
        return AnswerLong(boxColor_);
    if (prop == Prop::IconList)
        return GetIconProperty(index + 1);
    if (prop == Prop::DragID) {
        dragIds.PushId(index);
        return true;
    }
    if (prop >= ListProp::StyleFontName && prop <= ListProp::StyleLast)
        return styles_.GetProperty(prop, index) || BorderedControl::GetIndexProperty(prop, index);
    if (prop >= ListProp::ColumnBase && prop < ListProp::ColumnEnd)
        return GetColumnProperty(prop, index) || BorderedControl::GetIndexProperty(prop, index);
    return BorderedControl::GetIndexProperty(prop, index);
}

bool ListControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop == Prop::Edit) {
        AttachEditControl(index, value ? std::atoi(value) : 0);
        InvalidateRow(selected_);
        return true;
    }
    if (prop == Prop::IconList)
        return SetIconProperty(index + 1, value);
    if (prop == Prop::DragID) {
        dragIds.SetId(index, value ? value : "");
        return true;
    }
    if (prop >= ListProp::StyleFontName && prop <= ListProp::StyleLast) {
        styles_.SetProperty(prop, index, value);
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    }
    if (prop >= ListProp::ColumnBase && prop < ListProp::ColumnEnd)
        return SetColumnProperty(prop, index, value) || BorderedControl::SetIndexProperty(prop, index, value);
    return BorderedControl::SetIndexProperty(prop, index, value);
}

bool ListControl::GetColumnProperty(int prop, int index) const
{
    if (prop < ListProp::ColumnBase || prop >= ListProp::ColumnEnd)
        return false;
    using namespace ColumnAttr;
    const int k = (prop - ListProp::ColumnBase) % Count;
    const auto form = static_cast<Form>((prop - ListProp::ColumnBase) / Count);
    const FormatItem* target = nullptr;
    const ColumnFormat* column = nullptr;
    const GroupFormat* group = nullptr;
    if (form == Form::Style) {
        if (const int number = StyleTableNumber(k))
            return styles_.GetProperty(number, index);
        if (!ListedFor(k, form) || index < 0)
            return false;
        target = styles_.GetCellFormat(index);
        if (!target)
            return false;
    } else {
        if (index < 0 || index >= model_.ColumnCount())
            return k == Exists && index == -1 ? AnswerLong(model_.ColumnCount()) : AnswerText("");
        column = model_.columns[index].get();
        const int g = model_.GroupOfColumn(index);
        group = g >= 0 ? model_.groups[g].get() : nullptr;
        target = form == Form::Group ? static_cast<const FormatItem*>(group) : column;
        if (!target || !ListedFor(k, form))
            return AnswerText("");
    }
    if (InRange(k, Left, HeaderLeft + 7)) {
        const AlignmentAttr attr = AlignmentOf(k);
        const Alignment current = attr.header ? target->HeaderAlignment() : target->DataAlignment();
        if (!attr.offset)
            return AnswerBool(current == attr.alignment);
        if (current != attr.alignment)
            return AnswerText("");
        return AnswerLong(UnscaleX(window, attr.header ? target->headerIndent : target->dataIndent));
    }
    if (const std::uint32_t flag = FlagOf(k)) {
        const bool on = (target->flags & flag) != 0;
        return AnswerBool(Inverted(k) ? !on : on);
    }
    switch (k) {
    case Header: return AnswerText(target->HeaderText() ? target->HeaderText() : "");
    case Width:
        if (form == Form::Group)
            return AnswerLong(UnscaleX(window, group->width));
        return AnswerLong(UnscaleX(
            window,
            column->width - ((column->itemBits & ItemBit::BorderAdded) && column->width > 0 ? FormatBorder() : 0)));
    case Picture: return AnswerText(column->PictureText() ? column->PictureText() : "");
    case ScrollWidth: return AnswerLong(target->Has(FormatFlag::Scroll) ? UnscaleX(window, target->scrollWidth) : 0);
    case Exists: return form == Form::Group ? AnswerLong(group->ColumnCount()) : AnswerBool(true);
    case Previous: return AnswerLong(model_.NeighbourNumber(index, -1));
    case Next: return AnswerLong(model_.NeighbourNumber(index, 1));
    case Group:
        if (form == Form::Group)
            return AnswerLong(group->HasGroupFlag(GroupBit::SingleColumn) ? 0 : group->ColumnCount());
        return AnswerLong(model_.GroupOfColumn(index) + 1);
    case FieldNumber: return AnswerLong(column->fieldNumber);
    case Format: {
        if (form == Form::Column)
            return AnswerText(ColumnFormatText(*model_.columns[index], window));
        std::string text;
        model_.AppendGroupFormat(window, *model_.groups[model_.GroupOfColumn(index)], text, nullptr);
        return AnswerText(text);
    }
    case TextColor:
    case TextColor + 1:
    case TextColor + 2:
    case TextColor + 3: return AnswerLong(column->Colour(k - TextColor));
    case DefaultStyle: return AnswerLong(column->defaultStyle);
    case Tip: return AnswerText(column->tip);
    case BarColor: return AnswerLong(column->selectionBorderColour);
    case HeaderTextColor: return AnswerLong(target->headerTextColour);
    case HeaderBackColor: return AnswerLong(target->headerBackColour);
    default: return AnswerText("");
    }
}

bool ListControl::SetColumnProperty(int prop, int index, const char* value)
{
    if (prop < ListProp::ColumnBase || prop >= ListProp::ColumnEnd)
        return false;
    using namespace ColumnAttr;
    const int k = (prop - ListProp::ColumnBase) % Count;
    const auto form = static_cast<Form>((prop - ListProp::ColumnBase) / Count);
    const char* text = value ? value : "";
    const int n = static_cast<int>(std::atol(text));
    model_.defaultLayout = false;
    FormatItem* target = nullptr;
    if (form == Form::Style) {
        if (const int number = StyleTableNumber(k)) {
            const bool handled = styles_.SetProperty(number, index, text);
            if (hwnd)
                InvalidateRect(hwnd, nullptr, FALSE);
            return handled;
        }
        // Any style number counts, however many columns the list has.
        if (!ListedFor(k, form) || index < 0)
            return false;
        target = styles_.GetCellFormat(index);
        if (!target) {
            styles_.SetCellFormat(index, std::make_unique<ListStyleEntry>());
            target = styles_.GetCellFormat(index);
        }
        WriteAttribute({*target, AttributeForm::Style}, static_cast<ColumnAttribute>(k), {text, n});
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    }
    if (index < 0 || index >= model_.ColumnCount())
        return true;
    const int g = model_.GroupOfColumn(index);
    target = form == Form::Group ? static_cast<FormatItem*>(model_.groups[g].get()) : model_.columns[index].get();
    if (!ListedFor(k, form))
        return true;
    WriteAttribute({*target, static_cast<AttributeForm>(form), index, g}, static_cast<ColumnAttribute>(k), {text, n});
    return true;
}
