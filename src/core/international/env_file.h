// Reading a settings file: lines of the form key=value, in which <65> stands for the character with that code.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct EnvLine {
    std::string key;
    std::string value;
};

// The lines that set something, in their order; nothing when the file cannot be opened.
std::optional<std::vector<EnvLine>> ReadEnvLines(const char* path);

// The program's file name with the extension .ENV.
std::string ProgramEnvFileName();
