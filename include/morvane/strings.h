// The string built-ins, and the stores into fixed-length fields. Positions count bytes, from 1.
#pragma once

#include <morvane/api.h>

// Stores into a STRING, cut or padded with blanks. A null source fills the field: with blanks for the length 0, with
// zero bytes for a negative length, with 0xFF for a positive one. Source and field may overlap.
MOR_API void Mor$storestr(char* field, unsigned size, const char* source, int length);
// Stores into a CSTRING of `size` bytes, the terminator included. A null source stores the empty text, or, with a
// positive length, the highest value.
MOR_API void Mor$storecstr(char* field, unsigned size, const char* source, int length);
MOR_API void Mor$clearstr(char* field, unsigned length);
// The length of the text without its trailing blanks.
MOR_API unsigned Mor$FastClip(unsigned length, const char* text);
// Removes the trailing blanks of a zero-terminated text in place and answers its new length.
MOR_API unsigned Mor$clipstr(char* text);
// Copies the first element of an array over the others.
MOR_API void Mor$duplicate(void* array, unsigned elementSize, int count);
// Stores the frame pointer of the calling procedure.
MOR_API void Mor$StashBP(void** frame);

// These replace the top of the value stack. A width of -1 keeps its length.
MOR_API void Mor$StackLEFT(int width);
MOR_API void Mor$StackRIGHT(int width);
MOR_API void Mor$StackCENTER(int width);
// Repeats the text until it has `length` bytes.
MOR_API void Mor$StackALL(unsigned length);
// A negative position counts from the end; a negative length takes the rest.
MOR_API void Mor$StackSUB(int position, int length);
MOR_API void Mor$StackUPPER();
MOR_API void Mor$StackLOWER();
MOR_API void Mor$StackCLIP();
// Mode 1 expands the <codes> and {counts} of the text and doubles its quotes; any other gives its literal form.
MOR_API void Mor$QUOTE(int mode);
MOR_API void Mor$UNQUOTE();

// These pop the top and join it to the entry below: behind it, or (ConcatR) in front of it.
MOR_API void Mor$StackConcat();
MOR_API void Mor$StackConcatR();

// Pops the substring (the top) and the text to search, which is tried every `step` bytes from `start` on. Answers the
// number of the step in which the match begins, or 0. Step 0 is the substring's length; step -1 searches backwards.
MOR_API int Mor$StackINSTRING(int step, int start);
// Pops a text and answers the code of its first character, 32 when it is empty.
MOR_API unsigned Mor$StackVAL();
// Pops a text and answers 1 when all of it is a number.
MOR_API int Mor$StackNUMERIC();
// Pops a text into the keyboard's type-ahead buffer.
MOR_API void Mor$StackPRESS();
// Pushes the age, at the standard date `baseDate` (-1: today), of someone born on `date`.
MOR_API void Mor$StackAGE(int date, int baseDate);

// The comparisons pop the right operand (the top) and the left one; those ending in 1 leave the left one on the
// stack. Texts compare by collation, the shorter one padded with blanks.

// Negative, 0 or positive as left sorts before, with or after right; the R forms answer the opposite.
MOR_API int Mor$StackCompare();
MOR_API int Mor$StackCompare1();
MOR_API int Mor$StackCompareR();
MOR_API int Mor$StackCompareR1();
// 1 when they differ.
MOR_API int Mor$StackCompareNEQ();
MOR_API int Mor$StackCompareNEQ1();
// Compares only as many bytes as the shorter text has.
MOR_API int StackComparePrefix();
MOR_API int StackCompareNoCase();
// Pops one operand and answers 1 when it is not blank.
MOR_API int Mor$StackCompareN();
// Pops a value and the `count` items below it, and answers the number of the first item that equals it, or 0.
MOR_API int Mor$StackINLIST(unsigned char count);
