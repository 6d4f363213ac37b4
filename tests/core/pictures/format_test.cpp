/*
 * Formats values through pictures and reads formatted texts back, along several routes that must
 * agree: texts, REALs, LONGs and decimals. Most tests walk a table of picture, value and expected
 * text, some of them included from data files. Output fields are filled with question marks first,
 * so a byte left unwritten shows. The international tables are shared by all calls, so tests that
 * change them do it through an object that restores them. The last test mutates pictures and
 * values and checks sizes and bounds only.
 */
#include "support/faults.h"
#include "support/values.h"

#include <morvane/dates.h>
#include <morvane/decimal.h>
#include <morvane/international.h>
#include <morvane/pictures.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

namespace {

// Formatting and deformatting have the same signature, so one helper serves both. The result is
// copied before the heap text is freed.
std::string Through(decltype(PictFormatText)* convert, std::string_view text, const char* picture)
{
    HeapText result;
    convert(&result, text.data(), text.size(), picture);
    std::string copy(result.text, result.text + result.length);
    Mor$freestr(&result);
    return copy;
}

std::string Format(std::string_view text, const char* picture)
{
    return Through(PictFormatText, text, picture);
}

std::string Deformat(std::string_view text, const char* picture)
{
    return Through(PictDeformatText, text, picture);
}

// Lets a test change the international tables.
class IntlChange {
public:
    // Runs also when a failed ASSERT leaves the test early, so later tests see the original
    // tables.
    ~IntlChange() { tables = saved; }

    IntlTables& tables = *Mor$isfinfo();

private:
    // Has to be declared after tables: members are initialized in that order, and this copy reads
    // through the reference.
    IntlTables saved = tables;
};

// Unlike std::isdigit this is defined for negative char values and does not depend on the locale.
bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

} // namespace

TEST(Format, NumbersLookTheSameFromTextsRealsAndDecimals)
{
    // Each value has to look the same from text, REAL and decimal, so a half is rounded by its
    // decimal digits even where the binary value lies just below it. Separators give way first
    // when room is short: 123456789 needs 11 places with both, so "@N10" drops the left one. If
    // the digits still do not fit, the field fills with #.
    const char* const rows[][3] = {
        {"@N5", "123", "  123"},
        {"@N5", "1234", "1,234"},
        {"@N5", "12345", "12345"},
        {"@N10", "123456789", "123456,789"},
        {"@N3", "12345", "###"},
        {"@N-6", "-123", "  -123"},
        {"@N6-", "-123", "  123-"},
        {"@N10.2", "1234.565", "  1,234.57"},
        {"@N10.2", "0.005", "      0.01"},
        {"@N10.2", "0.0005", "      0.00"},
        {"@N10.2", "999.995", "  1,000.00"},
        {"@N9.2", "99999.995", "100000.00"},
        {"@N9.2", "999999.995", "######.##"},
        {"@N5.4", "0.5", ".5000"},
        {"@N5.4", "0.99995", ".####"},
        {"@N23", "1e17", "100,000,000,000,000,000"},
        {"@N$10.2", "1234.5", " $1,234.50"},
        {"@N$-10.2", "-0.5", "    $-0.50"},
        {"@N$-10.2", "0.5", "     $0.50"},
        {"@N(10.2)", "-5", "    (5.00)"},
        {"@N(10.2)", "5", "     5.00 "},
        {"@N-*10.2", "-5", "-*****5.00"},
        {"@N07", "42", "0000042"},
        {"@N10`2~ kr~", "1234.5", "1234,50 kr"},
        {"@N10v2", "1234.5", "    123450"},
        {"@N6V2", "0.05", "   005"},
        {"@N6.2B", "0", "      "},
        {"@N6.2", "0", "  0.00"},
        {"@E12.2", "1234.5", " 12.345E+002"},
        {"@E10.1", "-0.00099999", "-1.00E-003"},
        {"@E10.1", "0", " 0.00E+000"},
        {"@P<<#-####P", "51234", "  5-1234"},
        {"@P##-#P", "1234", "##-#"},
        {"@PxP", "1", " "},
        {"@S6", "-12.5", "-12.5 "},
    };
    for (const auto& [picture, value, expected] : rows) {
        SCOPED_TRACE(std::string(picture) + " " + value);
        std::string field(Mor$getpicturewidth(picture), '?');
        EXPECT_EQ(Format(value, picture), expected);
        Mor$pictstorereal(field.data(), field.size(), picture, std::atof(value));
        EXPECT_EQ(field, expected);
        // The third route goes over the decimal stack, where DPopPict takes the value off again.
        Mor$DPushCString(value);
        Mor$DPopPict(field.data(), field.size(), picture);
        EXPECT_EQ(field, expected);
    }
    std::string field(16, '?');
    // The text takes all 14 places of the picture, and the two bytes left in the field become
    // spaces on the right.
    Mor$pictstorelong(field.data(), field.size(), "@N-14", LONG_MIN);
    EXPECT_EQ(field, "-2,147,483,648  ");
    EXPECT_EQ(Format("abc", "@K^^K"), "ab");
    EXPECT_EQ(Format("1", "@X"), "");
}

