/*
 * Writes operators as SQL conditions, turning some calls of the language into LIKE, IS NULL or a
 * server function. WriteBinary offers the first step of a run to several special writers in turn
 * and falls back on the base class. Values the program knows are computed while printing, whereas
 * anything that reads a column must remain for the server, so ReadsColumn is asked before a value
 * that is not constant is fixed. What the server cannot express aborts the print.
 */
#include "core/expressions/printing/sql_conditions.h"

#include "core/expressions/printing/server_function.h"
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"

#include <morvane/patterns.h>

namespace {

using enum node_operator;

bool IsSameOnEveryServer(node_operator code)
{
    // These are written without asking the context, and WriteByTypeOfVariable leaves them alone
    // too.
    return code == Add || code == Subtract || code == Multiply || code == Divide || code == And || code == Or;
}

// Servers disagree on how to escape these in a LIKE pattern, so a text that holds one is not turned into a pattern.
bool HasSqlWildcard(std::string_view text)
{
    return text.find_first_of("%_") != text.npos;
}

bool IsVariableOrCall(const node* operand)
{
    return operand && (operand->IsVariable() || operand->Kind() == NodeKind::Call);
}

NodePtr AsCondition(node& operand)
{
    // NOT, AND and OR need conditions as operands in SQL, so a plain value is wrapped first and an
    // existing condition is used as it is.
    return operand.Type() == node_type::Condition ? operand.Share() : WrapAsCondition(operand.Share());
}

} // namespace

void SqlConditionWriter::WriteNot(OperatorNode& tree)
{
    // The parentheses are unconditional, so the precedence of the operand does not matter.
    printer.OutText("NOT (");
    printer.Print(evaluator, AsCondition(tree.Left()).get());
    printer.OutText(')');
}

void SqlConditionWriter::WriteOperand(OperatorNode& parent, Side side)
{
    if (parent.Code() != And && parent.Code() != Or)
        return OperatorWriter::WriteOperand(parent, side);
    // WriteUnder judges the wrapped node, not the original, so the parentheses fit what is really
    // written. The temporary lives until the call returns.
    WriteUnder(PrecedenceOf(parent.Code()), side, *AsCondition(side == Side::Left ? parent.Left() : parent.Right()));
}

void SqlConditionWriter::WriteOperator(node_operator code)
{
    // The context may write the operator through the printer itself, which is why it receives the
    // printer. In that case nothing is added here.
    const int answer =
        IsSameOnEveryServer(code) ? SqlContext::UsualOperator : printer.Context()->OperatorText(code, &printer);
    if (answer == SqlContext::NoSuchOperator)
        printer.Abort();
    else if (answer != SqlContext::OperatorWritten)
        OperatorWriter::WriteOperator(code);
}

void SqlConditionWriter::WriteBinary(OperatorNode& tree)
{
    // Each writer either writes the whole comparison and answers true, or answers false before
    // writing anything. A new one must keep to this, or the next would append to a half-written
    // condition.
    if (WritePrefixTest(tree) || WriteMatch(tree) || WriteSubstringTest(tree) || WriteNullTest(tree) ||
        WriteByTypeOfVariable(tree))
        return;
    OperatorWriter::WriteBinary(tree);
}

// SUB(x, 1, 3) = 'abc'
bool SqlConditionWriter::WritePrefixTest(OperatorNode& tree)
{
    const CallNode* const sub = AsCall(&tree.Left(), func_type::Sub);
    if (tree.Code() != Equal || !sub || !tree.Right().IsConstant() || !IsVariableOrCall(sub->Argument(0)))
        return false;
    const std::string prefix = TextOf(tree.Right());
    // The length must match the text exactly: SUB(x, 1, 3) = 'abc' becomes x LIKE 'abc%', but with
    // a length of 5 the comparison is no prefix test. An omitted start or length matches nothing
    // here.
    if (HasSqlWildcard(prefix) || FixedNumber(sub->Argument(1)) != 1 ||
        FixedNumber(sub->Argument(2)) != std::ssize(prefix))
        return false;
    WriteLike({}, *sub->Argument(0), prefix + '%');
    return true;
}

