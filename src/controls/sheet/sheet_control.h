// SHEET: a strip of tabs over one page at a time. Its children are TABs, and each TAB owns the controls of one page.
// The windows of the TABs and of the page controls are siblings of the SHEET's own under the same parent window.
//
// The selected tab is the SHEET's choice: a numeric USE variable holds the TAB's position among the children, counted
// from 1 with hidden TABs, any other variable the TAB's value text.
#pragma once

#include "controls/choices/choice_group_control.h"
#include "controls/common/child_button.h"
#include "controls/sheet/tab_strip.h"
#include "window/themes/themes.h"

#include <morvane/fonts.h>
#include <morvane/image.h>

class SheetControl;
class TabControl;

// The tab-control messages that the SHEET's window answers itself.
namespace SheetMessage {
enum : UINT {
    GetCurrentSelection = 0x130B, // TCM_GETCURSEL
    SetCurrentSelection = 0x130C, // TCM_SETCURSEL
    HitTest = 0x130D,             // TCM_HITTEST
    AdjustRect = 0x1328,          // TCM_ADJUSTRECT
};
} // namespace SheetMessage

// What TCM_HITTEST answers for the two scroll arrows.
inline constexpr int FirstArrowHit = -4;
inline constexpr int SecondArrowHit = -5;

// The looks of a tab (the SHEET's property TabSheetStyle).
namespace TabStyle {
enum : int { Standard, Chamfered, ChamferedColoured, Flat, Boxed };
}

class TabScrollButton final : public ChildButton {
public:
    TabScrollButton(SheetControl& sheet, int which);

    RECT GetRect() const override;
    Arrow Direction() const override;
    void Pressed() override;
    bool IsEnabled() const override;
    bool IsVisible() const override;

private:
    SheetControl& sheet_;
    int which_; // 0 first (left or up), 1 second (right or down)
};

// What PaintTab needs to know of a tab's place among the others.
struct TabPaintRecord {
    enum Kind { Ordinary, AfterCurrent, Current, BeforeCurrent };
    enum Broken { FarEnd = 0x01, NearEnd = 0x02 };

    int style = 0;
    RECT rect{};
    int textX = 0, textY = 0;
    int side = 1;
    Kind kind = Ordinary;
    int broken = 0;
    bool enabled = true;
    bool first = false;
    bool afterCurrent = false;
};

