#include <morvane/arithmetic.h>
#include <morvane/standard_library.h>

#include <gtest/gtest.h>

#include <set>

TEST(Arithmetic, EqualityAndDivisionTolerateRounding)
{
    EXPECT_EQ(Mor$realdistinct(1, 1 + 0x1p-51), 0);
    EXPECT_EQ(Mor$realdistinct(1, 1 + 0x1p-50), 1);
    EXPECT_EQ(Mor$realdistinct(0, 0x1p-60), 0);
    EXPECT_EQ(Mor$realdistinct(0x1p-61, 0x1p-60), 1);
    EXPECT_EQ(Mor$divide(5, 0), 0);
    EXPECT_EQ(Mor$divide(1, 1e-300), 0);
    EXPECT_EQ(Mor$divide(1, 0.001), 1000);
}

TEST(Arithmetic, TruncationToleratesRounding)
{
    const std::pair<double, long> rows[] = {
        {2.9999999999999996, 3}, {-2.9999999999999996, -3}, {2.5, 2}, {-0.5, 0}, {1e10, LONG_MIN}};
    for (const auto& [x, whole] : rows)
        EXPECT_EQ(Mor$lroundd(x), whole) << x;
    EXPECT_EQ(Mor$lroundf(2.9999998f), 3);
    EXPECT_EQ(Mor$lroundf(10'000'000.f), 10'000'000);
    EXPECT_EQ(Mor$uroundf(3e9f), 3'000'000'000u);
    EXPECT_EQ(Mor$uroundd(3999999999.9999995), 4'000'000'000u);
    EXPECT_EQ(Mor$uroundd(-1), ULONG_MAX);
    EXPECT_EQ(Mor$INT(-2.7), -2);
}

TEST(Arithmetic, Round)
{
    const double rows[][3] = {
        {2.5, 1, 3},    {-2.5, 1, -3},     {1234.5678, 0.01, 1234.57}, {1234.5678, 0.05, 1234.57},
        {5, 0, 0},      {5.5, -1, 5.5},    {1234.5678, 100, 1200},     {1234.5678, 0.001, 1234.568},
        {135, 25, 140}, {1.5, 1e-320, 1.5}};
    for (const auto& [x, order, rounded] : rows)
        EXPECT_EQ(Mor$ROUND(x, order), rounded) << x << ' ' << order;
}

TEST(Arithmetic, ModulusPowersAndShifts)
{
    EXPECT_EQ(Mor$modulus(0, -7, 3), 2);
    EXPECT_EQ(Mor$modulus(0, 7, -3), -2);
    EXPECT_EQ(Mor$modulus(0, -6, 3), 0);
    EXPECT_EQ(Mor$modulus(1, -7, 3), -1);
    EXPECT_EQ(Mor$longpower(3, -2), -8);
    EXPECT_EQ(Mor$realpower(9, 0.5), 3);
    EXPECT_EQ(Mor$LOG10(1000), 3);
    EXPECT_EQ(Mor$BSHIFT(1, 31), LONG_MIN);
    EXPECT_EQ(Mor$BSHIFT(-1, -28), 15);
    EXPECT_EQ(Mor$BSHIFT(1, 32), 0);
    EXPECT_EQ(Mor$BSHIFT(-1, LONG_MIN), 0);
}

TEST(Arithmetic, NoRealValueGivesZero)
{
    EXPECT_EQ(Mor$LOGE(0), 0);
    EXPECT_EQ(*StdErrno(), ERANGE);
    EXPECT_EQ(Mor$SQRT(-1), 0);
    EXPECT_EQ(*StdErrno(), EDOM);
    EXPECT_EQ(Mor$LOG10(-1), 0);
    EXPECT_EQ(Mor$modulus(0, 1, 0), 0);
}

TEST(Arithmetic, RandomCoversItsRange)
{
    std::set<long> seen;
    std::set<long> topBits;
    for (int draw = 0; draw < 500; ++draw) {
        seen.insert(Mor$RANDOM(-2, 2));
        topBits.insert(Mor$RANDOM(LONG_MIN, LONG_MAX) >> 30);
    }
    EXPECT_EQ(seen, (std::set<long>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(topBits.size(), 4u);
}
