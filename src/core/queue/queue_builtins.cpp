#include <morvane/queue.h>

#include "core/queue/key_arguments.h"
#include "core/queue/queue_object.h"

#include <morvane/any.h>
#include <morvane/errors.h>
#include <morvane/value_stack.h>

#include <cstdlib>

namespace {

// The ways of naming a key, each as a function from the record's fields to the KeyName.

auto NoKey()
{
    return [](const field_list&) { return KeyName{}; };
}

auto Numbered(std::va_list numbers)
{
    return [name = QueueFieldListArgs(numbers)](const field_list&) -> const KeyName& { return name; };
}

auto PoppedSortString()
{
    std::array<char, 256> text;
    Mor$PopCString(text.data(), text.size());
    return [text](const field_list& fields) { return SortStringParse(fields, text.data()); };
}

auto ByFunction(QueueCompareFunction compare)
{
    return [compare](const field_list&) { return KeyName{.function = compare}; };
}

// Runs an operation on the block's object, which is made if need be.
void WithObject(QueueBlock* block, auto operation)
try {
    if (QueueEnsureObject(block) == 0)
        operation(*block->object);
} catch (const std::bad_alloc&) {
    SetError(Error::InsufficientMemory);
}

void WithKey(QueueBlock* block, const auto& naming, auto operation)
{
    WithObject(block, [&](QueueObject& queue) {
        const KeyName& name = naming(queue);
        HasAllFields(queue, name) ? operation(queue, name) : SetError(Error::InvalidFieldTypeDescriptor);
    });
}

void ExpectEntry(bool found)
{
    if (!found)
        SetError(Error::EntryNotFound);
}

void Add(QueueObject& queue, const KeyName& name)
{
    QueueApplyFieldList(queue, KeyMode::Use, name);
    QueueAddWorker(queue);
}

void Get(QueueObject& queue, const KeyName& name)
{
    QueueApplyFieldList(queue, KeyMode::Use, name);
    ExpectEntry(QueueGetByKey(queue));
}

// By the key that the last call selected, the GET needs neither to check its fields nor to select it.
void GetByKey(QueueBlock* block, const KeyName& name)
{
    WithObject(block, [&](QueueObject& queue) {
        if (const std::optional<bool> found = QueueGetBySelectedKey(queue, name))
            return ExpectEntry(*found);
        HasAllFields(queue, name) ? Get(queue, name) : SetError(Error::InvalidFieldTypeDescriptor);
    });
}

// POINTER depends on the order that was selected last, so it is taken before the key is.
void Put(QueueObject& queue, const KeyName& name)
{
    const int position = queue.Pointer();
    QueueApplyFieldList(queue, KeyMode::Use, name);
    ExpectEntry(QueuePutAt(queue, position));
}

void Sort(QueueObject& queue, const KeyName& name)
{
    QueueApplyFieldList(queue, KeyMode::Use, name);
    QueueSortWorker(queue);
}

void DropOrder(QueueBlock* block, const auto& naming)
{
    Mor$clearerror();
    if (block && block->object) {
        WithKey(block, naming, [](QueueObject& queue, const KeyName& name) {
            QueueApplyFieldList(queue, KeyMode::Free, name);
            QueueDropOrder(queue);
        });
    }
}

bool QueueHasNoObject(const QueueBlock* block)
{
    SetError(block ? Error::None : Error::MemoryCorrupted);
    return !block || !block->object;
}

} // namespace

int QueueEnsureObject(QueueBlock* block)
{
    if (!QueueHasNoObject(block))
        return 0;
    if (!block)
        return 1;
    try {
        auto queue = std::make_unique<QueueObject>(*block);
        if (CurrentError() == Error::None)
            block->object = queue.release();
    } catch (const std::bad_alloc&) {
        SetError(Error::InsufficientMemory);
    }
    return block->object ? 0 : 1;
}

QueueBlock* Mor$NEWqueue(const void* descriptor)
try {
    const ClassDesc layout{descriptor};
    const unsigned size = layout.Field(0) ? layout.Field(0)->TotalSize() : 0;
    auto* block = static_cast<QueueBlock*>(size <= INT_MAX ? std::calloc(1, sizeof(QueueBlock) + size) : nullptr);
    if (block) {
        *block = {block + 1, descriptor, nullptr, size};
        Mor$CLEAR(block->buffer, descriptor, 0);
    }
    return block;
} catch (const std::bad_alloc&) {
    return nullptr;
}

void Mor$DISPOSEqueue(QueueBlock* block)
{
    Mor$FREEqueue(block);
    std::free(block);
}

