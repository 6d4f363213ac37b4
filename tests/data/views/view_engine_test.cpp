// The library's view engine through the DLL's exports, over files of the MEMORY driver.
#include "declared_view.h"
#include "support/values.h"

#include <morvane/any.h>
#include <morvane/bind.h>
#include <morvane/errors.h>
#include <morvane/evaluate.h>
#include <morvane/files.h>
#include <morvane/view_driver.h>

#include <gtest/gtest.h>

using namespace Declare;

namespace {

struct Parents : DeclaredFile {
    Parents() : DeclaredFile{"Parents", {Long("PId"), String("PName", 8)}, {Declare::Key("ById", {"PId"})}} {}
};

struct Children : DeclaredFile {
    Children()
        : DeclaredFile{"Children",
                       {Long("CParent"), Long("CSeq"), String("CNote", 8)},
                       {Declare::Key("ByParent", {"CParent", "CSeq"}), Declare::Key("BySeq", {"CSeq"}).Dup()},
                       {Declare::Memo("CMemo", 6)}}
    {
    }
};

struct Numbers : DeclaredFile {
    Numbers()
        : DeclaredFile{
              "Numbers", {Long("K"), String("S", 6)}, {Declare::Key("ByK", {"K"}), Declare::Key("ByS", {"S"}).Dup()}}
    {
    }
};

class ViewEngine : public testing::Test {
protected:
    ViewEngine()
    {
        // Only parent 2 has children, so a JOIN shows both cases: parents 1 and 3 without a match,
        // parent 2 with two. By PName the parents come as 1 3 2, an order that no key of theirs
        // serves.
        parents.Create({{"1", "one"}, {"2", "two"}, {"3", "three"}});
        children.Create({{"2", "1", "a"}, {"2", "2", "b"}});
        // Filters, orders and conditions are texts that name fields, so the record groups are
        // bound for them. PushBind opens a scope of its own for these names and the destructor's
        // PopBind ends it; the two must stay paired.
        Mor$PushBind(0);
        Mor$BindG(parents.View().get());
        Mor$BindG(children.View().get());
    }
    ~ViewEngine() override { Mor$PopBind(); }

    // Reads on from where the VIEW stands, and notes each row with the fields asked for, until a read fails.
    std::string Rows(DeclaredView& view, std::vector<std::pair<DeclaredFile*, const char*>> fields,
                     int (*step)(RequestBlock*) = Mor$FILE_NEXT)
    {
        std::string rows;
        // The comma runs the step first and then looks at the error it left, so a failed read adds
        // nothing to the rows.
        while (step(view), CurrentError() == Error::None) {
            // The loop binds references into the vector, since the last field is recognised by the
            // address of its label; a copy would not match, and the last field too would end in a
            // slash. Two fields give 2/1 2/2 with a blank after each row.
            for (auto& [file, label] : fields)
                rows += file->Get(label) + (&label == &fields.back().second ? " " : "/");
        }
        lastError = CurrentError();
        return rows;
    }

    ViewLevel ChildJoin(bool inner)
    {
        // The link 1 is the parent's first field, PId, matched against the first component of
        // ByParent, CParent. CSeq is left open, so a parent gets all its children.
        return {.file = &children, .key = children.Key("ByParent"), .links = {1}, .inner = inner};
    }

    Parents parents;
    Children children;
    Error lastError = Error::None;
};

TEST_F(ViewEngine, ReadsOneFileWhereTheProgramSetIt)
{
    DeclaredView view{{.file = &parents}};
    Mor$FILE_OPEN(view, 0);
    ASSERT_EQ(CurrentError(), Error::None);
    // The view has no ORDER: what it reads follows the sequence that the program gives the file
    // itself, here the key ById. The second SET of the view below needs no new one.
    Mor$FILE_SETk(parents.Key("ById"));
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "1 2 3 ");
    EXPECT_EQ(lastError, Error::RecordNotAvailable);
    // The sequence is lost until the next SET.
    Mor$FILE_NEXT(view);
    EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "1 2 3 ");
    // Or until the next RESET.
    Mor$FILE_NEXT(view);
    EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
    Mor$FILE_GETfl(parents, 2);
    Mor$VIEW_RESETvf(view, parents);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "2 3 ");
    Mor$FILE_CLOSE(view);
    EXPECT_EQ(CurrentError(), Error::None);
    EXPECT_EQ(view.block()->record, nullptr);
}

TEST_F(ViewEngine, OuterJoinsGiveABlankRowAndInnerJoinsNone)
{
    for (const bool inner : {false, true}) {
        DeclaredView view{{.file = &parents, .joins = {ChildJoin(inner)}}};
        view.SetOrder("PId");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        std::string rows;
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None)
            rows += parents.Get("PId") + "/" + children.Get("CSeq") + "/" + children.Get("CNote") + " ";
        // Parents 1 and 3 have no child. The outer JOIN still gives each a row in which the
        // children's buffer is blank, CSeq 0 and CNote empty, hence 1/0/ and 3/0/; the inner JOIN
        // drops both.
        EXPECT_EQ(rows, inner ? "2/1/a 2/2/b " : "1/0/ 2/1/a 2/2/b 3/0/ ") << inner;
        EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
    }
}

