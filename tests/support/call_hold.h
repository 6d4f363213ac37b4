// Holding a thread inside a call that the library makes to the system, and watching the library free a block, for
// tests that make another thread act at one exact point of this one's work.
#pragma once

#include "support/import_diversion.h"

#include <morvane/exceptions.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

// Holds a thread in the first call that the library makes on it to a function of the system, once the thread is named,
// and runs an action meanwhile. Made on the frame's thread, it holds that one.
template <typename Signature>
class CallHold;

template <typename Result, typename... Arguments>
class CallHold<Result WINAPI(Arguments...)> {
public:
    // With `when`, only a call for which it answers true is held. The function is user32's unless `library` says
    // whose it is.
    CallHold(const char* function, std::function<void()> action, std::function<bool(Arguments...)> when = {},
             const char* library = "user32.dll")
    {
        armed = GetCurrentThreadId();
        held = std::move(action);
        holds = std::move(when);
        original = reinterpret_cast<Result(WINAPI*)(Arguments...)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(library), function)));
        diversion.emplace(library, function, reinterpret_cast<void*>(&Holding));
    }
    CallHold(const CallHold&) = delete;
    ~CallHold() { armed = 0; }
    bool Diverted() const { return diversion->Diverted(); }
    bool Held() const { return !held; }
    // Holds that thread instead, from now on.
    void Arm(DWORD thread) const { armed = thread; }

private:
    static Result WINAPI Holding(Arguments... arguments)
    {
        if (GetCurrentThreadId() == armed.load() && (!holds || holds(arguments...))) {
            armed = 0;
            std::exchange(held, {})();
        }
        return original(arguments...);
    }
    static inline std::atomic<DWORD> armed = 0;
    static inline std::function<void()> held;
    static inline std::function<bool(Arguments...)> holds;
    static inline Result(WINAPI* original)(Arguments...) = nullptr;
    std::optional<LibraryImportDiversion> diversion;
};

// Tells whether a thread has begun to wait for another in the library's one wait, which answers sent messages
// meanwhile: a thread that finds a lock taken and waits for it. Armed by the thread itself, just before it does what
// may wait, it sees the first such wait after that.
class WaitWatch {
public:
    WaitWatch()
    {
        waited = false;
        hold.Arm(0);
    }
    WaitWatch(const WaitWatch&) = delete;
    bool Diverted() const { return hold.Diverted(); }
    void Arm() const { hold.Arm(GetCurrentThreadId()); }
    bool Waited() const { return waited.load(); }

private:
    static inline std::atomic<bool> waited = false;
    CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> hold{"MsgWaitForMultipleObjectsEx",
                                                                           [] { waited = true; }};
};

// Makes the first wait of the library's on a thread that answers sent messages, once the thread is named, raise the
// long exception with the code, as the program's code that answers a message there may; `inTheWait` is set first.
class RaiseInWait {
public:
    RaiseInWait(int code, HANDLE inTheWait)
    {
        raised = code;
        reached = inTheWait;
        hold.Arm(0);
    }
    RaiseInWait(const RaiseInWait&) = delete;
    bool Diverted() const { return hold.Diverted(); }
    void Arm(DWORD thread) const { hold.Arm(thread); }

private:
    static inline std::atomic<int> raised = 0;
    static inline std::atomic<HANDLE> reached = nullptr;
    CallHold<DWORD WINAPI(DWORD, const HANDLE*, DWORD, DWORD, DWORD)> hold{"MsgWaitForMultipleObjectsEx", [] {
                                                                               SetEvent(reached);
                                                                               RaiseLong(raised);
                                                                           }};
};

// Tells whether the library has freed one block of memory. Kept, the block is freed only when the watch ends, so that
// code which still reads it after the library freed it meets what it left there rather than a fault.
class FreeWatch {
public:
    enum class Block { Freed, Kept };

    explicit FreeWatch(const void* block, Block whenFreed = Block::Freed)
    {
        watched = block;
        freed = false;
        keeping = whenFreed == Block::Kept;
        // Called by address: where the library is linked into the program, std::free is the diverted import too.
        deallocate = reinterpret_cast<decltype(deallocate)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("msvcrt.dll"), "free")));
        diversion.emplace("msvcrt.dll", "free", reinterpret_cast<void*>(&Watching));
    }
    ~FreeWatch()
    {
        diversion.reset();
        if (keeping && freed)
            deallocate(const_cast<void*>(watched.load()));
    }
    FreeWatch(const FreeWatch&) = delete;
    bool Diverted() const { return diversion->Diverted(); }
    bool Freed() const { return freed.load(); }

