// The external sort, with records that are plain numbers and a tag that tells equal numbers apart.
#include "data/views/external_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <random>

namespace {

struct Item {
    int key;
    int tag;
    unsigned padding; // the bytes of filler that Write adds, to make runs from few records
};

class Items final : public SortOps {
public:
    int Compare(void* a, void* b) override { return (Of(a).key > Of(b).key) - (Of(a).key < Of(b).key); }
    void Write(void* record, SortStream& out) override
    {
        out.put_long(Of(record).key);
        out.put_long(Of(record).tag);
        out.put_unsigned(Of(record).padding);
        const std::string filler(Of(record).padding, 'x');
        out.WriteBlock(filler.data(), filler.size());
    }
    void* Read(SortStream& in) override
    {
        auto* item = new Item{in.get_long(), in.get_long(), in.get_unsigned()};
        std::string filler(item->padding, '\0');
        in.ReadBlock(filler.data(), filler.size());
        ++reads;
        Made();
        return item;
    }
    bool Prefix(void* record, std::int64_t& prefix) override
    {
        // Shifted, the prefixes reach into the high word, and past it with the sign.
        prefix = std::int64_t{Of(record).key} * (std::int64_t{1} << prefixShift);
        return withPrefixes && Of(record).key != withoutPrefix;
    }
    void Free(void* record) override
    {
        delete static_cast<Item*>(record);
        ++frees;
        --live;
    }
    // Counts a record that the test or the sort has made.
    void Made() { mostLive = std::max(mostLive, ++live); }

    static Item& Of(void* record) { return *static_cast<Item*>(record); }

    bool withPrefixes = false;
    unsigned prefixShift = 0;
    int withoutPrefix = std::numeric_limits<int>::min(); // the key whose records have no prefix
    int reads = 0;
    int frees = 0;
    int live = 0;
    int mostLive = 0;
};

// The spill files of the sort in the temporary folder.
unsigned SpillFiles()
{
    unsigned count = 0;
    for (const auto& entry : std::filesystem::directory_iterator{std::filesystem::temp_directory_path()})
        count += entry.path().filename().string().starts_with("MVS");
    return count;
}

std::pair<int, int> FetchKeyAndTag(ExternalSort& sort, unsigned rank)
{
    void* const record = sort.Fetch(rank);
    if (!record)
        return {-1, -1};
    const std::pair result{Items::Of(record).key, Items::Of(record).tag};
    sort.Release(record);
    return result;
}

TEST(ExternalSort, FewRecordsStayInMemoryAndComeOutInOrder)
{
    Items items;
    const unsigned before = SpillFiles();
    {
        ExternalSort sort{items};
        for (const int key : {5, 3, 9, 1, 7, 2, 8, 6, 4, 0})
            sort.Add(new Item{key, 0, 0});
        EXPECT_EQ(sort.Finish(), ExternalSort::Ready);
        EXPECT_FALSE(sort.UsesRunStore());
        for (unsigned rank = 0; rank < 10; ++rank)
            EXPECT_EQ(FetchKeyAndTag(sort, rank).first, static_cast<int>(rank));
        EXPECT_EQ(sort.Fetch(10), nullptr);
        for (const unsigned rank : {3u, 9u, 0u, 3u})
            EXPECT_EQ(FetchKeyAndTag(sort, rank).first, static_cast<int>(rank));
        EXPECT_EQ(SpillFiles(), before);
        // The records are lent out as they were added: none is written out and read back, none freed before the end.
        EXPECT_EQ(items.reads, 0);
        EXPECT_EQ(items.frees, 0);
    }
    EXPECT_EQ(items.frees, 10);
}

TEST(ExternalSort, EqualRecordsFollowTheHeapRules)
{
    // Worked by hand through the sift rules: pushes of 1a, 1b, 0 and 1c leave 0 on top, 1b at the left, 1a at the
    // right and 1c below 1b. Popping 0 moves 1c up to the top, which it keeps against the equal 1b; popping 1c moves
    // 1a to the top; then come 1a and 1b.
    Items items;
    ExternalSort sort{items};
    sort.Add(new Item{1, 1, 0});
    sort.Add(new Item{1, 2, 0});
    sort.Add(new Item{0, 0, 0});
    sort.Add(new Item{1, 3, 0});
    ASSERT_EQ(sort.Finish(), ExternalSort::Ready);
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 3}, {1, 1}, {1, 2}};
    for (unsigned rank = 0; rank < expected.size(); ++rank)
        EXPECT_EQ(FetchKeyAndTag(sort, rank), expected[rank]) << rank;
}

