// Where the drawing statements draw: the target window, for its units, and the recorder of the object aimed at.
#pragma once

#include <morvane/graphic_object.h>
#include <morvane/reportscreen.h>

#include <optional>

struct DrawTarget {
    // The SETTARGET window, else the thread's current one, and the recorder of the SETTARGET control or section,
    // else the window's own. Nothing when neither has a recorder.
    static std::optional<DrawTarget> Current();

    // For printing a band: replays the drawing, grows the size to cover it and clears the recorder.
    static void ClampExtent(GraphicObject& recorder, HDC dc, int* width, int* height);

    int X(int units) const { return ScaleX(window, units); }
    int Y(int units) const { return ScaleY(window, units); }
    void Scale(int& x, int& y, int& width, int& height) const { ScaleRect(window, x, y, width, height); }
    bool IsReport() const { return window->IsReport(); }

    reportscreen* window;
    GraphicObject* recorder;
};

// The point at the angle on the ellipse inscribed in the rectangle.
POINT EllipsePoint(int x, int y, int width, int height, int angle);

// Pops the annotation and opens the named comment of the object.
void BeginAnnotated(GraphicObject& recorder, const char* keyword);

// A filled polygon as one object, without a named comment. Nothing for no points.
void RecordPolygon(GraphicObject& recorder, const POINT* points, int count, ColourValue fill);
