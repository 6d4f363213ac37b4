// Which tab of a SHEET is selected, how a change by the user runs its events, and how pages are hidden and shown.
//
// A change by the user runs EVENT:TabChanging (at once, and the program may refuse it), the check of a REQ page, the
// hiding of the old page, the new selection, the showing of the new page, EVENT:NewSelection (posted) and the update
// of the USE variable. A change by the program runs no events.
#include "controls/sheet/sheet_control.h"

#include <morvane/events.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <commctrl.h>

#include <algorithm>

TabControl* SheetControl::CurrentTab() const
{
    return TabAt(CurrentIndex());
}

int SheetControl::CurrentIndex() const
{
    if (IsWizard())
        return wizardTab;
    return strip.TabFromOrdinal(static_cast<int>(SendMessageA(hwnd, SheetMessage::GetCurrentSelection, 0, 0)));
}

bool SheetControl::SelectTab(int number, bool scroll)
{
    if (number <= 0)
        return true;
    const int count = static_cast<int>(children.count());
    TabControl* tab = TabAt(std::min(number, count) - 1);
    if (!tab || !ischoice(tab) || tab->IsTabHidden() || tab->IsTabDisabled())
        return false;
    SetChoice(tab, false);
    if (scroll)
        ScrollIntoView(current);
    return true;
}

void SheetControl::RequestSelection(int index)
{
    if (IsWizard())
        wizardTab = index;
    else
        SendMessageA(hwnd, SheetMessage::SetCurrentSelection, static_cast<WPARAM>(strip.OrdinalOfTab(index)), 0);
}

void SheetControl::showchoice()
{
    SetPageHidden(true);
    RequestSelection(choice() - 1);
    SetPageHidden(false);
    if (IsWizard())
        Relayout();
    else
        ScrollIntoView(current);
}

void SheetControl::ChooseInitialTab()
{
    if (const int first = strip.FirstEnabledTab(); first >= 0) {
        SelectTab(first + 1, false);
    } else if (const int shown = strip.FirstTab(); shown >= 0) {
        RequestSelection(shown);
    } else {
        RequestSelection(0);
        control::hide(true, true);
    }
}

void SheetControl::SetSelection(int index, bool notify)
{
    const int count = static_cast<int>(children.count());
    if (index < 0 || index >= count)
        index = -1;
    if (TabControl* tab = TabAt(index); tab && (tab->IsTabHidden() || tab->IsTabDisabled())) {
        if (strip.FirstEnabledTab() >= 0) {
            index = -1;
        } else {
            index = std::max(strip.FirstTab(), 0);
            notify = false;
        }
    }
    if (index == current) {
        // Only the user's choice of the same tab is news; the program's runs no events.
        if (notify && HasFlag(Attr::Imm))
            PostEvent(Event::NewSelection, false);
        return;
    }
    const LifeWatch watch{*this};
    if (notify && (Notify(TCN_SELCHANGING) != 0 || !watch.alive()))
        return;
    if (TabBrush(index) != TabBrush(current))
        RedrawPage();
    RedrawCurrentTab();
    if (strip.BringRowToFront(index))
        RedrawStrip();
    current = index;
    if (hasFocus)
        SetFocusTab(index);
    RedrawCurrentTab();
    if (notify) {
        Notify(TCN_SELCHANGE);
        if (!watch.alive())
            return;
    }
    if (strip.IsSingleRow()) {
        upArrow.Redraw();
        downArrow.Redraw();
    }
}

int SheetControl::Notify(int code)
{
    NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), static_cast<UINT>(code)};
    bool mayHandle = true;
    return static_cast<int>(notification(&header, mayHandle));
}

LRESULT SheetControl::notification(NMHDR* header, bool& mayHandle)
{
    switch (static_cast<int>(header->code)) {
    case static_cast<int>(TCN_SELCHANGING): return OnSelChanging() ? 1 : 0;
    case static_cast<int>(TCN_SELCHANGE): OnSelChange(); return 0;
    case static_cast<int>(TTN_GETDISPINFOA):
        if (TabControl* tab = TabAt(TabAtCursor()))
            return tab->notification(header, mayHandle);
        return ChoiceGroupControl::notification(header, mayHandle);
    default: return ChoiceGroupControl::notification(header, mayHandle);
    }
}

// True refuses the change.
bool SheetControl::OnSelChanging()
{
    screen* owner = Screen();
    if (!owner || WindowStatus(owner) == WindowCondition::Closing ||
        WindowStatus(owner) == WindowCondition::CloseRequested)
        return true;
    TabControl* tab = CurrentTab();
    control* focus = nullptr;
    if (tab) {
        focus = AsControl(owner->focusedField);
        if (!focus || focus->destroying)
            focus = WslObjectFromHwnd(GetFocus());
        if (focus && tab->children.IsAncestorOf(focus))
            SendMessageA(focus->hwnd, WM_KILLFOCUS, 0, 0);
        else
            focus = nullptr;
    }
    const LifeWatch watch{*this};
    const LifeWatch focusWatch{focus};
    bool refused = ModalEvent(Event::TabChanging, false) == Delivery::Taken;
    if (!watch.alive())
        return true;
    tab = CurrentTab();
    // An incomplete required control has been selected, and keeps the focus.
    if (!refused && tab && tab->IsRequired() && tab->CheckRequired())
        return true;
    if (refused) {
        if (focus && focusWatch.alive())
            focus->TakeFocus(owner->clientHwnd, nullptr);
        return true;
    }
    SetPageHidden(true);
    return false;
}

void SheetControl::OnSelChange()
{
    SetPageHidden(false);
    PostEvent(Event::NewSelection, false);
    SetChoice(CurrentTab(), true);
}

