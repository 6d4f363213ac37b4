// The MDI tab bar's window, its list of tabs and its behaviour.
#include "window/frame/tab_bar.h"

#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"

#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/frame/application_frame.h"
#include "window/screens/window_module.h"
#include "window/support/window_objects.h"

#include <morvane/screen.h>
#include <morvane/window_class.h>

#include <algorithm>

namespace {

constexpr const char* propertyName = "TABBAR";
constexpr UINT_PTR scrollTimer = 0x419;
constexpr UINT scrollInterval = 5;
constexpr int scrollStep = 4;
constexpr UINT measureFlags = DT_CALCRECT | DT_SINGLELINE | DT_EXTERNALLEADING | DT_HIDEPREFIX;
constexpr std::array<COLORREF, TabBar::colourCount> defaultColours{0x8000000F, 0xEDC7B3, 0x9FE6FF, 0xBCDCD0,
                                                                   0xB8B7F2,   0xE8BCCC, 0xC5CDB0, 0xA8CCF9};

class TabBarClass final : public wndclassinfo {
public:
    explicit TabBarClass(WNDPROC procedure) : procedure{procedure} {}

private:
    void FillClass(WNDCLASSEXA& description) override
    {
        description.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
        description.lpfnWndProc = procedure;
        description.hCursor = LoadCursor(nullptr, IDC_ARROW);
        description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        description.lpszClassName = "MorMDITabsClass";
    }

    WNDPROC procedure;
};

std::string TitleOf(HWND window)
{
    // Reading the text this way sends nothing to the window's thread, which may be waiting for the frame's.
    wchar_t wide[256]{};
    const int length = InternalGetWindowText(window, wide, static_cast<int>(std::size(wide)));
    if (length <= 0)
        return {};
    char narrow[512]{};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, narrow, sizeof narrow - 1, nullptr, nullptr);
    return std::string(narrow, static_cast<std::size_t>(std::max(bytes, 0)));
}

} // namespace

// A DC of the bar with the two fonts in which a title is measured.
struct TabBar::MeasuringContext : Pinned {
    explicit MeasuringContext(HWND window)
        : screen{window}, dc{screen.get()}, normal{static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))},
          bold{BoldOf(normal)}, selected{dc, normal}
    {
    }

    static HFONT BoldOf(HFONT normal)
    {
        LOGFONTA font{};
        GetObjectA(normal, sizeof font, &font);
        font.lfWeight = FW_BOLD;
        return CreateFontIndirectA(&font);
    }

    RECT Measure(const std::string& text)
    {
        RECT plain{};
        RECT heavy{};
        SelectObject(dc, normal);
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &plain, measureFlags);
        SelectObject(dc, bold.get());
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &heavy, measureFlags);
        SelectObject(dc, normal);
        RECT both;
        UnionRect(&both, &plain, &heavy);
        if (IsRectEmpty(&both))
            both = {0, 0, std::max(plain.right, heavy.right), std::max(plain.bottom, heavy.bottom)};
        return both;
    }

    const WindowDC screen;
    const HDC dc;
    const HFONT normal;
    const Owned<HFONT> bold;
    const Selected selected;
};

int TabGeometry::IconWidth()
{
    return GetSystemMetrics(SM_CXSMICON) - 2;
}

int TabGeometry::IconHeight()
{
    return GetSystemMetrics(SM_CYSMICON) - 2;
}

TabBar::TabBar(ApplicationFrame& frame) : frame{frame}, colours{defaultColours} {}

TabBar::~TabBar()
{
    Destroy();
}

// The bar is marked discarded before its window goes, and the drop runs as one of its operations: the last operation
// to end, this one unless another is under way, frees it, also when the program's code answered in a wait of the
// drop unwinds out of it.
void TabBar::Discard::operator()(TabBar* bar) const
{
    const Busy dropping{*bar};
    bar->discarded = true;
    bar->Destroy();
}

void TabBar::Busy::End::operator()() const
{
    if (--bar.busy == 0 && std::exchange(bar.discarded, false))
        delete &bar;
}

int TabBar::Height() const
{
    return GetSystemMetrics(SM_CYSMICON) + 14;
}

const char* TabBar::RegisterClass()
{
    static TabBarClass windowClass{WindowProc};
    return windowClass.Register() ? windowClass.ClassName() : nullptr;
}

void TabBar::Create()
{
    const Busy running{*this};
    const char* className = RegisterClass();
    if (!className)
        return;
    enabled = false;
    hwnd = CreateWindowExA(0, className, nullptr, WS_CHILD, 0, 0, 0, 0, frame.hwnd, nullptr, classbase::Instance(),
                           nullptr);
    if (!hwnd)
        return;
    SetPropA(hwnd, propertyName, this);
    RebuildTabs();
    SelectActive(frame.ActiveChildHwnd());
}

