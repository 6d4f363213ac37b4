// The tree control and its locator over a real LIST: keys, the events the program forwards, and the LIST's rows.
#include "tree_fixture.h"

#include "support/window/key_step.h"
#include "support/window/list_rows.h"
#include "support/window/properties.h"
#include "support/window/window_script.h"

#include <morvane/events.h>
#include <morvane/field_statements.h>
#include <morvane/key_codes.h>
#include <morvane/keyboard.h>
#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace decl;

// Plays simulated keys and clicks into a real window and checks how the tree control, its locator
// and the rows answer. TreeWindow builds the tree, the window and the control; Play runs a script
// of steps, and the accept body from Forward offers events to the locator first and then to the
// control. A typical test adds rows, calls SetTree so that the LIST takes them in, plays input,
// and then reads the selection, the LIST's properties, the recorded events or the counters kept by
// NamedRow and NamedData. LiveRows is shared by all tests in the process, so a test must end with
// its rows deleted or later counts are wrong.
constexpr int ListFeq = 1;
constexpr int EntryFeq = 2;
constexpr int FindFeq = 3;
// What the control posts for the LIST when it moves the selection itself.
constexpr EventCode SelectionMoved = Event::Base + 273;

Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 360, 300), parts...);
}

// A program's procedure: a tree shown in a LIST, with every event forwarded as the kit asks.
struct TreeWindow {
    // The tree handed over here is still empty, so tests call SetTree again once they have added
    // their rows. The control is made in the body because it needs the handle of the finished
    // window.
    explicit TreeWindow(const char* format = "")
        : tree{context.CreateTree(format, 0, 0)}, window{Dialog(List(Feq(ListFeq), At(10, 10, 200, 200)),
                                                                Entry("@s20", Feq(EntryFeq), At(220, 10, 120, 22)),
                                                                Button("Find", Feq(FindFeq), At(220, 40, 80, 24)))}
    {
        control = MakeMVTreeControl(window.get(), ListFeq);
        control->SetTree(tree);
    }

    // Runs before the members are destroyed, so the control, the locator and the tree let go while
    // the window is still open and the context still holds the rows' data. The locator stays null
    // in tests that never make one.
    ~TreeWindow()
    {
        if (control)
            control->Dispose();
        if (locator)
            locator->Dispose();
        tree->Release();
    }

    // Makes a row and adds it at the top level, after the rows already there unless its order says
    // otherwise. The pointer is for looking only: the row is deleted with its last node, not by
    // the test.
    NamedRow* Top(const std::string& name)
    {
        NamedRow* row = context.Row(tree, name);
        tree->AddRow(row);
        return row;
    }

    // The event forwarded to the control and the locator; -1 refuses it.
    AcceptBody Forward()
    {
        // An event that the locator takes never reaches the control. Of the control's answers only
        // -1 becomes Taken; any other, -2 included, lets the event go on as usual. Both pointers
        // are read when the event arrives, so a locator made after the window is served too.
        return [this] {
            const int event = Mor$EVENT();
            if (locator && locator->TakeEvent(event))
                return int{Delivery::NotTaken};
            return control && control->TakeEvent(event) == -1 ? int{Delivery::Taken} : int{Delivery::NotTaken};
        };
    }

    // The leading colons are needed: without them the name would find this member and not the free
    // function that runs the script.
    Events Play(const std::vector<ScriptStep>& steps) { return ::Play(steps, Forward()); }

    // Gives "-" when nothing is selected, which no test uses as the name of a row.
    std::string SelectedName() const
    {
        IWxNode* node = control->SelectedNode();
        return node ? static_cast<NamedRow*>(node->Row())->Name() : "-";
    }

    // The rows that the LIST shows, as their names.
    std::string Shown()
    {
        // Walks the LIST with real keys: Home, then Down until the selection stops moving. With
        // rows a and b the names grow to " a", then " a b"; the next Down stays on b, the text
        // already ends with " b", and the loop ends. The result therefore starts with a space, is
        // cut off after 20 rows, and would stop early at two neighbours of one name. It also moves
        // the focus to the LIST and leaves the last row selected.
        std::string names;
        const HWND list = HwndOf(window, ListFeq);
        SetFocus(list);
        Play({Press(VK_HOME)});
        for (int row = 0; row < 20; ++row) {
            const std::string name = SelectedName();
            if (!names.empty() && names.ends_with(" " + name))
                break;
            names += " " + name;
            Play({Press(VK_DOWN)});
        }
        return names;
    }

