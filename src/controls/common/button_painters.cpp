/*
 * Paints button faces either through the theme or, where that draws nothing, in a classic way of
 * fill, frame and content steered by flags. ButtonPainter::Paint is the classic path; the derived
 * painters supply the content, and some try the theme before they fall back on it. The navigation
 * icons belong to one cache shared by the whole process, and the painters hold plain pointers to
 * them.
 */
#include "controls/common/button_painters.h"

#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "window/painting/gdi_wrappers.h"
#include "window/support/rectangles.h"

#include <morvane/control.h>
#include <morvane/resources.h>

#include <array>
#include <mutex>

namespace {

// Up to this height the system's arrows come out too small.
constexpr int OwnArrowHeight = 16;

// The navigation icons, each loaded when it is first painted.
class ButtonIconCache {
public:
    // The lock keeps two threads from filling the same slot at once. If the load yields null, the
    // slot stays empty and the next call tries again; DrawImageCentred accepts the null. The cache
    // keeps ownership, so the pointer is good only until Clear.
    image* Get(ButtonIcon icon)
    {
        const auto index = static_cast<std::size_t>(icon);
        const std::lock_guard locked{lock_};
        if (!icons_[index]) {
            // The name is two marker characters, then the identifier's low byte, its high byte and
            // the terminator: 0x0102 would give the bytes 2 and 1.
            const WORD identifier = resources[index] + 1;
            const char name[]{EncodedImageName::Mark, EncodedImageName::Library, static_cast<char>(LOBYTE(identifier)),
                              static_cast<char>(HIBYTE(identifier)), '\0'};
            icons_[index].reset(
                graphicfilterlist::Create().loadimage(nullptr, ImageModule, name, ImageFlag::DropSource, nullptr));
        }
        return icons_[index].get();
    }

    void Clear() { icons_ = {}; }

private:
    // Indexed by ButtonIcon, so the order here must match that enum.
    static constexpr std::array resources{LibraryIcon::First,  LibraryIcon::PageBack, LibraryIcon::Back,
                                          LibraryIcon::Locate, LibraryIcon::Forward,  LibraryIcon::PageForward,
                                          LibraryIcon::Last};

    std::mutex lock_;
    std::array<ImagePtr, resources.size()> icons_;
};

ButtonIconCache iconCache;
const LibraryInit init{{.priority = InitPriority::Default, .processTerm = [] { iconCache.Clear(); }}};

bool IsPressed(ButtonPaintFlags flags)
{
    // Needs both bits: Pushed alone is the flat look and does not count.
    return (flags & FaceFlag::Pressed) == FaceFlag::Pressed;
}

// Push buttons, spin buttons and drop-down buttons number their states alike.
int ThemeState(ButtonPaintFlags flags)
{
    if (flags & FaceFlag::Disabled)
        return PBS_DISABLED;
    return IsPressed(flags) ? PBS_PRESSED : flags & FaceFlag::Hot ? PBS_HOT : PBS_NORMAL;
}

RECT ShiftedIfPushed(const RECT& content, ButtonPaintFlags flags)
{
    return flags & FaceFlag::Pushed ? Shifted(content, 1, 1) : content;
}

struct ArrowCodes {
    int themePart;
    UINT frameState;
};

ArrowCodes CodesOf(Arrow direction)
{
    switch (direction) {
    case Arrow::Left: return {SPNP_DOWNHORZ, DFCS_SCROLLLEFT};
    case Arrow::Up: return {SPNP_UP, DFCS_SCROLLUP};
    case Arrow::Right: return {SPNP_UPHORZ, DFCS_SCROLLRIGHT};
    case Arrow::Down: return {SPNP_DOWN, DFCS_SCROLLDOWN};
    default: return {SPNP_DOWN, DFCS_SCROLLCOMBOBOX};
    }
}

// Measures along the arrow's direction and across it; `at` swaps the two for horizontal arrows.
// The tip comes first, then the base corners. For Down in 13 by 13 pixels at the origin, length
// and breadth are 12 and the inset is 3, which gives (6,9), (3,3) and (9,3). DropDown has an inset
// of 4 and gives the flatter (6,8), (3,4) and (9,4).
std::array<POINT, 3> Triangle(const RECT& area, Arrow direction)
{
    const bool horizontal = direction == Arrow::Left || direction == Arrow::Right;
    const int length = (horizontal ? Width(area) : Height(area)) - 1;
    // Rounded down to even, so that the tip lies midway between the base corners: a width of 12
    // gives 10, with the tip at 5 and the corners at 2 and 8.
    const int breadth = ((horizontal ? Height(area) : Width(area)) - 1) & ~1;
    const int inset = direction == Arrow::DropDown ? 3 * length / 8 : length / 4;
    const int tip = direction == Arrow::Left || direction == Arrow::Up ? inset : length - inset;
    const auto at = [&](int along, int across) {
        return horizontal ? POINT{area.left + along, area.top + across} : POINT{area.left + across, area.top + along};
    };
    return {at(tip, breadth / 2), at(length - tip, breadth / 4), at(length - tip, breadth - breadth / 4)};
}

} // namespace

