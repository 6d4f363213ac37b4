/*
 * Works out which Windows the program runs on and sums it up in an OsVersionRecord. Detection
 * splits on whether GetProductInfo exists: older systems are read from the version record, suite
 * bits, metrics and registry, newer ones by asking whether the version is at least a given one.
 * Both paths arrive at a release index that counts within the product type, and this index selects
 * the public version code. The steps depend on each other, since the product, version and service
 * pack must be stored before the edition can be found. OsVersion keeps one record for the life of
 * the program, while the other entry points can be given any VersionQueries.
 */
#include "foundation/os/os_version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <span>

namespace {

// By release index.
using namespace WindowsVersion;
// The position is the release index, so the order must match WorkstationRelease. Releases that
// differ only by revision share a code: indices 1 and 2 both give Windows95.
constexpr std::array kWorkstationCodes{Unknown,      Windows95,   Windows95,  Windows98,   Windows98,
                                       WindowsMe,    WindowsNT35, WindowsNT4, Windows2000, WindowsXP,
                                       WindowsVista, Windows7,    Windows8,   Windows81,   Windows10};
// Follows the order of ServerRelease; a workstation index used here would give a wrong code.
constexpr std::array kServerCodes{Unknown,      WindowsNT35, WindowsNT4,   Windows2000, HomeServer,   Server2003,
                                  Server2003R2, Server2008,  Server2008R2, Server2012,  Server2012R2, Server2016};

struct ModernRelease {
    unsigned major;
    unsigned minor;
    int workstation;
    int server;
};

// Must stay in ascending order, because DetectFromVista climbs the rows and stops at the first
// version that the system does not reach.
constexpr ModernRelease kModernReleases[] = {
    {6, 0, WorkstationRelease::Vista, ServerRelease::Of2008},
    {6, 1, WorkstationRelease::Win7, ServerRelease::Of2008R2},
    {6, 2, WorkstationRelease::Win8, ServerRelease::Of2012},
    {6, 3, WorkstationRelease::Win81, ServerRelease::Of2012R2},
    {10, 0, WorkstationRelease::Win10, ServerRelease::Of2016},
};

struct ProductEdition {
    ProductType product;
    Edition edition;
    // Unused places are zero, as in the Foundation row, which fills one of eight. ModernEdition
    // therefore never looks up type 0.
    std::array<BYTE, 8> types; // as GetProductInfo answers them
};

constexpr ProductEdition kProductEditions[] = {
    {ProductType::Workstation, Edition::Ultimate, {0x01, 0x1C}},
    {ProductType::Workstation, Edition::HomeBasic, {0x02, 0x05}},
    {ProductType::Workstation, Edition::HomePremium, {0x03, 0x1A}},
    {ProductType::Workstation, Edition::Enterprise, {0x04, 0x1B}},
    {ProductType::Workstation, Edition::Business, {0x06, 0x10}},
    {ProductType::Workstation, Edition::Starter, {0x0B, 0x2F}},
    {ProductType::Workstation, Edition::Professional, {0x30, 0x31}},
    {ProductType::Workstation, Edition::MediaCenter, {0x67}},
    {ProductType::Server, Edition::Standard, {0x07, 0x0D, 0x24, 0x28}},
    {ProductType::Server, Edition::Enterprise, {0x0A, 0x0E, 0x26, 0x29}},
    {ProductType::Server, Edition::Datacenter, {0x08, 0x0C, 0x25, 0x27}},
    {ProductType::Server, Edition::Web, {0x11, 0x1D}},
    {ProductType::Server, Edition::Storage, {0x14, 0x15, 0x16, 0x17, 0x2B, 0x2C, 0x2D, 0x2E}},
    {ProductType::Server, Edition::SmallBusiness, {0x09, 0x18, 0x19, 0x23, 0x32, 0x33, 0x3F}},
    {ProductType::Server, Edition::EssentialBusiness, {0x1E, 0x1F, 0x20, 0x3B, 0x3C, 0x3D, 0x3E}},
    {ProductType::Server, Edition::Foundation, {0x21}},
};

// A condition already evaluated, paired with the edition it stands for.
struct Candidate {
    bool applies;
    Edition edition;
};

// The order of the list is the precedence: when several conditions hold, the earliest wins. All
// conditions are evaluated before the call, so each query in a list is made even if the first one
// applies.
Edition FirstThatApplies(std::initializer_list<Candidate> candidates, Edition otherwise = Edition::None)
{
    const auto found = std::ranges::find_if(candidates, &Candidate::applies);
    return found == candidates.end() ? otherwise : found->edition;
}

int Windows9xRelease(const OSVERSIONINFOEXA& info)
{
    if (info.dwMajorVersion != 4)
        return 0;
    // The revision letter is the second character, after a space, as in " B". The first is tested
    // so that nothing behind the end of an empty text is read.
    const char revision = info.szCSDVersion[0] ? info.szCSDVersion[1] : '\0';
    // For 4.10 with " A" the result is Win98Se, and without that letter Win98. An unknown minor
    // version gives 0, not recognised.
    switch (info.dwMinorVersion) {
    case 0: return revision == 'B' || revision == 'C' ? WorkstationRelease::Win95Osr2 : WorkstationRelease::Win95;
    case 10: return revision == 'A' ? WorkstationRelease::Win98Se : WorkstationRelease::Win98;
    case 90: return WorkstationRelease::WinMe;
    default: return 0;
    }
}

// Before the extended version record, the registry told a server from a workstation.
void ReadProductOptions(OsVersionRecord& os, const VersionQueries& system)
{
    const auto type = system.MachineValue("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType");
    // Without the value the record keeps its defaults, a workstation with no edition.
    if (!type)
        return;
    if (lstrcmpiA(type->c_str(), "WINNT") == 0) {
        os.edition = Edition::Professional;
        return;
    }
    // Any text other than "WINNT" means a server, but only "SERVERNT" adds an edition. That choice
    // reads os.major and os.minor, which must be filled in already: 5.0 gives Advanced, 5.2 gives
    // Enterprise.
    os.product = ProductType::Server;
    if (lstrcmpiA(type->c_str(), "SERVERNT") == 0)
        os.edition = os.major <= 4 || os.minor == 0 ? Edition::Advanced : Edition::Enterprise;
}

Edition OldWorkstationEdition(const OSVERSIONINFOEXA& info, const VersionQueries& system)
{
    // Only the 5.x workstations have editions told apart here; NT 4 and earlier give None.
    if (info.dwMajorVersion != 5)
        return Edition::None;
    return FirstThatApplies({{system.HasMetric(SM_TABLETPC), Edition::TabletPc},
                             {system.HasMetric(SM_MEDIACENTER), Edition::MediaCenter},
                             {system.HasMetric(SM_STARTER), Edition::Starter},
                             {(info.wSuiteMask & VER_SUITE_PERSONAL) != 0, Edition::Home}},
                            Edition::Professional);
}

Edition OldServerEdition(const OSVERSIONINFOEXA& info)
{
    const auto has = [&info](WORD suite) { return (info.wSuiteMask & suite) != 0; };
    if (info.dwMajorVersion <= 4)
        return FirstThatApplies(
            {{has(VER_SUITE_ENTERPRISE), info.dwMajorVersion == 4 ? Edition::Enterprise : Edition::Advanced}});
    // Version 5.2 falls back to Standard, whereas 5.0 below falls back to None, which the text
    // module shows as plain "Windows 2000 Server". Datacenter is tested before Enterprise, so a
    // system that sets both bits counts as Datacenter.
    if (info.dwMinorVersion == 2)
        return FirstThatApplies({{has(VER_SUITE_WH_SERVER), Edition::Home},
                                 {has(VER_SUITE_DATACENTER), Edition::Datacenter},
                                 {has(VER_SUITE_ENTERPRISE), Edition::Enterprise},
                                 {has(VER_SUITE_STORAGE_SERVER), Edition::Storage},
                                 {has(VER_SUITE_BLADE), Edition::Web}},
                                Edition::Standard);
    return FirstThatApplies({{has(VER_SUITE_DATACENTER), Edition::Datacenter},
                             {has(VER_SUITE_ENTERPRISE), Edition::Advanced},
                             {has(VER_SUITE_SMALLBUSINESS), Edition::SmallBusiness}});
}

// Maps the version to an index of the list that isServer selects. A combination that fits none
// gives 0, such as a server reporting 5.1.
int OldNtRelease(const OSVERSIONINFOEXA& info, bool isServer, const VersionQueries& system)
{
    const auto pick = [isServer](int workstation, int server) { return isServer ? server : workstation; };
    if (info.dwMajorVersion == 3)
        return pick(WorkstationRelease::Nt35, ServerRelease::Nt35);
    if (info.dwMajorVersion == 4)
        return pick(WorkstationRelease::Nt4, ServerRelease::Nt4);
    if (info.dwMajorVersion != 5)
        return 0;
    if (info.dwMinorVersion == 0)
        return pick(WorkstationRelease::Win2000, ServerRelease::Win2000);
    // Workstations reporting 5.1 or 5.2 both count as XP.
    if (!isServer || info.dwMinorVersion != 2)
        return pick(WorkstationRelease::Xp, 0);
    // Home Server, 2003 and 2003 R2 all report 5.2, so a suite bit and a system metric have to
    // separate them.
    if (info.wSuiteMask & VER_SUITE_WH_SERVER)
        return ServerRelease::Home;
    return system.HasMetric(SM_SERVERR2) ? ServerRelease::Of2003R2 : ServerRelease::Of2003;
}

void DetectBeforeVista(OsVersionRecord& os, const VersionQueries& system)
{
    const OSVERSIONINFOEXA info = system.VersionInfo();
    os.major = info.dwMajorVersion;
    os.minor = info.dwMinorVersion;
    os.build = info.dwBuildNumber;
    os.servicePack = info.wServicePackMajor;
    if (info.dwPlatformId == VER_PLATFORM_WIN32s) {
        os.platform = PlatformClass::Win32s;
        // The release stays 0, so the system is later described as unknown.
        return;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        os.platform = PlatformClass::Windows9x;
        os.release = Windows9xRelease(info);
        return;
    }

    // A smaller size means that the extended fields were not filled; product type and suite mask
    // would then say nothing, and the registry is asked instead.
    if (info.dwOSVersionInfoSize < sizeof info) {
        ReadProductOptions(os, system);
    } else if (info.wProductType == VER_NT_WORKSTATION) {
        os.edition = OldWorkstationEdition(info, system);
    } else {
        os.product = ProductType::Server;
        os.edition = OldServerEdition(info);
    }
    // Comes last because the branches above decide os.product, which selects the list of releases.
    os.release = OldNtRelease(info, os.product == ProductType::Server, system);
}

// Tests the higher pack first, since a system with pack 2 also passes the test for pack 1. Vista
// can give 0, 1 or 2, Server 2008 gives 0 or 2, and version 6.1 gives 0 or 1. Later releases give
// 0.
unsigned ModernServicePack(const OsVersionRecord& os, const VersionQueries& system)
{
    if (os.major != 6 || os.minor > 1)
        return 0;
    if (os.minor == 0 && system.VersionAtLeast(6, 0, 2))
        return 2;
    // Server 2008 began life with the first service pack, which therefore goes unmentioned.
    const bool isServer2008 = os.minor == 0 && os.product == ProductType::Server;
    return !isServer2008 && system.VersionAtLeast(6, os.minor, 1) ? 1 : 0;
}

Edition ModernEdition(const OsVersionRecord& os, const VersionQueries& system)
{
    // Uses the version and service pack already in the record. No answer and type 0 both skip the
    // table; a type that matches no row for this product falls through to the suite bits.
    if (const DWORD type = system.ProductInfo(os.major, os.minor, os.servicePack).value_or(0)) {
        for (const ProductEdition& row : kProductEditions) {
            if (row.product == os.product && std::ranges::count(row.types, type) != 0)
                return row.edition;
        }
    }
    if (os.product == ProductType::Workstation)
        return system.HasSuite(VER_SUITE_PERSONAL) ? Edition::Home : Edition::Professional;
    return FirstThatApplies({{system.HasSuite(VER_SUITE_ENTERPRISE), Edition::Enterprise},
                             {system.HasSuite(VER_SUITE_DATACENTER), Edition::Datacenter}});
}

void DetectFromVista(OsVersionRecord& os, const VersionQueries& system)
{
    // If the value is missing or does not start with digits, the build stays 0.
    if (const auto build = system.MachineValue(kNtVersionKey, "CurrentBuildNumber"))
        std::from_chars(build->data(), build->data() + build->size(), os.build);

    // Vista is the starting point because this path is taken only where GetProductInfo exists. On
    // Windows 8.1 the tests for 6.1, 6.2 and 6.3 succeed and 10.0 fails, so the 6.3 row remains. A
    // system newer than the last row is recorded as that row.
    const ModernRelease* release = kModernReleases;
    for (const ModernRelease& later : std::span(kModernReleases).subspan(1)) {
        if (!system.VersionAtLeast(later.major, later.minor, 0))
            break;
        release = &later;
    }
    const bool isServer = system.IsServerSystem();
    os.product = isServer ? ProductType::Server : ProductType::Workstation;
    os.release = isServer ? release->server : release->workstation;
    os.major = release->major;
    os.minor = release->minor;
    // Needs product, major and minor from the lines above; ModernEdition in turn needs the service
    // pack.
    os.servicePack = ModernServicePack(os, system);
    os.edition = ModernEdition(os, system);
}

} // namespace

