/*
 * Evaluates expression texts against the fields of a bound record and checks both the value and
 * the error code. A text goes straight through Evaluated, or Parsed turns it into a tree that
 * ValueOf, EvaluateToUfo or EvaluateCondition reads later. Expected results are texts, and an
 * error code follows the value after an exclamation mark, as in 0!1015. Later tests cover rejected
 * texts, size limits, random edits and the parser's own entry points.
 */
#include "bound_record.h"

#include "support/protected_call.h"

#include <morvane/dates.h>
#include <morvane/decimal.h>
#include <morvane/directories.h>

#include <random>

namespace {

using Evaluate = BoundRecord;

TEST_F(Evaluate, FollowsTheRecord)
{
    EXPECT_EQ(Evaluated("FORMAT(Qty*Price,@N$10.2)"), " $1,234.50");
    // The tree is built while Qty is still 3, so 42 can come only from reading the field at
    // evaluation; a value fixed during parsing would give 4.
    const NodePtr tree = Parsed("qty + 1");
    record.Set("Qty", 41);
    EXPECT_EQ(ValueOf(tree), "42");
}

TEST_F(Evaluate, Literals)
{
    // The last letter chooses the base, so the H in 1BH wins over the B before it: 16 + 11 = 27.
    // Exponents out of range give 0 or a value above 1.0e308, not an error. A picture ends at an
    // operator, so @n3b&1 is the text n3b joined with 1, but a blank or comma between tildes still
    // belongs to it.
    ExpectValues({{"0FFH", "255"},
                  {"0FFFFFFFFh", "4294967295"},
                  {"101B", "5"},
                  {"17O", "15"},
                  {"007", "7"},
                  {"1BH", "27"},
                  {"2147483648", "2147483648"},
                  {".5", "0.5"},
                  {"1.E5", "100000"},
                  {"1.0e+5", "100000"},
                  {"25.0e-1", "2.5"},
                  {"1.0e-999", "0"},
                  {"1.0e999 > 1.0e308", "1"},
                  {"'it''s'", "it's"},
                  {"''''", "'"},
                  {"''", ""},
                  {"@n5", "n5"},
                  {"@n3b&1", "n3b1"},
                  {"@N(8.2) ", "N(8.2)"},
                  {"@N~a, b~9 & 1", "N~a, b~91"},
                  {"FORMAT(5551234,@P(###) ####PB)", "(555) 1234"}});
    EXPECT_EQ(Parsed("2147483647")->Type(), node_type::Long);
    EXPECT_EQ(Parsed("2147483648")->Type(), node_type::Real);
}

TEST_F(Evaluate, Operators)
{
    // Powers and comparisons group from the left: 2^3^2 is 8^2 = 64, and 3>2>1 is 1>1, which is 0.
    // The sign binds tighter than the power, so -2^2 is 4. Joining ranks with addition: 1&2+3
    // makes the text 12 first, then 15. Two texts compare as text, but a text and a number compare
    // as numbers, so '10'<'9' holds and '10'<9 does not. A pair of NOTs cancels and leaves 5.
    ExpectValues({{"1+2*3", "7"},
                  {"7/2", "3.5"},
                  {"10-3-2", "5"},
                  {"2^3^2", "64"},
                  {"-2^2", "4"},
                  {"2^-1", "0.5"},
                  {"-7%3", "2"},
                  {"- - +3", "3"},
                  {"-Zero", "0"},
                  {"1.5*2", "3"},
                  {"'4'*'2x'", "8"},
                  {"1&2+3", "15"},
                  {"(1&2)+3", "15"},
                  {"0.1+0.2=0.3", "1"},
                  {"1=2", "0"},
                  {"'abc'='abc  '", "1"},
                  {"'10'<'9'", "1"},
                  {"'10'<9", "0"},
                  {"2=2=1", "1"},
                  {"3>2>1", "0"},
                  {"NOT 1=2", "1"},
                  {"NOT NOT 5", "5"},
                  {"~~~5", "0"},
                  {"1 OR 1 AND 0", "1"},
                  {"1 xor 1", "0"},
                  {"1 OR 1 XOR 1", "0"},
                  {"'0' AND 0.5", "1"},
                  {"' ' OR Zero", "0"},
                  {"Name AND Qty", "1"},
                  {"Name[2:4]", "mit"},
                  {"Name[1]&Owner[2]", "S'"},
                  {"Sales[Qty]+Sales[1]", "40"},
                  {"Grid[2,2]", "44"}});

    // The truth for a left side that is less, equal and greater.
    const TextCase comparisons[] = {{"=", "010"},  {"<>", "101"},  {"~=", "101"},    {"<", "100"},   {">", "001"},
                                    {"<=", "110"}, {"=<", "110"},  {"~>", "110"},    {"> =", "011"}, {"=>", "011"},
                                    {"~<", "011"}, {"< >", "101"}, {" NOT =", "101"}};
    // Each spelling is tried on 1 and 2, on the REAL 2.0 and the LONG 2, and on two texts; the
    // three results are joined, so <= gives 110.
    for (const auto& [code, expected] : comparisons)
        EXPECT_EQ(Evaluated("(1" + code + "2)&(2.0" + code + "2)&('c'" + code + "'b')"), expected) << code;
}

// Minus zero is a REAL of its own: it equals zero and prints as 0, and one divided by it is minus infinity.
TEST_F(Evaluate, MinusZeroKeepsItsSign)
{
    record.Set("Price", "0");
    const struct {
        const char* zero;
        bool negative;
    } zeros[] = {
        {"0", false},       {"-0", true},     {"-0.0", true},     {"(-0.0)", true},
        {"-Zero", true},    {"-Price", true}, {"0*-1", true},     {"- -0", false},
        {"-(-0.0)", false}, {"0-0", false},   {"-Zero+0", false}, {"-(Zero*1.5)", true},
    };
    // A comparison with zero cannot show the sign, so it is read from the reciprocal: 1/-0 is
    // minus infinity and below 0. Adding 0 to minus zero gives plus zero, which is why -Zero+0
    // counts as not negative.
    for (const auto& [zero, negative] : zeros) {
        const std::string text = std::string("(") + zero + ")";
        EXPECT_EQ(Evaluated("1/" + text + " < 0"), negative ? "1" : "0") << zero;
        EXPECT_EQ(Evaluated("1/" + text + " > 0"), negative ? "0" : "1") << zero;
        EXPECT_EQ(Evaluated(text + " = 0"), "1") << zero;
        EXPECT_EQ(Evaluated(text), "0") << zero;
        EXPECT_EQ(ValueOf(Parsed("1/" + text + " < 0")), negative ? "1" : "0") << zero;
    }
    EXPECT_EQ(Evaluated("1/-0 < 1/(0*-1)"), "0");
    EXPECT_EQ(Evaluated("1/-0 = 1/(0*-1)"), "1");
}

TEST_F(Evaluate, Functions)
{
    // Some rows join several results: BAND, BOR and BXOR of 12 and 10 give 8, 14 and 6, read as
    // 8146. Day 4 is 1 January 1801, so day 40 is 6 February, read as 621801. CHOOSE takes the
    // last entry when its selector is outside the list.
    ExpectValues({{"SUB('abcde',2,3)", "bcd"},
                  {"SUB('abcde',4)", "de"},
                  {"SUB('abcde',,2)", "ab"},
                  {"INSTRING('cd','abcd')", "2"},
                  {"INSTRING('a','abab',1,2)", "3"},
                  {"CLIP(Name)&'.'", "Smith."},
                  {"ALL('ab',5)", "ababa"},
                  {"LEN(ALL('x'))", "255"},
                  {"ALL('x',-1)", ""},
                  {"CENTER('a',3)", " a "},
                  {"CHR(321)", "A"},
                  {"DEFORMAT('$1,234.50')+0", "1234.5"},
                  {"DEFORMAT('01/02/1801',@d2)", "5"},
                  {"LEFT(' a')", "a "},
                  {"RIGHT('a',3)", "  a"},
                  {"LEN('abc   ')", "6"},
                  {"LOWER('Ab')&UPPER('Ab')", "abAB"},
                  {"NUMERIC('12')&NUMERIC('1x')", "10"},
                  {"VAL('AB')&VAL('')", "650"},
                  {"VAL(CHR(200))", "200"},
                  {"ABS(-2.5)", "2.5"},
                  {"INRANGE(5,1,5)&INRANGE(0.5,1,10)", "10"},
                  {"INT(-2.7)", "-2"},
                  {"ROUND(LOGE(10),0.001)", "2.303"},
                  {"LOG10(1000)", "3"},
                  {"RANDOM(7,7)", "7"},
                  {"SQRT(6.25)", "2.5"},
                  {"ROUND(SIN(1),0.01)&ROUND(COS(1),0.01)&ROUND(TAN(1),0.01)", "0.840.541.56"},
                  {"ROUND(ASIN(.5),0.01)&ROUND(ACOS(.5),0.01)&ROUND(ATAN(.5),0.01)", "0.521.050.46"},
                  {"BAND(12,10)&BOR(12,10)&BXOR(12,10)", "8146"},
                  {"BSHIFT(3,2)", "12"},
                  {"DATE(1,2,1801)", "5"},
                  {"DAY(40)&MONTH(40)&YEAR(40)", "621801"},
                  {"INRANGE(CLOCK(),0,8640000)", "1"},
                  {"LEFT(CLIP(LEFT(AGE(DATE(1,1,1950),DATE(6,1,1980)))))", "30 YRS"},
                  {"AGE(4)=AGE(4,TODAY())", "1"},
                  {"CHOOSE(2,'a','b','c')&CHOOSE(7,'a','b','c')&CHOOSE(0,'a','c')&CHOOSE(5)&CHOOSE(0)", "bcc10"},
                  {"INLIST('b','a','b')&INLIST('x','a','b')", "20"},
                  {"INLIST('b','a',,,'b')", "2"},
                  {"GETINI('no such','entry','else','no such.ini')&GETINI('s',,'d')", "elsed"},
                  {"MATCH(Name,'S*h')&MATCH(Name,'S*h',0)", "10"},
                  {"STRPOS(Name,'I')&STRPOS(Name,'I',1)", "03"},
                  {"NULL(0)&NULL(5)", "10"},
                  {"SQL( a = 'x)' or (b))", "a = 'x)' or (b)"},
                  {"QUOTE('a''b',0)", "a''b"},
                  {"UNQUOTE('a''''b')", "a'b"},
                  {"PATH()=SHORTPATH()", "1"}});
    Push("");
    Mor$LONGPATH();
    const std::string directory = Pop();
    EXPECT_EQ(Evaluated("LONGPATH()"), directory);
    // Midnight may pass between the two calls, so one day of difference is allowed.
    EXPECT_NEAR(std::stol(Evaluated("TODAY()")), Mor$TODAY(), 1);
}

TEST_F(Evaluate, ReportsWhatIsWrongAndWhere)
{
    const std::string invalid = "Invalid expression for EVALUATE";
    // The position is the amount of text taken before parsing stopped: the end of the first number
    // in the second row, the full length of 3 in the third.
    const TextCase cases[] = {{"2*Nope", "BIND has not been called for Nope"},
                              {"1 2", invalid + " at pos 1"},
                              {"1 +", invalid + " at pos 3"},
                              {"(1", invalid + " at pos 2"},
                              {"1 ) x", invalid}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Evaluated(text).front(), '!') << text;
        EXPECT_EQ(ErrorText(), expected);
    }
    for (const char* text :
         {"1E5",       "19O",         "1H.5",    ".",       "1.e",        "'open",    "@",        "?1",
          "#",         "1==1",        "1 NOT 2", "1=NOT 2", "TODAY",      "TODAY(1)", "CLIP()",   "CLIP('a',)",
          "SUB('a',)", "BAND(1,2,3)", "SQL(a",   "Qty(1)",  "Grid[1][2]", "Sales[1",  "Name[1:]", "1,2"})
        EXPECT_EQ(Evaluated(text), "!1010") << text;
    // An empty or blank text is no error here. A failing call still leaves a value before its
    // code: empty for SUB and CHOOSE, 0 for the others.
    ExpectValues({{"", ""},
                  {"   ", ""},
                  {"SUB(,2)", "!1015"},
                  {"INRANGE(1,,3)", "0!1015"},
                  {"MEMORY(1)", "0!1015"},
                  {"CHOOSE(1,,'b')", "!1015"},
                  {"ROUND(,1)", "0!1015"}});
}

