// The faces of buttons that are not windows of their own. A painter lives on the stack for one paint.
#pragma once

#include "window/themes/themes.h"

#include <morvane/brushes.h>
#include <morvane/image.h>

#include <memory>

class control;

// The look and the state of a face.
using ButtonPaintFlags = std::uint32_t;
namespace FaceFlag {
enum : ButtonPaintFlags {
    WantsOutline = 0x1,
    WantsFrame = 0x2, // the content is inset
    EdgeInset = 0x4,  // by the size of an edge, not of a border
    FocusCues = 0x8,
    Outline = 0x10,
    Edge = 0x20,
    Bevel = 0x40, // the edge has two levels
    Focused = 0x80,
    Sunken = 0x100,
    Pushed = 0x200, // the content shifts; without Sunken the edge is flat
    Pressed = Sunken | Pushed,
    HotEffect = 0x400,
    Dithered = 0x1000,
    Hot = 0x2000,
    NoFill = 0x4000,
    Disabled = 0x8000,
    SoftBevel = 0x30000, // the two light rings change places
    LeftSide = 0x10000000,
    TopSide = 0x20000000,
    RightSide = 0x40000000,
    BottomSide = 0x80000000,
    AllSides = 0xF0000000,
};
} // namespace FaceFlag

enum class Arrow { Left, Up, Right, Down, DropDown = 7 };

// The navigation icons of a LIST, from left to right.
enum class ButtonIcon { First, PageBack, Back, Locate, Forward, PageForward, Last };

void FillButtonFace(HDC dc, const RECT* rect, ButtonPaintFlags flags, BrushDescriptor* face);
// These two shrink the rectangle by what they draw. A colour of CLR_INVALID leaves its two sides out.
void DrawButtonFrame(HDC dc, RECT* rect, ButtonPaintFlags flags);
void DrawButtonEdges(HDC dc, RECT* rect, COLORREF light, COLORREF dark, ButtonPaintFlags flags, int width, int height);
void DeflateButtonRect(RECT* rect, ButtonPaintFlags flags);

class ButtonPainter {
public:
    // The owner may be null.
    explicit ButtonPainter(const control* owner, BrushDescriptor* face = StockSysBrushes.buttonFace)
        : owner{owner}, face{face}
    {
    }
    virtual ~ButtonPainter() = default;

    virtual void Paint(HDC dc, const RECT* rect, ButtonPaintFlags flags);

protected:
    virtual void PaintContent(HDC dc, const RECT& content, ButtonPaintFlags flags) = 0;

    const control* const owner;
    BrushDescriptor* const face;
};

class ArrowButtonPainter : public ButtonPainter {
public:
    // The theme is of the class Spin, or null.
    ArrowButtonPainter(const control* owner, Arrow direction, HTHEME theme,
                       BrushDescriptor* face = StockSysBrushes.buttonFace)
        : ButtonPainter{owner, face}, direction_{direction}, theme_{theme}
    {
    }

    void Paint(HDC dc, const RECT* rect, ButtonPaintFlags flags) override;

private:
    void PaintContent(HDC dc, const RECT& content, ButtonPaintFlags flags) override;

    Arrow direction_;
    HTHEME theme_;
};

class ImageButtonPainter : public ButtonPainter {
public:
    ImageButtonPainter(const control* owner, image* picture) : ButtonPainter{owner}, picture_{picture} {}

protected:
    void PaintContent(HDC dc, const RECT& content, ButtonPaintFlags flags) override;
    virtual bool IsIcon() const { return false; }

private:
    void DrawImageCentred(HDC dc, const RECT& content, ButtonPaintFlags flags) const;

    image* picture_;
};

// A navigation button of a LIST.
class IconButtonPainter : public ImageButtonPainter {
public:
    // The theme is of the class Button, or null.
    IconButtonPainter(const control* owner, ButtonIcon icon, HTHEME theme);

    using ImageButtonPainter::Paint;
    void Paint(HDC dc, const RECT* rect, bool pressed, bool bevelled);

private:
    bool IsIcon() const override { return true; }

    HTHEME theme_;
};

// The button that drops a list down: an arrow, or the picture if there is one.
class ButtonFace {
public:
    // The theme is of the class ComboBox, or null.
    ButtonFace(const control* owner, bool flat, image* picture, HTHEME theme);

    // `state` holds Pressed, Hot and Disabled. A flat classic face also draws a line just left of the rectangle.
    void Paint(HDC dc, const RECT* rect, ButtonPaintFlags state);

private:
    HTHEME theme_;
    std::unique_ptr<ButtonPainter> painter_;
    ButtonPaintFlags flags_;
    bool showsArrow_;
};
