// The docking objects by themselves, in windows of their own, without the window layer.
#include "window/docking/bar_frame.h"
#include "window/docking/dock_bar.h"
#include "window/docking/docked_window_bar.h"
#include "window/docking/drag_tracker.h"
#include "window/docking/mini_frame.h"
#include "window/screens/destroy_turn.h"

#include <morvane/colours.h>
#include <morvane/events.h>
#include <morvane/resources.h>

#include "support/test_thread.h"
#include "window/frame/frame_support.h"
#include "support/window/user_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// A bar of a fixed docked size.
class FixedBar : public ControlBar {
public:
    // Ignores both arguments of the layout call, so a test can work out each expected rectangle
    // from this one size.
    explicit FixedBar(SIZE size) : size{size} {}
    SIZE CalcFixedLayout(bool, bool) override { return size; }
    SIZE size;
};

// A bar whose layout is the base class's.
class PlainBar : public ControlBar {};

// Keeps the flags of each move.
class WatchedBar : public FixedBar {
public:
    using FixedBar::FixedBar;
    void Forget() { moves.clear(); }
    // Whether a move since the last look had exactly these of the bits.
    bool MovedWith(UINT bits, UINT among)
    {
        // A bit that is in among but not in bits must be absent, so a caller can also ask for a
        // move that did not carry a flag. The moves are dropped afterwards, so the next call
        // judges only later ones.
        const bool found = std::ranges::any_of(moves, [&](UINT flags) { return (flags & among) == bits; });
        moves.clear();
        return found;
    }

protected:
    void OnWindowPosChanging(WINMSG& msg) override
    {
        // The structure belongs to the sender of the message, so only the flags are kept.
        moves.push_back(reinterpret_cast<const WINDOWPOS*>(msg.lParam)->flags);
    }

private:
    std::vector<UINT> moves;
};

// A top-level frame with dock bars on the chosen sides. The frame member is initialised before the
// constructor's body runs, so the body can already create its window. Layouts are set to run at
// once; tests of delayed layouts overwrite layoutFlags.
struct TopFrame {
    explicit TopFrame(DWORD sides = BarAlignAny, int width = 800, int height = 600)
    {
        frame->CreateEx(0, MiniFrameClass, "Frame", WS_OVERLAPPED | WS_CLIPCHILDREN, 0, 0, width, height, nullptr,
                        nullptr, nullptr);
        frame->layoutFlags |= LayoutFlags::Immediate;
        frame->EnableDocking(sides);
    }
    ~TopFrame() { DestroyWindow(frame->hwnd); }

    // Null for a side that docking was not enabled on, since the cast keeps a null pointer null.
    DockBar* Side(UINT id) const { return static_cast<DockBar*>(frame->GetControlBar(id)); }

    BarFrame* frame = new BarFrame;
};

// Every bar starts aligned to the top, with a 10 by 10 window at the frame's origin. Tests that
// need another alignment change the style after this call. The bar is not docked yet.
ControlBar& MakeBar(ControlBar& bar, const TopFrame& top, DWORD style = WS_VISIBLE)
{
    bar.style = BarAlignTop;
    EXPECT_TRUE(bar.Create(DockBarClass, nullptr, style, 0, top.frame, RECT{0, 0, 10, 10}));
    return bar;
}

RECT InParent(const ControlBar& bar)
{
    return RectInParent(bar.hwnd);
}

// The list is flat: zeros separate the rows, and one stands at each end. Two bars in one row read
// 0, a, b, 0; in two rows they read 0, a, 0, b, 0.
std::vector<DWORD> Entries(const DockBar& dockBar)
{
    return dockBar.bars.values;
}

// The dock bar's list holds bars as DWORD values, so a pointer has to fit into 32 bits for this
// cast to compile.
DWORD Entry(const ControlBar& bar)
{
    return reinterpret_cast<DWORD>(&bar);
}

// Docking takes its drop rectangle in screen coordinates, while the tests think in those of the
// dock bar. A RECT is mapped as two points.
RECT OnScreen(const DockBar& dockBar, RECT rect)
{
    MapWindowPoints(dockBar.hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// ---- Routing ----

struct Seen {
    WNDPROC procedureAtEnd = nullptr;
    HANDLE propertyAtEnd = nullptr;
    POINT move{};
    int activations = 0;
    int nested = 0;
};
// Points to a local of the running test, which has to set it before any message reaches the window
// procedure or the recorder below.
Seen* seen = nullptr;

// Stands for the procedure that a window had before it was subclassed. The answer 7 marks an
// activation that got through to it. The limit of 6 ends the recursion even if nothing above stops
// it: activations would then be 7 instead of the expected 4.
LRESULT CALLBACK Earlier(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_ACTIVATE) {
        ++seen->activations;
        // Each activation starts another while it is being handled, as a frame that activates itself would.
        if (seen->nested++ < 6)
            SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
        return 7;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

// Notes what the window looks like at the moment of the last hook. It keeps its own copy of the
// handle, so the hook does not depend on hwnd, which the test expects to be null in the end.
class Recorder : public DockWindow {
public:
    void PostNcDestroy() override
    {
        seen->procedureAtEnd = reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC));
        seen->propertyAtEnd = GetPropA(window, "MFCWNDPTR");
    }
    HWND window = nullptr;

protected:
    void OnMouseMove(WINMSG& msg, POINT point) override
    {
        seen->move = point;
        msg.Answer(0);
    }
};

TEST(DockWindowRouting, SubclassingRoutesUntilDestructionAndThenRestoresTheEarlierProcedure)
{
    Seen record;
    seen = &record;
    WNDCLASSA type{};
    type.lpfnWndProc = Earlier;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "DockingEarlier";
    RegisterClassA(&type);
    const HWND window =
        CreateWindowExA(0, "DockingEarlier", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, type.hInstance, nullptr);
    Recorder recorder;
    recorder.window = window;
    ASSERT_TRUE(recorder.Subclass(window));
    EXPECT_EQ(DockWindow::FromHandle(window), &recorder);
    EXPECT_EQ(recorder.previous, Earlier);

    // The negative coordinate shows that the packed words are read as signed: read as unsigned,
    // -10 would arrive as 65526.
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(-10, 5));
    EXPECT_EQ(record.move.x, -10);
    EXPECT_EQ(record.move.y, 5);

    // Four nested activations reach the earlier procedure; the fifth is answered 0 without it.
    EXPECT_EQ(SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0), 7);
    EXPECT_EQ(record.activations, 4);
    // The depth has to return to 0 once the nested calls unwind, or later activations would be cut
    // off too early.
    EXPECT_EQ(recorder.activationDepth, 0);

    DestroyWindow(window);
    EXPECT_EQ(record.procedureAtEnd, Earlier);
    EXPECT_EQ(record.propertyAtEnd, nullptr);
    EXPECT_EQ(recorder.hwnd, nullptr);
    EXPECT_EQ(DockWindow::FromHandle(nullptr), nullptr);
}

