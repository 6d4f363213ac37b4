// Holding the text layout lock on a thread of the language's for as long as a test needs, and seeing which threads
// are at the lock: taking it, waiting for it, holding it or letting it go, each marked in its own record.
#pragma once

#include "foundation/os/text_layout_lock.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_record.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/test_thread.h"

#include <atomic>
#include <usp10.h>
#include <memory>
#include <optional>

namespace held_layout {

inline std::atomic<DWORD> holder;
// Manual events, set by each holding and reset as the next begins: one that found them set would read the records of
// threads that had already gone.
inline Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
inline Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};

// Runs before any frame's handler, while the faulting layout still holds the lock. It is let go long after any wait
// of a test for what the holding keeps back has passed its bound, so that such a wait fails rather than succeeds late.
inline LONG CALLBACK HoldTheFaultingLayout(EXCEPTION_POINTERS* pointers)
{
    if (GetCurrentThreadId() == holder && pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        SetEvent(holding.get());
        WaitForSingleObject(released.get(), 3 * hangBound);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace held_layout

// A thread of the language's, which a halt may stop and whose layouts are marked in its record.
inline THREAD* OwnRecord()
{
    AttachThreadToMorvane(false);
    return ThreadSlot::Get();
}

// As the system's controls measure text, read once the library has diverted it.
inline decltype(&GetTextExtentPoint32W) Measure()
{
    static const auto measure =
        ImportedFunction<decltype(&GetTextExtentPoint32W)>("user32.dll", "GetTextExtentPoint32W");
    return measure;
}

inline void MeasureText(HDC dc)
{
    SIZE size;
    Measure()(dc, L"abc", 3, &size);
}

// A device context of the thread's own. The system may keep its own lock while it makes or deletes one; a thread that
// SUSPEND stops there, as it may wherever the thread holds no layout, would keep the others' drawing waiting.
struct OwnDc {
    OwnDc() : dc{CreateCompatibleDC(nullptr)} {}
    ~OwnDc() { DeleteDC(dc); }
    const HDC dc;
};

inline bool AtTheLock(const std::atomic<THREAD*>& record)
{
    return record && IsInLayout(*record);
}

// A thread of the language's that holds the layout lock, inside a layout that faults, until it is let go.
class HeldLayout {
public:
    ~HeldLayout() { LetGo(); }

    bool Holds() const { return WaitForSingleObject(held_layout::holding.get(), hangBound) == WAIT_OBJECT_0; }
    void LetGo() const { SetEvent(held_layout::released.get()); }
    bool Ends() const { return faulting.EndsWithin(hangBound); }

    std::atomic<THREAD*> record = nullptr;
    std::optional<DWORD> fault;

private:
    static bool ResetEvents()
    {
        return ResetEvent(held_layout::holding.get()) && ResetEvent(held_layout::released.get());
    }

    // In this order: the events are reset before the thread can set them.
    const bool reset = ResetEvents();
    const std::unique_ptr<void, decltype(&RemoveVectoredExceptionHandler)> handler{
        AddVectoredExceptionHandler(1, held_layout::HoldTheFaultingLayout), &RemoveVectoredExceptionHandler};
    // The fault comes from a script function reading a string at an address that cannot be read: it runs in the
    // caller's own mode on every system. A function that hands its pointers to the system's kernel side (measuring
    // text does on newer systems) gets its fault answered there as a failed call, and the lock is never held.
    TestThread faulting{[this] {
        record = OwnRecord();
        held_layout::holder = GetCurrentThreadId();
        decltype(&ScriptItemize) itemize;
        if (!FindLockedLayoutFunction(itemize, "ScriptItemize"))
            return;
        SCRIPT_ITEM items[4];
        int count = 0;
        fault =
            RaisedException([&] { itemize(reinterpret_cast<const WCHAR*>(8), 3, 4, nullptr, nullptr, items, &count); });
    }};
};
