// IMAGE: pictures of every format from files, resources and memory; sizes, scrolling, animation and the clipboard;
// a broken picture; drawing aimed at the control; and printing.
#include "../../reports/report_files.h"
#include "support/canvas.h"
#include "support/pictures/picture_files.h"
#include "support/queues.h"
#include "support/run_files.h"
#include "support/window/properties.h"
#include "support/window/painted_letters.h"
#include "support/window/window_script.h"

#include <morvane/any.h>
#include <morvane/control.h>
#include <morvane/property_access.h>
#include <morvane/ufo.h>
#include <morvane/drawing.h>
#include <morvane/field_statements.h>
#include <morvane/open_close.h>
#include <morvane/program_services.h>
#include <morvane/reportscreen.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

namespace {

using namespace decl;

constexpr int Picture = 1;

// The window is a white 300 by 200 pixel area, so a W in an expected string means that nothing was
// painted over that point.
Node White(const auto&... parts)
{
    return Window("Images", Pixels, At(0, 0, 300, 200), Color(ColourOfLetter('W')), parts...);
}

// Gives one letter per point, in the order of the points. The points are counted from the window's
// corner, not the control's: an image placed at (10, 10) has its first pixel at {10, 10}.
std::string Painted(const Opened& window, std::initializer_list<POINT> points)
{
    return PaintedLetters(HwndOf(window), points);
}

RECT PlaceOf(HWND child)
{
    RECT place;
    GetWindowRect(child, &place);
    // GetWindowRect answers in screen coordinates. A RECT has the layout of two POINTs, so both
    // corners are mapped in one call, from the screen (nullptr) to the parent's client area.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::pair<long, long> SizeOf(HWND child)
{
    const RECT place = PlaceOf(child);
    return {place.right - place.left, place.bottom - place.top};
}

// Left half red, right half blue.
const Sketch halves{8, 4, "RRRRBBBBRRRRBBBBRRRRBBBBRRRRBBBB"};

// Without a size the control takes the picture's 8 by 4. With only a width of 16 the height
// follows the proportions: 16 * 4 / 8 = 8.
TEST(Image, TakesThePicturesSizeOrKeepsItsProportions)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(1), At(10, 10)), Image(file.name(), Feq(2), At(40, 10, 16)))};
    EXPECT_EQ(SizeOf(HwndOf(window, 1)), (std::pair{8L, 4L}));
    EXPECT_EQ(SizeOf(HwndOf(window, 2)), (std::pair{16L, 8L}));
    // The image's own window stays hidden, yet the picture is seen below: it is painted as part of
    // the parent window.
    EXPECT_FALSE(IsWindowVisible(HwndOf(window, 1)));
    // {10, 10} and {17, 13} are the first and last pixels of the 8 by 4 picture; {55, 17} is the
    // last one of the 16 by 8 picture. {9, 9} lies just outside and must stay white.
    EXPECT_EQ(Painted(window, {{10, 10}, {17, 13}, {41, 11}, {55, 17}, {9, 9}}), "RBRBW");
    EXPECT_EQ(Get(1, Prop::Text), file.name());
    EXPECT_EQ(Get(1, Prop::MaxWidth), "8");
}

