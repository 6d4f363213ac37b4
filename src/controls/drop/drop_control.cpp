// The DROP's box, how it opens and closes its list, and how a choice becomes its events and its USE variable.
#include "controls/drop/drop_control.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/window_class.h>
#include <morvane/winmsg.h>

#include <algorithm>

namespace {

ctlclassinfo dropClass;
const ControlRegistration registration{ObjectType::DropList, MakeFromRecord<DropControl, Dlist>};

} // namespace

DropControl::DropControl(const Dlist* record, FieldCreator& creator) : BorderedControl(record, creator)
{
    contents_ = record ? ListContents::Create(window, record->from.get()) : std::make_unique<ListContents>();
    if (record) {
        if (record->format)
            format_ = record->format.get();
        dropCount_ = record->dropCount;
        dropWidth_ = ScaleX(window, record->dropWidth);
    }
    dropClass.init("MorDrop", ControlProcedure<dropClass>, nullptr, CS_HREDRAW | CS_VREDRAW);
    windowClass = &dropClass;
    create(record, creator, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, nullptr, 0);
    borderKind = Border::NotApplied;
    ApplyBorder(true);
}

DropControl::DropControl(const DropControl& source, FieldCreator& creator)
    : BorderedControl(source, creator), contents_(source.rows_->contents->Clone()), format_(source.format_),
      selected_(source.selected_), dropCount_(source.dropCount_), dropWidth_(source.dropWidth_),
      alwaysDrop_(source.alwaysDrop_)
{
}

DropControl::~DropControl()
{
    popup_.reset();
}

control* DropControl::Clone(FieldCreator& creator) const
{
    return new DropControl(*this, creator);
}

void DropControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    BorderedControl::postcreate(record, creator);
    TakeSource(std::move(contents_));
}

void DropControl::postcreate(const control& source, FieldCreator& creator)
{
    BorderedControl::postcreate(source, creator);
    TakeSource(std::move(contents_));
}

void DropControl::TakeSource(std::unique_ptr<ListContents> source)
{
    rows_ = std::make_unique<DropRows>(std::move(source), format_);
    if (!popup_ && hwnd)
        popup_.reset(CreateDropPopup(*this, GetAncestor(hwnd, GA_ROOT)));
    usechanged();
}

// ---- Rows ----

void DropControl::StoreSelection()
{
    if (!use)
        return;
    if (selected_ >= 0 && selected_ < RowCount()) {
        use->binding().Assign(rows_->ValueOf(selected_));
    } else {
        use->binding().AssignString("");
    }
    use->UpdateCopy();
}

void DropControl::MoveSelection(int row)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    if (row == selected_)
        return;
    selected_ = row;
    changed_ = true;
    StoreSelection();
    PostEvent(Event::NewSelection, false);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (popup_)
        InvalidateRect(popup_.get(), nullptr, FALSE);
}

void DropControl::CommitChange()
{
    changed_ = false;
    PostEvent(Event::Accepted, false);
}

void DropControl::Choose(int row)
{
    MoveSelection(row);
    Open(false);
    if (std::exchange(changed_, false))
        PostEvent(Event::Accepted, false);
}

void DropControl::usechanged()
{
    const Ufo* value = use ? use->Value() : nullptr;
    selected_ = value && rows_ ? rows_->Find(*value) : -1;
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

void DropControl::checkqueuechanged()
{
    if (!rows_ || !rows_->contents->Changed())
        return;
    if (selected_ >= RowCount())
        selected_ = RowCount() - 1;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (popup_)
        InvalidateRect(popup_.get(), nullptr, FALSE);
}

void DropControl::select(unsigned row, unsigned)
{
    if (row == 0)
        return;
    const int wanted = static_cast<int>(row) - 1;
    selected_ = wanted < RowCount() ? wanted : -1;
    StoreSelection();
    InvalidateRect(hwnd, nullptr, FALSE);
}

int DropControl::choice() const
{
    return selected_ >= 0 && selected_ < RowCount() ? selected_ + 1 : 0;
}

// ---- Opening and closing ----

void DropControl::Open(bool on)
{
    if (!popup_ || destroying || on == open_)
        return;
    open_ = on;
    if (!on) {
        ShowDropPopup(popup_.get(), false);
        InvalidateRect(hwnd, nullptr, FALSE);
        return;
    }
    const int height = DropListHeight(*this, dropCount_);
    if (height) {
        RECT box{};
        GetWindowRect(hwnd, &box);
        PlaceDropPopup(popup_.get(), hwnd, dropWidth_ ? dropWidth_ : box.right - box.left, height);
    }
    // Announced even when a drop count of 0 leaves nothing to show.
    PostEvent(Event::DroppingDown, false);
    if (height)
        ShowDropPopup(popup_.get(), true);
}

// ---- Properties ----

bool DropControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::Drop: return AnswerLong(dropCount_);
    case Prop::AlwaysDrop: return AnswerBool(alwaysDrop_);
    case Prop::DropWidth: return AnswerLong(UnscaleX(window, dropWidth_));
    case Prop::Selected: return AnswerLong(choice());
    case Prop::From: {
        DynStr text;
        rows_->contents->BuildFROMStr(text);
        return AnswerText(text.c_str());
    }
    default: return BorderedControl::GetProperty(prop);
    }
}

