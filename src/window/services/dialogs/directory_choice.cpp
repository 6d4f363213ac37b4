#include "window/services/dialogs/dialog_support.h"
#include "window/services/dialogs/file_dialog_parts.h"
#include "window/builtins/targets.h"

#include <morvane/collation.h>

#include <objbase.h>
#include <shlobj.h>

#include <array>
#include <optional>

namespace {

// The controls of the "CHOOSEDIR" template.
constexpr int kShownDirectory = 100;
constexpr int kDirectoryText = 0x440;
constexpr int kDirectoryList = 0x461;
constexpr int kDriveList = 0x471;
constexpr std::array kHiddenControls = {kDirectoryText, 0x442, 0x480, 0x460, 0x441, 0x470};
constexpr UINT_PTR kRefreshTimer = 100;
constexpr UINT kRefreshDelay = 100;
constexpr int kSelectionChange = 1; // LBN_SELCHANGE and CBN_SELCHANGE alike
constexpr UINT kBrowseFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE;

void ShowCurrentDirectory(HWND dialog)
{
    char directory[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof directory, directory);
    SetDlgItemTextA(dialog, kShownDirectory, LowerCaseString(directory));
}

int CALLBACK BrowseForFolderCallback(HWND browser, UINT message, LPARAM item, LPARAM)
{
    switch (message) {
    case BFFM_INITIALIZED: {
        char directory[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof directory, directory);
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(directory));
        return 0;
    }
    case BFFM_SELCHANGED: {
        char path[MAX_PATH] = "";
        SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(item), path);
        SendMessageA(browser, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
        return 0;
    }
    case BFFM_VALIDATEFAILEDA: return 1;
    default: return 0;
    }
}

// The shell's allocator and the COM that it needs, for the time of one browse.
class ShellSession {
public:
    ShellSession() : initialised{SUCCEEDED(CoInitialize(nullptr))}
    {
        if (FAILED(SHGetMalloc(&allocator)))
            allocator = nullptr;
    }
    ~ShellSession()
    {
        if (allocator)
            allocator->Release();
        if (initialised)
            CoUninitialize();
    }
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    IMalloc* allocator = nullptr;

private:
    bool initialised;
};

} // namespace

int BrowseForFolder(std::string& name, const std::string& title, bool changeDirectory)
{
    const ShellSession shell;
    if (!shell.allocator)
        return 0;
    char display[MAX_PATH] = "";
    BROWSEINFOA browse{};
    browse.hwndOwner = TargetWindowHandle();
    browse.pszDisplayName = display;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = kBrowseFlags;
    browse.lpfn = BrowseForFolderCallback;
    LPITEMIDLIST chosen = nullptr;
    {
        std::optional<ThreadLockReleased> letOthersIn;
        if (CurrentThreadRecord())
            letOthersIn.emplace();
        char saved[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof saved, saved);
        SetCurrentDirectoryA(name.c_str());
        chosen = SHBrowseForFolderA(&browse);
        SetCurrentDirectoryA(saved);
    }
    if (!chosen)
        return 0;
    char path[MAX_PATH] = "";
    const bool named = SHGetPathFromIDListA(chosen, path) && path[0] != '\0';
    shell.allocator->Free(chosen);
    if (!named)
        return 0;
    name = path;
    if (changeDirectory)
        SetCurrentDirectoryA(name.c_str());
    return 1;
}

UINT_PTR CALLBACK ChooseDirHook(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const int control : kHiddenControls)
            ShowWindow(GetDlgItem(dialog, control), SW_HIDE);
        ShowCurrentDirectory(dialog);
        return 0;
    case WM_COMMAND:
        if ((LOWORD(wParam) == kDirectoryList || LOWORD(wParam) == kDriveList) && HIWORD(wParam) == kSelectionChange)
            SetTimer(dialog, kRefreshTimer, kRefreshDelay, nullptr);
        return 0;
    case WM_MOUSEACTIVATE: SetTimer(dialog, kRefreshTimer, kRefreshDelay, nullptr); return 0;
    case WM_TIMER:
        KillTimer(dialog, kRefreshTimer);
        if (GetFocus() != GetDlgItem(dialog, kShownDirectory)) {
            char directory[256] = "";
            GetDlgItemTextA(dialog, kDirectoryText, directory, sizeof directory);
            SetDlgItemTextA(dialog, kShownDirectory, directory);
        }
        return 1;
    default: return 0;
    }
}
