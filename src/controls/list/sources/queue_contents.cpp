/*
 * Feeds a list from a queue: one bound field of an entry, or in the fields variant one column for
 * each field. SetRecord comes before GetField, because it looks up the row's entry and, in a list
 * wider than one column, parts a text value into split_. While split_ exists, GetField reads from
 * it instead of the bound field. Changes are noticed through binding_, which SetQueue can point at
 * another queue.
 */
#include "controls/list/sources/list_sources.h"

#include <morvane/dynstr.h>
#include <morvane/queue.h>
#include <morvane/strings.h>
#include <morvane/type_codes.h>

namespace {

bool IsText(const Ufo& value)
{
    const int type = value.Type();
    return type == TypeCode::String || type == TypeCode::Cstring || type == TypeCode::Pstring;
}

} // namespace

QueueContents::QueueContents(QueueBlock* queue, int fieldNumber)
    : binding_(std::make_unique<QueueUseBinding>(queue, fieldNumber))
{
}

// The copy owns its binding and its split, but both bindings name the same queue, so no entries
// are duplicated.
QueueContents::QueueContents(const QueueContents& source)
    : ListContents(source),
      binding_(std::make_unique<QueueUseBinding>(source.binding_->Target(), source.binding_->FieldNumber())),
      split_(source.split_ ? std::make_unique<FromContents>(*source.split_) : nullptr)
{
}

Ufo* QueueContents::GetField(int column)
{
    if (split_)
        return split_->GetField(column);
    Ufo* value = column == 0 ? binding_->Value() : nullptr;
    return value ? value : EmptyValue();
}

void QueueContents::SetRecord(int row)
{
    if (!binding_->Target() || row == -1)
        return;
    // Rows count from 0 and entries from 1: row 4 asks for entry 5, while BufferRow asks for 0.
    if (!binding_->HasRecord(row == BufferRow ? 0 : row + 1))
        return;
    const Ufo* value = width > 1 ? binding_->Value() : nullptr;
    if (!value || !IsText(*value)) {
        // A stale split would show the entry that was parted last in every row.
        split_.reset();
        return;
    }
    // The value goes over the stack so that Mor$StackCLIP can work on it; PopString takes it off
    // again and leaves the stack balanced.
    value->Push();
    Mor$StackCLIP();
    DynStr text;
    text.PopString();
    split_ = std::make_unique<FromContents>(text.c_str(), '\0');
    split_->SetWidth(width);
}

int QueueContents::RecordCount()
{
    QueueBlock* queue = binding_->Target();
    return queue ? Mor$RECORDSqueue(queue) : 0;
}

int QueueContents::Changed()
{
    // Asking clears the mark, so a change is reported to the first caller only.
    const bool changed = binding_->IsChanged();
    binding_->ClearChanged();
    return changed;
}

ListContents* QueueContents::Clone()
{
    return new QueueContents(*this);
}

void QueueContents::SetQueue(UseDesc* descriptor)
{
    // Null or a descriptor without a queue binding leaves the present binding in place.
    if (const QueueUseBinding* queue = descriptor ? descriptor->QueueBinding() : nullptr)
        binding_ = std::make_unique<QueueUseBinding>(queue->Target(), queue->FieldNumber());
}

Ufo* QueueFieldsContents::GetField(int column)
{
    // Columns start at 0 and fields at 1; a negative column gives the empty value.
    Ufo* value = column >= 0 ? binding_->FieldUfo(column + 1) : nullptr;
    return value ? value : EmptyValue();
}

int QueueFieldsContents::FieldCount()
{
    return binding_->FieldCount();
}

ListContents* QueueFieldsContents::Clone()
{
    return new QueueFieldsContents(*this);
}
