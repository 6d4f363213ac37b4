// Opening and closing an MDI window, and its group operations: maximize, restore, minimize and activation.
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_lock.h"
#include "window/activation/activation_sync.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_calls.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_toolbar.h"
#include "window/events/event_posting.h"
#include "window/frame/application_frame.h"
#include "window/frame/mdi_activation.h"
#include "window/frame/mdi_screen.h"
#include "window/screens/caption_icon.h"
#include "window/screens/menu_refresh.h"
#include "window/screens/placement.h"
#include "window/screens/window_module.h"

#include <morvane/diagnostics.h>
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
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The MDI lock's mutex, from the module's start to its end. A window that closes after the end (at the process's end
// the system destroys what is left after the library's end routines) finds none: its lock answers at once that it is
// not held, so a try gives up and a group operation runs without the lock. By then only the thread that lets the
// library go runs its code. A lock keeps the handle that it found as it was made and lets that go, so none may be held
// across the end: it would release a handle that the end has closed, and that the system may have given out again.
// None is: the thread that lets the library go does not do so from inside a group operation, and no other thread runs
// the library's code meanwhile.
std::atomic<HANDLE> mdiMutex = nullptr;
// How many of this thread's MdiLocks hold the lock, which is taken again by the thread that holds it.
thread_local int mdiLockDepth = 0;

// The normal rectangles of the MDI client's children that are no windows of the library, from the module's start to
// its end. Its lock is held over the table alone.
RankedLock placementLock{LockRank::PlacementTable, "the placement table"};
std::optional<std::map<HWND, RECT>> MdiPlacementTable;

// The system's MDI handling of a window's new size, and of a maximized window's new text, changes the frame's menu
// bar, and draws the frame's caption and bar on the thread that calls it. The system keeps a menu's entries with no
// lock that its drawing takes, so a bar drawn on the frame's thread while another thread changes it reads, and writes,
// entries that the change has freed.
bool ChangesTheFrame(HWND window, UINT id)
{
    return id == WM_SIZE || (id == WM_SETTEXT && IsZoomed(window));
}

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

// Read without sending to the window's thread, which may be waiting for the frame's.
bool HasTitle(HWND window, const std::optional<std::string>& title)
{
    const std::string& given = title ? *title : std::string{};
    std::wstring wide(given.size(), L'\0');
    wide.resize(
        static_cast<std::size_t>(std::max(MultiByteToWideChar(CP_ACP, 0, given.data(), static_cast<int>(given.size()),
                                                              wide.data(), static_cast<int>(wide.size())),
                                          0)));
    // Room for one character more than the title has, so that a longer text is not cut down to look like it.
    std::wstring shown(wide.size() + 2, L'\0');
    shown.resize(static_cast<std::size_t>(
        std::max(InternalGetWindowText(window, shown.data(), static_cast<int>(shown.size())), 0)));
    return shown == wide;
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
    void SetTitle() const
    {
        const Locked held{titlesLock};
        if (IsLatestTitle(window, title) && (IsZoomed(window) || !HasTitle(window, text)))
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
    if (!application.frame && !creation)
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
    mdiMutex = Owned<HANDLE>{CreateMutexA(nullptr, FALSE, nullptr)}.release();
    const std::scoped_lock held{placementLock};
    MdiPlacementTable.emplace();
}

void WindowProcsTerm()
{
    ReleaseClientClassRecord();
    {
        const std::scoped_lock held{placementLock};
        MdiPlacementTable.reset();
    }
    const Owned<HANDLE> closed{mdiMutex.exchange(nullptr)};
}

const LibraryInit procsInit{
    {.priority = windowProcsPriority, .processInit = WindowProcsInit, .processTerm = WindowProcsTerm}};

} // namespace

// Other threads' MDI windows may send to this one meanwhile, and wait for it while they hold the lock. A try that does
// not get the lock in time is an answer, not an error. The holder lets the program's thread lock go while it waits for
// the frame's thread, and takes it back before it lets this lock go; so a thread that waits for this lock lets the
// thread lock go too, and takes it back only once it holds this one. A try keeps it: it cannot hang, and a taking back
// could.
MdiLock::MdiLock(DWORD wait) : ExceptionFrame{OnException}, mutex{mdiMutex.load()}
{
    if (!mutex)
        return;
    // A try cannot hang, and so is held to no order; what it takes is.
    const bool waits = wait == INFINITE;
    if (waits)
        NoteLockTaking(mutex, LockRank::Mdi, "the MDI lock");
    const WaitEnd end = WaitAnsweringSentMessages(
        mutex, {.limit = wait, .waitingFor = "the MDI lock", .reportLimit = waits, .letThreadLockGo = waits});
    held = end == WaitEnd::Done || end == WaitEnd::Abandoned;
    if (held) {
        NoteLockTaken(mutex, LockRank::Mdi, "the MDI lock");
        ++mdiLockDepth;
    }
}

bool MdiLock::HeldByThisThread()
{
    return mdiLockDepth > 0;
}

// Only the outermost release lets the lock go: the activation and the moves of the focus kept for that moment are asked
// for then.
void MdiLock::Release()
{
    if (!std::exchange(held, false))
        return;
    NoteLockReleased(mutex);
    ReleaseMutex(mutex);
    if (--mdiLockDepth == 0) {
        MdiActivation::OnMdiLockReleased();
        PostKeptFocusMoves();
    }
}

EXCEPTION_DISPOSITION MdiLock::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MdiLock*>(frame)->Release();
    return ExceptionContinueSearch;
}

