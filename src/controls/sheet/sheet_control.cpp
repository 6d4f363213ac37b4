// How a SHEET is made and copied, its properties, and what it answers for its children as a container.
#include "controls/sheet/sheet_control.h"

#include <morvane/clip_info.h>
#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/reportscreen.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

namespace {

// One window class serves all SHEETs. It needs static storage, because it is a template argument
// of the window procedure and each control keeps a pointer to it.
ctlclassinfo sheetClass;
// Nothing uses this object by name; constructing it at program start ties the SHEET type to the
// function that makes one from its record.
const ControlRegistration registration{ObjectType::Sheet, MakeFromRecord<SheetControl, Dsheet>};

constexpr DWORD SheetStyle = WS_VISIBLE | 0x5200;

// The sides are 0 left, 1 above, 2 right and 3 below, the numbers that SetProperty and GetProperty
// use. The justification bits are borrowed for this: Decimal stands for below, and a SHEET without
// any of them has its tabs above.
int SideFromAlignment(std::uint32_t flags)
{
    switch (flags & Attr::Justification) {
    case Attr::Left: return 0;
    case Attr::Right: return 2;
    case Attr::Decimal: return 3;
    default: return 1;
    }
}

// Angles are in tenths of a degree, so 900 is a quarter turn. The orientation is one masked value,
// not a set of separate bits, hence the comparison with whole values.
int AngleFromOrientation(std::uint8_t options)
{
    switch (options & SheetOption::Orientation) {
    case SheetOption::Up: return 900;
    case SheetOption::Down: return 2700;
    case SheetOption::UpsideDown: return 1800;
    default: return 0;
    }
}

} // namespace

SheetControl::SheetControl(const Dsheet* record, FieldCreator& creator) : ChoiceGroupControl{record, creator}
{
    children.keeper = this;
    sheetClass.init("MorSheet", ControlProcedure<sheetClass>, nullptr, CS_VREDRAW | CS_HREDRAW);
    windowClass = &sheetClass;
    // Has to come before the record is read, since it would wipe the flags, side and angle taken
    // from there. Without a record these defaults stay.
    ResetTabState();
    if (record) {
        // The orientation bits are kept out of the flags, because the angle alone holds the
        // orientation from here on and can be changed by a property.
        sheetFlags = record->options & ~SheetOption::Orientation;
        strip.tabSide = SideFromAlignment(flags);
        angle = AngleFromOrientation(record->options);
        indent = ScaleX(window, record->tabSize);
    }
    create(record, creator, SheetStyle, nullptr, 0);
    // The TABs exist only now.
    if (use)
        usechanged();
    // The USE variable has the first say; the initial TAB is chosen only when it selected none.
    if (!chosen)
        ChooseInitialTab();
}

// A copy starts with the default strip settings.
SheetControl::SheetControl(const SheetControl& source, FieldCreator& creator)
    : ChoiceGroupControl{source, creator}, wizardTab{source.wizardTab}, tabStyle{source.tabStyle}
{
    // ResetTabState leaves wizardTab and tabStyle alone, so the two values copied above survive
    // it. No TAB is chosen yet; createcopy does that.
    children.keeper = this;
    ResetTabState();
}

SheetControl::~SheetControl()
{
    // Set before the children go, since RemoveTab tests it to leave the USE variable and the
    // layout alone, and paintbeneath to stay out of the pages.
    destroying = true;
    tipControl = nullptr;
    children.keeper = nullptr;
    children.DestroyChildren();
}

control* SheetControl::Clone(FieldCreator& creator) const
{
    return new SheetControl{*this, creator};
}

void SheetControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    ChoiceGroupControl::postcreate(record, creator);
    Layout();
}

void SheetControl::createcopy(const control& source, FieldCreator& creator)
{
    ChoiceGroupControl::createcopy(source, creator);
    // The same order as in the constructor: the variable first, then the initial TAB if nothing is
    // chosen.
    if (use)
        usechanged();
    if (!chosen)
        ChooseInitialTab();
}

// An index of -1 means no tab. Both constructors call this before anything that sets these members
// from elsewhere.
void SheetControl::ResetTabState()
{
    current = focusTab = -1;
    strip.firstShown = strip.lastShown = -1;
    strip.rowCount = 0;
    sheetFlags = 0;
    hasFocus = focusDrawn = false;
    minWidth = angle = 0;
    brokenTabs = true;
    strip.tabSide = 1;
    hotTab = -1;
    tipControl = nullptr;
}

