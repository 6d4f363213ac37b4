// The parse trees behind EVALUATE and the filters and sort orders of a VIEW.
//
// A tree belongs to the thread whose bindings it was parsed with. Nodes count their users, because a bound expression
// is part of every tree that names it: hold them in a NodePtr, and call Unshare before rewriting a tree.
#pragma once

#include <morvane/ufo_values.h>

#include <array>
#include <span>
#include <string>
#include <variant>
#include <vector>

class EVALUATOR;
class PrintEngine;
class node;

// A slice is a Binary node with a third operand.
enum class NodeKind : int { Constant = 0, Variable = 1, OtherVariable = 2, Unary = 3, Binary = 4, Call = 6 };

// The type of a node's value, which decides the conversions that apply to it.
enum class node_type : int { Condition, Long, Real, Picture, String };

enum class node_operator : int {
    Index,
    Slice,
    Power,
    Multiply,
    Divide,
    Modulus,
    Negate,
    Add,
    Subtract,
    Concatenate,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessOrEqual,
    GreaterOrEqual,
    Not,
    And,
    Or,
    Xor,
    Comma, // these two are only tokens
    Colon,
};

// clang-format off
enum class func_type : int {
    Procedure, // one that the program has bound
    Memory, Sub, Instring, Clip, All, Center, Chr, Deformat, Format, Left,
    Len, Lower, Numeric, Right, Upper, Val, Abs, Inrange, Int, Loge,
    Log10, Random, Round, Sqrt, Sin, Cos, Tan, Asin, Acos, Atan,
    Band, Bor, Bxor, Bshift, Today, Clock, Date, Day, Month, Year,
    Age, Choose, Inlist, Getini, Match, Null, Sql, Strpos, Path, Longpath,
    Shortpath, Quote, Unquote,
};
// clang-format on

constexpr bool IsComparison(node_operator code)
{
    return code >= node_operator::Equal && code <= node_operator::GreaterOrEqual;
}

// The value type of a variable with the given type code.
constexpr node_type ValueTypeOf(int typeCode)
{
    if (typeCode <= TypeCode::Long)
        return node_type::Long;
    return typeCode < TypeCode::String ? node_type::Real : node_type::String;
}

// What is known about a condition before the records of the deeper levels of a view have been read.
enum class Decision : int { True, False, Undetermined };

// Tells the analysis of a filter where its variables live.
class AnalysisContext {
public:
    // 0 for a variable of the program, n for a column of the view's n-th file.
    virtual unsigned MOR_CDECL LevelOf(Ufo* variable, bool caseBlind) = 0;

protected:
    ~AnalysisContext() = default;
};

struct ReleaseNode {
    inline void operator()(node* tree) const;
};
using NodePtr = std::unique_ptr<node, ReleaseNode>;

class MOR_CLASS node : public UfoExpression {
public:
    node(NodeKind kind, node_type type) : kind_{kind}, type_{type} {}
    node(const node&) = delete;

    // Gives up one use. The node is destroyed with the last.
    void Release() final;
    // A further use of this same node.
    NodePtr Share();
    // The same for a holder that will call Release itself.
    void MarkShared();
    // True when a binding or another tree uses the node too. Nothing in or below it may then be replaced.
    bool IsShared() const { return uses_ > 1; }

    NodeKind Kind() const { return kind_; }
    node_type Type() const { return type_; }
    bool IsVariable() const { return kind_ == NodeKind::Variable || kind_ == NodeKind::OtherVariable; }
    bool IsOperator() const { return kind_ == NodeKind::Unary || kind_ == NodeKind::Binary; }
    // The operands of an operator, or the arguments of a call with null for each omitted one.
    virtual std::span<NodePtr> Operands() { return {}; }
    // A new node like this one, which shares its operands with it.
    virtual NodePtr Copy() = 0;

    // The value: pushed on the value stack, as a number, as a truth value, and as a new Ufo where it is a variable or
    // a part of one (else null).
    virtual void Push(EVALUATOR& evaluator);
    virtual long Long(EVALUATOR& evaluator);
    virtual double Real(EVALUATOR& evaluator);
    virtual bool Bool(EVALUATOR& evaluator);
    virtual Ufo* MakeUfo(EVALUATOR& evaluator);

