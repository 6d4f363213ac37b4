// A field of a dynamic file: its properties, their checks and the setters through which a driver describes it.
#include "data/dynamic/attributes.h"

#include <morvane/pictures.h>
#include <morvane/type_codes.h>

#include <cctype>

namespace {

constexpr unsigned kLongestPstring = 256;
constexpr unsigned kMostDigits = 32;

// The type that the first letters of a TYPE name, or 0.
std::uint8_t TypeFromName(std::string_view name)
{
    const auto at = [&](unsigned i) {
        return i < name.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(name[i]))) : '\0';
    };
    switch (at(0)) {
    case 'b': return at(1) == 'y' ? TypeCode::Byte : at(6) == '4' ? TypeCode::Bfloat4 : TypeCode::Bfloat8;
    case 'c': return TypeCode::Cstring;
    case 'd': return at(1) == 'a' ? TypeCode::Date : TypeCode::Decimal;
    case 'g': return TypeCode::Group;
    case 'l': return TypeCode::Long;
    case 'p': return at(1) == 'd' ? TypeCode::Pdecimal : TypeCode::Pstring;
    case 'r': return TypeCode::Real;
    case 's': return at(1) == 'h' ? TypeCode::Short : at(1) == 'r' ? TypeCode::Sreal : TypeCode::String;
    case 't': return TypeCode::Time;
    case 'u': return at(1) == 's' ? TypeCode::Ushort : TypeCode::Ulong;
    default: return 0;
    }
}

bool IsDecimalType(std::uint8_t type)
{
    return type == TypeCode::Decimal || type == TypeCode::Pdecimal;
}

bool IsTextType(std::uint8_t type)
{
    return type == TypeCode::String || type == TypeCode::Cstring || type == TypeCode::Pstring;
}

// The width of a picture's text, where some date and time formats are wider than their cells.
unsigned PictureWidth(const PicBaseDesc& picture)
{
    if (picture.kind == PicKind::Date && picture.number == 17)
        return 16;
    if (picture.kind == PicKind::Date && picture.number == 18)
        return 32;
    if (picture.kind == PicKind::Time && picture.number == 7)
        return 12;
    if (picture.kind == PicKind::Time && picture.number == 8)
        return 16;
    return picture.cellCount;
}

} // namespace

DFField::DFField(DfLabelTable& labels, unsigned position, DynStr& prefix)
    : DFNamedObject{labels, DFErrType::Field, position, prefix}
{
    const auto add = [this](int number, DfAttribute* attribute, bool (DFField::*check)()) {
        attribute->check = [this, check] { return (this->*check)(); };
        AddProperty(number, attribute);
    };
    add(DfProperty::Type,
        new ChoiceAttribute{"TYPE",
                            {"BYTE", "SHORT", "USHORT", "DATE", "TIME", "LONG", "ULONG", "SREAL", "REAL", "DECIMAL",
                             "PDECIMAL", "BFLOAT4", "BFLOAT8", "STRING", "CSTRING", "PSTRING", "GROUP"}},
        &DFField::CheckType);
    add(DfProperty::Picture, new TextAttribute{"PICTURE", nullptr, TextAttribute::Form::WithoutAt},
        &DFField::CheckPicture);
    add(DfProperty::Size, new NumberAttribute{"SIZE", nullptr, kDfMaxField}, &DFField::CheckSize);
    add(DfProperty::Places, new SmallNumberAttribute{"PLACES"}, &DFField::CheckPlaces);
    add(DfProperty::Fields, new NumberAttribute{"FIELDS", nullptr, kDfMaxRecord}, &DFField::CheckMembers);
    add(DfProperty::Dim, new NumberAttribute{"DIM", nullptr, kDfMaxRecord}, &DFField::CheckDim);
    add(DfProperty::Over, new NumberAttribute{"OVER", nullptr, kDfMaxRecord}, &DFField::CheckOver);
}

DFField::~DFField() = default;

bool DFField::CheckField(unsigned totalFields)
{
    totalFields_ = totalFields;
    return CheckProperties();
}

bool DFField::CheckType()
{
    auto& type = AttributeOf<TextAttribute>(OwnProperty(DfProperty::Type));
    if (!type.isSet || type.Value().empty())
        return type.Fail(FieldReason::NoType);
    if (const std::uint8_t code = TypeFromName(type.Value().view()))
        type_ = code;
    return true;
}

