// PIE: slices of a whole laid clockwise from 12 o'clock, flat or standing on a rim of some depth.
#include "window/drawing/drawing_target.h"

#include "core/stack/stack_text.h"
#include "foundation/support/owned.h"

#include <morvane/drawing.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int FullTurn = 3600;
constexpr int HalfTurn = 1800;
constexpr int TwelveOClock = 900;

using OwnedRegion = Owned<HRGN>;

struct PieGeometry {
    int x;
    int y;
    int width;
    int height; // of the top face
    int depth;
    std::uint32_t whole;

    // Positions run clockwise from 12 o'clock.
    int AngleOf(long long position) const
    {
        return static_cast<int>(TwelveOClock - position * FullTurn / static_cast<long long>(whole));
    }
    POINT PointAt(int angle) const { return EllipsePoint(x, y, width, height, angle); }
};

class PieColours {
public:
    PieColours(int count, const std::int32_t* colours) : count_(colours ? std::max(count, 0) : 0), colours_(colours) {}

    // With no colours the slices are drawn unfilled.
    ColourValue operator[](long long index) const
    {
        return count_ == 0 ? NoColour : colours_[((index % count_) + count_) % count_];
    }

private:
    int count_;
    const std::int32_t* colours_;
};

int InTurn(int angle)
{
    while (angle < 0)
        angle += FullTurn;
    return angle % FullTurn;
}

// The cut face where part of the circle stays empty: from the centre to the rim at that angle, and down by the depth.
void DrawCutFace(GraphicObject& recorder, const PieGeometry& pie, int angle, ColourValue colour)
{
    const POINT centre{pie.x + pie.width / 2, pie.y + pie.height / 2};
    const POINT edge = pie.PointAt(angle);
    const POINT face[] = {centre, edge, {edge.x, edge.y + pie.depth}, {centre.x, centre.y + pie.depth}};
    RecordPolygon(recorder, face, 4, colour);
}

OwnedRegion PolygonRegion(const POINT (&points)[4])
{
    return OwnedRegion{CreatePolygonRgn(points, 4, ALTERNATE)};
}

// Only the part of a slice on the lower half of the ellipse shows its rim.
void DrawPieRim(GraphicObject& recorder, const PieGeometry& pie, int lastAngle, int firstAngle, ColourValue colour)
{
    int e = InTurn(lastAngle);
    int s = InTurn(firstAngle);
    if (e < HalfTurn) {
        if (s < HalfTurn)
            return;
        e = HalfTurn;
    }
    if (s < HalfTurn) {
        if (e < s)
            return;
        s = 0;
    }
    const POINT qE = pie.PointAt(e);
    const POINT qS = pie.PointAt(s);
    if (qE.x == qS.x && qE.y == qS.y)
        return;

    const int d = pie.depth;
    const int base = pie.y + pie.height + d;
    const OwnedRegion rim = PolygonRegion({{qE.x, qE.y + d}, {qS.x, qS.y + d}, {qS.x, base}, {qE.x, base}});
    const OwnedRegion lower{CreateEllipticRgn(pie.x, pie.y + d, pie.x + pie.width, base)};
    const OwnedRegion side = PolygonRegion({{qE.x, qE.y + d}, {qS.x, qS.y + d}, qS, qE});
    const OwnedRegion top{CreateEllipticRgn(pie.x, pie.y, pie.x + pie.width, pie.y + pie.height)};
    if (!rim || !lower || !side || !top)
        return;
    CombineRgn(rim.get(), rim.get(), lower.get(), RGN_AND);
    CombineRgn(rim.get(), rim.get(), side.get(), RGN_OR);
    CombineRgn(rim.get(), rim.get(), top.get(), RGN_DIFF);

    RECT bounds;
    GetRgnBox(rim.get(), &bounds);
    --bounds.left;
    ++bounds.right;
    ++bounds.bottom;
    const HDC dc =
        recorder.BeginShape(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, colour);
    PaintRgn(dc, rim.get());
    MoveToEx(dc, qE.x, qE.y, nullptr);
    LineTo(dc, qE.x, qE.y + d);
    MoveToEx(dc, qS.x, qS.y, nullptr);
    LineTo(dc, qS.x, qS.y + d);
    Arc(dc, pie.x, pie.y + d, pie.x + pie.width, base, qE.x, qE.y + d, qS.x, qS.y + d);
    recorder.EndObject();
    recorder.InvalidateChanged();
}

