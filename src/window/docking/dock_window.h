// The docking framework's own window objects: every window that docking manages is bound to a DockWindow, whose
// operations receive its messages.
#pragma once

#include "window/painting/gdi_wrappers.h"

#include <windows.h>

#include <morvane/dynstr.h>
#include <morvane/sync.h>
#include <morvane/winmsg.h>

// The framework's private messages.
constexpr UINT BarLayoutMsg = 0x361;     // lParam: the BarLayoutRecord that the bar takes its room from
constexpr UINT IdleLayoutMsg = 0x363;    // the thread is idle: run a layout that waits
constexpr UINT RecalcFrameMsg = 0x368;   // lay the frame out again
constexpr UINT EnableDockingMsg = 0x36B; // lParam: the sides that get dock bars
constexpr UINT DropBarMsg = 0x36C;       // lParam: the DragTracker whose drag has ended with the button let go
constexpr UINT LeaveFrameMsg = 0x36D;    // lParam: the request of a bar of another thread to leave the frame
constexpr UINT DragStartMsg = 0x36E;     // lParam: the DragTracker whose drag begins, which copies the dock bars
constexpr UINT HandBackMsg = 0x36F;      // a docked window's bar: moves that its owner's thread handed back wait
constexpr UINT FrameChangeMsg = 0x370;   // a frame's window: the next change that another thread asked of it waits
constexpr UINT BarPlaceMsg = 0x371;      // lParam: the BarPlacement that a bar's window takes on its own thread

// DropBarMsg's answer when the drop arrived while the frame's thread was inside a layout: nothing was changed, and the
// drop is sent again once that thread has left its layouts.
constexpr LRESULT DropPutOff = 1;

// The window classes of the framework.
inline constexpr const char* MiniFrameClass = "MiniToolbar";
inline constexpr const char* DockBarClass = "WCMorDockBar";

// The docking framework's start and end with the library.
namespace DockFrame {
void Init();
void Term();
} // namespace DockFrame

// The root of the framework's objects.
class DockObject {
public:
    virtual ~DockObject() = default;
};

class DockWindow : public DockObject {
public:
    DockWindow() = default;
    DockWindow(const DockWindow&) = delete;
    DockWindow& operator=(const DockWindow&) = delete;
    // Neither detaches nor destroys the window.
    ~DockWindow() override = default;

    // Called last while WM_NCDESTROY is handled; derived objects that own themselves delete themselves here.
    virtual void PostNcDestroy() {}
    // May change what is created; false stops the creation.
    virtual bool PreCreateWindow(CREATESTRUCTA&) { return true; }
    // From a client rectangle to the window's. Adjust kind 0 leaves the client edge out.
    virtual void CalcWindowRect(RECT* rect, int adjustKind);
    virtual bool Create(const char* className, const char* windowName, DWORD style, UINT id, DockWindow* parent,
                        const RECT& rect);
    virtual bool DestroyWindow();
    // 1 for the frames whose client area bars share.
    virtual bool IsFrame() const { return false; }

    // The window procedure of the framework's classes and of every window that it subclasses.
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);
    // Null for a null window or one that has no object.
    static DockWindow* FromHandle(HWND window);

    bool Attach(HWND window);
    HWND Detach();
    bool Subclass(HWND window);
    bool CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int cx,
                  int cy, HWND parent, HMENU menuOrId, void* parameter);
    // The previous window procedure, or the default one; answers the message.
    void Default(WINMSG& msg);
    void SetText(const char* text);
    void GetText(DynStr& text) const;

    HWND hwnd = nullptr;
    HWND owner = nullptr;       // the window to which a bar or floating frame belongs
    WNDPROC previous = nullptr; // before Subclass; null for windows created by the framework
    int activationDepth = 0;    // WM_ACTIVATE messages being handled now

protected:
    // An operation that leaves the record unhandled lets the default processing run after it.
    virtual void OnCreate(WINMSG&) {}
    virtual void OnDestroy(WINMSG&) {}
    virtual void OnNcDestroy(WINMSG& msg);
    virtual void OnNcActivate(WINMSG&) {}
    virtual void OnNcCalcSize(WINMSG&) {}
    virtual void OnNcHitTest(WINMSG&, POINT) {}
    virtual void OnNcPaint(WINMSG&) {}
    virtual void OnNcLButtonDown(WINMSG&, POINT) {}
    virtual void OnNcRButtonDown(WINMSG&, POINT) {}
    virtual void OnLButtonUp(WINMSG&, POINT) {}
    virtual void OnMouseMove(WINMSG&, POINT) {}
    virtual void OnSysCommand(WINMSG&) {}
    virtual void OnGetMinMaxInfo(WINMSG&) {}
    virtual void OnGetText(WINMSG&) {}
    virtual void OnGetTextLength(WINMSG&) {}
    virtual void OnSetText(WINMSG&) {}
    virtual void OnNcCreate(WINMSG&) {}
    virtual void OnWindowPosChanging(WINMSG&) {}
    virtual void OnWindowPosChanged(WINMSG&) {}
    virtual void OnLButtonDown(WINMSG&, POINT) {}
    virtual void OnSize(WINMSG&) {}
    virtual void OnBarLayout(WINMSG&) {}
    virtual void OnPaint(WINMSG&) {}
    virtual void OnIdleLayout(WINMSG&) {}
    virtual void OnEnableDocking(WINMSG&) {}
    virtual void OnRecalcFrame(WINMSG&) {}
    virtual void OnDragStart(WINMSG&) {}
    virtual void OnDropBar(WINMSG&) {}
    virtual void OnLeaveFrame(WINMSG&) {}
    virtual void OnMovesHandedBack(WINMSG&) {}
    virtual void OnFrameChange(WINMSG&) {}
    virtual void OnPlaceBar(WINMSG&) {}

private:
    void Dispatch(WINMSG& msg);
    void OnActivate(WINMSG& msg);
};

// 1 when the style word changed.
bool ModifyStyle(HWND window, DWORD remove, DWORD add);
bool ModifyStyleEx(HWND window, DWORD remove, DWORD add);

// Windows from 3.80 on draw small captions themselves.
bool NewShell();
void DetectShell(DWORD version);

// Guards window creation and the drawing objects that all frames share.
CriticalSection& DockingLock();
