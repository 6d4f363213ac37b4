// Deleting files and directories through the shell.

#include <morvane/os_files.h>

#include "foundation/os/system_name.h"
#include "foundation/support/owned.h"

#include <shellapi.h>
#include <string>
#include <string_view>

namespace {

constexpr const char* kEverything = "*.*";
constexpr int kShellInvalidPath = 0x7C;

std::string Joined(std::string directory, std::string_view name)
{
    // A root such as "C:\" already ends in a backslash and gets no second one.
    if (!directory.ends_with('\\'))
        directory += '\\';
    return directory += name;
}

bool IsEmptyDirectory(const std::string& directory)
{
    WIN32_FIND_DATAA entry;
    const Owned<HANDLE, ReleaseWith<FindClose>> search{FindFirstFileA(Joined(directory, kEverything).c_str(), &entry)};
    for (bool more = static_cast<bool>(search); more; more = FindNextFileA(search.get(), &entry)) {
        // A directory lists itself and its parent under these names, so they do not count as
        // contents.
        const std::string_view name = entry.cFileName;
        if (name != "." && name != "..")
            return false;
    }
    return true;
}

// Makes the full name that the shell is to delete.
OsError ResolveTarget(const std::string& name, int options, std::string& target)
{
    // For "C:\tmp\*.txt" this is 7, and wildcards are looked for from there on. For a bare name
    // npos + 1 wraps to 0.
    const std::size_t lastComponent = name.find_last_of("\\:") + 1;
    const bool hasPattern = name.find_first_of("*?", lastComponent) != std::string::npos;
    if (hasPattern && lastComponent == 0) {
        target = name;
        return IsPresent(GetFileAttributesA(name.c_str())) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

    char full[MAX_PATH];
    const DWORD length =
        GetFullPathNameA(hasPattern ? name.substr(0, lastComponent).c_str() : name.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small, the call answers the size it needs instead of the length
    // written. An answer of 0 is a failure and is treated below as not found.
    if (length >= MAX_PATH)
        return ERROR_BUFFER_OVERFLOW;
    const DWORD attributes = length == 0 ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(full);
    if (!IsPresent(attributes))
        return ERROR_FILE_NOT_FOUND;

    target = full;
    if (hasPattern) {
        target = Joined(target, name.substr(lastComponent));
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // The flags for a plain delete neither ask nor rule out recursion, so this check is what
        // keeps a directory's contents from going with it.
        if (options == DeleteOption::Plain && !IsEmptyDirectory(target))
            return ERROR_DIR_NOT_EMPTY;
        // Aiming at "dir\*.*" deletes what is inside and leaves the directory itself.
        if (options != DeleteOption::Plain && (options & DeleteOption::FilesOnly))
            target = Joined(target, kEverything);
    }
    // Joining may have lengthened the name past the limit that the full path still met.
    return target.size() < MAX_PATH ? ERROR_SUCCESS : ERROR_BUFFER_OVERFLOW;
}

// Failures go to the caller, so the shell never shows its own.
FILEOP_FLAGS ShellFlags(int options)
{
    if (options == DeleteOption::Plain)
        return FOF_NOERRORUI | FOF_SILENT | FOF_NOCONFIRMATION;
    // FilesOnly adds its flag when set; the other three options work the other way round, each
    // lifting a restriction. Without Recursive, ShowProgress and Confirm the shell stays in one
    // directory, silent and unasking.
    return FOF_NOERRORUI | (options & DeleteOption::FilesOnly ? FOF_FILESONLY : 0) |
           (options & DeleteOption::Recursive ? 0 : FOF_NORECURSION) |
           (options & DeleteOption::ShowProgress ? 0 : FOF_SILENT) |
           (options & DeleteOption::Confirm ? 0 : FOF_NOCONFIRMATION);
}

} // namespace

OsError OsDeleteFiles(const char* name, int options)
{
    // Nothing to delete counts as success, before any name is resolved.
    if (!name || *name == '\0')
        return ERROR_SUCCESS;
    const SystemName given{name};
    if (!given.Fits())
        return ERROR_BUFFER_OVERFLOW;
    std::string target;
    if (const OsError error = ResolveTarget(given.Text(), options, target))
        return error;

    // The shell takes a list of names that ends with an empty one.
    target += '\0';
    SHFILEOPSTRUCTA operation{};
    operation.wFunc = FO_DELETE;
    // The null appended above ends the name, and the one that c_str supplies ends the list. The
    // string must stay unchanged until the shell returns.
    operation.pFrom = target.c_str();
    operation.fFlags = ShellFlags(options);
    switch (SHFileOperationA(&operation)) {
    case 0: return ERROR_SUCCESS;
    case kShellInvalidPath: return ERROR_PATH_NOT_FOUND;
    // Any other failure of the shell's is reported as denied access, so its own code does not
    // reach the caller.
    default: return ERROR_ACCESS_DENIED;
    }
}

OsError __OsDeleteFile(const char* name)
{
    return OsDeleteFiles(name, DeleteOption::Plain);
}
