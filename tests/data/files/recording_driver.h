// A driver entry that serves nothing and writes down every request that reaches it, for FILE blocks that the tests
// lay down themselves. Each file belongs to driver 'A' or 'B', which answer request 91 differently.
#pragma once

#include "support/values.h"

#include <morvane/driver_requests.h>
#include <morvane/errors.h>
#include <morvane/file_blocks.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

struct SeenRequest {
    char driver;
    std::string file;
    int request;
    const void* block;
    RequestWord words[4];
    std::vector<std::string> texts; // popped, the top first
};

struct RecordedFile {
    explicit RecordedFile(std::string fileName, DriverEntry driver);
    RecordedFile(const RecordedFile&) = delete;

    operator Mor_FCBBLK*() { return &block; }
    operator RequestBlock*() { return &block; }

    std::string name;
    char record[8] = {};
    Drv_FCB driverFile{};
    Mor_KEYDESC key{};
    Mor_KEYDESC* keys[1] = {&key};
    Mor_FCBBLK block{};
};

namespace Recording {
// Every request since the last Clear.
inline std::vector<SeenRequest> seen;
// The size of `seen`, for another thread to watch.
inline std::atomic<int> count{0};
// A request that fails with the error, the next time it comes.
inline std::map<int, Error> failures;

inline void Clear()
{
    seen.clear();
    failures.clear();
    count = 0;
}

// "A:35(22) B:22" for the requests that reach the files, with the first word for those that take one.
std::string Sequence();

int Serve(char driver, int request, void* block, const RequestWord* arguments);
inline int DriverA(int request, void* block, const RequestWord* arguments)
{
    return Serve('A', request, block, arguments);
}
inline int DriverB(int request, void* block, const RequestWord* arguments)
{
    return Serve('B', request, block, arguments);
}
} // namespace Recording
