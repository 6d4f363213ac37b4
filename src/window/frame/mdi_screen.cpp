// The life of an MDI window: its class and window procedure, its opening and closing, its bars and its title, of
// which the frame's thread writes its own part late, and what it does when asked to come to the front or shown.
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/ranked_lock.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_lock.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/caption_icon.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/placement.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"
#include "window/support/window_objects.h"

#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/field.h>
#include <morvane/field_creator.h>
#include <morvane/scrolling.h>
#include <morvane/threads.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The number of the latest title that the window's thread gave the window while the frame is another thread's, kept on
// the window's handle, where the frame's thread reads it without sending. The thread numbers a title before it sets it,
// from 1 up; 0 is no title's number.
constexpr char latestTitle[] = "MorLatestTitle";
std::atomic<ULONG_PTR> lastTitle = 0;

ULONG_PTR NumberNewTitle(HWND window)
{
    ULONG_PTR number = ++lastTitle;
    while (number == 0)
        number = ++lastTitle;
    SetPropA(window, latestTitle, reinterpret_cast<HANDLE>(number));
    return number;
}

// Held by the window's thread while it numbers and sets a new title, and by the frame's thread from its decision to
// write a title to its write, so that no title is numbered between the two: a piece found to be the latest writes
// before the window's next title is set, never after. The frame's write asks the window's thread for its text and
// answers what is sent to the frame meanwhile, so a thread waits for it answering too, with the thread lock let go.
RankedLock titlesLock{LockRank::MdiTitles, "the MDI windows' titles", WaitersThreadLock::LetGo};

bool IsLatestTitle(HWND window, ULONG_PTR number)
{
    return reinterpret_cast<ULONG_PTR>(GetPropA(window, latestTitle)) == number;
}

// A title as the system's wide calls read it.
std::wstring Widened(const std::string& given)
{
    std::wstring wide(given.size(), L'\0');
    wide.resize(
        static_cast<std::size_t>(std::max(MultiByteToWideChar(CP_ACP, 0, given.data(), static_cast<int>(given.size()),
                                                              wide.data(), static_cast<int>(wide.size())),
                                          0)));
    return wide;
}

// Read without sending to the window's thread, which may be waiting for the frame's.
bool HasTitle(HWND window, const std::optional<std::string>& title)
{
    const std::wstring wide = Widened(title ? *title : std::string{});
    // Room for one character more than the title has, so that a longer text is not cut down to look like it.
    std::wstring shown(wide.size() + 2, L'\0');
    shown.resize(static_cast<std::size_t>(
        std::max(InternalGetWindowText(window, shown.data(), static_cast<int>(shown.size())), 0)));
    return shown == wide;
}

// The window's whole title, read without sending to its thread.
std::wstring ShownTitle(HWND window)
{
    std::wstring shown(64, L'\0');
    for (;;) {
        const int length = std::max(InternalGetWindowText(window, shown.data(), static_cast<int>(shown.size())), 0);
        if (static_cast<std::size_t>(length) + 1 < shown.size()) {
            shown.resize(static_cast<std::size_t>(length));
            return shown;
        }
        shown.resize(shown.size() * 2);
    }
}

// The most characters that the system's frame code writes in the frame's caption while a child is maximized.
constexpr std::size_t composedCaptionLength = 160;

// The frame's caption as the system's frame code composes it for the maximized child: the frame's own title, then
// " - [", the child's text and "]", the child's text cut to the room that is left. With no text, or no room for one
// character of it, the frame's title alone, cut to the caption's length.
std::wstring ComposedCaption(const std::wstring& own, const std::wstring& child)
{
    const std::wstring opening = L" - [";
    const std::wstring closing = L"]";
    const std::size_t framing = own.size() + opening.size() + closing.size();
    if (child.empty() || framing >= composedCaptionLength)
        return own.substr(0, composedCaptionLength);
    return own + opening + child.substr(0, composedCaptionLength - framing) + closing;
}

