/*
 * Counts the references to tree nodes, supplies the values of nodes that override nothing, and
 * turns trees into constants, conditions or unshared copies. A NodePtr made from a raw node takes
 * over one reference, so Share adds one first, and the last Release deletes the node. Subclasses
 * override the value methods, and Bool chooses among them by kind and type. EvaluateLong and
 * EvaluateReal find the thread's current evaluator themselves and answer 0 without one.
 */
#include <morvane/expression_tree.h>

#include "core/stack/stack_text.h"

#include <morvane/evaluate.h>
#include <morvane/strings.h>

void node::Release()
{
    if (--uses_ == 0)
        delete this;
}

NodePtr node::Share()
{
    MarkShared();
    return NodePtr{this};
}

void node::MarkShared()
{
    ++uses_;
}

void node::Push(EVALUATOR&)
{
    Mor$PushNull();
}

long node::Long(EVALUATOR&)
{
    return 0;
}

double node::Real(EVALUATOR&)
{
    return 0;
}

bool node::Bool(EVALUATOR& evaluator)
{
    // Variables are asked before the type is looked at, and a null view counts as false.
    if (IsVariable()) {
        const UfoPtr variable{MakeUfo(evaluator)};
        return variable && !variable->Null();
    }
    if (type_ <= node_type::Long)
        return Long(evaluator) != 0;
    if (type_ == node_type::Real)
        return Real(evaluator) != 0;
    Push(evaluator);
    return Mor$StackCompareN();
}

Ufo* node::MakeUfo(EVALUATOR&)
{
    return nullptr;
}

void node::EvaluateAndPush()
{
    Mor$EvaluateParsed(this);
}

long node::EvaluateLong()
{
    EVALUATOR* const evaluator = EVALUATOR::CURRENT();
    return evaluator ? Long(*evaluator) : 0;
}

double node::EvaluateReal()
{
    EVALUATOR* const evaluator = EVALUATOR::CURRENT();
    return evaluator ? Real(*evaluator) : 0;
}

NodePtr MakeConstant(node& tree, EVALUATOR& evaluator)
{
    // A constant is shared rather than computed again, which also makes repeated folding cheap.
    if (tree.Kind() == NodeKind::Constant)
        return tree.Share();
    if (tree.Type() <= node_type::Long)
        return NewNode<ConstNode>(tree.Long(evaluator));
    if (tree.Type() == node_type::Real)
        return NewNode<ConstNode>(tree.Real(evaluator));
    tree.Push(evaluator);
    return NewNode<ConstNode>(PopText(), tree.Type());
}

NodePtr WrapAsCondition(NodePtr tree)
{
    // The type must be read before tree is moved. A String gets a text constant because a number
    // would make CompareOperands compare both sides as numbers.
    NodePtr nothing = tree->Type() == node_type::String ? NewNode<ConstNode>("") : NewNode<ConstNode>(0L);
    return NewNode<OperatorNode>(node_operator::NotEqual, std::move(tree), std::move(nothing));
}

// A copy shares its operands with the original, so they are copied in their turn.
void Unshare(NodePtr& tree)
{
    // A list of pending slots replaces recursion, since a long row of operators is a very deep
    // tree. Each slot is replaced before its operands are listed, so the listed addresses belong
    // to the new node.
    for (std::vector<NodePtr*> pending{&tree}; !pending.empty();) {
        NodePtr& slot = *pending.back();
        pending.pop_back();
        if (!slot)
            continue;
        if (slot->IsShared())
            slot = slot->Copy();
        for (NodePtr& operand : slot->Operands())
            pending.push_back(&operand);
    }
}
