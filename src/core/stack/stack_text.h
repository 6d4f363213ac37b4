// The short ways for a built-in to take its texts from the value stack and to leave its result there.
#pragma once

#include "core/stack/str_stack.h"

#include <string>
#include <string_view>

// Pushes a copy of the text.
void PushText(std::string_view text);

// These pop the top as a text; the second drops its trailing blanks.
std::string PopText();
std::string PopClipped();

// Pops the top without copying its text, and releases it when it goes out of scope. It stays valid over later pushes.
// When the pop failed it is false and reads as the empty text.
class PoppedValue {
public:
    PoppedValue();
    PoppedValue(const PoppedValue&) = delete;
    PoppedValue& operator=(const PoppedValue&) = delete;
    ~PoppedValue() { StrStack::ReleaseEntry(value); }

    explicit operator bool() const { return popped; }
    StrStackEntry& entry() { return value; }
    std::string_view text() { return StrStack::ToText(value); }
    std::string_view clipped() { return StrStack::ClipText(value); }

private:
    StrStackEntry value;
    bool popped;
};
