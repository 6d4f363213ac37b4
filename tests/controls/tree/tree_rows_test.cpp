// Rows, nodes and the tree object through the DLL, without a window.
#include "tree_fixture.h"

#include "support/dialog_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Shown = std::vector<std::string>;

// Checks the rows, nodes and tree object by calling them directly and comparing the outcome with a
// flat list. Tests build a graph with Top, Row and LinkRow, change it, and compare Listed, which
// refreshes the tree and writes each node as its name and signed level: "c2" is row c at depth 2,
// "a-1" a contracted row at the top. One row may have several nodes, one for each place where it
// shows, and it is deleted with the last of them. The fixture releases the tree after each test
// and checks that no row is left; the last two tests make their own trees.
struct TreeTest : ::testing::Test {
    // The tree has to be released before the check, as that is what deletes the rows. A row that a
    // test makes and never gives a node would stay in LiveRows and fail here.
    ~TreeTest() override
    {
        if (tree)
            tree->Release();
        EXPECT_TRUE(LiveRows().empty()) << "the tree deletes every row with its last node";
    }

    NamedRow* Top(const std::string& name)
    {
        NamedRow* row = context.Row(tree, name);
        tree->AddRow(row);
        return row;
    }

    // Declared before the tree because the tree is created from it, and destroyed after the
    // release because it owns the rows' data.
    NamedContext context;
    IWxTree* tree = context.CreateTree("", 0, 0);
};

TEST_F(TreeTest, ARowUnderTwoParentsShowsItsChildrenUnderBoth)
{
    NamedRow* a = Top("a");
    NamedRow* b = Top("b");
    NamedRow* c = context.Row(tree, "c");
    EXPECT_TRUE(a->LinkRow(c));
    EXPECT_TRUE(b->LinkRow(c));
    // The child d is linked once, to the row c and not to one of its nodes, so it shows up under
    // both places of c.
    EXPECT_TRUE(c->LinkRow(context.Row(tree, "d")));
    EXPECT_EQ(Listed(*tree), (Shown{"a1", "c2", "d3", "b1", "c2", "d3"}));

    // A top-level row linked under another leaves the top level.
    NamedRow* e = Top("e");
    // The row moves rather than being copied: e1 disappears and e2 comes after the children that b
    // already has.
    EXPECT_TRUE(b->LinkRow(e));
    EXPECT_EQ(Listed(*tree), (Shown{"a1", "c2", "d3", "b1", "c2", "d3", "e2"}));
}

TEST_F(TreeTest, NoRowBecomesItsOwnDescendant)
{
    NamedRow* a = Top("a");
    NamedRow* c = context.Row(tree, "c");
    a->LinkRow(c);
    EXPECT_FALSE(c->LinkRow(a)) << "under its own child";
    EXPECT_FALSE(a->LinkRow(a)) << "under itself";
    // The first child of the root is the node of a, so this tries a under itself through the node;
    // the next line tries it under its child. The nodes refuse a loop just as LinkRow does, with
    // null in place of false.
    EXPECT_EQ(tree->Root()->FirstChild()->AddRowChecked(a), nullptr);
    EXPECT_EQ(c->NodeList()->AddRowChecked(a), nullptr);
    EXPECT_EQ(Listed(*tree), (Shown{"a1", "c2"}));
}

TEST_F(TreeTest, SiblingsKeepTheirOrderOrTheOrderOfCompare)
{
    for (const char* name : {"m", "b", "x"})
        Top(name);
    EXPECT_EQ(Listed(*tree), (Shown{"m1", "b1", "x1"}));
    // The default order finds a row only by identity.
    NamedRow* twin = context.Row(tree, "b");
    EXPECT_EQ(tree->Root()->FindChild(twin), nullptr);
    // A second row called b is accepted because the default order sees another object; it goes to
    // the end.
    tree->AddRow(twin);

    NamedRow* parent = Top("p");
    for (const char* name : {"m", "b", "x", "a"}) {
        NamedRow* child = context.Row(tree, name);
        // Set before linking, since the place among the siblings is chosen when the row is linked.
        // The children arrive as m, b, x, a and end up as a, b, m, x.
        child->sorted = true;
        parent->LinkRow(child);
    }
    EXPECT_EQ(Listed(*tree), (Shown{"m1", "b1", "x1", "b1", "p1", "a2", "b2", "m2", "x2"}));
}

