#include "foundation/process/module_version.h"

#include "foundation/process/module_registry.h"
#include "foundation/process/shared_block.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds of one hundred work together.
constexpr int buildsPerSeries = 100;

[[gnu::format(gnu_printf, 1, 2)]] std::string Formatted(const char* format, ...)
{
    char text[2 * MAX_PATH];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string VersionText(const VersionRecord& version)
{
    return Formatted("%d.%03d", version.Number() / 1000, version.Number() % 1000);
}

// What follows the module's name in the message.
std::string Complaint(VersionVerdict verdict, const VersionRecord& module, const VersionRecord& runTime, bool isExe)
{
    const char* kind = isExe ? "program" : "DLL";
    const std::string wanted = VersionText(module);
    const std::string current = VersionText(runTime);
    const std::string incorrect =
        Formatted("can work incorrectly with Morvane version %s (RTL%d)\r\n", current.c_str(), runTime.build);
    const std::string currentLine = Formatted("\r\nCurrent version is %s.%d", current.c_str(), runTime.release);

    switch (verdict) {
    case VersionVerdict::Obsolete:
        return Formatted("was built using Morvane 6.0 or below\r\nPlease, obtain a newer version of this %s", kind);
    case VersionVerdict::Beta:
        return Formatted("was built using the beta version of Morvane %s.%d\r\n"
                         "Please, obtain a newer version of this %s",
                         wanted.c_str(), module.release, kind);
    case VersionVerdict::OlderBuild:
        return Formatted("or one of its component DLLs was linked to a Morvane RTL version older than %s (RTL%d)\r\n"
                         "All binaries must use the same RTL version, please obtain a newer version of this %s",
                         current.c_str(), runTime.build, kind);
    case VersionVerdict::NewerBuild:
        return incorrect + Formatted("The RTL%dxx is required", module.build / buildsPerSeries);
    case VersionVerdict::OtherMajor: return "requires Morvane version " + wanted + currentLine;
    default:
        if (module.build != 0)
            return incorrect + Formatted("The RTL%d or newer is required", module.build);
        return Formatted("requires Morvane version %s.%d or later", wanted.c_str(), module.release) + currentLine;
    }
}

bool HasBuildNumber(const ModuleDescriptor& module)
{
    constexpr MarkedModuleDescriptor marked;
    const char* marker = reinterpret_cast<const char*>(&module) - sizeof marked.marker;
    return !IsBadReadPtr(marker, sizeof marked.marker) && std::memcmp(marker, marked.marker, sizeof marked.marker) == 0;
}

} // namespace

VersionRecord VersionOf(const ModuleDescriptor& module)
{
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
    return {path, GetModuleFileNameA(instance, path, sizeof path)};
}

VersionVerdict CompareVersion(const VersionRecord* module, const VersionRecord* runTime)
{
    if (module->major == 0)
        return VersionVerdict::Obsolete;
    if (module->isBeta == 1 && runTime->isBeta != 1)
        return VersionVerdict::Beta;

    // One toolchain wrote its series in place of a build number.
    constexpr int seriesAsBuild = 8;
    const int series = module->build == seriesAsBuild ? seriesAsBuild : module->build / buildsPerSeries;
    if (series != runTime->build / buildsPerSeries)
        return series < runTime->build / buildsPerSeries ? VersionVerdict::OlderBuild : VersionVerdict::NewerBuild;
    if (module->build > runTime->build)
        return VersionVerdict::NeedsNewer;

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

    std::string name = ModuleFileName(module->instance);
    if (name.empty())
        name = module->isExe ? "This program" : "A component DLL";
    const std::string message = name + ' ' + Complaint(verdict, version, runTime, module->isExe);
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
    return MAKELONG(version.major, version.minor);
}