    // The order of these members matters. The tree is created from the context, so the context
    // comes first; it is also destroyed last, since it owns the data that the rows point to.
    NamedContext context;
    // Not const, because some tests release this tree and put another in its place; the destructor
    // releases whichever is here at the end.
    IWxTree* tree;
    const Opened window;
    WxTreeControl* control = nullptr;
    WxLocator* locator = nullptr;
};

TEST(TreeControl, ShowsTheRowsAndExpandsAndContractsThem)
{
    TreeWindow program;
    NamedRow* fruit = program.Top("fruit");
    fruit->LinkRow(program.context.Row(program.tree, "apple"));
    fruit->LinkRow(program.context.Row(program.tree, "pear"));
    program.Top("nuts");
    program.control->SetTree(program.tree);
    EXPECT_EQ(program.Shown(), " fruit apple pear nuts");

    // Home comes first because Shown has left the selection on nuts, and Left is meant for fruit.
    program.Play({Press(VK_HOME), Press(VK_LEFT)});
    EXPECT_EQ(fruit->calls.contracting, 1);
    EXPECT_EQ(program.Shown(), " fruit nuts");
    program.Play({Press(VK_HOME), Press(VK_RIGHT)});
    EXPECT_EQ(fruit->calls.expanding, 1);
    EXPECT_EQ(program.Shown(), " fruit apple pear nuts");
    // The selection is on nuts here, again left there by Shown, yet fruit contracts: with Ctrl the
    // key acts on the whole tree and not just on the selected row.
    program.Play({Press(Key::Ctrl | VK_LEFT)});
    EXPECT_EQ(program.Shown(), " fruit nuts");
    program.Play({Press(Key::Ctrl | VK_RIGHT)});
    EXPECT_EQ(program.Shown(), " fruit apple pear nuts");
    EXPECT_EQ(GetNumber(ListFeq, Prop::Imm), 0);
}

TEST(TreeControl, TheMouseExpandsAndContractsAndADoubleClickEdits)
{
    TreeWindow program{"80L(2)T#2#"};
    NamedRow* parent = program.Top("parent");
    parent->LinkRow(program.context.Row(program.tree, "kid1"));
    parent->LinkRow(program.context.Row(program.tree, "kid2"));
    program.Top("leaf");
    program.control->SetTree(program.tree);
    const HWND list = HwndOf(program.window, ListFeq);
    // The box of level 1 lies within the first indent, in the middle of the row.
    const int rowHeight = RowHeightOf(list);
    // With rows 16 pixels high this is the point (10, 8): inside the first row and left of its
    // text. Scaling by the row height keeps it on the box when the font changes.
    const POINT box = user::PointIn(list, rowHeight * 5 / 8, rowHeight / 2);
    const Events contracted = program.Play({[&] { user::Click(box); }});
    EXPECT_EQ(Only(contracted, {Event::Contracting, Event::Contracted}),
              (Events{{Event::Contracting, ListFeq}, {Event::Contracted, ListFeq}}));
    // The size of a level is the depth and its sign the state, so -1 is a contracted row at the
    // top level and 1 the same row expanded.
    EXPECT_EQ(parent->NodeList()->Level(), -1);
    EXPECT_EQ(parent->calls.contracting, 1);
    EXPECT_EQ(program.Shown(), " parent leaf");

    // A double click on the parent edits it and does not expand it.
    auto* data = static_cast<NamedData*>(parent->RowData());
    // The point at 60 lies to the right of the box. The parent is contracted at this moment, so a
    // double click that expanded it would show in both the level and the counter.
    program.Play({[&] { user::DoubleClick(user::PointIn(list, 60, rowHeight / 2)); }});
    EXPECT_EQ(data->edits, 1);
    EXPECT_EQ(parent->NodeList()->Level(), -1);
    EXPECT_EQ(parent->calls.expanding, 0);
    program.Play({[&] { user::Click(box); }});
    EXPECT_EQ(parent->NodeList()->Level(), 1);
    EXPECT_EQ(program.Shown(), " parent kid1 kid2 leaf");
}