void FillButtonFace(HDC dc, const RECT* rect, ButtonPaintFlags flags, BrushDescriptor* face)
{
    // Dithered wins over NoFill. The halftone pattern takes its two colours from the DC, so they
    // are set before the fill.
    if (flags & FaceFlag::Dithered) {
        const SavedDC saved{dc};
        SetBkColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        SetTextColor(dc, face->rgb());
        FillRect(dc, rect, HalftoneBrush());
    } else if (!(flags & FaceFlag::NoFill)) {
        FillRect(dc, rect, *face);
    }
}

// Left and top are light, right and bottom dark, and a press swaps them. Each strip spans what is
// left of the rectangle, so the side drawn first takes the corner it shares with the next.
// Unpressed, the dark sides come first and own the bottom left and top right corners.
void DrawButtonEdges(HDC dc, RECT* rect, COLORREF light, COLORREF dark, ButtonPaintFlags flags, int width, int height)
{
    const COLORREF previous = GetBkColor(dc);
    const bool pressed = IsPressed(flags);
    // Moves one edge of the rectangle in, and fills what that gives up.
    const auto strip = [&](ButtonPaintFlags side, LONG RECT::*edge, LONG RECT::*opposite, int step) {
        const COLORREF colour = (step > 0) != pressed ? light : dark;
        if (!(flags & side) || step == 0 || colour == CLR_INVALID)
            return;
        RECT area = *rect;
        // `area` keeps the old edge and ends at the new one: left 10 and step 2 fill 10 to 12.
        area.*opposite = rect->*edge += step;
        FillWithColour(dc, area, colour);
    };
    const auto left = [&] { strip(FaceFlag::LeftSide, &RECT::left, &RECT::right, width); };
    const auto top = [&] { strip(FaceFlag::TopSide, &RECT::top, &RECT::bottom, height); };
    const auto right = [&] { strip(FaceFlag::RightSide, &RECT::right, &RECT::left, -width); };
    const auto bottom = [&] { strip(FaceFlag::BottomSide, &RECT::bottom, &RECT::top, -height); };
    if (pressed) {
        top();
        right();
        bottom();
    } else {
        bottom();
        right();
        top();
    }
    left();
    SetBkColor(dc, previous);
}