void SheetControl::SetPageHidden(bool hide)
{
    if (TabControl* tab = CurrentTab())
        tab->SetPageHidden(hide);
}

void SheetControl::EnableCurrentPage(bool disable)
{
    if (TabControl* tab = CurrentTab())
        tab->SetEnabledState(disable);
    RedrawStrip();
}

void SheetControl::ActivateTab(TabControl& tab)
{
    if (tab.IsTabHidden() || tab.IsTabDisabled())
        return;
    control* previousFocus = Screen() ? AsControl(Screen()->focusedField) : nullptr;
    const LifeWatch watch{*this};
    // In wizard mode only the program turns the pages.
    if (chosen != &tab && !IsWizard()) {
        if (Notify(TCN_SELCHANGING) != 0 || !watch.alive())
            return;
        SelectTab(IndexOf(&tab) + 1, false);
        Notify(TCN_SELCHANGE);
        if (!watch.alive())
            return;
    }
    MoveFocusAfterChange(previousFocus);
}

void SheetControl::MoveFocusAfterChange(control* previousFocus)
{
    screen* owner = Screen();
    if (!owner)
        return;
    TabControl* tab = CurrentTab();
    if (previousFocus && children.IsAncestorOf(previousFocus) && tab && !tab->children.IsAncestorOf(previousFocus)) {
        for (field* child : tab->children.children()) {
            control* candidate = AsControl(child);
            if (candidate && candidate->enabled() && !candidate->RefusesFocus()) {
                owner->SelectField(candidate->feq, 0, 0, true);
                return;
            }
        }
        owner->SelectField(feq, 0, 0, true);
    } else if (previousFocus) {
        previousFocus->TakeFocus(owner->clientHwnd, nullptr);
    } else {
        owner->SetFocusToClient();
    }
}

// ---- TABs hidden, shown, enabled, disabled and removed ----

// The tab whose page shows: the strip's selection, or the wizard's page in wizard mode, where the strip is empty.
int SheetControl::ShownIndex() const
{
    return IsWizard() ? wizardTab : current;
}

void SheetControl::SetShownIndex(int index)
{
    if (IsWizard())
        wizardTab = index;
    else
        SetSelection(index, false);
}

// The window takes a TAB's KEY and hot letter only while the TAB is shown and enabled.
void SheetControl::KeysChanged(TabControl& tab)
{
    if (!destroying && tab.parentList)
        tab.parentList->ChildChanged(&tab);
}

void SheetControl::RefreshTabKeys()
{
    for (int index = 0; index < static_cast<int>(children.count()); ++index) {
        if (TabControl* tab = TabAt(index))
            KeysChanged(*tab);
    }
}

// A disabled first tab would leave nothing selected while another could be.
int SheetControl::FirstUsableTab() const
{
    const int enabled = strip.FirstEnabledTab();
    return enabled >= 0 ? enabled : strip.FirstTab();
}

void SheetControl::SetTabHidden(TabControl& tab, bool hide)
{
    if (tab.IsTabHidden() == hide)
        return;
    const bool lastOne = strip.ShownTabCount() == (hide ? 1 : 0);
    bool reselect = false;
    if (IndexOf(&tab) == ShownIndex() && ShownIndex() >= 0) {
        SetPageHidden(true);
        SetShownIndex(-1);
        reselect = true;
    }
    tab.place.tabFlags = hide ? tab.place.tabFlags | TabFlag::Hidden : tab.place.tabFlags & ~TabFlag::Hidden;
    KeysChanged(tab);
    ExtentsChanged(&tab);
    if (lastOne) {
        control::hide(hide, true);
        reselect = reselect || !hide;
    }
    if (reselect || ShownIndex() < 0) {
        SetShownIndex(FirstUsableTab());
        SetChoice(CurrentTab(), false);
        SetPageHidden(false);
    }
    Layout();
}

void SheetControl::SetTabDisabled(TabControl& tab, bool disable)
{
    if (tab.IsTabDisabled() == disable)
        return;
    // While every tab was disabled the strip may mark this one without its page showing, so enabling it chooses it
    // even when it is the current one.
    const bool isCurrent = IndexOf(&tab) == ShownIndex();
    const bool reselect = !tab.IsTabHidden() && ((isCurrent && disable && strip.EnabledTabCount() > 1) ||
                                                 (strip.EnabledTabCount() == 0 && !disable));
    if (reselect) {
        SetPageHidden(true);
        SetShownIndex(-1);
    }
    tab.place.tabFlags = disable ? tab.place.tabFlags | TabFlag::Disabled : tab.place.tabFlags & ~TabFlag::Disabled;
    KeysChanged(tab);
    if (reselect || ShownIndex() < 0) {
        SetShownIndex(strip.FirstEnabledTab());
        SetChoice(CurrentTab(), false);
        SetPageHidden(false);
    }
    Layout();
}

// ---- Wizard mode ----

void SheetControl::SetWizard(bool on)
{
    if (on == IsWizard())
        return;
    if (on) {
        wizardTab = CurrentIndex();
        SetSheetFlag(SheetOption::Wizard, true);
        if (!HasFlag(Attr::Disable)) {
            ChoiceGroupControl::dim(true, false);
            EnableWindow(hwnd, FALSE);
        }
    } else {
        // The strip must select the wizard's page, or two pages would show, or none.
        SetPageHidden(true);
        SetSheetFlag(SheetOption::Wizard, false);
        SetSelection(wizardTab, false);
        if (!HasFlag(Attr::Disable))
            ChoiceGroupControl::dim(false, false);
    }
    ExtentsChanged(nullptr);
    Layout();
    SetPageHidden(false);
    RefreshTabKeys();
}
