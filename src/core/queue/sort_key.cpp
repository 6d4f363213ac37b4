#include "core/queue/sort_key.h"

#include "core/queue/distinct_sort.h"
#include "core/queue/key_algorithms.h"
#include "core/queue/key_hash_index.h"
#include "foundation/collation/digraph_reader.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/errors.h>

#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr unsigned widestSmallKey = 4;
constexpr unsigned narrowestWideKey = 17;
constexpr unsigned usesBeforeHashing = 64;
constexpr int mostEntriesUnhashed = 32;
constexpr int fewestHashedValues = 16;
constexpr int longestIdentityScan = 16;

// Without branches: in a sort the outcome is as good as random, and a mispredicted jump costs more than the compare.
template <typename Number>
int CompareNumbers(const char* first, const char* second)
{
    Number a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return (a > b) - (a < b);
}

// One field of a key. The common types are compared in place, the others through a pair of views. The views are made
// with the key, over any record of the layout, so that comparing and hashing need no memory: an ADD, PUT or DELETE
// that has begun to change the orders must not stop half way.
class KeyField {
public:
    KeyField(const field_descriptor& field, bool descending, char* sample)
        : offset{field.offset}, size{field.TotalSize()}, direction{descending ? -1 : 1},
          type{*field.picture || field.dimensionCount > 0 ? std::uint8_t{TypeCode::Any} : field.type}
    {
        if (!ComparesInPlace()) {
            for (VarUfoPtr* view : {&firstView, &secondView, &hashView})
                view->reset(field.field2ufo(sample, 0));
        }
    }

    unsigned Size() const { return size; }
    unsigned Offset() const { return offset; }
    int Direction() const { return direction; }
    std::uint8_t Type() const { return type; }

