// What is done to files and directories by name.

#include <morvane/os_files.h>

#include "foundation/os/system_name.h"

#include <morvane/string_routines.h>

#include <string>
#include <string_view>

namespace {

// Keeps the low seven attribute bits, so 0x2020 becomes 0x20, and a plain file's
// FILE_ATTRIBUTE_NORMAL, 0x80, becomes 0.
constexpr unsigned long kDosAttributes = 0x7F;
constexpr unsigned kLastDrive = 26;
constexpr unsigned kCurrentDirSize = 257;

using PathBuffer = char[MAX_PATH];

// The result of a system call that answered the length of a path.
OsError PathResult(DWORD length)
{
    // When the buffer is too small the system answers the size it needs, which is MAX_PATH or
    // more; 0 means that the call itself failed.
    return length >= MAX_PATH ? ERROR_BUFFER_OVERFLOW : ErrorUnless(length != 0);
}

OsError ReadCurrentDirectory(PathBuffer& path)
{
    return PathResult(GetCurrentDirectoryA(MAX_PATH, path));
}

// Drives count from 1 for A, so 3 gives "C:". Changing to a bare drive name enters the directory
// remembered for that drive, which is read before the earlier directory is restored. The caller
// deals with 0, the current drive.
OsError ReadDirectoryOfDrive(unsigned drive, PathBuffer& path)
{
    if (drive > kLastDrive)
        return ERROR_INVALID_DRIVE;
    PathBuffer before;
    if (const OsError error = ReadCurrentDirectory(before))
        return error;
    const char driveName[] = {static_cast<char>('A' + drive - 1), ':', '\0'};
    if (const OsError error = __OsChangeDirectory(driveName))
        return error;
    // Kept before going back, so that the answer concerns the reading and not the restoring.
    const OsError error = ReadCurrentDirectory(path);
    SetCurrentDirectoryA(before);
    return error;
}

// "C:\Dir" becomes "Dir", but the root "C:\" becomes "\", since an empty text would not name it. A
// network path has no colon in second place and stays whole. The path must not be empty, which
// PathResult ensures by refusing length 0.
const char* WithoutDrive(const char* path)
{
    if (path[1] != ':')
        return path;
    return path[2] == '\\' && path[3] != '\0' ? path + 3 : path + 2;
}

bool IsMissing(OsError error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_NETPATH ||
           error == ERROR_BAD_NET_NAME;
}

// The system expands only paths that exist, so components are taken off the end until one does.
OsError ExpandShortNames(std::string& path)
{
    // With "C:\PROGRA~1\new.txt" and no such file, end goes from 19 to 11. "C:\PROGRA~1" then
    // expands, and the missing tail stays behind it. The search restarts at end - 1, so each round
    // is shorter and the loop ends.
    for (std::size_t end = path.size(); end != 0 && end != std::string::npos; end = path.rfind('\\', end - 1)) {
        PathBuffer expanded;
        const OsError error = PathResult(GetLongPathNameA(path.substr(0, end).c_str(), expanded, MAX_PATH));
        if (error == ERROR_SUCCESS) {
            // Must be worked out before replace changes the size of path.
            const bool isWhole = end == path.size();
            path.replace(0, end, expanded);
            // A partial expansion still reports a missing path, though path now holds the improved
            // text.
            return isWhole ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
        }
        // A whole path that fails for another reason, such as denied access, ends the search;
        // shortening it would hide the real error.
        if (end == path.size() && !IsMissing(error))
            return error;
    }
    return ERROR_PATH_NOT_FOUND;
}

} // namespace

OsError __OsGetFileAttributes(const char* name, unsigned long* attributes)
{
    *attributes = INVALID_FILE_ATTRIBUTES;
    return SystemName(name).Apply([attributes](const char* path) {
        *attributes = GetFileAttributesA(path);
        return *attributes != INVALID_FILE_ATTRIBUTES;
    });
}

