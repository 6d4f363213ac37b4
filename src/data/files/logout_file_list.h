#pragma once

#include <morvane/file_blocks.h>

#include <algorithm>
#include <utility>
#include <vector>

// The list's record. Its fields carry the labels that the record has for programs.
struct LogoutFileEntry {
    std::uint16_t PRIORITY; // the file's number in the transaction
    Mor_FCBBLK* FILE;
};

// The files that a thread's next LOGOUT takes when it names none, in the order of their numbers.
class LogoutFileList {
public:
    void Add(Mor_FCBBLK* file, std::uint16_t priority)
    {
        Remove(file);
        entries.insert(std::ranges::upper_bound(entries, priority, {}, &LogoutFileEntry::PRIORITY), {priority, file});
    }

    // False when the file was not listed.
    bool Remove(const Mor_FCBBLK* file)
    {
        return std::erase_if(entries, [file](const LogoutFileEntry& entry) { return entry.FILE == file; }) != 0;
    }

    // 0 when the file is not listed.
    std::uint16_t PriorityOf(const Mor_FCBBLK* file) const
    {
        const auto found = std::ranges::find(entries, file, &LogoutFileEntry::FILE);
        return found == entries.end() ? 0 : found->PRIORITY;
    }

    std::vector<LogoutFileEntry> TakeAll() { return std::exchange(entries, {}); }

private:
    std::vector<LogoutFileEntry> entries;
};
