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
#include <functional>
#include <span>
#include <type_traits>
#include <utility>

namespace {

// The type that a DROP's or COMBO's popup list reports.
constexpr int PopupListType = 270;

} // namespace

// One row for each property or run of properties that the LIST reads or writes itself. A reader or writer answers,
// or gives no answer and so passes the property on to the columns and then the base class; a null one always passes.
struct ListControl::PropertyRow {
    // Both ends belong to the run; a row for a single property has the same number twice.
    int first;
    int last;
    // An empty Answer means no answer. An Answer that holds false is an answer too and ends the
    // search, so a reader that wants the base class to have its turn returns std::nullopt, not
    // false.
    Answer (*get)(const ListControl& list, int prop);
    Answer (*set)(ListControl& list, int prop, const char* value, std::int32_t n);
};

// Static functions and one table, with no state of its own: each function works on the list it is
// given, so the rows can hold plain function pointers.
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
        // A column whose group is missing or not placed has no position on the screen, so there is
        // no strip to work out.
        const int g = model.GroupOfColumn(column);
        if (g < 0 || !model.groups[g]->Placed())
            return;
        const RECT& rowArea = list.rowArea;
        // The row area includes the header, so the strip starts below it. The intersection is
        // empty when the column lies wholly outside the row area, and then nothing is invalidated.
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
        // The area is in the list's client coordinates and is mapped to those of the container,
        // whose repaint includes its children and so the list itself. When no container is found,
        // the list repaints alone as an opaque one does.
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
        // The old rectangle must be read before ApplyBorder, which may change the window. The
        // union then covers both what the window gave up and what it took, and is mapped from
        // screen to client coordinates for RedrawArea.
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
        // A count of 0 or less changes nothing, and without a window there is no height to work
        // from.
        if (rows <= 0 || !list.hwnd)
            return;
        RECT place{};
        GetWindowRect(list.hwnd, &place);
        // What the window has above and below the row area, such as its border. With a window 120
        // high and a row area 110 high this is 10; 5 rows of 16 under a header of 20 then ask for
        // 80 + 20 + 10 = 110.
        const int outside = (place.bottom - place.top) - (list.rowArea.bottom - list.rowArea.top);
        // The new size is handed to the thread's deferred moves. The position and the window order
        // are left alone by the flags, so the zeros and the null are ignored, and the width stays
        // as it was.
        THREAD$DeferWindowPos(CurrentThreadRecord(), &list, list.hwnd, nullptr, 0, 0, place.right - place.left,
                              rows * list.rowGeometry.RowHeight() + list.rowGeometry.HeaderHeight() + outside,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The header's alignment and offset are the control's; the columns take them again.
    static Answer SetJustification(L& list, int prop, const char* value, std::int32_t)
    {
        // The qualified call goes straight to the control's own setter; a virtual call would come
        // back to this row. A refusal is answered with false, so the columns do not get the
        // property either.
        if (!list.control::SetProperty(prop, value))
            return false;
        list.formatting_.Reformat();
        return true;
    }

    // Serves two properties: VCR switches the strip on or off and sets its target to 0, while
    // VCRFeq switches it on and gives it the target n. The row area is computed before the scroll
    // bars are updated and placed, as they follow the new layout.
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

    // Serves both ends of the range. Without a vertical scroll bar the answer is an empty text,
    // not the number 0.
    static Answer GetRange(const L& list, int prop)
    {
        // The check for a changed queue comes before the range is read, so that the range fits the
        // rows as they are now. It changes the list, hence the cast.
        const_cast<L&>(list).checkqueuechanged();
        if (!list.HasFlag(Attr::VScroll))
            return AnswerText("");
        const auto [low, high] = list.scroller_.GetBarRange(list.hwnd);
        return AnswerLong(prop == Prop::RangeLow ? low : high);
    }

    // n is a column number from 1; 0 leaves cell mode. With 5 columns, 3 makes column index 2
    // current and scrolls it into view, while 9 turns cell mode on but keeps the current column. A
    // negative number does the same as 9, since as an unsigned value it is larger than the column
    // count.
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
        // The selected row is repainted either way, since cell mode changes how the selection is
        // shown.
        list.scroller_.InvalidateRow(list.selection_.Row());
        return true;
    }

    // Setting the state that the list already has does nothing. Otherwise the flag changes first,
    // as the layout calls that follow must work with the new state.
    static Answer SetHScrollBar(L& list, int, const char*, std::int32_t n)
    {
        if (list.HasFlag(Attr::HScroll) != (n != 0)) {
            list.SetFlag(Attr::HScroll, n != 0);
            // The bar may not exist yet. SW_SHOWNA shows it without activating it.
            if (list.columnStepper.bar)
                ShowWindow(list.columnStepper.bar, n != 0 ? SW_SHOWNA : SW_HIDE);
            list.scroller_.ComputeRowArea();
            list.scroller_.UpdateVScroll();
            list.scroller_.PlaceHorizontalBar();
            InvalidateWindow(list);
        }
        return true;
    }

    // A negative height becomes 0, and 0 stands for no height of its own: GetLineHeight then
    // reports the measured one. The rows are measured first, because the row area, the scroll
    // range and the position rest on their height.
    static Answer SetLineHeight(L& list, int, const char*, std::int32_t n)
    {
        list.lineHeightSetting = std::max(ScaleY(list.window, n), 0);
        list.formatting_.MeasureRows();
        list.scroller_.ComputeRowArea();
        list.scroller_.UpdateVScroll();
        list.scroller_.ScrollTo(list.rowStepper.top);
        if (list.hwnd)
            InvalidateRect(list.hwnd, nullptr, TRUE);
        // Last, when the new row height is settled, so that an owner fits its list to the right
        // height. During creation the first argument is false and nobody is told.
        list.popup.FitList(!list.creating, list.listFlags & ListFlag::DropDown);
        return true;
    }

    // ---- Cells that answer through a part of the list: a member of the list, or with a null part the list ----

    template <auto part>
    static const auto& Part(const L& list)
    {
        // The branch not chosen is dropped at compile time; without that a null part would have to
        // compile as a member access.
        if constexpr (std::is_same_v<decltype(part), std::nullptr_t>)
            return list;
        else
            return list.*part;
    }

    // The same choice for writers, giving a part that can be changed.
    template <auto part>
    static auto& Part(L& list)
    {
        if constexpr (std::is_same_v<decltype(part), std::nullptr_t>)
            return list;
        else
            return list.*part;
    }

    // A reader takes the property when it asks for one.
    template <auto read, typename Owner>
    static decltype(auto) Read(const Owner& owner, int prop)
    {
        // Whether the reader accepts a property number is settled at compile time, so one reader
        // can serve a run of properties while another takes no argument. std::invoke reads data
        // members too: with &L::choice it gives the field itself.
        if constexpr (std::is_invocable_v<decltype(read), const Owner&, int>)
            return std::invoke(read, owner, prop);
        else
            return std::invoke(read, owner);
    }

    // Each use makes a plain function that fits PropertyRow::get. Long<&L::model_,
    // &ColumnModel::ColumnCount>, for instance, answers with list.model_.ColumnCount().
    template <auto part, auto read>
    static Answer Long(const L& list, int prop)
    {
        return AnswerLong(Read<read>(Part<part>(list), prop));
    }

    // As Long, for readers whose result is answered as a yes or no.
    template <auto part, auto read>
    static Answer Bool(const L& list, int prop)
    {
        return AnswerBool(Read<read>(Part<part>(list), prop));
    }

    // As Long, for readers that give a text.
    template <auto part, auto read>
    static Answer Text(const L& list, int prop)
    {
        return AnswerText(Read<read>(Part<part>(list), prop));
    }

    // As Long, for readers that give an address for other code to use.
    template <auto part, auto read>
    static Answer Address(const L& list, int prop)
    {
        return AnswerAddress(Read<read>(Part<part>(list), prop));
    }

    // The part answers itself.
    template <auto part, auto read>
    static Answer Answered(const L& list, int prop)
    {
        // The part's Answer goes through unchanged, so an empty one still passes the property on
        // to the columns and the base class.
        return Read<read>(Part<part>(list), prop);
    }

    // A writer takes the property and the number, or the text, or the number alone; one that answers nothing has
    // taken the property.
    template <auto write, typename Owner, typename... Arguments>
    static Answer Take(Owner& owner, Arguments... arguments)
    {
        // A void result cannot be turned into an Answer, so the call and the true are separate
        // steps here.
        if constexpr (std::is_void_v<std::invoke_result_t<decltype(write), Owner&, Arguments...>>) {
            std::invoke(write, owner, arguments...);
            return true;
        } else {
            // A writer that returns a plain false has thereby answered and stops the search; an
            // empty Answer is what passes the property on.
            return std::invoke(write, owner, arguments...);
        }
    }

    // Makes a function that fits PropertyRow::set from a part and one of its member functions. The
    // caller supplies the property, the text and the number, and those that the writer has no
    // parameter for are dropped.
    template <auto part, auto write>
    static Answer Write(L& list, int prop, const char* value, std::int32_t n)
    {
        // Owner is a reference type because of auto&, so the tests below ask whether the writer
        // can be called on a part that may be changed.
        auto& owner = Part<part>(list);
        using Owner = decltype(owner);
        if constexpr (std::is_invocable_v<decltype(write), Owner, int, std::int32_t>)
            return Take<write>(owner, prop, n);
        else if constexpr (std::is_invocable_v<decltype(write), Owner, const char*>)
            return Take<write>(owner, value);
        else
            return Take<write>(owner, n);
    }

    // ---- The list's own properties ----

    static Answer GetType(const L& list, int)
    {
        // A list of its own gives no answer here, so its type comes from further along the chain.
        if (list.IsDropDown())
            return AnswerLong(PopupListType);
        return std::nullopt;
    }

    // Columns count from 1 outside and from 0 inside, with -1 for none. Of 4 columns, 2 is kept as
    // 1, while 0 or 5 is kept as -1.
    static Answer SetSortColumn(L& list, int, const char*, std::int32_t n)
    {
        list.palette_.sortColumn = n >= 1 && n <= list.model_.ColumnCount() ? n - 1 : -1;
        InvalidateWindow(list);
        return true;
    }

    // The control's own selected background; the selection box takes its shade from it.
    static Answer SetSelectedFill(L& list, int prop, const char* value, std::int32_t)
    {
        // The box colour and the rows are renewed only if the colours took the value, but the
        // property counts as taken in both cases.
        if (list.colours.SetProperty(prop, value)) {
            list.formatting_.ComputeBoxColor();
            list.scroller_.InvalidateRows();
        }
        return true;
    }

    // 0 removes the selection and, with marks, every mark.
    static Answer SetSelected(L& list, int, const char*, std::int32_t n)
    {
        // Row numbers go to select as they are; 0 becomes the largest unsigned number, which
        // stands for no row.
        list.select(n == 0 ? static_cast<unsigned>(-1) : static_cast<unsigned>(n), 0);
        return true;
    }

    static Answer GetVScrollBar(const L& list, int) { return AnswerBool(list.HasFlag(Attr::VScroll)); }

    // Nothing happens when the flag already has the wanted state, which spares the bar a redraw.
    static Answer SetVScrollBar(L& list, int, const char*, std::int32_t n)
    {
        if (list.HasFlag(Attr::VScroll) == (n != 0))
            return true;
        list.SetFlag(Attr::VScroll, n != 0);
        // Windows hides a standard scroll bar whose lowest and highest positions are equal, so the
        // range 0 to 0 takes the bar away.
        if (n == 0 && list.hwnd)
            SetScrollRange(list.hwnd, SB_VERT, 0, 0, TRUE);
        else
            list.scroller_.UpdateVScroll();
        return true;
    }

    // The counterpart of SetCellMode: the column index goes back to a number from 1, and 0 says
    // that cell mode is off.
    static Answer GetCellColumn(const L& list, int)
    {
        return AnswerLong(list.selection_.CellMode() ? list.columnStepper.column + 1 : 0);
    }

    // The Round flag holds this setting for a LIST.
    static Answer GetNoBar(const L& list, int) { return AnswerBool(list.HasFlag(Attr::Round)); }

    static Answer SetNoBar(L& list, int, const char*, std::int32_t n)
    {
        list.SetFlag(Attr::Round, n != 0);
        list.scroller_.InvalidateRows();
        return true;
    }

    static Answer GetFlat(const L& list, int) { return AnswerBool(list.HasFlag(Attr::Flat)); }

    // A flat header has no raised border below its lines, so the rows move up or down by it.
    static Answer SetFlat(L& list, int, const char*, std::int32_t n)
    {
        if (list.HasFlag(Attr::Flat) != (n != 0)) {
            // Must be read before the flag changes, since HeaderChanged is given the former state.
            // A drop-down list stores the flag but neither moves its rows nor repaints here.
            const bool wasRaised = list.Raised();
            list.SetFlag(Attr::Flat, n != 0);
            if (!(list.listFlags & ListFlag::DropDown)) {
                list.HeaderChanged(wasRaised);
                InvalidateWindow(list);
            }
        }
        return true;
    }

    // A popup list is never transparent.
    static Answer SetTransparent(L& list, int, const char*, std::int32_t n)
    {
        // Both a drop-down list and an unchanged setting count as taken, so the property does not
        // travel on to the base class.
        if ((list.listFlags & ListFlag::DropDown) || list.HasFlag(Attr::Trn) == (n != 0))
            return true;
        list.SetFlag(Attr::Trn, n != 0);
        if (list.hwnd) {
            // The flag is already set, so the border is applied for the new state. The row area
            // comes after it, because another border can leave the client area another size.
            RedrawAfterMove(list);
            list.scroller_.ComputeRowArea();
        }
        return true;
    }

    // The height that was set, or the measured one if that is 0, turned back from pixels into the
    // units that SetLineHeight takes.
    static Answer GetLineHeight(const L& list, int)
    {
        return AnswerLong(UnscaleY(list.window, list.lineHeightSetting ? list.lineHeightSetting : list.lineHeight_));
    }

    // Kept in pixels, and turned into the same units as the line height.
    static Answer GetHeaderHeight(const L& list, int)
    {
        return AnswerLong(UnscaleY(list.window, list.rowGeometry.HeaderHeight()));
    }

    // The property is taken even when SetItems ignores the number.
    static Answer SetItemsProperty(L& list, int, const char*, std::int32_t n)
    {
        SetItems(list, n);
        return true;
    }

    // The cast comes before the address is taken: the ListCellQuery part of the list may lie at
    // another address than the list itself, and whoever reads the property has to cast it back to
    // exactly this type.
    static Answer GetCellQuery(const L& list, int) { return AnswerAddress(static_cast<const ListCellQuery*>(&list)); }

    static Answer GetThemeActive(const L& list, int) { return AnswerBool(list.GetTheme() != nullptr); }

    // An empty EXTEND reads as no property at all.
    static Answer GetExtend(const L& list, int)
    {
        // The false is an answer, so neither the columns nor the base class is asked for the
        // property.
        if (list.extendText_.empty())
            return false;
        return AnswerText(list.extendText_);
    }

    static Answer SetExtend(L& list, int, const char* value, std::int32_t)
    {
        // A null value empties the text, as a string cannot be made from a null pointer.
        list.extendText_ = value ? value : "";
        return true;
    }

    static Answer GetOldTreeColour(const L& list, int) { return AnswerBool(list.oldTreeColor_); }

    static Answer SetOldTreeColour(L& list, int, const char*, std::int32_t n)
    {
        list.oldTreeColor_ = n != 0;
        // The setting concerns the outline's colours, so one column is repainted, and none when
        // there is no tree column.
        RedrawTreeColumn(list, list.model_.treeColumn);
        return true;
    }

    // The order of the rows does not matter, as no two share a property. A row for a run relies on
    // the numbers between its ends belonging to the same group. A null reader or writer sends the
    // property on, as for reading Trn or writing Type.
    static constexpr PropertyRow Rows[] = {
        {Prop::Type, Prop::Type, GetType, nullptr},
        {Prop::VLBVal, Prop::VLBVal, Long<&L::rowModel_, &ListRowModel::VlbValue>,
         Write<&L::rowModel_, &ListRowModel::SetVlbValue>},
        {Prop::VLBProc, Prop::VLBProc, Long<&L::rowModel_, &ListRowModel::VlbProcedure>,
         Write<&L::rowModel_, &ListRowModel::UseProcedure>},
        {ListProp::GridColor, ListProp::GridColor, Long<&L::palette_, &ListColours::GridColourValue>,
         Write<&L::palette_, &ListColours::SetGridColour>},
        {ListProp::HeaderTextColor, ListProp::HeaderBackColor, Long<&L::palette_, &ListColours::ColourOfSet>,
         Write<&L::palette_, &ListColours::SetHeaderColour>},
        {ListProp::SortedHeaderTextColor, ListProp::SortedBackColor, Long<&L::palette_, &ListColours::ColourOfSet>,
         Write<&L::palette_, &ListColours::SetSortedColour>},
        {ListProp::HasSortColumn, ListProp::HasSortColumn, Bool<&L::palette_, &ListColours::ShowsSortColumn>,
         Write<&L::palette_, &ListColours::ShowSortColumn>},
        {ListProp::SortColumn, ListProp::SortColumn, Long<&L::palette_, &ListColours::SortColumnNumber>, SetSortColumn},
        {Prop::SelectedFillColor, Prop::SelectedFillColor, nullptr, SetSelectedFill},
        // Where each button went down, moved and went up.
        {ListProp::MouseDownRow, ListProp::MouseUpRow, Long<&L::hits_, &ListHits::RowProperty>,
         Write<&L::hits_, &ListHits::SetRowProperty>},
        {ListProp::MouseDownColumn, ListProp::MouseUpColumn, Long<&L::hits_, &ListHits::ColumnProperty>,
         Write<&L::hits_, &ListHits::SetColumnProperty>},
        {ListProp::MouseDownZone, ListProp::MouseUpZone, Long<&L::hits_, &ListHits::ZoneProperty>,
         Write<&L::hits_, &ListHits::SetZoneProperty>},
        {Prop::Format, Prop::Format, Text<&L::formatting_, &ListFormatting::BuiltFormat>,
         Write<&L::formatting_, &ListFormatting::TakeFormat>},
        {Prop::Selected, Prop::Selected, Long<nullptr, &L::choice>, SetSelected},
        {Prop::VScrollPos, Prop::VScrollPos, Long<&L::scroller_, &ListScroller::VScrollPosition>,
         Write<&L::scroller_, &ListScroller::SetVScrollPosition>},
        {Prop::HScrollPos, Prop::HScrollPos, Answered<&L::scroller_, &ListScroller::AnswerHScrollPosition>,
         Write<&L::scroller_, &ListScroller::SetHScrollPosition>},
        {Prop::HScroll, Prop::HScroll, nullptr, SetHScrollBar},
        {Prop::PropVScroll, Prop::PropVScroll, Bool<&L::scroller_, &ListScroller::ProportionalBar>,
         Write<&L::scroller_, &ListScroller::SetProportionalBar>},
        {Prop::VScroll, Prop::VScroll, GetVScrollBar, SetVScrollBar},
        {Prop::RangeLow, Prop::RangeLow, GetRange, nullptr},
        {Prop::RangeHigh, Prop::RangeHigh, GetRange, nullptr},
        {Prop::Column, Prop::Column, GetCellColumn, SetCellMode},
        {Prop::XOrigin, Prop::XOrigin, Long<&L::scroller_, &ListScroller::XOrigin>,
         Write<&L::scroller_, &ListScroller::SetXOrigin>},
        {Prop::YOrigin, Prop::YOrigin, Long<&L::scroller_, &ListScroller::YOrigin>,
         Write<&L::scroller_, &ListScroller::SetYOrigin>},
        {Prop::LineCount, Prop::LineCount, Long<&L::rowModel_, &ListRowModel::SourceCount>, nullptr},
        {Prop::WheelScroll, Prop::WheelScroll, Long<&L::rowStepper, &ListRowStepper::WheelDelta>,
         Write<&L::rowStepper, &ListRowStepper::SetWheelDelta>},
        {Prop::VCR, Prop::VCR, Bool<&L::vcr_, &ListVcrStrip::On>, SetVcrProperty},
        {Prop::VCRFeq, Prop::VCRFeq, Long<&L::vcr_, &ListVcrStrip::TargetFeq>, SetVcrProperty},
        {Prop::NoBar, Prop::NoBar, GetNoBar, SetNoBar},
        {Prop::Flat, Prop::Flat, GetFlat, SetFlat},
        {Prop::Trn, Prop::Trn, nullptr, SetTransparent},
        {Prop::Mark, Prop::Mark, Bool<&L::rowModel_, &ListRowModel::HasMarks>,
         Write<&L::rowModel_, &ListRowModel::UseMarks>},
        {Prop::From, Prop::From, Text<&L::rowModel_, &ListRowModel::FromText>,
         Write<&L::rowModel_, &ListRowModel::UseText>},
        {Prop::LineHeight, Prop::LineHeight, GetLineHeight, SetLineHeight},
        {Prop::HeaderHeight, Prop::HeaderHeight, GetHeaderHeight, nullptr},
        {Prop::Items, Prop::Items, Long<&L::rowStepper, &ListRowStepper::PageRows>, SetItemsProperty},
        {Prop::ListMarks, Prop::ListMarks, Address<&L::rowModel_, &ListRowModel::MarksAddress>, nullptr},
        {Prop::ListContents, Prop::ListContents, Address<&L::rowModel_, &ListRowModel::ContentsAddress>, nullptr},
        {Prop::ListCellQuery, Prop::ListCellQuery, GetCellQuery, nullptr},
        {Prop::Last, Prop::Last, Long<&L::model_, &ColumnModel::ColumnCount>, nullptr},
        {Prop::ThemeActive, Prop::ThemeActive, GetThemeActive, nullptr},
        {Prop::Extend, Prop::Extend, GetExtend, SetExtend},
        {Prop::OldTreeColor, Prop::OldTreeColor, GetOldTreeColour, SetOldTreeColour},
        {Prop::Center, Prop::RightOffSet, nullptr, SetJustification},
    };

    // Compares each pair of rows once. Two runs overlap when each starts no later than the other
    // ends: 5 to 8 and 8 to 9 do, since 5 <= 9 and 8 <= 8, but 5 to 7 and 8 to 9 do not, since 8 >
    // 7.
    static constexpr bool NoRowsOverlap()
    {
        const std::span<const PropertyRow> rows = Rows;
        for (std::size_t one = 0; one < rows.size(); ++one) {
            // A run with its ends swapped would match no property at all, so it is refused as
            // well.
            if (rows[one].first > rows[one].last)
                return false;
            for (std::size_t other = one + 1; other < rows.size(); ++other) {
                if (rows[one].first <= rows[other].last && rows[other].first <= rows[one].last)
                    return false;
            }
        }
        return true;
    }

    // Searches from the top; with no overlaps, the first match is the sole one. Null means that
    // the table has no row for the property.
    static const PropertyRow* Find(int prop)
    {
        // The check stands inside a function body, where the struct is complete; a constexpr
        // member function cannot be evaluated earlier, among the struct's own declarations.
        static_assert(NoRowsOverlap(), "a property has one row");
        for (const PropertyRow& row : Rows) {
            if (prop >= row.first && prop <= row.last)
                return &row;
        }
        return nullptr;
    }
};