    [[gnu::always_inline]] int Compare(const char* first, const char* second)
    {
        const int order = type == TypeCode::Long ? CompareNumbers<std::int32_t>(first + offset, second + offset)
                                                 : CompareOtherType(first, second);
        return order * direction;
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

    // Values that compare equal hash alike: texts are hashed without the blanks that the comparison pads with, zero
    // has one sign, and what is compared through value objects is hashed by its number or not at all.
    std::uint32_t Hash(const char* record) const
    {
        switch (type) {
        case TypeCode::String:
        case TypeCode::Group:
        case TypeCode::Cstring:
        case TypeCode::Pstring: return std::hash<std::string_view>{}(Clipped(Value(record)));
        case TypeCode::Real: return HashNumber(Read<double>(record + offset));
        case TypeCode::Sreal: return HashNumber(Read<float>(record + offset));
        default: return EqualsByBytes() ? std::hash<std::string_view>{}(Value(record)) : HashThroughView(record);
        }
    }

    // Whether equal values can be given equal hashes that differ enough: texts seen through a picture or an array are
    // compared in ways that no hash of the bytes follows, so such keys are never hashed.
    bool Hashes() const
    {
        switch (type) {
        case TypeCode::Real:
        case TypeCode::Sreal:
        case TypeCode::Decimal:
        case TypeCode::Pdecimal:
        case TypeCode::Bfloat4:
        case TypeCode::Bfloat8: return true;
        default: return EqualsByBytes();
        }
    }

    // Whether the value is compared without its value object.
    bool ComparesInPlace() const { return EqualsByBytes() || type == TypeCode::Real; }

    bool IsText() const
    {
        return type == TypeCode::String || type == TypeCode::Group || type == TypeCode::Cstring ||
               type == TypeCode::Pstring;
    }

    // Whether two values of the field are equal exactly when their bytes are, once a text is taken without what
    // follows its end: not so for decimals, which have two zeros, nor for what is compared through value objects.
    bool EqualsByBytes() const
    {
        switch (type) {
        case TypeCode::Byte:
        case TypeCode::Short:
        case TypeCode::Ushort:
        case TypeCode::Date:
        case TypeCode::Time:
        case TypeCode::Long:
        case TypeCode::Ulong:
        case TypeCode::String:
        case TypeCode::Group:
        case TypeCode::Cstring:
        case TypeCode::Pstring: return true;
        default: return false;
        }
    }

private:
    template <typename Number>
    static Number Read(const char* bytes)
    {
        Number value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    static std::uint32_t HashNumber(double value) { return std::hash<double>{}(value == 0 ? 0.0 : value); }

    // The numbers that are compared through value objects hash by their value, so that both zeros hash alike.
    std::uint32_t HashThroughView(const char* record) const
    {
        return Show(hashView, record) ? HashNumber(hashView->Real()) : 0;
    }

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

    bool Show(const VarUfoPtr& view, const char* record) const
    {
        if (view)
            view->SetAddress(const_cast<char*>(record) + offset);
        return view != nullptr;
    }

    unsigned offset;
    unsigned size;
    int direction; // -1 for descending
    std::uint8_t type;
    VarUfoPtr firstView, secondView;
    mutable VarUfoPtr hashView;
};

struct LongReader {
    static constexpr bool comparesConsistently = true;

    std::int32_t Probe(const LongKeyed& pair) const { return pair.value; }
    std::int32_t Candidate(const LongKeyed& pair) const { return pair.value; }
    int Compare(std::int32_t probe, std::int32_t candidate) const { return (probe > candidate) - (probe < candidate); }
};

class FieldListKey : public OrderingKey<FieldListKey> {
public:
    FieldListKey(const KeyName& name, const ClassDesc& layout, RecordStore& store, char* sample)
        : OrderingKey{name, store}, layout{layout}, sample{sample}
    {
        fields.reserve(name.count);
        for (const int number : name.Fields())
            width += fields.emplace_back(*layout.Field(std::abs(number)), number < 0, sample).Size();
        mergesInPlace =
            std::ranges::none_of(fields, [](const KeyField& field) { return field.Type() == TypeCode::Any; });
    }

    [[gnu::always_inline]] int Compare(const char* first, const char* second) final
    {
        for (KeyField& field : fields) {
            if (const int order = field.Compare(first, second))
                return order;
        }
        return 0;
    }

    std::unique_ptr<SortKey> Reconsider(const PointerArray& entries) override;

    // A key of one LONG, the commonest, sorts pairs of the number and its entry, so that no comparison has to reach
    // into a record. Numbers that are all different are sorted by their digits; otherwise the merges are those of every
    // other key, and so leave equal entries where they would.
    void SortAll(PointerArray& entries) override
    {
        if (fields.size() != 1 || fields.front().Type() != TypeCode::Long)
            return OrderingKey::SortAll(entries);
        const unsigned offset = fields.front().Offset();
        const bool descending = fields.front().Direction() < 0;
        const auto pairs = std::make_unique_for_overwrite<LongKeyed[]>(entries.Count());
        const auto scratch = std::make_unique_for_overwrite<LongKeyed[]>(entries.Count());
        const auto pairUp = [&] {
            std::ranges::transform(entries.Span(), pairs.get(), [&](const QueueRecord* entry) {
                LongKeyed pair{0, const_cast<QueueRecord*>(entry)};
                std::memcpy(&pair.value, store.Candidate(entry) + offset, sizeof pair.value);
                if (descending) // the complement reverses the order of every pair of numbers
                    pair.value = ~pair.value;
                return pair;
            });
        };
        pairUp();
        if (!SortDistinctValues({pairs.get(), static_cast<std::size_t>(entries.Count())}, scratch.get())) {
            pairUp(); // the merge starts from the sequence as it was
            LongReader reader;
            SortElements(pairs.get(), entries.Count(), reader, scratch.get());
        }
        std::ranges::transform(pairs.get(), pairs.get() + entries.Count(), entries.begin(), &LongKeyed::entry);
    }

    KeyShape Shape() const override
    {
        const KeyField& first = fields.front();
        const bool byBytes = first.EqualsByBytes() || first.Type() == TypeCode::Sreal;
        return {static_cast<unsigned>(fields.size()), width, first.Offset(),
                byBytes ? first.Type() : std::uint8_t{TypeCode::Any}};
    }

    std::uint32_t HashFields(const char* record) const override
    {
        std::uint32_t hash = 0;
        for (const KeyField& field : fields)
            hash = std::rotr(hash, 1) ^ field.Hash(record);
        return hash;
    }

protected:
    const ClassDesc& layout;
    char* const sample; // a record of the layout, over which the fields' views are made

    bool HasTextField() const { return std::ranges::any_of(fields, &KeyField::IsText); }

    // Texts hash by their bytes, which is right only while the collation gives every character a weight of its own
    // and expands none into two.
    static bool CollationTellsEveryByteApart()
    {
        std::array<bool, 256> taken{};
        for (const std::uint8_t weight : intlTables.weights) {
            if (std::exchange(taken[weight], true))
                return false;
        }
        return !HasDigraphs(intlTables.digraphs);
    }

private:
    bool SuitsHashing() const
    {
        const bool shaped = (fields.size() == 1 && width <= widestSmallKey) || width >= narrowestWideKey;
        return shaped && std::ranges::all_of(fields, &KeyField::Hashes) &&
               (!HasTextField() || CollationTellsEveryByteApart());
    }

    std::vector<KeyField> fields;
    unsigned width = 0;
    unsigned uses = 0;
};

// A field-list key that is used often on a large order keeps a hash index of its values, which stays in step with
// every insertion and removal. Its order's sequence is still sorted by the key.
class HashedFieldListKey final : public FieldListKey {
public:
    HashedFieldListKey(const KeyName& name, const ClassDesc& layout, RecordStore& store, char* sample,
                       const PointerArray& entries)
        : FieldListKey{name, layout, store, sample}, index{KeyHashIndex::Create(entries, *this, store)},
          hashedUnder{HasTextField() ? std::optional{intlTables.weights} : std::nullopt}
    {
        index->Rebuild();
    }

    std::unique_ptr<SortKey> Reconsider(const PointerArray& entries) override;

    void SortAll(PointerArray& entries) override
    {
        FieldListKey::SortAll(entries);
        Renew([&] { index->Rebuild(); });
    }

    void Inserted(QueueRecord* entry) override
    {
        Renew([&] { index->Add(entry); });
    }

    void RemoveAt(PointerArray& entries, int position) override
    {
        Renew([&] { index->Remove(position); });
        entries.RemoveAt(position);
    }

    QueueRecord* FindEqual(const PointerArray& entries, const char* probe, int& position) override
    {
        if (!whole)
            return FieldListKey::FindEqual(entries, probe, position);
        position = notFound;
        return index->FindEqual(probe);
    }

private:
    // An index that missed a change for lack of memory is no longer used; the next search makes the key plain. The
    // program learns of the lack of memory, as it does when the index's table cannot change its size.
    void Renew(auto change)
    {
        try {
            if (Holds())
                change();
        } catch (const std::bad_alloc&) {
            whole = false;
            SetError(Error::InsufficientMemory);
        }
    }

    // A program may change the collation at any time. Once it makes texts with other bytes equal, the hashes of texts
    // no longer follow the key, and the index is given up as one that missed a change.
    bool Holds()
    {
        if (whole && hashedUnder && (*hashedUnder != intlTables.weights || HasDigraphs(intlTables.digraphs))) {
            whole = CollationTellsEveryByteApart();
            hashedUnder = intlTables.weights;
        }
        return whole;
    }

    std::unique_ptr<KeyHashIndex> index;
    bool whole = true;
    std::optional<CharacterTable> hashedUnder; // the weights of the collation, for a key with texts
};

// Without the memory for its index the key stays plain, and the program learns of the lack of memory.
std::unique_ptr<SortKey> FieldListKey::Reconsider(const PointerArray& entries)
{
    if (++uses <= usesBeforeHashing || entries.Count() <= mostEntriesUnhashed || !SuitsHashing())
        return nullptr;
    try {
        return std::make_unique<HashedFieldListKey>(Name(), layout, store, sample, entries);
    } catch (const std::bad_alloc&) {
        SetError(Error::InsufficientMemory);
        return nullptr;
    }
}

std::unique_ptr<SortKey> HashedFieldListKey::Reconsider(const PointerArray&)
{
    if (Holds() && index->DistinctCount() >= fewestHashedValues)
        return nullptr;
    return std::make_unique<FieldListKey>(Name(), layout, store, sample);
}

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

int SortKey::InsertAt(PointerArray& entries, QueueRecord* entry, int position)
{
    if (position < 0 || position > entries.Count())
        position = entries.Count();
    if (!entries.InsertAt(entry, position))
        return notFound;
    Inserted(entry);
    return position;
}

int SortKey::InsertSorted(PointerArray& entries, QueueRecord* entry, const char* record)
{
    return InsertAt(entries, entry, Locate(entries, record));
}

int SortKey::FindEntry(const PointerArray& entries, const QueueRecord* entry)
{
    const int count = entries.Count();
    if (count == 0)
        return notFound;
    const int first = LowerEqual(entries, store.Probe(entry), 0, count - 1);
    if (first == notFound || entries[first] == entry)
        return first;
    const int end =
        count - first >= longestIdentityScan ? UpperBound(entries, store.Probe(entry), first + 1, count - 1) : count;
    for (int position = first + 1; position < end; ++position) {
        if (entries[position] == entry)
            return position;
    }
    return notFound;
}

QueueRecord* SortKey::FindEqual(const PointerArray& entries, const char* probe, int& position)
{
    position = entries.IsEmpty() ? notFound : LowerEqual(entries, probe, 0, entries.Count() - 1);
    return position == notFound ? nullptr : entries[position];
}

std::unique_ptr<SortKey> SortKey::Create(const KeyName& name, const ClassDesc& layout, RecordStore& store, char* sample)
{
    if (name.function)
        return std::make_unique<FunctionKey>(name, layout, store);
    return std::make_unique<FieldListKey>(name, layout, store, sample);
}
