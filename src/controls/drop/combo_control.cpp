// The COMBO's drop button and list, and how typed text and list choices become its value and its events.
#include "controls/drop/combo_control.h"

#include "controls/input_pictures/input_picture.h"
#include "window/support/rectangles.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/use_binding.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <cctype>

namespace {

const ControlRegistration registration{ObjectType::Combo, MakeFromRecord<ComboControl, Dcombo>};
const ControlRegistration dropRegistration{ObjectType::DropCombo, MakeFromRecord<ComboControl, Dcombo>};

bool IsPrefixIgnoringCase(std::string_view prefix, std::string_view text)
{
    if (prefix.size() > text.size())
        return false;
    return std::ranges::equal(prefix, text.substr(0, prefix.size()), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

} // namespace

ComboControl::ComboControl(const Dcombo* record, FieldCreator& creator)
    : EntryControl(record, creator, EntryDeclaration::Of(record))
{
    contents_ = record ? ListContents::Create(window, record->from.get()) : std::make_unique<ListContents>();
    if (record) {
        if (record->format)
            format_ = record->format.get();
        if (record->dropCount)
            dropCount_ = record->dropCount;
    }
    state.hasButton = true;
    CreateEntryWindow(record, creator, EntryStyle);
}

ComboControl::ComboControl(const ComboControl& source, FieldCreator& creator)
    : EntryControl(source, creator), contents_(source.rows_->contents->Clone()), format_(source.format_),
      selected_(source.selected_), dropCount_(source.dropCount_)
{
    state.hasButton = true;
}

ComboControl::~ComboControl()
{
    popup_.reset();
}

control* ComboControl::Clone(FieldCreator& creator) const
{
    return new ComboControl(*this, creator);
}

void ComboControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    EntryControl::postcreate(record, creator);
    TakeSource(std::move(contents_));
}

void ComboControl::postcreate(const control& source, FieldCreator& creator)
{
    EntryControl::postcreate(source, creator);
    TakeSource(std::move(contents_));
}

void ComboControl::TakeSource(std::unique_ptr<ListContents> source)
{
    rows_ = std::make_unique<DropRows>(std::move(source), format_);
    if (!popup_ && hwnd)
        popup_.reset(CreateDropPopup(*this, GetAncestor(hwnd, GA_ROOT)));
    ValueStored();
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ---- Rows and values ----

int ComboControl::choice() const
{
    return selected_ >= 0 && selected_ < RowCount() ? selected_ + 1 : 0;
}

void ComboControl::ValueStored()
{
    const Ufo* held = use ? use->Value() : nullptr;
    if (held && rows_)
        selected_ = rows_->Find(*held);
    if (popup_)
        InvalidateRect(popup_.get(), nullptr, FALSE);
}

void ComboControl::checkqueuechanged()
{
    if (rows_ && rows_->contents->Changed())
        ValueStored();
}

// The item's value goes into the USE variable and the text shows it.
void ComboControl::TakeItem(int row, bool complete)
{
    if (!use || row < 0 || row >= RowCount())
        return;
    selected_ = row;
    use->binding().Assign(rows_->ValueOf(row));
    use->UpdateCopy();
    usechanged();
    SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
    state.modified = false;
    PostEvent(Event::NewSelection, false);
    if (complete)
        PostEvent(Event::Accepted, false);
}

void ComboControl::MoveInList(int row)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    if (row != selected_)
        TakeItem(row, false);
}

void ComboControl::Choose(int row)
{
    Open(false);
    TakeItem(row, true);
}

ComboControl::Commit ComboControl::CommitTypedText()
{
    const std::string item = RowText(selected_);
    if (!item.empty() && IsPrefixIgnoringCase(screenText, item))
        return Commit::Item;
    // A text that the picture cannot read stores nothing, and stays modified so that leaving the field rejects it.
    if (ParseText() != Reject::None || StoreValue() != Reject::None)
        return Commit::Refused;
    return Commit::Typed;
}

// ---- Opening and closing ----

void ComboControl::Open(bool on)
{
    if (!popup_ || destroying || on == open_)
        return;
    open_ = on;
    if (!on) {
        ShowDropPopup(popup_.get(), false);
        return;
    }
    RECT box{};
    GetWindowRect(hwnd, &box);
    PlaceDropPopup(popup_.get(), hwnd, Width(box), DropListHeight(*this, dropCount_));
    PostEvent(Event::DroppingDown, false);
    ShowDropPopup(popup_.get(), true);
}

// ---- Painting and input ----

void ComboControl::PaintButton(HDC dc)
{
    RECT button = buttonRect;
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (open_ ? DFCS_PUSHED : 0));
}

void ComboControl::ButtonClick(WINMSG& event)
{
    if (event.msg != WM_NCLBUTTONDOWN && event.msg != WM_NCLBUTTONDBLCLK)
        return;
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    Open(!open_);
    event.Answer();
}

void ComboControl::OnCalcSize(WINMSG& event)
{
    if (!event.wParam)
        return;
    RECT& proposed = reinterpret_cast<NCCALCSIZE_PARAMS*>(event.lParam)->rgrc[0];
    proposed.right -= std::min(Height(proposed), Width(proposed));
}

// True when the key is dealt with here and goes no further.
bool ComboControl::OnKey(WPARAM key)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (key) {
    case VK_DOWN:
    case VK_UP:
        if (alt || !open_) {
            Open(!open_);
            return true;
        }
        MoveInList(selected_ < 0 ? 0 : selected_ + (key == VK_DOWN ? 1 : -1));
        return true;
    case VK_ESCAPE:
        if (!open_)
            return false;
        Open(false);
        return true;
    case VK_RETURN:
    case VK_TAB:
        if (!open_)
            return false;
        Open(false);
        switch (CommitTypedText()) {
        case Commit::Item: TakeItem(selected_, true); break;
        case Commit::Typed:
            SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
            state.modified = false;
            PostEvent(Event::Accepted, false);
            break;
        case Commit::Refused: break;
        }
        if (key == VK_TAB)
            PostMessageA(GetParent(hwnd), WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        return true;
    default: return false;
    }
}

void ComboControl::WindowProc(WINMSG& event)
{
    if (event.hwnd != hwnd)
        return;
    switch (event.msg) {
    case WM_NCCALCSIZE:
        EntryControl::WindowProc(event);
        if (!event.handled)
            DefaultProc(event);
        OnCalcSize(event);
        return;
    case WM_WINDOWPOSCHANGED:
        clientRect = ClientRectOf(hwnd);
        buttonRect = {clientRect.right, clientRect.top, clientRect.right + Height(clientRect), clientRect.bottom};
        break;
    case WM_NCHITTEST:
        DefaultProc(event);
        if (event.result == HTNOWHERE)
            event.result = HTVSCROLL;
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(event.wParam)) {
            event.Answer();
            return;
        }
        break;
    case WM_KILLFOCUS: Open(false); break;
    }
    EntryControl::WindowProc(event);
}

bool ComboControl::TranslateAccel(MSG& input)
{
    const bool closing = input.wParam == VK_RETURN || input.wParam == VK_ESCAPE || input.wParam == VK_TAB;
    if (open_ && input.hwnd == hwnd && input.message == WM_KEYDOWN && closing)
        return OnKey(input.wParam);
    return EntryControl::TranslateAccel(input);
}
