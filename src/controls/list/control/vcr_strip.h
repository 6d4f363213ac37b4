// The row of navigation buttons to the left of a LIST's horizontal scroll bar.
#pragma once

#include "controls/common/button_painters.h"

#include <optional>

class VcrStrip {
public:
    enum class Kind { None, Plain, WithLocate };

    static int ButtonWidth();
    static int StripHeight();

    int Width() const;
    bool Has(ButtonIcon button) const;
    // `top` is that of the strip.
    RECT ButtonRect(ButtonIcon button, int top) const;
    std::optional<ButtonIcon> ButtonAtX(int x) const;

    Kind kind = Kind::None;
    std::optional<ButtonIcon> held;
    bool heldShowsPressed = false; // the pointer is on it
};