// The window's thread never waits for the frame here, but for the end of a write of its late title that the frame's
// thread is making (see titlesLock): the frame's thread may be busy, or wait for the program's thread lock that this
// thread holds. It does the window's own part, its text, at once, and sends the frame its part with the
// message's own arguments. A new title of a window that is not maximized changes nothing of the frame's, and the
// window's thread runs the system's code for it, but sends the frame a piece for it all the same. Should the frame be
// gone, no other thread draws its bar any more, and the window's own thread does the work.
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
    const bool changesTheFrame = ChangesTheFrame(window, id);
    ULONG_PTR title = 0;
    LRESULT result = 0;
    {
        std::optional<Locked<RankedLock>> held;
        if (id == WM_SETTEXT) {
            held.emplace(titlesLock);
            title = NumberNewTitle(window);
        }
        result =
            changesTheFrame ? DefWindowProcA(window, id, wParam, lParam) : DefMDIChildProcA(window, id, wParam, lParam);
    }
    if (SendToFrameThread(frame, window, MdiDefaultFor(window, id, wParam, lParam, title)) || !changesTheFrame ||
        IsWindow(frame))
        return result;
    return DefMDIChildProcA(window, id, wParam, lParam);
}

mdiscreen* MdiObject(HWND window)
{
    screen* object = OwnClassObject(window);
    return object && object->IsMDIChild() ? static_cast<mdiscreen*>(object) : nullptr;
}

RECT RectInMdiClient(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, systemSettings.mdiClientWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::optional<RECT> NormalRect(const mdiscreen* window, HWND child)
{
    if (!window) {
        const std::scoped_lock held{WindowListMutex()};
        if (const screen* object = OwnClassObject(child); object && object->IsMDIChild())
            return static_cast<const mdiscreen*>(object)->normalRect;
    } else {
        return window->normalRect;
    }
    // Read before the lock, which is held over the table alone.
    const bool normal = !IsZoomed(child) && !IsIconic(child);
    const RECT now = normal ? RectInMdiClient(child) : RECT{};
    NoteLockKeptApart(LockRank::Mdi, placementLock);
    const std::scoped_lock held{placementLock};
    if (!MdiPlacementTable)
        return normal ? std::optional{now} : std::nullopt;
    if (const auto kept = MdiPlacementTable->find(child); kept != MdiPlacementTable->end())
        return kept->second;
    if (!normal)
        return std::nullopt;
    MdiPlacementTable->emplace(child, now);
    return now;
}

void RestoreToNormal(HWND child, const RECT& normal)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(child, &placement);
    placement.rcNormalPosition = normal;
    placement.showCmd = IsWindowVisible(child) ? SW_RESTORE : SW_HIDE;
    placement.flags &= ~WPF_RESTORETOMAXIMIZED;
    SetWindowPlacement(child, &placement);
}