TEST_F(Evaluate, ABadSubscriptIsAnErrorAndNotTheEnd)
{
    for (const char* text :
         {"Sales[0]", "Sales[4]", "Sales", "Grid[1]", "Qty[1]", "Name[9]", "Name[3:2]", "Name[1:9]", "Sales[1:2]"})
        EXPECT_EQ(Evaluated(text), "!1010") << text;
    // Evaluation goes on after the error with an operand that counts as zero, so Sales+1 still
    // gives 1.
    ExpectValues({{"Sales+1", "1!1010"}, {"NOT Sales", "1!1010"}});
}

TEST_F(Evaluate, LongAndDeepTexts)
{
    // Nesting is limited where flat length is not: ABS works 900 deep and is refused 5000 deep,
    // while 50000 additions in a row pass. In the last row each INLIST finds 2 as its second entry
    // and so hands 2 to the level outside it.
    ExpectValues({{Repeated("(", 100000), "!1010"},
                  {Repeated("ABS(", 5000) + "1" + Repeated(")", 5000), "!1010"},
                  {"Name[1" + Repeated(",1", 50000) + "]", "!1010"},
                  {Repeated("ABS(", 900) + "1" + Repeated(")", 900), "1"},
                  {"1" + Repeated("+1", 50000), "50001"},
                  {Repeated("0 OR ", 30000) + "1", "1"},
                  {"LEN('a'" + Repeated("&'a'", 30000) + ")", "30001"},
                  // Each of these keeps more operands waiting than the value stack has entries.
                  {Repeated("'a'&(", 100) + "'b'" + Repeated(")", 100), Repeated("a", 100) + "b"},
                  {Repeated("SUB('123',", 100) + "3" + Repeated(",1)", 100), "3"},
                  {Repeated("INLIST(", 5) + "2" + Repeated(",1,2" + Repeated(",9", 22) + ")", 5), "2"}});
}

