/*
 * Keeps one menu entry in step in three places: the field's own flags, the item data that the
 * entry is drawn from, and the entry in the Windows menu. A typical change holds a MenuChange,
 * updates the item data, runs the Windows call through ChangeEntry and ends with Refresh(false).
 * No position is remembered; PositionInMenu searches for the entry whenever one is needed. Hidden
 * and disabled are each held twice, as the entry's own state and as the one inherited from its
 * container, so that neither overwrites the other.
 */
#include "window/menus/menu_objects.h"
#include "window/menus/menu_uses.h"

#include "window/screens/menu_refresh.h"
#include "window/screens/window_module.h"

#include <morvane/dynstr.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/screen.h>
#include <morvane/use_binding.h>

namespace {

// The cast is unchecked: a parent list given to a menu item has to be a MenuContainer. A null list
// stays null, which the callers test for.
MenuContainer* ContainerOf(const FieldCreator& creator)
{
    return static_cast<MenuContainer*>(creator.parentList);
}

// The font that an item's own FONT builds on: its menu's, or the style's in the bar.
FontInstance* ParentFont(MenuContainer* container)
{
    // A null container fails this cast too and falls through to the null return below.
    if (auto* menu = dynamic_cast<Menu*>(container))
        return menu->data.Font();
    return container ? container->Font() : nullptr;
}

// SYSTEM{PROP:WindowsMenu} bit 0: hidden entries stay in the Windows menu, drawn as nothing.
bool KeepsHiddenEntries()
{
    return (systemSettings.windowsMenuSetting & 1) != 0;
}

// The field's own settings that a copy of the entry takes with it: its texts for the status bar and help, its KEY,
// cursor, standard action and variable.
bool CopiedWithTheEntry(int prop)
{
    switch (prop) {
    case Prop::Msg:
    case Prop::Hlp:
    case Prop::Key:
    case Prop::Cursor:
    case Prop::Std:
    case Prop::UseAddress: return true;
    default: return false;
    }
}

} // namespace

// The data joins the container's list before the record is read, so an item made without a record
// is attached as well. Such an item returns early, with no text, variable or standard action set
// here.
MenuItem::MenuItem(const Dmenuitem* record, FieldCreator& creator) : field(record, creator), data{ContainerOf(creator)}
{
    initfromdescriptor(record ? &record->fieldBlock : nullptr, creator);
    if (MenuContainer* container = Container()) {
        hiddenByParent = container->IsHidden();
        disabledByParent = container->IsDisabled();
        AttachToContainer(*container);
    }
    ownHidden = HasFlag(Attr::Hide);
    if (!record)
        return;
    // An entry with null or empty text becomes a separator even if the record does not ask for
    // one; the block at the end then carries the attribute over to the data.
    if (!record->text || !*record->text.c_str() || HasFlag(Attr::Separator))
        SetFlag(Attr::Separator, true);
    ownDisabled = HasFlag(Attr::Disable);
    SetStdAction(record->stdAction);
    use = UseDesc::Create(window, record->use.get());
    data.InitFromRecord(window, record, ParentFont(Container()));
    data.SetText(record->text.c_str());
    if (HasFlag(Attr::Separator)) {
        data.menuFlags |= MF_SEPARATOR;
        data.Set(ItemFlag::Separator, true);
    }
}

// A clone starts with the source's own and inherited states. If it has a container of its own, the
// inherited ones are read again from there, since the new parent may be hidden or disabled
// differently.
MenuItem::MenuItem(const MenuItem& source, FieldCreator& creator)
    : field(source, creator), data{source.data}, hiddenByParent{source.hiddenByParent},
      disabledByParent{source.disabledByParent}, ownHidden{source.ownHidden}, ownDisabled{source.ownDisabled}
{
    // The copied data must not count as tied to the source's menu when it is attached to the
    // clone's container.
    data.menu = nullptr;
    if (MenuContainer* container = Container()) {
        AttachToContainer(*container);
        hiddenByParent = container->IsHidden();
        disabledByParent = container->IsDisabled();
    }
}

MenuItem::~MenuItem() = default;