// A LONG through a picture that gives only the width takes a path of its own: it must lay out what the cells do.
TEST(Format, LongsThroughABareNumericPictureMatchTheGeneralLayout)
{
    // Powers of ten and their neighbours change the number of digits or separators; the ends of
    // the LONG range test the longest texts.
    const long values[] = {0,         1,          -1,          7,          9,        10,        99,
                           100,       999,        1000,        -1000,      9999,     10000,     123456,
                           999999,    1000000,    1234567,     -1234567,   99999999, 100000000, 123456789,
                           999999999, 1000000000, -1000000000, 1234567890, LONG_MAX, LONG_MIN,  -987654321};
    for (const char* letter : {"@N", "@n", "@N0", "@n0", "@N_", "@N*"}) {
        for (int width = 1; width <= 99; ++width) {
            const std::string picture = letter + std::to_string(width);
            for (const long value : values) {
                // The size of the field is independent of the picture's width, so cutting and
                // padding are compared too. The lower bound keeps at least one byte for narrow
                // pictures.
                for (const int size : {width, std::max(width - 3, 1), width + 4}) {
                    SCOPED_TRACE(picture + " " + std::to_string(value) + " in " + std::to_string(size));
                    std::string general(size, '?'), shortWay(size, '?'), asReal(size, '?');
                    // PicDesc gives the general layout that the short way has to reproduce. The
                    // REAL is a fair third witness because a double holds each of these LONGs
                    // exactly.
                    PicDesc(picture.c_str()).StoreLong(general.data(), size, value);
                    Mor$pictstorelong(shortWay.data(), size, picture.c_str(), value);
                    Mor$pictstorereal(asReal.data(), size, picture.c_str(), static_cast<double>(value));
                    EXPECT_EQ(shortWay, general);
                    EXPECT_EQ(shortWay, asReal);
                }
            }
        }
    }
    // The loop above only shows that the routes agree; these literals fix what they have to agree
    // on.
    std::string field(11, '?');
    Mor$pictstorelong(field.data(), field.size(), "@N11", 1234567);
    EXPECT_EQ(field, "  1,234,567");
    Mor$pictstorelong(field.data(), field.size(), "@N11", 0);
    EXPECT_EQ(field, "          0");
    // A zero after the letter fills, and the width is what follows it.
    const std::pair<const char*, const char*> zeroFilled[] = {{"@N05", "00012"}, {"@N03", "012"}, {"@N04", "0012"}};
    for (const auto& [picture, expected] : zeroFilled) {
        std::string filled(std::strlen(expected), '?');
        Mor$pictstorelong(filled.data(), filled.size(), picture, 12);
        EXPECT_EQ(filled, expected) << picture;
    }
    std::string wide(9, '?');
    // Zero filling leaves out the separators, although "1,234,567" would just fit into nine
    // places.
    Mor$pictstorelong(wide.data(), wide.size(), "@N09", 1234567);
    EXPECT_EQ(wide, "001234567");
}

