// Seeded random files read through VIEWs with JOINs, filters and orders, against plain nested loops and a sort.
#include "declared_view.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/files.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace Declare;

namespace {

// The three row types mirror the records of the files, field by field. RowB's ba holds the ak of
// its parent, and RowC's cb the bk of its parent.
struct RowA {
    int ak, av;
};
struct RowB {
    int ba, bk, bv;
};
struct RowC {
    int cb, ck, cv;
};

// A row of the VIEW as plain numbers: a blank level reads as zeros, as its cleared buffer does.
struct Joined {
    // Expected fills these by position, so their order matters: cb comes last, after cv. BA is not
    // carried, as it repeats AK wherever a B row is joined.
    int ak = 0, av = 0, bk = 0, bv = 0, ck = 0, cv = 0, cb = 0;

    int Field(const std::string& name) const
    {
        // Only these labels may appear in generated filters and orders; another name throws and so
        // fails the test instead of comparing as zero.
        const std::pair<const char*, int> fields[] = {{"AK", ak}, {"AV", av}, {"BK", bk}, {"BV", bv},
                                                      {"CK", ck}, {"CV", cv}, {"CB", cb}};
        for (const auto& [label, value] : fields) {
            if (name == label)
                return value;
        }
        throw std::invalid_argument{name};
    }
    // The row's keys, with 0 for a blank level: 4/2/0 is parent 4 with its child 2 and no row of
    // C.
    std::string Text() const { return std::to_string(ak) + "/" + std::to_string(bk) + "/" + std::to_string(ck); }
};

// A condition as text, with the same condition as a function.
struct Condition {
    // An empty text stands for no filter; holds then accepts each row.
    std::string text;
    std::function<bool(const Joined&)> holds;
};

// Declared ahead because the fixture's Make returns it, while its definition uses Order, which
// comes after the fixture.
struct Scenario;

// Holds the three files and a plain copy of their rows. Make fills both from a seed, works out the
// expected rows from the copy and opens a VIEW over the files; the tests then read the VIEW and
// compare what Current finds in the record buffers with the expected rows.
class Comparison : public testing::Test {
protected:
    Comparison()
    {
        a.Create();
        b.Create();
        c.Create();
        // The bindings are made before any VIEW is opened and stay until the destructor pops them,
        // so they cover each scenario of a test.
        Mor$PushBind(0);
        Mor$BindG(a.View().get());
        Mor$BindG(b.View().get());
        Mor$BindG(c.View().get());
    }
    ~Comparison() override { Mor$PopBind(); }

    // Starts from empty files each time, so one fixture can serve a hundred seeds. The VIEW of the
    // previous seed is gone by then, since each test keeps its scenario inside the loop body.
    void Fill(std::mt19937& random)
    {
        for (DeclaredFile* file : {&a, &b, &c}) {
            Mor$FILE_CLOSE(*file);
            file->Create();
        }
        rowsA.clear(), rowsB.clear(), rowsC.clear();
        const int countA = 5 + random() % 20;
        std::vector<int> keys(countA);
        // Keys run 1, 4, 7 and so on, up to 70 for 24 parents. The gaps leave values that no row
        // has, and 1000 stays free for children without a parent.
        for (int n = 0; n < countA; ++n)
            keys[n] = n * 3 + 1;
        // Shuffled so that the order of the records differs from the order of the keys.
        std::ranges::shuffle(keys, random);
        for (const int key : keys) {
            // The vector and the file grow in step: rowsA[n] is record n + 1, which the test of
            // RESET to the primary file relies on. With five values for at least five parents, AV
            // often repeats.
            rowsA.push_back({key, static_cast<int>(random() % 5)});
            a.Add({std::to_string(key), std::to_string(rowsA.back().av)});
            // Children only for some parents, and for a key that no parent has.
            for (int child = 1, children = random() % 4; child <= children; ++child)
                rowsB.push_back({random() % 7 ? key : 1000, child * 2, static_cast<int>(random() % 4)});
        }
        for (const RowB& row : rowsB)
            b.Add({std::to_string(row.ba), std::to_string(row.bk), std::to_string(row.bv)});
        // The parents' keys here run 2, 4, up to 18, but children in B have only 2, 4 or 6, so the
        // rows from 8 on match nothing by key. CV stays below 3 while BV reaches 3, so a JOIN by
        // condition can miss as well.
        for (int child = 1; child <= 9; ++child) {
            for (int n = 0, count = random() % 3; n < count; ++n) {
                rowsC.push_back({child * 2, n + 1, static_cast<int>(random() % 3)});
                c.Add({std::to_string(rowsC.back().cb), std::to_string(rowsC.back().ck),
                       std::to_string(rowsC.back().cv)});
            }
        }
    }

