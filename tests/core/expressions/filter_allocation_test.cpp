// The library is linked into this program, so that its allocations come through the operator below.
#include "bound_record.h"

namespace {

unsigned allocations = 0;

} // namespace

[[gnu::noinline]] void* operator new(size_t size)
{
    ++allocations;
    return std::malloc(size ? size : 1);
}

[[gnu::noinline]] void operator delete(void* block) noexcept
{
    std::free(block);
}

[[gnu::noinline]] void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

using Filter = BoundRecord;

TEST_F(Filter, AParsedNumericOneAllocatesNothing)
{
    const unsigned beforeParsing = allocations;
    const NodePtr filter = Parsed("Qty AND Qty * Price <= 5000 AND (ABS(Debt) < 1 OR NOT Zero) AND INRANGE(Qty, 1, 9)");
    const unsigned afterParsing = allocations;
    ASSERT_GT(afterParsing, beforeParsing);
    EXPECT_TRUE(EvaluateCondition(filter.get()));
    EXPECT_EQ(allocations, afterParsing);
}