// One control takes the pictures in turn through its Text property, so each load also has to
// replace the picture before it.
TEST(Image, ShowsEveryFormatFromAFile)
{
    const Opened window{White(Image(Feq(Picture), At(10, 10, 32, 32)))};
    const Sketch red{4, 4, std::string(16, 'R')};
    const std::pair<std::string, std::string> files[] = {
        {"red.bmp", BmpFile(red, 24)},    {"red8.bmp", BmpFile(red, 8)},
        {"red.png", PngFile(red, false)}, {"red.gif", GifFile(4, 4, {{.pixels = red}})},
        {"red.pcx", PcxFile(red, 8, 1)},  {"red.ico", IconFile(red)},
        {"red.wmf", WmfFile(red)},        {"red.emf", EmfFile(red)},
    };
    for (const auto& [name, bytes] : files) {
        const PictureFile file{RunOwnFile(name), bytes};
        Set(Picture, Prop::Text, file.name());
        EXPECT_EQ(Get(Picture, Prop::Text), file.name());
        // An icon keeps its own size in the corner; every other format fills the control.
        const bool icon = name.ends_with(".ico");
        // The control covers 10 to 41 both ways, so {40, 40} is red only if the picture was
        // stretched. The 4 by 4 icon ends at 13, hence the nearer point {12, 12}.
        EXPECT_EQ(Painted(window, {{11, 11}, icon ? POINT{12, 12} : POINT{40, 40}}), "RR") << name;
    }
    // JPEG is lossy, so its red need not be the exact red a letter stands for. The test therefore
    // draws the window into a canvas and checks the colour's parts against limits, at the
    // control's centre: 10 + 32 / 2 = 26.
    const PictureFile jpeg{RunOwnFile("red.jpg"), JpegFile(red)};
    Set(Picture, Prop::Text, jpeg.name());
    RECT client;
    GetClientRect(HwndOf(window), &client);
    const Canvas canvas{client.right, client.bottom};
    SendMessageA(HwndOf(window), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
    const COLORREF middle = canvas.At(26, 26);
    EXPECT_GT(GetRValue(middle), 200);
    EXPECT_LT(GetGValue(middle) + GetBValue(middle), 80);
}

TEST(Image, FromAResourceAndFromAGlobalBlock)
{
    const Opened window{White(Image(Feq(Picture), At(10, 10, 20, 20)))};
    // No file of that name: the program's resource.
    Set(Picture, Prop::Text, "logo.bmp");
    EXPECT_EQ(Get(Picture, Prop::Text), "logo.bmp");
    EXPECT_EQ(Painted(window, {{11, 11}, {28, 11}, {11, 28}, {28, 28}}), "RGBW");

    const std::string bytes = PngFile(halves, false);
    // A movable block has no fixed address. It is locked only while the bytes are copied in, and
    // the control is given the handle, not a pointer.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    Set(Picture, Prop::ImageBlob, static_cast<long>(reinterpret_cast<std::intptr_t>(block)));
    // The name of the earlier picture is gone, because this one comes from memory and has none.
    EXPECT_EQ(Get(Picture, Prop::Text), "");
    EXPECT_EQ(Painted(window, {{11, 11}, {28, 28}}), "RB");
    // The block stays the program's.
    EXPECT_EQ(GlobalFree(block), nullptr);
    // An empty block leaves no picture.
    const HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    // For a size of zero GMEM_MOVEABLE gives a handle that is not null but has no memory behind
    // it, so this differs from passing no handle at all.
    Set(Picture, Prop::ImageBlob, static_cast<long>(reinterpret_cast<std::intptr_t>(empty)));
    EXPECT_EQ(Get(Picture, Prop::MaxWidth), "");
    GlobalFree(empty);
}

TEST(Image, ABrokenPictureDoesNoHarmAndShowsAFrame)
{
    const PictureFile broken{RunOwnFile("broken.png"), "\x89PNG\r\n\x1a\n this is not the rest of one"};
    // With the usual 54 bytes of headers, 6 bytes of pixels are left, where 4 rows of 8 pixels at
    // 3 bytes need 96. The headers are whole, and the data breaks off.
    const PictureFile shortBmp{RunOwnFile("short.bmp"), BmpFile(halves, 24).substr(0, 60)};
    const Opened window{White(Image(broken.name(), Feq(Picture), At(10, 10, 20, 20)))};
    EXPECT_EQ(Get(Picture, Prop::Text), "");
    // The corners {10, 10} and {29, 29} of the 20 by 20 control are black and its middle is still
    // the window's white: a frame with nothing in it.
    EXPECT_EQ(Painted(window, {{10, 10}, {29, 29}, {20, 20}}), "KKW");
    for (const std::string& name : {shortBmp.name(), std::string{"missing.gif"}, std::string{}}) {
        Set(Picture, Prop::Text, name);
        EXPECT_EQ(Get(Picture, Prop::Text), "") << name;
        EXPECT_EQ(Get(Picture, Prop::MaxWidth), "") << name;
        EXPECT_EQ(Get(Picture, Prop::Angle), "0") << name;
        // With no picture to turn or to copy, both settings must pass without effect, and the
        // frame must still be there afterwards.
        Set(Picture, Prop::Angle, 900);
        Set(Picture, Prop::ClipBits, 1);
        EXPECT_EQ(Painted(window, {{10, 10}, {20, 20}}), "KW") << name;
    }
    // Drawing into it takes the frame's place.
    Mor$SETTARGET(window.get(), Picture);
    // Mor$BOX takes its text from the value stack, so a string has to be pushed before the call
    // even when the box is to show none.
    Mor$PushCString("");
    Mor$BOX(0, 0, 20, 20, ColourOfLetter('G'), 0);
    Mor$SETTARGET(nullptr, 0);
    EXPECT_EQ(Painted(window, {{10, 10}, {20, 20}}), "KG");
}

TEST(Image, DrawingAimedAtItLiesOverThePicture)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 40, 20)))};
    Mor$SETTARGET(window.get(), Picture);
    Mor$SETPENCOLOR(NoColour);
    Mor$PushCString("");
    // The box is placed from the control's corner: 2 to 7 in the control is 12 to 17 in the
    // window, so {14, 14} is yellow while {11, 11} still shows the red picture. Without a pen
    // colour the box has no outline.
    Mor$BOX(2, 2, 6, 6, ColourOfLetter('Y'), 0);
    Mor$SETTARGET(nullptr, 0);
    EXPECT_EQ(Painted(window, {{14, 14}, {11, 11}, {45, 25}}), "YRB");
}

