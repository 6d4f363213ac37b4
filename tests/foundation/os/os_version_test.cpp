/*
 * Recognises Windows versions from simulated machines, then checks the running system, the table
 * of wide functions and the system's message texts. A row describes a machine, the fake turns it
 * into answers to the version queries, and the code computed from those answers goes back in with
 * the same fake to produce a text item. The tests on the running system use lower bounds or
 * compare addresses, since exact values vary.
 */
#include "foundation/os/os_version.h"
#include "foundation/os/system_message.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/os/wide_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

namespace {

// The defaults describe a plain NT workstation, so a row names just what differs. Designated
// initialisers must follow the order of the fields, so moving a field breaks the rows.
struct Machine {
    DWORD platform = VER_PLATFORM_WIN32_NT;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned servicePack = 0;
    DWORD build = 0;
    const char* revision = "";
    const char* productOptions = nullptr; // on a system without the extended version record
    bool server = false;
    WORD suites = 0;
    int metric = 0;
    DWORD productType = 0;
    bool on64Bit = false;
};

class Simulated final : public VersionQueries {
public:
    explicit Simulated(const Machine& machine) : machine_(machine) {}

    OSVERSIONINFOEXA VersionInfo() const override
    {
        OSVERSIONINFOEXA info{};
        // The size tells the reader which record it got. With product options set it is the short
        // one, so the suite and product type filled in below do not count as supplied.
        info.dwOSVersionInfoSize = machine_.productOptions ? sizeof(OSVERSIONINFOA) : sizeof info;
        info.dwPlatformId = machine_.platform;
        info.dwMajorVersion = machine_.major;
        info.dwMinorVersion = machine_.minor;
        info.dwBuildNumber = machine_.build;
        // The target holds 128 characters with the terminator, so a row's revision must stay
        // shorter than that.
        std::strcpy(info.szCSDVersion, machine_.revision);
        info.wServicePackMajor = machine_.servicePack;
        info.wSuiteMask = machine_.suites;
        info.wProductType = machine_.server ? VER_NT_SERVER : VER_NT_WORKSTATION;
        return info;
    }

    bool HasProductInfo() const override { return machine_.major >= 6; }
    bool IsServerSystem() const override { return machine_.server; }
    bool HasSuite(WORD suite) const override { return machine_.suites & suite; }
    std::optional<DWORD> ProductInfo(unsigned, unsigned, unsigned) const override { return machine_.productType; }
    bool IsOn64Bit() const override { return machine_.on64Bit; }
    bool HasMetric(int metric) const override { return metric == machine_.metric; }

    // Tuples compare from left to right, so 6.1 without a service pack is at least 6.0 with
    // service pack 2.
    bool VersionAtLeast(unsigned major, unsigned minor, unsigned servicePack) const override
    {
        return std::tie(machine_.major, machine_.minor, machine_.servicePack) >= std::tie(major, minor, servicePack);
    }

    std::optional<std::string> MachineValue(const char*, const char* name) const override
    {
        // Converting to std::string compares the characters, where two plain pointers would
        // compare addresses. The x after the build number shows that reading stops at the first
        // non-digit.
        if (name == std::string("CurrentBuildNumber"))
            return "7601x";
        return name == std::string("ProductType") ? machine_.productOptions : "Product";
    }

private:
    Machine machine_;
};

// The version code is computed from the same fake that answers the item, so the two cannot
// disagree. The result is copied out because the DynStr ends with the function.
std::string Item(const Machine& machine, int item)
{
    const Simulated system{machine};
    DynStr text;
    OsVersionItem(text, item, ComputeWindowsVersionCode(system), system);
    return text.c_str();
}

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;

} // namespace

