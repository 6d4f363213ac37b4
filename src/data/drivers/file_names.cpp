// Completing file names, and copying and renaming a driver's files.
#include "data/drivers/file_names.h"

#include "foundation/system/system_settings.h"

#include <morvane/collation.h>
#include <morvane/file_driver.h>
#include <morvane/os_files.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kInvalidName = static_cast<int>(Error::InvalidFilename);
constexpr std::size_t kDriveLength = 2;
constexpr auto npos = std::string_view::npos;

bool Fits(std::string_view name)
{
    return name.size() < MAX_PATH;
}

bool HasDrive(std::string_view name)
{
    return name.size() >= kDriveLength && name[1] == ':';
}

// Network names, devices and the like, to which no directory can be added.
bool IsTakenAsItIs(std::string_view name)
{
    return name.starts_with("\\\\") || name.starts_with(':') || name.find(':', kDriveLength) != npos;
}

// From the last dot of the file part on; empty without one.
std::string_view ExtensionOf(std::string_view name)
{
    const std::size_t last = name.find_last_of(".\\/:");
    return last != npos && name[last] == '.' ? name.substr(last) : std::string_view{};
}

void ApplyExtension(std::string& name, std::string_view extension, bool force)
{
    const std::size_t ownLength = ExtensionOf(name).size();
    if (ownLength != 0 && !force)
        return;
    name.resize(name.size() - ownLength);
    if (!extension.empty() && !extension.starts_with('.'))
        name += '.';
    name += extension;
}

// Turns the answer of a system call that fills a buffer of MAX_PATH characters into an error code.
int PathError(DWORD length)
{
    return length == 0 ? GetLastError() : length >= MAX_PATH ? kInvalidName : 0;
}

std::string Joined(std::string directory, std::string_view rest)
{
    if (!directory.ends_with('\\'))
        directory += '\\';
    return directory.append(rest);
}

// C:DATA\ORDERS starts at the current directory of its drive, and its directory must exist.
int ResolveOnDrive(std::string& name)
{
    const std::size_t fileStart = name.find_last_of("\\/:") + 1;
    char directory[MAX_PATH];
    if (const int error = PathError(GetFullPathNameA(name.substr(0, fileStart).c_str(), MAX_PATH, directory, nullptr)))
        return error;
    const DWORD attributes = GetFileAttributesA(directory);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    name = Joined(directory, name.substr(fileStart));
    return 0;
}

int MakeAbsolute(std::string& name)
{
    if (HasDrive(name))
        return name[kDriveLength] == '\\' ? 0 : ResolveOnDrive(name);
    char current[MAX_PATH];
    if (const int error = PathError(GetCurrentDirectoryA(MAX_PATH, current)))
        return error;
    if (!name.starts_with('\\'))
        name = Joined(current, name);
    else if (HasDrive(current))
        name.insert(0, current, kDriveLength);
    return 0;
}

// The name that the source has inside the target, taken as a directory.
std::optional<std::string> NameInside(const std::string& target, std::string_view source)
{
    const std::string_view filePart = source.substr(source.rfind('\\') + 1);
    std::string name = Joined(target.ends_with(':') ? target + '.' : target, filePart);
    return Fits(name) ? std::optional{std::move(name)} : std::nullopt;
}

int Transfer(const char* source, const char* target, bool rename)
{
    return rename ? static_cast<int>(ReducedFileError(__OsRenameFile(source, target))) : drv_CopyFile(source, target);
}

} // namespace

int drv_ChkName(const char* given, char* out, const char* extension, int force)
{
    std::string name{given};
    if (name.find(':') == npos && !name.starts_with('\\'))
        name.insert(0, systemSettings.dataPath);
    if (!Fits(name))
        return kInvalidName;

    if (IsTakenAsItIs(name)) {
        ApplyExtension(name, extension ? extension : "", force);
    } else {
        if (const int error = MakeAbsolute(name))
            return error;
        if (extension)
            ApplyExtension(name, extension, force);
    }
    if (!Fits(name))
        return kInvalidName;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

int drv_CopyOrRenameFile(const char* source, const char* target, int rename)
{
    const std::string targetName{target};
    constexpr std::size_t longestDevice = 3;
    if (targetName.empty() || !Fits(targetName) || (targetName.ends_with(':') && targetName.size() > longestDevice))
        return kInvalidName;

    if (const auto inside = NameInside(targetName, source)) {
        const int error = Transfer(source, inside->c_str(), rename);
        // A target written as a directory cannot be a file: the second attempt would make one named ".DAT".
        if (error == 0 || targetName.ends_with('\\') || targetName.ends_with(':'))
            return error;
    }
    const std::string extension{ExtensionOf(source)};
    char name[MAX_PATH];
    if (const int error = drv_ChkName(target, name, extension.c_str(), false))
        return error;
    return Transfer(source, name, rename);
}

int drv_CopyOrRenameFiles(const char* name, const char* target, const char* extensions, int rename)
{
    for (std::string_view rest{extensions ? extensions : ""}; !rest.empty();) {
        const std::string extension{rest.substr(0, rest.find('.', 1))};
        rest.remove_prefix(extension.size());
        char source[MAX_PATH];
        if (const int error = drv_ChkName(name, source, extension.c_str(), true))
            return error;
        if (const int error = drv_CopyOrRenameFile(source, target, rename))
            return error;
    }
    return 0;
}

int drv_CopyFile(const char* source, const char* target)
{
    if (CollatedCompareNoCase(source, target) == 0 || CopyFileA(source, target, FALSE))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_BAD_PATHNAME ? kInvalidName : error;
}

int drv_PathIsDirectory(const char* path)
{
    unsigned long mode;
    return __OsGetFileMode(path, &mode) == 0 ? mode & FILE_ATTRIBUTE_DIRECTORY : 0;
}
