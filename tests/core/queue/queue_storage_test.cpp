// The pointer array and the key hash index behind the sort orders.
#include "core/queue/distinct_sort.h"
#include "core/queue/key_hash_index.h"
#include "core/queue/pointer_array.h"
#include "core/queue/sort_key.h"
#include "support/records.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <tuple>

namespace {

QueueRecord* Fake(std::uintptr_t n)
{
    return reinterpret_cast<QueueRecord*>(n * 8);
}

void Fill(PointerArray& array, int count)
{
    while (array.Count() < count)
        ASSERT_TRUE(array.InsertAt(Fake(array.Count() + 1), array.Count()));
}

} // namespace

TEST(PointerArray, GrowsAndShrinksByItsClasses)
{
    PointerArray array;
    const std::pair<int, unsigned> growth[] = {{1, 2}, {3, 4}, {5, 8}, {129, 256}, {256, 256}, {257, 1024}};
    for (const auto& [count, capacity] : growth) {
        Fill(array, count);
        EXPECT_EQ(PointerArray::Capacity(array.SizeClass()), capacity) << count;
    }

    PointerArray shrinking;
    Fill(shrinking, 128);
    ASSERT_EQ(shrinking.SizeClass(), 7u);
    while (shrinking.Count() > 48)
        shrinking.RemoveAt(0);
    EXPECT_EQ(shrinking.SizeClass(), 7u);
    shrinking.RemoveAt(0);
    EXPECT_EQ(shrinking.Count(), 47);
    EXPECT_EQ(PointerArray::Capacity(shrinking.SizeClass()), 64u);
    while (shrinking.Count() > 0)
        shrinking.RemoveAt(0);
    EXPECT_EQ(shrinking.SizeClass(), 6u) << "classes 1 to 6 never shrink";
}

TEST(PointerArray, KeepsItsSequenceThroughInsertionsAndRemovals)
{
    PointerArray array;
    Fill(array, 3);
    ASSERT_TRUE(array.InsertAt(Fake(9), 1));
    array.RemoveAt(0);
    EXPECT_EQ(std::vector<QueueRecord*>(array.begin(), array.end()), (std::vector{Fake(9), Fake(2), Fake(3)}));
    EXPECT_EQ(array.Find(Fake(3)), 2);
    EXPECT_EQ(array.Find(Fake(1)), -1);

    PointerArray copy;
    copy.Copy(array);
    EXPECT_EQ(copy.SizeClass(), array.SizeClass());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), array.begin(), array.end()));

    // The classes were worked out from their rule: 32 below the powers of two, then below the multiples of 1 Mi and
    // of 16 Mi; each threshold fits the class beneath.
    EXPECT_EQ(PointerArray::Capacity(13), 16384u - 32);
    EXPECT_EQ(PointerArray::Capacity(23), 9u * 1048576 - 32);
    EXPECT_EQ(PointerArray::Capacity(35), 6u * 16777216 - 32);
    for (unsigned sizeClass = 1; sizeClass <= 35; ++sizeClass)
        EXPECT_LE(PointerArray::ShrinkThreshold(sizeClass), PointerArray::Capacity(sizeClass - 1)) << sizeClass;
}

namespace {

// A sequence of records kept sorted by one key, with its index, as a sort order keeps them.
class Indexed : public testing::Test {
protected:
    explicit Indexed(FieldDeclaration field = Declare::Long("K"))
        : record{field, Declare::Long("Serial")}, store{record.layout(), record.size()},
          key{SortKey::Create(KeyName{.count = 1, .fields = {1}}, record.layout(), store, record.data())}
    {
    }

    ~Indexed() override { store.Clear(entries.Span()); }

    void Add(std::string_view value)
    {
        record.Set("K", value);
        record.Set("Serial", ++serial);
        QueueRecord* entry = store.NewRecord(record.data());
        ASSERT_GE(key->InsertSorted(entries, entry, store.Probe(entry)), 0);
        if (index)
            index->Add(entry);
    }

