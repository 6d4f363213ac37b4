// Every interface is driven by slot number here, as a caller without the C++ declarations would.

#include "support/in_parallel.h"
#include "support/slots.h"
#include "support/values.h"

#include <morvane/interface_array.h>
#include <morvane/interface_table.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace {

// The enumerators are slot numbers, so their order must match the interface. These three come
// first in the counted interfaces below, whose own lists therefore start at 3.
enum { Link, Release, GetUsage };

// Notes its name in a log when it is destroyed.
struct Named final : Counted<IInterface> {
    explicit Named(char name, std::string* log = nullptr) : name(name), log(log) {}

    ~Named() override
    {
        if (log)
            *log += name;
    }

    char name;
    std::string* log;
};

char NameOf(const void* object)
{
    // A cast from void adjusts nothing, so the pointer must be the address of the Named itself.
    // The dash keeps a null visible in a string of names.
    return object ? static_cast<const Named*>(object)->name : '-';
}

int SameName(const IInterface* first, const IInterface* second)
{
    return NameOf(first) == NameOf(second);
}

// Gives an order, negative to positive, for SetSort, whereas SameName above answers yes or no for
// SetCompare.
int ByName(const IInterface* first, const IInterface* second)
{
    return NameOf(first) - NameOf(second);
}

std::string Names(IArray* array)
{
    // Positions depend on the base, so it is set to 0 for the walk and put back afterwards;
    // callers can go on with their own numbering. The length of the string serves as the next
    // position, since each element adds one character.
    const unsigned base = array->SetBase(0);
    std::string names;
    while (names.size() < array->Items())
        names += NameOf(array->QueryElement(names.size()));
    array->SetBase(base);
    return names;
}

InterfacePtr<IUniqueArray> SetOf(std::string_view names, unsigned base = 0)
{
    // No comparison is set, so elements with the same name are different objects to the array, and
    // "cabb" keeps both of its b's. Passing true hands over the reference that came with new.
    InterfacePtr<IUniqueArray> array{NewUniqueArray(base, nullptr)};
    for (const char name : names)
        array->Add(new Named(name), true);
    return array;
}

} // namespace

TEST(DynStrHandle, BuildsAndStoresText)
{
    enum {
        PushString,
        Text,
        Kill,
        PopString,
        Cat,
        CatDecimal,
        CatCString,
        CatBase,
        CatChar,
        Clip,
        Trunc,
        Length,
        Quote,
        UnQuote,
        PadTo,
        StoreString,
        StoreCString,
        CharAt,
        CStr,
        GetDynStr
    };
    const StackMark mark;
    IDynStr* text = Mor$NewDynStr();
    CallSlot<void>(text, Cat, 4, "ab  ");
    CallSlot<void>(text, Clip);
    Push("cd", "");
    CallSlot<void>(text, PopString);
    CallSlot<void>(text, PopString);
    CallSlot<void>(text, CatDecimal, 1, 2, "\x01\x25");
    CallSlot<void>(text, CatCString, 1, "xy");
    CallSlot<void>(text, CatBase, 255, 0x10010);
    CallSlot<void>(text, CatChar, '!');
    CallSlot<void>(text, PushString);
    CallSlot<void>(text, Trunc, 3);
    // The text was pushed before the cut to three characters and comes back whole, so the stack
    // holds a copy.
    EXPECT_EQ(Pop(), "abcd12.5xy0FFH!");
    EXPECT_EQ(CallSlot<char>(text, CharAt, 2), 'c');
    EXPECT_EQ(CallSlot<char>(text, CharAt, 3), 0);

    char field[] = "#####";
    // Two characters of the text are stored and padded with blanks to the width of 4; the fifth
    // character of the field stays as it was.
    CallSlot<void>(text, StoreString, 4, field, 2);
    EXPECT_STREQ(field, "ab  #");
    CallSlot<void>(text, StoreCString, 5, field, -1);
    EXPECT_STREQ(field, "abc");
    // Pushes from offset 1, with the length 100 cut to what is there, so bc is appended to abc and
    // the padding adds one blank.
    CallSlot<DynStr*>(text, GetDynStr)->PushString(1, 100);
    CallSlot<void>(text, PopString);
    CallSlot<void>(text, PadTo, 6);
    EXPECT_STREQ(CallSlot<char*>(text, Text), "abcbc ");

    CallSlot<void>(text, Kill);
    // The last text pushed is on top, so Quote takes it's and doubles its quote. UnQuote then
    // starts at position 4, just after the opening quote: <65> becomes A, the doubled quote
    // becomes one, and the closing quote at 10 ends it, so it returns 11, the position after it.
    Push("x='<65>''' y", "it's");
    CallSlot<void>(text, Quote);
    EXPECT_EQ(CallSlot(text, UnQuote, 4), 11);
    Push("short");
    // A start beyond the text returns 0 and adds nothing, but still takes the text off the stack,
    // as the mark confirms.
    EXPECT_EQ(CallSlot(text, UnQuote, 99), 0);
    EXPECT_STREQ(CallSlot<char*>(text, CStr), "it''sA'");
    EXPECT_EQ(CallSlot(text, Length), 7);
    Mor$DisposeDynStr(text);
    Mor$DisposeDynStr(nullptr);
    EXPECT_TRUE(mark.Reached());
}

