// What windows and the field creator need of the menus, installed when the library starts.
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/menu_support.h"
#include "window/builtins/create_request.h"
#include "window/menus/context_menu.h"
#include "window/menus/menu_objects.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_style.h"
#include "window/menus/menu_uses.h"
#include "window/menus/popup_menu.h"
#include "window/screens/window_module.h"

#include "foundation/errors/unwinding.h"

#include <morvane/collation.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/screen.h>

namespace {

// The item data that Windows handed back for an entry; one with neither item data nor an identifier is taken as an
// entry without item data of its own.
ULONG_PTR EntryValue(ULONG_PTR value, UINT id)
{
    return value == 0 && id == 0 ? NoItemData : value;
}

MenuHandle* ShownBar(screen& window)
{
    return static_cast<menubar*>(window.MenuBarToShow());
}

// The frame shows the bar of an MDI window of another thread, which forgets and deletes the bar as it closes: the
// address read before a use of it began may by then be another menu's. A bar that the window still shows once the use
// holds is the one held, since nothing is deleted under a use.
MenuHandle* StillShown(screen& window, const MenuUse& use)
{
    return use && ShownBar(window) == use.Menu() ? use.Menu() : nullptr;
}

// Measures or draws an entry, in the window's shown bar when it names no menu of its own. The use of the bar is taken
// inside the walk, as the relay takes its own, so that it never waits.
bool RelayForShownBar(screen& window, WINMSG& message, bool (*relay)(WINMSG&, MenuHandle*))
{
    const Unwound<SystemMenuWalk> walk;
    const MenuUse bar{ShownBar(window)};
    return relay(message, StillShown(window, bar));
}

class MenuServices final : public MenuSupport, public MenuFactory {
public:
    MenuServices()
    {
        menuSupport = this;
        menuFactory = this;
    }

    void InitializeRTLMenu() override { ::InitializeRTLMenu(); }

    WindowMenuBar* MakeMenuBar(screen& window, const Dwindow& record) override
    {
        const Dmenubar* bar = record.menuBar.get();
        if (!bar)
            return nullptr;
        FieldCreator creator;
        return creator.makemenubar(bar, &window, window.IsFrame() ? BarMode::Frame : BarMode::Window, 0);
    }

    bool CreateAtRunTime(screen& window, const CreateRequest& request, FieldCreator& creator) override;
    void HandleMenuMessage(screen& window, WINMSG& message) override;

    std::unique_ptr<ContextMenuState> MakeContextMenu(screen&) override { return std::make_unique<ContextMenu>(); }

    bool UseMenu(HMENU popup, const std::function<void(field&)>& action) override
    {
        const MenuUse use{MenuRegistry::Find(popup)};
        Menu* menu = Menu::Of(use.Menu());
        if (!menu)
            return false;
        action(*menu);
        return true;
    }
    void SplitColumns(field& menu) override
    {
        if (menu.type == ObjectType::Menu)
            static_cast<Menu&>(menu).SplitColumns();
    }
    void ToggleItem(field& item) override
    {
        if (item.type == ObjectType::Item && item.HasMode(Mode::MenuElement))
            static_cast<MenuItem&>(item).Toggle();
    }
    int Popup(const std::string& menu, POINT at) override { return PopupMenu::Execute(menu, at.x, at.y); }
    bool UseBar(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) override
    {
        const MenuUse use{static_cast<MenuHandle*>(static_cast<menubar*>(bar))};
        if (!use)
            return false;
        action(*bar);
        return true;
    }
    BarUse UseBarOrGiveWay(WindowMenuBar* bar, const std::function<void(WindowMenuBar&)>& action) override
    {
        const MenuUse use{static_cast<MenuHandle*>(static_cast<menubar*>(bar)), MenuUse::InsideFrameCalls::GivesWay};
        if (!use)
            return use.GaveWay() ? BarUse::GaveWay : BarUse::NotUsed;
        action(*bar);
        return BarUse::Used;
    }

