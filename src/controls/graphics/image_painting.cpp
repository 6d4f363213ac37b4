// How an IMAGE paints: into its container while windowless, into its own window while windowed, and into a report.
#include "controls/graphics/image_control.h"

#include "controls/common/report_flow.h"
#include "foundation/support/scopes.h"
#include "foundation/system/system_settings.h"
#include "images/comments/meta_comments.h"

#include <morvane/clip_info.h>
#include <morvane/dynstr.h>

#include <algorithm>

namespace {

constexpr std::uint16_t SaveToFile = 1;
constexpr std::uint16_t DrawPicture = 2;

RECT ClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

} // namespace

bool ImageControl::Covers() const
{
    if (!picture)
        return false;
    const RECT client = ClientOf(hwnd);
    if (Layout() == ImageLayout::Centred && (picture->width < client.right || picture->height < client.bottom))
        return false;
    return picture->isopaque() != 0;
}

bool ImageControl::NeedsBackground() const
{
    return !picture || !picture->isopaque() || !Covers();
}

void ImageControl::FillBackground(HDC dc, const RECT& area) const
{
    BrushDescriptor* background = getcolorbrush(ColourTriple::Background, true);
    if (!background)
        return;
    const HBRUSH brush = *background;
    UnrealizeObject(brush);
    FillRect(dc, &area, brush);
}

void ImageControl::drawgraphic(HDC dc, const RECT* area)
{
    if (!HasMode(Mode::Windowless))
        return;
    const RECT drawn = DrawRect();
    RECT shown = drawn;
    if (area && !IntersectRect(&shown, &drawn, area))
        return;
    if (IsRectEmpty(&shown))
        return;
    FillBackground(dc, shown);
    if (!picture && scroller.IsEmpty()) {
        // Nothing to show: a frame marks where the picture would be.
        FrameRect(dc, &drawn, GetSysColorBrush(COLOR_WINDOWTEXT));
        return;
    }
    const SavedDC saved{dc};
    IntersectClipRect(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
    // A mirrored window has its pictures drawn the other way round.
    if (control::layout == ReadingOrder::RightToLeft && !(GetLayout(dc) & LAYOUT_RTL))
        ::SetLayout(dc, GetLayout(dc) | LAYOUT_RTL);
    if (picture)
        DrawImage(picture.get(), dc, &drawn, Effect(), Layout());
    PlayDrawing(dc, drawn, shown);
}

// The drawing aimed at the control lies over the picture, its origin at the corner of what is scrolled into view.
void ImageControl::PlayDrawing(HDC dc, const RECT& drawn, RECT shown)
{
    if (scroller.IsEmpty())
        return;
    const int sx = scroller.ScrollOriginX();
    const int sy = scroller.ScrollOriginY();
    const SavedDC saved{dc};
    IntersectClipRect(dc, drawn.left, drawn.top, drawn.right, drawn.bottom);
    OffsetViewportOrgEx(dc, drawn.left - sx, drawn.top - sy, nullptr);
    OffsetRect(&shown, sx - drawn.left, sy - drawn.top);
    scroller.Play(dc, &shown);
}

bool ImageControl::Paint(HDC dc, const RECT* area, unsigned)
{
    if (HasMode(Mode::Windowless))
        return false;
    const RECT client = ClientOf(hwnd);
    RECT shown = client;
    if (area && !IntersectRect(&shown, &client, area))
        return true;
    const SavedDC saved{dc};
    if (NeedsBackground())
        PaintParentBeneath(dc, shown, false);
    else
        FillBackground(dc, shown);
    const int sx = scroller.ScrollOriginX();
    const int sy = scroller.ScrollOriginY();
    if (picture) {
        // A larger picture keeps its size and scrolls; a smaller one fills the control by the layout.
        RECT whole{0, 0, std::max<LONG>(picture->width, client.right), std::max<LONG>(picture->height, client.bottom)};
        OffsetRect(&whole, -sx, -sy);
        DrawImage(picture.get(), dc, &whole, Effect(), Layout());
    }
    if (!scroller.IsEmpty()) {
        OffsetViewportOrgEx(dc, -sx, -sy, nullptr);
        RECT clip = client;
        OffsetRect(&clip, sx, sy);
        scroller.Play(dc, &clip);
        OffsetViewportOrgEx(dc, sx, sy, nullptr);
    }
    return true;
}

void ImageControl::cliptocontrol(ClipInfo& clip)
{
    if (clip.pass == ClipPass::FirstErase || IsHiddenOrDead() || HasMode(Mode::Windowless) || !displayed())
        return;
    if (Covers())
        control::cliptocontrol(clip);
}

// The drawing aimed at the control goes onto the page whatever the print mode says of the picture, which does not
// hold it; so does the drawing of a control without a picture.
bool ImageControl::print(HDC dc, HDC referenceDc, bool&)
{
    if (!picture && scroller.IsEmpty())
        return false;
    const int mode = PrintModeInForce();
    PrintTextComment(dc);
    RECT drawn = DrawRect();
    FillBackground(dc, drawn);
    if (picture && (mode & DrawPicture)) {
        const SavedDC saved{dc};
        picture->drawlayout(dc, &drawn, Layout(), referenceDc);
    }
    PlayDrawing(dc, drawn, drawn);
    if (picture && (mode & SaveToFile)) {
        DynStr path;
        const int written = SaveTempImage(path);
        WriteImageFile(dc, drawn, written != 0, path.view());
        if (ReportFlow* report = ReportFlow::Of(*this); report && !path.view().empty())
            report->AddTempImage(path.c_str());
    }
    PrintComment(dc);
    return true;
}
