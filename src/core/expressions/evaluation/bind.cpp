/*
 * Binds names to variables, procedures and expressions in the scope of the thread's current
 * evaluator. Names and expression texts come from the string stack and are popped before the
 * evaluator is looked up, so a missing evaluator leaves none of them behind. Mor$PushBind and
 * Mor$PopBind open and close levels of the scope, and must be paired.
 */
#include <morvane/bind.h>

#include "core/expressions/evaluation/current_evaluator.h"
#include "core/expressions/parsing/lexer.h"
#include "core/expressions/parsing/parser.h"
#include "core/stack/stack_text.h"

namespace {

// Null, with the error set, when the thread has no evaluator or that has no scope.
EVALUATOR* EvaluatorWithScope()
{
    EVALUATOR* const evaluator = RequireEvaluator();
    if (!evaluator || evaluator->Scope())
        return evaluator;
    evaluator->Error(static_cast<int>(Error::UnknownEvaluationContext), nullptr);
    return nullptr;
}

// The built-ins must be in the scope before the first name is, for they only ever enter an empty one.
scope* ScopeWithBuiltins()
{
    EVALUATOR* const evaluator = EvaluatorWithScope();
    if (!evaluator)
        return nullptr;
    // An evaluator without a parser still gives its scope, just without the built-ins.
    if (ExprParser* const parser = evaluator->Parser())
        parser->RegisterBuiltins(evaluator->Scope());
    return evaluator->Scope();
}

std::string PopName()
{
    // A longer name is cut rather than refused, so two names that agree up to this length count as
    // one.
    return PopClipped().substr(0, LongestBoundName);
}

} // namespace

MOR_API void Mor$PushBind(int keepVisible)
{
    if (EVALUATOR* const evaluator = EvaluatorWithScope())
        evaluator->Scope()->PushLevel(keepVisible);
}

MOR_API void Mor$PopBind()
{
    EVALUATOR* const evaluator = EvaluatorWithScope();
    if (evaluator && !evaluator->Scope()->PopLevel())
        evaluator->RunTimeError(static_cast<int>(Error::MismatchedPopBind), nullptr);
}

MOR_API void Mor$BindV(Ufo* variable)
{
    std::string name = PopName();
    // A leading '?' is stepped over when the end of the name is sought, but stays part of the
    // name.
    name.resize(EndOfName(name.c_str() + name.starts_with('?')) - name.c_str());
    if (scope* const names = ScopeWithBuiltins(); names && variable)
        names->BindVariable(name.c_str(), *variable);
}

MOR_API void Mor$BindP(void* procedure, int parameterCount, int typeCode)
{
    const std::string name = PopName();
    if (scope* const names = ScopeWithBuiltins())
        names->BindProcedure(name.c_str(), procedure, parameterCount, typeCode);
}

MOR_API void Mor$BindE()
{
    // The name lies on top of the expression's text, so it has to be popped first.
    const std::string name = PopName();
    const std::string text = PopClipped();
    EVALUATOR* const evaluator = EvaluatorWithScope();
    if (!evaluator)
        return;
    // Without a tree the scope is left as it was; otherwise the scope takes over the tree.
    if (NodePtr tree = ParseOrReport(*evaluator, text.c_str()))
        evaluator->Scope()->BindExpression(name.c_str(), std::move(tree));
}

MOR_API void Mor$UnbindV()
{
    // The cut matches PopName's, so a long name is still found.
    const std::string name = PopText().substr(0, LongestBoundName);
    EVALUATOR* const evaluator = EvaluatorWithScope();
    if (evaluator && !evaluator->Scope()->Unbind(name))
        evaluator->Error(static_cast<int>(Error::NotBound), name.c_str());
}

MOR_API void Mor$UnbindA()
{
    if (EVALUATOR* const evaluator = EvaluatorWithScope())
        evaluator->Scope()->ClearLevel();
}
