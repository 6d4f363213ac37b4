// What a module's debug record tells about its code addresses: source lines and procedure names.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// One block from the process heap: these fields, then the record as read from the module's file.
struct SymbolTable {
    HINSTANCE base;
    const std::uint8_t* record; // null when the module has no usable record
    char fileName[260];
    const char* namePart; // the file name without its directory
    DWORD imageSize;
    DWORD recordSize;

    // Whether the table has a record and the address lies in the module's image.
    bool Contains(const void* address) const;
    // The file name without directory and the offset from the module base.
    void ModuleOffset(const void* address, const char** name, DWORD* offset) const;
    // Writes the readable name of the procedure that holds the address, or an empty text.
    void ProcedureName(const void* address, char* buffer, std::size_t size) const;
};
static_assert(sizeof(SymbolTable) == 280);

// Null for a handle that is no loaded image, or when memory runs out.
SymbolTable* LoadSymbolTable(HINSTANCE module);
void FreeSymbolTable(SymbolTable* table);

// The source name and line of the nearest line entry at most 256 bytes below the address. False, with a null name
// and line 0, when there is none.
bool FindSymbolByAddress(const SymbolTable* table, const void* address, const char** sourceName, int* line);