TEST(DockWindowRouting, TheShellDrawsSmallCaptionsFromVersionThreePointEighty)
{
    // Versions are laid out as GetVersion returns them, with the major number in the low byte and
    // the minor one above it. So 0x4F03 is 3.79 and 0x5003 is 3.80, either side of the limit, and
    // 0x0004 is 4.0. Comparing the raw values would order them wrongly.
    const struct {
        DWORD version;
        bool newShell;
    } rows[] = {{0x3303, false}, {0x4F03, false}, {0x5003, true}, {0x0004, true}, {0x0A06, true}};
    for (const auto& row : rows) {
        DetectShell(row.version);
        EXPECT_EQ(NewShell(), row.newShell) << std::hex << row.version;
    }
    // The detected shell is shared state that outlives this test, so the real version is put back.
    DetectShell(GetVersion());
}

// ---- Bars and their layout ----

TEST(ControlBarLayout, ABarCutsItsStripOffTheRecordAndAHiddenOrUnalignedOneTakesNothing)
{
    const TopFrame top;
    FixedBar tall{{60, 40}};
    MakeBar(tall, top);
    // The record carries the room still free, the total size so far and whether to stretch. The
    // null in front makes it a query. The bar wants a height of 40 but only 25 is free, so it
    // takes 25: the top moves from 0 to 25 and nothing is left.
    BarLayoutRecord record{nullptr, {0, 0, 100, 25}, {0, 0}, FALSE};
    SendMessageA(tall.hwnd, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.rect.top, 25);
    EXPECT_EQ(record.rect.bottom, 25);
    EXPECT_EQ(record.total.cx, 60);
    EXPECT_EQ(record.total.cy, 25);
    EXPECT_EQ(InParent(tall).left, 0) << "a query moves nothing";
    EXPECT_EQ(InParent(tall).right, 10);

    // At the bottom the strip comes off the other edge: 100 less the bar's height of 40 leaves 60.
    tall.style = BarAlignBottom;
    record = {nullptr, {0, 0, 100, 100}, {0, 0}, FALSE};
    SendMessageA(tall.hwnd, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.rect.bottom, 60);

    PlainBar stretched;
    MakeBar(stretched, top);
    // With stretching on, the base class's layout reports the full width of the free room.
    record = {nullptr, {0, 0, 300, 200}, {0, 0}, TRUE};
    SendMessageA(stretched.hwnd, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(record.total.cx, 300);

    PlainBar hidden;
    MakeBar(hidden, top, 0);
    PlainBar unaligned;
    MakeBar(unaligned, top);
    unaligned.style = 0;
    // The first bar was made without WS_VISIBLE, and the second lost its alignment after it was
    // made. Both have to leave the rectangle and the total untouched.
    for (ControlBar* bar : {static_cast<ControlBar*>(&hidden), static_cast<ControlBar*>(&unaligned)}) {
        record = {nullptr, {0, 0, 300, 200}, {0, 0}, TRUE};
        SendMessageA(bar->hwnd, BarLayoutMsg, 0, reinterpret_cast<LPARAM>(&record));
        EXPECT_EQ(record.rect.top, 0);
        EXPECT_EQ(record.total.cx, 0);
        EXPECT_EQ(record.total.cy, 0);
    }
}

TEST(ControlBarLayout, FixBordersTurnsTheGivenBorderIntoTheDrawnOnesOnce)
{
    const struct {
        DWORD given, fixed;
    } rows[] = {
        {0x401, 0x8A01}, {0x802, 0x8202}, {0x104, 0x8A04}, {0x208, 0x8808}, {0x302, 0x302}, {0x8802, 0x8802},
    };
    // The second call has to find its own result and leave it alone, as a bar's style may pass
    // through here again. The last two rows come back unchanged from the first call already.
    for (const auto& row : rows) {
        PlainBar bar;
        bar.style = row.given;
        bar.FixBorders();
        EXPECT_EQ(bar.style, row.fixed) << std::hex << row.given;
        bar.FixBorders();
        EXPECT_EQ(bar.style, row.fixed) << std::hex << row.given;
    }
}

TEST(ControlBarLayout, InsideRectTakesTheBorderLinesAndTheBordersAlongAndAcross)
{
    // The borders are at the left and the bottom. Lying horizontally, the bar loses 8, 1, 6 and 3
    // pixels at left, top, right and bottom: 6 at the ends and 1 across, plus 2 on each side that
    // has a border. Upright, the 6 and the 1 change places, which gives 3, 6, 1 and 8.
    PlainBar bar;
    bar.style = BarBorderLeft | BarBorderBottom;
    RECT horizontal{0, 0, 100, 50};
    bar.CalcInsideRect(horizontal, true);
    EXPECT_TRUE(EqualRect(&horizontal, std::array{RECT{8, 1, 94, 47}}.data()));
    RECT vertical{0, 0, 100, 50};
    bar.CalcInsideRect(vertical, false);
    EXPECT_TRUE(EqualRect(&vertical, std::array{RECT{3, 6, 99, 42}}.data()));
}

TEST(ControlBarLayout, ThreeDimensionalBordersAreAShadowLineAndAHighlightLine)
{
    const HDC screen = GetDC(nullptr);
    const Owned<HDC> dc{CreateCompatibleDC(screen)};
    // Made from the screen's context, because a bitmap compatible with a fresh memory context
    // would be monochrome and lose the colours compared below.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap);
    // An unlikely colour for a border, so that pixels the drawing leaves alone can be told from
    // drawn ones.
    const COLORREF paper = RGB(1, 2, 3);
    FillWithColour(dc.get(), {0, 0, 20, 10}, paper);
    PlainBar bar;
    bar.style = BarBorderAny | BarBorder3D;
    bar.DrawBorders(dc.get(), {0, 0, 20, 10});

    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const struct {
        int x, y;
        COLORREF colour;
    } pixels[] = {
        {5, 0, shadow}, {5, 1, light}, {5, 8, shadow},  {5, 9, light},  // top and bottom, across the whole width
        {0, 4, shadow}, {1, 4, light}, {18, 4, shadow}, {19, 4, light}, // the sides, between those lines
        {5, 5, paper},  {2, 4, paper},
    };
    for (const auto& pixel : pixels)
        EXPECT_EQ(GetPixel(dc.get(), pixel.x, pixel.y), pixel.colour) << pixel.x << "," << pixel.y;
    // A bitmap cannot be deleted while it is selected into a context, so the earlier one goes back
    // first.
    SelectObject(dc.get(), previous);
    DeleteObject(bitmap);
}

// ---- Dock bars ----

TEST(DockBarRows, BarsKeepWhereTheyWereDroppedUnlessTheyWouldOverlapTheOneBefore)
{
    const TopFrame top;
    DockBar& dockBar = *top.Side(DockBarTopId);
    // With no bars, the dock bar asks for no height, and its length depends only on whether it is
    // to stretch.
    SIZE empty = dockBar.CalcFixedLayout(false, true);
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, 0);
    empty = dockBar.CalcFixedLayout(true, true);
    EXPECT_EQ(empty.cx, StretchedLength);
    EXPECT_EQ(empty.cy, 0);

    FixedBar first{{100, 28}}, second{{100, 28}};
    MakeBar(first, top);
    MakeBar(second, top);
    // With neither a dock bar nor a place given, the frame picks the dock bar itself, here the top
    // one, which matches the bar's alignment.
    top.frame->DockControlBar(first, nullptr, nullptr);
    EXPECT_EQ(first.dockBar, &dockBar);
    const RECT firstPlace = OnScreen(dockBar, {-2, -2, 98, 26});
    dockBar.DockControlBar(second, std::array{OnScreen(dockBar, {300, -2, 400, 26})}.data());
    EXPECT_EQ(Entries(dockBar), (std::vector<DWORD>{0, Entry(first), Entry(second), 0}));
    top.frame->RecalcLayout(nullptr, false);
    // The first bar starts at -2, so that its edge overlaps that of the dock bar: 100 by 28 gives
    // -2 to 98 and -2 to 26.
    EXPECT_TRUE(EqualRect(std::array{InParent(first)}.data(), std::array{RECT{-2, -2, 98, 26}}.data()));
    EXPECT_EQ(InParent(second).left, 300);
    // One row of 28, less the overlap of 2 at both ends, and the 2-pixel line at the top.
    EXPECT_EQ(RectInParent(dockBar.hwnd).bottom, 26);
    (void)firstPlace;

    // Dropped at 50, the second bar would cover the first, which ends at 98. It is pushed along to
    // 96, which is 98 less the overlap of 2, and stays in the same row.
    dockBar.DockControlBar(second, std::array{OnScreen(dockBar, {50, -2, 150, 26})}.data());
    top.frame->RecalcLayout(nullptr, false);
    EXPECT_EQ(InParent(second).left, 96);
    EXPECT_EQ(Entries(dockBar), (std::vector<DWORD>{0, Entry(first), Entry(second), 0}));

    // Docking it again where it is changes nothing.
    RECT now{};
    GetWindowRect(second.hwnd, &now);
    dockBar.DockControlBar(second, &now);
    EXPECT_EQ(Entries(dockBar), (std::vector<DWORD>{0, Entry(first), Entry(second), 0}));

    // Dropped with its middle above the first row, it starts a new first row.
    dockBar.DockControlBar(second, std::array{OnScreen(dockBar, {10, -40, 110, -12})}.data());
    // The drop ran from -40 to -12, so its middle is at -26, above the row that starts at -2.
    EXPECT_EQ(Entries(dockBar), (std::vector<DWORD>{0, Entry(second), 0, Entry(first), 0}));

    // Removing the only bar of a row removes the row.
    dockBar.RemoveControlBar(second, -1);
    EXPECT_EQ(Entries(dockBar), (std::vector<DWORD>{0, Entry(first), 0}));
    EXPECT_EQ(second.dockBar, nullptr);
}

