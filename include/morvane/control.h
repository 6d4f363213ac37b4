// The base class of every control of a window or report.
//
// A concrete class passes its record to the constructor here, sets windowClass (after classinfo::init) and calls
// create. Its Clone only constructs; whoever clones then calls createcopy. Once ~control runs no message reaches the
// derived class, so whatever belongs to the window is released in the derived destructor, not on WM_DESTROY.
#pragma once

#include <morvane/alert_keys.h>
#include <morvane/brushes.h>
#include <morvane/child_list.h>
#include <morvane/drop_target.h>
#include <morvane/field.h>
#include <morvane/font_holder.h>
#include <morvane/input_target.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

class DynStr;
class Scroller;
class classinfo;
struct WINMSG;

// A control's window has the child id of its field number plus this.
inline constexpr int ControlIdBase = 0x4000;

// The notification code of a WM_COMMAND that a hot key has caused.
inline constexpr UINT FromAccelerator = 1;

// A kind of border, as bordered controls number them.
using BorderStyle = int;
inline constexpr BorderStyle CurrentBorder = -1;

// The flags of control::Paint.
namespace PaintFlag {
enum : unsigned {
    OnlyIfShown = 0x00001,
    PrintClient = 0x10000, // comes with the PRF_ options of WM_PRINTCLIENT
};
} // namespace PaintFlag

// What control::Qualifies and findcontrol may require.
namespace Qualify {
enum : unsigned { Visible = 0x01, Enabled = 0x02, KeyboardInput = 0x04, TakesFocus = 0x08, Region = 0x10 };
}

// What control::gettipflags tells the tool-tip window.
namespace TipFlag {
enum : unsigned {
    TextChanged = 0x01,
    FollowMouse = 0x02,
    Entered = 0x04,
    Left = 0x08,
    Show = 0x10,
};
} // namespace TipFlag

class MOR_CLASS control : public field, public InputTarget {
public:
    // The record is null for CREATE. The second form binds the record's USE variable unless told not to.
    control(const Dcontrolfield* record, FieldCreator& creator);
    control(const Dgenctrl* record, FieldCreator& creator, bool noUse = false);
    control(const control& source, FieldCreator& creator);
    ~control() override;

    // ---- Creation ----

    control* Clone(FieldCreator& creator) const override = 0;
    // Makes the window at the creator's position and under its parent window, shows the USE value and calls
    // postcreate. Without a record the control starts hidden. The text may be null.
    void create(const Dcontrolfield* record, FieldCreator& creator, DWORD style, const char* text, DWORD exStyle);
    // Makes the window of a clone.
    virtual void createcopy(const control& source, FieldCreator& creator);
    // PROP:Follows: puts the control behind the one with that number in its list (0: first), in the list and in the
    // order of the windows.
    void Follow(int previousFeq);
    // Makes a window without child id, for the parts of a composite control.
    void CreateWithStyles(HWND parent, const Dcontrolfield* record, FieldCreator& creator, const RECT& rect,
                          DWORD exStyle, DWORD style);
    // Replaces the window by one with styles that a live window cannot change to.
    void RecreateWindow(DWORD style, DWORD exStyle);
    void RecreateWithStyle(DWORD style);
    virtual void postcreate(const Dcontrolfield* record, FieldCreator& creator);
    virtual void postcreate(const control& source, FieldCreator& creator);
    virtual void setup();
    // The window's GRAY look is switched on or off.
    virtual void attach3d(bool on);
    void Set3DLook(bool on);
    // For containers: gives the holder the font of the block, based on the one that the container inherits.
    void InitFontFromBlock(FontHolder& holder, const FontBlock* block) const;
    // Lets the window forget the control as the holder of its focus, capture and so on, and moves the focus on.
    void ReleaseFromWindow();

    bool IsControl() const override;
    // The keyword that declares the control, such as "BUTTON".
    virtual const char* TypeKeyword() const = 0;
    // The list of a container, else null.
    virtual ChildList* Owns();
    // The types that have no font.
    bool HasNoText() const;
    // The window that receives the control's events; null in a report.
    screen* Screen() const;
    ChildList* TopList() const;

