// The values of fields and MEMOs as the log shows them.
#include "core/any/value_rules.h"
#include "core/stack/stack_text.h"
#include "data/tracing/trace_details.h"

#include <morvane/decimal.h>
#include <morvane/storage.h>

namespace {

// A DATE and a TIME that lie over a STRING(8). Only the log knows this type.
constexpr std::uint8_t kDateAndTime = 33;
constexpr std::size_t kLongestText = 254;
constexpr std::size_t kBytesPerRow = 16;

struct PackedDate {
    std::uint8_t day, month;
    std::uint16_t year;
};

struct PackedTime {
    std::uint8_t hundredths, seconds, minutes, hours;
};

void AppendDate(DynStr& line, const char* value)
{
    constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto date = LoadField<PackedDate>(value);
    const auto raw = LoadField<long>(value);
    if (date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= std::size(months))
        line.catf("%02d %s %d (%ld)", date.day, months[date.month - 1], date.year, raw);
    else
        line.catf("Invalid date (%ld)", raw);
}

void AppendTime(DynStr& line, const char* value)
{
    const auto time = LoadField<PackedTime>(value);
    const auto raw = LoadField<long>(value);
    if (time.hours < 24 && time.minutes < 60 && time.seconds < 60)
        line.catf("%02d:%02d:%02d.%02d (%ld)", time.hours, time.minutes, time.seconds, time.hundredths, raw);
    else
        line.catf("Invalid time (%ld)", raw);
}

void AppendDecimal(DynStr& line, const Drv_FLD& field, const char* value)
{
    const bool isPacked = field.type == TypeCode::Pdecimal;
    const bool isNegative = (isPacked ? Mor$ploaddec : Mor$loaddec)(value, field.length, field.places) < 0;
    DynStr picture;
    picture.catf("@N%s_%d.%d", isNegative ? "-" : "", 2 * field.length + isPacked + isNegative, field.places);
    (isPacked ? Mor$DPushPdec : Mor$DPushDec)(value, field.length, field.places);
    Mor$PushPictDec(picture);
    line.PopString();
}

void AppendText(DynStr& line, std::string_view bytes, const char* picture)
{
    PushText(bytes);
    if (picture && *picture)
        Mor$StackFORMAT(picture);
    line.cat('\'');
    line.cat(std::string_view{PopClipped().c_str()}.substr(0, kLongestText));
    line.cat('\'');
}

void AppendValue(DynStr& line, const Drv_FLD& field, const char* value)
{
    switch (field.type) {
    case TypeCode::Byte: return line.catf("%02XH", LoadField<std::uint8_t>(value));
    case TypeCode::Short: return line.cat(int{LoadField<std::int16_t>(value)});
    case TypeCode::Ushort: return line.cat(unsigned{LoadField<std::uint16_t>(value)});
    case TypeCode::Date: return AppendDate(line, value);
    case TypeCode::Time: return AppendTime(line, value);
    case TypeCode::Long: return line.cat(LoadField<std::int32_t>(value));
    case TypeCode::Ulong: return line.cat(LoadField<std::uint32_t>(value));
    case TypeCode::Sreal: return line.cat(double{LoadField<float>(value)});
    case TypeCode::Real: return line.cat(LoadField<double>(value));
    case TypeCode::Decimal:
    case TypeCode::Pdecimal: return AppendDecimal(line, field, value);
    case TypeCode::Bfloat8: return line.cat(Mor$bloadfloat(value));
    case TypeCode::String:
    case TypeCode::Cstring: return AppendText(line, {value, field.length}, field.picture);
    case TypeCode::Pstring:
        return AppendText(line, TextWithLengthCode(value, LengthCode::Counted).substr(0, field.length - 1),
                          field.picture);
    case kDateAndTime:
        AppendDate(line, value);
        line.cat(' ');
        return AppendTime(line, value + sizeof(PackedDate));
    }
}

Drv_FLD DriverFieldOf(const field_descriptor& field)
{
    return {field.type, field.size, static_cast<std::uint8_t>(field.places), field.picture, 0};
}

} // namespace

void TraceFile::WriteField(Drv_FLD* field, void* value)
{
    AppendValue(line, *field, static_cast<const char*>(value));
}

void TraceFile::WriteField(field_descriptor* field, void* value)
{
    AppendValue(line, DriverFieldOf(*field), static_cast<const char*>(value));
}

bool TraceDetails::IsDateAndTime(unsigned number) const
{
    const auto is = [&](unsigned distance, std::uint8_t type) {
        const field_descriptor* const field = layout.Field(number + distance);
        return field && field->type == type;
    };
    const field_descriptor& text = *layout.Field(number);
    return is(0, TypeCode::String) && text.size == sizeof(PackedDate) + sizeof(PackedTime) && is(1, TypeCode::Group) &&
           layout.Field(number + 1)->offset == text.offset && is(2, TypeCode::Date) && is(3, TypeCode::Time);
}

void TraceDetails::WriteFieldValue(unsigned number)
{
    const field_descriptor* const field = layout.Field(number);
    if (!field || field->type == TypeCode::Group)
        return;
    Add(" ");
    Add(field->label);
    PadTraceLine(trace, kTraceValueColumn);
    Add(": ");
    Drv_FLD format = DriverFieldOf(*field);
    if (IsDateAndTime(number))
        format.type = kDateAndTime;
    AppendValue(trace.line, format, file.record + field->offset);
    EndLine();
}

void TraceDetails::WriteMemoValue(unsigned number)
{
    if (number < 1 || number > file.memoCount)
        return;
    const Mor_MEMODESC& memo = *file.memos[number - 1];
    Add("  ");
    Add(TextWithLengthCode(memo.label, memo.labelLength));
    EndLine();
    const std::string_view data = TextWithLengthCode(memo.data, memo.size);
    if (const std::size_t last = data.find_last_not_of(memo.flags & MemoFlag::Binary ? '\0' : ' '); last != data.npos)
        WriteHexDump(data.substr(0, last + 1));
}

void TraceDetails::WriteAllFieldValues()
{
    for (unsigned number = 1; number <= fieldCount; ++number)
        WriteFieldValue(number);
}

void TraceDetails::WriteAllMemoValues()
{
    for (unsigned number = 1; number <= memoCount; ++number)
        WriteMemoValue(number);
}

void TraceDetails::WriteHexDump(std::string_view bytes)
{
    constexpr unsigned columnsPerByte = 3;
    for (std::size_t start = 0; start < bytes.size(); start += kBytesPerRow) {
        const std::string_view row = bytes.substr(start, kBytesPerRow);
        DynStr text;
        for (const unsigned char byte : row)
            text.catf("%02X ", byte);
        text.PadTo(kBytesPerRow * columnsPerByte);
        text.cat(" | ");
        for (const char byte : row)
            text.cat(byte >= ' ' && byte <= '~' ? byte : '.');
        Add("  ");
        Add(text.view());
        EndLine();
    }
    EndLine();
}
