/*
 * Finds out whether themes and styled common controls are in use and keeps both answers until they
 * are reset. Each query goes through one function that asks the system only when no answer is
 * stored. Queries and resets share one spin lock.
 */
#include "foundation/system/theme_state.h"

#include "foundation/os/system_function.h"
#include "foundation/platform/file_version.h"

#include <morvane/synchro.h>
#include <morvane/windows_version.h>

namespace {

SpinWord themeLock = 0;
std::optional<bool> themesActive;
std::optional<bool> visualStyles;

// A process that has not loaded the theme library is not themed.
bool AskWhetherThemed()
{
    const HMODULE library = GetModuleHandleA("UxTheme.DLL");
    BOOL(WINAPI * isThemeActive)();
    BOOL(WINAPI * isAppThemed)();
    // The order matters: each pointer is filled by FindFunction before the calls at the end use
    // it.
    return Wsl$GetWindowsVersion() >= WindowsVersion::WindowsXP &&
           FindFunction(isThemeActive, library, "IsThemeActive") && FindFunction(isAppThemed, library, "IsAppThemed") &&
           isThemeActive() && isAppThemed();
}

bool HasStyledCommonControls()
{
    constexpr int firstStyledVersion = 6;
    std::uint32_t version = 0;
    // The major version is in the high word: 0x00060000 gives 6.
    return GetFileVersion("COMCTL32.DLL", &version, nullptr, nullptr, nullptr) && HIWORD(version) >= firstStyledVersion;
}

bool Remembered(std::optional<bool>& answer, bool (*ask)())
{
    // Asking and storing happen under one lock, so a reset cannot fall between them and be
    // overwritten by an old answer.
    const SpinGuard locked{themeLock};
    if (!answer)
        answer = ask();
    return *answer;
}

} // namespace

int ThemesActive()
{
    return Remembered(themesActive, AskWhetherThemed);
}

int UsesVisualStyles()
{
    return ThemesActive() && Remembered(visualStyles, HasStyledCommonControls);
}

void ResetThemeState()
{
    const SpinGuard locked{themeLock};
    themesActive.reset();
    visualStyles.reset();
}
