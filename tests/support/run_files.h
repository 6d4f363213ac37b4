// Files that a run of a test program writes in its working folder, which runs side by side may share.
#pragma once

#include <string>
#include <string_view>

// The name with a part of this run's own before its extension: "limit.log" becomes "limit-1234-01DB5A....log". Runs
// of different window servers may have the same process id, but not also the same start. Only test programs define it.
std::string RunOwnFile(std::string_view name);
