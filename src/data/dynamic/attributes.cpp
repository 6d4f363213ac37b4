#include "data/dynamic/attributes.h"

#include <morvane/collation.h>
#include <morvane/type_codes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

bool DfAttribute::Fail(unsigned message) const
{
    DFSeterror(category, message, name_.c_str(), component);
    return false;
}

void TextAttribute::Assign(std::string_view text)
{
    if (form_ == Form::WithoutAt && text.starts_with('@'))
        text.remove_prefix(1);
    value_.kill();
    value_.cat(text);
    if (form_ == Form::UpperCase)
        CharUpperBuffA(value_, value_.length());
}

int TextAttribute::Set(const char* text)
{
    Assign(text ? text : "");
    return DfAnswer::Done;
}

int TextAttribute::Get(DynStr& value)
{
    value.cat(value_.view());
    return DfAnswer::Done;
}

bool TextAttribute::KindCheck()
{
    if (target_)
        *target_ = value_;
    return true;
}

template <class Length>
bool BlockTextAttribute<Length>::KindCheck()
{
    *length_ = static_cast<Length>(value_.length());
    if (!value_.empty()) {
        std::free(*text_);
        *text_ = DynStr{value_}.cut(0);
    }
    return true;
}

template class BlockTextAttribute<std::int32_t>;
template class BlockTextAttribute<std::uint32_t>;

bool DriverNameAttribute::KindCheck()
{
    if (*entry_)
        return true;
    if (value_.empty())
        return Fail(0);
    *entry_ = DFLoad(value_);
    return *entry_ != nullptr;
}

int DriverBlockAttribute::Set(const char* text)
{
    value_ = std::atol(text ? text : "");
    return DfAnswer::Unsupported;
}

int DriverBlockAttribute::Get(DynStr& value)
{
    value.cat(static_cast<long>(value_));
    return DfAnswer::Done;
}

bool DriverBlockAttribute::KindCheck()
{
    if (value_ != 0)
        *entry_ = reinterpret_cast<const Mor_FCBBLK*>(value_)->entry;
    return true;
}

int FlagAttribute::Set(const char* text)
{
    value_ = std::atoi(text ? text : "") != 0;
    return DfAnswer::Done;
}

int FlagAttribute::Get(DynStr& value)
{
    value.cat(static_cast<unsigned>(value_));
    return DfAnswer::Done;
}

bool FlagAttribute::KindCheck()
{
    if (!isSet)
        return true;
    switch (effect_) {
    case Effect::CopyValue: *target_ = value_; return true;
    case Effect::AddBitUnlessExcluded:
        if (value_ && (*target_ & excluded_))
            return Fail(3);
        break;
    case Effect::AddBit: break;
    }
    if (value_)
        *target_ |= bit_;
    return true;
}

int NumberAttribute::Set(const char* text)
{
    const long value = std::atol(text ? text : "");
    if (value < 0 || static_cast<unsigned long>(value) > maximum_)
        return DfAnswer::OutOfRange;
    value_ = value;
    return DfAnswer::Done;
}

int NumberAttribute::Get(DynStr& value)
{
    value.cat(static_cast<unsigned long>(value_));
    return DfAnswer::Done;
}

bool NumberAttribute::KindCheck()
{
    if (isSet && target_)
        *target_ = value_;
    return true;
}

int SmallNumberAttribute::Set(const char* text)
{
    value_ = static_cast<std::uint8_t>(std::atoi(text ? text : ""));
    return DfAnswer::Done;
}

int SmallNumberAttribute::Get(DynStr& value)
{
    value.cat(static_cast<unsigned>(value_));
    return DfAnswer::Done;
}

ChoiceAttribute::ChoiceAttribute(const char* name, std::initializer_list<const char*> names, const char* initial)
    : TextAttribute{name, nullptr}, names_{names}
{
    if (initial) {
        Assign(initial);
        isSet = true;
    }
}

