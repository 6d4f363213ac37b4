// What an owner-drawn menu entry carries: its text, font, colours, picture, explicit size and the sizes measured for
// it. Each live one is registered under a number of its own, which is the entry's item data; a value that Windows
// hands back is used only when it is found there.
#pragma once

#include "foundation/support/owned.h"

#include <morvane/colours.h>
#include <morvane/font_holder.h>
#include <morvane/image.h>

#include <windows.h>

#include <cstdint>
#include <string>

class MenuHandle;
class reportscreen;
struct Dmenuitem;

namespace ItemFlag {
enum : std::uint8_t {
    WidthGiven = 0x01,
    HeightGiven = 0x02,
    Hidden = 0x04,
    Separator = 0x08,
    Checkable = 0x10, // keeps a check column even while unchecked
    Changed = 0x20,   // must be written to its Windows menu again
    Fresh = 0x40,     // not yet measured since it was made
    NeedsMeasuring = 0x80,
    // What a copy of the data takes over; the rest it starts afresh.
    Described = WidthGiven | HeightGiven | Hidden | Separator | Checkable,
};
} // namespace ItemFlag

// The entry's colours, by the index of PROP:Color, SelectedColor and SelectedFillColor.
enum class ItemColour { Fill, SelectedText, SelectedFill };

// The item data that Windows handed back as a menu entry's dwItemData when the entry has none of its own.
inline constexpr ULONG_PTR NoItemData = 1;

// As the image loader's target it says the size at which an icon is wanted.
class MenuItemData final : private graphictarget {
public:
    explicit MenuItemData(MenuHandle* menu);
    // The source may be an entry of another thread's menu: the caller holds a use of that menu meanwhile.
    MenuItemData(const MenuItemData& source);
    MenuItemData& operator=(const MenuItemData&) = delete;
    ~MenuItemData();

    // The font is built on that of the menu, or of the given parent font.
    void InitFromRecord(reportscreen* window, const Dmenuitem* record, FontInstance* parentFont);

    // A get that answers true has pushed its value; false means the property is not the entry's.
    bool GetProperty(int prop) const;
    bool SetProperty(reportscreen* window, int prop, const char* text);

    void SetText(const char* text);
    const std::string& Text() const { return text_; }
    void SetHidden(bool hidden);
    // Takes hidden, separator and checkable from the flags of an ITEM.
    void SetFlagsFromMask(std::uint32_t mask);
    void SetMenuFlag(UINT mask, bool on);
    bool MatchesAccelerator(char character) const;

    // In the window's units; NotGiven for a size that is not set.
    void GetPosition(const reportscreen* window, int& width, int& height) const;
    void SetPosition(const reportscreen* window, int width, int height);
    void StoreMeasured(int measuredWidth, int measuredHeight);

    // Reads what Windows knows of the entry at its position.
    void RefreshInfo();
    // Writes a changed entry back, so that Windows measures it again, from what it holds now.
    void ApplyToMenu(int at, bool force);

    // The entry's own font, made from the menu's on first use.
    FontInstance* Font();
    // The style's font when the entry was given none of its own.
    FontInstance* EffectiveFont(FontInstance* styleFont);

    HBITMAP ItemBitmap() const;
    HBITMAP CheckBitmap() const;
    SIZE PictureSize() const;
    // Arrives holding the style's check-mark size.
    void CheckMarkSize(int& checkWidth, int& checkHeight) const;

    // What Windows holds as the item data of the entry: no other entry, live or later, is given the same.
    ULONG_PTR ItemData() const { return itemData_; }
    LPCSTR EntryContent() const { return reinterpret_cast<LPCSTR>(itemData_); }
    bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
    void Set(std::uint8_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
    bool Checked() const { return (info.fState & MFS_CHECKED) != 0; }
    bool HasPicture() const { return icon || ItemBitmap(); }
    // The entry's icon, held for as long as the caller draws or measures it: the frame's thread draws the entries of an
    // MDI window's bar while that window's thread may give them another icon.
    ImagePtr Picture() const;
    bool InBar() const;
    ColourValue Colour(ItemColour which) const { return colours[static_cast<int>(which)]; }

    ColourValue colours[3]{NoColour, NoColour, NoColour};
    MenuItemData* next = nullptr; // in one of the two lists of its menu
    MenuHandle* menu;
    ImagePtr icon; // shared with the copies of the entry; read it through Picture() on another thread
    std::string iconName;
    HBITMAP bitmap = nullptr; // 1 stands for the system button of a menu bar
    MENUITEMINFOA info{};     // as Windows last told it; fMask holds what is valid
    int width = 0;
    int height = 0;
    int barExtraWidth = 0; // taken off the width reported to Windows
    int acceleratorWidth = 0;
    int leftPartWidth = 0;
    int leftOffset = 0;
    UINT menuFlags = MF_OWNERDRAW; // used when the entry is inserted
    int position = -1;
    std::uint8_t flags = ItemFlag::Changed | ItemFlag::Fresh | ItemFlag::NeedsMeasuring;

private:
    // An empty name, or one that loads nothing, leaves the entry without a picture.
    void LoadIcon(ImageHost* window, HINSTANCE module, const char* name);
    // The size at which the entry's icon is loaded.
    void RequestedImageSize(int& imageWidth, int& imageHeight) const;
    void invalidate(const RECT*, BOOL) override {}
    void getsize(int* cx, int* cy) override { RequestedImageSize(*cx, *cy); }
    // False when the rewrite has to wait for a pass outside the system's walk of the menu.
    bool Rewrite(int at);
    bool RewriteEntry(int at);

    std::string text_;
    FontHolder font_;
    ULONG_PTR itemData_ = 0;
};

// The entry registered under that item data, else null. Another thread than the entry's own takes a MenuUse instead.
MenuItemData* MenuItemLookup(ULONG_PTR value);
