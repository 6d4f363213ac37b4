// A TEXT in a report prints line by line, marking each line so that a band can be cut between two of them.
#include "controls/common/report_flow.h"
#include "controls/text/text_control.h"
#include "window/support/rectangles.h"

#include <algorithm>

namespace {

constexpr int buttonColours = 3; // CTLCOLOR_BTN

int LineHeight(HWND window, HDC referenceDc)
{
    const HDC dc = referenceDc ? referenceDc : GetDC(window);
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    if (!referenceDc)
        ReleaseDC(window, dc);
    return std::max<int>(metrics.tmHeight + metrics.tmExternalLeading, 1);
}

} // namespace

bool TextControl::print(HDC dc, HDC referenceDc, bool& done)
{
    const RECT client = ClientRectOf(hwnd);
    const int lineHeight = LineHeight(hwnd, referenceDc);
    const int limit = client.bottom;
    RECT line = client;
    line.bottom = client.top + lineHeight;
    ReportFlow* flow = ReportFlow::Of(*this);
    const POINT savedExtent = flow ? flow->SectionExtent() : POINT{};

    if (use)
        checkusechanged();
    PrintTextComment(dc);
    const int count = static_cast<int>(SendMessageA(hwnd, EM_GETLINECOUNT, 0, 0));
    if (count == 1 && GetLine(0).empty()) {
        PrintComment(dc);
        return false;
    }

    // A TEXT that may grow prints every line; one that may not stops at its bottom.
    const bool grows = HasEditFlag(EditOption::TextResize);
    int y = 0;
    for (int index = 0; index < count; ++index) {
        if (y + lineHeight > limit && !grows)
            break;
        DrawTextAligned(dc, GetLine(index).c_str(), line, 0, HasFlag(Attr::Trn) ? 0 : ETO_OPAQUE, buttonColours);
        PrintHeightComment(dc, lineHeight);
        y += lineHeight;
    }

    if (flow && grows && y > limit) {
        const int top = GetRectInParent().top;
        flow->AddGrowthPoint(top + client.top, top + limit, y - limit);
        flow->SetSectionExtent(savedExtent);
        done = true;
    } else if (flow) {
        POINT reached{client.right, y};
        MapWindowPoints(hwnd, GetParent(hwnd), &reached, 1);
        flow->GrowSectionExtent(reached);
        done = true;
    }
    PrintComment(dc);
    return true;
}
