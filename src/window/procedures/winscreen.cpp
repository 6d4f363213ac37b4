// Creating and closing a WINDOW's two Windows windows, and its properties.
#include "window/procedures/winscreen.h"

#include "window/activation/focus.h"
#include "window/attachments/bars_lock.h"
#include "window/attachments/frame_screen.h"
#include "window/attachments/window_status_bar.h"
#include "window/input/input_state.h"
#include "window/screens/window_lifetime.h"
#include "window/screens/window_module.h"

#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/exceptions.h>
#include <morvane/field_creator.h>
#include <morvane/scrolling.h>
#include <morvane/text_utilities.h>
#include <morvane/window_utilities.h>

#include <optional>

namespace {

LRESULT CALLBACK ClientWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCCREATE) {
        auto* created = static_cast<winscreen*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetExtraObject(hwnd, created);
        created->clientHwnd = hwnd;
    }
    WINMSG msg{hwnd, id, wParam, lParam};
    const KeptFocusMoveTaking kept{msg};
    if (kept.Dropped())
        return 0;
    if (id == WM_NCDESTROY)
        ForgetKeptFocusMoves(hwnd);
    if (auto* window = static_cast<winscreen*>(GetExtraObject(hwnd))) {
        const WindowPin pin{window};
        if (!InputState::Instance().HandleMessage(msg, window, window))
            window->ClientMessage(msg);
    }
    return msg.handled ? msg.result : DialogDefault(msg);
}

class ChildClientClass final : public wndclassinfo {
    void FillClass(WNDCLASSEXA& description) override
    {
        description.lpfnWndProc = ClientWindowProc;
        description.cbWndExtra = DLGWINDOWEXTRA + sizeof(screen*);
        description.lpszClassName = "MorChildClient";
    }
};

// Made by the window procedures' start routine and let go, with the class, by their end routine.
std::optional<ChildClientClass> childClientClass;

// Runs a step of the creation that Windows has called back for, and keeps a long exception from passing through it.
template <typename Step>
class CreationGuard final : public CPPEH {
public:
    CreationGuard(winscreen::Creation& creation, Step step) : CPPEH{catchLong}, creation{creation}, step{step} {}

    void MOR_CDECL Body() override { step(); }

    bool MOR_CDECL CatchLong(int code) override
    {
        creation.failure = code;
        return true;
    }

private:
    winscreen::Creation& creation;
    Step step;
};

bool IsColour(int prop)
{
    return prop == Prop::Color || prop == Prop::SelectedColor || prop == Prop::SelectedFillColor;
}

} // namespace

LRESULT winscreen::RouteOuterMessage(WINMSG& msg, Creation* creation, WNDPROC fallback)
{
    if (creation) {
        CreationGuard guard{*creation, [&] {
                                if (msg.msg == WM_NCCREATE)
                                    creation->window->WindowNcCreate(creation->record, msg.hwnd);
                                else if (!creation->window->CreateClient(creation->record))
                                    RaiseLong(static_cast<int>(creation->window->IsMDIChild()
                                                                   ? Error::CannotOpenMdiWindow
                                                                   : Error::CannotOpenWindow));
                            }};
        _ProtectedRun(&guard);
        if (creation->failure)
            return msg.msg == WM_NCCREATE ? FALSE : -1;
    }

    screen* window = OwnClassObject(msg.hwnd);
    if (!window && msg.msg == QUERY_DESTROYSELF) {
        DestroyLeftWindow(msg.hwnd);
        return 0;
    }
    if (!window)
        return fallback(msg.hwnd, msg.msg, msg.wParam, msg.lParam);
    const WindowPin pin{window};
    window->HandleMessage(msg);
    return msg.result;
}

DWORD winscreen::InitialStyle(const Dwindow* record)
{
    defaultButton = currentDefault = nullptr;
    firstFocus = true;
    redrawLocks = 0;

    DWORD style = WindowStyleFromFlags(this) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    maximizeBoxAdded = HasExtendedFlag(WindowAttr::Maximized) && !HasExtendedFlag(WindowAttr::Max);
    if (maximizeBoxAdded)
        style |= WS_MAXIMIZEBOX;
    if (record && *record->title.c_str())
        style |= WS_CAPTION;
    return style;
}

WindowPlace winscreen::InitialPlace(const Dwindow* record)
{
    if (!record)
        return {};
    return {record->position.x, record->position.y, record->position.width, record->position.height};
}

void winscreen::CheckCreation(const Creation& creation, std::int32_t failure)
{
    if (creation.failure || !IsWindow(hwnd))
        RaiseLong(creation.failure.value_or(failure));
}

void MakeClientClassRecord()
{
    childClientClass.emplace();
}

void ReleaseClientClassRecord()
{
    childClientClass.reset();
}

bool winscreen::CreateClient(const Dwindow* record)
{
    if (childClientClass && childClientClass->Register())
        CreateWindowExA(0, childClientClass->ClassName(), nullptr, WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, hwnd,
                        nullptr, classbase::Instance(), this);
    if (!IsWindow(clientHwnd))
        return false;

    if (record) {
        dropTarget.AddCompiled(record->dropIds.get());
        FieldCreator creator;
        creator.window = this;
        creator.parentList = &children;
        creator.parentHwnd = clientHwnd;
        creator.CreateChildrenWithAtoms(&children, record->children.get(), message.c_str(), help.c_str());
    }
    focusedField = WslObjectFromHwnd(NextTabStopChild(clientHwnd, nullptr, 0));
    if (defaultButton)
        defaultButton->SetDefault();
    return true;
}