    WindowMenuBar* FrameBar() override
    {
        const FrameScreen* frame = application.frame;
        return frame ? frame->GetFrameMenuBar() : nullptr;
    }
    WindowMenuBar* NewBar(WindowMenuBar* base, const Dmenubar* record, FieldCreator& creator) override
    {
        return new menubar(static_cast<menubar*>(base), record, creator);
    }
    field* NewMenu(const Dmenu* record, FieldCreator& creator) override { return new Menu(record, creator); }
    field* NewItem(const Dmenuitem* record, FieldCreator& creator) override { return new MenuItem(record, creator); }
    void MergeRecords(ChildList& list, const Dcontrolfield* first, FieldCreator& creator) override;
};

void MenuServices::MergeRecords(ChildList& list, const Dcontrolfield* first, FieldCreator& creator)
{
    auto& container = static_cast<MenuContainer&>(list);
    for (const Dcontrolfield* record = first; record; record = record->next.get()) {
        if (record->type == ObjectType::Item) {
            if (field* item = creator.MakeMenuItem(static_cast<const Dmenuitem*>(record), &list))
                container.InsertMerged(*static_cast<MenuItem*>(item));
            continue;
        }
        // A menu of the same name takes the new entries in.
        const auto* menuRecord = static_cast<const Dmenu*>(record);
        Menu* same = nullptr;
        for (field* child : container.children()) {
            if (child->type == ObjectType::Menu &&
                CollatedCompare(static_cast<Menu*>(child)->data.Text().c_str(), menuRecord->text.c_str()) == 0)
                same = static_cast<Menu*>(child);
        }
        if (same)
            creator.CreateMenuChildren(same, menuRecord->children.get());
        else if (field* made = creator.MakeMenu(menuRecord, &list))
            container.InsertMerged(*static_cast<Menu*>(made));
    }
}

// The frame reads the menu bar of a window whose bars it may show when it chooses the bars it shows.
void PlaceMenuBar(screen& window, WindowMenuBar* bar)
{
    const BarsLock held{BarsSharedWithFrame(window)};
    window.menuBar = bar;
}

// A bar that a window makes at run time is attached to it; the frame's is the frame's bar from then on, which the MDI
// windows share or merge theirs with.
void AttachNewBar(screen& window)
{
    if (!window.menuBar)
        return;
    if (FrameScreen* frame = application.frame; frame == &window)
        frame->TakeFrameMenuBar(window.menuBar);
    else
        window.MenuAttach();
}

// The window's menu bar, which a window that has none gets for its first entry. An MDI window shows the frame's.
WindowMenuBar* BarForNewEntry(screen& window, BarMode mode)
{
    if (window.menuBar || window.IsMDIChild())
        return window.menuBar;
    FieldCreator creator;
    PlaceMenuBar(window, creator.makemenubar(nullptr, &window, mode, 0));
    AttachNewBar(window);
    return window.menuBar;
}

bool MenuServices::CreateAtRunTime(screen& window, const CreateRequest& request, FieldCreator& creator)
{
    const BarMode mode = window.IsFrame() ? BarMode::Frame : BarMode::Window;
    FrameScreen* frame = application.frame;
    const bool sharesFrameBar = window.IsMDIChild() && window.menuBar && window.menuBar == FrameBar();
    const auto showBars = [&] {
        if (sharesFrameBar && frame && frame->ActiveChild() == &window)
            frame->RequestSetBars(&window, true);
    };
    if (request.type == ObjectType::MenuBar) {
        // An MDI window that shows the frame's bar gives that up for a bar of its own, which merges with the frame's.
        const bool replacesFrameBar = sharesFrameBar && !request.isCopy;
        if (window.menuBar && !replacesFrameBar)
            return false;
        if (replacesFrameBar)
            window.menuBar->Object().copyfeq(&window, false);
        PlaceMenuBar(window, creator.makemenubar(nullptr, &window, window.IsMDIChild() ? BarMode::MdiChild : mode,
                                                 request.equate));
        AttachNewBar(window);
        showBars();
        return window.menuBar != nullptr;
    }
    // An MDI window that shows the frame's bar lets the frame's own CREATE add the entry to it; an entry of its own
    // needs a copy of the bar, lest the frame's bar hold an entry of another thread's window.
    if (sharesFrameBar && request.isCopy) {
        if (field* shared = frame ? frame->GetFieldData(request.equate, true) : nullptr)
            shared->copyfeq(&window, true);
        return true;
    }
    // A bar that does not merge is the window's own, and the frame's entries stay out of it.
    if (request.isCopy && window.menuBar && static_cast<menubar*>(window.menuBar)->noMerge)
        return false;
    if (sharesFrameBar) {
        FieldCreator copier;
        PlaceMenuBar(window, copier.MergeFrameMenubar(&window));
    }

    MenuContainer* container = nullptr;
    WindowMenuBar* const frameBar = FrameBar();
    if (request.parent != 0 && !request.NamesFrameBar(frameBar ? &frameBar->Object() : nullptr)) {
        property* parent = FindFieldByEquate(&window, request.parent);
        if (parent && parent->type == ObjectType::Menu)
            container = static_cast<Menu*>(static_cast<field*>(parent));
        else if (parent && parent->type == ObjectType::MenuBar)
            container = static_cast<menubar*>(parent);
    } else {
        container = static_cast<menubar*>(BarForNewEntry(window, mode));
    }
    if (!container)
        return false;
    creator.window = &window;
    creator.parentHwnd = window.IsMDIChild() ? systemSettings.frameWindow : window.hwnd;
    field* made = nullptr;
    if (request.source)
        made = creator.InitFromControl(request.source, container, request.equate);
    else if (request.type == ObjectType::Menu)
        made = creator.MakeMenu(nullptr, container);
    else
        made = creator.MakeMenuItem(nullptr, container);
    if (!made)
        return false;
    auto* item = static_cast<MenuItem*>(made);
    // An entry of the frame's that comes with no position of its own goes where the merge of the window's bar with
    // the frame's puts the frame's entries, ahead of the window's own.
    if (request.isCopy && request.position <= 0)
        container->InsertMerged(*item);
    else
        container->InsertAt(*item, request.position > 0 ? request.position - 1 : container->count());
    item->Refresh(false);
    showBars();
    return true;
}

void MenuServices::HandleMenuMessage(screen& window, WINMSG& message)
{
    switch (message.msg) {
    case WM_NCCALCSIZE: {
        // The frame may show the bar of an MDI window of another thread, which deletes the bar when it closes. Inside
        // a running call the frame lays its frame out with the bar as it stands rather than wait for a change whose
        // holder runs the program's code in the change's wait, and lays it out again once the call is over.
        const MenuUse bar{ShownBar(window), MenuUse::InsideFrameCalls::GivesWay};
        if (MenuHandle* shown = StillShown(window, bar))
            shown->RebuildIfNeeded();
        else if (bar.GaveWay())
            PostOnceFrameCallsEnd(window.hwnd, QUERY_REFRESHMENU, TRUE);
        return;
    }
    case WM_MENUCHAR: {
        const auto menu = reinterpret_cast<HMENU>(message.lParam);
        const MenuUse use{MenuRegistry::Find(menu)};
        auto* container = dynamic_cast<MenuContainer*>(use.Menu());
        if (!container)
            return OwnerDrawnMenuChar(message);
        return message.Answer(container->MenuChar(static_cast<char>(LOBYTE(LOWORD(message.wParam)))));
    }
    case WM_INITMENUPOPUP: {
        const auto popup = reinterpret_cast<HMENU>(message.wParam);
        const bool ofAMenu = Menu::Of(MenuUse{MenuRegistry::Find(popup)}.Menu()) != nullptr;
        if (ofAMenu)
            Menu::OnInitMenuPopup(popup);
        else if (window.contextMenu)
            window.contextMenu->InitPopup(popup);
        return;
    }
    case WM_MEASUREITEM:
        if (!RelayForShownBar(window, message, MenuMeasureItemRelay) && window.contextMenu)
            window.contextMenu->HandleItemMessage(message);
        return;
    case WM_DRAWITEM:
        if (!RelayForShownBar(window, message, MenuDrawItemRelay) && window.contextMenu)
            window.contextMenu->HandleItemMessage(message);
        return;
    default: return;
    }
}

MenuServices services;

} // namespace

