// The synchronisation classes that programs embed.
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"
#include "foundation/sync/pumping_wait.h"

// Windows lets the thread that owns the section enter again; each enter needs its own leave.
CriticalSection::CriticalSection()
{
    InitializeCriticalSection(&section);
}

CriticalSection::~CriticalSection()
{
    DeleteCriticalSection(&section);
}

void CriticalSection::enter()
{
    EnterCriticalSection(&section);
}

void CriticalSection::leave()
{
    LeaveCriticalSection(&section);
}

Semaphore::Semaphore(int initial, int maximum, const char* name)
    : handle{CreateSemaphoreA(nullptr, initial, maximum, name)}, owner{GetCurrentThreadId()}
{
}

Semaphore::~Semaphore()
{
    Discard(handle);
}

void Semaphore::wait()
{
    wait(INFINITE);
}

DWORD Semaphore::wait(DWORD milliseconds)
{
    const DWORD result = WaitAnsweringMessages(handle, milliseconds);
    // A wait that timed out or failed leaves the owner as it was.
    if (result == WAIT_OBJECT_0)
        owner = GetCurrentThreadId();
    return result;
}

void Semaphore::release(int count)
{
    // Cleared before the release, because a woken thread may store its own id at once and a later
    // write here would wipe it out.
    owner = 0;
    ReleaseSemaphore(handle, count, nullptr);
}

ReadWriteLock::ReadWriteLock() : writersTurn{new Semaphore{0, MAXLONG}}, readersTurn{new Semaphore{0, MAXLONG}}
{
    // The Semaphore constructor names the creating thread as owner, but nobody holds the write
    // lock yet.
    writersTurn->owner = 0;
}

ReadWriteLock::~ReadWriteLock()
{
    delete writersTurn;
    delete readersTurn;
}

void ReadWriteLock::lockRead()
{
    {
        const Locked locked{section};
        // Readers join other readers even while a writer waits, and the writing thread may add
        // read locks to its own.
        if (state != State::Writing || writersTurn->owner == GetCurrentThreadId()) {
            ++readers;
            if (state == State::Free)
                state = State::Reading;
            return;
        }
        ++waitingReaders;
    }
    readersTurn->wait();
}

void ReadWriteLock::unlockRead()
{
    const Locked locked{section};
    // Stops at zero, so an unlock without a lock cannot make the count negative.
    readers = std::max(readers - 1, 0);
    // While the state is Writing, the writer's read locks only change the count; unlockWrite
    // passes the lock on.
    if (state == State::Reading && readers == 0)
        PassOn();
}

void ReadWriteLock::lockWrite()
{
    {
        const Locked locked{section};
        // Counts the holder as well as those waiting: one writing and two waiting make 3, and
        // unlockWrite leaves 2 for PassOn.
        ++writers;
        if (state == State::Free) {
            state = State::Writing;
            writersTurn->owner = GetCurrentThreadId();
            return;
        }
    }
    // PassOn has set the state to Writing before this returns, and the wait itself records the
    // owner.
    writersTurn->wait();
}

void ReadWriteLock::unlockWrite()
{
    const Locked locked{section};
    if (state != State::Writing)
        return;
    --writers;
    writersTurn->owner = 0;
    PassOn();
}

// Gives the lock to those that wait, a writer first. A writer that kept read locks goes on as a reader.
void ReadWriteLock::PassOn()
{
    if (writers > 0 && readers == 0) {
        state = State::Writing;
        writersTurn->release();
        return;
    }
    if (waitingReaders > 0) {
        // The readers are counted in before they run, so an early unlockRead finds its own hold in
        // the count.
        readers += waitingReaders;
        readersTurn->release(waitingReaders);
        waitingReaders = 0;
    }
    state = readers > 0 ? State::Reading : State::Free;
}