// ---- The children ----

// A TAB always goes to the end, wherever it was declared.
void SheetControl::AddTab(field* child, field*)
{
    // The qualified name calls ChildList's own version, past any override. The strip's list must
    // grow in the same step, because a tab's index is used for both lists.
    children.ChildList::AddChild(child, nullptr);
    TabControl* tab = child->type == ObjectType::Tab ? static_cast<TabControl*>(child) : nullptr;
    // Only TABs belong here; anything else keeps a hidden place, so that indices stay in step.
    strip.tabs.push_back(tab ? &tab->place : &notTab_);
    if (!tab)
        return;
    if (!tab->IsTabHidden() && !IsWizard())
        Layout();
}

void SheetControl::RemoveTab(field* child)
{
    // Looked up first, because a removed child can no longer be found. Something other than a TAB
    // only gives up its place in both lists; a child without a position has no place in the strip
    // to erase.
    const int position = children.IndexOf(child);
    if (child->type != ObjectType::Tab || position < 0) {
        children.ChildList::RemoveChild(child);
        if (position >= 0)
            strip.tabs.erase(strip.tabs.begin() + position);
        return;
    }
    TabControl& tab = *static_cast<TabControl*>(child);
    // Taken before hiding, which selects the first tab: after the removal the same index names the TAB that followed
    // the removed one, and one less names the current TAB when a TAB before it goes. The wizard's page is kept alike.
    const auto afterRemoval = [position](int index) { return position < index ? index - 1 : index; };
    // With the TAB at 2 removed, a current index of 4 becomes 3, while 2 and 1 stay. Both values
    // are kept in locals because current itself is changed several times below.
    const int previous = afterRemoval(current);
    const int previousPage = afterRemoval(wizardTab);
    SetTabHidden(tab, true);
    // Unlike the selection, the hot tab and the focus tab do not pass to the following TAB: an
    // index equal to the removed one becomes -1.
    for (int* index : {&hotTab, &focusTab}) {
        if (*index > position)
            --*index;
        else if (*index == position)
            *index = -1;
    }
    // The tip window may still ask the removed TAB for its text.
    if (tipControl == &tab)
        tipControl = nullptr;
    // The TAB is about to leave the list, and a pointer kept here would outlive it.
    if (chosen == &tab)
        chosen = nullptr;
    SetPageHidden(true);
    // Nothing is selected while the lists shift, so no index can name the wrong TAB between the
    // two erasures. The page is shown again only when the new selection stands.
    SetSelection(-1, false);
    children.ChildList::RemoveChild(&tab);
    strip.tabs.erase(strip.tabs.begin() + position);
    SetSelection(previous, false);
    // Removing the last of four TABs while it is current leaves previous at 3, where TabAt finds
    // nothing. If no selection came of it, the first usable TAB takes its place.
    if (current < 0)
        SetSelection(FirstUsableTab(), false);
    if (IsWizard()) {
        const TabControl* page = TabAt(previousPage);
        // The remembered page is kept only if it can still be shown; it may be gone, hidden or
        // disabled.
        wizardTab = page && !page->IsTabHidden() && !page->IsTabDisabled() ? previousPage : FirstUsableTab();
    }
    SetPageHidden(false);
    // The variable must name the page that shows.
    if (!destroying)
        SetChoice(CurrentTab(), true);
    strip.UpdateShownRange();
    if (!destroying)
        Layout();
}

bool SheetControl::choicevalue(const control* child, DynStr& value) const
{
    if (child->type == ObjectType::Tab)
        child->getvalue(value);
    return false;
}

// Gives null for -1, for an index past the end and for a child that is not a TAB, so callers may
// pass current or hotTab without testing them, but must test the answer.
TabControl* SheetControl::TabAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(children.count()))
        return nullptr;
    field* child = children.children()[index];
    return child->type == ObjectType::Tab ? static_cast<TabControl*>(child) : nullptr;
}

int SheetControl::IndexOf(const TabControl* tab) const
{
    return children.IndexOf(tab);
}

// ---- Properties ----

void SheetControl::SetSide(int side)
{
    strip.tabSide = side;
    Relayout();
}