class SheetControl final : public ChoiceGroupControl, private ChildListKeeper {
public:
    SheetControl(const Dsheet* record, FieldCreator& creator);
    SheetControl(const SheetControl& source, FieldCreator& creator);
    ~SheetControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "SHEET"; }
    const char* PrintText() const override { return nullptr; }
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void createcopy(const control& source, FieldCreator& creator) override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void settext(const char*) override {}
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void select(unsigned, unsigned) override {}
    int findincomplete() override;
    const char* getdeepesthelp() override;
    bool preselect(unsigned start, unsigned end) override;
    bool preselectchild(field* child) override;
    bool displayed() const override { return control::displayed(); }

    void drawgraphic(HDC dc, const RECT* area) override;
    void paintbeneath(PaintBeneathInfo& info) override;
    void cliptocontrol(ClipInfo& clip) override;
    control* findgraphic(POINT point) override;
    control* findcontrol(POINT point, unsigned required) override;
    void WindowProc(WINMSG& event) override;
    void redraw(const RECT& area) override;
    using control::redraw;
    bool redrawparent(bool noErase) override { return control::redrawparent(noErase); }
    bool redrawparent(const RECT& area, bool noErase) override { return control::redrawparent(area, noErase); }
    bool Paint(HDC dc, const RECT* area, unsigned paintFlags) override;
    void FontChanged() override;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    void gettiptext(NMHDR* header) override;
    unsigned gettipflags(WINMSG& event) override;
    // The tip flags for one of the TABs, or for the SHEET itself with its current TAB.
    unsigned TipFlags(WINMSG& event, control* asked);
    control* tipcontrol(WINMSG& event) override;
    unsigned ChildButtonStyle() const override;
    void ThemeChanged() override;

    // ---- Selection (sheet_selection.cpp) ----

    // Chooses the tab at a position from 1; beyond the last it is the last. False when that tab cannot be chosen.
    bool SelectTab(int number, bool scroll);
    // The one place where `current` changes.
    void SetSelection(int index, bool notify);
    int CurrentIndex() const;
    TabControl* CurrentTab() const;
    TabControl* TabAt(int index) const;
    int IndexOf(const TabControl* tab) const;
    void SetPageHidden(bool hide);
    void SetTabHidden(TabControl& tab, bool hide);
    void SetTabDisabled(TabControl& tab, bool disable);
    // A TAB got the focus or its hot key was pressed.
    void ActivateTab(TabControl& tab);
    void MoveFocusAfterChange(control* previousFocus);
    void SetWizard(bool on);

    // ---- Layout (sheet_layout.cpp) ----

    void Layout();
    void Relayout();
    void ScrollIntoView(int index);
    void RedrawStrip();
    void RedrawPage();
    void RedrawCurrentTab();
    void SetFocusTab(int index);
    void ClearFocusCue();
    void StepBack() { StepTo(strip.NextTab(current, -1, true)); }
    void StepForward() { StepTo(strip.NextTab(current, 1, true)); }
    // Tells the layout that a tab's caption, icon or font changed, or with null that all did.
    void ExtentsChanged(TabControl* tab);
    int ArrowSize() const { return charHeight; }
    // The scroll arrows' answers, `which` 0 for the first (left or up) and 1 for the second.
    Arrow ArrowDirection(int which) const;
    void ArrowPressed(int which);
    bool IsWizard() const { return (sheetFlags & SheetOption::Wizard) != 0; }
    bool IsVerticalText() const;

    // ---- Painting (sheet_painting.cpp) ----

    BrushDescriptor* TabBrush(int index) const;
    bool HasBackground() const;

    TabScrollButton upArrow{*this, 0};
    TabScrollButton downArrow{*this, 1};
    std::uint8_t sheetFlags = 0; // SheetOption, the orientation bits left out
    bool hasFocus = false;
    bool focusDrawn = false;
    bool brokenTabs = true;
    int current = -1;
    int focusTab = -1;
    int hotTab = -1;
    int clientWidth = 0;
    int angle = 0; // of the captions, in tenths of a degree
    int minWidth = 0;
    control* tipControl = nullptr;
    int wizardTab = -1;
    int tabStyle = TabStyle::Standard;
    TabStrip strip;

private:
    // The children's list hands these over.
    void AddChild(field* child, field* after) override { AddTab(child, after); }
    void RemoveChild(field* child) override { RemoveTab(child); }
    void AddTab(field* child, field* after);
    void RemoveTab(field* child);

    void showchoice() override;
    bool ischoice(const control* child) const override { return child->type == ObjectType::Tab; }
    bool choicevalue(const control* child, DynStr& value) const override;

    void ResetTabState();
    void ChooseInitialTab();
    void RequestSelection(int index);
    int FirstUsableTab() const;
    void KeysChanged(TabControl& tab);
    void RefreshTabKeys();
    int ShownIndex() const;
    void SetShownIndex(int index);
    int Notify(int code);
    bool OnSelChanging();
    void OnSelChange();
    void EnableCurrentPage(bool disable);
    void StepTo(int tab);
    void SetSide(int side);
    void SetSheetFlag(std::uint8_t bit, bool on);

    void MeasureTabs(int& largest, int& fixedExtent);
    int TabHeight() const;
    int TabWidth() const;
    int TabSize(int axis) const { return axis == 0 ? TabWidth() : TabHeight(); }
    void OnKeyDown(UINT key);
    void OnLButtonDown(LPARAM lParam);
    void OnNcHitTest(WINMSG& event);
    LRESULT OnHitTestMessage(const POINT& point) const;
    // FirstArrowHit or SecondArrowHit for a point on an enabled arrow, else -1.
    int HitTestArrows(const POINT& point) const;
    void AdjustRect(bool toWindow, RECT& rect) const;
    RECT PageAreaOnScreen() const;
    int TabAtCursor() const;
    void CallFocusHook(bool on);

    void PaintPageFrame(HDC dc);
    void PaintPageBackground(HDC dc);
    void PaintTabs(HDC dc, bool enabled);
    void TabPaintInfo(int index, TabPaintRecord& record) const;

    TabPlace notTab_{.tabFlags = TabFlag::Hidden};

    friend class TabControl;
};

