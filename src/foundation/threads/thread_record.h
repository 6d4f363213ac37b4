// The record of a thread that runs language code, and the services that hang from it.
//
// All copies of the library in a process work on the same records, so their layout is fixed.
#pragma once

#include <morvane/threads.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <new>
#include <type_traits>

class ExceptionReport;
class RankedLock;
struct SharedAttachment;

constexpr std::size_t moduleSlotCount = 256;

// This copy of the library's attachment to the shared block.
SharedAttachment* RtlState();

// Per-thread state that every copy of the library sees. It is deleted with the record, or when the copy that made
// it is unloaded. A derived class names its place:  static constexpr auto recordField = &THREAD::valueStack;
class ThreadService {
public:
    ThreadService() = default;
    ThreadService(const ThreadService&) = delete;
    virtual ~ThreadService() = default;

    // The thread is ending, but its THREAD variables and all its services still exist.
    virtual void ThreadEnding() {}

    // What a thread started by this one inherits, if anything.
    virtual ThreadService* CopyFor(THREAD&) const { return nullptr; }

    SharedAttachment* const owner = RtlState();
};

// What the life of a thread needs to know about its windows. The destructor closes those still open.
class ThreadWindows : public ThreadService {
public:
    virtual void CloseWindows() = 0;
    // False when suspending the thread would lock the application up.
    virtual bool CanSuspend() = 0;
    // Told by SUSPEND outside the thread table, after it has marked the thread suspended and before it stops it. The
    // thread may run meanwhile; a RESUME that takes the mark back, or the thread's end, leaves it not stopped at all.
    virtual void Suspended() {}
    // Told by RESUME outside the thread table, after it has let the stopped or marked thread go on. The thread runs
    // again, unless another SUSPEND has marked it meanwhile. Sends nothing that it waits for: the caller may hold the
    // program's thread lock.
    virtual void Resumed() {}
    virtual bool HasTargetWindow() = 0;
    virtual HWND FirstWindowHandle() = 0;
    // The lock that SUSPEND holds over each try to stop the thread, taken before the thread table: the thread is never
    // stopped holding it, and what MayStayStopped reads under it stands still until the answer. Null for none.
    virtual RankedLock* StopLock() { return nullptr; }
    // Told by SUSPEND before each try to stop the thread, with StopLock held and not the thread table: looks up in the
    // system what MayStayStopped needs of it. The thread may be stopped inside the system's own functions, holding the
    // system's locks, so MayStayStopped only compares what it can read without them with what is noted here.
    virtual void BeforeStopTry() {}
    // Asked by SUSPEND at each try that has the thread stopped, with StopLock and the thread table held: whether the
    // thread may be left stopped, as CanSuspend found before the first try. The thread may have run between the two
    // and taken back what CanSuspend had it give up; a thread left stopped holding that would hang whoever needs it.
    // Sends nothing, waits for nothing and looks nothing up in the system that a lock guards, since the thread cannot
    // answer and may hold that lock.
    virtual bool MayStayStopped() { return true; }
};

enum class ThreadState : int { Running, Waiting, Ending, Released, Suspended = 6 };

struct THREAD {
    // Null for an id that is not known, or an index that is not in use.
    static THREAD* Find(DWORD threadId);
    static THREAD* Thread(int index);

    int Number() const { return index + 1; }
    bool IsMain() const { return index == 0; }
    bool IsAttached() const { return ownerMark == nullptr; }
    ThreadWindows* Windows() const { return static_cast<ThreadWindows*>(windowState); }

    std::atomic<int> uses;
    const void* ownerMark; // null unless this is the main thread or START made it
    Procedure procedure;
    DWORD id;
    HANDLE handle; // for an attached thread, one that only tells its end (SYNCHRONIZE); null when none could be made
    int index;
    void* informationBlock;
    HANDLE event;               // signalled except while the thread is being started or stopped
    ThreadService* windowState; // a ThreadWindows
    HKL keyboardLayout;
    ThreadState state;
    ThreadService* valueStack;
    ThreadService* decimalStack;
    ThreadService* evaluator;
    ThreadService* helpState;
    ThreadService* keyState;
    ThreadService* errorState;
    void* messageBox; // the run-time message box that is showing
    ThreadService* deferredMoves;
    THREAD* firstPendingChild;
    union {
        THREAD* lastPendingChild;
        THREAD* nextPendingSibling; // a thread has no children before it is released
    };
    ExceptionReport* currentReport;
    ThreadService* transactions; // commits in ThreadEnding
    bool terminatesProgramData;
    bool hasEnded;
    bool isClosingDown;
    // Whether the thread is taking, holding or letting go a text layout lock, one count for each copy of the library,
    // each with a lock of its own, or is inside a stretch that no stop may cut, one count for each stretch it is in.
    // Another thread reads it while this one stands still.
    std::atomic<std::uint8_t> layouts;
    std::bitset<moduleSlotCount> liveModules;
    void* threadData[moduleSlotCount];
    CRITICAL_SECTION section;
};
static_assert(sizeof(THREAD) == 1176 && offsetof(THREAD, state) == 40 && offsetof(THREAD, threadData) == 128);
static_assert(offsetof(THREAD, layouts) + 1 == offsetof(THREAD, liveModules)); // in what was padding

