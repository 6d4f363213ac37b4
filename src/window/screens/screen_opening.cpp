// Making a window's object, and filling it from the description.
#include "foundation/support/scopes.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/docking.h"
#include "window/attachments/menu_support.h"
#include "window/attachments/window_services.h"
#include "window/attachments/window_status_bar.h"
#include "window/attachments/window_toolbar.h"
#include "window/builtins/targets.h"
#include "window/events/accept_state.h"
#include "window/events/pending_event_queue.h"
#include "window/screens/paint_buffer.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"

#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>

namespace {

// Sets up a window object before and while its system window comes into being. LoadDescription
// puts the object back to its starting state, and TakeAttributes then copies the compiled record
// over it, so what must outlast the record is set after that call. RegisterWindowClass reads the
// icon and cursor names that TakeAttributes stored. AttachToOwnerAndCreate lists the window with
// its owner before creating it, and WindowNcCreate stores the new handle that the timer and the
// later operations work on.
class ClientScroller final : public Scroller {
public:
    explicit ClientScroller(const screen& window) : window{window} {}

    // Read afresh at each call, so the scroller can be made in the constructor, before there is a
    // client window.
    HWND Window() override { return window.clientHwnd; }

private:
    const screen& window;
};

} // namespace

screen::screen()
    : reportscreen{ObjectType::Window}, accept{std::make_unique<AcceptState>()},
      pendingEvents{std::make_unique<PendingEventQueue>()}, wallpaper{std::make_unique<Wallpaper>()},
      scroller{std::make_unique<ClientScroller>(*this)}
{
}

screen::~screen()
{
    wallpaper->Clear(); // an animated one repaints through the scroller
}

const Dwindow* screen::LoadDescription(const FontBlock* font)
{
    if (helpService)
        helpService->EnsureHelpHook();
    // Must come before the description is taken in: whatever this part of the object holds at this
    // point is lost.
    static_cast<ScreenVariables&>(*this) = {};
    activationPending = true;
    const Dwindow* record = LoadStructure();
    // If closing were left set from an earlier close, Show would return at once and no dependent
    // could attach to this window.
    closing = false;
    closeState = CloseState::None;
    setUsePosted = false;
    state->RegisterWindow(this);

    // A font already in the holder wins, then the caller's, then the record's.
    if (!fontHolder.font)
        fontHolder.Init(nullptr, font || !record ? font : record->font.get(), false);
    if (fontHolder.font)
        fontHolder.font->GetMetrics(&averageCharWidth, &charHeight);
    // TakeAttributes adds alert keys to the list, so those of an earlier load would pile up
    // without this.
    colours.Clear();
    declaredAlerts = AlertKeyList{};
    programAlerts = AlertKeyList{};
    if (record)
        TakeAttributes(*record);
    // Follows TakeAttributes, which overwrites extendedFlags as a whole.
    if (InternalFlags() & InternalFlag::AutoEverywhere)
        extendedFlags |= WindowAttr::Auto;

    SetUnitScale(this, LentDC{this}.get());
    return record;
}

void screen::TakeAttributes(const Dwindow& record)
{
    colours.LoadCompiled(record.colours.get());
    // A report's record supplies its colours and the unit bits; everything below is for windows.
    if (record.type == ObjectType::Report) {
        flags = record.flags & Attr::Units;
        return;
    }
    flags = record.flags;
    extendedFlags = record.extendedFlags;
    // Kept apart from the flag, because ReportStateChange rewrites the Maximized bit from the real
    // style before the first Show may have used it.
    maximizeOnShow = HasExtendedFlag(WindowAttr::Maximized);
    message = record.fieldBlock.message.c_str();
    help = record.fieldBlock.help.c_str();
    iconName = record.icon.c_str();
    cursorName = record.cursor.c_str();
    for (const AlertEntry* alert = record.fieldBlock.alerts.get(); alert; alert = alert->next.get())
        declaredAlerts.Add(0, alert->key);
    wallpaper->LoadFromDescription(this, &record.wallpaper, scroller.get());
}

void screen::RegisterWindowClass(WNDPROC procedure)
{
    WNDCLASSEXA description;
    // On failure both icons keep the values they had.
    if (!windowClass.RegisterScreenClass(procedure, iconName.c_str(), cursorName.c_str()))
        return;
    windowClass.GetInfo(description);
    largeIcon = description.hIcon;
    smallIcon = description.hIconSm;
}

void screen::AttachToOwnerAndCreate(reportscreen* newOwner, const Dwindow* record)
{
    if (newOwner && newOwner->IsScreen()) {
        const std::scoped_lock held{WindowListMutex()};
        // An owner that has already told its dependents to go would wait for this one for ever.
        if (auto* candidate = static_cast<screen*>(newOwner); !candidate->closing) {
            owner = candidate;
            owner->dependents.push_back(this);
        }
    }
    // The list lock has been let go by now: creating a window sends messages, which must not run
    // while it is held.
    Create(record);
    ReleaseStructure();
    FinishOpening();
}

void screen::WindowNcCreate(const Dwindow* record, HWND created)
{
    hwnd = created;
    AcceptPostedChanges(hwnd);
    SetOwnClassObject(hwnd, this);
    // The frame is recorded in the extended style, where AdjustRect looks for it once there is a
    // handle.
    if (StyleOf(hwnd) & DS_MODALFRAME)
        SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
    const bool rightToLeft = layout == ReadingOrder::RightToLeft;
    if (layout != ReadingOrder::Inherited && RightToLeftAvailable() && MirrorWindow(hwnd, rightToLeft))
        SystemSetLayout(WindowDC{hwnd}.get(), rightToLeft);

    PostEvent(Event::OpenWindow);
    if (HasFlag(Attr::Imm) && !IsIconic(hwnd))
        PostEvent(Event::Sized);
    if (toolbarBuilder)
        toolbarBuilder->AttachToolbar(*this, record);
}

void screen::MakeStatusBarAndPalette(const Dwindow& record)
{
    if (statusBarBuilder) {
        WindowStatusBar* made = statusBarBuilder->MakeStatusBar(*this, &record);
        // Another thread's dependent may read the pointer as soon as the window is listed (ShowFieldStatus).
        const BarsLock held;
        statusBar = made;
    }
    // PaletteRecord prefers the application's palette, so a second one would go unused.
    if (!applicationPalette)
        palette = WindowPalette::Create(record.palette);
}

void screen::SetTimerInterval(int hundredths)
{
    // The exchange stores the new interval and tells whether an old timer has to be stopped; 0
    // leaves none running.
    if (std::exchange(timer, hundredths) != 0)
        KillTimer(hwnd, timerId);
    // Hundredths of a second become milliseconds: 250 gives 2500.
    if (timer != 0)
        SetTimer(hwnd, timerId, static_cast<UINT>(timer) * 10, nullptr);
}
