#include "window/menus/menu_owner.h"

#include "window/attachments/window_services.h"
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_style.h"
#include "window/screens/menu_refresh.h"
#include "window/system/system_fonts.h"
#include "window/themes/themes.h"

#include "foundation/os/os_version.h"
#include "foundation/process/library_init.h"
#include "foundation/support/scopes.h"
#include "foundation/sync/locked.h"
#include "foundation/system/theme_state.h"
#include "foundation/threads/ranked_lock.h"

#include <morvane/fonts.h>
#include <morvane/window_class.h>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The owner's hidden window, through which the themes are opened and the width that Windows adds to an owner-drawn
// entry of a bar is found out.
struct MenuOwnerWindow {
    std::once_flag made;
    MenuOwner* owner = nullptr;
    // The window, the themes and the probe. Held across the window's creation, the opening of the themes and the
    // probe's printing of a bar, which take the locks ranked after it.
    RankedLock lock{LockRank::MenuOwnerWindow, "the menu owner's window"};
    HWND window = nullptr;
    HTHEME menuTheme = nullptr;
    HTHEME windowTheme = nullptr;
    bool menuThemeTried = false;
    bool windowThemeTried = false;
    int measuredWidth = -1;
    int drawnWidth = -1;
    int probedExtra = -1;
    classinfo windowClass;
};

constexpr UINT ProbeItem = 1234;

MenuOwnerWindow& Owner()
{
    static MenuOwnerWindow record;
    return record;
}

// Rebuilding a style object is one owner's business at a time. A setting is changed under the same lock, so that it
// reaches the style in force: made before a rebuild it is copied into the new style, made after it goes into that one.
// A rebuild opens the menu's theme, and so the owner's window, and builds the painter's fonts.
RankedLock& RefreshLock()
{
    static RankedLock lock{LockRank::MenuRebuild, "the rebuilding of the menu style"};
    return lock;
}

// Held only while an owner's style pointer is copied or replaced. Those who draw take their copy under it, so a
// rebuild on another thread never frees the style that they are still drawing with. A style replaced is let go after
// the lock, so nothing else is taken under it.
RankedLock& StyleLock()
{
    static RankedLock lock{LockRank::MenuStyle, "the menu style in force"};
    return lock;
}

void OpenWindowTheme(MenuOwnerWindow& record)
{
    record.windowThemeTried = true;
    record.windowTheme = UsesVisualStyles() ? ThemeOpen(record.window, ThemeClass::Window) : nullptr;
}

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuOwnerWindow& record = Owner();
    switch (message) {
    case WM_MEASUREITEM: {
        auto* request = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (request->CtlType != ODT_MENU || request->itemID != ProbeItem)
            break;
        record.measuredWidth = 10;
        request->itemWidth = 10;
        request->itemHeight = GetSystemMetrics(SM_CYMENU);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* request = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (request->CtlType != ODT_MENU || request->itemID != ProbeItem ||
            !(request->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)))
            break;
        record.drawnWidth = request->rcItem.right - request->rcItem.left;
        return 1;
    }
    case WM_THEMECHANGED: {
        const Locked held{record.lock};
        ThemeReset(record.windowTheme, ThemeClass::Window);
        ThemeReset(record.menuTheme, ThemeClass::Menu);
        record.windowTheme = record.menuTheme = nullptr;
        record.menuThemeTried = false;
        OpenWindowTheme(record);
        break;
    }
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND EnsureWindow()
{
    MenuOwnerWindow& record = Owner();
    const Locked held{record.lock};
    // The window goes with the thread that made it.
    if (record.window && IsWindow(record.window))
        return record.window;
    record.windowClass.init("MorMenuOwner", OwnerWindowProc, nullptr, 0);
    record.window = CreateWindowExA(WS_EX_NOACTIVATE, record.windowClass.ClassName(), "", WS_POPUP, -10000, -10000, 40,
                                    40, nullptr, nullptr, classbase::Instance(), nullptr);
    if (record.window)
        OpenWindowTheme(record);
    return record.window;
}

void MakeOwner()
{
    MenuOwnerWindow& record = Owner();
    std::call_once(record.made, [&] { record.owner = new MenuOwner(); });
}

// SYSTEM{PROP:MenuStyle} makes the owner when it is read before any window has.
void OfferMenuOwner()
{
    menuStyleObject = [] { return static_cast<void*>(MenuOwnerInstance()); };
}

