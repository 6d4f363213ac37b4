#include "support/description/probe_control.h"
#include "support/import_diversion.h"
#include "support/values.h"
#include "support/window/window_script.h"

#include <morvane/keyboard.h>
#include <morvane/screen.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace decl;

Node Field(int equate, const auto&... parts)
{
    return Probe(Feq(equate), At(10, equate * 30, 80, 20), parts...);
}

Node Dialog(const auto&... parts)
{
    return Window("T", Pixels, At(20, 20, 200, 200), parts...);
}

Events Selections(const Events& events)
{
    return Only(events, {Event::Selected});
}

TEST(Focus, TabMovesOnAndTheProgramHearsOfIt)
{
    const Opened window{Dialog(Field(1), Field(2, Disable), Field(3), Field(4))};
    EXPECT_EQ(Play({[] { user::Press(VK_TAB); }}), (Events{{Event::Selecting}, {Event::Selected, 3}}));
    EXPECT_EQ(Selections(Play({[] { user::Press(VK_TAB); }, [] { user::Press(VK_TAB); },
                               [] { user::Press(Key::Shift | VK_TAB); }})),
              (Events{{Event::Selected, 4}, {Event::Selected, 1}, {Event::Selected, 4}}));
    EXPECT_EQ(GetFocus(), HwndOf(window, 4));
}

TEST(Focus, ABurstOfMovesSelectsOnlyTheLastField)
{
    const Opened window{Dialog(Field(1), Field(2), Field(3))};
    const auto moveTwice = [&] {
        SetFocus(HwndOf(window, 2));
        SetFocus(HwndOf(window, 3));
    };
    EXPECT_EQ(Play({moveTwice}), (Events{{Event::Selecting}, {Event::Selecting}, {Event::Selected, 3}}));
    EXPECT_EQ(Play({[&] { SetFocus(HwndOf(window, 1)); }}, [] { return Delivery::Taken; }),
              (Events{{Event::Selecting}}));
    EXPECT_EQ(ScreenOf(window).focusedField->feq, 1);
}

TEST(Focus, SelectSkipsWhatCannotTakeTheFocusEvenBeforeTheWindowShows)
{
    const Opened window{Dialog(Field(1), Field(2, Disable), Field(3))};
    ScreenOf(window).SelectField(2, 0, 0, false);
    ScreenOf(window).SelectField(77, 0, 0, false);
    EXPECT_EQ(Selections(PlayFromStart()), (Events{{Event::Selected, 3}}));
    EXPECT_EQ(Selections(Play({[&] { ScreenOf(window).SelectField(1, 0, 0, false); }})),
              (Events{{Event::Selected, 1}}));
    EXPECT_EQ(GetFocus(), HwndOf(window, 1));
}

TEST(Focus, AcceptAllVisitsTheVariablesUntilOneIsSelected)
{
    int a = 0, b = 0;
    const Opened window{Dialog(Field(1, Use(a)), Field(2), Field(3, Use(b)))};
    const auto acceptAll = [&] { ScreenOf(window).SelectField(0, 0, 0, false); };
    EXPECT_EQ(Play({acceptAll}), (Events{{Event::Accepted, 1}, {Event::Accepted, 3}, {Event::Completed}}));
    const auto rejectFirst = [&] {
        if (Mor$ACCEPTED() == 1) {
            ScreenOf(window).SelectField(2, 0, 0, false);
            ScreenOf(window).SelectField(1, 0, 0, false);
        }
        return 0;
    };
    EXPECT_EQ(Play({acceptAll}, rejectFirst), (Events{{Event::Accepted, 1}}));
}

TEST(Focus, SelectedAndAcceptedNameTheFieldOnlyInTheirOwnEvents)
{
    int a = 0;
    const Opened window{Dialog(Field(1, Use(a)), Field(2), Field(3))};
    Events selected, accepted;
    int strays = 0;
    Play({[&] { ScreenOf(window).SelectField(3, 0, 0, false); }, [&] { ScreenOf(window).SelectField(0, 0, 0, false); }},
         [&] {
             const int field = Mor$FIELD();
             if (Mor$SELECTED())
                 selected.push_back({CurrentEventCode(), Mor$SELECTED()});
             if (Mor$ACCEPTED())
                 accepted.push_back({CurrentEventCode(), Mor$ACCEPTED()});
             strays += (Mor$SELECTED() && Mor$SELECTED() != field) + (Mor$ACCEPTED() && Mor$ACCEPTED() != field);
             return 0;
         });
    EXPECT_EQ(selected, (Events{{Event::Selected, 1}, {Event::Selected, 3}}));
    EXPECT_EQ(accepted, (Events{{Event::Accepted, 1}}));
    EXPECT_EQ(strays, 0);
}

TEST(Input, AClickGivesItsEventKeyAndPlace)
{
    const Opened window{Dialog(Field(1), Field(2))};
    std::tuple<int, int, int> seen;
    const Events events = Play({[&] { user::Click(user::PointIn(HwndOf(window), 15, 66)); }}, [&] {
        if (Mor$ACCEPTED() == 2)
            seen = {Mor$KEYCODE(), Mor$MOUSEX(), Mor$MOUSEY()};
        return 0;
    });
    EXPECT_EQ(Only(events, {Event::Accepted}), (Events{{Event::Accepted, 2}}));
    EXPECT_EQ(seen, std::tuple(1, 15, 66));
}