TEST(DockBarRows, ADockedBarIsMovedWithANewFrameAndNoneOfItsOldPixels)
{
    const TopFrame top;
    DockBar& dockBar = *top.Side(DockBarTopId);
    WatchedBar bar{{100, 28}};
    MakeBar(bar, top);
    constexpr UINT newFrame = SWP_FRAMECHANGED | SWP_NOCOPYBITS;
    // SWP_NOSIZE is watched as well, because it tells the two ways of docking apart: without a
    // rectangle the bar is moved and keeps its size, with one it is moved and sized.
    constexpr UINT watched = newFrame | SWP_NOSIZE;
    // Leaves out the moves from the bar's creation, which say nothing about docking.
    bar.Forget();
    dockBar.DockControlBar(bar, nullptr);
    EXPECT_TRUE(bar.MovedWith(watched, watched));
    dockBar.DockControlBar(bar, std::array{OnScreen(dockBar, {300, -2, 400, 26})}.data());
    EXPECT_TRUE(bar.MovedWith(newFrame, watched));
}

TEST(DockBarRows, AHiddenBarTakesNoRoomInADockedDockBarButDoesInAFloatingOne)
{
    const TopFrame top;
    DockBar& docked = *top.Side(DockBarTopId);
    FixedBar bar{{100, 28}};
    MakeBar(bar, top);
    top.frame->DockControlBar(bar, nullptr, nullptr);
    // The dock bar is only measured here, by calling its layout directly with the query flag on.
    // One row of 28 less the overlap of 2 gives 26.
    docked.query = true;
    EXPECT_EQ(docked.CalcFixedLayout(false, true).cy, 26);
    ShowWindow(bar.hwnd, SW_HIDE);
    EXPECT_EQ(docked.CalcFixedLayout(false, true).cy, 0);
    // The bar is still hidden. Only this flag changes, and the row's height comes back.
    docked.floating = true;
    EXPECT_EQ(docked.CalcFixedLayout(false, true).cy, 26);
    // Both flags go back before the frame and its dock bars are destroyed at the end of the scope.
    docked.floating = false;
    docked.query = false;
}

// The side that the bar has published, as another thread would read it, each time a layout takes its size.
class SideWatchingBar : public FixedBar {
public:
    using FixedBar::FixedBar;
    // A layout has to ask the bar for its size, so this is a point in the middle of docking where
    // the published side can be sampled.
    SIZE CalcFixedLayout(bool stretch, bool horizontal) override
    {
        sides.push_back(PlacedSide());
        return FixedBar::CalcFixedLayout(stretch, horizontal);
    }
    std::vector<DWORD> sides;
};

TEST(DockBarRows, ABarMovedWithinOrBetweenDockBarsNeverShowsNoSideToTheLayoutsOnTheWay)
{
    const TopFrame top;
    DockBar& upper = *top.Side(DockBarTopId);
    DockBar& left = *top.Side(DockBarLeftId);
    SideWatchingBar bar{{100, 28}};
    MakeBar(bar, top);
    top.frame->DockControlBar(bar, &upper, nullptr);
    ASSERT_EQ(bar.PlacedSide(), static_cast<DWORD>(BarAlignTop));
    // The first move stays in the top dock bar and the second goes to the left one. The left drop
    // rectangle is 28 wide and 100 high, as the bar would stand there.
    const struct {
        const char* name;
        DockBar& to;
        RECT drop;
        DWORD side;
    } moves[] = {
        {"along its own dock bar", upper, {300, -2, 400, 26}, BarAlignTop},
        {"to another dock bar", left, {-2, 40, 26, 140}, BarAlignLeft},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        // Drops the samples from the layouts before this move, which may show another side.
        bar.sides.clear();
        move.to.DockControlBar(bar, std::array{OnScreen(move.to, move.drop)}.data());
        EXPECT_EQ(bar.PlacedSide(), move.side);
        // Needed beside the check below, which would hold for an empty list.
        EXPECT_FALSE(bar.sides.empty()) << "no layout ran while the bar moved";
        EXPECT_TRUE(std::ranges::all_of(bar.sides, [&](DWORD side) { return side == move.side; }))
            << "a layout on the way saw the bar in no dock bar";
    }
}

// ---- Frames ----

