/*
 * Hands each ThreadLocalBase object a cell number at construction, which selects both its deleter
 * and its pointer in every thread's copy of the data, so DeleteAll can empty a thread's cells.
 */
#include "foundation/threads/thread_local.h"

#include "foundation/process/library_init.h"

namespace {

// Constant initialisation, here and for the count, lets static objects in other files register
// before this file's own constructors run.
constinit std::array<void (*)(void*), LibraryThreadData::cellCount> deleters{};
constinit std::size_t cellsTaken = 0;

const LibraryInit deleteFirst{{.priority = 0, .threadTerm = ThreadLocalBase::DeleteAll}};
// For the objects that termination routines have brought back.
const LibraryInit deleteLast{{.priority = InitPriority::Threads - 1, .threadTerm = ThreadLocalBase::DeleteAll}};

} // namespace

constinit LibraryThreadData libraryThreadData;

ThreadLocalBase::ThreadLocalBase(void (*deleteObject)(void*)) : index{cellsTaken++}
{
    // The check stops a 65th object, whose index would be 64.
    deleters.at(index) = deleteObject;
}

void*& ThreadLocalBase::Cell() const
{
    AttachThreadToMorvane(false);
    return *static_cast<void**>(THR$GetInstance(&libraryThreadData.cells[index], &libraryThreadData));
}

void ThreadLocalBase::DeleteAll()
{
    auto* copy = static_cast<LibraryThreadData*>(THR$GetInstance(&libraryThreadData, &libraryThreadData));
    for (std::size_t index = cellsTaken; index-- > 0;) {
        if (void*& cell = copy->cells[index]) {
            deleters[index](cell);
            // Emptied so that the later pass deletes only objects made since.
            cell = nullptr;
        }
    }
}
