// The MDI tab bar: a strip above or below the MDI client with a tab for each thread's MDI window, a close button and
// two scroll buttons. It lives on the frame's thread.
#pragma once

#include "foundation/errors/unwinding.h"

#include <windows.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class ApplicationFrame;

class TabBar {
public:
    static constexpr int colourCount = 8;
    enum Button { NoButton, CloseButton, ScrollLeftButton, ScrollRightButton };

    struct TabEntry {
        HWND hwnd;
        std::string title;
        RECT rect; // in strip coordinates
    };

    // What the frame holds the bar with. Letting go of it destroys the bar's window at once, but frees the bar only
    // once none of the bar's operations runs: the waits in them answer the messages sent to the frame's thread, and one
    // of those may switch the bar off, under a paint or a rebuild that goes on reading the bar after its wait.
    struct Discard {
        void operator()(TabBar* bar) const;
    };
    using Held = std::unique_ptr<TabBar, Discard>;

    explicit TabBar(ApplicationFrame& frame);
    ~TabBar();
    TabBar(const TabBar&) = delete;

    void Create();
    void Destroy();
    void Enable(bool on);
    void SetStyle(int style);
    void SetOrientation(int orientation);
    bool SetColour(int index, COLORREF colour);
    COLORREF GetColour(int index) const;

    // Rebuilds the tabs and selects the client's active child, whichever window's report asked for the rebuild. Asked
    // again while a rebuild waits for the window list, it leaves the tabs to that rebuild, which then selects the
    // active child as it is after the wait.
    void Update();
    // Selects the child's tab; a child of the client that has none (one that the program made itself) leaves no tab
    // selected.
    void SelectActive(HWND child);
    void Position();
    void Invalidate() const;

    HWND Hwnd() const { return hwnd; }
    // Switched on and placed, also while the frame is not shown yet.
    bool Enabled() const { return enabled; }
    int Height() const;
    const std::vector<TabEntry>& Tabs() const { return tabs; }
    int ActiveTab() const { return active; }
    int ScrollOffset() const { return offset; }
    int StripWidth() const { return stripWidth; }
    RECT ButtonRect(int which) const;
    RECT TabRect(const TabEntry& tab) const;
    int VisibleWidth() const;
    int HitTestButton(POINT point) const;
    int HitTestTab(POINT point) const;
    void ScrollLeft(int pixels);
    void ScrollRight(int pixels);

private:
    struct MeasuringContext;

    // Keeps the bar for as long as an operation of it runs, unwound or not; the last to end frees a discarded bar.
    class Busy {
    public:
        explicit Busy(TabBar& bar) : ended{End{bar}} { ++bar.busy; }

    private:
        struct End {
            void operator()() const;
            TabBar& bar;
        };

        Finally<End> ended;
    };

    // The name of the bar's window class, registered on first use; null when that fails.
    static const char* RegisterClass();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT id, WPARAM wParam, LPARAM lParam);
    void Relayout();
    void RebuildTabs();
    // The part of a rebuild that reads the list of windows and makes the tabs; false when the bar was destroyed while
    // it waited for the list.
    bool MakeTabs();
    // Measures the tab's title and places it at x, which moves on past it.
    void MakeTab(MeasuringContext& context, TabEntry& tab, int& x) const;
    // While updates are open the bar is not redrawn.
    void BeginUpdate();
    void EndUpdate();
    void EnsureActiveVisible();
    bool IsTabVisible(const RECT& rect) const { return rect.right > 0 && rect.left < VisibleWidth(); }
    bool CanScrollLeft() const { return offset > 0; }
    bool CanScrollRight() const { return offset + VisibleWidth() < stripWidth; }
    bool HasActiveTab() const { return !tabs.empty() && active >= 0; }
    RECT ButtonsArea() const;
    void OnLeftButtonDown(POINT point);
    void OnLeftButtonUp();
    void OnTimer();

    // Painting. What it needs of the tabs' windows is looked up in the window list before it begins, one look for each
    // tab in order: the wait for the list answers the messages sent to the frame's thread, and those can rebuild the
    // tabs, so nothing that paints them may wait.
    struct TabLook {
        bool open = false; // closing or gone: the tab is drawn without its icon and title
        HICON icon = nullptr;
    };
    using TabLooks = std::vector<TabLook>;
    TabLooks LookUpTabs() const;
    void Paint(HDC dc, const TabLooks& looks) const;
    void PaintBackground(HDC dc) const;
    void PaintButtons(HDC dc) const;
    void PaintTabs(HDC dc, const TabLooks& looks) const;
    void PaintPathTabs(HDC dc, const TabLooks& looks, HFONT bold, HPEN black, HPEN grey) const;
    void Paint3DTabs(HDC dc, const TabLooks& looks, HFONT bold) const;
    void PaintFlatTabs(HDC dc, const TabLooks& looks, HFONT bold) const;
    void DrawTabContent(const TabEntry& tab, const TabLook& look, HDC dc, RECT rect) const;
    COLORREF Background() const;
    COLORREF PaletteColour(int index) const;

    ApplicationFrame& frame;
    HWND hwnd = nullptr;
    std::vector<TabEntry> tabs; // from left to right
    RECT bar{};
    int style = 0;
    int orientation = 0;
    int stripWidth = 0;
    int offset = 0;
    int redrawSuspension = 0;
    int busy = 0;           // operations of the bar running now, nested in each other's waits
    bool discarded = false; // let go of by the frame while busy: freed when the last operation ends
    bool enabled = false;
    bool rebuilding = false; // a rebuild is under way: one asked meanwhile leaves the tabs to it
    // A request for a rebuild has asked to select the active child's tab, which the running rebuild does as it ends.
    bool selectionDue = false;
    std::array<COLORREF, colourCount> colours;
    int hot = -1;
    int active = -1;
    int hotButton = NoButton;
    int pressedButton = NoButton;
};

// The tab bar's geometry: icon and button size, and the first tab's left edge.
namespace TabGeometry {
int IconWidth();
int IconHeight();
inline constexpr int firstTab = 20;
inline constexpr int tabInset = 10;
} // namespace TabGeometry