TEST(Image, ScrollBarsShowItsWindowAndScrollALargerPicture)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 40, 30)))};
    const HWND image = HwndOf(window, Picture);
    Play({});
    EXPECT_FALSE(IsWindowVisible(image));
    // This makes the picture 400 wide in a control 40 wide, which gives it something to scroll.
    // The scroll position stays empty until there is a scroll bar.
    Set(Picture, Prop::MaxWidth, 400);
    EXPECT_EQ(Get(Picture, Prop::MaxWidth), "400");
    EXPECT_EQ(Get(Picture, Prop::HScrollPos), "");
    // Scroll bars need a real window, so switching one on makes the hidden window visible.
    Set(Picture, Prop::HScroll, 1);
    EXPECT_TRUE(IsWindowVisible(image));
    EXPECT_TRUE(GetWindowLongA(image, GWL_STYLE) & WS_HSCROLL);
    EXPECT_EQ(Get(Picture, Prop::HScrollPos), "0");
    EXPECT_EQ(Get(Picture, Prop::XOrigin), "0");
    // The position runs from 0 to 255 whatever the picture's width. At 255 the picture's right
    // edge meets the window's, so the origin is 400 less the client width, which would be 360 for
    // a client 40 wide.
    Set(Picture, Prop::HScrollPos, 255);
    EXPECT_EQ(Get(Picture, Prop::HScrollPos), "255");
    RECT client;
    GetClientRect(image, &client);
    EXPECT_EQ(Get(Picture, Prop::XOrigin), std::to_string(400 - client.right));
    Set(Picture, Prop::XOrigin, 10);
    EXPECT_EQ(Get(Picture, Prop::XOrigin), "10");
    // What the window shows at its left is the picture 10 pixels in: the red half.
    const Canvas canvas{client.right, client.bottom};
    // The canvas's device context goes along in wParam, and the control draws into it, so that its
    // own window can be sampled rather than the parent's painting.
    SendMessageA(image, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    EXPECT_EQ(canvas.At(1, 1), ColourOfLetter('R'));
    Set(Picture, Prop::Disable, 1);
    SendMessageA(image, WM_PAINT, reinterpret_cast<WPARAM>(canvas.dc()), 0);
    EXPECT_NE(canvas.At(1, 1), ColourOfLetter('R')) << "a disabled picture is greyed in its own window too";
    Set(Picture, Prop::Disable, 0);
    Set(Picture, Prop::HScroll, 0);
    EXPECT_FALSE(IsWindowVisible(image));
    // With the scroll bar gone the window was hidden again; Active is a second, separate reason
    // for it to be shown.
    Set(Picture, Prop::Active, 1);
    EXPECT_TRUE(IsWindowVisible(image));
    EXPECT_EQ(Get(Picture, Prop::Active), "1");
}

TEST(Image, TiledAndCenteredTakeTurns)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 40, 20), Centered))};
    // Switching off a mode that is not on must leave the other one alone. Centred, the 8 by 4
    // picture starts at 10 + (40 - 8) / 2 = 26 across and 10 + (20 - 4) / 2 = 18 down, so its last
    // column is 33.
    Set(Picture, Prop::Tiled, 0);
    EXPECT_EQ(Get(Picture, Prop::Centered), "1");
    // Centred, the picture keeps its size in the middle.
    EXPECT_EQ(Painted(window, {{11, 11}, {26, 18}, {33, 18}}), "WRB");
    Set(Picture, Prop::Tiled, 1);
    EXPECT_EQ(Get(Picture, Prop::Centered), "");
    EXPECT_EQ(Get(Picture, Prop::Tiled), "1");
    Mor$DISPLAY(Picture, Picture);
    // Tiles repeat every 8 pixels across and 4 down. Column 15 is 5 into the first tile, which is
    // blue; column 19 is 9 in, which is column 1 of the second tile, red again.
    EXPECT_EQ(Painted(window, {{11, 11}, {15, 11}, {19, 15}}), "RBR");
}

