/*
 * Chooses by Windows version where the wide-character functions come from: the system itself, or
 * unicows.dll on 95 to Me. LoadUnicodeLayer hands out one process-wide table, filled under a spin
 * guard when first needed, while MakeWideApiTable builds a new table at each call.
 */
#include "foundation/os/wide_api.h"

#include "foundation/os/os_version.h"
#include "foundation/os/system_function.h"
#include "foundation/os/text_layout_lock.h"
#include "foundation/support/owned.h"

#include <morvane/errors.h>
#include <morvane/synchro.h>

namespace {

constexpr int kUnnumberedError = -1;

constinit WideApiTable processTable;
Owned<HMODULE> compatibilityLibrary;
SpinWord isLoaded = 0;

bool FillOnce()
{
    SpinGuard loaded{isLoaded};
    if (!loaded.value) {
        processTable = MakeWideApiTable(WindowsVersionCode());
        compatibilityLibrary.reset(processTable.library);
        // Outside 95 to Me the library is null, so the function pointer tells success there. With
        // both null the value stays 0 and the next call tries again.
        loaded.value = processTable.library || processTable.GetWindowTextLengthW;
    }
    return loaded.value;
}

} // namespace

WideApiTable MakeWideApiTable(int windowsVersion)
{
    if (windowsVersion < WindowsVersion::Windows95 || windowsVersion > WindowsVersion::WindowsMe) {
        // The last two nulls before CreateWindowExW hold the places of GetCharacterPlacementW and
        // ExtTextOutW, filled below.
        WideApiTable table{nullptr, GetWindowTextLengthW, GetWindowTextW, GetStringTypeW, GetStringTypeExW, nullptr,
                           nullptr, CreateWindowExW,      SendMessageW,   ShellExecuteExW};
        // Laid out one thread at a time, whenever the table is filled: not the library's import, which is the locked
        // form only once the lock has diverted it.
        FindLockedLayoutFunction(table.GetCharacterPlacementW, "GetCharacterPlacementW");
        FindLockedLayoutFunction(table.ExtTextOutW, "ExtTextOutW");
        return table;
    }

    // Each call takes another reference to the library, which the caller has to release; FillOnce
    // gives its own to compatibilityLibrary.
    WideApiTable table{LoadLibraryA("unicows.dll")};
    FindFunction(table.GetWindowTextLengthW, table.library, "GetWindowTextLengthW");
    FindFunction(table.GetWindowTextW, table.library, "GetWindowTextW");
    FindFunction(table.GetStringTypeW, table.library, "GetStringTypeW");
    FindFunction(table.GetStringTypeExW, table.library, "GetStringTypeExW");
    FindFunction(table.GetCharacterPlacementW, table.library, "GetCharacterPlacementW");
    FindFunction(table.ExtTextOutW, table.library, "ExtTextOutW");
    FindFunction(table.CreateWindowExW, table.library, "CreateWindowExW");
    FindFunction(table.SendMessageW, table.library, "SendMessageW");
    FindFunction(table.ShellExecuteExW, table.library, "ShellExecuteExW");
    return table;
}

const WideApiTable& LoadUnicodeLayer()
{
    // A positive word skips the guard; otherwise FillOnce looks again under it, so threads
    // arriving together fill the table once.
    if (isLoaded <= 0 && !FillOnce())
        Mor$rterr(kUnnumberedError,
                  "Microsoft Layer for UNICODE must be installed on W9x/Me systems. Library unicows.dll not found.");
    return processTable;
}