    // The nested loops.
    // A JOIN by condition pairs C with B by value, where no key serves the condition.
    std::vector<Joined> Expected(int levels, bool innerB, bool innerC, bool byCondition, const Condition& filter)
    {
        // Each level collects its rows in a vector of its own, so that an empty one shows that the
        // level found no match.
        std::vector<Joined> rows;
        for (const RowA& ra : rowsA) {
            std::vector<Joined> ofA;
            for (const RowB& rb : rowsB) {
                // With one level each row of B is skipped, ofA stays empty, and the row of A is
                // added alone below.
                if (levels < 2 || rb.ba != ra.ak)
                    continue;
                std::vector<Joined> ofB;
                for (const RowC& rc : rowsC) {
                    // With two levels no row of C matches, and the test after this loop adds the
                    // row of B by itself.
                    if (levels == 3 && (byCondition ? rc.cv == rb.bv : rc.cb == rb.bk))
                        ofB.push_back({ra.ak, ra.av, rb.bk, rb.bv, rc.ck, rc.cv, rc.cb});
                }
                // An outer JOIN keeps the row of B with C blank. An inner one drops it, which can
                // leave the parent without any child.
                if (ofB.empty() && (levels < 3 || !innerC))
                    ofB.push_back({ra.ak, ra.av, rb.bk, rb.bv});
                ofA.insert(ofA.end(), ofB.begin(), ofB.end());
            }
            // Decided after C has been joined: if parent 4 has one child and an inner JOIN to C
            // drops it, an outer JOIN to B still gives 4/0/0.
            if (ofA.empty() && (levels == 1 || !innerB))
                ofA.push_back({ra.ak, ra.av});
            rows.insert(rows.end(), ofA.begin(), ofA.end());
        }
        // The filter sees whole joined rows, blanks included: BV < 3 keeps a row whose B is blank,
        // because its BV is 0. Filtering inside the loops would instead turn rejected children
        // into blank ones.
        std::erase_if(rows, [&](const Joined& row) { return !filter.holds(row); });
        return rows;
    }

    Condition RandomComparison(std::mt19937& random, int levels)
    {
        static const char* const names[] = {"AV", "AK", "BV", "BK", "CV", "CK"};
        static const char* const operators[] = {"=", "<>", "<", ">", "<=", ">="};
        // The names come in pairs by level, so the first 2 * levels of them belong to files in the
        // VIEW: two levels choose among AV, AK, BV and BK.
        const std::string name = names[random() % (2 * levels)];
        const int op = random() % 6;
        const int value = random() % 8;
        // The number indexes the operators above, so the cases must keep the order of that array.
        // Values are captured by copy, because the function lives on in the returned Condition.
        const auto test = [op, value](int field) {
            switch (op) {
            case 0: return field == value;
            case 1: return field != value;
            case 2: return field < value;
            case 3: return field > value;
            case 4: return field <= value;
            default: return field >= value;
            }
        };
        return {name + " " + operators[op] + " " + std::to_string(value),
                [=](const Joined& row) { return test(row.Field(name)); }};
    }

