// MENU, and what menus share with the menu bar.
#include "window/menus/menu_objects.h"

#include "foundation/support/owned.h"
#include "window/attachments/frame_screen.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_uses.h"
#include "window/screens/window_module.h"

#include <morvane/collation.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/screen.h>

namespace {

// FIRST sorts first, then neither, then both, then LAST.
int OrderClass(const field& item)
{
    return ((item.flags & (Attr::First | Attr::Last)) ^ Attr::First);
}

// Whether `item` belongs after `other` in a merged menu.
bool MenuItemOrder(const field& item, const field& other)
{
    const int mine = OrderClass(item), theirs = OrderClass(other);
    if (mine != theirs)
        return mine > theirs;
    return other.HasMode(Mode::FromFrame) && !item.HasMode(Mode::FromFrame);
}

} // namespace

// ---- MenuContainer ----

MenuContainer::MenuContainer(property& object, bool bar) : MenuHandle{nullptr, bar}, object_{object} {}

MenuItem* MenuContainer::ItemAt(std::size_t index) const
{
    return index < count() ? static_cast<MenuItem*>(children()[index]) : nullptr;
}

void MenuContainer::AddChild(field* child, field*)
{
    InsertAt(*static_cast<MenuItem*>(child), count());
}

void MenuContainer::RemoveChild(field* child)
{
    // An MDI window's thread may be copying the items meanwhile (CloneItems), and the frame's thread may be running a
    // pass over the Windows menu.
    const MenuChange changing{this};
    auto* item = static_cast<MenuItem*>(child);
    item->hotKey = 0;
    ChildChanged(child);
    ChangeEntries([&] {
        if (const int at = item->PositionInMenu(); at >= 0)
            (item->IsMenu() ? RemoveMenu : DeleteMenu)(handle, at, MF_BYPOSITION);
    });
    ChildList::RemoveChild(child);
    items.Unlink(&item->data);
    item->data.menu = nullptr;
    SetDirty(true);
}

void MenuContainer::CloneItems(const MenuContainer& source, FieldCreator& creator)
{
    // An MDI window's thread copies the frame's bar and menus, whose entries the frame's thread may delete meanwhile:
    // the use keeps them until the copy is done, and a source that is going is not copied.
    const MenuUse held{const_cast<MenuContainer*>(&source)};
    if (!held)
        return;
    const auto inList = std::exchange(creator.parentList, this);
    for (std::size_t index = 0; index < source.count(); ++index) {
        if (field* copy = creator.InitFromControl(source.children()[index], this, 0))
            InsertAt(*static_cast<MenuItem*>(copy), count());
    }
    creator.parentList = inList;
}

void MenuContainer::InsertAt(MenuItem& item, std::size_t index)
{
    index = std::min(index, count());
    const MenuChange changing{this};
    ChildList::InsertAt(&item, index);
    // The entries of hidden children take no position.
    int at = FirstPosition();
    for (std::size_t n = 0; n < index; ++n) {
        const MenuItem* before = ItemAt(n);
        if (before->PositionInMenu() >= 0)
            at = before->PositionInMenu() + 1;
    }
    item.InsertIntoMenu(index == count() - 1 ? -1 : at);
    SetDirty(true);
}

void MenuContainer::InsertMerged(MenuItem& item)
{
    std::size_t index = 0;
    while (index < count() && !MenuItemOrder(*ItemAt(index), item))
        ++index;
    InsertAt(item, index);
}

void MenuContainer::ReinsertAll()
{
    for (field* child : children())
        static_cast<MenuItem*>(child)->InsertIntoMenu(-1);
}

int MenuContainer::PositionAfter(const MenuItem& item) const
{
    const int index = IndexOf(&item);
    for (std::size_t n = index + 1; n < count(); ++n) {
        if (const int at = ItemAt(n)->PositionInMenu(); at >= 0)
            return at;
    }
    return isBar ? std::max(CountWithoutMdiButtons(handle), 0) : -1;
}

int MenuContainer::FirstPosition() const
{
    const menubar* top = isBar ? TopBar() : nullptr;
    return top && top->OnFrame() && GetMenuItemCount(handle) > static_cast<int>(count()) &&
                   CountWithoutMdiButtons(handle) != GetMenuItemCount(handle)
               ? 1
               : 0;
}

LRESULT MenuContainer::MenuChar(char character) const
{
    int at = FirstPosition();
    for (field* child : children()) {
        const auto* item = static_cast<const MenuItem*>(child);
        if (!item->Shown())
            continue;
        if (item->Enabled() && item->data.MatchesAccelerator(character))
            return MAKELRESULT(at, MNC_EXECUTE);
        ++at;
    }
    return 0;
}

// ---- Menu ----

Menu::Menu(const Dmenu* record, FieldCreator& creator) : MenuItem(record, creator), MenuContainer(*this, false)
{
    if (record)
        SetFlag(Attr::Separator, false);
    data.menuFlags &= ~MF_SEPARATOR;
    data.Set(ItemFlag::Separator, false);
    CreateHandle();
    RegisterWithBar();
    if (record && record->children)
        creator.CreateMenuChildrenWithAtoms(this, record->children.get(), message.c_str(), help.c_str());
}

Menu::Menu(const Menu& source, FieldCreator& creator) : MenuItem(source, creator), MenuContainer(*this, false)
{
    CreateHandle();
    RegisterWithBar();
    CloneItems(source, creator);
}

Menu::~Menu()
{
    Retire();
    // The MDI client is not to be handed a pop-up that no longer exists.
    if (registeredBar)
        registeredBar->ForgetWindowMenu(handle);
    DestroyChildren();
    // A pop-up that no menu holds any more is not destroyed with one.
    if (handle && ::IsMenu(handle) && PositionInMenu() < 0)
        Discard(handle);
}

