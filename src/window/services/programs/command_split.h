// How RUN finds the program in a command, for names with blanks and without quotes too.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

struct SplitCommand {
    std::string program;
    std::string arguments;
};

// Each directory that the program's path passes is confirmed on disk before the split goes past a blank in it.
// Answers 0, ERROR_INVALID_NAME for an open quote or a bad network name, or ERROR_PATH_NOT_FOUND.
DWORD SplitCommandLine(std::string_view command, SplitCommand& split);

// Names with a drive or a directory are written out in full and must exist; bare names are left to the system's
// search. Answers 0 or the system's error, ERROR_FILE_OFFLINE for a file that is not at hand.
DWORD QualifyProgramPath(std::string& program);

// Whether the program is one to start, rather than a document; ".exe" is added to a name without an extension.
bool MakeExecutableName(std::string& program);
