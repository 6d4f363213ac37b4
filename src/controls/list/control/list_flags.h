// The bits of a LIST's state flags (ListControl::listFlags), which its parts read as they change.
#pragma once

#include <cstdint>

namespace ListFlag {
enum : std::uint32_t {
    CellMode = 0x2,   // the cursor moves by cell
    ComboList = 0x4,  // the drop-down list of a COMBO, with the COMBO's USE binding
    DropDown = 0x8,   // a popup window
    Tracking = 0x800, // a button is held on a row
    ForeignMarks = 0x2000,
    ForeignContents = 0x4000,
    Dragging = 0x8000,
};
} // namespace ListFlag
