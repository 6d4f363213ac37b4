// The pen, the outlined and filled shapes, erasing, and the replay of a target's drawing.
#include "window/drawing/drawing_target.h"

#include "core/stack/stack_text.h"
#include "foundation/support/scopes.h"

#include <morvane/drawing.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class Shape { Box, Line, RoundBox, Ellipse, Arc, Chord };

const char* KeywordOf(Shape shape)
{
    switch (shape) {
    case Shape::Box:
    case Shape::RoundBox: return "BOX";
    case Shape::Line: return "LINE";
    case Shape::Ellipse: return "ELLIPSE";
    case Shape::Arc: return "ARC";
    case Shape::Chord: return "CHORD";
    }
    return "?";
}

bool Flag(int value)
{
    return (value & 0xFF) != 0;
}

void CloseObject(GraphicObject& recorder, const char* keyword)
{
    recorder.EndObject();
    recorder.EndNamed(keyword);
    recorder.InvalidateChanged();
}

// Brings the rectangle to pixels and opens the object's named comment.
GraphicObject& BeginShapeStatement(const DrawTarget& target, Shape shape, const std::string& annotation, int& x, int& y,
                                   int& width, int& height)
{
    target.Scale(x, y, width, height);
    BeginAnnotated(*target.recorder, KeywordOf(shape), annotation);
    return *target.recorder;
}

void DrawShapeStatement(Shape shape, int x, int y, int width, int height, ColourValue fill)
{
    DrawTarget::Change([=, annotation = PopClipped()](const DrawTarget& target) mutable {
        GraphicObject& recorder = BeginShapeStatement(target, shape, annotation, x, y, width, height);
        const HDC dc = recorder.BeginShape(x, y, width, height, fill);
        // The corners stay as given, so that a negative size draws to the left or upwards.
        const int right = x + width;
        const int bottom = y + height;
        switch (shape) {
        case Shape::Box: Rectangle(dc, x, y, right, bottom); break;
        case Shape::Ellipse: Ellipse(dc, x, y, right, bottom); break;
        case Shape::RoundBox: RoundRect(dc, x, y, right, bottom, width / 10, height / 10); break;
        case Shape::Line:
            MoveToEx(dc, x, y, nullptr);
            LineTo(dc, right, bottom);
            break;
        default: break;
        }
        CloseObject(recorder, KeywordOf(shape));
    });
}

void DrawArcStatement(Shape shape, int x, int y, int width, int height, int startAngle, int endAngle, ColourValue fill)
{
    DrawTarget::Change([=, annotation = PopClipped()](const DrawTarget& target) mutable {
        GraphicObject& recorder = BeginShapeStatement(target, shape, annotation, x, y, width, height);
        const POINT from = EllipsePoint(x, y, width, height, startAngle);
        const POINT to = EllipsePoint(x, y, width, height, endAngle);
        const HDC dc = recorder.BeginShape(x, y, width, height, fill);
        // Equal end points make GDI draw the whole outline, which only a sweep of more than half a turn may mean.
        const bool nothing =
            from.x == to.x && from.y == to.y && std::abs(static_cast<long long>(endAngle) - startAngle) <= 1800;
        if (!nothing) {
            if (shape == Shape::Arc)
                Arc(dc, x, y, x + width, y + height, from.x, from.y, to.x, to.y);
            else
                Chord(dc, x, y, x + width, y + height, from.x, from.y, to.x, to.y);
        }
        CloseObject(recorder, KeywordOf(shape));
    });
}

// What a statement reads of the target's pen, or the answer without a target.
template <typename Read>
int ReadPen(Read read, int without)
{
    return DrawTarget::Read([read](const DrawTarget& target) { return read(target.recorder->pen); }).value_or(without);
}

template <typename Change>
void ChangePen(Change change)
{
    DrawTarget::Change([=](const DrawTarget& target) { change(target.recorder->pen); });
}

} // namespace