TEST(BarFrameLayout, TheDockBarsAreMadeOnlyForTheSidesAskedFor)
{
    const TopFrame top{BarAlignLeft | BarAlignRight};
    EXPECT_FALSE(top.Side(DockBarTopId));
    EXPECT_FALSE(top.Side(DockBarBottomId));
    DockBar* left = top.Side(DockBarLeftId);
    ASSERT_TRUE(left);
    ASSERT_TRUE(top.Side(DockBarRightId));
    // Asking for all sides later adds the two missing dock bars and keeps those that exist: the
    // left one is still the same object.
    top.frame->EnableDocking(BarAlignAny);
    EXPECT_TRUE(top.Side(DockBarTopId));
    EXPECT_TRUE(top.Side(DockBarBottomId));
    EXPECT_EQ(top.Side(DockBarLeftId), left);
    // Left and right dock bars draw lines across them, top and bottom ones along their edge.
    EXPECT_EQ(top.Side(DockBarTopId)->style & 0xFFFF, 0x8202u);
    EXPECT_EQ(top.Side(DockBarBottomId)->style & 0xFFFF, 0x8808u);
    EXPECT_EQ(left->style & 0xFFFF, 0x8A01u);
}

TEST(BarFrameLayout, AWindowLiesWithinItselfAndItsAncestors)
{
    const TopFrame top{BarAlignLeft};
    // Both rows that pass over the relation, the frame inside its bar and the desktop inside the
    // frame, run from an ancestor upwards, so they never meet the window asked about.
    const HWND frame = top.frame->hwnd, bar = top.Side(DockBarLeftId)->hwnd;
    const struct {
        HWND ancestor, window;
        bool within;
    } rows[] = {{frame, bar, true},
                {bar, bar, true},
                {bar, frame, false},
                {frame, nullptr, false},
                {frame, GetDesktopWindow(), false}};
    for (const auto& row : rows)
        EXPECT_EQ(IsAncestorOrSelf(row.ancestor, row.window), row.within);
}

TEST(BarFrameLayout, TheClientPaneGetsTheRoomThatTheBarsLeaveAndQueriesMoveNothing)
{
    TopFrame top;
    const HWND frame = top.frame->hwnd;
    RECT client{};
    GetClientRect(frame, &client);
    // Two children share the client pane's id, to show which one the layout takes. It is the one
    // lowest in the z-order, so pane is sent to the bottom below and this one has to stay at 5.
    const HWND upper = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, frame,
                                       reinterpret_cast<HMENU>(ClientPaneId), nullptr, nullptr);
    const HWND pane = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, frame,
                                      reinterpret_cast<HMENU>(ClientPaneId), nullptr, nullptr);
    SetWindowPos(pane, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Made without WS_CLIPSIBLINGS, and neither a bar nor the pane. The layout does not move it
    // here but has to give it that style.
    const HWND stranger =
        CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, frame, reinterpret_cast<HMENU>(7), nullptr, nullptr);

    FixedBar bar{{100, 32}};
    MakeBar(bar, top);
    top.frame->DockControlBar(bar, nullptr, nullptr);
    // Docking may already have laid the frame out and moved the pane. It goes back to 5 so that
    // the query can be seen to leave it there.
    SetWindowPos(pane, nullptr, 5, 5, 10, 10, SWP_NOZORDER);
    RECT area{0, 0, 800, 600};
    RECT left{};
    // The bar's 32 less the overlap of 2 leaves the pane everything from 30 down. The area is
    // passed in, so the result does not depend on the frame's real client size.
    EXPECT_TRUE(top.frame->QueryClientRect(&area, left));
    EXPECT_TRUE(EqualRect(&left, std::array{RECT{0, 30, 800, 600}}.data()));
    EXPECT_EQ(RectInParent(pane).left, 5) << "a query moves nothing";

    top.frame->RecalcLayout(&area, false);
    EXPECT_TRUE(EqualRect(std::array{RectInParent(pane)}.data(), std::array{RECT{0, 30, 800, 600}}.data()));
    EXPECT_EQ(RectInParent(upper).left, 5);
    EXPECT_TRUE(GetWindowLongA(stranger, GWL_STYLE) & WS_CLIPSIBLINGS);
    (void)client;

    // A minimised frame does not lay out.
    const HWND dockBar = top.Side(DockBarTopId)->hwnd;
    // The dock bar is pushed out of place as a marker: any layout would take it back to 0. The
    // minimising message has to leave it at 50 and the restoring one has to move it.
    SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
    SendMessageA(frame, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_EQ(RectInParent(dockBar).top, 50);
    SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_EQ(RectInParent(dockBar).top, 0);
}

TEST(BarFrameLayout, ALazyLayoutPostsOneWakeUpForABurstOfChanges)
{
    const TopFrame top;
    // Messages left from building the frame would otherwise be counted below.
    for (MSG drained; PeekMessageA(&drained, top.frame->hwnd, 0, 0, PM_REMOVE);)
        ;
    // Clears the flag that makes layouts run at once, so that the requests below are put off.
    top.frame->layoutFlags = 0;
    top.frame->DelayRecalcLayout();
    top.frame->DelayRecalcLayout();
    int wakes = 0;
    for (MSG queued; PeekMessageA(&queued, top.frame->hwnd, QUERY_WAKE, QUERY_WAKE, PM_REMOVE);)
        ++wakes;
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(top.frame->layoutFlags, LayoutFlags::Pending | LayoutFlags::Delayed);
    // The first idle call makes the owed layout and clears both flags. The second finds nothing
    // owed and says so.
    EXPECT_TRUE(top.frame->IdleLayout());
    EXPECT_EQ(top.frame->layoutFlags, 0u);
    EXPECT_FALSE(top.frame->IdleLayout());
}