TEST(OsVersion, RecognisesEachFamily)
{
    // The 9x rows pack the version into the build: 0x040A08AE is 4, 10 and 2222, printed as
    // 4.10.2222. There the revision letter selects the edition, B giving OSR2 and A giving SE. NT
    // 4.0 appears once with product options and once with the extended record, as both ways must
    // be understood. A major version above 10 still counts as Windows 10.
    const struct {
        Machine machine;
        const char* code;
        const char* text;
    } cases[] = {
        {{.platform = VER_PLATFORM_WIN32s, .major = 3}, "0", "Unknown"},
        {{.platform = k9x, .major = 4, .build = 0x04000457, .revision = " B"}, "2", "Windows 95 OSR2 Build 4.0.1111 B"},
        {{.platform = k9x, .major = 4, .minor = 10, .build = 0x040A08AE, .revision = " A "},
         "3",
         "Windows 98 SE Build 4.10.2222 A "},
        {{.platform = k9x, .major = 4, .minor = 90, .revision = "x"}, "4", "Windows Me Build 0.0.0 x"},
        {{.major = 3, .minor = 51, .productOptions = "WinNT"}, "5", "Windows NT Workstation 3.5"},
        {{.major = 4, .productOptions = "LanmanNT"}, "6", "Windows NT 4.0 Server"},
        {{.major = 4, .servicePack = 6, .server = true, .suites = 2},
         "6",
         "Windows NT 4.0 Server Enterprise Edition SP6"},
        {{.major = 5, .productOptions = "ServerNT"}, "7", "Windows 2000 Advanced Server"},
        {{.major = 5, .minor = 1, .suites = 0x200}, "8", "Windows XP Home Edition"},
        {{.major = 5, .minor = 1, .metric = SM_MEDIACENTER}, "8", "Windows XP Media Center Edition"},
        {{.major = 5, .minor = 2, .server = true, .suites = 0x400}, "9", "Windows Server 2003 Web Edition"},
        {{.major = 5, .minor = 2, .server = true, .suites = 2, .metric = SM_SERVERR2},
         "10",
         "Windows Server 2003 R2 Enterprise Edition"},
        {{.major = 5, .minor = 2, .server = true, .suites = 0x8000}, "12", "Windows Home Server"},
        {{.major = 6, .servicePack = 2, .productType = 0x1C}, "11", "Windows Vista Ultimate SP2"},
        {{.major = 6, .servicePack = 1, .server = true, .productType = 1}, "13", "Windows Server 2008 Standard"},
        {{.major = 6, .minor = 1, .server = true, .productType = 0x2C}, "14", "Windows Storage Server 2008 R2"},
        {{.major = 6, .minor = 1, .servicePack = 1, .productType = 0x30, .on64Bit = true},
         "15",
         "Windows 7 Professional SP1 64-bit"},
        {{.major = 6, .minor = 2, .productType = 4}, "16", "Windows 8 Enterprise"},
        {{.major = 6, .minor = 3, .server = true, .suites = 0x80}, "19", "Windows Server 2012 R2 Datacenter"},
        {{.major = 11, .suites = 0x200}, "20", "Windows 10 Home"},
        {{.major = 10, .server = true}, "21", "Windows Server 2016"},
    };
    for (const auto& [machine, code, text] : cases) {
        EXPECT_EQ(Item(machine, 0), text);
        // Item 10 is the version code as text, and the name is printed with a failure because
        // codes repeat between rows.
        EXPECT_EQ(Item(machine, 10), code) << text;
    }
}

TEST(OsVersion, GivesTheSingleItems)
{
    std::string items;
    // Each item is followed by a bar, so an empty one shows as two bars in a row, as items 6 and
    // 11 do. Item 4 is 7601, taken from "7601x".
    for (int item = 1; item <= 11; ++item)
        items += Item({.major = 6, .minor = 1, .servicePack = 1, .server = true, .productType = 0x21}, item) + '|';
    EXPECT_EQ(items, "Product|6|1|7601|1||1|8|17|14||");
}

TEST(OsVersion, TheRunningSystemIsRecognisedAndHasItsOwnWideFunctions)
{
    unsigned major = 0;
    Wsl$OSVersion(&major, nullptr, nullptr);
    EXPECT_GE(major, 6U);
    EXPECT_GE(Wsl$GetWindowsVersion(), WindowsVersion::WindowsVista);
    EXPECT_GT(OsVersion().build, 6000U);

    WORD type = 0;
    // Classifying a real digit proves that the pointer leads to a working function and is not
    // merely set.
    EXPECT_TRUE(LoadUnicodeLayer().GetStringTypeW(CT_CTYPE1, L"7", 1, &type) && (type & C1_DIGIT));
    // No library is recorded when the functions are the system's own.
    EXPECT_EQ(LoadUnicodeLayer().library, nullptr);
}

TEST(OsVersion, Windows9xTakesItsWideFunctionsFromTheCompatibilityLibrary)
{
    // The table is built for a version other than the running one. Where the compatibility library
    // is absent, both its handle and the function are null, and the two checks hold either way.
    const WideApiTable table = MakeWideApiTable(WindowsVersion::Windows98);
    EXPECT_EQ(table.library, GetModuleHandleA("unicows.dll"));
    EXPECT_EQ(table.SendMessageW != nullptr, table.library != nullptr);
}

TEST(OsVersion, WindowsNtPlacesAndDrawsWideTextOneThreadAtATime)
{
    const WideApiTable table = MakeWideApiTable(WindowsVersion::WindowsVista);
    // The functions have different types, so their addresses are compared as plain pointers.
    const auto address = [](auto function) { return reinterpret_cast<void*>(function); };
    EXPECT_EQ(address(table.GetCharacterPlacementW), address(LockedLayoutFunction("GetCharacterPlacementW")));
    EXPECT_EQ(address(table.ExtTextOutW), address(LockedLayoutFunction("ExtTextOutW")));
    // Without this check the test would pass even if the locked version were simply the one from
    // gdi32.
    EXPECT_NE(address(table.ExtTextOutW), address(GetProcAddress(GetModuleHandleA("gdi32.dll"), "ExtTextOutW")));
}

TEST(SystemMessage, IsTheSystemsTextWithoutItsLineBreak)
{
    const std::string text = SystemMessage(ERROR_FILE_NOT_FOUND);
    // Stops here on an empty text, because back() below needs at least one character.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
    // ERROR_FILE_NOT_FOUND and the C library's ENOENT are both 2, so a mix-up of the two sources
    // would still give a plausible text.
    EXPECT_NE(text, std::strerror(ERROR_FILE_NOT_FOUND)) << "the C library's text for 2 is another's";
    EXPECT_EQ(SystemMessage(0x2FFFFFFF), "") << "a number the system has no text for";
}
