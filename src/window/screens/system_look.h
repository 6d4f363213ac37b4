// What SYSTEM decides about the look of every window: reading order, icon and palette.
#pragma once

#include "foundation/support/owned.h"

#include <morvane/palette.h>

#include <memory>
#include <string>

// Whether this Windows can mirror windows. Without it nothing heeds a reading order.
bool RightToLeftAvailable();

// The layout of a device context or, with null, the process's default: 1 for right-to-left, else 0.
bool SystemGetLayout(HDC dc, DWORD* layout);
bool SystemSetLayout(HDC dc, DWORD layout);

// Sets or clears WS_EX_LAYOUTRTL, and tells whether that changed it.
bool MirrorWindow(HWND window, bool rightToLeft);

// SYSTEM{PROP:Icon}.
struct SystemIconSetting {
    std::string name;
    Owned<HICON> icon;
};
inline SystemIconSetting systemIconSetting;

// That icon, in the given size or with 0 in the standard one, for the caller to destroy; null when none is set.
HICON SystemIcon(int width, int height);

// SYSTEM{PROP:Palette}: when there is one, it serves every window.
inline std::unique_ptr<WindowPalette> applicationPalette;
