// Writing one attribute of a column, group or style into the FORMAT records, without a window: the FORMAT that the
// records then write back, and what the list is told to do. Without a window the units are pixels.
#include "controls/list/format/attribute_editing.h"
#include "controls/list/parsed_format.h"

#include <gtest/gtest.h>

namespace {

using namespace ColumnAttr;
using Effect = AttributeEffect;

// Checks how writing one attribute changes the FORMAT records of a list and what the list is then
// asked to do. Parse turns a FORMAT text into a ColumnModel, TargetOf picks a column or group in
// it, and EditorOf makes an editor that works on that same model. Write changes the records and
// returns an AttributeChange with the effect, and the model then builds its text again for
// comparison. Where the effect asks for renumbering, that has to happen before the text is built.
constexpr int Line = 16;

ColumnModel Parse(std::string_view text)
{
    return ParsedFormat(text, Line);
}

// The editor works on the model's own columns, groups and count of fixed groups, not on copies.
// The model must therefore outlive it, and a change shows in the model as soon as Write returns.
AttributeEditor EditorOf(ColumnModel& model)
{
    return AttributeEditor{{model.columns, model.groups, model.fixedGroups}, nullptr, Line};
}

// The column number serves both forms: for a group it names a column inside it, so column 0 of
// [10L20L]30L leads to the first group.
AttributeTarget TargetOf(ColumnModel& model, AttributeForm form, int column)
{
    const int group = model.GroupOfColumn(column);
    // The casts give both branches one type, so the reference binds to the record in the model
    // itself. Columns and groups are different types and could not meet in one conditional without
    // them.
    FormatItem& item = form == AttributeForm::Group ? static_cast<FormatItem&>(*model.groups[group])
                                                    : static_cast<FormatItem&>(*model.columns[column]);
    return {item, form, column, group};
}

struct Row {
    const char* format;
    AttributeForm form;
    int column;
    // A plain int, because the table writes sums such as Left + 2; it is cast back to the
    // attribute type for the call.
    int attribute;
    const char* value;
    Effect effect;
    const char* written; // the FORMAT after a rebuild, or after the effect alone when it builds nothing
};

TEST(AttributeEditing, ChangesTheRecordsAndSaysWhatTheListMustDo)
{
    constexpr auto InColumn = AttributeForm::Column;
    constexpr auto InGroup = AttributeForm::Group;
    // The alignment numbers come in pairs, the alignment and then its offset: Left + 2 is right,
    // and Left + 3 with the value 2 gives R(2). TreeNoLines runs the other way round from the
    // text: 0 writes the (L) and 1 removes it. A first header needs a rebuild, but changing one
    // header text into another only a redraw. For moves and replacements the expected text is the
    // old one, since Write only asks for them and leaves the records alone.
    const Row rows[] = {
        {"10L20L", InColumn, 0, Underline, "1", Effect::Rebuild, "10L_20L"},
        {"10L_20L", InColumn, 0, Underline, "0", Effect::Rebuild, "10L20L"},
        {"10L20L", InColumn, 1, RightBorder, "1", Effect::Rebuild, "10L20L|"},
        {"10L20L", InColumn, 0, Resizable, "1", Effect::Rebuild, "10LM20L"},
        {"10L20L", InColumn, 1, Left + 2, "1", Effect::Redraw, "10L20R"},
        {"10R20L", InColumn, 0, Left + 2, "0", Effect::Redraw, "10L20L"},    // the current one, off: to the left
        {"10R20L", InColumn, 0, Left + 4, "0", Effect::Redraw, "10R20L"},    // another one, off: no change
        {"10L20L", InColumn, 0, Left + 3, "2", Effect::Redraw, "10R(2)20L"}, // an offset sets its alignment
        {"10L~a~20L", InColumn, 0, HeaderLeft + 4, "1", Effect::Redraw, "10L~a~C20L"},
        {"10L20L", InColumn, 0, Icon, "1", Effect::RenumberRebuild, "10LI20L"},
        {"10L20L", InColumn, 0, TransparentIcon, "1", Effect::RenumberRebuild, "10LJ20L"},
        {"10LJ20L", InColumn, 0, TransparentIcon, "0", Effect::RenumberRebuild, "10LI20L"}, // the icon stays
        {"10L20L", InColumn, 0, Colours, "1", Effect::RenumberRebuild, "10L*20L"},
        {"10LT20L", InColumn, 0, TreeNoLines, "0", Effect::Rebuild, "10LT(L)20L"},
        {"10LT(L)20L", InColumn, 0, TreeNoLines, "1", Effect::Rebuild, "10LT20L"},
        {"10L?20L", InColumn, 1, Locator, "1", Effect::Rebuild, "10L20L?"}, // one locator at most
        {"10L20L", InColumn, 0, Header, "Name", Effect::Rebuild, "10L~Name~20L"},
        {"10L~a~20L", InColumn, 0, Header, "b", Effect::Redraw, "10L~b~20L"},
        {"10L20L", InColumn, 1, Width, "35", Effect::Rebuild, "10L35L"},
        {"10L20L", InColumn, 0, Picture, "s5", Effect::Rebuild, "10L@s5@20L"},
        {"10L20L", InColumn, 0, FieldNumber, "3", Effect::RenumberRebuild, "10L#3#20L"},
        {"10L20L", InColumn, 0, DefaultStyle, "4", Effect::Rebuild, "10LZ(4)20L"},
        {"10L20L", InColumn, 0, Tip, "say  ", Effect::Rebuild, "10LQ'say'20L"},
        {"10L20L", InColumn, 0, TextColor + 1, "255", Effect::Redraw, "10LE(,0FFH,,)20L"},
        {"10L20L", InColumn, 0, BarColor, "255", Effect::Redraw, "10LB(0FFH)20L"},
        {"10L20L", InColumn, 0, HeaderTextColor, "255", Effect::Redraw, "10LHT(0FFH)20L"},
        {"10LHT(0FFH)20L", InColumn, 0, HeaderTextColor, "255", Effect::None, "10LHT(0FFH)20L"},
        {"10L20L30L", InColumn, 1, Exists, "0", Effect::RenumberRebuild, "10L30L"},
        {"10L20L", InColumn, 0, Exists, "1", Effect::RenumberRebuild, "10L10L20L"},
        {"[10L20L]30L", InGroup, 0, Exists, "0", Effect::RenumberRebuild, "10L20L30L"},
        {"10L20L", InColumn, 0, ScrollWidth, "5", Effect::Rebuild, "10LS(5)20L"},
        {"10L20L", InColumn, 0, Previous, "1", Effect::MoveColumn, "10L20L"},
        {"10L20L", InColumn, 0, Next, "0", Effect::None, "10L20L"},
        {"10L20L", InColumn, 0, Format, "15C", Effect::ReplaceColumn, "10L20L"},
        {"10L20L", InColumn, 0, Format, "15C20L", Effect::Rebuild, "10L20L"}, // not one column: nothing changes
        {"[10L20L]30L", InGroup, 0, Format, "[5R]", Effect::ReplaceGroup, "[10L20L]30L"},
        {"[10L20L]30L", InGroup, 0, Format, "[5R", Effect::Rebuild, "[10L20L]30L"},
        {"10L20L", InColumn, 0, Group, "1", Effect::Rebuild, "10L20L"}, // read only
    };
    for (const Row& row : rows) {
        // A fresh model for each row, so that no row depends on what an earlier one wrote.
        ColumnModel model = Parse(row.format);
        AttributeEditor editor = EditorOf(model);
        // The value goes in as text and as a number. For Name the number is 0 and for 15C it is
        // 15, so an attribute that takes text has to use the first.
        const AttributeChange change =
            editor.Write(TargetOf(model, row.form, row.column), static_cast<ColumnAttribute>(row.attribute),
                         {row.value, std::atoi(row.value)});
        const std::string context = std::string{row.format} + " attribute " + std::to_string(row.attribute);
        EXPECT_EQ(change.effect, row.effect) << context;
        // An icon reads a field of its own, so adding one moves the fields of the columns behind
        // it. The test does the list's part here and renumbers when it is told to, before the text
        // is built.
        if (change.effect == Effect::RenumberRebuild)
            model.RenumberFields();
        EXPECT_EQ(model.BuildFormat(nullptr), row.written) << context;
        // The step depends on the attribute alone: Next written with 0 still gives 1 while the
        // effect is None. A caller has to look at the effect before it uses the step.
        EXPECT_EQ(change.step, row.attribute == Previous ? -1 : row.attribute == Next ? 1 : 0) << context;
        EXPECT_EQ(change.selectionFrameChanged, row.attribute == BarColor) << context;
        // Only a replaced column brings its new record along. For ReplaceGroup the pointer is
        // null, so it must not be read there.
        EXPECT_EQ(change.replacement != nullptr, row.effect == Effect::ReplaceColumn) << context;
    }
}

TEST(AttributeEditing, ReplacesAColumnInItsPlace)
{
    // The slash parts the group into two lines, which gives the second column both a place in a
    // group and a place on the last line to keep.
    ColumnModel model = Parse("[10L/20L]");
    const AttributeChange change =
        EditorOf(model).Write(TargetOf(model, AttributeForm::Column, 1), Format, {"15C(3)~X~", 0});
    // Must hold before the lines below follow the pointer, which is null for other effects.
    ASSERT_EQ(change.effect, Effect::ReplaceColumn);
    EXPECT_EQ(change.replacement->width, 15);
    EXPECT_EQ(change.replacement->DataAlignment(), Alignment::Centre);
    EXPECT_EQ(change.replacement->dataIndent, 3);
    EXPECT_STREQ(change.replacement->HeaderText(), "X");
    // The new text 15C(3)~X~ has no brackets and says nothing of a group, so these two bits can
    // only come from the column being replaced. That one is still in the model, as Write has not
    // swapped them.
    EXPECT_EQ(change.replacement->itemBits & (ItemBit::InGroup | ItemBit::LastLine),
              model.columns[1]->itemBits & (ItemBit::InGroup | ItemBit::LastLine))
        << "it keeps its place in the group";
}

TEST(AttributeEditing, FixingAGroupFixesTheGroupsBeforeIt)
{
    // Columns without brackets count as groups of their own, so there are three groups here.
    ColumnModel model = Parse("10L20L30L");
    AttributeEditor editor = EditorOf(model);
    editor.Write(TargetOf(model, AttributeForm::Column, 1), Fixed, {"1", 1});
    // The fixed groups are held as a count from the left, so fixing the second one makes it 2 and
    // takes the first along. Freeing the second later brings the count back to 1, and a gap
    // between fixed groups cannot be expressed.
    EXPECT_EQ(model.fixedGroups, 2);
    EXPECT_EQ(model.BuildFormat(nullptr), "10LF20LF30L");
    editor.Write(TargetOf(model, AttributeForm::Column, 1), Fixed, {"0", 0});
    EXPECT_EQ(model.BuildFormat(nullptr), "10LF20L30L") << "freeing a group frees those after it";
}

TEST(AttributeEditing, HandsTheGroupsOwnScrollBarBackButNeverASharedOne)
{
    // A made-up handle is enough, as the test only compares it and has no window behind it.
    const HWND bar = reinterpret_cast<HWND>(0x1234);
    for (const bool shared : {false, true}) {
        ColumnModel model = Parse("[10L20L]S(30)");
        GroupFormat& group = *model.groups[0];
        group.scrollBar = bar;
        if (shared)
            group.groupFlags |= GroupBit::SharedScrollBar;
        const AttributeChange change =
            EditorOf(model).Write(TargetOf(model, AttributeForm::Group, 0), ScrollWidth, {"0", 0});
        // A group's own bar comes back to the caller, who has to deal with the window. A shared
        // one gives null, because it does not belong to this group alone. Either way the group
        // itself forgets the handle.
        EXPECT_EQ(change.retiredScrollBar, shared ? nullptr : bar);
        EXPECT_EQ(group.scrollBar, nullptr);
        EXPECT_EQ(model.BuildFormat(nullptr), "[10L20L]");
    }
}

TEST(AttributeEditing, AStyleIsOnlyPaintedAgain)
{
    ColumnModel model = Parse("10L");
    ListStyleEntry style;
    AttributeEditor editor = EditorOf(model);
    // The braces turn the named attributes into int, since the elements of the list must have one
    // type and Left + 2 is already an int.
    for (const int attribute : {int{Underline}, int{RightBorder}, Left + 2}) {
        const AttributeChange change =
            editor.Write({style, AttributeForm::Style}, static_cast<ColumnAttribute>(attribute), {"1", 1});
        // On a column, underline and right border ask for a rebuild; on a style the same
        // attributes only ask for a redraw.
        EXPECT_EQ(change.effect, Effect::Redraw) << attribute;
    }
    EXPECT_TRUE(style.Has(FormatFlag::Underline | FormatFlag::RightBorder));
    EXPECT_EQ(style.DataAlignment(), Alignment::Right);
}

TEST(AttributeEditing, MovesAColumnOnePlace)
{
    const struct {
        const char* format;
        int column;
        int step;
        // Empty when there is nowhere to go: the first column backwards or the last one forwards,
        // outside of a group.
        std::optional<std::string> moved;
    } rows[] = {
        {"10L20L30L", 0, 1, "20L10L30L"},
        {"10L20L30L", 0, -1, std::nullopt},
        {"10L20L30L", 2, 1, std::nullopt},
        {"[10L20L]30L", 0, 1, "[20L10L]30L"},
        {"[10L20L]30L", 1, 1, "[10L]20L30L"},
        {"[10L20L]30L", 0, -1, "10L[20L]30L"},
        {"[10L20L]30L", 2, -1, "[10L20L30L]"},
        {"10L[20L30L]", 0, 1, "[10L20L30L]"},
        {"[10L]20L", 0, 1, "10L20L"}, // the last column leaves its brackets behind
        {"[10L/20L](40)30L", 1, -1, "[20L10L/](40)30L"},
    };
    // Crossing a bracket is a step of its own. Moving 20L forwards out of [10L20L]30L gives
    // [10L]20L30L, where the order is the same and only the group has changed. In the last row the
    // slash goes with 10L, so it ends up at the end of the group.
    for (const auto& row : rows) {
        ColumnModel model = Parse(row.format);
        EXPECT_EQ(EditorOf(model).MovedColumnFormat(row.column, row.step), row.moved)
            << row.format << " column " << row.column << " step " << row.step;
    }
}

} // namespace

