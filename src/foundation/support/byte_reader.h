// Safe access to bytes that come from outside the library.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

using Bytes = std::span<const std::uint8_t>;

inline Bytes BytesAt(const void* start, std::size_t size)
{
    return {static_cast<const std::uint8_t*>(start), size};
}

// The product of two sizes, or nothing when it overflows.
inline std::optional<std::size_t> CheckedMultiply(std::size_t a, std::size_t b)
{
    std::size_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::nullopt : std::optional{product};
}

// Reads little-endian values in sequence. A read past the end answers zeros and marks the reader as failed for good,
// so a parser may read a whole structure and test once.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(Bytes bytes) : bytes{bytes} {}

    bool Failed() const { return failed; }
    std::size_t Position() const { return position; }
    std::size_t Remaining() const { return bytes.size() - position; }
    Bytes Rest() const { return bytes.subspan(position); }

    template <typename T>
    T Read()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value{};
        if (const Bytes source = Take(sizeof(T)); !source.empty())
            std::memcpy(static_cast<void*>(&value), source.data(), sizeof(T));
        return value;
    }

    // The next `count` bytes, or none when fewer remain.
    Bytes Take(std::size_t count)
    {
        if (count > Remaining())
            return Fail();
        position += count;
        return bytes.subspan(position - count, count);
    }

    void Skip(std::size_t count) { Take(count); }
    void Seek(std::size_t offset);

    // The text up to the next NUL, which is skipped, or up to the end when there is none.
    std::string_view Text();

private:
    Bytes Fail();

    Bytes bytes;
    std::size_t position = 0;
    bool failed = false;
};

// The value at an offset, or nothing when it does not lie wholly inside the bytes.
template <typename T>
std::optional<T> ReadAt(Bytes bytes, std::size_t offset)
{
    ByteReader reader{bytes};
    reader.Seek(offset);
    const T value = reader.Read<T>();
    return reader.Failed() ? std::nullopt : std::optional{value};
}
