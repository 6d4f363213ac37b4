// Turns the text of an expression into a tree.
#pragma once

#include <morvane/bind.h>

class ExprParser {
public:
    // Parsing and evaluating both recurse, so a text that nests deeper than this is refused.
    static constexpr unsigned DeepestNesting = 1000;

    explicit ExprParser(EVALUATOR& evaluator) : evaluator{evaluator} {}
    virtual ~ExprParser() = default;

    // Binds the operator keywords and the built-in functions, if no name at all is visible.
    virtual void RegisterBuiltins(scope* names);

    // Parses one expression and moves the pointer to the first token after it. On a syntax error it answers null and
    // sets 1011 for an unbound name, or else 1010 unless an error is pending.
    virtual NodePtr ParseR(const char** text, scope& names);
    // The same, but answers null, without setting an error, when more follows the expression.
    virtual NodePtr Parse(const char* text, scope& names);

    // Where the last parse failed; its start when it did not.
    const char* ErrorPosition() const { return failed ? stop : start; }
    // Where the last parse ended; its start when it failed.
    const char* ResumePosition() const { return failed ? start : stop; }

    virtual void Error(int code, const char* text);
    virtual void RunTimeError(int code, const char* module);

private:
    EVALUATOR& evaluator;
    const char* start = nullptr;
    const char* stop = nullptr;
    bool failed = false;
    bool reachedEnd = false;
};
