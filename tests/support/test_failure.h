// Failing the running test from the code that tests share, which does not use GoogleTest itself.
#pragma once

#include <source_location>
#include <string_view>

// Records a failure of the running test, on any thread, as though the test had failed at that place of its source.
// Only test programs define it.
void FailTest(std::string_view message, std::source_location where);