class TabControl final : public control, private graphictarget {
public:
    TabControl(const Dtab* record, FieldCreator& creator);
    TabControl(const TabControl& source, FieldCreator& creator);
    ~TabControl() override;

    control* Clone(FieldCreator& creator) const override;
    const char* TypeKeyword() const override { return "TAB"; }
    ChildList* Owns() override { return &children; }
    void postcreate(const Dcontrolfield* record, FieldCreator& creator) override;
    void postcreate(const control& source, FieldCreator& creator) override;

    bool SetProperty(int prop, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void settext(const char* text) override;
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    void dimchild(bool on) override;
    void hidechild(bool on) override;
    void copyfeq(screen* other, bool add) override;
    int findincomplete() override;
    const char* getdeepesthelp() override;
    bool active() const override;
    // The tab's caption shows and answers for the TAB: its KEY and hot letter work while the TAB is shown and enabled
    // in a SHEET that is active and not a wizard, whether or not its page shows.
    bool TakesKeys() const override;
    void resize() override {}
    void redraw() override;
    void redraw(const RECT& area) override;
    control* findcontrol(POINT point, unsigned required) override;
    void WindowProc(WINMSG& event) override;
    bool drawtransparent() const override;
    void FontChanged() override;
    void SetDefaultWidth(RECT& rect, const char*) override { rect.right = rect.left; }
    void SetDefaultHeight(RECT& rect, const char*) override { rect.bottom = rect.top; }
    void onwindowresize() override;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    unsigned gettipflags(WINMSG& event) override;
    void ThemeChanged() override;

    SheetControl* Sheet() const;
    bool IsTabHidden() const { return place.Hidden(); }
    bool IsTabDisabled() const { return place.Disabled(); }
    bool IsRequired() const { return (place.tabFlags & TabFlag::Req) != 0; }
    bool HasIcon() const { return icon.get() != nullptr; }
    // Hides or shows the page's controls in one batch of window moves, and disables or enables them with it.
    void SetPageHidden(bool hide);
    // True when a required control of the page is still empty; it is then selected.
    bool CheckRequired();
    void SetEnabledState(bool disable);
    // The extent of the tab along its caption, measured once for each caption, font and icon.
    int MeasuredExtent(int margin, int least);

    // ---- Painting (tab_painting.cpp) ----

    bool OpenThemes();
    FontInstance* CaptionFont();
    void PaintTab(HDC dc, TabPaintRecord& record);

    FontHolder childFont{GetFontHolder()}; // what the page's controls inherit
    ControlChildList children{*this, &childFont};
    TabPlace place;
    OwnedFont captionFont;
    ImagePtr icon;
    ThemeHandle tabTheme{ThemeClass::Tab};
    ThemeHandle buttonTheme{ThemeClass::Button};

private:
    void invalidate(const RECT* area, BOOL erase) override;
    void getsize(int* cx, int* cy) override;
    void LoadIcon(const char* name, HINSTANCE module);
    void ReleaseIcon();

    void DrawCaption(HDC dc, int x, int y, const char* text, const RECT& clip);
    void PaintThemed(HDC dc, const TabPaintRecord& record);
    void PaintClassic(HDC dc, const TabPaintRecord& record);
    void PaintChamfered(HDC dc, TabPaintRecord& record);
    void PaintFlat(HDC dc, TabPaintRecord& record);
    void PaintBoxed(HDC dc, TabPaintRecord& record);

    const Dcontrolfield* firstChildRecord_ = nullptr; // from the constructor until postcreate
    int measuredExtent_ = -1;                         // without margin and least extent; -1 until measured

    friend class SheetControl;
};
