#include "support/queues.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/errors.h>
#include <morvane/international.h>

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Declare;

namespace {

constexpr int id = 1, name = 2;

class People : public testing::Test {
protected:
    People()
    {
        people.Add({"3", "Cy"});
        people.Add({"1", "Bo"});
        people.Add({"2", "Al"});
    }

    Error Find(const char* wanted)
    {
        people.Set("Name", wanted);
        Mor$GETqueuekey(people, name, 0);
        return CurrentError();
    }

    DeclaredQueue people{Long("Id"), String("Name", 8)};
};

int ByLastLetter(void* first, unsigned size, const void*, void* second, unsigned, const void*)
{
    EXPECT_EQ(size, 12u);
    return static_cast<char*>(first)[5] - static_cast<char*>(second)[5];
}

} // namespace

TEST_F(People, RenamingThroughASecondKeyKeepsTheOrder)
{
    Mor$SORTqueuekey(people, id, 0);
    ASSERT_EQ(Find("Cy"), Error::None);
    EXPECT_EQ(Mor$POINTERqueue(people), 3);
    people.Set("Name", "Ab");
    Mor$PUTqueue(people);
    EXPECT_EQ(Find("Cy"), Error::EntryNotFound);
    EXPECT_EQ(Find("Ab"), Error::None);
    EXPECT_EQ(people.Column("Name"), "Bo Al Ab");
}

// A GET by the key that the call before selected takes a short way, which must come to what the long one would.
TEST_F(People, AGetByTheKeySelectedLastFindsWhatAGetByAnyKeyWould)
{
    struct Step {
        std::function<void()> before;
        std::vector<int> key;
        const char* label;
        const char* value;
        Error error;
        int pointer; // 0 for none to check
    };
    const auto sortById = [&] { Mor$SORTqueuekey(people, id, 0); };
    const auto freeId = [&] { Mor$FREEqueuekey(people, id, 0); };
    const Step steps[] = {
        {sortById, {id}, "Id", "2", Error::None, 2},
        {nullptr, {id}, "Id", "3", Error::None, 3},
        {nullptr, {id}, "Id", "7", Error::EntryNotFound, 0},
        {nullptr, {id, 9}, "Id", "3", Error::InvalidFieldTypeDescriptor, 0},
        {nullptr, {name}, "Name", "Cy", Error::None, 3},
        {nullptr, {id}, "Id", "1", Error::None, 1},
        {freeId, {id}, "Id", "2", Error::None, 2},
        {nullptr, {-id}, "Id", "1", Error::None, 1},
    };
    for (const Step& step : steps) {
        if (step.before)
            step.before();
        people.Set(step.label, step.value);
        std::vector<int> numbers = step.key;
        numbers.resize(3);
        Mor$GETqueuekey(people, numbers[0], numbers[1], numbers[2]);
        EXPECT_EQ(CurrentError(), step.error) << step.label << " " << step.value;
        if (step.pointer) {
            EXPECT_EQ(Mor$POINTERqueue(people), step.pointer) << step.label << " " << step.value;
        }
    }
}

TEST_F(People, AKeyedPutMovesTheEntryAndAPlainOneUnsortsTheQueue)
{
    Mor$SORTqueuekey(people, id, 0);
    Mor$GETqueueptr(people, 1);
    people.Set("Id", 9);
    Mor$PUTqueuekey(people, id, 0);
    EXPECT_EQ(Mor$POINTERqueue(people), 3);
    people.Set("Id", 0L);
    Mor$PUTqueue(people);
    EXPECT_EQ(people.Column("Id"), "2 3 0");
    Mor$SORTqueuekey(people, id, 0);
    EXPECT_EQ(people.Column("Id"), "0 2 3");
}

