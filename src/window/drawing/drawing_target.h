// Where the drawing statements draw: the target window, for its units, and the recorder of the object aimed at.
#pragma once

#include <morvane/graphic_object.h>
#include <morvane/reportscreen.h>

#include <functional>
#include <optional>
#include <string>

struct DrawTarget {
    // The recorder of the window's own control or section with this number, else the window's own. Nothing when
    // neither has a recorder.
    static std::optional<DrawTarget> In(reportscreen* window, int equate);

    // Runs the statement with the target: the SETTARGET window, else the thread's current one, and the recorder of
    // the SETTARGET control or section in it. A window and its drawing belong to the window's thread, which plays the
    // drawing as it paints and frees it as the window closes, so another thread's window is drawn in by that thread
    // (`WithTargetWindow`). Both keep what they need by value; a read answers what the statement returned, nothing
    // without a target.
    static std::optional<int> Read(std::function<int(const DrawTarget&)> statement);
    static void Change(std::function<void(const DrawTarget&)> statement);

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

// Opens the named comment of the object with its annotation.
void BeginAnnotated(GraphicObject& recorder, const char* keyword, const std::string& annotation);

// A filled polygon as one object, without a named comment. Nothing for no points.
void RecordPolygon(GraphicObject& recorder, const POINT* points, int count, ColourValue fill);
