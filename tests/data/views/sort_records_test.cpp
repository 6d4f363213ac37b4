// The pool of a sort's records.
#include "data/views/sort_records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// Enough records to fill the blocks that grow and several of the largest size.
TEST(SortRecords, HandsOutRecordsOfTheirOwnAndGivesThemOutAgainInTheOrderTheyWereMade)
{
    ExprList keys;
    SortRecords records{keys};
    constexpr unsigned count = 3500;
    std::vector<SortRecord*> made;
    for (unsigned n = 0; n < count; ++n) {
        SortRecord* const record = records.New();
        record->position = std::to_string(n);
        made.push_back(record);
    }
    // A record handed out twice, or one overlapping another, would have lost its position to a later one.
    for (unsigned n = 0; n < count; ++n)
        ASSERT_EQ(made[n]->position, std::to_string(n));
    EXPECT_EQ(std::set(made.begin(), made.end()).size(), count);

    for (auto record = made.rbegin(); record != made.rend(); ++record)
        records.Free(*record);
    for (unsigned n = 0; n < count; ++n) {
        SortRecord* const record = records.New();
        ASSERT_EQ(record, made[n]) << n;
        EXPECT_TRUE(record->position.empty());
    }
}
