// Small rules that several Ufo classes follow.
#pragma once

#include <morvane/ufo.h>

#include <oaidl.h>

#include <cstring>
#include <string_view>

template <typename Number>
int ThreeWay(Number left, Number right)
{
    return (left > right) - (left < right);
}

// Picks by the mode of CLEAR.
template <typename Value>
Value ClearedValue(char mode, Value lowest, Value highest)
{
    return mode < 0 ? lowest : mode > 0 ? highest : Value{};
}

// Records are byte-packed, so a field may lie at any address.
template <typename Value>
Value LoadField(const void* address)
{
    Value value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

template <typename Value>
void StoreField(void* address, Value value)
{
    std::memcpy(address, &value, sizeof value);
}

// The storage of another value that can be read just as this one's, or null.
inline const char* StorageOfTwin(const Ufo& value, const Ufo& other)
{
    return other.Type() == value.Type() && other.Size() == value.Size() ? other.Address() : nullptr;
}

unsigned HashBytes(std::string_view bytes);

// Long, Real or String, by what the VARIANT holds now.
int VariantBaseType(const VARIANT& variant);

// Gives the value a text, through its own Pop.
void AssignText(Ufo& value, std::string_view text);
