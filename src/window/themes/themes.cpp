/*
 * Draws with the system's visual styles through functions looked up in UxTheme.DLL at run time.
 * ThemeLoad decides once whether those functions can be used, and ThemeOpen asks it before handing
 * out a handle. The drawing and measuring wrappers go through IsUsable, so no function pointer is
 * followed for a null handle or without the library. Beside the caller's own handle, a cache
 * shared by all windows holds one for each class that has been opened; ThemeReset empties it when
 * the theme has changed. ThemeUnload turns the state back to Missing, after which the wrappers
 * answer as they do without a theme.
 */
#include "window/themes/themes.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"
#include "foundation/system/theme_state.h"

#include <morvane/synchro.h>

#include <array>
#include <atomic>
#include <utility>

namespace {

// Indexed by the value of ThemeClass, so the order must be that of the enum: ThemeClass::Button is
// 5 and finds L"BUTTON". The length also sets the number of cache entries.
constexpr std::array classNames{L"",     L"WINDOW", L"MENU",     L"TOOLBAR",  L"TOOLTIP", L"BUTTON",
                                L"EDIT", L"SPIN",   L"COMBOBOX", L"LISTVIEW", L"HEADER",  L"TAB"};

bool IsValid(ThemeClass themeClass)
{
    // Keeps the index into classNames within 1 to 11. A class added after Tab would be refused
    // until this bound moves with it.
    return themeClass > ThemeClass::None && themeClass <= ThemeClass::Tab;
}

struct ThemeLibrary {
    bool Load();

    HMODULE module;
    // decltype takes the signatures from uxtheme.h without calling the functions, so a pointer
    // cannot disagree with its declaration.
    decltype(OpenThemeData)* open;
    decltype(CloseThemeData)* close;
    decltype(DrawThemeBackground)* draw;
    decltype(DrawThemeParentBackground)* drawParent;
    decltype(IsThemeBackgroundPartiallyTransparent)* isPartlyTransparent;
    decltype(GetThemeBackgroundContentRect)* contentRect;
    decltype(GetThemePartSize)* partSize;
    decltype(GetThemeMargins)* margins;
    decltype(GetThemeColor)* colour;
    decltype(GetThemeInt)* number;
    decltype(GetThemeSysFont)* systemFont;
    decltype(GetThemeSysColor)* systemColour;
};

bool ThemeLibrary::Load()
{
    // The chain stops at the first function that is not found, which leaves the later pointers
    // unset. ThemeLoad then records Missing, and the module stays in `module` for ThemeUnload to
    // free.
    module = LoadLibraryA("UxTheme.DLL");
    return FindFunction(open, module, "OpenThemeData") && FindFunction(close, module, "CloseThemeData") &&
           FindFunction(draw, module, "DrawThemeBackground") &&
           FindFunction(drawParent, module, "DrawThemeParentBackground") &&
           FindFunction(isPartlyTransparent, module, "IsThemeBackgroundPartiallyTransparent") &&
           FindFunction(contentRect, module, "GetThemeBackgroundContentRect") &&
           FindFunction(partSize, module, "GetThemePartSize") && FindFunction(margins, module, "GetThemeMargins") &&
           FindFunction(colour, module, "GetThemeColor") && FindFunction(number, module, "GetThemeInt") &&
           FindFunction(systemFont, module, "GetThemeSysFont") &&
           FindFunction(systemColour, module, "GetThemeSysColor");
}

// Missing covers inactive styles, a failed load and the time after ThemeUnload alike; none of them
// is tried again.
enum class LoadState { NotTried, Missing, Loaded };

ThemeLibrary library;
std::atomic<LoadState> loadState = LoadState::NotTried;
SpinWord loadLock = 0;

// One handle of each class stays open, so that the system keeps the class's data while controls come and go.
class ThemeHandleCache {
public:
    // Needs a valid class and a loaded library; ThemeOpen has checked both.
    void Keep(ThemeClass themeClass)
    {
        const SpinGuard locked{cacheLock};
        Entry& entry = entries_[static_cast<int>(themeClass)];
        // `tried` is set even when the open fails, so a class without data costs one attempt until
        // the entry is cleared.
        if (!std::exchange(entry.tried, true))
            entry.handle = library.open(nullptr, classNames[static_cast<int>(themeClass)]);
    }

