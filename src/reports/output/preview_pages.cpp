// The preview's pages: recorded as metafiles, named by the program or as temporary files, written as placeable metafile
// files and added to the PREVIEW QUEUE.
#include "reports/output/preview_pages.h"

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "images/formats/placeable_header.h"

#include <morvane/api.h>
#include <morvane/errors.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char tempPrefix[] = "MOR";
// A name of this length and its closing null fill a MAX_PATH buffer exactly.
constexpr std::size_t longestPageName = MAX_PATH - 1;

using PageNameProcedure = void(MOR_CDECL*)(int page);

// A text of blanks only comes back empty: find_last_not_of answers npos, and npos + 1 wraps to 0,
// so the erase takes everything.
std::string TrimmedRight(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The extent is the printable area plus the offset on both sides. One unitsPerInch serves both
// axes, so the coarser axis is scaled up to the finer: 4800 by 3000 pixels at 600 by 300 per inch
// become 4800 by 6000 at 600.
PlaceableHeader PageHeader(HDC referenceDC, SIZE printable, POINT offset)
{
    const int lx = GetDeviceCaps(referenceDC, LOGPIXELSX);
    const int ly = GetDeviceCaps(referenceDC, LOGPIXELSY);
    const int width = printable.cx + 2 * offset.x;
    const int height = printable.cy + 2 * offset.y;
    PlaceableHeader header{};
    header.key = PlaceableHeader::expectedKey;
    // An axis with a resolution of 0 is left unscaled, since MulDiv answers -1 for a divisor of 0.
    if (lx >= ly) {
        header.right = static_cast<std::int16_t>(width);
        header.bottom = static_cast<std::int16_t>(ly ? MulDiv(height, lx, ly) : height);
    } else {
        header.right = static_cast<std::int16_t>(lx ? MulDiv(width, ly, lx) : width);
        header.bottom = static_cast<std::int16_t>(height);
    }
    header.unitsPerInch = static_cast<std::uint16_t>(std::max(lx, ly));
    // The checksum is the XOR of the 16-bit words before it, so every other field must be set by
    // now.
    std::array<std::uint16_t, offsetof(PlaceableHeader, checksum) / sizeof(std::uint16_t)> words{};
    std::memcpy(words.data(), &header, sizeof words);
    std::uint16_t checksum = 0;
    for (const std::uint16_t word : words)
        checksum ^= word;
    header.checksum = checksum;
    return header;
}

// The system's error number when not every byte reached the file, else ERROR_SUCCESS.
DWORD WriteAll(HANDLE file, const void* data, DWORD size)
{
    // A failed write that leaves no error number is answered as ERROR_WRITE_FAULT, since
    // ERROR_SUCCESS would tell the caller that all was written.
    DWORD written = 0;
    if (!WriteFile(file, data, size, &written, nullptr))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : static_cast<DWORD>(ERROR_WRITE_FAULT);
    // A disk file takes fewer bytes than it was given only when the disk is full.
    return written == size ? static_cast<DWORD>(ERROR_SUCCESS) : static_cast<DWORD>(ERROR_DISK_FULL);
}

} // namespace

void PageFileWriter(HMETAFILE page, const char* fileName, HDC referenceDC, SIZE printable, POINT physicalOffset)
{
    if (!fileName || !*fileName || !page)
        return;
    // The bits are fetched whole before the file is opened, because CREATE_ALWAYS empties a file
    // that already has the name.
    const UINT size = GetMetaFileBitsEx(page, 0, nullptr);
    std::vector<BYTE> bits;
    try {
        bits.resize(size);
    } catch (const std::bad_alloc&) {
        return Mor$seterror(static_cast<int>(Error::InsufficientMemory));
    }
    if (size == 0 || GetMetaFileBitsEx(page, size, bits.data()) != size)
        return;
    const PlaceableHeader header = PageHeader(referenceDC, printable, physicalOffset);
    DWORD failure = ERROR_SUCCESS;
    {
        // The file is opened without sharing, so the inner block must end and close it before
        // DeleteFileA can remove it.
        const Owned<HANDLE> file{
            CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
        if (!file)
            return;
        failure = WriteAll(file.get(), &header, sizeof header);
        if (failure == ERROR_SUCCESS)
            failure = WriteAll(file.get(), bits.data(), size);
    }
    if (failure == ERROR_SUCCESS)
        return;
    // A cut page would be loaded back as a picture that ends part-way; no file is better than that one.
    DeleteFileA(fileName);
    Mor$seterror(static_cast<int>(Error::FileSystemError));
    Mor$setfileerror(std::to_string(failure).c_str(), "A preview page cannot be written");
}

HDC PreviewPages::OpenPage(const PagePlan&)
{
    const PageDevice now = device.Device();
    recording.reset(CreateMetaFileA(nullptr));
    const HDC dc = recording.get();
    if (now.rightToLeft)
        SetLayout(dc, LAYOUT_RTL);
    // Position 0,0 is the corner of the printable area, not of the paper. With an offset of 100 by
    // 50 and 4800 by 6400 printable, the window starts at -100,-50 and spans 5000 by 6500, the
    // same sums that PageHeader uses.
    SetWindowOrgEx(dc, -now.offset.x, -now.offset.y, nullptr);
    SetWindowExtEx(dc, now.printable.cx + 2 * now.offset.x, now.printable.cy + 2 * now.offset.y, nullptr);
    return dc;
}

void PreviewPages::ClosePage(const PagePlan& page)
{
    // The page name procedure is the program's code, which can raise.
    const Unwound<Owned<HMETAFILE>> finished{Finish(recording)};
    std::string name;
    if (pageNameProcedure) {
        reinterpret_cast<PageNameProcedure>(pageNameProcedure)(page.number);
        name = TrimmedRight(PopText()).substr(0, longestPageName);
    } else {
        char directory[MAX_PATH] = {};
        char file[MAX_PATH] = {};
        // With 0 as its number GetTempFileNameA creates the file itself, so it is noted for
        // deletion even before the page is written over it. If either call fails, the name stays
        // empty and the page is neither queued nor written.
        if (GetTempPathA(sizeof directory, directory) && GetTempFileNameA(directory, tempPrefix, 0, file)) {
            name = file;
            filesToDelete.push_back(name);
        }
    }
    if (name.empty())
        return;
    if (queue)
        queue->AddQueueEntry(name.c_str());
    const PageDevice now = device.Device();
    PageFileWriter(finished->get(), name.c_str(), now.dc, now.printable, now.offset);
}

void PreviewPages::AddTempImage(const char* name)
{
    // When the program names the pages, the images are left to it and never noted here.
    if (!name || pageNameProcedure)
        return;
    std::string path = name;
    // Only a bare name is put in the directory for temporary images: P1.WMF becomes C:\TMP\P1.WMF,
    // while D:P1.WMF stays as it is.
    if (path.find_first_of("\\:") == std::string::npos) {
        std::string directory = systemSettings.tempImagePath;
        if (!directory.empty() && directory.back() != '\\')
            directory += '\\';
        path = directory + path;
    }
    filesToDelete.push_back(path);
}

void PreviewPages::DeleteFiles()
{
    for (const std::string& file : filesToDelete)
        DeleteFileA(file.c_str());
    // Emptying the list keeps a later call from deleting a new file that has taken an old name.
    filesToDelete.clear();
}