// MATCH(value, pattern, mode) <> 0
bool SqlConditionWriter::WriteMatch(OperatorNode& tree)
{
    const CallNode* const match = TestedCall(tree, func_type::Match);
    if (!match || !match->Argument(0) || !match->Argument(1))
        return false;
    // An omitted mode counts as Wild. A mode that reads a column is unknown now, so the call is
    // not translated.
    const std::optional<long> mode = FixedNumber(match->Argument(2), MatchMode::Wild);
    if (!mode)
        return false;
    node& value = *match->Argument(0);
    node& pattern = *match->Argument(1);
    const bool caseBlind = *mode & MatchMode::NoCase;
    const ServerFunction upper = caseBlind ? ServerFunction{*printer.Context(), "UPPER"} : ServerFunction{};

    switch (*mode & MatchMode::KindMask) {
    case MatchMode::Simple: WriteEquality(upper, value, pattern); return true;
    case MatchMode::Wild: {
        // The wildcards can be translated only in a pattern whose text is known while printing.
        if (ReadsColumn(pattern))
            return false;
        // MATCH ignores the padding of its pattern; LIKE would not.
        std::string text{Clipped(TextOf(pattern))};
        // This test must come before the replacements, which put % and _ into the text themselves:
        // AB*? becomes AB%_.
        if (HasSqlWildcard(text))
            return false;
        // WriteLike puts UPPER around the value only, so the pattern is converted here.
        if (caseBlind)
            Mor$isfupper(text.data(), text.size());
        std::ranges::replace(text, '?', '_');
        std::ranges::replace(text, '*', '%');
        WriteLike(upper, value, text);
        return true;
    }
    case MatchMode::Soundex:
        if (const ServerFunction soundex{*printer.Context(), "SOUNDEX"}; soundex.Exists())
            WriteEquality(soundex, value, pattern);
        else
            printer.Abort();
        return true;
    // Other kinds are left to the usual writing of the call, which aborts if the server has no
    // such function.
    default: return false;
    }
}

// INSTRING('abc', x, 1, 1) <> 0
bool SqlConditionWriter::WriteSubstringTest(OperatorNode& tree)
{
    const CallNode* const search = TestedCall(tree, func_type::Instring);
    if (!search || !search->Argument(0) || !search->Argument(0)->IsConstant() || !IsVariableOrCall(search->Argument(1)))
        return false;
    const std::string sought = TextOf(*search->Argument(0));
    // An omitted step counts as the length of the sought text: for 'abc' that is 3, so the call is
    // not translated, but for a single character it is 1 and passes. An omitted start counts as 1.
    if (sought.empty() || HasSqlWildcard(sought) || FixedNumber(search->Argument(2), std::ssize(sought)) != 1 ||
        FixedNumber(search->Argument(3), 1) != 1)
        return false;
    WriteLike({}, *search->Argument(1), '%' + sought + '%');
    return true;
}

// NULL(x) = 1
bool SqlConditionWriter::WriteNullTest(OperatorNode& tree)
{
    const CallNode* const test = AsCall(&tree.Left(), func_type::Null);
    if ((tree.Code() != Equal && tree.Code() != NotEqual) || !test || !AsName(test->Argument(0)) ||
        !tree.Right().IsConstant())
        return false;
    // NULL(x) = 1 compares true with true and asks for null; NULL(x) = 0 asks for not null;
    // NULL(x) <> 0 compares false with false and asks for null again.
    const bool wantsNull = (tree.Code() == Equal) == (tree.Right().Long(evaluator) != 0);
    printer.Print(evaluator, test->Argument(0));
    printer.OutText(wantsNull ? " IS NULL " : " IS NOT NULL ");
    return true;
}