TEST(ExternalSort, RecordsWithPrefixesComeOutInTheSameOrder)
{
    // Distinct prefixes have one order only; equal ones must still follow the heap rules worked out above.
    struct Case {
        std::vector<std::pair<int, int>> added; // key and tag, in the order of adding
        unsigned padding;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {{{5, 0}, {3, 1}, {9, 2}, {-1, 3}, {7, 4}}, 0, {{-1, 3}, {3, 1}, {5, 0}, {7, 4}, {9, 2}}},
        {{{1, 1}, {1, 2}, {0, 0}, {1, 3}}, 0, {{0, 0}, {1, 3}, {1, 1}, {1, 2}}},
        // Filler enough for a run of two records: three runs, merged.
        {{{4, 0}, {2, 1}, {5, 2}, {1, 3}, {3, 4}, {0, 5}}, 400000, {{0, 5}, {1, 3}, {2, 1}, {3, 4}, {4, 0}, {5, 2}}},
    };
    for (const Case& test : cases) {
        Items items;
        items.withPrefixes = true;
        ExternalSort sort{items};
        for (const auto& [key, tag] : test.added)
            sort.Add(new Item{key, tag, test.padding});
        ASSERT_EQ(sort.Finish(), ExternalSort::Ready);
        EXPECT_EQ(sort.UsesRunStore(), test.padding != 0);
        for (unsigned rank = 0; rank < test.expected.size(); ++rank)
            EXPECT_EQ(FetchKeyAndTag(sort, rank), test.expected[rank]) << rank;
        EXPECT_EQ(sort.Fetch(test.expected.size()), nullptr);
    }
}

// Every record's key and tag, in sorted order.
std::vector<std::pair<int, int>> SortedKeysAndTags(Items& items, const std::vector<int>& keys, unsigned padding)
{
    ExternalSort sort{items};
    for (unsigned n = 0; n < keys.size(); ++n) {
        items.Made();
        sort.Add(new Item{keys[n], static_cast<int>(n), padding});
    }
    EXPECT_EQ(sort.Finish(), ExternalSort::Ready);
    EXPECT_EQ(sort.UsesRunStore(), padding != 0);
    std::vector<std::pair<int, int>> order;
    for (unsigned rank = 0; rank < keys.size(); ++rank)
        order.push_back(FetchKeyAndTag(sort, rank));
    EXPECT_EQ(sort.Fetch(keys.size()), nullptr);
    return order;
}

TEST(ExternalSort, ManyRecordsWithPrefixesComeOutInTheOrderOfTheHeap)
{
    // Thousands of records, in memory and in runs of some thousands (112 written bytes each). Keys that all differ
    // have one order, the plain sort of the keys; where two are equal, or a record has no prefix, the order must be
    // the one that the heap gives, as it does without prefixes.
    std::mt19937 random{29};
    const auto distinct = [&](int spread) {
        std::vector<int> keys(20000);
        for (unsigned n = 0; n < keys.size(); ++n)
            keys[n] = (static_cast<int>(n) - 10000) * spread;
        std::ranges::shuffle(keys, random);
        return keys;
    };
    std::vector<int> onePairEqual = distinct(100000);
    onePairEqual[7001] = onePairEqual[12345];
    std::vector<int> pairsSpreadWide(20000);
    for (unsigned n = 0; n < pairsSpreadWide.size(); ++n)
        pairsSpreadWide[n] = static_cast<int>(n / 2) * 1000;
    std::ranges::shuffle(pairsSpreadWide, random);
    std::vector<int> fewValues(20000);
    for (int& key : fewValues)
        key = static_cast<int>(random() % 100) - 50;
    struct Case {
        const char* what;
        std::vector<int> keys;
        unsigned prefixShift;
        int withoutPrefix;
    };
    const Case cases[] = {
        {"distinct, close together", distinct(1), 0, std::numeric_limits<int>::min()},
        {"distinct, spread over the whole range", distinct(100000), 0, std::numeric_limits<int>::min()},
        {"distinct, prefixes past 32 bits", distinct(100000), 20, std::numeric_limits<int>::min()},
        {"one pair equal", onePairEqual, 20, std::numeric_limits<int>::min()},
        {"pairs spread wide", pairsSpreadWide, 0, std::numeric_limits<int>::min()},
        {"few values", fewValues, 0, std::numeric_limits<int>::min()},
        {"one record without a prefix", distinct(3), 0, 300},
    };
    for (const Case& test : cases) {
        for (const unsigned padding : {0u, 100u}) {
            Items plain;
            const std::vector<std::pair<int, int>> expected = SortedKeysAndTags(plain, test.keys, padding);
            ASSERT_TRUE(std::ranges::is_sorted(expected, {}, &std::pair<int, int>::first)) << test.what;
            Items prefixed;
            prefixed.withPrefixes = true;
            prefixed.prefixShift = test.prefixShift;
            prefixed.withoutPrefix = test.withoutPrefix;
            EXPECT_EQ(SortedKeysAndTags(prefixed, test.keys, padding), expected) << test.what << ", " << padding;
            EXPECT_EQ(prefixed.live, 0) << test.what;
        }
    }
}