namespace {

// The traits hold the forms as a set of bits, so one attribute can be listed in several.
bool Listed(int attribute, AttributeForm form)
{
    return (TraitsOf(static_cast<ColumnAttribute>(attribute)).forms & FormBit(form)) != 0;
}

// A column has every attribute. A group has those of the first sixteen that are not the column's own text (its picture
// and field number), and the header's alignments and colours; a style only underline, right border and alignment.
TEST(AttributeEditing, ListsEachAttributeInTheFormsWhereItMeansSomething)
{
    for (int attribute = 0; attribute < Count; ++attribute) {
        // Relies on the order of the attribute numbers, with Format as the last of the first
        // sixteen. The eight numbers from HeaderLeft are the alignments and their offsets. An
        // attribute put in between them would change what this condition covers.
        const bool inGroup = (attribute <= Format && attribute != Picture && attribute != FieldNumber) ||
                             (attribute >= HeaderLeft && attribute < HeaderLeft + 8) || attribute == HeaderTextColor ||
                             attribute == HeaderBackColor;
        const bool inStyle =
            attribute == Underline || attribute == RightBorder || (attribute >= Left && attribute < Left + 8);
        EXPECT_TRUE(Listed(attribute, AttributeForm::Column)) << attribute;
        EXPECT_EQ(Listed(attribute, AttributeForm::Group), inGroup) << attribute;
        EXPECT_EQ(Listed(attribute, AttributeForm::Style), inStyle) << attribute;
    }
    // The style form hands these to the style table.
    EXPECT_EQ(TraitsOf(Picture).styleNumber, ListProp::StylePicture);
    EXPECT_EQ(TraitsOf(BarColor).styleNumber, ListProp::StyleFrameColor);
    // The four text colours follow one another in the same order in both numberings, so one offset
    // serves for both.
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(TraitsOf(static_cast<ColumnAttribute>(TextColor + index)).styleNumber,
                  ListProp::StyleTextColor + index);
    // 0 means that the style table has no number for it, although a style does take the underline.
    EXPECT_EQ(TraitsOf(Underline).styleNumber, 0);
}

} // namespace
