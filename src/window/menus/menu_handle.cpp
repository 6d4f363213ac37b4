#include "window/menus/menu_handle.h"

#include "foundation/threads/plain_data_mutex.h"
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_owner.h"
#include "window/menus/menu_style.h"
#include "window/menus/menu_uses.h"

#include "window/attachments/frame_calls.h"

#include "foundation/os/os_version.h"
#include "foundation/system/system_settings.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct MenuTable {
    PlainDataMutex lock{"the table of menus by their handles"};
    std::unordered_map<HMENU, MenuHandle*> menus{79};
};

MenuTable& Menus()
{
    static MenuTable table;
    return table;
}

bool IsBreak(UINT type)
{
    return (type & (MFT_MENUBARBREAK | MFT_MENUBREAK)) != 0;
}

bool OnChain(const MenuItemData* chain, const MenuItemData* data)
{
    for (const MenuItemData* item = chain; item; item = item->next) {
        if (item == data)
            return true;
    }
    return false;
}

// The picture of an entry of the old bitmap type, whose handle Windows gives in the low word only; the callback, -1,
// arrives as 0xFFFF.
HBITMAP BitmapOfEntry(const char* typeData)
{
    const WORD low = LOWORD(reinterpret_cast<UINT_PTR>(typeData));
    return low == LOWORD(reinterpret_cast<UINT_PTR>(HBMMENU_CALLBACK)) ? HBMMENU_CALLBACK
                                                                       : reinterpret_cast<HBITMAP>(UINT_PTR{low});
}

// Bitmaps that Windows draws itself: the MDI buttons of a maximised child, and the callback.
bool IsPredefinedBitmap(HBITMAP bitmap)
{
    const auto value = [](HBITMAP of) { return reinterpret_cast<INT_PTR>(of); };
    return bitmap == HBMMENU_CALLBACK ||
           (value(bitmap) >= value(HBMMENU_MBAR_RESTORE) && value(bitmap) <= value(HBMMENU_POPUP_MINIMIZE));
}

} // namespace

// Windows 95 and NT 4 and those before them know the structure without its last member, the entry's picture.
constexpr UINT itemInfoWithoutPicture = offsetof(MENUITEMINFOA, hbmpItem);
static_assert(itemInfoWithoutPicture == 44);

UINT MenuItemInfoSize()
{
    using namespace WindowsVersion;
    const int code = WindowsVersionCode();
    const bool withoutPicture = code <= Windows95 || code == WindowsNT35 || code == WindowsNT4;
    return withoutPicture ? itemInfoWithoutPicture : sizeof(MENUITEMINFOA);
}

void MenuLayout::Clear()
{
    open = false;
    widestLeftPart = widestAccelerator = 0;
    flags = 0;
}

void MenuLayout::Reset()
{
    if (!open)
        totalWidth = totalHeight = lineWidth = lineHeight = 0;
}

void MenuLayout::Add(bool inBar, int width, int height, UINT type)
{
    bar = inBar;
    if (!bar) {
        if (IsBreak(type)) {
            totalHeight = std::max(totalHeight, lineHeight);
            totalWidth += lineWidth;
            lineWidth = lineHeight = 0;
        }
        lineHeight += height;
        lineWidth = std::max(lineWidth, width);
    } else {
        if (IsBreak(type)) {
            totalWidth = std::max(totalWidth, lineWidth);
            totalHeight += lineHeight;
            lineWidth = lineHeight = 0;
        }
        if (!(type & MFT_RIGHTJUSTIFY))
            lineWidth += width;
        lineHeight = std::max(lineHeight, height);
    }
    open = true;
}

bool MenuLayout::Finish()
{
    if (!open)
        return false;
    if (!bar) {
        totalHeight = std::max(totalHeight, lineHeight);
        totalWidth += lineWidth;
    } else {
        totalWidth = std::max(totalWidth, lineWidth);
        totalHeight += lineHeight;
    }
    open = false;
    return true;
}

MenuHandle::MenuHandle(MenuOwner* owner, bool bar) : isBar{bar}, owner_{owner ? owner : MenuOwnerInstance()}
{
    owner_->Link();
    MenuUses::AddMenu(this);
}