void ForgetPlacement(HWND child)
{
    NoteLockKeptApart(LockRank::Mdi, placementLock);
    const std::scoped_lock held{placementLock};
    if (MdiPlacementTable)
        MdiPlacementTable->erase(child);
}

namespace {

// The passes that run now. Changed only under the MDI lock; the frame waits for the event below, which the last sets.
int MdiBusyCount = 0;

// Set while no pass runs.
HANDLE NoPassRuns()
{
    static const HANDLE none = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return none;
}

} // namespace

MdiPass::MdiPass() : ExceptionFrame{OnException}
{
    if (MdiBusyCount++ == 0)
        ResetEvent(NoPassRuns());
}

void MdiPass::End()
{
    if (std::exchange(running, false) && --MdiBusyCount == 0)
        SetEvent(NoPassRuns());
}

EXCEPTION_DISPOSITION MdiPass::OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
{
    if (IsUnwinding(*record))
        static_cast<MdiPass*>(frame)->End();
    return ExceptionContinueSearch;
}

// A pass ends only when its thread ends it, so no time ends the wait: a pass that lasts otherThreadHangBound is taken
// to hang, which is reported once, and the frame waits on. A pass runs under the MDI lock, whose holder may need the
// program's thread lock, so the frame lets it go for the whole wait, as every wait for that lock's holder does.
void MdiPass::WaitUntilNoneRuns()
{
    ThreadLockLetGo letOthersIn;
    const WaitOptions options{.limit = otherThreadHangBound, .reportLimit = false, .threadLockLetGo = &letOthersIn};
    if (WaitAnsweringSentMessages(NoPassRuns(), options) != WaitEnd::LimitReached)
        return;
    WslDebug$Diagnostic(
        "Error: the frame has waited %lu ms for an MDI window's pass under the MDI lock; it waits on\r\n",
        otherThreadHangBound);
    WaitAnsweringSentMessages(NoPassRuns(), {.reportHang = false, .threadLockLetGo = &letOthersIn});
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
    SendNotifyMessageA(systemSettings.frameWindow, QUERY_TABBARCHANGE, TabBarChange::Opened,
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
    const Finally unwound{[this, closingBefore = closing.load()] { ReopenIfCloseUnwound(closingBefore); }};
    {
        const std::scoped_lock held{WindowListMutex()};
        closing = true;
    }
    if (frame) {
        SendNotifyMessageA(frame->hwnd, QUERY_TABBARCHANGE, static_cast<WPARAM>(TabBarChange::Closed),
                           reinterpret_cast<LPARAM>(hwnd));
        frame->ForgetBars(this);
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
    SendNotifyMessageA(systemSettings.frameWindow, QUERY_TABBARCHANGE, TabBarChange::Changed, 0);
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

void mdiscreen::MaximizeRequest(bool now)
{
    const bool show = now || IsWindowVisible(hwnd);
    if (!IsZoomed(hwnd)) {
        MaximizeChild(show);
        if (!IsZoomed(hwnd) && show && !MaximizesOnlyWhenActivated())
            ShowWindow(hwnd, SW_MAXIMIZE);
    }
    if (show)
        ShowClientWindow(this, true);
}

void mdiscreen::RestoreRequest(bool now)
{
    if (now || IsWindowVisible(hwnd))
        ShowClientWindow(this, true);
    if (IsZoomed(hwnd) || FillsTheClientAlone())
        RestoreChild();
}

void mdiscreen::KeepMaximizeBox()
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    if (closing || !frame || !HasExtendedFlag(WindowAttr::Max) || !(IsZoomed(hwnd) || frame->ChildrenMaximized()))
        return;
    if (const DWORD style = StyleOf(hwnd); !(style & WS_MAXIMIZEBOX))
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style | WS_MAXIMIZEBOX));
}

bool mdiscreen::MaximizesOnlyWhenActivated() const
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    return frame && !IsWindowEnabled(hwnd) && frame->ActiveChildHwnd() != hwnd;
}

// Sized to fill the client without the system's maximize while the other children are not maximized: the maximize of
// a window that waits for its activation, which a restore takes back.
bool mdiscreen::FillsTheClientAlone() const
{
    const ApplicationFrame* frame = ApplicationFrame::Current();
    return frame && maxState == MaxState::SafeMaximized && !IsZoomed(hwnd) && !frame->ChildrenMaximized();
}