// The bar learns which of its menus holds the window list.
void Menu::RegisterWithBar()
{
    if (const MenuContainer* parent = Container()) {
        if (menubar* bar = parent->TopBar())
            bar->RegisterMenu(*this);
    }
}

field* Menu::Clone(FieldCreator& creator) const
{
    return new Menu(*this, creator);
}

bool Menu::OnInitMenuPopup(HMENU popup)
{
    // The frame's thread opens the menus of an MDI window's bar, which that window's thread may delete meanwhile.
    const MenuUse use{MenuRegistry::Find(popup)};
    Menu* menu = Of(use.Menu());
    if (!menu || !menu->NeedsRebuild())
        return false;
    return menu->Prepare(false);
}

Menu* Menu::Of(MenuHandle* menu)
{
    if (!menu || menu->isBar)
        return nullptr;
    auto* container = dynamic_cast<MenuContainer*>(menu);
    return container ? dynamic_cast<Menu*>(container) : nullptr;
}

Menu* Menu::OwnFromHandle(HMENU menu)
{
    return Of(MenuRegistry::Find(menu));
}

menubar* Menu::TopBar() const
{
    const MenuContainer* parent = Container();
    return parent ? parent->TopBar() : registeredBar;
}

bool Menu::IsHidden() const
{
    return ownHidden || hiddenByParent;
}

bool Menu::IsDisabled() const
{
    return ownDisabled || disabledByParent;
}

void Menu::ChildChanged(field* child)
{
    if (MenuContainer* parent = Container())
        parent->ChildChanged(child);
}

void Menu::hide(bool on, bool own)
{
    // Hiding reaches the children first, showing the menu first.
    if (on) {
        for (field* child : children())
            static_cast<MenuItem*>(child)->SetInheritedHidden(true);
        MenuItem::hide(on, own);
    } else {
        MenuItem::hide(on, own);
        for (field* child : children())
            static_cast<MenuItem*>(child)->SetInheritedHidden(false);
    }
}

void Menu::dim(bool on, bool own)
{
    if (on) {
        for (field* child : children())
            static_cast<MenuItem*>(child)->SetInheritedDisabled(true);
        MenuItem::dim(on, own);
    } else {
        MenuItem::dim(on, own);
        for (field* child : children())
            static_cast<MenuItem*>(child)->SetInheritedDisabled(false);
    }
}

void Menu::SetInheritedHidden(bool hidden)
{
    MenuItem::SetInheritedHidden(hidden);
    for (field* child : children())
        static_cast<MenuItem*>(child)->SetInheritedHidden(IsHidden());
}

void Menu::SetInheritedDisabled(bool disabled)
{
    MenuItem::SetInheritedDisabled(disabled);
    for (field* child : children())
        static_cast<MenuItem*>(child)->SetInheritedDisabled(IsDisabled());
}

void Menu::copyfeq(screen* other, bool add)
{
    property::copyfeq(other, add);
    ChildList::copyfeq(other, add);
}

bool Menu::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Handle: return AnswerAddress(handle);
    case Prop::MenuStyle: return AnswerAddress(&StyleOwner());
    case Prop::Interface: return AnswerAddress(static_cast<const MenuContainer*>(this));
    default: return MenuItem::GetProperty(prop);
    }
}

bool Menu::GetIndexProperty(int prop, int index) const
{
    return GetChildProperty(prop, index) || MenuItem::GetIndexProperty(prop, index);
}

bool Menu::SetProperty(int prop, const char* value)
{
    if (prop != Prop::Std)
        return MenuItem::SetProperty(prop, value);
    const int action = PropertyNumber(value);
    const int old = STDID();
    if (action == old)
        return true;
    MenuItem::SetProperty(prop, value);
    menubar* top = TopBar();
    const FrameScreen* frame = application.frame;
    if (!top || !frame || top != frame->GetFrameMenuBar() || !systemSettings.mdiClientWindow ||
        static_cast<screen*>(window)->closing)
        return true;
    if (action == StdAction::WindowList)
        top->SetWindowMenu(this);
    else if (old == StdAction::WindowList && top->WindowListMenu() == handle)
        top->SetWindowMenu(nullptr);
    return true;
}

void Menu::Rebuild(menubar& owner, int at)
{
    const HMENU old = handle;
    ReleaseHandle();
    CreateHandle();
    ChangeEntry([&] { InsertMenuA(ParentMenuHandle(), at, MF_BYPOSITION | EntryFlags(), EntryId(), EntryContent()); });
    ReinsertAll();
    owner.RegisterMenu(*this);
    if (::IsMenu(old)) {
        ChangeEntries([old] {
            // The sub-menus now stand in the new pop-up too: take them out of the old one, lest they go with it.
            while (GetMenuItemCount(old) > 0)
                RemoveMenu(old, 0, MF_BYPOSITION);
            Discard(old);
        });
    }
    MenuHandle::SetDirty(true);
    if (MenuContainer* parent = Container())
        parent->MenuHandle::SetDirty(true);
}

void Menu::SplitColumns()
{
    const int available = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYCAPTION);
    int running = 0;
    for (field* child : children()) {
        auto* item = static_cast<MenuItem*>(child);
        if (!item->Shown())
            continue;
        const int height = StyleOwner().ItemHeight(&item->data);
        if (running + height >= available && running > 0) {
            item->SetColumnBreak(true);
            running = height;
        } else {
            item->SetColumnBreak(false);
            running += height;
        }
    }
}
