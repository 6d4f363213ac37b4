// Where the process's threads are, for a soak that has stopped moving: the return addresses on each thread's stack.
#pragma once

#include <windows.h>

#include <string>

// A module's code, and whether an address there follows a call instruction, as a return address does.
struct CodeRange {
    DWORD start = 0;
    DWORD end = 0;

    static CodeRange Of(HMODULE module);
    bool FollowsCall(DWORD address) const;
};

// The module's file name and the address as the module's own layout has it, for addr2line: "MorRUN.dll 0x6f6a1234".
std::string CodeLocation(DWORD address);

// Prints, for each other thread of the process, every return address on its stack, innermost first, one a line as
// "soak:   at MODULE ADDRESS", which scripts/locate turns into functions and lines.
void SayWhereEveryThreadIs();