void mdiscreen::SaveNormalRect()
{
    normalRect = RectInMdiClient(hwnd);
}

SIZE mdiscreen::MaximumSize() const
{
    MINMAXINFO limits{};
    SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return {limits.ptMaxSize.x, limits.ptMaxSize.y};
}

LRESULT mdiscreen::DefaultChild(UINT id, WPARAM wParam, LPARAM lParam)
{
    return MdiChildDefault(hwnd, id, wParam, lParam);
}

void mdiscreen::DefaultMessage(WINMSG& msg)
{
    msg.Answer(MdiChildDefault(msg.hwnd, msg.msg, msg.wParam, msg.lParam));
}

LRESULT mdiscreen::MaximizeChild(bool show)
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return 0;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Maximize) == Delivery::Taken)
        return 0;
    const MaxState before = maxState;
    if (minimizePending) {
        minimizePending = false;
    } else if (maxState == MaxState::Normal) {
        SaveNormalRect();
        maxState = MaxState::Saving;
    }
    if (maximizeBoxAdded)
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) | WS_MAXIMIZEBOX));
    const bool waits = MaximizesOnlyWhenActivated();
    LRESULT result = 0;
    {
        const Raised moving{internalMove};
        if (!frame->ChildrenMaximized() && frame->ActiveChildHwnd() == hwnd && IsWindowVisible(hwnd)) {
            MdiActivation::AskClientNow(WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hwnd));
        } else if (waits) {
            // Disabled and not the active child: it fills the client as the children that are not active do while one
            // is maximized, and its activation, once it is enabled, maximizes it (Activate).
            SafeMaximize();
        } else {
            // The freeze ends with the command, before the thread lock is taken back: that wait may last as long as
            // another thread's code, and every other child's move would be dropped meanwhile.
            ThreadLockLetGo letOthersIn;
            LetGoForTheFramesAnswer(this, letOthersIn);
            const Raised frozen{frame->moveFreeze};
            result = DefaultChild(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
    }
    if (show && shownOnce && !waits)
        ShowWindow(hwnd, SW_MAXIMIZE);
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    Relayout();
    // The system's own maximize, taken by a window that is not the active one or is hidden, bypasses the frame's
    // protocol: the frame learns of it here.
    if (IsZoomed(hwnd)) {
        maxState = MaxState::Maximized;
        frame->NoteChildrenMaximized();
    } else if (maxState != MaxState::SafeMaximized) {
        maxState = before;
    }
    return result;
}

bool mdiscreen::RestoreChild()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return false;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Restore) == Delivery::Taken)
        return false;
    minimizePending = false;
    if (maximizeBoxAdded)
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(StyleOf(hwnd) & ~WS_MAXIMIZEBOX));
    {
        const Raised moving{internalMove};
        if (FillsTheClientAlone()) {
            SafeRestore();
        } else if (frame->ChildrenMaximized() && !IsIconic(hwnd) && IsZoomed(hwnd) &&
                   ((IsWindowVisible(hwnd) && frame->ActiveChildHwnd() != hwnd) || !(StyleOf(hwnd) & WS_VISIBLE))) {
            // Maximized without being the active child, as in the place of another that went while the MDI lock was
            // held, or maximized while hidden itself (not only inside a hidden frame, whose active child the system
            // restores as ever), which leaves it out of sight and not active: the frame hands the
            // restore of a child that is not the active one back to it, which would ask again for ever, so it
            // restores itself, without taking the activation, which would maximize it again. The frame then ends the
            // maximized group, as its own restore does, if no child is maximized any more.
            QuietRestore();
            const HWND window = hwnd;
            SendToFrameThread(frame->hwnd, window, [window] {
                if (ApplicationFrame* current = ApplicationFrame::Current())
                    current->RestoredQuietly(window);
            });
        } else if (frame->ChildrenMaximized() && !IsIconic(hwnd) && IsWindowVisible(hwnd)) {
            MdiActivation::AskClientNow(WM_MDIRESTORE, reinterpret_cast<WPARAM>(hwnd));
        } else {
            const Raised frozen{frame->moveFreeze};
            DefaultChild(WM_SYSCOMMAND, SC_RESTORE, 0);
        }
    }
    PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    Relayout();
    maxState = IsZoomed(hwnd) ? MaxState::Maximized : MaxState::Normal;
    return true;
}