TEST_F(Evaluate, MutatedTextsGiveAValueOrAnError)
{
    const std::string seeds[] = {"FORMAT(Qty*Price,@N$10.2) & Name[2:4]",
                                 "INLIST(Sales[2],1,,'x') OR NOT Grid[1,2]>=.5",
                                 "CHOOSE(Qty%2,SUB(Owner,2),DEFORMAT('1,5',@n9))", "MATCH(Name,'{S|m}*',2) XOR -0FH^2",
                                 "SQL(a='(') AND AGE(Born,DATE(1,2,3))<>LEFT(Debt/Zero,9)"};
    const std::string alphabet = "()[],:'@~=<>&+-*/^%. 019EHp?_\xE9";
    std::mt19937 random{7};
    // This entry lies below whatever the rounds put on the decimal stack; popping 77 at the end
    // shows that they left nothing behind and took nothing extra.
    Mor$DPushLong(77);
    for (int round = 0; round < 10000; ++round) {
        std::string text = seeds[round % std::size(seeds)];
        for (int edits = 1 + random() % 2; edits--;) {
            // Two edits remove at most four characters from a much longer seed, so the size used
            // as divisor cannot be zero.
            const size_t at = random() % text.size();
            const size_t removed = random() % 3;
            const size_t added = random() % 2;
            text.replace(at, removed, added, alphabet[random() % alphabet.size()]);
        }
        ASSERT_EQ(ReportedRuntimeError([&] { Evaluated(text); }).text, "") << text;
        ASSERT_TRUE(Mor$ERRORCODE() == 0 || (Mor$ERRORCODE() >= 1010 && Mor$ERRORCODE() <= 1015)) << text;
    }
    EXPECT_EQ(Mor$DPopLong(), 77);
}