TEST(StringVal, HoldsAText)
{
    enum {
        GetValue = 3,
        GetValue1,
        GetValue2,
        SetValue,
        SetValueI,
        SetMorValue,
        AppendMorValue,
        AppendValueS,
        AppendValueUL,
        AppendValueL,
        AppendValueC,
        AppendValueI,
        AppendValue,
        ClearValue,
        Length,
        Upper,
        Equals,
        EqualsNoCase,
        EqualsI,
        EqualsNoCaseI,
        PopString,
        PushString
    };
    IStringVal* text = MakeStringVal("abcdef");
    // The range runs from the first offset up to but not including the second, so 2 to 4 is bc. An
    // end past the text is cut back, equal offsets give an empty text, and reversed ones give
    // null.
    EXPECT_STREQ(CallSlot<char*>(text, GetValue2, 2, 4), "bc");
    EXPECT_STREQ(CallSlot<char*>(text, GetValue2, 3, 3), "");
    EXPECT_STREQ(CallSlot<char*>(text, GetValue2, 0, 99), "abcdef");
    EXPECT_EQ(CallSlot<char*>(text, GetValue2, 4, 2), nullptr);
    EXPECT_STREQ(CallSlot<char*>(text, GetValue1, 99), "");
    // Source and target are the same object in these three calls: the tail ef replaces the text,
    // is doubled to efef, and is then assigned to itself unchanged. An implementation must not
    // destroy the source before it has copied it.
    CallSlot<void>(text, SetValue, CallSlot<char*>(text, GetValue1, 5));
    CallSlot<void>(text, AppendValueI, text);
    CallSlot<void>(text, SetValueI, text);
    CallSlot<void>(text, AppendValueL, -7);
    CallSlot<void>(text, AppendValueUL, -1);
    CallSlot<void>(text, AppendValueC, 'c');
    CallSlot<void>(text, AppendValueS, "s");
    CallSlot<void>(text, AppendValue, "nm", 1);
    EXPECT_STREQ(CallSlot<char*>(text, Upper), "EFEF-74294967295CSN");

    Push("c", "b", "a");
    // The order matters: a replaces the value, b and c are appended, and the last slot pushes the
    // result. That copy outlives ClearValue below.
    for (const int slot : {SetMorValue, AppendMorValue, PopString, PushString})
        CallSlot<void>(text, slot);
    const CStringVal upper{"ABC"};
    // The factor 2 puts both answers into one number; 1 means that abc matched and ABC did not.
    EXPECT_EQ(CallSlot(text, Equals, "abc") + 2 * CallSlot(text, Equals, "ABC"), 1);
    EXPECT_TRUE(CallSlot(text, EqualsNoCase, "ABC") && CallSlot(text, EqualsNoCaseI, &upper));
    EXPECT_FALSE(CallSlot(text, EqualsI, &upper) || CallSlot(text, EqualsNoCaseI, nullptr));
    EXPECT_STREQ(CStringVal$GetValue(text), "abc");
    CallSlot<void>(text, ClearValue);
    EXPECT_EQ(CallSlot(text, Length), 0);
    EXPECT_EQ(Pop(), "abc");

    EXPECT_EQ(CallSlot(text, Link), 2);
    EXPECT_EQ(CallSlot(text, GetUsage), 2);
    EXPECT_EQ(ThreadedCInterface$Release(text), 1U);
    // This gives up the last reference, so text must not be used after it.
    EXPECT_EQ(CallSlot(text, Release), 0);
}