// A layout that an idle time asks for as the frame answers another thread, while a thread holds the turn to destroy
// windows, cannot list the frame's children: it stays owed, and is made once the turn has been let go.
TEST(BarFrameLayout, AnIdleLayoutThatCannotBeMadeNowStaysOwedUntilItIsMade)
{
    const TopFrame top;
    const HWND frame = top.frame->hwnd;
    for (MSG drained; PeekMessageA(&drained, frame, 0, 0, PM_REMOVE);)
        ;
    const HWND dockBar = top.Side(DockBarTopId)->hwnd;
    // Out of place on purpose, so that its top tells whether a layout ran: 50 means none, 0 means
    // one did.
    SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
    top.frame->layoutFlags = LayoutFlags::Pending;

    // A manual-reset event stays set after the wait in the loop below has seen it, so the later
    // check with no waiting time still finds it.
    const Owned<HANDLE> done{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const TestThread holder{[&] {
        {
            // The turn is held for the whole send, so the frame answers the idle request while it
            // cannot list its children. The inner block ends the turn before the event is set, so
            // it is free again when the main thread goes on.
            const DestroyTurn turn;
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(frame, IdleLayoutMsg, 0, 0, SMTO_NORMAL, hangBound, &answer);
        }
        SetEvent(done.get());
    }};
    // Only sent messages are answered meanwhile.
    for (const HANDLE event = done.get();
         MsgWaitForMultipleObjects(1, &event, FALSE, hangBound, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1;) {
        MSG sent;
        // Peeking for sent messages alone lets them be answered and leaves posted ones in the
        // queue. The layout message that the frame posts to itself must still be there to be
        // counted below.
        PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    // The loop also ends when its time runs out, so this tells a finished thread from a hang.
    ASSERT_EQ(WaitForSingleObject(done.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(RectInParent(dockBar).top, 50) << "laid out while another thread held the turn";
    EXPECT_TRUE(top.frame->layoutFlags & LayoutFlags::Pending);

    int layouts = 0;
    // Takes only the frame's own layout messages. Dispatching the single one has to make the
    // layout and clear the debt.
    for (MSG posted; PeekMessageA(&posted, frame, RecalcFrameMsg, RecalcFrameMsg, PM_REMOVE); ++layouts)
        DispatchMessageA(&posted);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(RectInParent(dockBar).top, 0);
    EXPECT_FALSE(top.frame->layoutFlags & LayoutFlags::Pending);
}

// A child of the frame that a thread of its own makes and answers for, as a docked window's bar or an MDI window's
// toolbar is, made without the style that clips its siblings. As the frame's client pane (`id`), the frame's layout
// moves it through a send to that thread (BarPlaceMsg), and waits there answering what other threads send it: runs
// `whileMoved` once, in the first such move after it is set. `Hold` keeps its thread busy, answering nothing, until
// `Release` or the bound against a hang.
class OtherThreadsChild {
public:
    // The window is created inside the thread's function, because a window belongs to the thread
    // that makes it. The constructor returns without waiting for that, so a test first dispatches
    // until Made() holds.
    explicit OtherThreadsChild(HWND frame, UINT id = 0x100)
        : thread{[this, frame, id] {
              WNDCLASSA type{};
              type.lpfnWndProc = Procedure;
              type.hInstance = GetModuleHandleA(nullptr);
              type.lpszClassName = "DockingOtherThreadsChild";
              RegisterClassA(&type);
              // The extended style keeps the system from telling the frame about the child's
              // creation and end, which would be sends to the frame's thread.
              window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, type.lpszClassName, "", WS_CHILD, 0, 0, 10, 10, frame,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), type.hInstance, nullptr);
              // Set even if the window could not be made, so that the destructor's wait ends;
              // Made() looks at the handle too.
              made = true;
              for (MSG message; GetMessageA(&message, nullptr, 0, 0) > 0;) {
                  // Posted to the thread and not to a window, so no window procedure would get it
                  // and the loop has to handle it.
                  if (message.message == holdMsg) {
                      SetEvent(holding.get());
                      // This wait pumps nothing, so sends to the thread's window stay unanswered
                      // until it ends. How it ended is kept for Release().
                      holdEnd = WaitForSingleObject(released.get(), hangBound) == WAIT_OBJECT_0 ? ReleasedInTime
                                                                                                : BoundPassed;
                      continue;
                  }
                  DispatchMessageA(&message);
              }
              // Only the thread that made a window may destroy it, so this is done here and not in
              // the destructor.
              DestroyWindow(window.load());
          }}
    {
        // The function is shared by all objects of the class, so one left by an earlier test is
        // dropped. A test therefore sets its own after it has built the child.
        whileMoved = {};
    }
    ~OtherThreadsChild()
    {
        // The thread's id is found through the window, so the handle has to be there before the
        // quit message can be posted.
        while (!made.load())
            Sleep(1);
        // Lets the thread out of a hold that the test did not end, or it would not reach the quit
        // message before the bound.
        SetEvent(released.get());
        PostThreadMessageA(GetWindowThreadProcessId(window.load(), nullptr), WM_QUIT, 0, 0);
        // Its end sends to the frame's thread (the parent's), which answers meanwhile.
        while (!thread.EndsWithin(1)) {
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }
    OtherThreadsChild(const OtherThreadsChild&) = delete;
    bool Made() const { return made.load() && window.load(); }
    HWND Window() const { return window.load(); }

    // True once its thread takes nothing any more.
    bool Hold()
    {
        // The event is set by the thread itself just before it stops pumping, so a true result
        // means that the message was taken and not merely posted.
        PostThreadMessageA(GetWindowThreadProcessId(window.load(), nullptr), holdMsg, 0, 0);
        return WaitForSingleObject(holding.get(), hangBound) == WAIT_OBJECT_0;
    }
    // Whether the hold ended by the release, not by the bound.
    bool Release()
    {
        SetEvent(released.get());
        // The hold's result is written by the other thread a little after the event is set.
        // EndsWithin(1) serves as the pause between looks and also ends the loop if the thread is
        // gone. If the bound had passed before this call, the result is already BoundPassed and
        // the answer is false.
        while (holdEnd == Holding && !thread.EndsWithin(1)) {
            MSG sent;
            PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        return holdEnd == ReleasedInTime;
    }

    // Runs on the child's thread, inside the frame's send, while the frame's thread waits for the
    // answer.
    static inline std::function<void()> whileMoved;

private:
    static constexpr UINT holdMsg = WM_APP + 1;
    enum HoldEnd { Holding, ReleasedInTime, BoundPassed };

    static LRESULT CALLBACK Procedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
    {
        // The function is taken out before it is called, so a further move, even one that arrives
        // during the call, does not run it again.
        if (id == BarPlaceMsg && whileMoved)
            std::exchange(whileMoved, {})();
        return DefWindowProcA(window, id, wParam, lParam);
    }
    std::atomic<HWND> window = nullptr;
    std::atomic<bool> made = false;
    const Owned<HANDLE> holding{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> released{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<HoldEnd> holdEnd = Holding;
    // Declared last: the thread's function uses the events and flags above, so they have to exist
    // before it starts and outlive it.
    TestThread thread;
};

// Takes what this thread is sent and posted, until the condition holds; false once the bound has passed.
bool DispatchUntil(const std::function<bool()>& condition)
{
    // The subtraction is unsigned, so the time that has passed stays right when the tick count
    // wraps round to 0.
    for (const DWORD start = GetTickCount(); !condition();) {
        if (GetTickCount() - start > hangBound)
            return false;
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&message);
        // Sleeps until something arrives, but for 5 milliseconds at most, because the condition
        // may be changed by another thread without a message to this one.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

// Asks the frame for a layout on a thread other than the frame's, and waits until that thread has asked.
void AskFromAnotherThread(BarFrame& frame)
{
    const TestThread asker{[&frame] { frame.RecalcLayout(nullptr, false); }};
}

// A layout asked for on another thread while the frame's layout waits in its send to a child of another thread
// (which answers incoming sends, though not in the layout's own wait for a bar) is made once that layout is over; and
// the frame takes the asks of other threads that come after it.
TEST(BarFrameLayout, ALayoutAskedWhileTheLayoutWaitsForAnotherThreadsChildIsMadeAndLaterAsksAreTaken)
{
    const TopFrame top;
    const HWND frame = top.frame->hwnd;
    // With the client pane's id the child is one that the layout moves, which is what makes the
    // frame's thread send to the child's thread and wait.
    const OtherThreadsChild child{frame, ClientPaneId};
    ASSERT_TRUE(DispatchUntil([&] { return child.Made(); }));
    for (MSG drained; PeekMessageA(&drained, frame, 0, 0, PM_REMOVE);)
        ;
    const HWND dockBar = top.Side(DockBarTopId)->hwnd;

    bool asked = false;
    // Three threads meet here: the frame's waits in its send, the child's runs this function, and
    // a third asks for the layout.
    OtherThreadsChild::whileMoved = [&] {
        AskFromAnotherThread(*top.frame);
        // Sent messages are taken in their order: once this one is answered, so is the ask.
        SendMessageA(frame, WM_NULL, 0, 0);
        asked = true;
    };
    top.frame->RecalcLayout(nullptr, false);
    ASSERT_TRUE(asked) << "the layout did not move the child";

    // Moved only after the first layout has returned, so just the layout that was asked for in
    // between can bring it back to 0.
    SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
    EXPECT_TRUE(DispatchUntil([&] { return RectInParent(dockBar).top == 0; }))
        << "the layout asked for during the send was not made";

    // Repeated, so that a request which is taken but leaves the frame deaf to the next one would
    // show.
    for (int ask = 0; ask < 3; ++ask) {
        SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
        AskFromAnotherThread(*top.frame);
        EXPECT_TRUE(DispatchUntil([&] { return RectInParent(dockBar).top == 0; }))
            << "ask " << ask << " of another thread after the send was not laid out";
    }
}

// A child of another thread that is neither a bar nor the client pane (an MDI window's toolbar) is left as it is: the
// layout sends its thread nothing, so it goes on while that thread answers nothing, which may be waiting for the frame.
TEST(BarFrameLayout, TheLayoutLeavesAnotherThreadsChildAloneAndGoesOnWhileItsThreadAnswersNothing)
{
    const TopFrame top;
    const HWND frame = top.frame->hwnd;
    // Has the default id, not that of the client pane, so the layout has no reason to move it.
    OtherThreadsChild child{frame};
    ASSERT_TRUE(DispatchUntil([&] { return child.Made(); }));
    const HWND dockBar = top.Side(DockBarTopId)->hwnd;
    SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);

    // From here on a send to the child would block until the bound against a hang.
    ASSERT_TRUE(child.Hold());
    top.frame->RecalcLayout(nullptr, false);
    // Called straight after the layout. If the layout had waited for the child, the hold would
    // have run into its bound by now and this would be false.
    const bool laidOutFirst = child.Release();
    EXPECT_TRUE(laidOutFirst) << "the layout waited for the child's thread until the bound against a hang";
    EXPECT_EQ(RectInParent(dockBar).top, 0);
    EXPECT_FALSE(GetWindowLongA(child.Window(), GWL_STYLE) & WS_CLIPSIBLINGS) << "another thread's child restyled";
}

// A layout asked for on another thread that the system refuses to send to the frame's thread (a queue that is full) is
// made all the same, and the asks that come after it are taken.
TEST(BarFrameLayout, ALayoutAskedOnAnotherThreadThatTheSystemRefusesToSendIsMadeAllTheSame)
{
    const TopFrame top;
    const HWND frame = top.frame->hwnd;
    for (MSG drained; PeekMessageA(&drained, frame, 0, 0, PM_REMOVE);)
        ;
    const HWND dockBar = top.Side(DockBarTopId)->hwnd;
    {
        // Only the layout request is refused, and only inside this block; other messages go
        // through.
        const SendsRefused refused{[](UINT id) { return id == RecalcFrameMsg; }};
        // Without the diversion the request would simply be sent, and the checks below would pass
        // without testing the refusal.
        ASSERT_TRUE(refused.Diverted());
        SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
        AskFromAnotherThread(*top.frame);
        EXPECT_EQ(refused.Refusals(), 1);
        EXPECT_TRUE(DispatchUntil([&] { return RectInParent(dockBar).top == 0; }))
            << "the refused ask was not laid out";
    }
    // The block has ended, so this request is sent in the normal way. It shows that the refused
    // one left nothing behind that holds up later ones.
    SetWindowPos(dockBar, nullptr, 0, 50, 800, 30, SWP_NOZORDER);
    AskFromAnotherThread(*top.frame);
    EXPECT_TRUE(DispatchUntil([&] { return RectInParent(dockBar).top == 0; }))
        << "the ask after the refused one was not laid out";
}

// ---- Dragging ----

TEST(DragDecision, RectanglesFollowTheCursorOnlyAlongTheAxesWhereItLiesOutside)
{
    // On an axis where the point lies outside, the rectangle keeps its length and is centred on
    // the point: 150 less half of 100 gives a left edge of 100, and 60 less half of 40 gives a top
    // of 40. The last row matters because PtInRect would count the right and bottom edges as
    // outside.
    const struct {
        POINT point;
        RECT expected;
    } rows[] = {
        {{50, 20}, {0, 0, 100, 40}},    // inside: stays
        {{150, 20}, {100, 0, 200, 40}}, // right of it: centred across
        {{-30, 60}, {-80, 40, 20, 80}}, // outside on both axes
        {{100, 40}, {0, 0, 100, 40}},   // on the edges counts as inside
    };
    for (const auto& row : rows) {
        RECT rect{0, 0, 100, 40};
        AdjustRectToPoint(rect, row.point);
        EXPECT_TRUE(EqualRect(&rect, &row.expected)) << row.point.x << "," << row.point.y;
    }
}

TEST(DragDecision, AtACornerTopWinsAndAnEmptyDockBarIsAStripAlongItsEdge)
{
    const TopFrame top;
    RECT client{};
    GetClientRect(top.frame->hwnd, &client);
    // CanDockBar compares screen coordinates, so the client area is mapped first.
    MapWindowPoints(top.frame->hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Puts the dock bars along the edges of the client area. They are empty, so each is only a
    // line there.
    top.frame->RecalcLayout(nullptr, false);
    DockBar* found = nullptr;
    const RECT corner{client.left - 5, client.top - 5, client.left + 5, client.top + 5};
    EXPECT_EQ(top.frame->CanDockBar(corner, BarAlignAny, &found), BarAlignTop);
    EXPECT_EQ(found, top.Side(DockBarTopId));
    // The same corner touches the left edge too, which is found once the top is not among the
    // sides asked for.
    EXPECT_EQ(top.frame->CanDockBar(corner, BarVertical, &found), BarAlignLeft);
    const RECT middle{client.left + 100, client.top + 100, client.left + 150, client.top + 150};
    // A miss also clears the pointer, which still held the dock bar found before.
    EXPECT_EQ(top.frame->CanDockBar(middle, BarAlignAny, &found), 0u);
    EXPECT_EQ(found, nullptr);
    // Ends one pixel short of the right edge and so misses it, although it is close; the next one
    // reaches one pixel past the edge and docks. Passing null for the dock bar is allowed when
    // only the side is wanted.
    const RECT nearRight{client.right - 10, client.top + 100, client.right - 1, client.top + 150};
    EXPECT_EQ(top.frame->CanDockBar(nearRight, BarAlignAny, nullptr), 0u);
    const RECT onRight{client.right - 10, client.top + 100, client.right + 1, client.top + 150};
    EXPECT_EQ(top.frame->CanDockBar(onRight, BarAlignAny, nullptr), BarAlignRight);
}

// ---- Docked windows ----

TEST(DockedWindowSizes, TheSmallestHeightAndWidthInTheListGiveTheDockedSizes)
{
    DockedWindowBar bar;
    // Five entries are given and the other five are zero, as is the first; zeros must not win as
    // the smallest. The smallest height, 24, gives 120 by 24 for lying flat. The smallest width,
    // 60, occurs twice, and the entry 200 high is taken.
    const std::array<SIZE, 10> sizes{SIZE{0, 0}, {120, 30}, {60, 200}, {120, 24}, {60, 300}};
    bar.SetSizes(sizes);
    EXPECT_EQ(bar.horizontalSize.cx, 120);
    EXPECT_EQ(bar.horizontalSize.cy, 24);
    EXPECT_EQ(bar.verticalSize.cx, 60);
    EXPECT_EQ(bar.verticalSize.cy, 200);
    bar.style = BarAlignTop;
    // Docked at the top, the bar uses its horizontal size with 4 pixels more each way: 120 by 24
    // becomes 124 by 28.
    const SIZE docked = bar.CalcDynamicSize(true);
    EXPECT_EQ(docked.cx, 124);
    EXPECT_EQ(docked.cy, 28);

    // An entry with a width but no height gives no horizontal size to dock with.
    bar.SetSizes(std::array<SIZE, 2>{SIZE{50, 0}, {0, 0}});
    bar.floatingSize = {90, 70};
    EXPECT_EQ(bar.CalcDynamicSize(true).cx, 90) << "no height: the floating size";
    EXPECT_EQ(bar.CalcDynamicSize(true).cy, 70);
    bar.Release();
}

// ---- Self-drawn small captions ----

class SelfDrawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reported as version 3.51, below the limit for the system's small captions, so the frame
        // draws its own. It has to be set before the window is created.
        DetectShell(0x3303);
        frame = new MiniFrame;
        frame->CreateEx(0, MiniFrameClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 200, 120,
                        nullptr, nullptr, nullptr);
        // A copy of the handle, because the frame object may be gone by the time of TearDown: the
        // close box test ends it.
        created = frame->hwnd;
    }
    // The frame deletes itself with its window.
    void TearDown() override
    {
        if (IsWindow(created))
            DestroyWindow(created);
        DetectShell(GetVersion());
    }

    MiniFrame* frame = nullptr;
    HWND created = nullptr;
};

TEST_F(SelfDrawn, TheFrameKeepsItsCaptionText)
{
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Tools")), 1);
    EXPECT_STREQ(frame->caption.c_str(), "Tools");
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_GETTEXTLENGTH, 0, 0), 5);
    // Filled with letters, so that the terminating zero has to come from the frame. A buffer of 4
    // holds three characters and that zero, and the answer counts only the characters.
    char text[4]{'x', 'x', 'x', 'x'};
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 3);
    EXPECT_STREQ(text, "Too");
    // A null text empties the caption and still reports success.
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_SETTEXT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(frame->hwnd, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(SelfDrawn, TheHitTestFindsTheCloseBoxTheCaptionAndTheClientArea)
{
    const SmallCaption& small = SharedSmallCaption();
    // The points and heights below are worked out from a close box of 12 by 10, so other sizes end
    // the test here.
    ASSERT_EQ(small.size.cx, 12);
    ASSERT_EQ(small.size.cy, 10);
    RECT window{};
    GetWindowRect(frame->hwnd, &window);
    RECT client{};
    GetClientRect(frame->hwnd, &client);
    MapWindowPoints(frame->hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int border = GetSystemMetrics(SM_CYBORDER);
    // A one-pixel frame, then a caption as high as the close box and a border.
    EXPECT_EQ(client.top, window.top + border + 10 + border);
    // The hit test message carries screen coordinates, which is why each point is built from the
    // window's or client's screen rectangle.
    const auto hit = [&](int x, int y) { return SendMessageA(frame->hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(window.left + 3, window.top + 4), HTSYSMENU);
    EXPECT_EQ(hit(window.left + 60, window.top + 4), HTCAPTION);
    EXPECT_EQ(hit(client.left + 10, client.top + 10), HTCLIENT);
    EXPECT_EQ(hit(window.left - 5, window.top + 4), HTNOWHERE);
    // Without a thick frame there is nothing to size by, so the one-pixel border at the side gives
    // HTERROR, not a side.
    EXPECT_EQ(hit(window.left, client.top + 10), HTERROR);
}
TEST_F(SelfDrawn, AThickFrameHasCornerZonesUnlessItAsksForPlainSides)
{
    const HWND hwnd = frame->hwnd;
    const DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
    const struct {
        DWORD extra;
        LRESULT corner, side;
    } rows[] = {
        {WS_THICKFRAME, HTTOPLEFT, HTTOP},
        {MiniStyle::Thick | MiniStyle::PlainThick, HTTOP, HTTOP},
        {WS_THICKFRAME | MiniStyle::MoveOnly, HTCAPTION, HTCAPTION},
    };
    // Each row is added to the style the frame began with, so flags from the row before do not
    // pile up.
    for (const auto& row : rows) {
        SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style | row.extra));
        RECT window{};
        GetWindowRect(hwnd, &window);
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.left + 1, window.top + 1)), row.corner);
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.left + 100, window.top + 1)), row.side);
        // The opposite corner follows from the first one: a corner zone mirrors to a corner zone,
        // a plain side to the plain bottom, and a frame that can only be moved answers as caption
        // everywhere.
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.right - 2, window.bottom - 2)),
                  row.corner == HTTOPLEFT ? HTBOTTOMRIGHT
                  : row.corner == HTTOP   ? HTBOTTOM
                                          : HTCAPTION);
    }
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
}