void TabBar::Destroy()
{
    const Busy running{*this};
    Enable(false);
    if (hwnd)
        DestroyWindow(hwnd);
    hwnd = nullptr;
}

void TabBar::Enable(bool on)
{
    if (systemSettings.hide)
        on = false;
    if (enabled == on || !hwnd)
        return;
    const Busy running{*this};
    {
        // The frame's layout reads it on other threads.
        const BarsLock held;
        enabled = on;
    }
    if (on) {
        Relayout();
        return;
    }
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    frame.Relayout();
    Invalidate();
}

void TabBar::SetStyle(int newStyle)
{
    if (std::exchange(style, newStyle) != newStyle)
        Invalidate();
}

void TabBar::SetOrientation(int newOrientation)
{
    if (std::exchange(orientation, newOrientation) != newOrientation && enabled) {
        const Busy running{*this};
        RebuildTabs();
        Relayout();
    }
}

bool TabBar::SetColour(int index, COLORREF colour)
{
    if (index < 0 || index >= colourCount)
        return false;
    colours[static_cast<std::size_t>(index)] = colour;
    Invalidate();
    return true;
}

COLORREF TabBar::GetColour(int index) const
{
    return index >= 0 && index < colourCount ? colours[static_cast<std::size_t>(index)] : static_cast<COLORREF>(-1);
}

void TabBar::Position()
{
    if (!enabled || !hwnd)
        return;
    const Busy running{*this};
    RECT area;
    ::GetClientRect(frame.hwnd, &area);
    frame.ClientArea(&area, false);
    const int y = orientation == 0 ? area.top : area.bottom - Height();
    SetWindowPos(hwnd, nullptr, area.left, y, area.right - area.left, Height(), SWP_NOZORDER | SWP_SHOWWINDOW);
}

void TabBar::BeginUpdate()
{
    if (++redrawSuspension == 1 && hwnd)
        SendMessageA(hwnd, WM_SETREDRAW, FALSE, 0);
}

void TabBar::EndUpdate()
{
    if (redrawSuspension > 0 && --redrawSuspension == 0 && hwnd)
        SendMessageA(hwnd, WM_SETREDRAW, TRUE, 0);
}

void TabBar::Relayout()
{
    {
        // Ended however it is left: a message answered in the rebuild's wait may unwind out of it, and an update left
        // open would keep the bar from painting for good.
        BeginUpdate();
        const Finally ended{[this] { EndUpdate(); }};
        Position();
        frame.Relayout();
        RebuildTabs();
    }
    Invalidate();
}

void TabBar::Invalidate() const
{
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

void TabBar::Update()
{
    if (!hwnd || !enabled)
        return;
    const Busy running{*this};
    selectionDue = true;
    RebuildTabs();
    Invalidate();
}

// The wait for the window list answers the messages sent to the frame's thread, among them the reports of windows that
// opened, closed or were renamed. One answered there finds this rebuild running and leaves the tabs to it, which reads
// the list and the titles after the wait; only the selection that the report asks for is kept for it, made once the
// tabs are made. Until then the old tabs stand, for whatever else is answered in the wait.
void TabBar::RebuildTabs()
{
    if (!hwnd || rebuilding)
        return;
    bool select = false;
    {
        // Ended however the rebuild is left: a message answered in the wait may unwind out of it, and a flag left set
        // would keep every later rebuild out. The selection asked for meanwhile ends with it.
        rebuilding = true;
        const Finally over{[&] {
            rebuilding = false;
            select = std::exchange(selectionDue, false);
        }};
        if (!MakeTabs())
            return; // switched off in the wait
    }
    // The client's active child, asked now: the reports of windows on other threads come in whatever order their
    // threads sent them, and a window that opened may no longer be the active one, or not be it yet, when its report
    // is answered.
    if (select)
        SelectActive(frame.ActiveChildHwnd());
}

bool TabBar::MakeTabs()
{
    std::vector<TabEntry> found;
    {
        const std::scoped_lock held{WindowListMutex()};
        ForEachRunningThread([&](WindowState& state) {
            screen* window = state.current;
            while (window && window->closing)
                window = window->below;
            if (window && window->IsMDIChild() && window->hwnd)
                found.push_back({window->hwnd, {}, {}});
        });
    }
    if (!hwnd)
        return false;
    const HWND remembered =
        active >= 0 && active < static_cast<int>(tabs.size()) ? tabs[static_cast<std::size_t>(active)].hwnd : nullptr;
    // Tabs that showed none selected, while a child that the program made itself is the active one, go on showing none.
    const bool noneSelected = !remembered && !tabs.empty();
    tabs = std::move(found);
    active = -1;
    MeasuringContext context{hwnd};
    int x = TabGeometry::firstTab;
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        MakeTab(context, tabs[index], x);
        if (tabs[index].hwnd == remembered)
            active = static_cast<int>(index);
    }
    if (tabs.empty()) {
        stripWidth = 0;
        hot = -1;
    } else {
        if (active < 0 && !noneSelected)
            active = static_cast<int>(tabs.size()) - 1;
        stripWidth = tabs.back().rect.right;
        POINT cursor;
        GetCursorPos(&cursor);
        ScreenToClient(hwnd, &cursor);
        hot = HitTestTab(cursor);
    }
    return true;
}

