// The values of constants and variables.
#include <morvane/expression_tree.h>

#include "core/expressions/tree/subscripts.h"
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"

ConstNode::ConstNode(long value) : node{NodeKind::Constant, node_type::Long}, value_{value} {}

ConstNode::ConstNode(double value) : node{NodeKind::Constant, node_type::Real}, value_{value} {}

ConstNode::ConstNode(std::string text, node_type type) : node{NodeKind::Constant, type}, value_{std::move(text)} {}

NodePtr ConstNode::Copy()
{
    // Text keeps its type in the copy, since a constant held as text may have a type of its own;
    // for numbers the constructor sets it.
    if (const auto* text = std::get_if<std::string>(&value_))
        return NewNode<ConstNode>(*text, Type());
    if (const auto* integer = std::get_if<long>(&value_))
        return NewNode<ConstNode>(*integer);
    return NewNode<ConstNode>(std::get<double>(value_));
}

void ConstNode::Push(EVALUATOR&)
{
    if (const auto* text = std::get_if<std::string>(&value_))
        PushText(*text);
    else if (const auto* integer = std::get_if<long>(&value_))
        Mor$PushLong(*integer);
    else
        Mor$PushReal(std::get<double>(value_));
}

long ConstNode::Long(EVALUATOR& evaluator)
{
    // Reals and texts both pass through Real and lose their fraction there: 2.75 gives 2.
    const auto* integer = std::get_if<long>(&value_);
    return integer ? *integer : TruncateToLong(Real(evaluator));
}

double ConstNode::Real(EVALUATOR&)
{
    if (const auto* integer = std::get_if<long>(&value_))
        return *integer;
    if (const auto* real = std::get_if<double>(&value_))
        return *real;
    const auto& text = std::get<std::string>(value_);
    // The value stack does the conversion from text to number; the pop removes what was pushed, so
    // the stack keeps its depth.
    Mor$PushString(text.data(), text.size());
    return Mor$PopReal();
}

// This node owns its variable. The type and the reference must be taken before the pointer moves
// into owned_, and variable_ stays valid for as long as owned_ holds the object.
NameNode::NameNode(UfoPtr variable, std::string name)
    : node{NodeKind::Variable, ValueTypeOf(variable->Type())}, variable_{*variable}, owned_{std::move(variable)},
      name_{std::move(name)}
{
}

// Here the variable is only borrowed: owned_ stays empty, and the variable must outlive this node
// and its copies.
NameNode::NameNode(Ufo& variable, node_type type) : node{NodeKind::Variable, type}, variable_{variable} {}

NodePtr NameNode::Copy()
{
    // An owned variable is cloned so that each node destroys its own, while a copy of a borrowing
    // node refers to the same variable.
    return owned_ ? NewNode<NameNode>(UfoPtr{owned_->Clone(CloneView)}, name_) : NewNode<NameNode>(variable_, Type());
}

void NameNode::Push(EVALUATOR& evaluator)
{
    // Readable reports an array used without a subscript and supplies an empty value in its place,
    // so there is always something to push.
    Readable(&variable_, evaluator).Push();
}

long NameNode::Long(EVALUATOR& evaluator)
{
    return Readable(&variable_, evaluator).Long();
}

double NameNode::Real(EVALUATOR& evaluator)
{
    return Readable(&variable_, evaluator).Real();
}

bool NameNode::Bool(EVALUATOR& evaluator)
{
    // Asks the variable directly, without the temporary view that node::Bool would make through
    // MakeUfo.
    return !Readable(&variable_, evaluator).Null();
}

Ufo* NameNode::MakeUfo(EVALUATOR&)
{
    // The caller owns the new view and must free it, usually by holding it in a UfoPtr.
    return variable_.Clone(CloneView);
}
