// Which Windows the program runs on.
#pragma once

#include <morvane/api.h>

// The version codes, in the order of release: "this one or later" is a comparison.
namespace WindowsVersion {
enum : int {
    Unknown = 0,
    Windows95 = 2,
    Windows98,
    WindowsMe,
    WindowsNT35,
    WindowsNT4,
    Windows2000,
    WindowsXP,
    Server2003,
    Server2003R2,
    WindowsVista,
    HomeServer,
    Server2008,
    Server2008R2,
    Windows7,
    Windows8,
    Server2012,
    Windows81,
    Server2012R2,
    Windows10,
    Server2016,
};
} // namespace WindowsVersion

// One of the codes above. A newer system counts as the newest known one.
MOR_API int Wsl$GetWindowsVersion();
// Stores the version numbers through those pointers that are not null.
MOR_API void Wsl$OSVersion(unsigned* major, unsigned* minor, unsigned* servicePack);
