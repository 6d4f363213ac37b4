// What a write of a column, group or style attribute changes in the records, and what the list must do after it.
#include "controls/list/format/attribute_editing.h"

#include "controls/list/format/format_check.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

using namespace ColumnAttr;

// Turns a write of one attribute into a change of the FORMAT records plus an AttributeChange that
// tells the list what to do next. A constant table holds the traits of each attribute; Write tries
// the alignments first, then the plain flags, then what a column alone has, and last a switch for
// the rest. An effect that no step sets stays at Rebuild, the default of AttributeChange. Moves
// and replacements are not made in the records here: Write reports them, and MovedColumnFormat
// builds the text of a FORMAT with the column moved.
bool InRange(int attribute, int first, int last)
{
    return attribute >= first && attribute <= last;
}

// Drops trailing blanks. For a text of blanks alone find_last_not_of gives npos, and npos + 1
// wraps to 0, so the whole text is erased.
std::string Clipped(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

constexpr unsigned InColumn = FormBit(AttributeForm::Column);
constexpr unsigned InGroup = FormBit(AttributeForm::Group);
constexpr unsigned InStyle = FormBit(AttributeForm::Style);

// Indexed by attribute number. An attribute that no row below names keeps the default: it belongs
// to columns and has no flag.
constexpr auto kTraits = [] {
    std::array<AttributeTraits, Count> traits{};
    for (AttributeTraits& each : traits)
        each.forms = InColumn;
    // Replaces the whole row, so a second define of the same attribute would lose what the first
    // one set.
    const auto define = [&](std::initializer_list<int> attributes, AttributeTraits row) {
        for (const int attribute : attributes)
            traits[attribute] = row;
    };
    // These attributes are written by WriteFlag alone. One whose write touches anything beyond its
    // own bits must use define without plainFlag, as Fixed, Locator and TransparentIcon do.
    const auto flag = [&](int attribute, unsigned forms, std::uint32_t bits, bool renumbers = false) {
        define({attribute}, {.forms = forms, .flag = bits, .plainFlag = true, .renumbers = renumbers});
    };
    flag(Underline, InColumn | InGroup | InStyle, FormatFlag::Underline);
    flag(Resizable, InColumn | InGroup, FormatFlag::Resizable);
    flag(RightBorder, InColumn | InGroup | InStyle, FormatFlag::RightBorder);
    define({Header, Width, ScrollWidth, Exists, Previous, Next, Group, Format}, {.forms = InColumn | InGroup});
    define({Picture}, {.forms = InColumn, .styleNumber = ListProp::StylePicture});
    define({Fixed}, {.forms = InColumn | InGroup, .flag = FormatFlag::Fixed});
    // Both bits are set and cleared together by a write.
    flag(NewLine, InColumn | InGroup, FormatFlag::NewLine | FormatFlag::LineEnd);
    define({Locator}, {.forms = InColumn | InGroup, .flag = FormatFlag::Locator});
    for (int attribute = Left; attribute < Left + 8; ++attribute)
        define({attribute}, {.forms = InColumn | InStyle});
    for (int attribute = HeaderLeft; attribute < HeaderLeft + 8; ++attribute)
        define({attribute}, {.forms = InColumn | InGroup});
    flag(Icon, InColumn, FormatFlag::Icon, true);
    flag(Colours, InColumn, FormatFlag::Colours, true);
    flag(Tree, InColumn, FormatFlag::Tree, true);
    flag(Style, InColumn, FormatFlag::Style, true);
    flag(TipField, InColumn, FormatFlag::TipField, true);
    flag(TreeOffset, InColumn, FormatFlag::TreeOffset);
    // The outline's options that an attribute names by what they remove.
    const auto removal = [&](int attribute, std::uint32_t bits) {
        define({attribute}, {.forms = InColumn, .flag = bits, .inverted = true, .plainFlag = true});
    };
    removal(TreeNoLines, FormatFlag::TreeNoLines);
    removal(TreeNoBoxes, FormatFlag::TreeNoBoxes);
    removal(TreeNoIndent, FormatFlag::TreeNoIndent);
    removal(TreeNoRootLines, FormatFlag::TreeNoRootLines);
    define({TransparentIcon}, {.forms = InColumn, .flag = FormatFlag::TransparentIcon, .renumbers = true});
    for (int index = 0; index < 4; ++index)
        define({TextColor + index}, {.forms = InColumn, .styleNumber = ListProp::StyleTextColor + index});
    define({BarColor}, {.forms = InColumn, .styleNumber = ListProp::StyleFrameColor});
    define({HeaderTextColor, HeaderBackColor}, {.forms = InColumn | InGroup});
    return traits;
}();

} // namespace

