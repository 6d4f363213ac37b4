// Loads an icon in that one of its own sizes which suits a request, so that Windows need not stretch it.
#include <morvane/resources.h>

#include "foundation/support/owned.h"
#include "images/resources/resource_bytes.h"

#include <morvane/system.h>
#include <morvane/windows_version.h>

#include <shellapi.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Answers icon requests by first picking a size from the icon's own directory, then having Windows
// build the icon at that size. LoadSizedIconImage branches to LoadImageA, or to LoadFromResources
// for module resources; both sized paths share ChooseIconEntrySize, which works on raw entries of
// either layout. ExtractFileIcon turns a file and index into a group name and goes through the
// same loader. GetIconSize stands apart and measures a finished icon.
struct IconDirectoryHeader {
    WORD reserved;
    WORD type;
    WORD count;
};

// A file entry ends in a 4-byte offset to its image, a resource entry in a 2-byte resource id; the
// width and height bytes lead both.
constexpr int fileEntrySize = 16;
constexpr int resourceEntrySize = 14;
constexpr DWORD iconFormatVersion = 0x30000;

// The wanted side, else the largest below it, else the smallest above it.
int ChooseSide(const std::uint8_t* sides, int entrySize, int count, int wanted)
{
    // A side is stored in one byte, so 256 is written as 0. Before Vista such an entry counts as
    // 0, which leaves below unchanged for a positive request.
    const int sideOfZero = Wsl$GetWindowsVersion() >= WindowsVersion::WindowsVista ? 256 : 0;
    int below = 0;
    int above = INT_MAX;
    for (int i = 0; i < count; ++i, sides += entrySize) {
        const int side = *sides ? *sides : sideOfZero;
        if (side == wanted)
            return side;
        if (side < wanted)
            below = std::max(below, side);
        else
            above = std::min(above, side);
    }
    // With sides 16, 32 and 48, a request for 40 gives 32, and one for 8 gives 16.
    return below ? below : above;
}

bool ReadAll(HANDLE file, void* buffer, DWORD size)
{
    // ReadFile also succeeds at the end of a file with fewer bytes than asked, so the count must
    // be compared too.
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

std::optional<SIZE> ChooseFileSize(const char* name, int width, int height)
{
    const Owned<HANDLE> file{CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
    IconDirectoryHeader header;
    if (!file || !ReadAll(file.get(), &header, sizeof header))
        return std::nullopt;
    std::vector<std::uint8_t> entries(header.count * fileEntrySize);
    if (entries.empty() || !ReadAll(file.get(), entries.data(), entries.size()))
        return std::nullopt;
    return ChooseIconEntrySize(entries.data(), fileEntrySize, header.count, width, height);
}

HICON LoadFromResources(HINSTANCE module, const char* name, bool isIcon, UINT flags, int width, int height)
{
    const Bytes directory =
        ResourceBytes(module, FindResourceA(module, name, isIcon ? RT_GROUP_ICON : RT_GROUP_CURSOR));
    ByteReader reader{directory};
    const int count = reader.Read<IconDirectoryHeader>().count;
    const Bytes entries = reader.Take(count * resourceEntrySize);
    if (entries.empty())
        return nullptr;

    const SIZE size = ChooseIconEntrySize(entries.data(), resourceEntrySize, count, width, height);
    // The directory only names its images by id; the bits are a separate resource, found by that
    // number below.
    const int number = LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory.data()), isIcon, size.cx, size.cy,
                                                   flags & LR_MONOCHROME);
    const Bytes bits =
        ResourceBytes(module, FindResourceA(module, MAKEINTRESOURCEA(number), isIcon ? RT_ICON : RT_CURSOR));
    if (bits.empty())
        return nullptr;
    return CreateIconFromResourceEx(const_cast<BYTE*>(bits.data()), bits.size(), isIcon, iconFormatVersion, size.cx,
                                    size.cy, flags);
}

std::string NumberedName(long long number)
{
    // FindResource reads "#5" as the integer id 5.
    return "#" + std::to_string(number);
}