// A caller that links to the operations by name reaches the same object as one that goes through its slots.
TEST(StringVal, AnswersToItsOperationsByName)
{
    IStringVal* text = MakeEmptyStringVal();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ThreadedCInterface$GetUsage(text), 1u);
    EXPECT_EQ(CStringVal$Length(text), 0u);
    EXPECT_STREQ(CStringVal$GetValue(text), "");

    CStringVal$SetValue(text, "abcdef");
    EXPECT_STREQ(CStringVal$GetValue1(text, 1), "abcdef");
    EXPECT_STREQ(CStringVal$GetValue1(text, 7), "");
    EXPECT_STREQ(CStringVal$GetValue2(text, 2, 4), "bc");
    EXPECT_STREQ(CStringVal$GetValue2(text, 1, 2), "a");
    EXPECT_EQ(CStringVal$GetValue2(text, 4, 2), nullptr);

    CStringVal$ClearValue(text);
    CStringVal$AppendValueL(text, -7);
    CStringVal$AppendValueUL(text, 4294967295u);
    CStringVal$AppendValueC(text, 'x');
    CStringVal$AppendValueS(text, "yz");
    CStringVal$AppendValue(text, "pqr", 2);
    // The parts are 2, 10, 1, 2 and 2 characters long, which makes 17.
    EXPECT_EQ(CStringVal$Length(text), 17u);
    EXPECT_STREQ(CStringVal$Upper(text), "-74294967295XYZPQ");

    const CStringVal other{"Ab"};
    CStringVal$SetValueI(text, &other);
    CStringVal$AppendValueI(text, &other);
    const struct {
        const char* compared;
        int equals, equalsNoCase;
    } rows[] = {{"AbAb", 1, 1}, {"abAB", 0, 1}, {"AbA", 0, 0}, {"", 0, 0}};
    // Each row goes through the plain text form and the object form, which have to agree. AbA
    // checks that a mere prefix is not taken as equal.
    for (const auto& row : rows) {
        const CStringVal compared{row.compared};
        EXPECT_EQ(CStringVal$Equals(text, row.compared), row.equals) << row.compared;
        EXPECT_EQ(CStringVal$EqualsNoCase(text, row.compared), row.equalsNoCase) << row.compared;
        EXPECT_EQ(CStringVal$EqualsI(text, &compared), row.equals) << row.compared;
        EXPECT_EQ(CStringVal$EqualsNoCaseI(text, &compared), row.equalsNoCase) << row.compared;
    }
    EXPECT_EQ(CStringVal$EqualsI(text, nullptr), 0);
    EXPECT_EQ(CStringVal$EqualsNoCaseI(text, nullptr), 0);

    const StackMark mark;
    Push("r", "q", "p");
    CStringVal$SetMorValue(text);
    CStringVal$AppendMorValue(text);
    CStringVal$PopString(text);
    CStringVal$PushString(text);
    EXPECT_EQ(Pop(), "pqr");
    EXPECT_STREQ(CStringVal$GetValue(text), "pqr");
    EXPECT_TRUE(mark.Reached());

    EXPECT_EQ(ThreadedCInterface$Link(text), 2u);
    EXPECT_EQ(ThreadedCInterface$GetUsage(text), 2u);
    EXPECT_EQ(ThreadedCInterface$Release(text), 1u);
    EXPECT_EQ(ThreadedCInterface$Release(text), 0u);
}

// Code built to the object's layout derives from it and reaches its own operations by slot: 0 ends its life in
// place, 1 is the hook before disposal, 2 ends its life and frees it. The critical section follows the count.
TEST(ThreadedObject, KeepsItsOwnSlotsAndLockWhereDerivedCodeFindsThem)
{
    enum { DestroyInPlace, BeforeDispose, DeleteThis };
    struct Tracked final : ThreadedObject {
        explicit Tracked(std::string& log) : log(log) {}
        ~Tracked() override { log += 'd'; }
        std::string& log;
    };
    // A pointer of four bytes to the slots and a count of four bytes come before the lock.
    constexpr std::size_t lockOffset = 8;

    std::string log;
    Tracked* const object = new Tracked(log);
    CallSlot<void>(object, BeforeDispose);
    ASSERT_EQ(log, "");
    CallSlot<void>(object, DeleteThis);
    ASSERT_EQ(log, "d");

    // This object lives in a local buffer, so it must be ended through slot 0; slot 2 would also
    // try to free memory that did not come from the heap. The alignment makes the buffer fit for a
    // Tracked.
    alignas(Tracked) unsigned char storage[sizeof(Tracked)];
    Tracked* const placed = new (storage) Tracked(log);
    const auto lock = reinterpret_cast<CRITICAL_SECTION*>(storage + lockOffset);
    // Entering without a wait shows that a ready lock lies at this offset. It has to be left again
    // before the object is destroyed.
    ASSERT_TRUE(TryEnterCriticalSection(lock));
    LeaveCriticalSection(lock);
    CallSlot<void>(placed, DestroyInPlace);
    EXPECT_EQ(log, "dd");
}

