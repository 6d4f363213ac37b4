// Where an entry's parts go, and the painters that both styles share.
#include "window/menus/menu_handle.h"
#include "window/menus/menu_item_data.h"
#include "window/menus/menu_style.h"
#include "window/screens/caption_icon.h"

#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include "images/backgrounds/buffered_drawing.h"
#include "images/image/effects.h"

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>
#include <morvane/resources.h>
#include <morvane/window_utilities.h>

#include <algorithm>

#include <vssym32.h>

namespace {

// The small icon of the maximized child. This runs inside the system's walk of the frame's bar, where the frame's
// thread lets no other thread in: a send to another thread's window would answer what other threads send meanwhile,
// which may change the bar that the system walks, and the child's thread may be waiting for this one (in the program's
// hook for its thread lock, say). So only a window of this thread is asked. A window of the library on another thread
// is read from the copy of the icon that it keeps on its handle; a plain child of another thread, which the program
// made with a class of its own and which keeps no copy, shows its class's icon.
HICON MaximizedChildIcon(HWND child)
{
    if (GetWindowThreadProcessId(child, nullptr) == GetCurrentThreadId())
        return reinterpret_cast<HICON>(SendMessageA(child, WM_GETICON, ICON_SMALL, 0));
    if (IsMdiWindowOfAnyCopy(child) && !IsMdiWindowLeftByAClose(child))
        return KeptCaptionIcon(child);
    // A class may register no small icon, in which case this reads zero and the large one is
    // handed back instead; that too may be null, which the caller checks for.
    if (const auto small = reinterpret_cast<HICON>(GetClassLongA(child, GCL_HICONSM)))
        return small;
    return reinterpret_cast<HICON>(GetClassLongA(child, GCL_HICON));
}

// What DrawLineOnto has to draw, passed by address through DrawStateA's data parameter. It may
// live on the caller's stack, because DrawStateA runs the callback before it returns.
struct LineRequest {
    int width;
    int height;
    bool twoPixels;
};

BOOL CALLBACK DrawLineOnto(HDC dc, LPARAM data, WPARAM, int, int)
{
    const auto& line = *reinterpret_cast<const LineRequest*>(data);
    // The direction is not passed but told from the shape: 2 by 22 is vertical, 102 by 2 is
    // horizontal. LineTo leaves out its end point, so strokes ending at the width or height just
    // fill the area.
    const bool vertical = line.width <= line.height && line.width <= 2;
    const auto stroke = [&](HGDIOBJ pen, int offset) {
        const Selected selected{dc, pen};
        if (vertical) {
            MoveToEx(dc, offset, 0, nullptr);
            LineTo(dc, offset, line.height);
        } else {
            MoveToEx(dc, 0, offset, nullptr);
            LineTo(dc, line.width, offset);
        }
    };
    // The black stroke lies at offset 0 and the white one beside it at 1. They form the picture
    // that DrawStateA then renders; for a single line the colour comes from the brush given to
    // DrawStateA, not from the pen.
    stroke(GetStockObject(BLACK_PEN), 0);
    if (line.twoPixels)
        stroke(GetStockObject(WHITE_PEN), 1);
    return TRUE;
}

// One run of text for DrawTextOnto. The length is explicit because a label that is followed by a
// tab does not end at a null.
struct TextRequest {
    const char* text;
    int length;
    UINT format;
    HFONT font;
};

// Draws from 0, 0 because DrawStateA hands over a context whose origin is already the place of the
// text; the width and height are those given to DrawStateA.
BOOL CALLBACK DrawTextOnto(HDC dc, LPARAM data, WPARAM, int width, int height)
{
    const auto& request = *reinterpret_cast<const TextRequest*>(data);
    const Selected selected{dc, request.font};
    RECT area{0, 0, width, height};
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, request.text, request.length, &area, request.format);
    return TRUE;
}

ImageEffect PictureEffect(bool disabled)
{
    return disabled ? ImageEffect::LightGrey : ImageEffect::Plain;
}

bool KeyboardCuesShown()
{
    BOOL shown = FALSE;
    // A failed query counts as cues not shown.
    return SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &shown, 0) && shown;
}

} // namespace