TEST_F(ViewEngine, AChildlessParentComesWithErrorCodeZero)
{
    DeclaredView view{{.file = &parents, .joins = {ChildJoin(false)}}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    // The first row is parent 1, for which no child is found. That must not show as an error of
    // the NEXT, or a loop that ends on an error would stop before the first row.
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_EQ(parents.Get("PId"), "1");
}

// A driver that offers a view of its own, in front of the MEMORY driver.
DriverEntry memoryEntry = nullptr;
std::vector<int> ownViewRequests;
int queryViews = 0;

int OwnView(int request, void*, const RequestWord*)
{
    ownViewRequests.push_back(request);
    return 0;
}

int OfferingDriver(int request, void* block, const RequestWord* arguments)
{
    // The answer to QueryView is the address of the view's own entry, passed as the int result;
    // the cast needs pointers that fit an int, as in a 32-bit program. Other requests go on to the
    // MEMORY driver.
    if (request == DriverOp::QueryView)
        return reinterpret_cast<int>(OwnView);
    return memoryEntry(request, block, arguments);
}

int CountingDriver(int request, void* block, const RequestWord* arguments)
{
    queryViews += request == DriverOp::QueryView;
    return memoryEntry(request, block, arguments);
}

TEST_F(ViewEngine, ADriverWithAViewOfItsOwnGetsTheRequests)
{
    memoryEntry = parents.block()->entry;
    // The real entry must be saved first, because the replacement forwards through memoryEntry,
    // which is null until then. The file's block is changed before a view on it makes its first
    // request.
    parents.block()->entry = OfferingDriver;
    {
        // The inner scope ends the view before the list is compared, since the Destroy that is
        // expected last comes with the end of the view.
        DeclaredView view{{.file = &parents}};
        Mor$FILE_OPEN(view, 0);
        Mor$FILE_NEXT(view);
        EXPECT_EQ(view.block()->entry, &OwnView);
        EXPECT_EQ(view.block()->record, nullptr);
    }
    EXPECT_EQ(ownViewRequests, (std::vector<int>{DriverOp::Open, DriverOp::Next, DriverOp::Destroy}));

    // One that answers 0 is asked at every request.
    parents.block()->entry = CountingDriver;
    DeclaredView view{{.file = &parents}};
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(queryViews, 3);
    EXPECT_EQ(view.block()->entry, &VIEWDRIVER);
    Mor$FILE_CLOSE(view);
    parents.block()->entry = memoryEntry;
}

// A driver that serves neither INVIEW nor ENDVIEW, in front of the MEMORY driver.
int UnbracketedDriver(int request, void* block, const RequestWord* arguments)
{
    if (request == DriverOp::InView || request == DriverOp::EndView) {
        Mor$seterror(static_cast<int>(Error::UnsupportedDriverFunction));
        return 0;
    }
    return memoryEntry(request, block, arguments);
}

TEST_F(ViewEngine, ErrorsAreReportedAsTheyAreWhatEverTheBracketsAnswered)
{
    memoryEntry = parents.block()->entry;
    parents.block()->entry = UnbracketedDriver;
    // One order is served by the key ById and the other is sorted, so the end of the rows is
    // checked on both ways through the engine: it must come as RecordNotAvailable, not as the
    // UnsupportedDriverFunction that the brackets left.
    for (const char* order : {"PId", "PName"}) {
        DeclaredView view{{.file = &parents}};
        view.SetOrder(order);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        EXPECT_EQ(Rows(view, {{&parents, "PId"}}), order == std::string{"PId"} ? "1 2 3 " : "1 3 2 ");
        EXPECT_EQ(lastError, Error::RecordNotAvailable) << order;
    }
    // A driver error keeps its texts too.
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    // The last argument is the number of requests let through before the failure: one NEXT
    // succeeds and the second fails, which leaves the single row 1.
    parents.FailOn(DriverOp::Next, Error::FileSystemError, 1);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "1 ");
    EXPECT_EQ(lastError, Error::FileSystemError);
    Mor$FILEERRORCODE();
    EXPECT_NE(Pop().find("M1"), std::string::npos);
    parents.block()->entry = memoryEntry;
}

TEST_F(ViewEngine, CloseOfAViewNeverUsedMakesNothing)
{
    DeclaredView view{{.file = &parents}};
    EXPECT_EQ(Mor$FILE_CLOSE(view), 0);
    EXPECT_EQ(view.block()->record, nullptr);
    EXPECT_EQ(CurrentError(), Error::None);
}

TEST_F(ViewEngine, CloseForgetsTheRecordForBothKindsOfBlock)
{
    for (const std::uint32_t kind : {BlockKind::View, BlockKind::AlternateView}) {
        DeclaredView view{{.file = &parents}};
        view.block()->kind = kind;
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        Mor$FILE_NEXT(view);
        EXPECT_NE(view.block()->record, nullptr);
        Mor$FILE_CLOSE(view);
        EXPECT_EQ(view.block()->record, nullptr) << kind;
        // The block can be used again.
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "1 2 3 ") << kind;
        Mor$FILE_CLOSE(view);
    }
}

TEST_F(ViewEngine, SkipStopsAtTheEndWithBlankBuffers)
{
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    // Row 1 is current and the file has three, so three further steps run past row 3. The SKIP
    // reports the end and clears the buffer rather than leaving row 3 in it. After a new SET no
    // row is current, so a SKIP by 2 stops on row 2, and one by -1 then on row 1.
    Mor$FILE_SKIP(view, 3);
    EXPECT_EQ(CurrentError(), Error::RecordNotAvailable);
    EXPECT_EQ(parents.Get("PId"), "0");
    EXPECT_EQ(parents.Get("PName"), "");
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_SKIP(view, 2);
    EXPECT_EQ(parents.Get("PId"), "2");
    Mor$FILE_SKIP(view, -1);
    EXPECT_EQ(parents.Get("PId"), "1");
}