TEST(Image, AnAnimatedPictureRepaintsItsArea)
{
    const std::vector<GifFrameSketch> frames{{.pixels = "R", .delay = 5}, {.pixels = "G", .delay = 5}};
    const PictureFile file{RunOwnFile("blink.gif"), GifFile(1, 1, frames, 0)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 20, 20)))};
    std::string seen;
    Play({Until([&] {
        const std::string now = Painted(window, {{15, 15}});
        // Only a change of colour is noted, however often the same frame is sampled. Three letters
        // are needed to see the first frame come back after the second.
        if (seen.empty() || seen.back() != now[0])
            seen += now;
        return seen.size() >= 3;
    })});
    // The first sample may fall in either frame, so the expected order depends on the letter seen
    // first.
    EXPECT_EQ(seen.substr(0, 3), seen[0] == 'R' ? "RGR" : "GRG");
}

TEST(Image, CopiesItsPictureToTheClipboard)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 40, 20)))};
    // The clipboard is emptied first, so that a picture left there earlier cannot pass for the one
    // the control is to put there.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Set(Picture, Prop::ClipBits, 1);
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle from GetClipboardData still belongs to the clipboard: it is locked for reading
    // and unlocked, but not freed.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(GetClipboardData(CF_DIB)));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biWidth, 8);
    // A DIB stored from the top row down has a negative height, so only the amount is compared.
    EXPECT_EQ(std::abs(header->biHeight), 4);
    GlobalUnlock(GetClipboardData(CF_DIB));
    CloseClipboard();

    // Turned a quarter, the picture is 4 wide and 8 high.
    Set(Picture, Prop::Angle, 3600 + 900);
    EXPECT_EQ(Get(Picture, Prop::Angle), "900");
    EXPECT_EQ(Get(Picture, Prop::MaxWidth), "4");
    EXPECT_EQ(Get(Picture, Prop::MaxHeight), "8");
    // The angle it has already, and one that is no quarter turn, leave nothing to do: the picture stays.
    for (const int angle : {900, 450}) {
        Set(Picture, Prop::Angle, angle);
        EXPECT_EQ(Get(Picture, Prop::Angle), "900") << angle;
        EXPECT_EQ(Get(Picture, Prop::MaxWidth), "4") << angle;
        EXPECT_EQ(Get(Picture, Prop::MaxHeight), "8") << angle;
    }
}

