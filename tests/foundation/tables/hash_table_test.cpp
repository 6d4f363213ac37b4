#include "support/child_process.h"
#include "support/in_parallel.h"
#include "support/slots.h"
#include "support/test_thread.h"

#include <morvane/close_down.h>
#include <morvane/hash_table.h>
#include <morvane/standard_library.h>
#include <morvane/sync.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>

namespace {

std::string KeysInSlotOrder(const HashTable& table)
{
    std::string keys;
    for (const HashElement* element = table.HNext(nullptr); element; element = table.HNext(element))
        keys += element->key;
    return keys;
}

} // namespace

TEST(HashTable, GrowsAtThreeQuarters)
{
    AtomTable table;
    std::map<unsigned, unsigned> firstCountOfCapacity;
    while (table.Count() < 1600) {
        table.HAdd(std::to_string(table.Count()).c_str());
        firstCountOfCapacity.emplace(table.Capacity(), table.Count());
    }
    EXPECT_EQ(
        firstCountOfCapacity,
        (std::map<unsigned, unsigned>{
            {15, 1}, {31, 12}, {63, 24}, {127, 48}, {255, 96}, {511, 192}, {1023, 384}, {2047, 768}, {3071, 1536}}));
}

TEST(HashTable, IteratesInSlotOrderAndClosesHoles)
{
    // Of 15 slots, J, Y and h all belong in the last, and K in the first.
    AtomTable table;
    for (const char* key : {"J", "Y", "K", "h"})
        table.HAdd(key);
    EXPECT_EQ(KeysInSlotOrder(table), "YKhJ");
    table.HDelete(table.HFind("J"));
    EXPECT_EQ(KeysInSlotOrder(table), "KhY");
}

TEST(HashTable, AgreesWithAMapOfUseCounts)
{
    AtomTable table;
    std::map<std::string, unsigned> expected;
    std::minstd_rand random;
    for (int step = 0; step < 6000; ++step) {
        const std::string key = "name" + std::to_string(random() % 700);
        if (random() % 2) {
            ASSERT_EQ(table.HAdd(key.c_str())->usage, ++expected[key]);
            continue;
        }
        ASSERT_EQ(table.HFind(key.c_str()) != nullptr, expected.contains(key));
        table.HDelete(table.HFind(key.c_str()));
        if (expected.contains(key) && --expected[key] == 0)
            expected.erase(key);
    }
    std::map<std::string, unsigned> found;
    for (const HashElement* element = table.HNext(nullptr); element; element = table.HNext(element))
        found[element->key] += element->usage;
    EXPECT_EQ(found, expected);
}

TEST(HashTable, KeepsPermanentAndForeignElements)
{
    AtomTable table;
    AtomTable other;
    Atom* atom = table.HAdd("WINDOW");
    other.HAdd("WINDOW");
    other.HDelete(atom);
    atom->usage = HashElement::kPermanent - 1;
    table.HAdd("WINDOW");
    table.HAdd("WINDOW");
    table.HDelete(atom);
    EXPECT_EQ(atom->usage, HashElement::kPermanent);
    EXPECT_EQ(other.Count(), 1U);

    char name[10];
    EXPECT_EQ(Atom::CopyAtomName(atom, name, 4), 4U);
    EXPECT_STREQ(name, "WIN");
    EXPECT_EQ(Atom::CopyAtomName(atom, name, 10), 7U);
    EXPECT_EQ(Atom::CopyAtomName(nullptr, name, 10), 1U);
}

// Program code reaches a table's operations by slot: 0 ends its life in place, 1 makes an element, 2 ends its life
// and frees it.
TEST(HashTable, AnswersItsOperationsBySlot)
{
    enum { DestroyInPlace, NewHashElement, DeleteThis };
    AtomTable atoms;
    atoms.HAdd("kept");
    HashElement* const made = CallSlot<HashElement*>(&atoms, NewHashElement);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->key, nullptr);
    EXPECT_EQ(made->usage, 1U);
    delete made;
    EXPECT_EQ(atoms.Count(), 1U);
    EXPECT_STREQ(atoms.HFind("kept")->key, "kept");

    alignas(ProtectedAtomTable) unsigned char storage[sizeof(ProtectedAtomTable)];
    auto* const placed = new (storage) ProtectedAtomTable;
    placed->HAdd("placed");
    CallSlot<void>(placed, DestroyInPlace);
    auto* const made2 = new ProtectedAtomTable;
    made2->HAdd("made");
    CallSlot<void>(made2, DeleteThis);
}

TEST(HashTableHandle, ComparesKeysByTheirKind)
{
    const struct {
        int kind;
        bool ignoreCase;
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {0, false, "Name", "NAME", false},
        {0, true, "Name", "NAME", true},
        {0, false, "", "", true},
        {3, true, "a\0bX", "a\0bY", true},
        {3, true, "a\0b", "a\0B", false},
        {-4, false, "\1\0\0\0ABCDEFG", "\1\0\0\0ABCDEFX", false},
        {-1, true, "aBC", "abc", true},
        {-1, true, "Abc", "abc", false},
        {kLengthPrefixedKeys, false, "\0x", "\0y", true},
        {kLengthPrefixedKeys, false, "\2xy", "\2xz", false},
    };
    for (const auto& [kind, ignoreCase, first, second, same] : cases) {
        HashTableHandle* table = Mor$NewHashTable(kind, 0);
        table->SetIgnoreCase(ignoreCase);
        EXPECT_EQ(table->Add(first) == table->Add(second), same) << kind << ' ' << first;
        table->Dispose();
    }
}

