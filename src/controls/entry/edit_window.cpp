#include "controls/entry/edit_window.h"

#include "controls/common/bordered_control.h"
#include "window/screens/system_look.h"

std::string EditText(HWND edit)
{
    std::string text(GetWindowTextLengthA(edit), '\0');
    text.resize(GetWindowTextA(edit, text.data(), text.size() + 1));
    return text;
}

EditSelection SystemSelection(const control& edit)
{
    EditSelection selection;
    edit.DefaultProc(EM_GETSEL, reinterpret_cast<WPARAM>(&selection.start), reinterpret_cast<LPARAM>(&selection.end));
    return selection;
}

bool ApplyEditLayoutStyles(const control& edit)
{
    if (!RightToLeftAvailable() || edit.inReport)
        return false;
    const DWORD current = GetWindowLongA(edit.hwnd, GWL_EXSTYLE);
    DWORD wanted = current & ~EditLayoutStyles;
    if (!edit.creating) {
        const unsigned alignment = edit.flags & Attr::Justification;
        const bool rightToLeft = edit.layout == ReadingOrder::RightToLeft;
        if (rightToLeft)
            wanted |= WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
        if (rightToLeft ? alignment == Attr::Left || alignment == 0 : alignment == Attr::Right)
            wanted |= WS_EX_RIGHT;
    }
    if (wanted != current)
        SetWindowLongA(edit.hwnd, GWL_EXSTYLE, wanted);
    return wanted != current;
}

bool CanDoEditAction(const control& edit, int action)
{
    const bool writable = !(GetWindowLongA(edit.hwnd, GWL_STYLE) & ES_READONLY);
    switch (action) {
    case StdAction::Undo: return SendMessageA(edit.hwnd, EM_CANUNDO, 0, 0);
    case StdAction::Cut:
    case StdAction::Clear: return writable && CanDoEditAction(edit, StdAction::Copy);
    case StdAction::Copy: {
        // Menus ask from the frame's thread, too.
        DWORD start = 0, end = 0;
        SendMessageA(edit.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    case StdAction::Paste:
        return writable && (IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT));
    default: return false;
    }
}

void ResetBorder(BorderedControl& edit, bool repaint)
{
    edit.borderKind = Border::NotApplied;
    edit.ApplyBorder(repaint);
}

void RebuildEditWindow(BorderedControl& edit, DWORD style)
{
    const ReadingOrder order = edit.layout;
    const EditSelection selection = SystemSelection(edit);
    const LRESULT limit = SendMessageA(edit.hwnd, EM_GETLIMITTEXT, 0, 0);
    const LRESULT modified = SendMessageA(edit.hwnd, EM_GETMODIFY, 0, 0);

    // An edit window that is made with WS_BORDER draws a border of its own inside its client area.
    edit.RecreateWindow(style & ~WS_BORDER, GetWindowLongA(edit.hwnd, GWL_EXSTYLE));
    ResetBorder(edit, true);
    edit.SetLayout(order);
    SendMessageA(edit.hwnd, EM_LIMITTEXT, limit, 0);
    edit.DefaultProc(EM_SETMODIFY, modified, 0);
    edit.DefaultProc(EM_SETSEL, selection.start, selection.end);
    edit.DefaultProc(EM_SCROLLCARET, 0, 0);
}
