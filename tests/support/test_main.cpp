#include "support/faults.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

constexpr char testProgramEnded[] = "All tests ran and the test program ended normally.\n";

} // namespace

// Defined only in programs that hold the library itself.
[[gnu::weak]] void AttachEmbeddedLibrary();

int main(int argc, char** argv)
{
    EndProgramOnFaults();
    if (AttachEmbeddedLibrary)
        AttachEmbeddedLibrary();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A process that dies of its own stack's overflow under Wine may still exit with 0. A test that sets this line
    // as the pass expression of CTest passes only when the program printed it.
    if (result == 0) {
        std::fputs(testProgramEnded, stdout);
        std::fflush(stdout);
    }
    return result;
}
