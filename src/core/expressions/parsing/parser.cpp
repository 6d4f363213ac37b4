/*
 * Reads an expression by precedence climbing and builds its tree, measuring the depth of each
 * operator and call node. ParseR binds the built-in names if needed, sets up a lexer and lets one
 * Grammar take tokens until none continues the expression. The routines of Grammar share that
 * lexer, which also carries a failure: one routine calls Fail, and the others then find no token
 * to accept and hand null upwards. ParseR finally turns the lexer's state into positions, flags
 * and an error, which stay readable until the next parse.
 */
#include "core/expressions/parsing/parser.h"

#include "core/expressions/evaluation/function_table.h"
#include "core/expressions/parsing/lexer.h"
#include "core/expressions/tree/operators.h"

#include <morvane/errors.h>
#include <morvane/evaluate.h>

namespace {

using enum node_operator;

// Two tokens that make one comparison.
struct OperatorPair {
    node_operator first;
    node_operator second;
    node_operator meaning;
};

constexpr OperatorPair kOperatorPairs[] = {
    {Less, Greater, NotEqual},   {Less, Equal, LessOrEqual},       {Greater, Equal, GreaterOrEqual},
    {Equal, Less, LessOrEqual},  {Equal, Greater, GreaterOrEqual}, {Not, Equal, NotEqual},
    {Not, Less, GreaterOrEqual}, {Not, Greater, LessOrEqual},
};

Precedence Tighter(Precedence precedence)
{
    return static_cast<Precedence>(static_cast<int>(precedence) + 1);
}

// Every routine answers null once the lexer has failed.
class Grammar {
public:
    Grammar(ExprLexer& lexer, EVALUATOR& evaluator) : lexer{lexer}, evaluator{evaluator} {}

    // An expression whose operators bind at least this tightly.
    NodePtr ParseExpression(Precedence loosest = Precedence::Or);

private:
    Precedence InfixPrecedence() const;
    node_operator TakeInfixOperator();
    NodePtr ParseNegation();
    NodePtr ParseSigned();
    NodePtr ParsePrimary();
    NodePtr ParseSubscripts(NodePtr variable);
    NodePtr ParseCall(NodePtr tree);
    int ParseArguments(CallNode& call);

    NodePtr Unary(node_operator code, NodePtr operand);
    NodePtr Binary(node_operator code, NodePtr left, NodePtr right);
    NodePtr Measured(NodePtr tree);
    NodePtr ClosedBy(Token closing, NodePtr tree);