    virtual void PrintText(EVALUATOR& evaluator, PrintEngine& printer);
    // Unless overridden, these three write what PrintText does.
    virtual void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer);
    virtual void PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer);
    virtual void PrintMorvane(EVALUATOR& evaluator, PrintEngine& printer);

    virtual bool IsConstant() const { return false; }
    // True for a variable, also inside UPPER or LOWER.
    virtual bool IsColumn() const { return false; }
    // Computes whatever no column can change. Takes over the caller's use of the node and answers its replacement.
    node* Fold(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind);
    // The truth of the node once the files up to `known` have been read.
    virtual Decision Decide(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind);
    // The same, but of the comparisons at that level only those count that tie a column to an outer level.
    virtual Decision DecideJoin(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind);
    // The lowest level of the view at which the value can be told.
    unsigned Level(AnalysisContext& context, bool caseBlind);

    int ResultKind() const final { return static_cast<int>(type_); }
    void EvaluateAndPush() final;
    long EvaluateLong() final;
    double EvaluateReal() final;

    unsigned level = 0; // as Level last found it
    unsigned depth = 1; // how deeply evaluation nests below this node; the parser sets and limits it

protected:
    virtual ~node() = default;

    virtual unsigned FindLevel(AnalysisContext& context, bool caseBlind);
    // Fold for a node that nothing else uses: answers the replacement, or null to stay.
    virtual NodePtr Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind);

private:
    NodeKind kind_;
    node_type type_;
    unsigned uses_ = 1;
};

using IVALUE = node;

void ReleaseNode::operator()(node* tree) const
{
    tree->Release();
}

class MOR_CLASS ConstNode : public node {
public:
    explicit ConstNode(long value);
    explicit ConstNode(double value);
    // The text of a picture goes without its '@'.
    explicit ConstNode(std::string text, node_type type = node_type::String);

    NodePtr Copy() override;
    void Push(EVALUATOR& evaluator) override;
    long Long(EVALUATOR& evaluator) override;
    double Real(EVALUATOR& evaluator) override;
    void PrintText(EVALUATOR& evaluator, PrintEngine& printer) override;
    bool IsConstant() const override { return true; }

private:
    std::variant<long, double, std::string> value_;
};

// A variable, read anew by every evaluation.
class MOR_CLASS NameNode : public node {
public:
    // Owns the variable's Ufo, and takes the value type from it.
    explicit NameNode(UfoPtr variable, std::string name = {});
    // Refers to a Ufo that someone else keeps alive.
    NameNode(Ufo& variable, node_type type);

    Ufo& Variable() const { return variable_; }

    NodePtr Copy() override;
    void Push(EVALUATOR& evaluator) override;
    long Long(EVALUATOR& evaluator) override;
    double Real(EVALUATOR& evaluator) override;
    bool Bool(EVALUATOR& evaluator) override;
    Ufo* MakeUfo(EVALUATOR& evaluator) override;
    void PrintText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintMorvane(EVALUATOR& evaluator, PrintEngine& printer) override;
    bool IsColumn() const override { return true; }

protected:
    unsigned FindLevel(AnalysisContext& context, bool caseBlind) override;
    NodePtr Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind) override;

private:
    Ufo& variable_;
    UfoPtr owned_;
    std::string name_;
};

class MOR_CLASS OperatorNode : public node {
public:
    // Unary without a right operand. The value type follows from the operator.
    OperatorNode(node_operator code, NodePtr left, NodePtr right = nullptr);

    node_operator Code() const { return code_; }
    node& Left() const { return *operands_[0]; }
    node& Right() const { return *operands_[1]; }

    std::span<NodePtr> Operands() override;
    NodePtr Copy() override;
    void Push(EVALUATOR& evaluator) override;
    long Long(EVALUATOR& evaluator) override;
    double Real(EVALUATOR& evaluator) override;
    Ufo* MakeUfo(EVALUATOR& evaluator) override;
    void PrintText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer) override;
    Decision Decide(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind) override;
    Decision DecideJoin(EVALUATOR& evaluator, AnalysisContext& context, unsigned known, bool caseBlind) override;

protected:
    ~OperatorNode() override;

    unsigned FindLevel(AnalysisContext& context, bool caseBlind) override;
    NodePtr Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind) override;

    std::array<NodePtr, 3> operands_;