TEST(Format, NumbersAgreeWithAnIndependentFormatter)
{
    // The included file supplies only rows of this initializer: picture, value, expected text and
    // the text to read back, empty where reading back is not tested.
    const char* const rows[][4] = {
#include "number_pictures.inc"
    };
    for (const auto& [picture, value, expected, readBack] : rows) {
        SCOPED_TRACE(std::string(picture) + " " + value);
        EXPECT_EQ(Format(value, picture), expected);
        std::string field(Mor$getpicturewidth(picture), '?');
        Mor$DPushCString(value);
        Mor$DPopPict(field.data(), field.size(), picture);
        EXPECT_EQ(field, expected);
        // A REAL keeps 15 significant digits.
        const std::string_view digits = std::string_view(value).substr(value[0] == '-');
        // Leading zeros and the point are not significant: "0.0012" is counted from index 4 and
        // has two digits. A value of zeros only finds nothing, and min turns npos into the size,
        // since substr would throw beyond it.
        const size_t significant = std::min(digits.find_first_not_of("0."), digits.size());
        if (std::ranges::count_if(digits.substr(significant), IsDigit) <= 15) {
            Mor$pictstorereal(field.data(), field.size(), picture, std::atof(value));
            EXPECT_EQ(field, expected);
        }
        // Compared as decimals, not as texts, because reading back can leave leading zeros:
        // "1,234.56" may come back as "001234.56".
        if (*readBack) {
            Mor$DPushCString(Deformat(expected, picture).c_str());
            Mor$DPushCString(readBack);
            EXPECT_EQ(Mor$DecDistinct(), 0) << Deformat(expected, picture);
        }
    }
}

TEST(Format, ScientificNumbersAgreeWithAnIndependentFormatter)
{
    const char* const rows[][3] = {
#include "scientific_pictures.inc"
    };
    for (const auto& [picture, value, expected] : rows) {
        SCOPED_TRACE(std::string(picture) + " " + value);
        EXPECT_EQ(Format(value, picture), expected);
        std::string field(Mor$getpicturewidth(picture), '?');
        // std::atof makes the REAL from the same text that Format received, so both routes start
        // from one value.
        Mor$pictstorereal(field.data(), field.size(), picture, std::atof(value));
        EXPECT_EQ(field, expected);
    }
}

TEST(Format, DatesAndTimesAgreeWithAnIndependentCalendar)
{
    const char* const rows[][4] = {
#include "date_pictures.inc"
    };
    // The value is a day number for date pictures and a time number for time pictures, and both
    // are stored as a LONG.
    for (const auto& [picture, value, expected, readBack] : rows) {
        SCOPED_TRACE(std::string(picture) + " " + value);
        EXPECT_EQ(Format(value, picture), expected);
        std::string field(Mor$getpicturewidth(picture), '?');
        Mor$pictstorelong(field.data(), field.size(), picture, std::atol(value));
        EXPECT_EQ(field, expected);
        if (*readBack) {
            EXPECT_EQ(Deformat(expected, picture), readBack);
        }
    }
}

