// The properties of a LIST as a whole: what it reads and writes itself, before its base class.
#include "controls/list/control/list_control.h"

#include <morvane/deferred_moves.h>
#include <morvane/dynstr.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/threads.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// The type that a DROP's or COMBO's popup list reports.
constexpr int PopupListType = 270;

int ListPropIndex(int prop, int first)
{
    return prop - first;
}

} // namespace

void ListControl::SetItems(int rows)
{
    if (rows <= 0 || !hwnd)
        return;
    RECT place{};
    GetWindowRect(hwnd, &place);
    const int outside = (place.bottom - place.top) - (rowArea.bottom - rowArea.top);
    THREAD$DeferWindowPos(CurrentThreadRecord(), this, hwnd, nullptr, 0, 0, place.right - place.left,
                          rows * RowHeight() + HeaderHeight() + outside, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool ListControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Type:
        if (listFlags & (ListFlag::ComboList | ListFlag::DropDown))
            return AnswerLong(PopupListType);
        break;
    case Prop::VLBVal: return AnswerLong(contents_->GetVLBVal());
    case Prop::VLBProc: return AnswerLong(reinterpret_cast<std::intptr_t>(contents_->GetVLBProc()));
    case ListProp::GridColor: return AnswerLong(static_cast<std::int32_t>(gridColor));
    case ListProp::HeaderTextColor:
    case ListProp::HeaderBackColor:
    case ListProp::SortedHeaderTextColor:
    case ListProp::SortedHeaderBackColor:
    case ListProp::SortedTextColor:
    case ListProp::SortedBackColor: return AnswerLong(colorSet[ListPropIndex(prop, ListProp::HeaderTextColor)]);
    case ListProp::HasSortColumn: return AnswerBool(showsSortColumn_);
    case ListProp::SortColumn: return AnswerLong(showsSortColumn_ ? sortColumn + 1 : 0);
    case ListProp::MouseDownRow:
    case ListProp::MouseMoveRow:
    case ListProp::MouseUpRow: return AnswerLong(hitRow[ListPropIndex(prop, ListProp::MouseDownRow)] + 1);
    case ListProp::MouseDownColumn:
    case ListProp::MouseMoveColumn:
    case ListProp::MouseUpColumn: return AnswerLong(hitColumn[ListPropIndex(prop, ListProp::MouseDownColumn)] + 1);
    case ListProp::MouseDownZone:
    case ListProp::MouseMoveZone:
    case ListProp::MouseUpZone: return AnswerLong(hitZone[ListPropIndex(prop, ListProp::MouseDownZone)]);
    case Prop::Format: return AnswerText(model_.BuildFormat(window));
    case Prop::Selected: return AnswerLong(choice());
    case Prop::VScrollPos: return AnswerLong(BarPos(hwnd, SIF_POS));
    case Prop::HScrollPos:
        if (!columnStepper.bar)
            return AnswerText("");
        return AnswerLong(HScrollPosition());
    case Prop::PropVScroll: return AnswerBool(propVScroll_);
    case Prop::RangeLow:
    case Prop::RangeHigh: {
        const_cast<ListControl*>(this)->checkqueuechanged();
        if (!HasFlag(Attr::VScroll))
            return AnswerText("");
        const auto [low, high] = GetBarRange(hwnd);
        return AnswerLong(prop == Prop::RangeLow ? low : high);
    }
    case Prop::Column: return AnswerLong(CellMode() ? columnStepper.column + 1 : 0);
    case Prop::XOrigin: return AnswerLong(columnStepper.firstGroup + 1);
    case Prop::YOrigin: return AnswerLong(rowStepper.top + 1);
    case Prop::LineCount: return AnswerLong(contents_->RecordCount());
    case Prop::WheelScroll: return AnswerLong(rowStepper.wheelDelta);
    case Prop::VCR: return AnswerBool((listFlags & ListFlag::VcrOn) != 0);
    case Prop::VCRFeq: return AnswerLong(vcrTarget ? vcrTarget->feq : 0);
    case Prop::NoBar: return AnswerBool(HasFlag(Attr::Round));
    case Prop::Flat: return AnswerBool(HasFlag(Attr::Flat));
    case Prop::Mark: return AnswerBool(marks_ != nullptr);
    case Prop::From: {
        DynStr text;
        Rows().BuildFROMStr(text);
        return AnswerText(text.c_str());
    }
    case Prop::LineHeight: return AnswerLong(UnscaleY(window, lineHeightSetting ? lineHeightSetting : lineHeight_));
    case Prop::HeaderHeight: return AnswerLong(UnscaleY(window, HeaderHeight()));
    case Prop::Items: return AnswerLong(rowStepper.page);
    case Prop::ListMarks: return AnswerLong(reinterpret_cast<std::intptr_t>(marks_.get()));
    case Prop::ListContents: return AnswerLong(reinterpret_cast<std::intptr_t>(contents_.get()));
    case Prop::ListCellQuery:
        return AnswerLong(reinterpret_cast<std::intptr_t>(static_cast<const ListCellQuery*>(this)));
    case Prop::Last: return AnswerLong(model_.ColumnCount());
    case Prop::ThemeActive: return AnswerBool(GetTheme() != nullptr);
    case Prop::Extend:
        if (extendText_.empty())
            return false;
        return AnswerText(extendText_);
    case Prop::OldTreeColor: return AnswerBool(oldTreeColor_);
    case Prop::VScroll: return AnswerBool(HasFlag(Attr::VScroll));
    default: break;
    }
    return GetColumnProperty(prop, 0) || BorderedControl::GetProperty(prop);
}

