// From a driver's name to its DLL, and from the DLL to its entry.
#include "data/drivers/declaration_errors.h"
#include "data/drivers/driver_texts.h"
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"

#include <morvane/modules.h>
#include <morvane/string_routines.h>

#include <list>
#include <string>

namespace {

constexpr char kRegistryKey[] = "Software\\Ambervale\\Omnidrive\\Mor";
constexpr char kVersionValue[] = "Version";
constexpr DWORD kCurrentVersion = 8;
constexpr DWORD kVersionWithoutLastRow = 5;
constexpr unsigned kDllNameSize = MAX_PATH + 1;

struct StandardDriver {
    const char* name;
    const char* id;

    std::string DllName() const { return std::string{"Mor"} + id + ".dll"; }
};

constexpr StandardDriver kStandardDrivers[] = {
    {"MORVANE", "mvn"}, {"MEMORY", "mem"}, {"TEXT", "txt"},     {"CSV", "csv"},    {"TSV", "tsv"},
    {"FIXED", "fix"},   {"BINARY", "bin"}, {"INI", "ini"},      {"XML", "xml"},    {"JSON", "jsn"},
    {"ISAM", "ism"},    {"HASHED", "hsh"}, {"JOURNAL", "jnl"},  {"SQL", "sql"},    {"ARCHIVE", "arc"},
    {"SHEET", "sht"},   {"SPOOL", "spl"},  {"REGISTRY", "rgy"}, {"REMOTE", "rmt"}, {"MIRROR", "mir"},
};
// The last rows are optional products, which only the registry can name.
constexpr std::size_t kKnownWithoutRegistry = 18;

Owned<HKEY> OpenDriverKey(REGSAM access)
{
    HKEY key;
    return Owned<HKEY>{RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRegistryKey, 0, access, &key) == NO_ERROR ? key : nullptr};
}

void WriteRows(HKEY key, std::span<const StandardDriver> drivers)
{
    RegSetValueExA(key, kVersionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&kCurrentVersion), sizeof(DWORD));
    for (const StandardDriver& driver : drivers) {
        const std::string dll = driver.DllName();
        RegSetValueExA(key, driver.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()), dll.size() + 1);
    }
}

void BringRegistryUpToDate()
{
    const Owned<HKEY> key = OpenDriverKey(KEY_ALL_ACCESS);
    DWORD version = 0;
    DWORD size = sizeof version;
    if (key)
        RegQueryValueExA(key.get(), kVersionValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&version), &size);
    if (version == kVersionWithoutLastRow)
        WriteRows(key.get(), std::span{kStandardDrivers}.last(1));
    else if (version != kCurrentVersion)
        FillDriverKey();
}

// Reading needs no right to write, which ordinary users lack.
bool ReadRegisteredDll(const char* driverName, char* buffer)
{
    const Owned<HKEY> key = OpenDriverKey(KEY_QUERY_VALUE);
    DWORD type;
    DWORD size = kDllNameSize;
    if (!key || RegQueryValueExA(key.get(), driverName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ||
        type != REG_SZ)
        return false;
    buffer[std::min<DWORD>(size, kDllNameSize - 1)] = '\0';
    return true;
}

struct LoadedDriver {
    std::string name;
    Owned<HMODULE> module{};
    DriverEntry entry = nullptr;

    void Load(const char* dllName)
    {
        const HMODULE loaded = Mvw$LoadLibrary(dllName);
        if (reinterpret_cast<std::uintptr_t>(loaded) < HINSTANCE_ERROR) {
            DFSeterror(DFErrType::File, FileReason::DriverNotLoaded, "DRIVER", GetLastError());
            return;
        }
        module.reset(loaded);
        if (!FindFunction(entry, loaded, MAKEINTRESOURCEA(kDriverEntryOrdinal)))
            DFSeterror(DFErrType::File, FileReason::NotADriver, "DRIVER", 0);
    }
};

CriticalSection section;
// A list, because a driver may load another one while it is being loaded. Those that failed stay in it too.
std::list<LoadedDriver> loadedDrivers;

} // namespace

void FillDriverKey()
{
    HKEY key;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, kRegistryKey, &key) == NO_ERROR)
        WriteRows(Owned<HKEY>{key}.get(), kStandardDrivers);
}

void FindDriverDll(const char* driverName, char* buffer)
{
    BringRegistryUpToDate();
    if (ReadRegisteredDll(driverName, buffer))
        return;
    *buffer = '\0';
    for (const StandardDriver& driver : std::span{kStandardDrivers}.first(kKnownWithoutRegistry)) {
        if (SameName(driver.name, driverName))
            _copystring(buffer, driver.DllName().c_str(), kDllNameSize);
    }
}

DriverEntry DFLoad(const char* driverName)
{
    if (!driverName)
        driverName = "";
    const Locked locked{section};
    for (const LoadedDriver& driver : loadedDrivers) {
        if (SameName(driver.name.c_str(), driverName))
            return driver.entry;
    }
    char dllName[kDllNameSize];
    FindDriverDll(driverName, dllName);
    if (!*dllName) {
        DFSeterror(DFErrType::File, FileReason::DriverNotDefined, "DRIVER", 0);
        return nullptr;
    }
    LoadedDriver& driver = loadedDrivers.emplace_back(driverName);
    driver.Load(dllName);
    return driver.entry;
}