void winscreen::Close()
{
    if (!state)
        return;
    const WindowPin pin{this}; // see screen::Close
    CloseGuardEnter(this);
    const Finally done{CloseGuardLeave};
    ForgetActionTarget();

    while (!dropTarget.empty())
        dropTarget.SetId(0, "");
    DestroyHwnd();
    children.DestroyChildren();
    children.SetFirst(nullptr);
    children.SetSecond(nullptr);
    hotKeys = AlertKeyList{AlertKeyList::Routing};
    screen::Close();
}

// DestroyHwnd hands the target on from the window's own and client windows; the focus control's window may hold it too,
// and goes with the fields.
void winscreen::ForgetActionTarget()
{
    if (const control* focused = AsControl(focusedField))
        ReplaceActionTarget(focused->hwnd, systemSettings.frameWindow);
}

void winscreen::SizeChanged()
{
    scroller->RelayoutClient();
    children.WindowResized();
    screen::SizeChanged();
}

void winscreen::ShowFieldStatus(field* shown, bool hover)
{
    const FrameScreen* frame = application.frame;
    // An MDI window shows its messages in the frame's bar only while it is the client's active child. Its own thread
    // asks the frame's nothing, which may answer nothing for as long as the program keeps it busy; the frame's thread,
    // in its menus, asks its client.
    if (IsMDIChild() && !IsClientsActiveChild(this))
        return;
    if (!hover) {
        shown = shown ? shown : focusedField;
        // A Help button asks about the field that had the focus before it.
        if (!shown || shown->STDID() != StdAction::Help)
            statusField = shown;
    }
    const std::string message = shown ? shown->message : std::string{};
    const screen* lender = IsMDIChild() ? frame : owner;
    WindowStatusBar* bar = statusBar;
    if (!bar && lender && lender == frame && !IsMDIChild()) {
        // The frame's shown bar may be an MDI window's, which that window's thread may delete meanwhile.
        frame->ShowZoneMessage(message, hover);
        return;
    }
    if (!bar && lender) {
        // The frame makes its bar on its own thread, and any owner is of another thread, whose own uses of its bar are
        // made under the lock too.
        const BarsLock held;
        if (WindowStatusBar* lent = lender->statusBar)
            lent->SetZoneMessage(message, hover);
        return;
    }
    if (bar)
        bar->SetZoneMessage(message, hover);
}

void winscreen::UpdateFieldKey(field* changed)
{
    hotKeys.RemoveTarget(changed->feq);
    if (!changed->TakesKeys())
        return;
    if (changed->hotKey != 0)
        hotKeys.Add(changed->feq, changed->hotKey);
    // A TAB's window is never shown, so the dialog manager never sees the hot letter of its caption. A boxed OPTION's
    // it sees, but answers it as a box's: it focuses the box, which hands the focus on to a RADIO, and then moves the
    // focus one control further. Taken here, the letter focuses the box only, as its KEY does.
    const bool ownsLetter =
        changed->type == ObjectType::Tab || (changed->type == ObjectType::Option && changed->HasFlag(Attr::Boxed));
    const control* captioned = ownsLetter ? AsControl(changed) : nullptr;
    if (!captioned)
        return;
    DynStr caption;
    captioned->gettext(caption);
    if (const char* letter = FindAccelerator(caption.c_str()); letter && *letter)
        hotKeys.AddHotLetter(changed->feq, *letter);
}

void winscreen::LockRedraw()
{
    if (closing || (redrawLocks == 0 && !IsWindowVisible(hwnd)) || redrawLocks++ != 0)
        return;
    WINMSG off{hwnd, WM_SETREDRAW, FALSE, 0};
    DefaultMessage(off);
}

void winscreen::UnlockRedraw()
{
    if (closing || redrawLocks == 0 || --redrawLocks != 0)
        return;
    WINMSG on{hwnd, WM_SETREDRAW, TRUE, 0};
    DefaultMessage(on);
    InvalidateRect(hwnd, nullptr, FALSE);
}

bool winscreen::SetProperty(int prop, const char* value)
{
    children.PropagateProperty(prop, value);
    const bool handled = screen::SetProperty(prop, value);
    if (IsColour(prop) && clientHwnd)
        RedrawWindow(clientHwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return handled;
}

bool winscreen::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop != Prop::DropID)
        return screen::SetIndexProperty(prop, index, value);
    dropTarget.SetId(index, value);
    return true;
}

bool winscreen::GetProperty(int prop) const
{
    if (prop == Prop::TouchInterface)
        return AnswerAddress(static_cast<const TouchInterface*>(&children));
    return screen::GetProperty(prop);
}

bool winscreen::GetIndexProperty(int prop, int index) const
{
    if (prop != Prop::DropID)
        return children.GetChildProperty(prop, index) || screen::GetIndexProperty(prop, index);
    dropTarget.PushId(index);
    return true;
}

BrushDescriptor* winscreen::Children::InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback)
{
    return holder.ColourEntry(kind, useDefault, fallback);
}

void winscreen::Children::EraseBackground(HDC dc, const RECT* area, bool noClip)
{
    holder.EraseBackground(dc, area, noClip);
}

void winscreen::Children::PaintClient(HDC dc, const RECT* area, bool noClip)
{
    holder.PaintClient(dc, area, noClip);
}

InputTarget* winscreen::Children::ParentInterface(int equate)
{
    if (equate == 0)
        return &holder;
    return GetControlByEquate(&holder, equate, true);
}