    Condition RandomFilter(std::mt19937& random, int levels)
    {
        // One filter in five is empty, one a single comparison, two a pair and one a negation.
        switch (random() % 5) {
        case 0: return {"", [](const Joined&) { return true; }};
        case 1: return RandomComparison(random, levels);
        case 2:
        case 3: {
            // Two declarators in one statement are initialised from left to right, so a seed gives
            // the same left and right each time. As arguments of one call their order would be
            // open.
            const Condition left = RandomComparison(random, levels), right = RandomComparison(random, levels);
            // AND is chosen two times in three.
            const bool both = random() % 3 != 0;
            return {left.text + (both ? " AND " : " OR ") + right.text, [=](const Joined& row) {
                        return both ? left.holds(row) && right.holds(row) : left.holds(row) || right.holds(row);
                    }};
        }
        default: {
            // The parentheses make NOT cover the whole comparison, as the function does.
            const Condition inner = RandomComparison(random, levels);
            return {"NOT (" + inner.text + ")", [=](const Joined& row) { return !inner.holds(row); }};
        }
        }
    }

    Scenario Make(unsigned seed);
    // The row that the record buffers hold.
    Joined Current(int levels);

    DeclaredFile a{
        "CompareA", {Long("AK"), Long("AV")}, {Declare::Key("AByK", {"AK"}), Declare::Key("AByV", {"AV", "AK"})}};
    // Both keys need Dup: children of several parents may be given the parent 1000 with the same
    // BK, such as 1000 and 2 twice, and BV has just four values.
    DeclaredFile b{"CompareB",
                   {Long("BA"), Long("BK"), Long("BV")},
                   {Declare::Key("BByA", {"BA", "BK"}).Dup(), Declare::Key("BByV", {"BV"}).Dup()}};
    // No duplicates arise here, since CK counts from 1 within each CB.
    DeclaredFile c{"CompareC", {Long("CB"), Long("CK"), Long("CV")}, {Declare::Key("CByB", {"CB", "CK"})}};
    std::vector<RowA> rowsA;
    std::vector<RowB> rowsB;
    std::vector<RowC> rowsC;
};

// One string for all rows, so that a failed comparison shows both sequences whole.
std::string Texts(const std::vector<Joined>& rows)
{
    std::string text;
    for (const Joined& row : rows)
        text += row.Text() + " ";
    return text;
}

// Orders that are total over the rows, so that one sequence is right; some of them a key serves in part.
struct Order {
    const char* text;
    // Must say the same as text, entry by entry: the engine sorts by the text and the expected
    // rows by these.
    std::vector<std::pair<const char*, bool>> entries; // name, descending
};
// Each order names fields of all three files, whatever the number of levels. In the expected rows
// the fields of an absent level are 0 throughout and decide nothing.
const Order kOrders[] = {
    {"AK, BK, CK, CB", {{"AK", false}, {"BK", false}, {"CK", false}, {"CB", false}}},
    {"-AK, BK, CK, CB", {{"AK", true}, {"BK", false}, {"CK", false}, {"CB", false}}},
    {"AV, AK, BK, CK, CB", {{"AV", false}, {"AK", false}, {"BK", false}, {"CK", false}, {"CB", false}}},
    {"-AV, AK, -BK, CK, -CB", {{"AV", true}, {"AK", false}, {"BK", true}, {"CK", false}, {"CB", true}}},
    {"BV, AK, BK, CK, CB", {{"BV", false}, {"AK", false}, {"BK", false}, {"CK", false}, {"CB", false}}},
    {"AK, -BV, BK, CK, CB", {{"AK", false}, {"BV", true}, {"BK", false}, {"CK", false}, {"CB", false}}},
};

// One seeded case: the files filled, the VIEW declared and open, and the rows that it must give.
struct Scenario {
    int levels = 1;
    std::string trace{};
    std::vector<Joined> expected{};
    // Points into kOrders, which outlives each scenario.
    const Order* order = nullptr;
    bool byCondition = false;
    std::string filter{};
    // Held by pointer because a DeclaredView cannot be copied, and so that its block keeps its
    // address when the scenario is returned.
    std::unique_ptr<DeclaredView> view{};
};

Scenario Comparison::Make(unsigned seed)
{
    // One generator feeds the files, the flags, the filter and the order in turn, so a seed names
    // a whole case. A draw added or moved changes the cases of the seeds.
    std::mt19937 random{seed};
    Fill(random);
    // Levels go round with the seed: 1 gives two, 2 gives three, 3 gives one.
    Scenario scenario{.levels = static_cast<int>(1 + seed % 3)};
    const int levels = scenario.levels;
    const bool innerB = random() % 2, innerC = random() % 2, byCondition = random() % 2;
    const Condition filter = RandomFilter(random, levels);
    const Order& order = kOrders[random() % std::size(kOrders)];
    scenario.trace = "seed " + std::to_string(seed) + ", " + std::to_string(levels) + " levels, inner " +
                     std::to_string(innerB) + std::to_string(innerC) + (byCondition ? ", by condition" : "") +
                     ", filter " + filter.text + ", order " + order.text;

    scenario.order = &order;
    scenario.byCondition = byCondition;
    scenario.filter = filter.text;
    scenario.expected = Expected(levels, innerB, innerC, byCondition, filter);
    // The first entry that differs decides, and a descending one turns the comparison round: under
    // -AK, 7 comes before 4.
    std::ranges::sort(scenario.expected, [&](const Joined& x, const Joined& y) {
        for (const auto& [name, descending] : order.entries) {
            if (x.Field(name) != y.Field(name))
                return descending ? x.Field(name) > y.Field(name) : x.Field(name) < y.Field(name);
        }
        return false;
    });

    // Links are field numbers in the parent, from 1: 2 is BK in B, and 1 below is AK in A. Each is
    // matched with the leading component of the child's key.
    ViewLevel third{.file = &c, .key = c.Key("CByB"), .links = {2}, .inner = innerC};
    ViewLevel second{.file = &b, .key = b.Key("BByA"), .links = {1}, .inner = innerB};
    if (byCondition) {
        // These conditions must stay the same as those in Expected: C goes by value, while B goes
        // by the same fields as its key.
        third = {.file = &c, .condition = "CV = BV", .inner = innerC};
        second = {.file = &b, .condition = "BA = AK", .inner = innerB};
    }
    // Built from the innermost level outwards, since push_back copies: a JOIN added to second
    // after it is in primary would be lost.
    if (levels == 3)
        second.joins.push_back(third);
    ViewLevel primary{.file = &a};
    if (levels >= 2)
        primary.joins.push_back(second);
    scenario.view = std::make_unique<DeclaredView>(primary);
    scenario.view->SetOrder(order.text);
    if (!filter.text.empty())
        scenario.view->SetFilter(filter.text);
    // The outcome is left in the error state, for the tests to check.
    Mor$FILE_OPEN(*scenario.view, 0);
    return scenario;
}

// Reads only the files in the VIEW; the others keep their zeros, as in the expected rows, whatever
// their buffers hold.
Joined Comparison::Current(int levels)
{
    Joined row{std::stoi(a.Get("AK")), std::stoi(a.Get("AV"))};
    if (levels >= 2)
        row.bk = std::stoi(b.Get("BK")), row.bv = std::stoi(b.Get("BV"));
    if (levels == 3)
        row.ck = std::stoi(c.Get("CK")), row.cv = std::stoi(c.Get("CV")), row.cb = std::stoi(c.Get("CB"));
    return row;
}

TEST_F(Comparison, ViewsGiveTheRowsOfNestedLoops)
{
    unsigned rowsCompared = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        Scenario scenario = Make(seed);
        SCOPED_TRACE(scenario.trace);
        ASSERT_EQ(CurrentError(), Error::None);
        const std::vector<Joined>& expected = scenario.expected;
        rowsCompared += expected.size();
        DeclaredView& view = *scenario.view;

        // Reads until the first error, which has to be the one for running out of rows, so a read
        // that fails midway does not pass for the end. The positions line up with the rows:
        // positions[n] belongs to expected[n].
        const auto readAll = [&](int (*step)(RequestBlock*), std::vector<std::string>* positions = nullptr) {
            std::vector<Joined> rows;
            while (step(view), CurrentError() == Error::None) {
                rows.push_back(Current(scenario.levels));
                if (positions) {
                    Mor$FILE_POSITIONf(view);
                    positions->push_back(Pop());
                }
            }
            EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
            return rows;
        };

        // SET without values serves both directions: NEXT then starts at the first row, and
        // PREVIOUS, below, at the last.
        Mor$VIEW_SETvl(view, 0);
        std::vector<std::string> positions;
        EXPECT_EQ(Texts(readAll(Mor$FILE_NEXT, &positions)), Texts(expected));
        Mor$VIEW_SETvl(view, 0);
        std::vector<Joined> backwards = expected;
        std::ranges::reverse(backwards);
        EXPECT_EQ(Texts(readAll(Mor$FILE_PREV)), Texts(backwards));

        // Both passes have shown by now that the VIEW gives nothing, and the choice of a row below
        // would divide by zero.
        if (expected.empty())
            continue;
        std::mt19937 random{seed};
        const unsigned chosen = random() % expected.size();
        Push(positions[chosen]);
        Mor$FILE_REGETf(view);
        // REGET brings the row back into the buffers by itself, so it is compared without a
        // further read.
        EXPECT_EQ(Current(scenario.levels).Text(), expected[chosen].Text()) << "REGET";
        Push(positions[chosen]);
        Mor$FILE_RESETf(view);
        // RESET goes to just before the row: the first NEXT gives the chosen row again, so the
        // rest includes it.
        const std::vector<Joined> rest(expected.begin() + chosen, expected.end());
        EXPECT_EQ(Texts(readAll(Mor$FILE_NEXT)), Texts(rest)) << "RESET";
    }
    // The seeds give enough rows to mean something.
    EXPECT_GT(rowsCompared, 400U);
}

