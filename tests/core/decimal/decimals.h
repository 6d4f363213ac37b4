// Decimal numbers as texts, for tables of cases.
#pragma once

#include <morvane/decimal.h>

#include <string>

inline std::string PopDecimal()
{
    char text[DecDigitsSize];
    Mor$DPopPict(text, sizeof text, nullptr);
    return text;
}

inline std::string Apply(const char* a, void (*operation)(), const char* b)
{
    Mor$DPushCString(a);
    Mor$DPushCString(b);
    operation();
    return PopDecimal();
}