    void MakeIndex()
    {
        index = KeyHashIndex::Create(entries, *key, store);
        index->Rebuild();
    }

    // As a sort order removes an entry: the index first, while the entry is still in the sequence.
    void Remove(int position)
    {
        index->Remove(position);
        key->RemoveAt(entries, position);
    }

    KeySlot* Slot(std::string_view value)
    {
        record.Set("K", value);
        return index->Lookup(record.data(), index->Hash(record.data()));
    }

    DeclaredRecord record;
    RecordStore store;
    std::unique_ptr<SortKey> key;
    PointerArray entries;
    std::unique_ptr<KeyHashIndex> index;
    int serial = 0;
};

} // namespace

// The first of a run is the first in the sequence; removing it makes the next one first, removing a later one keeps
// it, and the value goes with the last entry of its run.
TEST_F(Indexed, KeepsTheFirstOfEachRunUntilTheRunIsGone)
{
    for (const char* value : {"5", "7", "5", "9", "5"})
        Add(value);
    MakeIndex();
    EXPECT_EQ(index->DistinctCount(), 3);
    EXPECT_EQ(Slot("5")->first, entries[0]);
    EXPECT_EQ(Slot("7")->first, entries[3]);
    EXPECT_EQ(Slot("4"), nullptr);

    QueueRecord* second = entries[1];
    Remove(0);
    EXPECT_EQ(Slot("5")->first, second);
    Remove(1);
    EXPECT_EQ(Slot("5")->first, second) << "a later entry of the run went";
    EXPECT_EQ(index->DistinctCount(), 3);
    Remove(0);
    EXPECT_EQ(Slot("5"), nullptr);
    EXPECT_EQ(index->DistinctCount(), 2);
    EXPECT_EQ(Slot("7")->first, entries[0]);
    EXPECT_EQ(Slot("9")->first, entries[1]);

    // A value that was added to the index comes after its equals and leaves the first as it was.
    Add("7");
    EXPECT_EQ(Slot("7")->first, entries[0]);
    Remove(0);
    EXPECT_EQ(Slot("7")->first, entries[0]);
    EXPECT_EQ(index->DistinctCount(), 2);
}

TEST_F(Indexed, GrowsPastThreeQuartersAndShrinksBelowAThird)
{
    MakeIndex();
    for (int n = 1; n <= 192; ++n)
        Add(std::to_string(n * 1000));
    EXPECT_EQ(index->Capacity(), 256u);
    Add("193000");
    EXPECT_EQ(index->Capacity(), 512u);
    for (int n = 194; n <= 5000; ++n)
        Add(std::to_string(n * 1000));
    EXPECT_EQ(index->Capacity(), 8192u) << "paged, past 4096 slots";
    while (entries.Count() > 100)
        Remove(0);
    EXPECT_EQ(index->Capacity(), 256u);
    for (int n = 4901; n <= 5000; ++n)
        ASSERT_NE(Slot(std::to_string(n * 1000)), nullptr) << n;
}

TEST_F(Indexed, IsBuiltAtTheSizeItsEntriesNeed)
{
    for (int n = 0; n < 1000; ++n)
        Add(std::to_string(n % 500 * 7));
    MakeIndex();
    EXPECT_EQ(index->DistinctCount(), 500);
    EXPECT_EQ(index->Capacity(), 1024u) << "room for 1000 values, then fitted to 500";
    for (int n = 0; n < 500; ++n) {
        const KeySlot* slot = Slot(std::to_string(n * 7));
        ASSERT_NE(slot, nullptr) << n;
        EXPECT_EQ(slot->first, entries[2 * n]);
    }
    // Each value has two entries: the first to go leaves the value to the second.
    for (int n = 0; n < 500; ++n) {
        QueueRecord* second = entries[1];
        Remove(0);
        ASSERT_EQ(Slot(std::to_string(n * 7))->first, second) << n;
        Remove(0);
        ASSERT_EQ(Slot(std::to_string(n * 7)), nullptr) << n;
    }
    EXPECT_EQ(index->DistinctCount(), 0);
}

