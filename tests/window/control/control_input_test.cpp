#include "support/description/object_properties.h"
#include "support/description/probe_control.h"
#include "support/protected_call.h"
#include "support/window/window_script.h"
#include "window/activation/window_state.h"
#include "window/attachments/window_services.h"

#include <morvane/events.h>
#include <morvane/field_creator.h>
#include <morvane/input.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace decl;

namespace {

// Stands in for the thread's tool-tip window.
struct RecordingTips : ThreadToolTips {
    void AddTool(control*) override { log += "add "; }
    void DelTool(control*) override { log += "remove "; }
    void RelayEvent(WINMSG&, unsigned flags) override { log += std::to_string(flags) + ' '; }
    LRESULT OnNotify(int) override { return 0; }
    void PrepareText(const char*) override {}
    UINT CodePage() const override { return 1252; }

    std::string log;
};

class ControlTips : public testing::Test {
protected:
    ControlTips() { window->state->toolTips.reset(tips); }
    ~ControlTips() override { window->state->toolTips.reset(); }

    std::wstring AskedText()
    {
        NMTTDISPINFOW request{};
        request.hdr.code = TTN_GETDISPINFOW;
        request.lpszText = request.szText;
        SendMessageA(probe.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
        return request.lpszText;
    }

    const Opened window{Window(Probe(Feq(1), Probe(Feq(2))))};
    ProbeControl& probe = ProbeOf(window, 2);
    RecordingTips* tips = new RecordingTips;
};

TEST_F(ControlTips, AlwaysAnswerWithTheCurrentText)
{
    Write(probe, Prop::Tip, "First");
    EXPECT_EQ(AskedText(), L"First");
    Write(probe, Prop::Tip, "Caf\xE9");
    EXPECT_EQ(AskedText(), L"Caf\u00E9");
    Write(ProbeOf(window, 1), Prop::NoTips, 1);
    EXPECT_EQ(AskedText(), L"");
    Write(probe, Prop::Tip, "");
    EXPECT_EQ(tips->log, "add remove ");
}

TEST_F(ControlTips, HearOfEachChangeOfTheHotStateOnce)
{
    for (const WPARAM entered : {1, 1, 0, 0})
        SendMessageA(probe.hwnd, QUERY_HOT, entered, 0);
    EXPECT_EQ(tips->log, "20 24 ");
}

TEST(ControlMessages, FollowTheKeyboardCuesAndTheReadingOrderOfTheirWindow)
{
    const Opened window{Window(Probe(Feq(1)))};
    ProbeControl& probe = ProbeOf(window, 1);
    const struct {
        WORD action;
        WORD cues;
        int state;
    } steps[] = {{UIS_SET, UISF_HIDEACCEL | UISF_HIDEFOCUS, 3},
                 {UIS_CLEAR, UISF_HIDEFOCUS, 2},
                 {UIS_SET, 0, 2},
                 {UIS_CLEAR, UISF_HIDEACCEL, 0}};
    for (const auto& step : steps) {
        SendMessageA(probe.hwnd, WM_UPDATEUISTATE, MAKEWPARAM(step.action, step.cues), 0);
        EXPECT_EQ(probe.cueState, step.state) << step.action << ' ' << step.cues;
    }

    // Whoever changes the window's layout changes the control's reading order with it.
    const LONG exStyle = GetWindowLongA(probe.hwnd, GWL_EXSTYLE);
    SetWindowLongA(probe.hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYOUTRTL);
    EXPECT_EQ(probe.layout, ReadingOrder::RightToLeft);
    SetWindowLongA(probe.hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_LAYOUTRTL);
    EXPECT_EQ(probe.layout, ReadingOrder::LeftToRight);
}

TEST(ControlFocus, MovesOnFromAControlThatIsDisabledOrDestroyed)
{
    const Opened window{Window(Probe(Feq(1)), Probe(Feq(2), Skip), Probe(Feq(3)), Probe(Feq(4)))};
    static_cast<screen*>(window.get())->Show();
    SetFocus(ProbeOf(window, 1).hwnd);
    EXPECT_EQ(Read(ProbeOf(window, 1), Prop::NextTabStop), "3");
    EXPECT_EQ(Read(ProbeOf(window, 1), Prop::PrevTabStop), "4");

    Write(ProbeOf(window, 1), Prop::Disable, 1);
    ProbeControl* third = &ProbeOf(window, 3);
    EXPECT_EQ(GetFocus(), third->hwnd);
    EXPECT_EQ(SendMessageA(ProbeOf(window, 1).hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);

    third->parentList->RemoveChild(third);
    delete third;
    EXPECT_EQ(GetFocus(), ProbeOf(window, 4).hwnd);
    EXPECT_EQ(static_cast<screen*>(window.get())->focusedField, &ProbeOf(window, 4));
}

TEST(ControlAlerts, BelongToTheFocusedControlAndThoseThatContainIt)
{
    const Opened window{Window(Probe(Feq(1), Alrt(VK_F2), Probe(Feq(2), Probe(Feq(4)))), Probe(Feq(3), Alrt(VK_F3)))};
    const auto pressWithFocusOn = [&](int equate, BYTE key) {
        return [&window, equate, key] {
            SetFocus(HwndOf(window, equate));
            user::Press(key);
        };
    };
    const Events seen = Play({pressWithFocusOn(4, VK_F2), pressWithFocusOn(4, VK_F3), pressWithFocusOn(3, VK_F2),
                              pressWithFocusOn(3, VK_F3)});
    EXPECT_EQ(Only(seen, {Event::PreAlert, Event::AlertKey}),
              (Events{{Event::PreAlert, 1}, {Event::AlertKey, 1}, {Event::PreAlert, 3}, {Event::AlertKey, 3}}));
}

TEST(ControlEvents, ComeOnlyFromControlsWithANumberOfTheirOwn)
{
    const Opened window{Window(Probe(Feq(1)), Probe())};
    ProbeControl& numbered = ProbeOf(window, 1);
    ProbeControl& unnumbered = ProbeOf(window, 0x8000);
    const Events seen = Play({[&] {
        for (const bool conditional : {true, false}) {
            unnumbered.PostEvent(Event::Accepted, conditional);
            numbered.PostEvent(conditional ? Event::Accepted : Event::Rejected, conditional);
        }
        // A drag that ends over a control drops on it.
        SendMessageA(numbered.hwnd, QUERY_DRAGOVER, 0, 0);
        SendMessageA(numbered.hwnd, QUERY_DRAGOVER, 1, 0);
    }});
    EXPECT_EQ(Only(seen, {Event::Accepted, Event::Rejected, Event::Drop}),
              (Events{{Event::Accepted, 1}, {Event::Rejected, 1}, {Event::Drop, 1}}));
}

TEST(ControlEvents, AreRefusedInAReport)
{
    const Opened report{Report(At(0, 0, 100, 100), Detail(Feq(10), At(0, 0, 100, 50), Probe(Feq(1), At(5, 5, 20, 10)))),
                        Mor$propen};
    control& probe = *AsControl(GetControlByEquate(report.get(), 1));
    const RuntimeErrorReport posted = ReportedRuntimeError([&] { probe.PostEvent(Event::Accepted, false); });
    EXPECT_EQ(posted.number, 522);
    EXPECT_EQ(posted.text, "Event posted to a report control");
    EXPECT_EQ(ReportedRuntimeError([&] { probe.ModalEvent(Event::Accepted, true); }).number, 522);
}

// Has a vertical axis only, which it finds only when asked without a point.
struct ScrollingProbe : ProbeControl, ScrollInterface, ScrollAxis {
    using ProbeControl::ProbeControl;

    ScrollInterface* Scrollable() override { return this; }
    ScrollAxis* FindAxis(const POINT* point, ScrollInput, bool horizontal) override
    {
        return point || horizontal ? nullptr : this;
    }
    bool IsHorizontal() const override { return false; }
    bool CanScroll(ScrollMode) const override { return true; }
    int ScrollBy(int delta, ScrollMode scrollMode) override
    {
        log += std::to_string(delta) + (scrollMode == ScrollMode::Page ? " page " : " line ");
        return delta;
    }

    std::string log;
};

TEST(ControlWheel, ScrollsTheFocusedControlByLinesOrPages)
{
    const Node declaration = Window(Probe(Feq(1)), Probe(Feq(2)));
    Mor$SetOleHook(MakeFromRecord<ScrollingProbe, Doption>);
    const Opened window{declaration};
    static_cast<screen*>(window.get())->Show();
    SetFocus(ProbeOf(window, 1).hwnd);

    const InputPoint point;
    InputData wheel;
    wheel.point = &point;
    wheel.flags = InputFlag::Vertical;
    wheel.verticalAmount = -120;
    for (const int keys : {0, MK_CONTROL, MK_SHIFT}) {
        wheel.keyState = keys;
        EXPECT_TRUE(ProbeOf(window, 1).MouseWheel(wheel));
        ProbeOf(window, 2).MouseWheel(wheel);
    }
    EXPECT_EQ(static_cast<ScrollingProbe&>(ProbeOf(window, 1)).log, "-120 line -120 page ");
    EXPECT_EQ(static_cast<ScrollingProbe&>(ProbeOf(window, 2)).log, "");
}

} // namespace
