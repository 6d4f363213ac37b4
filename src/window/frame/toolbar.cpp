// The TOOLBAR: its window, its controls and its properties.
#include "window/frame/toolbar.h"

#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/cross_thread_wait.h"
#include "window/activation/window_state.h"
#include "window/attachments/bars_lock.h"
#include "window/frame/application_frame.h"
#include "window/screens/destroy_turn.h"
#include "window/screens/placement.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"
#include "window/support/notices.h"

#include <morvane/background_brush.h>
#include <morvane/control.h>
#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/text_utilities.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <utility>

namespace {

constexpr int objectOffset = DLGWINDOWEXTRA;
constexpr std::int32_t toolbarTypeAnswer = 0x80;

class ToolbarClass final : public wndclassinfo {
public:
    explicit ToolbarClass(WNDPROC procedure) : procedure{procedure} {}

private:
    void FillClass(WNDCLASSEXA& description) override
    {
        description.lpfnWndProc = procedure;
        description.cbWndExtra = DLGWINDOWEXTRA + sizeof(ToolbarObject*);
        description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        description.lpszClassName = "MorToolBar";
    }

    WNDPROC procedure;
};

ToolbarObject* ObjectOf(HWND window)
{
    return reinterpret_cast<ToolbarObject*>(GetWindowLongA(window, objectOffset));
}

int Border()
{
    return GetSystemMetrics(SM_CYBORDER);
}

} // namespace

ToolbarObject::ToolbarObject(ToolbarObject* base, const Dtoolbar* record, FieldCreator& creator)
    : property{record, creator}
{
    static ToolbarClass windowClass{ToolbarWindowProc};
    windowClass.Register();
    const bool merges = base && !base->noMerge;
    DWORD extendedStyle = base ? static_cast<DWORD>(GetWindowLongA(base->hwnd, GWL_EXSTYLE)) : 0;
    children.layout = creator.parts.layout != ReadingOrder::Inherited ? creator.parts.layout
                      : creator.window                                ? creator.window->layout
                                                                      : ReadingOrder::Inherited;
    // A window that reads left to right keeps its toolbar so even under a frame's toolbar that is mirrored.
    if (children.layout == ReadingOrder::RightToLeft)
        extendedStyle |= WS_EX_LAYOUTRTL;
    else if (children.layout == ReadingOrder::LeftToRight)
        extendedStyle &= ~WS_EX_LAYOUTRTL;
    // A toolbar that an MDI window puts in the frame is made clipped by its siblings, the style that the frame's dock
    // site gives the children of its own thread as it lays out: the site changes no window of another thread. Nor does
    // its making or its destroying tell the frame (WM_PARENTNOTIFY, which the system sends to the parent's thread and
    // waits for, and which the frame's window does nothing with): the frame's thread may answer nothing meanwhile.
    DWORD style = WS_CHILD;
    if (creator.parentHwnd && GetWindowThreadProcessId(creator.parentHwnd, nullptr) != GetCurrentThreadId()) {
        style |= WS_CLIPSIBLINGS;
        extendedStyle |= WS_EX_NOPARENTNOTIFY;
    }
    hwnd = CreateWindowExA(extendedStyle, windowClass.ClassName(), nullptr, style, 0, 0, 0, 0, creator.parentHwnd,
                           nullptr, classbase::Instance(), this);

    colours.LoadCompiled(creator.parts.colours);
    fill = colours.GetRGB(ColourTriple::Background);
    if (fill == CLR_INVALID && merges) {
        fill = base->fill;
        gradient = base->gradient;
        gradientType = base->gradientType;
        coloursInherited = true;
    }
    if (record)
        wallpaper.LoadFromDescription(creator.window, &record->wallpaper, nullptr);
    fontHolder.Init(merges           ? base->fontHolder.font
                    : creator.window ? creator.window->fontHolder.font
                                     : nullptr,
                    creator.parts.font, false);

    FieldCreator own = creator;
    own.parentHwnd = hwnd;
    own.parentList = &children;
    if (merges) {
        if (!record) {
            colours.CopyFrom(base->colours);
            wallpaper.Share(base->wallpaper);
        }
        own.mode = Mode::InToolBar | Mode::FromFrame;
        // The frame may destroy its buttons meanwhile: the measuring reads them as the clone does. The frame's
        // toolbar is its own thread's to change, so this one only reads its size.
        const CopyingFrameFields copying;
        own.CloneChildren(&children, &base->children);
        const Extent extent = base->Measure();
        contentRight = extent.width;
        contentBottom = extent.height ? extent.height - Border() : 0;
        cursor = base->cursor;
    }
    own.mode = (own.mode & ~Mode::FromFrame) | Mode::InToolBar;
    if (creator.mode & Mode::FromFrame)
        own.mode |= Mode::FromFrame;
    if (record)
        AddRecordContent(*record, own);
    height = contentBottom + Border();
    contentWidth = contentRight;
    noMerge = record && (record->flags & Attr::NoMerge);
}

