// The one-line text painter that the controls share.
#include <morvane/control.h>

#include "foundation/support/scopes.h"

#include <morvane/fonts.h>

#include <algorithm>
#include <array>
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

// The widths that placing a line needs; measuring is slow, so the others are left at 0.
struct WantedWidths {
    bool leading = false;
    bool width = false;
    bool beforeMark = false;
};

MeasuredLine Measure(FontInstance& font, std::string_view text, char decimalMark, int lineHeight, WantedWidths wanted)
{
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    MeasuredLine line{.text = text.substr(blanks), .height = lineHeight};
    line.text = line.text.substr(0, line.text.find_last_not_of(' ') + 1);
    const std::size_t end = blanks + line.text.size();
    const std::size_t mark = decimalMark ? line.text.find(decimalMark) : std::string_view::npos;
    const std::size_t markEnd = mark == std::string_view::npos ? end : blanks + mark;

    struct Part {
        bool wanted;
        std::size_t from, to;
        int& width;
    };
    const std::array<Part, 3> parts{{{wanted.leading, 0, blanks, line.leading},
                                     {wanted.width, blanks, end, line.width},
                                     {wanted.beforeMark, blanks, markEnd, line.beforeMark}}};
    const auto measured = [](const Part& part) { return part.wanted && part.to > part.from; };
    const auto count = std::ranges::count_if(parts, measured);
    if (count == 1) {
        const Part& only = *std::ranges::find_if(parts, measured);
        only.width = &only == &parts.front() ? font.MeasureBlanks(blanks)
                                             : font.MeasureText(text.data() + only.from, only.to - only.from);
    } else if (count > 1) {
        // The widths of a text's parts add up, so one measurement of where each character ends gives them all: the
        // blanks' width first, then where each part ends.
        std::array<std::size_t, parts.size() + 1> ends{blanks};
        std::ranges::transform(parts, ends.begin() + 1, &Part::to);
        std::array<std::int32_t, parts.size() + 1> prefixes{};
        font.MeasurePrefixes(text, ends, prefixes);
        for (std::size_t index = 0; index < parts.size(); ++index) {
            if (measured(parts[index]))
                parts[index].width = prefixes[index + 1] - (parts[index].from ? prefixes[0] : 0);
        }
    }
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
    const int angle = (font->GetAngle() % FullTurn + FullTurn) % FullTurn;
    const bool fitsText = angle == 0 && area.right == area.left && (align == 0 || align == Attr::Left);
    // Only level text of automatic height can leave part of its rectangle unused.
    const bool mayLeaveRoom = inReport && angle == 0 && !(options & ETO_OPAQUE) && HasMode(Mode::AutoHeight);
    const WantedWidths wanted{.leading = fitsText || (align != Attr::Right && align != Attr::Decimal),
                              .width = fitsText || mayLeaveRoom || align == Attr::Right || align == Attr::Center,
                              .beforeMark = align == Attr::Decimal};
    const MeasuredLine line =
        Measure(*font, text ? text : "", align == Attr::Decimal ? DecimalChar() : 0, charHeight, wanted);
    RECT box = area;
    if (fitsText)
        box.right += indent + line.leading + line.width;
    const SIZE room{box.right - box.left, box.bottom - box.top};

    const bool upright = angle % QuarterTurn == 0;
    const int start = StartAlong(line, align, angle % HalfTurn == 0 ? room.cx : room.cy, indent);
    const POINT origin = upright ? UprightOrigin(box, angle, start) : SlantedOrigin(box, angle, line.height);
    SetTextAlign(dc, (upright ? TA_LEFT : TA_CENTER) | (layout == ReadingOrder::RightToLeft ? TA_RTLREADING : 0));
    TextOut(dc, origin.x, origin.y, options | ETO_CLIPPED, &box, line.text.data(), line.text.size());

    if (inReport) {
        SIZE used = room;
        if (mayLeaveRoom)
            used = {std::min<LONG>(start + line.width, room.cx), std::min<LONG>(line.height, room.cy)};
        const RECT place = GetRectInParent();
        ChildList::ReportExtent(this, place.left + used.cx, place.top + used.cy);
    }
}
