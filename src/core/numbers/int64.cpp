/*
 * Does 64-bit integer arithmetic on operands passed by pointer, often in a signed and an unsigned
 * version. Operands are read before the result is written, so the result may replace one of them,
 * as the two-operand forms do. Sums, differences, products and left shifts wrap silently.
 * Division, remainder and negation answer an Int64Status, as do the conversions that can lose
 * something, while multiplying in place by 10 or 2 answers nonzero on overflow.
 */
#include "core/numbers/number_text.h"

#include <morvane/int64.h>

namespace {

constexpr unsigned Width = 64;

// Sums, products and left shifts have the same bits with and without sign, and only unsigned ones may wrap.
uint64_t Bits(const int64_t* value)
{
    return static_cast<uint64_t>(*value);
}

// The negation is done unsigned, where it is defined for 2^63 too; that magnitude becomes the
// smallest int64_t.
int64_t WithSign(uint64_t magnitude, bool negative)
{
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

// C++ leaves a shift by 64 or more undefined. By then all bits have left the value, hence the 0.
uint64_t ShiftedLeft(uint64_t value, unsigned count)
{
    return count < Width ? value << count : 0;
}

// Stores 0 in either case, but 0 divided by 0 counts as Done. The dividend comes by value, so
// `result` may be the variable that held it.
template <typename Integer>
int DivideByZero(Integer dividend, Integer* result)
{
    *result = 0;
    return dividend == 0 ? Int64Status::Done : Int64Status::DivisionByZero;
}

} // namespace

MOR_API void Mor$i64Add3(const int64_t* a, const int64_t* b, int64_t* result)
{
    *result = Bits(a) + Bits(b);
}

MOR_API void Mor$i64Add3U(const uint64_t* a, const uint64_t* b, uint64_t* result)
{
    *result = *a + *b;
}

MOR_API void Mor$i64Sub3(const int64_t* a, const int64_t* b, int64_t* result)
{
    *result = Bits(a) - Bits(b);
}

MOR_API void Mor$i64Sub3U(const uint64_t* a, const uint64_t* b, uint64_t* result)
{
    *result = *a - *b;
}

MOR_API void Mor$i64Mult(const int64_t* a, const int64_t* b, int64_t* result)
{
    *result = Bits(a) * Bits(b);
}

MOR_API void Mor$i64MultU(const uint64_t* a, const uint64_t* b, uint64_t* result)
{
    *result = *a * *b;
}

MOR_API int Mor$i64Add(int64_t* a, const int64_t* b)
{
    Mor$i64Add3(a, b, a);
    return Int64Status::Done;
}

MOR_API int Mor$i64Sub(int64_t* a, const int64_t* b)
{
    Mor$i64Sub3(a, b, a);
    return Int64Status::Done;
}

MOR_API int Mor$i64Div(const int64_t* a, const int64_t* b, int64_t* result)
{
    if (*b == 0)
        return DivideByZero(*a, result);
    // The smallest value divided by -1 does not fit and is undefined in C++. Mor$i64Negate catches
    // that case, leaves the value as it was and answers Overflow.
    if (*b == -1) {
        *result = *a;
        return Mor$i64Negate(result);
    }
    *result = *a / *b;
    return Int64Status::Done;
}

MOR_API int Mor$i64DivU(const uint64_t* a, const uint64_t* b, uint64_t* result)
{
    if (*b == 0)
        return DivideByZero(*a, result);
    *result = *a / *b;
    return Int64Status::Done;
}

// Working with magnitudes avoids the undefined remainder of the smallest value by -1. The result
// is negative when either operand is: 7 by -2 gives -1, where the C++ operator gives 1.
MOR_API int Mor$i64Mod(const int64_t* a, const int64_t* b, int64_t* result)
{
    if (*b == 0)
        return DivideByZero(*a, result);
    *result = WithSign(MagnitudeOf(*a) % MagnitudeOf(*b), *a < 0 || *b < 0);
    return Int64Status::Done;
}

MOR_API int Mor$i64ModU(const uint64_t* a, const uint64_t* b, uint64_t* result)
{
    if (*b == 0)
        return DivideByZero(*a, result);
    *result = *a % *b;
    return Int64Status::Done;
}

MOR_API void Mor$i64LShift(const int64_t* source, unsigned count, int64_t* result)
{
    *result = ShiftedLeft(Bits(source), count);
}

MOR_API void Mor$i64LShiftU(const uint64_t* source, unsigned count, uint64_t* result)
{
    *result = ShiftedLeft(*source, count);
}

// Copies of the sign bit move in from the left. Counts above 63 act like 63, which leaves only 0
// or -1.
MOR_API void Mor$i64RShift(const int64_t* source, unsigned count, int64_t* result)
{
    *result = *source >> std::min(count, Width - 1);
}

MOR_API void Mor$i64RShiftU(const uint64_t* source, unsigned count, uint64_t* result)
{
    *result = count < Width ? *source >> count : 0;
}

// A positive count shifts left and a negative one right. MagnitudeOf also handles the smallest
// int, which plain negation cannot.
MOR_API void Mor$i64Shift(const int64_t* source, int count, int64_t* result)
{
    (count < 0 ? Mor$i64RShift : Mor$i64LShift)(source, MagnitudeOf(count), result);
}

MOR_API void Mor$i64ShiftU(const uint64_t* source, int count, uint64_t* result)
{
    (count < 0 ? Mor$i64RShiftU : Mor$i64LShiftU)(source, MagnitudeOf(count), result);
}

MOR_API int Mor$i64Mult10(int64_t* a, unsigned digit)
{
    const int64_t before = *a;
    *a = Bits(a) * 10 + digit;
    // Without overflow the step can be undone.
    int64_t undone = *a;
    unsigned remainder;
    Mor$i64Div10(&undone, &remainder);
    // `digit` may exceed 9: 5 with digit 12 becomes 62, which Mor$i64Div10 turns into 6, and 6 -
    // 12 / 10 is 5 again. On overflow the wrapped value stays in `a`.
    return undone - digit / 10 != before;
}

MOR_API int Mor$i64Mult10U(uint64_t* a, unsigned digit)
{
    const bool productWrapped = __builtin_mul_overflow(*a, 10, a);
    // The addition stands first because it has to run even when the product has wrapped; behind
    // `||` it would be skipped.
    return __builtin_add_overflow(*a, digit, a) || productWrapped;
}

MOR_API int Mor$i64Mult2(int64_t* a)
{
    return __builtin_mul_overflow(*a, 2, a);
}

MOR_API int Mor$i64Mult2U(uint64_t* a)
{
    return __builtin_mul_overflow(*a, 2, a);
}

// Rounds the quotient down instead of toward zero, so the remainder is 0 to 9: -7 gives -1 and 3.
// Mor$i64Mult10 relies on this: -5 with digit 7 becomes -43, which must lead back to -5.
MOR_API int Mor$i64Div10(int64_t* a, unsigned* remainder)
{
    const int truncatedRemainder = *a % 10;
    const bool borrow = truncatedRemainder < 0;
    *a = *a / 10 - borrow;
    *remainder = borrow ? truncatedRemainder + 10 : truncatedRemainder;
    return Int64Status::Done;
}

MOR_API int Mor$i64Div10U(uint64_t* a, unsigned* remainder)
{
    *remainder = *a % 10;
    *a /= 10;
    return Int64Status::Done;
}

MOR_API void Mor$i64AssignS(int64_t* target, long value)
{
    *target = value;
}

MOR_API void Mor$i64AssignU(uint64_t* target, unsigned long value)
{
    *target = value;
}

MOR_API int Mor$i64AssignSS(int64_t* target, const int64_t* source)
{
    *target = *source;
    return Int64Status::Done;
}

MOR_API int Mor$i64AssignUU(uint64_t* target, const uint64_t* source)
{
    *target = *source;
    return Int64Status::Done;
}

// The bits are copied in any case. SignChange tells that a negative value now reads as a large
// positive one.
MOR_API int Mor$i64AssignUS(uint64_t* target, const int64_t* source)
{
    *target = *source;
    return *source < 0 ? Int64Status::SignChange : Int64Status::Done;
}

MOR_API int Mor$i64AssignSU(int64_t* target, const uint64_t* source)
{
    *target = *source;
    return *target < 0 ? Int64Status::SignChange : Int64Status::Done;
}

MOR_API int Mor$i64To32(const int64_t* a, long* result)
{
    const int64_t value = *a;
    *result = static_cast<long>(value);
    if (*result == value)
        return Int64Status::Done;
    // With a 32-bit long, 4294967295 is stored as -1 and has a high half of 0, so only the sign
    // changed. 4294967296 has a high half of 1, and that bit is lost.
    const int64_t highHalf = value >> 32;
    return highHalf == 0 || highHalf == -1 ? Int64Status::SignChange : Int64Status::Overflow;
}

MOR_API int Mor$i64To32U(const uint64_t* a, unsigned long* result)
{
    const int status = Mor$is32BitU(a) ? Int64Status::Done : Int64Status::Overflow;
    *result = static_cast<unsigned long>(*a);
    return status;
}

MOR_API int Mor$is32Bit(const int64_t* a)
{
    return *a >= INT32_MIN && *a <= INT32_MAX;
}

MOR_API int Mor$is32BitU(const uint64_t* a)
{
    return *a <= UINT32_MAX;
}

MOR_API int Mor$i64is0(const int64_t* a)
{
    return *a == 0;
}

MOR_API int Mor$i64Sign(const int64_t* a)
{
    return (*a > 0) - (*a < 0);
}

MOR_API int Mor$i64Negate(int64_t* a)
{
    // The smallest value has no positive counterpart, so it stays unchanged. Mor$i64ABS can
    // therefore leave a negative number, with Overflow as its answer.
    if (*a == INT64_MIN)
        return Int64Status::Overflow;
    *a = -*a;
    return Int64Status::Done;
}

MOR_API int Mor$i64ABS(int64_t* a)
{
    return *a < 0 ? Mor$i64Negate(a) : Int64Status::Done;
}
