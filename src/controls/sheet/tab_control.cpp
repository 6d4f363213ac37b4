// TAB: one page of a SHEET. Its window carries the caption and takes part in focus handling; the SHEET draws the tab.
// The TAB's own HIDE and DISABLE flags tell whether its page is the one shown, its TabFlag bits what the program set.
#include "controls/sheet/sheet_control.h"

#include <morvane/deferred_moves.h>
#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/program_services.h>
#include <morvane/properties.h>
#include <morvane/resources.h>
#include <morvane/screen.h>
#include <morvane/threads.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <utility>

namespace {

ctlclassinfo tabClass;
const ControlRegistration registration{ObjectType::Tab, MakeFromRecord<TabControl, Dtab>};

constexpr std::uint16_t IconLoadFlags = 0x1100;
constexpr int DeferAll = 255;
// What a required control that is still empty sounds like when its page is left.
constexpr int RequiredBeepSound = 150;
constexpr int RequiredBeepEnable = 16;

// Moves and hides or shows the windows of a page together.
class DeferredBatch {
public:
    // Keeps the setting that was in force, so that batches can be nested and an inner one does not
    // end the deferral of the outer.
    DeferredBatch() : previous_{THREAD$SetDeferMove(CurrentThreadRecord(), DeferAll)} {}
    // A copy would restore the setting a second time, and too early.
    DeferredBatch(const DeferredBatch&) = delete;
    DeferredBatch& operator=(const DeferredBatch&) = delete;
    ~DeferredBatch() { THREAD$SetDeferMove(CurrentThreadRecord(), previous_); }

private:
    int previous_;
};

} // namespace

// Takes the program's settings out of the flags before those flags get their second meaning, and
// leaves the children to postcreate.
TabControl::TabControl(const Dtab* record, FieldCreator& creator) : control{record, creator}
{
    tabClass.init("MorTab", ControlProcedure<tabClass>, nullptr, 0);
    windowClass = &tabClass;
    // Without a record the tab starts hidden, and has to be shown through its Hide property or
    // SetTabHidden.
    place.tabFlags = TabFlag::Hidden;
    if (record) {
        place.tabFlags = 0;
        if (record->options & ButtonOption::Req)
            place.tabFlags |= TabFlag::Req;
        // Must be read before Attr::Hide is set further down, or every tab would count as hidden
        // by the program.
        if (HasFlag(Attr::Hide))
            place.tabFlags |= TabFlag::Hidden;
        if (HasFlag(Attr::Disable))
            place.tabFlags |= TabFlag::Disabled;
        // Only borrowed: the record must live until postcreate has made the children from it.
        firstChildRecord_ = record->children.get();
        if (record->icon)
            LoadIcon(record->icon.get(), ImageModule);
    }
    children.layout = InheritedLayout(creator.parts.layout);
    InitFontFromBlock(childFont, creator.parts.font);
    // A page starts out not shown; SetPageHidden(false) shows it when its tab is selected.
    SetFlag(Attr::Hide, true);
    create(record, creator, WS_CLIPCHILDREN, record ? record->text.get() : nullptr, 0);
    // The TAB's own window stays enabled, for the focus; the page's controls are disabled until it shows.
    SetFlag(Attr::Disable, true);
    children.ForEachEnabled(true);
    // The KEY was first looked at before the TAB's own settings were known.
    if (parentList)
        parentList->ChildChanged(this);
}

// Copies the tab's own state only. The children follow in postcreate, and only if the creator asks
// for them.
TabControl::TabControl(const TabControl& source, FieldCreator& creator) : control{source, creator}
{
    children.layout = source.children.layout;
    childFont.Init(source.childFont.font, nullptr, inReport);
    // The rotated font is cloned, not shared, since CaptionFont changes the angle of its own copy.
    if (source.captionFont)
        captionFont.reset(source.captionFont->Clone());
    if (source.icon) {
        icon = source.icon;
        // The image is shared with the source, but each tab registers itself as a target and takes
        // itself off again in ReleaseIcon.
        icon->addtarget(this, nullptr, FALSE);
    }
    place.tabFlags = source.place.tabFlags;
}

TabControl::~TabControl()
{
    destroying = true;
    captionFont.reset();
    // The image may outlive this tab through a clone, so the tab must stop being its target while
    // it still exists.
    ReleaseIcon();
    children.DestroyChildren();
}

control* TabControl::Clone(FieldCreator& creator) const
{
    return new TabControl{*this, creator};
}

// Null when there is no parent or it is of another type; the operations that need a sheet then do
// nothing or fall back to the base class.
SheetControl* TabControl::Sheet() const
{
    field* parent = Parent();
    return parent && parent->type == ObjectType::Sheet ? static_cast<SheetControl*>(parent) : nullptr;
}