TEST_F(People, KeysAreNamedByTextAndByFunction)
{
    const StackMark mark;
    people.Add({"2", "Zu"});
    Push(" -id,,  +NAME ");
    Mor$SORTqueueskey(people);
    EXPECT_EQ(people.Column("Name"), "Cy Al Zu Bo");
    Mor$SORTqueuefkey(people, ByLastLetter);
    EXPECT_EQ(people.Column("Name"), "Al Bo Zu Cy");

    for (const char* bad : {",Id", "Id Nope", "-"}) {
        Push(bad);
        Mor$ADDqueueskey(people);
        EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor) << bad;
    }
    Mor$GETqueuekey(people, INT_MIN, 0);
    Mor$SORTqueuefkey(people, nullptr);
    EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor);
    Push("Id");
    Mor$GETqueueskey(nullptr);
    EXPECT_EQ(CurrentError(), Error::MemoryCorrupted);
    EXPECT_EQ(Mor$RECORDSqueue(people), 4);
    EXPECT_TRUE(mark.Reached());
}

TEST_F(People, AFunctionKeyAddsFindsMovesAndIsForgotten)
{
    Mor$SORTqueuefkey(people, ByLastLetter);
    people.Set("Id", 4);
    people.Set("Name", "Ed");
    Mor$ADDqueuefkey(people, ByLastLetter);
    EXPECT_EQ(Mor$POINTERqueue(people), 1);
    EXPECT_EQ(people.Column("Name"), "Ed Al Bo Cy");

    people.Set("Name", "Qq");
    Mor$GETqueuefkey(people, ByLastLetter);
    EXPECT_EQ(CurrentError(), Error::EntryNotFound);
    // Without a function nothing happens, not even the clearing of ERRORCODE.
    Mor$ADDqueuefkey(people, nullptr);
    Mor$GETqueuefkey(people, nullptr);
    Mor$PUTqueuefkey(people, nullptr);
    EXPECT_EQ(CurrentError(), Error::EntryNotFound);
    EXPECT_EQ(Mor$RECORDSqueue(people), 4);

    people.Set("Name", "Xo");
    Mor$GETqueuefkey(people, ByLastLetter);
    ASSERT_EQ(CurrentError(), Error::None);
    EXPECT_EQ(people.Get("Id"), "1");
    EXPECT_EQ(Mor$POINTERqueue(people), 3);
    people.Set("Name", "Bz");
    Mor$PUTqueuefkey(people, ByLastLetter);
    EXPECT_EQ(Mor$POINTERqueue(people), 4);
    EXPECT_EQ(people.Column("Name"), "Ed Al Cy Bz");

    Mor$GETqueueptr(people, 9);
    Mor$FREEqueuefkey(people, nullptr);
    EXPECT_EQ(CurrentError(), Error::None);
    Mor$FREEqueuefkey(people, ByLastLetter);
    EXPECT_EQ(CurrentError(), Error::None);
    EXPECT_EQ(people.Column("Name"), "Ed Al Cy Bz");
}

TEST_F(People, ATextKeyMovesAnEntryAndIsForgotten)
{
    const StackMark mark;
    Push("Name");
    Mor$SORTqueueskey(people);
    Mor$GETqueueptr(people, 1);
    ASSERT_EQ(people.Get("Name"), "Al");
    people.Set("Name", "Dan");
    Push("Name");
    Mor$PUTqueueskey(people);
    EXPECT_EQ(Mor$POINTERqueue(people), 3);
    EXPECT_EQ(people.Column("Name"), "Bo Cy Dan");

    const struct {
        QueueBlock* block;
        const char* key;
        Error error;
    } rows[] = {{people, "Nope", Error::InvalidFieldTypeDescriptor},
                {people, "Name", Error::None},
                {nullptr, "Name", Error::None}};
    for (const auto& row : rows) {
        Mor$GETqueueptr(people, 9);
        Push(row.key);
        Mor$FREEqueueskey(row.block);
        EXPECT_EQ(CurrentError(), row.error) << row.key;
    }
    Push("Nope");
    Mor$PUTqueueskey(people);
    EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor);
    EXPECT_EQ(people.Column("Name"), "Bo Cy Dan");
    EXPECT_TRUE(mark.Reached());
}