TEST(Format, EveryDateAndTimeFormatReadsBack)
{
    // Days count on from one another: 72687 is January 1, 2000, and 31 + 29 + 4 = 64 days later
    // 72751 is March 5. Times are hundredths of a second since midnight plus 1, so 12:30 is 45000
    // * 100 + 1 = 4500001. That leaves 0 for no value, which shows as blanks.
    const char* const rows[][3] = {
        {"@D1", "72687", " 1/01/00"},    {"@D2", "2994626", "12/31/9999"},
        {"@D3", "72687", "JAN  1,2000"}, {"@D4", "72687", "January  1, 2000     "},
        {"@D5", "72751", " 5/03/00"},    {"@D06-", "72751", "05-03-2000"},
        {"@D7", "72751", " 5 MAR 00"},   {"@D8", "72751", " 5 MAR 2000"},
        {"@D9", "72751", "00/03/05"},    {"@D10`", "72751", "2000,03,05"},
        {"@D11", "72751", "000305"},     {"@D12", "72751", "20000305"},
        {"@D13", "72687", "01/00"},      {"@D14", "72687", "01/2000"},
        {"@D15", "72687", "00/01"},      {"@D16", "72687", "2000/01"},
        {"@D*2", "72696", "*1/10/2000"}, {"@D1", "0", "  /  /  "},
        {"@D3B", "0", "           "},    {"@T1", "4500001", "12:30"},
        {"@T2", "3420001", " 930"},      {"@T3", "4860001", " 1:30PM"},
        {"@T3", "1", "12:00AM"},         {"@T04.", "366101", "01.01.01"},
        {"@T5", "8639901", "235959"},    {"@T6", "4500001", "12:30:00PM"},
        {"@T1B", "0", "     "},
    };
    for (const auto& [picture, value, text] : rows) {
        EXPECT_EQ(Format(value, picture), text) << picture;
        EXPECT_EQ(Deformat(text, picture), value) << picture;
    }
    // Stands apart from the table because it cannot read back: the blank date gives 0, not -5.
    EXPECT_EQ(Format("-5", "@D1"), "  /  /  ");
    std::string field(8, '?');
    Mor$pictstorereal(field.data(), field.size(), "@D12", 72751);
    EXPECT_EQ(field, "20000305");
}

TEST(Format, FollowsTheInternationalSettings)
{
    IntlChange change;
    // A reference, so the assignments below change the tables the formatting calls use. Index 4 is
    // May, as the arrays count from 0.
    IntlTables& tables = change.tables;
    std::strcpy(tables.months.shortNames[4], "Mai");
    std::strcpy(tables.months.longNames[4], "Maggio");
    std::strcpy(tables.pm, "n");
    std::strcpy(tables.windowsPm, "pm");
    tables.shortDate = {4, 0, 2, 1, {{' ', 8}, {'0', 8}, {'.', 19}, {'0', 7}}};
    tables.longDate = {4, 0, 2, 1, {{' ', 10}, {' ', 10}, {' ', 10}, {' ', 10}}};
    tables.time = {4, 0, 3, 1, {{'0', 11}, {'0', 11}, {'X', 20}, {'M', 0}}};
    tables.timeWithSeconds = {2, 0, 3, 1, {{'0', 13}, {'0', 13}}};
    // "@D18" shows only "Magg" of "Maggio", one letter for each of the four entries in longDate.
    // "@D7" takes the changed short name and puts it in capitals.
    const char* const rows[][3] = {{"@D7", "72808", " 1 MAI 00"}, {"@D17-", "72808", " 1-5"}, {"@D18", "72808", "Magg"},
                                   {"@T3", "4860001", " 1:30n "}, {"@T7", "4860001", "01pm"}, {"@T8", "4201", "42"}};
    for (const auto& [picture, value, text] : rows)
        EXPECT_EQ(Format(value, picture), text) << picture;
    // A prefix is enough, case does not matter, and the English name still works beside the
    // changed ones. "ma" fits both March and Mai and answers -2, an unknown name -1, an empty one
    // 0.
    for (const auto& [name, month] : {std::pair{"mai", 5}, {"MAGG", 5}, {"may", 5}, {"ma", -2}, {"mayo", -1}, {"", 0}})
        EXPECT_EQ(MonthMatch(name, std::strlen(name)), month) << name;
    // Either marker will do: "N" is the changed pm text, "p" the start of windowsPm.
    EXPECT_EQ(AmPmMatch("N", 1), 2);
    EXPECT_EQ(AmPmMatch("p", 1), 2);
}