TEST_F(TreeTest, DeletingARowMovesTheChildrenThatLivedOnlyUnderIt)
{
    NamedRow* a = Top("a");
    NamedRow* b = Top("b");
    NamedRow* only = context.Row(tree, "only");
    NamedRow* shared = context.Row(tree, "shared");
    a->LinkRow(only);
    a->LinkRow(shared);
    b->LinkRow(shared);
    only->LinkRow(context.Row(tree, "leaf"));
    // Of the children of a, shared still has its place under b and just loses one node, while only
    // has no other parent and moves to the end of the top level, taking leaf with it.
    EXPECT_TRUE(a->Delete());
    EXPECT_FALSE(LiveRows().contains(a));
    EXPECT_EQ(Listed(*tree), (Shown{"b1", "shared2", "only1", "leaf2"}));

    // A row in two places keeps its child when it is deleted.
    NamedRow* c = Top("c");
    NamedRow* twice = context.Row(tree, "twice");
    b->LinkRow(twice);
    c->LinkRow(twice);
    twice->LinkRow(context.Row(tree, "kid"));
    // Both nodes of twice go, under b and under c. Its child kid is left without a parent and
    // appears once at the top level, not once for each lost node.
    twice->Delete();
    EXPECT_EQ(Listed(*tree), (Shown{"b1", "shared2", "only1", "leaf2", "c1", "kid1"}));

    EXPECT_FALSE(tree->RemoveRow(shared)) << "not a top-level row";
    // Removing b leaves shared without a parent, as a was deleted earlier, so it too moves to the
    // end of the top level.
    EXPECT_TRUE(tree->RemoveRow(b));
    EXPECT_EQ(Listed(*tree), (Shown{"only1", "leaf2", "c1", "kid1", "shared1"}));
}

TEST_F(TreeTest, UnlinkingKeepsARowThatHasNoOtherParent)
{
    NamedRow* a = Top("a");
    NamedRow* b = Top("b");
    NamedRow* c = context.Row(tree, "c");
    NamedRow* d = context.Row(tree, "d");
    a->LinkRow(c);
    a->LinkRow(d);
    b->LinkRow(d);
    // Only a held c, so c moves to the top level instead of being deleted; d is still under b and
    // stays there. The second attempt on d fails because the link is already gone.
    EXPECT_TRUE(a->UnlinkRow(c));
    EXPECT_TRUE(a->UnlinkRow(d));
    EXPECT_FALSE(a->UnlinkRow(d));
    EXPECT_EQ(Listed(*tree), (Shown{"a1", "b1", "d2", "c1"}));
}

TEST_F(TreeTest, ContractingAsksTheRowWhenThereAreNoChildren)
{
    NamedRow* leaf = Top("leaf");
    IWxNode* node = leaf->NodeList();
    // Without children the node asks LoadOnDemand with false, meaning not for expanding. The row
    // answers false, so the level stays 1 and Contracting is not called.
    EXPECT_FALSE(node->Contract(false));
    EXPECT_EQ(node->Level(), 1);
    EXPECT_EQ(leaf->calls.loadAsked, (std::vector<bool>{false}));
    EXPECT_EQ(leaf->calls.contracting, 0);
    leaf->loads = true;
    EXPECT_TRUE(node->Contract(false));
    EXPECT_EQ(node->Level(), -1);
    EXPECT_EQ(leaf->calls.contracting, 1);
    // Works although no loader is set and no child appears: the row's answer that it can load is
    // enough.
    EXPECT_TRUE(node->Expand(false));
    EXPECT_EQ(leaf->calls.expanding, 1);

    // Deep contraction reaches every level, and a contracted parent keeps its children's levels positive.
    NamedRow* child = context.Row(tree, "child");
    leaf->LinkRow(child);
    child->LinkRow(context.Row(tree, "grandchild"));
    EXPECT_TRUE(tree->Root()->Contract(true));
    // The grandchild has no children and answers false when asked, so it keeps its positive level.
    // Listed shows rows under contracted ones too; their hidden state is seen only in the sign of
    // the rows above.
    EXPECT_EQ(Listed(*tree), (Shown{"leaf-1", "child-2", "grandchild3"}));
    // Starts at the grandchild and expands both rows above it, child and leaf.
    EXPECT_TRUE(child->NodeList()->FirstChild()->ExpandAncestors());
    EXPECT_EQ(Listed(*tree), (Shown{"leaf1", "child2", "grandchild3"}));
}

