#include "support/in_parallel.h"
#include "support/slots.h"

#include <morvane/named_values.h>
#include <morvane/string_routines.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<int> destroyed;

class Number final : public IntegerHashElement {
public:
    explicit Number(unsigned long key) : key_(key) {}

    unsigned long MOR_CDECL Size() const override { return sizeof *this; }
    IHashElement* MOR_CDECL CopyTo(void* where) const override { return new (where) Number(*this); }
    unsigned long MOR_CDECL Key() const override { return key_; }
    void MOR_CDECL DestroyAssociation() override { ++destroyed; }

private:
    unsigned long key_;
};

Number* Add(BaseHashTable& table, unsigned long key)
{
    Number pattern{key};
    return static_cast<Number*>(table.HAdd(pattern));
}

} // namespace

TEST(ChainedTable, KeepsItsBucketCountWithinLimits)
{
    EXPECT_EQ(IntegerHashTable(0).BucketCount(), 1024U);
    EXPECT_EQ(IntegerHashTable(10).BucketCount(), 64U);
    EXPECT_EQ(IntegerHashTable(20000).BucketCount(), 10240U);
}

// A derived table in program code reads the fields in place: the bucket heads, their number, the count and the
// copying interface, whose second slot makes the table's copy of a key.
TEST(ChainedTable, KeepsItsFieldsWhereDerivedCodeReadsThem)
{
    struct Fields {
        const void* slots;
        void* lock;
        IHashElement** heads;
        unsigned bucketCount;
        unsigned count;
        ClassToken elementClass;
        const void* cloner; // the copying interface begins here
    };
    enum { Destroy, Clone };

    IntegerHashTable table(64);
    const auto& fields = *reinterpret_cast<const Fields*>(&table);
    Number* const first = Add(table, 3);
    Number* const second = Add(table, 3 + 64);
    Add(table, 5);
    EXPECT_EQ(fields.bucketCount, 64U);
    EXPECT_EQ(fields.count, 3U);
    EXPECT_EQ(fields.elementClass, first->__cid());
    ASSERT_EQ(fields.heads[3], first);
    EXPECT_EQ(fields.heads[4], nullptr);

    Number pattern{9};
    auto* const copy = CallSlot<IHashElement*>(&fields.cloner, Clone, static_cast<IHashElement*>(&pattern));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<Number*>(copy)->Key(), 9U);
    copy->HRelease();
    table.HDelete(3);
    EXPECT_EQ(fields.heads[3], second);
}

TEST(ChainedTable, CountsUsesAndHoldsOneFamily)
{
    destroyed = 0;
    IntegerHashTable table;
    IntegerHashTable other;
    Number* five = Add(table, 5);
    EXPECT_EQ(Add(table, 5), five);
    EXPECT_EQ(five->Usage(), 2);
    Add(other, 5)->HLink();
    EXPECT_EQ(table.HGet(reinterpret_cast<long>(five)), five);
    EXPECT_EQ(other.HGet(reinterpret_cast<long>(five)), nullptr);
    WxStaticAtom stranger{"text"};
    EXPECT_EQ(table.HAdd(stranger), nullptr);

    table.HDelete(5);
    EXPECT_EQ(table.HFind(5), five);
    table.HDelete(5);
    EXPECT_EQ(table.HFind(5), nullptr);
    EXPECT_NE(table.HAdd(stranger), nullptr);
    other.HFree();
    EXPECT_EQ(destroyed, 2);
}

TEST(ChainedTable, IteratesByBucketAndAllowsDeletingTheCurrentElement)
{
    NullHashTable table;
    for (const unsigned long key : {1029, 1024, 6, 5, 2053})
        Add(table, key);
    std::vector<unsigned long> keys;
    NullHashIterator* iterator = table.HIterate();
    for (IHashElement* element = iterator->First(); element; element = iterator->Next()) {
        keys.push_back(element->HashValue());
        table.HDelete(*element);
    }
    iterator->Destroy();
    EXPECT_EQ(keys, (std::vector<unsigned long>{1024, 5, 1029, 2053, 6}));
    EXPECT_EQ(table.Count(), 0U);
}

