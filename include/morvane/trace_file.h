// The log of the requests that reach a driver.
#pragma once

#include <morvane/file_blocks.h>
#include <morvane/interface.h>

struct field_descriptor;
class TraceLogFile;

// A driver makes one for each file. Objects that name the same log share it, and their lines never mix. Failures are
// not reported: a log that cannot be written swallows its lines. Drivers call StopLogging by slot, the fourth, after
// those of its base; the destructor follows it.
class MOR_CLASS TraceFile : public ThreadedCInterface {
public:
    // Takes its settings from the driver's profile and from the options of the file, which may be null.
    TraceFile(const char* driverName, Drv_FCB* file);

    // Closes the log and switches tracing off.
    virtual void MOR_CDECL StopLogging();
    virtual ~TraceFile();

    void StartLogging(const char* name);
    void OpenFile();
    unsigned char Logging() const { return log != nullptr; }

    // Handles one option, and answers 1 when it was LOGFILE=name[message] or ALLOWDETAILS.
    unsigned char Parse(Drv_FCB* file, const char* option);

    // Begins the line anew with the process, the thread and the time.
    void StartLine();
    // These add a text, with unprintable characters escaped. A text that ends the line is read up to its terminator.
    void Message(const char* text, unsigned char endLine);
    void MessageStr(const char* text, unsigned lengthCode, unsigned char endLine);
    // These add a field's value.
    void WriteField(Drv_FLD* field, void* value);
    void WriteField(field_descriptor* field, void* value);

    // Adds the text, if any, and answers the time in hundredths of a second from which the calls below measure.
    long StartTiming(const char* text);
    // Ends the line with the text, if any, and the time taken.
    void EndTime(long start, const char* text);

    // The line of one request, and the details when they are switched on. The result is 0 or an error code.
    void WriteOp(const Drv_FCB* file, const Drv_KCB* key, int request, long result, int start);
    void WriteOp(Mor_VCBBLK* view, int request, long start, int result);

    char* logName = nullptr;
    TraceLogFile* log = nullptr;
    DynStr line;
    std::uint8_t tracing = 0; // callers test it: the object itself writes whenever it is asked to
    std::uint8_t details = 0; // declarations and field values are written too
    std::uint8_t flush = 0;   // every piece of a line is written at once
    std::uint8_t atLineStart = 1;
    unsigned written = 0; // of the line
    char scratch[255]{};
    DynStr logBase;
    DynStr section;

protected:
    void MOR_CDECL DestroyInPlace() override;
    void MOR_CDECL DeleteThis() override;

private:
    bool ApplyOptions(Drv_FCB* file, const char* options, bool list);
    void SetLogName(const char* name);
    void WriteResult(int result, long start);
};
