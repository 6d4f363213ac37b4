// Keys and clipboard in an ENTRY: freely through the system's window, or through the picture's key editor.
#include "controls/entry/entry_control.h"

#include "controls/input_pictures/picture_key_editor.h"
#include "foundation/os/wide_api.h"
#include "foundation/support/clipboard.h"

#include <morvane/collation.h>
#include <morvane/dynstr.h>
#include <morvane/fonts.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

constexpr WPARAM WithControlKey(char letter)
{
    return letter - 'A' + 1;
}

bool IsHeld(int key)
{
    return GetKeyState(key) < 0;
}

bool IsBackspace(const WINMSG& event)
{
    return event.msg == WM_CHAR && event.wParam == VK_BACK;
}

std::string ClipboardText(HWND owner)
{
    const OpenedClipboard clipboard{owner};
    const LockedGlobal block{clipboard ? GetClipboardData(CF_TEXT) : nullptr};
    const auto bytes = block.bytes();
    return {bytes.begin(), std::ranges::find(bytes, 0)};
}

} // namespace

bool EntryControl::OnInputMessage(WINMSG& event)
{
    switch (event.msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyDown(event); break;
    case WM_KEYUP:
        // With Shift or Ctrl the key has pasted or copied.
        if (event.wParam == VK_INSERT && !IsHeld(VK_SHIFT) && !IsHeld(VK_CONTROL))
            SetOverwrite(!state.overwrite);
        break;
    case WM_CHAR: OnChar(event); break;
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
        if (HasOption(EditOption::Password))
            event.Answer();
        else if (event.msg != WM_COPY)
            HandleEdit(event);
        break;
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL: HandleEdit(event); break;
    default: return false;
    }
    return true;
}

void EntryControl::OnKeyDown(WINMSG& event)
{
    if (dragPoint)
        return;
    switch (event.wParam) {
    case VK_DELETE:
        if (IsHeld(VK_SHIFT) && !selection.empty())
            event.Answer(SendMessageA(hwnd, WM_CUT, 0, 0));
        else
            HandleEdit(event);
        break;
    case VK_TAB:
    case VK_RETURN:
        if (PostLoseFocus())
            event.Answer();
        else
            PassToSystem(event);
        break;
    case VK_LEFT:
    case VK_UP:
    case VK_HOME:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_END:
        if (!IsHeld(VK_SHIFT)) {
            anchor.reset();
        } else if (!anchor) {
            SetSelection(selection.start, selection.end);
            anchor = selection.start;
        }
        [[fallthrough]];
    case VK_CLEAR: PassToSystem(event); break;
    }
}

void EntryControl::OnChar(WINMSG& event)
{
    // Not every system window turns these into their messages, and the picture must see them.
    constexpr std::pair<WPARAM, UINT> Shortcuts[] = {{WithControlKey('C'), WM_COPY},
                                                     {WithControlKey('V'), WM_PASTE},
                                                     {WithControlKey('X'), WM_CUT},
                                                     {WithControlKey('Z'), WM_UNDO}};
    for (const auto& [character, command] : Shortcuts) {
        if (event.wParam == character)
            return event.Answer(SendMessageA(hwnd, command, 0, 0));
    }
    switch (event.wParam) {
    case VK_BACK: break;
    case VK_ESCAPE: PostLoseFocus(); [[fallthrough]];
    case '\t':
    case '\n':
    case '\r':
        // The key editor would take these for text, and delete the selection for them.
        if (RefusesFocus() || UsesKeyEditor())
            return event.Answer();
        break;
    default:
        if (!picture->IsKeyIn())
            event.wParam = FilterChar(event.wParam);
    }
    HandleEdit(event);
}

WPARAM EntryControl::FilterChar(WPARAM character)
{
    if (!fontRange_)
        Font()->TextMetrics(&fontRange_.emplace());
    if (character < fontRange_->tmFirstChar || character > fontRange_->tmLastChar)
        character = fontRange_->tmDefaultChar;
    const bool capital =
        HasOption(EditOption::Upr) || (HasOption(EditOption::Cap) && !IsHeld(VK_SHIFT) && AtStartOfWord());
    return capital && Mor$isfisalpha(character) ? Mor$isftoupper(character) : character;
}