TEST_F(Indexed, FindsValuesThatShareAHash)
{
    // 65536 and 0 differ only above the bits that pick a slot of 256.
    for (const char* value : {"0", "65536", "256", "0"})
        Add(value);
    MakeIndex();
    EXPECT_EQ(index->DistinctCount(), 3);
    EXPECT_EQ(Slot("65536")->first, entries[3]);
    EXPECT_EQ(Slot("0")->first, entries[0]);
    Remove(0);
    EXPECT_EQ(Slot("0")->first, entries[0]);
    Remove(0);
    EXPECT_EQ(Slot("0"), nullptr);
    EXPECT_EQ(Slot("256")->first, entries[0]);
    EXPECT_EQ(Slot("65536")->first, entries[1]);
}

// Values that share a slot of 256 walk through the rest of its group of four and then jump to another group; the
// last one removed leaves no deleted slot behind it on either side of a jump. The walks from slot 3 (which jumps at
// once) and from slot 128 share no slot in their first six.
TEST_F(Indexed, LeavesNoDeletedSlotsOnceAWalkIsEmptiedFromItsEnd)
{
    const std::array<int, 2> starts{3, 128};
    std::vector<int> values;
    for (int n = 0; n < 6; ++n) {
        for (const int start : starts)
            values.push_back(start + 256 * n);
    }
    for (const int value : values)
        Add(std::to_string(value));
    MakeIndex();
    while (entries.Count() > 2) {
        for (const int value : values)
            ASSERT_NE(Slot(std::to_string(value)), nullptr) << value << " of " << values.size();
        Remove(2);
        values.erase(values.begin() + 2);
    }
    EXPECT_EQ(index->DeletedCount(), 0);
    for (std::size_t kept = 0; kept < starts.size(); ++kept) {
        const int start = starts[kept];
        ASSERT_NE(Slot(std::to_string(start)), nullptr) << start;
        EXPECT_EQ(Slot(std::to_string(start))->first, entries[kept]) << start;
        for (int n = 1; n < 6; ++n)
            EXPECT_EQ(Slot(std::to_string(start + 256 * n)), nullptr) << start << " " << n;
    }
}

// Sorted only when no two values are equal; otherwise the merge is to sort them. Few pairs are left to the merge.
TEST(DistinctSort, SortsValuesThatAreAllDifferentAndLeavesTheRestToTheMerge)
{
    const auto spread = [](int n) { return n == 3 ? INT_MIN : n == 5 ? INT_MAX : (n * 7919) % 100003 - 50000; };
    const std::tuple<const char*, int, std::function<int(int)>, bool> cases[] = {
        {"different, all over the range", 2000, spread, true},
        {"different, close together on both sides of zero", 1500, [](int n) { return 700 - n; }, true},
        {"one value twice, far apart", 2000, [&](int n) { return n == 1999 ? spread(0) : spread(n); }, false},
        {"more entries than values", 2000, [](int n) { return n % 1000; }, false},
        {"too few to count digits", 1023, spread, false},
    };
    for (const auto& [what, count, value, sorts] : cases) {
        std::vector<LongKeyed> pairs(count);
        for (int n = 0; n < count; ++n)
            pairs[n] = {value(n), Fake(n + 1)};
        std::vector<LongKeyed> sorted = pairs, scratch(count);
        std::ranges::sort(sorted, {}, &LongKeyed::value);
        EXPECT_EQ(SortDistinctValues(pairs, scratch.data()), sorts) << what;
        const auto same = [](const LongKeyed& a, const LongKeyed& b) {
            return a.value == b.value && a.entry == b.entry;
        };
        EXPECT_TRUE(!sorts || std::ranges::equal(pairs, sorted, same)) << what;
    }
}