// The index is not checked, so the attribute must lie from 0 to below ColumnAttr::Count.
const AttributeTraits& TraitsOf(ColumnAttribute attribute)
{
    return kTraits[attribute];
}

// The field number is added only when the column has one of its own: number 5 ends the text with
// #5#. Numbers given by position are left out, so they do not become fixed when the text is
// applied again.
std::string ColumnFormatText(const ColumnFormat& column, const reportscreen* window)
{
    std::string text;
    column.Write(window, text, column.width);
    if (column.itemBits & ItemBit::ExplicitNumber)
        text += "#" + std::to_string(column.fieldNumber) + "#";
    return text;
}

// The order of the tests matters: WriteFlag and WriteColumnOnly return true once they have dealt
// with the attribute, and the switch sees only what both refused. The target's item must be a
// record that the column and group indexes really describe, since the helpers use either one.
AttributeChange AttributeEditor::Write(const AttributeTarget& target, ColumnAttribute attribute, AttributeValue value)
{
    FormatItem& item = target.item;
    auto* column = item.IsColumn() ? static_cast<ColumnFormat*>(&item) : nullptr;
    const int number = value.number;
    AttributeChange change;
    // One range covers the data and the header alignments, which relies on the header's eight
    // numbers following the data's.
    if (InRange(attribute, Left, HeaderLeft + 7)) {
        WriteAlignment(item, attribute, number);
        change.effect = AttributeEffect::Redraw;
    } else if (!WriteFlag(item, attribute, number, change) && !WriteColumnOnly(column, attribute, value, change)) {
        switch (static_cast<int>(attribute)) {
        case Header: {
            const bool had = item.header.operator bool();
            std::size_t at = 0;
            item.ParseHeader(window_, value.text, at);
            // A header that appears or goes away needs a rebuild; a change to one that stays needs
            // only a repaint.
            change.effect = had != item.header.operator bool() ? AttributeEffect::Rebuild : AttributeEffect::Redraw;
            break;
        }
        // An item that is not a column is cast to a group unchecked, so no other kind of item may
        // get here.
        case Width:
            if (column)
                column->SetWidth(FormatScaleX(window_, number));
            else
                static_cast<GroupFormat&>(item).SetWidth(FormatScaleX(window_, number));
            break;
        case Fixed:
            if (target.group >= 0)
                WriteFixed(target.group, number != 0);
            break;
        case ScrollWidth: WriteScrollWidth(target, number, change); break;
        case Locator: WriteLocator(item, number != 0); break;
        case Exists:
            WriteExists(target, number != 0);
            change.effect = AttributeEffect::RenumberRebuild;
            break;
        case Previous:
        case Next:
            // The records are left as they are; the list makes the move from the step. Writing
            // zero, or writing to an item with no column, asks for nothing.
            change.effect = number != 0 && target.column >= 0 ? AttributeEffect::MoveColumn : AttributeEffect::None;
            change.step = attribute == Previous ? -1 : 1;
            return change;
        case Format: WriteFormat(target, value.text, change); break;
        case HeaderTextColor:
        case HeaderBackColor: {
            int& colour = attribute == HeaderTextColor ? item.headerTextColour : item.headerBackColour;
            // Compared before the store, so that writing the same colour again causes no repaint.
            const bool changed = colour != number;
            colour = number;
            change.effect = changed ? AttributeEffect::Redraw : AttributeEffect::None;
            return change;
        }
        default: break;
        }
    }
    // A style is read as each cell is painted: nothing is built from it.
    const bool builds = change.effect == AttributeEffect::Rebuild || change.effect == AttributeEffect::RenumberRebuild;
    // Only the two rebuilding effects are lowered; None and Redraw pass through as they are.
    if (target.form == AttributeForm::Style && builds)
        change.effect = AttributeEffect::Redraw;
    return change;
}

