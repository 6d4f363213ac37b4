#include "core/queue/record_packing.h"

#include <gtest/gtest.h>

using namespace std::literals;

TEST(RecordPacking, CodesRunsAndLiterals)
{
    const std::pair<std::string, std::string> cases[] = {
        {"AB" + std::string(198, ' '), "\x82"
                                       "AB\x40\xC6 "},
        {"ABBBC", "\x85"
                  "ABBBC"},
        {"ABBBBC", "\x81"
                   "A\x04"
                   "B\x81"
                   "C"},
        {"ABBB", "\x81"
                 "A\x03"
                 "B"},
        {std::string(8192, 'x'), "\x7F\x00\x20x"s},
        {std::string(65536, 'x'), "\x70\x00\x00\x01\x00x"s},
    };
    for (const auto& [record, packed] : cases) {
        char output[16];
        EXPECT_EQ(std::string(output, QueueRecordPack(record.size(), record.data(), output, packed.size() + 1)),
                  packed);
        EXPECT_EQ(QueueRecordPack(record.size(), record.data(), output, packed.size()), 0u);

        std::string restored(record.size(), '?');
        EXPECT_EQ(QueueRecordUnpack(packed.size() - 1, packed.data(), restored.data(), restored.size()), 0u);
        EXPECT_EQ(QueueRecordUnpack(packed.size(), packed.data(), restored.data(), restored.size() - 1), 0u);
        EXPECT_EQ(QueueRecordUnpack(packed.size(), packed.data(), restored.data(), restored.size()), record.size());
        EXPECT_TRUE(restored == record);
    }
}

TEST(RecordPacking, RefusesACodeThatEndsThePackedForm)
{
    char output[8];
    for (const std::string_view packed : {"\x81"
                                          "A\x80"sv,
                                          "\x81"
                                          "A\x40"sv,
                                          "\x81"
                                          "A\x05"sv}) {
        EXPECT_EQ(QueueRecordUnpack(packed.size(), packed.data(), output, sizeof output), 0u)
            << testing::PrintToString(packed);
    }
}
