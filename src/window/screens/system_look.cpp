#include "window/screens/system_look.h"

#include "foundation/os/system_function.h"

#include <morvane/resources.h>
#include <morvane/windows_version.h>

namespace {

// Only a Windows that can mirror windows has these, and even then one may be missing.
struct LayoutFunctions {
    LayoutFunctions()
    {
        if (!RightToLeftAvailable())
            return;
        const HMODULE user = GetModuleHandleA("USER32.DLL");
        const HMODULE gdi = GetModuleHandleA("GDI32.DLL");
        FindFunction(SetProcessDefaultLayout, user, "SetProcessDefaultLayout");
        FindFunction(GetProcessDefaultLayout, user, "GetProcessDefaultLayout");
        FindFunction(SetLayout, gdi, "SetLayout");
        FindFunction(GetLayout, gdi, "GetLayout");
    }

    decltype(&::SetProcessDefaultLayout) SetProcessDefaultLayout = nullptr;
    decltype(&::GetProcessDefaultLayout) GetProcessDefaultLayout = nullptr;
    decltype(&::SetLayout) SetLayout = nullptr;
    decltype(&::GetLayout) GetLayout = nullptr;
};

const LayoutFunctions& Layouts()
{
    static const LayoutFunctions functions;
    return functions;
}

} // namespace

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
    const LayoutFunctions& functions = Layouts();
    const bool read = dc ? functions.GetLayout && (*layout = functions.GetLayout(dc)) != GDI_ERROR
                         : functions.GetProcessDefaultLayout && functions.GetProcessDefaultLayout(layout) != FALSE;
    if (read && *layout <= LAYOUT_RTL)
        return true;
    *layout = 0;
    return false;
}

bool SystemSetLayout(HDC dc, DWORD layout)
{
    if (!RightToLeftAvailable())
        return false;
    const LayoutFunctions& functions = Layouts();
    return dc ? functions.SetLayout && functions.SetLayout(dc, layout) != GDI_ERROR
              : functions.SetProcessDefaultLayout && functions.SetProcessDefaultLayout(layout) != FALSE;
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