// Four alignments, each followed by its offset. The offset sets its alignment; a zero turns the alignment off, to
// the left, only when it is the current one.
void AttributeEditor::WriteAlignment(FormatItem& item, ColumnAttribute attribute, int number) const
{
    const bool header = attribute >= HeaderLeft;
    const int base = header ? HeaderLeft : Left;
    // Numbers run in pairs, so halving the distance from the base gives the Alignment, whose
    // values must keep that order. Left + 3 gives 3 / 2 = 1, and being odd it is the offset of
    // alignment 1.
    const auto alignment = static_cast<Alignment>((attribute - base) / 2);
    int on = number;
    if ((attribute - base) & 1) {
        (header ? item.headerIndent : item.dataIndent) = FormatScaleX(window_, number);
        // An offset of zero still selects its alignment, so the number written must not decide it.
        on = 1;
    }
    const Alignment current = header ? item.HeaderAlignment() : item.DataAlignment();
    const Alignment wanted = on != 0 ? alignment : current == alignment ? Alignment::Left : current;
    if (header)
        item.SetHeaderAlignment(wanted);
    else
        item.SetDataAlignment(wanted);
}

// Leaves the effect at Rebuild unless the attribute renumbers the fields.
bool AttributeEditor::WriteFlag(FormatItem& item, ColumnAttribute attribute, int number, AttributeChange& change) const
{
    if (attribute == TransparentIcon) {
        item.Set(FormatFlag::TransparentIcon, number != 0);
        // A transparent icon is still an icon, so turning it on sets Icon too; turning it off
        // leaves Icon as it was.
        if (number != 0)
            item.flags |= FormatFlag::Icon;
        change.effect = AttributeEffect::RenumberRebuild;
        return true;
    }
    const AttributeTraits& traits = TraitsOf(attribute);
    if (!traits.plainFlag)
        return false;
    // For an inverted attribute a zero sets the flag: writing 0 to TreeNoLines sets the option,
    // and writing 1 clears it.
    item.Set(traits.flag, traits.inverted ? number == 0 : number != 0);
    if (traits.renumbers)
        change.effect = AttributeEffect::RenumberRebuild;
    return true;
}

// Fixing a group fixes every group before it; freeing one frees every group after it.
void AttributeEditor::WriteFixed(int group, bool on)
{
    auto& groups = records_.groups;
    for (int other = 0; other < static_cast<int>(groups.size()); ++other) {
        // With four groups, fixing group 1 reaches groups 0 and 1, and freeing group 1 reaches
        // groups 1, 2 and 3. This keeps the fixed groups in one run at the left.
        if (on ? other > group : other < group)
            continue;
        GroupFormat& fixed = *groups[other];
        fixed.Set(FormatFlag::Fixed, on);
        // The flag is kept in the group and in its columns alike; endColumn is one past the last.
        for (unsigned c = fixed.firstColumn; c < fixed.endColumn; ++c)
            records_.columns[c]->Set(FormatFlag::Fixed, on);
    }
    if (on)
        records_.fixedGroups = group + 1;
}

// The group's own bar goes with the old width; the rebuild makes a new one.
void AttributeEditor::WriteScrollWidth(const AttributeTarget& target, int number, AttributeChange& change)
{
    const int g = target.group;
    // A column alone in its group counts as the group here. A column among others leaves the
    // group's bar in place.
    if (g >= 0 && (target.form == AttributeForm::Group || records_.groups[g]->ColumnCount() == 1)) {
        GroupFormat& group = *records_.groups[g];
        // A shared bar is not this group's to give up, so it is not handed over for destruction;
        // the group just forgets it.
        if (group.scrollBar && !group.HasGroupFlag(GroupBit::SharedScrollBar))
            change.retiredScrollBar = group.scrollBar;
        group.scrollBar = nullptr;
    }
    target.item.Set(FormatFlag::Scroll, number != 0);
    target.item.scrollWidth = number != 0 ? FormatScaleX(window_, number) : 0;
}