OsError __OsGetFileMode(const char* name, unsigned long* mode)
{
    const OsError error = __OsGetFileAttributes(name, mode);
    // Masking the failure value 0xFFFFFFFF would turn it into 0x7F, which looks like real
    // attributes.
    if (*mode != INVALID_FILE_ATTRIBUTES)
        *mode &= kDosAttributes;
    return error;
}

OsError __OsSetFileAttributes(const char* name, unsigned long attributes)
{
    return SystemName(name).Apply([attributes](const char* path) { return SetFileAttributesA(path, attributes); });
}

int __OsFileExists(const char* name)
{
    unsigned long attributes = 0;
    // The error is dropped, because a failed query leaves INVALID_FILE_ATTRIBUTES and that value
    // alone decides.
    __OsGetFileAttributes(name, &attributes);
    return IsPresent(attributes);
}

OsError __OsCopyFile(const char* source, const char* target, int overwrite)
{
    const SystemName to{target};
    if (!to.Fits())
        return ERROR_BUFFER_OVERFLOW;
    // CopyFileA asks whether to fail if the target exists, the opposite of overwrite, hence the
    // negation.
    return SystemName(source).Apply([&](const char* from) { return CopyFileA(from, to.Text(), !overwrite); });
}

OsError __OsRenameFile(const char* oldName, const char* newName)
{
    const SystemName to{newName};
    if (!to.Fits())
        return ERROR_BUFFER_OVERFLOW;
    // MoveFileA does not replace an existing target, so renaming onto one fails.
    return SystemName(oldName).Apply([&](const char* from) { return MoveFileA(from, to.Text()); });
}

// Creates missing parents too. The first attempt is the plain one; only ERROR_PATH_NOT_FOUND leads
// to creating the parent by recursion and trying again. The recursion ends at a parent that exists
// or at a name without a separator.
OsError __OsMakeDirectory(const char* path)
{
    const auto create = [](const char* name) { return CreateDirectoryA(name, nullptr); };
    const SystemName name{path};
    const OsError error = name.Apply(create);
    if (error != ERROR_PATH_NOT_FOUND || !path)
        return error;

    const std::string_view whole{path};
    // Trailing backslashes are skipped first: in "C:\a\b\" the separator found is the one before
    // b, so the parent is "C:\a".
    const std::size_t separator = whole.rfind('\\', whole.find_last_not_of('\\'));
    if (separator == std::string_view::npos)
        return error;
    // The parent's error is ignored, since the second attempt fails too if the parent is still
    // missing.
    __OsMakeDirectory(std::string(whole.substr(0, separator)).c_str());
    return name.Apply(create);
}

OsError __OsRemoveDirectory(const char* path)
{
    return SystemName(path).Apply(RemoveDirectoryA);
}

OsError __OsChangeDirectory(const char* path)
{
    return SystemName(path).Apply(SetCurrentDirectoryA);
}

OsError __OsGetCurrentDir(unsigned drive, char* buffer)
{
    PathBuffer path;
    if (const OsError error = drive == 0 ? ReadCurrentDirectory(path) : ReadDirectoryOfDrive(drive, path))
        return error;
    // Converted before the copy, so the caller receives ANSI text; on an error above, buffer is
    // not written.
    SystemNameToAnsi(path);
    _copystring(buffer, WithoutDrive(path), kCurrentDirSize);
    return ERROR_SUCCESS;
}

OsError _OsShortToLongFilename(const char* name, char* buffer)
{
    const SystemName given{name};
    std::string path = given.Text();
    const OsError result = given.Fits() ? ExpandShortNames(path) : ERROR_BUFFER_OVERFLOW;
    // Copied even after a failure, so the caller gets whatever part could be expanded.
    _copystring(buffer, path.c_str(), MAX_PATH);
    SystemNameToAnsi(buffer);
    // Long names can push the path past the limit although the given one fitted; overflow then
    // takes precedence over the result.
    return path.size() < MAX_PATH ? result : ERROR_BUFFER_OVERFLOW;
}
