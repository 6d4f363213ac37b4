#include "window/docking/dock_window.h"

#include "foundation/process/library_init.h"
#include "foundation/system/system_settings.h"
#include "window/docking/mini_frame.h"

namespace {

constexpr const char* objectProperty = "MFCWNDPTR";
// More nested activations of one window than this are answered without the default processing.
constexpr int activationLimit = 5;

bool newShell = false;
// The object whose window is being created, until the window's first message binds it.
DockWindow* pending = nullptr;

HINSTANCE Instance()
{
    return systemSettings.libraryInstance;
}

void RegisterClasses()
{
    WNDCLASSA mini{};
    mini.style = CS_DBLCLKS;
    mini.lpfnWndProc = DockWindow::WindowProc;
    mini.hInstance = Instance();
    mini.lpszClassName = MiniFrameClass;
    RegisterClassA(&mini);

    WNDCLASSA bar{};
    bar.lpfnWndProc = DockWindow::WindowProc;
    bar.hInstance = Instance();
    bar.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    bar.lpszClassName = DockBarClass;
    RegisterClassA(&bar);
}

const LibraryInit init{
    {.priority = InitPriority::Default, .processInit = DockFrame::Init, .processTerm = DockFrame::Term}};

} // namespace

void DockFrame::Init()
{
    DetectShell(GetVersion());
    RegisterClasses();
}

// The classes stay registered at the process's end, as the library's others do (see classbase::Unregister).
void DockFrame::Term()
{
    ReleaseSmallCaption();
    if (ProcessIsEnding())
        return;
    UnregisterClassA(MiniFrameClass, Instance());
    UnregisterClassA(DockBarClass, Instance());
}

CriticalSection& DockingLock()
{
    static CriticalSection lock;
    return lock;
}

bool NewShell()
{
    return newShell;
}

void DetectShell(DWORD version)
{
    const unsigned major = LOBYTE(LOWORD(version));
    const unsigned minor = HIBYTE(LOWORD(version));
    newShell = major * 256 + minor >= 0x350;
}

bool ModifyStyle(HWND window, DWORD remove, DWORD add)
{
    const DWORD style = GetWindowLongA(window, GWL_STYLE);
    const DWORD wanted = (style & ~remove) | add;
    if (wanted == style)
        return false;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
    return true;
}

bool ModifyStyleEx(HWND window, DWORD remove, DWORD add)
{
    const DWORD style = GetWindowLongA(window, GWL_EXSTYLE);
    const DWORD wanted = (style & ~remove) | add;
    if (wanted == style)
        return false;
    SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(wanted));
    return true;
}

DockWindow* DockWindow::FromHandle(HWND window)
{
    return window ? static_cast<DockWindow*>(GetPropA(window, objectProperty)) : nullptr;
}

bool DockWindow::Attach(HWND window)
{
    if (!window)
        return false;
    hwnd = window;
    SetPropA(window, objectProperty, this);
    return true;
}

HWND DockWindow::Detach()
{
    const HWND bound = std::exchange(hwnd, nullptr);
    if (!bound)
        return nullptr;
    RemovePropA(bound, objectProperty);
    if (const WNDPROC earlier = std::exchange(previous, nullptr))
        SetWindowLongA(bound, GWL_WNDPROC, reinterpret_cast<LONG>(earlier));
    return bound;
}

bool DockWindow::Subclass(HWND window)
{
    if (!Attach(window))
        return false;
    previous =
        reinterpret_cast<WNDPROC>(SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&DockWindow::WindowProc)));
    return true;
}

bool DockWindow::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                          int cx, int cy, HWND parent, HMENU menuOrId, void* parameter)
{
    CREATESTRUCTA create{parameter,  Instance(), menuOrId, parent, cy, cx, y, x, static_cast<LONG>(style),
                         windowName, className,  exStyle};
    if (!PreCreateWindow(create))
        return false;

    // The window procedure leaves the lock once the window's first message has bound this object.
    DockingLock().enter();
    pending = this;
    const HWND made = CreateWindowExA(create.dwExStyle, create.lpszClass, create.lpszName,
                                      static_cast<DWORD>(create.style), create.x, create.y, create.cx, create.cy,
                                      create.hwndParent, create.hMenu, create.hInstance, create.lpCreateParams);
    if (!made) {
        if (pending) {
            pending = nullptr;
            DockingLock().leave();
        }
        return false;
    }
    return true;
}