// On the frame's thread: whether the frame's caption reads as the system's frame code composes it for the maximized
// child, from the frame's own title and the child's text as it stands, so that writing it again would change nothing.
bool CaptionNamesChild(const ApplicationFrame& frame, HWND child)
{
    return ShownTitle(frame.hwnd) == ComposedCaption(Widened(frame.OwnTitle()), ShownTitle(child));
}

// Under the titles lock, on the frame's thread: whether the system's write of the frame's caption, which reads the
// client's active child's text by sending to that child's thread, would wait for a thread that a SUSPEND has stopped or
// is about to stop. A SUSPEND takes the titles lock once it has marked its thread and before it stops it
// (AwaitTitleWrites), so a thread found running here answers until the lock is let go.
bool CaptionAsksASuspendedThread()
{
    const auto active = reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
    return active && IsSuspendedThreadWindow(active);
}

// The frame's part of a message whose thread did not wait for it: what the system does for the window's size, and for
// the window's title, with the arguments that the window's thread gave it, the text copied. The library gives the
// system's MDI code sizes of its own choosing (a restore of a window that is still maximized, a minimize rewritten as a
// maximize or restore), so they are not to be read back from the window. The window's thread sends the frame its part
// of each change in order, so the last one to run is the window's latest.
struct MdiDefaultLater {
    HWND window;
    UINT id;
    WPARAM wParam;
    LPARAM sizes;
    std::optional<std::string> text;
    ULONG_PTR title = 0;

    void operator()() const
    {
        // Also for a window that closes: the system takes a maximized window's buttons out of the frame's bar as the
        // window is restored on its way out, here.
        const ApplicationFrame* frame = ApplicationFrame::Current();
        if (!frame || !IsWindow(window) || GetParent(window) != systemSettings.mdiClientWindow)
            return;
        if (id == WM_SIZE)
            DefMDIChildProcA(window, WM_SIZE, wParam, sizes);
        else if (id == WM_SETTEXT)
            SetTitle();
    }

    // The system's part sets the title again, and shows it in the frame's caption while the window is maximized. A
    // later title, which the window's thread has set or is setting, has a later piece: this one sets nothing, since
    // the window may have been restored and maximized again in between, so that whether it is maximized now says
    // nothing of when its thread set this title. A window that is not maximized needs the frame for nothing, unless the
    // latest piece finds a text other than its own there. The decision and the write are made under the titles lock, so
    // that the window's thread sets no newer title between them, which the write would put an older one over.
    //
    // The system's write of the caption asks the client's active child for its text: while a SUSPEND has that child's
    // thread, nothing is written, since the frame's thread would wait for that thread until a RESUME. That holds for a
    // window not maximized too: the system's code writes the caption for the window that the client still notes as its
    // maximized child, which a window restored is until the frame has run the restore's part.
    void SetTitle() const
    {
        const Locked held{titlesLock};
        if (!IsLatestTitle(window, title))
            return;
        if ((IsZoomed(window) || !HasTitle(window, text)) && !CaptionAsksASuspendedThread())
            DefMDIChildProcA(window, WM_SETTEXT, wParam, text ? reinterpret_cast<LPARAM>(text->c_str()) : 0);
    }
};

MdiDefaultLater MdiDefaultFor(HWND window, UINT id, WPARAM wParam, LPARAM lParam, ULONG_PTR title = 0)
{
    if (id == WM_SETTEXT)
        return {window,
                id,
                wParam,
                0,
                lParam ? std::optional<std::string>{reinterpret_cast<const char*>(lParam)} : std::nullopt,
                title};
    return {window, id, wParam, lParam, std::nullopt};
}

LRESULT CALLBACK MdiChildWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    WINMSG msg{hwnd, id, wParam, lParam};
    winscreen::Creation* creation = nullptr;
    if (id == WM_NCCREATE || id == WM_CREATE) {
        const auto* mdi =
            static_cast<const MDICREATESTRUCTA*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        creation = reinterpret_cast<winscreen::Creation*>(mdi->lParam);
    }
    // A window left to go under the turn to destroy windows goes also once the frame has gone.
    if (!application.frame && !creation && id != QUERY_DESTROYSELF)
        return DefMDIChildProcA(hwnd, id, wParam, lParam);
    const LRESULT result = winscreen::RouteOuterMessage(msg, creation, MdiChildDefault);
    FollowCaptionDrawing(hwnd, id);
    return result;
}