TEST_F(ViewEngine, RequestsThatTheEngineDoesNotServe)
{
    DeclaredView view{{.file = &parents}};
    Mor$FILE_OPEN(view, 0);
    // The mark is taken after OPEN, so it covers just the two refused requests. Each must leave
    // one string for Pop, and SEND must also take the message off, or the stack would not be back
    // at the mark.
    const StackMark mark;
    Mor$FILE_NAME(view);
    EXPECT_EQ(CurrentError(), Error::UnsupportedDriverFunction);
    EXPECT_EQ(Pop(), "");
    Push("message");
    Mor$FILE_SEND(view);
    EXPECT_EQ(CurrentError(), Error::UnsupportedDriverFunction);
    EXPECT_EQ(Pop(), "");
    EXPECT_TRUE(mark.Reached());
}

TEST_F(ViewEngine, ResetToTheFileStartsWhereTheFileStands)
{
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$FILE_GETfl(parents, 2);
    Mor$VIEW_RESETvf(view, parents);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "2 3 ");
}

// The condition gives the children no range, so that they are read in record order and only the condition tells.
TEST_F(ViewEngine, ResetToTheFileStartsAJoinAtTheFilesRow)
{
    Mor$FILE_CLOSE(children);
    // Parent 3's children stand on both sides of those of parent 2, so record order does not group
    // them. No child has CSeq 99, so that half of the OR never holds.
    children.Create({{"3", "5", "c"}, {"2", "1", "a"}, {"2", "2", "b"}, {"3", "6", "d"}});
    struct Case {
        const char* order;
        const char* rows;
    };
    // By PName the parents are one, three, two.
    const Case cases[] = {
        {"", "3/5 3/6 "}, {"PId", "3/5 3/6 "}, {"PId, CSeq", "3/5 3/6 "}, {"PName, CSeq", "3/5 3/6 2/1 2/2 "}};
    for (const Case& row : cases) {
        DeclaredView view{
            {.file = &parents, .joins = {{.file = &children, .condition = "CParent = PId OR CSeq = 99"}}}};
        if (*row.order)
            view.SetOrder(row.order);
        Mor$FILE_OPEN(view, 0);
        Mor$FILE_SETk(parents.Key("ById"));
        Mor$VIEW_SETvl(view, 0);
        // Into the JOIN of another parent.
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None && children.Get("CSeq") != "1") {
        }
        // The view now stands in the children of parent 2. By PName parent 3 comes before parent
        // 2, so there the RESET has to go back, while by PId it goes forward. Parent 1 was passed
        // on the way with the blank CSeq 0.
        ASSERT_EQ(parents.Get("PId") + "/" + children.Get("CSeq"), "2/1") << row.order;
        Mor$FILE_GETfl(parents, 3);
        Mor$VIEW_RESETvf(view, parents);
        EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CSeq"}}), row.rows) << row.order;
    }
}

// The children have no key for the condition: the JOIN reads them through a sorted buffer, whose rows a RESET that
// builds the pipeline anew must find again.
TEST_F(ViewEngine, ARebuildingResetComesBackToTheRowOfASortedJoin)
{
    Mor$FILE_CLOSE(children);
    // CSeq is what matches here: it is 1 for the children 5, 6 and 8 and 2 for child 7, so the
    // rows are 1/5 1/6 1/8 2/7. Parent 3 has no match and the inner JOIN drops it.
    children.Create({{"5", "1", "x"}, {"6", "1", "y"}, {"7", "2", "z"}, {"8", "1", "w"}});
    DeclaredView view{{.file = &parents, .joins = {{.file = &children, .condition = "CSeq + 0 = PId", .inner = true}}}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    std::vector<std::string> rows, positions;
    while (Mor$FILE_NEXT(view), CurrentError() == Error::None) {
        rows.push_back(parents.Get("PId") + "/" + children.Get("CParent") + " ");
        Mor$FILE_POSITIONf(view);
        positions.push_back(Pop());
    }
    ASSERT_EQ(rows.size(), 4U);
    for (unsigned n = 0; n < rows.size(); ++n) {
        Mor$FILE_FLUSH(view);
        Push(positions[n]);
        Mor$FILE_RESETf(view);
        std::string rest;
        for (unsigned m = n; m < rows.size(); ++m)
            rest += rows[m];
        EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CParent"}}), rest) << n;
    }
}

TEST_F(ViewEngine, AJoinConditionGivenByPropertyOutlivesARebuild)
{
    DeclaredView view{{.file = &parents, .joins = {{.file = &children, .condition = "CParent = 0", .inner = true}}}};
    view.SetOrder("PId, CSeq");
    Mor$FILE_OPEN(view, 0);
    // No child has CParent 0, so with the declared condition the view would be empty; the rows 2/1
    // and 2/2 can come only from the condition given here.
    view.Set(29202, "CParent = PId", 1);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CSeq"}}), "2/1 2/2 ");
    // A new ORDER builds the pipeline again, still with the condition given.
    view.Set(31974, "PId, -CSeq");
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CSeq"}}), "2/2 2/1 ");
    EXPECT_EQ(view.Get(29202, 1), "0");
}

TEST_F(ViewEngine, AConditionThatDoesNotParseFailsTheBuild)
{
    DeclaredView view{{.file = &parents, .joins = {{.file = &children, .condition = "CParent = = PId"}}}};
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(CurrentError(), Error::InvalidExpression);
    // No pipeline was kept: the next read tries again, and fails again.
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(CurrentError(), Error::InvalidExpression);
}

TEST_F(ViewEngine, OperatorsMustAgreeForOneExpression)
{
    // With A + B and A - B taken as one, the bound on PId + 1 would rewrite PId - 1 and lose rows.
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    // The first half holds from PId 2 up and the second up to PId 2, so row 2 alone passes.
    view.SetFilter("PId + 1 >= 3 AND PId - 1 <= 1");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "2 ");
}

