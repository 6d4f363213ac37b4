// The properties of a LIST as a whole: what it reads and writes itself, before its base class.
#include "controls/list/control/list_control.h"

#include "controls/list/control/list_column_properties.h"
#include "window/support/rectangles.h"

#include <morvane/child_list.h>
#include <morvane/deferred_moves.h>
#include <morvane/dynstr.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// The type that a DROP's or COMBO's popup list reports.
constexpr int PopupListType = 270;

int ListPropIndex(int prop, int first)
{
    return prop - first;
}

} // namespace

// One row for each property or run of properties that the LIST reads or writes itself. A reader or writer answers,
// or gives no answer and so passes the property on to the columns and then the base class; a null one always passes.
struct ListControl::PropertyRow {
    int first;
    int last;
    Answer (*get)(const ListControl& list, int prop);
    Answer (*set)(ListControl& list, int prop, const char* value, std::int32_t n);
};

struct ListControl::PropertyRows {
    using L = ListControl;

    // Paints the whole window again, without erasing; nothing without a window.
    static void InvalidateWindow(const L& list)
    {
        if (list.hwnd)
            InvalidateRect(list.hwnd, nullptr, FALSE);
    }

    // Repaints the rows' strip of one column, as when the outline's colours change; nothing for -1.
    static void RedrawTreeColumn(const L& list, int column)
    {
        const ColumnModel& model = list.model_;
        if (!list.hwnd || column < 0 || column >= model.ColumnCount())
            return;
        const int g = model.GroupOfColumn(column);
        if (g < 0 || !model.groups[g]->Placed())
            return;
        const RECT& rowArea = list.rowArea;
        RECT strip{list.geometry_.ColumnLeft(column), rowArea.top + list.rowGeometry.HeaderHeight(),
                   list.geometry_.ColumnRight(column), rowArea.bottom};
        if (IntersectRect(&strip, &strip, &rowArea))
            InvalidateRect(list.hwnd, &strip, FALSE);
    }

    // Outside a paint. A transparent list has the window beneath it repaint that area first.
    static void RedrawArea(L& list, const RECT& area)
    {
        const HWND hwnd = list.hwnd;
        if (!hwnd || list.IsRedrawLocked() || !list.IsShown() || !IsWindowVisible(hwnd))
            return;
        if (ChildList* container = list.HasFlag(Attr::Trn) ? list.BackgroundContainer() : nullptr) {
            const RECT beneath = Mapped(area, hwnd, container->ClientHwnd());
            RedrawWindow(container->ClientHwnd(), &beneath, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
            return;
        }
        RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | RDW_FRAME);
    }

    // After the border may have changed with the transparency: the old and the new window rectangle.
    static void RedrawAfterMove(L& list)
    {
        const HWND hwnd = list.hwnd;
        if (!hwnd)
            return;
        RECT before{};
        GetWindowRect(hwnd, &before);
        list.ApplyBorder(false);
        RECT after{};
        GetWindowRect(hwnd, &after);
        RECT both{};
        UnionRect(&both, &before, &after);
        RedrawArea(list, Mapped(both, nullptr, hwnd));
    }

