// The lists of an MDI window's menus, which the frame's thread reads and trims in its passes over the bar it shows
// while the window's own thread adds entries to them.
#include "window/frame/frame_support.h"

#include "support/call_hold.h"

#include "window/menus/menu_objects.h"

#include <morvane/field_statements.h>
#include <morvane/properties.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace decl;

// A pass of the frame's thread deletes, from the menu's lists, the data that it made for entries that Windows took
// out, while an entry that the window's thread adds walks those lists and writes their head: the new entry joins them
// only once the pass is over, as every other change of the menu waits for it.
TEST(MdiMenuLists, AnEntryThatAWindowAddsDuringTheFramesPassOverItsBarJoinsTheBarsListsOnceThePassIsDone)
{
    constexpr int added = 40;
    const Opened frame{
        Application("Frame", At(0, 0, 400, 300), MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2))))), Mor$paopen};
    Play({});
    MdiThread child{Window("Child", At(10, 10, 200, 120), MenuBar(Item("&One", Feq(21)), Item("&Two", Feq(22))))};
    ASSERT_TRUE(PumpUntil([&] { return child.Settled(); }));
    Play({});
    auto& bar = static_cast<menubar&>(*child.Window()->menuBar);
    std::atomic<bool> made = false;
    bool found = false;
    bool joinedDuringPass = true;
    const WaitWatch waits;
    ASSERT_TRUE(waits.Diverted());
    // The lists are read once the window's thread has begun to wait for the pass, or has added its entry without
    // waiting.
    const CallHold<BOOL WINAPI(HMENU, UINT, BOOL, LPMENUITEMINFOA)> hold{
        "GetMenuItemInfoA", [&] {
            child.RunOnThread([&] {
                waits.Arm();
                Mor$CREATE(added, static_cast<int>(ObjectType::Item), 0, 0);
                made = true;
            });
            WaitServingSentMessages([&] { return waits.Waited() || made; });
            const auto* entry = dynamic_cast<const MenuItem*>(child.Window()->GetFieldData(added, true));
            found = entry != nullptr;
            joinedDuringPass = entry && bar.items.OnAttachedChain(&entry->data);
        }};
    ASSERT_TRUE(hold.Diverted());
    bar.SetDirty(true);
    bar.Rebuild();
    ASSERT_TRUE(hold.Held());
    ASSERT_TRUE(PumpUntil([&] { return made.load(); }));
    EXPECT_TRUE(found) << "the window's thread did not come to make the entry during the pass";
    EXPECT_FALSE(joinedDuringPass) << "the entry joined the bar's lists while the frame's pass walked them";
    const auto* entry = dynamic_cast<const MenuItem*>(child.Window()->GetFieldData(added, true));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(bar.items.OnAttachedChain(&entry->data));
    child.Finish();
    ASSERT_TRUE(PumpUntil([&] { return child.Ended(); }));
}

} // namespace
