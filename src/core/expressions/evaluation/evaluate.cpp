#include <morvane/evaluate.h>

#include "core/expressions/evaluation/current_evaluator.h"
#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"

namespace {

// For the entry points that leave a pending error alone.
EVALUATOR* EvaluatorForParsedTree()
{
    EVALUATOR* const evaluator = EVALUATOR::CURRENT();
    if (!evaluator)
        SetFirstError(Error::NoEvaluator);
    return evaluator;
}

NodePtr PopAndParse()
{
    const std::string text = PopClipped();
    EVALUATOR* const evaluator = text.empty() ? nullptr : RequireEvaluator();
    return evaluator ? ParseOrReport(*evaluator, text.c_str()) : nullptr;
}

} // namespace

MOR_API void Mor$Evaluate()
{
    Mor$clearerror();
    const Unwound<NodePtr> tree{PopAndParse()};
    if (*tree)
        Mor$EvaluateParsed(tree->get());
    else
        Mor$PushNull();
}

MOR_API node* Mor$ParseCString(const char* text)
{
    Mor$clearerror();
    EVALUATOR* const evaluator = RequireEvaluator();
    return evaluator && text && *text ? ParseOrReport(*evaluator, text).release() : nullptr;
}

MOR_API node* Mor$ParseCStringR(const char** text)
{
    Mor$clearerror();
    EVALUATOR* const evaluator = RequireEvaluator();
    return evaluator ? evaluator->ParseR(text) : nullptr;
}

MOR_API void Mor$FreeParsed(node* tree)
{
    if (tree)
        tree->Release();
}

MOR_API void Mor$EvaluateParsed(node* tree)
{
    EVALUATOR* const evaluator = EvaluatorForParsedTree();
    if (!evaluator)
        return Mor$PushNull();
    evaluator->Push(tree);
    // The value may be borrowed from the tree, or from a record buffer that is about to be read into.
    Mor$StackHeap();
}

MOR_API int EvaluateCondition(node* tree)
{
    EVALUATOR* const evaluator = EvaluatorForParsedTree();
    return evaluator && evaluator->Bool(tree);
}

MOR_API void EvaluateToUfo(Ufo* target, node* tree)
{
    if (EVALUATOR* const evaluator = EvaluatorForParsedTree())
        return evaluator->AssignTo(*target, tree);
    Mor$PushNull();
    target->Pop();
}