bool DFField::CheckPicture()
{
    auto& picture = AttributeOf<TextAttribute>(OwnProperty(DfProperty::Picture));
    if (!picture.isSet)
        return true;
    PicBaseDesc parsed;
    parsed.Init(picture.Value());
    if (parsed.cellCount == 0)
        return picture.Fail(FieldReason::InvalidPicture);
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Size)).Assign(PictureWidth(parsed));
    picture_ = picture.Value();
    return true;
}

bool DFField::CheckSize()
{
    auto& size = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Size));
    unsigned value = size.isSet ? size.Value() : 0;
    if (value != 0) {
        const bool tooBig =
            (type_ == TypeCode::Pstring && value > kLongestPstring) || (IsDecimalType(type_) && value > kMostDigits);
        if (tooBig)
            return size.Fail(FieldReason::SizeTooBig);
        if (!IsTextType(type_) && !IsDecimalType(type_))
            value = type_ == TypeCode::Group ? 1 : Mor$TypeSize(type_);
    } else if (IsTextType(type_) || IsDecimalType(type_)) {
        return size.Fail(FieldReason::NoSize);
    } else {
        value = type_ == TypeCode::Group ? 1 : Mor$TypeSize(type_);
    }
    size_ = IsDecimalType(type_) ? value / 2 + 1 : value;
    return true;
}

bool DFField::CheckPlaces()
{
    auto& places = AttributeOf<SmallNumberAttribute>(OwnProperty(DfProperty::Places));
    if (!places.isSet) {
        places_ = 0;
        return true;
    }
    if (places.Value() > 2 * size_ - 1)
        return places.Fail(FieldReason::TooManyPlaces);
    places_ = places.Value();
    return true;
}

bool DFField::CheckMembers()
{
    if (type_ != TypeCode::Group)
        return true;
    auto& members = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Fields));
    if (!members.isSet)
        return members.Fail(FieldReason::NoMemberCount);
    if (members.Value() + Position() > totalFields_)
        return members.Fail(FieldReason::TooManyMembers);
    memberCount_ = members.Value();
    return true;
}

bool DFField::CheckDim()
{
    auto& dim = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Dim));
    if (!dim.isSet || dim.Value() <= 1) {
        dimension_ = 0;
        return true;
    }
    if (size_ > kDfMaxField / dim.Value())
        return dim.Fail(FieldReason::FieldTooLarge);
    dimension_ = dim.Value();
    return true;
}

bool DFField::CheckOver()
{
    auto& over = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Over));
    if (!over.isSet) {
        over_ = 0;
        return true;
    }
    // The field's place now, not where it was made: after an earlier field went, the OVER has followed it.
    if (over.Value() >= Position())
        return over.Fail(FieldReason::OverLaterField);
    over_ = over.Value();
    return true;
}

void DFField::SetGroupSize(unsigned size)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Size)).Assign(size);
    size_ = size;
}

void DFField::Renumber()
{
    DFObject::Renumber();
}

void DFField::FollowRemoval(unsigned removedPosition)
{
    auto& over = AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Over));
    if (over.isSet && over.Value() == removedPosition)
        over.Unset();
    else if (over.isSet && over.Value() > removedPosition)
        over.Assign(over.Value() - 1);
    if (over_ == removedPosition)
        over_ = 0;
    else if (over_ > removedPosition)
        --over_;
    Renumber();
}

void DFField::Set(const char* label, const char* name, unsigned char type)
{
    SetNames(label, name);
    const char* typeName = DfTypeName(type);
    Store(DfProperty::Type, typeName ? typeName : "");
}

void DFField::SetPicture(const char* text, unsigned length)
{
    picture_.kill();
    if (length == 0 || text[0] != '@')
        picture_.cat('@');
    picture_.cat(text, length);
}

void DFField::SetSize(unsigned size)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Size)).Assign(size);
    size_ = size;
}

void DFField::SetPlaces(unsigned char places)
{
    Store(DfProperty::Places, static_cast<unsigned>(places));
}

void DFField::SetFields(unsigned count)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Fields)).Assign(count);
}

void DFField::SetDim(unsigned dimension)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Dim)).Assign(dimension);
}

void DFField::SetOver(unsigned field)
{
    AttributeOf<NumberAttribute>(OwnProperty(DfProperty::Over)).Assign(field);
}

DFFields::DFFields(DfLabelTable& labels, DynStr& prefix) : DFObjects{~0U}, labels_{labels}, prefix_{prefix} {}

DFObject* DFFields::NewElement(unsigned position)
{
    return new DFField{labels_, position, prefix_};
}

void DFFields::Shift(DFObject& element, unsigned removedPosition)
{
    static_cast<DFField&>(element).FollowRemoval(removedPosition);
}
