// The properties of a LIST's columns, of the groups that hold them and of its cell styles. A write changes the records
// and, for most attributes, writes the FORMAT back from them and applies it again.
#include "controls/list/control/list_control.h"

#include "controls/list/format/format_check.h"

#include <morvane/colours.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using namespace ColumnAttr;

bool ListedFor(ColumnAttribute attribute, AttributeForm form)
{
    return (TraitsOf(attribute).forms & FormBit(form)) != 0;
}

// Which attribute of which form a property number is; none outside the column properties.
struct ColumnProperty {
    AttributeForm form;
    ColumnAttribute attribute;
};

std::optional<ColumnProperty> ColumnPropertyOf(int prop)
{
    if (prop < ListProp::ColumnBase || prop >= ListProp::ColumnEnd)
        return std::nullopt;
    const int offset = prop - ListProp::ColumnBase;
    return ColumnProperty{static_cast<AttributeForm>(offset / Count), static_cast<ColumnAttribute>(offset % Count)};
}

// 0x10 to 0x17 and 0x18 to 0x1F: four alignments, each with its offset.
struct AlignmentAttr {
    bool header;
    Alignment alignment;
    bool offset;
};

AlignmentAttr AlignmentOf(int attribute)
{
    const int base = attribute >= HeaderLeft ? HeaderLeft : Left;
    return {attribute >= HeaderLeft, static_cast<Alignment>((attribute - base) / 2), ((attribute - base) & 1) != 0};
}

} // namespace

bool ListControl::GetIndexProperty(int prop, int index) const
{
    // Without a column the bar colour is the list's selection box.
    if (prop == int{ListProp::ColumnBase} + int{ColumnAttr::BarColor} && index == 0)
        return AnswerLong(boxColor_);
    if (prop == Prop::IconList)
        return AnswerText(icons_.Name(index + 1));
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
        editors_.AttachEditControl(index, value ? std::atoi(value) : 0);
        scroller_.InvalidateRow(selected_);
        return true;
    }
    if (prop == Prop::IconList) {
        if (icons_.Set(window, index + 1, value))
            InvalidateWindow();
        return true;
    }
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

// What a read of an attribute works from. A style has neither column nor group, and reads only its flags and
// alignments.
struct ListControl::AttributeRead {
    const FormatItem& target;
    const ColumnFormat* column;
    const GroupFormat* group;
    AttributeForm form;
    int index;
};

// The readers of the attributes that are neither a flag nor an alignment; an attribute without one reads empty.
struct ListControl::AttributeReaders {
    using L = ListControl;
    using Read = AttributeRead;
    using Reader = bool (*)(const L& list, const Read& read, int attribute);

    static bool Width(const L& list, const Read& read, int)
    {
        if (read.form == AttributeForm::Group)
            return AnswerLong(UnscaleX(list.window, read.group->width));
        const ColumnFormat& column = *read.column;
        const int border = (column.itemBits & ItemBit::BorderAdded) && column.width > 0 ? FormatBorder() : 0;
        return AnswerLong(UnscaleX(list.window, column.width - border));
    }

    static bool GroupOf(const L& list, const Read& read, int)
    {
        if (read.form == AttributeForm::Group)
            return AnswerLong(read.group->HasGroupFlag(GroupBit::SingleColumn) ? 0 : read.group->ColumnCount());
        return AnswerLong(list.model_.GroupOfColumn(read.index) + 1);
    }

    static bool FormatOf(const L& list, const Read& read, int)
    {
        if (read.form == AttributeForm::Column)
            return AnswerText(ColumnFormatText(*list.model_.columns[read.index], list.window));
        std::string text;
        list.model_.AppendGroupFormat(list.window, *list.model_.groups[list.model_.GroupOfColumn(read.index)], text,
                                      nullptr);
        return AnswerText(text);
    }

