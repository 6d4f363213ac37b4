/*
 * Redirects calls that a loaded module makes into other libraries by overwriting slots of its
 * import address table in memory. Diverting and restoring are one search with the two addresses
 * swapped: it finds a slot by the address that it holds, so a restore needs the very replacement
 * that the diversion put there. The lookup by name goes through the table of import names instead,
 * and so finds a slot whatever it holds now.
 */
#include "support/import_diversion.h"

#include <cstring>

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
        // A null slot ends a library's list, so a null `from`, as for a function that the library
        // does not export, matches nothing.
        for (auto* slot = reinterpret_cast<void**>(const_cast<BYTE*>(base) + entry->FirstThunk); *slot; ++slot) {
            if (*slot != from)
                continue;
            DWORD protection;
            // The slots may lie in read-only pages once the module is loaded, where the write
            // would fault.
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

void* ImportedFunction(HMODULE module, const char* function)
{
    if (!module)
        return nullptr;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return nullptr;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        // The loader overwrites the slots with addresses, so the names come from the parallel
        // table: names[i] belongs to slots[i].
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* const slots = reinterpret_cast<void* const*>(base + entry->FirstThunk);
        for (int i = 0; names[i].u1.AddressOfData; ++i) {
            // An import by ordinal holds a number here, not the offset of a name.
            if (IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal))
                continue;
            const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
            if (!std::strcmp(reinterpret_cast<const char*>(named->Name), function))
                return slots[i];
        }
    }
    return nullptr;
}
