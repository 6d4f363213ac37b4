// Random work on a QUEUE, checked at every step against a plain list.
#include "support/queues.h"

#include <morvane/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Field 1 is a serial number; the keys are made of the others.
using Row = std::array<std::int32_t, 5>;

struct Key {
    int first, second;

    std::pair<int, int> Of(const Row& row) const
    {
        const auto value = [&](int field) { return field == 0 ? 0 : field < 0 ? -row[-field - 1] : row[field - 1]; };
        return {value(first), value(second)};
    }
};

class Model {
public:
    Model(unsigned padding, int keyCount)
        : queue{Declare::Long("Serial"), Declare::Long("A"), Declare::Long("B"),
                Declare::Long("C"),      Declare::Long("D"), Declare::String("Pad", padding)},
          keyCount{keyCount}
    {
    }

    void Step(bool growing)
    {
        const int choice = Random(10);
        const Key key = RandomKey();
        if (choice < (growing ? 4 : 1))
            Add(key);
        else if (choice == 9)
            Sort(key);
        else if (Get(key))
            choice < 5 ? Delete() : choice < 7 ? PutEntry() : Put();
        ASSERT_EQ(Contents(), rows);
    }

private:
    int Random(int limit) { return random() % limit; }
    Row& Buffer() { return *reinterpret_cast<Row*>(queue.data()); }
    Row NewRow() { return Buffer() = {++serial, Random(60), Random(20), Random(5), Random(3)}; }

    Key RandomKey()
    {
        const int n = Random(keyCount);
        return {(n / 4 % 2 ? -1 : 1) * (2 + n % 4), n < 8 ? 0 : 1 + n / 8};
    }

    std::vector<Row> Contents()
    {
        std::vector<Row> contents;
        for (int position = 1; queue.block.object && QueueGetAt(queue.block.object, position) == 0; ++position)
            contents.push_back(*reinterpret_cast<Row*>(QueueEntryRecord(queue.block.object)));
        return contents;
    }

    void Add(const Key& key)
    {
        const Row row = NewRow();
        int position = rows.size() + 1;
        if (const int form = Random(3); form == 0) {
            Mor$ADDqueue(queue);
        } else if (form == 1) {
            Mor$ADDqueueptr(queue, position = 1 + Random(position));
        } else {
            Sort(key);
            position = 1 + std::ranges::count_if(rows, [&](const Row& other) { return key.Of(other) <= key.Of(row); });
            Mor$ADDqueuekey(queue, key.first, key.second, 0);
        }
        EXPECT_EQ(Mor$POINTERqueue(queue), position);
        rows.insert(rows.begin() + position - 1, row);
    }

    // Where equal entries end up is the library's choice.
    void Sort(const Key& key)
    {
        Mor$SORTqueuekey(queue, key.first, key.second, 0);
        const std::vector<Row> sorted = Contents();
        EXPECT_TRUE(std::ranges::is_sorted(sorted, {}, [&](const Row& row) { return key.Of(row); }));
        std::vector<Row> found = sorted;
        std::ranges::sort(found);
        std::ranges::sort(rows);
        EXPECT_EQ(found, rows);
        rows = sorted;
    }

    // On an empty QUEUE the key would stay pending and decide the next ADD.
    bool Get(const Key& key)
    {
        if (rows.empty())
            return false;
        const auto wanted = key.Of(NewRow());
        Mor$GETqueuekey(queue, key.first, key.second, 0);
        const bool found = CurrentError() == Error::None;
        EXPECT_EQ(found, std::ranges::any_of(rows, [&](const Row& row) { return key.Of(row) == wanted; }));
        if (found) {
            EXPECT_EQ(key.Of(Buffer()), wanted);
            pointer = Mor$POINTERqueue(queue);
            EXPECT_EQ(rows.at(pointer - 1), Buffer());
        }
        return found;
    }

    void Put()
    {
        rows[pointer - 1] = NewRow();
        Mor$PUTqueue(queue);
    }

    // As a list control writes: the entry is edited beside the buffer, which holds what GET found or, to tell whether
    // the entry's old place is found by its stored contents, already the new values.
    void PutEntry()
    {
        const Row row{++serial, Random(60), Random(20), Random(5), Random(3)};
        if (Random(2))
            Buffer() = row;
        QueueObject* object = queue.block.object;
        ASSERT_EQ(QueueGetAt(object, pointer), 0);
        std::memcpy(QueueEntryRecord(object), &row, sizeof row);
        QueuePutEntry(object);
        rows[pointer - 1] = row;
    }

    void Delete()
    {
        Mor$DELETEqueue(queue);
        rows.erase(rows.begin() + pointer - 1);
    }

    DeclaredQueue queue;
    int keyCount;
    std::minstd_rand random{11};
    std::vector<Row> rows;
    int serial = 0;
    int pointer = 0;
};

} // namespace

// With 2 keys each is sought often enough to be hashed; 24 are more than a QUEUE keeps orders for.
TEST(QueueModel, AgreesWithAPlainList)
{
    for (const auto& [padding, keyCount] : {std::pair{4, 2}, {4, 24}, {200, 2}, {200, 24}}) {
        Model model(padding, keyCount);
        for (int step = 0; step < 2000 && !HasFailure(); ++step)
            model.Step(step % 1000 < 400);
    }
}