bool ListControl::SetProperty(int prop, const char* value)
{
    const std::int32_t n = PropertyNumber(value);
    const auto setColour = [&](ColourValue& colour, bool repaint) {
        const bool changed = colour != n;
        colour = n;
        if (changed && repaint)
            RedrawRows();
        if (changed && repaint && hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    };
    switch (prop) {
    case Prop::Items: SetItems(n); return true;
    case ListProp::GridColor: {
        ColourValue grid = static_cast<ColourValue>(gridColor);
        setColour(grid, true);
        gridColor = static_cast<COLORREF>(grid);
        return true;
    }
    case ListProp::HeaderTextColor:
    case ListProp::HeaderBackColor: return setColour(colorSet[ListPropIndex(prop, ListProp::HeaderTextColor)], true);
    case ListProp::SortedHeaderTextColor:
    case ListProp::SortedHeaderBackColor:
    case ListProp::SortedTextColor:
    case ListProp::SortedBackColor:
        return setColour(colorSet[ListPropIndex(prop, ListProp::HeaderTextColor)], showsSortColumn_);
    case Prop::SelectedFillColor:
        if (colours.SetProperty(prop, value)) {
            ComputeBoxColor();
            RedrawRows();
        }
        return true;
    case ListProp::MouseDownRow:
    case ListProp::MouseMoveRow:
    case ListProp::MouseUpRow: hitRow[ListPropIndex(prop, ListProp::MouseDownRow)] = n - 1; return true;
    case ListProp::MouseDownColumn:
    case ListProp::MouseMoveColumn:
    case ListProp::MouseUpColumn: hitColumn[ListPropIndex(prop, ListProp::MouseDownColumn)] = n - 1; return true;
    case ListProp::MouseDownZone:
    case ListProp::MouseMoveZone:
    case ListProp::MouseUpZone:
        hitZone[ListPropIndex(prop, ListProp::MouseDownZone)] = static_cast<std::uint8_t>(n);
        return true;
    case Prop::NoBar:
        SetFlag(Attr::Round, n != 0);
        RedrawRows();
        return true;
    case Prop::Flat:
        if (HasFlag(Attr::Flat) != (n != 0)) {
            SetFlag(Attr::Flat, n != 0);
            if (!(listFlags & ListFlag::DropDown) && hwnd)
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        return true;
    case Prop::Trn:
        if ((listFlags & ListFlag::DropDown) || HasFlag(Attr::Trn) == (n != 0))
            return true;
        SetFlag(Attr::Trn, n != 0);
        if (hwnd) {
            RedrawAfterMove();
            ComputeRowArea();
        }
        return true;
    case Prop::Format:
        SetFormat(value ? value : "");
        Refresh();
        return true;
    case Prop::Column:
        if (n != 0) {
            listFlags |= ListFlag::CellMode;
            if (static_cast<std::uint32_t>(n) <= static_cast<std::uint32_t>(model_.ColumnCount())) {
                columnStepper.column = n - 1;
                MakeColumnVisible(columnStepper.column);
            }
        } else {
            listFlags &= ~ListFlag::CellMode;
        }
        InvalidateRow(selected_);
        return true;
    case Prop::VCR:
    case Prop::VCRFeq:
        if (prop == Prop::VCR)
            SetVcr(n != 0, 0, nullptr);
        else
            SetVcr(true, n, nullptr);
        ComputeRowArea();
        UpdateVScroll();
        PlaceHorizontalBar();
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    case Prop::HScrollPos:
        if (HasFlag(Attr::HScroll) && columnStepper.bar) {
            SetHBarPos(n);
            if (!HasFlag(Attr::Imm))
                SendMessageA(hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, n),
                             reinterpret_cast<LPARAM>(columnStepper.bar));
        }
        return true;
    case Prop::HScroll:
        if (HasFlag(Attr::HScroll) != (n != 0)) {
            SetFlag(Attr::HScroll, n != 0);
            if (columnStepper.bar)
                ShowWindow(columnStepper.bar, n != 0 ? SW_SHOWNA : SW_HIDE);
            ComputeRowArea();
            UpdateVScroll();
            PlaceHorizontalBar();
            if (hwnd)
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        return true;
    case Prop::VScrollPos:
        if (!hwnd)
            return true;
        if (HasFlag(Attr::Imm)) {
            SetBarPos(hwnd, n, true);
            return true;
        } else {
            SetBarPos(hwnd, n, false);
            SendMessageA(hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, n), 0);
        }
        return true;
    case Prop::VScroll:
        if (HasFlag(Attr::VScroll) != (n != 0)) {
            SetFlag(Attr::VScroll, n != 0);
            if (n == 0 && hwnd)
                SetScrollRange(hwnd, SB_VERT, 0, 0, TRUE);
            else
                UpdateVScroll();
        }
        return true;
    case Prop::PropVScroll:
        propVScroll_ = n != 0;
        UpdateVScroll();
        return true;
    case Prop::WheelScroll: rowStepper.wheelDelta = std::max(n, 1); return true;
    case Prop::Right:
    case Prop::Left:
    case Prop::Decimal:
    case Prop::Center:
    case Prop::RightOffSet:
    case Prop::LeftOffSet:
    case Prop::DecimalOffSet:
    case Prop::CenterOffSet:
        if (!control::SetProperty(prop, value))
            return false;
        Reformat();
        return true;
    case Prop::VLBVal:
        vlbValue = n;
        contents_->SetVLBVal(vlbValue);
        return true;
    case Prop::From: ReplaceContents(ListContents::ForText(value)); return true;
    case Prop::VLBProc:
        ReplaceContents(
            ListContents::ForProcedure(reinterpret_cast<VlbProcedure>(static_cast<std::intptr_t>(n)), vlbValue));
        return true;
    // PROP:Selected 0 removes the selection and, with marks, every mark.
    case Prop::Selected: select(n == 0 ? static_cast<unsigned>(-1) : static_cast<unsigned>(n), 0); return true;
    case Prop::Mark:
        if (n == 0) {
            ReleaseMarks();
            RedrawRows();
        } else if (marks_) {
            SyncMarks();
        }
        return true;
    case Prop::LineHeight:
        lineHeightSetting = std::max(ScaleY(window, n), 0);
        MeasureRows();
        ComputeRowArea();
        UpdateVScroll();
        ScrollTo(rowStepper.top);
        if (hwnd)
            InvalidateRect(hwnd, nullptr, TRUE);
        RefreshOwnerText();
        return true;
    case Prop::Extend: extendText_ = value ? value : ""; return true;
    case Prop::XOrigin: ScrollHorizontalTo(n - 1); return true;
    case Prop::YOrigin: ScrollTo(n - 1); return true;
    case Prop::OldTreeColor:
        oldTreeColor_ = n != 0;
        RedrawTreeColumn(model_.treeColumn);
        return true;
    case ListProp::HasSortColumn:
        showsSortColumn_ = n != 0;
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    case ListProp::SortColumn:
        sortColumn = n >= 1 && n <= model_.ColumnCount() ? n - 1 : -1;
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
        return true;
    default: break;
    }
    return SetColumnProperty(prop, 0, value) || BorderedControl::SetProperty(prop, value);
}
