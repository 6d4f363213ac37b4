#include "foundation/threads/thread_record.h"

#include <morvane/exceptions.h>

namespace {

// In the order of their release: a service may still use those after it.
constexpr ThreadService* THREAD::*serviceFields[] = {
    &THREAD::windowState,  &THREAD::transactions, &THREAD::evaluator,     &THREAD::keyState,   &THREAD::helpState,
    &THREAD::decimalStack, &THREAD::valueStack,   &THREAD::deferredMoves, &THREAD::errorState,
};

ThreadWindowsMaker windowsMaker = nullptr;

bool MayHaveWindows(const THREAD& thread)
{
    return thread.state != ThreadState::Ending && thread.state != ThreadState::Suspended;
}

// The record keeps pointing to the service while its destructor runs.
void Release(ThreadService*& service)
{
    delete service;
    service = nullptr;
}

} // namespace

THREAD* ThreadSlot::GetFromExpansion()
{
    if (!IsAllocated())
        return nullptr;
    const DWORD lastError = GetLastError();
    void* thread = TlsGetValue(index);
    SetLastError(lastError);
    return static_cast<THREAD*>(thread);
}

void ThreadSlot::Set(THREAD* thread)
{
    if (IsAllocated())
        TlsSetValue(index, thread);
}

THREAD* CurrentThreadRecord()
{
    return ThreadSlot::Get();
}

THREAD& RequireThreadRecord()
{
    if (THREAD* thread = ThreadSlot::Get())
        return *thread;
    do {
        RaiseLong(LongException::NoThreadRecord);
        AttachThreadToMorvane(false);
    } while (!ThreadSlot::Get());
    return *ThreadSlot::Get();
}

void SetThreadWindowsMaker(ThreadWindowsMaker maker)
{
    windowsMaker = maker;
}

ThreadWindows* ThreadWindowContext()
{
    const THREAD* thread = ThreadSlot::Get();
    return thread && MayHaveWindows(*thread) ? thread->Windows() : nullptr;
}

ThreadWindows* ThreadWindowContextCreate(THREAD* thread)
{
    if (!thread || !MayHaveWindows(*thread))
        return nullptr;
    if (!thread->windowState && windowsMaker)
        thread->windowState = windowsMaker(*thread);
    return thread->Windows();
}

void NotifyServicesOfEnd(THREAD& thread)
{
    for (const auto field : serviceFields) {
        if (ThreadService* service = thread.*field)
            service->ThreadEnding();
    }
}

void InheritServices(const THREAD& creator, THREAD& child)
{
    for (const auto field : serviceFields) {
        if (const ThreadService* service = creator.*field)
            child.*field = service->CopyFor(child);
    }
}

void ReleaseWindowState(THREAD& thread)
{
    Release(thread.windowState);
}

void ThreadReleaseServices(THREAD* thread, const SharedAttachment* owner)
{
    // A destructor may bring back a service that went before it; the second round takes those.
    for (int round = 0; round < 2; ++round) {
        for (const auto field : serviceFields) {
            ThreadService*& service = thread->*field;
            if (service && (!owner || service->owner == owner))
                Release(service);
        }
    }
}