void MenuItem::AttachToContainer(MenuContainer& container)
{
    // The frame's thread may be running a pass over the container, which deletes the data it made for entries that
    // Windows removed from the same lists that this walks and writes.
    const MenuChange changing{&container};
    container.items.Attach(&data);
}

field* MenuItem::Clone(FieldCreator& creator) const
{
    return new MenuItem(*this, creator);
}

HMENU MenuItem::ParentMenuHandle() const
{
    return Container() ? Container()->handle : nullptr;
}

// Returns -1 if there is no Windows menu or the entry is not in it, as for a hidden entry that was
// removed. The search runs from the end, so of several entries with the same command id the last
// one is found.
int MenuItem::PositionInMenu() const
{
    const HMENU menu = ParentMenuHandle();
    if (!menu)
        return -1;
    for (int at = GetMenuItemCount(menu) - 1; at >= 0; --at) {
        const UINT id = GetMenuItemID(menu, at);
        // GetMenuItemID gives -1 for an entry that opens a submenu, so those are matched by
        // submenu handle and the others by command id. The test for a null SubMenu() keeps an item
        // without a submenu from matching an entry for which GetSubMenu returns null too.
        if (id == static_cast<UINT>(-1) ? GetSubMenu(menu, at) == SubMenu() && SubMenu()
                                        : id == static_cast<UINT>(CommandId()) && !IsMenu())
            return at;
    }
    return -1;
}

UINT MenuItem::EntryFlags() const
{
    UINT entry = data.menuFlags | MF_OWNERDRAW;
    if (!Enabled())
        entry |= MF_GRAYED;
    if (IsMenu())
        entry |= MF_POPUP;
    return entry;
}

// With MF_POPUP, Windows expects the submenu's handle in place of a command id.
UINT_PTR MenuItem::EntryId() const
{
    return IsMenu() ? reinterpret_cast<UINT_PTR>(SubMenu()) : static_cast<UINT_PTR>(CommandId());
}

// Because EntryFlags sets MF_OWNERDRAW, Windows takes this pointer as the entry's item data and
// not as text to display.
LPCSTR MenuItem::EntryContent() const
{
    return data.EntryContent();
}

// The callers' lambdas capture locals by reference, and some results are read straight after the
// call, so the change must have finished when this returns. An item without a container runs it
// directly.
void MenuItem::ChangeEntry(const std::function<void()>& change) const
{
    if (const MenuContainer* container = Container())
        container->ChangeEntries(change);
    else
        change();
}

// ModifyMenuA replaces the whole entry, so flags, id and content are all passed again. A negative
// position, meaning that the entry is not in the menu, does nothing.
void MenuItem::Rewrite(int at)
{
    if (at >= 0)
        ChangeEntry(
            [&] { ModifyMenuA(ParentMenuHandle(), at, MF_BYPOSITION | EntryFlags(), EntryId(), EntryContent()); });
}

// The container is marked dirty before the insertion, but the frame is asked to refresh only once
// the entry is there. A hidden entry is left out altogether unless hidden entries are kept.
void MenuItem::InsertIntoMenu(int at)
{
    if (Shown() || KeepsHiddenEntries()) {
        data.SetHidden(!Shown());
        Refresh(true);
        ChangeEntry(
            [&] { InsertMenuA(ParentMenuHandle(), at, MF_BYPOSITION | EntryFlags(), EntryId(), EntryContent()); });
        Refresh(false);
    }
    // Comes after the insertion so that the check mark finds its entry; without an entry, only the
    // data's flag is updated.
    if (use)
        usechanged();
}

// The container to hold during a change, or null when the item has no container or bar, or when
// other threads cannot be using the bar.
const MenuHandle* MenuItem::SharedContainer() const
{
    const MenuContainer* container = Container();
    const menubar* bar = container ? container->TopBar() : nullptr;
    return bar && bar->MayBeUsedByOtherThreads() ? container : nullptr;
}

// A deferred refresh marks only the container, for use ahead of a change that a Refresh(false)
// will follow. The full one also marks the bar and posts a refresh if the window is a screen. A
// menu without a bar gets only the container's mark either way.
void MenuItem::Refresh(bool deferred)
{
    MenuContainer* container = Container();
    if (!container)
        return;
    container->SetDirty(true);
    if (menubar* bar = container->TopBar(); bar && !deferred) {
        bar->SetDirty(true);
        if (window && window->IsScreen())
            PostRefreshMenuOfFrame(static_cast<screen*>(window));
    }
}

