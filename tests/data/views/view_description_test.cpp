// The view description: its builder, its readers and its text form.
#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/view_description.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The block that YieldBlock hands over must be released with delete[], so it goes straight into a
// unique_ptr and only a copy leaves. The length comes from the caller because the bytes hold
// zeros, at which a C string would end.
std::string Bytes(ViewDesc& description, unsigned length)
{
    const std::unique_ptr<char[]> block{description.YieldBlock()};
    return {block.get(), length};
}

// The text travels on the string stack: an empty string goes on before write_text, and Pop takes
// off what stands on top afterwards.
std::string TextOf(char* bytes)
{
    Push("");
    ViewDesc reader{bytes};
    reader.write_text();
    return Pop();
}

TEST(ViewDescription, APrimaryLevelAlone)
{
    ViewDesc built{nullptr};
    built.file();
    built.unset_join();
    std::string bytes = Bytes(built, 5);
    // The explicit length matters: built from the literal alone, the string would end at its first
    // zero byte and be empty.
    EXPECT_EQ(bytes, std::string("\x00\x00\xFF\xFF\x00", 5));
    EXPECT_EQ(TextOf(bytes.data()), "VIEW(FILE)\r\nEND\r\n");
}

TEST(ViewDescription, AJoinByKey)
{
    ViewDesc built{nullptr};
    built.file();
    built.join(2);
    built.join_component(4);
    built.join_component(7);
    // The first call closes the JOIN and the second the primary level, which is why the text below
    // has two ENDs.
    built.unset_join();
    built.unset_join();
    std::string bytes = Bytes(built, 14);
    EXPECT_EQ(bytes, std::string("\x00\x00\xFF\xFF\x01"
                                 "\x02\x04\x00\x07\x00\x00\xFF\xFF\x00",
                                 14));
    EXPECT_EQ(TextOf(bytes.data()), "VIEW(FILE)\r\n  JOIN(KEY,FIELD(4),FIELD(7))\r\n  END\r\nEND\r\n");

    ViewDesc reader{bytes.data()};
    EXPECT_EQ(reader.joins(), 1);
    // Links are asked of the level the reader stands in, so set_join comes first. JOINs and links
    // both count from 1: component(2) is the 7 that was added second.
    reader.set_join(1);
    EXPECT_EQ(reader.components(), 2);
    EXPECT_EQ(reader.component(2), 7);
    EXPECT_EQ(reader.condition(), nullptr);
    EXPECT_EQ(reader.fields(), ViewDesc::kAllFields);
}

TEST(ViewDescription, AJoinByConditionAndAnInnerProjection)
{
    ViewDesc built{nullptr};
    built.file();
    // A JOIN by condition gets a file() of its own before join_condition, here after the one for
    // the primary file; the JOIN by key above had none.
    built.file();
    built.join_condition("A = B");
    built.unset_join();
    built.unset_join();
    std::string bytes = Bytes(built, 17);
    EXPECT_EQ(TextOf(bytes.data()), "VIEW(FILE)\r\n  JOIN(A = B)\r\n  END\r\nEND\r\n");

    // As a compiler writes it: fields 1 and 3 and MEMO 1, and an inner join on fields 2 and 5 that projects field 4.
    std::string compiled("\x00\x00\x03\x00\x01\x00\x03\x00\xFF\xFF\x01\x00\x01"
                         "\x02\x02\x00\x05\x00\x01\x01\x00\x04\x00\x00",
                         24);
    EXPECT_EQ(TextOf(compiled.data()), "VIEW(FILE)\r\n"
                                       "  PROJECT(FIELD(1),FIELD(3),MEMO(1))\r\n"
                                       "  JOIN(KEY,FIELD(2),FIELD(5)),INNER\r\n"
                                       "    PROJECT(FIELD(4))\r\n"
                                       "  END\r\n"
                                       "END\r\n");
    ViewDesc reader{compiled.data()};
    EXPECT_EQ(reader.field(3), ViewDesc::kMemoEntry);
    EXPECT_EQ(reader.memo(3), 1);
    EXPECT_EQ(reader.memo(2), 0xFFFF);
}

TEST(ViewDescription, MisuseSetsErrorSeventyFive)
{
    struct Case {
        const char* what;
        std::function<void(ViewDesc&)> misuse;
    };
    // A projection of a single field: field(1) answers 2 below, so the indexes 0 and 2 lie just
    // outside the range on either side.
    std::string bytes("\x00\x00\x01\x00\x02\x00\x00", 7);
    const Case cases[] = {
        {"a third link",
         [](ViewDesc& d) { d.file(), d.join(2), d.join_component(1), d.join_component(2), d.join_component(3); }},
        {"component 0", [&](ViewDesc&) { ViewDesc{bytes.data()}.component(0); }},
        {"field 0", [&](ViewDesc&) { ViewDesc{bytes.data()}.field(0); }},
        {"field beyond", [&](ViewDesc&) { ViewDesc{bytes.data()}.field(2); }},
    };
    for (const Case& row : cases) {
        Mor$clearerror();
        ViewDesc built{nullptr};
        row.misuse(built);
        EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor) << row.what;
    }
    ViewDesc reader{bytes.data()};
    EXPECT_EQ(reader.field(2), 0);
    EXPECT_EQ(reader.field(1), 2);
}

TEST(ViewDescription, TwentyLevelsAndNoMore)
{
    ViewDesc built{nullptr};
    built.file();
    // Starts at 1 because file() has already opened the first level: with a limit of 20, 19 JOINs
    // are accepted and the one after the loop is refused.
    for (int level = 1; level < ViewDesc::kMaxLevels; ++level)
        built.join(0);
    Mor$clearerror();
    built.join(0);
    EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor);
    Mor$clearerror();
    for (int level = 0; level < ViewDesc::kMaxLevels; ++level)
        built.unset_join();
    EXPECT_EQ(CurrentError(), Error::None);
    const std::unique_ptr<char[]> block{built.YieldBlock()};
    ViewDesc reader{block.get()};
    for (int level = 1; level < ViewDesc::kMaxLevels; ++level) {
        ASSERT_EQ(reader.joins(), 1) << level;
        reader.set_join(1);
    }
    EXPECT_EQ(reader.joins(), 0);
}

TEST(ViewDescription, ADescriptionBeyondItsBufferStopsWithErrorSeventyFive)
{
    ViewDesc built{nullptr};
    built.file();
    const std::string condition(1000, 'x');
    unsigned joins = 0;
    Mor$clearerror();
    // Each JOIN takes about a thousand bytes: 64 of them do not fit in 64000.
    for (; joins < 100 && CurrentError() == Error::None; ++joins) {
        built.file();
        built.join_condition(condition.c_str());
        built.unset_join();
    }
    EXPECT_EQ(CurrentError(), Error::InvalidFieldTypeDescriptor);
    // ++joins runs before the error is tested again, so the JOIN that failed is counted too. The
    // conditions of 64 JOINs alone make 64000 bytes, so the 64th fails at the latest and joins
    // ends at 64 or less.
    EXPECT_LT(joins, 65U);
    built.unset_join();
    const std::unique_ptr<char[]> block{built.YieldBlock()};
    // What was written can still be read without leaving its bytes.
    ViewDesc reader{block.get()};
    EXPECT_LE(reader.joins(), 64);
}

} // namespace
