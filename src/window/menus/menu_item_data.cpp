/*
 * Holds the state of one owner-drawn menu entry and has Windows measure its item again when that
 * state changes. Setters record text, font, colours, picture and size, mostly raising Changed;
 * ApplyToMenu rewrites the item, and StoreMeasured keeps the size measured for it. Every
 * constructor registers the entry with MenuUses, and the number it gets is the item data by which
 * MenuItemLookup finds it. The info block is a snapshot taken by RefreshInfo, on which the
 * check-mark methods rely. Icons are swapped under one lock shared by all entries, and Picture
 * hands out a shared reference under that same lock.
 */
#include "window/menus/menu_item_data.h"

#include "foundation/threads/plain_data_mutex.h"
#include "window/activation/window_state.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_uses.h"

#include "foundation/os/os_version.h"

#include <morvane/collation.h>
#include <morvane/description.h>
#include <morvane/fonts.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/text_utilities.h>

#include <mutex>

namespace {

// Guards the swapping and the reading of entries' icons across threads.
PlainDataMutex& PictureLock()
{
    static PlainDataMutex lock{"the pictures of menu entries"};
    return lock;
}

// The results index MenuItemData::colours and follow the order of ItemColour, so the three must
// change together. -1 tells the callers to try the property as something else.
int ColourIndex(int prop)
{
    switch (prop) {
    case Prop::Color: return 0;
    case Prop::SelectedColor: return 1;
    case Prop::SelectedFillColor: return 2;
    default: return -1;
    }
}

} // namespace

MenuItemData* MenuItemLookup(ULONG_PTR value)
{
    return MenuUses::LiveEntry(value);
}

MenuItemData::MenuItemData(MenuHandle* menu) : menu{menu}
{
    itemData_ = MenuUses::AddEntry(this);
}

// The copy gets the description but not the link to Windows: info, position, next and
// barExtraWidth keep their defaults. A source with flags 0x0B (both sizes given, separator) yields
// 0xEB, as the three state bits 0xE0 are always raised. The icon goes through Picture() because
// the source may belong to another thread's menu.
MenuItemData::MenuItemData(const MenuItemData& source)
    : colours{source.colours[0], source.colours[1], source.colours[2]}, menu{source.menu}, icon{source.Picture()},
      iconName{source.iconName}, bitmap{source.bitmap}, width{source.width}, height{source.height},
      acceleratorWidth{source.acceleratorWidth}, leftPartWidth{source.leftPartWidth}, leftOffset{source.leftOffset},
      menuFlags{source.menuFlags}, flags{static_cast<std::uint8_t>((source.flags & ItemFlag::Described) |
                                                                   ItemFlag::Changed | ItemFlag::Fresh |
                                                                   ItemFlag::NeedsMeasuring)},
      text_{source.text_}
{
    if (source.font_.font)
        font_.Adopt(font_.CopyFrom(source.font_.font));
    // Registered last, when the members are filled, because from here on the entry can be found by
    // its number. The copy gets a number of its own, not the source's.
    itemData_ = MenuUses::AddEntry(this);
}

MenuItemData::~MenuItemData()
{
    // Another thread may be drawing the entry, or running a pass over its menu.
    MenuUses::RetireEntry(this, menu);
    if (menu)
        menu->items.Unlink(this);
}

void MenuItemData::InitFromRecord(reportscreen* window, const Dmenuitem* record, FontInstance* parentFont)
{
    Set(ItemFlag::Changed, true);
    if (!record)
        return;
    if (record->icon)
        LoadIcon(window, ImageModule, record->icon.c_str());
    // The given parent font comes before the menu's; with neither, the holder starts from null and
    // the record's font alone.
    font_.Init(parentFont ? parentFont : (menu ? menu->Font() : nullptr), record->font.get(), false);
    if (const ColourBlock* block = record->itemColours.get()) {
        for (int n = 0; n < 3; ++n)
            colours[n] = block->colours[n];
    }
    // The flag, not the number, tells a size that was asked for from one that was measured, so
    // StoreMeasured leaves this width alone.
    if (record->size.width != NotGiven) {
        Set(ItemFlag::WidthGiven, true);
        width = ScaleX(window, record->size.width);
    }
    if (record->size.height != NotGiven) {
        Set(ItemFlag::HeightGiven, true);
        height = ScaleY(window, record->size.height);
    }
    if (record->flags & Attr::Hide)
        Set(ItemFlag::Hidden, true);
    if (record->flags & Attr::Separator) {
        menuFlags |= MF_SEPARATOR;
        Set(ItemFlag::Separator, true);
    }
    if (record->flags & Attr::Right)
        menuFlags |= MF_RIGHTJUSTIFY;
    if (record->flags & Attr::Disable)
        menuFlags |= MF_GRAYED;
    if (record->flags & Attr::Check)
        Set(ItemFlag::Checkable, true);
    leftOffset = ScaleX(window, record->leftOffset);
}

