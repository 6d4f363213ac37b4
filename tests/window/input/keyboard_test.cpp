#include "support/description/probe_control.h"
#include "support/protected_call.h"
#include "support/values.h"
#include "support/window/window_script.h"

#include <morvane/field_statements.h>
#include <morvane/keyboard.h>
#include <morvane/strings.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

LPARAM KeyData(BYTE scanCode, WORD flags = 0)
{
    return MAKELPARAM(1, scanCode | flags);
}

class Keyboard : public testing::Test {
protected:
    // What arrives at the focused control while the injector plays.
    std::string Typed(std::function<void()> press)
    {
        static std::string typed;
        static WNDPROC original;
        const WNDPROC listen = [](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) WINAPI {
            if (id == WM_CHAR)
                typed += static_cast<char>(wParam);
            return CallWindowProcA(original, hwnd, id, wParam, lParam);
        };
        original =
            reinterpret_cast<WNDPROC>(SetWindowLongA(HwndOf(window, 1), GWL_WNDPROC, reinterpret_cast<LONG>(listen)));
        Play({press, Until(KeyInjector::IsIdle)});
        SetWindowLongA(HwndOf(window, 1), GWL_WNDPROC, reinterpret_cast<LONG>(original));
        return std::exchange(typed, {});
    }

    const Opened window{Window("Keys", At(0, 0, 100, 60), Alrt(Key::Ctrl | 'K'), Probe(Feq(1), At(0, 0, 20, 10)))};
};

TEST(KeyCodes, ComeFromMessages)
{
    const struct {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
        KeyCode answer, stored;
    } steps[] = {
        {WM_KEYDOWN, VK_SHIFT, KeyData(0x2A), 0x100, 0x100},
        {WM_KEYDOWN, VK_LEFT, KeyData(0x4B, KF_EXTENDED), 0x825, 0x825},
        {WM_SYSKEYDOWN, VK_MENU, KeyData(0x38, KF_EXTENDED), 0xC00, 0xC00},
        {WM_KEYDOWN, VK_MENU, KeyData(0x38, KF_REPEAT), 0x400, 0xC00},
        {WM_LBUTTONDBLCLK, 0, 0, 5, 5},
        {WM_RBUTTONUP, 0, 0, 0x82, 5},
        {WM_KEYUP, 'A', 0, 0, 5},
    };
    KeyState record;
    for (const auto& step : steps) {
        const MSG message{nullptr, step.id, step.wParam, step.lParam, 0, {}};
        EXPECT_EQ(Keyboard$TranslateMessage(&record, &message) & 0xFFF, step.answer);
        EXPECT_EQ(record.code & 0xFFF, step.stored);
    }
}

TEST(KeyCodes, CanBeSetOutsideAnEvent)
{
    Mor$SETKEYCODE(0xF000 | 'Q');
    Mor$SETKEYCHAR('#');
    EXPECT_EQ(Mor$KEYCODE(), KeyCode{'Q'});
    EXPECT_EQ(Mor$KEYCHAR(), unsigned{'#'});
    Mor$SETKEYCHAR(0);
    EXPECT_EQ(Mor$KEYCHAR(), unsigned{'q'});
}

// The extended bit comes from the last key, the modifiers from what the thread's keyboard holds now.
TEST(KeyCodes, TheStateJoinsTheLastKeysExtendedBitToTheKeysHeldNow)
{
    const MSG left{nullptr, WM_KEYDOWN, VK_LEFT, KeyData(0x4B, KF_EXTENDED), 0, {}};
    Keyboard$TranslateMessage(&KeyState::Current(), &left);
    BYTE saved[256], keys[256] = {};
    GetKeyboardState(saved);
    const struct {
        std::initializer_list<int> held;
        KeyCode state;
    } rows[] = {{{}, Key::Extended},
                {{VK_SHIFT}, Key::Extended | Key::Shift},
                {{VK_CONTROL, VK_MENU}, Key::Extended | Key::Ctrl | Key::Alt}};
    for (const auto& row : rows) {
        std::fill(std::begin(keys), std::end(keys), 0);
        for (const int key : row.held)
            keys[key] = 0x80;
        SetKeyboardState(keys);
        EXPECT_EQ(Mor$KEYSTATE(), row.state);
    }
    std::fill(std::begin(keys), std::end(keys), 0);
    SetKeyboardState(keys);
    Mor$SETKEYCODE('Q');
    EXPECT_EQ(Mor$KEYSTATE(), Key::Extended);
    const MSG plain{nullptr, WM_KEYDOWN, 'A', KeyData(0x1E), 0, {}};
    Keyboard$TranslateMessage(&KeyState::Current(), &plain);
    EXPECT_EQ(Mor$KEYSTATE(), KeyCode{0});
    SetKeyboardState(saved);
}

