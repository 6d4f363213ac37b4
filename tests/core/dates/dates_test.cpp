#include <morvane/dates.h>

#include <gtest/gtest.h>
#include <windows.h>

TEST(Dates, EveryDaySurvivesTheWayToItsPartsAndBack)
{
    long date = 4;
    for (unsigned year = 1801; year <= 9999; ++year) {
        const int lengths[] = {31, 28 + IsLeapYear(year), 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= lengths[month - 1]; ++day, ++date) {
                DateParts parts;
                if (Mor$abs2date(date, &parts) != 0 || parts.year != year || parts.month != month || parts.day != day ||
                    Mor$date2abs(&parts) != date)
                    FAIL() << date;
            }
        }
    }
    EXPECT_EQ(date - 1, 2994626);
}

// Day numbers counted by Python's proleptic Gregorian calendar: date.toordinal() - date(1801, 1, 1).toordinal() + 4.
TEST(Dates, AgreeWithAnIndependentCalendar)
{
    const struct {
        unsigned year, month, day;
        long date;
    } rows[] = {{1801, 1, 1, 4},      {1801, 12, 31, 368},   {1804, 2, 29, 1158},    {1899, 12, 31, 36162},
                {1900, 2, 28, 36221}, {1900, 3, 1, 36222},   {1999, 12, 31, 72686},  {2000, 2, 29, 72746},
                {2000, 3, 1, 72747},  {2024, 2, 29, 81512},  {2026, 12, 28, 82545},  {2100, 2, 28, 109270},
                {2100, 3, 1, 109271}, {2400, 2, 29, 218843}, {5000, 6, 15, 1168580}, {9999, 12, 31, 2994626}};
    for (const auto& row : rows) {
        EXPECT_EQ(Mor$DATE(row.month, row.day, row.year), row.date) << row.year << '-' << row.month << '-' << row.day;
        EXPECT_EQ(Mor$YEAR(row.date) * 10000 + Mor$MONTH(row.date) * 100 + Mor$DAY(row.date),
                  row.year * 10000 + row.month * 100 + row.day);
    }
    for (const unsigned year : {1900u, 2100u, 2200u, 2300u, 2500u, 9900u})
        EXPECT_FALSE(IsLeapYear(year)) << year;
    for (const unsigned year : {1804u, 2000u, 2400u, 2024u, 9996u})
        EXPECT_TRUE(IsLeapYear(year)) << year;
}

TEST(Dates, DateRollsOverWithinTheValidRange)
{
    const long rows[][4] = {{1, 1, 2000, 72687},   {13, 1, 1999, 72687},    {1, 0, 2000, 72686},
                            {2, -30, 2000, 72687}, {0, 1, 2000, -1},        {12, 31, 1800, -1},
                            {1, 1, 10000, -1},     {12, 32, 9999, -1},      {1, 0, 1801, -1},
                            {1, 1, -5, -1},        {LONG_MAX, 1, 2000, -1}, {1, LONG_MAX, 2000, -1}};
    for (const auto& [month, day, year, date] : rows)
        EXPECT_EQ(Mor$DATE(month, day, year), date) << month << '/' << day << '/' << year;
    for (const DateParts parts : {DateParts{1900, 29, 2}, {2000, 31, 4}, {2000, 1, 13}, {}})
        EXPECT_EQ(Mor$date2abs(&parts), -1);
    DateParts parts{1, 1, 1};
    EXPECT_EQ(Mor$abs2date(3, &parts), -1);
    EXPECT_EQ(parts.year + parts.month + parts.day, 0u);
}

TEST(Dates, TwoDigitYearsFallIntoTheWindow)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    EXPECT_EQ(Mor$YEAR(Mor$TODAY()), now.wYear);
    for (const int window : {0, 19, 80, 99}) {
        for (unsigned year = now.wYear - window; year < now.wYear - window + 100u; ++year)
            ASSERT_EQ(ExpandCenturyYear(year % 100, window), year);
    }
    EXPECT_EQ(Mor$DATE(1, 1, (now.wYear + 20) % 100), Mor$DATE(1, 1, now.wYear - 80));
}

TEST(Dates, Age)
{
    const struct {
        long birth, base;
        std::string text;
    } rows[] = {{72687, 72747, "60 DAYS"},
                {Mor$DATE(3, 1, 2021), Mor$DATE(5, 1, 2021), "2 MOS"},
                {Mor$DATE(1, 1, 2020), Mor$DATE(1, 1, 2022), "24 MOS"},
                {Mor$DATE(1, 1, 2020), Mor$DATE(2, 1, 2022), "2 YRS"},
                {Mor$DATE(5, 15, 2000), Mor$DATE(5, 14, 2026), "25 YRS"},
                {Mor$DATE(5, 15, 2000), Mor$DATE(5, 15, 2026), "26 YRS"},
                {Mor$DATE(1, 1, 2030), Mor$DATE(1, 1, 2026), "96 YRS"},
                {Mor$DATE(1, 1, 2200), Mor$DATE(1, 1, 2026), std::string(255, '*')},
                {Mor$DATE(2, 29, 2000), Mor$DATE(1, 1, 1950), std::string(255, '*')}};
    for (const auto& row : rows) {
        HeapText age;
        AgeText(&age, row.birth, row.base);
        EXPECT_EQ(std::string_view(age.text, age.length), row.text);
        Mor$freestr(&age);
    }
}

TEST(Dates, Fields)
{
    EXPECT_EQ(Mor$storebtdate(Mor$DATE(7, 4, 2021)), 0x07E50704u);
    EXPECT_EQ(Mor$storebtdate(-1), 0u);
    EXPECT_EQ(Mor$loadbtdate(0x07D00101), 72687);
    EXPECT_EQ(Mor$loadbtdate(10000 << 16), 2994626);
    EXPECT_EQ(Mor$loadbtdate(0), 0);
}

TEST(Times, PartsAndFields)
{
    for (const auto& [time, packed] : {std::pair{4500001, 0x0C1E0000u}, {8640000, 0x173B3B63}, {2, 1}, {0, 0}}) {
        EXPECT_EQ(Mor$storebttime(time), packed);
        EXPECT_EQ(Mor$loadbttime(packed), time);
    }
    for (const TimeParts parts : {TimeParts{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 100}})
        EXPECT_EQ(Mor$time2abs(&parts), -1);
    TimeParts parts{1, 1, 1, 1};
    EXPECT_EQ(Mor$abs2time(8640001, &parts), -1);
    EXPECT_EQ(Mor$time2abs(&parts), 0);
    SetTimeZeroIsLongOne(1);
    EXPECT_EQ(Mor$time2abs(&parts), 1);
    SetTimeZeroIsLongOne(0);
}
