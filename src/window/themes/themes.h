// Drawing with the system's visual styles, which are loaded on first use.
//
// A null HTHEME means "no theme". Every operation accepts it, and answers false when the caller must paint in the
// classic way.
#pragma once

#include <windows.h>

#include <uxtheme.h>
#include <vssym32.h>

enum class ThemeClass { None, Window, Menu, Toolbar, Tooltip, Button, Edit, Spin, ComboBox, ListView, Header, Tab };

// Whether the theme library is there. It is tried once, and only if visual styles are active at that moment.
bool ThemeLoad();

HTHEME ThemeOpen(HWND window, ThemeClass themeClass);
bool ThemeClose(HTHEME theme);
// Closes a handle that a change of theme has made useless.
bool ThemeReset(HTHEME theme, ThemeClass themeClass);

// The theme of one class for one window, opened on first need.
class ThemeHandle {
public:
    explicit ThemeHandle(ThemeClass themeClass = ThemeClass::None) : themeClass{themeClass} {}
    // A copy opens a handle of its own.
    ThemeHandle(const ThemeHandle& source) : themeClass{source.themeClass} {}
    ThemeHandle& operator=(const ThemeHandle&) = delete;
    ~ThemeHandle() { ThemeClose(handle_); }

    // Null without `themed`, which for a control is IsThemed(). A failure is remembered until Reset.
    HTHEME Get(HWND window, bool themed = true) const;
    // For WM_THEMECHANGED.
    void Reset();

    ThemeClass themeClass;

private:
    mutable HTHEME handle_ = nullptr;
    mutable bool tried_ = false;
};

// The clip may be null. One that misses the rectangle counts as success.
bool ThemeDrawBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
bool ThemeDrawBackgroundNoClip(HTHEME theme, HDC dc, int part, int state, const RECT* rect);
bool ThemeDrawBackgroundRect(HTHEME theme, HDC dc, int part, int state, int left, int top, int right, int bottom,
                             int clipLeft, int clipTop, int clipRight, int clipBottom);
// The same, after what lies beneath the window if the part is partly transparent.
bool ThemeDrawParentBackground(HWND window, HDC dc, HTHEME theme, int part, int state, const RECT* rect,
                               const RECT* clip);
bool ThemeDrawParentBackgroundNoClip(HWND window, HDC dc, HTHEME theme, int part, int state, const RECT* rect);
bool ThemeDrawParentOnly(HWND window, HDC dc, HTHEME theme, const RECT* rect);

// The system's functions of like names. They answer E_HANDLE for a null theme, and the last the classic colour.
HRESULT ThemeGetBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds, RECT* content);
HRESULT ThemeGetPartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind, SIZE* size);
HRESULT ThemeGetMargins(HTHEME theme, HDC dc, int part, int state, int propertyId, const RECT* rect, MARGINS* margins);
HRESULT ThemeGetColor(HTHEME theme, int part, int state, int propertyId, COLORREF* colour);
HRESULT ThemeGetInt(HTHEME theme, int part, int state, int propertyId, int* value);
HRESULT ThemeGetSysFont(HTHEME theme, int fontId, LOGFONTW* font);
COLORREF ThemeGetSysColor(HTHEME theme, int colourId);