int ChoiceAttribute::Set(const char* text)
{
    const std::string_view given = text ? text : "";
    const auto matches = [&](const char* name) {
        return given.size() == std::strlen(name) &&
               CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, given.data(), given.size(), name, -1) == CSTR_EQUAL;
    };
    if (std::ranges::none_of(names_, matches))
        return DfAnswer::NotAName;
    Assign(given);
    return DfAnswer::Done;
}

void ChoiceAttribute::Store(const char* text)
{
    Assign(text ? text : "");
    isSet = true;
}

int ReadOnlyAttribute::Get(DynStr& value)
{
    value.cat(static_cast<unsigned long>(value_));
    return DfAnswer::Done;
}

void ReadOnlyAttribute::Assign(const char* name, std::uint32_t value)
{
    Rename(name);
    value_ = value;
}

RemoverAttribute::RemoverAttribute(DFObjects& collection) : DfAttribute{"REMOVE"}, collection_{collection}
{
    collection_.Link();
}

RemoverAttribute::~RemoverAttribute()
{
    collection_.Release();
}

void RemoverAttribute::Prime(unsigned index)
{
    index_ = index;
    isSet = true;
}

int RemoverAttribute::Set(const char* text)
{
    std::string_view given = text ? text : "";
    while (!given.empty() && given.back() == ' ')
        given.remove_suffix(1);
    if (!given.empty())
        return DfAnswer::Unsupported;
    if (collection_.Remove(index_) && afterRemoval)
        afterRemoval(index_);
    return DfAnswer::Done;
}

int RemoverAttribute::Get(DynStr& value)
{
    return read ? read(index_, value) : DfAnswer::Unsupported;
}

DfPropertySet::DfPropertySet(DFErrType category, unsigned component)
    : default_{new ErrorCodeAttribute{DfAnswer::Unsupported}}, category_{category}, component_{component}
{
    default_->category = category;
    default_->component = component;
}

DfPropertySet::~DfPropertySet()
{
    for (const Entry& entry : entries_)
        entry.attribute->Release();
    default_->Release();
}

void DfPropertySet::Add(int number, DfAttribute* attribute)
{
    attribute->category = category_;
    attribute->component = component_;
    entries_.push_back({number, attribute});
}

DfAttribute* DfPropertySet::Find(int number) const
{
    const auto found = std::ranges::find(entries_, number, &Entry::number);
    return found == entries_.end() ? nullptr : found->attribute;
}

bool DfPropertySet::CheckAll() const
{
    return std::ranges::all_of(entries_, [](const Entry& entry) { return entry.attribute->Check(); });
}

void DfPropertySet::Renumber(unsigned component)
{
    component_ = component;
    for (const Entry& entry : entries_)
        entry.attribute->component = component;
    default_->component = component;
}

bool IsLabelCharacter(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    return Mor$isfisalnum(byte) || byte >= 0xC0 || byte == '_' || byte == ':';
}

char* DfHeapCopy(const DynStr& text, std::uint32_t& length)
{
    length = text.length();
    return text.empty() ? nullptr : DynStr{text}.cut(0);
}

const char* DfTypeName(unsigned type)
{
    switch (type) {
    case TypeCode::Byte: return "BYTE";
    case TypeCode::Short: return "SHORT";
    case TypeCode::Ushort: return "USHORT";
    case TypeCode::Date: return "DATE";
    case TypeCode::Time: return "TIME";
    case TypeCode::Long: return "LONG";
    case TypeCode::Ulong: return "ULONG";
    case TypeCode::Sreal: return "SREAL";
    case TypeCode::Real: return "REAL";
    case TypeCode::Decimal: return "DECIMAL";
    case TypeCode::Pdecimal: return "PDECIMAL";
    case TypeCode::Bfloat4: return "BFLOAT4";
    case TypeCode::Bfloat8: return "BFLOAT8";
    case TypeCode::String: return "STRING";
    case TypeCode::Cstring: return "CSTRING";
    case TypeCode::Pstring: return "PSTRING";
    case TypeCode::Group: return "GROUP";
    default: return nullptr;
    }
}