void TabControl::postcreate(const Dcontrolfield*, FieldCreator& creator)
{
    // The record pointer is handed over once and cleared, as it is of no use after the children
    // exist.
    creator.CreateChildrenWithAtoms(&children, std::exchange(firstChildRecord_, nullptr), message.c_str(),
                                    help.c_str());
}

void TabControl::postcreate(const control& source, FieldCreator& creator)
{
    control::postcreate(source, creator);
    if (creator.cloneChildren)
        creator.CloneChildren(&children, &static_cast<const TabControl&>(source).children);
}

// ---- Icon ----

void TabControl::LoadIcon(const char* name, HINSTANCE module)
{
    // The old icon goes first, so a null or empty name simply removes it, and a failed load leaves
    // the tab without one.
    ReleaseIcon();
    if (!name || !*name)
        return;
    icon.reset(graphicfilterlist::Create().loadimage(window, module, name, IconLoadFlags, this));
    if (icon)
        icon->addtarget(this, nullptr, FALSE);
}

void TabControl::ReleaseIcon()
{
    // Taken off the target list before the reference is dropped, because the image may be gone
    // afterwards.
    if (icon)
        icon->removetarget(this);
    icon.reset();
}

void TabControl::invalidate(const RECT* area, BOOL erase)
{
    // The icon is painted by the sheet, so a change to part of it must redraw there and not in the
    // tab's own window.
    if (area && icon && erase)
        redraw(*area);
    else
        InvalidateRect(hwnd, area, erase);
}

void TabControl::getsize(int* cx, int* cy)
{
    *cx = hwnd ? GetSystemMetrics(SM_CXSMICON) : 0;
    *cy = hwnd ? GetSystemMetrics(SM_CYSMICON) : 0;
}

// ---- Properties ----

bool TabControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::Req:
        // Takes effect when the page is next left, through CheckRequired, so nothing needs to be
        // laid out.
        place.tabFlags = PropertyNumber(value) ? place.tabFlags | TabFlag::Req : place.tabFlags & ~TabFlag::Req;
        return true;
    case Prop::Icon:
        LoadIcon(value, FileModule);
        if (SheetControl* sheet = Sheet()) {
            // An icon changes the room a tab needs, so its extents must be marked as changed
            // before the strip is laid out again.
            sheet->ExtentsChanged(this);
            sheet->Layout();
        }
        return true;
    // Answered here without effect, so that it reaches neither the base class nor the children.
    case Prop::NoTheme: return true;
    }
    const bool handled = control::SetProperty(prop, value);
    // Every property not handled above goes to the children as well, but the result tells only
    // whether the tab itself took it.
    children.PropagateProperty(prop, value);
    return handled;
}

bool TabControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Req: return AnswerBool(IsRequired());
    // Hide and Disable are answered from the TabFlag bits; the attributes would report each page
    // that is merely not selected as hidden and disabled.
    case Prop::Hide: return AnswerBool(IsTabHidden());
    case Prop::Disable: return AnswerBool(IsTabDisabled());
    case Prop::Icon: return AnswerText(icon ? icon->name.c_str() : "");
    case Prop::ThemeActive: return AnswerBool(Sheet() && Sheet()->IsThemed());
    default: return control::GetProperty(prop);
    }
}

bool TabControl::GetIndexProperty(int prop, int index) const
{
    // The children are asked first, and the tab itself only when they have no answer.
    return children.GetChildProperty(prop, index) || control::GetIndexProperty(prop, index);
}

void TabControl::settext(const char* text)
{
    // The new text must be in place before the hot letter is looked up and the tab is measured.
    control::settext(text);
    // The caption carries the TAB's hot letter.
    if (parentList)
        parentList->ChildChanged(this);
    if (SheetControl* sheet = Sheet()) {
        sheet->ExtentsChanged(this);
        sheet->Layout();
    }
}

void TabControl::FontChanged()
{
    control::FontChanged();
    if (SheetControl* sheet = Sheet()) {
        sheet->ExtentsChanged(this);
        sheet->Layout();
    }
}

// ---- Field operations ----

void TabControl::hide(bool on, bool)
{
    // Only a real change is passed on. The sheet sets the flag itself, since hiding a tab may mean
    // selecting another; without a sheet nothing happens.
    if (on != IsTabHidden() && Sheet())
        Sheet()->SetTabHidden(*this, on);
}

void TabControl::dim(bool on, bool)
{
    // Goes through the sheet for the same reason: disabling the selected tab moves the selection
    // if another enabled tab is left.
    if (on != IsTabDisabled() && Sheet())
        Sheet()->SetTabDisabled(*this, on);
}

void TabControl::dimchild(bool on)
{
    children.ForEachEnabled(on);
}

void TabControl::hidechild(bool on)
{
    children.ForEachEnabledAlt(on);
}

void TabControl::copyfeq(screen* other, bool add)
{
    control::copyfeq(other, add);
    children.copyfeq(other, add);
}

int TabControl::findincomplete()
{
    return children.FindIncomplete();
}