// A row without children yet shows contracted while it can load them; expanding it loads them, or is refused.
TEST(TreeControl, ExpandingARowLoadsItsChildrenOrIsRefused)
{
    TreeWindow program{"80L(2)T#2#"};
    NamedRow* lazy = program.Top("lazy");
    NamedRow* empty = program.Top("empty");
    for (NamedRow* row : {lazy, empty}) {
        // Contracting a row without children asks its LoadOnDemand, which must answer true or the
        // row stays expanded. NamedRow runs its loader only for expanding, so nothing is loaded at
        // this point.
        row->loads = true;
        EXPECT_TRUE(row->NodeList()->Contract(false));
    }
    // Set after the contraction and run once: LoadOnDemand takes the function out before calling
    // it, so a second expansion cannot link a second kid.
    lazy->loader = [&] { lazy->LinkRow(program.context.Row(program.tree, "kid")); };
    // From now on the row answers that it has nothing to load, which is what makes its expansion
    // fail below.
    empty->loads = false;
    program.control->SetTree(program.tree);
    const HWND list = HwndOf(program.window, ListFeq);
    const int rowHeight = RowHeightOf(list);
    // Gives the middle of the box in a row counted from 0: with a height of 16, row 1 gives y = 16
    // + 8 = 24.
    const auto box = [&](int row) { return user::PointIn(list, rowHeight * 5 / 8, rowHeight * row + rowHeight / 2); };

    // The second row is clicked first, while it is still the second; once lazy has expanded, kid
    // takes that place. A refusal shows as Expanding without Expanded, and the row's own Expanding
    // is not called.
    const Events refused = program.Play({[&] { user::Click(box(1)); }});
    EXPECT_EQ(Only(refused, {Event::Expanding, Event::Expanded}), (Events{{Event::Expanding, ListFeq}}));
    EXPECT_EQ(empty->NodeList()->Level(), -1);
    EXPECT_EQ(empty->calls.expanding, 0);

    program.Play({[&] { user::Click(box(0)); }});
    EXPECT_EQ(lazy->NodeList()->Level(), 1);
    EXPECT_EQ(lazy->calls.expanding, 1);
    EXPECT_EQ(program.Shown(), " lazy kid empty");
}

TEST(TreeControl, TheLocatorFindsTheNextRowAndWraps)
{
    TreeWindow program;
    for (const char* name : {"Apple", "Cherry", "Berry"})
        program.Top(name);
    program.control->SetTree(program.tree);
    program.locator = MakeMVLocator(program.window.get(), EntryFeq, FindFeq);
    program.control->SetLocator(program.locator);
    EXPECT_EQ(GetNumber(FindFeq, Prop::Disable), 1) << "nothing to find yet";

    const HWND entry = HwndOf(program.window, EntryFeq);
    // The text is matched inside the names, so "err" passes over Apple and stops at Cherry, the
    // second of the three rows.
    program.Play({[&] { SetFocus(entry); }, [] { user::Type("err"); }});
    EXPECT_EQ(program.SelectedName(), "Cherry");
    EXPECT_STREQ(program.locator->Text(), "err");
    EXPECT_EQ(GetNumber(FindFeq, Prop::Disable), 0);
    EXPECT_EQ(Mor$CHOICE(ListFeq), 2) << "the LIST shows the selection";

    const POINT find = user::CentreOf(HwndOf(program.window, FindFeq));
    const Events moved = program.Play({[&] { user::Click(find); }});
    EXPECT_EQ(program.SelectedName(), "Berry");
    EXPECT_EQ(Only(moved, {SelectionMoved}), (Events{{SelectionMoved, ListFeq}})) << "the program hears of the move";
    // Nothing follows Berry, so the search starts again at the top, where Apple does not match and
    // Cherry does.
    program.Play({[&] { user::Click(find); }});
    EXPECT_EQ(program.SelectedName(), "Cherry") << "the search wraps around";

    // One Backspace for each letter of "err"; each is a step of its own, so the window handles it
    // before the next is sent.
    program.Play({[&] { SetFocus(entry); }, [] { user::Press(VK_BACK); }, [] { user::Press(VK_BACK); },
                  [] { user::Press(VK_BACK); }});
    EXPECT_STREQ(program.locator->Text(), "");
    EXPECT_EQ(GetNumber(FindFeq, Prop::Disable), 1);
    EXPECT_EQ(program.SelectedName(), "Apple") << "an empty text selects the first row";

    // Characters typed in the LIST go to the locator too, and the ENTRY shows them.
    program.Play({[&] { SetFocus(HwndOf(program.window, ListFeq)); }, [] { user::Type("BE"); }});
    EXPECT_STREQ(program.locator->Text(), "BE");
    EXPECT_EQ(Get(EntryFeq, Prop::ScreenText), "BE");
    EXPECT_EQ(program.SelectedName(), "Berry");
    program.Play({Press(VK_BACK)});
    EXPECT_STREQ(program.locator->Text(), "B");
    EXPECT_EQ(program.SelectedName(), "Berry") << "Apple has no B";
    program.Play({Press(VK_BACK)});
    EXPECT_EQ(program.SelectedName(), "Apple");
    EXPECT_EQ(Get(EntryFeq, Prop::ScreenText), "");
    EXPECT_EQ(GetNumber(ListFeq, Prop::Imm), 0) << "the LIST answers keys at once only while a character arrives";
}

