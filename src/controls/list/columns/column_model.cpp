/*
 * Turns a FORMAT text into column and group records, and turns the records back into text.
 * ApplyFormat clears the model and lets a FormatReader take one group after another from the text,
 * with a GroupReading carrying the positions of the lines within the group. Captions can be placed
 * only when all groups are read, since they depend on the tallest header, and until then a group's
 * headerSpan holds its columns' caption lines. DefaultLayout fills the same records without a
 * text. Writing the text is not a pure read: it can renumber fields and drop the duplicate mark.
 */
#include "controls/list/columns/column_model.h"

#include "controls/list/format/format_reading.h"
#include "controls/list/sources/tree_rows.h"

#include <algorithm>

namespace {

// The edge flags that a line's last column passes up to its group, because the edge there is the
// group's own.
constexpr std::uint32_t EdgeBits = FormatFlag::Resizable | FormatFlag::RightBorder;

// The running values of one group while its columns are read.
struct GroupReading {
    int lineTop = 0;
    int lineX = 0;
    int natural = 0;
    int bottom = 0;
    std::uint32_t borderBits = 0;
    // Index of the first column on the line being read. The caption counts around it are in text
    // lines, while lineTop, lineX, natural and bottom are pixels.
    unsigned lineFirst = 0;
    int lineCaptionLines = 0;
    int captionLinesAbove = 0;
};

// The group's natural width reaches the furthest line end, and its rows the lowest line.
void WidenRange(GroupReading& reading, int lineHeight)
{
    reading.natural = std::max(reading.natural, reading.lineX);
    reading.bottom = std::max(reading.bottom, reading.lineTop + lineHeight);
}

} // namespace

// Leaves rowHeight and defaultLayout as they were; ApplyFormat and DefaultLayout set both
// themselves. A locatorColumn of 0 is also a valid column, so hasLocator tells whether there is
// one.
void ColumnModel::Clear()
{
    groups.clear();
    columns.clear();
    headerLines = headerHeight = fixedGroups = totalWidth = 0;
    treeColumn = -1;
    locatorColumn = 0;
    groupsScroll = showsTips = hasLocator = false;
}

namespace {

// Reads the columns of a FORMAT text into a model, one top-level element at a time.
class FormatReader {
public:
    FormatReader(ColumnModel& model, std::string_view text, const ColumnMetrics& metrics)
        : model_(model), text_(text), metrics_(metrics)
    {
    }

    bool AtEnd() const { return at_ >= text_.size(); }
    // A bracketed group, or a single column in a group of its own.
    std::unique_ptr<GroupFormat> ReadGroup();
    // One more than the highest field that a column reads.
    int HighestField() const { return highestField_; }
    // The lowest line of any group's rows, and the groups' widths together.
    int RowsBottom() const { return greatestBottom_; }
    int Width() const { return groupX_; }

private:
    ColumnFormat& ReadColumn(GroupReading& reading, bool bracketed);
    // Every column of a finished line takes the line's caption height; the next line's captions stand below.
    void FinishLine(GroupReading& reading);
    // The group's width, edges and flags once its columns are read; groups stand side by side.
    void SettleGroup(GroupFormat& group, const GroupReading& reading);