TEST_F(ViewEngine, ASortedJoinInputKeepsTwoExpressionsApart)
{
    // No key serves CSeq + CParent, so the JOIN's rows are sorted by it and found by range; CSeq - CParent, which
    // differs only in its operator, must keep its own value.
    DeclaredView view{
        {.file = &parents,
         .joins = {
             {.file = &children, .condition = "CSeq + CParent = PId + 1 AND CSeq - CParent < 0", .inner = true}}}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    // Child 2/1 gives the sum 3, which matches PId 2, and the difference -1, which passes. Child
    // 2/2 gives the sum 4 and matches PId 3, but its difference is 0 and fails the second test.
    EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CSeq"}}), "2/1 ");
}

TEST_F(ViewEngine, AFilterWaitsForEveryFileThatASliceReads)
{
    // Only the end of the slice names the JOIN's file: tried on the parents alone, the filter would see no child.
    DeclaredView view{{.file = &parents, .joins = {ChildJoin(true)}}};
    view.SetOrder("PId");
    // For parent two the slice is t with CSeq 1 and tw with CSeq 2, so only the first child
    // passes. The name three begins with t as well, but that parent has no child and the JOIN is
    // inner.
    view.SetFilter("PName[1:CSeq] = 't'");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}, {&children, "CSeq"}}), "2/1 ");
    EXPECT_EQ(lastError, Error::RecordNotAvailable);
}

TEST_F(ViewEngine, StartValuesThatAPropertyGivesLater)
{
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId, PName");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    // SET was given no start values, yet the value set afterwards for the first ORDER field is in
    // force by the next read, which passes over row 1.
    view.Set(29509, "2", 1);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(parents.Get("PId"), "2");
    // A property value with trailing blanks loses them.
    view.Set(31928, "PId > 2   ");
    EXPECT_EQ(view.Get(31928), "PId > 2");
}

TEST_F(ViewEngine, ANumericPrefixTestStaysAsItIs)
{
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    // A text prefix on a number is no range of its values: 3, 30 and 300 all begin with 3, with 4
    // to 29 between the first two.
    view.SetFilter("SUB(PId, 1, 1) = '3'");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Rows(view, {{&parents, "PId"}}), "3 ");
}

TEST_F(ViewEngine, ChangesGoToThePrimaryFile)
{
    DeclaredView view{{.file = &parents, .joins = {ChildJoin(true)}}};
    view.SetOrder("PId, CSeq");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    ASSERT_EQ(parents.Get("PId"), "2");
    parents.Set("PName", "deux");
    Mor$FILE_PUTf(view);
    EXPECT_EQ(CurrentError(), Error::None);
    // The GET reads record 2 back from the file, so the check sees what was stored and not the
    // value still in the buffer.
    Mor$FILE_GETfl(parents, 2);
    EXPECT_EQ(parents.Get("PName"), "deux");
    // The VIEW answers as its primary file does: one opened for reading refuses to write.
    DeclaredView reading{{.file = &parents}};
    Mor$FILE_CLOSE(parents);
    Mor$FILE_OPEN(parents, OpenMode::Read | OpenMode::DenyNone);
    Mor$FILE_OPEN(reading, 0);
    Mor$VIEW_SETvl(reading, 0);
    Mor$FILE_NEXT(reading);
    Mor$FILE_PUTf(reading);
    EXPECT_EQ(CurrentError(), Error::AccessDenied);
}

TEST_F(ViewEngine, AWatchedRowNoticesAChange)
{
    DeclaredView view{{.file = &parents}};
    view.SetOrder("PId");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    // WATCH has to come before the NEXT that reads the row it applies to. The second Parents has a
    // record buffer of its own, and so can change record 1 between that read and the PUT.
    Mor$FILE_WATCH(view);
    Mor$FILE_NEXT(view);
    Parents other;
    Mor$FILE_OPEN(other, DeclaredFile::kShared);
    Mor$FILE_GETfl(other, 1);
    other.Set("PName", "changed");
    Mor$FILE_PUTf(other);
    ASSERT_EQ(CurrentError(), Error::None);
    parents.Set("PName", "mine");
    Mor$FILE_PUTf(view);
    EXPECT_EQ(CurrentError(), Error::RecordChanged);
}

