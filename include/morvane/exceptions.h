// The run-time's own exceptions, and the protected frames that catch them.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

constexpr DWORD abortExceptionCode = 0x6BEF5E41;
constexpr DWORD voidExceptionCode = 0x6BEF5E56;
constexpr DWORD stringExceptionCode = 0x6BEF5E53;
constexpr DWORD longExceptionCode = 0x6BEF5E4C;

// What the long exception carries when the run-time's foundations fail.
namespace LongException {
constexpr int NoSharedBlock = 0;
constexpr int NoModuleSlot = 0x80000;
constexpr int NoThreadData = 0x1000000;
constexpr int BadUnload = 0x4000000;
constexpr int NoEvaluator = 0x4000000;
constexpr int NoMemory = 0x8000000;
constexpr int NoThreadRecord = 0x10000000;
} // namespace LongException

// These three return when a guard chooses to resume. An owned text comes from the run-time's allocator and is freed
// by the guard that handles the exception.
MOR_API void RaiseLong(int code);
MOR_API void RaiseString(const char* text, int owned);
MOR_API void RaiseVoid();

// Unwinds the thread's body as part of a close-down. No catch routine sees it, and it cannot be resumed.
MOR_API void RaiseAbort(int mode);

// A body to run under _ProtectedRun, together with the decision what to catch. The catch routines run before any
// unwinding and answer true to abandon the body.
class MOR_CLASS CPPEH {
public:
    static constexpr unsigned catchLong = 1;
    static constexpr unsigned catchString = 2;
    static constexpr unsigned catchAll = 4; // offers CatchAll whatever the two bits above do not claim

    explicit CPPEH(unsigned mask) : mask{mask} {}
    CPPEH(const CPPEH&) = delete;

    virtual void MOR_CDECL Body() = 0;
    // Answers EXCEPTION_EXECUTE_HANDLER, EXCEPTION_CONTINUE_SEARCH or EXCEPTION_CONTINUE_EXECUTION.
    virtual int MOR_CDECL Filter(EXCEPTION_POINTERS* pointers);
    // Runs when the inner frames have been unwound for an exception that this guard handles.
    virtual void MOR_CDECL Handler(EXCEPTION_POINTERS* pointers);
    // Runs when an outer frame unwinds through this guard.
    virtual void MOR_CDECL Unwind(EXCEPTION_POINTERS* pointers);
    // Releases what the guard holds. Unwinding runs this in place of the destructor.
    virtual void MOR_CDECL Destruct();
    virtual bool MOR_CDECL CatchLong(int code);
    virtual bool MOR_CDECL CatchString(const char* text);
    virtual bool MOR_CDECL CatchAll();
    // Destructs and frees a guard that was made with new.
    virtual void MOR_CDECL Delete();

    // A catch routine answers with this to resume at the fault.
    bool Continue();

    // Whether the exception is none of a guard's business: anything but an access violation or one of our own.
    static bool PassThrough(const EXCEPTION_POINTERS* pointers);
    // Offers the stored exception to the catch routines and answers as Filter does.
    int RTLFilter();

protected:
    ~CPPEH() = default;

    EXCEPTION_POINTERS* exception = nullptr;
    unsigned mask;
};
static_assert(sizeof(CPPEH) == 12);

// Runs the guard's body. Returns when the body does, or when the guard has handled an exception.
MOR_API void _ProtectedRun(CPPEH* guard);
