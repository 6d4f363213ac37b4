// Elements and slices of variables.
#include "core/expressions/tree/subscripts.h"

#include "foundation/errors/unwinding.h"

#include <morvane/error_codes.h>
#include <morvane/evaluate.h>
#include <morvane/ufo_structures.h>

namespace {

// An array has no value of its own.
bool LacksSubscript(const Ufo& variable)
{
    return variable.Max() > 0 && dynamic_cast<const ArrayUfo*>(&variable);
}

// Only views of text in memory can be sliced.
unsigned SliceLimitOf(const Ufo& whole)
{
    // Zero for anything that is not such a view, which makes every position fall outside.
    const auto* view = dynamic_cast<const VarUfo*>(&whole);
    return view ? view->SliceLimit() : 0;
}

bool HasPart(const Ufo& whole, long index)
{
    // A group is judged by its elements even if it has none, and is not taken for text. Testing
    // index >= 1 first keeps negative numbers from the cast: with 5 elements, 1 to 5 pass, while 0
    // and 6 do not.
    const bool hasElements = whole.Max() > 0 || whole.Type() == TypeCode::Group;
    return index >= 1 && static_cast<unsigned>(index) <= (hasElements ? whole.Max() : SliceLimitOf(whole));
}

// Returns null so that a caller can report the error and give up in one expression.
Ufo* RefuseSubscript(EVALUATOR& evaluator)
{
    evaluator.Error(static_cast<int>(Error::InvalidExpression), nullptr);
    return nullptr;
}

} // namespace

const Ufo& Readable(const Ufo* variable, EVALUATOR& evaluator)
{
    if (variable && !LacksSubscript(*variable))
        return *variable;
    RefuseSubscript(evaluator);
    // Being static, the empty value outlives the call and can be returned by reference; all failed
    // reads share it.
    static const StrValueUfo nothing;
    return nothing;
}

Ufo* OperatorNode::MakeUfo(EVALUATOR& evaluator)
{
    if (code_ != node_operator::Index)
        return nullptr;
    // Subscripts nest through this call: for a[2][3] the left operand first makes the view of
    // a[2]. The owner keeps that view until Select has picked the part.
    const Unwound<UfoPtr> owner{Left().MakeUfo(evaluator)};
    const Ufo* const whole = owner->get();
    const long index = Right().Long(evaluator);
    return whole && HasPart(*whole, index) ? whole->Select(index) : RefuseSubscript(evaluator);
}

SliceNode::SliceNode(NodePtr text, NodePtr start, NodePtr end)
    : OperatorNode{node_operator::Slice, std::move(text), std::move(start)}
{
    // The base class takes only two operands, so the end of the slice is put in the third slot
    // afterwards.
    operands_[2] = std::move(end);
}

NodePtr SliceNode::Copy()
{
    return NewNode<SliceNode>(Left().Share(), Right().Share(), End().Share());
}

Ufo* SliceNode::MakeUfo(EVALUATOR& evaluator)
{
    const Unwound<UfoPtr> owner{Left().MakeUfo(evaluator)};
    const Ufo* const whole = owner->get();
    const long first = Right().Long(evaluator);
    const long last = End().Long(evaluator);
    // The order of the tests matters: once first is at least 1 and not beyond last, last is
    // positive and can be cast. With a limit of 10, 3 to 5 passes, while 0 to 2, 5 to 3 and 8 to
    // 11 are refused.
    const bool inside = whole && first >= 1 && first <= last && static_cast<unsigned>(last) <= SliceLimitOf(*whole);
    return inside ? whole->Select(first, last) : RefuseSubscript(evaluator);
}
