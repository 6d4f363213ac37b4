/*
 * Filters the rows of an input stage and turns comparisons on them into a range that the input can
 * jump along. Before the first read, Prepare makes a KeyBound for an expression that the input
 * accepts through UseKey, and the bound's value replaces the expression in the conditions. Next
 * tests rows against these conditions, so a bound must hold the current row's value by then.
 * CheckRange uses the same conditions to find the next bound values at which a row could qualify.
 * currentBound_ steers both scanning and range checks: through Owns it decides which bound values
 * count as known.
 */
#include "data/views/filter_stage.h"

#include "core/stack/stack_text.h"

#include <morvane/any.h>
#include <morvane/collation.h>
#include <morvane/evaluate.h>
#include <morvane/ufo_values.h>

namespace {

using namespace ViewExpressions;

// Compares by Same as well as by identity, so it finds the same places that Rewrite replaces.
bool Contains(node* tree, node* target)
{
    if (!tree)
        return false;
    if (tree == target || Same(tree, target))
        return true;
    for (NodePtr& operand : tree->Operands()) {
        if (Contains(operand.get(), target))
            return true;
    }
    return false;
}

// Makes every occurrence of the expression read the bound's value instead. Shared nodes are copied before anything
// inside them changes, so that other trees keep theirs.
void Rewrite(NodePtr& slot, node* expression, Ufo& value)
{
    if (!slot)
        return;
    if (slot.get() == expression || Same(slot.get(), expression)) {
        slot = NewNode<NameNode>(value, expression->Type());
        return;
    }
    // Tested before the copy, so a subtree without the expression stays shared.
    if (!Contains(slot.get(), expression))
        return;
    if (slot->IsShared())
        slot = slot->Copy();
    for (NodePtr& operand : slot->Operands())
        Rewrite(operand, expression, value);
}

// The values are bits that Classify combines: 1 | 2 is 3, so an expression mixing the filter's own
// values with another stage's is Unknown, like one that cannot be analysed.
enum Classification : unsigned { OwnValue = 1, OtherStage = 2, Unknown = 3 };

unsigned Classify(FilterStage& filter, node* expression)
{
    if (!expression)
        return 0;
    switch (expression->Kind()) {
    case NodeKind::Constant: return 0;
    case NodeKind::Variable: {
        const Ufo& variable = static_cast<NameNode*>(expression)->Variable();
        if (filter.Owns(variable))
            return OwnValue;
        return filter.Top().Owns(variable) ? unsigned{OtherStage} : 0u;
    }
    case NodeKind::Unary:
    case NodeKind::Binary: {
        unsigned bits = 0;
        for (NodePtr& operand : expression->Operands()) {
            if ((bits |= Classify(filter, operand.get())) == Unknown)
                break;
        }
        return bits;
    }
    case NodeKind::Call: {
        if (static_cast<CallNode*>(expression)->Function() == func_type::Procedure)
            return Unknown;
        unsigned bits = 0;
        for (NodePtr& argument : expression->Operands())
            bits |= Classify(filter, argument.get());
        return bits;
    }
    default: return Unknown;
    }
}

// Whether the condition can hold only if a comparison limits the expression by a value that does
// not depend on the filter. positive is false below an odd number of NOTs, where AND and OR swap
// roles: A = 1 OR B = 2 restricts neither A nor B, but NOT (A = 1 OR B = 2) restricts both.
bool Restricts(FilterStage& filter, node* condition, node* expression, bool positive)
{
    OperatorNode* const op = AsOperator(condition);
    if (!op)
        return false;
    switch (op->Code()) {
    case node_operator::Not: return Restricts(filter, &op->Left(), expression, !positive);
    case node_operator::And:
        return positive ? Restricts(filter, &op->Left(), expression, positive) ||
                              Restricts(filter, &op->Right(), expression, positive)
                        : Restricts(filter, &op->Left(), expression, positive) &&
                              Restricts(filter, &op->Right(), expression, positive);
    case node_operator::Or:
        return positive ? Restricts(filter, &op->Left(), expression, positive) &&
                              Restricts(filter, &op->Right(), expression, positive)
                        : Restricts(filter, &op->Left(), expression, positive) ||
                              Restricts(filter, &op->Right(), expression, positive);
    default:
        if (!IsComparison(op->Code()))
            return false;
        return (Same(&op->Left(), expression) && !ReadsOwn(filter, &op->Right())) ||
               (Same(&op->Right(), expression) && !ReadsOwn(filter, &op->Left()));
    }
}

bool IsOverValue(node* tree, const Ufo& value)
{
    const NameNode* const name = AsName(tree);
    return name && &name->Variable() == &value;
}

} // namespace

