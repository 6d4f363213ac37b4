// The windowless controls: shapes and pictures that their container paints as part of its background. Each still has
// a window of its own, never shown, which gives it its number, its rectangle and its place among the controls.
#pragma once

#include <morvane/control.h>

#include <optional>
#include <string>

class GraphicControl : public control {
public:
    // Without createNow the derived class makes the window itself, with CreateGraphicWindow.
    GraphicControl(const Dcontrolfield* record, FieldCreator& creator, bool createNow);
    GraphicControl(const GraphicControl& source, FieldCreator& creator);

    const char* TypeKeyword() const override { return "GRAPHIC"; }
    void SetPosition(int x, int y, int width, int height) override;
    void hide(bool on, bool own) override;
    void resize() override;
    control* findgraphic(POINT point) override;
    void WindowProc(WINMSG& event) override;
    bool drawtransparent() const override { return HasMode(Mode::Windowless); }
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    void SizeChanged(int, int) override {}
    // Invalidates in the container what getdrawrect covers, which a wide outline makes larger than the window.
    bool redrawparent(bool noErase) override;

    // In the parent's client coordinates, at least one pixel wide and high.
    virtual RECT AreaRect() const;
    // Where drawgraphic draws: in a report the window's own client area, else the area in the parent.
    RECT DrawRect() const;

protected:
    void CreateGraphicWindow(const Dcontrolfield* record, FieldCreator& creator, DWORD style, DWORD exStyle);
    void RedrawIfVisible();
    // Adds a colour to the palette of the window, unless it is a report.
    void AddToPalette(ColourValue colour) const;
};

// Adds the outline: its colour, its width and the pen made of them.
class ColorGraphicControl : public GraphicControl {
public:
    ColorGraphicControl(const Dshape* record, FieldCreator& creator, bool createNow);
    ColorGraphicControl(const ColorGraphicControl& source, FieldCreator& creator);
    ~ColorGraphicControl() override;

    const char* TypeKeyword() const override { return "COLOR"; }
    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool drawtransparent() const override { return true; }
    void getdrawrect(HWND other, RECT& rect) const override;
    void mappalette() override;

    // The colour of the outline, NoColour for none.
    virtual ColourValue PenColour() const = 0;
    // Made on first use and kept until the colour or the width changes.
    HPEN GetPen();
    void FreePen();
    // The width of the pen, which is at least one pixel.
    int PenWidth() const { return lineWidth == 0 ? 1 : lineWidth; }

    ColourValue colour = NoColour;
    int lineWidth = 0; // pixels; 0 draws one pixel wide

private:
    HPEN pen_ = nullptr;
    bool ownsPen_ = false;
};

// The EXTEND text that a control writes into the comments of a report's page.
std::optional<std::string> ExtendText(const char* text);
