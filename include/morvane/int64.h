// Arithmetic on INT64 and UINT64 values, which compiled code passes by address. Nothing here sets ERRORCODE.
#pragma once

#include <morvane/api.h>

#include <cstdint>

// What the checking operations answer.
namespace Int64Status {
inline constexpr int Done = 0;
inline constexpr int Overflow = 1;
inline constexpr int SignChange = 2; // the bits were kept, but read differently with and without sign
inline constexpr int DivisionByZero = 3;
inline constexpr int NoDecimal = 4; // no decimal stack, or nothing on it
} // namespace Int64Status

// result = a + b, a - b and a * b, modulo 2 to the 64th. The result may be one of the operands.
MOR_API void Mor$i64Add3(const int64_t* a, const int64_t* b, int64_t* result);
MOR_API void Mor$i64Add3U(const uint64_t* a, const uint64_t* b, uint64_t* result);
MOR_API void Mor$i64Sub3(const int64_t* a, const int64_t* b, int64_t* result);
MOR_API void Mor$i64Sub3U(const uint64_t* a, const uint64_t* b, uint64_t* result);
MOR_API void Mor$i64Mult(const int64_t* a, const int64_t* b, int64_t* result);
MOR_API void Mor$i64MultU(const uint64_t* a, const uint64_t* b, uint64_t* result);

// a += b and a -= b, modulo 2 to the 64th; always Done.
MOR_API int Mor$i64Add(int64_t* a, const int64_t* b);
MOR_API int Mor$i64Sub(int64_t* a, const int64_t* b);

// The quotient truncated toward zero, and the remainder, which is negative when either operand is. A divisor of 0
// gives 0 and DivisionByZero, unless the dividend is 0 too. The smallest INT64 divided by -1 is an Overflow.
MOR_API int Mor$i64Div(const int64_t* a, const int64_t* b, int64_t* result);
MOR_API int Mor$i64DivU(const uint64_t* a, const uint64_t* b, uint64_t* result);
MOR_API int Mor$i64Mod(const int64_t* a, const int64_t* b, int64_t* result);
MOR_API int Mor$i64ModU(const uint64_t* a, const uint64_t* b, uint64_t* result);

// Shifts; a count of 64 or more shifts every bit out. A signed value shifted right keeps its sign.
MOR_API void Mor$i64LShift(const int64_t* source, unsigned count, int64_t* result);
MOR_API void Mor$i64LShiftU(const uint64_t* source, unsigned count, uint64_t* result);
MOR_API void Mor$i64RShift(const int64_t* source, unsigned count, int64_t* result);
MOR_API void Mor$i64RShiftU(const uint64_t* source, unsigned count, uint64_t* result);

// Shift left by a positive count and right by a negative one.
MOR_API void Mor$i64Shift(const int64_t* source, int count, int64_t* result);
MOR_API void Mor$i64ShiftU(const uint64_t* source, int count, uint64_t* result);

// a = a * 10 + digit and a = a * 2; they answer 1 on overflow.
MOR_API int Mor$i64Mult10(int64_t* a, unsigned digit);
MOR_API int Mor$i64Mult10U(uint64_t* a, unsigned digit);
MOR_API int Mor$i64Mult2(int64_t* a);
MOR_API int Mor$i64Mult2U(uint64_t* a);

// a = a / 10, rounded down, leaving a remainder of 0 to 9; always Done.
MOR_API int Mor$i64Div10(int64_t* a, unsigned* remainder);
MOR_API int Mor$i64Div10U(uint64_t* a, unsigned* remainder);

// Widen a 32-bit value.
MOR_API void Mor$i64AssignS(int64_t* target, long value);
MOR_API void Mor$i64AssignU(uint64_t* target, unsigned long value);

// Copy the bits; the mixed forms answer SignChange when the top bit is set.
MOR_API int Mor$i64AssignSS(int64_t* target, const int64_t* source);
MOR_API int Mor$i64AssignUU(uint64_t* target, const uint64_t* source);
MOR_API int Mor$i64AssignUS(uint64_t* target, const int64_t* source);
MOR_API int Mor$i64AssignSU(int64_t* target, const uint64_t* source);

// Store the low 32 bits; answer Overflow when bits were lost, SignChange when only the sign reads wrong.
MOR_API int Mor$i64To32(const int64_t* a, long* result);
MOR_API int Mor$i64To32U(const uint64_t* a, unsigned long* result);

// Tests that answer 1 or 0: fits a LONG, fits a ULONG, is zero.
MOR_API int Mor$is32Bit(const int64_t* a);
MOR_API int Mor$is32BitU(const uint64_t* a);
MOR_API int Mor$i64is0(const int64_t* a);

// Answers -1, 0 or 1.
MOR_API int Mor$i64Sign(const int64_t* a);

// In place; the smallest INT64 stays as it is and answers Overflow.
MOR_API int Mor$i64Negate(int64_t* a);
MOR_API int Mor$i64ABS(int64_t* a);

// Push onto the decimal stack; answer Done or NoDecimal.
MOR_API int Mor$i64DPush(const int64_t* a);
MOR_API int Mor$i64DPushU(const uint64_t* a);

// Pop the decimal stack, rounding half away from zero; answer Done, or Overflow or NoDecimal with a left 0. The
// unsigned form ignores the sign.
MOR_API int Mor$i64DPop(int64_t* a);
MOR_API int Mor$i64DPopU(uint64_t* a);

// Store into and load from a DECIMAL field by way of the decimal stack. The loads answer as the pops do.
MOR_API void Mor$i64ToDecS(unsigned places, unsigned size, void* field, const int64_t* a);
MOR_API void Mor$i64ToDecU(unsigned places, unsigned size, void* field, const uint64_t* a);
MOR_API int Mor$i64FromDecS(int64_t* a, unsigned places, unsigned size, const void* field);
MOR_API int Mor$i64FromDecU(uint64_t* a, unsigned places, unsigned size, const void* field);