const char* TabControl::getdeepesthelp()
{
    // The help of a child comes before the tab's own, and a tab without any gives null, not an
    // empty text.
    if (const char* deepest = children.GetDeepestHelp())
        return deepest;
    return help.empty() ? nullptr : help.c_str();
}

// Tells whether the tab can be used, not whether its page shows, so a tab that is not selected is
// still active and its key can select it.
bool TabControl::active() const
{
    return !IsTabHidden() && !IsTabDisabled() && parentactive();
}

bool TabControl::TakesKeys() const
{
    // In wizard mode only the program turns the pages, so the tabs' keys and hot letters are off.
    const SheetControl* sheet = Sheet();
    return active() && sheet && !sheet->IsWizard();
}

void TabControl::redraw()
{
    if (SheetControl* sheet = Sheet())
        sheet->redraw();
}

void TabControl::redraw(const RECT& area)
{
    if (SheetControl* sheet = Sheet())
        sheet->redraw(area);
}

control* TabControl::findcontrol(POINT point, unsigned required)
{
    return children.ControlAtPoint(point, required);
}

bool TabControl::drawtransparent() const
{
    // Transparent only on an unthemed sheet where neither the sheet nor its selected tab has a
    // background colour.
    const SheetControl* sheet = Sheet();
    if (!sheet || sheet->IsThemed())
        return false;
    return !sheet->HasBackground();
}

void TabControl::onwindowresize()
{
    control::onwindowresize();
    children.WindowResized();
}

void TabControl::ThemeChanged()
{
    // The handles belong to the old theme; OpenThemes fetches new ones at the next painting.
    tabTheme.Reset();
    buttonTheme.Reset();
}

// ---- Messages ----

LRESULT TabControl::notification(NMHDR* header, bool& mayHandle)
{
    SheetControl* sheet = Sheet();
    // Here the selection is already made: the event is posted and the choice recorded, without the
    // checks and page changes of ActivateTab.
    if (sheet && header->code == static_cast<UINT>(TCN_SELCHANGE)) {
        sheet->PostEvent(Event::NewSelection, false);
        sheet->SetChoice(this, false);
        return 0;
    }
    if (sheet && header->code == FromAccelerator) {
        // The key is used up here, even if ActivateTab does nothing because the tab is hidden or
        // disabled.
        mayHandle = false;
        sheet->ActivateTab(*this);
        return 0;
    }
    return control::notification(header, mayHandle);
}

unsigned TabControl::gettipflags(WINMSG& event)
{
    SheetControl* sheet = Sheet();
    return sheet ? sheet->TipFlags(event, this) : control::gettipflags(event);
}

void TabControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    // Zero asks for no special keys, so arrows and Tab keep their usual meaning in the dialog.
    case WM_GETDLGCODE: event.Answer(0); break;
    case WM_SETFOCUS:
        event.Answer();
        // Focus on the tab's window counts as choosing the tab. ActivateTab selects it, unless
        // refused, and then moves the focus on.
        if (SheetControl* sheet = Sheet())
            sheet->ActivateTab(*this);
        break;
    // The rotated font was cloned from the old one; CaptionFont makes a new clone when it is next
    // needed.
    case WM_SETFONT: captionFont.reset(); break;
    }
}

// ---- The page ----

void TabControl::SetPageHidden(bool hide)
{
    const bool wasDisabled = HasFlag(Attr::Disable);
    SetFlag(Attr::Hide | Attr::Disable, hide);
    {
        // The batch ends with this block, so the OLE controls below are shown or hidden outside
        // the deferral.
        const DeferredBatch batch;
        children.ForEachEnabledAlt(hide, ChildList::Among::OtherControls);
    }
    children.ForEachEnabledAlt(hide, ChildList::Among::OleControls);
    if (hide) {
        screen* owner = Screen();
        // The window must not keep a field on a hidden page as its focus. Callers that want to
        // give the focus back read it before hiding the page.
        if (owner && owner->focusedField && children.IsAncestorOf(owner->focusedField))
            owner->focusedField = nullptr;
    }
    // The children's enabled state is touched only when it changes, so a second call with the same
    // value leaves it alone.
    if (wasDisabled != HasFlag(Attr::Disable))
        children.ForEachEnabled(hide);
}

// True means that something is still missing: the field is selected, and OnSelChanging refuses the
// change on that answer without moving the focus elsewhere.
bool TabControl::CheckRequired()
{
    const int incomplete = children.FindIncomplete();
    if (!incomplete)
        return false;
    Mor$BEEP(RequiredBeepSound, RequiredBeepEnable);
    if (screen* owner = Screen())
        owner->SelectField(incomplete, 0, 0, true);
    return true;
}

void TabControl::SetEnabledState(bool disable)
{
    // Hide is left as it is, so a page can be disabled while it stays in view.
    SetFlag(Attr::Disable, disable);
    children.ForEachEnabled(disable);
}