void DrawPieSlice(GraphicObject& recorder, const PieGeometry& pie, long long first, long long last, ColourValue colour)
{
    const int a1 = pie.AngleOf(first);
    const int a2 = pie.AngleOf(last);
    const POINT pE = pie.PointAt(a2);
    const POINT pS = pie.PointAt(a1);
    if (pie.depth != 0)
        DrawPieRim(recorder, pie, a2, a1, colour);
    const HDC dc = recorder.BeginShape(pie.x, pie.y, pie.width, pie.height, colour);
    Pie(dc, pie.x, pie.y, pie.x + pie.width, pie.y + pie.height, pE.x, pE.y, pS.x, pS.y);
    recorder.EndObject();
    recorder.InvalidateChanged();
}

} // namespace

void Mor$PIE(int x, int y, int width, int height, int valueCount, const std::uint32_t* values, int colourCount,
             const std::int32_t* colours, int depth, int whole, int start, int)
{
    // The program's arrays are copied, as a change handed to another thread may be made after the call returns.
    int n = values ? std::max(valueCount, 0) : 0;
    while (n > 0 && values[n - 1] == 0)
        --n;
    std::vector<std::uint32_t> given(values, values + n);
    std::vector<std::int32_t> shades;
    if (colours && colourCount > 0)
        shades.assign(colours, colours + colourCount);
    DrawTarget::Change(
        [=, given = std::move(given), shades = std::move(shades), annotation = PopClipped()](const DrawTarget& target) {
            std::uint32_t sum = 0;
            for (const std::uint32_t value : given)
                sum += value;
            const std::uint32_t total = std::max(static_cast<std::uint32_t>(whole), sum);
            if (total == 0)
                return;
            const std::uint32_t first = static_cast<std::uint32_t>(start) % total;
            const std::uint32_t end = static_cast<std::uint32_t>((static_cast<std::uint64_t>(first) + sum) % total);

            // A report keeps a pie with a rim as one picture, which prints alike on every device.
            std::unique_ptr<GraphicObject> picture;
            if (depth != 0 && target.IsReport())
                picture = std::make_unique<GraphicObject>();
            else
                BeginAnnotated(*target.recorder, "PIE", annotation);
            GraphicObject& recorder = picture ? *picture : *target.recorder;

            PieGeometry pie{x, y, width, height, target.Y(depth), total};
            target.Scale(pie.x, pie.y, pie.width, pie.height);
            pie.height -= pie.depth;
            const PieColours palette{static_cast<int>(shades.size()), shades.data()};

            bool endFaceDrawn = false;
            if (sum != total) {
                if (2ULL * end < total) {
                    DrawCutFace(recorder, pie, pie.AngleOf(end), palette[std::max(n - 1, 0)]);
                    endFaceDrawn = true;
                }
                if (2ULL * first > total)
                    DrawCutFace(recorder, pie, pie.AngleOf(first), palette[0]);
            }
            // Positions wrap as 32-bit numbers. The slices nearer the viewer are drawn last, so that their rims lie
            // over the others.
            if (endFaceDrawn) {
                std::int32_t position = static_cast<std::int32_t>(end);
                for (int i = n - 1; i >= 0; --i) {
                    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) - given[i]);
                    if (given[i] != 0)
                        DrawPieSlice(recorder, pie, next, position, palette[i]);
                    position = next;
                }
            } else {
                std::int32_t position = static_cast<std::int32_t>(first);
                for (int i = 0; i < n; ++i) {
                    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) + given[i]);
                    if (given[i] != 0)
                        DrawPieSlice(recorder, pie, position, next, palette[i]);
                    position = next;
                }
            }

            if (!picture)
                return target.recorder->EndNamed("PIE");
            picture->RecordAsBitmap(*target.recorder, target.window->fontHolder);
            picture->Clear();
        });
}
