// The per-thread stack on which compiled code and the built-ins pass texts to each other. Numbers travel as text.
//
// A failure raises the run-time's long exception with a ValueStackFailure. When a handler resumes, the operation does
// nothing and answers 0. No operation changes the system's last-error value.
#pragma once

#include <morvane/api.h>
#include <morvane/astring.h>
#include <morvane/heap_text.h>

#include <windows.h>
#include <wtypes.h>

#include <cstddef>
#include <cstdint>

typedef struct tagVARIANT VARIANT;

namespace ValueStackFailure {
inline constexpr int Overflow = 0x100000;
inline constexpr int Underflow = 0x200000;
inline constexpr int BadDepth = 0x400000;
inline constexpr int NoMemory = 0x2000000;
inline constexpr int NoThread = 0x4000000;
} // namespace ValueStackFailure

// One value. Compiled code reads `text` and `length` directly. All zero is the empty text.
struct StrStackEntry {
    enum class Type : std::uint8_t { Text, AString, BString, Variant };
    enum class Ownership : std::uint8_t { Borrowed, Owned, Inline };
    static constexpr unsigned InlineSize = 24;

    Type type;
    Ownership ownership;
    std::uint16_t reserved;
    unsigned capacity;
    union {
        char* text; // never written while it is borrowed
        AString astring;
        BSTR bstring;
        VARIANT* variant;
    };
    unsigned length;         // of a text only
    char buffer[InlineSize]; // a short text, which may begin anywhere in it, or one VARIANT
};

static_assert(sizeof(StrStackEntry) == 40 && offsetof(StrStackEntry, capacity) == 4);
static_assert(offsetof(StrStackEntry, text) == 8 && offsetof(StrStackEntry, length) == 12);
static_assert(offsetof(StrStackEntry, buffer) == 16);

// Pushes the text without copying it: it must stay in place until it is popped. A null text is empty.
MOR_API void Mor$PushString(const char* text, unsigned length);
// Pushes a copy.
MOR_API void Mor$PushCString(const char* text);
// Pushes a heap block, which now belongs to the stack.
MOR_API void Mor$PushTemp(char* text, unsigned length);
MOR_API void Mor$PushNull();
MOR_API void Mor$PushAString(AString string);
// These two borrow the value, like Mor$PushString.
MOR_API void Mor$PushBString(BSTR string);
MOR_API void Mor$PushVariant(const VARIANT* variant);
// Pushes a temporary BSTR, which now belongs to the stack.
MOR_API void Mor$PushBStringTmp(BSTR string);
MOR_API void Mor$PushVariantLong(int value);
MOR_API void Mor$PushVariantReal(double value);

// Drops the top.
MOR_API void Mor$STACKpop();
// Pops the top into a heap block that the caller frees.
MOR_API void Mor$PopTemp(HeapText* result);
// These pop the top into a CSTRING, STRING or PSTRING field of `size` bytes.
MOR_API void Mor$PopCString(char* field, unsigned size);
MOR_API void Mor$PopString(char* field, unsigned size);
MOR_API void Mor$PopPString(char* field, unsigned size);
MOR_API AString Mor$PopAString();
// These pop the top as a temporary BSTR, to be pushed again or given to Mor$FreeBStringTmp.
MOR_API BSTR Mor$PopBStringTmp();
MOR_API void Mor$Stack2BStringTmp(BSTR* result);
// These pop the top into a variable, releasing what it held.
MOR_API void Mor$Stack2BString(BSTR* variable);
MOR_API void Mor$Stack2Variant(VARIANT* variable);
// Pops the top into a new temporary variant.
MOR_API VARIANT* Mor$Stack2VariantTmp();

// Makes the top own its value, so that what it borrowed may go away, and answers it without popping.
MOR_API StrStackEntry* Mor$StackHeap();
// Brings the entry at `position` (0 is the top) to the top.
MOR_API void Mor$StackRotate(unsigned char position);
// The length of the top's text. Mor$StackLen pops it, Mor$StackLen2 does not.
MOR_API unsigned Mor$StackLen();
MOR_API unsigned Mor$StackLen2();

MOR_API void Mor$PushLong(int value);
// Pushes "1" or the empty text.
MOR_API void Mor$PushBool(int value);
// Pushes 15 significant digits.
MOR_API void Mor$PushReal(double value);
// These pop the number with which the top's text begins, or 0. A LONG is truncated and wraps around.
MOR_API int Mor$PopLong();
MOR_API double Mor$PopReal();

// Wherever a picture is taken, null or an empty text means none. An invalid picture formats to the empty text.
MOR_API void Mor$PushPictLong(int value, const char* picture);
MOR_API void Mor$PushPictReal(const char* picture, double value);
// Pops the decimal stack and pushes the formatted number.
MOR_API void Mor$PushPictDec(const char* picture);
MOR_API int Mor$PopPictLong(const char* picture);
MOR_API double Mor$PopPictReal(const char* picture);

// FORMAT and DEFORMAT replace the top. The second forms find the picture below the top, and remove it.
MOR_API void Mor$StackFORMAT(const char* picture);
MOR_API void Mor$StackFORMAT2();
MOR_API void Mor$StackDEFORMAT(const char* picture);
MOR_API void Mor$StackDEFORMAT2();

// These pop the top and push its number on the decimal stack; the second deformats it first.
MOR_API void Mor$Stack2DStack();
MOR_API void Mor$DPushStringStackP(const char* picture);

// ERROR(): pushes the thread's error text without trailing blanks.
MOR_API void Mor$StackErrstr();