reportscreen* MakeMdiWindow()
{
    return new mdiscreen;
}

void InstallMdiWindows()
{
    makeMdiWindow = MakeMdiWindow;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallMdiWindows}};

// The start and end routines of the window procedures. They end after the threads' window states, which close the
// windows that are left (InitPriority::Threads), so that no client window keeps its class from going; they need no
// other module.
constexpr int windowProcsPriority = InitPriority::Threads + 2;

// Makes everything anew, also for a library that was let go and is loaded again in the same process.
void WindowProcsInit()
{
    MakeClientClassRecord();
    MakeMdiMutex();
    MakePlacementTable();
}

void WindowProcsTerm()
{
    ReleaseClientClassRecord();
    ReleasePlacementTable();
    ReleaseMdiMutex();
}

const LibraryInit procsInit{
    {.priority = windowProcsPriority, .processInit = WindowProcsInit, .processTerm = WindowProcsTerm}};

} // namespace

// The system's MDI handling of a window's new size, and of a new text of the window that the client notes as its
// maximized one, changes the frame's menu bar, and draws and lays out the frame's caption and bar on the thread that
// calls it. The system keeps a menu's entries with no lock that its drawing takes, so a bar drawn on the frame's thread
// while another thread changes it reads, and writes, entries that the change has freed. The client's note is not the
// window's style: it still names a window that its thread has restored until the frame's thread has run the restore's
// part, so whether the system's code of a title touches the frame cannot be read on the window's thread.
//
// The window's thread never waits for the frame here, but for the end of a write of its late title that the frame's
// thread is making (see titlesLock): the frame's thread may be busy, or wait for the program's thread lock that this
// thread holds. It does the window's own part, its text or its size, at once, and sends the frame its part with the
// message's own arguments, for a title whether the window is maximized or not. So it makes no call under the titles
// lock that sends to the frame's thread: the frame's thread takes that lock in work that it runs as it answers other
// threads, also inside its answer to such a call, which would wait for the lock that the caller holds until the answer
// ends. Should the frame be gone, no other thread draws its bar any more, and the window's own thread does the work.
LRESULT CALLBACK MdiChildDefault(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCDESTROY)
        RemovePropA(window, latestTitle);
    const HWND frame = systemSettings.frameWindow;
    if (!frame || (id != WM_SIZE && id != WM_SETTEXT) ||
        GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId())
        return DefMDIChildProcA(window, id, wParam, lParam);
    // Every title has a piece of the frame's, whether the window is maximized or not: one that the frame runs late
    // must not leave an earlier title in place of this one. The piece is sent once the lock is let go.
    ULONG_PTR title = 0;
    LRESULT result = 0;
    {
        std::optional<Locked<RankedLock>> held;
        if (id == WM_SETTEXT) {
            held.emplace(titlesLock);
            title = NumberNewTitle(window);
        }
        result = DefWindowProcA(window, id, wParam, lParam);
    }
    if (SendToFrameThread(frame, window, MdiDefaultFor(window, id, wParam, lParam, title)) || IsWindow(frame))
        return result;
    return DefMDIChildProcA(window, id, wParam, lParam);
}

void AwaitTitleWrites()
{
    const Locked held{titlesLock};
}

namespace {

// On the frame's thread: the write of WriteFramesCaptionAgain, for the window given, or for none, the client's active
// child if the thread with the id owns it.
void WriteCaptionFrom(HWND window, DWORD threadId = 0)
{
    ApplicationFrame* shown = ApplicationFrame::Current();
    if (!shown || (window && (!IsWindow(window) || GetParent(window) != systemSettings.mdiClientWindow)))
        return;
    const Locked held{titlesLock};
    const auto active = reinterpret_cast<HWND>(SendMessageA(systemSettings.mdiClientWindow, WM_MDIGETACTIVE, 0, 0));
    if (!window && active && GetWindowThreadProcessId(active, nullptr) == threadId)
        window = active;
    if (!window || active != window || !IsZoomed(window) || IsSuspendedThreadWindow(window))
        return;
    // A window of the library's sets its titles under the titles lock, so that the title read here is its latest
    // until the write. A child that the program made itself takes no lock of the library's as its thread renames
    // it: its title is never written, and the system composes the caption with its text as it stands.
    if (IsLibraryMdiWindow(window)) {
        const std::wstring title = ShownTitle(window);
        DefMDIChildProcW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
    } else if (!CaptionNamesChild(*shown, window)) {
        shown->ComposeCaptionAgain();
    }
}

} // namespace