TEST_F(SelfDrawn, TheCaptionStripHasItsFrameItsColourAndTheCloseBox)
{
    const HWND hwnd = frame->hwnd;
    // The frame is repainted at once, so that the pixels read below are current.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    // This context starts at the window's corner, not the client's, so the 200 by 120 frame runs
    // from 0 to 199 and from 0 to 119.
    const HDC dc = GetWindowDC(hwnd);
    const HDC memory = CreateCompatibleDC(dc);
    const HBITMAP box = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(LibraryBitmap::CloseBox));
    ASSERT_TRUE(box);
    const HGDIOBJ previous = SelectObject(memory, box);
    const COLORREF frameLine = GetSysColor(COLOR_WINDOWFRAME);
    // The strip is as high as the close box and a border: rows 0 to 10, framed.
    EXPECT_EQ(GetPixel(dc, 150, 0), frameLine);
    EXPECT_EQ(GetPixel(dc, 150, 10), frameLine);
    EXPECT_EQ(GetPixel(dc, 150, 5), GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_EQ(GetPixel(dc, 0, 60), frameLine);
    EXPECT_EQ(GetPixel(dc, 199, 60), frameLine);
    EXPECT_EQ(GetPixel(dc, 199, 119), frameLine);
    // The bitmap is compared at equal coordinates, so the box has to be drawn in the very corner
    // of the strip. The points at 150 above lie well to the right of it.
    for (const POINT at : {POINT{3, 3}, POINT{6, 5}, POINT{9, 7}})
        EXPECT_EQ(GetPixel(dc, at.x, at.y), GetPixel(memory, at.x, at.y)) << at.x << "," << at.y;
    SelectObject(memory, previous);
    DeleteObject(box);
    DeleteDC(memory);
    ReleaseDC(hwnd, dc);
}

