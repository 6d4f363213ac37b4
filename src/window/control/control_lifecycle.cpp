// How a control and its window are made, copied, replaced and destroyed.
#include <morvane/control.h>

#include "foundation/os/heap_hold.h"
#include "foundation/os/system_message.h"
#include "images/fonts/display_copy.h"
#include "window/activation/focus.h"
#include "window/activation/window_state.h"
#include "window/attachments/frame_screen.h"
#include "window/input/input_state.h"
#include "window/screens/system_look.h"
#include "window/screens/window_module.h"

#include <morvane/errors.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/fonts.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/window_utilities.h>

#include <cstdlib>
#include <cstring>

namespace {

// A tip that begins with this stands for the control's MSG.
constexpr char TipFromMessage = '~';

// Position and size are ignored with these options, so a call can pass zeros for them.
constexpr UINT ZOrderOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

// Without a source the text is empty. The count passed to read includes the terminating null,
// hence the 1 added, and the string is then cut to what was really copied, because the measured
// length may be too large.
template <class Char>
std::basic_string<Char> TextOfWindow(HWND source, auto measure, auto read)
{
    std::basic_string<Char> text(source ? measure(source) : 0, Char{});
    if (!text.empty())
        text.resize(read(source, text.data(), text.size() + 1));
    return text;
}

void ReportCreationFailure(DWORD error)
{
    // Running out of window handles is reported as an ordinary run-time error. Other failures show
    // the system's text and end the process with the error number as its exit code.
    if (error == ERROR_NO_MORE_USER_HANDLES) {
        RunTimeError(Error::CannotOpenWindow);
        return;
    }
    // The number is the system's, so its text is the system's too, not the C library's.
    std::string text = SystemMessage(error);
    // Some codes have no system text, so the number is shown instead: code 1234 would appear as
    // Error 1234.
    if (text.empty())
        text = "Error " + std::to_string(error);
    MessageBoxA(nullptr, text.c_str(), "System Error", MB_ICONHAND);
    EndProcess(error);
}

// The sibling above the window in the z-order, passing over REGIONs.
HWND SiblingAbove(HWND child)
{
    for (HWND sibling = GetWindow(child, GW_HWNDPREV); sibling && GetParent(sibling) == GetParent(child);
         sibling = GetWindow(sibling, GW_HWNDPREV)) {
        const control* object = WslObjectFromHwnd(sibling);
        // A window that belongs to no control counts as a sibling, too; only REGIONs are skipped.
        if (!object || object->type != ObjectType::Region)
            return sibling;
    }
    return nullptr;
}

} // namespace

control::control(const Dcontrolfield* record, FieldCreator& creator) : field(record, creator), inReport(InReport())
{
    InitMembers(creator);
}

// The USE variable can be bound only after the main constructor has run, as window has to be set.
// With noUse the caller has to see to the binding itself.
control::control(const Dgenctrl* record, FieldCreator& creator, bool noUse)
    : control(static_cast<const Dcontrolfield*>(record), creator)
{
    if (record && !noUse)
        use = UseDesc::Create(window, record->use.get());
}

// Copies the settings but makes no window; createcopy does that, and postcreate copies the drop
// target. The place in a report is worked out anew, since the copy may have another parent than
// the source.
control::control(const control& source, FieldCreator& creator)
    : field(source, creator), windowClass(source.windowClass), colours(source.colours), tip(source.tip),
      indent(source.indent), layout(source.layout), inReport(InReport()), unicode(source.unicode),
      themesOff(source.themesOff), followsCues(source.followsCues)
{
    // The font is copied into this control's own holder, not shared, so either control can change
    // or lose its font without touching the other.
    if (source.fontHolder_.font) {
        fontHolder_.Adopt(fontHolder_.CopyFrom(source.fontHolder_.font));
        ReadFontMetrics();
    }
}

