// The numeric built-ins on REALs and LONGs. None uses a stack or sets ERRORCODE. Angles are in radians. A function
// that has no real value for its argument answers 0 and sets the thread's StdErrno.
#pragma once

#include <morvane/api.h>

// The language's equality of REALs: answers 0 when the difference lies more than 50 binary orders below either
// operand, else 1. A zero operand is measured as if it were 1.
MOR_API int Mor$realdistinct(double a, double b);

// Truncate toward zero, except that a value which equals the next whole number within the tolerance gives that number.
MOR_API long Mor$lroundd(double x);
MOR_API long Mor$lroundf(float x);
MOR_API unsigned long Mor$uroundd(double x);
MOR_API unsigned long Mor$uroundf(float x);

// a / b, or 0 when b equals zero within the tolerance.
MOR_API double Mor$divide(double a, double b);

// The remainder of a / b, with the sign of a or, when the flag is 0, of b.
MOR_API double Mor$modulus(int signOfDividend, double a, double b);

// Powers.
MOR_API double Mor$realpower(double base, double exponent);
MOR_API double Mor$longpower(long exponent, double base);

// The elementary functions.
MOR_API double Mor$SQRT(double x);
MOR_API double Mor$LOG10(double x);
MOR_API double Mor$LOGE(double x);
MOR_API double Mor$SIN(double x);
MOR_API double Mor$COS(double x);
MOR_API double Mor$TAN(double x);
MOR_API double Mor$ASIN(double x);
MOR_API double Mor$ACOS(double x);
MOR_API double Mor$ATAN(double x);

// The integer part, toward zero.
MOR_API double Mor$INT(double x);

// Rounds half away from zero at the place of the order's leading digit. An order of 0 gives 0, a negative one x.
MOR_API double Mor$ROUND(double x, double order);

// Shifts left by a positive count and, bringing in zeros, right by a negative one.
MOR_API long Mor$BSHIFT(long value, long count);

// A pseudo-random number from low to high inclusive.
MOR_API long Mor$RANDOM(long low, long high);
