// CHANGE_FILE and CHANGE_DRIVER, which a companion outside the library carries out.
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"

#include <morvane/file_driver.h>
#include <morvane/file_operations.h>

#include <atomic>

namespace {

constexpr char kCompanionDll[] = "Mordf.dll";
constexpr unsigned kNoDynamicFileSupport = 1;

// Only the caller and the companion know how many arguments there are, so the calls are passed on by a jump
// (companion_forward.S) that leaves them as the caller gave them.
using CompanionRoutine = void (*)();

CriticalSection section;
std::atomic<bool> isFound;
CompanionRoutine changeFile;
CompanionRoutine changeDriver;

bool TakeRoutinesFrom(HMODULE module)
{
    return FindFunction(changeFile, module, "_Mor$CHANGE_FILE") &&
           FindFunction(changeDriver, module, "_Mor$CHANGE_DRIVER");
}

bool Search()
{
    if (TakeRoutinesFrom(GetModuleHandleA(nullptr)))
        return true;
    Owned<HMODULE> dll{LoadLibraryA(kCompanionDll)};
    if (!TakeRoutinesFrom(dll.get()))
        return false;
    dll.release();
    return true;
}

// Read only once the search has set it.
CompanionRoutine RoutineOrNull(const CompanionRoutine& routine)
{
    return FindCompanion() ? routine : nullptr;
}

} // namespace

int FindCompanion()
{
    if (isFound)
        return 1;
    const Locked locked{section};
    isFound = isFound || Search();
    if (!isFound)
        DFSeterror(DFErrType::System, kNoDynamicFileSupport, "Driver", 0);
    return isFound;
}

extern "C" CompanionRoutine CompanionChangeFile()
{
    return RoutineOrNull(changeFile);
}

extern "C" CompanionRoutine CompanionChangeDriver()
{
    return RoutineOrNull(changeDriver);
}