TEST(KeyCodes, AliasesAreAddedAndRemoved)
{
    const LPARAM up = KeyData(0, KF_UP);
    for (const auto& [from, to] : {std::pair{VK_F2, 0}, {VK_F2, VK_F2}, {0, VK_F2}, {0, 0}}) {
        Mor$ALIAS(VK_F2, VK_F3);
        EXPECT_TRUE(TranslateAlias(VK_F2, up));
        Mor$ALIAS(from, to);
        EXPECT_FALSE(TranslateAlias(VK_F2, up));
    }
    EXPECT_TRUE(KeyInjector::IsIdle());
}

TEST_F(Keyboard, PressedTextArrivesWhateverTheUserHolds)
{
    EXPECT_EQ(Typed([] { Push("aB c!"), Mor$StackPRESS(); }), "aB c!");
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);

    Play({[] { user::KeyDown(VK_SHIFT); }});
    EXPECT_EQ(Typed([] { PressString("xY", 2), Mor$PRESSKEY('Z'); }), "xYz");
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    Play({[] { user::KeyUp(VK_SHIFT); }});

    Mor$ALIAS(VK_F2, Key::Shift | 'W');
    EXPECT_EQ(Typed([] { TranslateAlias(VK_F2, 0); }), "W");
    Mor$ALIAS(0, 0);
}

TEST_F(Keyboard, AnAlertKeyNeedsItsModifiers)
{
    std::vector<KeyCode> alerted;
    Play({[] { Mor$PRESSKEY('K'), Mor$PRESSKEY(Key::Ctrl | 'K'); }, Until(KeyInjector::IsIdle)}, [&] {
        if (CurrentEventCode() == Event::AlertKey)
            alerted.push_back(Mor$KEYCODE());
        return 0;
    });
    EXPECT_EQ(alerted, std::vector<KeyCode>{0x24B});
}

TEST_F(Keyboard, AskTakesOneKeyAfterAnother)
{
    Play({[] { user::Press('A'); }});
    EXPECT_EQ(Mor$KEYBOARD(), 0u);
    PostMessageA(HwndOf(window, 1), WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(Mor$KEYBOARD() & Key::CodeMask, KeyCode{VK_F5});
    PressString("bc", 2);
    for (const KeyCode expected : {VK_F5, int{'B'}, int{'C'}}) {
        Mor$ASK();
        EXPECT_EQ(Mor$KEYCODE(), expected);
    }
    Play({Until(KeyInjector::IsIdle)});
}

TEST_F(Keyboard, AForwardedKeyReachesTheControlWithItsModifiers)
{
    using Sent = std::vector<std::pair<UINT, WPARAM>>;
    static Sent sent;
    static WNDPROC original;
    // The keys stop here, so that none of them can act on the window.
    const WNDPROC listen = [](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) WINAPI -> LRESULT {
        const bool key =
            id == WM_KEYDOWN || id == WM_KEYUP || id == WM_SYSKEYDOWN || id == WM_SYSKEYUP || id == WM_CHAR;
        if (!key)
            return CallWindowProcA(original, hwnd, id, wParam, lParam);
        sent.emplace_back(id, wParam);
        return 0;
    };
    original =
        reinterpret_cast<WNDPROC>(SetWindowLongA(HwndOf(window, 1), GWL_WNDPROC, reinterpret_cast<LONG>(listen)));
    const struct {
        KeyCode code;
        std::uint8_t character;
        Sent expected;
    } cases[] = {
        {Key::Shift | VK_OEM_COMMA,
         '<',
         {{WM_KEYDOWN, VK_SHIFT},
          {WM_KEYDOWN, VK_OEM_COMMA},
          {WM_CHAR, '<'},
          {WM_KEYUP, VK_OEM_COMMA},
          {WM_KEYUP, VK_SHIFT}}},
        {Key::Ctrl | Key::Alt | VK_F4,
         0,
         {{WM_KEYDOWN, VK_CONTROL},
          {WM_KEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, VK_F4},
          {WM_CHAR, 0},
          {WM_SYSKEYUP, VK_F4},
          {WM_KEYUP, VK_MENU},
          {WM_KEYUP, VK_CONTROL}}},
        {'Q', 'q', {{WM_KEYDOWN, 'Q'}, {WM_CHAR, 'q'}, {WM_KEYUP, 'Q'}}},
        {Key::MouseLeftUp, 0, {}},
    };
    for (const auto& row : cases) {
        sent.clear();
        constexpr EventCode forward = Event::Base + 0x400;
        Play({[] { PostEvent(forward); }}, [&] {
            if (CurrentEventCode() != forward)
                return 0;
            Mor$SETKEYCODE(row.code);
            Mor$SETKEYCHAR(row.character);
            Mor$FORWARDKEY(1);
            return 0;
        });
        EXPECT_EQ(sent, row.expected) << std::hex << row.code;
    }
    SetWindowLongA(HwndOf(window, 1), GWL_WNDPROC, reinterpret_cast<LONG>(original));
}

TEST(KeyInjector, HoldsALimitedNumberAndCancelsWithoutAWindow)
{
    const std::string many(4095, 'A');
    EXPECT_EQ(RaisedLong([&] { PressString(many.data(), many.size()); }), std::nullopt);
    EXPECT_EQ(RaisedLong([] { Mor$PRESSKEY('A'); }), 0x300000);
    KeyInjector::Step(KeyInjector::Pace::AtOnce);
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
    KeyInjector::Cancel();
    EXPECT_TRUE(KeyInjector::IsIdle());
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState('A'), 0);
}

