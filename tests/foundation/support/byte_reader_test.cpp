#include "foundation/support/byte_reader.h"

#include "support/faults.h"

#include <gtest/gtest.h>

TEST(ByteReader, StopsForGoodAtTheEndOfItsBytes)
{
    const GuardedBytes bytes{"\x34\x12xy\0z", 6};
    ByteReader reader{BytesAt(bytes.data(), bytes.size())};
    EXPECT_EQ(reader.Read<std::uint16_t>(), 0x1234);
    EXPECT_EQ(reader.Text(), "xy");
    EXPECT_EQ(reader.Text(), "z");
    EXPECT_FALSE(reader.Failed());

    reader.Seek(4);
    EXPECT_EQ(reader.Read<std::uint32_t>(), 0u);
    reader.Seek(0);
    EXPECT_EQ(reader.Read<std::uint8_t>(), 0);
    EXPECT_TRUE(reader.Failed());
}

TEST(ByteReader, RefusesOffsetsAndSizesThatWrap)
{
    EXPECT_FALSE(ReadAt<std::uint32_t>(BytesAt("abcdef", 6), 0xFFFFFFFE));
    EXPECT_FALSE(CheckedMultiply(0x10000, 0x10000));
    EXPECT_EQ(CheckedMultiply(0xFFFF, 0x10000), 0xFFFF0000u);
}
