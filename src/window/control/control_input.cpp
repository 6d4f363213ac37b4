// Events, the focus, the mouse and ALERT keys, as far as all controls treat them alike.
#include <morvane/control.h>

#include "foundation/system/system_settings.h"
#include "window/activation/focus.h"
#include "window/events/event_posting.h"
#include "window/fields/std_listeners.h"
#include "window/input/input_state.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/input.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

// A control in a report has no screen to receive events. The error is raised here, but null still
// comes back, so callers have to test for it.
screen* control::EventWindow() const
{
    screen* receiver = Screen();
    if (!receiver)
        RunTimeError(Error::EventPostedToReportControl);
    return receiver;
}

// A conditional event is posted only for a numbered control; an unconditional one goes out either
// way.
void control::PostEvent(unsigned event, bool conditional)
{
    if (screen* receiver = EventWindow(); receiver && (numbered || !conditional))
        PostEventIfEnabled(receiver, event, this);
}

// Runs the event at once and returns its outcome, unlike PostEvent. Zero stands for an event that
// was not run.
int control::ModalEvent(unsigned event, bool conditional)
{
    screen* receiver = EventWindow();
    if (!receiver || (conditional && !numbered))
        return 0;
    return receiver->RunModalEvent(std::make_unique<EventRecord>(receiver, event, this));
}

// Goes from the control outwards through its containers. The first enabled and visible level with
// a matching key ends the search, even if PreAlert then answers false.
bool control::TranslateAccel(MSG& input)
{
    for (control* level = this; level; level = AsControl(level->Parent())) {
        if (level->enabled() && level->visible() && level->alertKeys.Match(level->hwnd, input))
            return !inReport && Screen()->PreAlert(input, level);
    }
    return false;
}

bool control::OleTranslateMessage(MSG&)
{
    return false;
}

bool control::enableSTD(int)
{
    return false;
}

// Each bit set in the argument adds a test, and a bit not set passes. With 0, a window that isn't
// being destroyed is enough.
bool control::Qualifies(unsigned required) const
{
    if (!hwnd || destroying)
        return false;
    // Visible accepts either the control's state or the window's, while Enabled demands both.
    return (!(required & Qualify::Visible) || visible() || IsWindowVisible(hwnd)) &&
           (!(required & Qualify::Enabled) || (enabled() && IsWindowEnabled(hwnd))) &&
           (!(required & Qualify::KeyboardInput) || HasMode(Mode::KeyboardInput)) &&
           (!(required & Qualify::TakesFocus) || !RefusesFocus()) &&
           (!(required & Qualify::Region) || type == ObjectType::Region);
}

control* control::findcontrol(POINT point, unsigned required)
{
    return Qualifies(required) && InputTarget::TestPosition(point) ? this : nullptr;
}

control* control::findgraphic(POINT)
{
    return nullptr;
}

void control::TakeFocus(HWND dialog, HWND target)
{
    // TRUE says that the first value is a window handle and not a direction. Going through the
    // dialog, instead of calling SetFocus, keeps its default button in step.
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target ? target : hwnd), TRUE);
}

bool control::NotifyFocus()
{
    // Telling the window runs EVENT:Selecting, after which the control may be gone.
    const HWND focused = hwnd;
    DropFocusMovesOnFocusChange(focused);
    if (!RefusesFocus())
        NotifyListeners(focused);
    SendNotifyMessageA(GetParent(focused), QUERY_SELECTED, reinterpret_cast<WPARAM>(focused),
                       reinterpret_cast<LPARAM>(this));
    // Handlers run above may have sent the focus elsewhere, so the result says whether it is still
    // here.
    return GetFocus() == focused;
}

bool control::RefusesFocus() const
{
    return HasFlag(Attr::Skip) || InNoFocusState();
}

bool control::InNoFocusState() const
{
    return HasMode(Mode::InToolBar) || (!inReport && static_cast<const screen*>(window)->IsToolbox());
}

