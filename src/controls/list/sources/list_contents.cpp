#include "controls/list/sources/list_sources.h"

#include <morvane/reportscreen.h>
#include <morvane/type_codes.h>
#include <morvane/ufo_strings.h>

#include <cstddef>

namespace {

char emptyText[1] = "";

// The compiled record gives the QUEUE's address at run time, as for any USE variable.
QueueBlock* NextQueue(reportscreen* window)
{
    return reinterpret_cast<QueueBlock*>(window->NextId());
}

} // namespace

std::unique_ptr<ListContents> ListContents::Create(reportscreen* window, const UseDescriptor* from)
{
    if (!from)
        return std::make_unique<ListContents>();
    switch (from->type) {
    case TypeCode::String: return ForText(from->fromText.get());
    case TypeCode::Field: return ForQueueField(NextQueue(window), from->size);
    case TypeCode::Queue: return ForQueue(NextQueue(window));
    case TypeCode::Group: return std::make_unique<GroupContents>(UseDesc::Create(window, from), from->picture.get());
    default: return std::make_unique<VarContents>(UseDesc::Create(window, from));
    }
}

std::unique_ptr<ListContents> ListContents::ForText(const char* text)
{
    return std::make_unique<FromContents>(text, '#');
}

std::unique_ptr<ListContents> ListContents::ForQueue(QueueBlock* queue)
{
    if (QueueUseBinding{queue, 0}.FieldCount() == 1)
        return std::make_unique<QueueContents>(queue, 1);
    return std::make_unique<QueueFieldsContents>(queue);
}

std::unique_ptr<ListContents> ListContents::ForQueueField(QueueBlock* queue, int fieldNumber)
{
    return std::make_unique<QueueContents>(queue, fieldNumber);
}

std::unique_ptr<ListContents> ListContents::ForProcedure(VlbProcedure procedure, long value)
{
    return std::make_unique<VlbContents>(procedure, value);
}

Ufo* ListContents::EmptyValue()
{
    static CstringUfo empty{emptyText, sizeof emptyText, false};
    return &empty;
}

Ufo* ListContents::GetField(int)
{
    return EmptyValue();
}

Ufo* ListContents::GetValue(int column)
{
    return GetField(column);
}

Ufo* ListContents::GetCloneSingle(int column)
{
    return GetField(column)->Clone(CloneSnapshot);
}

int ListContents::FieldCount()
{
    return 1;
}

void ListContents::SetRecord(int) {}

int ListContents::RecordCount()
{
    return 0;
}

void ListContents::SetWidth(int count)
{
    width = count;
}

void ListContents::BuildFROMStr(DynStr&) {}

int ListContents::RealRecord(int visible) const
{
    return visible;
}

int ListContents::VisibleRecord(int real)
{
    return real;
}

ListContents* ListContents::GetRealList()
{
    return this;
}

VlbProcedure ListContents::GetVLBProc()
{
    return nullptr;
}

long ListContents::GetVLBVal()
{
    return 0;
}

void ListContents::SetVLBVal(long) {}

int ListContents::Changed()
{
    return 0;
}

int ListContents::GetWidth()
{
    return width;
}

ListContents::ListContents(const ListContents& source)
    : width(source.width), value(source.value ? source.value->Clone(CloneSnapshot) : nullptr)
{
}

ListContents* ListContents::Clone()
{
    return new ListContents(*this);
}

void ListContents::SetQueue(UseDesc*) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Program code hands sources from list to list and derives its own.
struct ListContentsLayout {
    static_assert(offsetof(ListContents, width) == 4 && offsetof(ListContents, value) == 8);
    static_assert(sizeof(ListContents) == 12);
};
#pragma GCC diagnostic pop