    // PROP:Items: the window takes the height of n rows.
    static void SetItems(L& list, int rows)
    {
        if (rows <= 0 || !list.hwnd)
            return;
        RECT place{};
        GetWindowRect(list.hwnd, &place);
        const int outside = (place.bottom - place.top) - (list.rowArea.bottom - list.rowArea.top);
        THREAD$DeferWindowPos(CurrentThreadRecord(), &list, list.hwnd, nullptr, 0, 0, place.right - place.left,
                              rows * list.rowGeometry.RowHeight() + list.rowGeometry.HeaderHeight() + outside,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The colour changes; with repaint the window, and so the rows and the header, shows it.
    static bool SetColour(L& list, ColourValue& colour, std::int32_t n, bool repaint)
    {
        const bool changed = colour != n;
        colour = n;
        if (changed && repaint)
            InvalidateWindow(list);
        return true;
    }

    static Answer GetColour(const L& list, int prop)
    {
        return AnswerLong(list.palette_.colourSet[ListPropIndex(prop, ListProp::HeaderTextColor)]);
    }

    // The header's alignment and offset are the control's; the columns take them again.
    static Answer SetJustification(L& list, int prop, const char* value, std::int32_t)
    {
        if (!list.control::SetProperty(prop, value))
            return false;
        list.formatting_.Reformat();
        return true;
    }

    static Answer SetVcrProperty(L& list, int prop, const char*, std::int32_t n)
    {
        if (prop == Prop::VCR)
            list.vcr_.SetVcr(n != 0, 0, nullptr);
        else
            list.vcr_.SetVcr(true, n, nullptr);
        list.scroller_.ComputeRowArea();
        list.scroller_.UpdateVScroll();
        list.scroller_.PlaceHorizontalBar();
        InvalidateWindow(list);
        return true;
    }

    static Answer GetRange(const L& list, int prop)
    {
        const_cast<L&>(list).checkqueuechanged();
        if (!list.HasFlag(Attr::VScroll))
            return AnswerText("");
        const auto [low, high] = list.scroller_.GetBarRange(list.hwnd);
        return AnswerLong(prop == Prop::RangeLow ? low : high);
    }

    static Answer SetCellMode(L& list, int, const char*, std::int32_t n)
    {
        if (n != 0) {
            list.listFlags |= ListFlag::CellMode;
            if (static_cast<std::uint32_t>(n) <= static_cast<std::uint32_t>(list.model_.ColumnCount())) {
                list.columnStepper.column = n - 1;
                list.scroller_.MakeColumnVisible(list.columnStepper.column);
            }
        } else {
            list.listFlags &= ~ListFlag::CellMode;
        }
        list.scroller_.InvalidateRow(list.selection_.Row());
        return true;
    }

    static Answer SetHScrollBar(L& list, int, const char*, std::int32_t n)
    {
        if (list.HasFlag(Attr::HScroll) != (n != 0)) {
            list.SetFlag(Attr::HScroll, n != 0);
            if (list.columnStepper.bar)
                ShowWindow(list.columnStepper.bar, n != 0 ? SW_SHOWNA : SW_HIDE);
            list.scroller_.ComputeRowArea();
            list.scroller_.UpdateVScroll();
            list.scroller_.PlaceHorizontalBar();
            InvalidateWindow(list);
        }
        return true;
    }

    static Answer SetVScrollPosition(L& list, int, const char*, std::int32_t n)
    {
        if (!list.hwnd)
            return true;
        if (list.HasFlag(Attr::Imm)) {
            list.scroller_.SetBarPos(list.hwnd, n, true);
        } else {
            list.scroller_.SetBarPos(list.hwnd, n, false);
            SendMessageA(list.hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, n), 0);
        }
        return true;
    }

    static Answer SetLineHeight(L& list, int, const char*, std::int32_t n)
    {
        list.lineHeightSetting = std::max(ScaleY(list.window, n), 0);
        list.formatting_.MeasureRows();
        list.scroller_.ComputeRowArea();
        list.scroller_.UpdateVScroll();
        list.scroller_.ScrollTo(list.rowStepper.top);
        if (list.hwnd)
            InvalidateRect(list.hwnd, nullptr, TRUE);
        list.popup.FitList(!list.creating, list.listFlags & ListFlag::DropDown);
        return true;
    }

    static constexpr PropertyRow Rows[] = {
        {Prop::Type, Prop::Type,
         [](const L& list, int) -> Answer {
             if (list.IsDropDown())
                 return AnswerLong(PopupListType);
             return std::nullopt;
         },
         nullptr},
        {Prop::VLBVal, Prop::VLBVal, [](const L& list, int) -> Answer { return AnswerLong(list.rowModel_.contents->GetVLBVal()); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.vlbValue = n;
             list.rowModel_.contents->SetVLBVal(list.vlbValue);
             return true;
         }},
        {Prop::VLBProc, Prop::VLBProc,
         [](const L& list, int) -> Answer {
             return AnswerLong(reinterpret_cast<std::intptr_t>(list.rowModel_.contents->GetVLBProc()));
         },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.rowModel_.ReplaceContents(ListContents::ForProcedure(
                 reinterpret_cast<VlbProcedure>(static_cast<std::intptr_t>(n)), list.vlbValue));
             return true;
         }},
        {ListProp::GridColor, ListProp::GridColor,
         [](const L& list, int) -> Answer { return AnswerLong(static_cast<std::int32_t>(list.palette_.gridColour)); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             ColourValue grid = static_cast<ColourValue>(list.palette_.gridColour);
             SetColour(list, grid, n, true);
             list.palette_.gridColour = static_cast<COLORREF>(grid);
             return true;
         }},
        {ListProp::HeaderTextColor, ListProp::HeaderBackColor, GetColour,
         [](L& list, int prop, const char*, std::int32_t n) -> Answer {
             return SetColour(list, list.palette_.colourSet[ListPropIndex(prop, ListProp::HeaderTextColor)], n, true);
         }},
        // The sorted column's colours show only while the list shows its sort column.
        {ListProp::SortedHeaderTextColor, ListProp::SortedBackColor, GetColour,
         [](L& list, int prop, const char*, std::int32_t n) -> Answer {
             return SetColour(list, list.palette_.colourSet[ListPropIndex(prop, ListProp::HeaderTextColor)], n,
                              list.showsSortColumn_);
         }},
        {ListProp::HasSortColumn, ListProp::HasSortColumn,
         [](const L& list, int) -> Answer { return AnswerBool(list.showsSortColumn_); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.showsSortColumn_ = n != 0;
             InvalidateWindow(list);
             return true;
         }},
        {ListProp::SortColumn, ListProp::SortColumn,
         [](const L& list, int) -> Answer {
             return AnswerLong(list.showsSortColumn_ ? list.sortColumn + 1 : 0);
         },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.sortColumn = n >= 1 && n <= list.model_.ColumnCount() ? n - 1 : -1;
             InvalidateWindow(list);
             return true;
         }},
        {Prop::SelectedFillColor, Prop::SelectedFillColor, nullptr,
         [](L& list, int prop, const char* value, std::int32_t) -> Answer {
             if (list.colours.SetProperty(prop, value)) {
                 list.formatting_.ComputeBoxColor();
                 list.scroller_.InvalidateRows();
             }
             return true;
         }},
        // Where each button went down, moved and went up: rows and columns from 1.
        {ListProp::MouseDownRow, ListProp::MouseUpRow,
         [](const L& list, int prop) -> Answer {
             return AnswerLong(list.hits_.hitRow[ListPropIndex(prop, ListProp::MouseDownRow)] + 1);
         },
         [](L& list, int prop, const char*, std::int32_t n) -> Answer {
             list.hits_.hitRow[ListPropIndex(prop, ListProp::MouseDownRow)] = n - 1;
             return true;
         }},
        {ListProp::MouseDownColumn, ListProp::MouseUpColumn,
         [](const L& list, int prop) -> Answer {
             return AnswerLong(list.hits_.hitColumn[ListPropIndex(prop, ListProp::MouseDownColumn)] + 1);
         },
         [](L& list, int prop, const char*, std::int32_t n) -> Answer {
             list.hits_.hitColumn[ListPropIndex(prop, ListProp::MouseDownColumn)] = n - 1;
             return true;
         }},
        {ListProp::MouseDownZone, ListProp::MouseUpZone,
         [](const L& list, int prop) -> Answer {
             return AnswerLong(list.hits_.hitZone[ListPropIndex(prop, ListProp::MouseDownZone)]);
         },
         [](L& list, int prop, const char*, std::int32_t n) -> Answer {
             list.hits_.hitZone[ListPropIndex(prop, ListProp::MouseDownZone)] = static_cast<std::uint8_t>(n);
             return true;
         }},
        {Prop::Format, Prop::Format,
         [](const L& list, int) -> Answer { return AnswerText(list.model_.BuildFormat(list.window)); },
         [](L& list, int, const char* value, std::int32_t) -> Answer {
             list.formatting_.SetFormat(value ? value : "");
             list.Refresh();
             return true;
         }},
        // 0 removes the selection and, with marks, every mark.
        {Prop::Selected, Prop::Selected, [](const L& list, int) -> Answer { return AnswerLong(list.choice()); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.select(n == 0 ? static_cast<unsigned>(-1) : static_cast<unsigned>(n), 0);
             return true;
         }},
        {Prop::VScrollPos, Prop::VScrollPos,
         [](const L& list, int) -> Answer { return AnswerLong(list.scroller_.BarPos(list.hwnd, SIF_POS)); },
         SetVScrollPosition},
        {Prop::HScrollPos, Prop::HScrollPos,
         [](const L& list, int) -> Answer {
             if (!list.columnStepper.bar)
                 return AnswerText("");
             return AnswerLong(list.scroller_.HScrollPosition());
         },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             if (list.HasFlag(Attr::HScroll) && list.columnStepper.bar) {
                 list.scroller_.SetHBarPos(n);
                 if (!list.HasFlag(Attr::Imm))
                     SendMessageA(list.hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, n),
                                  reinterpret_cast<LPARAM>(list.columnStepper.bar));
             }
             return true;
         }},
        {Prop::HScroll, Prop::HScroll, nullptr, SetHScrollBar},
        {Prop::PropVScroll, Prop::PropVScroll, [](const L& list, int) -> Answer { return AnswerBool(list.scroller_.proportionalBar); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.scroller_.proportionalBar = n != 0;
             list.scroller_.UpdateVScroll();
             return true;
         }},
        {Prop::VScroll, Prop::VScroll, [](const L& list, int) -> Answer { return AnswerBool(list.HasFlag(Attr::VScroll)); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             if (list.HasFlag(Attr::VScroll) != (n != 0)) {
                 list.SetFlag(Attr::VScroll, n != 0);
                 if (n == 0 && list.hwnd)
                     SetScrollRange(list.hwnd, SB_VERT, 0, 0, TRUE);
                 else
                     list.scroller_.UpdateVScroll();
             }
             return true;
         }},
        {Prop::RangeLow, Prop::RangeLow, GetRange, nullptr},
        {Prop::RangeHigh, Prop::RangeHigh, GetRange, nullptr},
        {Prop::Column, Prop::Column,
         [](const L& list, int) -> Answer {
             return AnswerLong(list.selection_.CellMode() ? list.columnStepper.column + 1 : 0);
         },
         SetCellMode},
        {Prop::XOrigin, Prop::XOrigin,
         [](const L& list, int) -> Answer { return AnswerLong(list.columnStepper.firstGroup + 1); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.scroller_.ScrollHorizontalTo(n - 1);
             return true;
         }},
        {Prop::YOrigin, Prop::YOrigin, [](const L& list, int) -> Answer { return AnswerLong(list.rowStepper.top + 1); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.scroller_.ScrollTo(n - 1);
             return true;
         }},
        {Prop::LineCount, Prop::LineCount,
         [](const L& list, int) -> Answer { return AnswerLong(list.rowModel_.contents->RecordCount()); }, nullptr},
        {Prop::WheelScroll, Prop::WheelScroll,
         [](const L& list, int) -> Answer { return AnswerLong(list.rowStepper.wheelDelta); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.rowStepper.wheelDelta = std::max(n, 1);
             return true;
         }},
        {Prop::VCR, Prop::VCR,
         [](const L& list, int) -> Answer { return AnswerBool(list.vcr_.On()); },
         SetVcrProperty},
        {Prop::VCRFeq, Prop::VCRFeq,
         [](const L& list, int) -> Answer { return AnswerLong(list.vcr_.Target() ? list.vcr_.Target()->feq : 0); },
         SetVcrProperty},
        {Prop::NoBar, Prop::NoBar, [](const L& list, int) -> Answer { return AnswerBool(list.HasFlag(Attr::Round)); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.SetFlag(Attr::Round, n != 0);
             list.scroller_.InvalidateRows();
             return true;
         }},
        {Prop::Flat, Prop::Flat, [](const L& list, int) -> Answer { return AnswerBool(list.HasFlag(Attr::Flat)); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             if (list.HasFlag(Attr::Flat) != (n != 0)) {
                 list.SetFlag(Attr::Flat, n != 0);
                 if (!(list.listFlags & ListFlag::DropDown))
                     InvalidateWindow(list);
             }
             return true;
         }},
        // A popup list is never transparent.
        {Prop::Trn, Prop::Trn, nullptr,
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             if ((list.listFlags & ListFlag::DropDown) || list.HasFlag(Attr::Trn) == (n != 0))
                 return true;
             list.SetFlag(Attr::Trn, n != 0);
             if (list.hwnd) {
                 RedrawAfterMove(list);
                 list.scroller_.ComputeRowArea();
             }
             return true;
         }},
        {Prop::Mark, Prop::Mark, [](const L& list, int) -> Answer { return AnswerBool(list.rowModel_.marks != nullptr); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             if (n == 0) {
                 list.rowModel_.ReleaseMarks();
                 list.scroller_.InvalidateRows();
             } else if (list.rowModel_.marks) {
                 list.rowModel_.SyncMarks();
             }
             return true;
         }},
        {Prop::From, Prop::From,
         [](const L& list, int) -> Answer {
             DynStr text;
             list.Rows().BuildFROMStr(text);
             return AnswerText(text.c_str());
         },
         [](L& list, int, const char* value, std::int32_t) -> Answer {
             list.rowModel_.ReplaceContents(ListContents::ForText(value));
             return true;
         }},
        {Prop::LineHeight, Prop::LineHeight,
         [](const L& list, int) -> Answer {
             return AnswerLong(UnscaleY(list.window, list.lineHeightSetting ? list.lineHeightSetting : list.lineHeight_));
         },
         SetLineHeight},
        {Prop::HeaderHeight, Prop::HeaderHeight,
         [](const L& list, int) -> Answer { return AnswerLong(UnscaleY(list.window, list.rowGeometry.HeaderHeight())); }, nullptr},
        {Prop::Items, Prop::Items, [](const L& list, int) -> Answer { return AnswerLong(list.rowStepper.page); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             SetItems(list, n);
             return true;
         }},
        {Prop::ListMarks, Prop::ListMarks,
         [](const L& list, int) -> Answer { return AnswerLong(reinterpret_cast<std::intptr_t>(list.rowModel_.marks.get())); },
         nullptr},
        {Prop::ListContents, Prop::ListContents,
         [](const L& list, int) -> Answer { return AnswerLong(reinterpret_cast<std::intptr_t>(list.rowModel_.contents.get())); },
         nullptr},
        {Prop::ListCellQuery, Prop::ListCellQuery,
         [](const L& list, int) -> Answer {
             return AnswerLong(reinterpret_cast<std::intptr_t>(static_cast<const ListCellQuery*>(&list)));
         },
         nullptr},
        {Prop::Last, Prop::Last, [](const L& list, int) -> Answer { return AnswerLong(list.model_.ColumnCount()); },
         nullptr},
        {Prop::ThemeActive, Prop::ThemeActive,
         [](const L& list, int) -> Answer { return AnswerBool(list.GetTheme() != nullptr); }, nullptr},
        // An empty EXTEND reads as no property at all.
        {Prop::Extend, Prop::Extend,
         [](const L& list, int) -> Answer {
             if (list.extendText_.empty())
                 return false;
             return AnswerText(list.extendText_);
         },
         [](L& list, int, const char* value, std::int32_t) -> Answer {
             list.extendText_ = value ? value : "";
             return true;
         }},
        {Prop::OldTreeColor, Prop::OldTreeColor,
         [](const L& list, int) -> Answer { return AnswerBool(list.oldTreeColor_); },
         [](L& list, int, const char*, std::int32_t n) -> Answer {
             list.oldTreeColor_ = n != 0;
             RedrawTreeColumn(list, list.model_.treeColumn);
             return true;
         }},
        {Prop::Center, Prop::RightOffSet, nullptr, SetJustification},
    };

    static constexpr bool NoRowsOverlap()
    {
        const std::span<const PropertyRow> rows = Rows;
        for (std::size_t one = 0; one < rows.size(); ++one) {
            if (rows[one].first > rows[one].last)
                return false;
            for (std::size_t other = one + 1; other < rows.size(); ++other) {
                if (rows[one].first <= rows[other].last && rows[other].first <= rows[one].last)
                    return false;
            }
        }
        return true;
    }

    static const PropertyRow* Find(int prop)
    {
        static_assert(NoRowsOverlap(), "a property has one row");
        for (const PropertyRow& row : Rows) {
            if (prop >= row.first && prop <= row.last)
                return &row;
        }
        return nullptr;
    }
};