// PREVIOUS after some NEXTs gives the rows before, and positions taken while reading backwards come back.
TEST_F(Comparison, DirectionChangesAndBackwardPositions)
{
    for (unsigned seed = 101; seed <= 200; ++seed) {
        Scenario scenario = Make(seed);
        SCOPED_TRACE(scenario.trace);
        ASSERT_EQ(CurrentError(), Error::None);
        const std::vector<Joined>& expected = scenario.expected;
        if (expected.size() < 2)
            continue;
        DeclaredView& view = *scenario.view;
        std::mt19937 random{seed};
        // Between 2 and the number of rows, so there is at least one row to go back to and the
        // last row can be reached as well.
        const unsigned forwards = 2 + random() % (expected.size() - 1);
        Mor$VIEW_SETvl(view, 0);
        std::string rows, wanted;
        for (unsigned n = 0; n < forwards; ++n) {
            Mor$FILE_NEXT(view);
            ASSERT_EQ(CurrentError(), Error::None);
        }
        // Back to the first row, noting the positions on the way.
        std::vector<std::string> positions(forwards);
        // The last NEXT gave row forwards - 1, so PREVIOUS begins one before it: after 4 NEXTs, n
        // runs 2, 1, 0.
        for (unsigned n = forwards - 1; n-- > 0;) {
            Mor$FILE_PREV(view);
            ASSERT_EQ(CurrentError(), Error::None) << n;
            rows += Current(scenario.levels).Text() + " ";
            wanted += expected[n].Text() + " ";
            Mor$FILE_POSITIONf(view);
            positions[n] = Pop();
        }
        // One step beyond the first row must report the end, not give a row again.
        Mor$FILE_PREV(view);
        EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
        EXPECT_EQ(rows, wanted) << "PREVIOUS after " << forwards << " NEXT";

        // The last entry of positions was never filled, so the choice stops before it.
        const unsigned chosen = random() % (forwards - 1);
        Push(positions[chosen]);
        Mor$FILE_REGETf(view);
        EXPECT_EQ(Current(scenario.levels).Text(), expected[chosen].Text()) << "REGET " << chosen;
        Push(positions[chosen]);
        Mor$FILE_RESETf(view);
        rows.clear(), wanted.clear();
        for (unsigned n = chosen; n < expected.size(); ++n) {
            Mor$FILE_NEXT(view);
            // Stopping early leaves both strings equally short, so this loop checks the rows that
            // were read and their order.
            if (CurrentError() != Error::None)
                break;
            rows += Current(scenario.levels).Text() + " ";
            wanted += expected[n].Text() + " ";
        }
        EXPECT_EQ(rows, wanted) << "RESET " << chosen;

        // The same after FLUSH, which carries the position into a pipeline built anew.
        Mor$FILE_FLUSH(view);
        // The position dates from before the FLUSH and must still lead to the same row.
        Push(positions[chosen]);
        Mor$FILE_RESETf(view);
        std::string rebuilt;
        for (unsigned n = chosen; n < expected.size(); ++n) {
            Mor$FILE_NEXT(view);
            if (CurrentError() != Error::None)
                break;
            rebuilt += Current(scenario.levels).Text() + " ";
        }
        EXPECT_EQ(rebuilt, wanted) << "RESET after FLUSH " << chosen;
    }
}

