// The properties of a LIST's columns, of the groups that hold them and of its cell styles: which form and attribute a
// property number is, the readers of the attributes, and the writes, which go through the list's formatting.
#include "controls/list/control/list_column_properties.h"

#include "controls/list/control/list_formatting.h"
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
    // Each attribute carries a mask of the forms it exists for, and this tests the bit of one
    // form.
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
    // The numbers run through all attributes of one form before the next form begins, so an offset
    // of Count + 2 is attribute 2 of form 1.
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
    // Even steps from the base name an alignment and odd ones its offset: 0x1B is 3 above 0x18,
    // which gives the header, alignment 1 and the offset.
    return {attribute >= HeaderLeft, static_cast<Alignment>((attribute - base) / 2), ((attribute - base) & 1) != 0};
}

// What a read of an attribute works from. A style has neither column nor group, and reads only its flags and
// alignments.
struct AttributeRead {
    const ColumnRecords& records;
    // The record that the form names: the column, its group or the style's format. Flags,
    // alignments and header colours are read from here, so one reader serves several forms.
    const FormatItem& target;
    // Set for the group form too, where it is the column whose index was asked for.
    const ColumnFormat* column;
    const GroupFormat* group;
    AttributeForm form;
    // The column's index from 0, also for the group form, or the key of a style.
    int index;
};

// The readers of the attributes that are neither a flag nor an alignment; an attribute without one reads empty.
struct AttributeReaders {
    using Read = AttributeRead;
    using Reader = bool (*)(const Read& read, int attribute);

    static bool Width(const Read& read, int)
    {
        if (read.form == AttributeForm::Group)
            return AnswerLong(UnscaleX(read.records.window, read.group->width));
        const ColumnFormat& column = *read.column;
        // A border that was added to the width is taken off again, so that the program reads back
        // the width it gave: 51 with a border of 1 answers for 50. A width of 0 has nothing to
        // take off and doesn't turn negative.
        const int border = (column.itemBits & ItemBit::BorderAdded) && column.width > 0 ? FormatBorder() : 0;
        return AnswerLong(UnscaleX(read.records.window, column.width - border));
    }

    static bool GroupOf(const Read& read, int)
    {
        // The group form answers how many columns the group has, with 0 for a group that only
        // wraps a single column. The column form answers the group's number from 1, and 0 when
        // GroupOfColumn finds none.
        if (read.form == AttributeForm::Group)
            return AnswerLong(read.group->HasGroupFlag(GroupBit::SingleColumn) ? 0 : read.group->ColumnCount());
        return AnswerLong(read.records.model.GroupOfColumn(read.index) + 1);
    }

    static bool FormatOf(const Read& read, int)
    {
        if (read.form == AttributeForm::Column)
            return AnswerText(ColumnFormatText(*read.records.model.columns[read.index], read.records.window));
        std::string text;
        // The group exists here, because GetColumnProperty has already answered for a column
        // without one.
        read.records.model.AppendGroupFormat(read.records.window,
                                             *read.records.model.groups[read.records.model.GroupOfColumn(read.index)],
                                             text, nullptr);
        return AnswerText(text);
    }

    static constexpr auto Table = [] {
        // Starts with all entries null, and the ones left so make GetColumnProperty answer with
        // empty text. A new attribute that is neither a flag nor an alignment needs an entry here
        // to be readable.
        std::array<Reader, Count> table{};
        table[Header] = [](const Read& read, int) {
            return AnswerText(read.target.HeaderText() ? read.target.HeaderText() : "");
        };
        // Qualified because the plain name means the reader function inside this struct.
        table[ColumnAttr::Width] = Width;
        table[Picture] = [](const Read& read, int) {
            return AnswerText(read.column->PictureText() ? read.column->PictureText() : "");
        };
        // A width can be stored while the item doesn't scroll, so the flag decides whether it is
        // shown.
        table[ScrollWidth] = [](const Read& read, int) {
            return AnswerLong(
                read.target.Has(FormatFlag::Scroll) ? UnscaleX(read.records.window, read.target.scrollWidth) : 0);
        };
        // The index has been checked by now, so a column simply exists. The group form gives its
        // number of columns instead.
        table[Exists] = [](const Read& read, int) {
            return read.form == AttributeForm::Group ? AnswerLong(read.group->ColumnCount()) : AnswerBool(true);
        };
        table[Previous] = [](const Read& read, int) {
            return AnswerLong(read.records.model.NeighbourNumber(read.index, -1));
        };
        table[Next] = [](const Read& read, int) {
            return AnswerLong(read.records.model.NeighbourNumber(read.index, 1));
        };
        table[Group] = GroupOf;
        table[FieldNumber] = [](const Read& read, int) { return AnswerLong(read.column->fieldNumber); };
        table[ColumnAttr::Format] = FormatOf;
        for (int index = 0; index < 4; ++index) {
            // The table holds plain function pointers, so the lambda can't capture the index. It
            // works the colour's slot, 0 to 3, out of the attribute number.
            table[TextColor + index] = [](const Read& read, int attribute) {
                return AnswerLong(read.column->Colour(attribute - TextColor));
            };
        }
        table[DefaultStyle] = [](const Read& read, int) { return AnswerLong(read.column->defaultStyle); };
        table[Tip] = [](const Read& read, int) { return AnswerText(read.column->tip); };
        table[BarColor] = [](const Read& read, int) { return AnswerLong(read.column->selectionBorderColour); };
        table[HeaderTextColor] = [](const Read& read, int) { return AnswerLong(read.target.headerTextColour); };
        table[HeaderBackColor] = [](const Read& read, int) { return AnswerLong(read.target.headerBackColour); };
        return table;
    }();
};

} // namespace

