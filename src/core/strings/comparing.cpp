// The comparisons of values on the value stack.
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/bstring.h>
#include <morvane/variant.h>

#include <algorithm>

namespace {

using Type = StrStackEntry::Type;

int CompareWithVariant(const VARIANT* variant, StrStackEntry& other)
{
    if (other.type == Type::Variant)
        return VariantCompare(variant, other.variant);
    if (other.type == Type::BString)
        return CompareVariantBString(variant, other.bstring);
    StrStack::ToText(other);
    const HeapText text{other.text, other.length};
    return VariantCompareText(variant, &text);
}

int ComparePrefixes(StrStackEntry& leftEntry, StrStackEntry& rightEntry)
{
    const std::string_view left = StrStack::ToText(leftEntry);
    const std::string_view right = StrStack::ToText(rightEntry);
    return Collate(left.substr(0, right.size()), right.substr(0, left.size()));
}

int CompareWithoutCase(StrStackEntry& leftEntry, StrStackEntry& rightEntry)
{
    const std::string_view left = StrStack::ToText(leftEntry);
    const std::string_view right = StrStack::ToText(rightEntry);
    const size_t common = std::min(left.size(), right.size());
    int order = Mor$isficompare(left.data(), right.data(), common);
    for (size_t index = common; !order && index < left.size(); ++index)
        order = Mor$isficompare(&left[index], " ", 1);
    for (size_t index = common; !order && index < right.size(); ++index)
        order = Mor$isficompare(" ", &right[index], 1);
    return order;
}

template <auto compare>
int PopBoth()
{
    PoppedValue right;
    if (!right)
        return 0;
    PoppedValue left;
    return left ? compare(left.entry(), right.entry()) : 0;
}

template <auto compare>
int PopRight()
{
    PoppedValue right;
    StrStackEntry* const left = right ? TopEntry() : nullptr;
    return left ? compare(*left, right.entry()) : 0;
}

} // namespace

int StrStack::Compare(StrStackEntry& left, StrStackEntry& right)
{
    if (left.type == Type::Variant)
        return CompareWithVariant(left.variant, right);
    if (right.type == Type::Variant)
        return -CompareWithVariant(right.variant, left);
    if (left.type == Type::BString && right.type == Type::BString)
        return BStringCompare(left.bstring, right.bstring);
    if (left.type == Type::AString && right.type == Type::AString && left.astring == right.astring)
        return 0;
    return CompareText(left, right);
}

int StrStack::CompareText(StrStackEntry& left, StrStackEntry& right)
{
    return Collate(ToText(left), ToText(right));
}

bool StrStack::Differs(StrStackEntry& left, StrStackEntry& right)
{
    if (left.type == Type::AString && right.type == Type::AString)
        return left.astring != right.astring;
    return Compare(left, right) != 0;
}

MOR_API int Mor$StackCompare()
{
    return PopBoth<StrStack::Compare>();
}

MOR_API int Mor$StackCompare1()
{
    return PopRight<StrStack::Compare>();
}

MOR_API int Mor$StackCompareR()
{
    return -Mor$StackCompare();
}

MOR_API int Mor$StackCompareR1()
{
    return -Mor$StackCompare1();
}

MOR_API int Mor$StackCompareNEQ()
{
    return PopBoth<StrStack::Differs>();
}

MOR_API int Mor$StackCompareNEQ1()
{
    return PopRight<StrStack::Differs>();
}

MOR_API int StackComparePrefix()
{
    return PopBoth<ComparePrefixes>();
}

MOR_API int StackCompareNoCase()
{
    return PopBoth<CompareWithoutCase>();
}

MOR_API int Mor$StackCompareN()
{
    return !PoppedValue{}.clipped().empty();
}

MOR_API int Mor$StackINLIST(unsigned char count)
{
    PoppedValue value;
    if (!value)
        return 0;
    int found = 0;
    for (int number = 1; number <= count; ++number) {
        PoppedValue item;
        if (!item)
            return 0;
        if (!found && StrStack::CompareText(value.entry(), item.entry()) == 0)
            found = number;
    }
    return found;
}