// A LONG past the last time of a day is no valid time: it shows as midnight, and only a value below 1 is blanked.
TEST(Format, TimesBlankOnlyValuesBelowOneUpToTheTopOfTheLongRange)
{
    IntlChange change;
    IntlTables& tables = change.tables;
    // Midnight shows the morning marker, so both texts are set here and the expected strings do
    // not depend on the defaults.
    std::strcpy(tables.am, "AM");
    std::strcpy(tables.windowsAm, "AM");
    tables.time = {8, 0, 3, 1, {{' ', 11}, {'0', 11}, {':', 19}, {'0', 12}, {'0', 12}, {' ', 0}, {'X', 20}, {'M', 0}}};
    tables.timeWithSeconds = {
        8, 0, 3, 1, {{'0', 11}, {'0', 11}, {':', 19}, {'0', 12}, {'0', 12}, {':', 19}, {'0', 13}, {'0', 13}}};
    const struct {
        const char* picture;
        const char* midnight;
    } pictures[] = {{"@T1", " 0:00"},       {"@T2", " 000"},     {"@T3", "12:00AM"},
                    {"@T4", " 0:00:00"},    {"@T5", " 00000"},   {"@T6", "12:00:00AM"},
                    {"@T6.", "12.00.00AM"}, {"@T7", "12:00 AM"}, {"@T8", "00:00:00"}};
    // A day has 24 * 60 * 60 * 100 = 8640000 times, so 8640001 is the first value past it. Near
    // the top of the range a sum that wrapped around would turn negative and be blanked like the
    // values below 1.
    const long values[] = {8640001, 1000000000, 2147483639, 2147483640, 2147483646, 2147483647, 0, -1, LONG_MIN};
    for (const auto& [time, midnight] : pictures) {
        for (const bool blankWhenZero : {false, true}) {
            const std::string picture = time + std::string(blankWhenZero ? "B" : "");
            for (const long value : values) {
                SCOPED_TRACE(picture + " " + std::to_string(value));
                // Without the B even 0 and negative values show midnight. With it they become
                // spaces, as many as the midnight text is long.
                const std::string expected =
                    blankWhenZero && value < 1 ? std::string(std::strlen(midnight), ' ') : midnight;
                // Three routes have to agree: pushing the formatted LONG directly, formatting a
                // LONG already on the stack, and storing into a field.
                Mor$PushPictLong(value, picture.c_str());
                EXPECT_EQ(Pop(), expected);
                Mor$PushLong(value);
                Mor$StackFORMAT(picture.c_str());
                EXPECT_EQ(Pop(), expected);
                std::string field(expected.size(), '?');
                Mor$pictstorelong(field.data(), field.size(), picture.c_str(), value);
                EXPECT_EQ(field, expected);
            }
        }
    }
}

TEST(Deformat, ReadsWhatItCan)
{
    // The plain text has a point for decimals whatever the picture uses, and "v2" puts one before
    // the last two digits: 12345 gives "00123.45". Month 13 of 1999 runs on into January 2000,
    // while month 0, hour 25 and the ambiguous "ma" give -1. Without a picture the first number is
    // picked out, skipping signs that do not belong, such as the second point.
    const char* const rows[][3] = {
        {"@N10.2", "  1,234.56", "001234.56"},
        {"@N(8`2)", "  (5,00)", "-05.00"},
        {"@N7v2", "  12345", "00123.45"},
        {"@E10.1", "-1.25E-003", "-1.25e-003"},
        {"@P##-##P", "12-34", "1234"},
        {"@K^?-#K", "A*-1", "A*1"},
        {"@S8", "  -12.5e+3x", "12.5e"},
        {nullptr, "-$1,2.3.4E-5e", "-12.34E-5"},
        {"@X", "12", ""},
        {"@D2", "13/01/1999", "72687"},
        {"@D2", "1/1/2000", "72687"},
        {"@D2", "0/1/2000", "-1"},
        {"@D8", "5 march 2000", "72751"},
        {"@D8", "5 ma 2000", "-1"},
        {"@T3", "1:30p", "4860001"},
        {"@T3", "12:30AM", "180001"},
        {"@T4", "25:00:00", "-1"},
    };
    for (const auto& [picture, text, plain] : rows)
        EXPECT_EQ(Deformat(text, picture), plain) << text;
    // "@D11" writes only two digits of the year. With ">0" a year after the current one is taken
    // from the century before, so next year reads as thisYear + 1 - 100. The expected value
    // follows the clock and has no fixed year.
    const long thisYear = Mor$YEAR(Mor$TODAY());
    const std::string nextYear = Format(std::to_string(Mor$DATE(1, 1, thisYear + 1)), "@D11");
    EXPECT_EQ(Mor$YEAR(Mor$pictloadlong(nextYear.data(), 6, "@D11>0")), thisYear - 99);
    // The fraction is cut toward zero, not rounded.
    EXPECT_EQ(Mor$pictloadlong("-1,234.9", 8, "@N-8.1"), -1234);
    // One more than LONG_MAX gives LONG_MIN and does not stop at the largest LONG.
    EXPECT_EQ(Mor$pictloadlong("2147483648", 10, nullptr), LONG_MIN);
    EXPECT_EQ(Mor$pictloadreal(" 12.345E+002", 12, "@E12.2"), 1234.5);
    EXPECT_EQ(Mor$pictloadreal("1e-999", 6, nullptr), 0);
}

