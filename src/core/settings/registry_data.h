// Between the bytes of a registry value and the text that a program sees.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::string RegistryDataToText(DWORD type, std::string_view data);
std::string TextToRegistryData(DWORD type, std::string_view text);
