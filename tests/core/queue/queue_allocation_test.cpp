// The library is linked into this program, so that its allocations come through the operator below, which refuses them
// when told to. Each operation is run with its first allocation refused, then with its second, and so on: whatever it
// managed, every sort order must still hold every entry, once.
#include "core/queue/key_hash_index.h"
#include "support/queues.h"

#include <morvane/errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

// Negative: every allocation is granted. Else the number still granted before every further one is refused.
int granted = -1;
int refusals = 0;
// When not 0, every allocation of exactly this size is refused as well.
std::size_t refusedSize = 0;

// A library that is refused this often is going round in circles; it is then let out, and the test fails.
constexpr int mostRefusals = 10'000;

} // namespace

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if ((granted == 0 || (refusedSize != 0 && size == refusedSize)) && ++refusals < mostRefusals)
        throw std::bad_alloc{};
    if (granted > 0)
        --granted;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc{};
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace {

using namespace Declare;

constexpr int id = 1, amount = 2, group = 3;

// Refuses allocations from the given one on, counted from 0, while it lives.
class Refusing {
public:
    explicit Refusing(int grantedFirst)
    {
        refusals = 0;
        granted = grantedFirst;
    }
    Refusing(const Refusing&) = delete;
    ~Refusing() { granted = -1; }
};

// Entries with a unique Id, a unique Amount (a DECIMAL, which is compared and hashed through its value object) and a
// Group shared by many. The current order is sorted by Id; an order by Amount has been sought often enough to be
// hashed, and is the one selected last unless the operation's set-up selects another.
class Ledger {
public:
    Ledger(int count, int groups, int roundsByAmount = 70)
    {
        // 4001 is prime, so that n * 17 % 4001 gives every n up to 4000 its own amount.
        for (int n = 1; n <= count; ++n) {
            queue.Set("Id", n);
            queue.Set("Amount", n * 17 % 4001);
            queue.Set("Group", n % groups);
            Mor$ADDqueue(queue);
        }
        Mor$SORTqueuekey(queue, id, 0);
        for (int round = 0; round < roundsByAmount; ++round) {
            queue.Set("Amount", (round % count + 1) * 17 % 4001);
            Mor$GETqueuekey(queue, amount, 0);
        }
    }

    // The Ids of the current order's entries, each found again by Id and by Amount; and every key's order, once it is
    // made the current one, holds the same entries.
    void ExpectWhole(const std::string& operation)
    {
        std::vector<std::string> ids = Ids();
        std::vector<std::pair<std::string, std::string>> rows;
        for (int position = 1; position <= static_cast<int>(ids.size()); ++position) {
            Mor$GETqueueptr(queue, position);
            rows.emplace_back(queue.Get("Id"), queue.Get("Amount"));
        }
        for (const auto& [wantedId, wantedAmount] : rows) {
            queue.Set("Id", wantedId);
            Mor$GETqueuekey(queue, id, 0);
            EXPECT_EQ(queue.Get("Amount"), wantedAmount) << operation << ": Id " << wantedId;
            queue.Set("Amount", wantedAmount);
            Mor$GETqueuekey(queue, amount, 0);
            EXPECT_EQ(queue.Get("Id"), wantedId) << operation << ": Amount " << wantedAmount;
        }
        std::ranges::sort(ids);
        for (const int key : {amount, group, id}) {
            Mor$SORTqueuekey(queue, key, 0);
            std::vector<std::string> ordered = Ids();
            std::ranges::sort(ordered);
            EXPECT_EQ(ordered, ids) << operation << ": the order of field " << key;
        }
    }

    DeclaredQueue queue{Long("Id"), Decimal("Amount", 3, 0), Long("Group")};

private:
    std::vector<std::string> Ids()
    {
        std::vector<std::string> ids;
        for (int position = 1; position <= Mor$RECORDSqueue(queue); ++position) {
            Mor$GETqueueptr(queue, position);
            ids.push_back(queue.Get("Id"));
        }
        return ids;
    }
};

// The operation runs while allocations are refused, so it only calls the library; what it did is checked after.
struct Operation {
    const char* name;
    std::function<void(Ledger&)> setUp;
    std::function<void(Ledger&)> run;
    std::function<void(Ledger&)> check = [](Ledger&) {};
};

// Runs the operation on a new ledger with its first allocation refused, then its second, and so on, until it needs
// no more than it is granted.
void ExpectWholeWhateverIsRefused(const Operation& operation, int count, int groups, int roundsByAmount = 70)
{
    for (int grantedFirst = 0;; ++grantedFirst) {
        Ledger ledger(count, groups, roundsByAmount);
        operation.setUp(ledger);
        int refused;
        {
            const Refusing refusing{grantedFirst};
            operation.run(ledger);
            refused = refusals;
        }
        const std::string name = operation.name + std::string(" with allocation ") + std::to_string(grantedFirst);
        EXPECT_LT(refused, mostRefusals) << name;
        operation.check(ledger);
        ledger.ExpectWhole(name);
        if (refused == 0 || testing::Test::HasFailure())
            return;
    }
}

void Select(Ledger& ledger, int position)
{
    Mor$GETqueueptr(ledger.queue, position);
}

void NewEntry(Ledger& ledger)
{
    ledger.queue.Set("Id", 100);
    ledger.queue.Set("Amount", 5000);
}

} // namespace

