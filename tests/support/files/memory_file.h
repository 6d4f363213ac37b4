// One FILE block's use of a table of the MEMORY driver.
#pragma once

#include "foundation/support/owned.h"
#include "memory_table.h"

#include <morvane/class_desc.h>
#include <morvane/file_driver.h>
#include <morvane/trace_file.h>

#include <cstdlib>

struct MemoryRequest {
    int opcode;
    const RequestWord* arguments;
    Drv_KCB* key = nullptr;
    std::string text{};     // the top of the value stack, for a request that takes a text
    std::string property{}; // the one beneath, for a request that takes two
    int result = 0;
    std::string textResult{};
};

// It lives while the file is open, or else for one request.
class MemoryFile : public Drv_FCB {
public:
    explicit MemoryFile(Mor_FCBBLK& file);
    ~MemoryFile();

    // Null for a KEY block that is not this file's.
    Drv_KCB* FindKey(const Mor_KEYDESC* key);
    // Carries out a request that the state check has passed.
    Error Serve(MemoryRequest& request);

private:
    using HeapString = std::unique_ptr<char, ReleaseWith<std::free>>;

    const char* Keep(const char* text, int lengthCode);

    Error ServeTable(MemoryRequest& request);
    Error Open(unsigned mode);
    Error Command(MemoryRequest& request);
    Error PlannedError(int request);

    std::string SortKey(unsigned order, bool* isBlank = nullptr);
    std::string CurrentEntry(unsigned order) const;
    std::string EntryIn(std::string position, unsigned order);
    Error Start(unsigned order, std::string first, std::string last);
    Error StartAtRow(unsigned order, unsigned pointer);
    const std::string* Neighbour(bool forward) const;
    const std::string* Step(bool forward);
    Error Skip(int count);
    Error Read(unsigned pointer);

    MemoryRow RowInBuffers();
    bool IsDuplicate(const MemoryRow& row, unsigned except, const Drv_KCB* onlyKey = nullptr) const;
    Error Write(unsigned pointer, std::optional<MemoryRow> row);
    Error Add();
    Error Change(std::optional<MemoryRow> row);
    void ReleaseHolds();
    Error ServeBlob(MemoryRequest& request);

    std::vector<HeapString> texts;
    std::vector<Drv_KCB> keys;
    const ClassDesc layout;
    FieldUfoCache fields;
    std::unique_ptr<TraceFile> ownTrace;
    std::shared_ptr<MemoryTable> table;

    // The sequence: NEXT reads the first entry from `forwardFrom` on and PREVIOUS the last up to `backwardFrom`. Once a
    // row has been read both are its entry, which is then passed over.
    unsigned sequenceOrder = 0;
    std::string forwardFrom;
    std::string backwardFrom;
    bool isOnRow = false;

    unsigned current = 0;
    std::optional<MemoryRow> watched;
    bool skipsMemos = false;
    std::vector<std::string> blobs; // by MEMO number less one
    std::vector<std::pair<unsigned, std::optional<MemoryRow>>> undoLog;
};
