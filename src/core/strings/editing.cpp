// The built-ins that reshape the texts on the value stack: justifying, repeating, cutting, joining, changing case.
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/bstring.h>
#include <morvane/dates.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using Type = StrStackEntry::Type;
using Ownership = StrStackEntry::Ownership;
using Justification = StrStack::Justification;

// From this length on, a text that is appended to gets spare room, so that building it takes linear time.
constexpr unsigned LongText = 256;

// How many of the spare positions of a field, or of the excess characters of a text, fall on the left.
unsigned LeftShare(Justification mode, unsigned count)
{
    return mode == Justification::Left ? 0 : mode == Justification::Right ? count : (count + 1) / 2;
}

void JustifyTop(Justification mode, int width)
{
    if (StrStackEntry* const top = TopEntry())
        StrStack::Justify(*top, mode, width);
}

void Replace(StrStackEntry& entry, HeapText text)
{
    StrStack::ReleaseEntry(entry);
    StrStack::AdoptText(entry, text);
}

HeapText SubText(std::string_view text, unsigned offset, unsigned count)
{
    HeapText result{};
    Mor$loadstr(&result, text.data() + offset, count);
    return result;
}

HeapText RepeatText(std::string_view text, unsigned length)
{
    char* const block = length ? static_cast<char*>(std::malloc(length)) : nullptr;
    if (!block)
        return {};
    const unsigned unit = (text.empty() ? " " : text).copy(block, length);
    Mor$duplicate(block, unit, length / unit);
    std::memcpy(block + length - length % unit, block, length % unit);
    return {block, length};
}

void ChangeCase(StrStackEntry& entry, char* (*convert)(char* text, int length))
{
    StrStack::ToText(entry);
    StrStack::OwnText(entry);
    convert(entry.text, entry.length);
}

} // namespace

void StrStack::Justify(StrStackEntry& entry, Justification mode, int requestedWidth)
{
    const std::string_view text = ToText(entry);
    const unsigned width = requestedWidth < 0 ? text.size() : requestedWidth;
    if (!width)
        return Replace(entry, {});

    std::string_view kept = mode == Justification::Left ? text : Clipped(text);
    if (mode != Justification::Right)
        kept.remove_prefix(std::min(kept.find_first_not_of(' '), kept.size()));
    if (kept.size() > width)
        kept = kept.substr(LeftShare(mode, kept.size() - width), width);
    const unsigned from = kept.data() - text.data();
    const unsigned to = LeftShare(mode, width - kept.size());

    if (width > text.size())
        SetLength(entry, width);
    OwnText(entry);
    if (entry.length < width)
        return Replace(entry, {});

    std::memmove(entry.text + to, entry.text + from, kept.size());
    Mor$clearstr(entry.text, to);
    Mor$clearstr(entry.text + to + kept.size(), width - to - kept.size());
    entry.length = width;
}

void StrStack::Concat(StrStackEntry& left, StrStackEntry& right)
{
    if (IsOleValue(left) || IsOleValue(right)) {
        ToBString(left);
        ToBString(right);
        const BSTR joined = BStringConcat(left.bstring, right.bstring);
        ReleaseEntry(left);
        Set(left, Type::BString, Ownership::Owned, joined);
        return;
    }

    const unsigned added = ToText(right).size();
    if (!added)
        return;
    const unsigned oldLength = ToText(left).size();
    const unsigned length = oldLength + added;

    // The right side may borrow the storage that growing the left one gives up.
    if (reinterpret_cast<uintptr_t>(right.text) - reinterpret_cast<uintptr_t>(left.text) < left.capacity)
        OwnText(right);
    if (left.ownership == Ownership::Owned && length > left.capacity && oldLength >= LongText)
        Reserve(left, std::max(length, oldLength * 2));
    if (right.length && SetLength(left, length) > 0)
        std::memcpy(left.text + oldLength, right.text, added);
}

MOR_API void Mor$StackConcat()
{
    StrStack* const stack = ThreadStringStack();
    StrStackEntry* const right = stack ? stack->Pop() : nullptr;
    if (!right)
        return;
    if (StrStackEntry* const left = stack->Peek())
        StrStack::Concat(*left, *right);
    StrStack::ReleaseEntry(*right);
}

MOR_API void Mor$StackConcatR()
{
    PoppedValue front;
    if (StrStackEntry* const back = front ? TopEntry() : nullptr) {
        StrStack::Concat(front.entry(), *back);
        StrStack::ReleaseEntry(*back);
        StrStack::MoveEntry(*back, front.entry());
        StrStack::Empty(front.entry());
    }
}

MOR_API void Mor$StackLEFT(int width)
{
    JustifyTop(Justification::Left, width);
}

MOR_API void Mor$StackRIGHT(int width)
{
    JustifyTop(Justification::Right, width);
}

MOR_API void Mor$StackCENTER(int width)
{
    JustifyTop(Justification::Centre, width);
}

MOR_API void Mor$StackALL(unsigned length)
{
    StrStackEntry* const top = TopEntry();
    if (!top)
        return;
    const std::string_view text = StrStack::ToText(*top);
    if (text.size() != 1 || length > StrStackEntry::InlineSize)
        return Replace(*top, RepeatText(text, length));

    const char character = text.front();
    Replace(*top, {});
    StrStack::SetLength(*top, length);
    std::fill_n(top->text, length, character);
}

MOR_API void Mor$StackSUB(int position, int length)
{
    StrStackEntry* const top = TopEntry();
    if (!top)
        return;
    const std::string_view text = StrStack::ToText(*top);
    const int size = text.size();
    const unsigned offset = position < 0 ? std::max(size + position, 0) : std::clamp(position - 1, 0, size);
    const unsigned count = std::min<unsigned>(length, size - offset);

    // A heap text must go on pointing at the start of its block.
    if (top->ownership == Ownership::Owned && offset)
        return Replace(*top, SubText(text, offset, count));
    top->text += offset;
    top->length = count;
    StrStack::OwnText(*top);
}

MOR_API void Mor$StackUPPER()
{
    StrStackEntry* const top = TopEntry();
    if (top && top->type == Type::AString)
        top->astring = Mor$AStringUPPER(top->astring);
    else if (top)
        ChangeCase(*top, Mor$isfupper);
}

MOR_API void Mor$StackLOWER()
{
    if (StrStackEntry* const top = TopEntry())
        ChangeCase(*top, Mor$isflower);
}

MOR_API void Mor$StackCLIP()
{
    StrStackEntry* const top = TopEntry();
    if (top && top->type != Type::AString) {
        StrStack::ClipText(*top);
        StrStack::OwnText(*top);
    }
}

MOR_API void Mor$StackAGE(int date, int baseDate)
{
    if (StrStackEntry* const entry = PushEntry()) {
        HeapText age{};
        AgeText(&age, date, baseDate);
        StrStack::AdoptText(*entry, age);
    }
}
