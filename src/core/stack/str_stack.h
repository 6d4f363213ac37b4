// The value stack of a thread, and the operations on its entries. stack_text.h has the short ways to use it.
#pragma once

#include "foundation/threads/thread_record.h"

#include <morvane/value_stack.h>

#include <string_view>

// Its thread record owns it, so that every copy of the library in the process works on the same stack.
class StrStack final : public ThreadService {
public:
    static constexpr auto recordField = &THREAD::valueStack;
    static constexpr unsigned Capacity = 32;
    static constexpr int AllEntries = -1;

    enum class Justification { Left, Right, Centre };

    ~StrStack() override { Clear(); }

    // These raise their failure, and answer null when a handler resumes. Position 0 is the top.
    StrStackEntry* Push() { return depth < Capacity ? &Empty(entries[depth++]) : Fail(ValueStackFailure::Overflow); }
    // The entry still holds its value, which must be released or handed on before the next push.
    StrStackEntry* Pop() { return depth ? &entries[--depth] : Fail(ValueStackFailure::Underflow); }
    StrStackEntry* Peek(unsigned position = 0)
    {
        return position < depth ? &entries[depth - 1 - position] : Fail(ValueStackFailure::BadDepth);
    }

    unsigned Depth() const { return depth; }
    void Drop();
    void Clear();
    void Rotate(unsigned position);
    // Moves the top entries, in their order, to another thread's stack, where they own their values.
    void MoveTo(StrStack& target, int count);

    // When the calling thread's top is a VARIANT (a BSTRING), these pop it and hand over a value that the caller owns.
    static bool TakeVariant(VARIANT** result);
    static bool TakeBString(BSTR* result);

    // Overwrites an entry with the empty text, without releasing it.
    static StrStackEntry& Empty(StrStackEntry& entry)
    {
        return Set(entry, StrStackEntry::Type::Text, StrStackEntry::Ownership::Borrowed, nullptr);
    }
    static StrStackEntry& Set(StrStackEntry& entry, StrStackEntry::Type type, StrStackEntry::Ownership ownership,
                              const void* value, unsigned length = 0, unsigned capacity = 0)
    {
        entry.type = type;
        entry.ownership = ownership;
        entry.reserved = 0;
        entry.capacity = capacity;
        entry.text = static_cast<char*>(const_cast<void*>(value));
        entry.length = length;
        return entry;
    }
    // Overwrites an entry with a heap text, which it then owns.
    static void AdoptText(StrStackEntry& entry, HeapText text);
    // Overwrites an entry with an empty VARIANT in its own buffer, and answers that.
    static VARIANT* HoldVariant(StrStackEntry& entry);

    // Frees what the entry owns, and leaves its fields as they are.
    static void ReleaseEntry(StrStackEntry& entry)
    {
        if (entry.ownership == StrStackEntry::Ownership::Owned || entry.type == StrStackEntry::Type::Variant)
            ReleaseValue(entry);
    }
    // Moves the value with its ownership. What the target held is not released, and the source is not emptied.
    static void MoveEntry(StrStackEntry& target, const StrStackEntry& source);

    // Turns the entry into a text and answers that.
    static std::string_view ToText(StrStackEntry& entry)
    {
        if (entry.type != StrStackEntry::Type::Text)
            ConvertToText(entry);
        return {entry.text, entry.text ? entry.length : 0};
    }
    static void ToBString(StrStackEntry& entry);
    // Gives a borrowed entry a copy of its value. Raises NoMemory, and leaves it empty, when that fails.
    static void OwnText(StrStackEntry& entry);
    // Answers -1 when the text shrank, 1 when it grew (by undefined bytes), 0 when neither or when memory is short.
    static int SetLength(StrStackEntry& entry, unsigned length);
    // Like SetLength, but grows by blanks.
    static void PadTo(StrStackEntry& entry, unsigned length);
    static std::string_view ClipText(StrStackEntry& entry);
    // The length of the value's text, without converting the entry.
    static unsigned Length(const StrStackEntry& entry);
    // Gives the text away as a heap block. The entry must not be released afterwards.
    static HeapText TakeText(StrStackEntry& entry);

    static void PushDecimal(StrStackEntry& entry);
    static void Format(StrStackEntry& entry, const char* picture);
    static void Deformat(StrStackEntry& entry, const char* picture);
    // A width of -1 keeps the length.
    static void Justify(StrStackEntry& entry, Justification mode, int width);
    // Appends `right` to `left`. The caller still releases `right`.
    static void Concat(StrStackEntry& left, StrStackEntry& right);
    static int Compare(StrStackEntry& left, StrStackEntry& right);
    static int CompareText(StrStackEntry& left, StrStackEntry& right);
    static bool Differs(StrStackEntry& left, StrStackEntry& right);

private:
    static StrStackEntry* Fail(int failure);
    static void ReleaseValue(StrStackEntry& entry);
    static void ConvertToText(StrStackEntry& entry);
    // Moves a text to a new heap block. False, with nothing changed, when memory is short.
    static bool Reserve(StrStackEntry& entry, unsigned capacity);

    unsigned depth = 0;
    StrStackEntry entries[Capacity];
};

inline bool IsOleValue(const StrStackEntry& entry)
{
    return entry.type == StrStackEntry::Type::BString || entry.type == StrStackEntry::Type::Variant;
}

// A thread's stack, made when it has none. Raises for a null thread, or when memory is short.
StrStack* ThreadValueStackEnsure(THREAD* thread);

// The calling thread's stack, made on first use; null when a handler resumed after a failure.
inline StrStack* ThreadStringStack()
{
    StrStack* const stack = FindService<StrStack>();
    return stack ? stack : ThreadValueStackEnsure(ThreadSlot::Get());
}

// Push, Pop and Peek on the calling thread's stack.
inline StrStackEntry* PushEntry()
{
    StrStack* const stack = ThreadStringStack();
    return stack ? stack->Push() : nullptr;
}

inline StrStackEntry* PopEntry()
{
    StrStack* const stack = ThreadStringStack();
    return stack ? stack->Pop() : nullptr;
}

inline StrStackEntry* TopEntry()
{
    StrStack* const stack = ThreadStringStack();
    return stack ? stack->Peek() : nullptr;
}