void WriteFramesCaptionAgain(HWND window)
{
    if (const HWND frame = systemSettings.frameWindow)
        SendToFrameThread(frame, window, [window] { WriteCaptionFrom(window); });
}

void WriteFramesCaptionOfResumedThread(DWORD threadId)
{
    if (const HWND frame = systemSettings.frameWindow)
        SendToFrameThread(frame, nullptr, [threadId] { WriteCaptionFrom(nullptr, threadId); });
}

mdiscreen* MdiObject(HWND window)
{
    screen* object = OwnClassObject(window);
    return object && object->IsMDIChild() ? static_cast<mdiscreen*>(object) : nullptr;
}

void mdiscreen::Load(reportscreen* newOwner)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!systemSettings.mdiClientWindow || !frame || !frame->AdmitOpeningChild())
        return RunTimeError(Error::MdiWithoutApplication);
    const Finally opened{[frame] { frame->ChildOpened(); }};
    if (frame->state && frame->state->IsCallingThread())
        return RunTimeError(Error::MdiOnApplicationThread);
    maxState = MaxState::Normal;
    normalRect = {};
    frameHidden = false;
    click = {NotGiven, NotGiven};
    doubleClickTimer = 0;
    hook = nullptr;
    internalMove = safeSize = resizeDepth = 0;
    minimizePending = restoring = guard = false;
    rememberedSite = nullptr;

    const Dwindow* record = LoadDescription();
    RegisterWindowClass(MdiChildWindowProc);
    AttachToOwnerAndCreate(newOwner && !newOwner->IsReport() ? newOwner : frame, record);
}

ReadingOrder mdiscreen::LayoutFromRecord(const Dwindow& record) const
{
    const screen* frame = application.frame.load();
    if (record.layout == ReadingOrder::Inherited && frame)
        return frame->layout;
    return screen::LayoutFromRecord(record);
}

void mdiscreen::Create(const Dwindow* record)
{
    scroller->HoldLayout();
    const Finally dropHold{[this] { scroller->DropLayoutHold(); }};
    ApplicationFrame* frame = ApplicationFrame::Current();
    DWORD style = InitialStyle(record) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetExtendedFlag(WindowAttr::ToolBox, false);
    // The window has no handle yet by which the frame could find it; the bars lock is taken as for every change.
    if (record && record->menuBar) {
        FieldCreator creator;
        WindowMenuBar* made = creator.makemenubar(record->menuBar.get(), this, BarMode::MdiChild, 0);
        const BarsLock held;
        menuBar = made;
    } else {
        ShareFrameMenuBar(false);
    }
    if (record)
        MakeStatusBarAndPalette(*record);
    const WindowPlace place = WindowRectFromAt(this, InitialPlace(record), Measure::Units, style);
    const auto orDefault = [](int value) { return value == NotGiven ? CW_USEDEFAULT : value; };

    const MenuFreeze frozen = frame->FreezeMenu();
    Creation creation{record, this};
    CreateMDIWindowA(windowClass.ClassName(), record ? record->title.c_str() : "", style, orDefault(place.x),
                     orDefault(place.y), orDefault(place.width), orDefault(place.height),
                     systemSettings.mdiClientWindow, classbase::Instance(), reinterpret_cast<LPARAM>(&creation));
    if (creation.failure || !hwnd || !IsWindow(hwnd)) {
        frame->UnfreezeMenu(frozen, false);
        RaiseLong(creation.failure.value_or(static_cast<int>(Error::CannotOpenMdiWindow)));
    }
    if (record)
        SetTimerInterval(record->timer);
    scroller->SetBars(flags & (Attr::HScroll | Attr::VScroll));
    if (!IsZoomed(hwnd))
        SaveNormalRect();
    minimizePending = (StyleOf(hwnd) & WS_MINIMIZE) != 0;
    NoticeWithoutWaiting(systemSettings.frameWindow, QUERY_TABBARCHANGE, TabBarChange::Opened,
                         reinterpret_cast<LPARAM>(hwnd));
    frame->UnfreezeMenu(frozen, true);
    // The frame hands a bar that it makes at run time only to windows whose handles it finds: one made before this
    // window had its handle is taken here, and the window, active already perhaps, has the frame show it.
    if (!menuBar && !(record && record->menuBar) && ShareFrameMenuBar(true) && frame->ActiveChildHwnd() == hwnd)
        frame->RequestSetBars(this, true);
}

