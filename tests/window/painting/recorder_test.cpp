/*
 * Records shapes, text, images and comments into a GraphicObject and checks what comes back out:
 * pixels written as letters, edges of areas, or the bytes of comments. Box supplies simple
 * coloured input, Played replays it onto a canvas and reads the top row, and CommentsOf walks the
 * records without drawing them. Steps within a test build on the same recorder, so their order
 * matters, while every test starts with new objects. The last test leaves the recorder out and
 * draws drag rectangles straight onto a canvas.
 */
#include "support/canvas.h"
#include "support/pictures/picture_files.h"

#include "images/comments/meta_comments.h"
#include "window/drawing/drawing_target.h"
#include "window/painting/gdi_wrappers.h"

#include <morvane/font_holder.h>
#include <morvane/fonts.h>
#include <morvane/graphic_object.h>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

auto Edges(const RECT& area)
{
    return std::tuple{area.left, area.top, area.right, area.bottom};
}

void Box(GraphicObject& recorder, int x, int width, char colour)
{
    recorder.pen.colour = ColourOfLetter(colour);
    Rectangle(recorder.BeginShape(x, 0, width, 2, recorder.pen.colour), x, 0, x + width, 2);
    recorder.EndObject();
}

// The top row of a replay.
std::string Played(GraphicObject& recorder, const RECT* clip = nullptr)
{
    const Canvas canvas{12, 1};
    // SaveDC returns the depth of the saved state, so a replay that saves and restores in equal
    // numbers makes the second call return one more than the first. One state left behind would
    // make it two more.
    const int level = SaveDC(canvas.dc());
    recorder.Play(canvas.dc(), clip);
    EXPECT_EQ(SaveDC(canvas.dc()), level + 1);
    return canvas.Letters();
}

std::vector<std::string> CommentsOf(GraphicObject& recorder)
{
    const auto add = [](HDC, HANDLETABLE*, METARECORD* record, int, LPARAM comments) WINAPI {
        if (const std::optional comment = ReadComment(*record))
            reinterpret_cast<std::vector<std::string>*>(comments)->emplace_back(comment->bytes.begin(),
                                                                                comment->bytes.end());
        return TRUE;
    };
    std::vector<std::string> comments;
    recorder.Enumerate(nullptr, add, reinterpret_cast<LPARAM>(&comments));
    return comments;
}

TEST(Recorder, AppendsAfterAReplayAndSkipsWhatTheClipMisses)
{
    GraphicObject recorder;
    EXPECT_EQ(Played(recorder), "............");
    Box(recorder, 0, 4, 'R');
    EXPECT_EQ(Played(recorder), "RRRR........");
    Box(recorder, 2, 4, 'G');
    Box(recorder, 9, 3, 'B');
    EXPECT_EQ(Played(recorder), "RRGGGG...BBB");
    // The clip chooses whole objects, not pixels: green spans 2 to 6, reaches past 5 and is
    // replayed in full, even left of the clip, while red ends at 4 and is left out.
    const RECT right{5, 0, 12, 2};
    EXPECT_EQ(Played(recorder, &right), "..GGGG...BBB");
}

TEST(Recorder, BoundsAreOrderedAndGrownByThePen)
{
    GraphicObject recorder;
    recorder.pen.width = 1;
    recorder.BeginShape(10, 10, 20, 20, NoColour);
    EXPECT_EQ(Edges(recorder.DrawnArea()), std::tuple(9, 9, 31, 31));
    // The negative width is turned round to 99 to 119, which the pen grows to 98 to 120. The zero
    // height counts as one row, 38 to 39, grown to 37 to 40.
    recorder.BeginShape(119, 38, -20, 0, NoColour);
    EXPECT_EQ(Edges(recorder.ChangedArea()), std::tuple(98, 37, 120, 40));

    int width = 0;
    int height = 50;
    DrawTarget::ClampExtent(recorder, Canvas{1, 1}.dc(), &width, &height);
    EXPECT_EQ(std::pair(width, height), std::pair(120, 50));
    EXPECT_TRUE(recorder.IsEmpty());
}

TEST(Recorder, ErasingDropsWholeObjectsAndCutsIntoOthers)
{
    GraphicObject recorder;
    Box(recorder, 0, 6, 'R');
    Box(recorder, 8, 4, 'B');
    recorder.EraseArea(7, 0, 0, 0, true, true);
    EXPECT_EQ(Edges(recorder.DrawnArea()), std::tuple(0, 0, 6, 2));
    recorder.EraseArea(1, 0, 1, 2, false, false);
    // A negative width reaches to the left of the start, so this cuts column 3, as the line before
    // cuts column 1.
    recorder.EraseArea(4, 0, -1, 2, false, false);
    EXPECT_EQ(Played(recorder), "R.R.RR......");

    // The holes are only in what was there before, and a replay that misses them stays balanced.
    Box(recorder, 3, 2, 'G');
    EXPECT_EQ(Played(recorder), "R.RGGR......");
    const RECT beside{6, 0, 7, 2};
    EXPECT_EQ(Played(recorder, &beside)[5], 'R');
    recorder.EraseArea(0, 0, 3, 2, false, false);
    EXPECT_EQ(Played(recorder), "...GGR......");

    recorder.EraseArea(0, 0, 99, 99, false, false);
    EXPECT_TRUE(recorder.IsEmpty());
}

