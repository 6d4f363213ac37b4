// The file services that the library and the file drivers share, in the shape of the DOS ones.
// Unless said otherwise each answers 0 or a Windows error number, and neither raises nor touches the error state.
// Names are ANSI texts whatever code page the system's file functions use; one of more than 259 characters gives 111.
#pragma once

#include <morvane/api.h>

using OsHandle = unsigned long;
using OsError = unsigned long;

// An access and a sharing rule, added up.
namespace OpenMode {
enum : unsigned {
    Read = 0,
    Write = 1,
    ReadWrite = 2,
    AccessMask = 3,
    Compatibility = 0x00,
    DenyAll = 0x10,
    DenyWrite = 0x20,
    DenyRead = 0x30,
    DenyNone = 0x40,
    SharingMask = 0x70,
};
} // namespace OpenMode

namespace CreateAttribute {
enum : unsigned { Normal, ReadOnly, Hidden, System, Mask = 3 };
}

namespace DeleteOption {
enum : int {
    Plain = -1, // a file, or a directory when it is empty
    FilesOnly = 1,
    Recursive = 2,
    ShowProgress = 4,
    Confirm = 8,
};
} // namespace DeleteOption

// Opens an existing file and stores the handle on success. A file in use gives 5, a bad path 3, a bad name 45.
MOR_API OsError __OsOpenFile(const char* name, OsHandle* handle, unsigned mode);
// Creates or empties a file, shared with nobody. On failure it stores the invalid handle.
MOR_API OsError __OsCreateFile(const char* name, OsHandle* handle, unsigned attribute);
MOR_API OsError __OsCloseFile(OsHandle handle);
// Stores the count on success only.
MOR_API OsError __OsReadFile(OsHandle handle, unsigned long count, void* buffer, unsigned long* bytesRead);
// Stores 0 on failure.
MOR_API OsError __OsWriteFile(OsHandle handle, unsigned long count, const void* buffer, unsigned long* bytesWritten);
// Moves forward by an unsigned distance from the start (0), the current position (1) or the end (2).
MOR_API OsError __OsSeekFile(OsHandle handle, unsigned long offset, unsigned method);
MOR_API OsError __OsGetFilePos(OsHandle handle, unsigned long* position);
// The low 32 bits of the length.
MOR_API OsError __OsGetFileLen(OsHandle handle, unsigned long* length);
// Ends the file at the current position.
MOR_API OsError __OsFileTruncate(OsHandle handle);
MOR_API OsError __OsCommitFile(OsHandle handle);
MOR_API OsError __OsLockFile(OsHandle handle, unsigned long offset, unsigned long length);
MOR_API OsError __OsUnlockFile(OsHandle handle, unsigned long offset, unsigned long length);

// The time of the last write, with the DOS date in the high half and the DOS time in the low one; 0 on failure.
MOR_API OsError __OsFileDate(OsHandle handle, unsigned long* packed);
MOR_API OsError __OsFileDateUTC(OsHandle handle, unsigned long* packed);
// Set the times of the last access and the last write.
MOR_API OsError __OsSetFileDate(OsHandle handle, unsigned long packed);
MOR_API OsError __OsSetFileDateUTC(OsHandle handle, unsigned long packed);

// Stores 0xFFFFFFFF on failure.
MOR_API OsError __OsGetFileAttributes(const char* name, unsigned long* attributes);
// The same, but only the seven attributes that DOS knew.
MOR_API OsError __OsGetFileMode(const char* name, unsigned long* mode);
MOR_API OsError __OsSetFileAttributes(const char* name, unsigned long attributes);
// 1 when the file or directory exists and is not offline, else 0.
MOR_API int __OsFileExists(const char* name);
MOR_API OsError __OsCopyFile(const char* source, const char* target, int overwrite);
MOR_API OsError __OsRenameFile(const char* oldName, const char* newName);
// OsDeleteFiles with DeleteOption::Plain.
MOR_API OsError __OsDeleteFile(const char* name);
// Deletes a file, a directory, or what a pattern behind a directory matches. Answers 0, 2 (missing), 3, 5, 111 or
// 145 (a directory that is not empty).
MOR_API OsError OsDeleteFiles(const char* name, int options);

// Makes the missing parents too.
MOR_API OsError __OsMakeDirectory(const char* path);
MOR_API OsError __OsRemoveDirectory(const char* path);
MOR_API OsError __OsChangeDirectory(const char* path);
// The current directory of a drive (0 the current one, 1 A: ...) without "C:\", into a buffer of 257 bytes.
MOR_API OsError __OsGetCurrentDir(unsigned drive, char* buffer);

// The name with its 8.3 components spelt out, into a buffer of 260 bytes. Answers 3 when part of the path does not
// exist; that part is copied as it is.
MOR_API OsError _OsShortToLongFilename(const char* name, char* buffer);
