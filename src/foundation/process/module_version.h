// The versions of modules and of the library.
#pragma once

#include <morvane/modules.h>

#include <string>

constexpr VersionRecord libraryVersion{
    morvaneVersion / 100 % 10, morvaneVersion / 1000, morvaneRelease, 0, 0, morvaneBuild};

VersionRecord VersionOf(const ModuleDescriptor& module);

// The path of a loaded EXE or DLL; empty when the system does not know the handle.
std::string ModuleFileName(HINSTANCE instance);
