/*
 * Checks that drag and drop ids are interned as shared atoms with a count of uses, and that id
 * lists take and give back those uses. The first test works on the atoms directly; the second
 * watches the same counts from outside while lists are filled, copied, shortened and destroyed,
 * and records which changes a list reports.
 */
#include "window/fields/drag_atoms.h"

#include <morvane/drop_target.h>
#include <morvane/named_values.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the list reports of the two ids that other programs drop with.
class RecordingList final : public DropIdList {
public:
    std::vector<std::string> reported;

private:
    void SysDrop(std::string_view id, bool add) override { reported.push_back((add ? "+" : "-") + std::string{id}); }
};

// Interning is the way to reach the count and adds a use itself, hence the minus one and the
// release: an id held twice reads 3 here and answers 2.
long Uses(const char* text)
{
    WxStaticAtom* atom = DragAtoms::Intern(text);
    const long uses = atom->Usage() - 1;
    DragAtoms::Release(atom);
    return uses;
}

TEST(DragAtoms, EqualIdsShareOneAtomThatCountsItsUses)
{
    const std::string text = "~Orders";
    WxStaticAtom* first = DragAtoms::Intern(text.c_str());
    // The temporary string has another address, so a shared atom can only come from comparing the
    // text.
    WxStaticAtom* second = DragAtoms::Intern(std::string{text}.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(DragAtoms::Text(first), text.c_str());
    EXPECT_STREQ(DragAtoms::Text(first), "~Orders");
    EXPECT_NE(DragAtoms::Intern("~orders"), first);
    DragAtoms::Release(DragAtoms::Intern("~orders"));
    DragAtoms::Release(DragAtoms::Intern("~orders"));
    EXPECT_EQ(Uses("~Orders"), 2);
    DragAtoms::Release(second);
    EXPECT_EQ(Uses("~Orders"), 1);
    DragAtoms::Release(first);
    EXPECT_EQ(Uses("~Orders"), 0);
    EXPECT_EQ(DragAtoms::Intern(nullptr), nullptr);
    DragAtoms::Release(nullptr);
    EXPECT_STREQ(DragAtoms::Text(nullptr), "");
}

TEST(DragAtoms, ListsHoldOneUseForEachIdAndReportOnlyTheSpecialOnes)
{
    {
        RecordingList list;
        list.SetId(-1, "~FILE");
        list.SetId(-1, "Rows");
        // Index 0 inserts in front and -1 appends: ~FILE, Rows becomes Rows, ~FILE, Rows.
        list.SetId(0, "Rows");
        list.SetId(-1, "~TEXT");
        EXPECT_EQ(list.ids(), (std::vector<std::string>{"Rows", "~FILE", "Rows", "~TEXT"}));
        EXPECT_EQ(Uses("Rows"), 2);
        EXPECT_TRUE(DragAtoms::IsSpecial(DragAtoms::Intern("~FILE")));
        DragAtoms::Release(DragAtoms::Intern("~FILE"));
        EXPECT_FALSE(DragAtoms::IsSpecial(DragAtoms::Intern("~file")));
        DragAtoms::Release(DragAtoms::Intern("~file"));

        RecordingList copy;
        copy.CopyFrom(list);
        EXPECT_EQ(Uses("Rows"), 4);
        EXPECT_EQ(copy.reported, (std::vector<std::string>{"+~FILE", "+~TEXT"}));

        // A null or empty text removes the id at its index; at 7, past the end, and at -1 it
        // changes nothing. Removing ~FILE and then the first Rows leaves Rows, ~TEXT.
        list.SetId(1, nullptr);
        list.SetId(7, "");
        list.SetId(-1, "");
        list.SetId(0, "");
        EXPECT_EQ(list.ids(), (std::vector<std::string>{"Rows", "~TEXT"}));
        EXPECT_EQ(list.reported, (std::vector<std::string>{"+~FILE", "+~TEXT", "-~FILE"}));
        EXPECT_EQ(Uses("Rows"), 3);
        EXPECT_STREQ(list.FindId("rows", true), "Rows");
        // With false, an id is also found without its leading ~; with true it is not, though case
        // is ignored there too.
        EXPECT_STREQ(list.FindId("TEXT", false), "~TEXT");
        EXPECT_EQ(list.FindId("TEXT", true), nullptr);
    }
    // Going, the lists give back their uses and report nothing more.
    EXPECT_EQ(Uses("Rows"), 0);
}

} // namespace
