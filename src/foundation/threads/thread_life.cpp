#include "foundation/threads/thread_life.h"

#include "foundation/errors/exception_report.h"
#include "foundation/process/module_registry.h"
#include "foundation/process/shared_block.h"
#include "foundation/process/thread_data.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_table.h"

#include <morvane/close_down.h>

#include <atomic>

namespace {

constexpr int minimumStackSize = 20000;

// The start message's word for a thread that its START did not list, which is never to run its body.
constexpr WPARAM startAbandoned = 1;

// Under the thread table. Set at a close-down's last look for started threads to wait for, which started every thread
// listed by then: nothing would wait for a thread that started after it, and the process ends under it. The close-down
// may be another copy's, whose look saw the threads of every copy in the table that they share: the mark is the
// process's (StartsEndedInAnyCopy), and this copy's own stands in where that could not be made.
bool startsEnded = false;

void SendStartMessage(const THREAD& child)
{
    PostThreadMessageA(child.id, startThreadMessage, 0, 0);
}

// A thread that its START does not list: it is let run to its wait for the start message, if it has not been yet, and
// told to end there without its body, letting its record go. It needs only the loader's lock to get there. The handle
// is the creator's own, which the record never got.
void AbandonUnlisted(THREAD& thread, HANDLE handle)
{
    ResumeThread(handle);
    WaitForSingleObject(thread.event, INFINITE);
    PostThreadMessageA(thread.id, startThreadMessage, startAbandoned, 0);
    Discard(handle);
}

void AddPendingChild(THREAD& creator, THREAD& child)
{
    if (creator.firstPendingChild)
        creator.lastPendingChild->nextPendingSibling = &child;
    else
        std::atomic_ref{creator.firstPendingChild}.store(&child);
    creator.lastPendingChild = &child;
}

THREAD* TakePendingChild(THREAD& creator, int number)
{
    THREAD* previous = nullptr;
    for (THREAD* child = creator.firstPendingChild; child; previous = std::exchange(child, child->nextPendingSibling)) {
        if (child->Number() != number)
            continue;
        if (previous)
            previous->nextPendingSibling = child->nextPendingSibling;
        else
            std::atomic_ref{creator.firstPendingChild}.store(child->nextPendingSibling);
        if (creator.lastPendingChild == child)
            creator.lastPendingChild = previous;
        child->nextPendingSibling = nullptr;
        return child;
    }
    return nullptr;
}

DWORD WINAPI ThreadRoutine(void* argument)
{
    THREAD& thread = *static_cast<THREAD*>(argument);
    MSG message;
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE); // makes the message queue
    ThreadSlot::Set(&thread);
    thread.informationBlock = ThreadInformationBlock();
    SetEvent(thread.event);

    // A WM_QUIT passes every filter.
    while (GetMessageA(&message, nullptr, startThreadMessage, startThreadMessage) == 0)
        continue;
    // It ends as a thread whose body returns at once, without the program's THREAD data, which it never had; the
    // record goes as the library lets the thread go.
    if (message.wParam == startAbandoned) {
        EndThread(thread);
        return 0;
    }

    // The routine's own use of the record, beside the thread's (which EndThread lets go, and which the body may let go
    // by ending the thread itself): what runs after the body, the report around it and the end, reads the record, and
    // another thread may meanwhile let its last other use go. Whichever use goes last releases the record.
    ThreadUse(&thread);
    thread.state = ThreadState::Running;
    __systhrinit(ProgramInstance(), ProgramModule());
    ActivateKeyboardLayout(thread.keyboardLayout, 0);
    RunThreadBody(thread);
    EndThread(thread);
    ThreadUnuse(&thread);
    return 0;
}

} // namespace

Procedure Wsl$OleTermHook = nullptr;

NT_TIB* ThreadInformationBlock()
{
    NT_TIB* block;
    asm volatile("movl %%fs:0x18, %0" : "=r"(block));
    return block;
}

Owned<HANDLE> DuplicateOf(HANDLE handle)
{
    HANDLE duplicate = nullptr;
    if (handle)
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return Owned<HANDLE>{duplicate};
}

int CreateLanguageThread(THREAD& creator, Procedure procedure, int stackSize,
                         const std::function<void(THREAD&)>& prepare)
{
    MakeSelfStopper();
    THREAD* thread = ThreadAlloc();
    if (!thread)
        return 0;
    ThreadSetup(thread);
    thread->informationBlock = nullptr;
    thread->state = ThreadState::Waiting;
    thread->procedure = procedure;
    thread->keyboardLayout = GetKeyboardLayout(0);
    thread->ownerMark = TheSharedBlock()->identification;
    // The record gets the handle only as the thread is listed to be started: a close-down waits only for threads that
    // have a handle, and one not listed yet would never be started by it.
    HANDLE handle = nullptr;
    if (thread->event) {
        handle = CreateThread(nullptr, std::max(stackSize, minimumStackSize), ThreadRoutine, thread, CREATE_SUSPENDED,
                              &thread->id);
    }
    if (!handle) {
        ThreadRelease(*thread);
        return 0;
    }
    // Set only by the thread, once it has its queue.
    ResetEvent(thread->event);

    ThreadUse(thread); // the thread's own, until it ends
    // A START that does not list its thread (cut short by a raise or an exit jump in `prepare`, or by a halt in one of
    // its waits for the table, or come after the close-down's last look) leaves neither the thread nor its record
    // behind: nothing else would ever start the one or let the other go. A raise in a window procedure that such a wait
    // calls for a message sent to this thread does not cut it short: the system ends the raise with its call of that
    // procedure, and START goes on. Set before the id is entered, whose wait for the table may be cut short too.
    bool listed = false;
    const Finally unlisted{[&] {
        if (!listed)
            AbandonUnlisted(*thread, handle);
    }};
    ThreadRegisterId(thread);
    InheritServices(creator, *thread);

    // The start message can be posted only when the thread has its queue. Waited for answering nothing: START returns
    // as soon as the thread has begun, which needs only the loader's lock, whatever other threads' requests would make
    // this one wait for.
    ResumeThread(handle);
    WaitForSingleObject(thread->event, INFINITE);
    prepare(*thread);
    const int number = thread->Number();
    // Under the table, where a close-down on another thread takes the list to start the children and looks for the
    // threads to wait for.
    const auto locked = LockedThreadList();
    if (startsEnded || StartsEndedInAnyCopy())
        return 0;
    thread->handle = handle;
    AddPendingChild(creator, *thread);
    listed = true;
    return number;
}