ImagePtr MenuItemData::Picture() const
{
    const std::scoped_lock held{PictureLock()};
    return icon;
}

void MenuItemData::LoadIcon(ImageHost* window, HINSTANCE module, const char* name)
{
    // Declared before the lock so that it is destroyed after the lock is released: after the swap
    // it holds the old icon, and freeing an image must not keep other threads waiting.
    ImagePtr loaded;
    // The entry passes itself as the target, and its getsize answers with RequestedImageSize.
    if (name && *name)
        loaded.reset(graphicfilterlist::Create().loadimage(window, module, name, ImageFlag::DropSource, this));
    // Only a name that loaded is kept, so a get of the icon property answers an empty text after a
    // failed load.
    iconName = loaded ? name : "";
    // The old icon goes once its last drawer lets it go, outside the lock.
    const std::scoped_lock held{PictureLock()};
    std::swap(icon, loaded);
}

void MenuItemData::RequestedImageSize(int& imageWidth, int& imageHeight) const
{
    // Icons are loaded square, at the height of the entry; a small icon's until the entry has one.
    imageWidth = imageHeight = Has(ItemFlag::HeightGiven) && height > 0 ? height : GetSystemMetrics(SM_CYSMICON);
}

bool MenuItemData::GetProperty(int prop) const
{
    if (FontHolder::IsFontProperty(prop))
        return font_.GetProperty(prop);
    if (const int index = ColourIndex(prop); index >= 0)
        return AnswerLong(colours[index]);
    switch (prop) {
    case Prop::Icon: return AnswerText(iconName);
    case Prop::Left:
    case Prop::LeftOffSet: return AnswerLong(leftOffset);
    case Prop::Hide: return AnswerBool(Has(ItemFlag::Hidden));
    case Prop::NoHeight: return AnswerBool(!Has(ItemFlag::HeightGiven));
    case Prop::NoWidth: return AnswerBool(!Has(ItemFlag::WidthGiven));
    default: return false;
    }
}

bool MenuItemData::SetProperty(reportscreen* window, int prop, const char* text)
{
    if (FontHolder::IsFontProperty(prop)) {
        // Font() gives the entry a font first, so that changing one property, such as the size,
        // leaves the others as the menu's or the system's font has them.
        if (!font_.font)
            Font();
        if (!font_.SetProperty(prop, text))
            return false;
    } else if (const int index = ColourIndex(prop); index >= 0) {
        colours[index] = PropertyNumber(text);
    } else {
        switch (prop) {
        case Prop::Icon: LoadIcon(window ? window : ThreadActiveWindow(), FileModule, text); break;
        case Prop::Left:
        case Prop::LeftOffSet: leftOffset = window ? ScaleX(window, PropertyNumber(text)) : PropertyNumber(text); break;
        // The property is the negative of the flag: "1" clears HeightGiven and leaves the old
        // number in height until StoreMeasured replaces it, while "0" turns the current height
        // into a given one.
        case Prop::NoHeight: Set(ItemFlag::HeightGiven, PropertyNumber(text) == 0); break;
        case Prop::NoWidth: Set(ItemFlag::WidthGiven, PropertyNumber(text) == 0); break;
        default: return false;
        }
    }
    Set(ItemFlag::Changed, true);
    return true;
}

void MenuItemData::SetText(const char* text)
{
    text_ = text ? text : "";
    Set(ItemFlag::Separator, false);
    const bool bitmapEntry = (info.fMask & MIIM_TYPE) && (info.fType & MFT_BITMAP);
    // An entry without text or picture is a separator in a pop-up, but not in a bar. The flag was
    // cleared above, so giving a separator a text turns it back into an ordinary entry.
    if (text_.empty() && !InBar() && !bitmapEntry && !HasPicture())
        Set(ItemFlag::Separator, true);
    Set(ItemFlag::Changed, true);
}

void MenuItemData::SetHidden(bool hidden)
{
    Set(ItemFlag::Hidden, hidden);
    Set(ItemFlag::Changed, true);
}

// Clears as well as sets, unlike InitFromRecord, which only switches flags on. It does not raise
// Changed.
void MenuItemData::SetFlagsFromMask(std::uint32_t mask)
{
    Set(ItemFlag::Hidden, mask & Attr::Hide);
    Set(ItemFlag::Separator, mask & Attr::Separator);
    Set(ItemFlag::Checkable, mask & Attr::Check);
}