void control::InitMembers(FieldCreator& creator)
{
    const RecordParts& parts = creator.parts;
    colours.LoadCompiled(parts.colours);
    initfromdescriptor(parts.fieldBlock, creator);
    if (const FieldBlock* block = parts.fieldBlock) {
        tip = block->tip.c_str();
        // A tip that starts with the tilde is replaced whole by the MSG, not just its first
        // character. When the block has no message, the tip stays as it was written.
        if (tip.starts_with(TipFromMessage) && block->message)
            tip = message;
        for (const AlertEntry* alert = block->alerts.get(); alert; alert = alert->next.get())
            alertKeys.Add(0, alert->key);
    }
    if (!HasNoText()) {
        // The cheap copy is tried first, and the full initialisation is the fallback. The metrics
        // can be read only after one of them has filled the holder.
        if (!CopyInheritedFontWithoutDC(parts.font))
            InitFontFromBlock(fontHolder_, parts.font);
        ReadFontMetrics();
    }
    if (parts.cursor && *parts.cursor)
        cursor.Load(parts.cursor);
}

void control::InitFontFromBlock(FontHolder& holder, const FontBlock* block) const
{
    // The inherited font is the base on which the block builds; it may be null when the list has
    // no draw context.
    FontInterface* inherited = parentList ? parentList->DrawContext() : nullptr;
    holder.Init(inherited ? inherited->GetFont(0) : nullptr, block, inReport);
}

// A screen control without a FONT of its own copies the font it inherits. Where that font was measured on the display
// through the very provider that lends the control its DCs, the copy is known without borrowing a DC; borrowing the
// window's DC before each control's window is made slows the making of that window.
bool control::CopyInheritedFontWithoutDC(const FontBlock* block)
{
    FontInterface* inherited = parentList ? parentList->DrawContext() : nullptr;
    FontInstance* source = inherited ? inherited->GetFont(0) : nullptr;
    FontInterface* device = DeviceSource();
    // Each of these sends InitMembers back to the full initialisation: a FONT of its own, a
    // report, no inherited font, no lender of DCs, or a font measured by another provider, whose
    // sizes might not hold here.
    if (block || inReport || !source || !device || source->GetProvider() != device)
        return false;
    FontInstance* copy = CopyOnSameDisplay(source, &fontHolder_);
    if (copy)
        fontHolder_.Adopt(copy);
    return copy != nullptr;
}

// The provider whose DCs Context lends while the control is made, before a derived class can have replaced it; null
// inside a container control, whose own Context, which may be replaced, lends them.
FontInterface* control::DeviceSource() const
{
    if (AsControl(Parent()))
        return nullptr;
    // Follows the same order as Context, list before window. The two have to agree, or a font
    // would be taken as measured on a device that isn't the one lending the DCs.
    if (FontInterface* context = parentList ? parentList->DrawContext() : nullptr)
        return context;
    return window ? &window->fontHolder : nullptr;
}

control::~control()
{
    RegisterTip(false);
    // Set before ReleaseFromWindow, because MoveFocusOn reads it: a dying control must not post
    // QUERY_LOSEFOCUS with a handle that is about to vanish.
    destroying = true;
    ReleaseFromWindow();
    // Covers a control that never got a window as well as one whose window went first, for
    // instance together with its parent.
    if (!IsWindow(hwnd))
        return;
    // Drops any paint still due, so that the window isn't drawn once more on its way out.
    ValidateRect(hwnd, nullptr);
    // Only the thread that made a window can destroy it.
    if (createdAtRunTime)
        SendMessageA(hwnd, QUERY_DESTROY, 0, 0);
    else
        DestroyWindow(hwnd);
}

// Adds what the control's state demands to a style given by the caller. SKIP only takes the
// control out of the tab order; it doesn't disable it.
DWORD control::StyleForState(DWORD style) const
{
    if (!enabled())
        style |= WS_DISABLED;
    return HasFlag(Attr::Skip) ? style & ~WS_TABSTOP : style;
}