void SheetControl::SetSheetFlag(std::uint8_t bit, bool on)
{
    sheetFlags = on ? sheetFlags | bit : sheetFlags & ~bit;
}

bool SheetControl::SetProperty(int prop, const char* value)
{
    // Converted once for all cases, though some use only the text or neither: the four side
    // properties move the tabs whatever value is assigned.
    const int number = PropertyNumber(value);
    // The orientation properties share the one angle, so the last assignment wins: switching Up
    // off sets 0 even when the angle was 2700. The base class gets the property as well, after the
    // new layout.
    const auto angleTo = [&](int degrees) {
        angle = degrees;
        ExtentsChanged(nullptr);
        Relayout();
        return ChoiceGroupControl::SetProperty(prop, value);
    };
    switch (prop) {
    case Prop::BrokenTabs:
        brokenTabs = number != 0;
        Relayout();
        return true;
    case Prop::Left: SetSide(0); return true;
    case Prop::Above: SetSide(1); return true;
    case Prop::Right: SetSide(2); return true;
    case Prop::Below: SetSide(3); return true;
    case Prop::Boxed: return false;
    case Prop::HScroll:
        SetFlag(Attr::HScroll, number != 0);
        Relayout();
        return true;
    case Prop::Join:
        SetSheetFlag(SheetOption::Join, number != 0);
        Relayout();
        return true;
    case Prop::NoSheet:
        SetSheetFlag(SheetOption::NoSheet, number != 0);
        Relayout();
        return true;
    case Prop::Wizard: SetWizard(number != 0); return true;
    case Prop::Spread:
        SetSheetFlag(SheetOption::Spread, number != 0);
        Layout();
        return true;
    case Prop::Up: return angleTo(number ? 900 : 0);
    case Prop::Down: return angleTo(number ? 2700 : 0);
    case Prop::UpsideDown: return angleTo(number ? 1800 : 0);
    case Prop::Angle: return angleTo(number);
    case Prop::MinWidth:
        // Kept in pixels; GetProperty converts it back to the units of the window.
        minWidth = ScaleX(window, number);
        Relayout();
        return ChoiceGroupControl::SetProperty(prop, value);
    case Prop::SelEnd: ScrollIntoView(current); return ChoiceGroupControl::SetProperty(prop, value);
    case Prop::TabSheetStyle:
        // Assigning the same style again costs no new layout, and a wizard only stores it.
        if (number != tabStyle) {
            tabStyle = number;
            if (!IsWizard())
                Relayout();
        }
        return true;
    default: return ChoiceGroupControl::SetProperty(prop, value);
    }
}

// Sides and orientations are derived from one number each, so at most one of each group answers
// true. An angle of 450 answers false to Up, Down and UpsideDown alike.
bool SheetControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::BrokenTabs: return AnswerBool(brokenTabs);
    case Prop::Left: return AnswerBool(strip.tabSide == 0);
    case Prop::Above: return AnswerBool(strip.tabSide == 1);
    case Prop::Right: return AnswerBool(strip.tabSide == 2);
    case Prop::Below: return AnswerBool(strip.tabSide == 3);
    case Prop::Boxed: return false;
    case Prop::HScroll: return AnswerBool(HasFlag(Attr::HScroll));
    case Prop::Join: return AnswerBool(sheetFlags & SheetOption::Join);
    case Prop::NoSheet: return AnswerBool(sheetFlags & SheetOption::NoSheet);
    case Prop::Wizard: return AnswerBool(IsWizard());
    case Prop::Spread: return AnswerBool(sheetFlags & SheetOption::Spread);
    case Prop::Up: return AnswerBool(angle == 900);
    case Prop::Down: return AnswerBool(angle == 2700);
    case Prop::UpsideDown: return AnswerBool(angle == 1800);
    case Prop::Angle: return AnswerLong(angle);
    case Prop::MinWidth: return AnswerLong(UnscaleX(window, minWidth));
    // Counts the children, TABs that are hidden included.
    case Prop::NumTabs: return AnswerLong(static_cast<std::int32_t>(children.count()));
    case Prop::TabRows: return AnswerLong(strip.rowCount);
    case Prop::ThemeActive: return AnswerBool(IsThemed());
    case Prop::TabSheetStyle: return AnswerLong(tabStyle);
    default: return ChoiceGroupControl::GetProperty(prop);
    }
}