TEST(DataValue, StartsEmptyAndGrows)
{
    enum { Read = 3, Data, Size, Append };
    const InterfacePtr<IData> data{MakeEmptyData()};
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(ThreadedCInterface$GetUsage(data.get()), 1u);
    EXPECT_EQ(CallSlot(data.get(), Size), 0);
    EXPECT_EQ(CallSlot<void*>(data.get(), Data), nullptr);
    char byte = 'x';
    EXPECT_EQ(CallSlot(data.get(), Read, 1, &byte, 0), 0);
    CallSlot<void>(data.get(), Append, 2, "ok");
    EXPECT_EQ(CallSlot(data.get(), Size), 2);
    EXPECT_EQ(std::memcmp(CallSlot<void*>(data.get(), Data), "ok", 2), 0);
}

TEST(DataValue, HoldsBytes)
{
    enum { Read = 3, Data, Size, Append, Clear };
    const InterfacePtr<IData> data{MakeData("abc", 3)};
    // The source is the object's own storage, so growing must not lose these bytes before they are
    // copied; the result is abcabc.
    CallSlot<void>(data.get(), Append, 3, CallSlot<void*>(data.get(), Data));
    // In 32 bits, 6 + 0xFFFFFFFF would wrap round to 5. The request has to leave the content
    // alone, and the read below still finds two bytes from offset 4.
    CallSlot<void>(data.get(), Append, 0xFFFFFFFF, "");
    char bytes[8] = {};
    EXPECT_EQ(CallSlot(data.get(), Read, 10, bytes, 4), 2);
    EXPECT_STREQ(bytes, "bc");
    EXPECT_EQ(CallSlot(data.get(), Read, 1, bytes, 6), 0);
    CallSlot<void>(data.get(), Clear);
    EXPECT_EQ(CallSlot(data.get(), Size), 0);
    EXPECT_EQ(CallSlot<void*>(data.get(), Data), nullptr);
}

TEST(InterfaceArray, OwnsItsElementsAndShiftsPositionsByItsBase)
{
    enum {
        Items = 3,
        Empty,
        Contains,
        GetSyncObject,
        SetBase,
        Add,
        AddIArray,
        Insert,
        RemovePos,
        GetElement,
        QueryElement,
        GetTop,
        QueryTop
    };
    std::string destroyed;
    IArray* array = NewArray(1, nullptr);
    // A local object must not be freed by its count. Its own reference keeps the count at 1 or
    // more as long as the array gives back just what it took.
    Named linked{'l'};
    EXPECT_EQ(CallSlot<void*>(array, QueryTop), nullptr);
    // The last argument tells who owns the reference: 1 hands it to the array, 0 makes the array
    // take one of its own.
    CallSlot(array, Add, new Named('a', &destroyed), 1);
    CallSlot(array, Add, &linked, 0);
    CallSlot(array, Insert, new Named('b', &destroyed), 0, 1);
    EXPECT_EQ(CallSlot(array, Insert, &linked, 4, 0), 0);
    // Adding the array to itself copies the three elements present at the start and does not run
    // on into the new ones.
    EXPECT_EQ(CallSlot(array, AddIArray, array, 0), 3);
    EXPECT_EQ(Names(array), "balbal");
    EXPECT_EQ(NameOf(CallSlot<void*>(array, QueryElement, 1)), 'b');
    EXPECT_EQ(CallSlot<void*>(array, QueryElement, 0), nullptr);
    // The local reference and two places in the array make 3; GetElement adds one, which Release
    // gives back, while QueryElement adds none.
    EXPECT_EQ(CallSlot<IInterface*>(array, GetElement, 3)->Release(), 3U);
    EXPECT_EQ(CallSlot<IInterface*>(array, GetTop)->Release(), 3U);
    EXPECT_EQ(CallSlot(array, RemovePos, 7), 0);
    EXPECT_EQ(CallSlot(array, RemovePos, 1), 1);
    EXPECT_EQ(CallSlot(array, Items), 5);
    EXPECT_EQ(CallSlot(array, Contains, &linked), 1);
    EXPECT_NE(CallSlot<void*>(array, GetSyncObject), nullptr);
    EXPECT_EQ(CallSlot(array, SetBase, 0), 1);
    CallSlot<void>(array, Empty);
    // After RemovePos b has one place left and a has two, so emptying the array destroys b before
    // the last reference to a goes.
    EXPECT_EQ(destroyed, "ba");
    EXPECT_EQ(linked.GetUsage(), 1U);
    array->Release();
}

