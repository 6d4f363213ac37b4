// The values of operators.
#include <morvane/expression_tree.h>

#include "core/any/value_rules.h"
#include "core/expressions/tree/operand_stack.h"
#include "core/expressions/tree/operators.h"
#include "core/expressions/tree/subscripts.h"
#include "core/numbers/number_text.h"

#include <morvane/arithmetic.h>
#include <morvane/strings.h>
#include <morvane/value_stack.h>

namespace {

using enum node_operator;

// Arithmetic is Real even between integers, so 1 + 2 has the type Real; an indexed element takes
// the type of the variable it comes from.
node_type ResultType(node_operator code, const node& left)
{
    if (code == Index)
        return left.Type();
    if (code == Slice || code == Concatenate)
        return node_type::String;
    return IsComparison(code) || IsLogical(code) ? node_type::Condition : node_type::Real;
}

bool IsInteger(const node& operand)
{
    return operand.Type() <= node_type::Long;
}

// Mor$realdistinct is asked first, so two values it does not tell apart rank as equal even if one
// is slightly smaller.
int CompareReals(double left, double right)
{
    return Mor$realdistinct(left, right) ? (left < right ? -1 : 1) : 0;
}

// Integers are compared as integers, and two Strings as text. Every other pair is compared as
// numbers, so the text 10 is greater than the number 9. The left value is stored first because C++
// does not fix the order in which arguments are evaluated.
int CompareOperands(EVALUATOR& evaluator, node& left, node& right)
{
    if (IsInteger(left) && IsInteger(right)) {
        const long value = left.Long(evaluator);
        return ThreeWay(value, right.Long(evaluator));
    }
    if (left.Type() != node_type::String || right.Type() != node_type::String) {
        const double value = left.Real(evaluator);
        return CompareReals(value, right.Real(evaluator));
    }
    OperandStack operands{evaluator};
    operands.Push(&left);
    operands.Push(&right);
    return Mor$StackCompare();
}

// The caller must pass a comparison: any code not listed is treated as greater or equal.
bool Satisfies(node_operator comparison, int order)
{
    switch (comparison) {
    case Equal: return order == 0;
    case NotEqual: return order != 0;
    case Less: return order < 0;
    case Greater: return order > 0;
    case LessOrEqual: return order <= 0;
    default: return order >= 0;
    }
}

// In a = b = c, the truth of a = b is compared with c.
bool Compare(EVALUATOR& evaluator, OperatorNode& last)
{
    const OperatorRun run{last};
    const OperatorNode& first = run.First();
    bool truth = Satisfies(first.Code(), CompareOperands(evaluator, first.Left(), first.Right()));
    // The truth so far takes part as 1 or 0. In 3 > 2 > 1 the first step gives 1, and 1 > 1 makes
    // the whole false.
    for (const OperatorNode* step : run.AfterFirst())
        truth = Satisfies(step->Code(), CompareReals(truth, step->Right().Real(evaluator)));
    return truth;
}

// Keeps one running truth from left to right and skips a right operand that cannot change it. Or
// and Xor bind alike and may share a row: in 1 OR x XOR 1, x is not evaluated, and the last step
// turns true into false.
bool Connect(EVALUATOR& evaluator, OperatorNode& last)
{
    const OperatorRun run{last};
    bool truth = run.First().Left().Bool(evaluator);
    for (const OperatorNode* step : run.All()) {
        node& right = step->Right();
        switch (step->Code()) {
        case And: truth = truth && right.Bool(evaluator); break;
        case Or: truth = truth || right.Bool(evaluator); break;
        default: truth = truth != right.Bool(evaluator); break;
        }
    }
    return truth;
}

// Works from left to right, so 10 - 4 - 3 goes from 10 to 6 to 3, and 2 ^ 3 ^ 2 nested to the left
// gives 8 and then 64.
double Calculate(EVALUATOR& evaluator, OperatorNode& last)
{
    const OperatorRun run{last};
    double value = run.First().Left().Real(evaluator);
    for (const OperatorNode* step : run.All()) {
        const double right = step->Right().Real(evaluator);
        switch (step->Code()) {
        case Add: value += right; break;
        case Subtract: value -= right; break;
        case Multiply: value *= right; break;
        case Divide: value /= right; break;
        case Modulus: value = Mor$modulus(false, value, right); break;
        default: value = Mor$realpower(value, right); break;
        }
    }
    return value;
}

void Join(EVALUATOR& evaluator, OperatorNode& last)
{
    const OperatorRun run{last};
    run.First().Left().Push(evaluator);
    for (const OperatorNode* step : run.All()) {
        // The text joined so far already takes one entry, hence the 1. It lets OperandStack set
        // that entry aside when the right operand needs room, and each round ends with one entry
        // again.
        OperandStack operands{evaluator, 1};
        operands.Push(&step->Right());
        Mor$StackConcat();
    }
}

} // namespace

