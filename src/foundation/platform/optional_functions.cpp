/*
 * Keeps two process-wide tables of Windows functions that are looked up at run time. Two start-up
 * entries fill them: one loads MSIMG32 and has a matching termination step, the other searches
 * USER32 according to the Windows version. Until its entry has run, a table is all null.
 */
#include "foundation/platform/optional_functions.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"

#include <morvane/windows_version.h>

namespace {

HMODULE blendLibrary = nullptr;
BlendFunctions blendFunctions{};
TouchFunctions touchFunctions{};

void LoadBlendFunctions()
{
    blendLibrary = LoadLibraryA("MSIMG32.DLL");
    FindFunction(blendFunctions.AlphaBlend, blendLibrary, "AlphaBlend");
    FindFunction(blendFunctions.TransparentBlt, blendLibrary, "TransparentBlt");
    FindFunction(blendFunctions.GradientFill, blendLibrary, "GradientFill");
}

void FreeBlendFunctions()
{
    // The table is cleared before the library is let go, so that no pointer in it leads into
    // unloaded code. The exchange makes a second call free nothing.
    blendFunctions = {};
    if (const HMODULE library = std::exchange(blendLibrary, nullptr))
        FreeLibrary(library);
}

void FindTouchFunctions()
{
    touchFunctions = TouchFunctionsOf(Wsl$GetWindowsVersion());
}

const LibraryInit blendInit{{.priority = 245, .processInit = LoadBlendFunctions, .processTerm = FreeBlendFunctions}};
const LibraryInit touchInit{{.priority = 80, .processInit = FindTouchFunctions}};

} // namespace

const BlendFunctions& MsImg()
{
    return blendFunctions;
}

bool MsImgLoaded()
{
    return blendLibrary != nullptr;
}

TouchFunctions TouchFunctionsOf(int windowsVersion, HMODULE user)
{
    // Starts all null: a version below Windows 7 keeps it so, while Windows 8 passes both tests
    // below.
    TouchFunctions found{};
    if (windowsVersion >= WindowsVersion::Windows7) {
        FindFunction(found.CloseGestureInfoHandle, user, "CloseGestureInfoHandle");
        FindFunction(found.GetGestureInfo, user, "GetGestureInfo");
        FindFunction(found.GetGestureConfig, user, "GetGestureConfig");
        FindFunction(found.SetGestureConfig, user, "SetGestureConfig");
        FindFunction(found.PhysicalToLogicalPoint, user, "PhysicalToLogicalPoint");
    }
    if (windowsVersion >= WindowsVersion::Windows8) {
        FindFunction(found.GetPointerInfo, user, "GetPointerInfo");
        FindFunction(found.GetPointerPenInfo, user, "GetPointerPenInfo");
        FindFunction(found.GetPointerTouchInfo, user, "GetPointerTouchInfo");
        FindFunction(found.GetPointerFrameInfo, user, "GetPointerFrameInfo");
        FindFunction(found.GetPointerInfoHistory, user, "GetPointerInfoHistory");
        FindFunction(found.GetPointerType, user, "GetPointerType");
        // The member's name differs from the export's, and the lookup needs the exported spelling.
        FindFunction(found.IsMousePointerEnabled, user, "IsMouseInPointerEnabled");
        FindFunction(found.EnableMouseInPointer, user, "EnableMouseInPointer");
        FindFunction(found.RegisterPointerInputTarget, user, "RegisterPointerInputTarget");
    }
    return found;
}

// Gives out the shared table itself, so an entry that a caller changes is changed for everyone.
TouchFunctions& Touch()
{
    return touchFunctions;
}
