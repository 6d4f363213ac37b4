// Detecting the operating system and describing it in words.
#pragma once

#include <morvane/dynstr.h>
#include <morvane/windows_version.h>

#include <optional>
#include <string>
#include <windows.h>

enum class PlatformClass { Win32s = 1, Windows9x, WindowsNT };

enum class ProductType { Workstation = 1, Server };

// A release index counts within its product type; 0 is a system that was not recognised.
namespace WorkstationRelease {
enum : int { Win95 = 1, Win95Osr2, Win98, Win98Se, WinMe, Nt35, Nt4, Win2000, Xp, Vista, Win7, Win8, Win81, Win10 };
}
namespace ServerRelease {
enum : int { Nt35 = 1, Nt4, Win2000, Home, Of2003, Of2003R2, Of2008, Of2008R2, Of2012, Of2012R2, Of2016 };
}

enum class Edition {
    None,
    Starter,
    Home,
    HomeBasic,
    HomePremium,
    Standard,
    Professional,
    Business,
    Ultimate,
    Enterprise,
    Advanced,
    Web,
    TabletPc,
    MediaCenter,
    Datacenter,
    EssentialBusiness,
    SmallBusiness,
    Foundation,
    Storage,
};

struct OsVersionRecord {
    PlatformClass platform = PlatformClass::WindowsNT;
    ProductType product = ProductType::Workstation;
    int release = 0;
    Edition edition = Edition::None;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
    unsigned servicePack = 0;
    bool on64Bit = false;
    int versionCode = WindowsVersion::Unknown;
};

// What detection asks of the system.
class VersionQueries {
public:
    virtual ~VersionQueries() = default;

    // As GetOsVersionInfo fills it.
    virtual OSVERSIONINFOEXA VersionInfo() const = 0;
    // From Windows Vista on, where the version is found by the four questions that follow.
    virtual bool HasProductInfo() const = 0;
    virtual bool VersionAtLeast(unsigned major, unsigned minor, unsigned servicePack) const = 0;
    virtual bool IsServerSystem() const = 0;
    virtual bool HasSuite(WORD suite) const = 0;
    virtual std::optional<DWORD> ProductInfo(unsigned major, unsigned minor, unsigned servicePack) const = 0;
    virtual bool IsOn64Bit() const = 0;
    virtual bool HasMetric(int metric) const = 0;
    // A text of at most 79 characters under HKEY_LOCAL_MACHINE.
    virtual std::optional<std::string> MachineValue(const char* key, const char* name) const = 0;
};

inline constexpr const char* kNtVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// The answers of the system that the program runs on.
const VersionQueries& RunningSystem();
// Its record, detected on first use.
const OsVersionRecord& OsVersion();

// Fills as much as the system tells; the size field says whether that includes the extended fields.
void GetOsVersionInfo(OSVERSIONINFOEXA* info);
// Everything but the version code.
void DetectOperatingSystem(OsVersionRecord* record, const VersionQueries& system = RunningSystem());
// The whole record.
OsVersionRecord ComputeWindowsVersionCode(const VersionQueries& system = RunningSystem());

inline int WindowsVersionCode()
{
    return OsVersion().versionCode;
}

// These append the description, the product name from the registry, and SYSTEM{PROP:WindowsVersion, item}.
void OsVersionText(DynStr& out, const OsVersionRecord& os = OsVersion(),
                   const VersionQueries& system = RunningSystem());
void OsProductName(DynStr& out, const OsVersionRecord& os = OsVersion(),
                   const VersionQueries& system = RunningSystem());
void OsVersionItem(DynStr& out, int item, const OsVersionRecord& os = OsVersion(),
                   const VersionQueries& system = RunningSystem());
