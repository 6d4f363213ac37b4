// VARIANT: OLE's variants and their conversions. A conversion that fails is not reported; it gives 0 or nothing.
#pragma once

#include <morvane/api.h>
#include <morvane/heap_text.h>

#include <windows.h>
#include <oaidl.h>

class Ufo;

MOR_API unsigned Mor$VariantType(const VARIANT* variant);
// The address of the value, through the pointer of a BYREF variant.
MOR_API void* Mor$VariantRef(VARIANT* variant);
// The data as a LONG without any OLE conversion: REALs are truncated, a true BOOL is 255.
MOR_API int Mor$VariantLongVal(const VARIANT* variant);
// 1 when the variant was converted in place; 0 when it had that type already or cannot be converted.
MOR_API int Mor$VariantChangeType(VARIANT* variant, VARTYPE type);
// 1 when any byte of the value is not zero.
MOR_API int Mor$VariantCompareN(const VARIANT* variant);

MOR_API void Mor$AssignLong2Variant(VARIANT* variant, int value);
MOR_API void Mor$AssignReal2Variant(VARIANT* variant, double value);
// Makes a BYREF variant that points at a numeric or BSTRING variable; any other value leaves it EMPTY.
MOR_API void Mor$RefAssignVariant(VARIANT* variant, Ufo* value);
// Pushes a copy of such a variant on the value stack.
MOR_API void Mor$MakeRefVariant(Ufo* value);

// A thread may name a procedure that clears its variants in place of VariantClear; null removes it.
using SafeVariantClear = void (*)(VARIANT* variant);
MOR_API void Mor$SetSafeVariantClear(SafeVariantClear procedure);
MOR_API void Mor$ClearVariant(VARIANT* variant);

// Temporary variants live in heap blocks. Mor$FreeVariantTmp frees the block only: clear the value first.
MOR_API VARIANT* Mor$Ufo2VariantTmp(Ufo* value);
MOR_API VARIANT* Mor$CloneVariantTmp(const VARIANT* variant);
MOR_API void Mor$FreeVariantTmp(VARIANT* variant);

MOR_API void VariantAssign(VARIANT* destination, const VARIANT* source);
// These two ignore what the destination held.
MOR_API void VariantCopyFresh(VARIANT* destination, const VARIANT* source);
MOR_API void VariantMakeEmpty(VARIANT* variant);
// Like VariantAssign, but a BYREF source gives the value that it points at.
MOR_API void VariantDerefCopy(VARIANT* destination, const VARIANT* source);

MOR_API double VariantToReal(const VARIANT* variant);
MOR_API int VariantToLong(const VARIANT* variant);
// The language's type code: BYTE, SHORT, USHORT, LONG, SREAL, REAL, or else STRING.
MOR_API int VariantTypeCode(const VARIANT* variant);
MOR_API void Ufo2Variant(VARIANT* variant, const Ufo* value);

// An interface travels through texts as "`" and its address in decimal. Without `onCopy` the variant is used up.
MOR_API void VariantToText(HeapText* result, VARIANT* variant, int onCopy);
// Overwrites the variant with a BSTR, or with an UNKNOWN (no reference added) for the text of a live interface.
// The text is freed unless `keepSource` is set.
MOR_API void VariantFromText(VARIANT* variant, HeapText* text, int keepSource);
MOR_API unsigned VariantTextLength(const VARIANT* variant);

// The value as a BSTR that the caller owns. Without `onCopy` the variant is used up.
MOR_API BSTR VariantTakeBString(VARIANT* variant, int onCopy);
// Clears the variant and gives it the BSTR, or a copy of it.
MOR_API void VariantSetBString(VARIANT* variant, BSTR string, int copy);

// -1, 0 or 1. Against the empty text, any value that is not zero is greater.
MOR_API int VariantCompare(const VARIANT* left, const VARIANT* right);
MOR_API int VariantCompareText(const VARIANT* variant, const HeapText* text);
MOR_API int CompareVariantBString(const VARIANT* variant, BSTR string);

// The image of a variant is its type (1 byte), the size of its data (4 bytes) and the data. VariantToImage answers a
// new heap block; VariantFromImage needs all the bytes that the image's size announces.
inline constexpr unsigned VariantImageHeaderSize = 5;
MOR_API void* VariantToImage(const VARIANT* variant, unsigned* length);
MOR_API void VariantFromImage(VARIANT* variant, const void* image);
