// The built-ins through which compiled code makes, assigns, compares and frees ANY values.
//
// A Ufo that one of them answers is new, and the caller frees it with Mor$FreeUfo. A `slot` is the address of an ANY
// variable: a Ufo pointer that is null until the first assignment. None sets ERRORCODE; misuse raises a typing error.
#pragma once

#include <morvane/ufo.h>

// Views a variable of the type, or a private copy of it. Strings, decimals and references use `size`, decimals also
// `places`. A type without a view raises run-time error 501 and answers null.
MOR_API VarUfo* Mor$Mem2Ufo(void* address, unsigned type, unsigned places, unsigned size, char copy);
// Views the formatted text at the address, or a private copy of it, as the value that the picture shows.
MOR_API VarUfo* Mor$Picture2Ufo(void* address, const char* picture, char copy);
// The same over storage of its own, to be assigned before it is read.
MOR_API VarUfo* Mor$PictureUfo(const char* picture);
// Views a record. The descriptor must outlive the view.
MOR_API VarUfo* Mor$Group2Ufo(void* record, const void* descriptor);
// Views `count` elements from the given one on, and takes that one over.
MOR_API VarUfo* Mor$ArrayOfUfo(VarUfo* element, unsigned count);
// Held values. Stack2Ufo pops the value stack, DStack2Ufo the decimal stack.
MOR_API Ufo* Mor$Long2Ufo(long value);
MOR_API Ufo* Mor$Real2Ufo(double value);
MOR_API Ufo* Mor$Stack2Ufo();
MOR_API Ufo* Mor$DStack2Ufo();
// The mode is a UfoCloneMode; null gives null.
MOR_API Ufo* Mor$CloneUfo(const Ufo* value, char mode);
// A character or element, a slice, and a field or element; all count from 1.
MOR_API Ufo* Mor$SelectUfo(const Ufo* value, unsigned n);
MOR_API Ufo* Mor$SelectUfo2(const Ufo* value, unsigned first, unsigned last);
MOR_API Ufo* Mor$DesignateUfo(const Ufo* value, unsigned n);

// Null is allowed.
MOR_API void Mor$FreeUfo(Ufo* value);
// Releases what the value owns and leaves the object itself to its holder.
MOR_API void Mor$FreeUpUfo(Ufo* value);

MOR_API void Mor$AssignUfo(Ufo* destination, const Ufo* source);
MOR_API void Mor$AssignLong2Ufo(Ufo* destination, long value);
// Pops the value stack into the destination.
MOR_API void Mor$Stack2UfoC(Ufo* destination);
// Value assignment to an ANY: an empty slot first gets a held value. A null source assigns the empty text.
MOR_API void Mor$AssignRefUfo(Ufo** slot, const Ufo* source);
MOR_API void Mor$AssignLong2RefUfo(Ufo** slot, long value);
MOR_API void Mor$AssignReal2RefUfo(Ufo** slot, double value);
// Reference assignment: the slot gets a new view of the source's storage, or adopts a source that has none.
MOR_API void Mor$RefAssignAny(Ufo** slot, Ufo* source);
// Assigns field by field. The map lists (destination, source) field numbers, 0 being the whole value: either the bytes
// 0, count and the pairs, or the byte 1, three unused bytes, and the count and the pairs as 32-bit numbers.
MOR_API void Mor$DeepAssign(Ufo* destination, const Ufo* source, const void* map);

// CLEAR of a record, of a value (null is allowed) and of a variable of fixed size. Mode 0 gives blanks and zeros, a
// negative mode the lowest values, a positive one the highest.
MOR_API void Mor$CLEAR(void* record, const void* descriptor, char mode);
MOR_API void Mor$ClearUfo(Ufo* value, char mode);
MOR_API void Mor$ClearType(void* address, unsigned type, char mode);
// Binds each named field of a GROUP for EVALUATE.
MOR_API void Mor$BindG(Ufo* group);

// From here on a null Ufo counts as an empty value: 0, or the empty text.

// Pushes the value onto the value stack.
MOR_API void Mor$PushUfo(const Ufo* value);
MOR_API long Mor$Ufo2Long(const Ufo* value);
MOR_API double Mor$Ufo2Real(const Ufo* value);
MOR_API unsigned Mor$SizeUfo(const Ufo* value);
MOR_API char* Mor$AddressUfo(const Ufo* value);
// 1 when the value's type is of the string class.
MOR_API int Mor$IsUfoString(const Ufo* value);
// 1 unless the value is blank or zero.
MOR_API int Mor$UfoCompareN(const Ufo* value);
// Below, at or above 0 as the left side is less, equal or greater. Ufodistincti ignores the case of two texts.
MOR_API int Mor$Ufodistinct(const Ufo* left, const Ufo* right);
MOR_API int Mor$Ufodistincti(const Ufo* left, const Ufo* right);
MOR_API int Mor$UfoRealDiff(const Ufo* left, double right);