TEST(AtomTables, TheFirstAdditionDecidesWhetherAnAtomIsStatic)
{
    WxAtomTable table;
    char name[] = "Text";
    WxStaticAtom* dynamic = table.HAdd(name, 0);
    EXPECT_NE(dynamic->Key(), name);
    EXPECT_EQ(table.HAdd("Text", 1), dynamic);
    table.HDelete("Text");
    EXPECT_EQ(table.HFind("Text"), dynamic);
    table.HDelete("Text");
    EXPECT_EQ(table.HFind("Text"), nullptr);

    EXPECT_EQ(table.HAdd(name, 1)->Key(), name);
    table.HDelete("Text");
    EXPECT_NE(table.HFind("Text"), nullptr);
    EXPECT_EQ(table.HAdd(nullptr, 0), nullptr);
    EXPECT_EQ(WxNamedValues::__cast(reinterpret_cast<long>(table.HFind("Text"))), nullptr);
}

// Names that differ only in their numbers share hashes often (about ten to a hash over these), which tells a
// look-up by order apart from one by the bytes.
TEST(AtomTables, FindTextsThatShareAHashAfterOthersHaveGone)
{
    constexpr int kNames = 3000;
    std::vector<std::string> names; // static atoms keep them
    for (int number = 0; number < kNames; ++number)
        names.push_back("Customer:Field" + std::to_string(number));
    const auto name = [&](int number) -> const std::string& { return names[number]; };
    std::map<unsigned long, int> sharing;
    for (int number = 0; number < kNames; ++number)
        ++sharing[_strhash(name(number).c_str())];
    ASSERT_LT(sharing.size(), kNames / 5U);

    WxAtomTable table{64};
    for (int number = 0; number < kNames; ++number)
        table.HAdd(name(number).c_str(), number % 2);
    for (int number = 0; number < kNames; number += 3)
        table.HDelete(name(number).c_str());
    int wrong = 0;
    for (int number = 0; number < kNames; ++number) {
        const IHashElement* found = table.HFind(name(number).c_str());
        const auto* atom = static_cast<const WxStaticAtom*>(found);
        const bool kept = number % 3 != 0 || number % 2 != 0;
        wrong += kept ? !atom || atom->Key() != name(number) : found != nullptr;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(table.HFind("Customer:Field"), nullptr);
    EXPECT_EQ(table.HFind(""), nullptr);
    EXPECT_EQ(table.Count(), kNames - kNames / 6U);
}

TEST(NamedValues, NumbersGroupsAndKeepsTheFirstValue)
{
    WxNamedValues values{0};
    WxNamedValue* width = values.HAdd("Group", "Width", 5);
    EXPECT_EQ(values.HAdd("group", "width", 7), width);
    EXPECT_EQ(values.HFind("GROUP", "WIDTH")->Associated(), 5);
    EXPECT_EQ(values.HAdd(nullptr, "Width", 9)->Associated(), 2);
    EXPECT_EQ(values.HFind("", "Group")->Associated(), 1);
    EXPECT_EQ(values.HFind("Unknown", "Width"), nullptr);
    EXPECT_EQ(values.HFind("Width", "Width"), nullptr);
    EXPECT_EQ(WxStaticAtom::__cast(width), nullptr);

    WxNamedValues exact{1};
    exact.HAdd("Group", "Width", 5);
    EXPECT_EQ(exact.HFind("Group", "WIDTH"), nullptr);
}

TEST(ChainedTable, StaysConsistentUnderManyThreads)
{
    ExclusiveNotRecursiveLock lock;
    WxAtomTable table{64, &lock};
    InParallel([&](int) {
        for (int number = 0; number < 1000; ++number) {
            const std::string name = std::to_string(number);
            table.HAdd(name.c_str(), 0);
            if (number % 2 != 0)
                table.HDelete(name.c_str());
        }
    });
    EXPECT_EQ(table.Count(), 500U);
    EXPECT_EQ(WxStaticAtom::__cast(table.HFind("42"))->Usage(), 8);
}
