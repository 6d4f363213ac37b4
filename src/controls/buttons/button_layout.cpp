/*
 * Computes where the text, the picture or mark, and the focus rectangle of a button go, from sizes
 * alone. LayOutFace serves push-button faces: it measures the text once to see whether there is
 * any, then hands over to the arrangement for text alone, picture above or picture beside, which
 * measures again at the width left for the text. LayOutMark puts a mark at one side of the client
 * area and a single line of text in the rest. Both start from a ButtonLayout with empty rectangles
 * and fill in what is shown, so an early return leaves the remainder empty. Nothing is kept
 * between calls.
 */
#include "controls/buttons/button_layout.h"

#include "window/support/rectangles.h"

#include <algorithm>

namespace {

// Face text wraps, so its height depends on the width it was measured at. Mark text is a single
// line, whose measured width matters as well.
constexpr UINT FaceFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_EXTERNALLEADING | DT_NOFULLWIDTHCHARBREAK;
constexpr UINT MarkFormat = DT_SINGLELINE | DT_EXPANDTABS;

RECT Placed(int x, int y, SIZE size)
{
    return {x, y, x + size.cx, y + size.cy};
}

// Something wider than the area sticks out evenly: a width of 30 in an area from 0 to 20 starts at
// -5 and ends at 25.
int CentredLeft(const RECT& area, int width)
{
    return area.left + (Width(area) - width) / 2;
}

int CentredTop(const RECT& area, int height)
{
    return area.top + (Height(area) - height) / 2;
}

UINT AlignmentFormat(unsigned alignment)
{
    return alignment == Attr::Left ? DT_LEFT : alignment == Attr::Right ? DT_RIGHT : DT_CENTER;
}

// Text that sticks out of its area is cut off there.
void SetText(ButtonLayout& layout, const RECT& text, const RECT& area, UINT format)
{
    // The left edge needs no test, since the callers start the text at the area's left edge or a
    // margin further in.
    const bool fits = text.top >= area.top && text.bottom <= area.bottom && text.right <= area.right;
    layout.text = text;
    layout.textFormat = format | (fits ? DT_NOCLIP : 0);
}

void LayOutTextAlone(ButtonLayout& layout, const FaceParts& parts, const TextMeasure& measure)
{
    const RECT& area = parts.content;
    const bool centred = parts.alignment == 0 || parts.alignment == Attr::Center;
    // Aligned text is measured with a margin off both sides but loses only one from its rectangle
    // below: with a content width of 100 and a margin of 4 it is measured at 92 and drawn in 96.
    const int height = measure(Width(area) - (centred ? 0 : 2 * parts.textMargin.cx), FaceFormat).cy;
    RECT text = Placed(area.left, CentredTop(area, height), {Width(area), height});
    if (parts.alignment == Attr::Left)
        text.left += parts.textMargin.cx;
    else if (parts.alignment == Attr::Right)
        text.right -= parts.textMargin.cx;
    SetText(layout, text, area, FaceFormat | AlignmentFormat(parts.alignment));
}

void LayOutPictureAbove(ButtonLayout& layout, const FaceParts& parts, const TextMeasure& measure)
{
    RECT area = parts.content;
    const int width = Width(area) - 2 * parts.textMargin.cx;
    const int height = measure(width, FaceFormat).cy;
    int above = parts.pictureMargin.cy;
    int below = parts.textMargin.cy;
    // Ample room is shared out in thirds, and the rounding goes to the top. Content 60 high with a
    // picture of 16 and text of 13 leaves 31, more than 2 + 2 * 4, so 10 stay below the text, 11
    // above the picture and 10 between them. With less room the fixed margins stand, and text
    // reaching up into the picture does not get DT_NOCLIP.
    if (const int spare = Height(area) - height - parts.picture.cy; spare > above + 2 * below) {
        below = spare / 3;
        above = spare - 2 * below;
    }
    layout.picture = Placed(CentredLeft(area, parts.picture.cx), area.top + above, parts.picture);
    area.top = layout.picture.bottom;
    if (width > 0)
        SetText(layout, Placed(area.left + parts.textMargin.cx, area.bottom - below - height, {width, height}), area,
                FaceFormat | DT_CENTER);
}

void LayOutPictureBeside(ButtonLayout& layout, const FaceParts& parts, const TextMeasure& measure)
{
    // A picture wider than the button is high is taken to have empty margins, which may be given up.
    const int overhang = std::max(0L, parts.picture.cx - Height(parts.content)) / 2;
    const int top = CentredTop(parts.content, parts.picture.cy);
    RECT area = parts.content;
    if (parts.alignment == Attr::Left) {
        // With a picture 32 wide, content 20 high and starting at 0, and a margin of 2, the
        // overhang is 6: the picture runs from -4 to 28 and the text's area starts at 22.
        layout.picture = Placed(area.left + parts.pictureMargin.cx - overhang, top, parts.picture);
        area.left = layout.picture.right - overhang;
    } else {
        layout.picture = Placed(area.right - parts.pictureMargin.cx - parts.picture.cx + overhang, top, parts.picture);
        area.right = layout.picture.left + overhang;
    }

    const int width = Width(area) - 2 * parts.textMargin.cx;
    // No room for text: the picture goes to the left whatever the alignment, without its margin,
    // and the text stays empty.
    if (width <= 0) {
        layout.picture = Placed(parts.content.left - overhang, top, parts.picture);
        return;
    }
    const int height = measure(width, FaceFormat).cy;
    SetText(layout, Placed(area.left + parts.textMargin.cx, CentredTop(area, height), {width, height}), area,
            FaceFormat | AlignmentFormat(parts.alignment));
}

} // namespace