bool mdiscreen::ShareFrameMenuBar(bool opened)
{
    const FrameScreen* frame = application.frame;
    if (!frame || menuBar)
        return false;
    // The copy ends as the function does, before the caller's waits for the frame's thread: a DESTROY of the frame's
    // fields waits for it.
    std::optional<CopyingFrameFields> copying;
    WindowMenuBar* shared = nullptr;
    if (opened) {
        copying.emplace();
        // Under the lock under which the frame, once it has set a bar that it makes at run time, reads the threads'
        // windows and their handles to hand the bar on: the side that takes it second sees what the other wrote.
        const std::scoped_lock held{WindowListMutex()};
        shared = frame->GetFrameMenuBar();
    } else {
        shared = frame->GetFrameMenuBar();
    }
    if (!shared)
        return false;
    {
        // The frame compares the window's bars with those it shows, under the bars lock.
        const BarsLock held;
        menuBar = shared;
    }
    shared->Object().copyfeq(this, true);
    return true;
}

void mdiscreen::Close()
{
    if (!state)
        return;
    // Taken first, so that it is let go last: the closing state's unwinding below reads the object (see screen::Close).
    const WindowPin pin{this};
    ApplicationFrame* frame = ApplicationFrame::Current();
    const MenuFreeze frozen = frame ? frame->FreezeMenu() : MenuFreeze{};
    // Given back however the close is left: a freeze kept would hold every later change of the frame's bar.
    const Finally unfrozen{[frame, frozen] {
        if (frame && application.frame == frame)
            frame->UnfreezeMenu(frozen, true);
    }};
    if (std::exchange(shownOnce, false) && below && below != frame)
        ModalDisable(below, true);
    // The frame stops using the window as it closes. The program's code that answers what this thread is sent while it
    // waits for the frame's bars, for the frame or for the turn to destroy windows may unwind the close before the
    // window is destroyed: the window is open again then.
    const Finally unwound{[this, closingBefore = closing.load()] {
        ReopenIfCloseUnwound(closingBefore);
        if (closing)
            return;
        // Open again, the window's toolbar is the frame's to show once more. The close had the frame forget the
        // window's bars and took the frame's active window off it: the frame names it again, and shows its bars, while
        // it is still the client's active child.
        if (toolbar)
            toolbar->KeepHiddenForClose(false);
        if (hwnd)
            MdiActivation::Report(ActivationReport::BarsChanged, hwnd);
    }};
    {
        const std::scoped_lock held{WindowListMutex()};
        closing = true;
    }
    if (frame) {
        NoticeWithoutWaiting(frame->hwnd, QUERY_TABBARCHANGE, static_cast<WPARAM>(TabBarChange::Closed),
                             reinterpret_cast<LPARAM>(hwnd));
        frame->ForgetBars(this);
        // The frame gives the client the room of the window's own toolbar, which no longer stands there: it goes out of
        // sight now rather than after the waits for the turn to destroy windows and for the frame.
        if (toolbar)
            toolbar->KeepHiddenForClose(true);
        if (menuBar)
            menuBar->LeaveMenuTo(frame->hwnd);
    }
    ReleaseDoubleClick();
    winscreen::Close();
}

