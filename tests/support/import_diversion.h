// Diverting a module's imports, for tests that stand in for a system function the library calls.
#pragma once

#include <windows.h>

// Points the module's import of the function elsewhere; answers whether it found it.
bool DivertImport(HMODULE module, const char* library, const char* function, void* replacement);

// Points a diverted import back at the system's function; answers whether it found the replacement there.
bool RestoreImport(HMODULE module, const char* library, const char* function, void* replacement);