// Dates, times and strings are spelled as the server wants them.
bool SqlConditionWriter::WriteByTypeOfVariable(OperatorNode& tree)
{
    const NameNode* const name = AsName(&tree.Left());
    if (!name || IsSameOnEveryServer(tree.Code()) || IsColumn(tree.Right()))
        return false;
    SqlContext& context = *printer.Context();
    const int type = name->Variable().Type();

    // The right side is computed here and handed over as a literal, which works only if it reads
    // no column.
    if ((type == TypeCode::Date || type == TypeCode::Time) && !ReadsColumn(tree.Right())) {
        WriteOperand(tree, Side::Left);
        WriteOperator(tree.Code());
        const long value = tree.Right().Long(evaluator);
        printer.OutText(type == TypeCode::Date ? context.DateLiteral(value) : context.TimeLiteral(value));
        return true;
    }
    // The type codes from String to Pstring are treated as one unbroken range of string types.
    if (type < TypeCode::String || type > TypeCode::Pstring)
        return false;

    // Both start as null, which OutText ignores, so a context that sets neither adds nothing.
    const char* prefix = nullptr;
    const char* suffix = nullptr;
    context.StringWrap(&prefix, &suffix);
    const auto writeWrapped = [&](Side side) {
        printer.OutText(prefix);
        WriteOperand(tree, side);
        printer.OutText(suffix);
    };
    writeWrapped(Side::Left);
    WriteOperator(tree.Code());
    writeWrapped(Side::Right);
    return true;
}

void SqlConditionWriter::WriteThrough(const ServerFunction& function, Side side, node& operand)
{
    // Inside a function's parentheses the operand needs none of its own. Without them it stands
    // next to = or LIKE and is enclosed as an operand of a comparison would be.
    const Precedence precedence = function.HasParentheses() ? Precedence::None : Precedence::Comparison;
    function.Write(printer, [&] { WriteUnder(precedence, side, operand); });
}

void SqlConditionWriter::WriteEquality(const ServerFunction& function, node& left, node& right)
{
    WriteThrough(function, Side::Left, left);
    printer.OutText(" = ");
    WriteThrough(function, Side::Right, right);
}

void SqlConditionWriter::WriteLike(const ServerFunction& function, node& value, std::string_view pattern)
{
    WriteThrough(function, Side::Left, value);
    printer.OutText(" LIKE '");
    printer.OutQuoted(pattern);
    printer.OutText('\'');
}

// Evaluates the operand at once, so callers first make sure that it is constant or reads no
// column.
std::string SqlConditionWriter::TextOf(node& operand)
{
    operand.Push(evaluator);
    return PopText();
}

bool SqlConditionWriter::ReadsColumn(node& operand) const
{
    for (std::vector<node*> pending{&operand}; !pending.empty();) {
        node* const part = pending.back();
        pending.pop_back();
        // Raw SQL text counts as a column, since only the server can give it a value. The list of
        // pending nodes replaces recursion.
        if (IsColumn(*part) || AsCall(part, func_type::Sql))
            return true;
        for (const NodePtr& inner : part->Operands()) {
            if (inner)
                pending.push_back(inner.get());
        }
    }
    return false;
}

// An omitted argument gives the caller's default, while one that reads a column gives no number,
// so a comparison with an expected value fails.
std::optional<long> SqlConditionWriter::FixedNumber(node* argument, std::optional<long> omitted)
{
    if (!argument)
        return omitted;
    return ReadsColumn(*argument) ? std::nullopt : std::optional{argument->Long(evaluator)};
}

CallNode* SqlConditionWriter::TestedCall(OperatorNode& tree, func_type function)
{
    // Only the form <> 0 is recognised; MATCH(...) = 1 is not. The right side is evaluated only
    // once it is known to be constant.
    const bool testsTruth = tree.Code() == NotEqual && tree.Right().IsConstant() && tree.Right().Real(evaluator) == 0;
    return testsTruth ? AsCall(&tree.Left(), function) : nullptr;
}
