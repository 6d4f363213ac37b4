// Opening and closing the application frame, and its properties.
#include "window/frame/application_frame.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/frame/mdi_screen.h"
#include "window/frame/tab_bar.h"
#include "window/menus/menu_handle.h"
#include "window/screens/caption_icon.h"
#include "window/screens/placement.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"

#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/scrolling.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

namespace {

struct FrameCreation {
    const Dwindow* record;
    ApplicationFrame* frame;
};

constexpr DWORD defaultFrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr int tabColourCount = 8;

// The system draws the frame's menu bar in WM_NCPAINT, reading its entries between the library's callbacks for each
// entry too: the whole of it counts as its walk of the bar, in which no other thread changes the bar. WM_NCACTIVATE
// draws the bar as well, but the frame's handling of it first sends it on to the active MDI window, whose thread may
// change its bar while it answers: counted as a walk, that change would wait for the frame, and the frame for it.
bool DrawsTheMenuBar(UINT id)
{
    return id == WM_NCPAINT;
}

LRESULT CALLBACK FrameWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCCREATE) {
        const auto* creation =
            static_cast<const FrameCreation*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        BeginFrameCalls(hwnd);
        systemSettings.frameWindow = hwnd;
        application.frame = creation->frame;
        creation->frame->WindowNcCreate(creation->record, hwnd);
    }
    // Also while the frame's object is gone: another thread may wait for it.
    if (id == QUERY_FRAMECALL) {
        RunFrameCall(lParam);
        return 0;
    }
    if (id == WM_NCDESTROY)
        EndFrameCalls(hwnd);
    if (id == QUERY_MDIDEFAULT) {
        RunSentWork(lParam);
        return 0;
    }
    screen* window = OwnClassObject(hwnd);
    if (!window && id == QUERY_DESTROYSELF) {
        DestroyLeftWindow(hwnd);
        return 0;
    }
    if (!window)
        return DefFrameProcA(hwnd, nullptr, id, wParam, lParam);
    WINMSG msg{hwnd, id, wParam, lParam};
    const WindowPin pin{window};
    if (DrawsTheMenuBar(id)) {
        const Unwound<SystemMenuWalk> walk;
        window->HandleMessage(msg);
    } else {
        window->HandleMessage(msg);
    }
    FollowCaptionDrawing(hwnd, id);
    return msg.result;
}

reportscreen* MakeFrame()
{
    return new ApplicationFrame;
}

} // namespace

ApplicationFrame::ApplicationFrame()
{
    type = ObjectType::Application;
}

ApplicationFrame::~ApplicationFrame() = default;

ApplicationFrame* ApplicationFrame::Current()
{
    return static_cast<ApplicationFrame*>(application.frame.load());
}

void ApplicationFrame::Load(reportscreen* newOwner)
{
    if (systemSettings.mdiClientWindow)
        return RunTimeError(Error::ApplicationAlreadyActive);
    const Dwindow* record = LoadDescription();
    clientProcedure = nullptr;
    childCount = 0;
    shownMenuBar = nullptr;
    shownToolbar = nullptr;
    shownStatusBar = nullptr;
    frameMenuBar = nullptr;
    frameToolbar = nullptr;
    newestChild = nullptr;
    moveFreeze = activationFreeze = cycling = resizeNesting = 0;
    activation.Reset();
    childrenMaximized = refreshGuard = refreshForce = lastMaximized = false;
    dirtyBars = visibleBars = 0;
    usedArea = {};
    autoEquate = 0x8000;
    RegisterWindowClass(FrameWindowProc);
    AttachToOwnerAndCreate(newOwner && !newOwner->IsReport() ? newOwner : nullptr, record);
}

void ApplicationFrame::Create(const Dwindow* record)
{
    if (record) {
        menuBar = menuSupport ? menuSupport->MakeMenuBar(*this, *record) : nullptr;
        if (menuBar && !(record->menuBar->flags & Attr::NoMerge))
            frameMenuBar = menuBar;
        MakeStatusBarAndPalette(*record);
        shownStatusBar = statusBar;
    } else {
        flags |= Attr::HScroll | Attr::VScroll;
    }
    const DWORD style =
        (record ? WindowStyleFromFlags(this) | WS_CLIPCHILDREN | (*record->title.c_str() ? WS_CAPTION : 0)
                : defaultFrameStyle) |
        (systemSettings.hide ? WS_DISABLED : 0);
    const WindowPlace place = WindowRectFromAt(
        this,
        record ? WindowPlace{record->position.x, record->position.y, record->position.width, record->position.height}
               : WindowPlace{},
        Measure::Units, style);
    const auto orDefault = [](int value) { return value == NotGiven ? CW_USEDEFAULT : value; };
    FrameCreation creation{record, this};
    ownTitle = record ? record->title.c_str() : "";
    CreateWindowExA(0, windowClass.ClassName(), record ? record->title.c_str() : "", style, orDefault(place.x),
                    orDefault(place.y), orDefault(place.width), orDefault(place.height), owner ? owner->hwnd : nullptr,
                    menuBar ? menuBar->winmenu() : nullptr, classbase::Instance(), &creation);
    if (!hwnd || !IsWindow(hwnd) || !clientHwnd) {
        if (hwnd && IsWindow(hwnd))
            DestroyWindow(hwnd);
        systemSettings.frameWindow = systemSettings.mdiClientWindow = nullptr;
        application.frame = nullptr;
        RaiseLong(static_cast<int>(Error::CannotOpenApplication));
    }
    StartTakingLeftMenus(hwnd);
    if (record) {
        SetTimerInterval(record->timer);
        if (toolbar && record->toolBar && !(record->toolBar->flags & Attr::NoMerge))
            frameToolbar = toolbar;
    }
    application.activeWindow = this;
    scroller->SetBars(flags & (Attr::HScroll | Attr::VScroll));
}

