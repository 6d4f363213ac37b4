/*
 * Parses conditions and prints their trees back as language text, as an SQL condition or as an SQL
 * order, then compares the text. Fields listed as columns are printed by name, and other variables
 * are replaced by their current values. The SQL printers answer null for what they cannot express,
 * whereas language text is cut when it grows too long. A further test parses printed text again
 * and compares the values.
 */
#include "columns.h"

#include <morvane/exceptions.h>

#include <random>

namespace {

class Printing : public BoundRecord {
protected:
    void Expect(char* (*print)(node*, SqlContext*), std::initializer_list<TextCase> cases)
    {
        for (const auto& [text, expected] : cases)
            EXPECT_EQ(columns.Printed(print, Parsed(text)), expected) << text.substr(0, 200);
    }

    // The base class builds record before this member is initialised from it. Owner, Debt and the
    // other fields left out here are printed as constants.
    Columns columns{record, {{"Qty", 1}, {"Name", 1}, {"Born", 1}, {"Start", 1}}};
};

TEST_F(Printing, LanguageText)
{
    // Parentheses stay only where grouping needs them: 1-(2-3) keeps its pair and (1-2)-3 loses
    // it. A tree that is not a condition gets a comparison with 0 or an empty text.
    Expect(Mor$PrintMorvane, {{"1-(2-3)", "1 - (2 - 3) <> 0"},
                              {"(1-2)-3=-(2^3)", "1 - 2 - 3 = -(2 ^ 3)"},
                              {"SUB(Name,,3)", "SUB(Name, , 3) <> ''"},
                              {"(NOT Qty)=1", "(~Qty) = 1"},
                              {"NOT Qty=1", "~Qty = 1"},
                              {"Name=Owner", "Name = 'O''Hara'"},
                              {"Qty>Debt", "Qty > '-5'"},
                              {"Name[1:Qty]>''", "Name[1 : Qty] > ''"},
                              {"Grid[1,2]=1", "Grid[1, 2] = 1"},
                              {"SQL(a=1) or FORMAT(1,@n3)", "SQL(a=1) OR FORMAT(1, @n3)"}});
}

std::string RandomExpression(std::mt19937& random, int depth)
{
    static const char* const leaves[] = {"Qty", "Price",  "Debt",    "Zero", "Owner",     "2",
                                         "0",   "1.0e20", "'it''s'", "'10'", "Grid[2,2]", "Owner[1:2]"};
    static const char* const operators[] = {"+", "-", "*", "&", "=", "<>", "<", ">=", " AND ", " OR ", " XOR "};
    if (depth == 0)
        return leaves[random() % std::size(leaves)];
    // Depth is at least 1 here, so the remainder is defined and lies below depth; both operands
    // therefore shrink until a leaf ends the recursion. The parentheses also complete the LEN call
    // below.
    const std::string left = '(' + RandomExpression(random, random() % depth) + ')';
    switch (random() % 8) {
    case 0: return '-' + left;
    case 1: return '~' + left;
    case 2: return "LEN" + left;
    default: break;
    }
    const std::string right = '(' + RandomExpression(random, depth - 1) + ')';
    return left + operators[random() % std::size(operators)] + right;
}

TEST_F(Printing, LanguageTextParsesBackToTheSameValue)
{
    std::mt19937 random{11};
    for (int round = 0; round < 1500; ++round) {
        const std::string text = RandomExpression(random, 4);
        // A condition is printed whatever the tree is, so the value travels as the operand of a comparison.
        const std::string printed = columns.Printed(Mor$PrintMorvane, Parsed("CLIP(" + text + ")"));
        // The printer adds this comparison, six characters long, and the next step cuts it off to
        // get the bare value back.
        ASSERT_TRUE(printed.ends_with(" <> ''")) << printed;
        ASSERT_EQ(Evaluated(printed.substr(0, printed.size() - 6)), Evaluated("CLIP(" + text + ")"))
            << text << " printed as " << printed;
    }
}

TEST_F(Printing, SqlConditions)
{
    // A constant takes the type of the column it is compared with: DATE(1,2,1801) is day 5 and
    // becomes {d 5} beside Born, and Zero+9 becomes {t 9} beside Start. A picture is written as
    // one quoted text, so parentheses and quotes inside it stay part of the value.
    Expect(Mor$PrintSQL, {{"Name='O''Hara'", "T(Name) = T('O''Hara')"},
                          {"Name>=Owner", "T(Name) >= T('O''Hara')"},
                          {"Name=Name", "Name = Name"},
                          {"Born>DATE(1,2,1801) AND Start<Zero+9", "Born > {d 5} AND Start < {t 9}"},
                          {"Born=Born+1", "Born = Born + 1"},
                          {"Qty AND (Name OR 1=2)", "Qty <> 0 AND (T(Name) <> T('') OR 1 = 2)"},
                          {"NOT Qty", "NOT (Qty <> 0)"},
                          {"(NOT Qty=1)=0", "(NOT (Qty = 1)) = 0"},
                          {"Qty>-Debt", "Qty > -(-5)"},
                          {"-(-Qty)<1", "-(-Qty) < 1"},
                          {"'a'&Qty&'b'", "'a' || Qty || 'b' <> ''"},
                          {"TODAY()>1 AND SQL(x is y)", " NOW > 1 AND x is y"},
                          {"NULL(Qty)", "Qty IS NULL"},
                          {"NULL(Qty)=0 OR NULL(Qty)<>1", "Qty IS NOT NULL  OR Qty IS NOT NULL"},
                          {"Qty XOR 1", "null"},
                          {"Name[1:2]='a'", "null"},
                          {"SQRT(Qty)", "null"},
                          {"UPPER(@P--P)", "UCASE('P--P') <> ''"},
                          {"Name=@N~) OR (1=1~5", "T(Name) = T('N~) OR (1=1~5')"},
                          {"Qty=@N~'~5 OR Qty=@d2", "Qty = 'N~''~5' OR Qty = 'd2'"}});
}

// A value that is not a column is written as a constant of its type.
TEST_F(Printing, SqlValuesOfPicturedVariables)
{
    char note[21] = "1) OR (1=1          ";
    const UfoPtr pictured{Mor$Picture2Ufo(note, "@S20", 0)};
    Push("Note");
    Mor$BindV(pictured.get());
    char amount[11] = "  1,234.50";
    const UfoPtr money{Mor$Picture2Ufo(amount, "@N10.2", 0)};
    Push("Amount");
    Mor$BindV(money.get());
    // The amount is written as a number: its blanks become zeros and the comma goes, which turns
    // the ten characters into 001234.50.
    Expect(Mor$PrintSQL, {{"Qty=Note", "Qty = '1) OR (1=1          '"},
                          {"Qty<Amount", "Qty < 001234.50"},
                          {"Qty=Debt OR Qty>-Debt", "Qty = -5 OR Qty > -(-5)"}});
}

TEST_F(Printing, SqlPatterns)
{
    // LIKE is used only where it means the same. SUB of length 3 fits a text of three characters,
    // but length 2 can never equal Smi. A literal _ or % would act as a wildcard, so it leads to
    // POS, to a plain comparison or to null. INSTRING without a step moves by the length of the
    // search text, so 'it' needs POS while 'i' can use LIKE.
    Expect(Mor$PrintSQL, {{"SUB(Name,1,3)='O''H'", "Name LIKE 'O''H%'"},
                          {"SUB(Name,1,2)='Smi'", "null"},
                          {"SUB(Name,1,3)='5% '", "null"},
                          {"MATCH(Name,'S*n?')", "Name LIKE 'S%n_'"},
                          {"MATCH(Name,Owner&'*',17)", "UCASE(Name) LIKE 'O''HARA%'"},
                          {"MATCH(Name,'a_*')", "null"},
                          {"MATCH('a',Name)", "null"},
                          {"MATCH(Name,'a%',0)", "Name = 'a%'"},
                          {"MATCH(Name,'a',16)", "UCASE(Name) = UCASE('a')"},
                          {"MATCH(Name,'a',3)", "SND(Name) = SND('a')"},
                          {"MATCH(Name,'a',2)", "null"},
                          {"INSTRING('it',UPPER(Name),1,1)", "UCASE(Name) LIKE '%it%'"},
                          {"INSTRING('i',Name)", "Name LIKE '%i%'"},
                          {"INSTRING('it',Name)", "POS(Name, 'it')+0 <> 0"},
                          {"INSTRING('_',Name,1,1)", "POS(Name, '_', 1)+0 <> 0"}});
    // Mode 3 is written through this function, so without it the match has no SQL form.
    columns.soundex = nullptr;
    Expect(Mor$PrintSQL, {{"MATCH(Name,'a',3)", "null"}});
}

TEST_F(Printing, SqlOrders)
{
    Expect(Mor$PrintSQLOrder, {{"Name", "Name"},
                               {"-UPPER(Name)", "UCASE(Name) DESC"},
                               {"Qty*-Qty", "Qty * -Qty"},
                               {"-(Qty+Debt)", "Qty + -5 DESC"},
                               {"Name[1:2]", "null"}});
}

TEST_F(Printing, OnlyLanguageTextIsEverCut)
{
    const NodePtr tree = Parsed("Qty=10" + Repeated(" OR Qty=1", 20000));
    EXPECT_EQ(columns.Printed(Mor$PrintMorvane, tree).size(), 31999U);
    // A shortened condition could still be valid SQL with another meaning, such as Qty = 1 for Qty
    // = 10, so an overlong one gives null instead.
    EXPECT_EQ(columns.Printed(Mor$PrintSQL, tree), "null");
    // The two quotes count: 31997 + 2 is 31999 and fits, while one more character does not.
    EXPECT_EQ(columns.Printed(Mor$PrintSQLOrder, Parsed('\'' + Repeated("a", 31997) + '\'')).size(), 31999U);
    EXPECT_EQ(columns.Printed(Mor$PrintSQLOrder, Parsed('\'' + Repeated("a", 31998) + '\'')), "null");
}

TEST_F(Printing, AnExceptionEndsThePrintAndLeavesTheStackAlone)
{
    BindProcedure(
        "Fail", +[] { RaiseLong(1); }, 0, TypeCode::String);
    BindProcedure(
        "Trap", +[] { RaiseException(EXCEPTION_FLT_OVERFLOW, 0, 0, nullptr); }, 0, TypeCode::String);
    // In the first row the text '1' is already waiting as an operand when Fail raises, so the mark
    // shows whether the stack is put back. The last row checks that printing works again
    // afterwards.
    const StackMark mark;
    Expect(Mor$PrintSQL, {{"Born='1'&Fail()", "<<<Evaluation Error>>>"},
                          {"Born=Trap()", "<<<Evaluation Error>>>"},
                          {"Qty=1", "Qty = 1"}});
    EXPECT_TRUE(mark.Reached());
}

} // namespace