// SET with values starts at the first row whose leading ORDER values are not before them, and PREVIOUS at the last
// that is not after them.
TEST_F(Comparison, SetWithValuesStartsWhereTheValuesLie)
{
    for (unsigned seed = 201; seed <= 300; ++seed) {
        Scenario scenario = Make(seed);
        SCOPED_TRACE(scenario.trace);
        ASSERT_EQ(CurrentError(), Error::None);
        const std::vector<Joined>& expected = scenario.expected;
        if (expected.empty())
            continue;
        DeclaredView& view = *scenario.view;
        std::mt19937 random{seed};
        // Values near those of a row, which need not be those of any row.
        Joined given = expected[random() % expected.size()];
        // Keys of A lie 3 apart and those of B 2 apart, so these shifts give both values that
        // exist and values between them: 4 becomes anything from 2 to 6.
        given.ak += static_cast<int>(random() % 5) - 2;
        given.av += static_cast<int>(random() % 3) - 1;
        if (scenario.levels >= 2)
            given.bk += static_cast<int>(random() % 3) - 1;
        // From one value to all of the ORDER's entries, so the values may single out a row or a
        // group of rows that share them.
        const unsigned count = 1 + random() % scenario.order->entries.size();
        // The sign of a row against the given values, over the first count entries of the ORDER.
        const auto compare = [&](const Joined& row) {
            for (unsigned n = 0; n < count; ++n) {
                const auto& [name, descending] = scenario.order->entries[n];
                // A descending entry swaps the signs: with 5 given, a row with 3 has the
                // difference -2 and counts as after it, so the result is 1.
                if (const int difference = row.Field(name) - given.Field(name))
                    return (difference < 0) != descending ? -1 : 1;
            }
            return 0;
        };
        for (const bool forwards : {true, false}) {
            std::string wanted;
            if (forwards) {
                for (const Joined& row : expected) {
                    // Rows equal in the given entries count in both directions, so a group that
                    // shares the values is read whole either way.
                    if (compare(row) >= 0)
                        wanted += row.Text() + " ";
                }
            } else {
                for (auto row = expected.rbegin(); row != expected.rend(); ++row) {
                    if (compare(*row) <= 0)
                        wanted += row->Text() + " ";
                }
            }
            const std::pair<DeclaredFile*, std::vector<std::pair<const char*, int>>> buffers[] = {
                {&a, {{"AK", given.ak}, {"AV", given.av}}},
                {&b, {{"BK", given.bk}, {"BV", given.bv}}},
                {&c, {{"CK", given.ck}, {"CV", given.cv}, {"CB", given.cb}}},
            };
            // Set again for each direction, because reading the rows has overwritten the buffers.
            // Files outside the VIEW are set too, to the zeros of given, as the ORDER names their
            // fields.
            for (const auto& [file, fields] : buffers) {
                for (const auto& [name, value] : fields)
                    file->Set(name, static_cast<long>(value));
            }
            Mor$VIEW_SETvl(view, count);
            std::string rows;
            while ((forwards ? Mor$FILE_NEXT(view) : Mor$FILE_PREV(view)), CurrentError() == Error::None)
                rows += Current(scenario.levels).Text() + " ";
            EXPECT_EQ(rows, wanted) << count << " values of " << given.Text() << (forwards ? "" : ", backwards");
        }
    }
}

