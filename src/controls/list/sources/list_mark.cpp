#include <morvane/bit_set.h>
#include <morvane/errors.h>
#include <morvane/list_contents.h>
#include <morvane/reportscreen.h>
#include <morvane/type_codes.h>
#include <morvane/ufo_strings.h>

namespace {

char markedText[2] = "1";
char clearText[1] = "";

Ufo& MarkSetValue()
{
    static CstringUfo value{markedText, sizeof markedText, false};
    return value;
}

Ufo& MarkClearValue()
{
    static CstringUfo value{clearText, sizeof clearText, false};
    return value;
}

} // namespace

std::unique_ptr<ListMark> ListMark::Create(reportscreen* window, const UseDescriptor* mark)
{
    if (!mark)
        return nullptr;
    auto* queue = reinterpret_cast<QueueBlock*>(window->NextId());
    switch (mark->type) {
    case TypeCode::Field: return std::make_unique<ListMark>(queue, mark->size);
    case TypeCode::Queue: return std::make_unique<ListMark>(queue, 1);
    default: RunTimeError(Error::InternalError01, "CTLLUTIL"); return nullptr;
    }
}

void ListMark::StoreMark(const BitSet& marks, int bit, int real)
{
    binding_.PutFieldAt(real + 1, marks.IsSet(bit) ? &MarkSetValue() : &MarkClearValue());
}

int ListMark::NextMarked(int after)
{
    if (!binding_.Target())
        return -1;
    for (int position = after + 2; position > 0 && binding_.HasRecord(position); ++position) {
        if (!binding_.IsNull())
            return position - 1;
    }
    return -1;
}

std::unique_ptr<ListMark> ListMark::Clone() const
{
    return std::make_unique<ListMark>(binding_.Target(), binding_.FieldNumber());
}
