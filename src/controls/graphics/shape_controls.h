// ELLIPSE, BOX and PANEL: an outline around a solid or graded fill, and a bevelled frame. LINE: a straight line.
#pragma once

#include "controls/common/borders.h"
#include "controls/graphics/graphic_control.h"

#include <array>

class EllipseControl : public ColorGraphicControl {
public:
    EllipseControl(const Dshape* record, FieldCreator& creator);
    EllipseControl(const EllipseControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "ELLIPSE"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void drawgraphic(HDC dc, const RECT* area) override;
    void mappalette() override;
    const char* PrintText() const override { return extend ? extend->c_str() : nullptr; }
    // A shape without any colour still shows a black outline.
    ColourValue PenColour() const override { return colour == NoColour && fill == NoColour ? 0 : colour; }

    // The gradient path: the shape's region is filled and framed.
    virtual void PaintGradient(HDC dc, const RECT& area);
    // With the pen and brush of the DC.
    virtual void DrawShape(HDC dc, const RECT& area);

    // Fills the region with the gradient or brush, then frames it with the outline. The region stays the caller's.
    void FillRegion(HDC dc, const RECT& area, HRGN region);
    // A solid fill, or none; false when a gradient is wanted instead.
    bool PaintSimple(HDC dc, const RECT& area);
    bool WantsGradient() const;

    std::optional<std::string> extend;
    ColourValue fill = NoColour;
    ColourValue gradientTo = NoColour;
    int gradientType = 0;
};

class BoxControl : public EllipseControl {
public:
    BoxControl(const Dshape* record, FieldCreator& creator);
    BoxControl(const BoxControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "BOX"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void PaintGradient(HDC dc, const RECT& area) override;
    void DrawShape(HDC dc, const RECT& area) override;

    int rounding = 0; // the width and height of the ellipse that rounds the corners; 0 = square
};

class PanelControl : public EllipseControl {
public:
    PanelControl(const Dpanel* record, FieldCreator& creator);
    PanelControl(const PanelControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "PANEL"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void drawgraphic(HDC dc, const RECT* area) override;

    BevelRecord bevel;
};

class LineControl : public ColorGraphicControl {
public:
    // A LINE that the record gives no length has this many pixels.
    static constexpr int DefaultLength = 80;

    LineControl(const Dshape* record, FieldCreator& creator);
    LineControl(const LineControl& source, FieldCreator& creator);

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "LINE"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    void resize() override;
    void GetPrintRect(RECT& rect) const override;
    void drawgraphic(HDC dc, const RECT* area) override;
    // A line never takes the mouse from what lies beneath it.
    control* findgraphic(POINT) override { return nullptr; }
    void WindowProc(WINMSG& event) override;
    void SetDefaultWidth(RECT& rect, const char* text) override;
    void SetDefaultHeight(RECT& rect, const char* text) override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    const char* PrintText() const override { return extend ? extend->c_str() : nullptr; }
    void SetPosition(int x, int y, int width, int height) override;
    void getdrawrect(HWND other, RECT& rect) const override;
    RECT AreaRect() const override;
    ColourValue PenColour() const override { return colour; }

    std::optional<std::string> extend;
    std::array<int, 4> ends{}; // x1, y1, x2, y2 in the parent's client coordinates, in the line's direction

protected:
    RECT PlacedRect() const override;
    void StorePlacedRect(const RECT& rect) override;

private:
    void DrawLine(HDC dc, int dx, int dy);

    bool widenPending_ = false;
};
