// What the built-ins of expressions have in common.
#pragma once

#include <morvane/errors.h>
#include <morvane/evaluate.h>

// Sets the error unless another is pending, which is then the more exact one.
inline void SetFirstError(Error error)
{
    if (CurrentError() == Error::None)
        SetError(error);
}

// The calling thread's evaluator; without one, null and the error for that.
inline EVALUATOR* RequireEvaluator()
{
    EVALUATOR* const evaluator = EVALUATOR::CURRENT();
    if (!evaluator)
        SetError(Error::NoEvaluator);
    return evaluator;
}

// Parses the whole text; null, with an error set, when that is not one expression.
inline NodePtr ParseOrReport(EVALUATOR& evaluator, const char* text)
{
    NodePtr tree{evaluator.Parse(text)};
    if (!tree)
        SetFirstError(Error::InvalidExpression);
    return tree;
}
