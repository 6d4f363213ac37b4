// DECIMAL and PDECIMAL fields.
#include "core/decimal/dec_entry.h"
#include "core/decimal/dec_stack.h"

#include <morvane/decimal.h>
#include <morvane/type_codes.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int Units = DecEntry::Units;

constexpr uint8_t DecimalMinus = 0xF0;
constexpr uint8_t ClearedDecimalMinus = 0x80; // only CLEAR writes this one
constexpr uint8_t PackedMinus = 0x0D;
constexpr uint8_t PackedPlus = 0x0F;
constexpr uint8_t LowHalf = 0x0F;
constexpr uint8_t TwoNines = 0x99;

// Both formats are a row of half-bytes. They differ in which end holds the sign, and so in how many half-bytes lie
// below the lowest digit.
enum Layout { SignFirst = 0, SignLast = 1 };

// The two digits of each byte, the less significant first. A damaged or uncleared field may hold half-bytes above 9.
constexpr auto DigitPairs = [] {
    std::array<std::array<uint8_t, 2>, 256> pairs{};
    for (int byte = 0; byte < 256; ++byte)
        pairs[byte] = {std::min<uint8_t>(byte & LowHalf, 9), std::min<uint8_t>(byte >> 4, 9)};
    return pairs;
}();

constexpr int BytesAtOnce = 8;

// Up to eight bytes of a field as two words, the first byte the most significant, read without passing their end.
struct EightBytes {
    uint32_t high, low;
};

[[gnu::always_inline]] inline EightBytes FieldBytes(const uint8_t* bytes, int count)
{
    constexpr int Word = sizeof(uint32_t);
    if (count < Word) {
        uint32_t value = 0;
        for (int index = 0; index < count; ++index)
            value = value << 8 | bytes[index];
        return {0, value};
    }
    // The two words overlap when there are fewer than eight bytes, and agree where they do.
    uint32_t head, tail;
    std::memcpy(&head, bytes, Word);
    std::memcpy(&tail, bytes + count - Word, Word);
    const uint32_t high = count == Word ? 0 : __builtin_bswap32(head) >> 8 * (BytesAtOnce - count);
    return {high, __builtin_bswap32(tail)};
}

// The sixteen cells of up to eight bytes, given as FieldBytes gives them: the last byte goes to the lowest two, its
// low half-byte first. Half-bytes above 9 become 9, as in DigitPairs.
[[gnu::always_inline]] inline __m128i HalvesAsCells(EightBytes bytes)
{
    const __m128i packed = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(bytes.low)),
                                              _mm_cvtsi32_si128(static_cast<int>(bytes.high)));
    const __m128i lowHalves = _mm_and_si128(packed, _mm_set1_epi8(LowHalf));
    const __m128i highHalves = _mm_and_si128(_mm_srli_epi16(packed, 4), _mm_set1_epi8(LowHalf));
    return _mm_min_epu8(_mm_unpacklo_epi8(lowHalves, highHalves), _mm_set1_epi8(9));
}

[[gnu::always_inline]] inline void SpreadEightBytes(uint8_t* cells, const uint8_t* bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells), HalvesAsCells(FieldBytes(bytes, BytesAtOnce)));
}

// Where a field's half-bytes, the sign's included, lie among the cells.
struct Placement {
    Placement(Layout layout, int size, int places)
        : digitCount(2 * size - 1), lowestDigit(Units - places), low(lowestDigit - layout), high(low + digitCount)
    {
    }

    // Such a field, which is nearly every one, can be moved a byte at a time.
    bool WithinEntry() const { return low >= 0 && high <= DecEntry::TopCell; }

    int digitCount;
    int lowestDigit;
    int low;
    int high;
};

// A field that does not lie within the cells loses digits at one end or both, digit by digit.
[[gnu::noinline]] void UnpackBeyondCells(DecEntry& entry, Layout layout, const uint8_t* field, int size,
                                         const Placement& placement, bool negative)
{
    entry.Load(placement.digitCount, placement.lowestDigit, negative, [&](int index) {
        const int half = index + layout;
        return DigitPairs[field[size - 1 - half / 2]][half % 2];
    });
}

// Loads every digit the field holds, leading and trailing zeros included: the next operation normalises anyway.
[[gnu::always_inline]] inline void Unpack(DecEntry& entry, Layout layout, const uint8_t* field, int size, int places,
                                          bool negative)
{
    const Placement placement(layout, size, places);
    if (!placement.WithinEntry()) [[unlikely]]
        return UnpackBeyondCells(entry, layout, field, size, placement, negative);
    uint8_t* cell = entry.digits + placement.low;
    int index = size;
    for (; index >= BytesAtOnce; index -= BytesAtOnce, cell += 2 * BytesAtOnce)
        SpreadEightBytes(cell, field + index - BytesAtOnce);
    for (--index; index >= 0; --index, cell += 2)
        std::memcpy(cell, &DigitPairs[field[index]], 2);
    entry.sign = negative ? -1 : 1;
    entry.first = placement.lowestDigit;
    entry.last = placement.lowestDigit + placement.digitCount - 1;
    entry.flags = DecEntry::Ordinary;
}