TEST(ExternalSort, ManyRecordsGoThroughRunsAndMergeOnDemand)
{
    Items items;
    const unsigned before = SpillFiles();
    std::mt19937 random{17};
    std::vector<int> keys(3000);
    for (int& key : keys)
        key = random() % 1000;
    {
        ExternalSort sort{items};
        // 1,000 bytes of filler each: a run of a thousand records, and three runs.
        for (unsigned n = 0; n < keys.size(); ++n)
            sort.Add(new Item{keys[n], static_cast<int>(n), 1000});
        ASSERT_EQ(sort.Finish(), ExternalSort::Ready);
        EXPECT_TRUE(sort.UsesRunStore());
        const unsigned runFiles = SpillFiles();
        EXPECT_GT(runFiles, before);

        std::vector<int> sorted = keys;
        std::ranges::sort(sorted);
        items.reads = 0;
        EXPECT_EQ(FetchKeyAndTag(sort, 0).first, sorted[0]);
        const int afterFirst = items.reads;
        EXPECT_EQ(FetchKeyAndTag(sort, 5).first, sorted[5]);
        // Five more merged, each replaced in the merge by one read from its run; the last is handed out as it is.
        EXPECT_EQ(items.reads - afterFirst, 5);
        const int beforeRevisit = items.reads;
        EXPECT_EQ(FetchKeyAndTag(sort, 2).first, sorted[2]);
        EXPECT_EQ(items.reads - beforeRevisit, 1);
        for (unsigned rank = 0; rank < sorted.size(); ++rank)
            ASSERT_EQ(FetchKeyAndTag(sort, rank).first, sorted[rank]) << rank;
        for (unsigned rank = sorted.size(); rank-- > 0;)
            ASSERT_EQ(FetchKeyAndTag(sort, rank).first, sorted[rank]) << rank;
        EXPECT_EQ(sort.Fetch(sorted.size()), nullptr);
        EXPECT_FALSE(sort.Failed());
        // Merged ranks are read back from the runs themselves: the merge copies no record into a file of its own.
        EXPECT_EQ(SpillFiles(), runFiles);
    }
    EXPECT_EQ(SpillFiles(), before);
}

TEST(ExternalSort, MemoryStaysBoundedAsTheRecordsGrow)
{
    // Records of 1,012 written bytes: a run holds 989 of them (988 bring it to 999,856 bytes, one more passes a
    // million), and the merge holds one current record per run.
    for (const int count : {20000, 80000}) {
        Items items;
        {
            ExternalSort sort{items};
            for (int n = 0; n < count; ++n) {
                items.Made();
                sort.Add(new Item{(n * 7919) % count, n, 1000});
            }
            ASSERT_EQ(sort.Finish(), ExternalSort::Ready);
            for (int rank = 0; rank < count; ++rank) {
                const auto [key, tag] = FetchKeyAndTag(sort, rank);
                ASSERT_EQ(key, rank);
            }
        }
        const int runs = (count + 988) / 989;
        EXPECT_LE(items.mostLive, 989 + 1) << count;
        EXPECT_GE(items.mostLive, 989) << count;
        EXPECT_EQ(items.live, 0) << count;
        EXPECT_LT(runs, 989);
    }
}

TEST(ExternalSort, AStoreSpillsOnlyBeyondItsMemory)
{
    const unsigned before = SpillFiles();
    {
        SpillStore store;
        const std::string bytes(FileStream::kBufferSize, 'a');
        store.WriteBlock(bytes.data(), bytes.size());
        EXPECT_TRUE(store.InMemory());
        EXPECT_EQ(SpillFiles(), before);
        store.put_char('b');
        EXPECT_FALSE(store.InMemory());
        EXPECT_EQ(SpillFiles(), before + 1);
        store.Seek(FileStream::kBufferSize - 1);
        EXPECT_EQ(store.get_char(), 'a');
        EXPECT_EQ(store.get_char(), 'b');
        EXPECT_FALSE(store.Failed());
    }
    EXPECT_EQ(SpillFiles(), before);
}

TEST(ExternalSort, AFolderThatCannotBeWrittenFailsTheSort)
{
    char saved[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", saved, sizeof saved);
    SetEnvironmentVariableA("TMP", "Z:\\no\\such\\folder");
    SetEnvironmentVariableA("TEMP", "Z:\\no\\such\\folder");
    Items items;
    ExternalSort::FinishResult result;
    {
        ExternalSort sort{items};
        for (int n = 0; n < 3000; ++n)
            sort.Add(new Item{n, n, 1000});
        result = sort.Finish();
        EXPECT_EQ(sort.Fetch(0), nullptr);
    }
    SetEnvironmentVariableA("TMP", saved);
    SetEnvironmentVariableA("TEMP", saved);
    EXPECT_EQ(result, ExternalSort::WriteFailed);
    EXPECT_EQ(items.frees, 3000);
}

} // namespace
