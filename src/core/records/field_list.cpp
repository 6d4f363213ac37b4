// Questions about decoded fields, and views of them.
#include <morvane/class_desc.h>

#include <morvane/any.h>
#include <morvane/collation.h>

#include <algorithm>
#include <numeric>

unsigned field_descriptor::ElementCount() const
{
    return std::accumulate(dimensions, dimensions + dimensionCount, 1u, std::multiplies{});
}

VarUfo* field_descriptor::field2ufo(void* record, unsigned element) const
{
    char* address = static_cast<char*>(record) + offset + (element > 1 ? size * (element - 1) : 0);
    VarUfo* view =
        *picture ? Mor$Picture2Ufo(address, picture, false) : Mor$Mem2Ufo(address, type, places, size, false);
    if (view && element == 0) {
        for (unsigned dimension = dimensionCount; dimension-- > 0;)
            view = Mor$ArrayOfUfo(view, dimensions[dimension]);
    }
    return view;
}

const char* field_list::FieldLabel(unsigned n) const
{
    const field_descriptor* field = Field(n);
    return field ? field->label : "";
}

const char* field_list::FieldComment(unsigned n) const
{
    const field_descriptor* field = Field(n);
    return field ? field->externalName : "";
}

const char* field_list::FieldName(unsigned n) const
{
    const char* externalName = FieldComment(n);
    return *externalName ? externalName : FieldLabel(n);
}

unsigned field_list::FieldNum(const char* name) const
{
    if (!name || !*name)
        return 0;
    for (unsigned n = 1; n <= NFields(); ++n) {
        if (CollatedCompareNoCase(FieldName(n), name) == 0)
            return n;
    }
    return 0;
}

VarUfo* field_list::Field2Ufo(unsigned n, void* record, unsigned element) const
{
    const field_descriptor* field = Field(n);
    return field ? field->field2ufo(record, element) : nullptr;
}

const uint8_t* GroupDescriptor(const field_list& fields, unsigned n)
{
    const field_descriptor* field = fields.Field(n);
    return field ? field->groupDescriptor : nullptr;
}

bool SameFieldLayout(const field_descriptor* a, const field_descriptor* b)
{
    return a && b && a->type == b->type && a->size == b->size && a->places == b->places &&
           a->descendants == b->descendants &&
           std::equal(a->dimensions, a->dimensions + a->dimensionCount, b->dimensions,
                      b->dimensions + b->dimensionCount);
}

FieldUfoCache::FieldUfoCache(const field_list& fields, void* record)
    : fields_{fields}, record_{static_cast<char*>(record)}, slots_(fields.NFields() + 1)
{
}

FieldUfoCache::~FieldUfoCache() = default;

VarUfo* FieldUfoCache::FieldUfo(unsigned n, unsigned element)
{
    if (n < slots_.size() && element < slots_[n].size() && slots_[n][element])
        return slots_[n][element];

    const field_descriptor* field = fields_.Field(n);
    if (!field || element > field->ElementCount())
        return nullptr;
    if (field->dimensionCount == 0 && element > 0)
        return FieldUfo(n, 0);
    VarUfo* view = field->field2ufo(record_, element);
    if (!view)
        return nullptr;
    views_.emplace_back(view);
    if (element >= slots_[n].size())
        slots_[n].resize(element + 1);
    return slots_[n][element] = view;
}

void FieldUfoCache::Rebase(void* record)
{
    const uintptr_t distance = reinterpret_cast<uintptr_t>(record) - reinterpret_cast<uintptr_t>(record_);
    if (distance == 0)
        return;
    record_ = static_cast<char*>(record);
    for (const VarUfoPtr& view : views_)
        view->SetAddress(reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(view->Address()) + distance));
}