// Turns the ODS_ bits of a draw request into the state number of a part of the MENU theme class.
// Several bits may be set at once, so the order of the tests decides: a disabled entry of the bar
// still shows hot or pushed in its disabled form, while an enabled one in an inactive window is
// drawn as MBI_DISABLED even under the mouse. In a popup, selected and hot look the same. Parts
// not listed get 0.
int MenuThemePartState(int part, UINT state)
{
    const bool disabled = state & ODS_DISABLED;
    const bool inactive = state & ODS_INACTIVE;
    const bool hot = state & ODS_HOTLIGHT;
    const bool selected = state & ODS_SELECTED;
    switch (part) {
    case MENU_BARBACKGROUND: return inactive ? MB_INACTIVE : MB_ACTIVE;
    case MENU_BARITEM:
        if (disabled)
            return hot ? MBI_DISABLEDHOT : selected ? MBI_DISABLEDPUSHED : MBI_DISABLED;
        return inactive ? MBI_DISABLED : hot ? MBI_HOT : selected ? MBI_PUSHED : MBI_NORMAL;
    case MENU_POPUPITEM:
        if (inactive || disabled)
            return selected || hot ? MPI_DISABLEDHOT : MPI_DISABLED;
        return selected || hot ? MPI_HOT : MPI_NORMAL;
    case MENU_POPUPSUBMENU: return inactive || disabled ? MSM_DISABLED : MSM_NORMAL;
    case MENU_POPUPCHECKBACKGROUND: return inactive || disabled ? MCB_DISABLED : MCB_NORMAL;
    default: return 0;
    }
}

// Works out where everything of one entry goes before anything is painted; the paint methods then
// read the record. LayoutBackground must come first, since it sets dropDown and may change the
// kind, and both are read by the steps after it. Without an item only the background and perhaps
// the cell are laid out.
MenuPaintRecord MenuStylePainter::BuildPaintRecord(const DRAWITEMSTRUCT& request, MenuItemData* item, char kind,
                                                   const MenuLayout& layout)
{
    MenuPaintRecord record;
    record.state = request.itemState;
    record.item = request.rcItem;
    record.kind = kind;
    LayoutBackground(record, layout);
    if (record.kind == 'S' && !record.dropDown) {
        record.cell = record.item;
        record.cell.left += M(MenuMetric::SystemItemMargin);
        record.draw |= MenuPaintRecord::Cell;
    }
    if (item) {
        LayoutImage(record, *item);
        LayoutGutter(record);
        LayoutSeparator(record, *item, layout);
        // LayoutSeparator decides whether the entry is a line; if so, it gets neither a selection
        // nor text.
        if (!(record.draw & MenuPaintRecord::SeparatorLine)) {
            LayoutSelection(record);
            LayoutText(record, *item);
        }
    }
    return record;
}

// Sets the area that the background is painted over, which may be larger than the entry, and for
// some kinds a band of the bar beyond the entries. Kind '|' is the one that marks the record as
// dropDown; the other kinds are placed by the bar's own left edge and width.
void MenuStylePainter::LayoutBackground(MenuPaintRecord& record, const MenuLayout& layout)
{
    if (record.kind == '|') {
        // Spans the full height of the popup, not just the entry: with a total height of 200, an
        // entry from 20 to 40 gets a background from 0 to 200. The entry's bottom is used if it
        // lies lower.
        record.background = {record.item.left, 0, record.item.right,
                             std::max<int>(layout.TotalHeight(), record.item.bottom)};
        record.dropDown = true;
        return;
    }
    record.background = record.item;
    int end = record.item.right;
    if (layout.TotalWidth() != 0) {
        // The right edge of the bar's entries taken together. While the layout has no width yet,
        // the entry's own right edge stands in and no band is laid out.
        end = barLeft_ + layout.TotalWidth();
        if (record.kind == ']' || record.kind == '>' || record.kind == '<')
            record.draw |= MenuPaintRecord::BarBand;
    }
    const int fill = BarFillKind();
    if (record.draw & MenuPaintRecord::BarBand) {
        // Copied before the fill mode widens the background, so the band keeps the entry's top and
        // bottom. With barLeft_ 4, a total width of 300 and barWidth_ 600, the band runs from 304
        // to 604 for '>', and from 304 to the entry's left edge for '<'.
        record.line = record.background;
        record.line.left = end;
        if (record.kind == '<') {
            record.line.right = record.item.left;
        } else {
            record.line.right = barLeft_ + barWidth_;
            if (record.kind == ']') {
                // Leaves room for three menu buttons at the right end: with buttons 19 wide, a
                // band that would end at 604 ends at 547. The kind then becomes '>', so the fill
                // test below and the later steps treat both alike.
                record.line.right -= 3 * GetSystemMetrics(SM_CXMENUSIZE);
                record.kind = '>';
            }
        }
    }
    if (fill == 2) {
        if (record.kind == '>' || record.kind == 'L' || record.kind == 'S') {
            record.background.left = barLeft_;
            record.background.right = end;
        } else {
            record.stretched = true;
        }
    } else if (fill == 3) {
        record.background.left = barLeft_;
        record.background.right = barLeft_ + barWidth_;
    }
}