// True means that the control won't keep the focus; false, that it may, and nothing was posted. In
// a report the answer can be true without a message.
bool control::PostLoseFocus()
{
    if (!RefusesFocus())
        return false;
    // Named by its handle: the control may be destroyed before its window takes the message.
    if (!inReport)
        PostMessageA(static_cast<screen*>(window)->clientHwnd, QUERY_LOSEFOCUS, 0, reinterpret_cast<LPARAM>(hwnd));
    return true;
}

void control::setcapture()
{
    InputState::Instance().drag.BeginCapture(Screen(), this);
}

void control::releasecapture()
{
    InputState::Instance().drag.ReleaseCapture(Screen(), this);
}

bool control::HasCapture(bool askWindows) const
{
    // GetCapture knows only the calling thread's windows. If it names one, that settles the
    // matter; if not, the recorded drag decides.
    if (const HWND captor = askWindows ? GetCapture() : nullptr)
        return captor == hwnd;
    // Another thread's press may be changing the capture meanwhile.
    InputState& input = InputState::Instance();
    const auto held = input.lock.Hold();
    return input.drag.IsCapturedBy(Screen(), const_cast<control*>(this));
}

void control::NotifyHotChange()
{
    if (hwnd && HasMode(Mode::ReportsHotChange) && HasMode(Mode::InToolBar))
        SendNotifyMessageA(GetParent(hwnd), QUERY_HOTCHANGE, 0, reinterpret_cast<LPARAM>(this));
}

void control::NotifyHotChangeAndScroller()
{
    NotifyHotChange();
    RelayoutScrollingArea();
}

// A control in a report has no screen that could be closing, so that test is skipped for it.
bool control::Alive() const
{
    return !destroying && systemSettings.active && (inReport || !static_cast<const screen*>(window)->closing);
}

HWND control::Handle() const
{
    return hwnd;
}

int control::ID() const
{
    return feq;
}

control* control::Control()
{
    return this;
}

bool control::MouseMove(const InputData&)
{
    // A control that never has the focus shows its MSG while the mouse is over it.
    if (!message.empty() && RefusesFocus() && !inReport)
        static_cast<screen*>(window)->ShowFieldStatus(this, true);
    return false;
}

bool control::MouseWheel(const InputData& input)
{
    ScrollInterface* scrollable = Scrollable();
    if (!scrollable)
        return false;
    // The axis under the mouse comes first. If there is none, the control still scrolls when it
    // has the focus, wherever the pointer is.
    const auto findAxis = [&](bool horizontal) {
        ScrollAxis* axis = scrollable->FindAxis(&input.point->screenPoint, ScrollInput::Wheel, horizontal);
        return axis || GetFocus() != hwnd ? axis : scrollable->FindAxis(nullptr, ScrollInput::Wheel, horizontal);
    };

    int amount = input.flags & InputFlag::Vertical ? input.verticalAmount : 0;
    ScrollAxis* axis = amount != 0 ? findAxis(false) : nullptr;
    // With both flags set, a vertical turn moves the horizontal axis when no vertical one is
    // found: a vertical amount of 120 is then used sideways. The horizontal amount counts only if
    // the vertical one is zero.
    if (!axis && (input.flags & InputFlag::Horizontal)) {
        if (amount == 0)
            amount = input.horizontalAmount;
        axis = amount != 0 ? findAxis(true) : nullptr;
    }
    // No key scrolls by lines and Ctrl alone by pages. Any other key or button held down means no
    // scrolling, yet the message still counts as handled.
    if (axis && (input.keyState == 0 || input.keyState == MK_CONTROL))
        scrollable->Scroll(axis, amount, input.keyState == 0 ? ScrollMode::Line : ScrollMode::Page);
    return true;
}

DropIdList* control::DropTarget()
{
    return dropTarget.empty() ? nullptr : &dropTarget;
}

bool control::SupportsZoom() const
{
    return zoomGesture;
}

bool control::SupportsRotate() const
{
    return rotateGesture;
}
