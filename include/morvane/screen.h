// A window of the language: the base of WINDOWs and of the application frame.
#pragma once

#include <morvane/alert_keys.h>
#include <morvane/colours.h>
#include <morvane/event_record.h>
#include <morvane/input_target.h>
#include <morvane/reportscreen.h>
#include <morvane/window_class.h>

#include <array>
#include <atomic>

class AcceptState;
class ContextMenuState;
class EmbeddedSite;
class PaintBuffer;
class PendingEventQueue;
class Scroller;
class Wallpaper;
class WindowChildList;
class WindowDdeLink;
class WindowDockSite;
class WindowMenuBar;
class WindowPalette;
class WindowStatusBar;
class WindowToolbar;

enum class CloseState {
    None,
    WaitingForDependent, // one of them has been sent EVENT:CloseDown
    ClosingDependents,
    Requested, // the program let a close event pass
};

// Bits for screen::RefreshBars.
namespace Bars {
enum : unsigned { Toolbar = 0x10, StatusBar = 0x20, All = 0x30 };
}

// The plain members of a screen, which every OPEN sets back to these values.
struct ScreenVariables {
    HWND clientHwnd = nullptr; // holds the controls; the frame's is the MDI client
    screen* owner = nullptr;   // closes only after this window; always of another thread
    screen* below = nullptr;   // the window that the thread had opened before this one

    // An MDI child may share these with the frame; whichever are still set when a window closes are destroyed.
    WindowMenuBar* menuBar = nullptr;
    WindowToolbar* toolbar = nullptr;
    WindowStatusBar* statusBar = nullptr;

    field* focusedField = nullptr;      // has the focus, or is about to get it
    field* lastSelectedField = nullptr; // of the last EVENT:Selected that was delivered
    field* pendingSelected = nullptr;   // of the EVENT:Selected that waits
    field* statusField = nullptr;       // whose MSG the status bar shows
    control* hotControl = nullptr;      // held back by MayActNow

    bool acceptAll = false;
    std::optional<int> acceptAllPosition; // the number of the field visited last

    std::uint32_t extendedFlags = 0;   // WindowAttr
    std::uint32_t programSetState = 0; // the Maximized and Iconized bits as the program last asked for them
    std::string message;
    std::string help;
    std::string iconName;
    std::string cursorName;
    int timer = 0; // hundredths of a second

    // Outer sizes in pixels.
    SIZE minimumSize{NotGiven, NotGiven};
    SIZE maximumSize{NotGiven, NotGiven};
    SIZE lastSize{};
    std::optional<std::array<SIZE, 10>> snapSizes; // client sizes; those of width 0 are not in use
    int sizingEdge = 0;                            // the WMSZ_ value of the edge being dragged
    POINT clientOffset{};                          // of the client window from the outer window's corner
    SIZE clientSize{};

    int modalDisables = 0;
    bool displayed = false;      // released for display: until then nothing can make the window visible
    bool shownOnce = false;      // an ACCEPT or DISPLAY has shown it
    bool dispatchedOnce = false; // its loop has begun to deliver events
    bool paintedOnce = false;
    bool sized = false;            // the program expects EVENT:Sized while the size changes
    bool inSizeMove = false;       // the user is dragging the frame or the caption
    bool maximizeBoxAdded = false; // only because the window is maximized without MAX
    bool maximizeOnShow = false;   // MAXIMIZE has yet to take effect
    bool helpShown = false;
    bool deferredClose = false; // CLOSE waits for the end of the loop
    bool wakeWaiting = false;   // a QUERY_WAKE is known to be in the message queue
    // A close has begun destroying the window's windows: from there on, the close counts as ended however it is left.
    // Only the window's own thread reads and sets it.
    bool destroyBegun = false;
    // A close has told the frame and the activation that the window goes: from there on the close counts as ended,
    // also when it is unwound before the windows are destroyed; the window's thread then finishes it from its loop.
    // Only the window's own thread reads and sets it.
    bool goneForOthers = false;
    // A close has told the frame and the activation to the end that the window goes. One unwound on the way, in a wait
    // for the frame's thread, has them told again by the close that finishes it: the frame may not have come to the
    // telling, nor the window that takes this one's place been activated. Only the window's own thread reads and sets
    // it.
    bool activationPassedOn = false;
    // The window that the activation was passed on to, which the close brings to the top of the order once the
    // windows are destroyed: kept for the close that finishes one unwound after the passing-on. Null where nothing is
    // to be raised. Only the window's own thread reads and sets it.
    HWND raisedAfterClose = nullptr;
    // An MDI child: the MDI client's active child, as the last WM_MDIACTIVATE that it was sent says. Only the window's
    // own thread, which answers that message, sets and reads it.
    bool activeChild = false;