TEST(Recorder, OwnsItsFontsAndImages)
{
    GraphicObject recorder;
    const std::string file = BmpFile("YB/YB", 24);
    const ImagePtr picture{graphicfilterlist::Create().loadimagedata(nullptr, file.data(), file.size(), 0, nullptr)};
    // The copied pointer gives up its own reference to the recorder, while picture keeps another.
    // That is why usage is back at 1 once the image is erased.
    recorder.AddImage(1, 0, 4, 2, ImagePtr{picture}.release());
    recorder.EndObject();

    OwnedFont font{CreateFontInstance(nullptr)};
    font->SetFace("Tahoma");
    font->SetSize(41);
    font->SetColour(ColourOfLetter('G'));
    const HFONT handle = font->GetFont();
    TextOutA(recorder.BeginText(20, 0, 30, 60, font.get()), 20, 0, "I", 1);
    recorder.EndObject();
    font.reset();

    const Canvas canvas{50, 60};
    recorder.Play(canvas.dc());
    EXPECT_EQ(canvas.Letters().substr(0, 22), ".YYBB.................");
    EXPECT_NE(canvas.Letters().find('G'), std::string::npos);

    recorder.EraseArea(0, 0, 10, 10, false, false);
    EXPECT_EQ(picture->usage, 1);
    // The text at x 20 lies outside the erased area and still needs its font, although the font
    // object is gone. Only Clear lets the handle go.
    EXPECT_EQ(GetObjectType(handle), DWORD{OBJ_FONT});
    recorder.Clear();
    EXPECT_EQ(GetObjectType(handle), 0u);
}

TEST(Recorder, BecomesABitmapInAnother)
{
    GraphicObject source;
    GraphicObject target;
    FontHolder display;
    Box(source, 2, 2, 'R');
    Box(source, 6, 2, 'B');
    source.RecordAsBitmap(target, display);
    EXPECT_EQ(Played(target), "..RRWWBB....");
}

TEST(MetaComments, HaveTheirFixedLayouts)
{
    GraphicObject recorder;
    const HDC dc = recorder.RecordingDC();
    // This comment begins with another signature than the expected ones, and the empty image name
    // after it writes nothing, so neither appears in the list below.
    Escape(dc, MFCOMMENT, 4, "\x28\x05\x03\x00", nullptr);
    WriteImageName(dc, "");
    recorder.BeginNamed("BOX", "note");
    WriteControlMarker(dc, SplitTextKeyword, true);
    WriteBandMarker(dc, MetaCommentKind::BandEnd, "A very long name");
    WriteImageFile(dc, {1, 2, 3, 4}, true, "a");
    WriteDeferredTotal(dc, nullptr, std::string(300, 'p'));
    recorder.EndObject();
    // Names have fixed fields: BOX and SPLITTEXT are padded to 20 bytes, the band's name is cut to
    // 9 characters and a null, and the 300 letters are cut to 255 and a null.
    EXPECT_EQ(CommentsOf(recorder), (std::vector{
                                        "\x27\x05\x0B\0BOX"s + std::string(17, 0) + "\4\0\0\0note\0"s,
                                        "\x27\x05\x0C\0SPLITTEXT"s + std::string(11, 0) + "\1\0"s,
                                        "\x27\x05\x0F\0A very lo\0"s,
                                        "\x27\x05\x09\0\2\0\1\0\4\0\3\0\1\0a\0"s,
                                        "\x27\x05\x01\0\0\0\0\0"s + std::string(255, 'p') + '\0',
                                        "\x27\x05\x10\0"s,
                                    }));
}

TEST(MetaComments, AreNotReadPastTheirRecord)
{
    // The record is 7 words long, which leaves 4 bytes for the comment, yet it claims 40. The
    // reader has to refuse it instead of trusting that count.
    const WORD record[] = {7, 0, META_ESCAPE, MFCOMMENT, 40, MetaCommentSignature, 3};
    EXPECT_FALSE(MetaRecordObjectComment(*reinterpret_cast<const METARECORD*>(record)));
}

TEST(DragRectangle, MovesWithoutLeavingATrace)
{
    const Canvas canvas{5, 3, RGB(0, 0, 0)};
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    const SIZE thin{1, 1};
    const SIZE thick{2, 2};
    const RECT first{0, 0, 3, 3};
    const RECT second{1, 0, 5, 3};
    DrawDragRect(canvas.dc(), &first, &thin, nullptr, nullptr, white, nullptr);
    EXPECT_EQ(canvas.Letters(), "WWWKK/WKWKK/WWWKK");
    // The former rectangle is passed with the thickness it was drawn in, so that exactly its
    // pixels are taken back before the new outline shows.
    DrawDragRect(canvas.dc(), &second, &thin, &first, nullptr, white, &thin);
    EXPECT_EQ(canvas.Letters(), "KWWWW/KWKKW/KWWWW");
    DrawDragRect(canvas.dc(), &first, &thick, &second, white, nullptr, &thin);
    EXPECT_EQ(canvas.Letters(), "KWKKK/WKWKK/KWKKK");
}

} // namespace
