// The folder of the running test program, where the build puts the programs and DLLs that a test starts or loads.
#pragma once

#include <windows.h>

#include <filesystem>

inline std::filesystem::path ThisProgramsFolder()
{
    char name[MAX_PATH];
    GetModuleFileNameA(nullptr, name, sizeof name);
    return std::filesystem::path{name}.parent_path();
}