// When the library goes, the window must go with it, or a message for it would call code that is no longer there.
// Its thread alone can destroy it; from another thread it is left to the system's own procedure. At the process's end
// the window and its class go with the process, and are left alone: a thread killed inside the system's window code
// may hold its lock for good (see classbase::Unregister).
void ReleaseMenuOwner()
{
    MenuOwnerWindow& record = Owner();
    menuStyleObject = nullptr;
    if (MenuOwner* owner = std::exchange(record.owner, nullptr))
        owner->Delete();
    const Locked held{record.lock};
    ThemeClose(std::exchange(record.menuTheme, nullptr));
    ThemeClose(std::exchange(record.windowTheme, nullptr));
    if (ProcessIsEnding())
        return;
    if (const HWND window = std::exchange(record.window, nullptr); window && IsWindow(window) && !DestroyWindow(window))
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    record.windowClass.Unregister();
}

// Ends before the theme library is let go.
const LibraryInit init{
    {.priority = InitPriority::Default - 1, .processInit = OfferMenuOwner, .processTerm = ReleaseMenuOwner}};

} // namespace

HWND InitializeRTLMenu()
{
    MakeOwner();
    return EnsureWindow();
}

MenuOwner* MenuOwnerInstance()
{
    MakeOwner();
    EnsureWindow();
    return Owner().owner;
}

HTHEME MenuThemeHandle()
{
    MenuOwnerWindow& record = Owner();
    if (!EnsureWindow())
        return nullptr;
    const Locked held{record.lock};
    if (!record.menuThemeTried) {
        record.menuThemeTried = true;
        record.menuTheme =
            UsesVisualStyles() && WindowsVersionCode() >= 11 ? ThemeOpen(record.window, ThemeClass::Menu) : nullptr;
    }
    return record.menuTheme;
}

int MenuBarExtraWidth()
{
    MenuOwnerWindow& record = Owner();
    const HWND window = EnsureWindow();
    if (!window)
        return 0;
    const Locked held{record.lock};
    // The probe talks to the window, which only its own thread may do while holding the lock; other threads take
    // what it found last.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId())
        return std::max(record.probedExtra, 0);
    const Owned<HMENU> menu{CreateMenu()};
    char star[] = "*";
    AppendMenuA(menu.get(), MF_OWNERDRAW, ProbeItem, star);
    SetMenu(window, menu.get());
    if (const WindowDC windowDc{window, WindowDC::Area::Whole}; windowDc.get()) {
        const Owned<HDC> memory{CreateCompatibleDC(windowDc.get())};
        const Owned<HBITMAP> bitmap{CreateCompatibleBitmap(windowDc.get(), 40, 40)};
        const Selected selected{memory.get(), bitmap.get()};
        SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(memory.get()), PRF_NONCLIENT);
    }
    // Where printing the frame draws no menu bar, the entry's place on the bar tells its width as well.
    if (RECT placed{}; record.drawnWidth < 0 && GetMenuItemRect(window, menu.get(), 0, &placed))
        record.drawnWidth = placed.right - placed.left;
    SetMenu(window, nullptr);
    if (record.measuredWidth < 0 || record.drawnWidth < 0)
        return 0;
    record.probedExtra = record.drawnWidth - record.measuredWidth;
    record.measuredWidth = record.drawnWidth = -1;
    return record.probedExtra;
}

FontInstance* SystemMenuFontInstance()
{
    FontHolder& holder = SystemMenuFontHolder();
    return holder.font ? holder.CopyFrom(holder.font) : nullptr;
}

// ---- The owner ----

MenuOwner::MenuOwner()
{
    ChooseStyle(nullptr);
}

MenuOwner::MenuOwner(const MenuOwner& source) : owned_{true}
{
    const Locked held{RefreshLock()};
    custom_ = source.custom_;
    ChooseStyle(source.style_.get());
}

std::shared_ptr<MenuStylePainter> MenuOwner::Style() const
{
    const std::scoped_lock held{StyleLock()};
    return style_;
}

void MenuOwner::ChooseStyle(const MenuStylePainter* previous)
{
    std::shared_ptr<MenuStylePainter> chosen;
    if (!custom_ && previous && MenuThemeHandle())
        chosen = CopyThemedPainter(*previous);
    else if (!previous)
        chosen = MakeClassicPainter();
    else
        chosen = CopyClassicPainter(*previous);
    chosen->Initialise();
    // The style replaced goes here, or with the last thread that still draws with it.
    std::shared_ptr<MenuStylePainter> replaced;
    const std::scoped_lock held{StyleLock()};
    replaced = std::exchange(style_, std::move(chosen));
}

MenuOwner* MenuOwner::Clone()
{
    return new MenuOwner(*this);
}