// The table comes first, then the column properties with index 0, then the base class. The first
// to give an answer ends the search, even if that answer is false.
bool ListControl::GetProperty(int prop) const
{
    if (const PropertyRow* row = PropertyRows::Find(prop); row && row->get) {
        if (const Answer answer = row->get(*this, prop))
            return *answer;
    }
    return GetColumnProperty({model_, window}, styles_, prop, 0) || BorderedControl::GetProperty(prop);
}

// The same order as for reading. The value is also turned into a number before the call, so a
// writer can use whichever form it needs.
bool ListControl::SetProperty(int prop, const char* value)
{
    if (const PropertyRow* row = PropertyRows::Find(prop); row && row->set) {
        if (const Answer answer = row->set(*this, prop, value, PropertyNumber(value)))
            return *answer;
    }
    return SetColumnProperty(model_, styles_, formatting_, prop, 0, value).Answer(hwnd) ||
           BorderedControl::SetProperty(prop, value);
}

// Each kind of indexed property goes to the part that holds it, and those that no part claims go
// to the base class.
bool ListControl::GetIndexProperty(int prop, int index) const
{
    // Without a column the bar colour is the list's selection box.
    if (prop == int{ListProp::ColumnBase} + int{ColumnAttr::BarColor} && index == 0)
        return AnswerLong(focusMark_.boxColour);
    // The icon names count one higher than the index: index 0 is name 1. SetIndexProperty shifts
    // by the same one.
    if (prop == Prop::IconList)
        return AnswerText(icons_.Name(index + 1));
    if (prop == Prop::DragID) {
        dragIds.PushId(index);
        return true;
    }
    // StyleLast itself is included, while ColumnEnd below is the first number past its run. For
    // both runs the base class gets what the list's own part does not answer.
    if (prop >= ListProp::StyleFontName && prop <= ListProp::StyleLast)
        return styles_.GetProperty(prop, index) || BorderedControl::GetIndexProperty(prop, index);
    if (prop >= ListProp::ColumnBase && prop < ListProp::ColumnEnd)
        return GetColumnProperty({model_, window}, styles_, prop, index) ||
               BorderedControl::GetIndexProperty(prop, index);
    return BorderedControl::GetIndexProperty(prop, index);
}

bool ListControl::SetIndexProperty(int prop, int index, const char* value)
{
    // The value is the number of the control that edits the column, with 0 for a null value. The
    // selected row is repainted afterwards, as its cells may now look different.
    if (prop == Prop::Edit) {
        editors_.AttachEditControl(index, value ? std::atoi(value) : 0);
        scroller_.InvalidateRow(selection_.Row());
        return true;
    }
    // The window is repainted only if the icon list reports a change, but the property is taken
    // regardless.
    if (prop == Prop::IconList) {
        if (icons_.Set(window, index + 1, value))
            PropertyRows::InvalidateWindow(*this);
        return true;
    }
    if (prop == Prop::DragID) {
        dragIds.SetId(index, value ? value : "");
        return true;
    }
    // Unlike the reader, the writer does not turn to the base class: a style property ends here
    // whether or not the styles took it. The whole window is repainted, as a style can be used in
    // many cells.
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