bool SheetControl::GetIndexProperty(int prop, int index) const
{
    if (prop == Prop::TabRect && index >= 0 && index <= 3) {
        // The strip's rectangle is a result of the layout, so that is brought up to date first;
        // the const_cast is needed because reading a property is const.
        const_cast<SheetControl*>(this)->Layout();
        const int edge = Edge(strip.stripRect, index);
        // Even edges are horizontal positions and odd ones vertical, so index 2 is converted with
        // the X scale and index 3 with the Y scale.
        return AnswerLong(index % 2 == 0 ? UnscaleX(window, edge) : UnscaleY(window, edge));
    }
    return children.GetChildProperty(prop, index) || control::GetIndexProperty(prop, index);
}

// ---- Field operations ----

void SheetControl::hide(bool on, bool own)
{
    control::hide(on, own);
    // Only the TAB whose page shows lacks its own HIDE flag.
    children.ForEachEnabledAlt(on);
    RefreshTabKeys();
}

void SheetControl::dim(bool on, bool own)
{
    ChoiceGroupControl::dim(on, own);
    RefreshTabKeys();
}

// Looks through all the TABs, not just the current one, and answers the first incomplete field.
// Hidden and disabled TABs are passed over, so a required field on them does not hold the user up.
int SheetControl::findincomplete()
{
    for (field* child : children.children()) {
        const auto* tab = child->type == ObjectType::Tab ? static_cast<TabControl*>(child) : nullptr;
        if (tab && !tab->IsTabHidden() && !tab->IsTabDisabled()) {
            if (const int found = child->findincomplete())
                return found;
        }
    }
    return 0;
}

const char* SheetControl::getdeepesthelp()
{
    TabControl* tab = CurrentTab();
    return tab ? tab->getdeepesthelp() : nullptr;
}

bool SheetControl::preselect(unsigned position, unsigned)
{
    if (!field::preselectchild(nullptr))
        return false;
    // The position counts from 1, as SelectTab takes it; the indices elsewhere count from 0.
    return SelectTab(static_cast<int>(position), false);
}

bool SheetControl::preselectchild(field* child)
{
    if (!field::preselectchild(this))
        return false;
    if (!child)
        return true;
    auto* tab = child->type == ObjectType::Tab ? static_cast<TabControl*>(child) : nullptr;
    if (!tab || tab->IsTabHidden())
        return false;
    // A page that already shows causes no event. Otherwise the event is posted first and the TAB
    // is selected after it; index 2 is passed as 3, since SelectTab counts from 1.
    if (IndexOf(tab) != ShownIndex()) {
        PostEvent(Event::NewSelection, false);
        SelectTab(IndexOf(tab) + 1, false);
    }
    return true;
}

// ---- What the parent paints ----

void SheetControl::drawgraphic(HDC dc, const RECT* area)
{
    // The background goes first, or it would cover the graphics of the page.
    PaintPageBackground(dc);
    if (TabControl* tab = CurrentTab(); tab && !tab->IsTabHidden())
        tab->children.DrawGraphics(dc, area);
}

void SheetControl::paintbeneath(PaintBeneathInfo& info)
{
    control::paintbeneath(info);
    // The base class may have finished the work already, and during destruction the pages must not
    // be walked.
    if (info.done || destroying)
        return;
    if (TabControl* tab = CurrentTab(); tab && !tab->IsTabHidden())
        tab->children.PaintBeneathChildren(info);
}

void SheetControl::cliptocontrol(ClipInfo& clip)
{
    if (IsHiddenOrDead())
        return;
    if (TabControl* tab = CurrentTab())
        tab->children.ClipChildren(clip);
}

control* SheetControl::findgraphic(POINT point)
{
    TabControl* tab = CurrentTab();
    return tab && !tab->IsTabHidden() ? tab->children.GraphicAtPoint(point) : nullptr;
}