TEST(Pictures, PlainTextsReachTheValueStack)
{
    // The date goes onto the value stack first and the decimal follows from its own stack, so the
    // pops come in reverse order. The decimal loses its trailing zero on the way.
    PicDesc("@D12").PushDeformatted("20000101");
    Mor$DPushCString("-0.050");
    Mor$DStack2Stack();
    EXPECT_EQ(Pop(), "-0.05");
    EXPECT_EQ(Pop(), "72687");
}

TEST(Pictures, MutatedPicturesAndTextsStayInBounds)
{
    const std::string pictures[] = {"@N~kr~(*20.`3)B", "@N255v2-$", "@E255_.99", "@D04-<30",
                                    "@T_6.",           "@P<#-#P",   "@K\\#?K"};
    const std::string values[] = {"-99999.9995", "9.99e307", "72687", "1e-300", std::string(300, '9'), "12:30PM"};
    const std::string_view alphabet = "0123456789.,-_`vV*~$()<>#\\ BeEPK\xFF";
    // The fixed seed repeats the same mutations in each run, so a failing round can be reproduced.
    std::mt19937 random(2);
    const auto mutated = [&](std::string text) {
        // Removes one character or none and inserts one in three cases out of four, as random() %
        // 4 / 3 is 1 only for 3. At most two changes cannot empty even the shortest text of six
        // characters, which the remainder by text.size() relies on.
        for (int changes = random() % 3; changes > 0; --changes)
            text.replace(random() % text.size(), random() % 2, 1 - random() % 4 / 3,
                         alphabet[random() % alphabet.size()]);
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = mutated(pictures[round % std::size(pictures)]);
        const std::string value = mutated(values[round % std::size(values)]);
        // The picture's copy ends with its terminator, the value's with its last character, so
        // reading one byte further faults in either.
        const GuardedBytes guardedPicture(text.c_str(), text.size() + 1);
        const GuardedBytes guardedValue(value.data(), value.size());
        const auto* picture = reinterpret_cast<const char*>(guardedPicture.data());
        auto* field = reinterpret_cast<char*>(guardedValue.data());
        // The formatted length has to equal the announced width for any picture, valid or not,
        // since callers size their fields by it.
        ASSERT_EQ(Format({field, value.size()}, picture).size(), Mor$getpicturewidth(picture)) << text;
        ASSERT_LT(Deformat({field, value.size()}, picture).size(), DeformatBufferSize) << text;
        // Has to come last: it writes the formatted number over the value it was read from. The
        // field has the value's length, not the picture's width, so cutting and padding are tested
        // against the guard as well.
        Mor$pictstorereal(field, value.size(), picture, Mor$pictloadreal(field, value.size(), nullptr));
    }
}