void TabBar::MakeTab(MeasuringContext& context, TabEntry& tab, int& x) const
{
    const int cx = TabGeometry::IconWidth();
    const int cy = TabGeometry::IconHeight();
    tab.title = TitleOf(tab.hwnd);
    RECT rect = context.Measure(tab.title);
    rect.right += cx + 5;
    OffsetRect(&rect, x - rect.left, 0);
    rect.bottom = std::max<LONG>(rect.bottom, rect.top + cy);
    const int height = rect.bottom - rect.top;
    const int y = orientation == 0 ? TabGeometry::tabInset : Height() - TabGeometry::tabInset - height;
    rect.top = y;
    rect.bottom = y + height;
    tab.rect = rect;
    x += (rect.right - rect.left) + cx;
}

void TabBar::SelectActive(HWND child)
{
    const auto found = std::ranges::find(tabs, child, &TabEntry::hwnd);
    if (found == tabs.end()) {
        // A child of the client that is no window of the library's (one that the program made itself) has no tab:
        // while it is the active one, no tab is, rather than that of the window active before it.
        if (child && active >= 0 && GetParent(child) == frame.clientHwnd && !IsLibraryMdiWindow(child)) {
            active = -1;
            Invalidate();
        }
        return;
    }
    active = static_cast<int>(found - tabs.begin());
    EnsureActiveVisible();
    Invalidate();
}

void TabBar::EnsureActiveVisible()
{
    if (!HasActiveTab() || IsTabVisible(TabRect(tabs[static_cast<std::size_t>(active)])))
        return;
    const int most = stripWidth - VisibleWidth();
    offset = most <= 0 ? 0 : std::min<int>(tabs[static_cast<std::size_t>(active)].rect.left, most);
}

RECT TabBar::TabRect(const TabEntry& tab) const
{
    RECT rect = tab.rect;
    OffsetRect(&rect, -offset, 0);
    return rect;
}

int TabBar::VisibleWidth() const
{
    return ButtonRect(ScrollLeftButton).left - 4;
}

void TabBar::ScrollLeft(int pixels)
{
    if (offset > 0) {
        offset = std::max(offset - pixels, 0);
        Invalidate();
    }
}

void TabBar::ScrollRight(int pixels)
{
    const int most = stripWidth - VisibleWidth();
    if (offset < most) {
        offset = std::min(offset + pixels, most);
        Invalidate();
    }
}

RECT TabBar::ButtonRect(int which) const
{
    if (which == NoButton)
        return {};
    const int cx = TabGeometry::IconWidth();
    const int cy = TabGeometry::IconHeight();
    const int right = bar.right - 3;
    const int top = (bar.bottom - 6 - cy) / 2 + (orientation == 0 ? 0 : 6);
    RECT rect{right - cx, top, right, top + cy};
    const int shift = which == ScrollRightButton ? cx + 4 : which == ScrollLeftButton ? 2 * (cx + 4) : 0;
    OffsetRect(&rect, -shift, 0);
    return rect;
}

RECT TabBar::ButtonsArea() const
{
    const int left = ButtonRect(ScrollLeftButton).left - 3;
    return orientation == 0 ? RECT{left, 0, bar.right, bar.bottom - 6} : RECT{left, 7, bar.right, bar.bottom};
}

int TabBar::HitTestButton(POINT point) const
{
    const auto inside = [&](int which) {
        const RECT rect = ButtonRect(which);
        return PtInRect(&rect, point) != FALSE;
    };
    if (inside(CloseButton))
        return HasActiveTab() ? CloseButton : NoButton;
    if (inside(ScrollLeftButton))
        return CanScrollLeft() ? ScrollLeftButton : NoButton;
    if (inside(ScrollRightButton))
        return CanScrollRight() ? ScrollRightButton : NoButton;
    return NoButton;
}

int TabBar::HitTestTab(POINT point) const
{
    if (point.x < 0 || point.x >= VisibleWidth())
        return -1;
    for (std::size_t index = 0; index < tabs.size(); ++index) {
        const RECT rect = TabRect(tabs[index]);
        if (PtInRect(&rect, point))
            return static_cast<int>(index);
    }
    return -1;
}

