#include "core/expressions/tree/operand_stack.h"

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"

namespace {

// Leaves room for the longest argument list of a built-in function.
constexpr unsigned kRoomyDepth = 4;

// Runs the work with the top entries of the value stack taken off, and puts them back above whatever it leaves.
template <typename Work>
void WithoutTopEntries(unsigned count, Work work)
{
    Unwound<std::vector<PoppedValue>> values{count};
    work();
    for (auto value = values->rbegin(); value != values->rend(); ++value) {
        if (StrStackEntry* const entry = PushEntry()) {
            StrStack::MoveEntry(*entry, value->entry());
            StrStack::Empty(value->entry());
        }
    }
}

} // namespace

bool OperandStack::MustMakeRoomFor(node& operand) const
{
    if (pushed == 0 || operand.Operands().empty())
        return false;
    const StrStack* const stack = ThreadStringStack();
    return stack && stack->Depth() > kRoomyDepth;
}

void OperandStack::Push(node* operand)
{
    if (!operand) {
        Mor$PushNull();
    } else if (MustMakeRoomFor(*operand)) {
        WithoutTopEntries(pushed, [&] { operand->Push(evaluator); });
        Mor$StackRotate(pushed);
    } else {
        operand->Push(evaluator);
    }
    ++pushed;
}

long OperandStack::Long(node& operand)
{
    if (!MustMakeRoomFor(operand))
        return operand.Long(evaluator);
    long value = 0;
    WithoutTopEntries(pushed, [&] { value = operand.Long(evaluator); });
    return value;
}
