// Small built-ins for references, heap memory, checksums, omitted parameters and raw access.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// Pop "address:size:descriptor" and "reference:number". What is missing is 0.
MOR_API void Mor$String2Ref(void** address, unsigned* size, const void** descriptor);
MOR_API void Mor$String2BlobRef(void** reference, std::uint16_t* number);

// New heap blocks: cleared as the descriptor says, blank, and zeroed. Null without memory.
MOR_API void* Mor$NewMemT(unsigned size, const void* descriptor);
MOR_API void* Mor$NewMemB(unsigned size);
MOR_API void* Mor$NewMemZ(unsigned size);

// Call the destructor, given directly or by its slot in the object's table, and free the block. Null is allowed.
using ProgramDestructor = void (*)(void* object);
MOR_API void Mor$DISPOSEref(ProgramDestructor destructor, void* block);
MOR_API void Mor$DISPOSEvref(unsigned slot, void* object);

// Carries a CRC-32 on over more bytes. It inverts neither the start value nor the result.
MOR_API std::uint32_t Mor$crc32(const void* bytes, unsigned length, std::uint32_t crc);

// Takes one flag for each of `count` parameters and answers flag n; a parameter that does not exist is omitted.
MOR_API int Mor$Omitted(int n, int count, ...);

namespace PathPart {
enum : int { Wildcards = 1, Extension = 2, Name = 4, Directory = 8, Drive = 16 };
}

// Copies the parts of a path into the outputs that are not null, which hold 3, 256, 256 and 256 bytes.
// Answers the PathParts that it found.
MOR_API int Mor$fnsplit(const char* path, char* drive, char* directory, char* name, char* extension);

MOR_API void Mor$POKE(void* address, const void* variable, unsigned size);
MOR_API void Mor$PEEK(const void* address, void* variable, unsigned size);

// Move a byte, or 16 bits for a larger variable, through an I/O port. Where Windows refuses they set ERRORCODE 5.
MOR_API void Mor$OUT(unsigned port, const void* variable, unsigned size);
MOR_API void Mor$IN(unsigned port, void* variable, unsigned size);
