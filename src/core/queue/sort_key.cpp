#include "core/queue/sort_key.h"

#include "core/queue/key_algorithms.h"
#include "foundation/collation/intl_tables.h"

#include <bit>
#include <cstring>

namespace {

constexpr unsigned widestSmallKey = 4;
constexpr unsigned narrowestWideKey = 17;

template <typename Number>
int CompareNumbers(const char* first, const char* second)
{
    Number a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return a < b ? -1 : a > b;
}

// One field of a key. The common types are compared in place, the others through a pair of views.
class KeyField {
public:
    KeyField(const field_descriptor& field, bool descending)
        : field{&field}, offset{field.offset}, size{field.TotalSize()}, descending{descending},
          type{*field.picture || field.dimensionCount > 0 ? std::uint8_t{TypeCode::Any} : field.type}
    {
    }

    unsigned Size() const { return size; }

    [[gnu::always_inline]] int Compare(const char* first, const char* second)
    {
        const int order = type == TypeCode::Long ? CompareNumbers<std::int32_t>(first + offset, second + offset)
                                                 : CompareOtherType(first, second);
        return descending ? -order : order;
    }

    // The bytes that make up the value.
    std::string_view Value(const char* record) const
    {
        const char* bytes = record + offset;
        if (type == TypeCode::Cstring && size > 0)
            return {bytes, strnlen(bytes, size - 1)};
        if (type == TypeCode::Pstring && size > 0)
            return {bytes + 1, std::min<unsigned>(static_cast<std::uint8_t>(*bytes), size - 1)};
        return {bytes, size};
    }

private:
    int CompareOtherType(const char* first, const char* second)
    {
        switch (type) {
        case TypeCode::String:
        case TypeCode::Group:
        case TypeCode::Cstring:
        case TypeCode::Pstring: return Collate(Value(first), Value(second));
        case TypeCode::Date:
        case TypeCode::Time: return CompareNumbers<std::int32_t>(first + offset, second + offset);
        case TypeCode::Ulong: return CompareNumbers<std::uint32_t>(first + offset, second + offset);
        case TypeCode::Short: return CompareNumbers<std::int16_t>(first + offset, second + offset);
        case TypeCode::Ushort: return CompareNumbers<std::uint16_t>(first + offset, second + offset);
        case TypeCode::Byte: return CompareNumbers<std::uint8_t>(first + offset, second + offset);
        case TypeCode::Real: return CompareNumbers<double>(first + offset, second + offset);
        default: return CompareViews(first, second);
        }
    }

    int CompareViews(const char* first, const char* second)
    {
        const bool viewable = Show(firstView, first) && Show(secondView, second);
        return viewable ? firstView->CompareFast(*secondView) : 0;
    }

    bool Show(VarUfoPtr& view, const char* record) const
    {
        char* const bytes = const_cast<char*>(record);
        if (view)
            view->SetAddress(bytes + offset);
        else
            view.reset(field->field2ufo(bytes, 0));
        return view != nullptr;
    }

    const field_descriptor* field;
    unsigned offset;
    unsigned size;
    bool descending;
    std::uint8_t type;
    VarUfoPtr firstView, secondView;
};

class FieldListKey final : public OrderingKey<FieldListKey> {
public:
    FieldListKey(const KeyName& name, const ClassDesc& layout, RecordStore& store) : OrderingKey{name, store}
    {
        for (const int number : name.Fields())
            width += fields.emplace_back(*layout.Field(std::abs(number)), number < 0).Size();
    }

    [[gnu::always_inline]] int Compare(const char* first, const char* second) override
    {
        for (KeyField& field : fields) {
            if (const int order = field.Compare(first, second))
                return order;
        }
        return 0;
    }

    bool SuitsHashing() const override
    {
        return (fields.size() == 1 && width <= widestSmallKey) || width >= narrowestWideKey;
    }

    std::uint32_t Hash(const char* record) const override
    {
        std::uint32_t hash = 0;
        for (const KeyField& field : fields)
            hash = std::rotr(hash, 1) ^ std::hash<std::string_view>{}(field.Value(record));
        return hash;
    }

private:
    std::vector<KeyField> fields;
    unsigned width = 0;
};

class FunctionKey final : public OrderingKey<FunctionKey> {
public:
    FunctionKey(const KeyName& name, const ClassDesc& layout, RecordStore& store)
        : OrderingKey{name, store}, descriptor{layout.Bytes()}
    {
    }

    int Compare(const char* first, const char* second) override
    {
        const unsigned size = store.RecordSize();
        return Name().function(const_cast<char*>(first), size, descriptor, const_cast<char*>(second), size, descriptor);
    }

private:
    const void* descriptor;
};

} // namespace

std::unique_ptr<SortKey> SortKey::Create(const KeyName& name, const ClassDesc& layout, RecordStore& store)
{
    if (name.function)
        return std::make_unique<FunctionKey>(name, layout, store);
    return std::make_unique<FieldListKey>(name, layout, store);
}
