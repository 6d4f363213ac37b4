// The built-ins that walk the fields of a record at run time. Field 0 is the record itself, and nested fields are
// numbered across group boundaries. A bad descriptor, field or element gives 0, null or the empty text, and no error.
#pragma once

#include <morvane/ufo.h>

// The number of elements of field n; 1 for a field without dimensions.
MOR_API unsigned Mor$HOWMANY(void* record, const void* descriptor, unsigned n);
MOR_API unsigned Mor$ISGROUP(void* record, const void* descriptor, unsigned n);
// Pushes the external name of field n, or else its label.
MOR_API void Mor$WHO(void* record, const void* descriptor, unsigned n);
// A new view, which the caller frees, of one element of field n, or of the whole field for element 0.
MOR_API Ufo* Mor$WHAT(void* record, const void* descriptor, unsigned n, unsigned element);
// The number of the field that the value views.
MOR_API unsigned Mor$WHERE(void* record, const void* descriptor, const Ufo* value);
// Pushes "address:size:descriptor" for one element of GROUP field n, or for the record itself, of the given size, when
// n and element are 0.
MOR_API void Mor$GETGROUP(unsigned size, void* record, const void* descriptor, unsigned n, unsigned element);
