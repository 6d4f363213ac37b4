// How owner-drawn menus look: colour sets, font, metrics, and the measuring and painting of entries. The classic
// style paints with system colours and frame controls, the themed one with the MENU parts of the visual style.
#pragma once

#include <morvane/background_brush.h>
#include <morvane/colours.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>

class FontHolder;
class FontInstance;
class MenuItemData;
class MenuLayout;
class MenuHandle;

// The indices of the metrics, as programs address them through the style object.
namespace MenuMetric {
enum : int {
    BarItemLeftMargin = 1,
    BarItemRightMargin,
    PopupItemLeftMargin,
    PopupItemRightMargin,
    CheckLeftMargin,
    CheckRightMargin,
    IconTextGap,
    TextEndGap,
    AcceleratorGap,
    SystemItemMargin,
    BarExtraWidth, // read-only
    SubmenuArrowWidth,
    GutterGap, // read-only
    SeparatorThickness,
    TextVerticalMargin,
    SeparatorMargin,
    TextLineMargin,
    CheckVerticalMargin,
    Count = CheckVerticalMargin,
};
} // namespace MenuMetric

namespace MenuText {
enum : int { Normal = 1, Selected, HotTracked, Inactive, Disabled, Count = Disabled };
}
namespace MenuFill {
enum : int { Popup = 1, PopupSelection, HotSelection, Gutter, Bar, BarSelection, Lines, SelectionFrame, Count = 8 };
}
// Bits of the line style.
namespace MenuLine {
enum : std::uint8_t { Gutter = 1, FromMargin = 2, Kinds = 3, Double = 4 };
}

struct MenuColourSet {
    HFONT font = nullptr;
    std::array<ColourValue, MenuText::Count> text{NoColour, NoColour, NoColour, NoColour, NoColour};
    std::array<BackgroundBrush, MenuFill::Count> fills;
    bool flat = false;
    bool alignAccelerators = false;
    std::uint8_t lineStyle = 0;

    ColourValue& Text(int index) { return text[index - 1]; }
    BackgroundBrush& Fill(int index) { return fills[index - 1]; }
};

bool HasColour(const BackgroundBrush& fill);

// Where an entry's parts go; made anew for each entry that is painted.
struct MenuPaintRecord {
    enum : std::uint8_t {
        Selection = 0x01,
        GutterBand = 0x02,
        Cell = 0x04,
        TextPart = 0x08,
        Accelerator = 0x10,
        BarBand = 0x20,
        SeparatorLine = 0x40,
        GutterLine = 0x80,
    };

    RECT item{}, background{}, selection{}, gutter{}, cell{}, text{}, accelerator{}, line{};
    UINT state = 0;
    bool stretched = false;
    bool dropDown = false;
    std::uint8_t draw = 0;
    char kind = '|';
};

class MenuStylePainter {
public:
    enum class Kind { Classic = 1, Themed };

    virtual ~MenuStylePainter();

    // Reads the system's, or the theme's, values after the style was made or copied.
    void Initialise();

    Kind kind() const { return kind_; }
    FontInstance* Font();
    void SetBarWindow(HWND window);

    // The size reported to Windows for the entry, which may have no item data.
    SIZE MeasureItem(MenuHandle& menu, MenuItemData* item);
    int ItemHeight(MenuItemData* item);
    // Answers whether the entry was dealt with.
    virtual bool DrawItem(const DRAWITEMSTRUCT& request, MenuHandle& menu, MenuItemData* item, char kind) = 0;

    bool SetLineStyle(std::uint8_t style);
    void SetUseColours(bool custom) { current_ = custom ? &custom_ : &defaults_; }
    bool UseColours() const { return current_ == &custom_; }
    bool SetFlatMode(int mode);
    int FlatMode() const;
    bool SetAlignAccelerators(bool on);
    bool AlignAccelerators() const { return current_->alignAccelerators; }
    bool SetBarFillMode(int mode);
    int BarFillKind() const;
    std::uint8_t LineStyle() const { return current_->lineStyle; }
    bool SetTextColour(int index, ColourValue colour);
    ColourValue TextColour(int index) const;
    BackgroundBrush* Brush(int index);
    int Metric(int index) const;
    bool SetMetric(int index, int value);
    // After a change of the effective flat flag: the defaults follow it.
    void RefreshColours();

    SIZE checkSize{};

protected:
    explicit MenuStylePainter(Kind kind);
    MenuStylePainter(const MenuStylePainter& source, Kind kind);

