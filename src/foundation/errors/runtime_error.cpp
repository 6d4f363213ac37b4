// Run-time errors and the traps of compiled code.
#include "foundation/errors/error_state.h"
#include "foundation/errors/exception_report.h"
#include "foundation/process/module_registry.h"
#include "foundation/system/system_settings.h"
#include "foundation/text/text_buf.h"
#include "foundation/threads/thread_life.h"

#include <morvane/close_down.h>

#include <cstdio>

namespace {

constexpr int fatalErrorExitCode = 2;

// Reports are composed on the stack: the error may be that memory has run out.
constexpr unsigned reportCapacity = 512;

// Sets the error and starts the report with its text. Answers false in a thread that has no error state.
bool SetAndDescribe(int number, TextBuf& report)
{
    // ErrorBlock::Current() is asked for only when the thread's slot is set. Either one being null
    // gives false with the report untouched, so each caller decides what to print instead.
    const ErrorBlock* block = ThreadSlot::Get() ? ErrorBlock::Current() : nullptr;
    if (!block)
        return false;
    Mor$seterror(number);
    TextSpan text{block->state.text, sizeof block->state.text};
    TextBufClip(TextBufAppendSpan(report, text));
    return true;
}

// Expands inside a trap entry, whose caller is the code that failed.
[[gnu::always_inline]] inline void TrapAtCaller(Error error)
{
    // Because this is inlined, level 0 is the trap entry's own frame: its return address lies in
    // the code that failed, and the word at its frame address is that code's saved frame pointer.
    // As a real call it would report the trap entry instead.
    RuntimeTrap(static_cast<int>(error), __builtin_return_address(0), *static_cast<void**>(__builtin_frame_address(0)));
}

} // namespace

void (*pushFatalErrorText)(const char* text) = nullptr;

// With no hook set, the dialog takes the error. With one set, the text is pushed before the hook
// runs, since the hook itself receives just the number, and the exit follows once it returns.
void RuntimeErrorHalt(int number, const char* text, const void* frame)
{
    const auto hook = systemSettings.HookAs<void(int)>(Hook::FatalError);
    if (!hook)
        return Exception$RuntimeErrorDialog(text, "Runtime error", frame, true);
    if (systemSettings.active) {
        AttachThreadToMorvane(false); // the text needs a value stack
        if (pushFatalErrorText)
            pushFatalErrorText(text);
        hook(number);
    }
    RTLExitJump(fatalErrorExitCode);
}

void Mor$rterr(int number, const char* message)
{
    char storage[reportCapacity];
    TextBuf report;
    TextBufInit(report, sizeof storage, storage);
    // Number 0 skips the error state, so the report is the message alone. The separator needs both
    // parts, but a nonzero number is set even when the message is empty.
    if (number != 0 && SetAndDescribe(number, report) && message && *message)
        TextBufAppend(report, " : ");
    RuntimeErrorHalt(number, TextBufText(TextBufAppend(report, message)), __builtin_frame_address(0));
}

void RuntimeTrap(int number, const void* point, const void* frame)
{
    if (number == 0)
        return;
    char storage[reportCapacity];
    TextBuf report;
    TextBufInit(report, sizeof storage, storage);
    if (!SetAndDescribe(number, report))
        TextBufAppendInt(TextBufAppend(report, "Run-time error: "), number);
    if (point) {
        char line[32];
        // The line takes 15 characters of text, 8 hex digits and the terminator, 24 of the 32
        // bytes.
        std::snprintf(line, sizeof line, "\r\nError point: %08lX", reinterpret_cast<DWORD>(point));
        TextBufAppend(report, line);
    }
    RuntimeErrorHalt(number, TextBufText(report), frame);
}

void Mor$TrapNilPointer()
{
    TrapAtCaller(Error::NullPointer);
}

void Mor$TrapOverflow()
{
    TrapAtCaller(Error::ArithmeticOverflow);
}

void Mor$TrapRange()
{
    TrapAtCaller(Error::VariableOutOfRange);
}

void Mor$TrapNoReturn()
{
    TrapAtCaller(Error::NoReturnValue);
}

void Mor$TrapNoCase()
{
    TrapAtCaller(Error::NoMatchingCase);
}

void Mor$TrapDivide()
{
    TrapAtCaller(Error::DivideByZero);
}

void Mor$TrapIndex()
{
    TrapAtCaller(Error::IndexOutOfRange);
}

void Mor$TrapStackOverflow()
{
    // No report is composed here: its 512-byte buffer would need the very stack that is running
    // out.
    RTLExit(static_cast<int>(Error::StackOverflow));
}

void __a_chkstk(std::uint32_t bytes)
{
    // The stack grows down, so base minus frame is what is in use. The sum is 64-bit because
    // 0x1000 in use plus a request of 0xFFFFF000 would wrap to 0 in 32 bits and pass.
    const std::uint64_t inUse =
        static_cast<char*>(ThreadInformationBlock()->StackBase) - static_cast<char*>(__builtin_frame_address(0));
    if (inUse + bytes > DefaultStackSize())
        Mor$TrapStackOverflow();
}