// NEXT and PREVIOUS in a random walk: each gives the row after or before the one that the last read gave.
TEST_F(Comparison, AWalkOfNextAndPreviousStepsRowByRow)
{
    for (unsigned seed = 301; seed <= 400; ++seed) {
        Scenario scenario = Make(seed);
        SCOPED_TRACE(scenario.trace);
        const std::vector<Joined>& expected = scenario.expected;
        if (expected.size() < 3)
            continue;
        DeclaredView& view = *scenario.view;
        std::mt19937 random{seed};
        Mor$VIEW_SETvl(view, 0);
        // Before the first row, so the first step is a NEXT, and wanted is then 0.
        int current = -1;
        std::string steps;
        for (int step = 0; step < 12; ++step) {
            const bool forwards = current < 0 || random() % 2;
            const int wanted = forwards ? current + 1 : current - 1;
            // The walk ends at either edge instead of stepping over it; reading past the ends is
            // left to the other tests.
            if (wanted < 0 || wanted >= static_cast<int>(expected.size()))
                break;
            forwards ? Mor$FILE_NEXT(view) : Mor$FILE_PREV(view);
            steps += forwards ? "N" : "P";
            ASSERT_EQ(CurrentError(), Error::None) << steps;
            ASSERT_EQ(Current(scenario.levels).Text(), expected[wanted].Text()) << steps;
            current = wanted;
        }
    }
}

