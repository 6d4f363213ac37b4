// A PostScript printer for tests: the system's PostScript driver with a small description of its own, on the port
// FILE:, so that each job goes to the file that the job names.
#pragma once

#include <string>

// Installs the printer once in the process and makes it the default. Answers its name, or empty when that failed.
std::string InstallPostScriptPrinter();

// A new name in the temporary folder.
std::string TemporaryName(const std::string& prefix);