void MenuItem::settext(const char* text)
{
    {
        // The frame's thread may be measuring or drawing the entry, or an MDI window's thread copying it: neither
        // reads the text while it is replaced, nor the new text before the Windows menu has it.
        const MenuChange changing{SharedContainer()};
        data.SetText(text);
        if (Shown()) {
            ChangeEntry([&] {
                const int at = PositionInMenu();
                Rewrite(at);
                data.ApplyToMenu(at, true);
            });
        }
    }
    Refresh(false);
}

void MenuItem::gettext(DynStr& out) const
{
    out.cat(data.Text());
}

// The x and y arguments are ignored, as an entry's place follows from its order in the menu;
// GetPosition reports both as NotGiven.
void MenuItem::SetPosition(int, int, int width, int height)
{
    {
        const MenuChange changing{SharedContainer()};
        data.SetPosition(window, width, height);
    }
    Refresh(false);
}

void MenuItem::GetPosition(int& x, int& y, int& width, int& height) const
{
    x = y = NotGiven;
    data.GetPosition(window, width, height);
}

// The mask should be a single bit, as all callers here pass. The XOR flips every bit of it: with
// mask 0x60, flags 0x20 and `on` true, the result would be 0x40 and not 0x60.
void MenuItem::SetMenuFlagBits(UINT mask, bool on)
{
    if (((data.menuFlags & mask) == mask) != on) {
        const MenuChange changing{SharedContainer()};
        data.menuFlags ^= mask;
        data.Set(ItemFlag::Changed, true);
        if (Shown())
            ChangeEntry([&] { Rewrite(PositionInMenu()); });
    }
    Refresh(false);
}

// Passing false does not clear the break of an entry that has the ColumnBreak attribute.
void MenuItem::SetColumnBreak(bool force)
{
    SetMenuFlagBits(MF_MENUBARBREAK, force || HasFlag(Attr::ColumnBreak));
}

// The own state is always recorded, but applied only if visibility really changes. Calling
// hide(false) under a hidden parent changes nothing visible; when SetInheritedHidden(false) comes
// later, the entry appears because ownHidden is already false.
void MenuItem::hide(bool on, bool)
{
    const bool wasShown = Shown();
    ownHidden = on;
    if (!hiddenByParent && wasShown != Shown())
        ApplyHidden(on, true);
}

void MenuItem::SetInheritedHidden(bool hidden)
{
    const bool wasShown = Shown();
    // The container is asked as well, so the entry stays hidden while its container is hidden,
    // even if the caller passes false.
    hiddenByParent = hidden || (Container() && Container()->IsHidden());
    if (!ownHidden && wasShown != Shown())
        ApplyHidden(!Shown(), false);
}

// Does the work for both the own and the inherited change. The data is brought up to date first,
// because the Windows entry is then written from it. If hidden entries are kept, the entry stays
// in place and is only updated; otherwise it is removed or inserted.
void MenuItem::ApplyHidden(bool on, bool own)
{
    property::hide(on, own);
    const MenuChange changing{SharedContainer()};
    data.SetFlagsFromMask(flags);
    data.SetHidden(!Shown());
    if (parentList)
        parentList->ChildChanged(this);
    if (KeepsHiddenEntries()) {
        Refresh(true);
        ChangeEntry([&] { data.ApplyToMenu(PositionInMenu(), true); });
        Refresh(false);
        return;
    }
    Refresh(true);
    bool inserted = false;
    ChangeEntry([&] {
        const HMENU menu = ParentMenuHandle();
        if (!Shown()) {
            // RemoveMenu, unlike DeleteMenu, leaves a submenu's handle alive, so a hidden menu can
            // be inserted again with the same one.
            if (const int at = PositionInMenu(); at >= 0)
                RemoveMenu(menu, at, MF_BYPOSITION);
        } else if (menu && PositionInMenu() < 0) {
            // Reached only if the entry is absent, so showing it twice cannot add it twice. A
            // non-null menu also implies that Container() is not null.
            InsertMenuA(menu, Container()->PositionAfter(*this), MF_BYPOSITION | EntryFlags(), EntryId(),
                        EntryContent());
            inserted = true;
        }
    });
    if (inserted && use)
        usechanged();
    Refresh(false);
}