void DrawButtonFrame(HDC dc, RECT* rect, ButtonPaintFlags flags)
{
    const SIZE line{GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
    const auto ring = [&](int light, int dark, SIZE thickness) {
        DrawButtonEdges(dc, rect, GetSysColor(light), GetSysColor(dark), flags, thickness.cx, thickness.cy);
    };
    if (flags & FaceFlag::Outline)
        ring(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, line);
    if (!(flags & FaceFlag::Edge))
        return;
    if (!(flags & FaceFlag::Bevel)) {
        ring(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, line);
    } else if ((flags & FaceFlag::Pressed) == FaceFlag::Pushed) {
        ring(COLOR_BTNSHADOW, COLOR_BTNSHADOW, line);
    } else {
        const bool soft = flags & FaceFlag::SoftBevel;
        ring(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, line);
        // The inner ring takes what the first line leaves of an edge, so both together match the
        // inset of DeflateButtonRect with EdgeInset. An edge of 2 and a border of 1 leave 1; a
        // remainder of 0 draws nothing.
        ring(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_BTNSHADOW,
             {GetSystemMetrics(SM_CXEDGE) - line.cx, GetSystemMetrics(SM_CYEDGE) - line.cy});
    }
}

void DeflateButtonRect(RECT* rect, ButtonPaintFlags flags)
{
    if (!(flags & FaceFlag::WantsFrame))
        return;
    const int width = GetSystemMetrics(flags & FaceFlag::EdgeInset ? SM_CXEDGE : SM_CXBORDER);
    const int height = GetSystemMetrics(flags & FaceFlag::EdgeInset ? SM_CYEDGE : SM_CYBORDER);
    rect->left += flags & FaceFlag::LeftSide ? width : 0;
    rect->top += flags & FaceFlag::TopSide ? height : 0;
    rect->right -= flags & FaceFlag::RightSide ? width : 0;
    rect->bottom -= flags & FaceFlag::BottomSide ? height : 0;
}

void ButtonPainter::Paint(HDC dc, const RECT* rect, ButtonPaintFlags flags)
{
    // DrawButtonFrame shrinks what it is given, so it gets a copy, and the content is measured
    // anew from the caller's rectangle. The fill must come first, because it covers the area where
    // the rings go.
    RECT frame = *rect;
    FillButtonFace(dc, &frame, flags, face);
    DrawButtonFrame(dc, &frame, flags);
    RECT content = *rect;
    DeflateButtonRect(&content, flags);
    const SavedDC saved{dc};
    SetBkMode(dc, TRANSPARENT);
    PaintContent(dc, content, flags);
}

void ArrowButtonPainter::Paint(HDC dc, const RECT* rect, ButtonPaintFlags flags)
{
    if (flags & FaceFlag::WantsFrame)
        flags = (flags | FaceFlag::Edge) & ~FaceFlag::WantsOutline;
    else if (flags & FaceFlag::WantsOutline)
        flags |= FaceFlag::Outline;
    flags |= FaceFlag::SoftBevel;

    const ArrowCodes codes = CodesOf(direction_);
    if (ThemeDrawBackground(theme_, dc, codes.themePart, ThemeState(flags), rect, rect))
        return;
    // DrawFrameControl chooses its own colours, so a face other than the stock brush has to take
    // the classic path too. A height of 16 goes this way, 17 to the system.
    if (Height(*rect) <= OwnArrowHeight || face != StockSysBrushes.buttonFace)
        return ButtonPainter::Paint(dc, rect, flags);

    RECT frame = *rect;
    DrawFrameControl(dc, &frame, DFC_SCROLL,
                     codes.frameState | DFCS_FLAT | (IsPressed(flags) ? DFCS_PUSHED : 0) |
                         (flags & FaceFlag::Disabled ? DFCS_INACTIVE : 0));
    if (flags & FaceFlag::WantsFrame)
        DrawButtonFrame(dc, &frame, flags);
}

void ArrowButtonPainter::PaintContent(HDC dc, const RECT& content, ButtonPaintFlags flags)
{
    const int colour = flags & FaceFlag::Disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
    // Declared before its selection, so that it is deselected before it is deleted, as GDI
    // requires. Polygon outlines with the pen and fills with the brush, hence one colour for both.
    const Owned<HPEN> pen{CreatePen(PS_SOLID, 0, GetSysColor(colour))};
    const Selected outline{dc, pen.get()};
    const Selected fill{dc, GetSysColorBrush(colour)};
    const std::array corners = Triangle(ShiftedIfPushed(content, flags), direction_);
    Polygon(dc, corners.data(), corners.size());
}

void ImageButtonPainter::PaintContent(HDC dc, const RECT& content, ButtonPaintFlags flags)
{
    DrawImageCentred(dc, ShiftedIfPushed(content, flags), flags);
}

void ImageButtonPainter::DrawImageCentred(HDC dc, const RECT& content, ButtonPaintFlags flags) const
{
    if (!picture_ || picture_->width == 0 || picture_->height == 0)
        return;
    // The place has the picture's own size, whatever the content's. Content from 2 to 18 and a
    // width of 10 give (20 - 10) / 2 = 5, with 3 pixels free on both sides; a larger picture
    // overhangs.
    const RECT place =
        Shifted({0, 0, picture_->width, picture_->height}, (content.left + content.right - picture_->width) / 2,
                (content.top + content.bottom - picture_->height) / 2);
    ImageEffect effect = ImageEffect::Plain;
    if (flags & FaceFlag::Disabled)
        effect = ImageEffect::LightGrey;
    else if (owner && owner->type == ObjectType::State3 &&
             SendMessageA(owner->hwnd, BM_GETCHECK, 0, 0) == BST_INDETERMINATE)
        effect = ImageEffect::Grey;
    else if ((flags & FaceFlag::Hot) && ((flags & FaceFlag::HotEffect) || (owner && owner->InNoFocusState())))
        effect = ImageEffect::ColourShift;
    DrawImage(picture_, dc, &place, effect, IsIcon() ? ImageLayout::Centred : ImageLayout::Stretched);
}

IconButtonPainter::IconButtonPainter(const control* owner, ButtonIcon icon, HTHEME theme)
    : ImageButtonPainter{owner, iconCache.Get(icon)}, theme_{theme}
{
}

void IconButtonPainter::Paint(HDC dc, const RECT* rect, bool pressed, bool bevelled)
{
    ButtonPaintFlags flags = FaceFlag::AllSides | FaceFlag::WantsFrame | FaceFlag::EdgeInset | FaceFlag::Edge;
    if (pressed)
        flags |= FaceFlag::Pressed;
    if (bevelled)
        flags |= FaceFlag::Bevel;
    if (owner && !owner->enabled())
        flags |= FaceFlag::Disabled;

    // A themed push button leaves a margin of one pixel around itself.
    RECT taller = *rect;
    InflateRect(&taller, 0, 1);
    if (ThemeDrawBackground(theme_, dc, BP_PUSHBUTTON, ThemeState(flags), &taller, &taller)) {
        const SavedDC saved{dc};
        PaintContent(dc, taller, flags);
    } else {
        ButtonPainter::Paint(dc, rect, flags);
    }
}

ButtonFace::ButtonFace(const control* owner, bool flat, image* picture, HTHEME theme)
    : theme_{theme}, flags_{FaceFlag::AllSides}, showsArrow_{!picture}
{
    if (!flat)
        flags_ |= FaceFlag::WantsFrame | FaceFlag::EdgeInset | FaceFlag::Edge | FaceFlag::Bevel;
    // The arrow painter gets no theme: Paint has tried the ComboBox theme before it comes to this
    // painter, and only the classic drawing remains.
    if (showsArrow_)
        painter_ = std::make_unique<ArrowButtonPainter>(owner, Arrow::DropDown, nullptr);
    else
        painter_ = std::make_unique<ImageButtonPainter>(owner, picture);
}

void ButtonFace::Paint(HDC dc, const RECT* rect, ButtonPaintFlags state)
{
    if (showsArrow_ && ThemeDrawBackground(theme_, dc, CP_DROPDOWNBUTTON, ThemeState(state), rect, rect))
        return;
    painter_->Paint(dc, rect, flags_ | state);
    // The line falls outside the rectangle: left 50 gives a strip from 49 to 50. At 0 there is no
    // room for it, and a framed face does without.
    if (rect->left <= 0 || (flags_ & FaceFlag::WantsFrame))
        return;
    const RECT separator{rect->left - 1, rect->top, rect->left, rect->bottom};
    if (!ThemeDrawBackgroundNoClip(theme_, dc, CP_BORDER, CBB_NORMAL, &separator))
        FillRect(dc, &separator, GetSysColorBrush(COLOR_WINDOWFRAME));
}