void mdiscreen::Minimize()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame || IsIconic(hwnd))
        return;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Iconize) == Delivery::Taken)
        return;
    MinimizeHoldingTheLock();
}

void mdiscreen::MinimizeHoldingTheLock()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    minimizePending = true;
    if (!(StyleOf(hwnd) & WS_MAXIMIZE) && !IsZoomed(hwnd) && maxState == MaxState::Normal)
        SaveNormalRect();
    {
        ThreadLockLetGo letOthersIn;
        LetGoForTheFramesAnswer(this, letOthersIn);
        DefaultChild(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
    if (!IsIconic(hwnd)) {
        minimizePending = false;
    } else if (frame->ActiveChildHwnd() == hwnd) {
        MdiActivation::Report(ActivationReport::Activated, nullptr);
        PostMessageA(frame->hwnd, QUERY_DIRTYBARS, 1, 1);
    }
}

// The active child, iconized where it is, would keep the frame's bars and the keyboard as an icon: it is minimized as
// the user's minimize does, which hands the activation on. The program asked for the change itself, so it is not asked
// to allow it (EVENT:Iconize). Any other child is iconized where it is, without a word to the activation: the
// system's minimize would activate the child after it, taking the activation from the active one.
void mdiscreen::Iconize()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    if (!frame)
        return winscreen::Iconize();
    ShowClientWindow(this, true);
    if (IsIconic(hwnd))
        return;
    // Whether it is the active child, as the client last told this thread: asking the client would send to the frame's
    // thread, letting the program's thread lock go and taking it back before the iconize.
    if (activeChild) {
        const MdiLock lock;
        return MinimizeHoldingTheLock();
    }
    winscreen::Iconize();
}

void mdiscreen::RestoreIconized()
{
    if (!ApplicationFrame::Current() || !IsIconic(hwnd))
        return;
    const MdiLock lock;
    if (HasFlag(Attr::Imm) && RunEventIfWanted(this, Event::Restore) == Delivery::Taken)
        return;
    minimizePending = false;
    ShowClientWindow(this, true);
    // The system hands the focus back and the window's return sends to the frame's thread, which may be waiting for
    // the program's thread lock meanwhile.
    ThreadLockLetGo letOthersIn;
    LetGoForTheFramesAnswer(this, letOthersIn);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
}

void mdiscreen::SafeMaximize()
{
    const Raised safely{safeSize};
    const MINMAXINFO limits = [this] {
        MINMAXINFO info{};
        SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }();
    const bool visible = IsWindowVisible(hwnd);
    {
        if (visible)
            LockRedraw();
        const Finally unlock{[this, visible] {
            if (visible)
                UnlockRedraw();
        }};
        SetWindowPos(hwnd, nullptr, limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxSize.x,
                     limits.ptMaxSize.y, SWP_NOZORDER | SWP_NOACTIVATE | (visible ? 0 : SWP_HIDEWINDOW));
    }
    Relayout();
    if (maxState != MaxState::Maximized)
        maxState = MaxState::SafeMaximized;
}

void mdiscreen::SafeRestore()
{
    const Raised moving{internalMove};
    const Raised safely{safeSize};
    RestoreToNormal(hwnd, *NormalRect(this, hwnd));
    Relayout();
    maxState = MaxState::Normal;
}

void mdiscreen::QuietRestore()
{
    ApplicationFrame* frame = ApplicationFrame::Current();
    {
        const Raised frozen{frame->activationFreeze};
        LockRedraw();
        const Finally unlock{[this] { UnlockRedraw(); }};
        const Raised frozenMoves{frame->moveFreeze};
        DefaultChild(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    minimizePending = false;
}

void mdiscreen::ReleaseDoubleClick()
{
    if (std::exchange(doubleClickTimer, 0) == 0)
        return;
    KillTimer(hwnd, doubleClickTimerId);
    if (HHOOK installed = std::exchange(hook, nullptr))
        UnhookWindowsHookEx(installed);
}