// Without a position the control starts at 0, 0 and both sizes are automatic.
RECT control::InitialRect(const FieldCreator& creator, const char* text)
{
    const PositionBlock* at = creator.parts.position;
    RECT rect{};
    if (at) {
        rect.left = ScaleX(window, at->x) + creator.origin.x;
        rect.top = ScaleY(window, at->y) + creator.origin.y;
        // If the width or height is NotGiven, the far edge computed here means nothing, and
        // ApplyAutomaticSize has to replace it below.
        rect.right = rect.left + ScaleX(window, at->width);
        rect.bottom = rect.top + ScaleY(window, at->height);
    }
    const bool autoWidth = !at || at->width == NotGiven;
    const bool autoHeight = !at || at->height == NotGiven;
    // The mode is kept after creation, so that later calls of resize and SetPosition still know
    // which sizes follow the text or the room.
    if (autoWidth)
        SetMode(Mode::AutoWidth, true);
    if (autoHeight)
        SetMode(Mode::AutoHeight, true);
    ApplyAutomaticSize(rect, text, autoWidth, autoHeight);
    return rect;
}

void control::create(const Dcontrolfield* record, FieldCreator& creator, DWORD style, const char* text, DWORD exStyle)
{
    creating = true;
    // The arrow keys move among the controls of a GROUP or OPTION only.
    const field* container = Parent();
    if (!container || parentList->count() == 0 || container->type == ObjectType::Tab)
        style |= WS_GROUP;
    // Without a record the control starts hidden. This has to come before the test of visible(),
    // which then strips WS_VISIBLE, so the window doesn't flash up before it is set up.
    if (!record)
        SetFlag(Attr::Hide, true);
    if (!visible())
        style &= ~WS_VISIBLE;
    // Settled before the window is made, so that the mirrored style is there from the start and
    // SetLayout isn't needed.
    layout = InheritedLayout(creator.parts.layout);
    if (layout == ReadingOrder::RightToLeft && !inReport)
        exStyle |= WS_EX_LAYOUTRTL;

    const RECT rect = InitialRect(creator, text);
    // No source window is given, so the window begins with an empty text. The text follows through
    // settext, which a derived class may handle in its own way.
    CreateControlWindow(nullptr, creator.parentHwnd, StyleForState(style) | WS_CHILD, feq + ControlIdBase, rect,
                        exStyle);
    if (text)
        settext(text);
    if (InScrollingArea() && window->IsScreen())
        static_cast<screen*>(window)->scroller->AddArea(&rect, false);
    // Tells the list how far this control reaches to the right and downwards, measured by its far
    // edges and not by its size.
    ChildList::ReportExtent(this, rect.right, rect.bottom);
    if (record)
        dropTarget.AddCompiled(record->dropIds.get());
    AfterCreate(true);
    // Runs last, with window, font, tip and text in place, but while creating is still set, so
    // code that tests the flag knows the control isn't finished.
    postcreate(record, creator);
    creating = false;
}

void control::createcopy(const control& source, FieldCreator& creator)
{
    creating = true;
    const RECT rect = source.GetRectInParent();
    // The source's live window supplies the styles, as they may have changed since it was made.
    // Visibility and the disabled state are then adjusted to this control.
    DWORD style = GetWindowLongA(source.hwnd, GWL_STYLE);
    if (!visible())
        style &= ~WS_VISIBLE;
    if (!enabled())
        style |= WS_DISABLED;
    windowClass = source.windowClass;
    // Windows reads this argument as an id for child windows but as a menu handle for others, so
    // it must be 0 without WS_CHILD.
    CreateControlWindow(source.hwnd, creator.parentHwnd, style, style & WS_CHILD ? feq + ControlIdBase : 0, rect,
                        GetWindowLongA(source.hwnd, GWL_EXSTYLE));
    // Comes after the window exists, because SetLayout changes the style of a real window and
    // draws on its DC.
    SetLayout(source.layout);
    ChildList::ReportExtent(this, rect.right, rect.bottom);
    AfterCreate(true);
    postcreate(source, creator);
    creating = false;
}

// For a window whose parent, place and styles the caller has already decided. It gets the id 0,
// and no extent, text or drop ids are handled here.
void control::CreateWithStyles(HWND parent, const Dcontrolfield* record, FieldCreator& creator, const RECT& rect,
                               DWORD exStyle, DWORD style)
{
    creating = true;
    layout = InheritedLayout(creator.parts.layout);
    CreateControlWindow(nullptr, parent, StyleForState(style), 0, rect, exStyle);
    AfterCreate(true);
    postcreate(record, creator);
    creating = false;
}