TEST_F(ViewEngine, TheFilesOwnLogsStaySilentUnlessAsked)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    const std::string log = std::string{folder} + "view_engine_trace.log";
    DeleteFileA(log.c_str());
    Numbers traced;
    traced.SetDriverString("/LOGFILE=" + log);
    traced.Create({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    Mor$BindG(traced.View().get());
    // Counts the NEXT entries logged so far. The file is opened again afterwards, so that a view
    // on it can go on reading. In the search, ++at steps past each hit, or find would return the
    // same place for ever.
    const auto nextLines = [&] {
        Mor$FILE_CLOSE(traced); // which writes the log out
        std::string text;
        if (FILE* file = std::fopen(log.c_str(), "rb")) {
            char buffer[4096];
            for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                text.append(buffer, read);
            std::fclose(file);
        }
        unsigned lines = 0;
        for (size_t at = 0; (at = text.find("NEXT(", at)) != text.npos; ++at)
            ++lines;
        Mor$FILE_OPEN(traced, DeclaredFile::kShared);
        return lines;
    };
    for (const char* filter : {"", "K > 0"}) {
        DeclaredView view{{.file = &traced}};
        view.SetOrder("K");
        if (*filter)
            view.SetFilter(filter);
        Mor$FILE_OPEN(view, 0);
        // Counted after the view is open, so only what follows can make a difference: the count
        // must stay equal through two reads of the view and grow once the property is set.
        const unsigned before = nextLines();
        Mor$VIEW_SETvl(view, 0);
        Mor$FILE_NEXT(view);
        Mor$FILE_NEXT(view);
        EXPECT_EQ(nextLines(), before) << filter;
        view.Set(29479, "1");
        Mor$VIEW_SETvl(view, 0);
        Mor$FILE_NEXT(view);
        EXPECT_GT(nextLines(), before) << filter;
    }
    Mor$FILE_CLOSE(traced);
    DeleteFileA(log.c_str());
}

TEST_F(ViewEngine, APositionHoldsAnItemForEachFile)
{
    DeclaredView view{{.file = &parents, .joins = {ChildJoin(true)}}};
    Mor$FILE_OPEN(view, 0);
    Mor$FILE_SETk(parents.Key("ById"));
    Mor$VIEW_SETvl(view, 0);
    Mor$FILE_NEXT(view);
    ASSERT_EQ(children.Get("CSeq"), "1");
    Mor$FILE_POSITIONf(view);
    const std::string position = Pop();
    // Two items, each a 16-bit length and the file's own position.
    ASSERT_GE(position.size(), 2U);
    // The cast to unsigned char keeps a byte of 128 or more from turning negative, where char is
    // signed, and spoiling the length. The low byte comes first. With first = 4, the second length
    // stands at bytes 6 and 7.
    const unsigned first = static_cast<unsigned char>(position[0]) | static_cast<unsigned char>(position[1]) << 8;
    ASSERT_GT(position.size(), 2 + first + 2);
    const unsigned second =
        static_cast<unsigned char>(position[2 + first]) | static_cast<unsigned char>(position[3 + first]) << 8;
    EXPECT_EQ(position.size(), 2 + first + 2 + second);
    Push(position.substr(0, 2 + first));
    Mor$FILE_REGETf(view);
    EXPECT_EQ(CurrentError(), Error::InvalidNumberOfParameters);
    // Moves on to the second child, so that the REGET has something to bring back: 12 is CSeq 1
    // followed by PId 2.
    Mor$FILE_NEXT(view);
    Push(position);
    Mor$FILE_REGETf(view);
    EXPECT_EQ(children.Get("CSeq") + parents.Get("PId"), "12");
}

TEST_F(ViewEngine, MemosAreReadOnlyWhenTheViewProjectsThem)
{
    Mor$FILE_GETfl(children, 1);
    std::ranges::copy(std::string_view{"memo 1"}, children.Memo("CMemo").begin());
    Mor$FILE_PUTf(children);
    const auto memo = [&] { return std::string{children.Memo("CMemo").data(), 6}; };
    for (const bool projected : {false, true}) {
        // The dots show whether the memo was read: they stay where no read has touched it.
        std::ranges::fill(children.Memo("CMemo"), '.');
        ViewLevel level = ChildJoin(true);
        // Entry 2 is CSeq, the children's second field, and -1 asks for the file's first MEMO.
        level.projection = projected ? std::vector<int>{2, -1} : std::vector<int>{2};
        DeclaredView view{{.file = &parents, .joins = {level}}};
        view.SetOrder("PId");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        Mor$FILE_NEXT(view);
        EXPECT_EQ(memo(), projected ? "memo 1" : "......") << projected;
        // A REGET that the program asks for reads them all the same.
        Mor$FILE_POSITIONf(view);
        std::ranges::fill(children.Memo("CMemo"), '.');
        Mor$FILE_REGETf(view);
        EXPECT_EQ(memo(), "memo 1") << projected;
    }
}

TEST_F(ViewEngine, PropertiesDescribeTheView)
{
    Numbers numbers;
    numbers.Create({{"2", "x"}});
    DeclaredView view{{.file = &parents,
                       .joins = {{.file = &children,
                                  .key = children.Key("ByParent"),
                                  .links = {1},
                                  .inner = true,
                                  .projection = {2, -1},
                                  .joins = {{.file = &numbers, .condition = "K = CSeq"}}}}}};
    view.SetOrder("+PId, -PName");
    Mor$FILE_OPEN(view, 0);
    struct Case {
        int property;
        unsigned index;
        std::string answer;
    };
    const auto address = [](void* block) { return std::to_string(reinterpret_cast<std::uintptr_t>(block)); };
    // Files are answered in the order the levels are declared: parents, children, numbers. Parents
    // and numbers have no projection and count with both their fields, the children with the two
    // entries projected: 2 + 2 + 2 = 6. The answer 4294967295 is the projection's -1 as an
    // unsigned 32-bit number. An index with nothing behind it gives 0, or an empty text for the
    // ORDER.
    const Case cases[] = {
        {31974, 0, "+PId, -PName"},
        {31974, 1, "+PId"},
        {31974, 2, " -PName"},
        {31974, 3, ""},
        {29477, 0, "3"},
        {29477, 1, "2"},
        {29477, 2, "1"},
        {29477, 4, "0"},
        {29478, 2, address(children.block())},
        {29478, 4, "0"},
        {29480, 0, "0"},
        {29480, 1, "1"},
        {29480, 2, "0"},
        {29458, 0, "6"},
        {29458, 2, "2"},
        {29471, 3, "2"},
        {29471, 4, "4294967295"},
        {29471, 7, "0"},
        {29514, 5, address(numbers.block())},
        {29514, 0, "0"},
        {29202, 1, "0"},
        {29479, 0, "0"},
        {12345, 0, "0"},
        {31928, 0, ""},
    };
    for (const Case& row : cases)
        EXPECT_EQ(view.Get(row.property, row.index), row.answer) << row.property << " " << row.index;
    view.Set(29479, "1");
    EXPECT_EQ(view.Get(29479), "1");
    view.Set(31928, "PId > 1");
    EXPECT_EQ(view.Get(31928), "PId > 1");
    parents.Set("PId", 7);
    EXPECT_EQ(view.Get(29509, 1), "7");
    view.Set(31974, "");
    EXPECT_EQ(view.Get(31974), "");
}

class KeyRanges : public testing::Test {
protected:
    KeyRanges()
    {
        numbers.Create();
        // Added from 1000 down, so record order is the reverse of key order, and rows that came in
        // record order would show at once. Odd and even K split S into two groups of 500.
        for (int k = 1000; k >= 1; --k)
            numbers.Add({std::to_string(k), k % 2 ? "odd" : "even"});
        Mor$PushBind(0);
        Mor$BindG(numbers.View().get());
        numbers.TakeReadCount();
    }
    ~KeyRanges() override { Mor$PopBind(); }

    // The K of every row in that direction until a read fails, and the error that ended the reads.
    std::string Read(DeclaredView& view, int (*step)(RequestBlock*) = Mor$FILE_NEXT)
    {
        std::string rows;
        while (step(view), CurrentError() == Error::None)
            rows += numbers.Get("K") + " ";
        // The number at the end is the error code, 33 where the rows simply ran out: 5 6 7 8 9 33
        // means five rows and a normal end.
        return rows + std::to_string(Mor$ERRORCODE());
    }

    Numbers numbers;
};

TEST_F(KeyRanges, AFilteredOrderReadsOnlyItsRange)
{
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("K");
    view.SetFilter("K >= 5 AND K <= 9");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Read(view), "5 6 7 8 9 33");
    // Five rows lie in the range, and fewer than ten reads for them means that the rest of the
    // thousand were not read and tried against the filter.
    EXPECT_LT(numbers.TakeReadCount(), 10U);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Read(view, Mor$FILE_PREV), "9 8 7 6 5 33");
    EXPECT_LT(numbers.TakeReadCount(), 10U);
}

