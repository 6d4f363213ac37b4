#include "ufo_tools.h"

#include <morvane/introspection.h>

using namespace Declare;

namespace {

struct Introspection : BalancedStack {
    UfoPtr What(unsigned n, unsigned element = 0) { return UfoPtr{Mor$WHAT(r.data(), r.descriptor(), n, element)}; }
    unsigned Where(const UfoPtr& value) { return Mor$WHERE(r.data(), r.descriptor(), value.get()); }

    std::string GetGroup(unsigned n, unsigned element)
    {
        Mor$GETGROUP(99, r.data(), r.descriptor(), n, element);
        return Pop();
    }

    static std::string Reference(const void* address, unsigned size, const void* descriptor)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%d:%u:%d", reinterpret_cast<int>(address), size,
                      reinterpret_cast<int>(descriptor));
        return text;
    }

    DeclaredRecord r{Short("A"),                                                // 1
                     Group("G", {Long("B"), Decimal("C", 3, 2).Name("Price")}), // 2, 3, 4
                     Long("Grid").Dim(2).Dim(3),                                // 5
                     String("Raw", 24).Over("Grid"),                            // 6
                     Group("Lines", {Byte("Kind"), String("Text", 4)}).Dim(3),  // 7, 8, 9
                     Long("One").Dim(1)};                                       // 10
};

TEST_F(Introspection, DescribesEveryField)
{
    std::string found;
    for (unsigned n = 0; n <= 11; ++n) {
        Mor$WHO(r.data(), r.descriptor(), n);
        found += Pop() + (Mor$ISGROUP(r.data(), r.descriptor(), n) ? "*" : "") +
                 std::to_string(Mor$HOWMANY(r.data(), r.descriptor(), n)) + ' ';
    }
    EXPECT_EQ(found, "*1 A1 G*1 B1 Price1 Grid6 Raw1 Lines*3 Kind1 Text1 One1 0 ");
}

TEST_F(Introspection, WhatViewsTheRecordItself)
{
    What(5, 1)->Assign(0x64636261);
    What(10, 1)->Assign(7);
    EXPECT_EQ(r.Get("Raw").substr(0, 4), "abcd");
    EXPECT_EQ(r.Get("One", 1), "7");
    EXPECT_EQ(What(5, 6)->Address(), r.data() + 29);
    EXPECT_EQ(What(5)->Max(), 2);
    EXPECT_EQ(What(0)->Size(), 52u);
    EXPECT_EQ(What(0)->Type(), TypeCode::String);
    EXPECT_EQ(What(5, 7), nullptr);
    EXPECT_EQ(What(1, 2), nullptr);
    EXPECT_EQ(What(11), nullptr);
}

TEST_F(Introspection, WhereTellsApartFieldsAtOneAddress)
{
    for (const unsigned n : {1, 3, 4, 5, 6, 8, 9, 10})
        EXPECT_EQ(Where(What(n)), n);
    EXPECT_EQ(Where(UfoPtr{Mor$Group2Ufo(r.AddressOf("G"), GroupDescriptor(r.layout(), 2))}), 2u);

    const auto otherMembers = DescriptorOf(Group("G", {Long("B"), Decimal("C", 3, 1).Name("Price")}));
    EXPECT_EQ(Where(UfoPtr{Mor$Group2Ufo(r.AddressOf("G"), otherMembers.data())}), 0u);
    EXPECT_EQ(Where(UfoPtr{Mor$Mem2Ufo(r.AddressOf("C"), TypeCode::Decimal, 3, 3, false)}), 0u);
    EXPECT_EQ(Where(What(5, 1)), 0u);
    EXPECT_EQ(Where(UfoPtr{Mor$Long2Ufo(0)}), 0u);
    EXPECT_EQ(Where(nullptr), 0u);
}

TEST_F(Introspection, GetGroupRefersToOneElement)
{
    const ClassDesc& shared = *ClassDescTable::Get(r.descriptor());
    EXPECT_EQ(GetGroup(0, 0), Reference(r.data(), 99, r.descriptor()));
    EXPECT_EQ(GetGroup(2, 0), Reference(r.data() + 2, 7, GroupDescriptor(shared, 2)));
    EXPECT_EQ(GetGroup(7, 2), Reference(r.data() + 38, 5, GroupDescriptor(shared, 7)));
    for (const auto& [n, element] : {std::pair{0, 1}, {1, 0}, {7, 0}, {7, 4}, {7, -1}, {11, 0}})
        EXPECT_EQ(GetGroup(n, element), "") << n << ' ' << element;
}

TEST_F(Introspection, AnswersNothingForABadDescriptor)
{
    for (const void* descriptor : {static_cast<const char*>(nullptr), "\x06"}) {
        EXPECT_EQ(Mor$HOWMANY(r.data(), descriptor, 0), 0u);
        EXPECT_EQ(Mor$WHAT(r.data(), descriptor, 0, 0), nullptr);
        EXPECT_EQ(Mor$WHERE(r.data(), descriptor, What(1).get()), 0u);
        Mor$WHO(r.data(), descriptor, 0);
        Mor$GETGROUP(1, r.data(), descriptor, 0, 0);
        EXPECT_EQ(Pop() + Pop(), "");
    }
}

} // namespace