    // The system hands out equal handles for equal data, so a match means that all of them are of the old theme.
    void DropIfHolding(HTHEME outdated, ThemeClass themeClass)
    {
        const SpinGuard locked{cacheLock};
        if (entries_[static_cast<int>(themeClass)].handle != outdated)
            return;
        // Replacing each entry by an empty one also clears `tried`, so the next ThemeOpen caches
        // the new theme. Later windows that reset the same old handle find no match and leave the
        // new entries alone.
        for (Entry& entry : entries_)
            ThemeClose(std::exchange(entry, {}).handle);
    }

private:
    struct Entry {
        HTHEME handle = nullptr;
        bool tried = false;
    };

    SpinWord cacheLock = 0;
    std::array<Entry, classNames.size()> entries_{};
};

ThemeHandleCache cache;

void ThemeUnload()
{
    // The state changes before the module goes, so that IsUsable already refuses when the pointers
    // stop being valid.
    loadState = LoadState::Missing;
    if (const HMODULE module = std::exchange(library.module, nullptr))
        FreeLibrary(module);
}

const LibraryInit init{{.priority = InitPriority::Default, .processTerm = ThemeUnload}};

bool IsUsable(HTHEME theme)
{
    return theme && ThemeLoad();
}

// The part of the rectangle that is to be drawn; false when there is none. An empty clip is no limit.
bool Visible(RECT& area, const RECT* rect, const RECT* clip)
{
    area = *rect;
    // With rect 0,0,100,20 and clip 50,0,200,20 the area becomes 50,0,100,20. Without a limit it
    // stays the whole rectangle.
    return !clip || IsRectEmpty(clip) || IntersectRect(&area, rect, clip);
}

} // namespace

bool ThemeLoad()
{
    if (loadState == LoadState::NotTried) {
        const SpinGuard locked{loadLock};
        // Tested again under the lock, since another thread may have finished loading meanwhile.
        // Loaded is stored only after the pointers are filled in.
        if (loadState == LoadState::NotTried)
            loadState = ThemesActive() && library.Load() ? LoadState::Loaded : LoadState::Missing;
    }
    return loadState == LoadState::Loaded;
}

HTHEME ThemeOpen(HWND window, ThemeClass themeClass)
{
    if (!IsValid(themeClass) || !ThemeLoad())
        return nullptr;
    cache.Keep(themeClass);
    // The caller owns this handle and gives it back through ThemeClose or ThemeReset.
    return library.open(window, classNames[static_cast<int>(themeClass)]);
}

bool ThemeClose(HTHEME theme)
{
    const HRESULT result = IsUsable(theme) ? library.close(theme) : S_OK;
    // E_HANDLE counts as closed, because there is nothing left to release.
    return result == S_OK || result == E_HANDLE;
}

bool ThemeReset(HTHEME theme, ThemeClass themeClass)
{
    // A null theme with a valid class succeeds without loading the library.
    if (!IsValid(themeClass) || (theme && !ThemeLoad()))
        return false;
    if (theme) {
        cache.DropIfHolding(theme, themeClass);
        library.close(theme);
    }
    return true;
}

HTHEME ThemeHandle::Get(HWND window, bool themed) const
{
    if (!themed)
        return nullptr;
    // The handle belongs to the first window asked for; later calls ignore `window`. A call
    // without `themed` returns earlier and does not use up the attempt.
    if (!std::exchange(tried_, true))
        handle_ = ThemeOpen(window, themeClass);
    return handle_;
}

