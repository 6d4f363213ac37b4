/*
 * Runs guarded bodies that raise or fault, and checks which handler is offered the exception,
 * whether the guard is unwound and where execution goes on. A guard that notes its calls is run
 * inside an outer one that takes whatever is passed on, so a refused exception ends there and not
 * in the test runner. Other tests cover a guard laid out by hand, resuming after a fault, and the
 * release of locks and objects during unwinding.
 */
#include "foundation/sync/locked.h"
#include "support/faults.h"
#include "support/protected_call.h"
#include "support/test_thread.h"

#include <gtest/gtest.h>

namespace {

// Notes the calls that it gets, and gives the same answer to each.
struct NotingGuard final : CPPEH {
    NotingGuard(unsigned mask, std::function<void()> body, std::function<bool(CPPEH&)> answer)
        : CPPEH{mask}, body{std::move(body)}, answer{std::move(answer)}
    {
    }

    // The call is noted before the answer is computed, so an offer that is refused shows up as
    // well.
    bool Note(const std::string& call)
    {
        calls += call;
        return answer(*this);
    }

    void MOR_CDECL Body() override { body(); }
    // Runs when an exception passes this guard by. A guard that handles the exception itself gets
    // no such call.
    void MOR_CDECL Destruct() override { calls += " unwound"; }
    bool MOR_CDECL CatchLong(int code) override { return Note("long " + std::to_string(code)); }
    bool MOR_CDECL CatchString(const char* text) override { return Note(std::string{"string "} + text); }
    bool MOR_CDECL CatchAll() override { return Note("all"); }

    std::function<void()> body;
    std::function<bool(CPPEH&)> answer;
    std::string calls;
};

// Handles even what the run-time's guards pass on.
struct Backstop final : CPPEH {
    // The constructor does the whole run, so creating a temporary is enough. The inner reference
    // is set before the run starts, as Body needs it.
    explicit Backstop(CPPEH& inner) : CPPEH{0}, inner{inner} { _ProtectedRun(this); }
    void MOR_CDECL Body() override { _ProtectedRun(&inner); }
    int MOR_CDECL Filter(EXCEPTION_POINTERS*) override { return EXCEPTION_EXECUTE_HANDLER; }

    CPPEH& inner;
};

void TouchNothing()
{
    *reinterpret_cast<volatile int*>(0x100) = 0;
}

// The code is a template argument so that each instance is a plain function without captures, as
// the table's pointer type demands.
template <DWORD code>
void RaiseCode()
{
    RaiseException(code, 0, 0, nullptr);
}

TEST(ProtectedFrames, OfferWhatTheMaskAsksFor)
{
    const auto raiseLong = [] { RaiseLong(7); };
    const auto raiseString = [] { RaiseString(strdup("text"), true); };
    // Mask bit 1 asks for longs, 2 for strings and 4 for everything else. A long refused under
    // mask 5 is not offered to CatchAll afterwards, but passes on. Under mask 4 an access fault
    // reaches CatchAll, whereas the abort, the breakpoint and the integer division pass even a
    // guard with mask 7.
    const struct {
        unsigned mask;
        void (*raise)();
        bool answer;
        const char* calls;
    } cases[] = {
        {1, raiseLong, true, "long 7"},
        {5, raiseLong, false, "long 7 unwound"},
        {2, raiseLong, true, " unwound"},
        {2, raiseString, true, "string text"},
        {5, raiseString, true, "all"},
        {4, raiseLong, true, "all"},
        {4, RaiseVoid, true, "all"},
        {4, TouchNothing, true, "all"},
        {4, TouchNothing, false, "all unwound"},
        {3, TouchNothing, true, " unwound"},
        {7, [] { RaiseAbort(2); }, true, " unwound"},
        {7, RaiseCode<EXCEPTION_BREAKPOINT>, true, " unwound"},
        {7, RaiseCode<0xE06D7363>, true, " unwound"},
        {7, RaiseCode<EXCEPTION_INT_DIVIDE_BY_ZERO>, true, " unwound"},
    };
    const ExpectedFaults expected;
    for (const auto& row : cases) {
        NotingGuard guard{row.mask, row.raise, [&](CPPEH&) { return row.answer; }};
        Backstop{guard};
        EXPECT_EQ(guard.calls, row.calls) << "row " << &row - cases;
    }
}

TEST(ProtectedFrames, RunAGuardThatCompiledCodeBuiltFromSlots)
{
    // The first field points to the slots, where an object with virtual functions keeps its table
    // pointer. It has to stay first.
    struct Guard {
        void* const* slots;
        std::string calls;
    };
    // The run-time calls the slots by position: body, filter, handler. The filter's 1 equals
    // EXCEPTION_EXECUTE_HANDLER and so leads to the third slot.
    void* const slots[] = {
        reinterpret_cast<void*>(+[](Guard* guard) { guard->calls += "body ", RaiseLong(1); }),
        reinterpret_cast<void*>(+[](Guard* guard, void*) { return guard->calls += "filter ", 1; }),
        reinterpret_cast<void*>(+[](Guard* guard, void*) { guard->calls += "handler"; }),
    };
    Guard guard{slots, ""};
    _ProtectedRun(reinterpret_cast<CPPEH*>(&guard));
    EXPECT_EQ(guard.calls, "body filter handler");
}

TEST(ProtectedFrames, ResumeAtARepairedFaultButOnlyWhenAsked)
{
    const ExpectedFaults expected;
    auto* page = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
    bool repaired = false;
    // The first write faults, is repaired and runs again, which stores 1. RaiseVoid is then
    // refused, so the 2 is never stored and the calls read "all", "all", " unwound".
    const auto body = [&] {
        *page = 1;
        RaiseVoid();
        *page = 2;
    };
    const auto repair = [&](CPPEH& guard) {
        DWORD old;
        VirtualProtect(const_cast<int*>(page), 4096, PAGE_READWRITE, &old);
        // The exchange yields false the first time, so Continue is asked for. The second time it
        // yields true, and the answer is false without a call to Continue.
        return !std::exchange(repaired, true) && guard.Continue();
    };
    NotingGuard guard{CPPEH::catchAll, body, repair};
    Backstop{guard};
    EXPECT_EQ(guard.calls, "allall unwound");
    EXPECT_EQ(*page, 1);
}

TEST(ProtectedFrames, UnwindingReleasesLocksAndObjectsInnermostFirst)
{
    CriticalSection section;
    const auto shared = std::make_shared<int>();
    std::string order;
    const ExceptionFrame* innermost = ExceptionFrame::Innermost();
    const auto body = [&] {
        // Destruction runs in reverse order of declaration, so "inner " is noted before "outer".
        // The use count and the lock tell whether the two objects between them were released too.
        const Finally outer{[&] { order += "outer"; }};
        const Locked locked{section};
        const Unwound<std::shared_ptr<int>> copy{shared};
        const Finally inner{[&] { order += "inner "; }};
        TouchNothing();
    };
    EXPECT_EQ(RaisedException(body), EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(order, "inner outer");
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(ExceptionFrame::Innermost(), innermost);
    // Another thread has to try the lock, since a Windows critical section lets its owner in again
    // and would hide a lock still held. The time limit turns a hang into a failure.
    EXPECT_TRUE(TestThread{[&] { const Locked locked{section}; }}.EndsWithin(hangBound));
}

} // namespace
