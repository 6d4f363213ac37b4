/*
 * Writes an operator tree back as text that parses to the same shape. Write sends negation, sign
 * and subscripts to methods of their own and writes all other operators as a run from left to
 * right. Operands go through WriteOperand, which picks a constant or WriteUnder, and from there
 * back to the print engine, which calls the printing form chosen for the whole print. The virtual
 * methods let a subclass change single steps while the order of writing stays here.
 */
#include "core/expressions/printing/operator_writer.h"

namespace {

using enum node_operator;

// By operator code.
constexpr const char* kOperatorTexts[] = {
    "[",    "[",   " ^ ", " * ",  " / ",  " % ", "",      " + ",  " - ",   " & ", " = ",
    " <> ", " < ", " > ", " <= ", " >= ", "",    " AND ", " OR ", " XOR ", ", ",  " : ",
};
// This compares only the number of entries. Their order must follow the enumerators of
// node_operator, because the code is used as the index.
static_assert(std::size(kOperatorTexts) == static_cast<size_t>(Colon) + 1);

} // namespace

void OperatorWriter::Write(OperatorNode& tree)
{
    if (tree.Code() == Not)
        return WriteNot(tree);
    if (tree.Code() == Negate)
        return WriteMinus(tree);
    if (PrecedenceOf(tree.Code()) == Precedence::Subscript) {
        WriteUpToClosingBracket(tree);
        return printer.OutText(']');
    }

    // A run such as a + b + c is written in a loop: the first step gives a + b, and each later one
    // adds its operator and right operand. A long run thus needs no deep recursion.
    const OperatorRun run{tree};
    WriteBinary(run.First());
    for (OperatorNode* step : run.AfterFirst()) {
        WriteOperator(step->Code());
        WriteOperand(*step, Side::Right);
    }
}

void OperatorWriter::WriteNot(OperatorNode& tree)
{
    printer.OutText('~');
    // Whether parentheses are needed is settled after the operand is written, so its starting
    // place is kept for inserting them.
    const size_t start = printer.Written().size();
    WriteOperand(tree, Side::Left);
    // Two in a row would cancel, and leave a number where there was a truth value.
    if (const OperatorNode* operand = AsOperator(&tree.Left()); operand && operand->Code() == Not)
        printer.Parenthesise(start);
}

// Two minus signs in a row begin a comment in SQL.
void OperatorWriter::WriteMinus(OperatorNode& tree)
{
    printer.OutText('-');
    const size_t start = printer.Written().size();
    WriteOperand(tree, Side::Left);
    // The written text is tested, not the node, because a negative value also begins with a minus:
    // negating -5 gives -(-5).
    if (printer.Written().substr(start).starts_with('-'))
        printer.Parenthesise(start);
}

// The language reads one pair of brackets after a name: it cannot subscript a value, and a[1][2] is written a[1, 2].
void OperatorWriter::WriteUpToClosingBracket(OperatorNode& tree)
{
    // For a[1, 2:3] the inner call writes a[1, then follow the comma and 2 : 3, and Write adds the
    // one closing bracket.
    if (OperatorNode* const outer = AsOperator(&tree.Left()); outer && outer->Code() == Index && !printer.WritesSql()) {
        WriteUpToClosingBracket(*outer);
        WriteOperator(Comma);
    } else {
        const bool expanding = printer.Expanding();
        // The subscripted variable must appear by name. The former setting is restored before the
        // subscript, which may be expanded.
        printer.Expand(false);
        WriteOperand(tree, Side::Left);
        printer.Expand(expanding);
        WriteOperator(tree.Code());
    }

    if (tree.Code() == Index)
        return WriteOperand(tree, Side::Right);
    printer.Print(evaluator, &tree.Right());
    WriteOperator(Colon);
    printer.Print(evaluator, &static_cast<SliceNode&>(tree).End());
}

void OperatorWriter::WriteBinary(OperatorNode& tree)
{
    WriteOperand(tree, Side::Left);
    WriteOperator(tree.Code());
    WriteOperand(tree, Side::Right);
}

void OperatorWriter::WriteOperator(node_operator code)
{
    printer.OutText(kOperatorTexts[static_cast<size_t>(code)]);
}

void OperatorWriter::WriteOperand(OperatorNode& parent, Side side)
{
    node& operand = side == Side::Left ? parent.Left() : parent.Right();
    // The temporary constant lives until Print returns, so nothing may keep a pointer to it.
    if (MustStayNumber(parent, side))
        printer.Print(evaluator, MakeConstant(operand, evaluator).get());
    else
        WriteUnder(PrecedenceOf(parent.Code()), side, operand);
}

void OperatorWriter::WriteUnder(Precedence precedence, Side side, node& operand)
{
    const OperatorNode* const inner = AsOperator(&operand);
    // Equal precedence needs parentheses only on the right: (a - b) - c loses them and a - (b - c)
    // keeps them. A sign needs none, as the parser binds it tighter than any infix operator.
    const bool enclose = inner && inner->Code() != Negate &&
                         (PrecedenceOf(inner->Code()) < precedence ||
                          (PrecedenceOf(inner->Code()) == precedence && side == Side::Right));
    printer.OutText(enclose ? "(" : "");
    printer.Print(evaluator, &operand);
    printer.OutText(enclose ? ")" : "");
}

bool OperatorWriter::IsColumn(node& operand) const
{
    const NameNode* const name = AsName(&operand);
    return name && printer.Context()->ColumnText(&name->Variable());
}

bool OperatorWriter::IsExpanded(node& operand) const
{
    return printer.Expanding() && operand.IsVariable() && !IsColumn(operand);
}

// An expanded variable is written as a string. That changes the meaning of a number in two places: '0' is true, and
// '10' is less than '9'.
bool OperatorWriter::MustStayNumber(OperatorNode& parent, Side side) const
{
    node& operand = side == Side::Left ? parent.Left() : parent.Right();
    if (operand.Type() == node_type::String || !IsExpanded(operand))
        return false;
    // Only a false number is at risk here: 0 would become '0', which is true, whereas 5 and '5'
    // are both true.
    if (IsLogical(parent.Code()))
        return !operand.Bool(evaluator);
    if (!IsComparison(parent.Code()))
        return false;
    node& other = side == Side::Left ? parent.Right() : parent.Left();
    // With 10 and 9 in two expanded variables, both sides stay numbers and 10 > 9 holds. Against a
    // plain number, one quoted side does no harm.
    return other.Type() == node_type::String || IsExpanded(other);
}
