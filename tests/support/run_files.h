// Files that a run of a test program writes in its working folder, which runs side by side may share.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The diagnostic log's name, which each run makes its own (see RunOwnFile).
constexpr char runLogName[] = "M100LOG.TXT";

// The name with a part of this run's own before its extension: "limit.log" becomes "limit-1234-01DB5A....log". Runs
// of different window servers may have the same process id, but not also the same start. Only test programs define it.
std::string RunOwnFile(std::string_view name);

// The same name as another process's run gives it (a second program that a test started, say), for the file that it
// writes there.
std::string RunOwnFileOf(HANDLE process, std::string_view name);
