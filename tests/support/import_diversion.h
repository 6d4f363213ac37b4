// Diverting a module's imports, for tests that stand in for a system function the library calls.
#pragma once

#include <windows.h>

// Points the module's import of the function elsewhere; answers whether it found it.
bool DivertImport(HMODULE module, const char* library, const char* function, void* replacement);

// Points a diverted import back at the system's function; answers whether it found the replacement there.
bool RestoreImport(HMODULE module, const char* library, const char* function, void* replacement);

// What the module calls for the function that it imports by that name, from whichever library; null when it imports
// none. The library diverts some imports of the system's modules:  ImportedFunction<decltype(&TextOutW)>(...)
void* ImportedFunction(HMODULE module, const char* function);

template <class Function>
Function ImportedFunction(const char* module, const char* function)
{
    return reinterpret_cast<Function>(ImportedFunction(GetModuleHandleA(module), function));
}

// Diverts the library's import of a function for as long as it lives.
class LibraryImportDiversion {
public:
    LibraryImportDiversion(const char* library, const char* function, void* replacement)
        : library{library}, function{function}, replacement{replacement}, diverted{DivertImport(Module(), library,
                                                                                                function, replacement)}
    {
    }
    ~LibraryImportDiversion()
    {
        if (diverted)
            RestoreImport(Module(), library, function, replacement);
    }
    LibraryImportDiversion(const LibraryImportDiversion&) = delete;
    LibraryImportDiversion& operator=(const LibraryImportDiversion&) = delete;

    bool Diverted() const { return diverted; }

private:
    // The DLL, or the test program itself where the library's code is linked into it.
    static HMODULE Module()
    {
        const HMODULE library = GetModuleHandleA("MorRUN.dll");
        return library ? library : GetModuleHandleA(nullptr);
    }

    const char* library;
    const char* function;
    void* replacement;
    bool diverted;
};
