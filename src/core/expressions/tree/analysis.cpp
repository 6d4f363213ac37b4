// What can be told about a view's filter before all its records are read, and simplifying it by that.
#include <morvane/expression_tree.h>

#include "core/expressions/tree/operators.h"

#include <algorithm>
#include <limits>

namespace {

using enum node_operator;

using Judge = Decision (node::*)(EVALUATOR&, AnalysisContext&, unsigned, bool);

// Operators whose truth may be known while that of an operand is not.
bool CombinesDecisions(node_operator code)
{
    // Xor is left out because it needs both operands, so the plain comparison of levels in
    // node::Decide suits it.
    return code == And || code == Or || code == Not;
}

// The answer of one operand that settles an AND or an OR.
Decision Decisive(node_operator code)
{
    return code == And ? Decision::False : Decision::True;
}

Decision Opposite(Decision decision)
{
    if (decision == Decision::Undetermined)
        return decision;
    return decision == Decision::True ? Decision::False : Decision::True;
}

Decision Combine(node_operator code, Decision left, Decision right)
{
    // One decisive operand is enough: False AND Undetermined is False. Without one, only equal
    // answers give a result, so True AND True is True while True AND Undetermined stays open.
    if (left == Decisive(code) || right == Decisive(code))
        return Decisive(code);
    return left == right ? left : Decision::Undetermined;
}

Decision CombineOperands(OperatorNode& tree, Judge judge, EVALUATOR& evaluator, AnalysisContext& context,
                         unsigned known, bool caseBlind)
{
    // The level of an AND or OR is the lower of its operands' levels, so this passes as soon as
    // one side can be judged. With operand levels 1 and 3 and known at 1, the left may settle the
    // result while the right answers Undetermined.
    if (known < tree.Level(context, caseBlind))
        return Decision::Undetermined;
    const Decision left = (tree.Left().*judge)(evaluator, context, known, caseBlind);
    if (tree.Code() == Not)
        return Opposite(left);
    return Combine(tree.Code(), left, (tree.Right().*judge)(evaluator, context, known, caseBlind));
}

// Fold takes over the reference that release() gives up and hands back one to the result, so each
// slot owns exactly one node before and after. Empty slots are omitted arguments and stay empty.
void FoldAll(std::span<NodePtr> operands, EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind)
{
    for (NodePtr& operand : operands) {
        if (operand)
            operand.reset(operand.release()->Fold(evaluator, context, caseBlind));
    }
}

} // namespace

unsigned node::Level(AnalysisContext& context, bool caseBlind)
{
    // Zero stands both for "not found yet" and for "depends on no level", so only higher levels
    // are really remembered. Code that replaces operands must set it back to 0, as the Simplify
    // methods do.
    if (level == 0)
        level = FindLevel(context, caseBlind);
    return level;
}

unsigned node::FindLevel(AnalysisContext& context, bool caseBlind)
{
    // A value is known only when its last operand is: operands of levels 1 and 2 give 2, and a
    // node without operands gives 0.
    unsigned highest = 0;
    for (const NodePtr& operand : Operands()) {
        if (operand)
            highest = std::max(highest, operand->Level(context, caseBlind));
    }
    return highest;
}

Decision node::Decide(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind)
{
    if (known < Level(context, caseBlind))
        return Decision::Undetermined;
    return Bool(evaluator) ? Decision::True : Decision::False;
}

Decision node::DecideJoin(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind)
{
    return Decide(evaluator, context, known, caseBlind);
}

// Consumes the caller's reference to this node and returns a pointer that the caller must own. A
// shared node is copied first, so that its other holders keep the tree they had; the copy shares
// its operands, which are therefore copied in turn when they are folded.
node* node::Fold(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind)
{
    NodePtr tree{this};
    if (IsShared())
        tree = Copy();
    if (NodePtr replacement = tree->Simplify(evaluator, context, caseBlind))
        return replacement.release();
    return tree.release();
}

NodePtr node::Simplify(EVALUATOR&, AnalysisContext&, bool)
{
    return nullptr;
}