TEST_F(KeyRanges, RangesJumpAndSkip)
{
    struct Case {
        const char* filter;
        const char* forwards;
        const char* backwards;
    };
    // Each filter comes down to ranges of K: K <> 2 AND K < 5 to 1 and 3 to 4, NOT (K >= 3) AND K
    // > 0 to 1 and 2, K * 2 = 8 to 4 alone. The last one is empty, so the first read already
    // fails, in both directions.
    const Case cases[] = {
        {"K = 1 OR K = 7", "1 7 33", "7 1 33"},
        {"K <> 2 AND K < 5", "1 3 4 33", "4 3 1 33"},
        {"K > 997", "998 999 1000 33", "1000 999 998 33"},
        {"NOT (K >= 3) AND K > 0", "1 2 33", "2 1 33"},
        {"K * 2 = 8", "4 33", "4 33"},
        {"K >= 20 AND K <= 10", "33", "33"},
    };
    for (const Case& row : cases) {
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("K");
        view.SetFilter(row.filter);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        EXPECT_EQ(Read(view), row.forwards) << row.filter;
        Mor$VIEW_SETvl(view, 0);
        EXPECT_EQ(Read(view, Mor$FILE_PREV), row.backwards) << row.filter;
    }
}

TEST_F(KeyRanges, APrefixTestOnATextKeyBecomesARange)
{
    struct Case {
        const char* filter;
        const char* rows;
        bool isRange;
    };
    // SUB(S, 1, 3) yields odd or eve, so it never equals 'od' and no row passes; taken as a range
    // of the prefix od, that filter would give the 500 odd rows.
    const Case cases[] = {
        {"SUB(S, 1, 3) = 'eve'", "500", true},
        {"SUB(S, 1, 2) = 'od'", "500", true},
        // These stay plain conditions: a text of another length, another start, and a final blank.
        {"SUB(S, 1, 3) = 'od'", "0", false},
        {"SUB(S, 2, 2) = 'dd'", "500", false},
        {"SUB(S, 1, 4) = 'odd '", "500", false},
    };
    for (const Case& row : cases) {
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("S");
        view.SetFilter(row.filter);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        unsigned count = 0;
        while (Mor$FILE_NEXT(view), CurrentError() == Error::None)
            ++count;
        EXPECT_EQ(std::to_string(count), row.rows) << row.filter;
        const unsigned reads = numbers.TakeReadCount();
        // A range reads its own rows and at most two more, 502 for 500 rows; a plain condition has
        // to look at all 1000.
        if (row.isRange)
            EXPECT_LE(reads, count + 2) << row.filter;
        else
            EXPECT_GE(reads, 1000U) << row.filter;
    }
}