void ApplicationFrame::Close()
{
    if (!state)
        return;
    const WindowPin pin{this}; // see screen::Close
    if (std::exchange(shownOnce, false) && below)
        ModalDisable(below, true);
    // The children's close marks the frame as closing, and the program's code that answers what this thread is sent as
    // it waits for them, for the bars lock or for the turn to destroy windows may unwind the close: the frame is then
    // open still, as when its own destroying is unwound before it begins (see DestroyHwnd), and takes back what the
    // close let go on the way.
    const Finally unwound{[this, closingBefore = closing.load(), tabsWanted = tabBarWanted] {
        if (ReopenIfCloseUnwound(closingBefore))
            TakeBackWhatTheCloseLetGo(tabsWanted);
    }};
    CloseChildren();
    LetChildMenusGo();
    TabBar::Held tabs;
    tabBarWanted = false;
    {
        const BarsLock held;
        tabs = std::move(tabBar);
    }
    tabs.reset();
    {
        const BarsLock held;
        shownMenuBar = nullptr;
        shownToolbar = nullptr;
        shownStatusBar = nullptr;
        // The frame's own bar goes with it: freezes that MDI windows still hold on it are given back to nobody.
        menuFreezes.clear();
    }
    {
        // Once the window has gone, normally or by the program's code that answers its destroying unwinding the close
        // (see DestroyHwnd), nothing may name the frame any more, or no other frame could open. A close that runs again
        // after such an unwinding, to finish it, finds no window left and leaves alone what a frame opened meanwhile
        // has set. The rest of the close waits for other threads and runs the program's code, and is left to that one.
        const Finally gone{[this, hadWindow = hwnd != nullptr] {
            if (hadWindow && !hwnd)
                ForgetFrame();
        }};
        DestroyHwnd();
    }
    screen::Close();
}

void ApplicationFrame::ForgetFrame()
{
    MdiActivation::OnClientGone();
    activation.OnFrameGone();
    frameMenuBar = nullptr;
    frameToolbar = nullptr;
    systemSettings.frameWindow = nullptr;
    systemSettings.mdiClientWindow = nullptr;
    application.frame = nullptr;
    application.activeWindow = nullptr;
}

int ApplicationFrame::NextAutoEquate()
{
    return --autoEquate;
}

void ApplicationFrame::PlacementRect(RECT* area) const
{
    *area = {0, 0, lastSize.cx, lastSize.cy};
}

void ApplicationFrame::Update()
{
    // UpdateWindow waits for the toolbar's thread, so it is not called under the lock, nor for the toolbar of an MDI
    // window, made on that window's thread: that thread paints what is due in it in its own loop, and may be waiting
    // for something that this one holds.
    HWND toolbarWindow = nullptr;
    {
        const BarsLock held;
        if (const WindowToolbar* bar = shownToolbar)
            toolbarWindow = bar->ToolbarHwnd();
    }
    if (toolbarWindow && GetWindowThreadProcessId(toolbarWindow, nullptr) == GetCurrentThreadId())
        UpdateWindow(toolbarWindow);
    RedrawWindow(clientHwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_NOFRAME);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_NOCHILDREN | RDW_FRAME);
}

void ApplicationFrame::Activated()
{
    ForceForeground(hwnd);
    screen::Activated();
}

void ApplicationFrame::DefaultMessage(WINMSG& msg)
{
    // The system's frame code keeps what it is given as the frame's own title.
    if (msg.msg == WM_SETTEXT)
        ownTitle = msg.lParam ? reinterpret_cast<const char*>(msg.lParam) : "";
    msg.Answer(DefFrameProcA(msg.hwnd, clientHwnd, msg.msg, msg.wParam, msg.lParam));
}

void ApplicationFrame::ComposeCaptionAgain()
{
    DefFrameProcA(hwnd, clientHwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ownTitle.c_str()));
    // As the system's write of a maximized child's title does, the frame is laid out again with its menu bar.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