TEST(InterfaceArray, FindsSortsAndCombinesUniqueElements)
{
    // These slots follow the thirteen of the plain array, which end at 15.
    enum {
        SetCompare = 16,
        Remove,
        Find,
        SetSort,
        Sort,
        SetArrayCompare,
        ContainsAll,
        ContainsAny,
        Intersection,
        GetIntersection
    };
    const auto owner = SetOf("cabb", 1);
    IUniqueArray* array = owner.get();
    Named key{'a'};
    // Without a comparison Find looks for the same object, and key is a different one. Once
    // SameName is set, it matches the a at position 2, counted from base 1, and 0 means not found.
    EXPECT_EQ(CallSlot(array, Find, &key), 0);
    EXPECT_EQ(CallSlot<InterfaceCompare>(array, SetCompare, SameName), nullptr);
    EXPECT_EQ(CallSlot(array, Find, &key), 2);
    EXPECT_EQ(array->Add(&key, false), 0);
    CallSlot(array, SetSort, ByName);
    CallSlot<void>(array, Sort);
    EXPECT_EQ(Names(array), "abbc");
    EXPECT_EQ(CallSlot(array, Remove, array->QueryElement(3)), 1);

    CallSlot(array, SetArrayCompare, SameName);
    // The returned array holds more than the common elements: first those of the other array, then
    // those of this one that the other lacks, so bd against abc gives bdac. An empty other array
    // counts as contained for both questions.
    const struct {
        const char* other;
        int all, any, common;
        const char* combined;
    } cases[] = {{"", 1, 1, 0, "abc"}, {"cb", 1, 1, 2, "cba"}, {"bd", 0, 1, 1, "bdac"}, {"x", 0, 0, 0, "xabc"}};
    for (const auto& [names, all, any, common, combined] : cases) {
        // The base of 5 differs from the 1 of array, so positions of one array cannot pass for
        // positions of the other unnoticed.
        const auto other = SetOf(names, 5);
        EXPECT_EQ(CallSlot(array, ContainsAll, other.get()), all) << names;
        EXPECT_EQ(CallSlot(array, ContainsAny, other.get()), any) << names;
        EXPECT_EQ(CallSlot(array, Intersection, other.get()), common) << names;
        const InterfacePtr<IUniqueArray> result{CallSlot<IUniqueArray*>(array, GetIntersection, other.get(), nullptr)};
        EXPECT_EQ(Names(result.get()), combined);
    }
}

TEST(StringLists, EachHasItsOwnCaseRule)
{
    UniqueStringList blind{0};
    UniqueStringList exact{1};
    for (UniqueStringList* list : {&blind, &exact})
        UniqueStringList$Add(list, "abc");
    // Adding a text that is already there returns the position of the existing entry, here 0.
    // Since 0 is a valid position in these lists, a failed search is reported as -1.
    EXPECT_EQ(UniqueStringList$Add(&blind, "ABC"), 0);
    EXPECT_EQ(UniqueStringList$Add(&exact, "ABC"), 1);
    EXPECT_EQ(UniqueStringList$Find(&blind, "Abc"), 0);
    EXPECT_EQ(UniqueStringList$Find(&exact, "Abc"), -1);
    EXPECT_STREQ(StringList$GetStr(&exact, 1), "ABC");
    EXPECT_EQ(StringList$GetStr(&exact, 2), nullptr);
}

