#include "core/numbers/number_text.h"

#include <morvane/arithmetic.h>
#include <morvane/standard_library.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// The exponent as it is stored: 0 for zero and for denormal numbers.
int ExponentField(double x)
{
    return std::bit_cast<uint64_t>(std::fabs(x)) >> (std::numeric_limits<double>::digits - 1);
}

int ExponentField(float x)
{
    return std::bit_cast<uint32_t>(std::fabs(x)) >> (std::numeric_limits<float>::digits - 1);
}

// How many binary orders below an operand a difference must lie to be put down to rounding.
template <typename Real>
constexpr int Tolerance = 50;
template <>
constexpr int Tolerance<float> = 22;

template <typename Real>
bool NearlyEqual(Real a, Real b)
{
    const auto scale = [](Real x) { return ExponentField(ExponentField(x) == 0 ? Real{1} : x); };
    return a == b || ExponentField(a - b) + Tolerance<Real> < std::max(scale(a), scale(b));
}

// Whether x is the integer `next` but for rounding. A large SREAL lies within the tolerance of its neighbours, so a
// whole number is never taken for the next one.
template <typename Real>
bool FallsJustShortOf(Real x, int64_t next)
{
    return x != std::trunc(x) && NearlyEqual(x, static_cast<Real>(next));
}

template <typename Real>
long TolerantLong(Real x)
{
    const int64_t whole = TruncateToLong(x);
    const int64_t next = whole < 0 ? whole - 1 : whole + 1;
    return static_cast<long>(FallsJustShortOf(x, next) ? next : whole);
}

template <typename Real>
unsigned long TolerantULong(Real x)
{
    const auto whole = std::fabs(x) < 0x1p63 ? static_cast<unsigned long>(static_cast<int64_t>(x)) : 0;
    return FallsJustShortOf(x, int64_t{whole} + 1) ? whole + 1 : whole;
}

// A result that is not a number must not spread through the program's sums.
double OrZero(double result)
{
    if (!std::isnan(result))
        return result;
    *StdErrno() = EDOM;
    return 0;
}

double Logarithm(double (*function)(double), double x)
{
    if (x > 0)
        return function(x);
    *StdErrno() = x == 0 ? ERANGE : EDOM;
    return 0;
}

// Exact up to 10 to the 22nd, which the C library's pow does not promise.
double PowerOfTen(int exponent)
{
    double power = 1;
    while (exponent-- > 0)
        power *= 10;
    return power;
}

} // namespace

MOR_API int Mor$realdistinct(double a, double b)
{
    return !NearlyEqual(a, b);
}

MOR_API long Mor$lroundd(double x)
{
    return TolerantLong(x);
}

MOR_API long Mor$lroundf(float x)
{
    return TolerantLong(x);
}

MOR_API unsigned long Mor$uroundd(double x)
{
    return TolerantULong(x);
}

MOR_API unsigned long Mor$uroundf(float x)
{
    return TolerantULong(x);
}

MOR_API double Mor$divide(double a, double b)
{
    return NearlyEqual(b, 0.0) ? 0 : a / b;
}

MOR_API double Mor$modulus(int signOfDividend, double a, double b)
{
    const double remainder = OrZero(std::fmod(a, b));
    const bool moved = !signOfDividend && remainder != 0 && (remainder < 0) != (b < 0);
    return moved ? remainder + b : remainder;
}

MOR_API double Mor$realpower(double base, double exponent)
{
    return OrZero(std::pow(base, exponent));
}

MOR_API double Mor$longpower(long exponent, double base)
{
    return Mor$realpower(base, exponent);
}

MOR_API double Mor$SQRT(double x)
{
    return OrZero(std::sqrt(x));
}

MOR_API double Mor$LOG10(double x)
{
    return Logarithm(std::log10, x);
}

MOR_API double Mor$LOGE(double x)
{
    return Logarithm(std::log, x);
}

MOR_API double Mor$SIN(double x)
{
    return OrZero(std::sin(x));
}

MOR_API double Mor$COS(double x)
{
    return OrZero(std::cos(x));
}

MOR_API double Mor$TAN(double x)
{
    return OrZero(std::tan(x));
}

MOR_API double Mor$ASIN(double x)
{
    return OrZero(std::asin(x));
}

MOR_API double Mor$ACOS(double x)
{
    return OrZero(std::acos(x));
}

MOR_API double Mor$ATAN(double x)
{
    return std::atan(x);
}

MOR_API double Mor$INT(double x)
{
    return std::trunc(x);
}

MOR_API double Mor$ROUND(double x, double order)
{
    if (x == 0 || order < 0)
        return x;
    if (order == 0)
        return 0;
    const int place = RealDigits(order).point - 1;
    const double power = PowerOfTen(std::abs(place));
    const double units = x / (place < 0 ? 1 / power : power);
    if (!(std::fabs(units) < 0x1p52)) // no fraction is left to round
        return x;
    const double rounded = std::trunc(units + std::copysign(0.5, x));
    // Dividing by the exact power gives the REAL nearest to the decimal result; multiplying by 0.01 would not.
    return rounded == 0 ? 0 : place < 0 ? rounded / power : rounded * power;
}

MOR_API long Mor$BSHIFT(long value, long count)
{
    if (MagnitudeOf(count) >= sizeof value * CHAR_BIT)
        return 0;
    const auto bits = static_cast<unsigned long>(value);
    return static_cast<long>(count < 0 ? bits >> -count : bits << count);
}

MOR_API long Mor$RANDOM(long low, long high)
{
    constexpr int BitsPerDraw = 15;
    if (low == high)
        return low;
    unsigned long bits = 0;
    for (unsigned drawn = 0; drawn < sizeof bits * CHAR_BIT; drawn += BitsPerDraw)
        bits = (bits << BitsPerDraw) + StdRand();
    const unsigned long range = static_cast<unsigned long>(high) - low + 1; // 0 for the whole span
    return static_cast<long>((range == 0 ? bits : bits % range) + low);
}
