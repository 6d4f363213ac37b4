// The per-thread error state behind ERRORCODE() and ERROR(), and run-time errors.
//
// In a thread without a thread record every routine of the error state raises the long exception NoThreadRecord.
#pragma once

#include <morvane/api.h>
#include <morvane/error_codes.h>

#include <cstddef>
#include <cstdint>

// What ErrorBlock::save copies out. The texts are padded with blanks and not terminated.
struct ErrorState {
    std::uint32_t systemError;
    std::int32_t code;
    int stdErrno;
    const void* file; // the FILE control block that caused the error
    char text[256];
    char fileMessage[256];
    char fileCode[80];
};
static_assert(sizeof(ErrorState) == 608 && offsetof(ErrorState, text) == 16);

struct SavedErrorState;

// One thread's error state.
class MOR_CLASS ErrorBlock {
public:
    // The calling thread's block, made on first use. Null when there is none and the run-time has closed down.
    static ErrorBlock* Current();

    // Copy the calling thread's state to and from a buffer the size of an ErrorState.
    static void save(void* buffer);
    static void restore(const void* buffer);

    ErrorState state{};
    SavedErrorState* saved = nullptr;
    // Stands in the word where the block once named the library copy that made it, which nothing reads.
    bool isClear = false; // spares the built-ins that succeed from blanking the texts over and over
    alignas(4) char message[256]{};
};
static_assert(sizeof(ErrorBlock) == 872 && offsetof(ErrorBlock, saved) == 608);
static_assert(offsetof(ErrorBlock, message) == 616);

// A text that is not terminated.
struct ErrorSpan {
    const char* text;
    std::uint32_t length;
};

// Sets ERRORCODE and ERROR and forgets the error file. Code 0 stands for the system's last error, and clears the
// state only when there is none.
MOR_API void Mor$seterror(int code);
MOR_API void Mor$clearerror();

// Sets FILEERRORCODE and FILEERRORMSG. Without a message, one is made from the code.
MOR_API void Mor$setfileerror(const char* code, const char* message);
MOR_API void Mor$SetErrorFile(const void* fileControlBlock);

// Appends a blank and the text to ERROR.
MOR_API void Mor$appendtoerror(const char* text);

// Answers 99 when the thread has no error state.
MOR_API int Mor$ERRORCODE();

// ERROR with all its padding: in place, or copied and terminated.
MOR_API void Mor$ErrorString(ErrorSpan* span);
MOR_API char* Mor$ERROR(char* buffer, unsigned size);

// The name of the error file. When checked, a name that cannot be read gives the null span.
MOR_API void Mor$ERRORFILENAME(ErrorSpan* span, int checked);

// Each pushes its text on the value stack.
MOR_API void Mor$ERRORFILE();
MOR_API void Mor$FILEERRORCODE();
MOR_API void Mor$FILEERRORMSG();

// The text of an error number, valid until the thread next asks for one or sets an error.
MOR_API const char* Mor$err_message(int code);

// Push and pop the whole state, the system's last error included.
MOR_API void Mor$pusherrcodes();
MOR_API void Mor$poperrcodes();

// Sets the error and reports it as a run-time error; number 0 reports the message alone. Returns only when the
// user chooses to go on.
MOR_API void Mor$rterr(int number, const char* message);

// Reports a trap at an address of the program.
MOR_API void RuntimeTrap(int number, const void* point, const void* frame);

// Shows the text, or pushes it, calls the program's fatal-error hook and ends the process with exit code 2.
MOR_API void RuntimeErrorHalt(int number, const char* text, const void* frame);

// Compiled code calls these when a check fails. Each reports its trap at the caller's address.
MOR_API void Mor$TrapNilPointer();
MOR_API void Mor$TrapOverflow();
MOR_API void Mor$TrapRange();
MOR_API void Mor$TrapNoReturn();
MOR_API void Mor$TrapNoCase();
MOR_API void Mor$TrapDivide();
MOR_API void Mor$TrapIndex();

// Exits with code 401: there is no room left to report anything.
MOR_API void Mor$TrapStackOverflow();

// Takes the stack-overflow trap unless the stack in use plus this many bytes fits the program's stack size.
MOR_API void __a_chkstk(std::uint32_t bytes);

// Sets the error state; Error::None clears it.
inline void SetError(Error error)
{
    if (error == Error::None)
        Mor$clearerror();
    else
        Mor$seterror(static_cast<int>(error));
}

inline Error CurrentError()
{
    return static_cast<Error>(Mor$ERRORCODE());
}

// Reports a run-time error. The detail, often the name of the reporting module, follows the error's text.
inline void RunTimeError(Error error, const char* detail = "")
{
    Mor$rterr(static_cast<int>(error), detail);
}