// Expressions.

bool ViewExpressions::ReadsOwn(ViewStage& stage, node* expression)
{
    if (!expression)
        return false;
    switch (expression->Kind()) {
    case NodeKind::Constant: return false;
    case NodeKind::Variable: return stage.Owns(static_cast<NameNode*>(expression)->Variable());
    case NodeKind::Unary:
    case NodeKind::Binary:
        for (NodePtr& operand : expression->Operands()) {
            if (ReadsOwn(stage, operand.get()))
                return true;
        }
        return false;
    case NodeKind::Call:
        if (static_cast<CallNode*>(expression)->Function() == func_type::Procedure)
            return true;
        for (NodePtr& argument : expression->Operands()) {
            if (ReadsOwn(stage, argument.get()))
                return true;
        }
        return false;
    // What cannot be analysed counts as reading the stage: a needless yes costs a range, while a
    // wrong no would treat a value that changes from row to row as fixed.
    default: return true;
    }
}

bool ViewExpressions::Same(node* a, node* b)
{
    if (a == b)
        return a != nullptr;
    if (!a || !b || a->Kind() != b->Kind() || a->Type() != b->Type())
        return false;
    switch (a->Kind()) {
    case NodeKind::Variable: {
        const Ufo& left = static_cast<NameNode*>(a)->Variable();
        const Ufo& right = static_cast<NameNode*>(b)->Variable();
        // Names match by the storage they view, so separate views of one field are the same. A
        // variable without an address matches nothing but its own node.
        return left.Address() && left.Address() == right.Address() && left.Type() == right.Type();
    }
    case NodeKind::Unary:
    case NodeKind::Binary: {
        // A + B and A - B are not one expression: the operators must agree as well as the operands.
        if (static_cast<OperatorNode*>(a)->Code() != static_cast<OperatorNode*>(b)->Code())
            return false;
        break;
    }
    case NodeKind::Call: {
        const auto* left = static_cast<CallNode*>(a);
        const auto* right = static_cast<CallNode*>(b);
        // A procedure may answer differently on each call, so even equal calls are kept apart.
        if (left->Function() != right->Function() || left->Function() == func_type::Procedure ||
            left->ArgumentCount() != right->ArgumentCount())
            return false;
        break;
    }
    default: return false;
    }
    const std::span<NodePtr> left = a->Operands(), right = b->Operands();
    if (left.size() != right.size())
        return false;
    for (size_t n = 0; n < left.size(); ++n) {
        // Same answers false for two nulls, so a pair of missing operands has to be let through
        // here.
        if ((left[n] || right[n]) && !Same(left[n].get(), right[n].get()))
            return false;
    }
    return true;
}

// For swapping the sides of a comparison, not for negating it: 5 < A becomes A > 5, and equality
// stays as it is.
node_operator ViewExpressions::Mirror(node_operator code)
{
    switch (code) {
    case node_operator::Less: return node_operator::Greater;
    case node_operator::Greater: return node_operator::Less;
    case node_operator::LessOrEqual: return node_operator::GreaterOrEqual;
    case node_operator::GreaterOrEqual: return node_operator::LessOrEqual;
    default: return code;
    }
}

