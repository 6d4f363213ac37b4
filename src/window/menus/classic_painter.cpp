// The classic look: system colours, frame controls and embossed lines.
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_handle.h"
#include "window/menus/menu_style.h"

#include "images/backgrounds/buffered_drawing.h"

#include "foundation/support/scopes.h"

#include <algorithm>

namespace {

class ClassicMenuPainter final : public MenuStylePainter {
public:
    ClassicMenuPainter() : MenuStylePainter{Kind::Classic}
    {
        ReadCheckSize();
        DefaultMetrics();
    }

    explicit ClassicMenuPainter(const MenuStylePainter& source) : MenuStylePainter{source, Kind::Classic}
    {
        if (source.kind() != Kind::Classic) {
            ReadCheckSize();
            DefaultMetrics();
        }
    }

    bool DrawItem(const DRAWITEMSTRUCT& request, MenuHandle& menu, MenuItemData* item, char kind) override;

private:
    void ReadFlatSetting() override
    {
        BOOL flat = FALSE;
        defaults_.flat = SystemParametersInfoA(SPI_GETFLATMENU, 0, &flat, 0) && flat;
    }
    void ReadCheckSize() override { ClassicCheckSize(); }
    void DefaultTextColours() override { ClassicTextColours(); }
    void DefaultFills(bool flat) override { ClassicFills(flat); }
    void DefaultMetrics() override { ClassicMetrics(); }
    SIZE SmallIconSize() const override
    {
        return {GetSystemMetrics(SM_CXSMICON) - 2, GetSystemMetrics(SM_CYSMICON) - 2};
    }
    int PopupAcceleratorExtra(int accelerator) const override
    {
        if (accelerator != 0)
            accelerator += M(MenuMetric::AcceleratorGap);
        return M(MenuMetric::TextEndGap) + accelerator + M(MenuMetric::SubmenuArrowWidth) +
               M(MenuMetric::PopupItemRightMargin);
    }

    void LayoutImage(MenuPaintRecord& record, const MenuItemData& item) override;
    void LayoutGutter(MenuPaintRecord& record) override;
    void LayoutSeparator(MenuPaintRecord& record, const MenuItemData& item, const MenuLayout& layout) override;
    void LayoutSelection(MenuPaintRecord& record) override;

    void PaintBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item);
    void PaintBand(HDC dc, const RECT& rect);
    void PaintText(HDC dc, const MenuPaintRecord& record, MenuItemData& item);
};

void FillWith(HDC dc, const RECT& rect, ColourValue colour)
{
    const Owned<HBRUSH> brush{CreateSolidBrush(ResolveColour(colour))};
    FillRect(dc, &rect, brush.get());
}

void ClassicMenuPainter::LayoutImage(MenuPaintRecord& record, const MenuItemData& item)
{
    if (!record.dropDown) {
        record.cell = record.item;
        if (item.HasPicture()) {
            const int width = iconColumnWidth_ ? iconColumnWidth_ : item.PictureSize().cx;
            record.cell.left += M(MenuMetric::BarItemLeftMargin);
            record.cell.right = record.cell.left + width;
            record.draw |= MenuPaintRecord::Cell;
        }
        return;
    }
    MenuItemData& entry = const_cast<MenuItemData&>(item);
    const int width = IconColumnWidth(entry);
    const int left = record.item.left + M(MenuMetric::PopupItemLeftMargin);
    record.gutter = {left, 0, left + width + M(MenuMetric::GutterGap), record.background.bottom};
    record.cell = {record.gutter.left + M(MenuMetric::CheckLeftMargin),
                   record.item.top + M(MenuMetric::CheckVerticalMargin),
                   record.gutter.right - (M(MenuMetric::CheckRightMargin) + M(MenuMetric::GutterGap)),
                   record.item.bottom - M(MenuMetric::CheckVerticalMargin)};
    record.draw |= MenuPaintRecord::GutterBand | MenuPaintRecord::Cell;
}

void ClassicMenuPainter::LayoutGutter(MenuPaintRecord& record)
{
    if (!record.dropDown || (current_->lineStyle & MenuLine::Kinds) != MenuLine::Gutter)
        record.draw &= ~MenuPaintRecord::GutterLine;
    else
        record.draw |= MenuPaintRecord::GutterLine;
}

void ClassicMenuPainter::LayoutSeparator(MenuPaintRecord& record, const MenuItemData& item, const MenuLayout& layout)
{
    if (!record.dropDown || !item.Has(ItemFlag::Separator))
        return;
    record.line = record.item;
    record.draw |= MenuPaintRecord::SeparatorLine;
    record.line.right -= M(MenuMetric::PopupItemRightMargin);
    record.line.top += M(MenuMetric::SeparatorMargin);
    record.line.bottom -= M(MenuMetric::SeparatorMargin);
    if (item.leftOffset != 0)
        record.line.left += item.leftOffset;
    else if ((current_->lineStyle & MenuLine::Kinds) == MenuLine::FromMargin)
        record.line.left += M(MenuMetric::PopupItemLeftMargin);
    else
        record.line.left +=
            layout.Register1() - ((record.draw & MenuPaintRecord::GutterLine) ? M(MenuMetric::IconTextGap) : 0);
}

