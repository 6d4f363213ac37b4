// What the library knows of the program's EXE.
#pragma once

#include <morvane/modules.h>

// Null while no EXE is registered.
ModuleDescriptor* ProgramModule();

// The EXE's instance handle, whether or not it is registered.
HINSTANCE ProgramInstance();

// The stack that the EXE reserves for each thread.
std::size_t DefaultStackSize();
