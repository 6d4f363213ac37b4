// The library's own texts for the error numbers.
#pragma once

#include <morvane/error_codes.h>

#include <optional>
#include <string_view>

std::optional<std::string_view> BuiltInErrorText(Error error);
