// The exported operations on the decimal stack.
#include "core/decimal/dec_stack.h"

#include <morvane/decimal.h>

#include <algorithm>

namespace {

// Pops B and lets the operation replace A, the entry below it.
template <typename Operation>
void Combine(Operation operation)
{
    // The thread's stack is looked up once for both operands.
    DecStack* const stack = ThreadDecStack();
    // b is still used after its pop, so an operation must push nothing. If there is no entry below
    // it, b is gone and no result is left.
    if (DecEntry* const b = stack ? stack->Pop() : nullptr) {
        if (DecEntry* const a = stack->Peek(0))
            operation(*a, *b);
    }
}

} // namespace

MOR_API void Mor$DPushLong(long value)
{
    // Without an entry the value is dropped, and the caller is not told.
    if (DecEntry* const entry = PushDecEntry())
        entry->FromLong(value);
}

MOR_API void Mor$DPushULong(unsigned long value)
{
    if (DecEntry* const entry = PushDecEntry())
        entry->FromULong(value);
}

MOR_API void Mor$DPushReal(double value)
{
    if (DecEntry* const entry = PushDecEntry())
        entry->FromReal(value);
}

MOR_API void Mor$DPushCString(const char* text)
{
    if (DecEntry* const entry = PushDecEntry())
        entry->FromText(text);
}

MOR_API void Mor$DPushConstant(const void* digits, unsigned count, unsigned short placesAndSign)
{
    // The top bit of the high byte is the sign and the low byte counts the decimal places: digits
    // 1, 2, 3 with 0x8002 load -1.23.
    const bool negative = static_cast<int8_t>(HIBYTE(placesAndSign)) < 0;
    if (DecEntry* const entry = PushDecEntry())
        entry->FromDigits(static_cast<const uint8_t*>(digits), count, LOBYTE(placesAndSign), negative);
}

MOR_API long Mor$DPopLong()
{
    DecEntry* const entry = PopDecEntry();
    return entry ? entry->ToLong() : 0;
}

MOR_API unsigned long Mor$DPopUlong()
{
    DecEntry* const entry = PopDecEntry();
    return entry ? entry->ToULong() : 0;
}

MOR_API double Mor$DPopReal()
{
    DecEntry* const entry = PopDecEntry();
    return entry ? entry->ToReal() : 0;
}

MOR_API void Mor$DPopDec(void* field, unsigned size, unsigned places)
{
    if (DecEntry* const entry = PopDecEntry())
        entry->Pack(field, size, places);
}

MOR_API void Mor$DPopPdec(void* field, unsigned size, unsigned places)
{
    if (DecEntry* const entry = PopDecEntry())
        entry->PackP(field, size, places);
}

MOR_API void DecPopText(char* buffer, unsigned size)
{
    if (DecEntry* const entry = PopDecEntry())
        entry->ToText(buffer, size);
    else if (buffer && size != 0)
        *buffer = '\0';
}

MOR_API int DecPopDigits(char* digits, int* sign)
{
    *digits = '\0';
    DecEntry* const entry = PopDecEntry();
    // Digits always writes the units, so the point stands after at least one digit: 0.05 gives
    // "005" and 1. Only a missing entry answers 0.
    const int point = entry ? std::max(entry->Digits(digits), 1) : 0;
    // Read after Digits, whose normalising gives a zero the sign 0.
    if (sign)
        *sign = entry ? entry->sign : 0;
    return point;
}

MOR_API void DecDrop()
{
    PopDecEntry();
}

MOR_API int Mor$DecCompareN()
{
    DecEntry* const entry = PopDecEntry();
    if (!entry)
        return 0;
    // A zero that is not normalised can still have the sign 1 or -1, and would pass for another
    // number.
    entry->Normalise();
    return entry->sign != 0;
}

MOR_API void Mor$DecAdd()
{
    Combine([](DecEntry& a, DecEntry& b) { a.Add(b); });
}

MOR_API void Mor$DecSub()
{
    Combine([](DecEntry& a, DecEntry& b) { a.Sub(b); });
}

MOR_API void Mor$DecSubR()
{
    // B - A is formed as -(A - B), so that the result lands in A's place: 3 and 10 give -7, then
    // 7.
    Combine([](DecEntry& a, DecEntry& b) {
        a.Sub(b);
        a.Negate();
    });
}

MOR_API void Mor$DecMul()
{
    Combine([](DecEntry& a, DecEntry& b) { a.Mul(b); });
}

MOR_API void Mor$DecDivide()
{
    Combine([](DecEntry& a, DecEntry& b) { a.Div(b); });
}

MOR_API void Mor$DecDivideR()
{
    Combine([](DecEntry& a, DecEntry& b) {
        // The quotient B / A forms in b, the popped entry, and is then copied down to where the
        // result belongs. Division may change a, its divisor, but a is overwritten anyway.
        b.Div(a);
        a.Copy(b);
    });
}

MOR_API void Mor$DRound()
{
    // Only the place of B's highest digit counts: 0.01 and 0.05 both round A to two decimals, and
    // 0 rounds it to a whole number.
    Combine([](DecEntry& a, DecEntry& b) { a.RoundTo(b); });
}

MOR_API int Mor$DecDistinct()
{
    DecEntry* const b = PopDecEntry();
    // Both operands leave the stack, and a missing one answers 0 just as equal numbers do.
    DecEntry* const a = b ? PopDecEntry() : nullptr;
    return a ? a->Compare(*b) : 0;
}

MOR_API int Mor$DecDistinctR()
{
    return -Mor$DecDistinct();
}

MOR_API void Mor$DNegate()
{
    if (DecEntry* const top = TopDecEntry())
        top->Negate();
}

MOR_API void Mor$DAbs()
{
    if (DecEntry* const top = TopDecEntry(); top && top->sign < 0)
        top->Negate();
}

MOR_API void Mor$DInt()
{
    // Cuts towards zero, so -2.7 becomes -2.
    if (DecEntry* const top = TopDecEntry())
        top->Int();
}

MOR_API void Mor$Dlongpower(long exponent)
{
    if (DecEntry* const top = TopDecEntry())
        top->PowerSigned(exponent);
}

MOR_API void Mor$Dulongpower(unsigned long exponent)
{
    if (DecEntry* const top = TopDecEntry())
        top->Power(exponent);
}

MOR_API void Mor$DSwap()
{
    if (DecStack* const stack = ThreadDecStack())
        stack->Rotate(1);
}
