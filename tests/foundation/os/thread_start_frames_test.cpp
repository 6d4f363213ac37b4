// The frames that the system puts at a thread's start, which the close-down's hand-over keeps in the thread's chain of
// exception frames while it leaves out all that lie inside them.
#include "foundation/errors/unwinding.h"
#include "foundation/os/system_code.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <iterator>

namespace {

EXCEPTION_DISPOSITION PassOn(EXCEPTION_RECORD*, ExceptionFrame*, CONTEXT*, void*)
{
    return ExceptionContinueSearch;
}

EXCEPTION_DISPOSITION PassOnToo(EXCEPTION_RECORD*, ExceptionFrame*, CONTEXT*, void*)
{
    return ExceptionContinueSearch;
}

DWORD WINAPI RunBody(void* body)
{
    (*static_cast<const std::function<void()>*>(body))();
    return 0;
}

// Runs the body first thing on a thread that the system starts, where the chain holds the system's frames alone.
void OnAFreshThread(const std::function<void()>& body)
{
    const HANDLE thread = CreateThread(nullptr, 0, RunBody, const_cast<std::function<void()>*>(&body), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// All the frames there are the system's, however many it put there: the innermost of them is the one kept. The
// frames that the thread's own code adds are not.
TEST(ThreadStartFrames, AreEveryFrameAtTheThreadsStartAndNoneOfItsCodes)
{
    OnAFreshThread([] {
        ExceptionFrame* const atTheStart = ExceptionFrame::Innermost();
        EXPECT_EQ(ExceptionFrame::InnermostOfOuterRun(IsInThreadStartCode), atTheStart);
        const ExceptionFrame inner{PassOn};
        const ExceptionFrame innermost{PassOnToo};
        EXPECT_EQ(ExceptionFrame::InnermostOfOuterRun(IsInThreadStartCode), atTheStart);
    });
}

// The run of the system's frames ends with the first frame, from the end of the chain, that is not one of them:
// frames of the system's inside it belong to the thread's code (a callback of the system's that the code made), and
// are left out with it.
TEST(ThreadStartFrames, EndWithTheFirstFrameFromTheEndThatIsNotTheSystems)
{
    OnAFreshThread([] {
        // Frames with PassOn stand for further ones of the system's, PassOnToo for the thread's own code.
        const auto startOrPassOn = [](const void* handler) {
            return handler == reinterpret_cast<const void*>(&PassOn) || IsInThreadStartCode(handler);
        };
        const ExceptionFrame startsToo{PassOn};
        const ExceptionFrame andThis{PassOn};
        const ExceptionFrame program{PassOnToo};
        const ExceptionFrame callback{PassOn};
        EXPECT_EQ(ExceptionFrame::InnermostOfOuterRun(startOrPassOn), &andThis);
    });
}

} // namespace

namespace {

// A frame of the system's put below a call made by the thread's code (here, the body's own frame, which the thread's
// code calls) is no frame of the thread's start, though its handler is the system's: the run ends outside it.
TEST(ThreadStartFrames, AreNotFramesPutBelowACallOfTheThreadsCode)
{
    OnAFreshThread([] {
        ExceptionFrame* const atTheStart = ExceptionFrame::Innermost();
        const auto startOrPassOn = [](const void* handler) {
            return handler == reinterpret_cast<const void*>(&PassOn) || IsInThreadStartCode(handler);
        };
        const ExceptionFrame callback{PassOn};
        EXPECT_EQ(ExceptionFrame::InnermostOfOuterRun(startOrPassOn), &callback);
        EXPECT_EQ(ExceptionFrame::InnermostOfOuterRun(startOrPassOn, HoldsACallFromOtherCode), atTheStart);
    });
}

} // namespace

namespace {

constexpr DWORD page = 0x1000;
constexpr DWORD callLength = 5;

// An address of the program's own code that follows a direct call and lies from `fromPast` up to `toPast` bytes past
// the start of a page of its code, other than the first: a return address. Null when the code holds none.
DWORD ReturnAddressPastAPageStart(DWORD fromPast, DWORD toPast)
{
    const auto base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleA(nullptr));
    const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto& headers = *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos.e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(&headers);
    for (WORD index = 0; index < headers.FileHeader.NumberOfSections; ++index, ++section) {
        if (!(section->Characteristics & IMAGE_SCN_MEM_EXECUTE))
            continue;
        const DWORD start = reinterpret_cast<DWORD>(base) + section->VirtualAddress;
        const DWORD end = start + section->Misc.VirtualSize;
        for (DWORD pageStart = start + page; pageStart + toPast < end; pageStart += page) {
            for (DWORD past = fromPast; past < toPast; ++past) {
                if (*reinterpret_cast<const std::uint8_t*>(pageStart + past - callLength) == 0xE8)
                    return pageStart + past;
            }
        }
    }
    return 0;
}

// A return address is one whether or not the call before it begins on the same page.
TEST(ThreadStartFrames, CallsFromOtherCodeAreFoundWhenTheCallBeginsOnThePageBefore)
{
    const DWORD returnAddress = ReturnAddressPastAPageStart(1, callLength);
    ASSERT_NE(returnAddress, 0u) << "no call in the program's code crosses into a new page";
    const DWORD stack[] = {0, returnAddress, 0};
    EXPECT_TRUE(HoldsACallFromOtherCode(std::begin(stack), std::end(stack)));
}

// Code that may be run but not read (which the system faults on a read of) is not looked into.
TEST(ThreadStartFrames, CallsFromOtherCodeAreNotLookedForInCodeThatCannotBeRead)
{
    // Far enough past the page's start that every byte read before the address lies on that page.
    const DWORD returnAddress = ReturnAddressPastAPageStart(2 * callLength, page);
    ASSERT_NE(returnAddress, 0u);
    const DWORD stack[] = {0, returnAddress, 0};
    ASSERT_TRUE(HoldsACallFromOtherCode(std::begin(stack), std::end(stack)));
    void* const codePage = reinterpret_cast<void*>(returnAddress & ~(page - 1));
    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(codePage, page, PAGE_EXECUTE, &protection));
    const bool found = HoldsACallFromOtherCode(std::begin(stack), std::end(stack));
    VirtualProtect(codePage, page, protection, &protection);
    EXPECT_FALSE(found);
}

} // namespace
