#include "core/expressions/parsing/lexer.h"

#include "core/expressions/parsing/literals.h"
#include "core/numbers/number_text.h"

#include <morvane/collation.h>

namespace {

struct Symbol {
    char character;
    Token token;
    node_operator code{};
};

constexpr Symbol kSymbols[] = {
    {'(', Token::OpenParenthesis},
    {')', Token::CloseParenthesis},
    {'[', Token::OpenBracket},
    {']', Token::CloseBracket},
    {'+', Token::Operator, node_operator::Add},
    {'-', Token::Operator, node_operator::Subtract},
    {'*', Token::Operator, node_operator::Multiply},
    {'/', Token::Operator, node_operator::Divide},
    {'%', Token::Operator, node_operator::Modulus},
    {'^', Token::Operator, node_operator::Power},
    {'&', Token::Operator, node_operator::Concatenate},
    {'=', Token::Operator, node_operator::Equal},
    {'<', Token::Operator, node_operator::Less},
    {'>', Token::Operator, node_operator::Greater},
    {'~', Token::Operator, node_operator::Not},
    {',', Token::Operator, node_operator::Comma},
    {':', Token::Operator, node_operator::Colon},
};

bool StartsName(const char* text)
{
    return *text == '_' || Mor$isfisalpha(*text == '?' ? text[1] : *text);
}

} // namespace

const char* EndOfName(const char* position)
{
    while (Mor$isfisalnum(*position) || *position == '_' || *position == ':')
        ++position;
    return *position == '#' || *position == '$' || *position == '"' ? position + 1 : position;
}

ExprLexer::ExprLexer(const char* text, const scope& names) : names{names}, position{text}, tokenStart{text}
{
    Advance();
}

void ExprLexer::Advance()
{
    if (token == Token::Error)
        return;
    operand.reset();
    tokenStart = position;
    token = Scan();
}

bool ExprLexer::Accept(Token wanted)
{
    if (token != wanted)
        return false;
    Advance();
    return true;
}

bool ExprLexer::Accept(node_operator wanted)
{
    return At(wanted) && Accept(Token::Operator);
}

NodePtr ExprLexer::TakeOperand()
{
    NodePtr taken = std::move(operand);
    Advance();
    return taken;
}

std::string ExprLexer::TakeRawText()
{
    SkipWhiteSpace();
    const char* const start = position;
    bool quoted = false;
    for (int open = 0; *position && (quoted || open > 0 || *position != ')'); ++position) {
        if (*position == '\'')
            quoted = !quoted;
        else if (!quoted)
            open += (*position == '(') - (*position == ')');
    }
    std::string text{start, position};
    Advance();
    return text;
}

std::nullptr_t ExprLexer::Fail()
{
    token = Token::Error;
    operand.reset();
    return nullptr;
}

void ExprLexer::SkipWhiteSpace()
{
    while (IsWhiteSpace(*position))
        ++position;
}

Token ExprLexer::Scan()
{
    SkipWhiteSpace();
    if (!*position)
        return Token::End;
    if (StartsName(position)) {
        const char* const start = std::exchange(position, EndOfName(position + 1));
        return ClassifyName(std::string_view{start, position}.substr(0, LongestBoundName));
    }
    if (IsDecimalDigit(*position) || *position == '.')
        return LiteralToken(ReadNumber(position));
    if (*position == '\'')
        return LiteralToken(ReadString(position));
    if (*position == '@')
        return LiteralToken(ReadPicture(position));
    return ScanSymbol();
}

Token ExprLexer::ScanSymbol()
{
    const auto symbol = std::ranges::find(kSymbols, *position, &Symbol::character);
    if (symbol == std::end(kSymbols))
        return Token::Error;
    ++position;
    code = symbol->code;
    return symbol->token;
}

Token ExprLexer::LiteralToken(NodePtr constant)
{
    operand = std::move(constant);
    return operand ? Token::Literal : Token::Error;
}

Token ExprLexer::ClassifyName(std::string_view name)
{
    const Binding* const binding = names.Lookup(name);
    if (!binding) {
        unboundName = name;
        return Token::Error;
    }
    if (const node_operator* keyword = binding->Keyword()) {
        code = *keyword;
        return Token::Operator;
    }
    operand = binding->MakeNode();
    return binding->IsExpression() ? Token::BoundExpression : Token::Name;
}
