#include "controls/sheet/tab_strip.h"

#include <algorithm>
#include <array>

namespace {

// Moves an edge of that side inwards, and the sign of the direction away from a side.
constexpr std::array<int, 4> Inset{2, 2, -2, -2};
constexpr std::array<int, 4> Direction{1, 1, -1, -1};

} // namespace

LONG& Edge(RECT& rect, int side)
{
    switch (side & 3) {
    case 0: return rect.left;
    case 1: return rect.top;
    case 2: return rect.right;
    default: return rect.bottom;
    }
}

LONG Edge(const RECT& rect, int side)
{
    switch (side & 3) {
    case 0: return rect.left;
    case 1: return rect.top;
    case 2: return rect.right;
    default: return rect.bottom;
    }
}

int TabStrip::NextTab(int from, int step, bool enabledOnly) const
{
    for (int index = from + step; index >= 0 && index < Count(); index += step) {
        const TabPlace& tab = *tabs[index];
        if (!tab.Hidden() && !(enabledOnly && tab.Disabled()))
            return index;
    }
    return -1;
}

int TabStrip::ShownTabCount() const
{
    return static_cast<int>(std::ranges::count_if(tabs, [](const TabPlace* tab) { return !tab->Hidden(); }));
}

int TabStrip::EnabledTabCount() const
{
    return static_cast<int>(
        std::ranges::count_if(tabs, [](const TabPlace* tab) { return !tab->Hidden() && !tab->Disabled(); }));
}

int TabStrip::OrdinalOfTab(int index) const
{
    if (index < 0 || index >= Count() || tabs[index]->Hidden())
        return -1;
    int ordinal = 0;
    for (int before = 0; before < index; ++before)
        ordinal += tabs[before]->Hidden() ? 0 : 1;
    return ordinal;
}

int TabStrip::TabFromOrdinal(int ordinal) const
{
    if (ordinal < 0)
        return -1;
    for (int index = 0; index < Count(); ++index) {
        if (!tabs[index]->Hidden() && ordinal-- == 0)
            return index;
    }
    return -1;
}

void TabStrip::Layout(const RECT& client, int largest, int fixedExtent)
{
    const int s = tabSide;
    const int a = StripAxis();
    const int t = TextAxis();
    const int opp = Opposite();
    pageRect = client;
    stripRect = client;

    if (IsSingleRow()) {
        if (!join) {
            Edge(stripRect, a) += ArrowReserve();
            Edge(stripRect, a + 2) -= ArrowReserve();
        } else {
            Edge(stripRect, a + 2) -= 2 * ArrowReserve() - 4;
        }
    }
    for (const int moved : {s, (s + 3) % 4, (s + 1) % 4})
        Edge(stripRect, moved) += Inset[moved];

    int count = 0;
    for (const TabPlace* tab : tabs)
        count += tab->Size(t) > 0 ? 1 : 0;

    if (a != t) {
        // The captions run across the strip: one column, as thick as the largest caption.
        Edge(stripRect, opp) = Edge(stripRect, s) + largest * Direction[s];
        if (fixedExtent == 0)
            EqualiseTabs(largest);
        StackTabs();
    } else {
        ArrangeRows(count, Edge(stripRect, t), Edge(stripRect, t + 2));
        const int h = rowThickness;
        if (!noSheet) {
            Edge(stripRect, opp) = Edge(stripRect, s) + rowCount * h * Direction[s];
        } else {
            Edge(stripRect, opp) = Edge(client, opp);
            Edge(stripRect, s) = Edge(stripRect, opp) + rowCount * h * Direction[opp];
        }
        PlaceRows();
        StretchRows(Edge(stripRect, t), Edge(stripRect, t + 2));
    }

    if (IsSingleRow()) {
        const int across = (Edge(stripRect, s) + Edge(stripRect, opp)) / 2 - arrowSize / 2;
        int first = Edge(stripRect, a) - ArrowReserve();
        int second = Edge(stripRect, a + 2) + 4;
        if (join) {
            first = Edge(stripRect, a + 2) + 4;
            second = first + arrowSize;
        }
        arrows[0] = a == 0 ? POINT{first, across} : POINT{across, first};
        arrows[1] = a == 0 ? POINT{second, across} : POINT{across, second};
    }
    Edge(pageRect, s) = Edge(stripRect, opp);
    UpdateShownRange();
}

int TabStrip::CountRows(int start, int end) const
{
    const int t = TextAxis();
    int rows = 0;
    int x = end;
    for (const TabPlace* tab : tabs) {
        const int w = tab->Size(t);
        if (w <= 0)
            continue;
        if (x + w > end) {
            x = start;
            ++rows;
        }
        x += w;
    }
    return rows;
}

void TabStrip::ArrangeRows(int count, int start, int end)
{
    const int t = TextAxis();
    const int rows = CountRows(start, end);
    const int perRow = rows ? count / rows : 0;
    int x = end;
    int placed = 0;
    bool single = false;
    rowCount = 0;
    for (TabPlace* tab : tabs) {
        const int w = tab->Size(t);
        if (w <= 0)
            continue;
        if (!single && (x + w > end || placed > count - (rows - rowCount) * perRow)) {
            x = start;
            single = IsSingleRow();
            ++rowCount;
        }
        ++placed;
        tab->row = rowCount - 1;
        tab->Position(t) = x;
        if (x + w > end) {
            if (!IsSingleRow())
                tab->Size(t) = end - x;
            else if (w > end - start)
                tab->Size(t) = end - start;
        }
        x += w;
    }
}

void TabStrip::EqualiseTabs(int extent)
{
    const int t = TextAxis();
    for (TabPlace* tab : tabs) {
        if (tab->Size(t) > 0)
            tab->Size(t) = extent;
    }
}