void MenuItem::dim(bool on, bool)
{
    const bool wasEnabled = Enabled();
    ownDisabled = on;
    if (!disabledByParent && wasEnabled != Enabled())
        ApplyDisabled(on, true);
}

void MenuItem::SetInheritedDisabled(bool disabled)
{
    const bool wasEnabled = Enabled();
    disabledByParent = disabled || (Container() && Container()->IsDisabled());
    if (!ownDisabled && wasEnabled != Enabled())
        ApplyDisabled(!Enabled(), false);
}

// Only the entry's own state goes into the data's MF_GRAYED. If a parent's state were stored
// there, the entry would stay grayed after the parent was enabled again.
void MenuItem::ApplyDisabled(bool on, bool own)
{
    field::dim(on, own);
    {
        const MenuChange changing{SharedContainer()};
        if (own)
            data.SetMenuFlag(MF_GRAYED, on);
        data.Set(ItemFlag::Changed, true);
        if (Shown()) {
            ChangeEntry([&] {
                if (const int at = PositionInMenu(); at >= 0)
                    EnableMenuItem(ParentMenuHandle(), at, MF_BYPOSITION | (Enabled() ? MF_ENABLED : MF_GRAYED));
            });
        }
    }
    Refresh(false);
}

// Carries the variable's state to the check mark: a value that is not null checks the entry. The
// data keeps the mark even without a Windows entry, so EntryFlags passes it on at a later
// insertion.
void MenuItem::usechanged()
{
    if (!use)
        return;
    const bool checked = !use->binding().IsNull();
    bool found = false;
    {
        const MenuChange changing{SharedContainer()};
        data.SetMenuFlag(MF_CHECKED, checked);
        found = CheckEntry(checked);
    }
    if (found)
        Refresh(false);
}