ToolbarObject::~ToolbarObject()
{
    // An MDI window's toolbar, a child of the frame's window, has gone with the window's other windows under the turn
    // to destroy windows (DestroyHwnd), its controls with it, whose objects then find their windows gone. One that is
    // still there goes the same way, before its controls: the frame's thread lists the frame's descendants under the
    // turn, and must find none of them half destroyed.
    if (hwnd && ChildOfAnotherThreadsWindow(hwnd)) {
        KeepHiddenForClose(true);
        const DestroyTurn turn;
        SetWindowLongA(hwnd, objectOffset, 0);
        DestroyWindow(std::exchange(hwnd, nullptr));
    }
    children.DestroyChildren();
    if (hwnd) {
        SetWindowLongA(hwnd, objectOffset, 0);
        DestroyWindow(hwnd);
    }
}

void ToolbarObject::KeepHiddenForClose(bool hidden)
{
    hiddenForClose = hidden;
    // Without the frame's erase, which the frame does as it paints (see WindowSetPos).
    if (hidden && hwnd)
        WindowSetPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ToolbarObject::AddRecordContent(const Dtoolbar& record, FieldCreator& creator)
{
    creator.origin.x += ScaleX(window, record.position.x == NotGiven ? 0 : record.position.x);
    creator.origin.y = ScaleY(window, record.position.y == NotGiven ? 0 : record.position.y);
    contentRight = std::max<int>(contentRight, ScaleX(window, record.position.width) + creator.origin.x);
    contentBottom = std::max<int>(contentBottom, ScaleY(window, record.position.height) + creator.origin.y);
    creator.CreateChildren(&children, record.children.get());
    if (const char* name = record.cursor.c_str(); name && *name)
        cursor.Load(name);
}

screen* ToolbarObject::OwnerWindow() const
{
    return window && window->IsScreen() ? static_cast<screen*>(window) : nullptr;
}

bool ToolbarObject::Shared() const
{
    const screen* owner = OwnerWindow();
    return owner && BarsSharedWithFrame(*owner);
}

bool ToolbarObject::MatchHotKey(HWND owner, const MSG& message)
{
    return keys.Match(owner, message) || letters.Match(owner, message);
}

int ToolbarObject::HotKeyTarget(const screen& window, const MSG& message) const
{
    const int target = keys.Target(&window, message);
    return target != 0 ? target : letters.Target(&window, message);
}

void ToolbarObject::ComputeSize()
{
    const Extent extent = Measure();
    const BarsLock held{Shared()};
    height = extent.height;
    contentWidth = extent.width;
}

ToolbarObject::Extent ToolbarObject::Measure() const
{
    RECT own{};
    GetWindowRect(hwnd, &own);
    int newHeight = own.bottom - own.top;
    int newWidth = 0;
    // An MDI window's thread measures the frame's toolbar as it copies it.
    const std::vector<field*> shown = children.Copy();
    for (auto child = shown.rbegin(); child != shown.rend(); ++child) {
        const control* item = AsControl(*child);
        if (!item || !item->hwnd)
            continue;
        RECT rect;
        GetWindowRect(item->hwnd, &rect);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
        // A FULL control that stretches with the toolbar follows its size rather than setting it.
        const bool full = item->HasFlag(Attr::Full);
        if (rect.right > 0 && !(full && item->HasMode(Mode::AutoWidth)))
            newWidth = std::max<int>(newWidth, rect.right);
        if (rect.bottom > 0 && !(full && item->HasMode(Mode::AutoHeight)))
            newHeight = std::max<int>(newHeight, rect.bottom);
    }
    const BarsLock held{Shared()};
    return {newWidth, std::max(newHeight, height)};
}

void ToolbarObject::Resize(int width)
{
    PlaceWindow(width, false);
    if (IsWindowVisible(hwnd))
        Redraw();
}

// MoveWindow to the top left corner. An MDI window's toolbar is a child of the frame's window: what a smaller toolbar
// uncovers there is left to the frame's paint, rather than have this thread wait for the frame's to erase it.
void ToolbarObject::PlaceWindow(int width, bool repaint)
{
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW);
    if (ChildOfAnotherThreadsWindow(hwnd))
        flags |= SWP_DEFERERASE;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, flags);
}

