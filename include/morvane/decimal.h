// DECIMAL and PDECIMAL arithmetic, done on the calling thread's stack of ten exact decimal numbers.
//
// A number has up to 32 digits on either side of the point. Nothing here sets ERRORCODE. A push onto a full stack
// raises the long exception 0x180000, a pop from an empty one 0x300000, and a look below its bottom 0x600000; when a
// handler resumes, the operation does nothing and answers 0.
//
// A packed field of `size` bytes holds 2 * size - 1 digits, the lowest `places` of them after the point. A DECIMAL
// has its sign in the first half-byte (0 is positive), a PDECIMAL in the last (hexadecimal D is negative).
#pragma once

#include <morvane/api.h>

// Each of these pushes one number. A null address or a size of 0 pushes zero, as does a number that is too large.
MOR_API void Mor$DPushLong(long value);
MOR_API void Mor$DPushULong(unsigned long value);
MOR_API void Mor$DPushReal(double value); // its first 15 significant digits
MOR_API void Mor$DPushCString(const char* text);
MOR_API void Mor$DPushStringP(const char* text, unsigned length); // characters foreign to a number are ignored
MOR_API void Mor$DPushDec(const void* field, unsigned size, unsigned places);
MOR_API void Mor$DPushPdec(const void* field, unsigned size, unsigned places);

// Pushes a constant laid out as one byte (0 to 9) for each digit, the most significant first. The low byte of
// placesAndSign holds the places, the high byte -1, 0 or +1.
MOR_API void Mor$DPushConstant(const void* digits, unsigned count, unsigned short placesAndSign);

// Pop the integer part, modulo 2 to the 32nd. The unsigned form ignores the sign.
MOR_API long Mor$DPopLong();
MOR_API unsigned long Mor$DPopUlong();

// Pops the first 16 significant digits as a REAL.
MOR_API double Mor$DPopReal();

// Pop into a packed field, rounding half away from zero. A field that is too small keeps the low-order digits.
MOR_API void Mor$DPopDec(void* field, unsigned size, unsigned places);
MOR_API void Mor$DPopPdec(void* field, unsigned size, unsigned places);

// Pops through a picture into `size` characters; without a picture, as a plain NUL-terminated text. A null buffer
// or a size of 0 pops nothing.
MOR_API void Mor$DPopPict(char* out, unsigned size, const char* picture);

// Pops a number and pushes its plain text onto the value stack.
MOR_API void Mor$DStack2Stack();

// Pops a number; answers 1 when it is not zero.
MOR_API int Mor$DecCompareN();

// These pop the top number B and replace the number A below it. A product or quotient that is too large, and a
// division by zero, give zero.
MOR_API void Mor$DecAdd();
MOR_API void Mor$DecSub();  // A - B
MOR_API void Mor$DecSubR(); // B - A
MOR_API void Mor$DecMul();
MOR_API void Mor$DecDivide();  // A / B
MOR_API void Mor$DecDivideR(); // B / A
MOR_API void Mor$DRound();     // A rounded at the place of B's leading digit; at the units when B is zero

// These pop B and A and answer the sign of A - B, and of B - A.
MOR_API int Mor$DecDistinct();
MOR_API int Mor$DecDistinctR();

// These change the top number in place.
MOR_API void Mor$DNegate();
MOR_API void Mor$DAbs();
MOR_API void Mor$DInt(); // truncates toward zero
MOR_API void Mor$Dlongpower(long exponent);
MOR_API void Mor$Dulongpower(unsigned long exponent);

// Exchanges the two top numbers.
MOR_API void Mor$DSwap();

// CLEAR of a DECIMAL (type 10) or PDECIMAL (any other type): direction 0 gives zero, a positive direction the
// largest value and a negative one the smallest. The stack is not used.
MOR_API void Mor$ClearDec(void* field, unsigned size, int type, int direction);

// Pops a number as a plain NUL-terminated text; the text is empty when it does not fit.
MOR_API void DecPopText(char* buffer, unsigned size);

// Room for the digits of any number and their terminator.
inline constexpr unsigned DecDigitsSize = 80;

// Pops a number as NUL-terminated digits without sign or point, at least one of them before the point. Answers how
// many stand before the point and stores the sign (-1, 0 or +1); answers 0 when there was nothing to pop.
MOR_API int DecPopDigits(char* digits, int* sign);

// Discards the top number.
MOR_API void DecDrop();