void StopStartingThreads()
{
    startsEnded = true;
    EndStartsInEveryCopy();
}

void RunThreadBody(THREAD& thread)
{
    if (!thread.IsMain())
        Mor$LOCKTHREAD();
    RunReported(thread, [&thread] {
        reinterpret_cast<void (*)(THREAD*)>(thread.procedure)(&thread);
        if (thread.IsMain())
            THREAD$CloseDown(&thread);
    });
    Mor$UNLOCKTHREAD();
}

void EndThread(THREAD& thread)
{
    if (thread.IsMain() || std::exchange(thread.hasEnded, true))
        return;
    // Under the table, where SUSPEND marks a thread, so that a thread that ends is never marked suspended.
    {
        const auto locked = LockedThreadList();
        thread.state = ThreadState::Ending;
    }
    ReleasePendingThreads(&thread);
    NotifyServicesOfEnd(thread);
    if (!thread.IsAttached() || thread.terminatesProgramData)
        __systhrterm(ProgramInstance(), ProgramModule());
    if (Wsl$OleTermHook)
        Wsl$OleTermHook();
    AwaitSuspendsOfWindows(thread);
    ReleaseWindowState(thread);
    CloseThreadObjects(thread);
    ThreadUnuse(&thread);
}

void ReleasePendingThreads(THREAD* thread)
{
    // An empty list is looked at without the table, as the accept loop does at every message: only the thread itself
    // lists a child, under the table, and another thread only empties the list (a close-down releasing the main
    // thread's children), so a list read as empty has nothing to start that the thread could have listed before.
    // Every change of the first child is made under the table, and atomically, for this look.
    if (!thread || !std::atomic_ref{thread->firstPendingChild}.load())
        return;
    // A close-down releases the main thread's children from another thread, as the main thread lists one.
    const auto locked = LockedThreadList();
    THREAD* child = std::atomic_ref{thread->firstPendingChild}.exchange(nullptr);
    thread->lastPendingChild = nullptr;
    while (child) {
        THREAD* next = std::exchange(child->nextPendingSibling, nullptr);
        SendStartMessage(*child);
        child = next;
    }
}

namespace {

// Under the thread table: whether the thread was let go, as one that had been suspended and now runs.
bool LetGo(int threadNumber)
{
    const auto locked = LockedThreadList();
    THREAD* caller = ThreadSlot::Get();
    if (const THREAD* child = caller ? TakePendingChild(*caller, threadNumber) : nullptr)
        SendStartMessage(*child);

    // SUSPEND leaves a thread that the language did not start alone, and so does RESUME.
    THREAD* thread = THREAD::Thread(threadNumber - 1);
    if (!thread || !thread->handle || thread->IsAttached())
        return false;
    const DWORD stops = ResumeThread(thread->handle);
    const bool wasStopped = stops != 0 && stops != static_cast<DWORD>(-1);
    // A thread that the system has not stopped may be marked by a SUSPEND that has still to stop it, or held by its own
    // SUSPEND: that one is undone instead, and a held thread runs on.
    if (!wasStopped)
        TakeBackSuspendInFlight(*thread);
    // Stopped more than once, or marked or held by another SUSPEND, the thread stays suspended.
    const bool staysStopped = (wasStopped && stops > 1) || IsSuspendInFlight(*thread);
    if (thread->state != ThreadState::Suspended || staysStopped)
        return false;
    thread->state = ThreadState::Running;
    return true;
}

} // namespace

// What the frame left undone while the thread was suspended, as a write of its caption from the thread's maximized
// child, is made again once the thread runs.
void Mor$RESUME(int threadNumber)
{
    if (threadNumber >= 1 && LetGo(threadNumber))
        TellWindowsOfResume(threadNumber);
}

void AttachThreadToMorvane(int initialiseModules)
{
    if (FindOwnThreadRecord() || !ThreadSlot::IsAllocated())
        return;
    THREAD* thread = ThreadAlloc();
    if (!thread)
        return;
    ThreadSetup(thread);
    ThreadUse(thread); // the thread's own, until it ends
    // Only to tell the thread's end, as a started thread's handle does: the program's own thread is neither suspended
    // nor stopped by the library. Made in the system's notification of the thread's start too, under the loader's
    // lock, which duplicating a handle does not take.
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread->handle, SYNCHRONIZE,
                         FALSE, 0))
        thread->handle = nullptr;
    thread->id = GetCurrentThreadId();
    ThreadRegisterId(thread);
    ThreadSlot::Set(thread);
    if (!initialiseModules)
        return;

    thread->terminatesProgramData = systemSettings.libraryInstance != ProgramInstance();
    for (ModuleDescriptor* module : RegisteredModules())
        InitialiseForThread(*module);
}