TEST(Queue, DescribesTheFieldsOfItsBuffer)
{
    DeclaredQueue queue{Short("A"), Group("G", {Long("B"), Long("C").Dim(3)}), String("D", 5)};
    const StackMark mark;
    std::string found;
    for (unsigned n = 0; n <= 6; ++n) {
        Mor$WHOqueue(queue, n);
        found += Pop() + (Mor$ISGROUPqueue(queue, n) ? "*" : "") + std::to_string(Mor$HOWMANYqueue(queue, n)) + ' ';
    }
    EXPECT_EQ(found, "*1 A1 G*1 B1 C3 D1 0 ");

    char reference[40];
    std::snprintf(reference, sizeof reference, "%d:0:%d", reinterpret_cast<int>(queue.data()),
                  reinterpret_cast<int>(queue.descriptor()));
    Mor$GETGROUPqueue(queue, 0, 0);
    EXPECT_EQ(Pop(), reference);
    // The group's own descriptor is made elsewhere; its address and size are what tell.
    Mor$GETGROUPqueue(queue, 2, 0);
    const std::string group = Pop();
    EXPECT_EQ(group.substr(0, group.rfind(':') + 1), std::to_string(reinterpret_cast<int>(queue.data()) + 2) + ":16:");
    Mor$GETGROUPqueue(queue, 3, 0);
    EXPECT_EQ(Pop(), "");

    EXPECT_EQ(Mor$HOWMANYqueue(nullptr, 1), 0u);
    EXPECT_EQ(Mor$ISGROUPqueue(nullptr, 0), 0u);
    Mor$WHOqueue(nullptr, 1);
    Mor$GETGROUPqueue(nullptr, 0, 0);
    EXPECT_EQ(Pop() + Pop(), "");
    EXPECT_TRUE(mark.Reached());
}

TEST_F(People, PositionNamesTheFirstEqualOrWhereTheRecordWouldGo)
{
    people.Add({"2", "Di"});
    Mor$SORTqueuekey(people, id, 0);
    for (const auto& [wanted, position, error] : {std::tuple{0, 1, 30}, {2, 2, 0}, {3, 4, 0}, {7, 5, 30}}) {
        people.Set("Id", wanted);
        EXPECT_EQ(Mor$POSITIONqueue(people), position);
        EXPECT_EQ(Mor$ERRORCODE(), error);
    }
}

TEST_F(People, ThePointerOutlivesItsEntry)
{
    const int changes = Mor$NUMCHANGESqueue(people);
    Mor$DELETEqueue(people);
    EXPECT_EQ(Mor$POINTERqueue(people), 3);
    Mor$DELETEqueue(people);
    EXPECT_EQ(CurrentError(), Error::EntryNotFound);
    Mor$GETqueueptr(people, 0);
    EXPECT_EQ(Mor$POINTERqueue(people), 0);
    Mor$FREEqueuekey(people, name, 0);
    Mor$FREEqueuea(people);
    EXPECT_EQ(Mor$NUMCHANGESqueue(people), changes + 3);
    EXPECT_EQ(Mor$RECORDSqueue(people), 0);
}

TEST_F(People, AKeyLeftPendingGivesWayToAnother)
{
    Mor$SORTqueuekey(people, id, 0);
    Mor$GETqueueptr(people, 0);
    Mor$PUTqueuekey(people, -name, 0);
    ASSERT_EQ(CurrentError(), Error::EntryNotFound);
    people.Set("Id", 1);
    people.Set("Name", "Cy");
    Mor$GETqueuekey(people, id, 0);
    EXPECT_EQ(people.Get("Name"), "Bo");
}

TEST_F(People, AListEditsAnEntryWithoutTheBuffer)
{
    ASSERT_EQ(Find("Bo"), Error::None);
    people.Set("Name", "Zo");
    QueueObject* object = people.block.object;
    EXPECT_EQ(QueueGetAt(object, 4), 1);
    ASSERT_EQ(QueueGetAt(object, 2), 0);
    Push("Zo");
    QueueEntryFieldUfo(object, name)->Pop();
    QueuePutEntry(object);
    EXPECT_EQ(Find("Zo"), Error::None);
    EXPECT_EQ(people.Column("Name"), "Cy Zo Al");
}

