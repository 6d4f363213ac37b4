/*
 * Splits a file name into computer, share, directory and file. WslUtil$ParseFileName makes the
 * long form, and ResolveLongName locates it and fills the fields. A local drive becomes a share of
 * this computer, while a connected drive is first replaced by the network share behind it. Shares
 * are looked up on their server and followed when they lead to another network path. A name that
 * cannot be resolved is put undivided into the file field.
 */
#include <morvane/file_names.h>

#include "foundation/os/network.h"

#include <morvane/collation.h>
#include <morvane/os_files.h>
#include <morvane/string_routines.h>

#include <algorithm>
#include <string_view>
#include <windows.h>

namespace {

constexpr std::size_t kDriveLength = 2;
constexpr std::string_view kUncPrefix = "\\\\";
// Shares may point at each other in a circle.
constexpr int kMostRedirections = 16;

struct Location {
    std::string computer;
    std::string share;
    std::string path;
};

bool IsDrivePath(std::string_view name)
{
    return name.size() > kDriveLength && name[1] == ':' && name[2] == '\\';
}

bool IsUncPath(std::string_view name)
{
    return name.starts_with(kUncPrefix) && name.size() > kUncPrefix.size() && Mor$isfisalnum(name[kUncPrefix.size()]);
}

// Joins with exactly one backslash.
void AppendPath(std::string& path, std::string_view rest)
{
    if (rest.empty())
        return;
    if (!path.ends_with('\\'))
        path += '\\';
    // The bool serves as the offset, 1 to skip a leading backslash: "\a\" and "\b" give "\a\b".
    path += rest.substr(rest.starts_with('\\'));
}

// Takes the text up to the next backslash at or after `from`, and that backslash, off the front.
std::string TakeComponent(std::string_view& text, std::size_t from)
{
    // Starting the search at 2 steps over a computer's own backslashes: "\\pc\docs\a.txt" gives
    // "\\pc" and leaves "docs\a.txt". Without a further backslash everything is taken, and the min
    // below keeps the removal within the text.
    std::string component{text.substr(0, text.find('\\', from))};
    text.remove_prefix(std::min(component.size() + 1, text.size()));
    return component;
}

std::optional<Location> LocateRemote(std::string_view name, const Network& network, unsigned long& error,
                                     int redirections = 0)
{
    Location location;
    location.computer = TakeComponent(name, kUncPrefix.size());
    location.share = TakeComponent(name, 0);
    if (!location.share.empty()) {
        const ShareLookup lookup = network.FindShare(location.computer, location.share);
        error = lookup.error;
        // The lookup at depth 16 fails even when answered, so a circle ends after 17 lookups.
        if (!lookup.answered || redirections == kMostRedirections)
            return std::nullopt;
        // A share without a known disk path takes neither branch below and keeps the computer and
        // share as they were named.
        const std::string sharedPath = lookup.path.value_or("");
        if (sharedPath.starts_with(kUncPrefix)) {
            const auto redirected = LocateRemote(sharedPath, network, error, redirections + 1);
            if (!redirected)
                return std::nullopt;
            location = *redirected;
        } else if (sharedPath.size() >= kDriveLength &&
                   lstrcmpiA(location.computer.c_str(), network.LocalComputer().c_str()) == 0) {
            // On this computer the share gives way to its drive: if docs is "D:\data", then
            // "\\pc\docs\a.txt" becomes share "D:" and path "\data\a.txt" once the rest is
            // appended.
            location.share = sharedPath.substr(0, kDriveLength);
            location.path = sharedPath.substr(kDriveLength);
        }
    }
    AppendPath(location.path, name);
    return location;
}

std::optional<Location> Locate(const std::string& name, const Network& network, unsigned long& error)
{
    if (IsUncPath(name))
        return LocateRemote(name, network, error);
    if (!IsDrivePath(name))
        return std::nullopt;
    const std::string drive = name.substr(0, kDriveLength);
    const std::string rest = name.substr(kDriveLength);
    const auto remote = network.Connection(drive);
    if (!remote)
        return Location{network.LocalComputer(), drive, rest};
    auto location = LocateRemote(*remote, network, error);
    if (location)
        AppendPath(location->path, rest);
    return location;
}

template <std::size_t Size>
bool Store(char (&field)[Size], const std::string& text)
{
    _copystring(field, text.c_str(), Size);
    // A text as long as the field has lost its last character to the terminator, so it counts as
    // not fitting.
    return text.size() < Size;
}

} // namespace

bool ResolveLongName(const std::string& name, const Network& network, ParsedFileName& result)
{
    const auto location = Locate(name, network, result.error);
    if (!location)
        return false;
    // The path "\data\a.txt" gives 6, so the directory is "\data" and the file "a.txt". With no
    // separator, npos + 1 wraps to 0 and the whole path is the file.
    const std::size_t fileStart = location->path.find_last_of("\\:") + 1;
    // Filled apart from the result, so a field that does not fit leaves the caller's texts
    // unchanged. Copying it over on success also clears the error.
    ParsedFileName parts{};
    if (!Store(parts.computer, location->computer) || !Store(parts.share, location->share) ||
        !Store(parts.directory, location->path.substr(0, fileStart == 0 ? 0 : fileStart - 1)) ||
        !Store(parts.file, location->path.substr(fileStart)))
        return false;
    result = parts;
    return true;
}

int WslUtil$ParseFileName(const char* name, ParsedFileName* result)
{
    char longName[MAX_PATH];
    const OsError conversion = _OsShortToLongFilename(name, longName);
    *result = {};
    // A path that was not found can still be taken apart, so that failure does not stop the
    // resolving.
    if (conversion != ERROR_SUCCESS && conversion != ERROR_PATH_NOT_FOUND)
        result->error = conversion;
    else if (ResolveLongName(longName, SystemNetwork(), *result))
        return 1;
    Store(result->file, longName);
    return 0;
}
