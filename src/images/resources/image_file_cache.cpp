// Gives an image that exists only in memory a file, for code that can open nothing else.
#include <morvane/resources.h>

#include "foundation/support/byte_reader.h"
#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"

#include <morvane/dynstr.h>
#include <morvane/os_files.h>

#include <cstdio>
#include <ranges>
#include <string>
#include <vector>

namespace {

// Bounds the search in FindOrWrite when one name after another is taken.
constexpr int mostCandidates = 1000;
constexpr std::size_t blockSize = 32768;

// Borrows the bytes from the caller. A date of 0 means that none is known: it is then neither
// compared nor set.
struct Content {
    Bytes bytes;
    std::uint32_t date;
};

enum class Candidate { Matches, Taken, Free };

// Compares block by block, so that a large file needs little memory: 70000 bytes are read as
// 32768, 32768 and 4464. Bytes of the file beyond the data go unnoticed, so Examine compares the
// lengths first.
bool FileMatchesData(OsHandle file, Bytes data)
{
    std::vector<std::uint8_t> block(blockSize);
    for (ByteReader reader{data}; reader.Remaining() > 0;) {
        const Bytes expected = reader.Take(std::min(blockSize, reader.Remaining()));
        unsigned long read = 0;
        if (__OsReadFile(file, expected.size(), block.data(), &read) != 0 || read != expected.size() ||
            std::memcmp(block.data(), expected.data(), read) != 0)
            return false;
    }
    return true;
}

Candidate Examine(const std::string& path, const Content& content)
{
    OsHandle file;
    // Access denied counts as a name in use, and FindOrWrite goes on to another. Any other error
    // counts as a free name, so a directory that cannot be written to shows up when WriteNewFile
    // fails.
    if (const OsError error = __OsOpenFile(path.c_str(), &file, OpenMode::Read | OpenMode::DenyWrite))
        return error == ERROR_ACCESS_DENIED ? Candidate::Taken : Candidate::Free;
    unsigned long length = 0;
    unsigned long date = 0;
    // The cheap tests come first; the contents are read only when length and date agree.
    const bool matches = __OsGetFileLen(file, &length) == 0 && length == content.bytes.size() &&
                         (content.date == 0 || (__OsFileDate(file, &date) == 0 && date == content.date)) &&
                         FileMatchesData(file, content.bytes);
    __OsCloseFile(file);
    return matches ? Candidate::Matches : Candidate::Taken;
}

bool WriteNewFile(const std::string& path, const Content& content)
{
    OsHandle file;
    if (__OsCreateFile(path.c_str(), &file, CreateAttribute::Normal) != 0)
        return false;
    unsigned long written = 0;
    const bool complete = __OsWriteFile(file, content.bytes.size(), content.bytes.data(), &written) == 0 &&
                          written == content.bytes.size();
    // Set after the write, which would change the date again. The next Examine with this date can
    // then match the file.
    if (complete && content.date != 0)
        __OsSetFileDate(file, content.date);
    // The file is closed even after an incomplete write, so the close stands first in the
    // condition. A failed close counts as a failed write, and the remains are deleted.
    if (__OsCloseFile(file) == 0 && complete)
        return true;
    __OsDeleteFile(path.c_str());
    return false;
}

// At least one, though it may be empty.
std::vector<std::string> Directories(ImageCache kind)
{
    // Entries are separated by semicolons and joined to the file name as they are, so each has to
    // bring its own final backslash.
    const std::string list = kind == ImageCache::Pages ? systemSettings.tempPagePath : systemSettings.tempImagePath;
    std::vector<std::string> directories;
    for (const auto& directory : std::views::split(list, ';'))
        directories.emplace_back(directory.begin(), directory.end());
    // An empty list splits into nothing. The empty entry keeps front() valid and leaves the file
    // name relative to the current directory.
    if (directories.empty())
        directories.emplace_back();
    return directories;
}

std::string NumberedFileName(const std::string& fileName, WORD number)
{
    // Without a dot, rfind gives npos, the largest value, and min turns it into the length. With
    // number 0x1a2b, "picture.png" becomes "pict1a2b.png" and "ab" becomes "ab1a2b".
    const std::size_t dot = std::min(fileName.rfind('.'), fileName.size());
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04x", number);
    return fileName.substr(0, std::min<std::size_t>(dot, 4)) + digits + fileName.substr(dot);
}

struct CachedFile {
    std::string path;
    bool isNew = false;
};

CachedFile FindOrWrite(const std::vector<std::string>& directories, const std::string& fileName, const Content& content)
{
    // An equal file in any directory is reused; new files go to the first directory only.
    for (const std::string& directory : directories) {
        if (Examine(directory + fileName, content) == Candidate::Matches)
            return {directory + fileName};
    }
    std::string path = directories.front() + fileName;
    // The plain name is tried first, then numbers counted up from the data's size, so the same
    // data meets the same names again. A size of 70000 is 0x11170, cut to 16 bits: "picture.png"
    // is followed by "pict1170.png" and "pict1171.png".
    for (int attempt = 0; attempt < mostCandidates; ++attempt) {
        switch (Examine(path, content)) {
        case Candidate::Matches: return {path};
        case Candidate::Free: return WriteNewFile(path, content) ? CachedFile{path, true} : CachedFile{};
        case Candidate::Taken: path = directories.front() + NumberedFileName(fileName, content.bytes.size() + attempt);
        }
    }
    return {};
}

} // namespace

int CacheImageFile(ImageCache kind, const void* data, DynStr& name, std::uint32_t length, std::uint32_t fileDate)
{
    const std::string_view given = name.view();
    // Without a separator, npos + 1 wraps to 0 and the whole name is kept. The copy is needed
    // because `given` points into `name`, which is emptied below.
    const std::string fileName{given.substr(given.find_last_of("\\/:") + 1)};
    const CachedFile file = FindOrWrite(Directories(kind), fileName, {BytesAt(data, length), fileDate});
    name.kill();
    name.cat(file.path.c_str());
    // 1 only if this call wrote the file. Both a reused file and a failure give 0; after a failure
    // the name is empty.
    return file.isNew;
}
