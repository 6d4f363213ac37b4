// The geometry of a SHEET's tab strip: rows, the row next to the page, scrolling of a single row between two arrows,
// and hit testing. It needs no window: the SHEET measures the tabs and hands over its client rectangle.
//
// Sides are numbered as the coordinates of a RECT: 0 left, 1 top, 2 right, 3 bottom. Axis 0 is x, axis 1 is y.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The program's settings for a tab, in TabPlace::tabFlags.
namespace TabFlag {
enum : std::uint8_t { Req = 0x01, Hidden = 0x02, Disabled = 0x04 };
}

// Where one tab lies in the strip, in client coordinates before scrolling. Row 0 is the one farthest from the page.
struct TabPlace {
    int tabX = 0, tabY = 0, tabWidth = 0, tabHeight = 0;
    int row = 0;
    std::uint8_t tabFlags = 0; // TabFlag

    bool Hidden() const { return (tabFlags & TabFlag::Hidden) != 0; }
    bool Disabled() const { return (tabFlags & TabFlag::Disabled) != 0; }
    int Position(int axis) const { return axis == 0 ? tabX : tabY; }
    int& Position(int axis) { return axis == 0 ? tabX : tabY; }
    int Size(int axis) const { return axis == 0 ? tabWidth : tabHeight; }
    int& Size(int axis) { return axis == 0 ? tabWidth : tabHeight; }
    int FarEdge(int axis) const { return Position(axis) + Size(axis); }
};

LONG& Edge(RECT& rect, int side);
LONG Edge(const RECT& rect, int side);

class TabStrip {
public:
    // The tabs in the SHEET's list order; the SHEET keeps them in step with its children.
    std::vector<TabPlace*> tabs;

    // Settings.
    int tabSide = 1;
    bool verticalText = false;
    bool hscroll = false;
    bool join = false;
    bool noSheet = false;
    bool spread = false;
    int arrowSize = 0;
    int rowThickness = 0; // the size of every tab across its caption

    // What the last layout found.
    int rowCount = 0;
    int firstShown = -1;
    int lastShown = -1;
    int scrollX = 0;
    int scrollY = 0;
    RECT pageRect{};
    RECT stripRect{};
    POINT arrows[2]{}; // top left corners of the first and second arrow

    int Count() const { return static_cast<int>(tabs.size()); }
    bool IsSingleRow() const { return join || hscroll; }
    int ArrowReserve() const { return arrowSize + 4; }
    // 0 for a strip above or below, 1 for one on the left or right.
    int StripAxis() const { return tabSide == 1 || tabSide == 3 ? 0 : 1; }
    int TextAxis() const { return verticalText ? 1 : 0; }
    int Opposite() const { return (tabSide + 2) % 4; }

    // The first index from + step, from + 2 step, ... of a tab that is not hidden (nor, with enabledOnly, disabled);
    // -1 when there is none.
    int NextTab(int from, int step, bool enabledOnly) const;
    int FirstTab() const { return NextTab(-1, 1, false); }
    int FirstEnabledTab() const { return NextTab(-1, 1, true); }
    int LastTab() const { return NextTab(Count(), -1, false); }
    int ShownTabCount() const;
    int EnabledTabCount() const;
    // Between list indices and the ordinals among the shown tabs; -1 where there is none.
    int OrdinalOfTab(int index) const;
    int TabFromOrdinal(int ordinal) const;

    // Lays the tabs out. Each tab's extent along its caption must be measured already (0 for a hidden tab), and
    // its size across the caption set; `largest` is the largest extent, `fixedExtent` the SHEET's fixed tab size
    // along the caption (0 for sizes from the captions).
    void Layout(const RECT& client, int largest, int fixedExtent);
    // Brings the row of the tab next to the page; false when nothing moved.
    bool BringRowToFront(int index);
    void UpdateShownRange();
    void ScrollIntoView(int index);

    // Points in client coordinates.
    int HitTestTab(POINT point) const;
    RECT TabRect(int index) const; // in client coordinates, scrolled
    RECT ArrowRect(int which) const;
    bool ArrowsVisible() const;
    // Whether a shown tab lies before (first arrow) or after (second arrow) the current one.
    bool ArrowEnabled(int which, int current) const;

private:
    void ArrangeRows(int count, int start, int end);
    int CountRows(int start, int end) const;
    // Gives every shown tab the same extent along its caption.
    void EqualiseTabs(int extent);
    // Sets every shown tab across the strip from its row, `rowThickness` a row.
    void PlaceRows();
    void PlaceInRow(TabPlace& tab) const;
    void StackTabs();
    void StretchRows(int start, int end);
    void StretchRow(int first, int last, int end);
};
