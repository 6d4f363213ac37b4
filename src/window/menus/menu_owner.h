// The one object that measures and paints every owner-drawn menu of the process. Programs reach it through
// SYSTEM{PROP:MenuStyle} and call it by slot, so its operations keep their order; the first 22 and Destroy are theirs.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <uxtheme.h>

#include <atomic>
#include <cstdint>
#include <memory>

class BackgroundBrush;
class FontInstance;
class MenuItemData;
class MenuLayout;
class MenuHandle;
class MenuStylePainter;

class MenuOwner final {
public:
    MenuOwner();

    virtual MenuOwner* MOR_CDECL Clone();
    virtual std::int32_t MOR_CDECL Release();
    // Counts a change and has every window of the language refresh its menus.
    virtual void MOR_CDECL Apply();
    virtual FontInstance* MOR_CDECL Font();
    // 1 to 8; null outside.
    virtual BackgroundBrush* MOR_CDECL Brush(std::int32_t index);
    virtual void MOR_CDECL SetTextColour(std::int32_t index, std::int32_t colour);
    virtual std::int32_t MOR_CDECL TextColour(std::int32_t index);
    virtual void MOR_CDECL SetFlatMode(std::int32_t mode);
    virtual std::int32_t MOR_CDECL FlatMode();
    virtual void MOR_CDECL SetAlignAccelerators(std::uint8_t on);
    virtual std::uint8_t MOR_CDECL AlignAccelerators();
    virtual void MOR_CDECL SetBarFillMode(std::int32_t mode);
    virtual std::int32_t MOR_CDECL BarFillMode();
    // Only while the program has taken the style over.
    virtual void MOR_CDECL SetMetric(std::int32_t index, std::int32_t value);
    virtual std::int32_t MOR_CDECL Metric(std::int32_t index);
    virtual void MOR_CDECL SetLineStyle(std::uint8_t style);
    virtual std::uint8_t MOR_CDECL LineStyle();
    virtual void MOR_CDECL SetCustom(std::uint8_t on);
    virtual std::uint8_t MOR_CDECL IsCustom();
    virtual std::uint8_t MOR_CDECL ThemeAvailable();
    virtual void MOR_CDECL SetUseColours(std::uint8_t on);
    virtual std::uint8_t MOR_CDECL UseColours();
    virtual std::int32_t MOR_CDECL Link();
    virtual std::int32_t MOR_CDECL Unlink();
    virtual std::int32_t MOR_CDECL ChangeCount();
    // Rebuilds the style object after a change.
    virtual void MOR_CDECL Refresh();
    virtual void MOR_CDECL SetBarWindow(HWND window);
    virtual void MOR_CDECL MeasureItem(SIZE* size, MenuHandle* menu, MenuItemData* item);
    virtual void MOR_CDECL DrawItem(const DRAWITEMSTRUCT* request, MenuHandle* menu, MenuItemData* item, char kind);
    virtual std::int32_t MOR_CDECL ItemHeight(MenuItemData* item);
    virtual MenuLayout* MOR_CDECL NewLayout();
    virtual void MOR_CDECL DestroyBody();
    // Deletes a copy made by Clone; the process-wide owner stays.
    virtual void MOR_CDECL Destroy();
    virtual void MOR_CDECL Delete();

    // The style object in force, held for as long as the caller uses it: another thread may put a new one in its
    // place meanwhile, and the one replaced goes when its last user lets it go.
    std::shared_ptr<MenuStylePainter> Style() const;

private:
    MenuOwner(const MenuOwner& source);
    ~MenuOwner() = default;
    void Changed() { changes_.fetch_add(1); }
    // Makes the style object that follows `previous` (the first one when null) and puts it in force.
    void ChooseStyle(const MenuStylePainter* previous);

    std::atomic<std::int32_t> usage_ = 1;
    std::atomic<std::int32_t> changes_ = 0;
    std::int32_t applied_ = -1;
    // Replaced only under the lock of rebuilding styles, and read or replaced under a lock of its own.
    std::shared_ptr<MenuStylePainter> style_;
    bool owned_ = false;
    bool custom_ = false;
};

// Makes the owner and its hidden window on first use. The window is null when it cannot be made.
HWND InitializeRTLMenu();
MenuOwner* MenuOwnerInstance();
// The MENU theme of the owner's window, or null without visual styles.
HTHEME MenuThemeHandle();
// What Windows adds to the width of an owner-drawn entry of a bar.
int MenuBarExtraWidth();
// The system's menu font, as a new instance that the caller releases.
FontInstance* SystemMenuFontInstance();
