// What the tests of descriptors and ANY values share.
#pragma once

#include "support/records.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/vmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

// "0A 1F" for two bytes, and back.
inline std::string Hex(const void* bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char digits[4];
        std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", static_cast<const uint8_t*>(bytes)[i]);
        text += digits;
    }
    return text;
}

inline std::string Hex(const Ufo& view)
{
    return Hex(view.Address(), view.Size());
}

inline std::string Unhex(const std::string& text)
{
    std::istringstream in{text};
    std::string bytes;
    for (unsigned byte; in >> std::hex >> byte;)
        bytes += static_cast<char>(byte);
    return bytes;
}

// Supplies only the two operations that a stream must have.
struct MemoryStream final : vmem {
    explicit MemoryStream(const std::string& hex = "") : bytes{Unhex(hex)} {}
    char MOR_CDECL get_char() override { return bytes.at(position++); }
    void MOR_CDECL put_char(char byte) override { bytes += byte; }
    std::string Written() const { return Hex(bytes.data(), bytes.size()); }
    bool AllRead() const { return position == bytes.size(); }

    std::string bytes;
    size_t position = 0;
};

inline std::string TextOf(const Ufo& value)
{
    Mor$PushUfo(&value);
    return Pop();
}

// A variable in storage of its own, optionally assigned a text.
inline VarUfoPtr Variable(uint8_t type, const char* text = nullptr, unsigned size = 0, unsigned places = 0)
{
    VarUfoPtr variable{Mor$Mem2Ufo(nullptr, type, places, size, true)};
    if (text) {
        Push(text);
        Mor$Stack2UfoC(variable.get());
    }
    return variable;
}

inline VarUfoPtr PicturedVariable(const char* picture, const char* text)
{
    VarUfoPtr variable{Mor$PictureUfo(picture)};
    Push(text);
    Mor$Stack2UfoC(variable.get());
    return variable;
}

// A held value of the kind that the other pushes.
inline UfoPtr Held(const Ufo& value)
{
    Mor$PushUfo(&value);
    return UfoPtr{Mor$Stack2Ufo()};
}

inline int Sign(int number)
{
    return (number > 0) - (number < 0);
}

// Fails a test that leaves the value stack higher or lower than it found it.
class BalancedStack : public testing::Test {
    void TearDown() override { EXPECT_TRUE(mark_.Reached()); }
    StackMark mark_;
};