bool ListControl::GetProperty(int prop) const
{
    if (const PropertyRow* row = PropertyRows::Find(prop); row && row->get) {
        if (const Answer answer = row->get(*this, prop))
            return *answer;
    }
    return GetColumnProperty({model_, window}, styles_, prop, 0) || BorderedControl::GetProperty(prop);
}

bool ListControl::SetProperty(int prop, const char* value)
{
    if (const PropertyRow* row = PropertyRows::Find(prop); row && row->set) {
        if (const Answer answer = row->set(*this, prop, value, PropertyNumber(value)))
            return *answer;
    }
    return SetColumnProperty(model_, styles_, formatting_, prop, 0, value).Answer(hwnd) ||
           BorderedControl::SetProperty(prop, value);
}

bool ListControl::GetIndexProperty(int prop, int index) const
{
    // Without a column the bar colour is the list's selection box.
    if (prop == int{ListProp::ColumnBase} + int{ColumnAttr::BarColor} && index == 0)
        return AnswerLong(focusMark_.boxColour);
    if (prop == Prop::IconList)
        return AnswerText(icons_.Name(index + 1));
    if (prop == Prop::DragID) {
        dragIds.PushId(index);
        return true;
    }
    if (prop >= ListProp::StyleFontName && prop <= ListProp::StyleLast)
        return styles_.GetProperty(prop, index) || BorderedControl::GetIndexProperty(prop, index);
    if (prop >= ListProp::ColumnBase && prop < ListProp::ColumnEnd)
        return GetColumnProperty({model_, window}, styles_, prop, index) ||
               BorderedControl::GetIndexProperty(prop, index);
    return BorderedControl::GetIndexProperty(prop, index);
}

bool ListControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop == Prop::Edit) {
        editors_.AttachEditControl(index, value ? std::atoi(value) : 0);
        scroller_.InvalidateRow(selection_.Row());
        return true;
    }
    if (prop == Prop::IconList) {
        if (icons_.Set(window, index + 1, value))
            PropertyRows::InvalidateWindow(*this);
        return true;
    }
    if (prop == Prop::DragID) {
        dragIds.SetId(index, value ? value : "");
        return true;
    }
    if (prop >= ListProp::StyleFontName && prop <= ListProp::StyleLast) {
        styles_.SetProperty(prop, index, value);
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    }
    if (prop >= ListProp::ColumnBase && prop < ListProp::ColumnEnd)
        return SetColumnProperty(model_, styles_, formatting_, prop, index, value).Answer(hwnd) ||
               BorderedControl::SetIndexProperty(prop, index, value);
    return BorderedControl::SetIndexProperty(prop, index, value);
}