    // ---- Properties, text and position ----

    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    // Appends PROP:Value: by default the text without its hot-letter marks.
    virtual void getvalue(DynStr& out) const;
    void SetTip(const char* text);
    void hide(bool on, bool own) override;
    void dim(bool on, bool own) override;
    // Whether the control is on show: by default visible().
    virtual bool displayed() const;
    // Displayed, and its window is visible.
    bool IsShown() const;

    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    // Applies FULL and the automatic sizes.
    void resize() override;
    virtual void onwindowresize();
    virtual void SizeChanged(int width, int height);
    void NotifySizeChanged();
    // These set the rectangle's right or bottom from its left or top. The text may be null.
    virtual void SetDefaultWidth(RECT& rect, const char* text);
    virtual void SetDefaultHeight(RECT& rect, const char* text);
    void SetDefaultWidthForPicture(RECT& rect, const char* picture);
    void SetWidthForText(RECT& rect, const char* text);
    // In pixels, without hot-letter marks.
    int TextWidth(const char* text) const;
    // Between the rectangle that the program sees and the window's.
    virtual void AdjustForBorder(RECT& rect, BorderStyle kind) const;
    virtual void UnAdjustForBorder(RECT& rect, BorderStyle kind) const;
    // Never empty. With `unscroll`, where it would lie if its area were not scrolled.
    RECT GetRectInParent(bool unscroll = false) const;
    // ::SetWindowPos, heeding SYSTEM{PROP:Hide} and the control's state.
    void SetWindowPos(HWND target, HWND insertAfter, int x, int y, int width, int height, UINT options) const;
    void ModifyStyle(DWORD bits, bool set);

    bool InScrollingArea() const;
    Scroller* ParentScroller() const;
    // An IMAGE's: scrolls the controls whose windows are its children.
    virtual Scroller* ChildScroller();
    void UnscrollRect(RECT& rect) const;
    void ScrollRect(RECT& rect) const;

    // The order itself if it is given, else the window's; Inherited where the system cannot mirror.
    ReadingOrder InheritedLayout(ReadingOrder given) const;
    void SetLayout(ReadingOrder order);
    // Applies the reading order to the window; true when that changed it.
    virtual bool SetLayoutStyles();

    // ---- Font and colours ----

    FontHolder* GetFontHolder() override;
    // Null for the types without text.
    virtual FontInstance* Font(int which = 0) const;
    virtual void FontChanged();
    // A device context for measuring.
    virtual HDC Context() const;
    virtual void FreeContext(HDC dc) const;

    // The control's colour of that kind (a slot of ColourTriple), else the inherited one; see
    // ChildList::InheritedColour. May be null.
    virtual BrushDescriptor* getcolorbrush(int kind, bool useDefault) const;
    BrushDescriptor* ColourEntry(int kind, bool useDefault, BrushDescriptor* fallback = nullptr) const;
    // From a colour value, or -1 for the default; grey when the control is disabled.
    COLORREF TextColorFor(std::int32_t colour) const;
    // The text colour of a button or a box, given that of its own FONT attribute. Nothing where the program has made
    // no choice, so that the system or the theme decides.
    std::optional<COLORREF> ChosenTextColour(std::int32_t declared) const;
    static COLORREF DisabledTextColor(COLORREF background);
    HBRUSH ParentCtlColor(HDC dc) const;
    virtual void mappalette();
    void SelectWindowPalette(HDC dc) const;
    bool IsThemed() const;
    virtual void ThemeChanged();
    // The paint flags with which the control's child buttons start.
    virtual unsigned ChildButtonStyle() const;

    // ---- Painting ----

    // False leaves the painting to the window's default procedure.
    virtual bool Paint(HDC dc, const RECT* area, unsigned paintFlags);
    // The region is that of WM_NCPAINT.
    virtual bool PaintNonClient(HRGN update);
    // WM_PAINT and WM_PRINTCLIENT; with useDefault the default procedure paints.
    void OnPaint(WINMSG& event, bool useDefault);
    void OnPrintClient(WINMSG& event, bool useDefault);
    bool PaintClipped(HDC dc, const RECT* limit, unsigned paintFlags);
    // Has the default procedure paint into the device context, with WM_PRINT.
    void DefaultPrint(HDC dc, unsigned options);
    HDC GetDrawDC() const;
    void ReleaseDrawDC(HDC dc) const;
    // The control's rectangle in the client coordinates of another window.
    virtual void getdrawrect(HWND other, RECT& rect) const;
    // The whole window, frame included, in its own client coordinates.
    RECT OwnWindowRect() const;

    // Areas are in the control's client coordinates.
    void redraw() override;
    virtual void redraw(const RECT& area);
    // Repaints what lies beneath, too; false when there is nothing.
    virtual bool redrawparent(bool noErase);
    virtual bool redrawparent(const RECT& area, bool noErase);
    // Invalidates the outermost cx and cy pixels of the rectangle.
    void InvalidateFrame(const RECT& outer, int cx, int cy);

    // Nestable. Pass EnableRedraw what the matching DisableRedraw answered, then repaint. RedrawLock pairs them.
    bool DisableRedraw();
    void EnableRedraw(bool wasOn);
    bool IsRedrawLocked() const { return redrawLocks_ > 0; }

