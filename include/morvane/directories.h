// The built-ins for the file system's directories.
#pragma once

#include <morvane/queue.h>

#include <cstdint>

// The records that the QUEUEs of DIRECTORY and LFNDIRECTORY must begin with. Names are padded with blanks; the date and
// time are those of the last change, in local time.
struct [[gnu::packed]] DirectoryEntry {
    char shortName[13];
    std::int32_t date;
    std::int32_t time;
    std::uint32_t size;
    std::uint8_t attributes;
};
static_assert(sizeof(DirectoryEntry) == 26);

struct [[gnu::packed]] LongDirectoryEntry {
    char name[256];
    DirectoryEntry details;
};
static_assert(sizeof(LongDirectoryEntry) == 282);

// Pops a path and makes it the current directory. Clears ERRORCODE, or sets 3.
MOR_API void Mor$SETPATH();

// Replace the path on the value stack, or the current directory for an empty one, by its short or its full long form.
// They clear ERRORCODE.
MOR_API void Mor$SHORTPATH();
MOR_API void Mor$LONGPATH();

// Pop a pattern and add an entry for each match. Hidden (2), system (4) and directory (0x10) entries are listed by
// DIRECTORY when `attributes` has all of their bits, and by LFNDIRECTORY when it has any.
MOR_API void Mor$DIRECTORY(QueueBlock* queue, int attributes);
MOR_API void Mor$LFNDIRECTORY(QueueBlock* queue, int attributes);
