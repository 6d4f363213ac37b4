// The operations on one entry of the value stack: changing its type, its owner and its length.
#include "core/stack/str_stack.h"

#include <morvane/bstring.h>
#include <morvane/strings.h>
#include <morvane/variant.h>

#include <cstdlib>
#include <cstring>

namespace {

using Type = StrStackEntry::Type;
using Ownership = StrStackEntry::Ownership;

constexpr unsigned InlineSize = StrStackEntry::InlineSize;
constexpr unsigned HeapGranule = 4;

bool IsBorrowed(const StrStackEntry& entry)
{
    return entry.ownership == Ownership::Borrowed;
}

// Moves the text into new storage, which may be the entry's own buffer, and frees the block that it leaves.
void Rehouse(StrStackEntry& entry, char* storage, unsigned capacity)
{
    if (entry.length && entry.text != storage)
        std::memmove(storage, entry.text, entry.length);
    if (entry.ownership == Ownership::Owned)
        std::free(entry.text);
    const Ownership ownership = storage == entry.buffer ? Ownership::Inline : Ownership::Owned;
    StrStack::Set(entry, Type::Text, ownership, storage, entry.length, capacity);
}

} // namespace

void StrStack::AdoptText(StrStackEntry& entry, HeapText text)
{
    if (text.text)
        Set(entry, Type::Text, Ownership::Owned, text.text, text.length, text.length);
    else
        Empty(entry);
}

VARIANT* StrStack::HoldVariant(StrStackEntry& entry)
{
    Set(entry, Type::Variant, Ownership::Inline, entry.buffer, 0, InlineSize);
    VariantMakeEmpty(entry.variant);
    return entry.variant;
}

void StrStack::ReleaseValue(StrStackEntry& entry)
{
    if (IsBorrowed(entry))
        return;
    if (entry.type == Type::Text)
        std::free(entry.text);
    else if (entry.type == Type::BString)
        Mor$ClearBString(&entry.bstring, 0);
    else if (entry.type == Type::Variant)
        Mor$ClearVariant(entry.variant);
}

void StrStack::MoveEntry(StrStackEntry& target, const StrStackEntry& source)
{
    target = source;
    if (source.ownership == Ownership::Inline)
        target.text = target.buffer + (source.text - source.buffer);
}

void StrStack::ConvertToText(StrStackEntry& entry)
{
    HeapText text{};
    if (entry.type == Type::AString) {
        AStringSlot(&text, entry.astring);
        Set(entry, Type::Text, Ownership::Borrowed, text.text, text.length);
        return;
    }
    if (entry.type == Type::BString)
        BStringToAnsi(&text, entry.bstring, IsBorrowed(entry));
    else
        VariantToText(&text, entry.variant, IsBorrowed(entry));
    AdoptText(entry, text);
}

void StrStack::ToBString(StrStackEntry& entry)
{
    if (entry.type == Type::BString)
        return;

    BSTR string;
    if (entry.type == Type::Variant) {
        string = VariantTakeBString(entry.variant, IsBorrowed(entry));
    } else {
        ToText(entry);
        HeapText text{entry.text, entry.length};
        string = AnsiToBString(&text, true);
        ReleaseEntry(entry);
    }
    Set(entry, Type::BString, Ownership::Owned, string);
}

void StrStack::OwnText(StrStackEntry& entry)
{
    if (!IsBorrowed(entry) || entry.type == Type::AString)
        return;

    if (entry.type == Type::BString) {
        Set(entry, Type::BString, Ownership::Owned, BStringCopy(entry.bstring));
    } else if (entry.type == Type::Variant) {
        const VARIANT* const original = entry.variant;
        VariantCopyFresh(HoldVariant(entry), original);
    } else if (!entry.text || !entry.length) {
        Empty(entry);
    } else if (entry.length <= InlineSize) {
        Rehouse(entry, entry.buffer, InlineSize);
    } else if (!Reserve(entry, entry.length)) {
        Empty(entry);
        Fail(ValueStackFailure::NoMemory);
    }
}

bool StrStack::Reserve(StrStackEntry& entry, unsigned capacity)
{
    char* const block = static_cast<char*>(std::malloc(capacity));
    if (block)
        Rehouse(entry, block, capacity);
    return block != nullptr;
}

int StrStack::SetLength(StrStackEntry& entry, unsigned length)
{
    const unsigned oldLength = ToText(entry).size();
    const bool onHeap = entry.ownership == Ownership::Owned;
    if (length == oldLength)
        return 0;

    if (length < oldLength) {
        if (!length && !onHeap)
            Empty(entry);
        entry.length = length;
        return -1;
    }

    if (!onHeap || entry.capacity < length) {
        const unsigned rounded = (length + HeapGranule - 1) / HeapGranule * HeapGranule;
        if (length <= InlineSize)
            Rehouse(entry, entry.buffer, InlineSize);
        else if (rounded < length || !Reserve(entry, rounded))
            return 0;
    }
    entry.length = length;
    return 1;
}

void StrStack::PadTo(StrStackEntry& entry, unsigned length)
{
    const unsigned oldLength = ToText(entry).size();
    if (SetLength(entry, length) > 0)
        Mor$clearstr(entry.text + oldLength, length - oldLength);
}

std::string_view StrStack::ClipText(StrStackEntry& entry)
{
    const std::string_view text = ToText(entry);
    entry.length = Mor$FastClip(text.size(), text.data());
    return {entry.text, entry.length};
}

unsigned StrStack::Length(const StrStackEntry& entry)
{
    switch (entry.type) {
    case Type::AString: return Mor$AStringLen(entry.astring);
    case Type::BString: return BStringAnsiLength(entry.bstring);
    case Type::Variant: return VariantTextLength(entry.variant);
    default: return entry.length;
    }
}

HeapText StrStack::TakeText(StrStackEntry& entry)
{
    const std::string_view text = ToText(entry);
    if (entry.ownership != Ownership::Owned && (text.empty() || !Reserve(entry, text.size())))
        return {};
    return {entry.text, entry.length};
}