void mdiscreen::UpdateMenu()
{
    if (FrameScreen* frame = application.frame)
        frame->UpdateMenu();
}

bool mdiscreen::GetProperty(int prop) const
{
    if (prop == Prop::Maximize)
        return AnswerLong(maxState == MaxState::SafeMaximized || maxState == MaxState::Maximized);
    return winscreen::GetProperty(prop);
}

void mdiscreen::settext(const char* text)
{
    winscreen::settext(text);
    NoticeWithoutWaiting(systemSettings.frameWindow, QUERY_TABBARCHANGE, TabBarChange::Changed, 0);
}

void mdiscreen::RefreshBarFields(int first, int last)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return;
    const bool sharesMenu = menuBar && menuBar == frame->GetFrameMenuBar();
    const bool sharesToolbar = toolbar && toolbar == frame->GetFrameToolbar();
    if (!sharesMenu && !sharesToolbar)
        return;
    bool changed = false;
    for (int equate = first; equate <= last; ++equate) {
        field* item = GetFieldData(equate, true);
        if (!item)
            continue;
        FieldCreator creator;
        // The frame compares the window's bars with those it shows, under the bars lock.
        if (item->HasMode(Mode::MenuElement) && menuBar == frame->GetFrameMenuBar()) {
            WindowMenuBar* made = creator.MergeFrameMenubar(this);
            const BarsLock held;
            menuBar = made;
            changed = true;
        } else if (item->HasMode(Mode::InToolBar) && toolbar == frame->GetFrameToolbar()) {
            WindowToolbar* made = creator.MergeFrameToolbar(this);
            const BarsLock held;
            toolbar = made;
            changed = true;
        }
    }
    if (changed)
        MdiActivation::Report(ActivationReport::BarsChanged, hwnd);
}

// The child is activated through the client; what comes to the front, when the program is not there yet, is the
// frame. The system hands the foreground to another thread's window by a message, without waiting for that thread.
// On the child's own thread the lock is only tried: while another child holds it, nothing happens, so that two
// children's threads never wait for each other.
void mdiscreen::MdiActivate()
{
    if (closing)
        return;
    const FrameScreen* frame = application.frame;
    if (frame && frame->state && frame->state->IsCallingThread()) {
        MdiActivation::ActivateNow(hwnd);
    } else if (!state || !state->IsCallingThread()) {
        MdiActivation::AskToActivate(hwnd);
    } else if (const MdiLock lock{mdiActivationTry}; lock.Held()) {
        MdiActivation::ActivateNow(hwnd);
        if (const HWND frameWindow = systemSettings.frameWindow; GetForegroundWindow() != frameWindow)
            SetForegroundWindow(frameWindow);
    }
}

void mdiscreen::Show()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    const bool wasVisible = IsWindowVisible(hwnd);
    const MenuFreeze frozen = frame ? frame->FreezeMenu() : MenuFreeze{};
    screen::Show();
    const bool visible = IsWindowVisible(hwnd);
    if (frame && visible && !wasVisible && IsWindowEnabled(hwnd) && frame->ActiveChildHwnd() == hwnd)
        WinActivationSync::Instance().WindowActivated(this);
    if (frame)
        frame->UnfreezeMenu(frozen, visible != wasVisible);
}

void mdiscreen::Activated()
{
    MdiActivation::ChildActivated(*this);
}

LRESULT mdiscreen::DefaultChild(UINT id, WPARAM wParam, LPARAM lParam)
{
    return MdiChildDefault(hwnd, id, wParam, lParam);
}

void mdiscreen::DefaultMessage(WINMSG& msg)
{
    msg.Answer(MdiChildDefault(msg.hwnd, msg.msg, msg.wParam, msg.lParam));
}

void mdiscreen::ReleaseDoubleClick()
{
    if (std::exchange(doubleClickTimer, 0) == 0)
        return;
    KillTimer(hwnd, doubleClickTimerId);
    if (HHOOK installed = std::exchange(hook, nullptr))
        UnhookWindowsHookEx(installed);
}