void TabStrip::PlaceRows()
{
    const int t = TextAxis();
    for (TabPlace* tab : tabs) {
        if (tab->Size(t) > 0)
            PlaceInRow(*tab);
    }
}

void TabStrip::PlaceInRow(TabPlace& tab) const
{
    const int across = 1 - TextAxis();
    const int depth = (rowCount - tab.row) * rowThickness;
    const int opp = Edge(stripRect, Opposite());
    tab.Position(across) = tabSide < 2 ? opp - depth : opp + depth - rowThickness;
}

void TabStrip::StackTabs()
{
    const int t = TextAxis();
    const int across = 1 - t;
    rowCount = 0;
    int next = Edge(stripRect, across);
    for (TabPlace* tab : tabs) {
        if (tab->Size(t) <= 0)
            continue;
        rowCount = 1;
        tab->row = 0;
        tab->Position(t) = Edge(stripRect, t);
        tab->Position(across) = next;
        next += tab->Size(across);
    }
}

void TabStrip::StretchRows(int, int end)
{
    if (rowCount == 1 && !spread)
        return;
    const int t = TextAxis();
    int first = -1;
    for (int index = 0; index <= Count(); ++index) {
        const bool shown = index < Count() && tabs[index]->Size(t) > 0;
        if (first >= 0 && (index == Count() || (shown && tabs[index]->row != tabs[first]->row))) {
            StretchRow(first, index, end);
            first = -1;
        }
        if (shown && first < 0)
            first = index;
    }
}

void TabStrip::StretchRow(int first, int last, int end)
{
    const int t = TextAxis();
    const int lastTab = NextTab(last, -1, false);
    if (lastTab < first || lastTab < 0)
        return;
    int n = 0;
    for (int index = first; index <= lastTab; ++index)
        n += tabs[index]->Hidden() ? 0 : 1;
    const int remainder = end - tabs[lastTab]->FarEdge(t);
    // A row longer than the strip is left as it is.
    if (n == 0 || remainder <= 0)
        return;
    const int extra = remainder / n;
    int moved = 0;
    for (int index = first; index < lastTab; ++index) {
        TabPlace& tab = *tabs[index];
        if (tab.Hidden())
            continue;
        tab.Position(t) += moved;
        tab.Size(t) += extra;
        moved += extra;
    }
    TabPlace& tab = *tabs[lastTab];
    tab.Position(t) += moved;
    tab.Size(t) = end - tab.Position(t);
}

bool TabStrip::BringRowToFront(int index)
{
    if (index < 0 || index >= Count() || tabs[index]->Hidden())
        return false;
    const int row = tabs[index]->row;
    if (row == rowCount - 1)
        return false;
    for (TabPlace* tab : tabs) {
        if (tab->row == row)
            tab->row = rowCount - 1;
        else if (tab->row > row)
            --tab->row;
        if (tab->Size(TextAxis()) > 0)
            PlaceInRow(*tab);
    }
    return true;
}

void TabStrip::UpdateShownRange()
{
    const int a = StripAxis();
    const int first = FirstTab();
    const int last = LastTab();
    if (!IsSingleRow()) {
        firstShown = first;
        lastShown = last;
    } else {
        if (firstShown < first || firstShown > last || (firstShown >= 0 && tabs[firstShown]->Hidden()))
            firstShown = firstShown >= first && firstShown <= last ? NextTab(firstShown, 1, false) : first;
        lastShown = firstShown;
        if (firstShown != -1) {
            const int limit = Edge(stripRect, a + 2) - Edge(stripRect, a) + tabs[firstShown]->Position(a);
            for (int next = NextTab(lastShown, 1, false); next != -1 && tabs[next]->FarEdge(a) <= limit;
                 next = NextTab(next, 1, false))
                lastShown = next;
        }
    }
    scrollX = scrollY = 0;
    const int offset = firstShown == -1 ? 0 : tabs[firstShown]->Position(a) - Edge(stripRect, a);
    (a == 0 ? scrollX : scrollY) = offset;
}

void TabStrip::ScrollIntoView(int index)
{
    if (index < 0 || index >= Count())
        return;
    if (index < firstShown)
        firstShown = index;
    UpdateShownRange();
    while (index > lastShown && firstShown != -1 && firstShown < index) {
        firstShown = NextTab(firstShown, 1, false);
        UpdateShownRange();
    }
}

int TabStrip::HitTestTab(POINT point) const
{
    if (firstShown < 0)
        return -1;
    point.x += scrollX;
    point.y += scrollY;
    for (int index = firstShown; index <= lastShown && index < Count(); ++index) {
        const TabPlace& tab = *tabs[index];
        if (!tab.Hidden() && !tab.Disabled() && tab.tabX <= point.x && point.x < tab.tabX + tab.tabWidth &&
            tab.tabY <= point.y && point.y < tab.tabY + tab.tabHeight)
            return index;
    }
    return -1;
}

RECT TabStrip::TabRect(int index) const
{
    const TabPlace& tab = *tabs[index];
    return {tab.tabX - scrollX, tab.tabY - scrollY, tab.tabX + tab.tabWidth - scrollX,
            tab.tabY + tab.tabHeight - scrollY};
}

RECT TabStrip::ArrowRect(int which) const
{
    const POINT corner = arrows[which & 1];
    return {corner.x, corner.y, corner.x + arrowSize, corner.y + arrowSize};
}

bool TabStrip::ArrowsVisible() const
{
    return IsSingleRow() && !(firstShown == FirstTab() && lastShown == LastTab());
}

bool TabStrip::ArrowEnabled(int which, int current) const
{
    return IsSingleRow() && NextTab(current, which == 0 ? -1 : 1, false) != -1;
}