TEST(AlertKeys, ARoutedKeyPrefersAVisibleTarget)
{
    const Opened window{Window("Route", At(0, 0, 100, 60), Probe(Feq(1), Hide), Probe(Feq(2)), Probe(Feq(3), Hide))};
    static WPARAM command;
    const WNDPROC listen = [](HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam) WINAPI {
        command = id == WM_COMMAND ? wParam : command;
        return DefWindowProcA(hwnd, id, wParam, lParam);
    };
    const HWND owner = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 0, 0, HwndOf(window), nullptr, nullptr, nullptr);
    SetWindowLongA(owner, GWL_WNDPROC, reinterpret_cast<LONG>(listen));

    AlertKeyList keys{AlertKeyList::Routing};
    for (const int target : {0, 1, 2, 3})
        keys.Add(target, VK_F4);
    const MSG press{nullptr, WM_KEYDOWN, VK_F4, 0, 0, {}};
    const screen* routed = &ScreenOf(window);
    for (const int target : {2, 1, 3}) {
        // Target answers what Match sends, and sends nothing itself.
        command = 0;
        EXPECT_EQ(keys.Target(routed, press), target);
        EXPECT_EQ(command, 0u);
        EXPECT_TRUE(keys.Match(owner, press));
        EXPECT_EQ(command, MAKEWPARAM(0x4000 + target, 1));
        keys.RemoveTarget(target);
    }
    EXPECT_EQ(keys.Target(routed, press), 0);
    EXPECT_FALSE(keys.Match(owner, press));
    AlertKeyList recognising;
    recognising.Add(2, VK_F4);
    EXPECT_EQ(recognising.Target(routed, press), 0) << "a pre-alert list routes nothing";
    keys.ClearUntargeted();
    EXPECT_EQ(keys.KeyAt(0), 0u);
}

// Program code reads a list in place: the entries (the key, then 0 or the target's child id), their count and
// whether the list routes. The block holds exactly the entries, and there is none while they are none.
TEST(AlertKeys, KeepTheirEntriesWhereProgramCodeReadsThem)
{
    struct Entry {
        unsigned key;
        unsigned target;
    };
    struct Fields {
        const Entry* entries;
        unsigned count;
        int routing;
    };

    AlertKeyList keys{AlertKeyList::Routing};
    const auto& fields = *reinterpret_cast<const Fields*>(&keys);
    keys.Add(0, VK_F4);
    keys.Add(7, Key::Alt | VK_F5);
    ASSERT_EQ(fields.count, 2u);
    EXPECT_NE(fields.routing, 0);
    EXPECT_EQ(fields.entries[0].key, unsigned{VK_F4});
    EXPECT_EQ(fields.entries[0].target, 0u);
    EXPECT_EQ(fields.entries[1].key, unsigned{Key::Alt | VK_F5});
    EXPECT_EQ(fields.entries[1].target, 0x4007u);
    keys.ClearUntargeted();
    keys.RemoveTarget(7);
    EXPECT_EQ(fields.count, 0u);
    EXPECT_EQ(fields.entries, nullptr);
}

} // namespace