// A missing right operand makes the node unary. The left one must be present, and its type is read
// by the base class before the pointer is moved.
OperatorNode::OperatorNode(node_operator code, NodePtr left, NodePtr right)
    : node{right ? NodeKind::Binary : NodeKind::Unary, ResultType(code, *left)},
      operands_{std::move(left), std::move(right)}, code_{code}
{
}

// Takes a row of operators apart from its end, so that the destructors do not nest.
OperatorNode::~OperatorNode()
{
    // The left operand is moved out before its old owner goes, so that owner's destructor finds
    // nothing to descend into. The loop stops at a shared node, whose operands are still in use
    // elsewhere.
    NodePtr left = std::move(operands_[0]);
    while (AsOperator(left.get()) && !left->IsShared())
        left = std::move(left->Operands().front());
}

std::span<NodePtr> OperatorNode::Operands()
{
    return std::span{operands_}.first(Kind() == NodeKind::Unary ? 1 : 2);
}

NodePtr OperatorNode::Copy()
{
    return NewNode<OperatorNode>(code_, Left().Share(), operands_[1] ? Right().Share() : nullptr);
}

long OperatorNode::Long(EVALUATOR& evaluator)
{
    // Subtracting as unsigned avoids signed overflow: the smallest long wraps round to itself.
    if (code_ == Negate)
        return static_cast<long>(0UL - Left().Long(evaluator));
    if (code_ == Not)
        return !Left().Bool(evaluator);
    if (IsLogical(code_))
        return Connect(evaluator, *this);
    if (IsComparison(code_))
        return Compare(evaluator, *this);
    return TruncateToLong(Real(evaluator));
}

double OperatorNode::Real(EVALUATOR& evaluator)
{
    switch (PrecedenceOf(code_)) {
    // Ends the exchange between Long and Real: a code without precedence would otherwise be passed
    // from one to the other for ever.
    case Precedence::None: return 0;
    case Precedence::Sum:
    case Precedence::Product:
    case Precedence::Power: return Calculate(evaluator, *this);
    case Precedence::Sign: return -Left().Real(evaluator); // minus 0 is -0.0, whose reciprocal is minus infinity
    case Precedence::Concatenation: Join(evaluator, *this); return Mor$PopReal();
    // The temporary UfoPtr lives to the end of the full expression, so the element's view still
    // exists while its value is read.
    case Precedence::Subscript: return Readable(UfoPtr{MakeUfo(evaluator)}.get(), evaluator).Real();
    default: return Long(evaluator);
    }
}

void OperatorNode::Push(EVALUATOR& evaluator)
{
    if (code_ == Concatenate)
        return Join(evaluator, *this);
    // Comparisons and logical operators are pushed as reals too, as 1 or 0.
    if (PrecedenceOf(code_) != Precedence::Subscript)
        return Mor$PushReal(Real(evaluator));

    const UfoPtr part{MakeUfo(evaluator)};
    Readable(part.get(), evaluator).Push();
    Mor$StackHeap();
}