bool DockWindow::Create(const char* className, const char* windowName, DWORD style, UINT id, DockWindow* parent,
                        const RECT& rect)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->hwnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr);
}

bool DockWindow::DestroyWindow()
{
    return hwnd && ::DestroyWindow(hwnd);
}

void DockWindow::CalcWindowRect(RECT* rect, int adjustKind)
{
    DWORD exStyle = GetWindowLongA(hwnd, GWL_EXSTYLE);
    if (adjustKind == 0)
        exStyle &= ~WS_EX_CLIENTEDGE;
    AdjustWindowRectEx(rect, GetWindowLongA(hwnd, GWL_STYLE), FALSE, exStyle);
}

void DockWindow::Default(WINMSG& msg)
{
    const LRESULT result = previous ? CallWindowProcA(previous, msg.hwnd, msg.msg, msg.wParam, msg.lParam)
                                    : DefWindowProcA(msg.hwnd, msg.msg, msg.wParam, msg.lParam);
    msg.Answer(result);
}

void DockWindow::SetText(const char* text)
{
    SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void DockWindow::GetText(DynStr& text) const
{
    text.trunc(0);
    text.catwindowtext(hwnd);
}

LRESULT CALLBACK DockWindow::WindowProc(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    DockWindow* object = FromHandle(hwnd);
    if (!object && pending) {
        object = std::exchange(pending, nullptr);
        object->Attach(hwnd);
        DockingLock().leave();
    }
    if (!object)
        return DefWindowProcA(hwnd, id, wParam, lParam);

    WINMSG msg{hwnd, id, wParam, lParam};
    object->Dispatch(msg);
    if (!msg.handled)
        object->Default(msg);
    return msg.result;
}

void DockWindow::OnNcDestroy(WINMSG& msg)
{
    Default(msg);
    Detach();
    PostNcDestroy();
}

void DockWindow::OnActivate(WINMSG& msg)
{
    ++activationDepth;
    if (activationDepth < activationLimit)
        Default(msg);
    else
        msg.Answer(0);
    --activationDepth;
}

void DockWindow::Dispatch(WINMSG& msg)
{
    const POINT point = msg.Point();
    switch (msg.msg) {
    case WM_CREATE: return OnCreate(msg);
    case WM_DESTROY: return OnDestroy(msg);
    case WM_SIZE: return OnSize(msg);
    case WM_ACTIVATE: return OnActivate(msg);
    case WM_SETTEXT: return OnSetText(msg);
    case WM_GETTEXT: return OnGetText(msg);
    case WM_GETTEXTLENGTH: return OnGetTextLength(msg);
    case WM_PAINT: return OnPaint(msg);
    case WM_GETMINMAXINFO: return OnGetMinMaxInfo(msg);
    case WM_WINDOWPOSCHANGING: return OnWindowPosChanging(msg);
    case WM_WINDOWPOSCHANGED: return OnWindowPosChanged(msg);
    case WM_NCCREATE: return OnNcCreate(msg);
    case WM_NCDESTROY: return OnNcDestroy(msg);
    case WM_NCCALCSIZE: return OnNcCalcSize(msg);
    case WM_NCHITTEST: return OnNcHitTest(msg, point);
    case WM_NCPAINT: return OnNcPaint(msg);
    case WM_NCACTIVATE: return OnNcActivate(msg);
    case WM_NCLBUTTONDOWN: return OnNcLButtonDown(msg, point);
    case WM_NCRBUTTONDOWN: return OnNcRButtonDown(msg, point);
    case WM_SYSCOMMAND: return OnSysCommand(msg);
    case WM_MOUSEMOVE: return OnMouseMove(msg, point);
    case WM_LBUTTONDOWN: return OnLButtonDown(msg, point);
    case WM_LBUTTONUP: return OnLButtonUp(msg, point);
    case BarLayoutMsg: return OnBarLayout(msg);
    case IdleLayoutMsg: return OnIdleLayout(msg);
    case RecalcFrameMsg: return OnRecalcFrame(msg);
    case EnableDockingMsg: return OnEnableDocking(msg);
    case DragStartMsg: return OnDragStart(msg);
    case DropBarMsg: return OnDropBar(msg);
    case LeaveFrameMsg: return OnLeaveFrame(msg);
    case HandBackMsg: return OnMovesHandedBack(msg);
    case FrameChangeMsg: return OnFrameChange(msg);
    case BarPlaceMsg: return OnPlaceBar(msg);
    }
}
