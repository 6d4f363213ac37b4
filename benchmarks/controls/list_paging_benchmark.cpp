// Painting a page of a LIST and paging down through it: over 1,000,000 entries against 100, and against a system list
// view that asks for the same cells as it paints them.
#include "benchmark.h"
#include "support/description/description.h"
#include "support/queues.h"
#include "support/window/properties.h"

#include <morvane/control.h>
#include <morvane/reportscreen.h>
#include <morvane/screen.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int Rounds = 40;
constexpr int PagesARound = 5;
constexpr int ListWidth = 420;
constexpr int ListHeight = 300;
constexpr const char* ColumnsFormat = "160L(2)~Name~|60R(2)~Number~|80L(2)~Town~";

struct Entry {
    char name[20];
    std::int32_t number;
    char town[12];
};

void Fill(DeclaredQueue& queue, int count)
{
    auto& buffer = *reinterpret_cast<Entry*>(queue.data());
    for (int i = 0; i < count; ++i) {
        std::snprintf(buffer.name, sizeof buffer.name, "%-20s", ("Name " + std::to_string(i + 1)).c_str());
        buffer.number = i + 1;
        std::snprintf(buffer.town, sizeof buffer.town, "%-12s", i % 2 ? "Rome" : "Lyon");
        Mor$ADDqueue(queue);
    }
}

// Repaints the whole page again and again. Answers whether every repaint was done: none left the page to paint.
bool PaintPages(HWND list)
{
    SetFocus(list);
    int painted = 0;
    for (int round = 0; round < Rounds * PagesARound; ++round) {
        InvalidateRect(list, nullptr, FALSE);
        UpdateWindow(list);
        painted += !GetUpdateRect(list, nullptr, FALSE);
    }
    return painted == Rounds * PagesARound;
}

// Home, then a few pages down, each painted before the next.
void PageDown(HWND list)
{
    SetFocus(list);
    for (int round = 0; round < Rounds; ++round) {
        SendMessageA(list, WM_KEYDOWN, VK_HOME, 1);
        UpdateWindow(list);
        for (int page = 0; page < PagesARound; ++page) {
            SendMessageA(list, WM_KEYDOWN, VK_NEXT, 1);
            UpdateWindow(list);
        }
    }
}