private:
    static void __cdecl Watching(void* block)
    {
        if (block && block == watched.load()) {
            freed = true;
            if (keeping)
                return;
        }
        deallocate(block);
    }
    static inline void(__cdecl* deallocate)(void*) = nullptr;
    static inline std::atomic<const void*> watched = nullptr;
    static inline std::atomic<bool> freed = false;
    static inline std::atomic<bool> keeping = false;
    std::optional<LibraryImportDiversion> diversion;
};

// Gives the first block of one size that the library allocates on this thread pages of its own, and makes the pages
// fault on any access once the library frees the block, which the heap then never gets: each fault there counts as a
// read of the freed block and opens the pages again, so that the code goes on as it would have. Made before whatever
// owns the block, so that it outlives it: a block still held when the watch ends would later be freed into a heap
// that never had it.
class FreedBlockReads {
public:
    // With Later, no block is watched until a thread names itself (OnThisThread): for a block whose size is shared by
    // objects that this thread makes meanwhile.
    enum class Thread { This, Later };

    explicit FreedBlockReads(std::size_t size, Thread watched = Thread::This)
    {
        wanted = size;
        thread = watched == Thread::This ? GetCurrentThreadId() : 0;
        pagesSize = (size + pageSize - 1) & ~(pageSize - 1);
        // Called by address: where the library is linked into the program, std::malloc is the diverted import too.
        const HMODULE runtime = GetModuleHandleA("msvcrt.dll");
        allocate = reinterpret_cast<decltype(allocate)>(reinterpret_cast<void*>(GetProcAddress(runtime, "malloc")));
        deallocate = reinterpret_cast<decltype(deallocate)>(reinterpret_cast<void*>(GetProcAddress(runtime, "free")));
        page = VirtualAlloc(nullptr, pagesSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
        handedOut = false;
        freed = false;
        reads = 0;
        handler = AddVectoredExceptionHandler(TRUE, &Faulted);
        allocation.emplace("msvcrt.dll", "malloc", reinterpret_cast<void*>(&Allocating));
        release.emplace("msvcrt.dll", "free", reinterpret_cast<void*>(&Freeing));
    }
    ~FreedBlockReads()
    {
        release.reset();
        allocation.reset();
        RemoveVectoredExceptionHandler(handler);
        if (!handedOut || freed)
            VirtualFree(page, 0, MEM_RELEASE);
    }
    FreedBlockReads(const FreedBlockReads&) = delete;
    bool Diverted() const { return allocation->Diverted() && release->Diverted(); }
    // Watches the block that the calling thread allocates in place of the thread that made the watch: for an object
    // made on a thread that starts after the watch, which calls this before it makes the object.
    void OnThisThread() const { thread = GetCurrentThreadId(); }
    // The block, once the library has it.
    const void* Block() const { return handedOut ? page : nullptr; }
    bool Freed() const { return freed.load(); }
    int Reads() const { return reads.load(); }

private:
    static constexpr std::size_t pageSize = 0x1000;

    static void* __cdecl Allocating(std::size_t size)
    {
        if (size == wanted && GetCurrentThreadId() == thread && page && !handedOut.exchange(true))
            return page;
        return allocate(size);
    }
    static void __cdecl Freeing(void* block)
    {
        if (!block || block != page) {
            deallocate(block);
            return;
        }
        DWORD before = 0;
        freed = VirtualProtect(page, pagesSize, PAGE_NOACCESS, &before) != 0;
    }
    static LONG CALLBACK Faulted(EXCEPTION_POINTERS* fault)
    {
        const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
        if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2 || !freed)
            return EXCEPTION_CONTINUE_SEARCH;
        const auto address = record.ExceptionInformation[1];
        const auto begin = reinterpret_cast<ULONG_PTR>(page);
        if (address < begin || address >= begin + pagesSize)
            return EXCEPTION_CONTINUE_SEARCH;
        ++reads;
        DWORD before = 0;
        VirtualProtect(page, pagesSize, PAGE_READWRITE, &before);
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    static inline std::size_t wanted = 0;
    static inline std::size_t pagesSize = 0;
    static inline void*(__cdecl* allocate)(std::size_t) = nullptr;
    static inline void(__cdecl* deallocate)(void*) = nullptr;
    static inline std::atomic<DWORD> thread = 0;
    static inline void* page = nullptr;
    static inline std::atomic<bool> handedOut = false;
    static inline std::atomic<bool> freed = false;
    static inline std::atomic<int> reads = 0;
    void* handler = nullptr;
    std::optional<LibraryImportDiversion> allocation;
    std::optional<LibraryImportDiversion> release;
};
