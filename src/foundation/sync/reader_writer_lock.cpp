// The reader/writer locks behind IReaderWriterLock.
#include "foundation/sync/locked.h"

#include <new>

namespace {

// A thread that has to wait is counted in by the one that passes the lock on to it, before that one wakes it.
class ReaderWriterLock final : public IReaderWriterLock {
public:
    // With writersFirst a waiting writer holds back new readers and nobody re-enters, so a thread
    // must not ask again for a lock it holds for writing. Without it, the writing thread may take
    // both sides again.
    explicit ReaderWriterLock(bool writersFirst) : writersFirst{writersFirst} {}

    ISyncObject* MOR_CDECL ReadLock() override { return &readSide; }
    ISyncObject* MOR_CDECL WriteLock() override { return &writeSide; }
    void MOR_CDECL Destroy() override { delete this; }

private:
    using Operation = void (ReaderWriterLock::*)();

    // Binds one pair of the lock's methods at compile time, so that both sides share this class
    // and hold nothing but a reference to the lock.
    template <Operation take, Operation give>
    class Side final : public ISyncObject {
    public:
        explicit Side(ReaderWriterLock& whole) : whole{whole} {}

        WaitResult MOR_CDECL Wait() override
        {
            (whole.*take)();
            return WaitResult::Signalled;
        }

        void MOR_CDECL Release() override { (whole.*give)(); }
        void MOR_CDECL Destroy() override {} // a side goes with its lock

    private:
        ReaderWriterLock& whole;
    };

    bool MayReenter() const { return !writersFirst && writer == GetCurrentThreadId(); }

    void LockRead()
    {
        {
            const Locked locked{section};
            // Counting the waiting writers here keeps a steady stream of readers from holding a
            // writer off for ever.
            const bool blocked = writeDepth > 0 || (writersFirst && waitingWriters > 0);
            if (!blocked || MayReenter()) {
                ++readers;
                return;
            }
            // Counted before the section is left. If Leave releases the semaphore before this
            // thread reaches the wait, the semaphore keeps that release and the wait returns at
            // once.
            ++waitingReaders;
        }
        readersTurn.wait();
    }

    void LockWrite()
    {
        {
            const Locked locked{section};
            if ((writeDepth == 0 && readers == 0) || MayReenter()) {
                ++writeDepth;
                writer = GetCurrentThreadId();
                return;
            }
            ++waitingWriters;
        }
        // Leave has already set writeDepth to 1 for this thread. Only the owner's id is still to
        // be noted, since the thread that passed the lock on cannot know it.
        writersTurn.wait();
        const Locked locked{section};
        writer = GetCurrentThreadId();
    }

    // With writers first the lock is never held both ways, so either side unlocks whichever is held.
    void UnlockRead()
    {
        const Locked locked{section};
        Leave(readers > 0 || !writersFirst ? readers : writeDepth);
    }

    void UnlockWrite()
    {
        const Locked locked{section};
        if (writersFirst)
            Leave(readers > 0 ? readers : writeDepth);
        else if (MayReenter())
            Leave(writeDepth);
    }

    // Must be called inside the section. A count of zero means an unlock without a lock, which
    // changes nothing.
    void Leave(int& holders)
    {
        if (holders == 0)
            return;
        --holders;
        // A nested write lock is still held: going from depth 2 to 1 wakes nobody.
        if (writeDepth > 0)
            return;

        writer = 0;
        // A writer takes over only when no read lock is left, so a former writer that kept one
        // lets the waiting readers in instead.
        if (readers == 0 && waitingWriters > 0) {
            --waitingWriters;
            writeDepth = 1;
            writersTurn.release();
        } else if (waitingReaders > 0 && !(writersFirst && waitingWriters > 0)) {
            // With three readers waiting, readers rises by 3 and the semaphore by 3 in one step,
            // so no writer can get in between.
            readers += waitingReaders;
            readersTurn.release(std::exchange(waitingReaders, 0));
        }
    }

    const bool writersFirst;
    CriticalSection section;
    Semaphore writersTurn{0, MAXLONG};
    Semaphore readersTurn{0, MAXLONG};
    // Counts holds and not threads; a thread that reads twice counts as two.
    int readers = 0;
    int writeDepth = 0;
    DWORD writer = 0;
    int waitingReaders = 0;
    int waitingWriters = 0;
    Side<&ReaderWriterLock::LockRead, &ReaderWriterLock::UnlockRead> readSide{*this};
    Side<&ReaderWriterLock::LockWrite, &ReaderWriterLock::UnlockWrite> writeSide{*this};
};

} // namespace

IReaderWriterLock* NewReaderWriterLock(std::uint8_t writersFirst)
{
    return new (std::nothrow) ReaderWriterLock{writersFirst != 0};
}