MenuHandle::~MenuHandle()
{
    Retire();
    ReleaseHandle();
    items.Clear();
    owner_->Unlink();
}

void MenuRegistry::Add(MenuHandle& menu)
{
    MenuTable& table = Menus();
    const std::scoped_lock held{table.lock};
    table.menus[menu.handle] = &menu;
}

void MenuRegistry::Remove(HMENU handle, const MenuHandle& menu)
{
    MenuTable& table = Menus();
    const std::scoped_lock held{table.lock};
    if (const auto found = table.menus.find(handle); found != table.menus.end() && found->second == &menu)
        table.menus.erase(found);
}

MenuHandle* MenuRegistry::Find(HMENU handle)
{
    if (!handle)
        return nullptr;
    MenuTable& table = Menus();
    const std::scoped_lock held{table.lock};
    const auto found = table.menus.find(handle);
    return found == table.menus.end() ? nullptr : found->second;
}

void MenuRegistry::Dump()
{
    MenuTable& table = Menus();
    const std::scoped_lock held{table.lock};
    if (table.menus.empty()) {
        OutputDebugStringA("Menu cache is empty\r\n");
        return;
    }
    std::string line;
    for (std::size_t bucket = 0; bucket < table.menus.bucket_count(); ++bucket) {
        for (auto entry = table.menus.begin(bucket); entry != table.menus.end(bucket); ++entry) {
            char menuText[16], mapText[16];
            std::snprintf(menuText, sizeof menuText, "%08lX",
                          static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(entry->first)));
            std::snprintf(mapText, sizeof mapText, "%08lX\r\n",
                          static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(entry->second)));
            line = "idx=" + std::to_string(bucket) + "; hMenu=" + menuText + "; menu=" + mapText;
            OutputDebugStringA(line.c_str());
        }
    }
}

void MenuHandle::CreateHandle()
{
    Adopt(isBar ? CreateMenu() : CreatePopupMenu());
}

void MenuHandle::Adopt(HMENU menu)
{
    ReleaseHandle();
    handle = menu;
    if (handle)
        MenuRegistry::Add(*this);
}

void MenuHandle::ReleaseHandle()
{
    if (!handle)
        return;
    MenuRegistry::Remove(handle, *this);
    handle = nullptr;
}

FontInstance* MenuHandle::Font() const
{
    return owner_->Font();
}

bool MenuHandle::GetItemInfo(int at, MENUITEMINFOA& info) const
{
    info.cbSize = MenuItemInfoSize();
    return handle && GetMenuItemInfoA(handle, at, TRUE, &info);
}

bool MenuHandle::SetItemInfo(int at, MENUITEMINFOA& info) const
{
    info.cbSize = MenuItemInfoSize();
    bool set = false;
    ChangeEntries([&] { set = handle && SetMenuItemInfoA(handle, at, TRUE, &info); });
    return set;
}

MenuItemData* MenuItemList::AddNew()
{
    auto* made = new MenuItemData(&menu_);
    made->next = std::exchange(created_, made);
    return made;
}

void MenuItemList::Attach(MenuItemData* data)
{
    if (OnAttachedChain(data) || OnCreatedChain(data))
        return;
    data->menu = &menu_;
    data->next = std::exchange(attached_, data);
}

void MenuItemList::Unlink(MenuItemData* data)
{
    for (MenuItemData** chain : {&attached_, &created_}) {
        for (MenuItemData** link = chain; *link; link = &(*link)->next) {
            if (*link == data) {
                *link = std::exchange(data->next, nullptr);
                return;
            }
        }
    }
}

bool MenuItemList::OnAttachedChain(const MenuItemData* data) const
{
    return OnChain(attached_, data);
}

bool MenuItemList::OnCreatedChain(const MenuItemData* data) const
{
    return OnChain(created_, data);
}

void MenuItemList::DetachCreated()
{
    for (MenuItemData* item = created_; item; item = item->next) {
        if (item->menu == &menu_)
            item->menu = nullptr;
    }
}

void MenuItemList::PurgeDetached()
{
    for (MenuItemData** link = &created_; *link;) {
        MenuItemData* item = *link;
        if (item->menu) {
            link = &item->next;
            continue;
        }
        *link = std::exchange(item->next, nullptr);
        delete item;
    }
}

