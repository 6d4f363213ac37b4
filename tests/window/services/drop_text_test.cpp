#include "window/services/drag_drop/system_drop.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        bytes.copy(static_cast<char*>(GlobalLock(block)), bytes.size());
    GlobalUnlock(block);
    return block;
}

TEST(DroppedText, EndsAtItsNulOrAtTheEndOfItsBlock)
{
    EXPECT_EQ(BoundedGlobalText(nullptr), "");
    EXPECT_EQ(BoundedGlobalText(Block("line one\r\nline two\0rest"s)), "line one\r\nline two");
    EXPECT_EQ(BoundedGlobalText(Block("no terminator")), "no terminator");
    EXPECT_EQ(BoundedGlobalText(Block("")), "");
}

} // namespace