void ViewExpressions::RewritePrefixTests(NodePtr& tree, ViewStage& top)
{
    if (!tree)
        return;
    // Whatever a binding shares is copied before anything below it may change.
    if (tree->IsShared() && !tree->Operands().empty())
        tree = tree->Copy();
    for (NodePtr& operand : tree->Operands())
        RewritePrefixTests(operand, top);

    OperatorNode* const equal = AsOperator(tree.get());
    if (!equal || equal->Code() != node_operator::Equal)
        return;
    CallNode* const sub = AsCall(&equal->Left(), func_type::Sub);
    // Everything but the name must be independent of the view's rows, because the text and its
    // successor are computed once here and stored as constants.
    if (!sub || sub->ArgumentCount() != 3 || ReadsOwn(top, &equal->Right()))
        return;
    const NameNode* const name = AsName(sub->Argument(0));
    node* const start = sub->Argument(1);
    node* const length = sub->Argument(2);
    if (!name || !start || !length || ReadsOwn(top, start) || ReadsOwn(top, length))
        return;
    // A number compares as a number, not as its characters, so only a text can take the range.
    if (!Mor$IsUfoString(&name->Variable()))
        return;
    EVALUATOR* const evaluator = EVALUATOR::CURRENT();
    if (!evaluator || evaluator->Long(start) != 1)
        return;
    Mor$EvaluateParsed(&equal->Right());
    const std::string text = PopText();
    // A final blank would make the range empty: the next text ignores trailing blanks.
    if (text.empty() || text.back() == ' ' || evaluator->Long(length) != static_cast<long>(text.size()))
        return;
    std::string next = text + std::string(2, '\0');
    // SUB(Name, 1, 3) = 'Smi' becomes Name >= 'Smi' AND Name < 'Smj', if j follows i in the
    // collation. Without a next text the test stays as it was written.
    if (CollationNextString(next.data(), text.size()) != 0)
        return;
    next.resize(text.size());

    const auto nameOver = [&] { return NewNode<NameNode>(UfoPtr{name->Variable().Clone(CloneView)}); };
    tree = NewNode<OperatorNode>(
        node_operator::And, NewNode<OperatorNode>(node_operator::GreaterOrEqual, nameOver(), NewNode<ConstNode>(text)),
        NewNode<OperatorNode>(node_operator::Less, nameOver(), NewNode<ConstNode>(next)));
}

// Bounds.

KeyBound::KeyBound(NodePtr expression, FilterStage& filter)
    : direction{filter.IsReversed() ? -1 : 1}, value{NewUfo<ValueUfo>()}, candidate{NewUfo<ValueUfo>()},
      expression_{std::move(expression)}
{
    // The rewritten conditions refer to value from here on, so the bound has to live as long as
    // they are evaluated.
    for (NodePtr& condition : filter.Conditions())
        Rewrite(condition, expression_.get(), *value);
}

void KeyBound::TakeValue()
{
    // The value of a row that was read is itself included in the range, so a mark left by an
    // earlier step past a value is cleared.
    EvaluateToUfo(value.get(), expression_.get());
    present = true;
    exclusive = false;
}

// The filter.

ViewStage* ViewStage::AddFilter(node* condition)
{
    // Hands this stage over to the new filter, so the caller must put the returned stage where
    // this one stood.
    auto* const filter = new FilterStage{StagePtr{this}};
    filter->AddFilter(condition);
    return filter;
}

ViewStage* FilterStage::AddFilter(node* condition)
{
    // The conditions are joined by AND. One added after Prepare has run is still tested in Next,
    // but gives no bound.
    if (condition)
        conditions_.push_back(condition->Share());
    return this;
}

Error FilterStage::Start()
{
    // Comes first because the search for bounds asks the input to use a key, which must be settled
    // before reading starts.
    Prepare();
    return input_->Start();
}

unsigned FilterStage::OrderedBy(const ExprList& order, StagePtr&)
{
    // The bounds get their say about the key before an order is asked for. The input is given its
    // own slot, so whatever replaces it stays below this filter.
    Prepare();
    return input_->OrderedBy(order, input_);
}

Error FilterStage::Next(int& restart)
{
    for (;;) {
        if (const Error error = input_->Next(restart); error != Error::None)
            return error;
        const bool holds =
            std::ranges::all_of(conditions_, [](const NodePtr& c) { return EvaluateCondition(c.get()); });
        if (holds)
            return Error::None;
        // A rejected row has still moved the input. JoinStage::Next starts its next input over
        // when this is set, so the inner rows belong to the new outer row.
        restart = 1;
    }
}

void FilterStage::Reverse()
{
    // Bounds made later take their direction from reversed_; those that exist must be turned here,
    // or candidates would be sought on the wrong side.
    for (auto& bound : bounds_)
        bound->direction = -bound->direction;
    reversed_ = !reversed_;
    input_->Reverse();
}

bool FilterStage::Owns(const Ufo& value)
{
    for (unsigned n = 0; n < bounds_.size(); ++n) {
        // Bounds before currentBound_ are settled and count as known, the others as still open. An
        // exclusive bound stays open even when settled, as its value is only an edge: with A
        // somewhere past 5, B = A cannot be judged by putting in 5.
        if (bounds_[n]->value.get() == &value)
            return n >= currentBound_ || bounds_[n]->exclusive;
    }
    return input_->Owns(value);
}