// Replaces the whole record, so nothing from an earlier use survives, and leaves versionCode at
// Unknown.
void DetectOperatingSystem(OsVersionRecord* record, const VersionQueries& system)
{
    *record = {.on64Bit = system.IsOn64Bit()};
    if (system.HasProductInfo())
        DetectFromVista(*record, system);
    else
        DetectBeforeVista(*record, system);
}

OsVersionRecord ComputeWindowsVersionCode(const VersionQueries& system)
{
    OsVersionRecord os;
    DetectOperatingSystem(&os, system);
    // An unrecognised system has release 0, which is Unknown in both tables.
    os.versionCode = os.product == ProductType::Server ? kServerCodes[os.release] : kWorkstationCodes[os.release];
    return os;
}

const OsVersionRecord& OsVersion()
{
    // Initialised once, at the first call, even when threads arrive together; later calls return
    // the same record.
    static const OsVersionRecord record = ComputeWindowsVersionCode();
    return record;
}

int Wsl$GetWindowsVersion()
{
    return WindowsVersionCode();
}

// Each pointer may be null, so callers can ask for only the parts they want.
void Wsl$OSVersion(unsigned* major, unsigned* minor, unsigned* servicePack)
{
    if (major)
        *major = OsVersion().major;
    if (minor)
        *minor = OsVersion().minor;
    if (servicePack)
        *servicePack = OsVersion().servicePack;
}