void control::RecreateWindow(DWORD style, DWORD exStyle)
{
    creating = true;
    // The drop target and the tip are tied to the old handle, so they go before it does.
    // RegisterTip would also ignore the later request if the tip still counted as registered.
    dropTarget.Revoke();
    RegisterTip(false);
    const HWND old = hwnd;
    const HWND above = SiblingAbove(old);
    // Read and written through the same character set as the window's. Windows may hand out a
    // special value instead of the real address when the two don't match.
    const LONG procedure = unicode ? GetWindowLongW(old, GWL_WNDPROC) : GetWindowLongA(old, GWL_WNDPROC);
    const LONG userData = GetWindowLongA(old, GWL_USERDATA);

    // The old window has to live until this returns, since the new one takes its text, id, parent
    // and rectangle from it. After the call, hwnd names the new window.
    CreateControlWindow(old, GetParent(old), style, GetDlgCtrlID(old), GetRectInParent(), exStyle);
    DestroyWindow(old);
    SetWindowLongA(hwnd, GWL_USERDATA, userData);
    (unicode ? SetWindowLongW : SetWindowLongA)(hwnd, GWL_WNDPROC, procedure);
    // A new window starts last in the tab order, so the first control has to be moved, too.
    SetWindowPos(hwnd, above ? above : HWND_TOP, 0, 0, 0, 0, ZOrderOnly);
    dropTarget.Reregister();
    // False means that only the font and the tip are set again; the USE variable was applied when
    // the control was first made.
    AfterCreate(false);
    creating = false;
}

void control::RecreateWithStyle(DWORD style)
{
    RecreateWindow(style, GetWindowLongA(hwnd, GWL_EXSTYLE));
}

void control::CreateControlWindow(HWND textSource, HWND parent, DWORD style, int childId, const RECT& rect,
                                  DWORD exStyle)
{
    // One argument list serves the wide and the narrow function, and the type of the text decides
    // how the class name is passed. The control itself goes along as the creation parameter.
    const auto make = [&](auto createWindow, const auto& text) {
        return createWindow(exStyle, reinterpret_cast<decltype(text.c_str())>(windowClass->ClassName()), text.c_str(),
                            style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                            reinterpret_cast<HMENU>(childId), classbase::Instance(), this);
    };
    // Windows sends the first messages from inside this call, so they arrive before hwnd is
    // assigned here.
    hwnd = unicode ? make(CreateWindowExW, TextOfWindow<wchar_t>(textSource, GetWindowTextLengthW, GetWindowTextW))
                   : make(CreateWindowExA, TextOfWindow<char>(textSource, GetWindowTextLengthA, GetWindowTextA));
    // When the class doesn't bring its own procedure, the control is attached to the window as a
    // property, from which it can be found again.
    if (!hwnd)
        ReportCreationFailure(GetLastError());
    else if (!windowClass->ownProcedure)
        SetPropA(hwnd, FieldPropertyName, this);
}

void control::AfterCreate(bool initial)
{
    // Sent without a repaint. A control without a font keeps the one that Windows gives the
    // window.
    if (FontInstance* font = Font())
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font->GetFont()), FALSE);
    RegisterTip(!tip.empty());
    if (initial && use)
        usechanged();
}

void control::RegisterTip(bool wanted)
{
    // Repeating a request has no effect, so the destructor can call this freely. Adding a tip
    // needs a window, while removing one does not.
    if (wanted == tipRegistered_ || (wanted && !hwnd))
        return;
    tipRegistered_ = wanted;
    if (!window->state)
        return;
    if (wanted)
        window->state->AddTip(this);
    else
        window->state->RemoveTip(this);
}

void control::postcreate(const Dcontrolfield*, FieldCreator&) {}

void control::postcreate(const control& source, FieldCreator&)
{
    dropTarget.CopyFrom(source.dropTarget);
}

