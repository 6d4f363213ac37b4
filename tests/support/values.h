// Short ways to use the value stack, as compiled code would.
#pragma once

#include <morvane/value_stack.h>

#include <string>
#include <string_view>

// Pushes a copy of the text, which may hold zero bytes.
inline void Push(std::string_view text)
{
    Mor$PushString(text.data(), text.size());
    Mor$StackHeap();
}

// Pushes the texts in order: the last one ends up on top.
template <typename... Rest>
void Push(std::string_view first, std::string_view second, const Rest&... rest)
{
    Push(first);
    Push(second, rest...);
}

// Pops the top as a text.
inline std::string Pop()
{
    std::string text(Mor$StackLen2(), ' ');
    Mor$PopString(text.data(), text.size());
    return text;
}

// Lies on the stack beneath the work of a test, to show that the work popped neither too much nor too little.
class StackMark {
public:
    StackMark() { Push(Text); }
    // Pops the top and answers whether it was the mark.
    bool Reached() const { return Pop() == Text; }

private:
    static constexpr std::string_view Text = "<stack mark>";
};
