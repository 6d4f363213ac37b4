// The one-line text painter that the controls share.
#include <morvane/control.h>

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace {

// Angles are in tenths of a degree, anticlockwise.
constexpr int QuarterTurn = 900;
constexpr int HalfTurn = 1800;
constexpr int ThreeQuarterTurn = 2700;
constexpr int FullTurn = 3600;

// A line of text without the blanks at its ends; those at the start still take up their room.
struct MeasuredLine {
    std::string_view text;
    int leading = 0;
    int width = 0;
    int height = 0;
    int beforeMark = 0; // the width up to the decimal mark
};

MeasuredLine Measure(FontInstance& font, std::string_view text, char decimalMark, int lineHeight)
{
    const auto widthOf = [&](std::string_view part) { return font.MeasureText(part.data(), part.size()); };
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    MeasuredLine line{.text = text.substr(blanks), .leading = widthOf(text.substr(0, blanks)), .height = lineHeight};
    line.text = line.text.substr(0, line.text.find_last_not_of(' ') + 1);
    line.width = widthOf(line.text);
    const std::size_t mark = decimalMark ? line.text.find(decimalMark) : std::string_view::npos;
    line.beforeMark = mark == std::string_view::npos ? line.width : widthOf(line.text.substr(0, mark));
    return line;
}

// Where the first character goes along a baseline of the given length.
int StartAlong(const MeasuredLine& line, unsigned align, int length, int indent)
{
    switch (align) {
    case Attr::Right: return length - indent - line.width;
    case Attr::Decimal: return length - indent - line.beforeMark;
    case Attr::Center: return length / 2 + indent + (line.leading - line.width) / 2;
    default: return indent + line.leading;
    }
}

// The reference point, the top of the first character, for text at a multiple of a quarter turn.
POINT UprightOrigin(const RECT& area, int angle, int start)
{
    switch (angle) {
    case QuarterTurn: return {area.left, area.bottom - start};
    case HalfTurn: return {area.right - start, area.bottom};
    case ThreeQuarterTurn: return {area.right, area.top + start};
    default: return {area.left + start, area.top};
    }
}

// The reference point, the top of the text's middle, that centres slanted text.
POINT SlantedOrigin(const RECT& area, int angle, int lineHeight)
{
    const double radians = angle * std::numbers::pi / HalfTurn;
    return {(area.left + area.right) / 2 - std::lround(std::sin(radians) * lineHeight / 2),
            (area.top + area.bottom) / 2 - std::lround(std::cos(radians) * lineHeight / 2)};
}

} // namespace

void control::FillSolid(HDC dc, const RECT* area)
{
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, area, "", 0, nullptr);
}

void control::TextOut(HDC dc, int x, int y, UINT options, const RECT* area, const char* text, int length)
{
    ExtTextOutA(dc, x, y, options, area, text, length < 0 ? std::strlen(text) : length, nullptr);
}

UINT control::DrawTextOptions() const
{
    return (ShowAccelerators() ? 0 : DT_HIDEPREFIX) | (layout == ReadingOrder::RightToLeft ? DT_RTLREADING : 0);
}

SIZE control::MeasureLines(const char* text, int width, UINT format) const
{
    RECT room{0, 0, width, 0};
    const HDC dc = Context();
    {
        const SavedDC saved{dc};
        SetMapMode(dc, MM_TEXT);
        SetTextAlign(dc, TA_LEFT);
        SelectObject(dc, Font()->GetFont());
        DrawTextA(dc, text, -1, &room, format | DT_CALCRECT);
    }
    FreeContext(dc);
    return *text ? SIZE{room.right, room.bottom} : SIZE{};
}

char control::DecimalChar() const
{
    return 0;
}

void control::DrawTextAligned(HDC dc, const char* text, const RECT& area, unsigned align, UINT options, int kind)
{
    FontInstance* font = Font();
    if (!font)
        return;
    const SavedDC saved{dc};
    SelectWindowPalette(dc);
    SendMessageA(GetParent(hwnd), kind == CTLCOLOR_BTN ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC,
                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    SelectObject(dc, font->GetFont());

    if (align == 0)
        align = flags & Attr::Justification;
    const MeasuredLine line = Measure(*font, text ? text : "", align == Attr::Decimal ? DecimalChar() : 0, charHeight);
    const int angle = (font->GetAngle() % FullTurn + FullTurn) % FullTurn;
    RECT box = area;
    if (angle == 0 && box.right == box.left && (align == 0 || align == Attr::Left))
        box.right += indent + line.leading + line.width;
    const SIZE room{box.right - box.left, box.bottom - box.top};

    const bool upright = angle % QuarterTurn == 0;
    const int start = StartAlong(line, align, angle % HalfTurn == 0 ? room.cx : room.cy, indent);
    const POINT origin = upright ? UprightOrigin(box, angle, start) : SlantedOrigin(box, angle, line.height);
    SetTextAlign(dc, (upright ? TA_LEFT : TA_CENTER) | (layout == ReadingOrder::RightToLeft ? TA_RTLREADING : 0));
    TextOut(dc, origin.x, origin.y, options | ETO_CLIPPED, &box, line.text.data(), line.text.size());

    if (inReport) {
        // Only level text of automatic height can leave part of its rectangle unused.
        SIZE used = room;
        if (angle == 0 && !(options & ETO_OPAQUE) && HasMode(Mode::AutoHeight))
            used = {std::min<LONG>(start + line.width, room.cx), std::min<LONG>(line.height, room.cy)};
        const RECT place = GetRectInParent();
        ChildList::ReportExtent(this, place.left + used.cx, place.top + used.cy);
    }
}
