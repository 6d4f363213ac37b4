// What MDI windows ask of the objects that a companion library attaches to the frame, as they are activated.
#include "window/frame/frame_support.h"

#include "window/attachments/window_services.h"

#include <morvane/system.h>

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

using namespace decl;

HWND ActiveChild()
{
    return reinterpret_cast<HWND>(SendMessageA(Wsl$GetHClient(), WM_MDIGETACTIVE, 0, 0));
}

void Activate(HWND child)
{
    SendMessageA(Wsl$GetHClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    ASSERT_TRUE(PumpUntil([child] { return ActiveChild() == child; }));
}

// Notes on which thread it was asked to deactivate or reactivate, in order.
class RecordingSite final : public EmbeddedSite {
public:
    using Call = std::pair<DWORD, bool>;

    bool PreTranslate(MSG&) override { return false; }
    void AdjustClientRect(RECT&) override {}
    void WindowResized() override {}
    void Activate(bool active) override
    {
        const std::scoped_lock held{lock};
        calls.emplace_back(GetCurrentThreadId(), active);
    }

    std::vector<Call> Calls()
    {
        const std::scoped_lock held{lock};
        return calls;
    }

private:
    std::mutex lock;
    std::vector<Call> calls;
};

// A child that loses the activation asks the frame's site to deactivate and keeps it; when it takes the activation
// again it asks that site, and no other, to reactivate, once.
TEST(MdiWindows, AskTheFramesEmbeddedSiteToDeactivateAndReactivateAroundTheirActivation)
{
    const Opened frame{Application("Frame", At(0, 0, 250, 200)), Mor$paopen};
    Play({});
    MdiThread first{Window("First", At(0, 0, 60, 40))};
    MdiThread second{Window("Second", At(20, 20, 60, 40))};
    ASSERT_TRUE(PumpUntil([&] { return first.Settled() && second.Settled(); }));
    const DWORD firstThread = GetWindowThreadProcessId(first.Hwnd(), nullptr);
    Activate(first.Hwnd());
    RecordingSite site;
    screen& frameWindow = ScreenOf(frame);
    frameWindow.embeddedSite = &site;

    const auto callsReach = [&](std::size_t count) { return PumpUntil([&] { return site.Calls().size() >= count; }); };
    Activate(second.Hwnd());
    EXPECT_TRUE(callsReach(1));
    frameWindow.embeddedSite = nullptr;
    Activate(first.Hwnd());
    EXPECT_TRUE(callsReach(2)) << "the site that the child kept, though the frame has none now";
    Activate(second.Hwnd());
    Activate(first.Hwnd());
    frameWindow.embeddedSite = &site;
    Activate(second.Hwnd());
    EXPECT_TRUE(callsReach(3));
    EXPECT_EQ(site.Calls(),
              (std::vector<RecordingSite::Call>{{firstThread, false}, {firstThread, true}, {firstThread, false}}));
    frameWindow.embeddedSite = nullptr;

    first.Finish();
    second.Finish();
    ASSERT_TRUE(PumpUntil([&] { return first.Ended() && second.Ended(); }));
}

} // namespace