void ClassicMenuPainter::LayoutSelection(MenuPaintRecord& record)
{
    if (!(record.state & (ODS_GRAYED | ODS_INACTIVE)) && (record.state & (ODS_SELECTED | ODS_HOTLIGHT))) {
        record.selection = record.item;
        record.draw |= MenuPaintRecord::Selection;
    }
}

bool ClassicMenuPainter::DrawItem(const DRAWITEMSTRUCT& request, MenuHandle& menu, MenuItemData* item, char kind)
{
    if (item && item->Has(ItemFlag::Hidden))
        return true;
    const MenuPaintRecord record = BuildPaintRecord(request, item, kind, menu.layout);
    if (record.draw & MenuPaintRecord::BarBand && record.line.right > record.line.left) {
        MemDC band;
        MemDC_Begin(&band, request.hDC, &record.line, 0);
        PaintBand(band.dc, record.line);
        MemDC_Blit(&band, request.hDC, &record.line);
    }
    MemDC memory;
    MemDC_Begin(&memory, request.hDC, &record.item, 0);
    const HDC dc = memory.dc;
    PaintBackground(dc, record, item);
    if (record.kind == 'S') {
        if (record.draw & MenuPaintRecord::Cell)
            PaintSystemPicture(dc, record.cell);
    } else if (item) {
        if (record.draw & MenuPaintRecord::SeparatorLine) {
            PaintLine(dc, record.line, false);
        } else {
            if (record.draw & MenuPaintRecord::Cell) {
                if (!item->Checked() && item->HasPicture())
                    PaintPicture(dc, record.cell, *item, record.state);
                else
                    PaintCheck(dc, record.cell, *item, record.state);
            }
            PaintText(dc, record, *item);
        }
    }
    MemDC_Blit(&memory, request.hDC, &record.item);
    return true;
}

void ClassicMenuPainter::PaintBackground(HDC dc, const MenuPaintRecord& record, MenuItemData* item)
{
    const UINT state = record.state;
    int level = 0;
    if (state & (ODS_GRAYED | ODS_INACTIVE))
        level = -1;
    else if (state & ODS_SELECTED)
        level = 1;
    else if (state & ODS_HOTLIGHT)
        level = HasColour(current_->Fill(MenuFill::HotSelection)) ? 2 : 1;
    if ((!item || !(record.draw & MenuPaintRecord::Selection)) && level > 0)
        level = 0;

    if (!(level > 0 && EqualRect(&record.selection, &record.background))) {
        if (item && level >= 0 && item->Colour(ItemColour::Fill) != NoColour)
            FillWith(dc, record.background, item->Colour(ItemColour::Fill));
        else if (record.dropDown)
            current_->Fill(MenuFill::Popup).Fill(dc, &record.background);
        else if (record.stretched)
            PaintBand(dc, record.background);
        else
            current_->Fill(MenuFill::Bar).Fill(dc, &record.background);
        if (record.dropDown && (record.draw & MenuPaintRecord::GutterBand) &&
            HasColour(current_->Fill(MenuFill::Gutter)))
            current_->Fill(MenuFill::Gutter).Fill(dc, &record.gutter);
    }
    if (record.draw & MenuPaintRecord::Selection) {
        if (level == 1) {
            if (item && item->Colour(ItemColour::SelectedFill) != NoColour)
                FillWith(dc, record.selection, item->Colour(ItemColour::SelectedFill));
            else
                current_->Fill(record.dropDown ? MenuFill::PopupSelection : MenuFill::BarSelection)
                    .Fill(dc, &record.selection);
        } else if (level == 2) {
            current_->Fill(MenuFill::HotSelection).Fill(dc, &record.selection);
        }
    }
    if ((record.draw & MenuPaintRecord::GutterBand) && (record.draw & MenuPaintRecord::GutterLine))
        PaintLine(dc, record.gutter, true);
    if (level > 0 && HasColour(current_->Fill(MenuFill::SelectionFrame)))
        current_->Fill(MenuFill::SelectionFrame).Frame(dc, &record.selection);
}

void ClassicMenuPainter::PaintBand(HDC dc, const RECT& rect)
{
    const BackgroundBrush& fill = current_->Fill(MenuFill::Bar);
    if (!HasColour(fill))
        return;
    const int type = fill.GetGradientType();
    if (fill.Kind() == BackgroundKind::Gradient &&
        (type == GradientType::Right || type == GradientType::HorizontalCylinder))
        BackgroundBrush{fill.GetSecondColour()}.Fill(dc, &rect);
    else
        fill.Fill(dc, &rect);
}

void ClassicMenuPainter::PaintText(HDC dc, const MenuPaintRecord& record, MenuItemData& item)
{
    if (!(record.draw & MenuPaintRecord::TextPart) || item.Text().empty())
        return;
    if (IsDisabled(record.state))
        return PaintDisabledText(dc, record, item);
    DrawEntryText(dc, record, item, TextColourFor(record, item));
}

} // namespace

std::unique_ptr<MenuStylePainter> MakeClassicPainter()
{
    return std::make_unique<ClassicMenuPainter>();
}

std::unique_ptr<MenuStylePainter> CopyClassicPainter(const MenuStylePainter& source)
{
    return std::make_unique<ClassicMenuPainter>(source);
}
