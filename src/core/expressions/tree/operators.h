// How tightly the operators bind, and walking a row of operators that bind alike.
#pragma once

#include "foundation/errors/unwinding.h"

#include <morvane/expression_tree.h>

enum class Precedence { None, Or, And, Not, Comparison, Concatenation, Sum, Product, Power, Sign, Subscript };

constexpr Precedence PrecedenceOf(node_operator code)
{
    using enum node_operator;
    switch (code) {
    case Or:
    case Xor: return Precedence::Or;
    case And: return Precedence::And;
    case Not: return Precedence::Not;
    case Concatenate: return Precedence::Concatenation;
    case Add:
    case Subtract: return Precedence::Sum;
    case Multiply:
    case Divide:
    case Modulus: return Precedence::Product;
    case Power: return Precedence::Power;
    case Negate: return Precedence::Sign;
    case Index:
    case Slice: return Precedence::Subscript;
    default: return IsComparison(code) ? Precedence::Comparison : Precedence::None;
    }
}

// AND, OR, XOR and NOT, which take their operands as truth values.
constexpr bool IsLogical(node_operator code)
{
    return code >= node_operator::Not && code <= node_operator::Xor;
}

// The operator that stands before this one in a row such as a + b - c, or null.
inline OperatorNode* PreviousInRun(const OperatorNode& step)
{
    OperatorNode* const left = AsOperator(&step.Left());
    const Precedence precedence = PrecedenceOf(step.Code());
    const bool continues = left && step.Kind() == NodeKind::Binary && precedence != Precedence::Subscript &&
                           PrecedenceOf(left->Code()) == precedence;
    return continues ? left : nullptr;
}

// The operators of such a row, from left to right. As a tree the row is as deep as it is long, so a generated filter
// with thousands of terms would exhaust the thread's stack if it were walked by recursion.
class OperatorRun {
public:
    explicit OperatorRun(OperatorNode& last)
    {
        size_t count = 0;
        for (const OperatorNode* step = &last; step; step = PreviousInRun(*step))
            ++count;
        if (count > shortRun.size())
            longRun->resize(count);
        steps = {count > shortRun.size() ? longRun->data() : shortRun.data(), count};
        for (OperatorNode* step = &last; count; step = PreviousInRun(*step))
            steps[--count] = step;
    }

    OperatorNode& First() const { return *steps.front(); }
    std::span<OperatorNode* const> All() const { return steps; }
    std::span<OperatorNode* const> AfterFirst() const { return steps.subspan(1); }

private:
    std::array<OperatorNode*, 32> shortRun;
    Unwound<std::vector<OperatorNode*>> longRun;
    std::span<OperatorNode*> steps;
};