// Rows under a contracted row are found only when the search takes in every row; the row found is then shown.
TEST(TreeControl, SearchingAllRowsExpandsTheRowsAboveTheOneFound)
{
    TreeWindow program;
    NamedRow* fruit = program.Top("fruit");
    for (const char* name : {"apple", "cherry"})
        fruit->LinkRow(program.context.Row(program.tree, name));
    program.Top("nuts");
    // Contracted before SetTree, so the LIST starts with fruit and nuts only and cherry has no
    // line in it.
    fruit->NodeList()->Contract(false);
    program.control->SetTree(program.tree);
    program.locator = MakeMVLocator(program.window.get(), EntryFeq, FindFeq);
    program.control->SetLocator(program.locator);
    const HWND entry = HwndOf(program.window, EntryFeq);

    // The search runs after each letter. The first r selects fruit; "rr" matches neither fruit nor
    // nuts, and a search that finds nothing leaves the selection where it was.
    program.Play({[&] { SetFocus(entry); }, [] { user::Type("rr"); }});
    EXPECT_EQ(program.SelectedName(), "fruit") << "R found fruit, and cherry, with RR, is hidden under it";
    EXPECT_EQ(fruit->NodeList()->Level(), -1);

    // The text is emptied and typed again because it is typing that starts a search; the new
    // setting has to be in place before that.
    program.Play({[&] { SetFocus(entry); }, [] { user::Press(VK_BACK); }, [] { user::Press(VK_BACK); }});
    program.control->SetSearchAll(true);
    program.Play({[&] { SetFocus(entry); }, [] { user::Type("rr"); }});
    EXPECT_EQ(program.SelectedName(), "cherry");
    EXPECT_EQ(fruit->NodeList()->Level(), 1);
    // The rows are now fruit, apple, cherry and nuts, which makes cherry the third.
    EXPECT_EQ(Mor$CHOICE(ListFeq), 3) << "the LIST shows the rows under fruit again, and cherry selected";
    EXPECT_STREQ(program.locator->Text(), "rr") << "the control's own selection leaves the search text alone";
}