bool MenuItem::CheckEntry(bool checked)
{
    bool found = false;
    ChangeEntry([&] {
        if (const int at = PositionInMenu(); at >= 0) {
            CheckMenuItem(ParentMenuHandle(), at, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
            found = true;
        }
    });
    return found;
}

// The opposite direction to usechanged: the mark is set first and then written to the variable, if
// there is one.
void MenuItem::ChangeCheck(bool checked)
{
    {
        const MenuChange changing{SharedContainer()};
        data.SetMenuFlag(MF_CHECKED, checked);
        CheckEntry(checked);
    }
    if (use) {
        use->binding().SetBool(checked);
        use->UpdateCopy();
    }
    Refresh(false);
}

void MenuItem::Toggle()
{
    if (!HasFlag(Attr::Check))
        return;
    const int at = PositionInMenu();
    // The Windows entry's state decides where there is one; the data's flag stands in while the
    // entry is not in the menu.
    const bool checked = at >= 0 ? (GetMenuState(ParentMenuHandle(), at, MF_BYPOSITION) & MF_CHECKED) != 0
                                 : (data.menuFlags & MF_CHECKED);
    ChangeCheck(!checked);
}

void MenuItem::SetChecked(bool checked)
{
    if (!HasFlag(Attr::Check))
        return;
    const int at = PositionInMenu();
    const bool now = at >= 0 ? (GetMenuState(ParentMenuHandle(), at, MF_BYPOSITION) & MF_CHECKED) != 0
                             : (data.menuFlags & MF_CHECKED);
    // An unchanged state stops here, so the variable is not written again.
    if (now != checked)
        ChangeCheck(checked);
}

// `target` is a field number. The move is ignored unless the target is another menu element in the
// same parent list and this entry is shown.
void MenuItem::MoveAfter(int target)
{
    const field* other = window ? window->GetFieldData(target) : nullptr;
    if (!other || other == this || !other->HasMode(Mode::MenuElement) || other->parentList != parentList || !Shown())
        return;
    const auto& sibling = static_cast<const MenuItem&>(*other);
    {
        // Another thread may be reading the entries by their positions, which change with the list. The positions are
        // read where the entries are changed, once the change has begun: until then the frame's thread, or that
        // thread's pass, may have added entries to the menu or taken some away, as the MDI decorations of a maximized
        // window.
        const MenuChange changing{Container()};
        bool moved = false;
        ChangeEntry([&] {
            const int from = PositionInMenu();
            if (from < 0 || sibling.PositionInMenu() < 0)
                return;
            RemoveMenu(ParentMenuHandle(), from, MF_BYPOSITION);
            // The sibling's position is read again after the removal, which may have shifted it.
            // Moving A behind C in A, B, C: C drops from 2 to 1, A goes in at 2, and the order is
            // B, C, A.
            InsertMenuA(ParentMenuHandle(), sibling.PositionInMenu() + 1, MF_BYPOSITION | EntryFlags(), EntryId(),
                        EntryContent());
            moved = true;
        });
        // The field list is reordered only if the Windows menu was, which keeps the two orders in
        // agreement.
        if (!moved)
            return;
        parentList->MoveAfter(this, other);
    }
    Refresh(false);
}

bool MenuItem::GetProperty(int prop) const
{
    switch (prop) {
    // Hide and Disable answer with the entry's own state, so an entry that is hidden only through
    // its parent still reports that it is not.
    case Prop::Hide: return AnswerBool(ownHidden);
    case Prop::Disable: return AnswerBool(ownDisabled);
    case Prop::Right: return AnswerBool(data.menuFlags & MF_RIGHTJUSTIFY);
    case Prop::Separate: return AnswerBool(data.menuFlags & MF_SEPARATOR);
    case Prop::First: return AnswerBool(HasFlag(Attr::First));
    case Prop::Last: return AnswerBool(HasFlag(Attr::Last));
    case Prop::Check: return AnswerBool(HasFlag(Attr::Check));
    case Prop::Checked: return AnswerBool(HasFlag(Attr::Check) && (data.menuFlags & MF_CHECKED));
    default: return data.GetProperty(prop) || field::GetProperty(prop);
    }
}

bool MenuItem::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Max: SetFlag(Attr::ColumnBreak, number != 0); return true;
    case Prop::Right: SetMenuFlagBits(MF_RIGHTJUSTIFY, number != 0); return true;
    // The attribute and the data's flag are set before SetMenuFlagBits, which rewrites the Windows
    // entry, so the rewrite already finds them in place.
    case Prop::Separate: {
        SetFlag(Attr::Separator, number != 0);
        {
            const MenuChange changing{SharedContainer()};
            data.Set(ItemFlag::Separator, number != 0);
        }
        SetMenuFlagBits(MF_SEPARATOR, number != 0);
        return true;
    }
    case Prop::First: SetFlag(Attr::First, number != 0); return true;
    case Prop::Last: SetFlag(Attr::Last, number != 0); return true;
    case Prop::Check: {
        SetFlag(Attr::Check, number != 0);
        const MenuChange changing{SharedContainer()};
        data.Set(ItemFlag::Checkable, number != 0);
        return true;
    }
    // Has no effect until the Check attribute is set, so Check has to be given before Checked; the
    // property counts as handled either way.
    case Prop::Checked: SetChecked(number != 0); return true;
    case Prop::Follows: MoveAfter(number); return true;
    // The item data gets the first chance at other properties, and only those it does not take go
    // to the field.
    default: {
        bool set = false;
        {
            // The font, colours, picture and size that the frame's thread measures and draws the entry with.
            const MenuChange changing{SharedContainer()};
            set = data.SetProperty(window, prop, value);
            if (set && Shown())
                ChangeEntry([&] { data.ApplyToMenu(PositionInMenu(), true); });
        }
        if (set) {
            Refresh(false);
            return true;
        }
        if (!CopiedWithTheEntry(prop))
            return field::SetProperty(prop, value);
        // An MDI window's thread may be copying the entry meanwhile (CloneItems).
        const MenuChange changing{SharedContainer()};
        return field::SetProperty(prop, value);
    }
    }
}
