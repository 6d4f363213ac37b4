// The caption, frame and close box that a mini frame draws itself where the system has no small captions.
#include "window/docking/mini_frame.h"

#include "foundation/support/scopes.h"
#include "foundation/support/owned.h"
#include "window/support/rectangles.h"

namespace {

// Does the non-client work of a mini frame by hand: sizing, hit testing, painting and the close
// box's button behaviour. When NewShell() is true the sizing, hit-test, paint and button-down
// handlers leave their message unanswered. Otherwise the border metrics and the shared small
// caption's bitmap size fix the layout that measuring, hit testing and painting each work out from
// the style. A press on the close box sets tracking and takes the capture; mouse moves then keep
// pressed in step with the cursor, and the release ends tracking and may close the window.
struct FrameBand {
    int cx;
    int cy;
};

bool HasCaption(DWORD style)
{
    return style & WS_CAPTION;
}

bool IsThick(DWORD style)
{
    return style & MiniStyle::AnyThick;
}

// The bitmap's height sets the caption's, plus one border line: a bitmap 12 high with a border of
// 1 gives 13.
int CaptionHeight()
{
    return SharedSmallCaption().size.cy + GetSystemMetrics(SM_CYBORDER);
}

// The caller chooses which style bits count as thick, since CalcWindowRect and ShrinkToClient test
// different masks.
FrameBand FrameOf(DWORD style, DWORD thickMask)
{
    if (style & thickMask)
        return {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    return {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
}

// Fills the four edges of the rectangle, cx wide at the sides and cy high at the top and bottom.
void FrameLine(HDC dc, const RECT& rect, int cx, int cy, int colourIndex)
{
    const Owned<HBRUSH> brush{CreateSolidBrush(GetSysColor(colourIndex))};
    const HBRUSH fill = brush.get();
    // The top and bottom edges take the corners and the sides fill only what lies between them, so
    // the strips do not overlap in a rectangle at least twice cy high.
    const RECT edges[] = {
        {rect.left, rect.top, rect.right, rect.top + cy},
        {rect.left, rect.bottom - cy, rect.right, rect.bottom},
        {rect.left, rect.top + cy, rect.left + cx, rect.bottom - cy},
        {rect.right - cx, rect.top + cy, rect.right, rect.bottom - cy},
    };
    for (const RECT& edge : edges)
        FillRect(dc, &edge, fill);
}

} // namespace

// Grows a client rectangle to the window's. With a frame of 4 and a caption height of 13, {0, 0,
// 100, 50} becomes {-4, -17, 104, 54}: the caption is added at the top only.
void MiniFrame::CalcWindowRect(RECT* rect, int adjustKind)
{
    if (NewShell())
        return DockWindow::CalcWindowRect(rect, adjustKind);
    const DWORD style = Style();
    const FrameBand frame = FrameOf(style, WS_THICKFRAME | MiniStyle::PlainThick);
    InflateRect(rect, frame.cx, frame.cy);
    if (HasCaption(style))
        rect->top -= CaptionHeight();
}

// Both OnNcCalcSize and HitTest get the client area from here, so the area the system is told of
// and the one the hit test excludes stay the same.
void MiniFrame::ShrinkToClient(RECT& rect) const
{
    const DWORD style = Style();
    const FrameBand frame = FrameOf(style, MiniStyle::AnyThick);
    InflateRect(&rect, -frame.cx, -frame.cy);
    if (HasCaption(style))
        rect.top += CaptionHeight();
}

void MiniFrame::OnNcCalcSize(WINMSG& msg)
{
    if (NewShell())
        return;
    // Whether lParam points to a lone RECT or to NCCALCSIZE_PARAMS, the proposed window rectangle
    // comes first, so one cast serves both forms.
    ShrinkToClient(*reinterpret_cast<RECT*>(msg.lParam));
    msg.Answer(0);
}

void MiniFrame::OnNcHitTest(WINMSG& msg, POINT point)
{
    if (!NewShell())
        msg.Answer(HitTest(point));
}

// Takes a screen point. The client area is ruled out first, so what follows need only tell frame,
// close box and caption apart.
LRESULT MiniFrame::HitTest(POINT point) const
{
    RECT window{};
    GetWindowRect(hwnd, &window);
    if (!PtInRect(&window, point))
        return HTNOWHERE;
    RECT client = window;
    ShrinkToClient(client);
    if (PtInRect(&client, point))
        return HTCLIENT;

    const DWORD style = Style();
    const SIZE bitmap = SharedSmallCaption().size;
    const int cxBorder = GetSystemMetrics(SM_CXBORDER);
    const int cyBorder = GetSystemMetrics(SM_CYBORDER);
    const int cxFrame = GetSystemMetrics(SM_CXFRAME);
    const int cyFrame = GetSystemMetrics(SM_CYFRAME);
    RECT inside = window;
    if (IsThick(style)) {
        const bool corners = !(style & MiniStyle::PlainThick);
        // How far a corner zone reaches along the edge: with a frame of 4, a bitmap 12 wide and a
        // border of 1 it is 4 + 12 - 3 = 13, so the top band gives HTTOPLEFT up to 13 pixels from
        // the left.
        const int cornerX = cxFrame + bitmap.cx - 3 * cxBorder;
        const int cornerY = cyFrame + bitmap.cy - 2 * cyBorder;
        LRESULT code = HTNOWHERE;
        if (point.y < window.top + cyFrame || point.y >= window.bottom - cyFrame) {
            const bool top = point.y < window.top + cyFrame;
            code = top ? HTTOP : HTBOTTOM;
            if (corners && point.x <= window.left + cornerX)
                code = top ? HTTOPLEFT : HTBOTTOMLEFT;
            else if (corners && point.x >= window.right - cornerX)
                code = top ? HTTOPRIGHT : HTBOTTOMRIGHT;
        } else if (point.x < window.left + cxFrame || point.x >= window.right - cxFrame) {
            const bool left = point.x < window.left + cxFrame;
            code = left ? HTLEFT : HTRIGHT;
            if (corners && point.y <= window.top + cornerY)
                code = left ? HTTOPLEFT : HTTOPRIGHT;
            else if (corners && point.y >= window.bottom - cornerY)
                code = left ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
        }
        // A move-only frame reports its whole thick edge as caption, so that dragging an edge
        // moves the window instead of sizing it.
        if (code != HTNOWHERE)
            return (style & MiniStyle::MoveOnly) ? HTCAPTION : code;
        InflateRect(&inside, -cxFrame, -cyFrame);
    } else {
        InflateRect(&inside, -cxBorder, -cyBorder);
    }
    if (HasCaption(style) && point.y < inside.top + bitmap.cy + cyBorder) {
        if (point.x < inside.left + bitmap.cx - 2 && (style & MiniStyle::CloseBox))
            return HTSYSMENU;
        return HTCAPTION;
    }
    // Left for a thin border outside the caption's rows, which can be neither dragged nor sized.
    return HTERROR;
}

void MiniFrame::OnNcPaint(WINMSG& msg)
{
    if (NewShell())
        return;
    PaintFrame();
    msg.Answer(0);
}

void MiniFrame::PaintFrame()
{
    const WindowDC dc{hwnd, WindowDC::Area::Whole};
    const HDC hdc = dc.get();
    const DWORD style = Style();
    const SmallCaption& small = SharedSmallCaption();
    const int cxBorder = GetSystemMetrics(SM_CXBORDER);
    const int cyBorder = GetSystemMetrics(SM_CYBORDER);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    // The DC covers the whole window with its origin at the window's corner, so the screen
    // rectangle is moved to 0, 0.
    OffsetRect(&rect, -rect.left, -rect.top);

    if (IsThick(style)) {
        const int cxFrame = GetSystemMetrics(SM_CXFRAME);
        const int cyFrame = GetSystemMetrics(SM_CYFRAME);
        FrameLine(hdc, rect, cxBorder, cyBorder, COLOR_WINDOWFRAME);
        InflateRect(&rect, -cxBorder, -cyBorder);
        FrameLine(hdc, rect, cxFrame - cxBorder, cyFrame - cyBorder, COLOR_INACTIVEBORDER);
        if (!(style & MiniStyle::PlainThick)) {
            // The ends of the corner zones, as the hit test finds them.
            const int cornerX = cxFrame + small.size.cx - 3 * cxBorder;
            const int cornerY = cyFrame + small.size.cy - 2 * cyBorder;
            const int bandX = cxFrame - cxBorder;
            const int bandY = cyFrame - cyBorder;
            const RECT lines[] = {
                {cornerX, 0, cornerX + 1, bandY},
                {rect.right - cornerX, 0, rect.right - cornerX + 1, bandY},
                {cornerX, rect.bottom - bandY + cyBorder, cornerX + 1, rect.bottom + cyBorder},
                {rect.right - cornerX, rect.bottom - bandY + cyBorder, rect.right - cornerX + 1,
                 rect.bottom + cyBorder},
                {0, cornerY, bandX, cornerY + 1},
                {0, rect.bottom - cornerY, bandX, rect.bottom - cornerY + 1},
                {rect.right - bandX + cxBorder, cornerY, rect.right + cxBorder, cornerY + 1},
                {rect.right - bandX + cxBorder, rect.bottom - cornerY, rect.right + cxBorder,
                 rect.bottom - cornerY + 1},
            };
            const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            for (const RECT& line : lines)
                FillRect(hdc, &line, black);
        }
        // Leaves the frame's innermost border width inside rect for the line drawn below. With a
        // frame of 4 and a border of 1, rect is 1 in already and goes in 2 more, to 3.
        InflateRect(&rect, -(cxFrame - 2 * cxBorder), -(cyFrame - 2 * cyBorder));
    }

    if (!HasCaption(style)) {
        FrameLine(hdc, rect, cxBorder, cyBorder, COLOR_WINDOWFRAME);
        return;
    }
    RECT strip{rect.left, rect.top, rect.right, rect.top + small.size.cy + cyBorder};
    FrameLine(hdc, strip, cxBorder, cyBorder, COLOR_WINDOWFRAME);
    RECT inside = strip;
    InflateRect(&inside, -cxBorder, -cyBorder);
    {
        const Owned<HBRUSH> brush{CreateSolidBrush(GetSysColor(COLOR_INACTIVECAPTION))};
        FillRect(hdc, &inside, brush.get());
    }
    FrameLine(hdc, rect, cxBorder, cyBorder, COLOR_WINDOWFRAME);

    const bool closeBox = style & MiniStyle::CloseBox;
    if (small.font) {
        RECT text = inside;
        InflateRect(&text, 0, 1);
        const Selected font{hdc, small.font.get()};
        TEXTMETRICA metrics{};
        GetTextMetricsA(hdc, &metrics);
        const int start = closeBox ? text.left + small.size.cx : text.left;
        SIZE extent{};
        GetTextExtentPoint32A(hdc, caption.c_str(), static_cast<int>(caption.length()), &extent);
        // The ascent already contains the internal leading, so adding it again raises the text by
        // half of it. For a height of 13, ascent 8 and descent 2, the offset is (14 - 10) / 2 = 2,
        // or 1 with a leading of 2.
        const int top =
            text.top + (Height(text) + 1 - (metrics.tmAscent + metrics.tmDescent + metrics.tmInternalLeading)) / 2;
        int x = start;
        UINT align = TA_LEFT;
        // A title that fits is centred in the space right of the close box: from 16 to 96, a width
        // of 60 gives x = 56. A longer one starts at the left and is clipped at the right, keeping
        // its beginning readable.
        if (extent.cx <= text.right - start) {
            x = (start + text.right) / 2;
            align = TA_CENTER;
        }
        const UINT previousAlign = SetTextAlign(hdc, align);
        SetTextColor(hdc, GetSysColor(COLOR_INACTIVECAPTIONTEXT));
        SetBkMode(hdc, TRANSPARENT);
        ExtTextOutA(hdc, x, top, ETO_CLIPPED, &text, caption.c_str(), caption.length(), nullptr);
        SetTextAlign(hdc, previousAlign);
    }
    // Drawn after the fill and the lines, which it covers, and always unpressed; a repaint
    // therefore also removes an inversion.
    if (closeBox && small.bitmap) {
        const Owned<HDC> memory{CreateCompatibleDC(hdc)};
        const Selected bitmap{memory.get(), small.bitmap.get()};
        BitBlt(hdc, strip.left, strip.top, small.size.cx, small.size.cy, memory.get(), 0, 0, SRCCOPY);
    }
}

// Inverting twice restores the box, so calls must pair up; pressed records which state is showing.
// The box is as wide as the zone HitTest accepts, bitmap.cx - 2 with a border of 1.
void MiniFrame::InvertCloseBox()
{
    const WindowDC dc{hwnd, WindowDC::Area::Whole};
    const SIZE bitmap = SharedSmallCaption().size;
    RECT box{GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), bitmap.cx - GetSystemMetrics(SM_CXBORDER),
             bitmap.cy};
    if (IsThick(Style()))
        OffsetRect(&box, GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXBORDER),
                   GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYBORDER));
    InvertRect(dc.get(), &box);
}

