// Finding compiled descriptions, images, icons and cursors by their names.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>
#include <optional>

class DynStr;

// Wherever a module is asked for, these two may stand in: the name is a file's, or a resource of the module in
// SYSTEM{PROP:ImageInstance}.
inline const HINSTANCE FileModule = reinterpret_cast<HINSTANCE>(-1);
inline const HINSTANCE ImageModule = reinterpret_cast<HINSTANCE>(-2);

// The library's own resources.
namespace LibraryIcon {
enum : WORD { Program = 32523, First = 32640, PageBack, Back, Forward, PageForward, Last, Locate };
}
namespace LibraryCursor {
enum : WORD { ColumnEdge = 32512, DropPossible, NoDrop };
}
namespace LibraryBitmap {
enum : WORD { CloseBox = 30994 };
}

// The compiler writes the name of a standard image as four bytes: 0xFF, a kind and a 16-bit identifier.
struct EncodedImageName {
    enum Kind : std::uint8_t { System = 1, Library, SmallShellImage, LargeShellImage };
    static constexpr char Mark = '\xFF';
    static constexpr std::size_t size = 4;

    Kind kind;
    WORD identifier; // The resource's number plus 1; 0 for no image.
};

// Nothing for a name that is text.
MOR_CLASS std::optional<EncodedImageName> DecodeImageName(const char* name);

// Finds the structure's "DABDUMP" resource in the program's modules, makes a copy of it the current image and answers
// the top-level record that has the key, or null. After a success every other load waits for ReleaseDescriptionImage.
MOR_API const void* LoadDescriptionImage(const char* structureName, const char* structureKey);
MOR_API void ReleaseDescriptionImage();

// Takes the same turn for a description that lies in memory, whose offsets are addresses and need `_dumpbase` null.
MOR_API void LockDescriptionImage();

// Resources are named like the files they were made from: "logo.bmp" and "~logo.bmp" both find LOGO_BMP.
MOR_API HRSRC FindNamedResource(HINSTANCE module, const char* name, const char* type);

// The resource's bytes, or null, in which case `size` is left alone.
MOR_API void* WslUtil$LoadNamedResource(HINSTANCE module, const char* name, const char* type, std::uint32_t* size);

// Resource bytes need no release, so this does nothing.
MOR_API void WslUtil$FreeResourcePtr(void* bytes);

// A cursor by encoded name, resource name or file name; a leading "~" rules out the file. `module` receives the
// module that was used: only a cursor from FileModule is the caller's to destroy. A text that names no cursor gives
// the arrow.
MOR_API HCURSOR LoadNamedCursor(const char* name, HINSTANCE* module, UINT loadFlags);

// An icon by the same names, or as "file[index]" (a negative index is a resource number); null when there is none.
// A size of 0 means the default size.
MOR_API HICON WslUtil$LoadNamedIcon(const char* name, HINSTANCE* module, UINT loadFlags, int width, int height);

// An IMAGE_ICON or IMAGE_CURSOR in that one of its own sizes which suits the request best.
MOR_API HICON LoadSizedIconImage(HINSTANCE module, const char* name, UINT type, int width, UINT loadFlags, int height);

// That size, chosen from a directory whose entries begin with a width byte and a height byte.
MOR_CLASS SIZE ChooseIconEntrySize(const std::uint8_t* entries, int entrySize, int count, int width, int height);

// Makes both sides the smaller or both the larger one.
MOR_API void EqualiseIconSize(int* width, int* height, int requestedWidth, int requestedHeight);

// An icon of a program or DLL file; null, or 1 when the file is of a kind that holds no icons.
MOR_API HICON ExtractFileIcon(const char* file, int index, int width, int height);

// 0 by 0 for no icon.
MOR_API void GetIconSize(HICON icon, int* width, int* height);

// The directories of SYSTEM{PROP:TempPagePath} and of SYSTEM{PROP:TempImagePath}.
enum class ImageCache { Pages, Images };

// Makes bytes available as a file. `name` is the image's name on entry and the file's full name on return; it is
// empty after a failure. Answers 1 when the file was written now, 0 when an equal one was there or none could be made.
// `fileDate` is a DOS date and time, or 0 for any.
MOR_API int CacheImageFile(ImageCache kind, const void* data, DynStr& name, std::uint32_t length,
                           std::uint32_t fileDate);
