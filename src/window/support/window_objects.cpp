// The ways from a window handle to the object behind it.
#include <morvane/window_utilities.h>

#include <morvane/brushes.h>
#include <morvane/control.h>
#include <morvane/events.h>
#include <morvane/winmsg.h>

#include <string_view>

namespace {

constexpr std::string_view classPrefix = "Mor";
constexpr int ownObjectOffset = 0;
constexpr int extraObjectOffset = DLGWINDOWEXTRA;

screen* ObjectAt(HWND window, int offset)
{
    return reinterpret_cast<screen*>(GetWindowLongA(window, offset));
}

void StoreObject(HWND window, int offset, screen* object)
{
    SetWindowLongA(window, offset, reinterpret_cast<LONG>(object));
}

} // namespace

UINT QueryFieldMessage()
{
    static const UINT message = RegisterWindowMessageA("MV_QUERY_PFIELD");
    return message;
}

UINT QueryScreenMessage()
{
    static const UINT message = RegisterWindowMessageA("MV_QUERY_PSCREEN");
    return message;
}

control* ObjectFromFieldProp(HWND window)
{
    return IsOwnProcessWindow(window) ? static_cast<control*>(GetPropA(window, FieldPropertyName)) : nullptr;
}

control* WslObjectFromHwnd(HWND window)
{
    // The windows of other programs may have the property too, with an address that means nothing here.
    if (!IsOwnProcessWindow(window))
        return nullptr;
    if (void* object = GetPropA(window, FieldPropertyName))
        return static_cast<control*>(object);
    auto* answer = reinterpret_cast<control*>(SendMessageA(window, QueryFieldMessage(), 0, 0));
    return answer && !IsBadReadPtr(answer, sizeof(control)) ? answer : nullptr;
}

bool IsOwnProcessWindow(HWND window)
{
    DWORD process = 0;
    return GetWindowThreadProcessId(window, &process) && process == GetCurrentProcessId();
}

bool IsMorClassWindow(HWND window)
{
    char start[classPrefix.size() + 1] = {};
    GetClassNameA(window, start, sizeof start);
    return start == classPrefix;
}

screen* OwnClassObject(HWND window)
{
    return IsOwnProcessWindow(window) && IsMorClassWindow(window) ? ObjectAt(window, ownObjectOffset) : nullptr;
}

void SetOwnClassObject(HWND window, screen* object)
{
    if (object)
        StoreObject(window, ownObjectOffset, object);
}

void ClearOwnClassObject(HWND window)
{
    StoreObject(window, ownObjectOffset, nullptr);
}

screen* GetExtraObject(HWND window)
{
    return ObjectAt(window, extraObjectOffset);
}

void SetExtraObject(HWND window, screen* object)
{
    if (object)
        StoreObject(window, extraObjectOffset, object);
}

void ClearExtraObject(HWND window)
{
    StoreObject(window, extraObjectOffset, nullptr);
}

HBRUSH CtlColorRelay(const WINMSG& message, BrushDescriptor* colour, BrushDescriptor* fallback)
{
    if (message.msg != WM_CTLCOLORDLG) {
        if (const LRESULT own = SendMessageA(reinterpret_cast<HWND>(message.lParam), QUERY_COLOR, message.wParam, 0))
            return reinterpret_cast<HBRUSH>(own);
    }
    BrushDescriptor* chosen = colour ? colour : fallback;
    if (!chosen)
        return nullptr;
    SetBkColor(reinterpret_cast<HDC>(message.wParam), chosen->rgb());
    return *chosen;
}
