// Filters: the rows of the input for which every condition holds. Comparisons between an expression over the input and
// values that do not depend on it become key bounds, from which the filter tells its input where the next rows that
// can qualify begin, and when none can follow.
#pragma once

#include "data/views/view_stage.h"

class FilterStage;

// One component of the filter's range: stands for an expression, which the conditions then read through its value.
class KeyBound {
public:
    KeyBound(NodePtr expression, FilterStage& filter);

    node* Expression() const { return expression_.get(); }
    // Evaluates the expression for the row just read.
    void TakeValue();

    int direction;
    UfoPtr value;
    bool exclusive = false;
    bool present = false;
    UfoPtr candidate;
    bool candidateExclusive = false;
    bool hasCandidate = false;

private:
    NodePtr expression_;
};

class FilterStage final : public WrapStage {
public:
    enum RangeAnswer : int { InRange = 0, Moved = 1, Exhausted = 2 };

    explicit FilterStage(StagePtr input) : WrapStage{std::move(input)} {}

    Error Start() override;
    Error Next(int& restart) override;
    void Reverse() override;
    bool Owns(const Ufo& value) override;
    ViewStage* AddFilter(node* condition) override;
    unsigned OrderedBy(const ExprList& order, StagePtr& place) override;

    unsigned BoundCount() const { return bounds_.size(); }
    KeyBound& Bound(unsigned n) { return *bounds_[n]; }
    bool IsReversed() const { return reversed_; }
    RangeAnswer CheckRange();

    // The conditions as the bounds have rewritten them.
    std::vector<NodePtr>& Conditions() { return conditions_; }

private:
    void Prepare();
    bool ScanForBounds(node* condition);
    bool TryBound(node* expression);
    int Settle(KeyBound& bound);
    bool IsFalse(node* condition, KeyBound& bound);
    bool IsTrue(node* condition, KeyBound& bound);
    // Whether the comparison of the bound's value with the expression passes; proposes a candidate value.
    bool Passes(KeyBound& bound, node_operator code, node* other);
    // 1 when false or true can be told, and which; 0 when it cannot.
    std::optional<bool> Judge(node* condition, KeyBound& bound, bool wantFalse);

    std::vector<NodePtr> conditions_;
    std::vector<std::unique_ptr<KeyBound>> bounds_;
    unsigned currentBound_ = 0;
    bool prepared_ = false;
    bool reversed_ = false;
};

// Operations on expressions that the filters, joins and sorts share.
namespace ViewExpressions {
// Whether the expression reads a value that the stage fills.
bool ReadsOwn(ViewStage& stage, node* expression);
bool Same(node* a, node* b);
node_operator Mirror(node_operator code);
// Turns SUB(name, 1, n) = text, with a text of n characters, into name >= text AND name < the next text.
void RewritePrefixTests(NodePtr& tree, ViewStage& top);
} // namespace ViewExpressions
