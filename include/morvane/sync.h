// Synchronisation objects. Their waits go on answering the messages that other threads send to the waiting one.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

enum class WaitResult : int { Abandoned = -1, Signalled, TimedOut, NoHandle, Failed };

class ISyncObject {
public:
    // Only a waitable object has anything but Signalled to answer.
    virtual WaitResult MOR_CDECL Wait() = 0;
    virtual void MOR_CDECL Release() = 0;
    virtual void MOR_CDECL Destroy() = 0;

    void lock() { Wait(); }
    void unlock() { Release(); }

protected:
    ~ISyncObject() = default;
};

// A mutex or a semaphore.
class IWaitableSyncObject : public ISyncObject {
public:
    virtual WaitResult MOR_CDECL TryWait(DWORD milliseconds) = 0;
    virtual void MOR_CDECL ReleaseCount(int count) = 0;
    virtual HANDLE MOR_CDECL Handle() = 0;

protected:
    ~IWaitableSyncObject() = default;
};

class IReaderWriterLock {
public:
    // The two sides belong to the lock and go with it.
    virtual ISyncObject* MOR_CDECL ReadLock() = 0;
    virtual ISyncObject* MOR_CDECL WriteLock() = 0;
    virtual void MOR_CDECL Destroy() = 0;

protected:
    ~IReaderWriterLock() = default;
};

// The deleter for a std::unique_ptr to any of these.
struct DestroySyncObject {
    void operator()(auto* object) const { object->Destroy(); }
};

// Each factory answers a new object or null. lastError, which may be null, receives the system's last error right
// after the object was created or opened. The forms ending in Mor pop the name from the value stack.
MOR_API ISyncObject* NewCriticalSection();

MOR_API IWaitableSyncObject* NewMutex();
MOR_API IWaitableSyncObject* NewProcessMutex(const char* name, std::uint8_t owned, DWORD* lastError);
MOR_API IWaitableSyncObject* NewProcessMutexMor(std::uint8_t owned, DWORD* lastError);
MOR_API IWaitableSyncObject* GetProcessMutex(const char* name, DWORD* lastError);
MOR_API IWaitableSyncObject* GetProcessMutexMor(DWORD* lastError);

// The maximum is raised to the initial count, and to at least 1.
MOR_API IWaitableSyncObject* NewSemaphore(int initial, int maximum);
MOR_API IWaitableSyncObject* NewProcessSemaphore(const char* name, int initial, int maximum, DWORD* lastError);
MOR_API IWaitableSyncObject* NewProcessSemaphoreMor(int initial, int maximum, DWORD* lastError);
MOR_API IWaitableSyncObject* GetProcessSemaphore(const char* name, DWORD* lastError);
MOR_API IWaitableSyncObject* GetProcessSemaphoreMor(DWORD* lastError);

// With writersFirst, a waiting writer holds back new readers. Without, readers join those already reading, and the
// writer may take either side again.
MOR_API IReaderWriterLock* NewReaderWriterLock(std::uint8_t writersFirst);

class MOR_CLASS CriticalSection {
public:
    CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    ~CriticalSection();

    void enter();
    void leave();

private:
    CRITICAL_SECTION section;
};
static_assert(sizeof(CriticalSection) == 24);

class MOR_CLASS Semaphore {
public:
    Semaphore(int initial, int maximum, const char* name = nullptr);
    Semaphore(const Semaphore&) = delete;
    ~Semaphore();

    void wait();
    // Answers WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD wait(DWORD milliseconds);
    void release(int count = 1);

private:
    friend class ReadWriteLock;

    HANDLE handle;
    DWORD owner; // the thread that took it last; 0 after a release
};
static_assert(sizeof(Semaphore) == 8);

// Many readers or one writer. The writer may also read, but must not lock for writing again.
class MOR_CLASS ReadWriteLock {
public:
    ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ~ReadWriteLock();

    void lockRead();
    void unlockRead();
    void lockWrite();
    void unlockWrite();

private:
    enum class State : std::int8_t { Free, Reading, Writing };

    void PassOn();

    Semaphore* writersTurn;
    Semaphore* readersTurn;
    int readers = 0; // those that hold the lock
    int writers = 0; // holding and waiting
    CriticalSection section;
    State state : 8 = State::Free;
    int waitingReaders : 24 = 0;
} __attribute__((gcc_struct));
static_assert(sizeof(ReadWriteLock) == 44);
