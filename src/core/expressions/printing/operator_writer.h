// Writes operators with their operands, and the parentheses that keep the shape of the tree.
#pragma once

#include "core/expressions/tree/operators.h"

#include <morvane/expression_printing.h>

class OperatorWriter {
public:
    OperatorWriter(EVALUATOR& evaluator, PrintEngine& printer) : evaluator{evaluator}, printer{printer} {}

    void Write(OperatorNode& tree);

protected:
    enum class Side { Left, Right };

    virtual void WriteNot(OperatorNode& tree);
    // Writes the first operator of a row with both its operands.
    virtual void WriteBinary(OperatorNode& tree);
    virtual void WriteOperator(node_operator code);
    virtual void WriteOperand(OperatorNode& parent, Side side);

    // Writes a node that stands on that side of an operator which binds so tightly.
    void WriteUnder(Precedence precedence, Side side, node& operand);
    bool IsColumn(node& operand) const;

    EVALUATOR& evaluator;
    PrintEngine& printer;

private:
    void WriteMinus(OperatorNode& tree);
    void WriteUpToClosingBracket(OperatorNode& tree);
    bool IsExpanded(node& operand) const;
    bool MustStayNumber(OperatorNode& parent, Side side) const;
};
