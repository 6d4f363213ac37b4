// EVALUATE: computing the value of an expression that is given as text, over the names of <morvane/bind.h>.
//
// A text that does not parse sets error 1010, or 1011 for a name that is not bound. Evaluation sets 1015 for a built-in
// function that lacks an argument, and 1010 for a subscript that is missing or out of range; that part is then empty.
// Everything here sets 1013 when the thread has no evaluator.
#pragma once

#include <morvane/expression_tree.h>

class ExprParser;
class scope;
struct SharedAttachment;

// Clears ERRORCODE and replaces the text on top of the value stack by its value, or by the empty text on failure.
MOR_API void Mor$Evaluate();

// Clears ERRORCODE and parses the whole text. Null on failure and, without an error, for a null or empty text.
MOR_API node* Mor$ParseCString(const char* text);
// The same for the expression at the start of the text; on success the pointer moves behind it.
MOR_API node* Mor$ParseCStringR(const char** text);
// Null is allowed.
MOR_API void Mor$FreeParsed(node* tree);

// These three do not clear ERRORCODE, and take a null tree as the empty text.
// Pushes the value.
MOR_API void Mor$EvaluateParsed(node* tree);
// 1 unless the value is zero or blank.
MOR_API int EvaluateCondition(node* tree);
// Assigns the value in its own type. A false condition is assigned as the empty text.
MOR_API void EvaluateToUfo(Ufo* target, node* tree);

// A thread's bindings, parser and printer, all of which it owns.
class MOR_CLASS EVALUATOR {
public:
    // The calling thread's evaluator, made on first use. Null when a handler resumed after that failed.
    static EVALUATOR* CURRENT();

    EVALUATOR(const EVALUATOR&) = delete;
    virtual ~EVALUATOR();

    // A replacement is taken over; the object that it replaces then belongs to whoever asked for it before.
    virtual scope* Scope(scope* replacement = nullptr);
    virtual ExprParser* Parser(ExprParser* replacement = nullptr);
    virtual PrintEngine* Engine(PrintEngine* replacement = nullptr);

    virtual node* Parse(const char* text);
    virtual node* ParseR(const char** text);
    // A new view of the variable that is bound to the name, or null.
    virtual Ufo* Variable(const char* name);

    // A null tree is the empty text.
    virtual void Push(node* tree);
    virtual long Long(node* tree);
    virtual double Real(node* tree);
    virtual bool Bool(node* tree);
    virtual Ufo* MakeUfo(node* tree);
    virtual void AssignTo(Ufo& target, node* tree);

    // The built-in functions, by the type of their result.
    virtual void StringFunction(CallNode* call);
    virtual long LongFunction(CallNode* call);
    virtual double RealFunction(CallNode* call);
    virtual bool CheckArity(const CallNode* call, int count);

    // Notes the copy of the library for which the evaluator was made.
    virtual void SetState(SharedAttachment* state);
    // Destroys the evaluator and answers the state if it was made for that; else answers null.
    virtual SharedAttachment* ReleaseState(SharedAttachment* state);

    // Sets ERRORCODE, and appends the text, if any, to ERROR.
    virtual void Error(int code, const char* text);
    virtual void RunTimeError(int code, const char* module);
    // Assigns a tree of that kind as a variable, if it is one.
    virtual bool AssignVariable(NodeKind kind, Ufo& target, node& tree) = 0;

protected:
    EVALUATOR();

private:
    std::unique_ptr<scope> scope_;
    std::unique_ptr<ExprParser> parser_;
    std::unique_ptr<PrintEngine> engine_;
};
