#include "foundation/text/text_buf.h"

#include <gtest/gtest.h>

#include <climits>

TEST(TextBuf, CutsAtItsCapacity)
{
    char storage[] = "###########";
    TextBuf buffer;
    TextBufAppend(TextBufInit(buffer, 10, storage), "Run-time error: ");
    TextBufAppendChar(buffer, 'x');
    EXPECT_STREQ(TextBufText(buffer), "Run-time ");
    EXPECT_EQ(storage[10], '#');

    TextSpan span{"abc", 3};
    TextBufAppendSpan(TextBufClip(buffer), span);
    EXPECT_EQ(span.length, 1U);
    EXPECT_STREQ(TextBufText(TextBufPad(TextBufInit(buffer, 8, storage), '-', kPadToCapacity)), "-------");
    EXPECT_STREQ(TextBufText(TextBufAppend(TextBufInit(buffer, 8, nullptr), "abc")), "");
}

TEST(TextBuf, AppendsNumbers)
{
    char storage[32];
    TextBuf buffer;
    TextBufAppendUnsigned(TextBufPad(TextBufAppendInt(TextBufInit(buffer, sizeof storage, storage), INT_MIN), ' ', 2),
                          ULONG_MAX);
    EXPECT_STREQ(TextBufText(buffer), "-2147483648  4294967295");
    TextBufAppendLong(TextBufAppendLong(TextBufAppendLong(TextBufInit(buffer, sizeof storage, storage), LONG_MIN), 0),
                      -7);
    EXPECT_STREQ(TextBufText(buffer), "-21474836480-7");
}