bool EntryControl::AtStartOfWord() const
{
    const int position = std::min(selection.start, selection.end);
    if (position <= 0)
        return true;
    std::wstring before(position, L'\0');
    const WideApiTable& wide = LoadUnicodeLayer();
    if (const int length = wide.GetWindowTextW(hwnd, before.data(), position + 1); length < position)
        return length == 0;
    WORD kind = 0, direction = 0;
    wide.GetStringTypeW(CT_CTYPE1, &before.back(), 1, &kind);
    wide.GetStringTypeW(CT_CTYPE2, &before.back(), 1, &direction);
    return before.back() != L'\'' && ((kind & (C1_SPACE | C1_PUNCT)) || direction == C2_WHITESPACE);
}

void EntryControl::HandleEdit(WINMSG& event)
{
    const bool byPicture = UsesKeyEditor() && event.msg != WM_UNDO && event.msg != EM_UNDO;
    if (event.msg == WM_CUT && (byPicture || HasOption(EditOption::ReadOnly)))
        DefaultProc(WM_COPY, 0, 0);
    event.Answer();
    if (HasOption(EditOption::ReadOnly))
        return;

    const Updating updating{*this};
    const bool atRest = byPicture && !state.templateShown;
    if (atRest) {
        ShowValue(true);
        SelectQuietly(selection);
    }
    anchor.reset();
    if (byPicture)
        PictureEdit(event);
    else
        FreeEdit(event);
    if (type == ObjectType::Combo)
        LocateInList(hwnd);
    if (!state.focused)
        update();
    if (atRest && !state.focused && !IsModified())
        ShowValue(false);
}

void EntryControl::FreeEdit(WINMSG& event)
{
    const bool replaces = event.msg == WM_CHAR && event.wParam >= ' ' && state.overwrite;
    if (replaces && selection.empty() && selection.end < std::ssize(screenText))
        SetSelection(selection.end, selection.end + 1);
    state.modified = true;
    DefaultProc(event);
    ReadScreenText();
    SyncSelection();
}

void EntryControl::PictureEdit(const WINMSG& event)
{
    PictureKeyEditor& editor = *picture->GetKeyEditor();
    const unsigned before = editor.GetChangeCount();
    editor.SetSelection(selection.start, selection.end);
    const bool types =
        (event.msg == WM_CHAR && !IsBackspace(event)) || event.msg == WM_PASTE || event.msg == EM_REPLACESEL;
    if (!selection.empty())
        editor.DeleteSelection();
    else if (IsBackspace(event))
        editor.DeleteBack();
    else if (!types && event.msg != WM_CUT)
        editor.DeleteForward();

    if (event.msg == WM_PASTE) {
        editor.TypeText(ClipboardText(hwnd).c_str());
    } else if (event.msg == EM_REPLACESEL) {
        editor.TypeText(reinterpret_cast<const char*>(event.lParam));
    } else if (types) {
        for (int count = std::max<int>(LOWORD(event.lParam), 1); count > 0; --count)
            editor.TypeChar(static_cast<char>(event.wParam));
    }

    // Deleting an empty position changes nothing, but moves the caret all the same.
    EditSelection after;
    editor.GetSelection(after.start, after.end);
    state.modified |= editor.GetChangeCount() != before;
    ShowTemplate(after);
    SyncSelection();
}

void EntryControl::ShowTemplate(EditSelection wanted)
{
    const Updating updating{*this};
    DynStr text;
    picture->RenderEdit(text, false);
    SetScreenText(text.c_str());
    SetSelection(wanted.start, wanted.end);
}

// Which leading zeros show depends on where the caret is.
void EntryControl::PushSelection(EditSelection wanted)
{
    PictureKeyEditor& editor = *picture->GetKeyEditor();
    const unsigned before = editor.GetChangeCount();
    editor.SetSelection(wanted.start, wanted.end);
    editor.Refresh();
    if (editor.GetChangeCount() != before)
        ShowTemplate(wanted);
}