TEST_F(Evaluate, ParsesOneExpressionOfAList)
{
    const char* text = "Qty + 1 , Name";
    EXPECT_EQ(ValueOf(NodePtr{Mor$ParseCStringR(&text)}), "4");
    // The parser stops before the blank and the comma. The next call finds no expression there and
    // leaves the pointer alone, so a caller has to step over the separator itself.
    EXPECT_STREQ(text, " , Name");
    EXPECT_FALSE(Mor$ParseCStringR(&text));
    EXPECT_STREQ(text, " , Name");

    // A text of blanks is an error for this entry point, unlike in EVALUATE, while an empty one
    // gives null without an error.
    for (const auto& [whole, error] : {std::pair{"", 0}, {"  ", 1010}, {"1,2", 1010}}) {
        EXPECT_FALSE(Mor$ParseCString(whole));
        EXPECT_EQ(Mor$ERRORCODE(), error) << whole;
    }
}

TEST_F(Evaluate, AssignsInTheTypeOfTheResult)
{
    // A false condition is stored as an empty text, although EVALUATE returns 0 for it.
    for (const auto& [text, expected] :
         {TextCase{"1=1", "1"}, {"1=2", ""}, {"7/2", "3.5"}, {"LEN('ab')", "2"}, {"Qty", "3"}, {"'a'&1", "a1"}}) {
        EvaluateToUfo(record.View("Name").get(), Parsed(text).get());
        EXPECT_EQ(record.Get("Name"), expected) << text;
    }
    // release() keeps the NodePtr from freeing the tree that the computed value now uses. Qty
    // changes afterwards, and 16 shows that the value is worked out on reading.
    const ComputedUfo doubled{Parsed("Qty*2").release()};
    record.Set("Qty", 8);
    EXPECT_EQ(doubled.Long(), 16);
    EXPECT_FALSE(EvaluateCondition(nullptr));
}

} // namespace
