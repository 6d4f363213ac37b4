// A TEXT in a report prints line by line, marking each line so that a band can be cut between two of them.
#include "controls/common/report_flow.h"
#include "controls/text/text_control.h"
#include "foundation/support/scopes.h"
#include "window/screens/window_module.h"
#include "window/support/rectangles.h"

#include <morvane/reportscreen.h>
#include <morvane/winmsg.h>

#include <algorithm>
#include <optional>

namespace {

constexpr int buttonColours = 3; // CTLCOLOR_BTN

int LineHeight(HWND window, HDC referenceDc)
{
    std::optional<WindowDC> own;
    if (!referenceDc)
        own.emplace(window);
    const HDC dc = referenceDc ? referenceDc : own->get();
    TEXTMETRICA metrics{};
    {
        const Selected font{dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0))};
        GetTextMetricsA(dc, &metrics);
    }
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

    // Without a copy of the variable a change cannot be seen, so the text is taken afresh.
    if (use && (InternalFlags() & InternalFlag::NoUseCopiesInReports))
        usechanged();
    else if (use)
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

// ---- The line table of a text printer ----

void TextControl::ResetLines()
{
    const ReportFlow* flow = inReport ? ReportFlow::Of(*this) : nullptr;
    if (!flow || !flow->IsTextPrinter())
        return;
    if (lines)
        lines->Reset();
    else
        lines = std::make_unique<TextLineTable>();
}

bool TextControl::AnswerLineQuery(WINMSG& event)
{
    if (!lines)
        return false;
    if (!lines->IsBuilt()) {
        std::string text(GetWindowTextLengthA(hwnd) + 1, '\0');
        text.resize(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size())));
        const DWORD margins = static_cast<DWORD>(SendMessageA(hwnd, EM_GETMARGINS, 0, 0));
        const int width = std::max<int>(Width(ClientRectOf(hwnd)) - LOWORD(margins) - HIWORD(margins), 0);
        const LentDC measuring{window};
        const HDC dc = measuring.get();
        const Selected font{dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0))};
        lines->Build(std::move(text), width, [dc](std::string_view piece) {
            SIZE size{};
            GetTextExtentPoint32A(dc, piece.data(), static_cast<int>(piece.size()), &size);
            return static_cast<int>(size.cx);
        });
    }
    switch (event.msg) {
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char*>(event.lParam);
        const std::uint32_t size = buffer ? *reinterpret_cast<const WORD*>(buffer) : 0;
        event.Answer(lines->GetLine(static_cast<std::uint32_t>(event.wParam), buffer, size));
        return true;
    }
    case EM_GETLINECOUNT: event.Answer(lines->Count()); return true;
    case EM_LINELENGTH: event.Answer(lines->LineLength(static_cast<std::uint32_t>(event.wParam))); return true;
    case EM_LINEINDEX: event.Answer(lines->LineIndex(static_cast<std::uint32_t>(event.wParam))); return true;
    default: return false;
    }
}
