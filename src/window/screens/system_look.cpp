#include "window/screens/system_look.h"

#include <morvane/resources.h>
#include <morvane/windows_version.h>

bool RightToLeftAvailable()
{
    const int version = Wsl$GetWindowsVersion();
    return version == WindowsVersion::Windows98 || version == WindowsVersion::WindowsMe ||
           version >= WindowsVersion::Windows2000;
}

bool SystemGetLayout(HDC dc, DWORD* layout)
{
    if (!layout || !RightToLeftAvailable())
        return false;
    const bool read = dc ? (*layout = GetLayout(dc)) != GDI_ERROR : GetProcessDefaultLayout(layout) != FALSE;
    if (read && *layout <= LAYOUT_RTL)
        return true;
    *layout = 0;
    return false;
}

bool SystemSetLayout(HDC dc, DWORD layout)
{
    if (!RightToLeftAvailable())
        return false;
    return dc ? SetLayout(dc, layout) != GDI_ERROR : SetProcessDefaultLayout(layout) != FALSE;
}

bool MirrorWindow(HWND window, bool rightToLeft)
{
    const LONG style = GetWindowLongA(window, GWL_EXSTYLE);
    if (bool(style & WS_EX_LAYOUTRTL) == rightToLeft)
        return false;
    SetWindowLongA(window, GWL_EXSTYLE, style ^ WS_EX_LAYOUTRTL);
    return true;
}

HICON SystemIcon(int width, int height)
{
    if (width != 0 && height != 0 && !systemIconSetting.name.empty()) {
        HINSTANCE module = FileModule;
        if (const HICON sized = WslUtil$LoadNamedIcon(systemIconSetting.name.c_str(), &module, 0, width, height))
            return sized;
    }
    return systemIconSetting.icon ? CopyIcon(systemIconSetting.icon.get()) : nullptr;
}