TEST(InterfaceTable, MapsKeysToTheirLatestValues)
{
    enum {
        Items = 3,
        Empty,
        ContainsValue,
        GetSyncObject,
        NewIterator,
        Add,
        GetValue,
        QueryValue,
        ContainsKey,
        Remove,
        AddPopped,
        GetValuePopped,
        QueryValuePopped,
        ContainsKeyPopped,
        RemovePopped
    };
    const StackMark mark;
    std::string destroyed;
    const InterfacePtr<IHashTable> owner{NewStringHashTable(0, nullptr)};
    IHashTable* table = owner.get();
    CallSlot(table, Add, "abc", new Named('1', &destroyed), 1);
    CallSlot(table, Add, "aBC", new Named('2', &destroyed), 1);
    EXPECT_EQ(destroyed, "1");
    EXPECT_EQ(CallSlot(table, ContainsKey, "Abc"), 0);
    EXPECT_EQ(CallSlot(table, Remove, "abc"), 1);
    EXPECT_EQ(CallSlot<IInterface*>(table, GetValue, "abc")->Release(), 1U);
    EXPECT_EQ(CallSlot(table, ContainsValue, CallSlot<void*>(table, QueryValue, "abc")), 1);

    // The key is a C string that ends at its first zero byte, so this is the empty key, and the
    // other literal below finds the same entry.
    CallSlot(table, Add, "\0one thing", new Named('e', &destroyed), 1);
    EXPECT_EQ(NameOf(table->QueryValue("\0another")), 'e');
    // Each of the five calls below takes one key, starting from the last: new is added, the empty
    // key finds e, missing gives null, "abc " differs from abc by its blank, and the second empty
    // key removes e. That is why e is destroyed before Empty runs.
    Push("", "abc ", "missing", "", "new");
    CallSlot(table, AddPopped, new Named('n'), 1);
    EXPECT_EQ(NameOf(CallSlot<void*>(table, QueryValuePopped)), 'e');
    EXPECT_EQ(CallSlot<void*>(table, GetValuePopped), nullptr);
    EXPECT_EQ(CallSlot(table, ContainsKeyPopped), 0);
    EXPECT_EQ(CallSlot(table, RemovePopped), 1);
    EXPECT_EQ(CallSlot(table, Items), 2);
    CallSlot<void>(table, Empty);
    EXPECT_EQ(destroyed, "1e2");
    EXPECT_TRUE(mark.Reached());
}

TEST(InterfaceTable, AnIteratorOutlivesItsTableAndItsCurrentKey)
{
    enum { First = 3, Next, IsValid, GetCurrent, QueryCurrent, QueryKey };
    std::string destroyed;
    IHashTable* table = NewHashTable(1, nullptr);
    IHashIterator* iterator = table->NewIterator();
    EXPECT_EQ(CallSlot(iterator, First), 0);
    for (const char* key : {"c", "a", "b"})
        table->Add(key, new Named(*key, &destroyed), true);
    EXPECT_EQ(CallSlot(iterator, First), 1);
    // The key pointer comes from the very entry that is being removed, so the table must be done
    // with it before freeing that entry. The iterator then has no current value until it is moved.
    table->Remove(CallSlot<void*>(iterator, QueryKey));
    EXPECT_EQ(CallSlot<void*>(iterator, GetCurrent), nullptr);
    // The iterator holds its own reference to the table, so the walk below still works, and the
    // remaining values are destroyed when the iterator is released.
    table->Release();

    std::string walked;
    for (CallSlot(iterator, First); CallSlot(iterator, IsValid); CallSlot(iterator, Next))
        walked += NameOf(CallSlot<void*>(iterator, QueryCurrent));
    EXPECT_EQ(walked + '/' + destroyed, "bc/a");
    iterator->Release();
    EXPECT_EQ(destroyed, "abc");
}

TEST(InterfaceContainers, StayConsistentUnderManyThreads)
{
    // Declared before the containers, it is destroyed after them, when they have given back their
    // references.
    Named shared{'s'};
    const InterfacePtr<IHashTable> table{NewStringHashTable(1, nullptr)};
    const InterfacePtr<IArray> array{NewArray(0, nullptr)};
    InParallel([&](int) {
        for (int number = 0; number < 400; ++number) {
            const std::string key = std::to_string(number);
            table->Add(key.c_str(), &shared, false);
            array->Add(&shared, false);
            // Each thread adds an odd key before removing it, so the last operation on such a key
            // is a removal, and just the 200 even keys remain. In the array a thread has added
            // more than it has removed at any moment, so position 0 exists, even if the element
            // there came from another thread.
            if (number % 2 != 0) {
                table->Remove(key.c_str());
                array->RemovePos(0);
            }
        }
    });
    EXPECT_EQ(table->Items(), 200U);
    // Each thread leaves 400 - 200 = 200 places, so eight threads leave 1600. With 200 values in
    // the table and the local reference, the count below is 1801.
    EXPECT_EQ(array->Items(), 1600U);
    EXPECT_EQ(shared.GetUsage(), 1801U);
}