bool PumpUntil(const std::function<bool()>& condition)
{
    for (const DWORD start = GetTickCount(); !condition();
         MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT)) {
        // The time is also checked between messages, so a steady stream of them cannot keep this
        // loop going past the bound.
        for (MSG message; GetTickCount() - start <= hangBound && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&message);
        if (GetTickCount() - start > hangBound)
            return false;
    }
    return true;
}

TEST_F(SelfDrawn, TheCloseBoxClosesTheFrameOnlyWhenTheButtonComesUpOverIt)
{
    RECT window{};
    GetWindowRect(frame->hwnd, &window);
    const POINT box{window.left + 4, window.top + 5};
    const POINT caption{window.left + 80, window.top + 5};
    // Kept apart from the frame, which must not be touched after the last release: the check there
    // asks only whether this window still exists.
    const HWND hwnd = frame->hwnd;

    user::MoveTo(box);
    user::ButtonDown();
    // Simulated input arrives through the queue some time later, so every step pumps until its
    // effect can be seen before the next begins.
    ASSERT_TRUE(PumpUntil([&] { return frame->pressed; }));
    EXPECT_TRUE(frame->tracking);
    EXPECT_EQ(GetCapture(), hwnd);
    // Leaving the box lifts it but does not end the tracking, so coming back presses it again.
    user::MoveTo(caption);
    ASSERT_TRUE(PumpUntil([&] { return !frame->pressed; }));
    user::MoveTo(box);
    ASSERT_TRUE(PumpUntil([&] { return frame->pressed; }));
    user::MoveTo(caption);
    ASSERT_TRUE(PumpUntil([&] { return !frame->pressed; }));
    // Released over the caption: the tracking and the capture end, and the window stays.
    user::ButtonUp();
    ASSERT_TRUE(PumpUntil([&] { return !frame->tracking; }));
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetCapture(), nullptr);

    user::MoveTo(box);
    user::ButtonDown();
    ASSERT_TRUE(PumpUntil([&] { return GetCapture() == hwnd; }));
    user::ButtonUp();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
}

