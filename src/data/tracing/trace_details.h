// What the log shows besides the requests: declarations and the values of fields.
#pragma once

#include "data/drivers/driver_texts.h"

#include <morvane/class_desc.h>
#include <morvane/trace_file.h>

#include <algorithm>

// Columns count from the start of the line, prefix included.
constexpr unsigned kTraceValueColumn = 36;

// Writes the details of one file.
class TraceDetails {
public:
    TraceDetails(TraceFile& trace, const Mor_FCBBLK& file);

    void WriteDeclaration(const Drv_FCB& driverFile);

    // A GROUP, and a number that names nothing, write nothing. Both count from 1.
    void WriteFieldValue(unsigned number);
    void WriteMemoValue(unsigned number);
    void WriteAllFieldValues();
    void WriteAllMemoValues();

private:
    void Add(std::string_view text) { trace.MessageStr(text.data(), text.size(), false); }
    void EndLine() { trace.Message(nullptr, true); }
    void AddNameAttribute(const char* separator, std::string_view name);

    void WriteFileLine(const Drv_FCB& driverFile);
    void WriteKeyLine(const Mor_KEYDESC& key);
    void WriteMemoLine(const Mor_MEMODESC& memo);
    void WriteFieldLines(unsigned first, unsigned last, unsigned column);
    void WriteFieldLine(unsigned number, unsigned column);
    void WriteEnd(unsigned column);
    bool IsDateAndTime(unsigned number) const;
    void WriteHexDump(std::string_view bytes);

    TraceFile& trace;
    const Mor_FCBBLK& file;
    const ClassDesc layout;
    // What the driver knows of, where it has said so.
    const unsigned fieldCount;
    const unsigned memoCount;
};

// Appends blanks up to the column, or one blank when the line is already beyond it.
void PadTraceLine(TraceFile& trace, unsigned column);

// True the first time that the process asks about a FILE or VIEW block.
bool IsFirstTraceOf(const void* block);