TEST(HashTableHandle, IsDrivenBySlot)
{
    enum { Add, Count, Delete, Find, Next, Kill, SetIgnoreCase, Key, Link, Usage, Table, Dispose };
    void* table = Mor$NewHashTable(0, 8);
    CallSlot<void>(table, SetIgnoreCase, 1);
    auto* data = CallSlot<long long*>(table, Add, "key");
    EXPECT_EQ(*data, 0);
    *data = -1;
    EXPECT_STREQ(CallSlot<char*>(table, Key, data), "key");
    EXPECT_EQ(CallSlot<void*>(table, Find, "KEY"), data);
    EXPECT_EQ(CallSlot<void*>(table, Next, nullptr), data);
    EXPECT_EQ(CallSlot<void*>(table, Next, data), nullptr);
    CallSlot<void>(table, Link, data);
    EXPECT_EQ(CallSlot(table, Usage, data), 2);
    CallSlot<void>(table, Delete, data);
    CallSlot<void>(table, Delete, nullptr);
    EXPECT_EQ(CallSlot<HashTable*>(table, Table)->Count(), 1U);
    CallSlot<void>(table, Kill);
    EXPECT_EQ(CallSlot(table, Count), 0);
    CallSlot<void>(table, Dispose);
}

TEST(ProtectedHashTable, StaysConsistentUnderManyThreads)
{
    ProtectedAtomTable table;
    table.Kill(1);
    EXPECT_EQ(table.Capacity(), 0U);
    table.Ensure();
    EXPECT_EQ(table.Capacity(), 15U);
    InParallel([&](int) {
        for (int number = 0; number < 100; ++number) {
            const std::string name = std::to_string(number);
            table.Lock();
            Atom* atom = table.HAdd(name.c_str());
            table.Release();
            if (number % 2 == 0)
                continue;
            table.Lock();
            table.HDelete(atom);
            table.Release();
        }
    });
    EXPECT_EQ(table.Count(), 50U);
    EXPECT_EQ(table.HFind("42")->usage, 8U);
}

// An exit jump runs the program's exit procedures while its other threads run on, so a table is still locked there:
// another thread that tries the table's lock while an exit procedure holds it finds it held.
TEST(ProtectedHashTable, IsLockedWhileAnExitJumpsProceduresRun)
{
    static IWaitableSyncObject* lock = nullptr;
    static ProtectedAtomTable* table = nullptr;
    const auto exitJump = [] {
        lock = NewMutex();
        table = new ProtectedAtomTable{lock};
        StdAtExit([] {
            table->Lock();
            TestThread{[] { Trace(lock->TryWait(0) == WaitResult::TimedOut ? "held " : "free "); }};
            table->HAdd("closing");
            table->Release();
            Trace("ran ");
        });
        RTLExitJump(6);
    };
    EXPECT_CHILD(exitJump(), 6, "held ran ");
}

// Program code derives its own tables and elements and reads their fields at fixed offsets after the table pointer.
TEST(HashTable, LaysOutItsFieldsAsProgramCodeReadsThem)
{
    const auto fieldAt = [](const void* object, size_t offset) {
        unsigned field;
        std::memcpy(&field, static_cast<const char*>(object) + offset, sizeof field);
        return field;
    };
    ProtectedAtomTable atoms;
    atoms.SetIgnoreCase(true);
    Atom* const first = atoms.HAdd("a");
    atoms.HAdd("b");
    EXPECT_EQ(fieldAt(&atoms, 8), 15u); // capacity
    EXPECT_EQ(fieldAt(&atoms, 12), 2u); // count
    EXPECT_EQ(fieldAt(&atoms, 20), 0u); // key kind: texts
    EXPECT_EQ(fieldAt(&atoms, 24) & 0xFF, 1u);
    EXPECT_EQ(fieldAt(&atoms, 28) & 0xFF, 1u); // owns the lock it made
    EXPECT_NE(fieldAt(&atoms, 32), 0u);

    auto* const* const slots = reinterpret_cast<Atom* const*>(static_cast<uintptr_t>(fieldAt(&atoms, 4)));
    EXPECT_EQ(slots['A' % 15], first); // the hash of "a" read as upper case
    EXPECT_EQ(fieldAt(first, 4), reinterpret_cast<uintptr_t>(first->GetAtomNamePtr()));
    EXPECT_EQ(fieldAt(first, 8), 1u);   // usage
    EXPECT_EQ(fieldAt(first, 12), 'A'); // hash
    EXPECT_STREQ(atoms.HNext(first)->key, "b");
    EXPECT_EQ(fieldAt(&atoms, 16), static_cast<unsigned>('B' % 15)); // the cursor, at the slot of "b"
}
