/*
 * Sends texts through the library's compression and back and checks sizes, bytes and result codes,
 * then the exported CRC-32. Compressed copies the stream and frees the library's block, and
 * Decompressed returns the code along with the bytes. The tests feed the first into the second,
 * and the error cases shorten the destination or damage the stream in between.
 */
#include "support/faults.h"

#include <morvane/compression.h>

#include <gtest/gtest.h>

#include <random>

MOR_API unsigned long ZLIB_crc32(unsigned long crc, const char* bytes, unsigned length);

namespace {

std::string Compressed(std::string_view source, int level)
{
    HeapText result;
    int code = 99;
    Mor$zlibCompress(&result, source.size(), source.data(), level, &code);
    EXPECT_EQ(code, 0);
    const std::string stream{result.text, result.text + result.length};
    Mor$freestr(&result);
    return stream;
}

// The result code, and the bytes when it is not negative.
std::pair<int, std::string> Decompressed(std::string_view stream, unsigned capacity)
{
    const GuardedBytes source{stream.data(), stream.size()};
    // The temporary string ends with this declaration, so the bytes read below must be
    // GuardedBytes' own copy.
    const GuardedBytes destination{std::string(capacity, '.').data(), capacity};
    int result = 99;
    Mor$zlibDecompress(capacity, destination.data(), source.data(), source.size(), &result);
    return {result, {destination.data(), destination.data() + std::max(result, 0)}};
}

} // namespace

TEST(Compression, EverySizeComesBack)
{
    for (const std::string& source : {std::string{}, std::string{"x"}, std::string(10000, ' ')}) {
        const auto [result, bytes] = Decompressed(Compressed(source, -1), source.size());
        EXPECT_EQ(result, static_cast<int>(source.size()));
        EXPECT_EQ(bytes, source);
    }
}

TEST(Compression, LevelsAreBroughtIntoRange)
{
    const std::string blanks(10000, ' ');
    EXPECT_LT(Compressed(blanks, 9).size(), 60u);
    EXPECT_EQ(Compressed(blanks, 42), Compressed(blanks, 9));
    // A level of -7 has to act as 0, which stores the bytes behind headers and so exceeds 10000;
    // taken as -1, zlib's default, it would shrink them.
    EXPECT_GT(Compressed(blanks, -7).size(), blanks.size());
}

TEST(Compression, ReportsTooLittleRoomAndDamage)
{
    const std::string source = "the quick brown fox, the quick brown dog";
    const std::string stream = Compressed(source, 6);
    EXPECT_EQ(Decompressed(stream, source.size() - 1).first, -5);
    EXPECT_EQ(Decompressed(stream, 0).first, -5);
    EXPECT_EQ(Decompressed(Compressed("x", 6), 0).first, -5);
    EXPECT_EQ(Decompressed("not a stream", 100).first, -3);

    std::mt19937 random{2};
    for (int round = 0; round < 300; ++round) {
        std::string damaged = stream.substr(0, stream.size() - round % 3);
        // The random byte can equal the one it replaces, so a round may also succeed, but then
        // only with the exact source.
        damaged[random() % damaged.size()] = random();
        const auto [result, bytes] = Decompressed(damaged, source.size());
        EXPECT_TRUE(result < 0 || bytes == source);
    }
}

TEST(Compression, ZlibIsExported)
{
    EXPECT_EQ(ZLIB_crc32(0, "123456789", 9), 0xCBF43926);
}
