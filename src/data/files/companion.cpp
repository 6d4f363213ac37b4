// CHANGE_FILE and CHANGE_DRIVER, which a companion outside the library carries out.
#include "foundation/os/system_function.h"
#include "foundation/support/owned.h"
#include "foundation/sync/locked.h"

#include <morvane/file_driver.h>
#include <morvane/file_operations.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {

constexpr char kCompanionDll[] = "Mordf.dll";
constexpr unsigned kNoDynamicFileSupport = 1;

// Only the caller and the companion know how many arguments there are. The caller removes them, so passing on more
// words than it gave does no harm.
struct FurtherArguments {
    RequestWord words[15];
};
using CompanionRoutine = int (*)(void* first, FurtherArguments rest);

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

int Forward(const CompanionRoutine& routine, void* first, va_list further)
{
    if (!FindCompanion())
        return 0;
    FurtherArguments rest;
    std::memcpy(&rest, further, sizeof rest);
    return routine(first, rest);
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

std::uint8_t Mor$CHANGE_FILE(void* first, ...)
{
    va_list further;
    va_start(further, first);
    const int answer = Forward(changeFile, first, further);
    va_end(further);
    return answer;
}

int Mor$CHANGE_DRIVER(void* first, ...)
{
    va_list further;
    va_start(further, first);
    const int answer = Forward(changeDriver, first, further);
    va_end(further);
    return answer;
}
