// The values of calls.
#include <morvane/expression_tree.h>

#include "core/expressions/tree/operand_stack.h"
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

#include <morvane/evaluate.h>

#include <ranges>

// There is a slot for every argument the function can take, and an omitted argument is a null
// slot.
CallNode::CallNode(std::string name, const FunctionSignature& signature)
    : node{NodeKind::Call, signature.result}, name_{std::move(name)}, signature_{signature},
      arguments_(signature.greatest)
{
}

size_t CallNode::ArgumentCount() const
{
    // Only trailing gaps are dropped: the slots a, null, c, null count as 3.
    size_t count = arguments_.size();
    while (count && !arguments_[count - 1])
        --count;
    return count;
}

NodePtr CallNode::Copy()
{
    NodePtr copy = NewNode<CallNode>(name_, signature_);
    std::ranges::transform(arguments_, copy->Operands().begin(),
                           [](const NodePtr& argument) { return argument ? argument->Share() : nullptr; });
    return copy;
}

template <typename Result>
Result CallNode::CallProcedure(EVALUATOR& evaluator)
{
    // The last argument goes first, so that the first one ends on top of the stack. Null slots are
    // pushed as empty text, so the procedure finds the same number of entries in every call.
    OperandStack operands{evaluator};
    for (const NodePtr& argument : arguments_ | std::views::reverse)
        operands.Push(argument.get());
    return reinterpret_cast<Result (*)()>(signature_.procedure)();
}

// Long and Real hand over to each other by type. Their tests are exact opposites, so a call
// bounces at most once; a change to one test needs the same change in the other.
long CallNode::Long(EVALUATOR& evaluator)
{
    if (Type() > node_type::Long)
        return TruncateToLong(Real(evaluator));
    return Function() == func_type::Procedure ? CallProcedure<long>(evaluator) : evaluator.LongFunction(this);
}

double CallNode::Real(EVALUATOR& evaluator)
{
    if (Type() <= node_type::Long)
        return Long(evaluator);
    if (Type() == node_type::Real)
        return Function() == func_type::Procedure ? CallProcedure<double>(evaluator) : evaluator.RealFunction(this);
    // A text result is left on the stack by Push and taken off again as a number.
    Push(evaluator);
    return Mor$PopReal();
}

void CallNode::Push(EVALUATOR& evaluator)
{
    if (Type() <= node_type::Long)
        Mor$PushLong(Long(evaluator));
    else if (Type() == node_type::Real)
        Mor$PushReal(Real(evaluator));
    else if (Function() == func_type::Procedure)
        CallProcedure<void>(evaluator);
    else
        evaluator.StringFunction(this);
}

SqlCallNode::SqlCallNode(std::string text)
    : CallNode{"SQL", {func_type::Sql, node_type::Condition, 0, 0}}, rawText{std::move(text)}
{
}

NodePtr SqlCallNode::Copy()
{
    return NewNode<SqlCallNode>(rawText);
}

// The node's type is Condition, for which the inherited Push would compute a number; this one
// pushes the SQL text itself.
void SqlCallNode::Push(EVALUATOR&)
{
    PushText(rawText);
}
