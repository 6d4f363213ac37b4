#include "foundation/errors/unwinding.h"

#include <morvane/exceptions.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr unsigned resumeRequested = 0x80000000;

// What the compiler's own setjmp stores. The C library's would unwind the frames a second time.
using JumpBuffer = void* [5];

// The handling of a stack overflow runs on a stack of its own. The system's dispatch of the overflow leaves the thread
// less than a page of its stack, how much less depending on the system (on some, too little for RtlUnwind's own
// frame), while the report, its dialog and the frames that the unwinding cleans up need more. Frames that the handling
// registers there lie outside the thread's stack, where the system does not look for handlers, which is why the
// dialog keeps its own stack as well.
constexpr SIZE_T spareStackSize = 0x10000;

// Calls the function with its argument on the stack whose top is given, and comes back to this one.
[[gnu::noinline]] void CallOnStack(char* top, void (*function)(void*), void* argument)
{
    asm volatile("xchgl %%esi, %%esp\n\t"
                 "pushl %%esi\n\t"
                 "subl $8, %%esp\n\t"
                 "pushl %1\n\t"
                 "call *%2\n\t"
                 "addl $12, %%esp\n\t"
                 "popl %%esp"
                 : "+S"(top)
                 : "r"(argument), "r"(function)
                 : "eax", "ecx", "edx", "memory", "cc");
}