// Worked out by hand: the upper run goes first, and each run goes on over its equals.
TEST(Queue, AMergeMovesEqualEntriesPastEachOther)
{
    DeclaredQueue queue{Long("Key"), String("Tag", 1)};
    for (int n = 0; n < 10; ++n)
        queue.Add({std::string(1, "2233412235"[n]), std::string(1, 'a' + n)});
    Mor$SORTqueuekey(queue, 1, 0);
    EXPECT_EQ(queue.Column("Tag"), "f g h a b c d i e j");
}

int ByKey(void* first, unsigned, const void*, void* second, unsigned, const void*)
{
    std::int32_t a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    return (a > b) - (a < b);
}

int ByKeyDescending(void* first, unsigned firstSize, const void*, void* second, unsigned secondSize, const void*)
{
    return ByKey(second, secondSize, nullptr, first, firstSize, nullptr);
}

// A key of one LONG sorts in a way of its own, which must leave equal entries where a key of any other kind would:
// values that repeat often, and values spread over the range that repeat only at odd places far apart, where every
// second entry of the first two thirds is no help in telling.
TEST(Queue, ALongKeyLeavesEqualEntriesWhereAFunctionKeyDoes)
{
    const auto spread = [](int n) { return (n * 7919) % 100003 - 50000; };
    const std::pair<const char*, std::function<int(int)>> kinds[] = {
        {"often", [](int n) { return n % 97 == 0 ? (n % 2 ? INT_MAX : INT_MIN) : (n * 7919) % 23 - 11; }},
        {"seldom", [&](int n) { return n % 2 && n > 2100 ? spread(n - 1000) : spread(n); }},
    };
    for (const auto& [kind, key] : kinds) {
        const auto tagsAfter = [&](auto sort) {
            DeclaredQueue queue{Long("Key"), Long("Tag")};
            for (int n = 0; n < 3000; ++n)
                queue.Add({std::to_string(key(n)), std::to_string(n)});
            sort(queue);
            return queue.Column("Tag");
        };
        EXPECT_EQ(tagsAfter([](DeclaredQueue& queue) { Mor$SORTqueuekey(queue, 1, 0); }),
                  tagsAfter([](DeclaredQueue& queue) { Mor$SORTqueuefkey(queue, ByKey); }))
            << kind;
        EXPECT_EQ(tagsAfter([](DeclaredQueue& queue) { Mor$SORTqueuekey(queue, -1, 0); }),
                  tagsAfter([](DeclaredQueue& queue) { Mor$SORTqueuefkey(queue, ByKeyDescending); }))
            << kind;
    }
}

// Values that are all different take a sort of their own: all over the range, or alike in their upper bytes.
TEST(Queue, ALongKeySortsDifferentValuesIntoOrderEitherWay)
{
    const std::pair<const char*, std::function<int(int)>> kinds[] = {
        {"spread", [](int n) { return n == 7    ? INT_MIN
                                      : n == 11 ? INT_MAX
                                                : (n * 7919) % 100003 - 50000; }},
        {"alike above", [](int n) { return 4000 - (n * 13) % 3000; }},
    };
    for (const auto& [kind, value] : kinds) {
        for (const int direction : {1, -1}) {
            DeclaredQueue queue{Long("Key"), Long("Tag")};
            std::vector<int> order(3000);
            for (int n = 0; n < 3000; ++n) {
                queue.Add({std::to_string(value(n)), std::to_string(n)});
                order[n] = n;
            }
            std::ranges::sort(order,
                              [&](int a, int b) { return direction > 0 ? value(a) < value(b) : value(a) > value(b); });
            std::string tags;
            for (const int n : order)
                tags += (tags.empty() ? "" : " ") + std::to_string(n);
            Mor$SORTqueuekey(queue, direction, 0);
            EXPECT_EQ(queue.Column("Tag"), tags) << kind << " " << direction;
        }
    }
}

