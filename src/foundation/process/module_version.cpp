/*
 * Decides whether a module can work with the run-time version in force and tells the user when it
 * cannot. CheckModuleVersion takes the module's record from its descriptor and the run-time's from
 * the shared block, and CompareVersion turns the two into a verdict. A verdict other than Accepted
 * becomes a message box and the answer 0, on which __sysinit gives up before registering the
 * module. Build numbers are compared first; major and minor numbers matter only for modules whose
 * build is 0.
 */
#include "foundation/process/module_version.h"

#include "foundation/process/module_registry.h"
#include "foundation/process/shared_block.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds of one hundred work together.
constexpr int buildsPerSeries = 100;

[[gnu::format(gnu_printf, 1, 2)]] std::string Formatted(const char* format, ...)
{
    // Longer text is cut to 519 characters and still terminated, since vsnprintf is given the size
    // of the buffer.
    char text[2 * MAX_PATH];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string Complaint(VersionVerdict verdict, const char* name, const VersionRecord& module,
                      const VersionRecord& runTime, const char* kind)
{
    // The quotient and remainder fit the %d.%03d patterns below: 6050 splits into 6 and 50 and is
    // printed as 6.050.
    const auto [wanted, wantedPart] = std::div(module.Number(), 1000);
    const auto [current, currentPart] = std::div(runTime.Number(), 1000);

    switch (verdict) {
    case VersionVerdict::Obsolete:
        return Formatted("%s was built using Morvane 6.0 or below\r\nPlease, obtain a newer version of this %s", name,
                         kind);
    case VersionVerdict::Beta:
        return Formatted("%s was built using the beta version of Morvane %d.%03d.%d\r\n"
                         "Please, obtain a newer version of this %s",
                         name, wanted, wantedPart, module.release, kind);
    case VersionVerdict::OlderBuild:
        return Formatted("%s or one of its component DLLs was linked to a Morvane RTL version older than %d.%03d "
                         "(RTL%d)\r\nAll binaries must use the same RTL version, "
                         "please obtain a newer version of this %s",
                         name, current, currentPart, runTime.build, kind);
    case VersionVerdict::NewerBuild:
        // The last placeholder takes the series and the two letters stand for the rest, so a
        // module of build 1050 asks for RTL10xx.
        return Formatted("%s can work incorrectly with Morvane version %d.%03d (RTL%d)\r\nThe RTL%dxx is required",
                         name, current, currentPart, runTime.build, module.build / buildsPerSeries);
    case VersionVerdict::OtherMajor:
        return Formatted("%s requires Morvane version %d.%03d\r\nCurrent version is %d.%03d.%d", name, wanted,
                         wantedPart, current, currentPart, runTime.release);
    // NeedsNewer ends here from two places in CompareVersion. A module without a build number is
    // described by version and release, the others by build.
    default:
        if (module.build == 0) {
            return Formatted("%s requires Morvane version %d.%03d.%d or later\r\nCurrent version is %d.%03d.%d", name,
                             wanted, wantedPart, module.release, current, currentPart, runTime.release);
        }
        return Formatted("%s can work incorrectly with Morvane version %d.%03d (RTL%d)\r\n"
                         "The RTL%d or newer is required",
                         name, current, currentPart, runTime.build, module.build);
    }
}

// The marker lies directly before the descriptor in a MarkedModuleDescriptor. A descriptor without
// one may have unreadable memory in front of it, so the bytes are probed before they are compared.
bool HasBuildNumber(const ModuleDescriptor& module)
{
    constexpr MarkedModuleDescriptor marked;
    const char* marker = reinterpret_cast<const char*>(&module) - sizeof marked.marker;
    return !IsBadReadPtr(marker, sizeof marked.marker) && std::memcmp(marker, marked.marker, sizeof marked.marker) == 0;
}

} // namespace

VersionRecord VersionOf(const ModuleDescriptor& module)
{
    // Drops the last two digits: 6230 gives 62, hence major 6 and minor 2. The build stays 0
    // without a marker, and CompareVersion then goes by major and minor.
    const int tenths = module.version / 100;
    return {.minor = static_cast<std::uint8_t>(tenths % 10),
            .major = static_cast<std::uint8_t>(tenths / 10),
            .release = module.release,
            .isBeta = module.isBeta,
            .reserved = 0,
            .build = HasBuildNumber(module) ? module.build : std::uint16_t{0}};
}

std::string ModuleFileName(HINSTANCE instance)
{
    char path[MAX_PATH];
    // The system answers the length without the terminator and 0 on failure, which makes the
    // string empty.
    return {path, GetModuleFileNameA(instance, path, sizeof path)};
}

VersionVerdict CompareVersion(const VersionRecord* module, const VersionRecord* runTime)
{
    if (module->major == 0)
        return VersionVerdict::Obsolete;
    // A beta module is let through to the later tests when the run-time is a beta too.
    if (module->isBeta == 1 && runTime->isBeta != 1)
        return VersionVerdict::Beta;

    // One toolchain wrote its series in place of a build number.
    constexpr int seriesAsBuild = 8;
    // With a run-time of build 1050, series 10, a module of build 1012 is accepted, 1060 needs a
    // newer run-time and 950 belongs to an older series. Build 8 stands for series 8 as it is,
    // where the division would give 0.
    const int series = module->build == seriesAsBuild ? seriesAsBuild : module->build / buildsPerSeries;
    if (series != runTime->build / buildsPerSeries)
        return series < runTime->build / buildsPerSeries ? VersionVerdict::OlderBuild : VersionVerdict::NewerBuild;
    if (module->build > runTime->build)
        return VersionVerdict::NeedsNewer;

    // A module of build 0 gets this far only when the run-time's build is below one hundred too,
    // because the series test has turned away the rest.
    if (module->build == 0 && module->major != runTime->major)
        return VersionVerdict::OtherMajor;
    if (module->build == 0 && module->minor > runTime->minor)
        return VersionVerdict::NeedsNewer;
    return VersionVerdict::Accepted;
}

int CheckModuleVersion(const ModuleDescriptor* module)
{
    const VersionRecord version = VersionOf(*module);
    VersionRecord runTime;
    RtlVersionRecord(&runTime);
    const VersionVerdict verdict = CompareVersion(&version, &runTime);
    if (verdict == VersionVerdict::Accepted)
        return 1;

    // The instance must be set by now. If the system knows no path for it, a general phrase takes
    // the name's place in the message.
    std::string name = ModuleFileName(module->instance);
    if (name.empty())
        name = module->isExe ? "This program" : "A component DLL";
    const std::string message = Complaint(verdict, name.c_str(), version, runTime, module->isExe ? "program" : "DLL");
    MessageBoxA(nullptr, message.c_str(), "Morvane 10.0", MB_ICONSTOP);
    return 0;
}

void RtlVersionRecord(VersionRecord* version)
{
    *version = TheSharedBlock() ? TheSharedBlock()->version : libraryVersion;
}

void ProgramVersionRecord(VersionRecord* version)
{
    *version = ProgramModule() ? VersionOf(*ProgramModule()) : VersionRecord{};
}

unsigned __getversion()
{
    VersionRecord version;
    RtlVersionRecord(&version);
    // The major version goes into the low word and the minor into the high one: 6 and 2 give
    // 0x00020006.
    return MAKELONG(version.major, version.minor);
}