bool ApplicationFrame::TabBarOn() const
{
    return tabBar && tabBar->Hwnd() && tabBar->Enabled();
}

// The layout of the frame's client area reads the tab bar on any thread, under the bars lock: the bar is made before it
// is put in place, and taken away before it is destroyed. Making it and placing it wait for the list of windows, where
// the frame answers what other threads send it, another switch among them: that one only notes what it asks for, and
// the switch under way goes on until the bar is as the last one asked, so that there is never a second bar, nor one
// left shown after a switch off.
void ApplicationFrame::SetTabBar(bool shown)
{
    tabBarWanted = shown;
    if (tabBarSwitching)
        return;
    {
        tabBarSwitching = true;
        const Finally over{[this] { tabBarSwitching = false; }};
        while (static_cast<bool>(tabBar) != tabBarWanted) {
            if (!tabBarWanted) {
                TabBar::Held gone;
                {
                    const BarsLock held;
                    gone = std::move(tabBar);
                }
                continue;
            }
            // Freed also when a message answered in a wait of the making unwinds out of it.
            Unwound<TabBar::Held> made{new TabBar(*this)};
            (*made)->SetStyle(tabStyle);
            (*made)->SetOrientation(tabPosition);
            (*made)->Create();
            if (!tabBarWanted)
                continue; // switched off meanwhile: the bar, never placed, goes
            // The style and the position, as a call answered while the bar was made may have set them.
            (*made)->SetStyle(tabStyle);
            (*made)->SetOrientation(tabPosition);
            TabBar* const placed = made->get();
            {
                const BarsLock held;
                tabBar = std::move(*made);
            }
            placed->Enable(true);
        }
    }
    Relayout();
    RefreshBars(Bars::All);
}

void ApplicationFrame::SetTabPosition(int position)
{
    {
        const BarsLock held;
        tabPosition = position;
    }
    if (tabBar) {
        tabBar->SetOrientation(position);
        Relayout();
        RefreshBars(Bars::All);
    }
}

// The tab bar is the frame's thread's, which makes its window and paints it: a property of it that another thread sets
// or reads runs there, handed over as a call. Without a frame's window there is no bar, and `none` is the answer. A
// refusal of the system's to hand the call over does not drop it: a set left out would leave the bar other than the
// program set it, while the set tells it that it was done, and a read would answer what the bar does not hold. So it
// is handed again until it has run or the frame has gone.
LRESULT ApplicationFrame::OnTabBarThread(const std::function<LRESULT()>& call, LRESULT none) const
{
    if (!hwnd || !state || state->IsCallingThread())
        return call();
    const FrameCall handed = HandToFrameThreadUntilRun(hwnd, call);
    return handed ? *handed : none;
}

bool ApplicationFrame::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::TabBarVisible:
    case Prop::TabBarPosition:
    case Prop::TabBarStyle:
        OnTabBarThread([&] {
            SetTabProperty(prop, std::atol(value));
            return LRESULT{0};
        });
        return true;
    default: return screen::SetProperty(prop, value);
    }
}

void ApplicationFrame::SetTabProperty(int prop, int value)
{
    switch (prop) {
    case Prop::TabBarVisible: SetTabBar(value != 0); break;
    case Prop::TabBarPosition: SetTabPosition(value); break;
    default:
        tabStyle = value;
        if (tabBar)
            tabBar->SetStyle(tabStyle);
        break;
    }
}

bool ApplicationFrame::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop != Prop::TabBarColor)
        return screen::SetIndexProperty(prop, index, value);
    if (index < 0 || index >= tabColourCount)
        return false;
    const auto colour = static_cast<COLORREF>(std::atol(value));
    OnTabBarThread([&] {
        if (tabBar)
            tabBar->SetColour(index, colour);
        return LRESULT{0};
    });
    return true;
}

bool ApplicationFrame::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::TabBarVisible: return AnswerLong(OnTabBarThread([&] { return LRESULT{TabBarOn()}; }));
    case Prop::TabBarPosition: return AnswerLong(OnTabBarThread([&] { return LRESULT{tabPosition}; }));
    case Prop::TabBarStyle: return AnswerLong(OnTabBarThread([&] { return LRESULT{tabStyle}; }));
    default: return screen::GetProperty(prop);
    }
}

bool ApplicationFrame::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::TabBarColor)
        return screen::GetIndexProperty(prop, index);
    const bool known = index >= 0 && index < tabColourCount;
    const auto colour = OnTabBarThread(
        [&] { return LRESULT{tabBar && known ? static_cast<std::int32_t>(tabBar->GetColour(index)) : -1}; }, -1);
    return AnswerLong(static_cast<std::int32_t>(colour));
}

namespace {

void InstallFrame()
{
    makeApplicationFrame = MakeFrame;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallFrame}};

} // namespace