// The range on K rewrites the filter, and the filter holds the very nodes of the bound expression.
TEST_F(KeyRanges, ABoundExpressionKeepsItsOwnTree)
{
    Push("K <= 7", "Low");
    Mor$BindE();
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("K");
    view.SetFilter("K >= 5 AND Low");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Read(view), "5 6 7 33");
    // Evaluated by itself afterwards, Low must still be K <= 7: true for 3 and false for 9. A
    // rewrite that had dropped or replaced the shared nodes could show here as a changed answer.
    for (const auto& [k, low] : {std::pair{3, "1"}, {9, "0"}}) {
        numbers.Set("K", k);
        Push("Low");
        Mor$Evaluate();
        EXPECT_EQ(Pop(), low) << k;
    }
}

TEST_F(KeyRanges, AnOrderThatNoKeyServesIsSorted)
{
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("-S, K");
    view.SetFilter("K < 6");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Read(view), "1 3 5 2 4 33");
    Mor$VIEW_SETvl(view, 0);
    EXPECT_EQ(Read(view, Mor$FILE_PREV), "4 2 5 3 1 33");
    EXPECT_EQ(Mor$FILE_RECORDSf(view), 5);
}

TEST_F(KeyRanges, ASecondSetCapturesItsStartValuesAnew)
{
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("K");
    Mor$FILE_OPEN(view, 0);
    numbers.Set("K", 5);
    // The 1 tells SET to take the start value of the first ORDER field from the buffer as it
    // stands now, so the later SET with K = 8 replaces the 5.
    Mor$VIEW_SETvl(view, 1);
    numbers.Set("K", 8);
    Mor$VIEW_SETvl(view, 1);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(numbers.Get("K"), "8");
    // A value given by property stays.
    view.Set(29509, "600", 1);
    numbers.Set("K", 8);
    Mor$VIEW_SETvl(view, 1);
    Mor$FILE_NEXT(view);
    EXPECT_EQ(numbers.Get("K"), "600");
}

TEST_F(KeyRanges, SetWithValuesStartsInsideTheSortedGroup)
{
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("S, K");
    Mor$FILE_OPEN(view, 0);
    numbers.Set("S", "even");
    numbers.Set("K", 995);
    // With 2, both S and K give the start. There is no even 995, so reading begins at the next row
    // of that group, 996, and goes on into the group odd after 1000.
    Mor$VIEW_SETvl(view, 2);
    std::string rows;
    for (int n = 0; n < 5 && (Mor$FILE_NEXT(view), CurrentError() == Error::None); ++n)
        rows += numbers.Get("K") + " ";
    EXPECT_EQ(rows, "996 998 1000 1 3 ");
    numbers.Set("S", "odd");
    numbers.Set("K", 7);
    Mor$VIEW_SETvl(view, 2);
    // Backwards the start row 7 itself comes first, and after 1 the end of the group even: the
    // first 12 characters hold exactly 7 5 3 1 1000.
    EXPECT_EQ(Read(view, Mor$FILE_PREV).substr(0, 12), "7 5 3 1 1000");
}

TEST_F(KeyRanges, FailuresFailTheRequest)
{
    {
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("K");
        Mor$FILE_OPEN(view, 0);
        view.Set(31928, "K >>> 3");
        EXPECT_EQ(CurrentError(), Error::InvalidExpression);
        Mor$VIEW_SETvl(view, 0);
        EXPECT_EQ(Read(view), "1010");
    }
    {
        // A driver error while the whole VIEW is read for its sort: no row at all.
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("S, K");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        // The group even alone has 500 rows, so a failure after 300 falls inside the reading for
        // the sort, before a first row can be given.
        numbers.FailOn(DriverOp::Next, Error::FileSystemError, 300);
        EXPECT_EQ(Read(view), "90");
        Mor$FILEERRORCODE();
        EXPECT_NE(Pop().find("M1"), std::string::npos);
    }
    {
        // The same when no key serves any of the ORDER and the whole VIEW is sorted at once.
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("K % 7, K");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        numbers.FailOn(DriverOp::Next, Error::FileSystemError, 500);
        EXPECT_EQ(Read(view), "90");
    }
    {
        // A SET with values starts in the ORDER's group of those values, whose sort fails: the NEXT fails.
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("S, K");
        Mor$FILE_OPEN(view, 0);
        numbers.Set("S", "odd");
        numbers.Set("K", 7);
        Mor$VIEW_SETvl(view, 2);
        numbers.FailOn(DriverOp::Next, Error::FileSystemError, 100);
        EXPECT_EQ(Read(view), "90");
    }
    {
        // And while it is read row by row: the rows before it.
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("K");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        numbers.FailOn(DriverOp::Next, Error::FileSystemError, 2);
        EXPECT_EQ(Read(view), "1 2 90");
    }
}