TEST_F(TreeTest, EditingDataThatIsEditedAlreadyShowsAMessage)
{
    NamedRow* row = Top("a");
    auto* data = static_cast<NamedData*>(row->RowData());
    // EnterUpdate lets the edit start and the data counts it, but Edit returns what LeaveUpdate
    // says, which is false here. The result tells whether the row moved, not whether it was
    // edited.
    EXPECT_FALSE(row->Edit()) << "LeaveUpdate says nothing moved";
    EXPECT_EQ(data->edits, 1);
    data->busy = true;
    // Must exist before the next Edit, which shows a message that waits for an answer; the driver
    // gives OK to the expected text.
    DialogDriver driver{1, [](const ShownDialog& box) { return box.text == "Data is edited already" ? "OK" : ""; }};
    EXPECT_FALSE(row->Edit());
    EXPECT_EQ(driver.Seen(), "Error[OK] ");
    EXPECT_EQ(data->edits, 1);

    // Data that changed where the order looks moves its row.
    NamedRow* b = Top("b");
    // Both rows need the order by name, because either may be the one whose Compare is called.
    // Renaming a to z then puts it behind b.
    for (NamedRow* sorted : {row, b})
        sorted->sorted = true;
    data->busy = false;
    data->moves = true;
    data->name = "z";
    EXPECT_TRUE(row->Edit());
    EXPECT_EQ(Listed(*tree), (Shown{"b1", "z1"}));
}

TEST_F(TreeTest, DestroyingTheLastNodeDeletesTheRow)
{
    NamedRow* row = context.Row(tree, "loose");
    // The row was never added to the tree, so GetNode makes a node without a parent, and this is
    // its only one.
    IWxNode* node = row->GetNode();
    EXPECT_EQ(row->GetNode(), node) << "a node without a parent is handed out again";
    node->Destroy(true);
    EXPECT_FALSE(LiveRows().contains(row));
}

TEST_F(TreeTest, FindingSkipsRowsUnderContractedOnes)
{
    NamedRow* fruit = Top("fruit");
    for (const char* name : {"apple", "cherry", "berry"})
        fruit->LinkRow(context.Row(tree, name));
    Top("cherry tree");
    tree->Refresh();
    // Searches the nodes that follow the given one, or from the top for null, and gives "-" for no
    // match. The positions are 1 fruit, 2 apple, 3 cherry, 4 berry, 5 cherry tree.
    const auto found = [&](const char* text, IWxNode* after, bool all) {
        IWxNode* node = tree->FindNode(text, after, all);
        return node ? static_cast<NamedRow*>(node->Row())->Name() : std::string{"-"};
    };
    EXPECT_EQ(found("ERR", nullptr, false), "cherry");
    EXPECT_EQ(found("err", tree->NodeAt(3), false), "berry");
    EXPECT_EQ(found("err", tree->NodeAt(4), false), "cherry tree");
    // FindNode does not wrap: after the last node it finds nothing, even though earlier rows
    // match.
    EXPECT_EQ(found("err", tree->NodeAt(5), false), "-");
    EXPECT_EQ(found("", nullptr, false), "fruit");
    fruit->NodeList()->Contract(false);
    // Contracted, fruit hides its three children, so the first match in view is cherry tree; with
    // all set to true the hidden cherry comes first again.
    tree->Refresh();
    EXPECT_EQ(found("err", nullptr, false), "cherry tree");
    EXPECT_EQ(found("err", nullptr, true), "cherry");
}

