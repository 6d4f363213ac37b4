/*
 * Lets several copies of the library in one process find and share a single block of state. The
 * first copy creates the block on the process heap and publishes its address in an environment
 * variable; later copies read it there and join. A named semaphore guards this, the attach count
 * and the module slots. A copy must attach before it registers modules, and must detach before
 * SharedBlock$Free lets go of the block, whose memory is released once no copy is attached and no
 * module is registered.
 */
#include "foundation/process/shared_block.h"

#include "foundation/diagnostics/memory_read.h"
#include "foundation/process/module_version.h"
#include "foundation/support/owned.h"
#include "foundation/threads/thread_life.h"
#include "foundation/threads/thread_table.h"

#include <morvane/exceptions.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char identification[4] = {'A', 'v', 'M', 'V'};
constexpr std::uint32_t layoutMark = 0x45454545;
constexpr int slotsPerWord = 32;

// The block's address is published in an environment variable, six bits to a character.
constexpr int addressLength = 7;
// Seven digits of six bits hold 42 bits, more than a 32-bit address needs. Counting from the space
// keeps each digit a printable character, up to the underscore.
constexpr int addressDigitBits = 6;
constexpr char addressDigitZero = ' ';

constinit SharedAttachment thisCopy;

// Does not wait: it is for callers that hold the semaphore already. The release happens when the
// result is destroyed, so a dropped result would release at once. The handle is copied, so a later
// change to the attachment does not matter.
[[nodiscard]] auto ReleasingSemaphore(const SharedAttachment& attachment)
{
    return Finally{[semaphore = attachment.semaphore] { ReleaseSemaphore(semaphore, 1, nullptr); }};
}

[[nodiscard]] auto HoldingSemaphore(const SharedAttachment& attachment)
{
    WaitForSingleObject(attachment.semaphore, INFINITE);
    return ReleasingSemaphore(attachment);
}

void PublishAddress(const char* name, const SharedBlock* block)
{
    char text[addressLength + 1]{};
    auto address = reinterpret_cast<std::uintptr_t>(block);
    // Fills the text from the last digit to the first, leading zeros included. Address 4096 is 64
    // times 64 and gives four spaces, an exclamation mark and two spaces.
    for (int position = addressLength; position-- > 0; address >>= addressDigitBits)
        text[position] = static_cast<char>(addressDigitZero + address % (1 << addressDigitBits));
    SetEnvironmentVariableA(name, text);
}

SharedBlock* PublishedBlock(const char* name)
{
    char text[addressLength + 1];
    // The call answers the length without the terminator, or 0 for a missing variable, so anything
    // but a full address of seven digits is refused.
    if (GetEnvironmentVariableA(name, text, sizeof text) != addressLength)
        return nullptr;
    std::uintptr_t address = 0;
    for (int position = 0; position < addressLength; ++position)
        address = (address << addressDigitBits) + (text[position] - addressDigitZero);
    auto* block = reinterpret_cast<SharedBlock*>(address);
    // The address is just a number from the environment, so the memory behind it is tested before
    // anything reads the block.
    return IsBadWritePtr(block, sizeof *block) ? nullptr : block;
}

// A name of the process's own, made from the block's as the thread table's mutex's is.
std::string NameBesideTheBlock(const SharedAttachment& attachment, const char (&prefix)[5])
{
    // The name is the process number as fifteen hexadecimal digits, whose first four are zeros
    // that can be replaced. Process 0x1A2C with SYNC gives SYNC00000001A2C.
    return std::string{attachment.name}.replace(0, 4, prefix);
}

void Join(SharedAttachment& attachment, SharedBlock& block)
{
    // Made by the first copy, opened by the others.
    attachment.startsEnded = CreateEventA(nullptr, TRUE, FALSE, NameBesideTheBlock(attachment, "ENDS").c_str());
    // Changed under the semaphore, which the callers hold until the block is joined.
    // SharedBlock$Detach takes the count back.
    ++block.attachCount;
    attachment.block = &block;
    attachment.mainThread = &block.mainThread;
    ThreadSlot::index = block.tlsIndex;
}

// Runs after Join, which has set the TLS index under which the record is stored. The thread that
// creates the block becomes the main thread.
void SetUpMainThread(SharedBlock& block)
{
    THREAD* main = ThreadAlloc();
    ThreadSetup(main);
    main->keyboardLayout = GetKeyboardLayout(0);
    main->id = GetCurrentThreadId();
    // GetCurrentThread answers a pseudo handle that means whichever thread uses it, so other
    // threads need a real duplicate.
    main->handle = DuplicateOf(GetCurrentThread()).release();
    main->ownerMark = block.identification;
    ThreadSlot::Set(main);
}