// RESET(view, file) goes on from the row of the primary file's record where the program put it: with an ORDER led by
// that file's key and JOINs by key, from the first row of that record or of the next one in the ORDER, also when no
// row of the record is in the VIEW.
TEST_F(Comparison, ResetToThePrimaryFileGoesOnFromItsRecord)
{
    unsigned resets = 0;
    for (unsigned seed = 401; seed <= 700; ++seed) {
        Scenario scenario = Make(seed);
        SCOPED_TRACE(scenario.trace);
        const std::string order = scenario.order->text;
        // Of the orders, only the first two pass the test below: AK leads in both, upwards in one
        // and downwards in the other.
        const bool descending = order.starts_with("-AK");
        // A filter on AV takes the key on AV, and the whole VIEW is sorted: the row after the record in that key's
        // order is then where it goes on.
        if (scenario.byCondition || !(order.starts_with("AK, BK") || descending) || scenario.expected.empty() ||
            scenario.filter.find("AV") != std::string::npos)
            continue;
        DeclaredView& view = *scenario.view;
        std::mt19937 random{seed};
        Mor$VIEW_SETvl(view, 0);
        // Leaves the VIEW at some row, or at its start, so that RESET is tried from different
        // places.
        for (unsigned n = random() % scenario.expected.size(); n-- > 0;)
            Mor$FILE_NEXT(view);
        // Chosen among all parents, also those that the filter or an inner JOIN keeps out of the
        // VIEW.
        const RowA& chosen = rowsA[random() % rowsA.size()];
        // The distance from the start of the vector is the index, and records count from 1. The
        // check that follows makes sure that this is the intended record.
        Mor$FILE_GETfl(a, 1 + (&chosen - rowsA.data()));
        ASSERT_EQ(a.Get("AK"), std::to_string(chosen.ak));
        std::string wanted;
        for (const Joined& row : scenario.expected) {
            // With the parents 1, 4 and 7 and 4 chosen, the rows of 4 and 7 remain, or those of 4
            // and 1 when AK descends. If 4 has no rows, its neighbour's come first.
            if (descending ? row.ak <= chosen.ak : row.ak >= chosen.ak)
                wanted += row.Text() + " ";
        }
        Mor$VIEW_RESETvf(view, a);
        std::string rows;
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None)
            rows += Current(scenario.levels).Text() + " ";
        EXPECT_EQ(rows, wanted) << "RESET to " << chosen.ak;
        ++resets;
    }
    // Many seeds are skipped above, so this makes sure that enough of them got as far as a RESET.
    EXPECT_GT(resets, 20U);
}

} // namespace
