/*
 * Holds the process-wide settings object, fills in the defaults that have to be computed, and
 * gives the rest of the program small functions that read or change single settings without a
 * lock.
 */
#include "foundation/system/system_settings.h"

namespace {

std::string TemporaryDirectory()
{
    std::string path(GetTempPathA(0, nullptr), '\0');
    const DWORD length = GetTempPathA(path.size(), path.data());
    path.resize(length < path.size() ? length : 0);
    return path;
}

} // namespace

SystemSettings systemSettings;

// The image path copies the page path, which works because tempPagePath is declared, and so
// initialised, first.
SystemSettings::SystemSettings() : tempPagePath{TemporaryDirectory()}, tempImagePath{tempPagePath}
{
    customColours.fill(RGB(255, 255, 255));
}

void SetDataPath(const char* path)
{
    std::string& stored = systemSettings.dataPath;
    stored = path ? path : "";
    // An empty path stays empty, since a lone backslash would mean the root of the current drive.
    if (!stored.empty() && !stored.ends_with('\\'))
        stored += '\\';
}

void CallInitAStringHook(const void* argument)
{
    if (const auto hook = systemSettings.HookAs<void(const void*)>(Hook::InitAString))
        hook(argument);
}

bool SystemLazyDisplay(bool lazyWindow)
{
    return systemSettings.lazyDisplay || lazyWindow;
}

// The image instance falls back to the application's instead of becoming null.
void ForgetModuleInstance(HINSTANCE instance)
{
    if (instance == systemSettings.appInstance)
        systemSettings.appInstance = nullptr;
    else if (instance == systemSettings.libraryInstance)
        systemSettings.libraryInstance = nullptr;
    else if (instance == systemSettings.imageInstance)
        systemSettings.imageInstance = systemSettings.appInstance;
}

void Wsl$SetLibInstance(HINSTANCE instance)
{
    systemSettings.libraryInstance = instance;
}

HINSTANCE Wsl$GetLibInstance()
{
    return systemSettings.libraryInstance;
}

HINSTANCE Wsl$GetAppInstance()
{
    return systemSettings.appInstance;
}

HWND Wsl$GetHFrame()
{
    return systemSettings.frameWindow;
}

HWND Wsl$GetHClient()
{
    return systemSettings.mdiClientWindow;
}

int Wsl$GetLFNEnabled()
{
    return systemSettings.longFileNames;
}

std::uint8_t Wsl$GetDefaultCharSet()
{
    return systemSettings.defaultCharSet;
}