void MenuItemData::SetMenuFlag(UINT mask, bool on)
{
    // The XOR is reached only when the state differs, so repeating a call neither flips the bit
    // back nor marks the entry changed. With flags 0x100, switching on MF_GRAYED (0x1) gives
    // 0x101, and a second call does nothing.
    if (((menuFlags & mask) != 0) != on) {
        menuFlags ^= mask;
        Set(ItemFlag::Changed, true);
    }
}

bool MenuItemData::MatchesAccelerator(char character) const
{
    if (Has(ItemFlag::Hidden))
        return false;
    const char* hot = FindAccelerator(text_.c_str());
    // The casts keep characters above 0x7F from turning negative where char is signed: 0xE9 is
    // passed as 233, not -23.
    return hot && *hot &&
           Mor$isftoupper(static_cast<unsigned char>(*hot)) == Mor$isftoupper(static_cast<unsigned char>(character));
}

void MenuItemData::GetPosition(const reportscreen* window, int& outWidth, int& outHeight) const
{
    outWidth = outHeight = NotGiven;
    if (Has(ItemFlag::HeightGiven))
        outHeight = window ? UnscaleY(window, height) : height;
    if (Has(ItemFlag::WidthGiven))
        outWidth = window ? UnscaleX(window, width) : width;
}

void MenuItemData::SetPosition(const reportscreen* window, int newWidth, int newHeight)
{
    if (newHeight != NotGiven) {
        height = window ? ScaleY(window, newHeight) : newHeight;
        // Tested after scaling, so a height that scales down to nothing also becomes the system's
        // menu height.
        if (height == 0)
            height = GetSystemMetrics(SM_CYMENU);
        Set(ItemFlag::HeightGiven | ItemFlag::Changed, true);
    }
    if (newWidth != NotGiven) {
        width = window ? ScaleX(window, newWidth) : newWidth;
        Set(ItemFlag::WidthGiven | ItemFlag::Changed, true);
    }
}

// Each dimension is judged by itself: an entry with only its width given still takes the measured
// height. Clearing Fresh lets later calls of ApplyToMenu really rewrite the entry.
void MenuItemData::StoreMeasured(int measuredWidth, int measuredHeight)
{
    if (!Has(ItemFlag::WidthGiven))
        width = measuredWidth;
    if (!Has(ItemFlag::HeightGiven))
        height = measuredHeight;
    Set(ItemFlag::Fresh, false);
}

bool MenuItemData::InBar() const
{
    return menu && menu->isBar;
}

void MenuItemData::RefreshInfo()
{
    if (!menu || position == -1)
        return;
    MENUITEMINFOA read{};
    read.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE;
    if (menu->GetItemInfo(position, read)) {
        info.fType = read.fType;
        info.fState = read.fState;
        info.hSubMenu = read.hSubMenu;
        info.hbmpChecked = read.hbmpChecked;
        info.hbmpUnchecked = read.hbmpUnchecked;
        info.dwTypeData = read.dwTypeData;
        info.fMask = read.fMask;
    } else {
        // The other fields keep their old values, so a zero mask is what tells SetText and
        // CheckBitmap not to rely on them.
        info.fMask = 0;
    }
}

void MenuItemData::ApplyToMenu(int at, bool force)
{
    if (!menu || !menu->handle)
        return;
    // A fresh entry has yet to be measured for the first time and will be measured from its
    // current content, so no rewrite is needed unless forced.
    if (!force && Has(ItemFlag::Fresh)) {
        Set(ItemFlag::Changed, false);
        return;
    }
    // Windows asks for the entry's size again as soon as it is rewritten: the answer is to be measured from what the
    // entry holds now, not the size kept from before the change.
    Set(ItemFlag::NeedsMeasuring, true);
    if (!Rewrite(at))
        return; // still changed, for the next pass
    Set(ItemFlag::Changed, false);
}

bool MenuItemData::Rewrite(int at)
{
    // The entry is read where it is changed, and is set twice, which must not be drawn between.
    bool done = true;
    menu->ChangeEntries([&] { done = RewriteEntry(at); });
    return done;
}