// Sets the rectangles for the label and for what follows a tab. The widths of the left part and of
// the accelerator column are read from the item, so they must be set before this runs.
void MenuStylePainter::LayoutText(MenuPaintRecord& record, const MenuItemData& item)
{
    const std::string& text = item.Text();
    if (text.empty())
        return;
    record.draw |= MenuPaintRecord::TextPart;
    // In a popup the room for the submenu arrow is kept free in every entry, whether or not it
    // opens one, so that the right edges line up. With a right edge of 200, a margin of 4 and an
    // arrow of 16, the text ends at 180.
    const int right = record.dropDown
                          ? record.item.right - M(MenuMetric::PopupItemRightMargin) - M(MenuMetric::SubmenuArrowWidth)
                          : record.item.right - M(MenuMetric::BarItemRightMargin);
    record.text = {record.item.left + item.leftPartWidth, record.item.top + M(MenuMetric::TextVerticalMargin), right,
                   record.item.bottom - M(MenuMetric::TextVerticalMargin)};
    if (text.find('\t') == std::string::npos)
        return;
    record.draw |= MenuPaintRecord::Accelerator;
    // Unless a column is split off below, the accelerator shares the label's whole rectangle. With
    // a column of 40 and a right edge of 180, the label ends at 140 and the accelerator takes 140
    // to 180.
    record.accelerator = record.text;
    const int column = current_->alignAccelerators ? item.acceleratorWidth : 0;
    if (record.dropDown && column != 0) {
        record.accelerator.left = record.accelerator.right - column;
        record.text.right = record.accelerator.left;
    }
}

// Paints the entry's image if it has one, otherwise its bitmap. The image is sized to the cell
// before it is drawn; fixedsize then decides between centring and stretching.
void MenuStylePainter::PaintPicture(HDC dc, const RECT& cell, const MenuItemData& item, UINT state) const
{
    if (const ImagePtr held = item.Picture()) {
        image* picture = held.get();
        const SavedDC saved{dc};
        IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        picture->setsize(cell.right - cell.left, cell.bottom - cell.top);
        // An icon keeps one of the sizes its file holds, which need not be the cell's; it is centred.
        DrawImage(picture, dc, &cell, PictureEffect(IsDisabled(state)),
                  picture->fixedsize() ? ImageLayout::Centred : ImageLayout::Stretched);
        return;
    }
    // NoItemData is a marker stored in place of a handle and must not reach the bitmap code.
    if (const HBITMAP bitmap = item.ItemBitmap(); bitmap && bitmap != reinterpret_cast<HBITMAP>(NoItemData))
        PaintBitmap(dc, cell, bitmap, state);
}

void MenuStylePainter::PaintBitmap(HDC dc, const RECT& cell, HBITMAP bitmap, UINT state) const
{
    DrawBitmapEffect(dc, &cell, bitmap, PictureEffect(IsDisabled(state)));
}

// Paints the icon of the active MDI child, and only while that child is maximized. Without a
// client window, a child or an icon the cell is left as it is.
void MenuStylePainter::PaintSystemPicture(HDC dc, const RECT& cell) const
{
    const HWND client = systemSettings.mdiClientWindow;
    if (!client)
        return;
    BOOL maximised = FALSE;
    const auto child =
        reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximised)));
    if (!child || !maximised)
        return;
    const HICON icon = MaximizedChildIcon(child);
    if (!icon)
        return;
    int width = 0, height = 0;
    GetIconSize(icon, &width, &height);
    const SIZE small = SmallIconSize();
    int x = cell.left + 1, y = cell.top + 1;
    // An icon of exactly the small size is centred unscaled: 16 by 16 in a cell of 20 by 22 starts
    // at 2, 3. Others are scaled to a square one pixel inside the cell's shorter side, here 18 by
    // 18.
    if (width == small.cx && height == small.cy) {
        x = cell.left + (cell.right - cell.left - width) / 2;
        y = cell.top + (cell.bottom - cell.top - height) / 2;
    } else {
        width = height = std::min(cell.right - cell.left - 2, cell.bottom - cell.top - 2);
    }
    const SavedDC saved{dc};
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    DrawIconOffWindow(dc, {x, y}, icon, {width, height}, DI_NORMAL | DI_COMPAT);
}

