// The system's own text for an error number that GetLastError and the file functions answer.
#pragma once

#include <string>
#include <windows.h>

// The text without its closing line break; empty when the system has none for the number.
std::string SystemMessage(DWORD error);