TEST(QueueWithoutMemory, KeepsEveryEntryInEveryOrderOrInNone)
{
    const Operation operations[] = {
        {"DELETE", [](Ledger& ledger) { Select(ledger, 5); }, [](Ledger& ledger) { Mor$DELETEqueue(ledger.queue); }},
        {"ADD", NewEntry, [](Ledger& ledger) { Mor$ADDqueue(ledger.queue); }},
        {"ADD by Amount", NewEntry, [](Ledger& ledger) { Mor$ADDqueuekey(ledger.queue, amount, 0); }},
        {"PUT of a new Amount",
         [](Ledger& ledger) {
             Select(ledger, 5);
             ledger.queue.Set("Amount", 5000);
         },
         [](Ledger& ledger) { Mor$PUTqueue(ledger.queue); }},
        {"PUT by Id of a new Id",
         [](Ledger& ledger) {
             Select(ledger, 5);
             ledger.queue.Set("Id", 100);
         },
         [](Ledger& ledger) { Mor$PUTqueuekey(ledger.queue, id, 0); }},
        {"SORT by Group", [](Ledger&) {}, [](Ledger& ledger) { Mor$SORTqueuekey(ledger.queue, group, 0); }},
    };
    for (const Operation& operation : operations)
        ExpectWholeWhateverIsRefused(operation, 40, 4);
}

// Orders of one entry were sorted without comparing anything. The ADD is the first to compare by the Amount keys, after
// the orders by Id and Group, which it meets first, have taken the entry.
TEST(QueueWithoutMemory, AddsToEveryOrderOrToNoneWhenItIsTheFirstToCompare)
{
    const Operation adding{"ADD after SORTs of one entry",
                           [](Ledger& ledger) {
                               Mor$SORTqueuekey(ledger.queue, group, 0);
                               Mor$SORTqueuekey(ledger.queue, amount, 0);
                               Mor$SORTqueuekey(ledger.queue, -amount, 0);
                               NewEntry(ledger);
                           },
                           [](Ledger& ledger) { Mor$ADDqueue(ledger.queue); }};
    ExpectWholeWhateverIsRefused(adding, 1, 1, 0);
}

// Two thousand entries in twenty groups: when the Group key turns hashed, its index is made for two thousand values
// and then shrunk to what the twenty need. A shrink that finds no memory must not be tried again and again.
TEST(QueueWithoutMemory, KeepsAnIndexLargerThanItNeedBe)
{
    const Operation hashing{"The 65th GET by Group",
                            [](Ledger& ledger) {
                                for (int round = 0; round < 64; ++round) {
                                    ledger.queue.Set("Group", round % 20);
                                    Mor$GETqueuekey(ledger.queue, group, 0);
                                }
                                ledger.queue.Set("Group", 7);
                            },
                            [](Ledger& ledger) { Mor$GETqueuekey(ledger.queue, group, 0); },
                            [](Ledger& ledger) {
                                EXPECT_EQ(ledger.queue.Get("Group"), "7");
                                EXPECT_EQ(ledger.queue.Get("Id").back(), '7');
                            }};
    ExpectWholeWhateverIsRefused(hashing, 2000, 20);
}

// A key that is sought often enough is given a hash index. When the index cannot be made, the key stays plain and
// the GET still finds its entry; the program learns of the lack of memory, as it does when the index's table cannot
// grow or shrink.
TEST(QueueWithoutMemory, AnIndexThatCannotBeMadeSetsTheError)
{
    int refusalsSeen = 0;
    for (int grantedFirst = 0;; ++grantedFirst) {
        Ledger ledger(40, 4, 64);
        ledger.queue.Set("Amount", 17);
        int refused;
        Error error;
        {
            const Refusing refusing{grantedFirst};
            Mor$GETqueuekey(ledger.queue, amount, 0);
            refused = refusals;
            error = CurrentError();
        }
        const std::string name = "The 65th GET by Amount with allocation " + std::to_string(grantedFirst);
        EXPECT_EQ(error, refused ? Error::InsufficientMemory : Error::None) << name;
        EXPECT_EQ(ledger.queue.Get("Id"), "1") << name;
        ledger.ExpectWhole(name);
        if (refused == 0)
            break;
        ++refusalsSeen;
    }
    EXPECT_GT(refusalsSeen, 0);
}

// A hash index whose table cannot grow goes on filling the table it has, and reports each growth that failed. Once
// the table is full, an ADD of one more value gives the index up, and reports that too; the key then searches without
// an index and needs no more memory for one.
TEST(QueueWithoutMemory, AFullIndexThatCannotGrowIsGivenUpWithTheError)
{
    constexpr int slots = 256, firstGrowth = 3 * slots / 4 + 1;
    Ledger ledger(40, 4);
    refusals = 0;
    refusedSize = 2 * slots * sizeof(KeySlot);
    std::vector<Error> errors;
    for (int n = 41; n <= slots + 10; ++n) {
        ledger.queue.Set("Id", n);
        ledger.queue.Set("Amount", n * 17 % 4001);
        ledger.queue.Set("Group", n % 4);
        Mor$ADDqueue(ledger.queue);
        errors.push_back(CurrentError());
    }
    refusedSize = 0;
    EXPECT_GT(refusals, 0);
    for (int n = 41; n <= slots + 10; ++n) {
        const Error expected = n >= firstGrowth && n <= slots + 1 ? Error::InsufficientMemory : Error::None;
        EXPECT_EQ(errors[n - 41], expected) << "the ADD of value " << n;
    }
    EXPECT_EQ(Mor$RECORDSqueue(ledger.queue), slots + 10);
    ledger.ExpectWhole("ADDs while the index cannot grow");
}