    ExprLexer& lexer;
    EVALUATOR& evaluator;
    unsigned nesting = 0;
};

// The right operand is read one level tighter than its operator, so equal operators group to the
// left: in a - b - c the operand after the first minus stops before the second, and the loop
// builds (a - b) - c.
NodePtr Grammar::ParseExpression(Precedence loosest)
{
    // Parentheses, subscripts, arguments and right operands each come back here, so this one
    // counter bounds the recursion. The refused call leaves before the increment, which keeps the
    // counter balanced.
    if (nesting == ExprParser::DeepestNesting)
        return lexer.Fail();
    ++nesting;
    NodePtr tree = loosest <= Precedence::Not && lexer.At(Not) ? ParseNegation() : ParseSigned();
    while (tree && InfixPrecedence() >= loosest) {
        const node_operator code = TakeInfixOperator();
        tree = Binary(code, std::move(tree), ParseExpression(Tighter(PrecedenceOf(code))));
    }
    --nesting;
    return tree;
}

// After an operand, NOT can only begin a comparison.
Precedence Grammar::InfixPrecedence() const
{
    if (lexer.Current() != Token::Operator)
        return Precedence::None;
    return lexer.At(Not) ? Precedence::Comparison : PrecedenceOf(lexer.Code());
}

node_operator Grammar::TakeInfixOperator()
{
    const node_operator first = lexer.Code();
    lexer.Advance();
    for (const OperatorPair& pair : kOperatorPairs) {
        // The second token is taken only if it completes a pair, so < followed by an operand stays
        // Less, while NOT followed by < becomes GreaterOrEqual.
        if (pair.first == first && lexer.Accept(pair.second))
            return pair.meaning;
    }
    if (first == Not)
        lexer.Fail();
    return first;
}

NodePtr Grammar::ParseNegation()
{
    // An even number of NOTs leaves the operand as it is, without making it a truth value. The
    // operand takes in comparisons, so NOT a = b negates a = b.
    bool negated = false;
    while (lexer.Accept(Not))
        negated = !negated;
    NodePtr operand = ParseExpression(Precedence::Comparison);
    return negated ? Unary(Not, std::move(operand)) : std::move(operand);
}

// The sign covers only the primary after it, with its subscripts: -a ^ 2 is read as (-a) ^ 2. Each
// minus flips the flag and a plus leaves it.
NodePtr Grammar::ParseSigned()
{
    bool negative = false;
    for (; lexer.At(Add) || lexer.At(Subtract); lexer.Advance())
        negative ^= lexer.At(Subtract);
    NodePtr operand = ParsePrimary();
    return negative ? Unary(Negate, std::move(operand)) : std::move(operand);
}

NodePtr Grammar::ParsePrimary()
{
    if (lexer.Accept(Token::OpenParenthesis))
        return ClosedBy(Token::CloseParenthesis, ParseExpression());
    if (!lexer.AtOperand())
        return lexer.Fail();

    // Kept before TakeOperand, which moves the lexer on to the next token.
    const Token token = lexer.Current();
    NodePtr operand = lexer.TakeOperand();
    // Two operands in a row, as in 1 x, are an error after a literal. After a name the expression
    // just ends there, and the caller of ParseR may read on.
    if (token == Token::Literal && lexer.AtOperand())
        return lexer.Fail();
    if (token != Token::Name)
        return operand;
    if (!operand->IsVariable())
        return ParseCall(std::move(operand));
    return lexer.Accept(Token::OpenBracket) ? ParseSubscripts(std::move(operand)) : std::move(operand);
}

// Each subscript wraps what was built before: a[1, 2] becomes Index(Index(a, 1), 2). A slice must
// come last, so a[2, 3:5] is read, but a comma after the 5 fails at the closing bracket.
NodePtr Grammar::ParseSubscripts(NodePtr variable)
{
    do {
        NodePtr subscript = ParseExpression();
        if (lexer.Accept(Colon)) {
            NodePtr end = ParseExpression();
            if (!end)
                return nullptr;
            variable = Measured(NewNode<SliceNode>(std::move(variable), std::move(subscript), std::move(end)));
            break;
        }
        variable = Binary(Index, std::move(variable), std::move(subscript));
    } while (lexer.Accept(Comma));
    return ClosedBy(Token::CloseBracket, std::move(variable));
}

NodePtr Grammar::ParseCall(NodePtr tree)
{
    auto& call = static_cast<CallNode&>(*tree);
    if (lexer.Current() != Token::OpenParenthesis)
        return lexer.Fail();

    int count = 0;
    if (call.Function() == func_type::Sql) {
        // The text inside SQL( ) is taken before the lexer advances into it, because it need not
        // consist of tokens of this language. The count stays 0.
        static_cast<SqlCallNode&>(call).rawText = lexer.TakeRawText();
    } else {
        lexer.Advance();
        count = ParseArguments(call);
    }
    if (!evaluator.CheckArity(&call, count))
        return lexer.Fail();
    return ClosedBy(Token::CloseParenthesis, Measured(std::move(tree)));
}

// Answers the number of positions read, the omitted ones included.
int Grammar::ParseArguments(CallNode& call)
{
    if (lexer.Current() == Token::CloseParenthesis)
        return 0;
    int count = 0;
    // Omitted positions stay null but are counted: F(a,,b) gives 3. After a comma, a closing
    // parenthesis is no argument, so F(a,) fails.
    for (NodePtr& argument : call.Operands()) {
        ++count;
        if (!lexer.At(Comma))
            argument = ParseExpression();
        if (!lexer.Accept(Comma))
            return count;
    }
    // A comma was accepted after the last slot, or the function has no slots at all: there are too
    // many arguments.
    lexer.Fail();
    return count;
}

NodePtr Grammar::Unary(node_operator code, NodePtr operand)
{
    return operand ? Measured(NewNode<OperatorNode>(code, std::move(operand))) : nullptr;
}

NodePtr Grammar::Binary(node_operator code, NodePtr left, NodePtr right)
{
    // Only the right operand is tested, since callers pass a left one that was already read.
    return right ? Measured(NewNode<OperatorNode>(code, std::move(left), std::move(right))) : nullptr;
}

// A tree can be deeper than its text, for it takes in the trees of bound expressions.
NodePtr Grammar::Measured(NodePtr tree)
{
    std::span<NodePtr> nested = tree->Operands();
    // A step in a run such as a + b + c takes over the depth of the step to its left, so a long
    // run does not count as deep. Only its right operand can add to that.
    if (const OperatorNode* step = AsOperator(tree.get()); step && PreviousInRun(*step)) {
        tree->depth = step->Left().depth;
        nested = nested.subspan(1);
    }
    for (const NodePtr& operand : nested) {
        if (operand)
            tree->depth = std::max(tree->depth, operand->depth + 1);
    }
    return tree->depth <= ExprParser::DeepestNesting ? std::move(tree) : lexer.Fail();
}

NodePtr Grammar::ClosedBy(Token closing, NodePtr tree)
{
    return lexer.Accept(closing) ? std::move(tree) : lexer.Fail();
}

} // namespace