void FilterStage::Prepare()
{
    if (std::exchange(prepared_, true))
        return;
    for (unsigned n = 0; n < conditions_.size();) {
        // A new bound rewrites the conditions, which are then scanned from the first again.
        n = ScanForBounds(conditions_[n].get()) ? 0 : n + 1;
    }
    // From here on every bound value counts as the filter's own again, as it must for stages
    // outside that ask Owns.
    currentBound_ = 0;
}

bool FilterStage::ScanForBounds(node* condition)
{
    OperatorNode* const op = AsOperator(condition);
    if (!op)
        return false;
    switch (op->Code()) {
    case node_operator::Not: return ScanForBounds(&op->Left());
    case node_operator::And:
    // A hit ends the scan at once, since the rewrite may have replaced the nodes that are being
    // walked here.
    case node_operator::Or: return ScanForBounds(&op->Left()) || ScanForBounds(&op->Right());
    default:
        if (!IsComparison(op->Code()))
            return false;
        return TryBound(&op->Left()) || TryBound(&op->Right());
    }
}

bool FilterStage::TryBound(node* expression)
{
    // Makes the values of earlier bounds count as known, so Classify does not offer them for a
    // bound again.
    currentBound_ = bounds_.size();
    if (Classify(*this, expression) != OwnValue)
        return false;
    for (const NodePtr& condition : conditions_) {
        if (!Restricts(*this, condition.get(), expression, true))
            continue;
        if (input_->UseKey(expression, *this)) {
            // Shared before the bound is built, because its constructor takes this very node out
            // of the conditions.
            NodePtr kept = expression->Share();
            bounds_.push_back(std::make_unique<KeyBound>(std::move(kept), *this));
            currentBound_ = bounds_.size();
            return true;
        }
        break;
    }
    return false;
}

// The range check.

FilterStage::RangeAnswer FilterStage::CheckRange()
{
    // Treats the bounds like the digits of a number, the first being the most significant. When
    // one moves, the later ones start afresh; when one has no value left, an earlier one is
    // stepped past its value.
    RangeAnswer result = InRange;
    const auto forgetAfter = [this](unsigned i) {
        for (unsigned j = i + 1; j < bounds_.size(); ++j)
            bounds_[j]->present = false;
    };
    unsigned i = 0;
    while (i < bounds_.size()) {
        currentBound_ = i;
        const int settled = Settle(*bounds_[i]);
        if (settled == 0) {
            ++i;
            continue;
        }
        result = Moved;
        forgetAfter(i);
        if (settled == 1) {
            ++i;
            continue;
        }
        // Read forwards with A >= 1, A <= 3 and B = 5, the row (1, 7) leaves B no value, so A
        // becomes exclusive at 1, B settles at 5 and the answer is Moved. From (3, 7), A has
        // nothing past 3 that fits, and the answer is Exhausted.
        for (;;) {
            bounds_[i]->present = false;
            if (i == 0) {
                currentBound_ = 0;
                return Exhausted;
            }
            --i;
            // Behind an exclusive bound the later ones were judged without its value, so another
            // step of it would change nothing and the search goes further back.
            if (!bounds_[i]->exclusive)
                break;
        }
        bounds_[i]->exclusive = true;
        forgetAfter(i);
    }
    currentBound_ = 0;
    return result;
}

int FilterStage::Settle(KeyBound& bound)
{
    // Answers 0 if the bound fits as it is, 1 if it was moved and 2 if no value ahead can satisfy
    // the conditions. Each pass moves to the nearest point where a comparison can change its
    // outcome. For A > 5, read forwards from no value, the first pass moves to 5, the second past
    // 5, and the third finds nothing false.
    bool moved = false;
    for (bool again = true; again;) {
        again = false;
        bound.candidateExclusive = false;
        bound.hasCandidate = false;
        for (const NodePtr& condition : conditions_) {
            if (!IsFalse(condition.get(), bound))
                continue;
            if (!bound.hasCandidate) {
                bound.present = false;
                return 2;
            }
            bound.value->Assign(*bound.candidate);
            bound.exclusive = bound.candidateExclusive;
            bound.present = true;
            moved = again = true;
            break;
        }
    }
    return moved ? 1 : 0;
}