    ColumnModel& model_;
    std::string_view text_;
    const ColumnMetrics& metrics_;
    std::size_t at_ = 0;
    // Field numbers start at 1, and this carries on from group to group, so columns are numbered
    // through the whole text.
    int nextField_ = 1;
    int highestField_ = 0;
    int groupX_ = 0;
    int greatestBottom_ = 0;
    bool previousResizable_ = false;
};

// Runs once per line, when its tallest caption is known. With captions of 1 and then 2 lines, the
// first line's columns get headerLine 0 and span 1, the second's get headerLine 1 and span 2, and
// captionLinesAbove ends at 3.
void FormatReader::FinishLine(GroupReading& reading)
{
    auto& columns = model_.columns;
    for (unsigned c = reading.lineFirst; c < columns.size(); ++c) {
        columns[c]->headerLine = reading.captionLinesAbove;
        columns[c]->headerSpan = reading.lineCaptionLines;
    }
    reading.captionLinesAbove += reading.lineCaptionLines;
    reading.lineCaptionLines = 0;
    reading.lineFirst = static_cast<unsigned>(columns.size());
}

ColumnFormat& FormatReader::ReadColumn(GroupReading& reading, bool bracketed)
{
    const int lineHeight = metrics_.lineHeight;
    const int border = FormatBorder();
    auto column = std::make_unique<ColumnFormat>();
    const int headerY = reading.captionLinesAbove * lineHeight;
    reading.lineX = column->ParseHead(metrics_.window, text_, at_, reading.lineX, reading.lineTop, headerY, lineHeight);
    column->ParseOptions(metrics_.window, text_, at_);
    // Depends on ParseHead and ParseOptions having moved at_ past the column, so that the next
    // character shows whether the group closes here.
    const bool last = !bracketed || CharAt(text_, at_) == ']';
    if (last) {
        column->flags |= FormatFlag::LineEnd;
        // A break after the last column would make ReadGroup finish the line at once, and its
        // search for the last line's columns would then find none to mark.
        if (bracketed)
            column->flags &= ~FormatFlag::NewLine;
    }
    if (bracketed)
        column->itemBits |= ItemBit::InGroup;
    // A line-ending column leaves its border to the group, which adds it in SettleGroup. The
    // others carry their own: with a border of 1, a width of 40 becomes 41 and the next column
    // starts one pixel later. A column of width 0 stays at 0.
    if (column->Has(FormatFlag::LineEnd)) {
        reading.borderBits |= column->flags & EdgeBits;
    } else {
        column->itemBits |= ItemBit::BorderAdded;
        if (column->width != 0) {
            column->width += border;
            column->right += border;
            reading.lineX += border;
        }
    }
    // Must follow the border step, which may still have moved lineX.
    WidenRange(reading, lineHeight);
    nextField_ = column->NextFieldNumber(nextField_);
    highestField_ = std::max(highestField_, nextField_);
    if (column->Has(FormatFlag::Locator)) {
        model_.hasLocator = true;
        // The column is not in the vector yet, so the count equals the index it is about to get.
        // With several locators the last one read wins.
        model_.locatorColumn = model_.ColumnCount();
    }
    if (column->HasTip())
        model_.showsTips = true;
    reading.lineCaptionLines = std::max(reading.lineCaptionLines, column->headerLines);
    model_.columns.push_back(std::move(column));
    // The reference outlasts later additions, since the vector moves only the pointers and not the
    // records.
    return *model_.columns.back();
}

std::unique_ptr<GroupFormat> FormatReader::ReadGroup()
{
    auto& columns = model_.columns;
    auto group = std::make_unique<GroupFormat>();
    group->firstColumn = static_cast<unsigned>(columns.size());
    GroupReading reading;
    reading.lineFirst = group->firstColumn;
    if (CharAt(text_, at_) == '[') {
        ++at_;
        // The end of the text closes a group as well, which is why the bracket is skipped below
        // only if there is one.
        while (at_ < text_.size() && text_[at_] != ']') {
            ColumnFormat& column = ReadColumn(reading, true);
            if (column.Has(FormatFlag::NewLine)) {
                FinishLine(reading);
                reading.lineX = 0;
                reading.lineTop += metrics_.lineHeight;
            }
        }
        // Kept before FinishLine moves lineFirst past the last column; the loop below needs the
        // old value.
        const unsigned lastLine = reading.lineFirst;
        FinishLine(reading);
        for (unsigned c = lastLine; c < columns.size(); ++c)
            columns[c]->itemBits |= ItemBit::LastLine;
        if (at_ < text_.size())
            ++at_;
        // The natural width goes in before the trailer is read, so it stands unless ParseTrailer
        // changes it.
        group->width = reading.natural;
        group->ParseTrailer(metrics_.window, text_, at_);
    } else {
        ColumnFormat& column = ReadColumn(reading, false);
        column.itemBits |= ItemBit::LastLine;
        FinishLine(reading);
        group->AdoptColumn(column);
        group->width = reading.natural;
    }
    SettleGroup(*group, reading);
    return group;
}

void FormatReader::SettleGroup(GroupFormat& group, const GroupReading& reading)
{
    group.endColumn = static_cast<unsigned>(model_.columns.size());
    group.headerSpan = reading.captionLinesAbove; // the columns' caption lines, for PlaceCaptions
    model_.headerLines = std::max(model_.headerLines, group.headerLines + reading.captionLinesAbove);
    group.x = groupX_;
    if (group.width != 0) {
        // The group's own edges are noted in groupFlags before the last columns' edges are merged
        // into its flags. The other way round, nobody could tell afterwards which of them the
        // group itself had asked for.
        group.groupFlags |= group.flags & EdgeBits;
        group.flags |= reading.borderBits;
        group.itemBits |= ItemBit::BorderAdded;
        group.width += FormatBorder();
        if (group.Has(FormatFlag::Fixed))
            ++model_.fixedGroups;
    } else {
        // A group without width gets no border, so it takes no room beside its neighbours, and it
        // counts as fixed.
        group.groupFlags |= GroupBit::NoWidth;
        ++model_.fixedGroups;
    }
    if (previousResizable_)
        group.groupFlags |= GroupBit::AfterResizable;
    // Read after the merge above, so a group also counts as resizable when one of its line-ending
    // columns is.
    previousResizable_ = group.Has(FormatFlag::Resizable);
    if (group.Has(FormatFlag::Scroll))
        model_.groupsScroll = true;
    // Needs the final width, border included, and so stands after the width step.
    group.StretchLineEnds(model_.columns);
    groupX_ += group.width;
    greatestBottom_ = std::max(greatestBottom_, reading.bottom);
}

} // namespace