SIZE MenuMeasureEntry(MenuHandle& menu, MenuItemData* data)
{
    SIZE size{};
    if (data && !data->Has(ItemFlag::NeedsMeasuring)) {
        size = {data->width - data->barExtraWidth, data->height};
    } else {
        menu.StyleOwner().MeasureItem(&size, &menu, data);
        if (data)
            data->Set(ItemFlag::NeedsMeasuring, false);
    }
    return size;
}

// The pass over the menu that is due comes before the entry is taken: it deletes the entries that Windows no longer
// holds, and the one asked about may be among them.
void RebuildMenuOfEntry(ULONG_PTR value, MenuHandle* defaultMenu)
{
    const MenuUse use{value, defaultMenu};
    if (use)
        use.Menu()->RebuildIfNeeded();
}

// The frame's thread measures and draws the entries of an MDI window's bar, which that window's thread may delete
// meanwhile: the relays hold a use of the entry and its menu. Item data that the library did not make yields none.
bool MenuMeasureItemRelay(WINMSG& message, MenuHandle* defaultMenu)
{
    const Unwound<SystemMenuWalk> walk;
    auto* request = reinterpret_cast<MEASUREITEMSTRUCT*>(message.lParam);
    const ULONG_PTR value = EntryValue(request->itemData, request->itemID);
    RebuildMenuOfEntry(value, defaultMenu);
    const MenuUse use{value, defaultMenu};
    if (!use)
        return false;
    const SIZE size = MenuMeasureEntry(*use.Menu(), use.Entry());
    request->itemWidth = size.cx;
    request->itemHeight = size.cy;
    message.Answer(1);
    return true;
}

bool MenuDrawItemRelay(WINMSG& message, MenuHandle* defaultMenu)
{
    const Unwound<SystemMenuWalk> walk;
    const auto* request = reinterpret_cast<const DRAWITEMSTRUCT*>(message.lParam);
    const ULONG_PTR value = EntryValue(request->itemData, request->itemID);
    RebuildMenuOfEntry(value, defaultMenu);
    const MenuUse use{value, defaultMenu};
    if (!use)
        return false;
    MenuHandle* menu = use.Menu();
    // The pass took the entry out of the bar, or will once the system has done with the bar: it is not drawn.
    if (const auto* bar = dynamic_cast<const menubar*>(menu); bar && bar->IsLeaving(request->itemData)) {
        message.Answer(1);
        return true;
    }
    MenuItemData* data = use.Entry();
    MenuOwner& owner = menu->StyleOwner();
    if (menu->isBar)
        owner.SetBarWindow(message.hwnd);
    const char kind = !data ? 'S' : menu->KindAt(data->position);
    if (data)
        data->RefreshInfo();
    owner.DrawItem(request, menu, data, kind);
    message.Answer(1);
    return true;
}
