// Property expressions as compiled code runs them:  Set(1, Prop::Text, "OK");  Get(1, Prop::At, 3) == "80"
#pragma once

#include "support/values.h"

#include <morvane/properties.h>
#include <morvane/property_access.h>

#include <string>

// A field of the target window, or a window, SystemTarget or PrinterTarget itself.
struct PropertyTarget {
    PropertyTarget(int feq, reportscreen* window = nullptr) : feq{feq}, window{window} {}
    template <std::convertible_to<reportscreen*> Window>
    PropertyTarget(Window window) : window{window}
    {
    }

    int feq = 0;
    reportscreen* window;
};

// A number or a text, as it goes on the value stack.
struct StackText {
    StackText(long number) : text{std::to_string(number)} {}
    template <std::convertible_to<std::string_view> Text>
    StackText(const Text& text) : text{text}
    {
    }

    std::string text;
};

inline std::string Get(PropertyTarget target, const StackText& prop, int index = 0)
{
    Push(prop.text);
    Mor$GetPropS(target.feq, index, target.window);
    return Pop();
}

inline long GetNumber(PropertyTarget target, const StackText& prop, int index = 0)
{
    return std::atol(Get(target, prop, index).c_str());
}

inline void Set(PropertyTarget target, const StackText& prop, const StackText& value, int index = 0)
{
    Push(prop.text, value.text);
    Mor$SetPropS(target.feq, index, target.window);
}