LRESULT CALLBACK TabBar::WindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<TabBar*>(GetPropA(hwnd, propertyName));
    if (!self)
        return DefWindowProcA(hwnd, id, wParam, lParam);
    const Busy running{*self};
    return self->HandleMessage(id, wParam, lParam);
}

LRESULT TabBar::HandleMessage(UINT id, WPARAM wParam, LPARAM lParam)
{
    const HWND window = hwnd;
    const POINT point{LOWORD(lParam), HIWORD(lParam)};
    switch (id) {
    case WM_DESTROY:
        RemovePropA(window, propertyName);
        hwnd = nullptr;
        break;
    case WM_PAINT: {
        // Before anything of the bar is read: the wait for the window list may rebuild the tabs, or place the bar.
        const TabLooks looks = LookUpTabs();
        if (!hwnd)
            return 0; // destroyed in the wait
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        if (redrawSuspension == 0) {
            const Owned<HDC> memory{CreateCompatibleDC(dc)};
            const Owned<HBITMAP> bitmap{
                CreateCompatibleBitmap(dc, std::max<LONG>(bar.right, 1), std::max<LONG>(bar.bottom, 1))};
            const Selected selected{memory.get(), bitmap.get()};
            Paint(memory.get(), looks);
            BitBlt(dc, 0, 0, bar.right, bar.bottom, memory.get(), 0, 0, SRCCOPY);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        const int button = HitTestButton(point);
        if (button != hotButton) {
            hotButton = button;
            Invalidate();
        }
        if (button == NoButton) {
            if (const int tab = HitTestTab(point); tab != hot) {
                hot = tab;
                Invalidate();
            }
        }
        break;
    }
    case WM_LBUTTONDOWN: OnLeftButtonDown(point); break;
    case WM_LBUTTONUP: OnLeftButtonUp(); break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        const int delta = static_cast<short>(HIWORD(wParam));
        const int pixels = MulDiv(std::abs(delta), scrollStep, WHEEL_DELTA);
        delta < 0 ? ScrollLeft(pixels) : ScrollRight(pixels);
        return 0;
    }
    case WM_SIZE:
        bar = {0, 0, LOWORD(lParam), HIWORD(lParam)};
        offset = bar.right >= stripWidth ? 0 : std::min<int>(offset, stripWidth - bar.right);
        Invalidate();
        return 0;
    case WM_TIMER:
        if (wParam != scrollTimer)
            break;
        OnTimer();
        return 0;
    case WM_SETTINGCHANGE:
        if (enabled) {
            Position();
            Invalidate();
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

void TabBar::OnLeftButtonDown(POINT point)
{
    pressedButton = HitTestButton(point);
    if (pressedButton != NoButton) {
        SetCapture(hwnd);
        if (pressedButton == ScrollLeftButton || pressedButton == ScrollRightButton) {
            SetTimer(hwnd, scrollTimer, scrollInterval, nullptr);
            pressedButton == ScrollLeftButton ? ScrollLeft(scrollStep) : ScrollRight(scrollStep);
        }
        Invalidate();
        return;
    }
    const int tab = HitTestTab(point);
    if (tab >= 0 && tab != active) {
        active = tab;
        if (const HWND child = tabs[static_cast<std::size_t>(tab)].hwnd; IsWindow(child))
            MdiActivation::ActivateNow(child);
    }
    Invalidate();
}

void TabBar::OnLeftButtonUp()
{
    if (pressedButton == NoButton)
        return;
    ReleaseCapture();
    if (pressedButton == CloseButton && HasActiveTab()) {
        if (const HWND child = tabs[static_cast<std::size_t>(active)].hwnd; IsWindow(child))
            SendNotifyMessageA(child, WM_CLOSE, 0, 0);
    } else if (pressedButton != CloseButton) {
        KillTimer(hwnd, scrollTimer);
    }
    pressedButton = NoButton;
    Invalidate();
}

void TabBar::OnTimer()
{
    bool stop = false;
    if (pressedButton == ScrollLeftButton) {
        if (CanScrollLeft())
            offset = std::max(offset - scrollStep, 0);
        else
            stop = true;
    } else if (pressedButton == ScrollRightButton) {
        // Stopping at the strip's end, as a click does, leaves no blank beyond the last tab.
        if (CanScrollRight())
            offset = std::min(offset + scrollStep, stripWidth - VisibleWidth());
        else
            stop = true;
    } else {
        return;
    }
    if (stop) {
        pressedButton = NoButton;
        KillTimer(hwnd, scrollTimer);
        ReleaseCapture();
    }
    Invalidate();
}
