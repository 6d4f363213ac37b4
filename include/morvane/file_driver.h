// Everything that the author of a file driver needs; docs/file_drivers.md explains how it fits together.
// Unless said otherwise these routines report by their answer and leave the error state alone.
#pragma once

#include <morvane/api.h>
#include <morvane/file_blocks.h>

// The export of a driver DLL that is its DriverEntry.
constexpr unsigned kDriverEntryOrdinal = 2;

// Loading.

// The entry of the driver with that name. A failure answers null and sets FILEERRORCODE and FILEERRORMSG; a DLL that
// has failed once is neither tried nor reported again.
MOR_API DriverEntry DFLoad(const char* driverName);
// Writes the name of the driver's DLL, or the empty text, into a buffer of 261 characters.
MOR_API void FindDriverDll(const char* driverName, char* buffer);
// Writes the standard drivers into the registry.
MOR_API void FillDriverKey();

// State checks: a driver checks before each request and updates after it. The key may be null.

// The answer of a check that refuses a request without having an error code for it.
constexpr int kRequestRefused = -1;

// 1 when the request needs any of the FileState bits.
MOR_API int drv_op_requires(int request, unsigned bits);
// These answer 0 when the request may run, else an error code or kRequestRefused. The position is that of a RESET or
// REGET. They clear the second state word.
MOR_API int drv_check_state(Drv_FCB* file, Drv_KCB* key, int request, TextReference position);
MOR_API int drv_check_any_state(Drv_KCB* key, unsigned state, unsigned* second, int request,
                                const TextReference* position);
// The result is 0 for success.
MOR_API void drv_update_state(Drv_FCB* file, Drv_KCB* key, int request, int result);
MOR_API void drv_update_any_state(Drv_KCB* key, unsigned* state, unsigned* second, int request, int result);

// Reporting a wrong declaration. Each sets FILEERRORCODE and FILEERRORMSG and answers 47 for the caller to post. A null
// message stands for the standard text of the code, and a null attribute for the attribute that the code is about.

enum class DFErrType : unsigned { System, File, Field, MemoBlob, Key, Component, Unknown };

// The library's own reports, whose codes differ from the drivers'.
MOR_API int DFSeterror(DFErrType kind, unsigned code, const char* attribute, unsigned number);
MOR_API int DFSetDrivererror(DFErrType kind, unsigned code, const char* attribute, unsigned number,
                             const char* message);
MOR_API int DFSetFileerror(unsigned code, const char* attribute, const char* message);
MOR_API int DFSetFielderror(Drv_FLD* field, unsigned code, const char* attribute, const char* message);
MOR_API int DFSetMemoerror(Drv_MCB* memo, unsigned code, const char* attribute, const char* message);
MOR_API int DFSetKeyerror(Drv_KCB* key, unsigned code, const char* attribute, const char* message);
// The component counts from 0.
MOR_API int DFSetComponentError(Drv_KCB* key, char component, unsigned code, const char* attribute,
                                const char* message);

// Transactions.

// Lets an open file take part in transactions. The flags say which requests the driver wants: LOGOUT (without which
// the file cannot join), ROLLBACK, UNLOCK at the end, LOCK at the start, and COMMIT. A second call sets only the
// status.
MOR_API void Mor$activate_drv(Mor_FCBBLK* file, int status, int logout, int rollback, int unlock, int lock, int commit);
MOR_API void Mor$deactivate_drv(Mor_FCBBLK* file);

// File names. These answer 0 or an error code.

// Writes the full name into a buffer of 260 characters. It gets the extension when it has none, or when forced.
MOR_API int drv_ChkName(const char* name, char* out, const char* extension, int force);
// The target is tried as a directory first, and then as a file that takes the source's extension if it has none.
MOR_API int drv_CopyOrRenameFile(const char* source, const char* target, int rename);
// The same for each extension of a list such as ".DAT.IDX", until one fails.
MOR_API int drv_CopyOrRenameFiles(const char* name, const char* target, const char* extensions, int rename);
// Overwrites the target.
MOR_API int drv_CopyFile(const char* source, const char* target);
// Not 0 for a directory.
MOR_API int drv_PathIsDirectory(const char* path);

// Option strings and texts.

class MOR_CLASS DriverStringParser {
public:
    // The value is null for an option without "=". An answer other than 0 ends the parse.
    virtual int MOR_CDECL OnOption(const char* name, const char* value) = 0;

    // Reads one option NAME or NAME=VALUE, or a list of them, each introduced by a slash. Answers 0, or what OnOption
    // ended the parse with.
    int Parse(const char* text, unsigned char list);

protected:
    ~DriverStringParser() = default;
};

// Copies the next item of the file's option string; at the end the buffer is empty and the size 0. A buffer that is too
// small answers 8 and stores the size needed. Only one walk can be under way in the process.
MOR_API int drv_NextDrvStr(Drv_FCB* file, char* buffer, unsigned* size);
// Skips blanks, and answers 1 when it could then skip an equal sign and the blanks after it.
MOR_API int drv_hasEqualSign(char** cursor);
// Terminates the first item, which may stand in double quotes, and answers the rest.
MOR_API char* drv_Split(char** item, char separator);
MOR_API int drv_IsReservedWord(const char* word);
// Removes all white space and turns the rest to upper case.
MOR_API char* drv_Strup(char* text);
// A terminated heap copy of a text with a length code, a fixed one without its trailing blanks; null when it is empty.
MOR_API char* drv_MakeCSTRING(const char* text, int length);
// Null: the library offers drivers no sorter.
MOR_API void* drv_GetSorter();
// Replaces the pointer in the slot by the one that it points to.
MOR_API void PatchFunctionPointer(void** slot);

// Constant texts: empty for a request without a name, "UNKNOWN" for such a type code.
MOR_API const char* drv_GetOpcodeName(int request);
MOR_API const char* drv_GetTypeName(int code);

// The profile: the drivers' settings, with the driver's name as the section. Each value is read once in a process.

MOR_API void DrvGetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 unsigned size);
MOR_API int DrvGetProfileInt(const char* section, const char* key, int defaultValue);
// The full name of the standard profile.
MOR_API const char* DriversIniPath();

// The SYSTEM properties that say where the profile is.
namespace ProfileProperty {
enum : int { IniFile = 0x7356, RegistryPath = 0x7357, Enabled = 0x7358 };
}

// Pushes the property's value.
MOR_API void DrvProfileGetProperty(int property);
MOR_API void DrvProfileSetProperty(int property, const char* value);