[[gnu::always_inline]] inline void UnpackDecimal(DecEntry& entry, const void* field, unsigned size, unsigned places)
{
    if (!field || size == 0)
        return entry.Init();
    const auto* bytes = static_cast<const uint8_t*>(field);
    Unpack(entry, SignFirst, bytes, size, places, bytes[0] > LowHalf);
}

[[gnu::always_inline]] inline void UnpackPacked(DecEntry& entry, const void* field, unsigned size, unsigned places)
{
    if (!field || size == 0)
        return entry.Init();
    const auto* bytes = static_cast<const uint8_t*>(field);
    Unpack(entry, SignLast, bytes, size, places, (bytes[size - 1] & LowHalf) == PackedMinus);
}

// Pushes a field of up to eight bytes whose half-bytes all lie within the cells, as nearly every field does, and
// answers whether it was such a field. Its sixteen cells are made before the entry is taken, so that the two do not
// wait on each other; those above the field's digits lie beyond the last cell.
template <Layout layout>
[[gnu::always_inline]] inline bool PushShortField(const void* field, unsigned size, unsigned places)
{
    if (!field || size == 0 || size > BytesAtOnce || places > Units - layout)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(field);
    const __m128i cells = HalvesAsCells(FieldBytes(bytes, size));
    const bool negative = layout == SignFirst ? bytes[0] > LowHalf : (bytes[size - 1] & LowHalf) == PackedMinus;
    const int lowestDigit = Units - places;
    if (DecEntry* const entry = PushUnsetDecEntry()) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(entry->digits + lowestDigit - layout), cells);
        entry->sign = negative ? -1 : 1;
        entry->first = lowestDigit;
        entry->last = lowestDigit + 2 * size - 2;
        entry->flags = DecEntry::Ordinary;
    }
    return true;
}

// Writes the digits and a sign half-byte of 0. Answers whether the stored value is below zero, which it is not when
// only zeros were kept.
bool PackDigits(DecEntry& entry, Layout layout, uint8_t* field, int size, unsigned places)
{
    if (places > 2u * size - 1) {
        std::fill_n(field, size, 0);
        return false;
    }
    const Placement placement(layout, size, places);
    entry.Round(placement.lowestDigit);
    const auto packPairs = [&](auto digitAt) {
        for (int index = size - 1, cell = placement.low; index >= 0; --index, cell += 2)
            field[index] = digitAt(cell) | digitAt(cell + 1) << 4;
    };
    if (placement.WithinEntry()) {
        entry.Widen(placement.low, placement.high);
        packPairs([&](int cell) { return entry.digits[cell]; });
    } else {
        packPairs([&](int cell) { return entry.DigitAt(cell); });
    }
    if (layout == SignFirst)
        field[0] &= LowHalf;
    else
        field[size - 1] &= ~LowHalf;
    return entry.sign < 0 && std::any_of(field, field + size, [](uint8_t byte) { return byte != 0; });
}

} // namespace

void DecEntry::UnpackDec(const void* field, unsigned size, unsigned places)
{
    UnpackDecimal(*this, field, size, places);
}

void DecEntry::UnpackPdec(const void* field, unsigned size, unsigned places)
{
    UnpackPacked(*this, field, size, places);
}

// Here rather than with the other pushes, so that the unpacking is compiled into them.
MOR_API void Mor$DPushDec(const void* field, unsigned size, unsigned places)
{
    if (PushShortField<SignFirst>(field, size, places))
        return;
    if (DecEntry* const entry = PushUnsetDecEntry())
        UnpackDecimal(*entry, field, size, places);
}

MOR_API void Mor$DPushPdec(const void* field, unsigned size, unsigned places)
{
    if (PushShortField<SignLast>(field, size, places))
        return;
    if (DecEntry* const entry = PushUnsetDecEntry())
        UnpackPacked(*entry, field, size, places);
}

void DecEntry::Pack(void* field, unsigned size, unsigned places)
{
    auto* bytes = static_cast<uint8_t*>(field);
    if (field && size != 0 && PackDigits(*this, SignFirst, bytes, size, places))
        bytes[0] |= DecimalMinus;
}

void DecEntry::PackP(void* field, unsigned size, unsigned places)
{
    if (!field || size == 0)
        return;
    auto* bytes = static_cast<uint8_t*>(field);
    const bool negative = PackDigits(*this, SignLast, bytes, size, places);
    bytes[size - 1] |= negative ? PackedMinus : PackedPlus;
}

MOR_API void Mor$ClearDec(void* field, unsigned size, int type, int direction)
{
    if (!field || size == 0)
        return;
    auto* bytes = static_cast<uint8_t*>(field);
    std::fill_n(bytes, size, direction == 0 ? 0 : TwoNines);
    if (type == static_cast<int>(TypeCode::Decimal))
        bytes[0] = (bytes[0] & LowHalf) | (direction < 0 ? ClearedDecimalMinus : 0);
    else
        bytes[size - 1] = (bytes[size - 1] & ~LowHalf) | (direction < 0 ? PackedMinus : PackedPlus);
}
