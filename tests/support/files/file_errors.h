// The thread's file error, as a program reads it, without the padding of its fields.
#pragma once

#include "support/values.h"

#include <morvane/errors.h>

#include <string>

inline std::string WithoutTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

inline std::string FileErrorCode()
{
    Mor$FILEERRORCODE();
    return WithoutTrailingBlanks(Pop());
}

inline std::string FileErrorMessage()
{
    Mor$FILEERRORMSG();
    return WithoutTrailingBlanks(Pop());
}

inline std::string ErrorFileName()
{
    Mor$ERRORFILE();
    return WithoutTrailingBlanks(Pop());
}