struct ProtectedFrame : ExceptionFrame {
    explicit ProtectedFrame(CPPEH& guard) : ExceptionFrame{OnException}, guard{guard} {}

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* link, CONTEXT* context, void*)
    {
        auto& frame = static_cast<ProtectedFrame&>(*link);
        if (frame.handled)
            return ExceptionContinueSearch;
        if (IsUnwinding(*record)) {
            EXCEPTION_POINTERS pointers{record, context};
            frame.guard.Unwind(&pointers);
            return ExceptionContinueSearch;
        }
        if (record->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
            return frame.HandleOnSpareStack(record, context);
        return frame.Handle(record, context);
    }

    // Ends in the code after the body when the guard handles the exception.
    EXCEPTION_DISPOSITION Handle(EXCEPTION_RECORD* record, CONTEXT* context)
    {
        EXCEPTION_POINTERS pointers{record, context};
        const int verdict = guard.Filter(&pointers);
        if (verdict == EXCEPTION_CONTINUE_SEARCH)
            return ExceptionContinueSearch;
        if (verdict < 0)
            return ExceptionContinueExecution;

        EXCEPTION_RECORD unwinding = *record; // unwinding marks the record that it is given
        UnwindTo(this, &unwinding);
        handled = true;
        guard.Handler(&pointers);
        __builtin_longjmp(afterBody, 1);
    }

    // Without the memory for a stack of its own the handling tries the thread's.
    EXCEPTION_DISPOSITION HandleOnSpareStack(EXCEPTION_RECORD* record, CONTEXT* context)
    {
        spareStack =
            static_cast<char*>(VirtualAlloc(nullptr, spareStackSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (!spareStack)
            return Handle(record, context);
        struct Call {
            ProtectedFrame& frame;
            EXCEPTION_RECORD* record;
            CONTEXT* context;
            EXCEPTION_DISPOSITION disposition = ExceptionContinueSearch;
        } call{*this, record, context};
        CallOnStack(
            spareStack + spareStackSize,
            [](void* argument) {
                auto& call = *static_cast<Call*>(argument);
                call.disposition = call.frame.Handle(call.record, call.context);
            },
            &call);
        ReleaseSpareStack();
        return call.disposition;
    }

    void ReleaseSpareStack()
    {
        if (spareStack)
            VirtualFree(std::exchange(spareStack, nullptr), 0, MEM_RELEASE);
    }

    CPPEH& guard;
    bool handled = false;
    char* spareStack = nullptr;
    JumpBuffer afterBody;
};

void Raise(DWORD code, DWORD flags, std::initializer_list<ULONG_PTR> parameters)
{
    RaiseException(code, flags, parameters.size(), parameters.begin());
}

} // namespace

// RtlUnwind does not preserve the registers that a caller relies on.
[[gnu::noinline]] void ExceptionFrame::UnwindTo(ExceptionFrame* target, EXCEPTION_RECORD* record)
{
    auto* unwind = &RtlUnwind;
    asm volatile("pushl %%ebp\n\t"
                 "pushl $0\n\t"
                 "pushl %1\n\t"
                 "pushl $1f\n\t"
                 "pushl %0\n\t"
                 "call *%2\n"
                 "1:\tpopl %%ebp"
                 : "+a"(target), "+c"(record), "+d"(unwind)
                 :
                 : "ebx", "esi", "edi", "memory", "cc");
}

void _ProtectedRun(CPPEH* guard)
{
    if (!guard)
        return;
    ProtectedFrame frame{*guard};
    if (__builtin_setjmp(frame.afterBody) == 0)
        frame.guard.Body();
    else
        frame.ReleaseSpareStack();
}

void RaiseAbort(int mode)
{
    Raise(abortExceptionCode, EXCEPTION_NONCONTINUABLE, {static_cast<ULONG_PTR>(mode)});
}

void RaiseVoid()
{
    Raise(voidExceptionCode, 0, {});
}

void RaiseString(const char* text, int owned)
{
    Raise(stringExceptionCode, 0, {reinterpret_cast<ULONG_PTR>(text), static_cast<ULONG_PTR>(owned)});
}

void RaiseLong(int code)
{
    Raise(longExceptionCode, 0, {static_cast<ULONG_PTR>(code)});
}

int CPPEH::Filter(EXCEPTION_POINTERS* pointers)
{
    exception = pointers;
    return PassThrough(pointers) ? EXCEPTION_CONTINUE_SEARCH : RTLFilter();
}

bool CPPEH::PassThrough(const EXCEPTION_POINTERS* pointers)
{
    // Those of debuggers, of managed code and of other compilers' C++.
    constexpr DWORD foreignCodes[] = {EXCEPTION_BREAKPOINT, EXCEPTION_SINGLE_STEP,
                                      0x4000001E,           0x4000001F,
                                      0xE0434F4D,           0xE0434F4E,
                                      0xE0434352,           0xE06D7363};
    constexpr DWORD examinedCodes[] = {EXCEPTION_ACCESS_VIOLATION, abortExceptionCode, voidExceptionCode,
                                       stringExceptionCode, longExceptionCode};

    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (std::ranges::count(foreignCodes, record.ExceptionCode))
        return true;
    return !ExceptionFrame::IsUnwinding(record) && !std::ranges::count(examinedCodes, record.ExceptionCode);
}

int CPPEH::RTLFilter()
{
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode == abortExceptionCode)
        return EXCEPTION_CONTINUE_SEARCH;

    bool handled = false;
    if (record.ExceptionCode == longExceptionCode && (mask & catchLong))
        handled = CatchLong(static_cast<int>(record.ExceptionInformation[0]));
    else if (record.ExceptionCode == stringExceptionCode && (mask & catchString))
        handled = CatchString(reinterpret_cast<const char*>(record.ExceptionInformation[0]));
    else if (mask >= catchAll)
        handled = CatchAll();

    const bool resume = mask & resumeRequested;
    mask &= ~resumeRequested;
    if (handled)
        return EXCEPTION_EXECUTE_HANDLER;
    return resume ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

void CPPEH::Handler(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.ExceptionCode == stringExceptionCode && record.ExceptionInformation[1])
        std::free(reinterpret_cast<void*>(record.ExceptionInformation[0]));
}

void CPPEH::Unwind(EXCEPTION_POINTERS*)
{
    Destruct();
}

void CPPEH::Destruct() {}

void CPPEH::Delete()
{
    Destruct();
    operator delete(this);
}

bool CPPEH::CatchLong(int)
{
    return false;
}

bool CPPEH::CatchString(const char*)
{
    return false;
}

bool CPPEH::CatchAll()
{
    return false;
}

bool CPPEH::Continue()
{
    mask |= resumeRequested;
    return false;
}