TEST(Input, AnAlertKeyIsSwallowedUnlessThePreAlertIsCycled)
{
    const Opened window{Dialog(Alrt(VK_TAB, Key::Ctrl | 'K'), Field(1, Alrt(VK_F5)), Field(2))};
    std::vector<unsigned> keys;
    const auto noteKeys = [&] {
        if (CurrentEventCode() == Event::AlertKey)
            keys.push_back(Mor$KEYCODE());
        return 0;
    };
    const auto press = [] {
        for (const unsigned key : std::initializer_list<unsigned>{VK_TAB, 'K', Key::Ctrl | 'K', VK_F5})
            user::Press(key);
    };
    EXPECT_EQ(Play({press}, noteKeys), (Events{{Event::PreAlert},
                                               {Event::AlertKey},
                                               {Event::PreAlert},
                                               {Event::AlertKey},
                                               {Event::PreAlert, 1},
                                               {Event::AlertKey, 1}}));
    EXPECT_EQ(keys, (std::vector<unsigned>{VK_TAB, Key::Ctrl | 'K', VK_F5}));

    const auto cycle = [] { return int{CurrentEventCode() == Event::PreAlert}; };
    EXPECT_EQ(Selections(Play({[] { user::Press(VK_TAB); }}, cycle)), (Events{{Event::Selected, 2}}));
}

TEST(Refresh, VariablesShowAfterEventsOnlyInAnAutoWindow)
{
    int value = 1;
    const Opened window{Dialog(Field(1, Use(value)))};
    const auto shownAfterChange = [&] {
        int before = 0;
        Play({[&] { before = ProbeOf(window, 1).timesShown, ++value, PostEvent(Event::Base + 0x400); }, [] {}});
        return ProbeOf(window, 1).timesShown - before;
    };
    EXPECT_EQ(shownAfterChange(), 0);
    window->SetProperty(Prop::Auto, "1");
    EXPECT_EQ(shownAfterChange(), 1);
}

// A window of probes, one a letter: 't' takes the focus, 'd' is disabled and 'h' hidden.
std::vector<Node> ProbesLike(std::string_view kinds)
{
    std::vector<Node> probes;
    for (int index = 0; index < static_cast<int>(kinds.size()); ++index) {
        const std::uint32_t flags = kinds[index] == 'd' ? Attr::Disable : kinds[index] == 'h' ? Attr::Hide : 0u;
        probes.push_back(Probe(Feq(index + 1), At(index * 20, 0, 18, 14), Flags{flags}));
    }
    return probes;
}

// The first and last tab stops are the first and last children that take the focus, however many come before them;
// a new window gives the focus to the first.
TEST(Focus, TheFirstAndLastTabStopsArePastThoseThatTakeNoFocus)
{
    const struct {
        const char* kinds;
        int first, last;
    } cases[] = {{"t", 1, 1}, {"ttt", 1, 3}, {"dhtdth", 3, 5}, {"hdt", 3, 3}, {"tdh", 1, 1}, {"dhhd", 0, 0}};
    for (const auto& [kinds, first, last] : cases) {
        const Opened window{Window("Tabs", Pixels, At(0, 0, 200, 60), ProbesLike(kinds))};
        EXPECT_EQ(window->GetProperty(Prop::NextTabStop) ? Pop() : "", std::to_string(first)) << kinds;
        EXPECT_EQ(window->GetProperty(Prop::PrevTabStop) ? Pop() : "", std::to_string(last)) << kinds;
        const field* focused = ScreenOf(window).focusedField;
        EXPECT_EQ(focused ? focused->feq : 0, first) << kinds;
    }
}

// Each step among a window's children is a request to the system, so finding the end tab stops of a window of this
// thread's own walks only as far as the one found.
struct ChildSteps {
    ChildSteps() : diversion{"user32.dll", "GetWindow", reinterpret_cast<void*>(&Step)} { taken = 0; }
    static HWND WINAPI Step(HWND window, UINT step)
    {
        ++taken;
        return GetWindow(window, step);
    }
    static inline int taken = 0;
    LibraryImportDiversion diversion;
};

TEST(Focus, TheEndTabStopsOfAWindowAreFoundWithoutListingEveryChild)
{
    constexpr int probes = 60;
    const Opened window{Window("Tabs", Pixels, At(0, 0, 200, 60), ProbesLike(std::string(probes, 't')))};
    for (const auto& [prop, expected] : {std::pair{Prop::NextTabStop, "1"}, {Prop::PrevTabStop, "60"}}) {
        const ChildSteps steps;
        ASSERT_TRUE(steps.diversion.Diverted());
        ASSERT_TRUE(window->GetProperty(prop));
        EXPECT_EQ(Pop(), expected);
        EXPECT_LE(ChildSteps::taken, 3) << std::hex << prop;
    }
}

} // namespace
