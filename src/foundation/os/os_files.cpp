// Opening files, and what is done through their handles.

#include <morvane/os_files.h>

#include "foundation/os/system_name.h"
#include "foundation/support/owned.h"

namespace {

// Answered by Open when the system rejects the name's syntax with ERROR_INVALID_NAME.
constexpr OsError kInvalidFileName = 45;
// Both rights are spelled out because AccessOf and __OsCreateFile ask for the same pair.
constexpr DWORD kReadAndWrite = GENERIC_READ | GENERIC_WRITE;

HANDLE Native(OsHandle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// Mode bits that name neither Write nor ReadWrite open the file for reading, so an unexpected
// value never grants write access.
DWORD AccessOf(unsigned mode)
{
    switch (mode & OpenMode::AccessMask) {
    case OpenMode::Write: return GENERIC_WRITE;
    case OpenMode::ReadWrite: return kReadAndWrite;
    default: return GENERIC_READ;
    }
}

// The mode says what others are denied, while the system wants what they are allowed, so the sense
// turns round: DenyWrite leaves FILE_SHARE_READ. An unlisted value shares nothing, which makes the
// open exclusive.
DWORD SharingOf(unsigned mode)
{
    switch (mode & OpenMode::SharingMask) {
    case OpenMode::Compatibility:
    case OpenMode::DenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case OpenMode::DenyWrite: return FILE_SHARE_READ;
    case OpenMode::DenyRead: return FILE_SHARE_WRITE;
    default: return 0;
    }
}

// Leaves the invalid handle on failure, and answers in the numbers that the language's error codes share.
OsError Open(const char* name, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes, OsHandle& handle)
{
    // Set beforehand, so the handle is invalid even if the lambda does not run.
    HANDLE file = INVALID_HANDLE_VALUE;
    const OsError error = SystemName(name).Apply([&](const char* path) {
        file = CreateFileA(path, access, sharing, nullptr, disposition, attributes | FILE_FLAG_RANDOM_ACCESS, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    handle = reinterpret_cast<OsHandle>(file);
    // Only these three codes are translated; success and other errors pass through as they are. A
    // file that someone else holds open therefore reads as access denied.
    switch (error) {
    case ERROR_SHARING_VIOLATION: return ERROR_ACCESS_DENIED;
    case ERROR_BAD_PATHNAME: return ERROR_PATH_NOT_FOUND;
    case ERROR_INVALID_NAME: return kInvalidFileName;
    default: return error;
    }
}

// 0xFFFFFFFF is a valid position too, so only the last error tells a failure.
OsError MovePointer(OsHandle handle, unsigned long distance, DWORD method, unsigned long& position)
{
    // With a high half present, the system takes the low half as unsigned. Zero here makes
    // distance a forward amount from 0 to 0xFFFFFFFF.
    LONG highDistance = 0;
    // Clears what an earlier call left behind; otherwise a move that ends at 0xFFFFFFFF could be
    // reported with a stale error.
    SetLastError(ERROR_SUCCESS);
    position = SetFilePointer(Native(handle), distance, &highDistance, method);
    return ErrorUnless(position != INVALID_SET_FILE_POINTER);
}

enum class Clock { Local, Universal };

// Packs the last write time in the DOS form, date in the high word and time in the low word, with
// seconds kept in steps of two. For example 2001-03-04 05:06:08 gives date 0x2A64 and time 0x28C4,
// so packed is 0x2A6428C4. The form begins in 1980; a time that it cannot hold fails and leaves 0.
OsError ReadDate(OsHandle handle, Clock clock, unsigned long& packed)
{
    FILETIME stored{};
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    const bool succeeded = GetFileTime(Native(handle), nullptr, nullptr, &stored) &&
                           (clock == Clock::Universal || FileTimeToLocalFileTime(&stored, &local)) &&
                           FileTimeToDosDateTime(clock == Clock::Local ? &local : &stored, &date, &time);
    packed = succeeded ? MAKELONG(time, date) : 0;
    return ErrorUnless(succeeded);
}

OsError WriteDate(OsHandle handle, Clock clock, unsigned long packed)
{
    FILETIME given{};
    FILETIME universal{};
    // Points at the variable that will hold universal time, which the chain below fills before
    // SetFileTime reads it. The && order matters: each step needs the result of the one before,
    // and a failure stops before the file is touched.
    const FILETIME* stored = clock == Clock::Local ? &universal : &given;
    return ErrorUnless(DosDateTimeToFileTime(HIWORD(packed), LOWORD(packed), &given) &&
                       (clock == Clock::Universal || LocalFileTimeToFileTime(&given, &universal)) &&
                       SetFileTime(Native(handle), nullptr, stored, stored));
}

} // namespace

// Writes the handle only on success, so the caller's variable keeps its old value after a failure.
// __OsCreateFile differs: it hands the variable straight to Open, which stores the invalid handle
// there.
OsError __OsOpenFile(const char* name, OsHandle* handle, unsigned mode)
{
    OsHandle opened = 0;
    const OsError error = Open(name, AccessOf(mode), SharingOf(mode), OPEN_EXISTING, 0, opened);
    if (error == ERROR_SUCCESS)
        *handle = opened;
    // An unknown network share counts as a missing path here, while creating a file passes that
    // code on unchanged.
    return error == ERROR_BAD_NET_NAME ? ERROR_PATH_NOT_FOUND : error;
}

OsError __OsCreateFile(const char* name, OsHandle* handle, unsigned attribute)
{
    // Indexed by the masked attribute, so the order must follow the numbers of CreateAttribute.
    constexpr DWORD kAttributes[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN,
                                     FILE_ATTRIBUTE_SYSTEM};
    attribute &= CreateAttribute::Mask;
    const DWORD access = attribute == CreateAttribute::ReadOnly ? GENERIC_READ : kReadAndWrite;
    // Sharing 0 keeps others out until the handle is closed, and CREATE_ALWAYS empties a file that
    // already exists.
    return Open(name, access, 0, CREATE_ALWAYS, kAttributes[attribute], *handle);
}

OsError __OsCloseFile(OsHandle handle)
{
    return ErrorUnless(CloseReporting(Native(handle)));
}

OsError __OsReadFile(OsHandle handle, unsigned long count, void* buffer, unsigned long* bytesRead)
{
    DWORD done = 0;
    // A failure leaves bytesRead untouched. Reading at the end of a file is no failure: it
    // succeeds with a count of 0.
    if (!ReadFile(Native(handle), buffer, count, &done, nullptr))
        return TakeLastError();
    *bytesRead = done;
    return ERROR_SUCCESS;
}

OsError __OsWriteFile(OsHandle handle, unsigned long count, const void* buffer, unsigned long* bytesWritten)
{
    DWORD done = 0;
    // Unlike reading, a failed write still sets the count, to 0. A success may report fewer bytes
    // than asked, so callers should compare the two.
    const bool succeeded = WriteFile(Native(handle), buffer, count, &done, nullptr);
    *bytesWritten = succeeded ? done : 0;
    return ErrorUnless(succeeded);
}

// The method goes to the system unchanged, so it must be 0 for the start, 1 for the current
// position or 2 for the end.
OsError __OsSeekFile(OsHandle handle, unsigned long offset, unsigned method)
{
    unsigned long position = 0;
    return MovePointer(handle, offset, method, position);
}

OsError __OsGetFilePos(OsHandle handle, unsigned long* position)
{
    // Moving by zero from the current position changes nothing and answers where the pointer
    // stands.
    return MovePointer(handle, 0, FILE_CURRENT, *position);
}

OsError __OsGetFileLen(OsHandle handle, unsigned long* length)
{
    DWORD highLength = 0;
    // A low half of 0xFFFFFFFF can be a real length or a failure. The last error is cleared first
    // so that its value afterwards settles which.
    SetLastError(ERROR_SUCCESS);
    *length = GetFileSize(Native(handle), &highLength);
    return TakeLastError();
}

OsError __OsFileTruncate(OsHandle handle)
{
    // Cuts or extends the file at the current pointer, so seek to the wanted length first.
    return ErrorUnless(SetEndOfFile(Native(handle)));
}

OsError __OsCommitFile(OsHandle handle)
{
    return ErrorUnless(FlushFileBuffers(Native(handle)));
}

OsError __OsLockFile(OsHandle handle, unsigned long offset, unsigned long length)
{
    // Does not wait: a range that is already locked fails at once. __OsUnlockFile must be given
    // exactly the same offset and length.
    return ErrorUnless(LockFile(Native(handle), offset, 0, length, 0));
}

OsError __OsUnlockFile(OsHandle handle, unsigned long offset, unsigned long length)
{
    return ErrorUnless(UnlockFile(Native(handle), offset, 0, length, 0));
}

OsError __OsFileDate(OsHandle handle, unsigned long* packed)
{
    return ReadDate(handle, Clock::Local, *packed);
}

OsError __OsFileDateUTC(OsHandle handle, unsigned long* packed)
{
    return ReadDate(handle, Clock::Universal, *packed);
}

OsError __OsSetFileDate(OsHandle handle, unsigned long packed)
{
    return WriteDate(handle, Clock::Local, packed);
}

OsError __OsSetFileDateUTC(OsHandle handle, unsigned long packed)
{
    return WriteDate(handle, Clock::Universal, packed);
}