// The program may remove rows and refresh later; until then the LIST must never be handed a node that has gone.
TEST_F(TreeTest, RowsRemovedWithoutARefreshLeaveTheListedNodes)
{
    NamedRow* a = Top("a");
    NamedRow* b = Top("b");
    a->LinkRow(context.Row(tree, "a1"));
    Top("c");
    tree->Refresh();
    ASSERT_EQ(tree->NodeCount(), 4);
    // No Refresh follows these two removals on purpose. The list held a, a1, b and c; the nodes of
    // a and b must drop out of it at once, which leaves two.
    b->Delete();
    EXPECT_TRUE(tree->RemoveRow(a));
    EXPECT_EQ(tree->NodeCount(), 2);
    std::vector<std::string> names;
    // Ends when NodeAt returns null past the last node, so the names also show that the count and
    // the positions agree.
    for (int i = 1; IWxNode* node = tree->NodeAt(i); ++i)
        names.push_back(static_cast<NamedRow*>(node->Row())->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"c", "a1"})) << "a's only child moved to the top level, last";
    IWxNode* found = tree->FindNode("c", nullptr, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<NamedRow*>(found->Row())->Name(), "c");
}

TEST(TreeFormat, LettersNameTheDataColumns)
{
    struct Case {
        const char* format;
        std::string letters;
        int columns;
        bool tree;
    };
    const Case cases[] = {
        {"", "SSIT", 1, true},
        {"20L~Name~#2#30L*I~Size~#3#", "SSSFBfbI", 2, false},
        {"20LT~a~30LT", "SSTS", 2, true},
        {"[20L#2#30L#3#]", "SSS", 2, false},
        {"[20L#2#]30L#3#", "SSSS", 3, false},
        {"20L@s20IT@~TI*~#2#'Y''P'(TIP)", "SS", 1, false},
        {"20LYP", "SSYP", 1, false},
        {"LTI", "SIT", 0, true},
    };
    NamedContext context;
    for (const Case& c : cases) {
        IWxTree* tree = context.CreateTree(c.format, 7, 0);
        std::string letters(1, 'S');
        for (int i = 1; i < tree->LetterCount(); ++i)
            letters += tree->LetterOf(i);
        EXPECT_EQ(letters, c.letters) << c.format;
        EXPECT_EQ(tree->LetterCount(), static_cast<long>(c.letters.size())) << c.format;
        EXPECT_EQ(tree->ColumnCount(), c.columns) << c.format;
        EXPECT_EQ(tree->IsTree(), c.tree) << c.format;
        EXPECT_EQ(tree->LetterOf(0), '\0');
        EXPECT_EQ(tree->LetterOf(tree->LetterCount()), '\0');
        EXPECT_EQ(tree->Param(), 7);
        tree->Release();
    }
    IWxTree* tree = context.CreateTree("20L~Name~#2#30L*I~Size~#3#", 0, 0);
    std::vector<long> columns;
    for (int i = 1; i < tree->LetterCount(); ++i)
        columns.push_back(tree->ColumnOf(i));
    EXPECT_EQ(columns, (std::vector<long>{1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(tree->ColumnOf(0), 0);
    tree->Release();
}

TEST(TreeObject, UniqueTreesLinkARowOnceUnderAParent)
{
    NamedContext context;
    IWxTree* tree = context.CreateTree(nullptr, 0, 1);
    EXPECT_STREQ(tree->Format(), "512L(2)TIS(480)@S255@#2#");
    NamedRow* a = context.Row(tree, "a");
    IWxNode* first = tree->AddRow(a);
    // Adding the row again gives back its existing node and makes no second one, while LinkRow
    // reports the same situation as false.
    EXPECT_EQ(tree->AddRow(a), first);
    NamedRow* c = context.Row(tree, "c");
    EXPECT_TRUE(a->LinkRow(c));
    EXPECT_FALSE(a->LinkRow(c));
    EXPECT_EQ(Listed(*tree), (Shown{"a1", "c2"}));
    // Clear removes the nodes and so deletes the rows, but the tree object lives on and still has
    // to be released.
    tree->Clear();
    EXPECT_EQ(tree->NodeCount(), 0);
    EXPECT_TRUE(LiveRows().empty());
    tree->Release();
}

} // namespace
