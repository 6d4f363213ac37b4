// The client area of real windows: its painting, its scrolling and the moving of its controls.
#include "support/canvas.h"
#include "support/description/object_properties.h"
#include "support/description/probe_control.h"
#include "support/pictures/picture_files.h"
#include "support/run_files.h"
#include "support/window/window_script.h"

#include <morvane/clip_info.h>
#include <morvane/deferred_moves.h>
#include <morvane/palette.h>
#include <morvane/properties.h>
#include <morvane/screen.h>
#include <morvane/scrolling.h>
#include <morvane/wallpaper.h>
#include <morvane/window_utilities.h>

#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"
#include "window/painting/gdi_wrappers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace decl;

// The letters of some pixels of the client area, as it paints into a DC.
std::string Painted(const Opened& window, std::initializer_list<POINT> points)
{
    RECT client;
    GetClientRect(HwndOf(window), &client);
    const Canvas canvas{client.right, client.bottom};
    // Both messages carry the canvas's DC, so the result does not depend on what covers the window
    // on the screen. The background has to go first, because the client's content is drawn over
    // it.
    EXPECT_EQ(SendMessageA(HwndOf(window), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
    SendMessageA(HwndOf(window), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    const std::string all = canvas.Letters();
    std::string letters;
    // Letters puts one separator between rows, so each row takes client.right + 1 characters. In a
    // client 100 pixels wide the point 12,12 is found at 12 * 101 + 12 = 1224.
    for (const POINT point : points)
        letters += all[point.y * (client.right + 1) + point.x];
    return letters;
}

// Maps the corner of the child's client area into the client coordinates of its parent. The answer
// comes from the real window, so it shows a move only once Windows has carried it out.
POINT PlaceOf(HWND child)
{
    POINT corner{};
    MapWindowPoints(child, GetParent(child), &corner, 1);
    return corner;
}

// Adds a filled box to a window's lasting drawing rather than to a DC, so that later paints
// include it. The pen has no colour, which leaves the box its fill alone, and the changed area is
// invalidated only after the object is complete.
void RecordBox(GraphicObject& drawing, const RECT& box, char colour)
{
    drawing.pen.colour = NoColour;
    Rectangle(drawing.BeginShape(box.left, box.top, box.right - box.left, box.bottom - box.top, ColourOfLetter(colour)),
              box.left, box.top, box.right, box.bottom);
    drawing.EndObject();
    drawing.InvalidateChanged();
}

TEST(ClientPainting, LaysWallpaperAndDrawingOverTheBackground)
{
    const std::string paper = RunOwnFile("paper.bmp");
    std::ofstream{paper, std::ios::binary} << BmpFile("RG/RG", 24);
    const Opened window{Window("Paper", At(0, 0, 100, 60), Color(ColourOfLetter('B')))};
    Play({});
    RECT client;
    GetClientRect(HwndOf(window), &client);
    // The left column of a picture 2 pixels wide when it is centred. In a client of 100 x 60 the
    // picture covers 49,29 to 51,31, so this point is 49,30 and shows red.
    const POINT middle{(client.right - 2) / 2, client.bottom / 2};
    const auto sample = [&] { return Painted(window, {{0, 0}, {1, 0}, middle, {client.right - 1, 0}, {12, 12}}); };
    RecordBox(*ScreenOf(window).scroller, {10, 10, 20, 20}, 'Y');
    EXPECT_EQ(sample(), "BBBBY");

    Write(ScreenOf(window), Prop::WallPaper, paper.c_str());
    // Stretched over the client, the picture's red column fills the left half and the green one
    // the right half. The middle point lies just left of the border between them, and the yellow
    // box stays on top.
    EXPECT_EQ(sample(), "RRRGY");
    Write(ScreenOf(window), Prop::Centered, 1);
    EXPECT_EQ(sample(), "BBRBY");
    Write(ScreenOf(window), Prop::Tiled, 1);
    // Tiled, the picture repeats at its own size, so the first two pixels are its red and its
    // green column, where stretching gave two red ones.
    Write(ScreenOf(window), Prop::Centered, 0);
    EXPECT_EQ(sample().substr(0, 2), "RG");
    EXPECT_EQ(Read(ScreenOf(window), Prop::WallPaper), paper);

    DeleteFileA(paper.c_str());
    // A file that cannot be loaded also takes the former wallpaper away: the background shows
    // again and the name reads back empty, but the way of laying it, Tiled, keeps its value.
    Write(ScreenOf(window), Prop::WallPaper, "missing.bmp");
    EXPECT_EQ(sample(), "BBBBY");
    EXPECT_EQ(Read(ScreenOf(window), Prop::WallPaper), "");
    EXPECT_EQ(Read(ScreenOf(window), Prop::Tiled), "1");
}

TEST(ClientPainting, WithoutAColourTheBackgroundIsTheSystemsChoice)
{
    for (const bool gray : {true, false}) {
        const Opened window{gray ? Window("Gray", At(0, 0, 40, 20), Gray) : Window("Plain", At(0, 0, 40, 20))};
        Play({});
        const Canvas canvas{10, 10};
        EXPECT_EQ(SendMessageA(HwndOf(window), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc()), 0), 1);
        EXPECT_EQ(canvas.At(5, 5), GetSysColor(gray ? COLOR_BTNFACE : COLOR_WINDOW)) << gray;

        // Nothing to erase is still erased.
        const Owned<HRGN> nothing{CreateRectRgn(0, 0, 0, 0)};
        const Canvas clipped{10, 10};
        // With an empty clip region no pixel can be painted, yet the answer must still be 1, since
        // 0 would tell Windows that the background is left to be erased.
        SelectClipRgn(clipped.dc(), nothing.get());
        EXPECT_EQ(SendMessageA(HwndOf(window), WM_ERASEBKGND, reinterpret_cast<WPARAM>(clipped.dc()), 0), 1);
    }
}

TEST(ClientPainting, ASystemColourValueFillsWithThatColour)
{
    const Canvas canvas{4, 4};
    const RECT area{0, 0, 4, 4};
    const ClipInfo clip{nullptr, canvas.dc(), ClipPass::Erase};
    // The sign bit marks the value as the index of a system colour, held in the low bits:
    // COLOR_HIGHLIGHT is 13, which makes 0x8000000D. A plain RGB value has a zero top byte and so
    // is never taken for an index.
    clip.FillColour(&area, INT32_MIN | COLOR_HIGHLIGHT);
    EXPECT_EQ(canvas.At(2, 2), GetSysColor(COLOR_HIGHLIGHT));
    clip.FillColour(&area, ColourOfLetter('G'));
    EXPECT_EQ(canvas.At(2, 2), ColourOfLetter('G'));
}

TEST(Wallpaper, ReportsWhatItCoversOpaquely)
{
    const PictureFile solid{RunOwnFile("solid.bmp"), BmpFile(Sketch{4, 2, "RGRGRGRG"}, 24)};
    const PictureFile holey{RunOwnFile("holey.png"), PngFile(Sketch{4, 2, "R.RGRGRG"}, false)};
    const Opened window{Window("Paper", At(0, 0, 40, 20))};
    Wallpaper paper;
    const RECT area{0, 0, 10, 6};
    // Gives the answer and the opaque part as one text, such as 1:2,1,9,5. The answer is 1 only
    // when the part covers the whole clip. The part starts as 1,1,1,1, so a call that left it
    // untouched would show.
    const auto opaque = [&](const RECT& clip) {
        RECT part{1, 1, 1, 1};
        const bool covers = paper.GetOpaqueRect(&area, &clip, &part);
        return std::to_string(covers) + ":" + std::to_string(part.left) + "," + std::to_string(part.top) + "," +
               std::to_string(part.right) + "," + std::to_string(part.bottom);
    };
    EXPECT_EQ(opaque({0, 0, 10, 6}), "0:0,0,0,0");
    EXPECT_EQ(paper.CoverKind(), Wallpaper::IndependentOfSize);

    paper.SetProperty(Prop::WallPaper, solid.name().c_str(), nullptr, &ScreenOf(window));
    EXPECT_EQ(opaque({2, 1, 9, 5}), "1:2,1,9,5");
    EXPECT_EQ(paper.CoverKind(), Wallpaper::StretchedOpaque);
    paper.SetProperty(Prop::Centered, "1", nullptr, &ScreenOf(window));
    EXPECT_EQ(paper.CoverKind(), Wallpaper::Partial);
    // The picture lies at 3,2 to 7,4.
    EXPECT_EQ(opaque({3, 2, 7, 4}), "1:3,2,7,4");
    // The clip overlaps the picture only from 3,2 to 5,3. That part is reported, but the answer is
    // 0 because the rest of the clip is not covered.
    EXPECT_EQ(opaque({0, 0, 5, 3}), "0:3,2,5,3");
    const RECT small{0, 0, 2, 1};
    RECT part;
    EXPECT_TRUE(paper.GetOpaqueRect(&small, &small, &part)); // larger than the area, so it covers all of it
    EXPECT_TRUE(EqualRect(&part, &small));
    // Centered is still on here; tiling wins over it, and tiles starting from the corner do not
    // shift when the area changes its size.
    paper.SetProperty(Prop::Tiled, "1", nullptr, &ScreenOf(window));
    EXPECT_EQ(paper.CoverKind(), Wallpaper::IndependentOfSize);

    paper.SetProperty(Prop::WallPaper, holey.name().c_str(), nullptr, &ScreenOf(window));
    // With tiling off, the picture is centred again. Its one transparent pixel is enough for no
    // part to be reported as opaque.
    paper.SetProperty(Prop::Tiled, "0", nullptr, &ScreenOf(window));
    EXPECT_EQ(opaque({0, 0, 10, 6}), "0:0,0,0,0");
    EXPECT_EQ(paper.CoverKind(), Wallpaper::Partial);
    paper.Clear();
}

TEST(ClientPainting, APaletteTakesTheColoursOfTheDrawing)
{
    const Opened window{Window("Palette", At(0, 0, 100, 60))};
    RecordBox(*ScreenOf(window).scroller, {0, 0, 5, 5}, 'Y');
    WindowPalette palette{10, 236};
    EXPECT_FALSE(palette.OnPaletteMessage(window->hwnd, &ScreenOf(window)));
    PALETTEENTRY entries[2];
    // Two entries are asked for from index 20 but only one is there, so the palette ends with the
    // single colour of the drawing, after 20 others.
    ASSERT_EQ(GetPaletteEntries(palette.Handle(), 20, 2, entries), 1u);
    EXPECT_EQ(RGB(entries[0].peRed, entries[0].peGreen, entries[0].peBlue), ColourOfLetter('Y'));
}

TEST(ScrollAxis, StaysInItsRange)
{
    WindowScrollAxis axis{SB_VERT};
    axis.total = 1000;
    axis.page = 100;
    // One wheel notch towards the user, -120, moves forward by 4 in lines. By pages it moves 88
    // and not the full 100, so a strip of the former view stays visible.
    EXPECT_EQ(axis.ScrollBy(-120, ScrollMode::Line), 4);
    EXPECT_EQ(axis.ScrollBy(-120, ScrollMode::Page), 88);
    axis.BeginPan();
    EXPECT_EQ(axis.ScrollBy(-10, ScrollMode::Pan), 10);
    // Pan distances count from BeginPan and not from the last call: after 10, a distance of 15
    // moves only the 5 that are missing.
    EXPECT_EQ(axis.ScrollBy(-15, ScrollMode::Pan), 5);

    axis.page = 400;
    // The last position is total less page, 1000 - 400 = 600, so 700 is cut to 600 and the
    // position on the scale to 255 is at its end.
    axis.SetPosition(700);
    EXPECT_EQ(std::pair(axis.position, axis.ScrollPosition255()), std::pair(600, 255));
    // MakeVisible returns the distance moved and goes no further than it must. The view is 600 to
    // 1000, so 650 to 700 needs nothing; 500 to 550 pulls it back to 500, and 900 to 950 then
    // pushes it on to 550.
    EXPECT_EQ(axis.MakeVisible(650, 700), 0);
    EXPECT_EQ(axis.MakeVisible(500, 550), -100);
    EXPECT_EQ(axis.MakeVisible(900, 950), 50);
    // A range of 600 cannot fit into a page of 400, so its middle is put in the middle of the
    // view: 500 - 200 = 300.
    axis.MakeVisible(200, 800);
    EXPECT_EQ(axis.position, 300);
    axis.total = 400;
    EXPECT_EQ(axis.SetPosition(0), 0);
}

TEST(Scrolling, MovesScrollingControlsTheDrawingAndTheBar)
{
    const Opened window{Window("Scroll", At(0, 0, 100, 60), VScroll, Color(ColourOfLetter('W')),
                               Probe(Feq(1), At(40, 10, 20, 10), Scroll), Probe(Feq(2), At(70, 10, 20, 10)))};
    Play({});
    Scroller& scroller = *ScreenOf(window).scroller;
    const HWND client = HwndOf(window);
    // The property reads empty while there is nothing to scroll. The box recorded next ends at
    // 1000, which gives the axis its total and turns scrolling on.
    EXPECT_EQ(Read(ScreenOf(window), Prop::VScrollPos), "");
    RecordBox(scroller, {0, 990, 10, 1000}, 'R');
    ASSERT_TRUE(scroller.ScrollsVertically());

    const int page = scroller.verticalAxis.page;
    const POINT scrolling = PlaceOf(HwndOf(window, 1));
    const POINT fixed = PlaceOf(HwndOf(window, 2));
    const HWND barWindow = scroller.Window();
    // Each step starts from the origin the one before has left. A line is a 24th of the page,
    // rounded to the nearest: a page of 100 gives 112 / 24 = 4. The thumb's position travels in
    // the high word, and a line up from the top stays at 0.
    const std::pair<WPARAM, int> steps[] = {{SB_LINEDOWN, (page + 12) / 24},
                                            {MAKEWPARAM(SB_THUMBTRACK, 300), 300},
                                            {SB_TOP, 0},
                                            {SB_LINEUP, 0},
                                            {SB_BOTTOM, 1000 - page}};
    for (const auto& [request, origin] : steps) {
        SendMessageA(barWindow, WM_VSCROLL, request, 0);
        EXPECT_EQ(scroller.ScrollOriginY(), origin);
        EXPECT_EQ(GetScrollPos(barWindow, SB_VERT), origin);
        EXPECT_EQ(PlaceOf(HwndOf(window, 1)).y, scrolling.y - origin);
        EXPECT_EQ(PlaceOf(HwndOf(window, 2)).y, fixed.y);
    }
    // At the end of the range the drawing's row 1000 lies just below the client, so page - 5 shows
    // row 995, inside the red box, and page - 15 shows row 985, above it.
    EXPECT_EQ(Painted(window, {{5, page - 5}, {5, page - 15}}), "RW");
    Play({});
    EXPECT_EQ(GetPixel(WindowDC{client}.get(), 5, page - 5), ColourOfLetter('R'));
    EXPECT_EQ(Read(ScreenOf(window), Prop::VScrollPos), "255");

    Write(ScreenOf(window), Prop::VScrollPos, -5);
    EXPECT_EQ(scroller.ScrollOriginY(), 0);
    const POINT inside = user::PointIn(client, 5, 5);
    // Two notches make two 24ths of the page, rounded once as a 12th: a page of 100 gives 106 / 12
    // = 8. The message carries screen coordinates, so the point is converted first.
    SendMessageA(client, WM_MOUSEWHEEL, MAKEWPARAM(0, -240), MAKELPARAM(inside.x, inside.y));
    EXPECT_EQ(scroller.ScrollOriginY(), (page + 6) / 12);
    const RECT wanted{0, 500, 10, 520};
    scroller.MakeRectVisible(&wanted);
    // The wanted rectangle lies below the view, so the view moves only until both bottom edges
    // meet: with a page of 100 it shows 420 to 520.
    EXPECT_EQ(scroller.ScrollOriginY(), 520 - page);
}

// The range of a window's bar, or 0 when it has none.
int BarRange(HWND window, int bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    return GetScrollInfo(window, bar, &info) ? info.nMax : 0;
}

TEST(Scrolling, AWindowOpensWithTheAreaOfTheScrollingControlsItShows)
{
    // Of the probes beyond the client, only the first counts: the second is hidden and the third does not scroll.
    const auto window = [](auto... bars) {
        return Window(Pixels, "Area", At(0, 0, 100, 60), bars..., Probe(Feq(1), At(10, 200, 20, 10), Scroll),
                      Probe(Feq(2), At(10, 300, 20, 10), Scroll, Hide), Probe(Feq(3), At(10, 400, 20, 10)));
    };
    struct Case {
        const char* what;
        Node structure;
        bool barAtOnce;
    };
    const Case cases[] = {{"no bar", window(), false}, {"a bar", window(VScroll), true}};
    for (const auto& [what, structure, barAtOnce] : cases) {
        const Opened opened{structure};
        Scroller& scroller = *ScreenOf(opened).scroller;
        RECT client;
        GetClientRect(scroller.Window(), &client);
        // The first probe ends at 200 + 10 = 210. Counting the hidden one would give 310, and the
        // one that does not scroll 410. The area is known even without a bar, so a bar switched on
        // later finds its range ready.
        EXPECT_EQ(scroller.usedArea.bottom, 210) << what;
        EXPECT_EQ(scroller.verticalAxis.page, client.bottom) << what;
        EXPECT_EQ(scroller.ScrollsVertically(), barAtOnce) << what;
        EXPECT_EQ(BarRange(scroller.Window(), SB_VERT), barAtOnce ? 210 : 0) << what;

        // A bar switched on later takes the same area.
        Write(ScreenOf(opened), Prop::VScroll, 1);
        EXPECT_TRUE(scroller.ScrollsVertically()) << what;
        EXPECT_EQ(BarRange(scroller.Window(), SB_VERT), 210) << what;
        EXPECT_EQ(scroller.verticalAxis.total, 210) << what;
    }
}

TEST(DeferredMoves, WaitForTheirBatch)
{
    const Opened window{
        Window("Moves", At(0, 0, 100, 60), Probe(Feq(1), At(0, 0, 20, 10)), Probe(Feq(2), At(0, 20, 20, 10)))};
    Play({});
    THREAD* thread = ThreadSlot::Get();
    const HWND child = HwndOf(window, 1);
    // The answer, and where the control then is.
    const auto move = [&](int x, UINT flags = 0) {
        const int atOnce = THREAD$DeferWindowPos(thread, &ProbeOf(window, 1), child, nullptr, x, 0, 0, 0,
                                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
        return std::pair<int, int>{atOnce, PlaceOf(child).x};
    };
    // A positive count serves one batch: the first two moves wait, the third completes the batch
    // and puts the control at 3, and the fourth is carried out at once and answers 1.
    THREAD$SetDeferMove(thread, 3);
    EXPECT_EQ(move(1), std::pair(0, 0));
    EXPECT_EQ(move(2), std::pair(0, 0));
    EXPECT_EQ(move(3), std::pair(0, 3));
    EXPECT_EQ(move(4), std::pair(1, 4));

    // A negative count starts a new batch after each full one, so 5 waits, 6 completes the pair
    // and 7 waits again. The 0 returned is the former count, already used up.
    EXPECT_EQ(THREAD$SetDeferMove(thread, -2), 0);
    EXPECT_EQ(move(5), std::pair(0, 4));
    EXPECT_EQ(move(6), std::pair(0, 6));
    EXPECT_EQ(move(7), std::pair(0, 6));
    // A request that shows the window does not join the waiting batch: 7 is carried out first, and
    // 8 then waits by itself until the next SetDeferMove carries it out.
    EXPECT_EQ(move(8, SWP_SHOWWINDOW), std::pair(0, 7));
    EXPECT_EQ(THREAD$SetDeferMove(thread, 5), -2);
    EXPECT_EQ(PlaceOf(child).x, 8);

    // A control that goes while its move waits spoils nothing.
    THREAD$DeferWindowPos(thread, &ProbeOf(window, 2), HwndOf(window, 2), nullptr, 9, 9, 9, 9, SWP_NOZORDER);
    DestroyField(ProbeOf(window, 2));
    move(9);
    // Flushing carries out what waits and also ends the deferring, so the count reads 0 and the
    // next move is carried out at once.
    THREAD$FlushDeferredMoves(thread);
    EXPECT_EQ(PlaceOf(child).x, 9);
    EXPECT_EQ(THREAD$GetDeferMove(thread), 0);

    // While this is set the move itself still happens, but the control ends up hidden although
    // SWP_SHOWWINDOW asks for the opposite. The setting is shared by the whole program and must be
    // put back for later tests.
    systemSettings.hide = true;
    EXPECT_EQ(move(10, SWP_SHOWWINDOW), std::pair(1, 10));
    systemSettings.hide = false;
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST(WindowUtilities, FindTabStopsAndObjects)
{
    const Opened window{
        Window("Tabs", At(0, 0, 100, 60), Probe(Feq(1)), Probe(Feq(2), Disable), Probe(Feq(3)), Probe(Feq(4), Hide))};
    Play({});
    const HWND client = HwndOf(window);
    using namespace TabSearch;
    // Each case holds the start, the flags and the expected control, with 0 for none. Only 1 and 3
    // can be reached, as 2 is disabled and 4 hidden, but a search may still start from 2.
    const unsigned cases[][3] = {{1, 0, 3},        {3, 0, 1},        {3, NoWrap, 0},   {0, 0, 1},
                                 {0, Backward, 3}, {1, Backward, 3}, {2, Backward, 1}, {1, Backward | NoWrap, 0}};
    for (const auto [from, flags, to] : cases) {
        EXPECT_EQ(NextTabStopChild(client, from ? HwndOf(window, from) : nullptr, flags),
                  to ? HwndOf(window, to) : nullptr)
            << from << " with " << flags;
    }
    for (const auto& [from, to] : {std::pair{1, 3}, {3, 1}, {0, 3}})
        EXPECT_EQ(PrevTabStopChild(client, from ? HwndOf(window, from) : nullptr), HwndOf(window, to)) << from;
    ASSERT_EQ(GetFocus(), HwndOf(window, 1));
    EXPECT_EQ(NextFocusChild(client, &ScreenOf(window)), HwndOf(window, 3));
    EXPECT_EQ(WslObjectFromHwnd(HwndOf(window, 3)), &ProbeOf(window, 3));
    EXPECT_EQ(WslObjectFromHwnd(GetDesktopWindow()), nullptr);
    EXPECT_EQ(OwnClassObject(window->hwnd), &ScreenOf(window));
    EXPECT_EQ(GetExtraObject(client), &ScreenOf(window));
    EXPECT_FALSE(IsMorClassWindow(GetDesktopWindow()));
    EXPECT_EQ(Wsl$GetActiveWindow(), window->hwnd);
}

// What a window's property or, without one, its answer to the query says is its control.
control* AskedObject(HWND window)
{
    // The property goes first, and the message is sent only where it is absent. A window that
    // leaves the message to DefWindowProc answers 0, which becomes a null control.
    if (void* property = GetPropA(window, FieldPropertyName))
        return static_cast<control*>(property);
    return reinterpret_cast<control*>(SendMessageA(window, QueryFieldMessage(), 0, 0));
}

TEST(WindowUtilities, FindTheControlOfEveryKindAsItsWindowTellsIt)
{
    // The controls are bound to these two variables, so they are declared before the window and
    // outlive it.
    int number = 1;
    char text[20] = "abc";
    const Opened window{Window(
        Pixels, "Kinds", At(0, 0, 400, 300), String("s", Feq(1)), Prompt("&p", Feq(2)), Image(Feq(3)), Region(Feq(4)),
        Box(Feq(5)), Panel(Feq(6)), Progress(Feq(7), Use(number)), Slider(Feq(8), Range(0, 9), Use(number)),
        Button("b", Feq(9)), Check("c", Feq(10), Use(number)), State3("t", Feq(11), Use(number)),
        Option("o", Feq(12), Use(number), Radio("r", Feq(13))), Group("g", Feq(14), Entry("@s9", Feq(15), Use(text))),
        Spin("@n3", Feq(16), Range(0, 9), Use(number)), Text(Feq(17), Use(text)), Text(Feq(18), Single, Use(text)),
        Text(Feq(19), Single, Rtf, Use(text)), List(Feq(20), FromText("x|y")),
        DropList(Feq(21), Drop(2), Use(text), FromText("x|y")), Combo("@s5", Feq(22), Use(text), FromText("x|y")),
        DropCombo("@s5", Feq(23), Drop(2), Use(text), FromText("x|y")),
        Sheet(Feq(24), At(0, 200, 200, 90), Tab("a", Feq(25), Probe(Feq(26)))))};
    Play({});
    for (int feq = 1; feq <= 26; ++feq) {
        const control* made = AsControl(window->GetFieldData(feq));
        ASSERT_NE(made, nullptr) << feq;
        // A control without a window of its own has no handle to look up, so only its existence is
        // checked.
        if (made->hwnd) {
            EXPECT_EQ(WslObjectFromHwnd(made->hwnd), made) << feq;
        }
    }
    std::vector<HWND> windows;
    // EnumChildWindows also visits the children of children, which brings in the inner windows of
    // controls and the probe on the tab. The callback captures nothing, so the list travels
    // through the LPARAM.
    EnumChildWindows(
        window->hwnd,
        [](HWND child, LPARAM found) WINAPI {
            reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    EXPECT_GT(windows.size(), 26u);
    for (const HWND child : windows)
        EXPECT_EQ(WslObjectFromHwnd(child), AskedObject(child)) << child;
}

TEST(GdiWrappers, AWordArrayGrowsWithZerosToWhereSomethingIsStored)
{
    DWordArray array;
    // All steps work on the same array, so each expected list builds on the one before. Inserting
    // at 8 into six values first adds zeros at 6 and 7.
    const std::pair<std::function<void()>, std::vector<DWORD>> steps[] = {
        {[&] { array.SetAtGrow(3, 7); }, {0, 0, 0, 7}},
        {[&] { array.SetAtGrow(1, 5); }, {0, 5, 0, 7}},
        {[&] { array.InsertAt(1, 9, 2); }, {0, 9, 9, 5, 0, 7}},
        {[&] { array.InsertAt(8, 4); }, {0, 9, 9, 5, 0, 7, 0, 0, 4}},
        {[&] { array.RemoveAt(1, 2); }, {0, 5, 0, 7, 0, 0, 4}},
    };
    for (const auto& [step, values] : steps) {
        step();
        EXPECT_EQ(array.values, values);
    }
}

TEST(WindowUtilities, APopUpAtTheEdgeOpensAboveItsPoint)
{
    RECT work;
    SystemWorkArea(&work);
    const POINT at{work.right - 10, work.bottom - 20};
    RECT popup{at.x, at.y, at.x + 50, at.y + 100};
    // The popup is pushed left until it fits but flipped upwards, so that it does not cover its
    // point. In a work area ending at 1920,1040 the point is 1910,1020 and the popup lands at
    // 1870,920 to 1920,1020.
    FitRectToWorkArea(at.x, at.y, &popup);
    const RECT expected{work.right - 50, at.y - 100, work.right, at.y};
    EXPECT_TRUE(EqualRect(&popup, &expected));
}

TEST(WindowUtilities, TidySeparators)
{
    const auto make = [](std::string_view items) {
        const HMENU menu = CreatePopupMenu();
        // Each entry gets its own letter as its identifier, separators included, so the menu can
        // be read back as text. A submenu has no such identifier and is read as an arrow.
        for (const char item : items)
            AppendMenuA(menu, item == '-' ? MF_SEPARATOR : MF_STRING, item, "item");
        return menu;
    };
    const auto read = [](HMENU menu) {
        std::string items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            items += GetSubMenu(menu, i) ? '>' : static_cast<char>(GetMenuItemID(menu, i));
        return items;
    };
    const Owned<HMENU> menu{make("--a--b-c-")};
    const HMENU inner = make("-defghijk--");
    // Once attached, the inner menu belongs to the outer one and is destroyed with it, so it needs
    // no owner here.
    AppendMenuA(menu.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "more");
    // Separators at the start and the end go and doubled ones become one, in submenus too. The
    // outer menu is then a-b-c-> and keeps its last separator, because the submenu follows it; the
    // next call removes the one before c.
    TidyMenuSeparators(menu.get());
    RemoveSeparatorBefore(menu.get(), 'c');
    EXPECT_EQ(read(menu.get()), "a-bc->");
    EXPECT_EQ(read(inner), "defghijk");
}

} // namespace