    virtual bool drawtransparent() const;
    virtual bool bkgndtransparent() const;
    // The list that paints beneath the control, or null.
    ChildList* BackgroundContainer() const;
    // Fills the area, or the whole control, with what lies beneath or with the background colour.
    void EraseBackground(HDC dc, const RECT* area, bool noClip);
    bool PaintParentBeneath(HDC dc, const RECT& area, bool noClip);
    virtual void paintbeneath(PaintBeneathInfo& info);
    virtual void cliptocontrol(ClipInfo& clip);
    bool IsHiddenOrDead() const;
    // Windowless controls paint themselves into their parent here.
    virtual void drawgraphic(HDC dc, const RECT* area);

    // Fills with the device context's background colour.
    static void FillSolid(HDC dc, const RECT* area);
    // A length of -1 is the text's own.
    static void TextOut(HDC dc, int x, int y, UINT options, const RECT* area, const char* text, int length);
    // One line in the control's font and colours. `align` is an Attr justification, or 0 for the control's own;
    // `options` are those of ExtTextOut; `kind` is CTLCOLOR_BTN or CTLCOLOR_STATIC.
    void DrawTextAligned(HDC dc, const char* text, const RECT& area, unsigned align, UINT options, int kind);
    // The decimal mark of the control's picture, or 0.
    virtual char DecimalChar() const;
    // Whether hot letters are underlined at present.
    bool ShowAccelerators() const;
    // What DrawText needs to heed that and the reading order.
    UINT DrawTextOptions() const;
    // The room that DrawText takes in the control's font, with that format and within that width.
    SIZE MeasureLines(const char* text, int width, UINT format) const;

    // ---- Printing ----

    // True when it printed something. A control that has reported its own extent sets `done`.
    virtual bool print(HDC dc, HDC referenceDc, bool& done);
    virtual void GetPrintRect(RECT& rect) const;
    // The EXTEND text, or null.
    virtual const char* PrintText() const;
    // Mark the control's output in a metafile: by its keyword, and by keyword and PrintText.
    void PrintComment(HDC dc) const;
    void PrintTextComment(HDC dc) const;

    // ---- Messages, focus and tips ----

    // Every message of the window comes here; it calls WindowProc before most of its own handling.
    void HandleMessage(WINMSG& event);
    virtual void WindowProc(WINMSG& event);
    // Runs the window class's default procedure and marks the message handled.
    void DefaultProc(WINMSG& event) const;
    LRESULT DefaultProc(UINT id, WPARAM wParam, LPARAM lParam) const;
    // WM_NOTIFY and reflected commands. An override that has dealt with it clears mayHandle before it calls this.
    virtual LRESULT notification(NMHDR* header, bool& mayHandle);
    // Matches the ALERT keys of the control and its containers; true swallows the message.
    virtual bool TranslateAccel(MSG& input);
    virtual bool OleTranslateMessage(MSG& input);
    // A BUTTON becomes the default one of its window's dialog.
    virtual void SetDefault() {}
    // Whether the control can perform the standard action now.
    virtual bool enableSTD(int action);

    bool Qualifies(unsigned required) const;
    // The control, or one inside it, under a point of the screen.
    virtual control* findcontrol(POINT point, unsigned required);
    virtual control* findgraphic(POINT point);

    // Has the dialog manager give the focus to the target, or with null to the control.
    virtual void TakeFocus(HWND dialog, HWND target);
    // Tells the window that the control has got the focus; true when it still has it afterwards.
    bool NotifyFocus();
    bool RefusesFocus() const;
    bool InNoFocusState() const;
    // If the control refuses the focus, asks the window to move it on and answers true.
    bool PostLoseFocus();
    void setcapture();
    void releasecapture();
    bool HasCapture(bool askWindows) const;
    // Tells a TOOLBAR that the hot letter of a PROMPT may have changed.
    void NotifyHotChange();
    void NotifyHotChangeAndScroller();

    // QUERY_HOT; true when the state changed.
    bool SetHot(WINMSG& event);
    void RelayTipEvent(WINMSG& event);
    // The header is that of an NMTTDISPINFOA.
    virtual void gettiptext(NMHDR* header);
    virtual unsigned gettipflags(WINMSG& event);
    virtual control* tipcontrol(WINMSG& event);

    bool Alive() const override;
    HWND Handle() const override;
    int ID() const override;
    control* Control() override;
    void PostEvent(unsigned event, bool conditional) override;
    int ModalEvent(unsigned event, bool conditional) override;
    bool Enter() override;
    bool Leave() override;
    bool MouseMove(const InputData& input) override;
    bool MouseWheel(const InputData& input) override;
    DropIdList* DropTarget() override;
    bool SupportsZoom() const override;
    bool SupportsRotate() const override;