bool CreateBlock(SharedAttachment& attachment, const ModuleDescriptor* module)
{
    auto* block = static_cast<SharedBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SharedBlock)));
    if (!block)
        return false;
    block->tlsIndex = TlsAlloc();
    if (block->tlsIndex == TLS_OUT_OF_INDEXES) {
        HeapFree(GetProcessHeap(), 0, block);
        return false;
    }
    // A set bit is a free slot. The remaining fields start from the zeroed allocation, so the
    // module list is empty and the attach count 0.
    std::ranges::fill(block->freeSlots, ~0u);
    std::ranges::copy(identification, block->identification);
    block->layoutMark = layoutMark;
    block->version = module ? VersionOf(*module) : libraryVersion;

    block->threadListMutex = CreateMutexA(nullptr, FALSE, NameBesideTheBlock(attachment, "SYNC").c_str());

    Join(attachment, *block);
    SetUpMainThread(*block);
    // Published last, when the block is complete and joined.
    PublishAddress(attachment.name, block);
    return true;
}

// The caller holds the semaphore.
bool FindOrCreateBlock(SharedAttachment& attachment, const ModuleDescriptor* module, bool mayExist)
{
    const auto held = ReleasingSemaphore(attachment);
    // A child process inherits environment variables, so the address is looked up only when the
    // semaphore existed before, the sign that another copy was here first.
    SharedBlock* block = mayExist ? PublishedBlock(attachment.name) : nullptr;
    if (!block)
        return CreateBlock(attachment, module);
    if (!std::ranges::equal(block->identification, identification) || block->layoutMark != layoutMark)
        return false;
    Join(attachment, *block);
    return true;
}

std::vector<THREAD*> AllThreads()
{
    // Copied under the lock and used after it is gone, so callers can release records while going
    // through the result.
    std::vector<THREAD*> threads;
    const auto locked = LockedThreadList();
    ThreadListIterator iterator;
    for (THREAD* thread = ThreadListFirst(&iterator); thread; thread = ThreadListNext(&iterator))
        threads.push_back(thread);
    return threads;
}

} // namespace

SharedAttachment* RtlState()
{
    return &thisCopy;
}

SharedBlock* TheSharedBlock()
{
    return thisCopy.block;
}

MainThread* MainThreadRecord()
{
    return thisCopy.mainThread;
}

bool OnTheMainThread()
{
    const MainThread* main = MainThreadRecord();
    return main && main->id == GetCurrentThreadId();
}

int RtlModalFlag()
{
    return thisCopy.block ? thisCopy.block->modal : 0;
}

void SharedBlock$Attach(SharedAttachment* attachment, const ModuleDescriptor* module)
{
    // Set before the work is done, so a second call returns at once even when the first one
    // failed.
    if (std::exchange(attachment->hasAttached, true))
        return;

    std::snprintf(attachment->name, sizeof attachment->name, "%015lX", GetCurrentProcessId());
    // The count starts at 0, so the copy that creates the semaphore holds it from the beginning
    // and no other copy gets in before the block exists. The last error is read directly
    // afterwards, before another call can change it.
    attachment->semaphore = CreateSemaphoreA(nullptr, 0, 1, attachment->name);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (attachment->semaphore && existed && WaitForSingleObject(attachment->semaphore, INFINITE) != WAIT_OBJECT_0)
        Discard(std::exchange(attachment->semaphore, nullptr));
    else if (!attachment->semaphore || !FindOrCreateBlock(*attachment, module, existed))
        RaiseLong(LongException::NoSharedBlock);
}

void SharedBlock$Detach(SharedAttachment* attachment)
{
    // A null main thread means that this copy never attached or has detached already, so a second
    // call does nothing.
    if (!attachment->mainThread)
        return;
    bool isLast = false;
    {
        // Held just for the count. The services below are released without the semaphore.
        const auto held = HoldingSemaphore(*attachment);
        isLast = --attachment->block->attachCount == 0;
    }

    // The code of this copy's services is about to go, whichever threads they belong to.
    for (THREAD* thread : AllThreads()) {
        const auto acting = ActingAs(*thread);
        ThreadReleaseServices(thread, attachment);
    }
    if (isLast) {
        THREAD$SetIdleTimer(attachment->mainThread, nullptr, 0);
        ThreadRelease(*attachment->mainThread);
        TlsFree(attachment->block->tlsIndex);
    }
    // This is what allows SharedBlock$Free to go on. The block pointer stays, because the module's
    // slot has yet to be given back.
    attachment->mainThread = nullptr;
    ThreadSlot::index = TLS_OUT_OF_INDEXES;
}