void Mor$CLEARqueue(QueueBlock* block, char mode)
{
    if (block && block->object)
        QueueClearBuffer(*block->object, mode);
    else if (block)
        Mor$CLEAR(block->buffer, block->descriptor, mode);
}

void Mor$FREEqueue(QueueBlock* block)
{
    if (block)
        delete std::exchange(block->object, nullptr);
}

void Mor$FREEqueuea(QueueBlock* block)
{
    Mor$clearerror();
    if (block && block->object)
        QueueEmpty(*block->object);
}

void Mor$FREEqueuekey(QueueBlock* block, ...)
{
    std::va_list numbers;
    va_start(numbers, block);
    DropOrder(block, Numbered(numbers));
    va_end(numbers);
}

void Mor$FREEqueueskey(QueueBlock* block)
{
    DropOrder(block, PoppedSortString());
}

void Mor$FREEqueuefkey(QueueBlock* block, QueueCompareFunction compare)
{
    compare ? DropOrder(block, ByFunction(compare)) : Mor$clearerror();
}

int Mor$RECORDSqueue(QueueBlock* block)
{
    return QueueHasNoObject(block) ? 0 : block->object->Count();
}

int Mor$POINTERqueue(QueueBlock* block)
{
    return QueueHasNoObject(block) ? 0 : block->object->Pointer();
}

int Mor$NUMCHANGESqueue(QueueBlock* block)
{
    return QueueEnsureObject(block) == 0 ? block->object->Changes() : 0;
}

int Mor$POSITIONqueue(QueueBlock* block)
{
    QueueObject::Place place{};
    WithObject(block, [&](QueueObject& queue) {
        place = QueuePositionWorker(queue);
        ExpectEntry(place.found);
    });
    return place.position;
}

void Mor$ADDqueue(QueueBlock* block)
{
    WithObject(block, [](QueueObject& queue) {
        QueueSelectOrder(queue, 0);
        QueueAddWorker(queue);
    });
}

void Mor$ADDqueueptr(QueueBlock* block, int position)
{
    WithObject(block, [position](QueueObject& queue) {
        QueueSelectOrder(queue, 0);
        QueueAddAt(queue, position);
    });
}

void Mor$GETqueueptr(QueueBlock* block, int position)
{
    WithObject(block, [position](QueueObject& queue) {
        QueueSelectOrder(queue, 0);
        ExpectEntry(QueueGetByPosition(queue, position));
    });
}

void Mor$PUTqueue(QueueBlock* block)
{
    WithKey(block, NoKey(), Put);
}

void Mor$DELETEqueue(QueueBlock* block)
{
    WithObject(block, [](QueueObject& queue) { ExpectEntry(QueueDeleteAt(queue, queue.Pointer())); });
}

void Mor$ADDqueuekey(QueueBlock* block, ...)
{
    std::va_list numbers;
    va_start(numbers, block);
    WithKey(block, Numbered(numbers), Add);
    va_end(numbers);
}

void Mor$ADDqueueskey(QueueBlock* block)
{
    WithKey(block, PoppedSortString(), Add);
}

void Mor$ADDqueuefkey(QueueBlock* block, QueueCompareFunction compare)
{
    if (compare)
        WithKey(block, ByFunction(compare), Add);
}

void Mor$GETqueuekey(QueueBlock* block, ...)
{
    std::va_list numbers;
    va_start(numbers, block);
    GetByKey(block, QueueFieldListArgs(numbers));
    va_end(numbers);
}

void Mor$GETqueueskey(QueueBlock* block)
{
    WithKey(block, PoppedSortString(), Get);
}

void Mor$GETqueuefkey(QueueBlock* block, QueueCompareFunction compare)
{
    if (compare)
        WithKey(block, ByFunction(compare), Get);
}

void Mor$PUTqueuekey(QueueBlock* block, ...)
{
    std::va_list numbers;
    va_start(numbers, block);
    WithKey(block, Numbered(numbers), Put);
    va_end(numbers);
}

void Mor$PUTqueueskey(QueueBlock* block)
{
    WithKey(block, PoppedSortString(), Put);
}

void Mor$PUTqueuefkey(QueueBlock* block, QueueCompareFunction compare)
{
    if (compare)
        WithKey(block, ByFunction(compare), Put);
}

void Mor$SORTqueuekey(QueueBlock* block, ...)
{
    std::va_list numbers;
    va_start(numbers, block);
    WithKey(block, Numbered(numbers), Sort);
    va_end(numbers);
}

void Mor$SORTqueueskey(QueueBlock* block)
{
    WithKey(block, PoppedSortString(), Sort);
}

void Mor$SORTqueuefkey(QueueBlock* block, QueueCompareFunction compare)
{
    if (compare)
        WithKey(block, ByFunction(compare), Sort);
}
