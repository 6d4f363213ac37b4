#include "support/faults.h"

#include <gtest/gtest.h>

// Defined only in programs that hold the library itself.
[[gnu::weak]] void AttachEmbeddedLibrary();

int main(int argc, char** argv)
{
    EndProgramOnFaults();
    if (AttachEmbeddedLibrary)
        AttachEmbeddedLibrary();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
