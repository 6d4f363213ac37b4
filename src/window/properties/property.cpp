/*
 * Gives window objects their common behaviour for reading and writing properties by number or by
 * name. SetProperty and GetProperty send font properties to the object's FontHolder and the rest
 * to virtual functions, whose versions here do nothing or answer false, zero or null until a
 * derived class overrides them. Answers travel over the value stack: the Answer functions push one
 * value and return true, so false from a getter means that nothing was pushed. An object with a
 * window is also entered in that window's field table under feq, so the number and the table must
 * change together.
 */
#include <morvane/property.h>

#include "core/numbers/number_text.h"
#include "window/properties/property_names.h"

#include <morvane/collation.h>
#include <morvane/dynstr.h>
#include <morvane/field.h>
#include <morvane/field_creator.h>
#include <morvane/font_holder.h>
#include <morvane/screen.h>
#include <morvane/value_stack.h>

#include <array>

bool AnswerLong(std::int32_t value)
{
    Mor$PushLong(value);
    return true;
}

bool AnswerBool(bool value)
{
    Mor$PushBool(value);
    return true;
}

// Null and empty text both become a null on the stack, and that still counts as an answer.
bool AnswerText(const char* text)
{
    if (text && *text)
        Mor$PushCString(text);
    else
        Mor$PushNull();
    return true;
}

std::int32_t PropertyNumber(const char* text)
{
    return text ? ReadLong(text) : 0;
}

oldproperty::~oldproperty()
{
    delete namedProperties_.load();
}

void oldproperty::DoNamedProperty(DynStr&) {}

bool oldproperty::SetIndexProperty(int, int, const char*)
{
    return false;
}

// The table is made on first use, so objects without named properties carry only a null pointer.
// The result is true even when the table ignores the name.
bool oldproperty::SetNamedProperty(DynStr& name, DynStr& value, int index)
{
    NamedPropertyTable* table = namedProperties_;
    if (!table) {
        // Another thread may be giving the object its first named property, too.
        auto fresh = std::make_unique<NamedPropertyTable>();
        // If another thread got there first, the exchange fails and loads that thread's table into
        // the local pointer, and the fresh one is deleted at the end of the block. Either way both
        // threads go on with the same table.
        if (namedProperties_.compare_exchange_strong(table, fresh.get()))
            table = fresh.release();
    }
    table->Set(name.c_str(), value.c_str(), index);
    return true;
}

bool oldproperty::SetVarProperty(int, Ufo*)
{
    return false;
}

bool oldproperty::SetQueueFieldProperty(int, QueueBlock*, int)
{
    return false;
}

bool oldproperty::SetQueueProperty(int, QueueBlock*)
{
    return false;
}

bool oldproperty::SetClassProperty(int, void*)
{
    return false;
}

bool oldproperty::GetIndexProperty(int, int) const
{
    return false;
}

bool oldproperty::GetNamedProperty(DynStr& name, int index) const
{
    const NamedPropertyTable* table = namedProperties_;
    return table && AnswerText(table->Get(name.c_str(), index));
}

property::property(ObjectType objectType) : type(objectType) {}

property::property(reportscreen* owner, FieldCreator& creator)
    : feq(creator.recordFeq), window(owner), type(creator.type), numbered(feq != 0)
{
}

// A number from the creator wins over the source's: with recordFeq 0 and a source of 7 the copy
// gets 7, with recordFeq 12 it gets 12. The numbered mark comes from the source in both cases.
property::property(const property& source, FieldCreator& creator)
    : feq(creator.recordFeq ? creator.recordFeq : source.feq), window(creator.window), label(source.label),
      flags(source.flags), type(source.type), noTips(source.noTips), lazyDisplay(source.lazyDisplay),
      numbered(source.numbered)
{
}

// The offset shifts the record's number: 5 with an offset of 100 gives 105. A null record leaves
// label and flags at their defaults.
property::property(const Dcontrolfield* record, FieldCreator& creator)
    : feq(creator.recordFeq + creator.numberingOffset), window(creator.window), type(creator.type),
      numbered(creator.recordFeq != 0 || creator.numberingOffset != 0)
{
    if (record) {
        label = record->name.c_str();
        flags = record->flags;
    }
}

property::~property()
{
    if (!window)
        return;
    // Both tables refer to this object, so it has to leave them before its memory goes. The window
    // must therefore still exist at this point.
    window->fieldTable.Remove(feq, this);
    window->linkedTable.RemoveObject(this);
}