    static constexpr auto Table = [] {
        std::array<Reader, Count> table{};
        table[Header] = [](const L&, const Read& read, int) {
            return AnswerText(read.target.HeaderText() ? read.target.HeaderText() : "");
        };
        table[ColumnAttr::Width] = Width;
        table[Picture] = [](const L&, const Read& read, int) {
            return AnswerText(read.column->PictureText() ? read.column->PictureText() : "");
        };
        table[ScrollWidth] = [](const L& list, const Read& read, int) {
            return AnswerLong(read.target.Has(FormatFlag::Scroll) ? UnscaleX(list.window, read.target.scrollWidth) : 0);
        };
        table[Exists] = [](const L&, const Read& read, int) {
            return read.form == AttributeForm::Group ? AnswerLong(read.group->ColumnCount()) : AnswerBool(true);
        };
        table[Previous] = [](const L& list, const Read& read, int) {
            return AnswerLong(list.model_.NeighbourNumber(read.index, -1));
        };
        table[Next] = [](const L& list, const Read& read, int) {
            return AnswerLong(list.model_.NeighbourNumber(read.index, 1));
        };
        table[Group] = GroupOf;
        table[FieldNumber] = [](const L&, const Read& read, int) { return AnswerLong(read.column->fieldNumber); };
        table[ColumnAttr::Format] = FormatOf;
        for (int index = 0; index < 4; ++index) {
            table[TextColor + index] = [](const L&, const Read& read, int attribute) {
                return AnswerLong(read.column->Colour(attribute - TextColor));
            };
        }
        table[DefaultStyle] = [](const L&, const Read& read, int) { return AnswerLong(read.column->defaultStyle); };
        table[Tip] = [](const L&, const Read& read, int) { return AnswerText(read.column->tip); };
        table[BarColor] = [](const L&, const Read& read, int) {
            return AnswerLong(read.column->selectionBorderColour);
        };
        table[HeaderTextColor] = [](const L&, const Read& read, int) {
            return AnswerLong(read.target.headerTextColour);
        };
        table[HeaderBackColor] = [](const L&, const Read& read, int) {
            return AnswerLong(read.target.headerBackColour);
        };
        return table;
    }();
};

bool ListControl::GetColumnProperty(int prop, int index) const
{
    const std::optional<ColumnProperty> property = ColumnPropertyOf(prop);
    if (!property)
        return false;
    const auto [form, attribute] = *property;
    const FormatItem* target = nullptr;
    const ColumnFormat* column = nullptr;
    const GroupFormat* group = nullptr;
    if (form == AttributeForm::Style) {
        if (const int number = TraitsOf(attribute).styleNumber)
            return styles_.GetProperty(number, index);
        if (!ListedFor(attribute, form) || index < 0)
            return false;
        target = styles_.GetCellFormat(index);
        if (!target)
            return false;
    } else {
        if (index < 0 || index >= model_.ColumnCount())
            return attribute == Exists && index == -1 ? AnswerLong(model_.ColumnCount()) : AnswerText("");
        column = model_.columns[index].get();
        const int g = model_.GroupOfColumn(index);
        group = g >= 0 ? model_.groups[g].get() : nullptr;
        target = form == AttributeForm::Group ? static_cast<const FormatItem*>(group) : column;
        if (!target || !ListedFor(attribute, form))
            return AnswerText("");
    }
    if (attribute >= Left && attribute < HeaderLeft + 8) {
        const AlignmentAttr attr = AlignmentOf(attribute);
        const Alignment current = attr.header ? target->HeaderAlignment() : target->DataAlignment();
        if (!attr.offset)
            return AnswerBool(current == attr.alignment);
        if (current != attr.alignment)
            return AnswerText("");
        return AnswerLong(UnscaleX(window, attr.header ? target->headerIndent : target->dataIndent));
    }
    const AttributeTraits& traits = TraitsOf(attribute);
    if (traits.flag) {
        const bool on = (target->flags & traits.flag) != 0;
        return AnswerBool(traits.inverted ? !on : on);
    }
    if (const AttributeReaders::Reader reader = AttributeReaders::Table[attribute])
        return reader(*this, {*target, column, group, form, index}, attribute);
    return AnswerText("");
}

bool ListControl::SetColumnProperty(int prop, int index, const char* value)
{
    const std::optional<ColumnProperty> property = ColumnPropertyOf(prop);
    if (!property)
        return false;
    const auto [form, attribute] = *property;
    const char* text = value ? value : "";
    const int n = static_cast<int>(std::atol(text));
    model_.defaultLayout = false;
    if (form == AttributeForm::Style) {
        if (const int number = TraitsOf(attribute).styleNumber) {
            const bool handled = styles_.SetProperty(number, index, text);
            InvalidateWindow();
            return handled;
        }
        // Any style number counts, however many columns the list has.
        if (!ListedFor(attribute, form) || index < 0)
            return false;
        FormatItem* target = styles_.GetCellFormat(index);
        if (!target) {
            styles_.SetCellFormat(index, std::make_unique<ListStyleEntry>());
            target = styles_.GetCellFormat(index);
        }
        formatting_.WriteAttribute({*target, AttributeForm::Style}, attribute, {text, n});
        InvalidateWindow();
        return true;
    }
    if (index < 0 || index >= model_.ColumnCount())
        return true;
    const int g = model_.GroupOfColumn(index);
    FormatItem& target =
        form == AttributeForm::Group ? static_cast<FormatItem&>(*model_.groups[g]) : *model_.columns[index];
    if (!ListedFor(attribute, form))
        return true;
    formatting_.WriteAttribute({target, form, index, g}, attribute, {text, n});
    return true;
}
