/*
 * Stores numbers and strings in their memory layouts and compares the bytes with literals; floats
 * are loaded back as well. String fields start full of dots, so a byte that must stay untouched
 * shows. The heap texts share one HeapText, freed before the next conversion fills it.
 */
#include <morvane/heap_text.h>
#include <morvane/storage.h>

#include <gtest/gtest.h>

using namespace std::literals;

TEST(Storage, BFloats)
{
    // The top byte is the exponent plus 0x80 for a fraction from 0.5 up to 1; the sign and the
    // fraction without its leading bit follow. So 10 = 0.625 * 2^4 gives 0x84, 0x20. Values too
    // small become 0, values too large keep their fraction under exponent 0xFF.
    const struct {
        double value;
        uint64_t bits;
        double loaded, loaded4;
    } rows[] = {{1, 0x8100000000000000, 1, 1},
                {-0.5, 0x8080000000000000, -0.5, -0.5},
                {10, 0x8420000000000000, 10, 10},
                {0.1, 0x7D4CCCCCCCCCCCD0, 0.1, 0x1.999998p-4},
                {-0.0, 0, 0, 0},
                {0x1p-130, 0, 0, 0},
                {0x1.8p-129, 0x0040000000000000, 0x1.8p-129, 0x1.8p-129},
                {0x1.8p200, 0xFF40000000000000, 0x1.8p126, 0x1.8p126}};
    for (const auto& row : rows) {
        uint64_t wide;
        uint32_t narrow;
        Mor$bstorefloat(&wide, row.value);
        Mor$bstorefloat4(&narrow, row.value);
        EXPECT_EQ(wide, row.bits) << row.value;
        // The narrow form is cut, not rounded, so 0.1 loads back slightly smaller.
        EXPECT_EQ(narrow, row.bits >> 32) << row.value;
        EXPECT_EQ(Mor$bloadfloat(&wide), row.loaded);
        EXPECT_EQ(Mor$bloadfloat4(&narrow), row.loaded4);
    }
}

TEST(Storage, PStrings)
{
    // The size includes the length byte: 4 leaves room for three characters, 0 writes nothing.
    // Without a source, a positive length fills with 0xFF and a negative one with zeros.
    const struct {
        unsigned size;
        const char* source;
        int length;
        std::string_view stored;
    } rows[] = {{4, "ab", 2, "\2ab.."},     {4, "abcde", 5, "\3abc."},          {1, "ab", 2, "\0...."sv},
                {0, "ab", 2, "....."},      {4, nullptr, 1, "\3\xFF\xFF\xFF."}, {4, nullptr, -1, "\3\0\0\0."sv},
                {4, nullptr, 0, "\0...."sv}};
    for (const auto& row : rows) {
        std::string field(5, '.');
        Mor$storepstr(field.data(), row.size, row.source, row.length);
        EXPECT_EQ(field, row.stored);
    }
    // The length byte caps the text at 255, which leaves 300 - 1 - 255 = 44 dots.
    std::string wide(300, '.');
    Mor$storepstr(wide.data(), wide.size(), std::string(280, 'x').data(), 280);
    EXPECT_EQ(wide, '\xFF' + std::string(255, 'x') + std::string(44, '.'));
}

TEST(Storage, NumbersAsHeapTexts)
{
    HeapText text;
    const std::pair<double, const char*> rows[] = {
        {2, "2"}, {-0.0, "0"}, {1 / 3.0, "0.333333333333333"}, {-1.23456789012345e-300, "-1.23456789012345e-300"}};
    for (const auto& [value, expected] : rows) {
        Mor$realtostr(&text, value);
        EXPECT_EQ(std::string_view(text.text, text.length), expected);
        Mor$freestr(&text);
    }
    Mor$longtostr(&text, LONG_MIN);
    EXPECT_EQ(std::string_view(text.text, text.length), "-2147483648");
    Mor$freestr(&text);
    EXPECT_TRUE(!text.text && text.length == 0);
}