    HWND hwnd = nullptr;
    classinfo* windowClass = nullptr;
    ColourTriple colours;
    droptarget dropTarget{this};
    AlertKeyList alertKeys;
    std::string tip;
    int indent = 0; // of justified text, in pixels
    int charWidth = 0;
    int charHeight = 0;
    UINT redrawFlags = RDW_INVALIDATE | RDW_FRAME;
    std::uint16_t cueState = 0; // UISF_ bits
    ReadingOrder layout = ReadingOrder::Inherited;

    const bool inReport;           // drawn into metafiles; its window is never on the screen
    bool creating = true;          // its window is being made
    bool destroying = false;       // ~control has begun
    bool hiding = false;           // hide is at work
    bool createdAtRunTime = false; // perhaps by another thread, so its window is asked to destroy itself
    bool unicode = false;          // set before create, for a Unicode window
    bool themesOff = false;
    bool printing = false; // within DefaultPrint
    bool zeroSize = false; // its window is one pixel wide or high only because it cannot be less
    bool followsCues = false;
    bool hot = false; // the mouse is over it
    bool zoomGesture = false;
    bool rotateGesture = false;

protected:
    // The rectangle that GetPosition and SetPosition start from, and the one that SetPosition has arrived at. A LINE
    // keeps its own, which may be upside down.
    virtual RECT PlacedRect() const;
    virtual void StorePlacedRect(const RECT& rect);

    // The new window takes its text from `textSource`, which may be null.
    void CreateControlWindow(HWND textSource, HWND parent, DWORD style, int childId, const RECT& rect, DWORD exStyle);
    // Gives a new window its font and its tip and, when it is the first, its value.
    void AfterCreate(bool initial);

private:
    // Lets the font layer reach the control's own operations.
    class OwnFontHolder final : public FontHolder {
    public:
        explicit OwnFontHolder(control& owner) : owner_(owner) {}
        FontInstance* MOR_CDECL GetFont(int which) override { return owner_.Font(which); }
        HDC MOR_CDECL GetDC() override { return owner_.Context(); }
        void MOR_CDECL ReleaseDC(HDC dc) override { owner_.FreeContext(dc); }
        void MOR_CDECL FontChanged() override { owner_.FontChanged(); }

    private:
        control& owner_;
    };

    void InitMembers(FieldCreator& creator);
    bool CopyInheritedFontWithoutDC(const FontBlock* block);
    FontInterface* DeviceSource() const;
    void ReadFontMetrics();
    DWORD StyleForState(DWORD style) const;
    RECT InitialRect(const FieldCreator& creator, const char* text);
    void ApplyAutomaticSize(RECT& rect, const char* text, bool width, bool height);
    void FitToText(RECT& rect);
    RECT LogicalRect() const;
    POINT ScrollOrigin() const;
    void RelayoutScrollingArea();
    void MoveFocusOn(screen& owner);
    void RegisterTip(bool wanted);

    void SetFontColour(std::int32_t colour);
    void Reparent(int parentFeq);
    void AdoptWindow(HWND adopted);
    void SetThemesOff(bool off);
    int TabStopNeighbour(bool backwards) const;

    bool HandleAfterClass(WINMSG& event);
    void HandleUnlessHandled(WINMSG& event);
    void OnKeyboardCues(WINMSG& event);
    void OnSetFont(HFONT given);
    void OnStyleChanged(const WINMSG& event);
    void OnSetCursor(WINMSG& event);
    void OnQueryColor(WINMSG& event);
    bool AnswerTipRequest(NMHDR* header);
    void AnswerWideTipRequest(NMHDR* header);
    screen* EventWindow() const;

    friend class LifeWatch;

    OwnFontHolder fontHolder_{*this};
    const std::shared_ptr<void> life_ = std::make_shared<char>();
    std::wstring wideTip_;
    int redrawLocks_ = 0;
    bool tipRegistered_ = false;
    bool keepsInputLanguage_ = false;
};

// Tells whether a control still exists after a call that may have run the program's code, such as ModalEvent.
class LifeWatch {
public:
    explicit LifeWatch(const control& watched) : life_(watched.life_) {}
    // Null is never alive.
    explicit LifeWatch(const control* watched) : life_(watched ? watched->life_ : nullptr) {}
    bool alive() const { return !life_.expired(); }

private:
    std::weak_ptr<void> life_;
};

// Keeps a control from painting during a change in several steps. The caller repaints afterwards.
class RedrawLock {
public:
    explicit RedrawLock(control& target) : target_(target), wasOn_(target.DisableRedraw()) {}
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;
    ~RedrawLock() { target_.EnableRedraw(wasOn_); }

private:
    control& target_;
    bool wasOn_;
};

// The object as a control, or null if it is none.
inline control* AsControl(field* object)
{
    return object && object->IsControl() ? static_cast<control*>(object) : nullptr;
}

// Appends a sample of what the picture displays: "<" for a digit that may be blank, "#" for one that is always shown.
MOR_API void Wsl$GetPictureString(const char* picture, DynStr& out);