bool MenuItemData::RewriteEntry(int at)
{
    MENUITEMINFOA entry{};
    entry.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    // Nothing can be read at this position, so there is nothing to rewrite; true keeps the entry
    // from being tried again on each pass.
    if (!menu->GetItemInfo(at, entry))
        return true;
    if (entry.fType & MFT_SEPARATOR) {
        // Windows does not measure an owner-drawn separator again unless it is inserted anew, which waits while the
        // system walks the menu.
        if (SystemMenuWalk::Active())
            return false;
        RemoveMenu(menu->handle, at, MF_BYPOSITION);
        // Put back at the same position with the same identifier. For an owner-drawn entry the
        // last argument becomes the item data, so the new separator still leads to this object.
        InsertMenuA(menu->handle, at, MF_BYPOSITION | MF_OWNERDRAW | MF_SEPARATOR, entry.wID, EntryContent());
        return true;
    }
    if (WindowsVersionCode() >= 8) {
        MENUITEMINFOA picture{};
        picture.fMask = MIIM_BITMAP;
        // Writes back the very picture just read; if either call fails, the entry goes through the
        // two type changes below.
        if (menu->GetItemInfo(at, picture) && menu->SetItemInfo(at, picture))
            return true;
    }
    const UINT type = entry.fType;
    MENUITEMINFOA changed{};
    changed.fMask = MIIM_TYPE;
    if (type & MFT_BITMAP) {
        char space[] = " ";
        // The entry becomes a one-space text and then the same bitmap again: two real changes of
        // type that end where they began.
        changed.fType = type & ~MFT_BITMAP;
        changed.dwTypeData = space;
        changed.cch = 1;
        menu->SetItemInfo(at, changed);
        changed.fType = type;
        changed.dwTypeData = entry.dwTypeData;
        changed.cch = 0;
        menu->SetItemInfo(at, changed);
    } else {
        // Flips the owner-draw bit and then restores it: type 0x100 is written as 0 and then as
        // 0x100. An entry that was not owner-drawn goes the other way round and also ends
        // unchanged.
        changed.fType = type ^ MFT_OWNERDRAW;
        changed.dwTypeData = entry.dwTypeData;
        menu->SetItemInfo(at, changed);
        changed.fType = type;
        menu->SetItemInfo(at, changed);
    }
    return true;
}

FontInstance* MenuItemData::Font()
{
    if (!font_.font) {
        if (menu && menu->Font())
            font_.Adopt(font_.CopyFrom(menu->Font()));
        else
            font_.Adopt(SystemMenuFontInstance());
    }
    return font_.font;
}

FontInstance* MenuItemData::EffectiveFont(FontInstance* styleFont)
{
    FontInstance* own = Font();
    if (!styleFont || !own)
        return own ? own : styleFont;
    FontInstance* system = SystemMenuFontInstance();
    // Font() falls back to the system's menu font, so having a font does not mean one was chosen.
    // Comparing contents shows it: a font equal to the system's gives way to the style's.
    const bool plain = system && own->Equals(system);
    // SystemMenuFontInstance hands over a reference that must be given back here, after the
    // comparison; in Font() it goes to the holder instead.
    if (system)
        system->Release();
    return plain ? styleFont : own;
}

HBITMAP MenuItemData::ItemBitmap() const
{
    return icon ? nullptr : bitmap;
}

HBITMAP MenuItemData::CheckBitmap() const
{
    if (!(info.fMask & MIIM_CHECKMARKS))
        return nullptr;
    return Checked() ? info.hbmpChecked : info.hbmpUnchecked;
}

SIZE MenuItemData::PictureSize() const
{
    if (const ImagePtr picture = Picture())
        return {picture->width, picture->height};
    if (!bitmap)
        return {};
    // This value is a marker and no bitmap handle, so it must be caught before GetObjectA; its
    // size comes from the system's menu button metrics.
    if (bitmap == reinterpret_cast<HBITMAP>(NoItemData)) {
        NONCLIENTMETRICSA metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            return {};
        return {metrics.iMenuWidth, metrics.iMenuHeight};
    }
    BITMAP read{};
    if (!GetObjectA(bitmap, sizeof read, &read))
        return {};
    return {read.bmWidth, read.bmHeight};
}

// A usable check bitmap replaces the style's size. Without one, the size passed in stands for a
// checked or checkable entry and drops to 0 by 0 for others, which then take no check column.
void MenuItemData::CheckMarkSize(int& checkWidth, int& checkHeight) const
{
    if (const HBITMAP mark = CheckBitmap()) {
        BITMAP read{};
        if (GetObjectA(mark, sizeof read, &read) && read.bmWidth && read.bmHeight) {
            checkWidth = read.bmWidth;
            checkHeight = read.bmHeight;
            return;
        }
    }
    if (!Checked() && !Has(ItemFlag::Checkable))
        checkWidth = checkHeight = 0;
}