// ---- Small frames that the system draws ----

struct Logged {
    HWND window;
    UINT id;
    WPARAM wParam;
};
std::vector<Logged> logged;

// Sits below the subclassing frames, so it logs only what they let through and in the form in
// which they pass it on. System commands are answered here, because the default handling would
// really close a window or start a menu.
LRESULT CALLBACK Logging(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCACTIVATE || id == WM_NCRBUTTONDOWN || id == WM_SYSCOMMAND) {
        logged.push_back({window, id, wParam});
        if (id == WM_SYSCOMMAND)
            return 0;
    }
    return DefWindowProcA(window, id, wParam, lParam);
}

class SystemDrawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands for version 4.0, from which on the system draws the small captions.
        DetectShell(0x0004);
        WNDCLASSA type{};
        type.lpfnWndProc = Logging;
        type.hInstance = GetModuleHandleA(nullptr);
        type.lpszClassName = "DockingLogged";
        RegisterClassA(&type);
        top = CreateWindowExA(0, "DockingLogged", "Top", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, type.hInstance, nullptr);
        // Both windows are created first and subclassed afterwards, so Logging becomes the earlier
        // procedure of each frame.
        topFrame->Subclass(top);
        popup = CreateWindowExA(0, "DockingLogged", "Tools", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50,
                                150, 100, top, nullptr, type.hInstance, nullptr);
        frame->Subclass(popup);
        // Creating and showing the windows has already logged activations.
        logged.clear();
    }
    void TearDown() override
    {
        // The popup goes first, as it is owned by the top window and would be destroyed along with
        // it.
        DestroyWindow(popup);
        DestroyWindow(top);
        DetectShell(GetVersion());
    }

    // An id of 0 stands for any of the logged messages.
    static std::vector<Logged> LoggedFor(HWND window, UINT id = 0)
    {
        std::vector<Logged> found;
        std::ranges::copy_if(logged, std::back_inserter(found), [&](const Logged& entry) {
            return entry.window == window && (id == 0 || entry.id == id);
        });
        return found;
    }

    HWND top = nullptr, popup = nullptr;
    BarFrame* topFrame = new BarFrame;
    MiniFrame* frame = new MiniFrame;
};

TEST_F(SystemDrawn, TheCaptionIsDrawnInactiveAndARightClickOpensNoMenu)
{
    SendMessageA(popup, WM_NCACTIVATE, TRUE, 0);
    EXPECT_EQ(SendMessageA(popup, WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(60, 55)), 0);
    const auto seen = LoggedFor(popup);
    // A single entry proves two things: the activation was passed on, changed from TRUE to FALSE,
    // and the right click was not passed on.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, static_cast<UINT>(WM_NCACTIVATE));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(FALSE));

    MINMAXINFO limits{};
    // Set large beforehand, so that the frame has to replace it. The new minimum is the window's
    // size less its client area, which lets the client area shrink to nothing.
    limits.ptMinTrackSize = {500, 500};
    SendMessageA(popup, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    RECT window{}, client{};
    GetWindowRect(popup, &window);
    GetClientRect(popup, &client);
    EXPECT_EQ(limits.ptMinTrackSize.x, (window.right - window.left) - client.right);
    EXPECT_EQ(limits.ptMinTrackSize.y, (window.bottom - window.top) - client.bottom);
}

TEST_F(SystemDrawn, SystemCommandsGoToTheTopLevelWindowWhereTheyBelongThere)
{
    // Ctrl+F6 moves the focus to the top-level window.
    SetFocus(popup);
    SendMessageA(popup, WM_SYSCOMMAND, SC_NEXTWINDOW, VK_F6);
    EXPECT_EQ(GetFocus(), top);

    // A plain close closes the small frame itself.
    SendMessageA(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
    // The count of one also shows that the command for the next window, sent before, was dealt
    // with by the frame and did not get this far.
    EXPECT_EQ(LoggedFor(popup, WM_SYSCOMMAND).size(), 1u);
    EXPECT_TRUE(LoggedFor(top, WM_SYSCOMMAND).empty());

    // Alt+F4 goes to the top-level window when the frame asks for it.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    // The high bit marks a key as held down. The frame receives the same SC_CLOSE as before, so
    // only the keyboard state tells Alt+F4 from a plain close.
    keys[VK_F4] = keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(LoggedFor(popup, WM_SYSCOMMAND).size(), 2u) << "without the style it stays with the frame";
    // The same command is sent again under the same keys, so the style bit is the only difference.
    SetWindowLongA(popup, GWL_STYLE, GetWindowLongA(popup, GWL_STYLE) | MiniStyle::CloseTopLevel);
    SendMessageA(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Let go before the checks, since a failed assertion leaves the test early and the keys would
    // stay down for the tests after it.
    keys[VK_F4] = keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    // Still two: the third close went to the top window and was not handled by both.
    EXPECT_EQ(LoggedFor(popup, WM_SYSCOMMAND).size(), 2u);
    ASSERT_EQ(LoggedFor(top, WM_SYSCOMMAND).size(), 1u);
    EXPECT_EQ(LoggedFor(top, WM_SYSCOMMAND)[0].wParam, static_cast<WPARAM>(SC_CLOSE));
}

} // namespace