bool DropControl::SetProperty(int prop, const char* value)
{
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Drop: dropCount_ = std::max(number, 0); return true;
    case Prop::AlwaysDrop: alwaysDrop_ = number != 0; return true;
    case Prop::DropWidth: dropWidth_ = ScaleX(window, number); return true;
    case Prop::Selected: select(std::max(number, 0), 0); return true;
    case Prop::From: TakeSource(ListContents::ForText(value)); return true;
    default: return BorderedControl::SetProperty(prop, value);
    }
}

// ---- Painting and input ----

RECT DropControl::ButtonRect() const
{
    RECT client{};
    GetClientRect(hwnd, &client);
    client.left = std::max(client.left, client.right - (client.bottom - client.top));
    return client;
}

bool DropControl::Paint(HDC dc, const RECT*, unsigned)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, GetSysColorBrush(focused_ ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    RECT button = ButtonRect();
    RECT text{client.left + 2, client.top, button.left - 2, client.bottom};
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(focused_ ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const std::string shown = RowText(selected_);
    DrawTextA(dc, shown.c_str(), shown.size(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, oldFont);
    DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (open_ ? DFCS_PUSHED : 0));
    return true;
}

void DropControl::OnKey(WINMSG& event)
{
    const bool alt = GetKeyState(VK_MENU) < 0;
    switch (event.wParam) {
    case VK_UP:
    case VK_DOWN:
        if (alt || (alwaysDrop_ && !open_)) {
            Open(!open_);
        } else {
            MoveSelection(selected_ + (event.wParam == VK_DOWN ? 1 : -1));
        }
        event.Answer();
        return;
    case VK_HOME:
        MoveSelection(0);
        event.Answer();
        return;
    case VK_END:
        MoveSelection(RowCount() - 1);
        event.Answer();
        return;
    case VK_RETURN:
        if (open_) {
            Open(false);
            CommitChange();
        }
        return;
    case VK_ESCAPE: Open(false); return;
    case VK_TAB:
        PostMessageA(GetParent(hwnd), WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        if (open_) {
            Open(false);
            CommitChange();
        }
        event.Answer();
        return;
    }
}

void DropControl::WindowProc(WINMSG& event)
{
    switch (event.msg) {
    case WM_GETDLGCODE:
        event.Answer(open_ ? DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS : DLGC_WANTCHARS | DLGC_WANTARROWS);
        return;
    case WM_ERASEBKGND: event.Answer(TRUE); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKey(event);
        if (event.handled)
            return;
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd);
        Open(!open_);
        event.Answer();
        return;
    case CB_SHOWDROPDOWN:
        Open(event.wParam & 1);
        event.Answer(TRUE);
        return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        focused_ = event.msg == WM_SETFOCUS;
        if (!focused_) {
            Open(false);
            if (changed_)
                CommitChange();
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    }
    BorderedControl::WindowProc(event);
}

bool DropControl::TranslateAccel(MSG& input)
{
    const bool closing = input.wParam == VK_RETURN || input.wParam == VK_ESCAPE || input.wParam == VK_TAB;
    if (open_ && input.hwnd == hwnd && input.message == WM_KEYDOWN && closing) {
        WINMSG event{input.hwnd, input.message, input.wParam, input.lParam};
        OnKey(event);
        return true;
    }
    return BorderedControl::TranslateAccel(input);
}
