// One exact decimal number, as the decimal stack holds it.
#pragma once

#include <cstdint>

// One digit to a cell, with a fixed point: cell Units + k holds the digit of 10 to the k. Only the cells from first
// to last are defined, and they may include leading and trailing zeros until the number is normalised. An entry has
// no value until Init or one of the loads has run.
struct DecEntry {
    static constexpr int CellCount = 64;
    static constexpr int Units = 32;
    static constexpr int TopCell = CellCount - 1;

    // Values of `flags`. Any other value k says that the number is plus or minus 10 to the k.
    static constexpr int8_t Ordinary = INT8_MIN;
    static constexpr int8_t Overflowed = INT8_MAX; // the zero left by a product that was too large

    uint8_t digits[CellCount];
    int8_t sign;
    uint8_t first;
    uint8_t last;
    int8_t flags;

    // Sets the number to zero.
    void Init()
    {
        sign = 0;
        first = last = Units;
        digits[Units] = 0;
        flags = Ordinary;
    }

    void Copy(const DecEntry& source) { *this = source; }

    // Drops leading and trailing zeros. Only after this does a zero always have the sign 0.
    void Normalise()
    {
        // Most entries are normalised already, and only their flags are set again.
        if (digits[first] == 0 || digits[last] == 0) [[unlikely]]
            return DropZeros();
        flags = first == last && digits[first] == 1 ? first - Units : Ordinary;
    }

    // The digit in any cell, in use or not.
    int DigitAt(int cell) const { return cell >= first && cell <= last ? digits[cell] : 0; }

    // Extends the cells in use with zeros, so that they reach at least from low to high.
    void Widen(int low, int high);

    // Loads a normalised number from `count` digits whose least significant one belongs in `lowCell`. digitAt(0) is
    // that digit. Digits below cell 0 are dropped; a digit other than 0 above the top cell gives zero.
    template <typename DigitSource>
    void Load(int count, int lowCell, bool negative, DigitSource digitAt)
    {
        while (count > 0 && digitAt(count - 1) == 0)
            --count;
        const int highCell = lowCell + count - 1;
        if (count == 0 || highCell < 0 || highCell > TopCell)
            return Init();
        sign = negative ? -1 : 1;
        first = lowCell < 0 ? 0 : lowCell;
        last = highCell;
        for (int cell = first; cell <= highCell; ++cell)
            digits[cell] = digitAt(cell - lowCell);
        Normalise();
    }

    // Loads. Digits below the lowest cell are dropped; a number that reaches above the top cell gives zero.
    void UnpackDec(const void* field, unsigned size, unsigned places);
    void UnpackPdec(const void* field, unsigned size, unsigned places);
    void FromDigits(const uint8_t* values, unsigned count, unsigned places, bool negative);
    void FromLong(long value);
    void FromULong(unsigned long value);
    void FromInt64(const int64_t* value);
    void FromUInt64(const uint64_t* value);
    void FromReal(double value);
    void FromText(const char* text);
    void FromPictured(const char* text, unsigned length, const char* picture);

    // Stores, which may normalise or round the entry itself. The 64-bit ones answer 1 on overflow.
    void Pack(void* field, unsigned size, unsigned places);
    void PackP(void* field, unsigned size, unsigned places);
    long ToLong();
    unsigned long ToULong();
    int ToInt64(int64_t* result);
    int ToUInt64(uint64_t* result);
    double ToReal();
    void ToText(char* buffer, unsigned size);
    void ToPicture(char* buffer, unsigned size, const char* picture);

    // Writes the digits, always including the units, and answers the count of integer digits (0 below 1).
    int Digits(char* buffer);

    // Arithmetic. The operand may be this entry itself; it may be normalised, and a divisor rounded.
    int Compare(DecEntry& other);
    void Add(DecEntry& other);
    void Sub(DecEntry& other);
    void Mul(DecEntry& other);
    void Div(DecEntry& divisor);
    void Power(unsigned long exponent);
    void PowerSigned(long exponent);
    void Negate() { sign = static_cast<int8_t>(-sign); }

    // Rounds half away from zero, so that `cell` is the lowest cell kept.
    void Round(int cell);
    void RoundTo(DecEntry& order);
    void Int();

    // Divides by 10 to the power.
    void Shift(int power);

private:
    void DropZeros();
};
static_assert(sizeof(DecEntry) == 68);
