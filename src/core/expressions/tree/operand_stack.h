// Gathering the operands of one operation on the value stack.
#pragma once

#include <morvane/expression_tree.h>

// The value stack has few entries, and an expression may nest far deeper than that. So when the stack fills up, the
// operands pushed so far are taken off it while the next one is computed.
class OperandStack {
public:
    explicit OperandStack(EVALUATOR& evaluator, unsigned alreadyPushed = 0)
        : evaluator{evaluator}, pushed{alreadyPushed}
    {
    }

    // A null operand is the empty text.
    void Push(node* operand);
    long Long(node& operand);

private:
    bool MustMakeRoomFor(node& operand) const;

    EVALUATOR& evaluator;
    unsigned pushed;
};