// What PgDn does in the list view, without its key handling: the view scrolls on by a page less one row and the row
// that takes the selection is repainted. Its own handling of the key and of the selection visits every row under
// emulation, which would say nothing of the painting.
void MoveViewTo(HWND view, int row)
{
    // The view's top row follows as PgDn moves it: the selection on the last whole row shown.
    const int top = static_cast<int>(SendMessageA(view, LVM_GETTOPINDEX, 0, 0));
    const int page = static_cast<int>(SendMessageA(view, LVM_GETCOUNTPERPAGE, 0, 0));
    RECT item{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const int wanted = std::max(row - page + 1, 0);
    SendMessageA(view, LVM_SCROLL, 0, (wanted - top) * (item.bottom - item.top));
    RECT cell{LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(view, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    InvalidateRect(view, &cell, FALSE);
    UpdateWindow(view);
}

// Answers the top row at the end.
int ViewPageDown(HWND view)
{
    SetFocus(view);
    const int page = static_cast<int>(SendMessageA(view, LVM_GETCOUNTPERPAGE, 0, 0));
    for (int round = 0; round < Rounds; ++round) {
        int row = 0;
        MoveViewTo(view, row);
        for (int step = 0; step < PagesARound; ++step) {
            row += std::max(page - 1, 1);
            MoveViewTo(view, row);
        }
    }
    return static_cast<int>(SendMessageA(view, LVM_GETTOPINDEX, 0, 0));
}

// The system list view of the same columns, with its cells given as it asks for them, which are counted.
std::string cellText;
int cellsGiven = 0;

LRESULT CALLBACK ViewParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOA) {
        LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(lParam)->item;
        if (item.mask & LVIF_TEXT) {
            const int row = item.iItem + 1;
            cellText = item.iSubItem == 0   ? "Name " + std::to_string(row)
                       : item.iSubItem == 1 ? std::to_string(row)
                                            : (row % 2 == 0 ? "Rome" : "Lyon");
            item.pszText = cellText.data();
            ++cellsGiven;
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND SystemListView(HFONT font, int rows)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ViewParent;
    windowClass.lpszClassName = "ListPagingParent";
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassA(&windowClass);
    const HWND parent = CreateWindowExA(0, windowClass.lpszClassName, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 460, 0,
                                        ListWidth + 40, ListHeight + 60, nullptr, nullptr, nullptr, nullptr);
    const HWND view = CreateWindowExA(0, WC_LISTVIEWA, "",
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LVS_REPORT | LVS_OWNERDATA |
                                          LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                                      10, 10, ListWidth, ListHeight, parent, nullptr, nullptr, nullptr);
    SendMessageA(view, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const struct {
        const char* caption;
        int width;
        int format;
    } columns[] = {{"Name", 160, LVCFMT_LEFT}, {"Number", 60, LVCFMT_RIGHT}, {"Town", 80, LVCFMT_LEFT}};
    int index = 0;
    for (const auto& column : columns) {
        LVCOLUMNA description{};
        description.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        description.fmt = column.format;
        description.cx = column.width;
        description.pszText = const_cast<char*>(column.caption);
        SendMessageA(view, LVM_INSERTCOLUMNA, index++, reinterpret_cast<LPARAM>(&description));
    }
    SendMessageA(view, LVM_SETITEMCOUNT, rows, 0);
    LVITEMA selected{};
    selected.stateMask = selected.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(view, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
    return view;
}

} // namespace

int main()
{
    using namespace decl;
    DeclaredQueue few{Declare::String("Name", 20), Declare::Long("Number"), Declare::String("Town", 12)};
    DeclaredQueue many{Declare::String("Name", 20), Declare::Long("Number"), Declare::String("Town", 12)};
    Fill(few, 100);
    Fill(many, 1'000'000);
    const auto listOf = [&](DeclaredQueue& queue) {
        return Window(Pixels, At(0, 0, ListWidth + 40, ListHeight + 40),
                      List(Feq(1), At(10, 10, ListWidth, ListHeight), VScroll,
                           From(Variable{static_cast<QueueBlock*>(queue)}), Format(ColumnsFormat)));
    };
    const Opened fewWindow{listOf(few)};
    static_cast<screen*>(fewWindow.get())->Show();
    const HWND fewList = GetControlByEquate(fewWindow.get(), 1)->hwnd;
    const Opened manyWindow{listOf(many)};
    static_cast<screen*>(manyWindow.get())->Show();
    const HWND manyList = GetControlByEquate(manyWindow.get(), 1)->hwnd;
    const HWND view = SystemListView(reinterpret_cast<HFONT>(SendMessageA(manyList, WM_GETFONT, 0, 0)), 1'000'000);
    for (const HWND list : {fewList, manyList, view}) {
        SetFocus(list);
        UpdateWindow(list);
    }

    // Painting leaves the selection where it was, the same in both LISTs; five pages down it is on the same row of the
    // large LIST as of the small one, which has more than five pages. Painting a page of the list view asks for its
    // cells.
    const auto selected = [](const Opened& window) { return GetNumber({1, window.get()}, Prop::Selected); };
    const int viewPage = static_cast<int>(SendMessageA(view, LVM_GETCOUNTPERPAGE, 0, 0));
    const int viewLastRow = PagesARound * std::max(viewPage - 1, 1);
    bool manyPainted = false, fewPainted = false, viewPainted = false;
    int viewTop = -1;
    Compare(
        "LIST: painting a page, 1,000,000 entries / 100", 1.2, [&] { manyPainted = PaintPages(manyList); },
        [&] { fewPainted = PaintPages(fewList); },
        [&] { return manyPainted && fewPainted && selected(manyWindow) == selected(fewWindow); });
    Compare(
        "LIST: PgDn, 1,000,000 entries / 100", 1.2, [&] { PageDown(manyList); }, [&] { PageDown(fewList); },
        [&] { return selected(manyWindow) > 1 && selected(manyWindow) == selected(fewWindow); });
    Compare(
        "LIST: painting a page, 1,000,000 entries / virtual list view", 2.0,
        [&] { manyPainted = PaintPages(manyList); },
        [&] {
            cellsGiven = 0;
            viewPainted = PaintPages(view);
        },
        [&] { return manyPainted && viewPainted && cellsGiven >= Rounds * PagesARound * 3; });
    Compare(
        "LIST: PgDn, 1,000,000 entries / virtual list view", 2.0, [&] { PageDown(manyList); },
        [&] { viewTop = ViewPageDown(view); },
        [&] { return selected(manyWindow) > 1 && viewTop == std::max(viewLastRow - viewPage + 1, 0); });
    return 0;
}