// One column at most is the locator.
void AttributeEditor::WriteLocator(FormatItem& item, bool on)
{
    if (on) {
        for (const auto& other : records_.columns)
            other->flags &= ~FormatFlag::Locator;
    }
    // Comes after the loop, which may have cleared the flag of this very item.
    item.Set(FormatFlag::Locator, on);
}

// A column written false is left out of the next rebuild, and written true is written twice; a group written false
// loses its brackets.
void AttributeEditor::WriteExists(const AttributeTarget& target, bool on)
{
    // Columns are only marked here and stay in the records, so the indexes of the others hold
    // until the rebuild.
    if (target.form != AttributeForm::Group && target.item.IsColumn()) {
        target.item.Set(on ? FormatFlag::Duplicate : FormatFlag::Omitted, true);
    } else if (target.group >= 0) {
        GroupFormat& group = *records_.groups[target.group];
        // MovedColumnFormat reads SingleColumn as a group without brackets.
        if (on)
            group.groupFlags &= ~GroupBit::SingleColumn;
        else
            group.groupFlags |= GroupBit::SingleColumn;
    }
}

// A column takes exactly one valid column's text, keeping its place in its group; a group takes a valid FORMAT.
// A text that does not fit changes nothing, and the list is built again all the same.
void AttributeEditor::WriteFormat(const AttributeTarget& target, const char* text, AttributeChange& change) const
{
    if (target.form != AttributeForm::Group && target.item.IsColumn()) {
        // Returning here leaves the effect at Rebuild. The text must not be null, here or in the
        // group's branch, which reads its first character.
        if (!ColumnFormat::IsValidText(text))
            return;
        const auto& column = static_cast<const ColumnFormat&>(target.item);
        // Built apart from the record it replaces, because target.item still refers to the old
        // one; the list puts it in place.
        auto replacement = std::make_unique<ColumnFormat>();
        std::size_t at = 0;
        const std::string_view view = text;
        // Both parsers share the position, so the options are read from where the head ended.
        replacement->ParseHead(window_, view, at, 0, 0, 0, lineHeight_);
        replacement->ParseOptions(window_, view, at);
        // These bits tell where the column stands in its group, so they come from the old record.
        replacement->itemBits |= column.itemBits & (ItemBit::InGroup | ItemBit::LastLine);
        change.replacement = std::move(replacement);
        change.effect = AttributeEffect::ReplaceColumn;
    } else if (target.group >= 0 && *text && CheckListFormat(text).errorPosition == 0) {
        // The text is not kept in the change: the list must still have it when it carries this
        // out. An empty text never gets this far.
        change.effect = AttributeEffect::ReplaceGroup;
    }
}

// Returns true for its attributes even when column is null, as for a group: nothing is stored
// then, but the effect is still reported.
bool AttributeEditor::WriteColumnOnly(ColumnFormat* column, ColumnAttribute attribute, AttributeValue value,
                                      AttributeChange& change) const
{
    const int number = value.number;
    switch (static_cast<int>(attribute)) {
    case Picture:
        if (column) {
            const char* text = value.text;
            // A picture may be written without its leading sign: n10 becomes @n10. An empty text
            // goes through unchanged. The joined string lives only until SetPicture returns.
            column->SetPicture(*text == '@' || *text == '\0' ? text : ("@" + std::string{text}).c_str(), true);
        }
        return true;
    case FieldNumber:
        if (column) {
            column->fieldNumber = number != 0 ? number : 0;
            // The bit makes ColumnFormatText write the number out, so that it survives the FORMAT
            // being applied again. Writing 0 clears the bit.
            column->itemBits =
                number != 0 ? column->itemBits | ItemBit::ExplicitNumber : column->itemBits & ~ItemBit::ExplicitNumber;
        }
        change.effect = AttributeEffect::RenumberRebuild;
        return true;
    case TextColor:
    case TextColor + 1:
    case TextColor + 2:
    case TextColor + 3:
        if (column)
            column->SetColour(attribute - TextColor, number);
        change.effect = AttributeEffect::Redraw;
        return true;
    case DefaultStyle:
        if (column)
            column->defaultStyle = number;
        return true;
    case Tip:
        if (column) {
            column->tip = Clipped(value.text);
            // Tested after clipping, so a tip of blanks alone turns the option off.
            column->Set(FormatFlag::Tip, !column->tip.empty());
        }
        return true;
    case BarColor:
        if (column)
            column->selectionBorderColour = number;
        change.selectionFrameChanged = true;
        change.effect = AttributeEffect::Redraw;
        return true;
    default: return false;
    }
}