void MenuItemList::Clear()
{
    while (MenuItemData* item = created_) {
        created_ = item->next;
        item->menu = nullptr;
        delete item;
    }
    for (MenuItemData* item = attached_; item; item = std::exchange(item->next, nullptr))
        item->menu = nullptr;
    attached_ = nullptr;
}

void MenuHandle::SetDirty(bool on)
{
    dirty_ = on;
    if (!on)
        stamp_ = owner_->ChangeCount();
}

bool MenuHandle::NeedsRebuild()
{
    if (stamp_ != owner_->ChangeCount())
        dirty_ = true;
    return dirty_;
}

void MenuHandle::RebuildIfNeeded()
{
    if (NeedsRebuild())
        Prepare(false);
}

void MenuHandle::Retire()
{
    MenuUses::RetireMenu(this);
}

SystemMenuWalk::SystemMenuWalk()
    : onFrame_{systemSettings.frameWindow &&
               GetWindowThreadProcessId(systemSettings.frameWindow, nullptr) == GetCurrentThreadId()}
{
    ++depth;
}

SystemMenuWalk::~SystemMenuWalk()
{
    // A call handed to the frame's thread that it put off meanwhile is handed again now.
    if (--depth == 0 && onFrame_)
        FrameWalkEnded();
}

bool MenuHandle::Prepare(bool rebuild)
{
    // The frame's thread runs passes over the bar of an MDI window, whose own thread may run one too, or delete it.
    const MenuUse held{this};
    bool idle = false;
    if (!held || !handle || !inPass_.compare_exchange_strong(idle, true))
        return false;
    owner_->Refresh();
    layout.Clear();
    const bool done = Refresh(rebuild);
    inPass_ = false;
    PassLetGo();
    return done;
}

char MenuHandle::KindAt(int at) const
{
    if (!isBar)
        return '|';
    return at >= 0 && at < static_cast<int>(kinds_.size()) ? kinds_[at] : '>';
}

bool MenuHandle::Refresh(bool rebuild)
{
    if (!BeginPass())
        return false;
    const bool styleChanged = NeedsRebuild() && stamp_ != owner_->ChangeCount();
    SetDirty(false);
    layout.Reset();
    items.DetachCreated();

    const int count = GetMenuItemCount(handle);
    for (int at = 0; at < count; ++at) {
        MENUITEMINFOA entry{};
        entry.fMask = MIIM_FTYPE | MIIM_DATA;
        if (!GetItemInfo(at, entry))
            continue;
        MenuItemData* data = nullptr;
        bool converted = false;
        if (!(entry.fType & MFT_OWNERDRAW)) {
            data = MakeOwnerDrawn(at);
            converted = true;
        } else if (entry.dwItemData == 0) {
            continue;
        } else if (entry.dwItemData != NoItemData) {
            data = MenuItemLookup(entry.dwItemData);
            if (!data) {
                data = items.AddNew();
                entry.fMask = MIIM_DATA;
                entry.dwItemData = data->ItemData();
                SetItemInfo(at, entry);
                converted = true;
            } else if (!items.OnAttachedChain(data) && data->menu != this) {
                data->menu = this; // made for this menu once, and kept while it was elsewhere
            }
        }
        if (data) {
            data->position = at;
            if (converted || styleChanged || rebuild || data->Has(ItemFlag::Changed)) {
                data->ApplyToMenu(at, rebuild);
                data->RefreshInfo();
                data->Set(ItemFlag::NeedsMeasuring, true);
            }
        }
        Measure(data, entry.fType);
    }
    items.PurgeDetached();
    layout.Finish();
    if (isBar && count > 0)
        BuildLayout();
    EndPass();
    return true;
}

void MenuHandle::Measure(MenuItemData* data, UINT type)
{
    SIZE size{};
    if (data && !data->Has(ItemFlag::NeedsMeasuring)) {
        size = {data->width, data->height};
    } else {
        owner_->MeasureItem(&size, this, data);
        if (data)
            data->Set(ItemFlag::NeedsMeasuring, false);
    }
    if (data && !data->Has(ItemFlag::Hidden)) {
        if (!isBar)
            layout.Max1(data->leftPartWidth);
        layout.Add(isBar, data->width, data->height, data->info.fMask ? data->info.fType : type);
    } else {
        layout.Add(isBar, size.cx, size.cy, 0);
    }
}

