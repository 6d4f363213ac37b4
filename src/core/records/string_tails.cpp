#include <morvane/class_desc.h>

#include <morvane/errors.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The tail of a shorter string is not worth the time.
constexpr unsigned kShortestNormalised = 16;

unsigned NextSibling(const field_list& fields, unsigned n)
{
    return n + 1 + fields.Field(n)->descendants;
}

// Whether another field of the structure shares a byte with field n.
bool IsOverlaid(const field_list& fields, unsigned n)
{
    const field_descriptor& field = *fields.Field(n);
    for (unsigned i = 1; i <= fields.NFields(); i = NextSibling(fields, i)) {
        const field_descriptor& other = *fields.Field(i);
        if (i != n && other.offset < field.offset + field.TotalSize() &&
            field.offset < other.offset + other.TotalSize())
            return true;
    }
    return false;
}

} // namespace

void StringTailNormaliser::Build(const field_list& fields)
{
    strings_.clear();
    try {
        for (unsigned n = 1; n <= fields.NFields(); n = NextSibling(fields, n)) {
            const field_descriptor& field = *fields.Field(n);
            const bool hasTail = field.type == TypeCode::Cstring || field.type == TypeCode::Pstring;
            if (hasTail && field.size >= kShortestNormalised && !IsOverlaid(fields, n))
                strings_.push_back({field.offset, field.size, field.ElementCount(), field.type});
        }
    } catch (const std::bad_alloc&) {
        strings_.clear();
        SetError(Error::InsufficientMemory);
    }
}

void StringTailNormaliser::Apply(void* record) const
{
    for (const StringField& field : strings_) {
        char* storage = static_cast<char*>(record) + field.offset;
        for (unsigned element = 0; element < field.count; ++element, storage += field.size) {
            const size_t last =
                field.type == TypeCode::Cstring ? strnlen(storage, field.size) : static_cast<uint8_t>(*storage);
            if (last < field.size)
                std::memset(storage + last, storage[last], field.size - last);
        }
    }
}