void control::setup() {}

void control::attach3d(bool) {}

void control::Set3DLook(bool on)
{
    SetMode(Mode::Look3D, on);
}

// Clears what the screen, the input state and the drop target hold about this control. Both the
// destructor and dim use it, so it must work for a control that lives on as well as for one that
// is going.
void control::ReleaseFromWindow()
{
    if (!window->IsScreen())
        return;
    screen& owner = *static_cast<screen*>(window);
    if (owner.lastSelectedField == this)
        owner.lastSelectedField = nullptr;
    ReplaceActionTarget(hwnd, systemSettings.frameWindow);
    dropTarget.Revoke();
    InputState::Instance().ForgetWindow(Screen(), this);
    owner.ForgetHotControl(this);
    if (owner.focusedField == this) {
        // Cleared before the focus moves, because the messages sent by that move could otherwise
        // find this control still named as the focused one.
        owner.focusedField = nullptr;
        if (!owner.closing)
            MoveFocusOn(owner);
    }
}

void control::MoveFocusOn(screen& owner)
{
    // A control that lives on but refuses the focus leaves the move to the posted message. One
    // being destroyed can't wait for that, and goes straight on to find a successor.
    if (!destroying && PostLoseFocus())
        return;
    const HWND dialog = owner.clientHwnd;
    const HWND next = NextTabStopChild(dialog, hwnd, 0);
    // Getting its own handle back means that there is no other tab stop. A disabled control then
    // leaves the focus to the dialog, while a dying one tries RestoreFocus first, unless a move is
    // already waiting.
    if (next && next != hwnd)
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
    else if (!destroying)
        SetFocus(dialog);
    else if (!FocusMoveWaits(dialog) && !owner.RestoreFocus(this, false))
        owner.SetFocusToClient();
}

bool control::IsControl() const
{
    return true;
}

ChildList* control::Owns()
{
    return nullptr;
}

// The range relies on the order of ObjectType: a type inserted between Image and Ellipse would
// lose its text and its font.
bool control::HasNoText() const
{
    return (type >= ObjectType::Image && type <= ObjectType::Ellipse) || type == ObjectType::Progress ||
           type == ObjectType::Panel;
}

screen* control::Screen() const
{
    if (inReport)
        return nullptr;
    // The frame is loaded once into a local, since another thread may change it between the test
    // and the use. Without a frame, the control's own window serves.
    screen* frame = HasMode(Mode::FromFrame) ? application.frame.load() : nullptr;
    return frame ? frame : static_cast<screen*>(window);
}

ChildList* control::TopList() const
{
    return parentList ? parentList->TopList() : nullptr;
}

// A layout given for the control goes before the window's, and the list is asked only when there
// is no window. Where right-to-left isn't available, even a given layout is ignored.
ReadingOrder control::InheritedLayout(ReadingOrder given) const
{
    if (!RightToLeftAvailable())
        return ReadingOrder::Inherited;
    if (given != ReadingOrder::Inherited)
        return given;
    return window ? window->layout : parentList->layout;
}

void control::SetLayout(ReadingOrder order)
{
    layout = order;
    // The new order is stored in any case, but the DC and the repaint matter only if the window's
    // style really changed.
    if (!SetLayoutStyles())
        return;
    const HDC dc = Context();
    SystemSetLayout(dc, order == ReadingOrder::RightToLeft ? LAYOUT_RTL : 0);
    FreeContext(dc);
    redraw();
}

bool control::SetLayoutStyles()
{
    if (!RightToLeftAvailable() || inReport || layout == ReadingOrder::Inherited)
        return false;
    const LONG exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    // True only when the style already matches the layout. After this test the bit is known to be
    // wrong, so the XOR below sets or clears it correctly without asking which is needed.
    if (((exStyle & WS_EX_LAYOUTRTL) != 0) == (layout == ReadingOrder::RightToLeft))
        return false;
    SetWindowLongA(hwnd, GWL_EXSTYLE, exStyle ^ WS_EX_LAYOUTRTL);
    return true;
}