    virtual void ReadFlatSetting() = 0;
    virtual void ReadCheckSize() = 0;
    virtual void DefaultTextColours() = 0;
    virtual void DefaultFills(bool flat) = 0;
    virtual void DefaultMetrics() = 0;
    // Where the style's font comes from: the SYSTEM object's menu font.
    virtual FontHolder& FontSource();
    virtual SIZE SmallIconSize() const = 0;
    virtual void LayoutImage(MenuPaintRecord& record, const MenuItemData& item) = 0;
    virtual void LayoutGutter(MenuPaintRecord& record) = 0;
    virtual void LayoutSeparator(MenuPaintRecord& record, const MenuItemData& item, const MenuLayout& layout) = 0;
    virtual void LayoutSelection(MenuPaintRecord& record) = 0;
    virtual int PopupAcceleratorExtra(int accelerator) const = 0;

    void ClassicCheckSize();
    void ClassicTextColours();
    void ClassicFills(bool flat);
    void ClassicMetrics();
    void RefreshFont();

    // Measuring.
    SIZE BarDefaultSize() const;
    SIZE MeasurePopupItem(MenuItemData& item, MenuLayout& layout);
    int TextWidth(MenuItemData& item);
    int LeftPartWidth(MenuItemData& item);
    SIZE PictureOrCheckSize(const MenuItemData& item) const;
    void MeasureAccelerator(MenuItemData& item, MenuLayout& layout);
    int IconColumnWidth(MenuItemData& item);
    int ItemLineHeight(MenuItemData& item, bool bar);
    int LineHeight(FontInstance* font, bool bar) const;
    int AcceleratorColumn(const MenuItemData& item, const MenuLayout& layout) const;
    int SeparatorHeight(MenuItemData& item);
    static SIZE MeasureText(const char* text, int length, FontInstance* font, UINT format);

    // Painting.
    MenuPaintRecord BuildPaintRecord(const DRAWITEMSTRUCT& request, MenuItemData* item, char kind,
                                     const MenuLayout& layout);
    void LayoutBackground(MenuPaintRecord& record, const MenuLayout& layout);
    void LayoutText(MenuPaintRecord& record, const MenuItemData& item);
    // An entry's icon, else its item bitmap, greyed while the entry is disabled.
    void PaintPicture(HDC dc, const RECT& cell, const MenuItemData& item, UINT state) const;
    // A bitmap centred in the cell, greyed as a picture is.
    void PaintBitmap(HDC dc, const RECT& cell, HBITMAP bitmap, UINT state) const;
    void PaintSystemPicture(HDC dc, const RECT& cell) const;
    void DrawEntryText(HDC dc, const MenuPaintRecord& record, MenuItemData& item, ColourValue colour);
    // The classic pieces, which the themed style falls back to.
    void PaintLine(HDC dc, const RECT& rect, bool vertical);
    void PaintCheck(HDC dc, const RECT& cell, MenuItemData& item, UINT state);
    void PaintDisabledText(HDC dc, const MenuPaintRecord& record, MenuItemData& item);
    ColourValue TextColourFor(const MenuPaintRecord& record, MenuItemData& item);

    bool IsDisabled(UINT state) const { return (state & (ODS_GRAYED | ODS_DISABLED)) != 0; }

    MenuColourSet defaults_;
    MenuColourSet custom_;
    MenuColourSet* current_;
    FontInstance* font_ = nullptr; // owned
    std::array<int, MenuMetric::Count> metrics_{};
    int iconColumnWidth_ = 0; // 0: as wide as the check mark or the text's line
    int barLeft_ = 0;
    int barWidth_ = 0;
    int menuHeight_ = 0;
    int thicknessRequest_ = 1;
    int flatMode_ = 2; // 0 off, 1 on, 2 as the system
    int barFillMode_ = 0;

    int& M(int index) { return metrics_[index - 1]; }
    int M(int index) const { return metrics_[index - 1]; }

private:
    Kind kind_;
};

std::unique_ptr<MenuStylePainter> MakeClassicPainter();
std::unique_ptr<MenuStylePainter> CopyClassicPainter(const MenuStylePainter& source);
std::unique_ptr<MenuStylePainter> CopyThemedPainter(const MenuStylePainter& source);

// The part of a themed menu for an entry's state.
int MenuThemePartState(int part, UINT state);