ButtonLayout LayOutFace(const FaceParts& parts, const TextMeasure& measure)
{
    const RECT& content = parts.content;
    ButtonLayout layout{.client = parts.client, .focus = content};
    const bool hasPicture = parts.picture.cx > 0 && parts.picture.cy > 0;
    // Without text the picture is centred both ways. If there is no picture either, its size of 0
    // by 0 gives an empty rectangle, which is not painted.
    if (measure(Width(content), FaceFormat).cy == 0)
        layout.picture =
            Placed(CentredLeft(content, parts.picture.cx), CentredTop(content, parts.picture.cy), parts.picture);
    else if (!hasPicture)
        LayOutTextAlone(layout, parts, measure);
    else if (parts.alignment == 0 || parts.alignment == Attr::Center)
        LayOutPictureAbove(layout, parts, measure);
    else
        LayOutPictureBeside(layout, parts, measure);
    return layout;
}

ButtonLayout LayOutMark(const MarkParts& parts, const TextMeasure& measure)
{
    const RECT& client = parts.client;
    // Each side is cut to the client area by itself, so a 13 by 13 mark in a client 10 high
    // becomes 13 by 10.
    const SIZE mark{std::min<LONG>(parts.mark.cx, Width(client)), std::min<LONG>(parts.mark.cy, Height(client))};
    ButtonLayout layout{.client = client};
    layout.picture = Placed(parts.textOnLeft ? client.right - mark.cx : client.left, CentredTop(client, mark.cy), mark);
    // This stands when there is no text: the focus then goes around the mark.
    layout.focus = layout.picture;

    RECT area = client;
    if (parts.textOnLeft)
        area.right = layout.picture.left - parts.gap;
    else
        area.left = layout.picture.right + parts.gap;
    // A border that would use up the area shrinks to 1. The area can still end up empty after the
    // deflation, hence the test before measuring.
    const SIZE border{parts.focusBorder.cx < Width(area) ? parts.focusBorder.cx : 1,
                      parts.focusBorder.cy < Height(area) ? parts.focusBorder.cy : 1};
    InflateRect(&area, -border.cx, -border.cy);
    const SIZE size = IsRectEmpty(&area) ? SIZE{} : measure(Width(area), MarkFormat);
    if (size.cy == 0)
        return layout;

    // Text lower than the mark is centred on the mark, so that both round the same way. In a
    // client 20 high, a mark of 13 starts at 3 and text of 10 at 4; centred on an area with a
    // border of 1 it would start at 5.
    const int top = CentredTop(size.cy < mark.cy ? layout.picture : area, size.cy) + parts.textDrop;
    SetText(layout, Placed(area.left, top, size), area, MarkFormat);
    // Must come after SetText, which decides on clipping by the full measured width. Trimmed
    // earlier, text that is too wide would seem to fit and get DT_NOCLIP.
    layout.text.right = std::min(layout.text.right, area.right);
    layout.focus = layout.text;
    InflateRect(&layout.focus, border.cx, border.cy);
    // The border around the text may reach past the client area, where it could not be drawn.
    IntersectRect(&layout.focus, &layout.focus, &client);
    return layout;
}