TEST(Queue, EachTypeOfKeySortsByValue)
{
    for (const FieldDeclaration& field :
         {Short("K"), Real("K"), Decimal("K", 4, 0), Pictured("K", "@N-3"), {TypeCode::Sreal, "K"}}) {
        DeclaredQueue queue{field};
        for (const char* value : {"10", "-12", "9"})
            queue.Add({value});
        Mor$SORTqueuekey(queue, 1, 0);
        std::string values;
        for (int position = 1; position <= 3; ++position) {
            Mor$GETqueueptr(queue, position);
            values += std::to_string(queue.View("K")->Long()) + " ";
        }
        EXPECT_EQ(values, "-12 9 10 ") << int{field.type};
    }
}

TEST(Queue, EqualKeysWithOtherBytesAreFoundHoweverOftenTheyAreSought)
{
    DeclaredQueue queue{Cstring("Code", 4)};
    for (int n = 0; n < 90; ++n)
        queue.Add({std::to_string(n)});
    for (int round = 0; round < 200; ++round) {
        std::memcpy(queue.data(), round % 2 ? "7\0xy" : "7 \0z", 4);
        Mor$GETqueuekey(queue, 1, 0);
        ASSERT_EQ(Mor$POINTERqueue(queue), 8);
    }
}

// Under a collation in which two letters weigh the same, texts with different bytes are equal, which no hash of the
// bytes follows: such keys must keep to the binary search.
TEST(Queue, TextsThatACollationMakesEqualAreFoundHoweverOftenTheyAreSought)
{
    IntlTables& tables = *Mor$isfinfo();
    const IntlTables saved = tables;
    tables.weights['y'] = tables.weights['x'];
    DeclaredQueue queue{Cstring("Code", 4)};
    for (int n = 10; n < 60; ++n)
        queue.Add({std::to_string(n) + "x"});
    Mor$SORTqueuekey(queue, 1, 0);
    for (int round = 0; round < 200; ++round) {
        std::memcpy(queue.data(), "17y", 4);
        Mor$GETqueuekey(queue, 1, 0);
        ASSERT_EQ(Mor$POINTERqueue(queue), 8) << round;
    }
    tables = saved;
}

// A program may change the collation while a text key is hashed. Once two letters weigh the same, texts that differ
// only in them are equal, and a GET finds the first of them, as the binary search does, also after that one is deleted.
TEST(Queue, TextsThatACollationMadeEqualSinceTheKeyWasHashedAreFound)
{
    struct SavedTables {
        IntlTables& tables = *Mor$isfinfo();
        const IntlTables saved = tables;
        ~SavedTables() { tables = saved; }
    };
    const std::pair<FieldDeclaration, std::string> keys[] = {
        {String("Code", 1), ""},      // one byte
        {Cstring("Code", 4), "k"},    // up to four
        {String("Code", 20), "key "}, // wide
    };
    std::string letters;
    for (char letter = 'a'; letter <= 'y'; ++letter)
        letters += {letter, char(std::toupper(letter))};
    const auto tag = [](char letter) { return std::to_string(int{letter}); };
    for (const auto& [field, prefix] : keys) {
        const SavedTables collation;
        DeclaredQueue queue{field, Long("Tag")};
        for (const char letter : letters)
            queue.Add({prefix + letter, tag(letter)});
        Mor$SORTqueuekey(queue, 1, 0);
        const auto find = [&](char letter) {
            queue.Set("Code", prefix + letter);
            Mor$GETqueuekey(queue, 1, 0);
            return CurrentError() == Error::None ? queue.Get("Tag") : "not found";
        };
        for (std::size_t round = 0; round < 2 * letters.size(); ++round) {
            const char letter = letters[round % letters.size()];
            ASSERT_EQ(find(letter), tag(letter)) << int{field.type};
        }
        collation.tables.weights['y'] = collation.tables.weights['x'];
        EXPECT_EQ(find('y'), tag('x')) << int{field.type};
        Mor$DELETEqueue(queue);
        EXPECT_EQ(find('x'), tag('y')) << int{field.type};
        EXPECT_EQ(find('w'), tag('w')) << int{field.type};
    }
}