void ExprParser::RegisterBuiltins(scope* names)
{
    // Once the names are bound the scope is no longer empty, so repeated calls from ParseR return
    // here.
    if (!names || !names->IsEmpty())
        return;
    names->bind("AND", And);
    names->bind("NOT", Not);
    names->bind("OR", Or);
    names->bind("XOR", Xor);
    for (const BuiltInFunction& function : BuiltInFunctions())
        names->bind(function.name, function.number, function.result, function.greatest, function.least);
}

NodePtr ExprParser::ParseR(const char** text, scope& names)
{
    RegisterBuiltins(&names);
    ExprLexer lexer{*text, names};
    NodePtr tree = Grammar{lexer, evaluator}.ParseExpression();
    // These members must be set before ResumePosition is asked, as it chooses between them. After
    // a failure the caller's pointer stays at the start.
    start = *text;
    stop = lexer.TokenStart();
    // The last token decides, not the tree: a bad token right after a complete operand also fails
    // the parse, and the tree is dropped.
    failed = lexer.Current() == Token::Error;
    reachedEnd = lexer.Current() == Token::End;
    *text = ResumePosition();
    if (!failed)
        return tree;

    if (!lexer.UnboundName().empty()) {
        Error(static_cast<int>(Error::NotBound), lexer.UnboundName().c_str());
    } else if (CurrentError() == Error::None) {
        const std::string where = "at pos " + std::to_string(ErrorPosition() - start);
        Error(static_cast<int>(Error::InvalidExpression), where.c_str());
    }
    return nullptr;
}

NodePtr ExprParser::Parse(const char* text, scope& names)
{
    // The pointer moved here is the local copy, so the caller's text pointer is unaffected.
    NodePtr tree = ParseR(&text, names);
    return reachedEnd ? std::move(tree) : nullptr;
}

void ExprParser::Error(int code, const char* text)
{
    Mor$seterror(code);
    if (text)
        Mor$appendtoerror(text);
}

void ExprParser::RunTimeError(int code, const char* module)
{
    Mor$rterr(code, module);
}
