#include <morvane/use_binding.h>

#include "core/stack/stack_text.h"
#include "window/screens/window_module.h"

#include <morvane/any.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/reportscreen.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

#include <cstring>

namespace {

constexpr char ModuleName[] = "CTLUSE";

void* NextAddress(reportscreen& window)
{
    return reinterpret_cast<void*>(window.NextId());
}

bool MayHavePicture(int type)
{
    return (type >= TypeCode::String && type <= TypeCode::Pstring) || type == TypeCode::Group;
}

// The run-time values are taken in the order size or type descriptor, places.
UfoPtr ViewOfVariable(reportscreen& window, void* data, const UseDescriptor& descriptor)
{
    unsigned type = descriptor.type;
    unsigned size = descriptor.size;
    if (size == 0 && type == TypeCode::Group && window.IsReport())
        return UfoPtr{Mor$Group2Ufo(data, NextAddress(window))};
    if (size == 0)
        size = window.NextId();

    int places = 0;
    if (type == TypeCode::Decimal || type == TypeCode::Pdecimal)
        places = descriptor.places == UseDescriptor::PlacesAtRunTime ? window.NextId() : descriptor.places;
    if (type == TypeCode::Memo) {
        data = *static_cast<void**>(data);
        type = TypeCode::String;
    }
    if (MayHavePicture(type) && descriptor.picture)
        return UfoPtr{Mor$Picture2Ufo(data, descriptor.picture.get(), false)};
    return UfoPtr{Mor$Mem2Ufo(data, type, places, size, false)};
}

// Whether the value is fully given by the bytes at its address.
bool IsPlainStorage(const Ufo& value)
{
    const int type = value.Type();
    const bool plainType = (type >= TypeCode::Byte && type <= TypeCode::Bfloat8) ||
                           (type >= TypeCode::String && type <= TypeCode::Pstring) || type == TypeCode::Picture;
    return plainType && dynamic_cast<const VarUfo*>(&value) && value.Address();
}

void PushPair(std::string_view text, const Ufo& value, bool upperCase)
{
    PushText(text);
    if (upperCase)
        Mor$StackUPPER();
    value.Push();
    if (upperCase)
        Mor$StackUPPER();
}

} // namespace

UseDesc::UseDesc(std::unique_ptr<UseBinding> binding, bool keepCopy) : binding_(std::move(binding))
{
    if (keepCopy)
        TakeCopy();
}

std::unique_ptr<UseDesc> UseDesc::Create(reportscreen* window, const UseDescriptor* descriptor)
{
    return descriptor ? Bind(window, NextAddress(*window), *descriptor) : nullptr;
}

std::unique_ptr<UseDesc> UseDesc::Bind(reportscreen* window, void* data, const UseDescriptor& descriptor)
{
    if (!data)
        return nullptr;
    switch (descriptor.type) {
    case TypeCode::Array: RunTimeError(Error::InternalError01, ModuleName); return nullptr;
    case TypeCode::Field: return CreateForQueue(static_cast<QueueBlock*>(data), descriptor.size);
    case TypeCode::Queue: return CreateForQueue(static_cast<QueueBlock*>(data));
    }
    auto binding = std::make_unique<UseBinding>(ViewOfVariable(*window, data, descriptor));
    return std::unique_ptr<UseDesc>{new UseDesc(std::move(binding), window->IsScreen())};
}

std::unique_ptr<UseDesc> UseDesc::CreateForValue(const Ufo* value, bool mayOmitCopy)
{
    auto binding = std::make_unique<UseBinding>(UfoPtr{value ? value->Clone(CloneView) : nullptr});
    const bool omitCopy = mayOmitCopy && (InternalFlags() & InternalFlag::NoUseCopiesInReports);
    return std::unique_ptr<UseDesc>{new UseDesc(std::move(binding), !omitCopy)};
}

std::unique_ptr<UseDesc> UseDesc::CreateForQueue(QueueBlock* queue, int fieldNumber)
{
    return std::unique_ptr<UseDesc>{new UseDesc(std::make_unique<QueueUseBinding>(queue, fieldNumber), false)};
}

std::unique_ptr<UseDesc> UseDesc::Clone() const
{
    if (const QueueUseBinding* queue = QueueBinding())
        return CreateForQueue(queue->Target(), queue->FieldNumber());
    std::unique_ptr<UseDesc> clone{new UseDesc(std::make_unique<UseBinding>(binding_->Clone(CloneView)), false)};
    if (copy_)
        clone->copy_.reset(copy_->Clone(CloneSnapshot));
    return clone;
}

void UseDesc::TakeCopy()
{
    copy_ = binding_->Clone(CloneSnapshot);
    const Ufo* value = Value();
    storage_ = value && IsPlainStorage(*value) ? value->Address() : nullptr;
    if (storage_)
        copiedBytes_.assign(storage_, value->Size());
}

bool UseDesc::CheckChanged(bool keep, bool ignoreCase)
{
    if (!copy_ && !QueueBinding()) {
        TakeCopy();
        return false;
    }
    if (!binding_->IsChanged()) {
        if (!copy_ || (storage_ && std::memcmp(storage_, copiedBytes_.data(), copiedBytes_.size()) == 0))
            return false;
        if ((ignoreCase ? copy_->DistinctU(*Value()) : copy_->Distincts(*Value())) == 0)
            return false;
    }
    if (!keep)
        UpdateCopy();
    return true;
}

void UseDesc::UpdateCopy()
{
    if (copy_)
        TakeCopy();
    binding_->ClearChanged();
}

void UseDesc::StoreCopy()
{
    binding_->Assign(copy_.get());
    binding_->ClearChanged();
}

void UseDesc::Rebind()
{
    binding_ = std::make_unique<UseBinding>(binding_->Clone(CloneView));
    storage_ = nullptr;
}

int UseDesc::CompareText(const char* text) const
{
    Mor$PushCString(text);
    Push();
    return Mor$StackCompare();
}

void UseDesc::GetQueueFieldText(char* out, unsigned size) const
{
    QueueUseBinding* queue = QueueBinding();
    if (const Ufo* value = queue ? queue->FieldUfo(0) : nullptr) {
        value->Push();
        if (value->Type() == TypeCode::String)
            Mor$StackCLIP();
        Mor$PopCString(out, size);
    } else if (size > 0) {
        *out = '\0';
    }
}

void UseDesc::AddQueueEntry(const char* text)
{
    if (QueueUseBinding* queue = QueueBinding())
        queue->Add(text);
}

int UseDesc::QueueFieldCount() const
{
    const QueueUseBinding* queue = QueueBinding();
    return queue ? queue->FieldCount() : 0;
}

int UseDesc::Compare(const Ufo* value, std::string_view text, bool ignoreCase)
{
    PushPair(text, *value, ignoreCase);
    return Mor$StackCompare();
}

int UseDesc::ComparePrefix(const Ufo* value, std::string_view text, bool ignoreCase)
{
    PushPair(text, *value, ignoreCase);
    PushText(PopText().substr(0, text.size()));
    return Mor$StackCompare();
}

void UseDesc::GetFormatted(const Ufo* value, DynStr& out, const char* picture)
{
    if (!value)
        return;
    value->Push();
    if (picture)
        Mor$StackFORMAT(picture);
    out.cat(PoppedValue{}.clipped());
}

std::string UseDesc::Formatted(const Ufo* value, const char* picture)
{
    if (!value)
        return {};
    value->Push();
    if (picture)
        Mor$StackFORMAT(picture);
    PoppedValue popped;
    const std::string_view text = popped.clipped();
    return std::string{text.substr(0, text.find('\0'))};
}
