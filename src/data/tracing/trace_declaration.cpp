// A FILE written back in the language's own syntax.
#include "data/tracing/trace_details.h"
#include "foundation/sync/locked.h"

#include <morvane/file_driver.h>

#include <cstdlib>
#include <unordered_set>

namespace {

constexpr unsigned kIndent = 2;
constexpr unsigned kFileColumn = 36;
constexpr unsigned kMemberColumn = kFileColumn + kIndent;

struct AttributeName {
    unsigned bit;
    const char* text;
};

constexpr AttributeName kFileAttributes[] = {
    {DriverFileFlag::Create, ",CREATE"},
    {DriverFileFlag::Encrypt, ",ENCRYPT"},
    {DriverFileFlag::Reclaim, ",RECLAIM"},
    {DriverFileFlag::Thread, ",THREAD"},
};
constexpr AttributeName kKeyAttributes[] = {
    {KeyFlag::Dup, ",DUP"}, {KeyFlag::Opt, ",OPT"}, {KeyFlag::NoCase, ",NOCASE"}, {KeyFlag::Primary, ",PRIMARY"}};

std::string AttributeList(unsigned bits, std::span<const AttributeName> names)
{
    std::string list;
    for (const AttributeName& name : names) {
        if (bits & name.bit)
            list += name.text;
    }
    return list;
}

std::string SizeOf(const field_descriptor& field)
{
    if (field.type == TypeCode::Decimal || field.type == TypeCode::Pdecimal)
        return "(" + std::to_string(2 * field.size - 1) + "," + std::to_string(field.places) + ")";
    if (field.type < TypeCode::String || field.type > TypeCode::Pstring)
        return "";
    if (*field.picture)
        return std::string{"(@"} + (field.picture + (*field.picture == '@')) + ")";
    return "(" + std::to_string(field.size) + ")";
}

std::string DimensionsOf(const field_descriptor& field)
{
    if (field.dimensionCount == 0)
        return "";
    std::string list;
    for (unsigned i = 0; i < field.dimensionCount && field.dimensions[i] != 0; ++i)
        list += (i ? "," : "") + std::to_string(field.dimensions[i]);
    return ", DIM(" + list + ")";
}

// A descriptor keeps only offsets, so a field that does not move on counts as lying over the first one at its place.
std::string OverlayOf(const ClassDesc& layout, unsigned number)
{
    const unsigned offset = layout.Field(number)->offset;
    const field_descriptor& previous = *layout.Field(number - 1);
    if (previous.type == TypeCode::Group || offset > previous.offset)
        return "";
    unsigned overlaid = 0;
    while (layout.Field(overlaid)->offset != offset)
        ++overlaid;
    return std::string{", OVER("} + layout.FieldLabel(overlaid) + ")";
}

CriticalSection tracedSection;
std::unordered_set<const void*> tracedBlocks;

} // namespace

bool IsFirstTraceOf(const void* block)
{
    const Locked locked{tracedSection};
    return tracedBlocks.insert(block).second;
}

void PadTraceLine(TraceFile& trace, unsigned column)
{
    if (trace.atLineStart)
        trace.StartLine();
    trace.line.PadTo(trace.line.length() > column ? trace.line.length() + 1 : column);
}

TraceDetails::TraceDetails(TraceFile& trace, const Mor_FCBBLK& file)
    : trace{trace}, file{file}, layout{file.descriptor},
      fieldCount{std::min(layout.NFields(), file.driverFile ? file.driverFile->fieldCount : ~0U)},
      memoCount{std::min<unsigned>(file.memoCount, file.driverFile ? file.driverFile->memoCount : ~0U)}
{
}

void TraceDetails::WriteDeclaration(const Drv_FCB& driverFile)
{
    WriteFileLine(driverFile);
    for (const Mor_KEYDESC* key : file.Keys().first(std::min<unsigned>(file.keyCount, driverFile.keyCount)))
        WriteKeyLine(*key);
    for (const Mor_MEMODESC* memo : file.Memos().first(memoCount))
        WriteMemoLine(*memo);
    PadTraceLine(trace, kMemberColumn);
    trace.Message("RECORD", true);
    WriteFieldLines(1, fieldCount, kMemberColumn + kIndent);
    WriteEnd(kMemberColumn);
    WriteEnd(kFileColumn);
}

void TraceDetails::AddNameAttribute(const char* separator, std::string_view name)
{
    if (!name.empty())
        Add(std::string{separator}.append("NAME('").append(name).append("')"));
}

void TraceDetails::WriteEnd(unsigned column)
{
    PadTraceLine(trace, column);
    trace.Message("END", true);
}

void TraceDetails::WriteFileLine(const Drv_FCB& driverFile)
{
    Add(TextWithLengthCode(file.name, file.nameLength));
    PadTraceLine(trace, kFileColumn);
    Add("FILE,DRIVER('");
    Add(trace.logBase.view());
    if (driverFile.driverString && *driverFile.driverString) {
        Add("','");
        Add(driverFile.driverString);
    }
    Add("')");
    if (driverFile.owner)
        Add(",OWNER(******)");
    AddNameAttribute(",", TextWithLengthCode(driverFile.name, LengthCode::Terminated));
    Add(AttributeList(driverFile.flags, kFileAttributes));
    EndLine();
}

void TraceDetails::WriteKeyLine(const Mor_KEYDESC& key)
{
    Add(TextWithLengthCode(key.label, key.labelLength));
    PadTraceLine(trace, kMemberColumn);
    Add(key.flags & KeyFlag::Index ? "INDEX(" : "KEY(");
    const char* separator = "";
    for (const int component : key.Components()) {
        Add(std::exchange(separator, ","));
        Add(component < 0 ? "-" : "+");
        Add(layout.FieldLabel(std::abs(component)));
    }
    Add(")");
    Add(AttributeList(key.flags, kKeyAttributes));
    AddNameAttribute(",", TextWithLengthCode(key.name, key.nameLength));
    EndLine();
}

void TraceDetails::WriteMemoLine(const Mor_MEMODESC& memo)
{
    Add(TextWithLengthCode(memo.label, memo.labelLength));
    PadTraceLine(trace, kMemberColumn);
    Add(memo.flags & MemoFlag::Blob ? "BLOB" : "MEMO(" + std::to_string(memo.size) + ")");
    AddNameAttribute(",", TextWithLengthCode(memo.name, memo.nameLength));
    if (memo.flags & MemoFlag::Binary)
        Add(",BINARY");
    EndLine();
}

void TraceDetails::WriteFieldLines(unsigned first, unsigned last, unsigned column)
{
    for (unsigned number = first; number <= last; ++number) {
        WriteFieldLine(number, column);
        if (const field_descriptor& field = *layout.Field(number); field.type == TypeCode::Group) {
            WriteFieldLines(number + 1, number + field.descendants, column + kIndent);
            WriteEnd(column);
            number += field.descendants;
        }
    }
}

void TraceDetails::WriteFieldLine(unsigned number, unsigned column)
{
    const field_descriptor& field = *layout.Field(number);
    Add(field.label);
    PadTraceLine(trace, column);
    Add(drv_GetTypeName(field.type) + SizeOf(field) + DimensionsOf(field) + OverlayOf(layout, number));
    if (!SameName(layout.FieldName(number), field.label))
        AddNameAttribute(", ", layout.FieldName(number));
    EndLine();
}
