// The forms that the name of an image can take besides that of a file or resource.
#pragma once

#include <morvane/resources.h>

#include <optional>
#include <string_view>

// An encoded name of any kind, also of the shell's images; nothing for a text.
std::optional<EncodedImageName> ReadCompiledImageId(const char* name);

// The whole of a name; a compiled id may hold NUL bytes.
std::string_view WholeImageName(const char* name);

// What follows "!ICON:" or "!IMAGE:", in any case; null for other names.
const char* AfterIconPrefix(const char* name);
const char* AfterShellImagePrefix(const char* name);

// The extension of the format that loads this name.
std::string_view ImageFormatExtension(const char* name);

// Whether the name stands for "no icon".
bool NamesNoImage(const char* name);
