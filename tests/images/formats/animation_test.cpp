/*
 * Plays small animated GIFs to a paint target and compares the pictures it shows, written as
 * letters, with the frames expected. Watch runs the message loop that the animation's timer
 * depends on, so the playback moves on only while Watch is running. An invalidation just sets a
 * flag, and the next pass of the loop does the drawing.
 */
#include "picture_tools.h"

#include "support/test_thread.h"

namespace {

// Repaints whenever it is asked to, as a window would.
class Viewer final : public graphictarget {
public:
    // The picture holds the bare address of this object, so the destructor has to withdraw it
    // before the object goes.
    explicit Viewer(const std::string& file) : picture{Load(file)} { picture->addtarget(this, nullptr, FALSE); }
    ~Viewer() { picture->removetarget(this); }

    void invalidate(const RECT*, BOOL) override { stale = true; }
    void getsize(int*, int*) override {}

    // What each repaint shows, until the animation's timer window goes or enough have been seen.
    std::vector<std::string> Watch(std::size_t most)
    {
        std::vector<std::string> shown;
        // The unsigned subtraction stays right when the tick count wraps past zero.
        for (const DWORD start = GetTickCount(); shown.size() < most && GetTickCount() - start < hangBound;) {
            // The flag is tested before the window, so a repaint asked for just as the timer
            // window goes is still recorded.
            if (std::exchange(stale, false))
                shown.push_back(Drawn(picture));
            else if (!FindWindowA("MorTimerWinClass", nullptr))
                break;
            // At most one message is dispatched in each pass, which lets a repaint be drawn before
            // the next timer message can change the frame.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            if (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&message);
        }
        return shown;
    }

    ImagePtr picture;
    bool stale = true;
};

using Frames = std::vector<std::string>;

} // namespace

TEST(Animation, PlaysOnceMoreThanItsLoopCountAndRestsOnTheLastFrame)
{
    const std::vector<GifFrameSketch> frames{{.pixels = "R", .delay = 1}, {.pixels = "G", .delay = 1}};
    EXPECT_EQ(Viewer{GifFile(1, 1, frames)}.Watch(20), (Frames{"R", "G", "G"}));
    EXPECT_EQ(Viewer{GifFile(1, 1, frames, 1)}.Watch(20), (Frames{"R", "G", "R", "G", "G"}));
    EXPECT_EQ(Viewer{GifFile(1, 1, frames, 0)}.Watch(7), (Frames{"R", "G", "R", "G", "R", "G", "R"}));
    // The endless viewer was a temporary, destroyed with its statement, so its timer window must
    // be gone too.
    EXPECT_EQ(FindWindowA("MorTimerWinClass", nullptr), nullptr);
}

TEST(Animation, ComposesTransparentFramesByTheirDisposal)
{
    for (const bool localColours : {false, true}) {
        const auto frame = [&](const char* pixels, int disposal) {
            return GifFrameSketch{.pixels = pixels, .delay = 1, .disposal = disposal, .localColours = localColours};
        };
        Viewer viewer{GifFile(3, 1, {frame("R..", 1), frame(".G.", 1), frame("..B", 1), frame(".W.", 2)})};
        EXPECT_EQ(viewer.Watch(4), (Frames{"R..", "RG.", "RGB", ".W."}));
    }
}

TEST(Animation, ReturnsToItsFirstFrameWhileGreyed)
{
    Viewer viewer{GifFile(1, 1, {{.pixels = "W", .delay = 1}, {.pixels = "G", .delay = 1}}, 0)};
    ASSERT_EQ(viewer.Watch(2), (Frames{"W", "G"}));
    EXPECT_EQ(Drawn(viewer.picture, 1, 1, ImageLayout::Stretched, ImageEffect::LightGrey), "W");
    EXPECT_EQ(Drawn(viewer.picture), "G");
}
