// Writes operators for a WHERE clause.
#pragma once

#include "core/expressions/printing/operator_writer.h"

class ServerFunction;

// SQL takes only conditions as the operands of AND, OR and NOT, and has forms of its own for some comparisons.
class SqlConditionWriter final : public OperatorWriter {
public:
    using OperatorWriter::OperatorWriter;

private:
    void WriteNot(OperatorNode& tree) override;
    void WriteBinary(OperatorNode& tree) override;
    void WriteOperator(node_operator code) override;
    void WriteOperand(OperatorNode& parent, Side side) override;

    // Each of these writes the operation if it has that form, and answers whether it did.
    bool WritePrefixTest(OperatorNode& tree);
    bool WriteMatch(OperatorNode& tree);
    bool WriteSubstringTest(OperatorNode& tree);
    bool WriteNullTest(OperatorNode& tree);
    bool WriteByTypeOfVariable(OperatorNode& tree);

    void WriteThrough(const ServerFunction& function, Side side, node& operand);
    void WriteEquality(const ServerFunction& function, node& left, node& right);
    void WriteLike(const ServerFunction& function, node& value, std::string_view pattern);

    std::string TextOf(node& operand);
    // True when the operand differs from row to row, so that its present value may not stand in for it.
    bool ReadsColumn(node& operand) const;
    // The number that an argument has for every row, if there is one.
    std::optional<long> FixedNumber(node* argument, std::optional<long> omitted = std::nullopt);
    // The call, when the comparison is call <> 0.
    CallNode* TestedCall(OperatorNode& tree, func_type function);
};