// Once a key of two to four bytes is hashed, its values are told apart by all their bytes: here many differ only in
// their last one, or only in their first.
TEST(Queue, AHashedSmallKeyFindsValuesThatDifferInOneByte)
{
    const auto text = [](int n) { return std::string{char('A' + n / 10), 'k', char('0' + n % 10)}; };
    const auto number = [](int n, int shift) { return std::to_string((n % 7 + 1) << shift | n / 7); };
    const std::pair<FieldDeclaration, std::function<std::string(int)>> keys[] = {
        {Short("Key"), [&](int n) { return number(n, 8); }},
        {String("Key", 3), text},
        {Cstring("Key", 4), text},
        {Pstring("Key", 4), text},
        {Long("Key"), [&](int n) { return number(n, 24); }},
    };
    constexpr int count = 60;
    for (const auto& [field, value] : keys) {
        DeclaredQueue queue{field, Long("Tag")};
        for (int n = 0; n < count; ++n)
            queue.Add({value(n), std::to_string(n)});
        Mor$SORTqueuekey(queue, 1, 0);
        for (int round = 0; round < 3 * count; ++round) {
            const int wanted = round * 7 % count;
            queue.Set("Key", value(wanted));
            Mor$GETqueuekey(queue, 1, 0);
            ASSERT_EQ(Mor$ERRORCODE(), 0) << int{field.type} << " " << value(wanted);
            ASSERT_EQ(queue.Get("Tag"), std::to_string(wanted)) << int{field.type} << " " << value(wanted);
        }
    }
}

// A GET copies the entry into the buffer: a record of any length comes back whole.
TEST(Queue, AGetCopiesARecordOfAnyLengthWhole)
{
    for (unsigned size = 1; size <= 40; ++size) {
        DeclaredQueue queue{String("Text", size)};
        std::string bytes(size, ' ');
        for (unsigned n = 0; n < size; ++n)
            bytes[n] = static_cast<char>('a' + n % 26);
        queue.Set("Text", bytes);
        Mor$ADDqueue(queue);
        std::memset(queue.data(), 0, size);
        Mor$GETqueueptr(queue, 1);
        EXPECT_EQ(std::string(queue.data(), size), bytes) << size;
    }
}

TEST(Queue, ANewOneIsClearedAndALongRecordHasItsStringTailsTidied)
{
    const DeclaredRecord layout{Cstring("Note", 200), String("Code", 2)};
    QueueBlock* queue = Mor$NEWqueue(layout.descriptor());
    ASSERT_EQ(queue->recordSize, 202u);
    char* buffer = static_cast<char*>(queue->buffer);
    EXPECT_EQ(std::string_view(buffer + 200, 2), "  ");
    EXPECT_EQ(Mor$RECORDSqueue(queue), 0);
    EXPECT_EQ(queue->object, nullptr);

    std::memcpy(buffer, "hi\0old", 6);
    Mor$ADDqueue(queue);
    EXPECT_EQ(buffer[3], 0);
    Mor$CLEARqueue(queue, 0);
    EXPECT_STREQ(buffer, "");
    Mor$GETqueueptr(queue, 1);
    const UfoPtr note{Mor$WHATqueue(queue, 1, 0)};
    note->Push();
    EXPECT_EQ(Pop(), "hi");
    EXPECT_EQ(Mor$WHEREqueue(queue, note.get()), 1u);
    Mor$DISPOSEqueue(queue);
}

TEST(Queue, LackOfMemoryLeavesItWhole)
{
    DeclaredQueue queue{String("Text", 1 << 20)};
    for (unsigned n = 0; n < queue.size(); ++n)
        queue.data()[n] = n % 251;
    Mor$ADDqueue(queue);

    std::vector<void*> reserved;
    reserved.reserve(100'000);
    for (std::size_t size = 1 << 28; size >= 1 << 19; size /= 2) {
        while (void* pages = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
            reserved.push_back(pages);
    }
    int added = 0;
    do
        Mor$ADDqueue(queue);
    while (CurrentError() == Error::None && ++added < 100);
    const Error error = CurrentError();
    for (void* pages : reserved)
        VirtualFree(pages, 0, MEM_RELEASE);

    EXPECT_EQ(error, Error::InsufficientMemory);
    EXPECT_EQ(Mor$RECORDSqueue(queue), 1 + added);
}
