// What SYSTEM{PROP:...} stores. Every layer reads it; programs change it from any thread, without a lock.
#pragma once

#include <morvane/system.h>

#include <array>
#include <string>

// The procedures with which a program replaces or watches built-ins, in the order of their property numbers.
enum class Hook {
    ColorDialog,
    FileDialog,
    FontDialog,
    PrinterDialog,
    Halt,
    Message,
    Stop,
    Assert,
    FatalError,
    SystemProp = 11,
    Assert2,
    InitAString,
    UnlockThread,
    LockThread,
    ThreadLocked,
    FileDialogA,
    OpenWindow,
    CloseWindow,
    OpenReport,
    CloseReport,
    LastChance,
    PrinterDialogA,
    LowResources,
};

struct SystemSettings {
    static constexpr std::size_t hookCount = 26;
    static constexpr std::size_t customColourCount = 16;

    SystemSettings();

    // The hook as a function of the given type, or null: HookAs<int()>(Hook::ThreadLocked).
    template <typename Signature>
    Signature* HookAs(Hook hook) const
    {
        return reinterpret_cast<Signature*>(hooks[static_cast<std::size_t>(hook)]);
    }

    void SetHook(Hook hook, void* procedure) { hooks[static_cast<std::size_t>(hook)] = procedure; }

    std::array<void*, hookCount> hooks{};
    void* (*evaluatorFactory)() = nullptr; // null for the run-time's own

    HINSTANCE libraryInstance = nullptr;
    HINSTANCE appInstance = nullptr;
    HINSTANCE imageInstance = nullptr; // where the last compiled window description was found
    HWND frameWindow = nullptr;
    HWND mdiClientWindow = nullptr;

    // Directories for temporary files, separated by semicolons.
    std::string tempPagePath;
    std::string tempImagePath;
    std::string dataPath; // empty, or ending in a backslash

    int tipDelay = 500;    // milliseconds
    int tipDisplay = 5000; // milliseconds
    DWORD ddeTimeOut = 5000;
    int ddeMode = 0;
    int windowsMenuSetting = 0;
    std::array<COLORREF, customColourCount> customColours;
    COLORREF paletteRelativeFlag = 0x02000000; // ORed into RGB colours when they are used
    std::uint16_t printMode = 2;
    std::uint8_t defaultCharSet = ANSI_CHARSET;
    std::uint8_t globalHelp = 0;

    bool active = false; // from loading until Wsl$CloseDown; afterwards only closing events are posted
    bool longFileNames = true;
    bool autoPaper = true;
    bool hide = false;
    bool singleThreaded = false;
    bool propVScroll = false;
    bool lazyDisplay = false;
    bool noTips = false;
    bool oldTreeColor = true;
    bool logErrors = false;
    bool look3D = true; // SET3DLOOK
};

// Not to be used from the constructor or destructor of another static object.
MOR_DATA SystemSettings systemSettings;

// Stores SYSTEM{PROP:DataPath}; null or an empty text clears it.
void SetDataPath(const char* path);

void CallInitAStringHook(const void* argument);

// Whether a window paints only when Windows asks: by its own setting or by the SYSTEM one.
bool SystemLazyDisplay(bool lazyWindow);

// Forgets the instance handle of a module that is being unloaded.
void ForgetModuleInstance(HINSTANCE instance);
