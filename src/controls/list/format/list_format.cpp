// The columns of a FORMAT as plain values, for the controls that show a single column of a list.
#include "controls/list/format/list_format.h"

#include "controls/list/format/format_check.h"
#include "controls/list/format/format_reading.h"
#include "controls/list/format/format_records.h"

namespace {

ListColumn PlainColumn(const ColumnFormat& record)
{
    ListColumn column;
    column.width = record.width;
    column.justification = static_cast<Justification>(record.DataAlignment());
    column.indent = record.dataIndent;
    column.hasCaption = record.header.operator bool();
    column.caption = std::string{record.header.View()};
    column.captionJustification = static_cast<Justification>(record.HeaderAlignment());
    column.captionIndent = record.headerIndent;
    if (record.picture)
        column.picture = std::string{record.picture.View().substr(1)};
    column.fieldNumber = record.fieldNumber;
    column.explicitField = (record.itemBits & ItemBit::ExplicitNumber) != 0;
    column.rightLine = record.Has(FormatFlag::RightBorder);
    column.resizable = record.Has(FormatFlag::Resizable);
    column.underline = record.Has(FormatFlag::Underline);
    column.locator = record.Has(FormatFlag::Locator);
    column.tree = record.Has(FormatFlag::Tree);
    column.treeOptions = record.flags & (FormatFlag::TreeOptions & ~FormatFlag::TreeOffset);
    column.treeOffset = record.Has(FormatFlag::TreeOffset) ? 1 : 0;
    return column;
}

} // namespace

ParsedFormat ParseListFormat(std::string_view text)
{
    ParsedFormat parsed;
    const FormatCheck check = CheckListFormat(text);
    parsed.errorPosition = check.errorPosition;
    if (check.errorPosition != 0)
        return parsed;
    int nextField = 1;
    for (const auto& [start, end] : check.columns) {
        const std::string_view piece = text.substr(start, end - start);
        ColumnFormat record;
        std::size_t at = 0;
        record.ParseHead(nullptr, piece, at, 0, 0, 0, 0);
        record.ParseOptions(nullptr, piece, at);
        nextField = record.NextFieldNumber(nextField);
        parsed.columns.push_back(PlainColumn(record));
        parsed.spans.emplace_back(start, end);
    }
    return parsed;
}
