// Cuts the text of an expression into tokens, and resolves its names on the way.
#pragma once

#include <morvane/bind.h>

enum class Token {
    Name, // of a variable, function or procedure
    Operator,
    OpenParenthesis,
    CloseParenthesis,
    Literal, // a number, string or picture
    OpenBracket,
    CloseBracket,
    End,
    Error,
    BoundExpression,
};

// The end of the run of name characters at the position, with the one type mark that may follow it.
const char* EndOfName(const char* position);

class ExprLexer {
public:
    // Reads the first token.
    ExprLexer(const char* text, const scope& names);

    Token Current() const { return token; }
    // The present token's code, when that is an operator.
    node_operator Code() const { return code; }
    bool At(node_operator wanted) const { return token == Token::Operator && code == wanted; }
    bool AtOperand() const { return operand != nullptr; }
    // Where the scan for the present token began, before the white space in front of it.
    const char* TokenStart() const { return tokenStart; }
    // The name that caused the error, if one did.
    const std::string& UnboundName() const { return unboundName; }

    void Advance();
    // These advance when the present token is the wanted one.
    bool Accept(Token wanted);
    bool Accept(node_operator wanted);
    // Answers the node of the present name or literal, and advances.
    NodePtr TakeOperand();
    // At an opening parenthesis: answers the text up to its partner as it stands, and advances to that partner.
    std::string TakeRawText();
    // Makes the present token an error, which then stays. Answers no tree, for the grammar to pass on.
    std::nullptr_t Fail();

private:
    Token Scan();
    Token ScanSymbol();
    Token ClassifyName(std::string_view name);
    Token LiteralToken(NodePtr constant);
    void SkipWhiteSpace();

    const scope& names;
    const char* position;
    const char* tokenStart;
    Token token = Token::End;
    node_operator code{};
    NodePtr operand;
    std::string unboundName;
};
