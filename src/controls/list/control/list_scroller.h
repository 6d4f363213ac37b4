// How a LIST scrolls: its row area, its vertical bar and row steps, its horizontal bar and the groups it shows, and
// the automatic scrolling while a selection is dragged past its ends. In IMM mode it does not move at all but reports
// scroll events, and the program reloads its rows. The list owns one and routes its scrolling to it.
#pragma once

#include "controls/list/columns/group_scrolling.h"
#include "controls/list/control/list_surface.h"

#include <windows.h>

#include <cstdint>
#include <utility>

class CellEditors;
class ColumnModel;
class ListColumnStepper;
class ListFocusMark;
class ListRepeatTimer;
class ListRowGeometry;
class ListRowModel;
class ListRowStepper;
class ListSelection;
class ListVcrStrip;

// What scrolling asks of the list.
class ScrollerHost {
public:
    // Attributes of the LIST that change how it scrolls: VSCROLL, HSCROLL, IMM and TRN.
    virtual bool HasAttribute(std::uint32_t attribute) const = 0;
    // The average width of a character of the list's font.
    virtual int CharWidth() const = 0;
    // In IMM mode a scroll request is reported to the program instead.
    virtual void ReportScroll(unsigned event) = 0;
    // The columns moved under the pointer: the hot caption follows.
    virtual void RecheckHover() = 0;

protected:
    ~ScrollerHost() = default;
};

// What scrolling moves and reads: the rows' area and steppers, the columns and where they stand, the focus mark and
// the cell editors that follow the rows, the VCR strip beside the horizontal bar, the selection that automatic
// scrolling drags along, the rows, and the list's timer and flags.
struct ScrollerParts {
    RECT& rowArea;
    ListRowStepper& rowStepper;
    ListColumnStepper& columnStepper;
    ColumnModel& columns;
    const ListRowGeometry& rowGeometry;
    ListFocusMark& focusMark;
    CellEditors& editors;
    const ListVcrStrip& vcr;
    ListSelection& selection;
    const ListRowModel& rows;
    ListRepeatTimer& timer;
    const std::uint32_t& listFlags;
};

class ListScroller {
public:
    ListScroller(const ScrollerParts& parts, const ListSurface& surface, ScrollerHost& host)
        : parts_(parts), surface_(surface), host_(host)
    {
    }
    ListScroller(const ListScroller&) = delete;
    ListScroller& operator=(const ListScroller&) = delete;

    // The client area less the strips below the rows, and the rows a page holds.
    void ComputeRowArea();
    void UpdateVScroll();
    void SetVScrollRange();
    void ScrollCommand(int code, int target);
    void ScrollTo(int top);
    bool SelectionOutOfView() const;
    // Brings the row into view.
    void RevealRow(int row);
    void ImmScrollEvent(int code, int position);
    void OnVScroll(WPARAM request);
    void SetVScrollPos(int code, int target);

    void CreateHorizontalBar();
    void PlaceHorizontalBar();
    // The range of the horizontal bar: 0 to 100 when one column scrolls its text on it, else 0 to the last position.
    void SetHBarRange(bool singleColumn);
    void OnHScroll(WPARAM request, HWND bar);
    void HScrollCommand(int code, int position);
    void ScrollHorizontalTo(int position);
    // Scrolling groups before the position are not shown; groups that never scroll stay at the left.
    void PlaceGroups(int position);
    void MakeColumnVisible(int column);
    // The group view that scrolling a group's columns works in.
    GroupScrollView ScrollView() const;

    // Scroll-bar wrappers: the list's own vertical bar (SB_VERT of the list window) or a bar control (SB_CTL).
    std::pair<int, int> GetBarRange(HWND window) const;
    int BarPos(HWND window, UINT mask) const;
    int HScrollPosition() const;
    void SetBarPos(HWND window, int position, bool redraw) const;
    void SetHBarPos(int position) const;

    // While a selection is dragged past the rows: 1 up, 2 down.
    void StartAutoScroll(int direction);
    void StopAutoScroll();
    void AutoScrollStep();
    bool AutoScrolling() const { return autoScrollDir_ != 0; }
    // A drag passing over the list sets the direction, and the list's timer steps it.
    void SetAutoScrollDirection(int direction) { autoScrollDir_ = direction; }

    void InvalidateRow(int row);
    // The header and the rows, without erasing; nothing without a window.
    void InvalidateRows() const;

    // The band of the groups' own scroll bars between the rows and the strip below them.
    int StripGap() const { return stripGap_; }

    // PROP:VScrollPos: the vertical bar's position; set, the rows follow it unless the list is IMM.
    std::int32_t VScrollPosition() const;
    void SetVScrollPosition(std::int32_t position);
    // PROP:HScrollPos: the horizontal bar's position, empty without the bar; set, the groups follow unless IMM.
    bool AnswerHScrollPosition() const;
    void SetHScrollPosition(std::int32_t position);
    // PROP:XOrigin and PROP:YOrigin: the first group shown and the top row, from 1.
    std::int32_t XOrigin() const;
    void SetXOrigin(std::int32_t origin) { ScrollHorizontalTo(origin - 1); }
    std::int32_t YOrigin() const;
    void SetYOrigin(std::int32_t origin) { ScrollTo(origin - 1); }
    // PROP:PropVScroll: the bar's thumb is as long as the page is of the rows.
    bool ProportionalBar() const { return proportionalBar_; }
    void SetProportionalBar(std::int32_t on);
    // For a new list, before it has a window.
    void StartProportional(bool on) { proportionalBar_ = on; }

private:
    HWND Window() const { return surface_.Window(); }
    bool Has(std::uint32_t attribute) const { return host_.HasAttribute(attribute); }
    int RowCount() const;
    bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

    const ScrollerParts parts_;
    const ListSurface& surface_;
    ScrollerHost& host_;
    int stripGap_ = 0;
    bool proportionalBar_ = false;
    int autoScrollDir_ = 0; // 0 none, 1 up, 2 down
};