bool property::SetProperty(int prop, const char* value)
{
    if (FontHolder::IsFontProperty(prop)) {
        FontHolder* holder = GetFontHolder();
        return holder && holder->SetProperty(prop, value);
    }
    // A null value reads as 0, which switches the yes-or-no properties below off.
    const int number = PropertyNumber(value);
    switch (prop) {
    case Prop::Target: SetTarget(number); return true;
    // Answers true even when Renumber declines the number.
    case Prop::FEQ: Renumber(number); return true;
    case Prop::LazyDisplay: lazyDisplay = number != 0; return true;
    case Prop::NoTips: noTips = number != 0; return true;
    // Each of these four sets one figure and passes NotGiven for the others, which an override has
    // to tell apart from real coordinates.
    case Prop::Xpos: SetPosition(number, NotGiven, NotGiven, NotGiven); return true;
    case Prop::Ypos: SetPosition(NotGiven, number, NotGiven, NotGiven); return true;
    case Prop::Width: SetPosition(NotGiven, NotGiven, number, NotGiven); return true;
    case Prop::Height: SetPosition(NotGiven, NotGiven, NotGiven, number); return true;
    case Prop::Text: ChangeText(value ? value : ""); return true;
    case Prop::Imm: SetFlag(Attr::Imm, number != 0); return true;
    case Prop::Hide: hide(number != 0, true); return true;
    default: return false;
    }
}

bool property::GetProperty(int prop) const
{
    if (FontHolder::IsFontProperty(prop)) {
        const FontHolder* holder = const_cast<property*>(this)->GetFontHolder();
        return holder && holder->GetProperty(prop);
    }
    switch (prop) {
    case Prop::Target: {
        const property* target = window ? FindFieldByEquate(window, feq) : nullptr;
        return AnswerLong(target ? target->feq : 0);
    }
    case Prop::Xpos:
    case Prop::Ypos:
    case Prop::Width:
    case Prop::Height: {
        std::array<int, 4> at{};
        GetPosition(at[0], at[1], at[2], at[3]);
        // The distance from Prop::At is the index, so the four numbers must follow it in the order
        // x, y, width, height: Height gives 3.
        return AnswerLong(at[prop - Prop::At]);
    }
    case Prop::Text:
    case Prop::ScreenText: {
        DynStr text;
        gettext(text);
        text.PushString();
        return true;
    }
    case Prop::Type: return AnswerLong(static_cast<std::int8_t>(type));
    case Prop::FEQ: return AnswerLong(feq);
    case Prop::Imm: return AnswerBool(HasFlag(Attr::Imm));
    case Prop::HScroll: return AnswerBool(HasFlag(Attr::HScroll));
    case Prop::VScroll: return AnswerBool(HasFlag(Attr::VScroll));
    case Prop::Hide: return AnswerBool(HasFlag(Attr::Hide));
    case Prop::LazyDisplay: return AnswerBool(lazyDisplay);
    case Prop::NoTips: return AnswerBool(noTips);
    default: return false;
    }
}

void property::SetTarget(int target)
{
    if (!window)
        return;
    // The old link goes first in every case, so a target that is the object's own number or
    // unknown to the window just leaves it unlinked.
    UnlinkEquate(window, feq);
    if (field* other = target != feq ? window->GetFieldData(target, true) : nullptr)
        LinkEquate(window, feq, other);
}

// Does nothing when the number is unchanged or already taken in the window, or when there is no
// window.
void property::Renumber(int number)
{
    if (number == feq || !window || window->GetFieldData(number, true))
        return;
    numbered = true;
    // The entry has to be removed while feq still holds the old number, which is its key;
    // RegisterField then uses the new one.
    window->fieldTable.Remove(feq, this);
    feq = number;
    RegisterField(window, this);
}

void property::ChangeText(const char* text)
{
    DynStr current;
    gettext(current);
    // Text that compares equal never reaches settext, which spares an override needless work.
    if (CollatedCompare(current.c_str(), text) != 0)
        settext(text);
}

void property::settext(const char*) {}

void property::gettext(DynStr&) const {}

void property::SetPosition(int, int, int, int) {}

void property::GetPosition(int& x, int& y, int& width, int& height) const
{
    x = y = width = height = 0;
}

FontHolder* property::GetFontHolder()
{
    return nullptr;
}

GraphicObject* property::getmetatarget()
{
    return nullptr;
}

// Only a call with own set touches the object's Hide flag; otherwise this version does nothing.
void property::hide(bool on, bool own)
{
    if (own)
        SetFlag(Attr::Hide, on);
}

// Enters the object in another screen's table, or takes its number out, without changing window.
// The destructor looks only at window, so an entry made elsewhere needs its own call with add
// false.
void property::copyfeq(screen* other, bool add)
{
    if (add)
        RegisterField(other, this);
    else
        other->fieldTable.Remove(feq);
}

bool property::IsField() const
{
    return false;
}

bool property::IsReportScreen() const
{
    return false;
}

bool property::IsScreen() const
{
    return false;
}

bool property::IsMDIChild() const
{
    return false;
}

bool property::IsFrame() const
{
    return false;
}

bool property::IsReport() const
{
    return false;
}

bool property::InReport() const
{
    return window && window->IsReport();
}