unsigned NameNode::FindLevel(AnalysisContext& context, bool caseBlind)
{
    return context.LevelOf(&variable_, caseBlind);
}

NodePtr NameNode::Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind)
{
    return Level(context, caseBlind) == 0 ? MakeConstant(*this, evaluator) : nullptr;
}

bool CallNode::IsColumn() const
{
    // A column inside a case-changing call still counts as a column, which lets DecideJoin accept
    // it as one side of a tie.
    return ChangesCase() && Argument(0) && Argument(0)->IsColumn();
}

unsigned CallNode::FindLevel(AnalysisContext& context, bool caseBlind)
{
    return node::FindLevel(context, caseBlind || ChangesCase());
}

NodePtr CallNode::Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind)
{
    FoldAll(arguments_, evaluator, context, caseBlind || ChangesCase());
    // Folding may have turned arguments into constants, so the remembered level could be too high
    // and would hide that the call is now constant.
    level = 0;
    return Level(context, caseBlind) == 0 ? MakeConstant(*this, evaluator) : nullptr;
}

// No level of the view settles it, nor anything that is computed from it.
unsigned SqlCallNode::FindLevel(AnalysisContext&, bool)
{
    // The largest number passes upward through the maximum in node::FindLevel, but an AND or OR
    // takes the lower level and can still be settled by its other side.
    return std::numeric_limits<unsigned>::max();
}

unsigned OperatorNode::FindLevel(AnalysisContext& context, bool caseBlind)
{
    if (code_ != And && code_ != Or)
        return node::FindLevel(context, caseBlind);
    return std::min(Left().Level(context, caseBlind), Right().Level(context, caseBlind));
}

Decision OperatorNode::Decide(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind)
{
    if (CombinesDecisions(code_))
        return CombineOperands(*this, &node::Decide, evaluator, context, known, caseBlind);
    return node::Decide(evaluator, context, known, caseBlind);
}

// Differs from Decide only for comparisons that become known at exactly this level. Such a
// comparison counts only if it ties a column to a value of a lower level: with known at 2, a level
// 2 column against a level 1 value is decided, while two values of level 2 give Undetermined.
Decision OperatorNode::DecideJoin(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind)
{
    if (CombinesDecisions(code_))
        return CombineOperands(*this, &node::DecideJoin, evaluator, context, known, caseBlind);

    const auto ties = [&](node& outer, node& column) {
        return outer.Level(context, caseBlind) < known && column.IsColumn();
    };
    if (IsComparison(code_) && Level(context, caseBlind) == known && !ties(Left(), Right()) && !ties(Right(), Left()))
        return Decision::Undetermined;
    return Decide(evaluator, context, known, caseBlind);
}

NodePtr OperatorNode::Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind)
{
    // What is subscripted must stay a variable: a constant has no elements.
    const bool subscripts = PrecedenceOf(code_) == Precedence::Subscript;
    FoldAll(Operands().subspan(subscripts ? 1 : 0), evaluator, context, caseBlind);
    level = 0;
    // Level 0 proves that the whole is constant for all operators but AND and OR, where it may
    // come from one operand alone. Those two are examined operand by operand below.
    if (code_ != And && code_ != Or)
        return Level(context, caseBlind) == 0 ? MakeConstant(*this, evaluator) : nullptr;

    const Decision left = Left().Decide(evaluator, context, 0, caseBlind);
    const Decision right = Right().Decide(evaluator, context, 0, caseBlind);
    if (const Decision both = Combine(code_, left, right); both != Decision::Undetermined)
        return NewNode<ConstNode>(long{both == Decision::True});
    // Equal answers that were True or False have already been returned above, so here both are
    // Undetermined and nothing can be dropped.
    if (left == right)
        return nullptr;
    // The settled operand is not decisive here, so the result rests on the other one: 1 AND x
    // becomes x. Share adds a reference because Fold then releases this tree, which holds the
    // operand too.
    return (left == Decision::Undetermined ? Left() : Right()).Share();
}