void ThemeHandle::Reset()
{
    ThemeReset(std::exchange(handle_, nullptr), themeClass);
    tried_ = false;
}

bool ThemeDrawBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip)
{
    RECT area;
    // The area serves only the test for overlap; the library gets the caller's own rectangle and
    // clip.
    return IsUsable(theme) && (!Visible(area, rect, clip) || library.draw(theme, dc, part, state, rect, clip) == S_OK);
}

bool ThemeDrawBackgroundNoClip(HTHEME theme, HDC dc, int part, int state, const RECT* rect)
{
    return ThemeDrawBackground(theme, dc, part, state, rect, nullptr);
}

bool ThemeDrawBackgroundRect(HTHEME theme, HDC dc, int part, int state, int left, int top, int right, int bottom,
                             int clipLeft, int clipTop, int clipRight, int clipBottom)
{
    const RECT rect{left, top, right, bottom};
    const RECT clip{clipLeft, clipTop, clipRight, clipBottom};
    return ThemeDrawBackground(theme, dc, part, state, &rect, &clip);
}

bool ThemeDrawParentBackground(HWND window, HDC dc, HTHEME theme, int part, int state, const RECT* rect,
                               const RECT* clip)
{
    if (!window || !IsUsable(theme))
        return false;
    RECT area;
    // Only the visible area is painted from beneath, and its result is ignored: the drawing of the
    // part decides the answer.
    if (Visible(area, rect, clip) && library.isPartlyTransparent(theme, part, state))
        library.drawParent(window, dc, &area);
    return ThemeDrawBackground(theme, dc, part, state, rect, clip);
}

bool ThemeDrawParentBackgroundNoClip(HWND window, HDC dc, HTHEME theme, int part, int state, const RECT* rect)
{
    return ThemeDrawParentBackground(window, dc, theme, part, state, rect, nullptr);
}

bool ThemeDrawParentOnly(HWND window, HDC dc, HTHEME theme, const RECT* rect)
{
    // The theme is not passed on. It only tells whether the window is drawn with styles at all.
    return window && IsUsable(theme) && library.drawParent(window, dc, const_cast<RECT*>(rect)) == S_OK;
}

HRESULT ThemeGetBackgroundContentRect(HTHEME theme, HDC dc, int part, int state, const RECT* bounds, RECT* content)
{
    return IsUsable(theme) ? library.contentRect(theme, dc, part, state, bounds, content) : E_HANDLE;
}

HRESULT ThemeGetPartSize(HTHEME theme, HDC dc, int part, int state, const RECT* rect, THEMESIZE kind, SIZE* size)
{
    return IsUsable(theme) ? library.partSize(theme, dc, part, state, const_cast<RECT*>(rect), kind, size) : E_HANDLE;
}

HRESULT ThemeGetMargins(HTHEME theme, HDC dc, int part, int state, int propertyId, const RECT* rect, MARGINS* margins)
{
    return IsUsable(theme) ? library.margins(theme, dc, part, state, propertyId, const_cast<RECT*>(rect), margins)
                           : E_HANDLE;
}

HRESULT ThemeGetColor(HTHEME theme, int part, int state, int propertyId, COLORREF* colour)
{
    return IsUsable(theme) ? library.colour(theme, part, state, propertyId, colour) : E_HANDLE;
}

HRESULT ThemeGetInt(HTHEME theme, int part, int state, int propertyId, int* value)
{
    return IsUsable(theme) ? library.number(theme, part, state, propertyId, value) : E_HANDLE;
}

HRESULT ThemeGetSysFont(HTHEME theme, int fontId, LOGFONTW* font)
{
    return IsUsable(theme) ? library.systemFont(theme, fontId, font) : E_HANDLE;
}

COLORREF ThemeGetSysColor(HTHEME theme, int colourId)
{
    return IsUsable(theme) ? library.systemColour(theme, colourId) : GetSysColor(colourId);
}