// A click in a row is the row's, and marks the control modified when the row says it changed.
TEST(TreeControl, ClickingARowTellsTheRow)
{
    TreeWindow program{"80L(2)T#2#"};
    program.Top("a");
    NamedRow* b = program.Top("b");
    program.control->SetTree(program.tree);
    const HWND list = HwndOf(program.window, ListFeq);
    RECT area;
    GetClientRect(list, &area);
    // The LIST is 200 units high and holds two rows, so its middle lies below both of them.
    program.Play({[&] { user::Click(user::PointIn(list, 60, area.bottom / 2)); }});
    EXPECT_EQ(b->calls.clicks, 0) << "below the rows";
    EXPECT_FALSE(program.control->Modified());
    const int rowHeight = RowHeightOf(list);
    // One and a half row heights down is the middle of the second row: 24 for rows of 16.
    // NamedRow's ToggleMark counts the click and returns true, and that answer marks the control
    // modified.
    program.Play({[&] { user::Click(user::PointIn(list, 60, rowHeight * 3 / 2)); }});
    EXPECT_EQ(program.SelectedName(), "b");
    EXPECT_EQ(b->calls.clicks, 1);
    EXPECT_TRUE(program.control->Modified());
}

TEST(TreeControl, KeysForTheContextMenuAnswerMinusTwo)
{
    TreeWindow program;
    program.Top("a");
    program.control->SetTree(program.tree);
    int answers = 0;
    // Starts at 1 so that the 0 expected at the end must come from Mor$KEYCODE, read after the
    // control has answered.
    KeyCode seen = 1;
    const HWND list = HwndOf(program.window, ListFeq);
    ::Play({[&] { SetFocus(list); }, Press(VK_APPS), Press(Key::Shift | VK_F10)}, [&] {
        // Mor$EVENT gives the number without Event::Base, so the base is added for the comparison,
        // while TakeEvent gets the number as it came. This test has its own accept body because
        // Forward would hide the -2.
        if (Mor$EVENT() + Event::Base == Event::AlertKey && program.control->TakeEvent(Mor$EVENT()) == -2) {
            ++answers;
            seen = Mor$KEYCODE();
        }
        return int{Delivery::NotTaken};
    });
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(seen, 0u);
}

TEST(TreeControl, InsertAndDeleteChangeTheRowsAndTheList)
{
    TreeWindow program;
    NamedRow* a = program.Top("a");
    program.Top("b");
    program.control->SetTree(program.tree);
    // The context gives this name to the data it makes when the control asks for a new row; with
    // an empty name the row would be called "new".
    program.context.next = "c";
    const HWND list = HwndOf(program.window, ListFeq);
    program.Play({[&] { SetFocus(list); }, Press(VK_INSERT)});
    EXPECT_EQ(program.SelectedName(), "c");
    EXPECT_TRUE(program.control->Modified());
    EXPECT_EQ(program.Shown(), " a b c");

    // Deleting the selected row leaves no selection behind that names it.
    program.Play({Press(VK_HOME), Press(VK_DOWN), Press(VK_DELETE)});
    EXPECT_EQ(program.control->SelectedNode(), nullptr);
    // With nothing selected, deleting and editing must do nothing: a and c are the two rows still
    // alive.
    program.control->DeleteSelected(false);
    program.control->EditSelected();
    EXPECT_EQ(LiveRows().size(), 2u);
    EXPECT_EQ(program.Shown(), " a c");

    // A row that the program removes itself leaves the LIST too, without a word from the program.
    program.tree->RemoveRow(a);
    EXPECT_EQ(program.Shown(), " c");
}

// A unique tree keeps one row of a name under a parent, so a new row of a name it has already is never shown.
TEST(TreeControl, ARowThatAUniqueTreeRefusesIsNotKept)
{
    TreeWindow program;
    // The fixture's tree allows a name twice, so it is replaced by one made with the unique
    // argument set to 1. SetTree must follow before the LIST is used, since the control was given
    // the old tree.
    program.tree->Release();
    program.tree = program.context.CreateTree("", 0, 1);
    NamedRow* a = program.Top("a");
    // Rows compare by identity unless sorted is set, and two rows called a would then count as
    // different. The rows already in the tree and the new ones, through sortedRows below, all have
    // to compare by name.
    a->sorted = true;
    a->LinkRow(program.context.Row(program.tree, "b"));
    static_cast<NamedRow*>(a->NodeList()->FirstChild()->Row())->sorted = true;
    program.control->SetTree(program.tree);
    program.context.sortedRows = true;
    const HWND list = HwndOf(program.window, ListFeq);
    program.context.next = "a";
    program.Play({[&] { SetFocus(list); }, Press(VK_INSERT)});
    program.context.next = "b";
    // The first insertion tried a second a at the top level; this one tries a second b under a.
    // Both rows are refused and deleted, which leaves the two from the start.
    program.control->Select(a->NodeList());
    program.control->InsertRow(true);
    EXPECT_EQ(LiveRows().size(), 2u);
    EXPECT_FALSE(program.control->Modified());
    EXPECT_EQ(program.Shown(), " a b");
}

