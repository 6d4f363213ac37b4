#include <morvane/directories.h>

#include "core/stack/stack_text.h"
#include "foundation/os/system_name.h"
#include "foundation/support/owned.h"

#include <morvane/dates.h>
#include <morvane/errors.h>
#include <morvane/strings.h>

namespace {

constexpr DWORD selectingAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
constexpr DWORD reportedAttributes = selectingAttributes | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;

enum class Precision { Seconds, Dos };

// What a system function makes of a path. Where that fails, the path stays as it is.
std::string ConvertPath(const std::string& path, auto convert)
{
    const SystemName name{path.c_str()};
    char converted[MAX_PATH];
    const DWORD length = name.Fits() ? convert(name.Text(), converted) : 0;
    if (length == 0 || length >= MAX_PATH)
        return path;
    SystemNameToAnsi(converted);
    return converted;
}

std::string FullPath(const std::string& path)
{
    return ConvertPath(path.empty() ? "." : path,
                       [](const char* name, char* out) { return GetFullPathNameA(name, MAX_PATH, out, nullptr); });
}

SYSTEMTIME LocalTime(const FILETIME& time, Precision precision)
{
    FILETIME local{};
    FileTimeToLocalFileTime(&time, &local);
    SYSTEMTIME parts{};
    FileTimeToSystemTime(&local, &parts);
    if (precision == Precision::Dos)
        parts.wSecond -= parts.wSecond % 2;
    return parts;
}

template <std::size_t size>
void StoreName(char (&field)[size], const char* name)
{
    Mor$storestr(field, size, name, std::strlen(name));
}

DirectoryEntry Describe(const WIN32_FIND_DATAA& found, Precision precision)
{
    const SYSTEMTIME written = LocalTime(found.ftLastWriteTime, precision);
    const TimeParts time{LOBYTE(written.wHour), LOBYTE(written.wMinute), LOBYTE(written.wSecond), 0};
    DirectoryEntry entry{{},
                         Mor$DATE(written.wMonth, written.wDay, written.wYear),
                         Mor$time2abs(&time),
                         found.nFileSizeLow,
                         static_cast<std::uint8_t>(found.dwFileAttributes & reportedAttributes)};
    StoreName(entry.shortName, *found.cAlternateFileName ? found.cAlternateFileName : found.cFileName);
    return entry;
}

void ForEachMatch(auto visit)
{
    const SystemName pattern{PopClipped().c_str()};
    WIN32_FIND_DATAA found;
    const Owned<HANDLE, ReleaseWith<FindClose>> search{pattern.Fits() ? FindFirstFileA(pattern.Text(), &found)
                                                                      : nullptr};
    for (bool more = static_cast<bool>(search); more; more = FindNextFileA(search.get(), &found)) {
        SystemNameToAnsi(found.cFileName);
        SystemNameToAnsi(found.cAlternateFileName);
        visit(found, found.dwFileAttributes & selectingAttributes);
    }
}

// A QUEUE whose record is too short gets as much as it holds.
template <typename Entry>
void AddEntry(QueueBlock* queue, const Entry& entry)
{
    if (queue)
        std::memcpy(queue->buffer, &entry, std::min<std::size_t>(sizeof entry, queue->recordSize));
    Mor$ADDqueue(queue);
}

} // namespace

void Mor$SETPATH()
{
    const OsError failure = SystemName{PopClipped().c_str()}.Apply(SetCurrentDirectoryA);
    SetError(failure ? Error::PathNotFound : Error::None);
}

void Mor$SHORTPATH()
{
    Mor$clearerror();
    const std::string path = PopClipped();
    PushText(ConvertPath(path.empty() ? FullPath(path) : path,
                         [](const char* name, char* out) { return GetShortPathNameA(name, out, MAX_PATH); }));
}

void Mor$LONGPATH()
{
    Mor$clearerror();
    const std::string full = FullPath(PopClipped());
    char expanded[MAX_PATH] = "";
    _OsShortToLongFilename(full.c_str(), expanded);
    PushText(*expanded ? expanded : full.c_str());
}

void Mor$DIRECTORY(QueueBlock* queue, int attributes)
{
    ForEachMatch([&](const WIN32_FIND_DATAA& found, DWORD special) {
        if ((special & attributes) == special)
            AddEntry(queue, Describe(found, Precision::Dos));
    });
}

void Mor$LFNDIRECTORY(QueueBlock* queue, int attributes)
{
    ForEachMatch([&](const WIN32_FIND_DATAA& found, DWORD special) {
        if (special != 0 && (special & attributes) == 0)
            return;
        LongDirectoryEntry entry{{}, Describe(found, Precision::Seconds)};
        StoreName(entry.name, found.cFileName);
        AddEntry(queue, entry);
    });
}