void MiniFrame::OnNcLButtonDown(WINMSG& msg, POINT)
{
    if (NewShell() || msg.wParam != HTSYSMENU)
        return;
    tracking = pressed = true;
    // The capture brings later moves and the release here even when the cursor leaves the window.
    SetCapture(hwnd);
    InvertCloseBox();
    msg.Answer(0);
}

void MiniFrame::OnLButtonUp(WINMSG& msg, POINT point)
{
    if (!tracking)
        return;
    ReleaseCapture();
    tracking = false;
    // The message carries client coordinates, while HitTest compares with the window's screen
    // rectangle.
    ClientToScreen(hwnd, &point);
    if (HitTest(point) == HTSYSMENU) {
        // Restores the box before closing, since a handler of WM_CLOSE may keep the window open.
        // No member is used after the send, which may destroy the window.
        InvertCloseBox();
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
    }
    msg.Answer(0);
}

void MiniFrame::OnMouseMove(WINMSG& msg, POINT point)
{
    if (!tracking)
        return;
    // Something else took the capture, so the release may never arrive. Tracking is dropped and
    // the frame repainted, which shows the box unpressed whatever pressed says.
    if (GetCapture() != hwnd) {
        tracking = false;
        SendMessageA(hwnd, WM_NCPAINT, 0, 0);
    } else {
        ClientToScreen(hwnd, &point);
        // Inverts only when the cursor crosses the box's edge; inverting on every move would make
        // it flicker.
        if ((HitTest(point) == HTSYSMENU) != pressed) {
            pressed = !pressed;
            InvertCloseBox();
        }
    }
    msg.Answer(0);
}