void ToolbarObject::Redraw() const
{
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void ToolbarObject::GetPosition(int& x, int& y, int& width, int& newHeight) const
{
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    x = 0;
    y = 0;
    width = UnscaleX(window, rect.right);
    newHeight = UnscaleY(window, rect.bottom - Border());
}

void ToolbarObject::SetPosition(int, int, int, int newHeight)
{
    if (newHeight == NotGiven)
        return;
    const int pixels = ScaleY(window, newHeight) + Border();
    if (pixels != height)
        TakeHeight(pixels);
}

void ToolbarObject::TakeHeight(int pixels)
{
    {
        const BarsLock held{Shared()};
        height = pixels;
    }
    RECT rect{};
    ::GetClientRect(hwnd, &rect);
    PlaceWindow(rect.right, true);
    if (screen* owner = OwnerWindow())
        NoticeWithoutWaiting(owner->IsMDIChild() ? systemSettings.frameWindow : owner->hwnd, QUERY_SIZEMOVE);
}

void ToolbarObject::copyfeq(screen* other, bool add)
{
    property::copyfeq(other, add);
    children.copyfeq(other, add);
}

void ToolbarObject::hide(bool on, bool own)
{
    if (HasFlag(Attr::Hide) == on)
        return property::hide(on, own);
    {
        const BarsLock held{Shared()};
        SetFlag(Attr::Hide, on);
    }
    // An MDI window's toolbar is a child of the frame's window: hidden without the erase that would wait for the
    // frame's thread, and the frame's client is moved to fit by the frame's thread, which may be busy meanwhile.
    if (!hiddenByFrame)
        WindowSetPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (on ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    if (screen* owner = OwnerWindow()) {
        if (owner->IsMDIChild())
            NoticeWithoutWaiting(systemSettings.frameWindow, QUERY_SIZEMOVE);
        else
            owner->Relayout();
    }
}

COLORREF ToolbarObject::FillColour() const
{
    return ownFill || coloursInherited ? fill : colours.GetRGB(ColourTriple::Background);
}

void ToolbarObject::SetLayout(ReadingOrder order)
{
    children.layout = order;
    const bool rightToLeft = order == ReadingOrder::RightToLeft;
    if (!hwnd || !MirrorWindow(hwnd, rightToLeft))
        return;
    SystemSetLayout(WindowDC{hwnd}.get(), rightToLeft ? LAYOUT_RTL : 0);
    Redraw();
}

bool ToolbarObject::SetProperty(int prop, const char* value)
{
    const auto number = static_cast<COLORREF>(std::atol(value));
    if (prop == Prop::Layout && RightToLeftAvailable()) {
        SetLayout(number != 0 ? ReadingOrder::RightToLeft : ReadingOrder::LeftToRight);
        return true;
    }
    switch (prop) {
    case Prop::Fill:
    case Prop::GradientToColor:
        (prop == Prop::Fill ? fill : gradient) = number;
        coloursInherited = false;
        ownFill = true;
        Redraw();
        return true;
    case Prop::GradientType:
        gradientType = static_cast<int>(number);
        Redraw();
        return true;
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor:
        if (prop == Prop::Color)
            coloursInherited = false;
        if (colours.SetProperty(prop, value))
            Redraw();
        return true;
    case Prop::Cursor:
        if (*value)
            cursor.Load(value);
        else
            cursor = {};
        return true;
    default:
        if (wallpaper.SetProperty(prop, value, nullptr, window)) {
            Redraw();
            return true;
        }
        return property::SetProperty(prop, value);
    }
}

bool ToolbarObject::GetProperty(int prop) const
{
    if (prop == Prop::Layout && RightToLeftAvailable()) {
        // Until it is given a layout of its own the toolbar reads as its window does.
        if (children.layout == ReadingOrder::Inherited) {
            const screen* owner = OwnerWindow();
            return owner ? owner->GetProperty(prop) : AnswerLong(0);
        }
        return AnswerLong(children.layout == ReadingOrder::RightToLeft);
    }
    switch (prop) {
    case Prop::Fill: return AnswerLong(static_cast<std::int32_t>(fill));
    case Prop::GradientToColor: return AnswerLong(static_cast<std::int32_t>(gradient));
    case Prop::GradientType: return AnswerLong(gradientType);
    case Prop::Color:
    case Prop::SelectedColor:
    case Prop::SelectedFillColor: colours.PushProperty(prop); return true;
    case Prop::Type: return AnswerLong(toolbarTypeAnswer);
    case Prop::Cursor: return AnswerText(cursor.name());
    case Prop::TouchInterface: return AnswerAddress(static_cast<const TouchInterface*>(&children));
    default: return wallpaper.GetProperty(prop) || property::GetProperty(prop);
    }
}

bool ToolbarObject::GetIndexProperty(int prop, int index) const
{
    return children.GetChildProperty(prop, static_cast<unsigned>(index)) || property::GetIndexProperty(prop, index);
}

void ToolbarObject::PostEvent(unsigned event, bool conditional)
{
    if (screen* owner = OwnerWindow())
        owner->PostEvent(event, conditional);
}

int ToolbarObject::ModalEvent(unsigned event, bool conditional)
{
    screen* owner = OwnerWindow();
    return owner ? owner->ModalEvent(event, conditional) : 0;
}

bool ToolbarObject::MouseDown(const InputData& input)
{
    screen* owner = OwnerWindow();
    return owner && owner->MouseDown(input);
}

void ToolbarObject::EraseBackground(HDC dc, const RECT*, bool noClip)
{
    const int saved = SaveDC(dc);
    RECT area{};
    ::GetClientRect(hwnd, &area);
    if (!noClip) {
        for (field* child : children.children()) {
            const control* item = AsControl(child);
            if (!item || !item->hwnd || !IsWindowVisible(item->hwnd) || item->HasMode(Mode::Windowless))
                continue;
            RECT rect;
            GetWindowRect(item->hwnd, &rect);
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
            ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        }
    }
    RECT clip;
    if (GetClipBox(dc, &clip) != NULLREGION) {
        RECT opaque{};
        const bool covered = wallpaper.GetOpaqueRect(&area, &area, &opaque);
        if (!covered) {
            const int inner = SaveDC(dc);
            ExcludeClipRect(dc, opaque.left, opaque.top, opaque.right, opaque.bottom);
            const COLORREF colour = FillColour();
            if (colour == CLR_INVALID && gradient == CLR_INVALID && gradientType == 0) {
                auto brush = reinterpret_cast<HBRUSH>(
                    SendMessageA(hwnd, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
                FillRect(dc, &area, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
            } else {
                const BackgroundBrush brush{static_cast<ColourValue>(colour), static_cast<ColourValue>(gradient),
                                            gradientType};
                brush.Fill(dc, &area);
            }
            RestoreDC(dc, inner);
        }
        if (wallpaper.IsSet()) {
            if (!IsRectEmpty(&opaque))
                IntersectClipRect(dc, opaque.left, opaque.top, opaque.right, opaque.bottom);
            wallpaper.Draw(dc, &area);
        }
    }
    RestoreDC(dc, saved);
}

void ToolbarObject::PaintClient(HDC dc, const RECT* area)
{
    const int saved = SaveDC(dc);
    children.DrawGraphics(dc, area);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const RECT line{client.left, client.bottom - Border(), client.right, client.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
    RestoreDC(dc, saved);
}

void ToolbarObject::OnHotChange(control* changed)
{
    if (!changed)
        return;
    DynStr shown;
    changed->gettext(shown);
    const char* letter = changed->enabled() && changed->visible() ? FindAccelerator(shown.c_str()) : nullptr;
    const BarsLock held{Shared()};
    letters.RemoveTarget(changed->feq);
    if (letter && *letter)
        letters.AddHotLetter(changed->feq, *letter);
}

LRESULT CALLBACK ToolbarObject::ToolbarWindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCCREATE) {
        auto* created = static_cast<ToolbarObject*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        created->hwnd = hwnd;
        SetWindowLongA(hwnd, objectOffset, reinterpret_cast<LONG>(created));
        return DefDlgProcA(hwnd, id, wParam, lParam);
    }
    if (id == QueryScreenMessage())
        return SendAnsweringSentMessages(GetParent(hwnd), id, wParam, lParam);
    if (id == QUERY_DESTROYSELF) {
        // Left by a close unwound where its thread could not wait for the turn: it goes with its controls under the
        // turn, or is put off again while this thread answers another thread's message.
        const DestroyTurn turn{WaitUnlessAnswering()};
        if (turn.Held())
            DestroyWindow(hwnd);
        else
            PostWhenNoneDestroys(hwnd, id, wParam, lParam);
        return 0;
    }
    ToolbarObject* self = ObjectOf(hwnd);
    return self ? self->HandleMessage(id, wParam, lParam) : DefDlgProcA(hwnd, id, wParam, lParam);
}

LRESULT ToolbarObject::HandleMessage(UINT id, WPARAM wParam, LPARAM lParam)
{
    const HWND window = hwnd;
    switch (id) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        if (!hiddenByFrame)
            PaintClient(dc, &paint.rcPaint);
        EndPaint(window, &paint);
        return 1;
    }
    case WM_ERASEBKGND: {
        const HDC dc = reinterpret_cast<HDC>(wParam);
        RECT clip;
        if (!hiddenByFrame && GetClipBox(dc, &clip) != NULLREGION)
            EraseBackground(dc, &clip, false);
        return 1;
    }
    case WM_PRINTCLIENT: {
        RECT clip;
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (!((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(window)) && GetClipBox(dc, &clip) != NULLREGION)
            PaintClient(dc, &clip);
        break;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR shown = programCursor;
            if (!shown)
                if (const control* graphic = children.GraphicAtCursor(); graphic && graphic->cursor.handle())
                    shown = graphic->cursor.handle();
            if (!shown)
                shown = cursor.handle() ? cursor.handle()
                                        : reinterpret_cast<HCURSOR>(GetClassLongA(GetParent(window), GCL_HCURSOR));
            if (shown) {
                SetCursor(shown);
                return 1;
            }
        }
        break;
    case WM_MOUSEACTIVATE:
        if (GetParent(window) != GetActiveWindow())
            SetActiveWindow(GetParent(window));
        return MA_NOACTIVATE;
    case QUERY_SELECTED:
        // The control is named by its handle, which its window looks up on its own thread: the frame's thread may
        // not be this one, and the control may be gone by the time it looks. The frame is told instead the number of
        // the frame's field that the control copies, if it does.
        if (const auto* selected = reinterpret_cast<const field*>(lParam))
            lParam = GetParent(window) == systemSettings.frameWindow && selected->HasMode(Mode::FromFrame)
                         ? selected->feq
                         : 0;
        [[fallthrough]];
    case WM_COMMAND:
        // With no active window the frame becomes it, so that the command is routed to the frame's fields. A frame
        // that is the active window and has no toolbar of its own takes this one. Only the frame's: an MDI window's
        // toolbar is its own thread's to change. The wait for the lock answers sent messages, so the active window is
        // compared with the frame only once the lock is held; another thread's is never read. The frame clears the
        // active window as it closes, once it is no longer the frame published, and is not made it again then.
        if (screen* owner = OwnerWindow(); owner && owner->IsFrame()) {
            const BarsLock held;
            if (screen* none = nullptr; application.frame == owner)
                application.activeWindow.compare_exchange_strong(none, owner);
            if (application.activeWindow == owner && !owner->toolbar)
                owner->toolbar = this;
        }
        SendNotifyMessageA(GetParent(window), id, wParam, lParam);
        return 0;
    case WM_NOTIFY:
        if (screen* owner = OwnerWindow())
            if (const control* sender = GetControlByEquate(owner, static_cast<int>(wParam) - ControlIdBase, true))
                SendMessageA(sender->hwnd, QUERY_NOTIFY, reinterpret_cast<WPARAM>(window), lParam);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam) {
            WINMSG msg{window, id, wParam, lParam};
            if (SendMessageA(reinterpret_cast<HWND>(lParam), QUERY_HSCROLL, 0, reinterpret_cast<LPARAM>(&msg)) == 0)
                return 0;
        }
        break;
    case QUERY_HOTCHANGE: OnHotChange(reinterpret_cast<control*>(lParam)); return 0;
    case WM_WINDOWPOSCHANGING:
        // The frame shows an MDI window's toolbar without waiting for its thread, from the flags as they stood a moment
        // before: a show that reaches this thread after its program hid the toolbar, or after another toolbar took its
        // place, or after its window began to close, leaves it out of sight, as the frame's layout, which goes by the
        // flags, has it.
        if (auto* const position = reinterpret_cast<WINDOWPOS*>(lParam);
            (position->flags & SWP_SHOWWINDOW) && (!IsShown() || hiddenByFrame || hiddenForClose))
            position->flags &= ~SWP_SHOWWINDOW;
        break;
    case WM_SIZE:
        if (wallpaper.CoverKind() != Wallpaper::IndependentOfSize)
            Redraw();
        children.WindowResized();
        break;
    case WM_NCDESTROY: {
        const BarsLock held{Shared()};
        hwnd = nullptr;
        break;
    }
    case QUERY_SIZEMOVE: {
        RECT parent{};
        RECT own{};
        ::GetClientRect(GetParent(window), &parent);
        ::GetClientRect(window, &own);
        if (parent.right != own.right || own.bottom != height)
            Resize(parent.right);
        return 0;
    }
    default:
        if (id >= WM_CTLCOLORMSGBOX && id <= WM_CTLCOLORSTATIC) {
            WINMSG msg{window, id, wParam, lParam};
            return reinterpret_cast<LRESULT>(CtlColorRelay(msg, colours.Entry(ColourTriple::Background), nullptr));
        }
        break;
    }
    return DefDlgProcA(window, id, wParam, lParam);
}

// Lends a DC through FontInterface: LentDC takes it here and gives it back through ReleaseDC below.
HDC ToolbarObject::Font::GetDC()
{
    screen* owner = holder.OwnerWindow();
    return owner ? owner->GetDC() : ::GetDC(nullptr);
}

void ToolbarObject::Font::ReleaseDC(HDC dc)
{
    if (screen* owner = holder.OwnerWindow())
        owner->ReleaseDC(dc);
    else
        Discard(dc, ReleaseToWindow{});
}

// Controls that take the toolbar's font may have grown with it; the window grows to hold them.
void ToolbarObject::Font::FontChanged()
{
    const int before = holder.height;
    holder.ComputeSize();
    if (holder.height != before)
        holder.TakeHeight(holder.height);
    if (holder.IsShown())
        holder.Redraw();
}

void ToolbarObject::Children::RemoveChild(field* child)
{
    WindowChildList::RemoveChild(child);
    holder.ComputeSize();
}

void ToolbarObject::Children::ChildChanged(field* child)
{
    const bool takesKey = child->hotKey != 0 && child->enabled() && child->visible();
    const BarsLock held{holder.Shared()};
    holder.keys.RemoveTarget(child->feq);
    if (takesKey)
        holder.keys.Add(child->feq, child->hotKey);
}

BrushDescriptor* ToolbarObject::Children::InheritedColour(int kind, bool useDefault, BrushDescriptor* fallback)
{
    if (BrushDescriptor* own = holder.colours.Entry(kind))
        return own;
    if (screen* owner = holder.OwnerWindow(); owner && useDefault)
        return owner->DefaultColour(kind);
    return fallback;
}

void ToolbarObject::Children::EraseBackground(HDC dc, const RECT* area, bool noClip)
{
    holder.EraseBackground(dc, area, noClip);
}

void ToolbarObject::Children::PaintClient(HDC dc, const RECT* area, bool)
{
    holder.PaintClient(dc, area);
}

void ToolbarObject::Children::GrowExtent(int x, int y)
{
    holder.contentRight = std::max(holder.contentRight, x);
    holder.contentBottom = std::max(holder.contentBottom, y);
}

InputTarget* ToolbarObject::Children::ParentInterface(int equate)
{
    if (equate == holder.feq)
        return &holder;
    screen* owner = holder.OwnerWindow();
    if (equate == 0)
        return owner;
    return owner ? GetControlByEquate(owner, equate, true) : nullptr;
}

namespace {

// The frame reads the toolbar of a window whose bars it may show when it chooses the bars it shows.
void Place(screen& window, WindowToolbar* bar)
{
    const BarsLock held{BarsSharedWithFrame(window)};
    window.toolbar = bar;
}

BarMode ModeFor(const screen& window)
{
    return window.IsFrame() ? BarMode::Frame : window.IsMDIChild() ? BarMode::MdiChild : BarMode::Window;
}

// A toolbar that the frame makes at run time, handed to each thread with MDI windows: a window of it that has no
// toolbar shares the frame's from then on, as one that opens later does, and the frame shows it while that window is
// active. Applied on the window's own thread, whose toolbar pointer it is.
class ShareFrameToolbar final : public WindowRequest {
public:
    std::unique_ptr<WindowRequest> Clone() const override { return std::make_unique<ShareFrameToolbar>(); }
    void Apply(reportscreen* target) override;
};

class Toolbars final : public ToolbarBuilder, public ToolbarFactory {
public:
    void AttachToolbar(screen& window, const Dwindow* record) override
    {
        if (record && record->toolBar) {
            FieldCreator creator;
            Place(window, creator.maketoolbar(record->toolBar.get(), &window, ModeFor(window), 0));
            if (window.toolbar)
                RegisterField(&window, &window.toolbar->Object());
        } else if (window.IsMDIChild()) {
            if (WindowToolbar* shared = FrameBarForOpening()) {
                Place(window, shared);
                shared->Object().copyfeq(&window, true);
            }
        }
    }

    bool CreateAtRunTime(screen& window, const CreateRequest&, FieldCreator& creator) override
    {
        if (window.toolbar && (!window.IsMDIChild() || window.toolbar != FrameBar()))
            return false;
        if (window.toolbar)
            window.toolbar->Object().copyfeq(&window, false);
        Place(window, creator.maketoolbar(nullptr, &window, ModeFor(window), creator.numberingOffset));
        if (!window.toolbar)
            return false;
        RegisterField(&window, &window.toolbar->Object());
        window.Relayout();
        if (ApplicationFrame* frame = ApplicationFrame::Current(); frame == &window) {
            ShowNewFrameToolbar(*frame);
        } else if (frame && window.IsMDIChild() && frame->ActiveChild() == &window) {
            // The frame shows the toolbar of its active MDI window.
            frame->RequestSetBars(&window, true);
        }
        return true;
    }

    void TakeOwnCopy(screen& child) override
    {
        if (child.toolbar && child.toolbar == FrameBar())
            child.toolbar->Object().copyfeq(&child, false);
        FieldCreator creator;
        Place(child, creator.MergeFrameToolbar(&child));
    }

    WindowToolbar* FrameBar() override
    {
        const ApplicationFrame* frame = ApplicationFrame::Current();
        return frame ? frame->GetFrameToolbar() : nullptr;
    }

    WindowToolbar* NewBar(WindowToolbar* base, const Dtoolbar* record, FieldCreator& creator) override
    {
        return new ToolbarObject(static_cast<ToolbarObject*>(base), record, creator);
    }

private:
    // The frame toolbar as an MDI window that opens, listed with its thread and its handle written, finds it. It is
    // read under the window list's lock, under which the frame, once it has set a toolbar that it makes at run time,
    // reads each thread's windows and their handles to hand it to them: if the frame reads the lists first, this
    // window finds the toolbar set; if this read comes first, the frame finds the window's handle. Read without the
    // lock, each could miss what the other wrote, and the window would open without the toolbar and never be handed it.
    WindowToolbar* FrameBarForOpening()
    {
        const std::scoped_lock held{WindowListMutex()};
        return FrameBar();
    }

    // Made without a record, the frame's new toolbar has no NOMERGE: it is the frame toolbar, which MDI windows share
    // or merge theirs with. Those open already are handed it on their threads; the frame shows it at once only while it
    // is the active window itself. A window that opens meanwhile either finds it or is handed it
    // (`FrameBarForOpening`).
    static void ShowNewFrameToolbar(ApplicationFrame& frame)
    {
        frame.TakeFrameToolbar(frame.toolbar);
        MergeIntoAllThreads(ShareFrameToolbar{});
        if (application.activeWindow == &frame)
            frame.RequestSetBars(&frame, false);
    }
};

Toolbars toolbars;

void ShareFrameToolbar::Apply(reportscreen* target)
{
    if (!target->IsScreen())
        return;
    auto& window = static_cast<screen&>(*target);
    if (!window.IsMDIChild() || window.toolbar)
        return;
    {
        // The copy ends once the window holds its own copies of the toolbar's fields, before the waits for the frame's
        // thread below: a DESTROY of the frame's fields waits for it, and nothing after reads those fields.
        const CopyingFrameFields copying;
        WindowToolbar* const shared = toolbars.FrameBar();
        if (!shared)
            return;
        Place(window, shared);
        shared->Object().copyfeq(&window, true);
    }
    if (ApplicationFrame* frame = ApplicationFrame::Current(); frame && frame->ActiveChildHwnd() == window.hwnd)
        frame->RequestSetBars(&window, true);
}

void InstallToolbars()
{
    toolbarBuilder = &toolbars;
    toolbarFactory = &toolbars;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallToolbars}};

} // namespace