void SharedBlock$Free(SharedAttachment* attachment)
{
    SharedBlock* block = attachment->block;
    if (!block || attachment->mainThread)
        return;
    {
        const auto held = HoldingSemaphore(*attachment);
        // Both conditions are needed: another copy may still be attached, or a module may still be
        // in the list. Otherwise this copy merely drops its own pointer and handles.
        if (!block->newestModule && block->attachCount == 0) {
            // Removed before the memory is freed, so that the variable never leads to a block that
            // is gone.
            SetEnvironmentVariableA(attachment->name, nullptr);
            for (THREAD* thread : AllThreads()) {
                // The main thread's record lies inside the block and was released by the last
                // detach, so it is left out here.
                if (!thread->IsMain())
                    ThreadRelease(*thread);
            }
            Discard(block->threadListMutex);
            HeapFree(GetProcessHeap(), 0, block);
        }
    }
    attachment->block = nullptr;
    // The hold has ended with the scope above, so the semaphore was released before its handle is
    // closed.
    Discard(std::exchange(attachment->semaphore, nullptr));
    Discard(std::exchange(attachment->startsEnded, nullptr));
}

int SharedBlock$AssignSlot(SharedAttachment* attachment, ModuleDescriptor* module)
{
    SharedBlock* block = attachment->block;
    if (!block)
        return -1;
    const auto held = HoldingSemaphore(*attachment);
    // Finds the first word with a free bit. If word 0 is used up and the lowest set bit of word 1
    // is bit 2, the slot is 1 * 32 + 2 = 34.
    std::uint32_t* word = std::ranges::find_if(block->freeSlots, std::identity{});
    if (word == std::end(block->freeSlots))
        return -1;
    const int bit = std::countr_zero(*word);
    const int slot = (word - block->freeSlots) * slotsPerWord + bit;
    *word &= ~(1u << bit);
    block->modules[slot] = module;
    // The module goes to the head of the list, which keeps it newest first.
    module->next = std::exchange(block->newestModule, module);
    return slot;
}

bool SharedBlock$FreeSlot(SharedAttachment* attachment, std::uint32_t slot)
{
    SharedBlock* block = attachment->block;
    if (!block || slot >= moduleSlotCount)
        return false;
    const auto held = HoldingSemaphore(*attachment);
    // An empty slot leaves the list alone. Otherwise the module is unlinked at the head or from
    // the newer module that points to it, and its own next pointer stays as it was.
    if (const ModuleDescriptor* module = std::exchange(block->modules[slot], nullptr)) {
        if (block->newestModule == module)
            block->newestModule = module->next;
        for (ModuleDescriptor* newer = block->newestModule; newer; newer = newer->next) {
            if (newer->next == module)
                newer->next = module->next;
        }
    }
    block->freeSlots[slot / slotsPerWord] |= 1u << slot % slotsPerWord;
    return true;
}

void SharedBlock$ReleaseMainWindowState(SharedAttachment* attachment)
{
    // A count of 1 is this copy's own.
    if (attachment->block && attachment->block->attachCount <= 1)
        ReleaseWindowState(attachment->block->mainThread);
}

void EndStartsInEveryCopy()
{
    if (thisCopy.startsEnded)
        SetEvent(thisCopy.startsEnded);
}

bool StartsEndedInAnyCopy()
{
    // A timeout of 0 just looks at the event, and being manual-reset it stays set for the next
    // caller. Without an event the answer is false.
    return thisCopy.startsEnded && WaitForSingleObject(thisCopy.startsEnded, 0) == WAIT_OBJECT_0;
}

std::vector<ModuleDescriptor*> RegisteredModules()
{
    // The result is a snapshot, so a caller can go through it while modules are unregistered.
    std::vector<ModuleDescriptor*> modules;
    for (auto* module = thisCopy.block ? thisCopy.block->newestModule : nullptr; module; module = module->next)
        modules.push_back(module);
    return modules;
}

std::size_t CopyRegisteredModules(ModuleDescriptor** modules, std::size_t capacity)
{
    // The report of a fault may run while a thread that died holds the semaphore.
    constexpr DWORD patience = 2000;
    // After two seconds without the semaphore the walk goes on unprotected, and nothing is
    // released at the end.
    const bool held = thisCopy.semaphore && WaitForSingleObject(thisCopy.semaphore, patience) == WAIT_OBJECT_0;
    // The descriptors lie in the modules' own data, which the fault may have overwritten: the list ends at the first
    // descriptor that cannot be read whole.
    std::size_t count = 0;
    ModuleDescriptor copy;
    // The next pointer is taken from the copy just read, so the descriptors themselves are touched
    // by the protected read alone.
    for (auto* module = thisCopy.block ? thisCopy.block->newestModule : nullptr;
         module && count < capacity && ProtectedReadValue(module, copy); module = copy.next)
        modules[count++] = module;
    if (held)
        ReleaseSemaphore(thisCopy.semaphore, 1, nullptr);
    return count;
}
