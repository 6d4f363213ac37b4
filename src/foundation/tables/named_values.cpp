#include <morvane/named_values.h>

#include <morvane/collation.h>
#include <morvane/string_routines.h>

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr long kGroupOfGroups = 0;
constexpr unsigned long kGroupHashFactor = 5;

// Their addresses are the class tokens.
char atomClass;
char namedValueClass;

unsigned long TextSize(const char* text)
{
    return (text ? std::strlen(text) : 0) + 1;
}

// A stored copy that owns its text keeps it right behind its fields, so that both go with one block.
template <class Element>
const char* StoreTextBehind(Element* copy, const char* text)
{
    char* room = reinterpret_cast<char*>(copy + 1);
    _copystring(room, text, TextSize(text));
    return room;
}

long NumberOf(const WxNamedValue* group)
{
    return group ? group->Associated() : kGroupOfGroups;
}

} // namespace

WxStaticAtom::WxStaticAtom(const char* text) : text_(text) {}

WxStaticAtom* WxStaticAtom::__cast(const IIAm* object)
{
    if (!object || object->Guard() != &atomClass)
        return nullptr;
    return static_cast<WxStaticAtom*>(object->Self());
}

unsigned long WxStaticAtom::Size() const
{
    return sizeof(WxStaticAtom);
}

ClassToken WxStaticAtom::Guard() const
{
    return &atomClass;
}

int WxStaticAtom::Compare(const ISortable& other) const
{
    const WxStaticAtom* atom = __cast(&other);
    if (!atom)
        return Unordered;
    return text_ == atom->text_ ? 0 : Compare(atom->text_);
}

long WxStaticAtom::HLink()
{
    return 1;
}

long WxStaticAtom::HRelease()
{
    return 1;
}

IHashElement* WxStaticAtom::CopyTo(void* where) const
{
    return new (where) WxStaticAtom(*this);
}

ClassToken WxStaticAtom::__cid() const
{
    return Guard();
}

const char* WxStaticAtom::Key() const
{
    return text_;
}

unsigned long WxDynamicAtom::Size() const
{
    return sizeof(WxDynamicAtom) + TextSize(text_);
}

long WxDynamicAtom::HLink()
{
    return Link();
}

long WxDynamicAtom::HRelease()
{
    return Release();
}

IHashElement* WxDynamicAtom::CopyTo(void* where) const
{
    auto* copy = new (where) WxDynamicAtom(*this);
    copy->text_ = StoreTextBehind(copy, text_);
    return copy;
}

WxAtomTable::WxAtomTable(unsigned buckets, ISynchro* lock) : StringHashTable(buckets)
{
    Init(lock);
}

WxStaticAtom* WxAtomTable::HAdd(const char* name, unsigned char isStatic)
{
    if (!name)
        return nullptr;
    WxStaticAtom sharing{name};
    WxDynamicAtom copying{name};
    return WxStaticAtom::__cast(HAdd(isStatic ? sharing : copying));
}

WxNamedValue::WxNamedValue(long group, const char* name, bool ignoreCase)
    : WxStaticAtom(name), group_(group), ignoreCase_(ignoreCase)
{
}

unsigned long WxNamedValue::Size() const
{
    return sizeof(WxNamedValue) + TextSize(text_);
}

ClassToken WxNamedValue::Guard() const
{
    return &namedValueClass;
}

int WxNamedValue::Compare(const ISortable& other) const
{
    if (other.Guard() != Guard())
        return Unordered;
    const auto& value = static_cast<const WxNamedValue&>(other);
    if (group_ != value.group_)
        return group_ > value.group_ ? 1 : -1;
    return ignoreCase_ && text_ && value.text_ ? CollatedCompareNoCase(text_, value.text_) : Compare(value.text_);
}

unsigned long WxNamedValue::HashValue() const
{
    const unsigned long textHash =
        ignoreCase_ && text_ ? _strhash(_strupcase(std::string(text_).data(), kWholeText)) : _strhash(text_);
    return textHash * kGroupHashFactor + group_;
}

IHashElement* WxNamedValue::CopyTo(void* where) const
{
    auto* copy = new (where) WxNamedValue(*this);
    copy->text_ = StoreTextBehind(copy, text_);
    return copy;
}

void WxNamedValue::Associate(long value)
{
    InterlockedCompareExchange(&associated_, value, 0);
}

WxNamedValues::WxNamedValues(unsigned char caseSensitive, unsigned buckets, ISynchro* lock)
    : WxAtomTable(buckets, lock), ignoreCase_(!caseSensitive)
{
    // The chains go by group first, which a look-up by text alone knows nothing of.
    KeepTextFingerprints(false);
}

WxNamedValue* WxNamedValues::__cast(long element)
{
    auto* object = reinterpret_cast<IHashElement*>(element);
    return object && object->Guard() == &namedValueClass ? static_cast<WxNamedValue*>(object) : nullptr;
}

WxNamedValue* WxNamedValues::Add(long group, const char* name, long value)
{
    if (!name)
        return nullptr;
    WxNamedValue pattern{group, name, ignoreCase_};
    WxNamedValue* stored = __cast(reinterpret_cast<long>(HAdd(pattern)));
    if (stored && stored->Associated() == 0)
        stored->Associate(group == kGroupOfGroups ? InterlockedIncrement(&lastGroup_) : value);
    return stored;
}

WxNamedValue* WxNamedValues::Find(long group, const char* name) const
{
    if (!name)
        return nullptr;
    WxNamedValue pattern{group, name, ignoreCase_};
    return __cast(reinterpret_cast<long>(HFind(pattern)));
}

WxNamedValue* WxNamedValues::HAdd(const char* group, const char* name, long value)
{
    return Add(NumberOf(Add(kGroupOfGroups, group, 0)), name, value);
}

WxNamedValue* WxNamedValues::HFind(const char* group, const char* name) const
{
    const long number = NumberOf(Find(kGroupOfGroups, group));
    const bool isUnknownGroup = number == kGroupOfGroups && group && *group;
    return isUnknownGroup ? nullptr : Find(number, name);
}
