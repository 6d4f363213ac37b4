// The COMBO's life, its list, its value, and the properties it shares out between the ENTRY, the DROP and the list.
#include "controls/drop/combo_control.h"

#include <morvane/dynstr.h>
#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/properties.h>
#include <morvane/property.h>
#include <morvane/use_binding.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

control* MakeCombo(const Dcontrolfield* record, FieldCreator& creator)
{
    const auto* combo = static_cast<const Dcombo*>(record);
    creator.UseParts(combo);
    return new ComboControl(combo, creator, combo && combo->dropCount != 0);
}

control* MakeDropCombo(const Dcontrolfield* record, FieldCreator& creator)
{
    const auto* combo = static_cast<const Dcombo*>(record);
    creator.UseParts(combo);
    return new ComboControl(combo, creator, true);
}

const ControlRegistration registration{ObjectType::Combo, MakeCombo};
const ControlRegistration dropRegistration{ObjectType::DropCombo, MakeDropCombo};

bool IsPrefixIgnoringCase(std::string_view prefix, std::string_view text)
{
    if (prefix.size() > text.size())
        return false;
    return std::ranges::equal(prefix, text.substr(0, prefix.size()), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    });
}

// While the inner controls are made, the creator numbers no field.
class NoNumbering {
public:
    explicit NoNumbering(FieldCreator& creator)
        : creator_{creator}, recordFeq_{std::exchange(creator.recordFeq, 0)}, numbering_{std::exchange(
                                                                                  creator.numberingOffset, 0)}
    {
    }
    ~NoNumbering()
    {
        creator_.recordFeq = recordFeq_;
        creator_.numberingOffset = numbering_;
    }

private:
    FieldCreator& creator_;
    int recordFeq_;
    int numbering_;
};

} // namespace

ComboControl::ComboControl(const Dcombo* record, FieldCreator& creator, bool dropForm)
    : EntryControl(record, creator, EntryDeclaration::Of(record))
{
    if (record && (record->listOptions & ListOption::Vcr))
        comboFlags &= ~LocateAsTyped;
    DWORD style = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
    if (dropForm) {
        style |= WS_BORDER;
        comboFlags |= DropForm;
    } else {
        style |= WS_BORDER | WS_CLIPCHILDREN;
    }
    CreateEntryWindow(record, creator, style);
}

ComboControl::ComboControl(const ComboControl& source, FieldCreator& creator)
    : EntryControl(source, creator), fullHeight_{source.fullHeight_}, fullWidth_{source.fullWidth_}
{
    comboFlags = source.comboFlags & (DropForm | LocateAsTyped | NotAuto);
}

ComboControl::~ComboControl()
{
    destroying = true;
    list_ = nullptr;
    delete std::exchange(dropControl_, nullptr);
}

control* ComboControl::Clone(FieldCreator& creator) const
{
    return new ComboControl(*this, creator);
}

DropControl* ComboControl::Drop() const
{
    return comboFlags & DropForm ? static_cast<DropControl*>(dropControl_) : nullptr;
}

