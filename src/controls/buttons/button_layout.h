// Where a button's text, picture or mark, and focus rectangle go. It needs no window.
#pragma once

#include <morvane/description.h>

#include <windows.h>

#include <functional>

// Whatever is not shown has an empty rectangle.
struct ButtonLayout {
    RECT client{};
    RECT text{};
    RECT picture{}; // or the mark
    RECT focus{};
    UINT textFormat = 0; // for DrawText
};

// The room that the text takes within a width and with a DrawText format; 0 by 0 when there is no text.
using TextMeasure = std::function<SIZE(int width, UINT format)>;

// Whether a picture stands beside the text, not above it. The alignment is an Attr justification, or 0.
inline bool IsBesideText(unsigned alignment)
{
    return alignment == Attr::Left || alignment == Attr::Right;
}

struct FaceParts {
    RECT client;
    RECT content; // inside the frame
    unsigned alignment = 0;
    SIZE picture{};
    SIZE textMargin{4, 4};
    SIZE pictureMargin{2, 2};
};

ButtonLayout LayOutFace(const FaceParts& parts, const TextMeasure& measure);

struct MarkParts {
    RECT client;
    SIZE mark;
    bool textOnLeft = false;
    int gap = 0;
    int textDrop = 0; // lowers the text
    SIZE focusBorder{1, 1};
};

ButtonLayout LayOutMark(const MarkParts& parts, const TextMeasure& measure);
