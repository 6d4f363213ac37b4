#pragma once

#include <morvane/error_codes.h>

// Programs are told only whether the file or its path is missing; every other failure counts as denied access.
constexpr Error ReducedFileError(unsigned long systemError)
{
    const auto error = static_cast<Error>(systemError);
    const bool isKept = error == Error::None || error == Error::FileNotFound || error == Error::PathNotFound;
    return isKept ? error : Error::AccessDenied;
}
