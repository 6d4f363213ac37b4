// The library's own init table, to which any source file can add a record.
#pragma once

#include <morvane/modules.h>

// Higher priorities start earlier and end later.
namespace InitPriority {
constexpr int Threads = 200; // above this, termination routines find no thread record
constexpr int System = 100;
constexpr int Default = 30;
} // namespace InitPriority

// A static object that adds a record to the table:
//     const LibraryInit init{{.priority = InitPriority::Default, .processInit = Start, .processTerm = Stop}};
// The routines run under the loader's lock, while every static object of the library exists.
class LibraryInit {
public:
    explicit LibraryInit(const ModuleInitRecord& record);
};

ModuleDescriptor& LibraryModule();

// Whether the library is being let go because its process ends, which has killed its other threads wherever they were.
bool ProcessIsEnding();