// False leaves the property unanswered: the number is no column property, or the style or its
// attribute isn't there. For columns and groups, a bad index or an attribute that the form lacks
// answers with empty text instead.
bool GetColumnProperty(const ColumnRecords& records, const StyleTable& styles, int prop, int index)
{
    ColumnModel& model = records.model;
    const std::optional<ColumnProperty> property = ColumnPropertyOf(prop);
    if (!property)
        return false;
    const auto [form, attribute] = *property;
    const FormatItem* target = nullptr;
    const ColumnFormat* column = nullptr;
    const GroupFormat* group = nullptr;
    if (form == AttributeForm::Style) {
        // Fonts, colours and the like are kept by the style table under numbers of its own. They
        // are passed on before the form is checked, and the attributes left over are read from the
        // style's cell format.
        if (const int number = TraitsOf(attribute).styleNumber)
            return styles.GetProperty(number, index);
        if (!ListedFor(attribute, form) || index < 0)
            return false;
        target = styles.GetCellFormat(index);
        if (!target)
            return false;
    } else {
        // Index -1 with Exists asks for the number of columns. Other indexes out of range read
        // empty.
        if (index < 0 || index >= model.ColumnCount())
            return attribute == Exists && index == -1 ? AnswerLong(model.ColumnCount()) : AnswerText("");
        column = model.columns[index].get();
        const int g = model.GroupOfColumn(index);
        group = g >= 0 ? model.groups[g].get() : nullptr;
        target = form == AttributeForm::Group ? static_cast<const FormatItem*>(group) : column;
        if (!target || !ListedFor(attribute, form))
            return AnswerText("");
    }
    // Both alignment blocks lie next to each other, so one range test covers the data's and the
    // header's.
    if (attribute >= Left && attribute < HeaderLeft + 8) {
        const AlignmentAttr attr = AlignmentOf(attribute);
        const Alignment current = attr.header ? target->HeaderAlignment() : target->DataAlignment();
        if (!attr.offset)
            return AnswerBool(current == attr.alignment);
        // An offset belongs to the alignment in force: for a left-aligned column the left offset
        // answers its indent and the right offset answers empty text.
        if (current != attr.alignment)
            return AnswerText("");
        return AnswerLong(UnscaleX(records.window, attr.header ? target->headerIndent : target->dataIndent));
    }
    const AttributeTraits& traits = TraitsOf(attribute);
    if (traits.flag) {
        const bool on = (target->flags & traits.flag) != 0;
        // Some attributes are stored as their opposite, so with inverted set a flag that is on
        // answers false.
        return AnswerBool(traits.inverted ? !on : on);
    }
    // The readers use the column and the group without checking them, and a style has neither. So
    // a style may list only flags and alignments beside the attributes that have a style number.
    if (const AttributeReaders::Reader reader = AttributeReaders::Table[attribute])
        return reader({records, *target, column, group, form, index}, attribute);
    return AnswerText("");
}

ColumnWrite SetColumnProperty(ColumnModel& model, StyleTable& styles, ListFormatting& formatting, int prop, int index,
                              const char* value)
{
    const std::optional<ColumnProperty> property = ColumnPropertyOf(prop);
    if (!property)
        return {};
    const auto [form, attribute] = *property;
    const char* text = value ? value : "";
    // Text and number are both passed on, and the attribute decides which one counts. Text without
    // a leading number gives 0.
    const int n = static_cast<int>(std::atol(text));
    // Once the program writes a column property, the layout no longer counts as the default one.
    model.defaultLayout = false;
    if (form == AttributeForm::Style) {
        if (const int number = TraitsOf(attribute).styleNumber)
            return {.handled = styles.SetProperty(number, index, text), .repaint = true};
        // Any style number counts, however many columns the list has.
        if (!ListedFor(attribute, form) || index < 0)
            return {};
        FormatItem* target = styles.GetCellFormat(index);
        if (!target) {
            // A style gets its cell format with the first attribute written to it. The table takes
            // ownership, so the pointer is fetched from it again.
            styles.SetCellFormat(index, std::make_unique<ListStyleEntry>());
            target = styles.GetCellFormat(index);
        }
        formatting.WriteAttribute({*target, AttributeForm::Style}, attribute, {text, n});
        return {.handled = true, .repaint = true};
    }
    // A write to a column that isn't there changes nothing but counts as handled, just as reading
    // it gives empty text and not false.
    if (index < 0 || index >= model.ColumnCount())
        return {.handled = true};
    const int g = model.GroupOfColumn(index);
    FormatItem& target =
        form == AttributeForm::Group ? static_cast<FormatItem&>(*model.groups[g]) : *model.columns[index];
    if (!ListedFor(attribute, form))
        return {.handled = true};
    // The write may replace the record that target refers to, so nothing after this call uses it.
    formatting.WriteAttribute({target, form, index, g}, attribute, {text, n});
    return {.handled = true};
}