void ComboControl::postcreate(const Dcontrolfield* record, FieldCreator& creator)
{
    EntryControl::postcreate(record, creator);
    const auto* combo = static_cast<const Dcombo*>(record);
    {
        const NoNumbering unnumbered{creator};
        if (comboFlags & DropForm) {
            auto* drop = new DropControl(combo, creator, this);
            dropControl_ = drop;
            list_ = drop->List();
        } else {
            list_ = MakeDropDownList(combo, creator, 1, hwnd, this, this, false);
            list_->borderKind = Border::NotApplied;
            list_->ApplyBorder(false);
            dropControl_ = list_;
            // It shows with the COMBO.
            if (!HasFlag(Attr::Hide))
                ShowWindow(list_->hwnd, SW_SHOWNA);
        }
    }
    if (!HasFlag(Attr::Full)) {
        const RECT place = GetRectInParent();
        SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    ValueStored();
}

void ComboControl::postcreate(const control& source, FieldCreator& creator)
{
    EntryControl::postcreate(source, creator);
    const auto& combo = static_cast<const ComboControl&>(source);
    if (combo.dropControl_) {
        dropControl_ = CloneInnerControl(*combo.dropControl_, creator, hwnd);
        const HWND parent = std::exchange(creator.parentHwnd, hwnd);
        if (DropControl* drop = Drop()) {
            drop->SetOwner(this);
            drop->createcopy(*combo.dropControl_, creator);
            list_ = drop->List();
            if (list_)
                list_->AttachOwner(drop->hwnd, this, this);
        } else if (dropControl_) {
            list_ = static_cast<PopupListControl*>(dropControl_);
            list_->AttachOwner(hwnd, this, this);
            list_->createcopy(*combo.dropControl_, creator);
            list_->borderKind = Border::NotApplied;
            list_->ApplyBorder(false);
        }
        creator.parentHwnd = parent;
    }
    SetIBeamCursor();
    usechanged();
    ValueStored();
    if (!HasFlag(Attr::Full)) {
        const RECT place = GetRectInParent();
        SetWindowPos(hwnd, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// ---- Value and list ----

void ComboControl::usechanged()
{
    if (creating || !list_ || !dropControl_)
        return EntryControl::usechanged();
    const bool modified = state.modified;
    EntryControl::usechanged();
    state.modified = modified;
    ValueStored();
}

void ComboControl::ValueStored()
{
    if (use && list_ && list_->hwnd)
        SendMessageA(list_->hwnd, QUERY_FINDINLIST, 0, 0);
}

void ComboControl::checkqueuechanged()
{
    if (list_)
        list_->checkqueuechanged();
}

void ComboControl::select(unsigned start, unsigned end)
{
    if (start == 0 || !list_)
        return;
    list_->select(start, end);
    TakeListText();
}

int ComboControl::choice() const
{
    return list_ ? list_->choice() : 0;
}

int ComboControl::CommitTypedText()
{
    if (!list_ || creating)
        return 0;
    DynStr item;
    list_->SelectedText(item);
    const std::string_view itemText = item.c_str();
    if (!itemText.empty() && IsPrefixIgnoringCase(screenText, itemText))
        return 0;
    // A text that the picture cannot read stores nothing.
    if (ParseText() != Reject::None || StoreValue() != Reject::None)
        return 2;
    return 1;
}

bool ComboControl::IsDropped() const
{
    const DropControl* drop = Drop();
    return drop && drop->IsOpen();
}

void ComboControl::RepositionDrop()
{
    if (DropControl* drop = Drop())
        drop->PlaceList();
}

void ComboControl::RepaintFrame()
{
    SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

bool ComboControl::TakeListText()
{
    if (!list_)
        return true;
    DynStr item;
    list_->SelectedText(item);
    return !*item.c_str() || SetValueText(item.c_str());
}

void ComboControl::ShowListText()
{
    if (!list_ || creating)
        return;
    DynStr item;
    list_->SelectedText(item);
    if (!*item.c_str())
        return;
    // Compared as values: the list and the entry may show one value in two pictures.
    UfoPtr read = picture->MakeValueHolder();
    const bool same = picture->Deformat(*read, item.c_str()) == Reject::None && value && !read->Distincts(*value);
    if (!same)
        SetValueText(item.c_str());
}

void ComboControl::OnNewSelection(WPARAM complete)
{
    const bool taken = TakeListText();
    if (list_->numbered)
        list_->PostEvent(Event::NewSelection, false);
    else
        PostEvent(Event::NewSelection, false);
    // An item that the picture cannot read stores nothing: nothing is accepted, and the text stays to be checked.
    if (complete && taken) {
        PostLoseFocus();
        PostEvent(Event::Accepted, false);
        state.modified = false;
        SendMessageA(hwnd, EM_SETMODIFY, FALSE, 0);
    }
}

// ---- Properties ----

bool ComboControl::GetProperty(int prop) const
{
    switch (prop) {
    case Prop::ButtonFEQ: return AnswerLong(Drop() ? Drop()->feq : 0);
    case Prop::ListFEQ: return AnswerLong(list_ ? list_->feq : 0);
    case Prop::From: return list_ && list_->GetProperty(prop);
    case Prop::Auto: return AnswerBool(!(comboFlags & NotAuto));
    case Prop::Icon:
        if (Drop())
            return Drop()->GetProperty(prop);
        break;
    default: break;
    }
    return EntryControl::GetProperty(prop) || (dropControl_ && dropControl_->GetProperty(prop));
}

bool ComboControl::SetProperty(int prop, const char* value)
{
    switch (prop) {
    case Prop::ButtonFEQ:
        if (Drop())
            Drop()->feq = PropertyNumber(value);
        return true;
    case Prop::ListFEQ:
        if (list_)
            list_->feq = PropertyNumber(value);
        return true;
    case Prop::From:
        if (!list_)
            return false;
        list_->SetProperty(prop, value);
        RepositionDrop();
        ValueStored();
        return true;
    case Prop::Auto:
        comboFlags = PropertyNumber(value) == 0 ? comboFlags | NotAuto : comboFlags & ~NotAuto;
        return true;
    case Prop::Flat:
        if (DropControl* drop = Drop()) {
            comboFlags |= ButtonSuspended;
            EntryControl::SetProperty(prop, value);
            comboFlags &= ~ButtonSuspended;
            return drop->SetProperty(prop, value);
        }
        EntryControl::SetProperty(prop, value);
        return list_ ? list_->SetProperty(prop, value) : true;
    case Prop::Icon:
        if (DropControl* drop = Drop()) {
            if (drop->SetProperty(prop, value))
                SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                             SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        return true;
    default: break;
    }
    return EntryControl::SetProperty(prop, value) || (dropControl_ && dropControl_->SetProperty(prop, value));
}

bool ComboControl::GetIndexProperty(int prop, int index) const
{
    if (prop == Prop::DragID || prop == Prop::DropID || prop == Prop::Alrt)
        return EntryControl::GetIndexProperty(prop, index) || (Drop() && Drop()->GetIndexProperty(prop, index));
    return (list_ && list_->GetIndexProperty(prop, index)) || EntryControl::GetIndexProperty(prop, index) ||
           (Drop() && Drop()->GetIndexProperty(prop, index));
}

bool ComboControl::SetIndexProperty(int prop, int index, const char* value)
{
    if (prop == Prop::DragID || prop == Prop::DropID || prop == Prop::Alrt)
        return EntryControl::SetIndexProperty(prop, index, value) ||
               (Drop() && Drop()->SetIndexProperty(prop, index, value));
    return (list_ && list_->SetIndexProperty(prop, index, value)) ||
           EntryControl::SetIndexProperty(prop, index, value) ||
           (Drop() && Drop()->SetIndexProperty(prop, index, value));
}

bool ComboControl::SetVarProperty(int prop, Ufo* value)
{
    if ((prop == Prop::From || prop == Prop::Mark) && list_) {
        const bool taken = list_->SetVarProperty(prop, value);
        RepositionDrop();
        return taken;
    }
    return EntryControl::SetVarProperty(prop, value) || (list_ && list_->SetVarProperty(prop, value));
}

bool ComboControl::SetQueueProperty(int prop, QueueBlock* queue)
{
    if ((prop == Prop::From || prop == Prop::Mark) && list_) {
        const bool taken = list_->SetQueueProperty(prop, queue);
        RepositionDrop();
        ValueStored();
        return taken;
    }
    return EntryControl::SetQueueProperty(prop, queue);
}

bool ComboControl::SetQueueFieldProperty(int prop, QueueBlock* queue, int fieldNumber)
{
    if (prop == Prop::From && list_) {
        const bool taken = list_->SetQueueFieldProperty(prop, queue, fieldNumber);
        RepositionDrop();
        ValueStored();
        return taken;
    }
    return EntryControl::SetQueueFieldProperty(prop, queue, fieldNumber);
}

void ComboControl::hide(bool on, bool own)
{
    // A page or group that hides or shows its controls leaves their own flag as it is, so only the program's own
    // HIDE and UNHIDE can be told apart from the state the flag already holds.
    if (own && on == HasFlag(Attr::Hide))
        return;
    if (on) {
        if (DropControl* drop = Drop())
            drop->CloseList();
    }
    EntryControl::hide(on, own);
    for (control* inner : {static_cast<control*>(Drop()), static_cast<control*>(list_)}) {
        if (inner)
            inner->SetFlag(Attr::Hide, HasFlag(Attr::Hide));
    }
}

void ComboControl::dim(bool on, bool own)
{
    EntryControl::dim(on, own);
    if (dropControl_)
        dropControl_->dim(on, own);
}

void ComboControl::attach3d(bool on)
{
    EntryControl::attach3d(on);
    if (dropControl_)
        dropControl_->attach3d(on);
}

void ComboControl::copyfeq(screen* other, bool add)
{
    EntryControl::copyfeq(other, add);
    if (dropControl_)
        dropControl_->copyfeq(other, add);
}