bool FilterStage::IsFalse(node* condition, KeyBound& bound)
{
    const std::optional<bool> judged = Judge(condition, bound, true);
    // No answer counts as not false, so a condition that cannot be judged does not move the bound;
    // Next decides it on the row itself.
    return judged && *judged;
}

bool FilterStage::IsTrue(node* condition, KeyBound& bound)
{
    const std::optional<bool> judged = Judge(condition, bound, false);
    return judged && *judged;
}

// Answers whether the condition is false (wantFalse) or true; nothing when that cannot be told from the bounds.
std::optional<bool> FilterStage::Judge(node* condition, KeyBound& bound, bool wantFalse)
{
    // Only known values are read, such as program variables or settled earlier bounds, so the
    // condition can simply be evaluated.
    if (!ReadsOwn(*this, condition)) {
        const bool holds = EvaluateCondition(condition) != 0;
        return wantFalse ? !holds : holds;
    }
    OperatorNode* const op = AsOperator(condition);
    if (!op)
        return std::nullopt;
    switch (op->Code()) {
    // NOT swaps the question instead of inverting the answer, as a negated IsFalse would take a
    // condition that cannot be told for a true one.
    case node_operator::Not: return wantFalse ? IsTrue(&op->Left(), bound) : IsFalse(&op->Left(), bound);
    case node_operator::And:
        if (wantFalse)
            return IsFalse(&op->Left(), bound) || IsFalse(&op->Right(), bound);
        return IsTrue(&op->Left(), bound) && IsTrue(&op->Right(), bound);
    case node_operator::Or:
        if (wantFalse)
            return IsFalse(&op->Left(), bound) && IsFalse(&op->Right(), bound);
        return IsTrue(&op->Left(), bound) || IsTrue(&op->Right(), bound);
    default: break;
    }
    if (!IsComparison(op->Code()))
        return std::nullopt;
    bool passes;
    if (IsOverValue(&op->Left(), *bound.value) && !ReadsOwn(*this, &op->Right()))
        passes = Passes(bound, op->Code(), &op->Right());
    else if (IsOverValue(&op->Right(), *bound.value) && !ReadsOwn(*this, &op->Left()))
        passes = Passes(bound, Mirror(op->Code()), &op->Left());
    else
        return std::nullopt;
    return wantFalse ? !passes : passes;
}

bool FilterStage::Passes(KeyBound& bound, node_operator code, node* other)
{
    const UfoPtr v = EvaluateToValue(other);
    const int direction = bound.direction;
    // A bound without a value lies before every value in the reading direction. The tests against
    // direction need CompareValues to answer exactly -1, 0 or 1.
    int c = bound.present ? CompareValues(*bound.value, *v) : -direction;
    // Nothing ahead is nearer than the point just past the present value, so once that is
    // proposed, no other candidate is considered.
    if (!bound.candidateExclusive) {
        if (c == -direction) {
            // Keeps the nearest candidate: for A = 3 OR A = 8 with A at 1, 3 stays, because a jump
            // to 8 would pass over the rows with 3.
            if (!bound.hasCandidate || CompareValues(*bound.candidate, *v) == direction) {
                bound.candidate->Assign(*v);
                bound.hasCandidate = true;
            }
        } else if (c == 0 && !bound.exclusive) {
            // The bound stands exactly on the compared value. Forwards, >= and < keep their
            // outcome beyond it, while the other comparisons change theirs, which makes the point
            // just past it worth trying. Backwards, <= and > are the ones that keep it.
            const bool inclusive = direction == 1
                                       ? code == node_operator::GreaterOrEqual || code == node_operator::Less
                                       : code == node_operator::LessOrEqual || code == node_operator::Greater;
            if (!inclusive) {
                bound.candidateExclusive = true;
                bound.candidate->Assign(*v);
                bound.hasCandidate = true;
            }
        }
    }
    // An exclusive bound counts as one step beyond its value: forwards from 5, A = 5 fails and A >
    // 5 passes.
    if (c == 0 && bound.exclusive)
        c = direction;
    switch (code) {
    case node_operator::Equal: return c == 0;
    case node_operator::NotEqual: return c != 0;
    case node_operator::Less: return c < 0;
    case node_operator::Greater: return c > 0;
    case node_operator::LessOrEqual: return c <= 0;
    case node_operator::GreaterOrEqual: return c >= 0;
    default: return false;
    }
}