TEST(TreeControl, TheTreeMayGoBeforeTheListAndTheListBeforeTheControl)
{
    {
        // The inner block makes the fixture's destructor run before LiveRows is checked.
        TreeWindow program;
        program.Top("a");
        program.control->SetTree(program.tree);
        program.tree->Release();
        // The destructor releases program.tree, so it needs a live tree there; the control is not
        // given this one and has none.
        program.tree = program.context.CreateTree("", 0, 0);
        EXPECT_EQ(program.control->GetTree(), nullptr);
        const HWND list = HwndOf(program.window, ListFeq);
        program.Play({[&] { SetFocus(list); }, Press(VK_DOWN), Press(VK_RIGHT), Press(VK_DELETE)});
        EXPECT_EQ(program.control->SelectedNode(), nullptr);
    }
    EXPECT_TRUE(LiveRows().empty());

    // The LIST's window goes while the control and its locator live on, and then they go.
    NamedContext context;
    IWxTree* tree = context.CreateTree("", 0, 0);
    tree->AddRow(context.Row(tree, "a"));
    WxTreeControl* control = nullptr;
    WxLocator* locator = nullptr;
    {
        // Built without TreeWindow, whose window always outlives its control. Here the block
        // closes the window first, and the two objects are disposed of afterwards.
        const Opened window{Dialog(List(Feq(ListFeq), At(10, 10, 200, 200)), Entry("@s20", Feq(EntryFeq)))};
        control = MakeMVTreeControl(window.get(), ListFeq);
        control->SetTree(tree);
        locator = MakeMVLocator(window.get(), EntryFeq, 0);
        control->SetLocator(locator);
    }
    EXPECT_EQ(control->GetLocator(), nullptr) << "the LIST's window took the locator away";
    locator->Dispose();
    control->Dispose();
    tree->Release();
    EXPECT_TRUE(LiveRows().empty());
}

TEST(TreeControl, ControlAndLocatorLetGoOfTheirVariablesWhenTheyGo)
{
    NamedContext context;
    IWxTree* tree = context.CreateTree("", 0, 0);
    tree->AddRow(context.Row(tree, "apple"));
    tree->AddRow(context.Row(tree, "pear"));
    const Opened window{Dialog(List(Feq(ListFeq), At(10, 10, 200, 200)), Entry("@s20", Feq(EntryFeq)))};
    WxTreeControl* control = MakeMVTreeControl(window.get(), ListFeq);
    control->SetTree(tree);
    WxLocator* locator = MakeMVLocator(window.get(), EntryFeq, 0);
    control->SetLocator(locator);
    // UseAddress is not 0 while a control is tied to a variable. Both are checked before the
    // deletion, so that the zeros afterwards prove a change.
    EXPECT_NE(GetNumber(ListFeq, Prop::UseAddress), 0);
    EXPECT_NE(GetNumber(EntryFeq, Prop::UseAddress), 0);
    locator->Delete();
    control->Delete();
    EXPECT_EQ(GetNumber(ListFeq, Prop::UseAddress), 0);
    EXPECT_EQ(GetNumber(EntryFeq, Prop::UseAddress), 0);
    // Moving in the LIST and typing in the ENTRY now write nowhere.
    const HWND list = HwndOf(window, ListFeq);
    const HWND entry = HwndOf(window, EntryFeq);
    // The window is still open, so these keys reach a LIST and an ENTRY whose control and locator
    // are already deleted.
    Play({[&] { SetFocus(list); }, Press(VK_DOWN), [&] { SetFocus(entry); }, [] { user::Type("xyz"); }});
    tree->Release();
}

} // namespace