std::int32_t MenuOwner::Release()
{
    const std::int32_t left = --usage_;
    if (left == 0)
        Destroy();
    return left;
}

void MenuOwner::Apply()
{
    Changed();
    RefreshMenusOfAllThreads();
}

FontInstance* MenuOwner::Font()
{
    return Style()->Font();
}

BackgroundBrush* MenuOwner::Brush(std::int32_t index)
{
    return Style()->Brush(index);
}

void MenuOwner::SetTextColour(std::int32_t index, std::int32_t colour)
{
    const Locked held{RefreshLock()};
    if (style_->SetTextColour(index, colour))
        Changed();
}

std::int32_t MenuOwner::TextColour(std::int32_t index)
{
    return Style()->TextColour(index);
}

void MenuOwner::SetFlatMode(std::int32_t mode)
{
    const Locked held{RefreshLock()};
    if (style_->SetFlatMode(mode)) {
        Changed();
        style_->RefreshColours();
    }
}

std::int32_t MenuOwner::FlatMode()
{
    return Style()->FlatMode();
}

void MenuOwner::SetAlignAccelerators(std::uint8_t on)
{
    const Locked held{RefreshLock()};
    if (style_->SetAlignAccelerators(on != 0))
        Changed();
}

std::uint8_t MenuOwner::AlignAccelerators()
{
    return Style()->AlignAccelerators();
}

void MenuOwner::SetBarFillMode(std::int32_t mode)
{
    const Locked held{RefreshLock()};
    if (style_->SetBarFillMode(mode))
        Changed();
}

std::int32_t MenuOwner::BarFillMode()
{
    return Style()->BarFillKind();
}

void MenuOwner::SetMetric(std::int32_t index, std::int32_t value)
{
    const Locked held{RefreshLock()};
    if (custom_ && style_->SetMetric(index, value))
        Changed();
}

std::int32_t MenuOwner::Metric(std::int32_t index)
{
    return Style()->Metric(index);
}

void MenuOwner::SetLineStyle(std::uint8_t style)
{
    const Locked held{RefreshLock()};
    if (style_->SetLineStyle(style))
        Changed();
}

std::uint8_t MenuOwner::LineStyle()
{
    return Style()->LineStyle();
}

void MenuOwner::SetCustom(std::uint8_t on)
{
    {
        const Locked held{RefreshLock()};
        if (custom_ == (on != 0))
            return;
        custom_ = on != 0;
        Changed();
    }
    Refresh();
}

std::uint8_t MenuOwner::IsCustom()
{
    const Locked held{RefreshLock()};
    return custom_;
}

std::uint8_t MenuOwner::ThemeAvailable()
{
    return MenuThemeHandle() != nullptr;
}

void MenuOwner::SetUseColours(std::uint8_t on)
{
    {
        const Locked held{RefreshLock()};
        if (style_->UseColours() == (on != 0))
            return;
        if (!on)
            custom_ = false;
        style_->SetUseColours(on != 0);
        Changed();
    }
    Refresh();
}

std::uint8_t MenuOwner::UseColours()
{
    return Style()->UseColours();
}

std::int32_t MenuOwner::Link()
{
    return ++usage_;
}

std::int32_t MenuOwner::Unlink()
{
    return Release();
}

std::int32_t MenuOwner::ChangeCount()
{
    return changes_;
}

void MenuOwner::Refresh()
{
    const Locked held{RefreshLock()};
    const std::int32_t changes = changes_;
    if (changes == applied_)
        return;
    ChooseStyle(style_.get());
    applied_ = changes;
}

void MenuOwner::SetBarWindow(HWND window)
{
    Style()->SetBarWindow(window);
}

void MenuOwner::MeasureItem(SIZE* size, MenuHandle* menu, MenuItemData* item)
{
    *size = Style()->MeasureItem(*menu, item);
}

void MenuOwner::DrawItem(const DRAWITEMSTRUCT* request, MenuHandle* menu, MenuItemData* item, char kind)
{
    Style()->DrawItem(*request, *menu, item, kind);
}

std::int32_t MenuOwner::ItemHeight(MenuItemData* item)
{
    return Style()->ItemHeight(item);
}

MenuLayout* MenuOwner::NewLayout()
{
    return new MenuLayout();
}

void MenuOwner::DestroyBody()
{
    std::shared_ptr<MenuStylePainter> gone;
    const std::scoped_lock held{StyleLock()};
    gone = std::exchange(style_, nullptr);
}

void MenuOwner::Destroy()
{
    if (owned_)
        Delete();
}

void MenuOwner::Delete()
{
    DestroyBody();
    delete this;
}