// Takes a point on the screen. A tab of the strip comes first, then the children of the current
// page, then the page itself, and the SHEET where neither tab nor page is met. Null means the
// point is outside, or that the SHEET lacks what is required.
control* SheetControl::findcontrol(POINT point, unsigned required)
{
    POINT client = point;
    ScreenToClient(hwnd, &client);
    const int hit = strip.HitTestTab(client);
    control* candidate = hit >= 0 ? TabAt(hit) : nullptr;
    if (hit < 0) {
        TabControl* tab = CurrentTab();
        candidate = tab && !tab->HasFlag(Attr::Hide) ? tab : nullptr;
        // The bit 0x20 keeps the search from going into the page, so the answer is the TAB and not
        // a control on it; tipcontrol relies on this.
        if (candidate && !(required & 0x20)) {
            if (control* inside = candidate->findcontrol(point, required))
                return inside;
        }
    }
    if (candidate) {
        const auto* tab = static_cast<TabControl*>(candidate);
        unsigned remaining = required;
        // Visible and Enabled are judged by the TAB's own state and then dropped from the demand.
        // TABs whose page is not showing carry a HIDE flag, so the plain test would refuse every
        // tab but the current one.
        if (!tab->IsTabHidden())
            remaining &= ~Qualify::Visible;
        if (!tab->IsTabDisabled())
            remaining &= ~Qualify::Enabled;
        if (!candidate->Qualifies(remaining))
            candidate = nullptr;
    }
    // A point on a tab belongs to the SHEET at least, even if the TAB does not qualify.
    if (hit >= 0)
        return candidate ? candidate : this;
    RECT whole;
    GetWindowRect(hwnd, &whole);
    if (!PtInRect(&whole, point))
        return nullptr;
    if (candidate) {
        const RECT page = PageAreaOnScreen();
        // Inside the window but off the page, such as on the border or the empty part of the
        // strip, the SHEET answers for itself.
        return PtInRect(&page, point) ? candidate : this;
    }
    return Qualifies(required) ? this : nullptr;
}

void SheetControl::redraw(const RECT& area)
{
    // Goes through the parent, because it is the parent that paints the page's background and
    // graphics.
    control::redrawparent(area, false);
}

void SheetControl::FontChanged()
{
    ChoiceGroupControl::FontChanged();
    // The extents depend on the font, so they are renewed before the layout uses them.
    ExtentsChanged(nullptr);
    Layout();
}

unsigned SheetControl::ChildButtonStyle() const
{
    unsigned style = FaceFlag::AllSides;
    if (!HasFlag(Attr::Trn | Attr::Flat))
        style |= FaceFlag::WantsFrame | FaceFlag::Edge;
    if (!enabled())
        style |= FaceFlag::Disabled;
    return style;
}

void SheetControl::ThemeChanged()
{
    if (!IsThemed()) {
        for (int index = static_cast<int>(children.count()) - 1; index >= 0; --index) {
            if (TabControl* tab = TabAt(index))
                tab->ThemeChanged();
        }
    }
    Relayout();
}

// ---- Tips ----

control* SheetControl::tipcontrol(WINMSG& event)
{
    // This query is about the tab under the mouse as last noted, and may be answered with null.
    // Any other event is answered by its position, with the SHEET itself as the last resort.
    if (event.msg == QUERY_HOT && event.wParam == 0)
        return TabAt(hotTab);
    POINT point = event.Point();
    // The event has client coordinates, while findcontrol expects those of the screen.
    ClientToScreen(hwnd, &point);
    control* found = findcontrol(point, Qualify::Visible | Qualify::Enabled | 0x20);
    return found ? found : this;
}

unsigned SheetControl::gettipflags(WINMSG& event)
{
    return TipFlags(event, CurrentTab());
}

unsigned SheetControl::TipFlags(WINMSG& event, control* asked)
{
    unsigned tipFlags = control::gettipflags(event);
    // Reports a changed text just once for each change: asked for TABs A, A and B in turn, the
    // flag is set for the first A and for B. The control noted here is also the one gettiptext
    // takes the text from.
    if (asked != tipControl) {
        tipControl = asked;
        tipFlags |= TipFlag::TextChanged;
    }
    return tipFlags;
}

void SheetControl::gettiptext(NMHDR* header)
{
    // The cast holds only as long as TipFlags is given a TAB or null, so no other control may be
    // passed there. Without a usable TAB the null text keeps the tip from showing.
    auto* tab = static_cast<TabControl*>(tipControl);
    if (tab && !tab->IsTabDisabled())
        tab->gettiptext(header);
    else
        reinterpret_cast<NMTTDISPINFOA*>(header)->lpszText = nullptr;
}

// Uses the cursor's position at this moment, not that of the message being handled. The answer is
// negative when the cursor is not on a tab.
int SheetControl::TabAtCursor() const
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(hwnd, &point);
    return strip.HitTestTab(point);
}
