// A test program that faults must fail, however broken it is by then: these children fault in the ways that once
// ended a program with exit code 0.
#include "support/test_thread.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

namespace {

constexpr int faultExitCode = 99;
constexpr int nestedFaultExitCode = 98;
constexpr int abortExitCode = 3;
constexpr std::size_t frameBytes = 64;
constexpr std::uintptr_t unmappedAddress = 0x10;

// Any of the codes with which the fault handler ends a program.
bool EndedByTheFaultHandler(int exitCode)
{
    return exitCode == faultExitCode || exitCode == nestedFaultExitCode;
}

// Not at address 0, which the checked build catches on its own.
void Fault()
{
    *reinterpret_cast<volatile int*>(unmappedAddress) = 1;
}

// A null function pointer, as a callback table that is not yet filled or already cleared would hold.
void (*volatile nothingToCall)() = nullptr;

[[gnu::noinline]] void CallThroughANullPointer()
{
    nothingToCall();
}

void FaultOnAThread()
{
    const TestThread thread{Fault};
}

// Recurses until the stack is gone; the depth keeps the compiler from seeing a recursion without end.
int UseUpTheStack(int depth)
{
    volatile char frame[frameBytes];
    frame[0] = static_cast<char>(depth);
    return depth < 0 ? frame[0] : UseUpTheStack(depth + 1) + frame[1];
}

void OverflowTheStack()
{
    const TestThread thread{[] { UseUpTheStack(0); }};
}

// Recurses until only about `left` bytes of the stack remain, then faults: the report has that much stack to run on.
void FaultWithStackLeft(std::size_t left)
{
    volatile char frame[frameBytes];
    const auto limit = reinterpret_cast<std::uintptr_t>(reinterpret_cast<NT_TIB*>(NtCurrentTeb())->StackLimit);
    if (reinterpret_cast<std::uintptr_t>(frame) - limit <= left) {
        Fault();
        return;
    }
    FaultWithStackLeft(left);
    frame[0] = 0;
}

// The heap of the C library stays locked while the main thread faults. The thread takes the lock only once its
// making is over, as that may allocate on the main thread after the thread has started.
struct HeldHeap {
    HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, nullptr);
};

DWORD WINAPI HoldTheHeap(void* parameter)
{
    const HeldHeap& held = *static_cast<const HeldHeap*>(parameter);
    WaitForSingleObject(held.go, INFINITE);
    HeapLock(held.heap);
    SetEvent(held.locked);
    Sleep(INFINITE);
    return 0;
}

void FaultWhileTheHeapIsLocked()
{
    static const HeldHeap held;
    CloseHandle(CreateThread(nullptr, 0, HoldTheHeap, const_cast<HeldHeap*>(&held), 0, nullptr));
    SetEvent(held.go);
    WaitForSingleObject(held.locked, INFINITE);
    Fault();
}

// Faults after every test has passed, while the program ends.
void FaultWhileEnding()
{
    std::atexit(Fault);
    std::exit(0);
}

TEST(FaultHandler, EndsAFaultingProgramWithItsCodeAndWhereItFaulted)
{
    EXPECT_EXIT(Fault(), testing::ExitedWithCode(faultExitCode),
                "Unexpected fault C0000005\n  at support_faults_test.exe 0x\\w+\n");
    EXPECT_EXIT(FaultOnAThread(), testing::ExitedWithCode(faultExitCode), "Unexpected fault C0000005\n");
    EXPECT_EXIT(FaultWhileEnding(), testing::ExitedWithCode(faultExitCode), "Unexpected fault C0000005\n");
}

// The fault is at address 0, where no walk can start; the report names the caller of the null call instead.
TEST(FaultHandler, NamesTheCallerOfACallToAddressZero)
{
    EXPECT_EXIT(CallThroughANullPointer(), testing::ExitedWithCode(faultExitCode),
                "Unexpected fault C0000005\n  at \\? 0x00000000\n  at support_faults_test.exe 0x\\w+\n"
                "  at support_faults_test.exe 0x\\w+\n");
}

// It once allocated its report, and so waited for ever for a heap that another thread held.
TEST(FaultHandler, NeedsNoHeap)
{
    EXPECT_EXIT(FaultWhileTheHeapIsLocked(), testing::ExitedWithCode(faultExitCode), "Unexpected fault C0000005\n");
}

// Once the report ran out of stack, Wine ended only the thread, and the program went on to exit with 0.
TEST(FaultHandler, EndsAProgramWhoseStackOverflows)
{
    EXPECT_EXIT(OverflowTheStack(), EndedByTheFaultHandler, "Unexpected fault C00000FD\n");
}

// Wherever the stack runs out, in the fault or in its report, the program ends with the handler's code.
TEST(FaultHandler, EndsAProgramThatFaultsAgainWhileTheFaultIsReported)
{
    for (const std::size_t left : {256u, 512u, 1024u, 1536u, 2048u, 3072u, 4096u, 6144u}) {
        const auto child = [left] { const TestThread thread{[left] { FaultWithStackLeft(left); }}; };
        EXPECT_EXIT(child(), EndedByTheFaultHandler, "Unexpected fault") << left << " bytes left";
    }
}

// A failed check of the standard library aborts; its own message says which check failed, the chain says where.
TEST(FaultHandler, GivesTheCallChainOfAnAbort)
{
    EXPECT_EXIT(std::abort(), testing::ExitedWithCode(abortExitCode), "Aborted\n  at \\w+");
}

} // namespace