private:
    node_operator code_;
};

// text[start : end]
class MOR_CLASS SliceNode : public OperatorNode {
public:
    SliceNode(NodePtr text, NodePtr start, NodePtr end);

    node& End() const { return *operands_[2]; }

    std::span<NodePtr> Operands() override { return operands_; }
    NodePtr Copy() override;
    Ufo* MakeUfo(EVALUATOR& evaluator) override;
    void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer) override;
};

// A built-in function, or a procedure of the program.
struct FunctionSignature {
    func_type number;
    node_type result;
    int least;
    int greatest;
    void* procedure = nullptr; // pops its arguments, the first from the top, and returns or pushes its result
};

class MOR_CLASS CallNode : public node {
public:
    // Every argument starts out omitted.
    CallNode(std::string name, const FunctionSignature& signature);

    const std::string& Name() const { return name_; }
    const FunctionSignature& Signature() const { return signature_; }
    func_type Function() const { return signature_.number; }
    // Counts from 0. Null for an omitted argument and beyond the last.
    node* Argument(size_t index) const { return index < arguments_.size() ? arguments_[index].get() : nullptr; }
    // The number of positions up to the last argument that is given.
    size_t ArgumentCount() const;

    std::span<NodePtr> Operands() override { return arguments_; }
    NodePtr Copy() override;
    void Push(EVALUATOR& evaluator) override;
    long Long(EVALUATOR& evaluator) override;
    double Real(EVALUATOR& evaluator) override;
    void PrintText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLOrderText(EVALUATOR& evaluator, PrintEngine& printer) override;
    bool IsColumn() const override;

protected:
    unsigned FindLevel(AnalysisContext& context, bool caseBlind) override;
    NodePtr Simplify(EVALUATOR& evaluator, AnalysisContext& context, bool caseBlind) override;

private:
    template <typename Result>
    Result CallProcedure(EVALUATOR& evaluator);
    bool ChangesCase() const { return Function() == func_type::Upper || Function() == func_type::Lower; }

    std::string name_;
    FunctionSignature signature_;
    std::vector<NodePtr> arguments_;
};

// SQL(text): a condition that only a server can judge.
class MOR_CLASS SqlCallNode : public CallNode {
public:
    explicit SqlCallNode(std::string text = {});

    NodePtr Copy() override;
    void Push(EVALUATOR& evaluator) override;
    long Long(EVALUATOR&) override { return 0; }
    double Real(EVALUATOR&) override { return 0; }
    void PrintText(EVALUATOR& evaluator, PrintEngine& printer) override;
    void PrintSQLText(EVALUATOR& evaluator, PrintEngine& printer) override;
    Decision Decide(EVALUATOR&, AnalysisContext&, unsigned, bool) override { return Decision::Undetermined; }

    std::string rawText;

protected:
    unsigned FindLevel(AnalysisContext& context, bool caseBlind) override;
};

template <typename Node, typename... Arguments>
NodePtr NewNode(Arguments&&... arguments)
{
    return NodePtr{new Node(std::forward<Arguments>(arguments)...)};
}

// The node as one of its kind, or null when it is of another.
inline OperatorNode* AsOperator(node* tree)
{
    return tree && tree->IsOperator() ? static_cast<OperatorNode*>(tree) : nullptr;
}

inline NameNode* AsName(node* tree)
{
    return tree && tree->Kind() == NodeKind::Variable ? static_cast<NameNode*>(tree) : nullptr;
}

inline CallNode* AsCall(node* tree, func_type function)
{
    auto* const call = tree && tree->Kind() == NodeKind::Call ? static_cast<CallNode*>(tree) : nullptr;
    return call && call->Function() == function ? call : nullptr;
}

// A constant with the node's present value. A constant is answered itself, as a further use.
MOR_CLASS NodePtr MakeConstant(node& tree, EVALUATOR& evaluator);
// The condition tree <> '' for a string, else tree <> 0.
MOR_CLASS NodePtr WrapAsCondition(NodePtr tree);
// A call of a built-in function with one argument, such as LOWER.
MOR_CLASS NodePtr MakeCall(func_type function, NodePtr argument);
// Replaces every shared part of the tree by a copy, after which all of it may be rewritten.
MOR_CLASS void Unshare(NodePtr& tree);