std::vector<std::string> IconGroupNames(HMODULE module)
{
    const auto add = [](HMODULE, const char*, char* name, LONG_PTR names) WINAPI -> BOOL {
        // An integer id arrives in the pointer itself and must not be read as text. Real names are
        // copied, as they need not outlive the callback.
        reinterpret_cast<std::vector<std::string>*>(names)->push_back(
            IS_INTRESOURCE(name) ? NumberedName(reinterpret_cast<ULONG_PTR>(name)) : name);
        return TRUE;
    };
    std::vector<std::string> names;
    EnumResourceNamesA(module, RT_GROUP_ICON, add, reinterpret_cast<LONG_PTR>(&names));
    return names;
}

} // namespace

HICON LoadSizedIconImage(HINSTANCE module, const char* name, UINT type, int width, UINT loadFlags, int height)
{
    // LR_SHARED leaves this icon to the system, so the caller must not destroy it, unlike one made
    // by LoadFromResources.
    if (width == 0 || height == 0 || (loadFlags & LR_DEFAULTSIZE))
        return static_cast<HICON>(LoadImageA(module, name, type, 0, 0, loadFlags | LR_DEFAULTSIZE | LR_SHARED));
    if (!(loadFlags & LR_LOADFROMFILE))
        return LoadFromResources(module, name, type == IMAGE_ICON, loadFlags, width, height);

    const std::optional size = ChooseFileSize(name, width, height);
    if (!size)
        return nullptr;
    if (size->cx == 0 || size->cy == 0)
        loadFlags |= LR_DEFAULTSIZE;
    return static_cast<HICON>(LoadImageA(module, name, type, size->cx, size->cy, loadFlags));
}

// Width and height are chosen separately and may come from different entries, so they are made
// equal before use.
SIZE ChooseIconEntrySize(const std::uint8_t* entries, int entrySize, int count, int width, int height)
{
    int cx = ChooseSide(entries, entrySize, count, width);
    int cy = ChooseSide(entries + 1, entrySize, count, height);
    EqualiseIconSize(&cx, &cy, width, height);
    return {cx, cy};
}

void EqualiseIconSize(int* width, int* height, int requestedWidth, int requestedHeight)
{
    // Wide arithmetic keeps the sums below from overflowing when ChooseSide answers INT_MAX,
    // having found no usable side.
    const long long smaller = std::min(*width, *height);
    const long long larger = std::max(*width, *height);
    const int request = *width <= *height ? requestedWidth : requestedHeight;
    const long long threshold = larger <= smaller + smaller / 2 ? (smaller + larger) / 2 : larger - larger / 4;
    *width = *height = smaller < request || threshold >= request ? smaller : larger;
}

HICON ExtractFileIcon(const char* file, int index, int width, int height)
{
    // Past this point both sides are nonzero, so LoadSizedIconImage, called with no flags, cannot
    // take its shared branch.
    if (width == 0 || height == 0)
        return ExtractIconA(Wsl$GetLibInstance(), file, index);

    const Owned<HMODULE> module{LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE)};
    if (!module)
        return nullptr;
    // A negative index is a resource id, so -5 becomes "#5"; otherwise it is a zero-based position
    // in enumeration order. Negating as long long also holds for INT_MIN.
    std::string group = NumberedName(-static_cast<long long>(index));
    if (index >= 0) {
        const std::vector<std::string> groups = IconGroupNames(module.get());
        if (index >= std::ssize(groups))
            return nullptr;
        group = groups[index];
    }
    // An icon made from bits does not depend on the module that they came from.
    return LoadSizedIconImage(module.get(), group.c_str(), IMAGE_ICON, width, 0, height);
}

void GetIconSize(HICON icon, int* width, int* height)
{
    *width = *height = 0;
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info))
        return;
    // GetIconInfo makes new bitmaps that the caller must delete, hence the owners.
    const Owned<HBITMAP> maskBitmap{info.hbmMask};
    const Owned<HBITMAP> colourBitmap{info.hbmColor};
    // Zeroed, so that a failed GetObjectA still yields 0 by 0.
    BITMAP mask{};
    GetObjectA(maskBitmap.get(), sizeof mask, &mask);
    // Such a mask holds the AND half above the XOR half.
    const bool isDoubled =
        !colourBitmap || (mask.bmPlanes == 1 && mask.bmBitsPixel == 1 && mask.bmHeight == 2 * mask.bmWidth);
    *width = mask.bmWidth;
    *height = isDoubled ? mask.bmHeight / 2 : mask.bmHeight;
}
