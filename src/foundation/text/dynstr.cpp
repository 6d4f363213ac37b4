#include <morvane/dynstr.h>

#include <morvane/string_routines.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr unsigned kGrowthStep = 16;
constexpr unsigned kLongestText = UINT_MAX - kGrowthStep;
// A buffer with more room to spare than this is not handed over by cut.
constexpr unsigned kSpareHandedOver = 4;
constexpr unsigned kLongestFormatted = 1023;
constexpr unsigned kHighestRadix = 36;

constinit char emptyText[1] = {};

template <class Number>
void AppendDigits(DynStr& out, Number value, int radix)
{
    char digits[sizeof value * CHAR_BIT];
    out.cat(digits, std::to_chars(digits, std::end(digits), value, radix).ptr - digits);
}

} // namespace

DynStr::DynStr() = default;

DynStr::DynStr(unsigned room)
{
    Reserve(room);
}

DynStr::DynStr(const char* text)
{
    cat(text);
}

DynStr::DynStr(const char* text, unsigned count)
{
    if (count == 0)
        cat(text);
    else if (text)
        cat(text, count);
    else
        cat('\0', count);
}

DynStr::DynStr(const DynStr& other)
{
    cat(other.view());
}

DynStr::DynStr(DynStr&& other) noexcept
    : buffer_(std::exchange(other.buffer_, nullptr)), length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

DynStr& DynStr::operator=(DynStr other) noexcept
{
    std::swap(buffer_, other.buffer_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

DynStr::~DynStr()
{
    std::free(buffer_);
}

void DynStr::dispose()
{
    *this = DynStr();
}

void DynStr::kill()
{
    length_ = 0;
}

// Leaves the capacity above the length plus `extra`, so that the terminator always fits.
bool DynStr::Reserve(unsigned extra)
{
    if (extra < capacity_ - length_)
        return true;
    if (extra <= kLongestText - length_) {
        const unsigned capacity = (length_ + extra + kGrowthStep) & ~(kGrowthStep - 1);
        if (void* grown = std::realloc(buffer_, capacity)) {
            buffer_ = static_cast<char*>(grown);
            capacity_ = capacity;
            return true;
        }
    }
    length_ = 0;
    return false;
}

char* DynStr::GetBuffer(unsigned count)
{
    if (count == 0)
        return buffer_ ? buffer_ + length_ : emptyText;
    if (!Reserve(count))
        return nullptr;
    length_ += count;
    return buffer_ + length_ - count;
}

void DynStr::cat(char character)
{
    if (!Reserve(1))
        return;
    buffer_[length_] = character;
    if (character != '\0')
        ++length_;
}

void DynStr::cat(char character, unsigned count)
{
    if (char* room = GetBuffer(count))
        std::memset(room, character, count);
}

void DynStr::cat(const char* text)
{
    if (text)
        cat(text, std::strlen(text));
}

void DynStr::cat(const char* bytes, unsigned count)
{
    if (!bytes)
        return;
    // The bytes may lie in this very buffer, which growing can move.
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(bytes) - reinterpret_cast<std::uintptr_t>(buffer_);
    const bool ownBytes = offset < capacity_;
    if (char* room = GetBuffer(count))
        std::memmove(room, ownBytes ? buffer_ + offset : bytes, count);
}

void DynStr::cat(int value)
{
    AppendDigits(*this, value, 10);
}

void DynStr::cat(long value)
{
    AppendDigits(*this, value, 10);
}

void DynStr::cat(unsigned value)
{
    AppendDigits(*this, value, 10);
}

void DynStr::cat(unsigned long value)
{
    AppendDigits(*this, value, 10);
}

void DynStr::catbase(unsigned long value, unsigned radix)
{
    if (radix < 2 || radix > kHighestRadix)
        return;
    if (radix == 16) {
        catf("0%lXH", value);
        return;
    }
    AppendDigits(*this, value, radix);
    if (radix == 8)
        cat('O');
    else if (radix == 2)
        cat('B');
}

void DynStr::catpointer(const void* pointer)
{
    catbase(reinterpret_cast<std::uintptr_t>(pointer), 16);
}

void DynStr::catf(const char* format, ...)
{
    // Some systems write 1024 characters and then the terminator.
    char formatted[kLongestFormatted + 2] = {};
    va_list arguments;
    va_start(arguments, format);
    wvsprintfA(formatted, format, arguments);
    va_end(arguments);
    cat(formatted, strnlen(formatted, kLongestFormatted));
}

void DynStr::catwindowtext(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0 || !Reserve(static_cast<unsigned>(length) + 1))
        return;
    const LRESULT copied = SendMessageA(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer_ + length_));
    length_ += std::clamp<LRESULT>(copied, 0, length);
}

void DynStr::PadTo(unsigned length)
{
    if (length > length_)
        cat(' ', length - length_);
}

void DynStr::trunc(unsigned length)
{
    length_ = std::min(length_, length);
}

void DynStr::clip()
{
    length_ = view().find_last_not_of(' ') + 1;
}

DynStr::operator char*() const
{
    if (!buffer_)
        return emptyText;
    buffer_[length_] = '\0';
    return buffer_;
}

void DynStr::maxcpy(unsigned size, char* destination) const
{
    if (destination && size != 0)
        destination[view().copy(destination, size - 1)] = '\0';
}

char* DynStr::cut(int wantEmpty)
{
    if (!buffer_)
        return wantEmpty ? _makestring("", kWholeText) : nullptr;
    char* text = *this;
    if (char* exact = length_ + kSpareHandedOver < capacity_ ? _makestring(text, kWholeText) : nullptr)
        text = exact;
    else
        buffer_ = nullptr;
    dispose();
    return text;
}
