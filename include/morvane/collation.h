// Comparing texts, converting their case and classing their characters by the international settings.
// A comparison answers a negative number, 0 or a positive one as the first text sorts before, with or after the second.
#pragma once

#include <morvane/api.h>

class Ufo;
struct ColSeqInfo;

// The shorter text counts as padded with blanks.
MOR_API int Mor$comparestr(const char* left, unsigned leftLength, const char* right, unsigned rightLength);
// These compare `length` bytes of each text: as they are, without regard to case, and as OEM text.
MOR_API int Mor$isfcompare(const char* left, const char* right, unsigned length);
MOR_API int Mor$isficompare(const char* left, const char* right, unsigned length);
MOR_API int Mor$isfoemcompare(const char* left, const char* right, unsigned length);
// The weight of one character less that of another.
MOR_API int CollationDiff(unsigned char left, unsigned char right);

// Also exported as _strcmp and _stricmp.
MOR_API int CollatedCompare(const char* left, const char* right);
MOR_API int CollatedCompareNoCase(const char* left, const char* right);
// Also exported as _strncmp, _strnicmp and _memicmp. They go character by character, without digraphs.
MOR_API int CollatedComparePrefix(const char* left, const char* right, unsigned limit);
MOR_API int CollatedComparePrefixNoCase(const char* left, const char* right, unsigned limit);
MOR_API int CollatedCompareBytesNoCase(const void* left, const void* right, unsigned length);
// 1 when Windows finds the texts equal but for case.
MOR_API int _striequ(const char* left, const char* right);

// These turn a text into its sort key in place; expanded digraphs push characters off its end. A null `info` means
// the current settings.
MOR_API char* Mor$isfconvert(char* text, unsigned length);
MOR_API char* Mor$isfoemconvert(char* text, unsigned length);
MOR_API char* Mor$isfxconvert(char* text, unsigned length, int toOem, const ColSeqInfo* info);

// These convert in place. A length of -1 means up to the terminator.
MOR_API char* Mor$isflower(char* text, int length);
MOR_API char* Mor$isfupper(char* text, int length);
MOR_API char* Mor$isfxlower(char* text, int length, const ColSeqInfo* info);
// Also exported as _strlwr and _strupr.
MOR_API char* LowerCaseString(char* text);
MOR_API char* UpperCaseString(char* text);

MOR_API unsigned Mor$isftolower(unsigned char character);
MOR_API unsigned Mor$isftoupper(unsigned char character);
MOR_API unsigned Mor$isfisupper(unsigned char character);
MOR_API unsigned Mor$isfislower(unsigned char character);
MOR_API unsigned Mor$isfisalnum(unsigned char character);
MOR_API unsigned Mor$isfisalpha(unsigned char character);

// The lowest character with that weight, or 255.
MOR_API unsigned CharOfWeight(unsigned char weight);
// Turns a blank-padded text into the next one in sort order and answers 0, or answers -1 when there is none.
MOR_API int CollationNextString(char* text, unsigned length);

// ISALPHA, ISLOWER and ISUPPER pop a text and test its first character.
MOR_API int Mor$IsAlpha();
MOR_API int Mor$IsLower();
MOR_API int Mor$IsUpper();
// Pops a text and packs the weights of its first four characters into a number, the last in the lowest byte.
MOR_API unsigned Mor$CollationVal();
// Pushes the text that has such a number.
MOR_API void Mor$CollationChar(unsigned value);

// These convert a value, or every text field of a record, between the code pages in place.
MOR_API void Mor$CONVERTOEMTOANSI(Ufo* value);
MOR_API void Mor$CONVERTANSITOOEM(Ufo* value);
MOR_API void Mor$OEMTOANSIdesc(void* record, const void* typeDescriptor);
MOR_API void Mor$ANSITOOEMdesc(void* record, const void* typeDescriptor);

class MOR_CLASS IIntlTextService {
public:
    // Null: the library offers no text service.
    static IIntlTextService* GetTextService();
};