MenuItemData* MenuHandle::MakeOwnerDrawn(int at)
{
    char text[256] = {};
    MENUITEMINFOA entry{};
    entry.fMask = MIIM_STATE | MIIM_TYPE | MIIM_DATA;
    entry.dwTypeData = text;
    entry.cch = sizeof text - 1;
    if (!GetItemInfo(at, entry))
        return nullptr;
    HBITMAP picture = nullptr;
    if (entry.fType & MFT_BITMAP)
        picture = BitmapOfEntry(entry.dwTypeData);
    else if (MenuItemInfoSize() == sizeof(MENUITEMINFOA))
        picture = entry.hbmpItem;

    bool withData = true;
    if (entry.fType & MFT_BITMAP) {
        if (picture == reinterpret_cast<HBITMAP>(NoItemData))
            withData = false;
        else if (picture && ((entry.fType & MFT_OWNERDRAW) || IsPredefinedBitmap(picture)))
            return nullptr;
    } else if (!(entry.fType & MFT_SEPARATOR) && (entry.fType & MFT_OWNERDRAW)) {
        return nullptr;
    }

    MenuItemData* data = nullptr;
    if (withData) {
        data = items.AddNew();
        data->info = entry;
        data->info.fMask = 0;
        data->SetText((entry.fType & (MFT_BITMAP | MFT_SEPARATOR)) ? "" : text);
        if (picture && !IsPredefinedBitmap(picture))
            data->bitmap = picture;
        else if (entry.fType & MFT_SEPARATOR)
            data->Set(ItemFlag::Separator, true);
    }
    MENUITEMINFOA changed{};
    changed.fMask = MIIM_FTYPE | MIIM_DATA;
    changed.fType = (entry.fType & ~MFT_BITMAP) | MFT_OWNERDRAW;
    changed.dwItemData = data ? data->ItemData() : NoItemData;
    if (!data) {
        // The system menu of a maximised child stays a bitmap entry, which only the old form of the type may say.
        changed.fMask = MIIM_TYPE | MIIM_DATA;
        changed.fType = entry.fType | MFT_OWNERDRAW;
        changed.dwTypeData = entry.dwTypeData;
    }
    SetItemInfo(at, changed);
    return data;
}

int CountWithoutMdiButtons(HMENU menu)
{
    const int count = GetMenuItemCount(menu);
    if (count <= 0)
        return -1;
    for (int at = count - 1; at >= 0; --at) {
        MENUITEMINFOA entry{};
        entry.cbSize = MenuItemInfoSize();
        entry.fMask = MIIM_FTYPE;
        if (!GetMenuItemInfoA(menu, at, TRUE, &entry))
            return -1;
        if ((entry.fType & (MFT_BITMAP | MFT_RIGHTJUSTIFY)) != (MFT_BITMAP | MFT_RIGHTJUSTIFY))
            return at + 1;
    }
    return 0;
}

void MenuHandle::BuildLayout()
{
    kinds_.clear();
    const int count = CountWithoutMdiButtons(handle);
    if (count < 0)
        return;
    kinds_.assign(count, '\0');
    for (int at = 0; at < count; ++at) {
        MENUITEMINFOA entry{};
        entry.fMask = MIIM_FTYPE;
        GetItemInfo(at, entry);
        if (at > 0) {
            char& previous = kinds_[at - 1];
            if (IsBreak(entry.fType))
                previous = '>';
            else if (previous == '>')
                previous = 'L';
        }
        if (!(entry.fType & MFT_RIGHTJUSTIFY))
            kinds_[at] = '>';
        else
            kinds_[at] = at > 0 && (kinds_[at - 1] == '<' || kinds_[at - 1] == 'R') ? 'R' : '<';
        if (at == 0 && (entry.fType & MFT_BITMAP))
            kinds_[at] = 'S';
    }
    if (count > 0 && kinds_.front() == 'S' && kinds_.back() == '>')
        kinds_.back() = ']';
}
