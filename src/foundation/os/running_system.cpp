// The version queries as the running system answers them.

#include "foundation/os/os_version.h"
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"

#include <bit>

namespace {

// Before Vista the constructor looks the function up by this number instead of by its name.
constexpr WORD kIsOsOrdinal = 437;
constexpr DWORD kOsAnyServer = 29;
constexpr DWORD kOsWow6432 = 30;
constexpr DWORD kLongestValue = 80;

// VerSetConditionMask, which old systems lack.
DWORDLONG ConditionMask(DWORD types, BYTE condition)
{
    // Each type bit owns three bits of the mask, placed by the bit's position. For major (2),
    // minor (1) and service pack (0x20) with VER_GREATER_EQUAL (3), the shifts are 3, 0 and 15,
    // which gives 0x800000000001801B.
    constexpr int kBitsPerCondition = 3;
    DWORDLONG mask = DWORDLONG{1} << 63;
    for (; types != 0; types &= types - 1)
        mask |= DWORDLONG{condition} << (kBitsPerCondition * std::countr_zero(types));
    return mask;
}

class RunningSystemQueries final : public VersionQueries {
public:
    RunningSystemQueries()
    {
        const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
        // This pointer must be found first, because VersionAtLeast calls through it. Before 5.1
        // the other two stay null, and the queries that need them answer false or nothing.
        if (!FindFunction(verifyVersionInfo_, kernel, "VerifyVersionInfoA") || !VersionAtLeast(5, 1, 0))
            return;
        HMODULE shell = GetModuleHandleA("SHLWAPI.DLL");
        // The module is never let go, since isOs_ points into it for as long as this object lives.
        if (!shell)
            shell = LoadLibraryA("SHLWAPI.DLL");
        const bool isVistaOrLater = VersionAtLeast(6, 0, 0);
        FindFunction(isOs_, shell, isVistaOrLater ? "IsOS" : MAKEINTRESOURCEA(kIsOsOrdinal));
        if (isVistaOrLater)
            FindFunction(getProductInfo_, kernel, "GetProductInfo");
    }

    OSVERSIONINFOEXA VersionInfo() const override
    {
        OSVERSIONINFOEXA info;
        GetOsVersionInfo(&info);
        return info;
    }

    bool HasProductInfo() const override { return getProductInfo_ != nullptr; }

    bool VersionAtLeast(unsigned major, unsigned minor, unsigned servicePack) const override
    {
        OSVERSIONINFOEXA wanted{};
        wanted.dwMajorVersion = major;
        wanted.dwMinorVersion = minor;
        wanted.wServicePackMajor = servicePack;
        // The three fields are compared as one version, major first: 6.0 without a service pack
        // satisfies 5.1 with service pack 2.
        return Verify(wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    }

    bool IsServerSystem() const override
    {
        OSVERSIONINFOEXA wanted{};
        wanted.wProductType = VER_NT_WORKSTATION;
        return (isOs_ && isOs_(kOsAnyServer)) || !Verify(wanted, VER_PRODUCT_TYPE, VER_EQUAL);
    }

    bool HasSuite(WORD suite) const override
    {
        OSVERSIONINFOEXA wanted{};
        wanted.wSuiteMask = suite;
        return Verify(wanted, VER_SUITENAME, VER_AND);
    }

    std::optional<DWORD> ProductInfo(unsigned major, unsigned minor, unsigned servicePack) const override
    {
        DWORD type = 0;
        if (!getProductInfo_ || !getProductInfo_(major, minor, servicePack, 0, &type))
            return std::nullopt;
        return type;
    }

    bool IsOn64Bit() const override { return isOs_ && isOs_(kOsWow6432); }

    bool HasMetric(int metric) const override { return GetSystemMetrics(metric) != 0; }

    std::optional<std::string> MachineValue(const char* path, const char* name) const override
    {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
            return std::nullopt;
        const Owned<HKEY> key{opened};
        char text[kLongestValue + 1] = {};
        // One byte less than the zeroed buffer, so the text ends in a null even if the stored
        // value has none. A longer value fails the query and gives nothing.
        DWORD size = kLongestValue;
        if (RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
                ERROR_SUCCESS ||
            size == 0)
            return std::nullopt;
        return text;
    }

private:
    // Fills in the structure's size, which the system checks, and so takes `wanted` by a reference
    // it can change. Answers false when the system lacks the function.
    bool Verify(OSVERSIONINFOEXA& wanted, DWORD types, BYTE condition) const
    {
        wanted.dwOSVersionInfoSize = sizeof wanted;
        return verifyVersionInfo_ && verifyVersionInfo_(&wanted, types, ConditionMask(types, condition));
    }

    BOOL(WINAPI* verifyVersionInfo_)(OSVERSIONINFOEXA*, DWORD, DWORDLONG) = nullptr;
    BOOL(WINAPI* getProductInfo_)(DWORD, DWORD, DWORD, DWORD, DWORD*) = nullptr;
    BOOL(WINAPI* isOs_)(DWORD) = nullptr;
};

} // namespace

const VersionQueries& RunningSystem()
{
    // Never destroyed: failure reports describe the system up to the very end of the process.
    static const auto* const queries = new RunningSystemQueries;
    return *queries;
}

void GetOsVersionInfo(OSVERSIONINFOEXA* info)
{
    // Tries the extended structure first, then the shorter one that older systems accept. Clearing
    // it each time leaves the extended fields zero after the second succeeds.
    for (const DWORD size : {sizeof(OSVERSIONINFOEXA), sizeof(OSVERSIONINFOA)}) {
        *info = {};
        info->dwOSVersionInfoSize = size;
        if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(info)))
            return;
    }
    constexpr DWORD kNotNt = 0x80000000;
    // The low byte is the major version, the next the minor, and the high word the build:
    // 0x0A280105 reads as 5.1, build 2600.
    const DWORD packed = GetVersion();
    info->dwMajorVersion = LOBYTE(packed);
    info->dwMinorVersion = HIBYTE(packed);
    if (!(packed & kNotNt))
        info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    else
        info->dwPlatformId = info->dwMajorVersion < 4 ? VER_PLATFORM_WIN32s : VER_PLATFORM_WIN32_WINDOWS;
    // The top bit is the platform flag, not part of the build, so it is masked off.
    info->dwBuildNumber = info->dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 0 : HIWORD(packed & ~kNotNt);
}
