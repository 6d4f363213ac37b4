#include "support/import_diversion.h"

namespace {

// Points the module's import from the library that now holds `from` to `to`.
bool ReplaceImport(HMODULE module, const char* library, const void* from, void* to)
{
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), library) != 0)
            continue;
        for (auto* slot = reinterpret_cast<void**>(const_cast<BYTE*>(base) + entry->FirstThunk); *slot; ++slot) {
            if (*slot != from)
                continue;
            DWORD protection;
            VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
            *slot = to;
            VirtualProtect(slot, sizeof *slot, protection, &protection);
            return true;
        }
    }
    return false;
}

void* SystemFunction(const char* library, const char* function)
{
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(library), function));
}

} // namespace

bool DivertImport(HMODULE module, const char* library, const char* function, void* replacement)
{
    return ReplaceImport(module, library, SystemFunction(library, function), replacement);
}

bool RestoreImport(HMODULE module, const char* library, const char* function, void* replacement)
{
    return ReplaceImport(module, library, replacement, SystemFunction(library, function));
}
