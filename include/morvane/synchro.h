#pragma once

// The polling locks of the base library. None allocates or makes a Windows object, so all may be static data.

#include <morvane/api.h>

#include <windows.h>

// Holds a guarded value of 0 or more while it is free, and -1 while it is held. Not recursive.
using SpinWord = volatile LONG;

// Waits for the word, takes it and answers the value that it held.
MOR_API long SpinAcquire(SpinWord* word);
// Frees the word by storing a value of 0 or more.
MOR_API void SpinRelease(SpinWord* word, long value);

// Holds a spin word for a scope; `value` goes back into the word. Not for scopes that can raise.
class SpinGuard {
public:
    explicit SpinGuard(SpinWord& word) : value(SpinAcquire(&word)), word_(word) {}
    ~SpinGuard() { SpinRelease(&word_, value); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

    long value;

private:
    SpinWord& word_;
};

// A lock with a read side and a write side. An implementation may let readers share.
class MOR_CLASS ISynchro {
public:
    virtual long MOR_CDECL Link() = 0;
    virtual long MOR_CDECL Release() = 0;
    virtual long MOR_CDECL Usage() const = 0;
    virtual void MOR_CDECL Destroy() = 0;
    virtual void MOR_CDECL LockRead() = 0;
    // False when the time ran out; 0 milliseconds makes a single attempt.
    virtual bool MOR_CDECL TryRead(unsigned long milliseconds) = 0;
    virtual void MOR_CDECL UnlockRead() = 0;
    virtual void MOR_CDECL LockWrite() = 0;
    virtual bool MOR_CDECL TryWrite(unsigned long milliseconds) = 0;
    virtual void MOR_CDECL UnlockWrite() = 0;

protected:
    ~ISynchro() = default;
};

// Every holder is exclusive, and a thread that locks twice waits for ever. Its owner embeds it: uses are not counted.
class MOR_CLASS ExclusiveNotRecursiveLock : public ISynchro {
public:
    constexpr ExclusiveNotRecursiveLock() = default;
    ExclusiveNotRecursiveLock(const ExclusiveNotRecursiveLock&) = delete;
    ExclusiveNotRecursiveLock& operator=(const ExclusiveNotRecursiveLock&) = delete;

    long MOR_CDECL Link() override;
    long MOR_CDECL Release() override;
    long MOR_CDECL Usage() const override;
    void MOR_CDECL Destroy() override;
    void MOR_CDECL LockRead() override;
    bool MOR_CDECL TryRead(unsigned long milliseconds) override;
    void MOR_CDECL UnlockRead() override;
    void MOR_CDECL LockWrite() override;
    bool MOR_CDECL TryWrite(unsigned long milliseconds) override;
    void MOR_CDECL UnlockWrite() override;

protected:
    // One attempt to take the lock.
    virtual bool Take();

    SpinWord word_ = 0;
};

// As its base, but the owner may lock again and must then unlock as often.
class MOR_CLASS ExclusiveRecursiveLock : public ExclusiveNotRecursiveLock {
public:
    constexpr ExclusiveRecursiveLock() = default;

    void MOR_CDECL UnlockWrite() override;

private:
    bool Take() override;

    volatile LONG depth_ = 0;
};

// Holds one side of a lock for a scope. A null lock guards nothing.
template <void (MOR_CDECL ISynchro::*Lock)(), void (MOR_CDECL ISynchro::*Unlock)()>
class SynchroGuard {
public:
    explicit SynchroGuard(ISynchro* lock) : lock_(lock)
    {
        if (lock_)
            (lock_->*Lock)();
    }
    ~SynchroGuard()
    {
        if (lock_)
            (lock_->*Unlock)();
    }
    SynchroGuard(const SynchroGuard&) = delete;
    SynchroGuard& operator=(const SynchroGuard&) = delete;

private:
    ISynchro* lock_;
};

using ReadGuard = SynchroGuard<&ISynchro::LockRead, &ISynchro::UnlockRead>;
using WriteGuard = SynchroGuard<&ISynchro::LockWrite, &ISynchro::UnlockWrite>;