void RecordPolygon(GraphicObject& recorder, const POINT* points, int count, ColourValue fill)
{
    if (count <= 0)
        return;
    const auto [left, right] = std::minmax_element(points, points + count, [](POINT a, POINT b) { return a.x < b.x; });
    const auto [top, bottom] = std::minmax_element(points, points + count, [](POINT a, POINT b) { return a.y < b.y; });
    const HDC dc = recorder.BeginShape(left->x, top->y, right->x - left->x, bottom->y - top->y, fill);
    Polygon(dc, points, count);
    recorder.EndObject();
    recorder.InvalidateChanged();
}

// ---- The pen ----

int Mor$PENCOLOR()
{
    return ReadPen([](const GraphicObject::Pen& pen) { return pen.colour; }, SystemColour(COLOR_WINDOWTEXT));
}

int Mor$PENSTYLE()
{
    return ReadPen([](const GraphicObject::Pen& pen) { return pen.style; }, 0);
}

int Mor$PENWIDTH()
{
    return ReadPen([](const GraphicObject::Pen& pen) { return pen.width; }, 0);
}

void Mor$SETPENCOLOR(int colour)
{
    ChangePen([colour](GraphicObject::Pen& pen) { pen.colour = colour; });
}

void Mor$SETPENSTYLE(int style)
{
    ChangePen([style](GraphicObject::Pen& pen) { pen.style = style; });
}

void Mor$SETPENWIDTH(int width)
{
    ChangePen([width](GraphicObject::Pen& pen) { pen.width = width; });
}

// ---- Shapes ----

void Mor$BOX(int x, int y, int width, int height, int fill, int)
{
    DrawShapeStatement(Shape::Box, x, y, width, height, fill);
}

void Mor$ROUNDBOX(int x, int y, int width, int height, int fill, int)
{
    DrawShapeStatement(Shape::RoundBox, x, y, width, height, fill);
}

void Mor$ELLIPSE(int x, int y, int width, int height, int fill, int)
{
    DrawShapeStatement(Shape::Ellipse, x, y, width, height, fill);
}

void Mor$LINE(int x, int y, int width, int height, int)
{
    DrawShapeStatement(Shape::Line, x, y, width, height, NoColour);
}

void Mor$ARC(int x, int y, int width, int height, int startAngle, int endAngle, int)
{
    DrawArcStatement(Shape::Arc, x, y, width, height, startAngle, endAngle, NoColour);
}

void Mor$CHORD(int x, int y, int width, int height, int startAngle, int endAngle, int fill, int)
{
    DrawArcStatement(Shape::Chord, x, y, width, height, startAngle, endAngle, fill);
}

void Mor$POLYGON(int count, const std::int32_t* points, int fill, int)
{
    // The program's points are copied, as a change handed to another thread may be made after the call returns.
    std::vector<std::int32_t> given;
    if (count > 1 && points)
        given.assign(points, points + count / 2 * 2);
    DrawTarget::Change([=, given = std::move(given), annotation = PopClipped()](const DrawTarget& target) {
        if (given.empty())
            return;
        std::vector<POINT> corners(given.size() / 2);
        for (std::size_t n = 0; n < corners.size(); ++n)
            corners[n] = {target.X(given[2 * n]), target.Y(given[2 * n + 1])};
        GraphicObject& recorder = *target.recorder;
        BeginAnnotated(recorder, "POLYGON", annotation);
        RecordPolygon(recorder, corners.data(), static_cast<int>(corners.size()), fill);
        recorder.EndNamed("POLYGON");
    });
}

// ---- Erasing and replaying ----

void Mor$BLANK(int x, int xOmitted, int y, int yOmitted, int width, int widthOmitted, int height, int heightOmitted)
{
    if (Flag(xOmitted))
        x = 0;
    if (Flag(yOmitted))
        y = 0;
    const bool noWidth = Flag(widthOmitted);
    const bool noHeight = Flag(heightOmitted);
    DrawTarget::Change([=](const DrawTarget& target) mutable {
        if (x == 0 && y == 0 && noWidth && noHeight)
            return target.recorder->EraseAll();
        target.Scale(x, y, width, height);
        target.recorder->EraseArea(x, y, width, height, noWidth, noHeight);
    });
}

int Wsl$DrawCopy(HDC dc)
{
    return DrawTarget::Read([dc](const DrawTarget& target) {
               const SavedDC saved{dc};
               target.recorder->Play(dc);
               return 1;
           })
        .has_value();
}
