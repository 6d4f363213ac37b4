/*
 * Parses expressions over the bound record and checks what can be simplified or decided before all
 * columns are known. Columns makes Qty a column of level 1 and Name one of level 2; other fields
 * count as known, with their current values. Folding results are compared as printed text,
 * decisions as one letter for each level.
 */
#include "columns.h"

namespace {

class Analysis : public BoundRecord {
protected:
    std::string Folded(const std::string& text)
    {
        // Fold takes over the tree, so the first owner releases it and the result gets a new one.
        return columns.Printed(Mor$PrintMorvane, NodePtr{Parsed(text).release()->Fold(evaluator, columns, false)});
    }

    // The answers at the levels 0, 1 and 2.
    std::string Decisions(const std::string& text, decltype(&node::Decide) decide)
    {
        const NodePtr tree = Parsed(text);
        std::string answers;
        for (unsigned known = 0; known <= 2; ++known)
            answers += "TF?"[static_cast<int>(((*tree).*decide)(evaluator, columns, known, false))];
        return answers;
    }

    EVALUATOR& evaluator = *EVALUATOR::CURRENT();
    Columns columns{record, {{"Qty", 1}, {"Name", 2}}};
};

TEST_F(Analysis, FoldsWhatNoColumnChanges)
{
    const TextCase cases[] = {{"Qty > Debt*2", "Qty > -10"},
                              {"Name = UPPER(Owner[1:3])", "Name = 'O''H'"},
                              {"Qty=1 AND Debt<0", "Qty = 1"},
                              {"Qty=1 AND Zero", "0 <> 0"},
                              {"NOT Zero OR Qty=1", "1 <> 0"},
                              {"Zero OR Qty=1 OR Name=''", "Qty = 1 OR Name = ''"},
                              {"Sales[Qty] = Sales[2]", "Sales[Qty] = 20"},
                              {"NOT SQL(x) AND 1", "~SQL(x)"},
                              {"1/-Zero < 0 AND Qty=1", "Qty = 1"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Folded(text), expected) << text;
}

TEST_F(Analysis, DecidesLevelByLevel)
{
    const TextCase cases[] = {{"Debt<0", "TTT"},          {"Qty=3", "?TT"},          {"NOT Qty=3", "?FF"},
                              {"Qty=4 AND Name", "?FF"},  {"Qty=3 AND Name", "??T"}, {"Qty=3 OR Name=''", "?TT"},
                              {"Owner[1:Qty]=''", "?FF"}, {"SQL(x)=1", "???"}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Decisions(text, &node::Decide), expected) << text;

    const TextCase joins[] = {{"UPPER(Name)=Qty", "??F"}, {"LEN(Name)=Qty", "???"}, {"Qty+1=4 AND Name<>Qty", "??T"}};
    for (const auto& [text, expected] : joins)
        EXPECT_EQ(Decisions(text, &node::DecideJoin), expected) << text;
}

TEST_F(Analysis, RewritingLeavesBoundExpressionsAlone)
{
    BindExpression("Owed", "Qty + ABS(Debt)");
    EXPECT_EQ(Folded("Owed > 1"), "Qty + 5 > 1");

    NodePtr tree = Parsed("Owed * 2");
    Unshare(tree);
    // Unshare has given the tree its own copy of Owed, so ABS(Debt) can become ABS(LEN('ab')) in
    // it: (3 + 2) * 2 is 10. The bound Owed still reads Debt and gives 3 + 100 below.
    tree->Operands()[0]->Operands()[1]->Operands()[0] = MakeCall(func_type::Len, NewNode<ConstNode>("ab"));
    EXPECT_EQ(ValueOf(tree), "10");

    record.Set("Debt", 100);
    EXPECT_EQ(Evaluated("Owed"), "103");
}

} // namespace