TEST(KeyHashTable, WalksThroughEverySlotOnceAndBackAgain)
{
    for (const std::uint32_t capacity : {256u, 4096u, 1u << 20}) {
        std::vector<bool> seen(capacity);
        std::uint32_t probe = 7;
        for (std::uint32_t step = 0; step < capacity; ++step) {
            ASSERT_FALSE(seen[probe & (capacity - 1)]) << capacity << " step " << step;
            seen[probe & (capacity - 1)] = true;
            const std::uint32_t next = KeyHashTable::NextProbe(probe);
            ASSERT_EQ(KeyHashTable::PreviousProbe(next), probe);
            probe = next;
        }
        EXPECT_EQ(probe & (capacity - 1), 7u) << capacity;
    }
}

namespace {

class ByteIndexed : public Indexed {
protected:
    ByteIndexed() : Indexed{Declare::Byte("K")} {}
};

} // namespace

TEST_F(ByteIndexed, HasASlotForEachByteAndNeverGrows)
{
    for (int n = 0; n < 256; ++n)
        Add(std::to_string(n));
    MakeIndex();
    EXPECT_EQ(index->DistinctCount(), 256);
    EXPECT_EQ(index->Capacity(), 256u);
    EXPECT_EQ(Slot("200")->first, entries[200]);
}

// Keys that compare equal must hash alike, or an index sends the search to the wrong slot.
TEST(KeyHash, EqualKeysHashAlike)
{
    using namespace Declare;
    const std::tuple<FieldDeclaration, std::string_view, std::string_view> cases[] = {
        {Cstring("K", 4), {"ab\0x", 4}, {"ab\0y", 4}},
        {Cstring("K", 4), {"ab \0", 4}, {"ab\0\0", 4}},
        {Pstring("K", 4),
         {"\x02"
          "abz",
          4},
         {"\x02"
          "abq",
          4}},
        {Pstring("K", 3),
         {"\x02"
          "a ",
          3},
         {"\x01"
          "a!",
          3}},
        {{TypeCode::Sreal, "K"}, {"\0\0\0\x80", 4}, {"\0\0\0\0", 4}},
        {Real("K"), {"\0\0\0\0\0\0\0\x80", 8}, {"\0\0\0\0\0\0\0\0", 8}},
        {Cstring("K", 20), {"abc\0xxxxxxxxxxxxxxxx", 20}, {"abc  \0yyyyyyyyyyyyyy", 20}},
        {Cstring("K", 1), {"x", 1}, {"y", 1}},
    };
    for (const auto& [field, first, second] : cases) {
        DeclaredRecord record{field};
        RecordStore store{record.layout(), record.size()};
        const auto key = SortKey::Create(KeyName{.count = 1, .fields = {1}}, record.layout(), store, record.data());
        PointerArray entries;
        const auto index = KeyHashIndex::Create(entries, *key, store);
        std::string a{first}, b{second};
        ASSERT_EQ(key->Compare(a.data(), b.data()), 0) << field.label << int{field.type};
        EXPECT_EQ(index->Hash(a.data()), index->Hash(b.data())) << int{field.type} << " " << field.size;
    }
}

// A 128-byte record is kept packed only when that saves 16 bytes: a literal of 108 bytes (110 with its length) and a
// run of 20 blanks (2) make 112; one more literal byte makes 113.
TEST(RecordStore, PacksARecordOnlyWhenThatSavesSixteenBytes)
{
    DeclaredRecord record{Declare::String("Text", 128)};
    RecordStore store{record.layout(), record.size()};
    ASSERT_TRUE(store.IsPacked());
    for (const auto& [literal, packedLength] : {std::pair{108u, 112u}, {109u, 0u}}) {
        std::memset(record.data(), ' ', 128);
        for (unsigned n = 0; n < literal; ++n)
            record.data()[n] = static_cast<char>('a' + n % 2);
        QueueRecord* entry = store.NewRecord(record.data());
        EXPECT_EQ(reinterpret_cast<RecordStore::PackedQueueRecord*>(entry)->packedLength, packedLength) << literal;
        std::string loaded(128, '\0');
        store.Load(entry, loaded.data());
        EXPECT_EQ(loaded, std::string_view(record.data(), 128));
        store.Destroy(entry);
    }
}