// Lists the groups as elements, moves the column among them and writes the text out again. With
// columns 0 and 1 in brackets and 2 single, moving 1 by +1 gives [0] 1 2, and moving 2 by -1 gives
// [0 1 2]. When it returns none, the records are unchanged.
std::optional<std::string> AttributeEditor::MovedColumnFormat(int index, int step)
{
    // The top-level elements in order: a bracketed group, or a single column.
    struct Element {
        int source; // the group whose trailer a bracketed element keeps, or -1
        bool bracketed;
        std::vector<int> columns;
    };
    std::vector<Element> elements;
    int at = -1;
    int position = -1;
    for (int g = 0; g < static_cast<int>(records_.groups.size()); ++g) {
        const GroupFormat& group = *records_.groups[g];
        Element element{g, !group.HasGroupFlag(GroupBit::SingleColumn), {}};
        for (unsigned c = group.firstColumn; c < group.endColumn; ++c) {
            if (static_cast<int>(c) == index) {
                // The element is pushed after this loop, so the present size is the index it will
                // have.
                at = static_cast<int>(elements.size());
                position = static_cast<int>(element.columns.size());
            }
            element.columns.push_back(static_cast<int>(c));
        }
        elements.push_back(std::move(element));
    }
    if (at < 0)
        return std::nullopt;
    Element& home = elements[at];
    if (home.bracketed) {
        // The place in the group that the column would take; outside the group's range it leaves
        // the brackets instead.
        const int beside = position + step;
        if (beside >= 0 && beside < static_cast<int>(home.columns.size())) {
            std::swap(home.columns[position], home.columns[beside]);
        } else {
            home.columns.erase(home.columns.begin() + position);
            const Element single{-1, false, {index}};
            // Read before the insert, which may move the elements and leave home dangling.
            const bool emptied = home.columns.empty();
            // Going left, the column takes the group's index and pushes the group to at + 1; going
            // right, it lands just after. An emptied group is removed from whichever index it then
            // has, so no empty brackets are written.
            const int place = step < 0 ? at : at + 1;
            elements.insert(elements.begin() + place, single);
            if (emptied)
                elements.erase(elements.begin() + (step < 0 ? at + 1 : at));
        }
    } else {
        // A single column at either end of the list has no neighbour to pass or join.
        const int other = at + step;
        if (other < 0 || other >= static_cast<int>(elements.size()))
            return std::nullopt;
        Element& neighbour = elements[other];
        if (!neighbour.bracketed) {
            std::swap(elements[at], elements[other]);
        } else {
            // It enters at the side it came from: last when moving left, first when moving right.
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
            // Not const, because a column outside brackets loses its NewLine flag in the record
            // itself before its text is written.
            ColumnFormat& column = *records_.columns[c];
            if (!element.bracketed)
                column.flags &= ~FormatFlag::NewLine;
            text += ColumnFormatText(column, window_);
        }
        if (element.bracketed) {
            text += ']';
            // The trailer follows the closing bracket and comes from the group the element was
            // made from, so a group that gained or lost a column keeps its own.
            records_.groups[element.source]->WriteTrailer(window_, text);
        }
    }
    return text;
}
