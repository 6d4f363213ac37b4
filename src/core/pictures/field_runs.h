// A date or time picture as a row of fields.
#pragma once

#include <morvane/pictures.h>

#include <algorithm>

// Takes the next field from the cells: a run of digit or name cells of one kind, the AM/PM cell together with the
// cell after it, or any other single cell.
inline std::span<const PicCell> TakeField(std::span<const PicCell>& cells)
{
    const PicCellKind kind = cells.front().kind;
    size_t size = std::min<size_t>(kind == PicCellKind::AmPm ? 2 : 1, cells.size());
    if (kind >= PicCellKind::Month && kind <= PicCellKind::Second) {
        while (size < cells.size() && cells[size].kind == kind)
            ++size;
    }
    const std::span<const PicCell> field = cells.first(size);
    cells = cells.subspan(size);
    return field;
}

inline constexpr unsigned Noon = 12;
