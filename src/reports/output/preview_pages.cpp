// Preview pages as placeable metafile files, and printing them when the program asks.
#include "reports/report/report.h"

#include "images/formats/placeable_header.h"
#include "reports/printers/printer_settings.h"

#include <morvane/api.h>
#include <morvane/errors.h>
#include <morvane/image.h>
#include <morvane/queue.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using FlushPageProcedure = int(MOR_CDECL*)(int previousPage);

PlaceableHeader PageHeader(HDC referenceDC, SIZE printable, POINT offset)
{
    const int lx = GetDeviceCaps(referenceDC, LOGPIXELSX);
    const int ly = GetDeviceCaps(referenceDC, LOGPIXELSY);
    const int width = printable.cx + 2 * offset.x;
    const int height = printable.cy + 2 * offset.y;
    PlaceableHeader header{};
    header.key = PlaceableHeader::expectedKey;
    if (lx >= ly) {
        header.right = static_cast<std::int16_t>(width);
        header.bottom = static_cast<std::int16_t>(ly ? MulDiv(height, lx, ly) : height);
    } else {
        header.right = static_cast<std::int16_t>(lx ? MulDiv(width, ly, lx) : width);
        header.bottom = static_cast<std::int16_t>(height);
    }
    header.unitsPerInch = static_cast<std::uint16_t>(std::max(lx, ly));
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
    const HANDLE file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD failure = WriteAll(file, &header, sizeof header);
    if (failure == ERROR_SUCCESS)
        failure = WriteAll(file, bits.data(), size);
    CloseHandle(file);
    if (failure == ERROR_SUCCESS)
        return;
    // A cut page would be loaded back as a picture that ends part-way; no file is better than that one.
    DeleteFileA(fileName);
    Mor$seterror(static_cast<int>(Error::FileSystemError));
    Mor$setfileerror(std::to_string(failure).c_str(), "A preview page cannot be written");
}

void report::FlushPreview()
{
    if (!previewQueue || !previewQueue->QueueBinding())
        return;
    QueueUseBinding& queue = *previewQueue->QueueBinding();
    const bool ranged = (settings.Flags & PD_PAGENUMS) != 0;
    const int from = settings.nFromPage == PageNotSet ? 1 : settings.nFromPage;
    const int to = settings.nToPage == PageNotSet ? INT32_MAX : settings.nToPage;
    // A QUEUE that holds every page has page p at position p; one that holds the range only starts with its first.
    const bool holdsAll = (state & PreviewAllPages) != 0;
    for (int page = 0;;) {
        page = flushPageProcedure ? reinterpret_cast<FlushPageProcedure>(flushPageProcedure)(page) : page + 1;
        if (page <= 0)
            break;
        if (ranged && page < from)
            continue;
        const int position = ranged && !holdsAll ? page - from + 1 : page;
        if (!queue.HasRecord(position))
            break;
        // The program's procedure may ask for pages in any order, so a page above the range ends nothing.
        if (ranged && page > to)
            continue;
        char name[MAX_PATH + 1] = {};
        previewQueue->GetQueueFieldText(name, sizeof name);
        image* picture = graphicfilterlist::Create().loadimage(this, nullptr, name, 0, nullptr);
        if (!picture)
            continue;
        if (!(state & JobStarted) && !placeholder)
            StartJob();
        state |= JobStarted;
        ::StartPage(referenceDC.get());
        const RECT area{-physicalOffset.x, -physicalOffset.y, picture->width - physicalOffset.x,
                        picture->height - physicalOffset.y};
        picture->draw(referenceDC.get(), &area, nullptr);
        RefRelease(picture);
        ::EndPage(referenceDC.get());
    }
    Mor$FREEqueue(queue.Target());
}