TEST_F(KeyRanges, PositionsComeBack)
{
    DeclaredView view{{.file = &numbers}};
    view.SetOrder("S, K");
    view.SetFilter("K <= 6");
    Mor$FILE_OPEN(view, 0);
    Mor$VIEW_SETvl(view, 0);
    std::vector<std::string> positions;
    std::string rows;
    while (Mor$FILE_NEXT(view), CurrentError() == Error::None) {
        rows += numbers.Get("K") + " ";
        Mor$FILE_POSITIONf(view);
        positions.push_back(Pop());
    }
    // The even rows come first, so positions[3] is K = 1, positions[1] is K = 4 and positions[4]
    // is K = 3. REGET brings the row itself into the buffer, while RESET makes it the one that the
    // next read gives.
    ASSERT_EQ(rows, "2 4 6 1 3 5 ");
    Push(positions[3]);
    Mor$FILE_REGETf(view);
    EXPECT_EQ(numbers.Get("K"), "1");
    Push(positions[1]);
    Mor$FILE_RESETf(view);
    EXPECT_EQ(Read(view), "4 6 1 3 5 33");
    Push(positions[0].substr(0, 3));
    Mor$FILE_RESETf(view);
    EXPECT_EQ(CurrentError(), Error::InvalidNumberOfParameters);
    Push("   ");
    Mor$FILE_RESETf(view);
    EXPECT_EQ(CurrentError(), Error::RecordNotFound);
    // After FLUSH the position is carried into a pipeline built anew.
    Mor$FILE_FLUSH(view);
    Push(positions[4]);
    Mor$FILE_RESETf(view);
    EXPECT_EQ(Read(view), "3 5 33");
}

// ORDER (S, K % 3): a key serves S, and each group of S is sorted by K % 3, among whose equal values a position must
// still name its own row, also when the group was read backwards.
TEST_F(KeyRanges, PositionsAmongEqualValuesComeBackInEitherDirection)
{
    for (int (*step)(RequestBlock*) : {Mor$FILE_NEXT, Mor$FILE_PREV}) {
        DeclaredView view{{.file = &numbers}};
        view.SetOrder("S, K % 3");
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        std::vector<std::pair<std::string, std::string>> seen;
        // The size is tested first, so no further step is made once 40 rows are noted. All 40 have
        // the same K % 3: forwards they are multiples of 6, of which there are 166, backwards odd
        // numbers with the remainder 2, also 166.
        while (seen.size() < 40 && (step(view), CurrentError() == Error::None)) {
            Mor$FILE_POSITIONf(view);
            seen.emplace_back(numbers.Get("K"), Pop());
        }
        ASSERT_EQ(seen.size(), 40U);
        for (const auto& [k, position] : seen) {
            Push(position);
            Mor$FILE_REGETf(view);
            EXPECT_EQ(numbers.Get("K"), k) << "REGET";
            Push(position);
            Mor$FILE_RESETf(view);
            step(view);
            EXPECT_EQ(numbers.Get("K"), k) << "RESET";
        }
    }
}

// RESET(view, file) starts at the row where the program has put the primary file, whatever serves the ORDER: a key, a
// key and a sort of each group, or a sort of the whole VIEW; and in either direction.
TEST_F(KeyRanges, ResetToTheFileStartsWhereTheFileStandsInEveryOrder)
{
    struct Case {
        const char* order;
        const char* filter;
        int (*step)(RequestBlock*);
        int k; // in another group than the one read first
        const char* rows;
    };
    // 20 % 7 is 6, the largest remainder. Forwards the group goes on with 27, 34 and 41; backwards
    // it is used up after 6, and the next row is 999, the largest K with the remainder 5.
    const Case cases[] = {
        {"K", "", Mor$FILE_NEXT, 20, "20 21 22 23 "},        {"-K", "", Mor$FILE_NEXT, 20, "20 19 18 17 "},
        {"S, K", "", Mor$FILE_NEXT, 21, "21 23 25 27 "},     {"S, -K", "", Mor$FILE_NEXT, 21, "21 19 17 15 "},
        {"S, K", "", Mor$FILE_PREV, 20, "20 18 16 14 "},     {"S, K", "K > 5", Mor$FILE_NEXT, 21, "21 23 25 27 "},
        {"K % 7, K", "", Mor$FILE_NEXT, 20, "20 27 34 41 "}, {"K % 7, K", "", Mor$FILE_PREV, 20, "20 13 6 999 "},
    };
    for (const Case& row : cases) {
        DeclaredView view{{.file = &numbers}};
        view.SetOrder(row.order);
        if (*row.filter)
            view.SetFilter(row.filter);
        Mor$FILE_OPEN(view, 0);
        Mor$VIEW_SETvl(view, 0);
        for (int n = 0; n < 3; ++n)
            row.step(view);
        // The rows were added from K = 1000 down.
        Mor$FILE_GETfl(numbers, 1001 - row.k);
        ASSERT_EQ(numbers.Get("K"), std::to_string(row.k));
        Mor$VIEW_RESETvf(view, numbers);
        std::string rows;
        for (int n = 0; n < 4 && (row.step(view), CurrentError() == Error::None); ++n)
            rows += numbers.Get("K") + " ";
        EXPECT_EQ(rows, row.rows) << row.order << " " << row.filter << (row.step == Mor$FILE_PREV ? " backwards" : "");
    }
}

} // namespace
