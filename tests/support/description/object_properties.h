// Reads and writes the properties of an object directly, beneath the built-ins.
#pragma once

#include "support/values.h"

#include <morvane/property.h>

#include <string>

inline constexpr char Unhandled[] = "<unhandled>";

inline std::string Read(const oldproperty& object, int prop)
{
    return object.GetProperty(prop) ? Pop() : Unhandled;
}

inline std::string Read(const oldproperty& object, int prop, int index)
{
    return object.GetIndexProperty(prop, index) ? Pop() : Unhandled;
}

inline bool Write(oldproperty& object, int prop, const char* text)
{
    return object.SetProperty(prop, text);
}

inline bool Write(oldproperty& object, int prop, int number)
{
    return object.SetProperty(prop, std::to_string(number).c_str());
}
