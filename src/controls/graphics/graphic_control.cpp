// The windowless base, and the outline that the shapes share.
#include "controls/graphics/graphic_control.h"

#include "foundation/support/owned.h"

#include <morvane/field_creator.h>
#include <morvane/screen.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <cstdlib>

namespace {

ctlclassinfo graphicClass;

} // namespace

std::optional<std::string> ExtendText(const char* text)
{
    return text ? std::optional<std::string>{text} : std::nullopt;
}

// ---- GraphicControl ----

GraphicControl::GraphicControl(const Dcontrolfield* record, FieldCreator& creator, bool createNow)
    : control{record, creator}
{
    graphicClass.init("MorGraphic", ControlProcedure<graphicClass>, nullptr, 0);
    windowClass = &graphicClass;
    SetMode(Mode::Windowless, true);
    if (createNow)
        CreateGraphicWindow(record, creator, 0, 0);
}

GraphicControl::GraphicControl(const GraphicControl& source, FieldCreator& creator) : control{source, creator}
{
    SetMode(Mode::Windowless, source.HasMode(Mode::Windowless));
}

void GraphicControl::CreateGraphicWindow(const Dcontrolfield* record, FieldCreator& creator, DWORD style, DWORD exStyle)
{
    create(record, creator, style, nullptr, exStyle);
}

void GraphicControl::RedrawIfVisible()
{
    if (visible())
        redraw();
}

void GraphicControl::AddToPalette(ColourValue colour) const
{
    if (colour == NoColour || inReport || !window || !window->IsScreen())
        return;
    static_cast<screen*>(window)->AddPaletteColours(colour);
}

void GraphicControl::SetPosition(int x, int y, int width, int height)
{
    // Both the area that it leaves and the one that it comes to are the container's to repaint.
    RedrawIfVisible();
    control::SetPosition(x, y, width, height);
    RedrawIfVisible();
}

void GraphicControl::hide(bool on, bool own)
{
    const bool wasVisible = visible();
    control::hide(on, own);
    if (!own || wasVisible != visible())
        redraw();
}

void GraphicControl::resize()
{
    if (!HasFlag(Attr::Full) && !HasMode(Mode::AutoWidth | Mode::AutoHeight))
        return;
    RedrawIfVisible();
    control::resize();
    RedrawIfVisible();
}

control* GraphicControl::findgraphic(POINT point)
{
    RECT area{};
    GetWindowRect(hwnd, &area);
    return visible() && PtInRect(&area, point) ? this : nullptr;
}

void GraphicControl::WindowProc(WINMSG& event)
{
    if (event.msg == WM_GETDLGCODE)
        return event.Answer(DLGC_STATIC);
    control::WindowProc(event);
}

bool GraphicControl::redrawparent(bool noErase)
{
    ChildList* container = BackgroundContainer();
    if (!container || IsRedrawLocked())
        return container != nullptr;
    RECT area{};
    getdrawrect(container->ClientHwnd(), area);
    RedrawWindow(container->ClientHwnd(), &area, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (noErase ? 0 : RDW_ERASE));
    return true;
}

bool GraphicControl::print(HDC dc, HDC, bool&)
{
    drawgraphic(dc, nullptr);
    return true;
}

RECT GraphicControl::AreaRect() const
{
    RECT area = GetRectInParent();
    if (area.right == area.left)
        ++area.right;
    if (area.bottom == area.top)
        ++area.bottom;
    return area;
}

RECT GraphicControl::DrawRect() const
{
    if (inReport) {
        RECT client{};
        GetClientRect(hwnd, &client);
        return client;
    }
    return GetRectInParent();
}

// ---- ColorGraphicControl ----

ColorGraphicControl::ColorGraphicControl(const Dshape* record, FieldCreator& creator, bool createNow)
    : GraphicControl{record, creator, createNow}
{
    if (const ColourBlock* block = creator.parts.colours)
        colour = block->colours[0];
    if (record)
        lineWidth = inReport ? ScaleX(window, record->lineWidth) : record->lineWidth;
    mappalette();
}

ColorGraphicControl::ColorGraphicControl(const ColorGraphicControl& source, FieldCreator& creator)
    : GraphicControl{source, creator}, colour{source.colour}, lineWidth{source.lineWidth}
{
    mappalette();
}

ColorGraphicControl::~ColorGraphicControl()
{
    FreePen();
}

HPEN ColorGraphicControl::GetPen()
{
    if (pen_)
        return pen_;
    const ColourValue wanted = PenColour();
    ownsPen_ = wanted != NoColour;
    pen_ =
        ownsPen_ ? CreatePen(PS_SOLID, PenWidth(), ResolveColour(wanted)) : static_cast<HPEN>(GetStockObject(NULL_PEN));
    return pen_;
}

void ColorGraphicControl::FreePen()
{
    if (ownsPen_)
        Discard(pen_);
    pen_ = nullptr;
    ownsPen_ = false;
}

bool ColorGraphicControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::Color:
        // Stored and repainted even when it is the same, which programs use to repaint a shape.
        colour = PropertyNumber(value);
        AddToPalette(colour);
        FreePen();
        RedrawIfVisible();
        return true;
    case Prop::LineWidth: {
        RedrawIfVisible();
        const int given = value ? std::atoi(value) : 0;
        lineWidth = given < 1 ? 0 : inReport ? ScaleX(window, given) : given;
        FreePen();
        RedrawIfVisible();
        return true;
    }
    default: return GraphicControl::SetProperty(prop, value);
    }
}

bool ColorGraphicControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Color: return AnswerLong(colour);
    case Prop::LineWidth: return AnswerLong(inReport ? UnscaleX(window, lineWidth) : lineWidth);
    default: return GraphicControl::GetProperty(prop);
    }
}

void ColorGraphicControl::getdrawrect(HWND other, RECT& rect) const
{
    GetClientRect(hwnd, &rect);
    MapWindowPoints(hwnd, other, reinterpret_cast<POINT*>(&rect), 2);
    if (const int grown = lineWidth / 2)
        InflateRect(&rect, grown, grown);
}

void ColorGraphicControl::mappalette()
{
    AddToPalette(colour);
}
