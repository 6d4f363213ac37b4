#pragma once

#include <morvane/file_blocks.h>

#include <algorithm>
#include <utility>
#include <vector>

struct LogoutFileEntry {
    std::uint16_t priority;
    Mor_FCBBLK* file;
};

// The files that a thread's next LOGOUT takes when it names none, in the order of their numbers.
class LogoutFileList {
public:
    void Add(Mor_FCBBLK* file, std::uint16_t priority)
    {
        Remove(file);
        entries.insert(std::ranges::upper_bound(entries, priority, {}, &LogoutFileEntry::priority), {priority, file});
    }

    // False when the file was not listed.
    bool Remove(const Mor_FCBBLK* file)
    {
        return std::erase_if(entries, [file](const LogoutFileEntry& entry) { return entry.file == file; }) != 0;
    }

    // 0 when the file is not listed.
    std::uint16_t PriorityOf(const Mor_FCBBLK* file) const
    {
        const auto found = std::ranges::find(entries, file, &LogoutFileEntry::file);
        return found == entries.end() ? 0 : found->priority;
    }

    std::vector<LogoutFileEntry> TakeAll() { return std::exchange(entries, {}); }

private:
    std::vector<LogoutFileEntry> entries;
};