int ColumnModel::ApplyFormat(std::string_view text, const ColumnMetrics& metrics)
{
    Clear();
    defaultLayout = false;
    const int lineHeight = metrics.lineHeight;
    FormatReader reader{*this, text, metrics};
    while (!reader.AtEnd())
        groups.push_back(reader.ReadGroup());
    // Without caption lines there is no header at all, not even its border. Two lines of 16 and a
    // border of 1 give 33.
    headerHeight = headerLines != 0 ? headerLines * lineHeight + metrics.headerBorder : 0;
    // Needs the headerLines of all groups and must run just once per reading, because it
    // overwrites headerSpan and adds to headerLine.
    PlaceCaptions(lineHeight);
    rowHeight = std::max(reader.RowsBottom(), lineHeight);
    totalWidth = reader.Width();
    GroupFormat::MarkLast(groups);
    for (int c = 0; c < ColumnCount(); ++c) {
        // The first column with an outline wins, unlike the locator, where the last does.
        if (treeColumn < 0 && columns[c]->Has(FormatFlag::Tree))
            treeColumn = c;
    }
    // The reader keeps the next free number, so columns that read fields 1 to 3 leave 4, and the
    // answer is 3.
    return reader.HighestField() - 1;
}

// An implicit group's caption fills the header's height; a bracketed group's caption takes the lines above its
// columns' captions, and its last line of captions reaches down to the header's bottom.
void ColumnModel::PlaceCaptions(int lineHeight)
{
    for (const auto& group : groups) {
        const int columnLines = group->headerSpan;
        const bool single = group->HasGroupFlag(GroupBit::SingleColumn);
        const int groupSpan = single || !group->header ? 0 : headerLines - columnLines;
        group->headerSpan = groupSpan;
        for (unsigned c = group->firstColumn; c < group->endColumn; ++c) {
            ColumnFormat& column = *columns[c];
            if (single) {
                column.headerLine = 0;
                column.headerSpan = headerLines;
            } else {
                column.headerLine += groupSpan;
                if (column.itemBits & ItemBit::LastLine)
                    column.headerSpan = headerLines - column.headerLine;
            }
            column.headerTop = column.headerLine * lineHeight;
            column.headerBottom = column.headerTop + column.headerSpan * lineHeight;
        }
    }
}

void ColumnModel::DefaultLayout(int fields, const ColumnMetrics& metrics, int areaWidth)
{
    Clear();
    defaultLayout = true;
    int x = 0;
    for (int i = 0; i < fields; ++i) {
        auto group = std::make_unique<GroupFormat>();
        auto column = std::make_unique<ColumnFormat>();
        group->firstColumn = static_cast<unsigned>(i);
        group->endColumn = static_cast<unsigned>(i + 1);
        // The column gets its left edge and the number of columns still to place, itself included.
        // No header is set up, so headerHeight stays 0 from Clear.
        column->InitDefault(metrics.window, x, 0x04, areaWidth, fields - i, metrics.lineHeight);
        column->fieldNumber = i + 1;
        column->flags |= FormatFlag::LineEnd;
        column->itemBits |= ItemBit::LastLine;
        group->AdoptColumn(*column);
        group->width = column->width;
        group->x = x;
        x += column->width;
        columns.push_back(std::move(column));
        groups.push_back(std::move(group));
    }
    rowHeight = metrics.lineHeight;
    totalWidth = x;
    GroupFormat::MarkLast(groups);
}

int ColumnModel::FieldsShown() const
{
    int highest = 0;
    for (const auto& column : columns)
        highest = std::max(highest, column->FieldIndex(ColumnFormat::Field::After));
    return highest;
}

