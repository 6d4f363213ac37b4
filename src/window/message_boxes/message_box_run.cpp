// Showing the message box and answering its dialog's messages.
#include "window/message_boxes/message_box_dialog.h"

#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_lock.h"
#include "foundation/threads/thread_record.h"

#include <morvane/fonts.h>
#include <morvane/threads.h>
#include <morvane/window_utilities.h>

#include <float.h>

namespace {

constexpr int iconId = 0xA90;
// The message of the 16-bit system, which some controls still send.
constexpr UINT oldControlColour = 0x0019;
constexpr int textId = 0xFFFF;
constexpr UINT removedSystemCommands[] = {SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE, SC_CLOSE, SC_SIZE, SC_TASKLIST};

MsgBoxDialog* CurrentBox()
{
    THREAD* thread = ThreadSlot::Get();
    return thread ? static_cast<MsgBoxDialog*>(thread->messageBox) : nullptr;
}

// A box shown while another waits on the same thread becomes the thread's current one, but the waiting box goes on
// painting and answering: so each dialog keeps its own data from WM_INITDIALOG on. Before that only the box being
// created gets messages, and that is the current one.
MsgBoxDialog* BoxOf(HWND dialog)
{
    auto* const own = reinterpret_cast<MsgBoxDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
    return own ? own : CurrentBox();
}

LRESULT CALLBACK IconProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MsgBoxDialog* box = BoxOf(GetParent(window));
    if (!box || !box->iconProcedure)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message != WM_PAINT)
        return CallWindowProcA(box->iconProcedure, window, message, wParam, lParam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    DrawIcon(dc, 0, 0, box->icon);
    EndPaint(window, &paint);
    return 0;
}

void Centre(HWND dialog)
{
    RECT work{};
    SystemWorkArea(&work);
    RECT reference = work;
    const HWND frame = systemSettings.frameWindow;
    RECT parent{};
    if (frame && IsWindow(frame) && IsWindowVisible(frame)) {
        GetWindowRect(frame, &reference);
    } else if (const HWND owner = GetParent(dialog); owner && GetWindowRect(owner, &parent)) {
        RECT common{};
        if (IntersectRect(&common, &work, &parent))
            reference = common;
    }
    RECT own{};
    GetWindowRect(dialog, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = (reference.left + reference.right) / 2 - width / 2;
    int y = (reference.top + reference.bottom) / 2 - height / 2;
    if (x < 0)
        x = 0;
    else if (x + width > work.right)
        x = work.right - width;
    if (y < 0)
        y = 0;
    else if (y + height > work.bottom)
        y = work.bottom - height;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CALLBACK SetChildFont(HWND child, LPARAM boxAddress)
{
    const auto& box = *reinterpret_cast<const MsgBoxDialog*>(boxAddress);
    FontInstance* font = GetDlgCtrlID(child) == textId ? box.textFont : box.dialogFont;
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetFont() : nullptr), FALSE);
    return TRUE;
}

BOOL InitDialog(HWND dialog, MsgBoxDialog& box)
{
    if (const HMENU menu = GetSystemMenu(dialog, FALSE)) {
        for (const UINT command : removedSystemCommands)
            DeleteMenu(menu, command, MF_BYCOMMAND);
    }
    EnumChildWindows(dialog, SetChildFont, reinterpret_cast<LPARAM>(&box));
    if (box.icon) {
        if (const HWND icon = GetDlgItem(dialog, iconId))
            box.iconProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(icon, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IconProcedure)));
    }
    Centre(dialog);
    if (box.focusId) {
        keybd_event(0, 0, 0, 0);
        PostMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, box.focusId)), TRUE);
    } else {
        SendMessageA(dialog, WM_SETFOCUS, 0, 0);
    }
    return TRUE;
}

bool AnswersDirectly(UINT message)
{
    return message == oldControlColour || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
           message == WM_CHARTOITEM || message == WM_QUERYDRAGICON || message == WM_INITDIALOG ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

} // namespace

INT_PTR CALLBACK MsgBoxProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG && lParam)
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    MsgBoxDialog* box = BoxOf(dialog);
    if (!box)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: return InitDialog(dialog, *box);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND: {
        const int id = static_cast<short>(LOWORD(wParam));
        if (id != -1 && GetDlgItem(dialog, id))
            EndDialog(dialog, id);
        return TRUE;
    }
    case WM_INPUTLANGCHANGE: box->thread->keyboardLayout = reinterpret_cast<HKL>(lParam); break;
    default: break;
    }

    // The default dialog procedure calls this one again first, which must then leave the message to it.
    if (box->inDefaultProcedure) {
        box->inDefaultProcedure = false;
        return FALSE;
    }
    box->inDefaultProcedure = true;
    const LRESULT answer = DefDlgProcA(dialog, message, wParam, lParam);
    box->inDefaultProcedure = false;
    if (AnswersDirectly(message))
        return answer;
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
}

int MsgBox$Run(MsgBoxDialog* box)
{
    if (!box || !box->thread)
        return 0;
    HWND owner = Wsl$GetActiveWindow();
    if (!owner)
        owner = GetDesktopWindow();
    const HWND focus = GetFocus();

    INT_PTR ended = -1;
    if (const auto* dialogTemplate =
            static_cast<const DLGTEMPLATE*>(box->dialogTemplate ? GlobalLock(box->dialogTemplate) : nullptr)) {
        const ThreadLockReleased letOthersIn;
        ended = DialogBoxIndirectParamA(systemSettings.libraryInstance, dialogTemplate, owner, MsgBoxProcedure,
                                        reinterpret_cast<LPARAM>(box));
        GlobalUnlock(box->dialogTemplate);
    }
    box->iconProcedure = nullptr;

    _clearfp();
    _control87(_PC_64, _MCW_PC);
    _clearfp();
    if (focus && IsWindow(focus))
        SetFocus(focus);

    for (const MsgBoxResult& result : box->results) {
        if (result.id != 0 && result.id == ended)
            return result.result;
        if (result.id == 0)
            break;
    }
    return 0;
}