// Draws the label and, in a popup, the accelerator, in one colour. The last tab splits them:
// "Open\tCtrl+O" gives a label of 4 characters and an accelerator of 6. Earlier tabs stay in the
// label and are expanded.
void MenuStylePainter::DrawEntryText(HDC dc, const MenuPaintRecord& record, MenuItemData& item, ColourValue colour)
{
    FontInstance* font = item.EffectiveFont(Font());
    const Selected selected{dc, font ? font->GetFont() : nullptr};
    const COLORREF oldColour = SetTextColor(dc, ResolveColour(colour));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT base = DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING;
    const std::string& text = item.Text();
    const auto tab = text.rfind('\t');
    const int length = static_cast<int>(tab == std::string::npos ? text.size() : tab);
    if (tab != std::string::npos && record.dropDown) {
        RECT area = record.accelerator;
        // DT_NOPREFIX keeps an ampersand in the accelerator as a character. With aligned
        // accelerators the text starts at the left of its column; otherwise it is pushed to the
        // right edge of the area it shares with the label.
        DrawTextA(dc, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1), &area,
                  base | DT_NOPREFIX | (current_->alignAccelerators ? 0 : DT_RIGHT));
    }
    RECT area = record.text;
    // The underlines are hidden only when both the system setting is off and this request carries
    // ODS_NOACCEL.
    const UINT hidePrefix = !KeyboardCuesShown() && (record.state & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
    DrawTextA(dc, text.c_str(), length, &area, base | DT_EXPANDTABS | hidePrefix);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

// Draws a separator in the colour of the Lines fill, or nothing when that has none. A vertical
// line sits at the right edge of the rectangle, a horizontal one in the middle of its height.
void MenuStylePainter::PaintLine(HDC dc, const RECT& rect, bool vertical)
{
    const BackgroundBrush& fill = current_->Fill(MenuFill::Lines);
    if (!HasColour(fill))
        return;
    const bool twoPixels = current_->lineStyle & MenuLine::Double;
    LineRequest line{};
    int x = 0, y = 0;
    if (vertical) {
        // The line is two pixels longer than the rectangle and starts one before it, so it reaches
        // past both ends: a height of 20 gives 22.
        line = {twoPixels ? 2 : 1, rect.bottom - rect.top + 2, twoPixels};
        x = rect.right - line.width;
        y = rect.top - 1;
    } else {
        line = {rect.right - rect.left + 2, twoPixels ? 2 : 1, twoPixels};
        x = rect.left - 1;
        y = (rect.top + rect.bottom - line.height) / 2;
    }
    const Owned<HBRUSH> brush{CreateSolidBrush(ResolveColour(fill.GetColour()))};
    DrawStateA(dc, brush.get(), DrawLineOnto, reinterpret_cast<LPARAM>(&line), 0, x, y, line.width, line.height,
               DST_COMPLEX | (twoPixels ? DSS_DISABLED : DSS_MONO));
}

// Draws the program's own check bitmap or the system's check or bullet glyph, centred in the cell.
// The item may change the size first, and a zero width or height suppresses either mark.
void MenuStylePainter::PaintCheck(HDC dc, const RECT& cell, MenuItemData& item, UINT state)
{
    int width = checkSize.cx, height = checkSize.cy;
    item.CheckMarkSize(width, height);
    if (width == 0 || height == 0)
        return;
    // A check mark that the program gave the entry is drawn as its picture would be, also while it has an icon.
    if (const HBITMAP mark = item.CheckBitmap())
        return PaintBitmap(dc, cell, mark, state);
    // Applies to the system's glyph alone; a bitmap from CheckBitmap has been drawn by now.
    if (!item.Checked())
        return;
    const SavedDC saved{dc};
    IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
    const int x = cell.left + (cell.right - cell.left - width) / 2;
    const int y = cell.top + (cell.bottom - cell.top - height) / 2;
    const RECT box{x, y, x + width, y + height};
    // The system draws the glyph black on white, so that it is its own mask.
    MemDC glyph;
    MemDC_Begin(&glyph, dc, &box);
    RECT glyphArea = box;
    DrawFrameControl(glyph.dc, &glyphArea, DFC_MENU,
                     (item.info.fType & MFT_RADIOCHECK) ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    if (!IsDisabled(state)) {
        // With SRCAND the white around the glyph leaves the background as it is, and the black
        // pixels come out black.
        MemDC_BlitTo(&glyph, dc, &box, SRCAND);
        return;
    }
    // For a disabled entry a second buffer over the same box holds the colour, and the glyph
    // serves as the mask that lets it through.
    MemDC greyed;
    MemDC_Begin(&greyed, dc, &box);
    if (const BackgroundBrush& fill = current_->Fill(MenuFill::Lines); HasColour(fill))
        fill.Fill(greyed.dc, &box);
    else
        DrawBitmapEffect(greyed.dc, &box, glyph.bitmap, ImageEffect::LightGrey);
    MemDC_DrawMasked(&greyed, dc, &box, &glyph);
}

// Picks the colour by state, in the order inactive, selected, hot. A state whose colour is not set
// falls through to the normal colours, so an inactive entry without a colour of its own looks like
// an ordinary one.
ColourValue MenuStylePainter::TextColourFor(const MenuPaintRecord& record, MenuItemData& item)
{
    ColourValue colour = NoColour;
    UINT state = record.state;
    // Without a colour for hot tracking, a hot entry takes the selected colour. The bit is set in
    // a local copy, so the record's state stays as it came.
    if ((state & ODS_HOTLIGHT) && current_->Text(MenuText::HotTracked) == NoColour)
        state |= ODS_SELECTED;
    if (state & ODS_INACTIVE)
        colour = current_->Text(MenuText::Inactive);
    else if (state & ODS_SELECTED)
        colour = item.Colour(ItemColour::SelectedText) != NoColour ? item.Colour(ItemColour::SelectedText)
                                                                   : current_->Text(MenuText::Selected);
    else if (state & ODS_HOTLIGHT)
        colour = current_->Text(MenuText::HotTracked);
    if (colour == NoColour) {
        FontInstance* own = item.EffectiveFont(Font());
        const ColourValue ownColour = own ? own->GetColour() : NoColour;
        const ColourValue styleColour = Font() ? Font()->GetColour() : NoColour;
        // The entry's font colour counts only if it differs from that of the style's font; an
        // equal one is taken as inherited, and the style's normal text colour is used.
        colour = ownColour != NoColour && ownColour != styleColour ? ownColour : current_->Text(MenuText::Normal);
    }
    return colour;
}

// Draws disabled text in one of two ways: in a plain colour through DrawEntryText when the mode is
// flat or the Lines fill has no colour, otherwise through DrawStateA, embossed for double lines
// and in the fill's colour for single ones.
void MenuStylePainter::PaintDisabledText(HDC dc, const MenuPaintRecord& record, MenuItemData& item)
{
    const BackgroundBrush& fill = current_->Fill(MenuFill::Lines);
    if (!HasColour(fill) || FlatMode() != 0) {
        ColourValue colour = current_->Text(MenuText::Disabled);
        if (colour == NoColour) {
            FontInstance* font = item.EffectiveFont(Font());
            colour = font ? font->GetColour() : NoColour;
        }
        return DrawEntryText(dc, record, item, colour);
    }
    FontInstance* font = item.EffectiveFont(Font());
    const Owned<HBRUSH> brush{CreateSolidBrush(ResolveColour(fill.GetColour()))};
    const UINT look = (current_->lineStyle & MenuLine::Double) ? DSS_DISABLED : DSS_MONO;
    const UINT base = DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_EXTERNALLEADING;
    const std::string& text = item.Text();
    const auto tab = text.rfind('\t');
    const auto draw = [&](const RECT& area, const char* part, int length, UINT format) {
        TextRequest request{part, length, format, font ? font->GetFont() : nullptr};
        DrawStateA(dc, brush.get(), DrawTextOnto, reinterpret_cast<LPARAM>(&request), 0, area.left, area.top,
                   area.right - area.left, area.bottom - area.top, DST_COMPLEX | look);
    };
    if (tab != std::string::npos) {
        const bool aligned = record.dropDown && current_->alignAccelerators;
        draw(record.accelerator, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1),
             base | DT_NOPREFIX | (aligned ? 0 : DT_RIGHT));
    }
    draw(record.text, text.c_str(), static_cast<int>(tab == std::string::npos ? text.size() : tab),
         base | DT_EXPANDTABS);
}
