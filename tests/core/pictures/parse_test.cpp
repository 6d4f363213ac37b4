/*
 * Checks how picture strings are parsed, through several entry points. Mor$storepict and PicDesc
 * give the cells and what is worked out from them, Mor$checkpict packs a picture into one number,
 * and Mor$pictureisvalid accepts or refuses it. The tests share no state.
 */
#include <morvane/pictures.h>

#include <gtest/gtest.h>

// The literals with \xB1 are split because a hexadecimal escape would otherwise swallow the digits
// 000 after it.
TEST(PictureParser, LaysOutCells)
{
    // Each kind is written as one base-36 digit.
    const char* const rows[][3] = {
        {"@N10.2", "   ,  0.00", "4441443233"},
        {"n10", "  ,   ,  0", "4414441443"},
        {"@N010.2", "0000000.00", "3333333233"},
        {"@N*10`2", "***.**0,00", "3333333233"},
        {"@N_8.`1", "  .  0,0", "44144323"},
        {"@N6v2", "  0000", "444m33"},
        {"@N(6.1)", "( 0.0)", "543235"},
        {"@N~kr~-5", "kr- 0", "66543"},
        {"@N5-$", "  0-$", "44356"},
        {"@N5.4", ".0000", "23333"},
        {"@E12.2",
         "-00.000E\xB1"
         "000",
         "54323330l333"},
        {"@E13_`4",
         "-0 000,0E\xB1"
         "000",
         "541443230l333"},
        {"@D3", "     0,0000", "aaa088j9999"},
        {"@D*6.", "**.**.****", "88j77j9999"},
        {"@T3_", " 0 00XM", "bbjcck0"},
        {"@P<#-#P", " 0-0", "4303"},
        {"@K#<@^_?|\\#x\\K", "0      #xK", "34efghn000"},
    };
    for (const auto& [text, characters, kinds] : rows) {
        PicBaseDesc picture;
        const unsigned size = Mor$storepict(text, &picture);
        std::string actualCharacters, actualKinds;
        for (const PicCell cell : picture.Cells()) {
            actualCharacters += cell.character;
            actualKinds += "0123456789abcdefghijklmn"[static_cast<int>(cell.kind)];
        }
        EXPECT_EQ(actualCharacters, characters) << text;
        EXPECT_EQ(actualKinds, kinds) << text;
        EXPECT_EQ(size, 2 + 2 * actualKinds.size()) << text;
    }
}

TEST(PictureParser, RefusesMalformedPictures)
{
    // 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits and look like a small size.
    for (const char* text :
         {"",      "@",     "@B",    "@NB", "@X10",  "@N-$10.2", "@N12.2$-", "@N2.2", "@N(10",       "@N10)", "@N-9-",
          "@N$9$", "@N~~9", "@N256", "@N0", "@E7.1", "@E6",      "@E12.-1",  "@D19",  "@D0",         "@D1x",  "@D1 -",
          "@D257", "@T9",   "@T1x",  "@S0", "@S257", "@S5x",     "@PP",      "@K##k", "@S4294967297"})
        EXPECT_FALSE(Mor$pictureisvalid(text)) << text;
}

TEST(PictureParser, FillsTheHeader)
{
    // The low byte is the size (S20 gives 0x14), the next is 1 when a B ends an accepted picture,
    // and the third numbers the kind, from 0 for N to 6 for K.
    const std::pair<const char*, unsigned> rows[] = {
        {"@N9.2b", 0x03000109}, {"@E7", 0x02010007},   {"@D1  ", 0x01020008},
        {"@t4B", 0x01030108},   {"@p#Pp", 0x03040002}, {"S20 B", 0x00050114},
        {"@K##K", 0x00060002},  {nullptr, 0x000500FF}, {"@D99B", 0}};
    for (const auto& [text, expected] : rows) {
        // Left unset, so a refused picture such as @D99B must still write its 0.
        unsigned header;
        Mor$checkpict(&header, text);
        EXPECT_EQ(header, expected) << text;
    }
    // With > the window is 99 minus the year: 30 becomes 69, and the default 80 becomes 19.
    for (const auto& [text, window] : {std::pair{"@D6>30", 69}, {"@D6-<30", 30}, {"@D6>", 19}, {"@D6", 80}})
        EXPECT_EQ(PicDesc(text).centuryWindow, window) << text;
    PicBaseDesc picture;
    EXPECT_EQ(Mor$storepict("@S20", &picture), 2u);
}

TEST(PictureParser, CountsCells)
{
    // Of the 11 cells, two precede the value; cells 2 to 7 hold five digits and a grouping mark,
    // cell 8 the point, 9 and 10 the fraction.
    PicCounts counts;
    PicDesc("@N$-11`2").Count(counts);
    EXPECT_EQ(std::tuple(+counts.integerDigits, +counts.fractionDigits, +counts.groupingCells), std::tuple(5, 2, 1));
    EXPECT_EQ(std::tuple(+counts.pointIndex, +counts.pointCharacter), std::tuple(8, ','));
    EXPECT_EQ(std::tuple(+counts.firstValueCell, +counts.lastValueCell, +counts.valueCells), std::tuple(2, 10, 8));
    // The counts still hold the comma of the number picture, so Count must clear it.
    PicDesc("@T6").Count(counts);
    EXPECT_EQ(std::tuple(+counts.time, +counts.pointCharacter), std::tuple(2, 0));
}