void ColumnModel::AppendGroupFormat(const reportscreen* window, GroupFormat& group, std::string& out, int* runningField)
{
    const bool single = group.HasGroupFlag(GroupBit::SingleColumn);
    std::string body;
    for (unsigned c = group.firstColumn; c < group.endColumn && c < columns.size(); ++c) {
        ColumnFormat& column = *columns[c];
        if (column.Has(FormatFlag::Omitted))
            continue;
        // A duplicated column is written twice. The mark goes before the first Write, so both
        // copies come out as plain columns and the next call writes one.
        for (int copy = column.Has(FormatFlag::Duplicate) ? 2 : 1; copy > 0; --copy) {
            column.flags &= ~FormatFlag::Duplicate;
            int width = column.width;
            // An explicit group width replaces the single column's own, less the border added on
            // reading: 81 with a border of 1 is written as 80, and reading it back adds the border
            // again.
            if (single && group.HasGroupFlag(GroupBit::ExplicitWidth)) {
                width = group.width;
                if (width > 0 && (group.itemBits & ItemBit::BorderAdded))
                    width -= FormatBorder();
            }
            column.Write(window, body, width);
            const bool explicitNumber = (column.itemBits & ItemBit::ExplicitNumber) != 0;
            if (explicitNumber)
                body += "#" + std::to_string(column.fieldNumber) + "#";
            if (runningField && *runningField > 0) {
                // Zero drops the old number, so that NextFieldNumber counts from the running one.
                // For a duplicate this happens once per copy, which moves the following columns'
                // fields along.
                if (!explicitNumber)
                    column.fieldNumber = 0;
                *runningField = column.NextFieldNumber(*runningField);
            }
        }
    }
    // A group whose every column was left out leaves nothing, not an empty pair of brackets.
    if (body.empty())
        return;
    if (!single)
        out += '[';
    out += body;
    if (!single) {
        out += ']';
        group.WriteTrailer(window, out);
    }
}

std::string ColumnModel::BuildFormat(const reportscreen* window)
{
    std::string out;
    if (defaultLayout)
        return out;
    // One counter runs through all groups in order, as in reading, so the records end up with
    // numbers that match the text.
    int running = 1;
    for (const auto& group : groups)
        AppendGroupFormat(window, *group, out, &running);
    return out;
}

std::string ColumnModel::ReplaceGroupFormat(const reportscreen* window, int group, std::string_view text)
{
    if (defaultLayout)
        return std::string{text};
    std::string out;
    for (int g = 0; g < GroupCount(); ++g) {
        if (g == group)
            out += text;
        else
            AppendGroupFormat(window, *groups[g], out, nullptr);
    }
    return out;
}

void ColumnModel::RenumberFields()
{
    int running = 1;
    for (const auto& column : columns) {
        // An omitted column takes no field, just as AppendGroupFormat leaves it out of the text.
        if (column->Has(FormatFlag::Omitted))
            continue;
        if (!(column->itemBits & ItemBit::ExplicitNumber))
            column->fieldNumber = 0;
        running = column->NextFieldNumber(running);
    }
}

int ColumnModel::GroupOfColumn(int column) const
{
    for (int g = 0; g < GroupCount(); ++g) {
        // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
        if (column >= 0 && groups[g]->Holds(static_cast<unsigned>(column)))
            return g;
    }
    return -1;
}

int ColumnModel::NeighbourNumber(int column, int step) const
{
    // The column must belong to a group, as the index is used directly. In a bracketed group
    // holding indices 2 to 4, stepping 1 from index 3 answers 5, and from index 4 also 5, the
    // column itself.
    const int g = GroupOfColumn(column);
    const GroupFormat& group = *groups[g];
    if (!group.HasGroupFlag(GroupBit::SingleColumn)) {
        const int beside = column + step;
        return group.Holds(static_cast<unsigned>(beside)) ? beside + 1 : column + 1;
    }
    const int other = g + step;
    if (other < 0 || other >= GroupCount())
        return -1;
    const GroupFormat& neighbour = *groups[other];
    if (!neighbour.HasGroupFlag(GroupBit::SingleColumn))
        return column + 1;
    return static_cast<int>(neighbour.firstColumn) + 1;
}

void ColumnModel::SetLineHeight(int newHeight, int oldHeight, int headerBorder)
{
    if (oldHeight <= 0 || newHeight <= 0)
        return;
    for (const auto& column : columns)
        column->SetLineHeight(newHeight, oldHeight);
    rowHeight = MulDiv(rowHeight, newHeight, oldHeight);
    // The border is taken off before scaling and put back after. Going from 16 to 20 with a header
    // of 33 and a border of 1 gives 32 * 20 / 16 + 1 = 41.
    if (headerHeight != 0)
        headerHeight = MulDiv(headerHeight - headerBorder, newHeight, oldHeight) + headerBorder;
}