    // For a companion library with in-place active objects; the library itself never sets them.
    EmbeddedSite* embeddedSite = nullptr;
    EmbeddedSite* rememberedSite = nullptr; // the frame's, while this MDI child is not active
    bool keyPassThrough = false;            // keys that the focused control wants skip the window's own handling
};

class MOR_CLASS screen : public reportscreen, public InputTarget, public ScreenVariables {
public:
    // The Windows timer behind TIMER.
    static constexpr UINT_PTR timerId = 1;

    screen();
    ~screen() override;

    bool SetProperty(int prop, const char* value) override;
    bool SetIndexProperty(int prop, int index, const char* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void settext(const char* text) override;
    void gettext(DynStr& out) const override;
    void SetPosition(int x, int y, int width, int height) override;
    void GetPosition(int& x, int& y, int& width, int& height) const override;
    GraphicObject* getmetatarget() override;
    void hide(bool on, bool own) override;
    bool IsScreen() const override { return true; }

    Traits ImageTraits() override;
    // Waits for the dependent windows and releases the members. A derived class runs DestroyHwnd first.
    void Close() override;
    void Relayout() override;
    // The part of the outer window's client area that the bars leave.
    void GetClientRect(RECT* area) const override;
    FontInstance* FontObject(int which) override;
    BrushDescriptor* DefaultColour(int kind) const override;

    // ---- Showing and placing ----

    // Lays out and repaints the toolbar or the status bar; see Bars.
    virtual void RefreshBars(unsigned bars) = 0;
    // The client window's size has changed.
    virtual void SizeChanged();
    virtual void BringToFront();
    virtual void Update();
    virtual void Show();
    // The window has been shown for the first time, and should take the activation.
    virtual void Activated();
    // With `now`, even a window that is not yet visible appears.
    virtual void Maximize(bool now);
    virtual void Restore(bool now);
    // The program's iconize of a window that is shown: minimized where it is, without taking the activation. An MDI
    // window that is the active child hands the activation on, as the user's minimize does.
    virtual void Iconize();
    virtual bool IsImm() const { return HasFlag(Attr::Imm); }
    // From a client rectangle to the outer one; tells whether that includes a menu bar.
    virtual bool AdjustRect(RECT* area, DWORD style) const;
    // Takes the room of the docked windows out of the client window's rectangle. False when that room cannot be told
    // now: the client window is then left where it is, and placed again by the docked windows' layout that was put off.
    virtual bool DockingRect(RECT* area);
    // Takes the room of the bars out of the outer window's client rectangle.
    virtual void AdjustClientRect(RECT* /*area*/) const {}
    // The client window's rectangle on the screen, as it will be once restored.
    virtual void PlacementRect(RECT* area) const;
    // In the window's units; NotGiven keeps a value.
    virtual void SetSnap(int index, int width, int height);
    virtual void Idle();

    // ---- Bars and help ----

    // Shows the field's MSG in the status bar. With `hover` the mouse is over it, else it is the current one.
    virtual void ShowFieldStatus(field* shown, bool hover) = 0;
    // Puts the window's own menu bar on the Windows window.
    virtual void MenuAttach() {}
    virtual WindowMenuBar* MenuBarToShow() const { return nullptr; }
    virtual void RefreshMenu();
    // The HLP of the innermost active field that has one, or null.
    virtual const char* DeepestHelp() { return nullptr; }

    // ---- Messages ----

    // Steps of the loop's chain before a message is dispatched; true consumes it. The first asks the controls, the
    // second the window's own keys.
    virtual bool checkcontrolalrt(MSG& input);
    virtual bool AlertKeys(MSG& input);
    // The outer window's procedure, and its last resort.
    virtual void HandleMessage(WINMSG& msg) = 0;
    virtual void DefaultMessage(WINMSG& msg);
    // False while some window is being destroyed; the control then gets the focus when that is over.
    virtual bool MayActNow(control* actor);
    // A control that goes away or loses the focus no longer waits for its turn.
    void ForgetHotControl(const field* leaving);
    // Through which the input tracker finds filters and targets.
    virtual WindowChildList* InputRouter() { return nullptr; }

    bool Alive() const override;
    HWND Handle() const override { return clientHwnd; }
    void PostEvent(EventCode code, bool conditional = false) override;
    int ModalEvent(EventCode code, bool conditional = false) override;
    bool MouseDown(const InputData& input) override;
    ScrollInterface* Scrollable() override;

    // What every window procedure tries first, in this order.
    void HandleQueryMessage(WINMSG& msg);
    void HandleCommonMessage(WINMSG& msg);
    void HandleMinMaxInfo(MINMAXINFO& limits) const;
    // False when the number is no standard action.
    bool DoStdAction(int action);

    // ---- Opening and closing ----

    // A derived class's Load runs LoadDescription, RegisterWindowClass, and AttachToOwnerAndCreate.
    const Dwindow* LoadDescription(const FontBlock* font = nullptr);
    void RegisterWindowClass(WNDPROC procedure);
    // The owner may be null, and a report is taken as none. Runs Create, releases the description, then runs
    // FinishOpening.
    void AttachToOwnerAndCreate(reportscreen* newOwner, const Dwindow* record);
    // What opening asks of another thread, run once the description has been let go: that thread may be waiting for
    // the description meanwhile, and then answers only what is sent to it.
    virtual void FinishOpening() {}
    // For WM_NCCREATE: links the HWND and the object, posts EVENT:OpenWindow and builds the toolbar.
    void WindowNcCreate(const Dwindow* record, HWND created);
    // For Create: the status bar and the palette that the record asks for.
    void MakeStatusBarAndPalette(const Dwindow& record);
    // PROP:Timer; 0 stops it.
    void SetTimerInterval(int hundredths);

    // CLOSE: at once, or when the window's loop has ended.
    void RequestClose();
    // Ends the window's loop after the present event; the CLOSE that waited for it follows as the loop ends.
    void EndLoopToClose();
    // Asks the dependent windows to close, destroys the Windows windows and activates another.
    void DestroyHwnd();
    // Run as a close that marks the window as closing before DestroyHwnd is left: when the program's code has unwound
    // it before the window's destroying began, the window is open again (see DestroyHwnd). `closingBefore` is the mark
    // as the close began. Tells whether the window stays open.
    bool ReopenIfCloseUnwound(bool closingBefore);
    WindowCondition CloseStatus() const;

    // ---- Events and focus ----

    // Delivers the event at once, if a loop or a handler is there to see it, and answers the Delivery result.
    int RunModalEvent(EventPtr event);
    // An alert key has matched, the control's if one is given. True when the message is to be swallowed.
    bool PreAlert(const MSG& input, control* alerted);
    // In pixels from the origin of the scrolled contents.
    POINT MousePosition() const;

    // SELECT; equate 0 starts accept-all.
    void SelectField(int equate, unsigned start, unsigned end, bool ownOnly);
    // The lowest number of a required field that is empty, or 0.
    int FindIncomplete() const;
    control* ChooseFocusControl(control* leaving);
    // Gives the focus back to the control that had it. False when there is none to give it to.
    bool RestoreFocus(control* leaving, bool post);
    void SetFocusToClient();
    // The window that counts as active in place of a toolbox or the frame. It may be another thread's, which only the
    // window list keeps: FindActivationTarget reads it there and tells the two apart.
    screen* ActivationTarget();
    // The field is being destroyed: whatever member names it is cleared.
    void ForgetField(const field* gone);

    // ---- Painting ----

    // The DC to paint into, which is `dc` itself without PROP:Buffer.
    HDC BeginBufferedPaint(HDC dc, const RECT* area);
    bool EndBufferedPaint(HDC dc, const RECT* area, bool keep);
    // SETCURSOR's, else that of the field under the mouse (which may be null), else the window's.
    HCURSOR CursorToShow(const field* under) const;
    // SYSTEM's palette, else the window's own, else null.
    WindowPalette* PaletteRecord() const;
    // Adds the colour to that palette, when there is one.
    void AddPaletteColours(ColourValue colour) const;

    bool HasExtendedFlag(std::uint32_t mask) const { return (extendedFlags & mask) != 0; }
    void SetExtendedFlag(std::uint32_t mask, bool on)
    {
        extendedFlags = on ? extendedFlags | mask : extendedFlags & ~mask;
    }
    bool IsToolbox() const { return HasExtendedFlag(WindowAttr::ToolBox); }
    // The height that the status bar takes from the window; an MDI child's bar is shown by the frame.
    int StatusBarHeight() const;
    // The small icon that the window shows in its caption and answers for: the one WM_SETICON gave it last, else its
    // own. The library draws it; the system keeps a stand-in that it cannot draw.
    HICON CaptionIcon() const;

    // Other threads read these.
    std::atomic<bool> closing = false; // destruction has begun; it stays set until the next OPEN, unless the
                                       // program's code unwinds the close before its destroying has begun
    std::atomic<CloseState> closeState = CloseState::None;
    std::atomic<bool> setUsePosted = false; // a QUERY_SETUSE is on its way
    // It has yet to be brought to the foreground: cleared by the frame's thread as it carries out the window's taking
    // of the activation, or by the window's own, and read by both.
    std::atomic<bool> activationPending = true;
    std::vector<screen*> dependents; // under WindowListMutex

    bool modalToFrame = false; // being shown, the window has disabled the application frame
    classbase windowClass;
    HICON largeIcon = nullptr; // the class owns both
    HICON smallIcon = nullptr;
    HICON givenSmallIcon = nullptr; // the one WM_SETICON gave the window last; not the window's to destroy
    AlertKeyList declaredAlerts;    // ALRT and PROP:Alrt
    AlertKeyList programAlerts;     // ALERT

    const std::unique_ptr<AcceptState> accept;
    const std::unique_ptr<PendingEventQueue> pendingEvents;
    const std::unique_ptr<Wallpaper> wallpaper;
    std::unique_ptr<Scroller> scroller; // also records the drawing; never null, but the frame puts its own in
    std::unique_ptr<WindowPalette> palette;
    std::unique_ptr<PaintBuffer> paintBuffer;
    std::unique_ptr<WindowDockSite> dockSite;
    std::unique_ptr<ContextMenuState> contextMenu;
    std::vector<std::unique_ptr<WindowDdeLink>> ddeLinks;

    // Leaves the owner's dependents, waking an owner that waits for them; under WindowListMutex or not. Also made by
    // whoever takes the object over from a thread that ended before its close came so far.
    void LeaveOwner();

private:
    void TakeAttributes(const Dwindow& record);
    void AskDependentsToQuit();
    void WaitForDependents();
    // The end of Close, once the window has been let go: what it kept for its drawing goes, and it leaves its owner.
    void LeaveClosed();
};