TEST(Image, InAReportThePrintModeChoosesDrawingAFileOrBoth)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{
        Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
               Detail(Feq(10), At(0, 0, 300, 50), Image(file.name(), Feq(Picture), At(10, 10, 40, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    std::vector<int> modes{1, 3, 2};
    for (const int mode : modes) {
        Set(PropertyTarget{Picture, report}, Prop::PrintMode, mode);
        // The detail is printed once for each mode, with the mode that is set at that moment, so
        // one page holds the three prints in the order 1, 3, 2.
        Mor$PRINTreport(report, 10);
    }
    // The page has to be ended before its file name is read from the queue and the file is opened.
    Mor$ENDPAGE(report, 0);
    std::string name = pages.Column("Name");
    // The queue's field is a string of fixed length, filled up with blanks, so the name is cut at
    // the first one.
    name = name.substr(0, name.find(' '));
    std::vector<int> kinds;
    for (const PageComment& comment : CommentsOf(ReadPreviewFile(name).metafile)) {
        if (comment.kind == 9 || (comment.kind == 11 && comment.keyword == "IMAGE"))
            kinds.push_back(comment.kind);
    }
    // Each print names the control; modes 1 and 3 also mark the file that holds the picture.
    EXPECT_EQ(kinds, (std::vector<int>{11, 9, 11, 9, 11}));
    Mor$freewindow(report);
}

TEST(Image, TakesItsBitsFromAVariableAndIsGreyedWhenDisabled)
{
    const Opened window{White(Image(Feq(Picture), At(10, 10, 40, 20)))};
    std::string bytes = BmpFile(halves, 24);
    const UfoPtr variable{Mor$Mem2Ufo(bytes.data(), TypeCode::String, 0, static_cast<unsigned>(bytes.size()), 0)};
    // The property's number travels on the value stack, as text, and must be pushed before the
    // call that takes it.
    Push(std::to_string(Prop::ImageBits));
    Mor$SetPropV(Picture, variable.get(), 0, nullptr);
    EXPECT_EQ(Get(Picture, Prop::MaxWidth), "8");
    // The picture keeps no reference to the variable.
    bytes.assign(bytes.size(), '\0');
    EXPECT_EQ(Painted(window, {{11, 11}, {48, 28}}), "RB");
    Set(Picture, Prop::Disable, 1);
    // The greyed colours match no letter, which shows as a question mark. Red and blue return once
    // the control is enabled, so greying does not alter the picture itself.
    EXPECT_EQ(Painted(window, {{11, 11}, {48, 28}}), "??");
    Set(Picture, Prop::Disable, 0);
    EXPECT_EQ(Painted(window, {{11, 11}, {48, 28}}), "RB");
}

TEST(Image, WhenWindowedItTellsOfTheMouseComingAndGoing)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{
        White(Image(file.name(), Feq(Picture), At(10, 10, 80, 60)), Button("OK", Feq(2), At(150, 150, 80, 24)))};
    const HWND image = HwndOf(window, Picture);
    // The mouse goes to two points inside the image and then to the button. The second move must
    // not report another MouseIn, so one visit gives at most one pair of events.
    const auto visit = [&] {
        return Only(
            Play({[&] { user::MoveTo(user::CentreOf(image)); }, [&] { user::MoveTo(user::PointIn(image, 5, 5)); },
                  [&] { user::MoveTo(user::CentreOf(HwndOf(window, 2))); }}),
            {Event::MouseIn, Event::MouseOut});
    };
    // Without a window of its own the image tells of nothing; Active gives it one, and the same
    // moves then produce the pair.
    EXPECT_EQ(visit(), (Events{}));
    Set(Picture, Prop::Active, 1);
    EXPECT_EQ(visit(), (Events{{Event::MouseIn, Picture}, {Event::MouseOut, Picture}}));
}

TEST(Image, ACloneSharesThePictureAndBoxesCloneTheirColours)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    const Opened window{White(Image(file.name(), Feq(Picture), At(10, 10, 40, 20)),
                              Box(Feq(2), At(100, 10, 20, 20), Color(NoColour, ColourOfLetter('G'))))};
    ASSERT_EQ(Mor$CLONE(8, Picture, 0, 0, nullptr), 8);
    ASSERT_EQ(Mor$CLONE(9, 2, 0, 0, nullptr), 9);
    // The clones are moved away from their originals, so the colours at the new places can only be
    // theirs: the image covers 10 to 49 by 60 to 79, and the box starts at 150.
    Set(8, Prop::Xpos, 10);
    Set(8, Prop::Ypos, 60);
    Set(9, Prop::Xpos, 150);
    EXPECT_FALSE(IsWindowVisible(HwndOf(window, 8)));
    EXPECT_EQ(Painted(window, {{11, 61}, {48, 78}, {155, 15}}), "RBG");
    EXPECT_EQ(Get(8, Prop::MaxWidth), "8");
}

} // namespace

namespace {

// What a program draws into an IMAGE of a report is printed over the picture, and without one.
TEST(Image, InAReportItPrintsTheDrawingAimedAtIt)
{
    const PictureFile file{RunOwnFile("halves.bmp"), BmpFile(halves, 24)};
    constexpr int Empty = 2;
    DeclaredQueue pages{Declare::String("Name", MAX_PATH)};
    const Description description{
        Report(At(0, 0, 300, 300), Points, Use(QueueField(pages, 1)),
               Detail(Feq(10), At(0, 0, 300, 50), Image(file.name(), Feq(Picture), At(10, 10, 40, 20)),
                      Image(Feq(Empty), At(60, 10, 40, 20))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    // Each box carries its own text, so the texts found on the page tell which control's drawing
    // was printed, and in which order.
    for (const auto& [feq, note] : {std::pair{Picture, "over the picture"}, std::pair{Empty, "on its own"}}) {
        Mor$SETTARGET(report, feq);
        Mor$PushCString(note);
        Mor$BOX(2, 2, 10, 10, ColourOfLetter('Y'), 0);
    }
    // Aiming ends before the report prints, and what was drawn into the two controls has to last
    // until then.
    Mor$SETTARGET(nullptr, 0);
    Mor$PRINTreport(report, 10);
    Mor$ENDPAGE(report, 0);
    std::string name = pages.Column("Name");
    name = name.substr(0, name.find(' '));
    const std::vector<PageComment> comments = CommentsOf(ReadPreviewFile(name).metafile);
    EXPECT_EQ(TextsOf(comments, "BOX"), (std::vector<std::string>{"over the picture", "on its own"}));
    Mor$freewindow(report);
}

} // namespace