struct MainThread : THREAD {
    Procedure shutdown;
    LONG closed;
    Procedure idle;
    UINT_PTR idleTimer;
    int idleSeconds;
};
static_assert(sizeof(MainThread) == 1196);

// The thread-local slot that points to each thread's record. Unlike TlsGetValue it keeps the system's last error.
class ThreadSlot {
public:
    [[gnu::always_inline]] static THREAD* Get()
    {
        if (index >= TLS_MINIMUM_AVAILABLE) [[unlikely]]
            return GetFromExpansion();
        // The first slots lie at a fixed place in the thread's environment block.
        THREAD* thread;
        asm volatile("movl %%fs:0xE10(,%1,4), %0" : "=r"(thread) : "r"(index));
        return thread;
    }

    static void Set(THREAD* thread);
    static bool IsAllocated() { return index != TLS_OUT_OF_INDEXES; }

    static inline DWORD index = TLS_OUT_OF_INDEXES;

private:
    static THREAD* GetFromExpansion();
};

// Null while this copy of the library is not attached.
MainThread* MainThreadRecord();

// Whether the caller is the thread of that record.
bool OnTheMainThread();

// The calling thread's record. A thread without one raises NoThreadRecord, and is attached if that is resumed.
THREAD& RequireThreadRecord();

// A thread's service, or null when the thread has not needed it yet.
template <typename Service>
[[gnu::always_inline]] inline Service* FindService(const THREAD* thread = ThreadSlot::Get())
{
    return thread ? static_cast<Service*>(thread->*Service::recordField) : nullptr;
}

// A thread's service, made on first use from the record or from nothing.
template <typename Service>
Service& ServiceOf(THREAD& thread)
{
    ThreadService*& service = thread.*Service::recordField;
    if (!service) {
        if constexpr (std::is_constructible_v<Service, THREAD&>)
            service = new Service(thread);
        else
            service = new Service;
    }
    return static_cast<Service&>(*service);
}

// The calling thread's service. Once it exists, this takes three loads.
template <typename Service>
[[gnu::always_inline]] inline Service& CurrentService()
{
    if (Service* service = FindService<Service>()) [[likely]]
        return *service;
    return ServiceOf<Service>(RequireThreadRecord());
}

// Makes a thread's service when it is missing. Answers 1 when the service exists afterwards, 0 when there is no
// record or no memory for it.
template <typename Service>
int EnsureService(THREAD* thread)
{
    if (!thread)
        return 0;
    ThreadService*& service = thread->*Service::recordField;
    if (!service) {
        if constexpr (std::is_constructible_v<Service, THREAD&>)
            service = new (std::nothrow) Service(*thread);
        else
            service = new (std::nothrow) Service;
    }
    return service != nullptr;
}

// How the window layer makes a thread's window state. It installs this when it starts.
using ThreadWindowsMaker = ThreadWindows* (*)(THREAD& thread);
void SetThreadWindowsMaker(ThreadWindowsMaker maker);

// The calling thread's window state; null without a record, while the thread is ending or suspended, or before the
// thread needs one.
ThreadWindows* ThreadWindowContext();
// The record's window state, made on first use; null for a null record, while it is ending or suspended, or when none
// can be made.
ThreadWindows* ThreadWindowContextCreate(THREAD* thread);

// Tells the services that their thread is ending.
void NotifyServicesOfEnd(THREAD& thread);

void InheritServices(const THREAD& creator, THREAD& child);

void ReleaseWindowState(THREAD& thread);

// Deletes the services that the given copy of the library made; null stands for any copy.
void ThreadReleaseServices(THREAD* thread, const SharedAttachment* owner);
