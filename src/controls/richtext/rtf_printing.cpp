// The device the text is laid out for, printing the document as a job of its own, and printing the control into a
// report page.
#include "controls/common/report_flow.h"
#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_control.h"
#include "foundation/errors/unwinding.h"

#include "window/attachments/window_services.h"
#include "window/screens/window_module.h"
#include "window/support/rectangles.h"

#include <morvane/errors.h>
#include <morvane/reportscreen.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>

#include "core/stack/stack_text.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PrinterKind = 2;
constexpr int DisplayKind = 1;
constexpr int EmptyDocument = 13;
constexpr int NoWindow = 6;
constexpr int NoMemory = 8;
constexpr char DefaultJobName[] = "JOB_MVDEFAULT";
constexpr std::uint8_t NoWrapping = 0, PageWrapping = 3;
constexpr std::int32_t NoWrapWidth = 1;

std::int32_t ToTwips(int pixels, int perInch)
{
    return MulDiv(pixels, 1440, std::max(perInch, 1));
}

// The value wins when it is set, else the device's, else 0.
std::int32_t Chosen(std::int32_t value, std::int32_t device)
{
    if (value != RtfNotGiven)
        return value;
    return device != RtfNotGiven ? device : 0;
}

// The width the window wraps at in the editor's wrap mode. The editor's line width alone answers 0 both for a text
// that is not wrapped at all and for one wrapped to the page, which the window would take as wrapping at its own
// width.
std::int32_t LayoutWidth(RtfEditor& editor)
{
    switch (editor.GetWrapMode()) {
    case NoWrapping: return NoWrapWidth;
    case PageWrapping: {
        std::int32_t pageWidth = RtfNotGiven;
        editor.PageSetup()->GetPageSize(&pageWidth, nullptr, RtfUnit::Twip);
        return pageWidth != RtfNotGiven ? pageWidth : 0;
    }
    default: return editor.GetLineWidth(RtfUnit::Twip);
    }
}

// Keeps the change count of the document across a print, which lays the text out anew.
class KeptCount {
public:
    explicit KeptCount(RtfHost& host) : host_(host), saved_(host.changeCount) {}
    KeptCount(const KeptCount&) = delete;
    ~KeptCount() { host_.changeCount = saved_; }

private:
    RtfHost& host_;
    std::int32_t saved_;
};

class KeptMapMode {
public:
    explicit KeptMapMode(HDC dc) : dc_(dc), saved_(SetMapMode(dc, MM_TEXT)) {}
    KeptMapMode(const KeptMapMode&) = delete;
    ~KeptMapMode() { SetMapMode(dc_, saved_); }

private:
    HDC dc_;
    int saved_;
};

// Plays one piece, recorded in an enhanced metafile, into the page at the origin of its bounds. Answers 0 or the
// error, which is set too.
int PlayPiece(const Owned<HENHMETAFILE> recorded, HDC page, HDC referenceDc)
{
    const HENHMETAFILE piece = recorded.get();
    ENHMETAHEADER header{};
    if (!GetEnhMetaFileHeader(piece, sizeof header, &header)) {
        const DWORD error = GetLastError();
        SetLastError(error);
        Mor$seterror(0);
        return static_cast<int>(error);
    }
    const UINT size = GetWinMetaFileBits(piece, 0, nullptr, MM_TEXT, referenceDc);
    std::vector<BYTE> bits;
    try {
        bits.resize(size);
    } catch (const std::bad_alloc&) {
        Mor$seterror(NoMemory);
        return NoMemory;
    }
    const Owned<HMETAFILE> metafile{size != 0 && GetWinMetaFileBits(piece, size, bits.data(), MM_TEXT, referenceDc)
                                        ? SetMetaFileBitsEx(size, bits.data())
                                        : nullptr};
    if (!metafile) {
        const DWORD error = GetLastError();
        SetLastError(error);
        Mor$seterror(0);
        return static_cast<int>(error ? error : ERROR_INVALID_DATA);
    }
    SetViewportOrgEx(page, header.rclBounds.left, header.rclBounds.top, nullptr);
    const int saved = SaveDC(page);
    PlayMetaFile(page, metafile.get());
    RestoreDC(page, saved);
    return 0;
}

} // namespace

HDC RtfControl::PrinterContext()
{
    if (!printerService)
        return nullptr;
    // A print job keeps the context it started with.
    if (printerDC && (printing || printerService->PrinterGeneration() == printerGeneration))
        return printerDC.get();
    unsigned madeAt = 0;
    Owned<HDC> made{printerService->CreatePrinterDC(madeAt)};
    // The window may still lay its text out for the old one, which then goes when it is given another device.
    Owned<HDC> old = std::move(printerDC);
    if (old && old.get() == windowDevice)
        replacedPrinterDC = std::move(old);
    printerDC = std::move(made);
    printerGeneration = madeAt;
    return printerDC.get();
}

void RtfControl::WindowTookDevice(HDC device)
{
    windowDevice = device;
    if (replacedPrinterDC && replacedPrinterDC.get() != device)
        replacedPrinterDC.reset();
}

HDC MOR_CDECL RtfControl::TargetDC(int kind)
{
    if (IsWindowless()) {
        // A report's control lays out for the report's reference device, which the report keeps.
        targetDC = window ? window->GetDC() : nullptr;
    } else if (kind == PrinterKind) {
        targetDC = PrinterContext();
    } else {
        if (!displayDC)
            displayDC.reset(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
        targetDC = displayDC.get();
    }
    return targetDC;
}

void MOR_CDECL RtfControl::SetTargetDevice(std::uint8_t force, HDC device)
{
    if (!HasWindow() || !editor)
        return;
    // TargetDC notes the device it answers, so the device in use is taken first.
    const HDC inUse = targetDC;
    if (!device)
        device = TargetDC(editor->GetTargetDevice());
    if (device == inUse && !force)
        return;
    targetDC = device;
    if (IsWindowless()) {
        const RECT client = ClientRectOf(hwnd);
        const std::int32_t width = ToTwips(Width(client), device ? GetDeviceCaps(device, LOGPIXELSX) : 96);
        editor->SetLineWidth(width, RtfUnit::Twip);
        SendMessageA(hwnd, EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(device), width);
        return;
    }
    const std::int32_t width = LayoutWidth(*editor);
    SendMessageA(hwnd, EM_SETTARGETDEVICE, width == 0 || width == NoWrapWidth ? 0 : reinterpret_cast<WPARAM>(device),
                 width);
}

// A layout that does not advance would print the same page for ever, so the loop also ends there.
int MOR_CDECL RtfControl::Print(std::uint8_t defaultName, std::uint8_t target)
{
    if (!editor || editor->GetTextLength() == 0) {
        Mor$STACKpop();
        return EmptyDocument;
    }
    if (!HasWindow()) {
        Mor$STACKpop();
        return NoWindow;
    }
    std::string jobName = PopText();
    if (defaultName || jobName.empty())
        jobName = DefaultJobName;

    // A printer context laid out for before is made again when the settings changed, and the new one is put back.
    const HDC savedTarget = targetDC;
    const bool savedPrinter = savedTarget && savedTarget == printerDC.get();
    const KeptCount keptCount{*this};
    if (target == 0)
        target = editor->GetTargetDevice();
    if (target == 0)
        target = PrinterKind;
    SetTargetDevice(1, TargetDC(target == DisplayKind ? DisplayKind : PrinterKind));
    // The job prints into the control's own context, which stays while the job runs, even when the output-file
    // dialog's messages lay the text out again.
    const HDC printer = PrinterContext();
    printing = true;
    const Finally printed{[this] { printing = false; }};

    RtfPageSetup& page = *editor->PageSetup();
    std::int32_t width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    page.GetPageSize(&width, &height, RtfUnit::Twip);
    page.GetMargins(&left, &top, &right, RtfUnit::Twip, &bottom);
    RtfPageSetup* device = page.Clone();
    device->FromDevice(target);
    std::int32_t deviceValues[6]{};
    device->GetPageSize(&deviceValues[0], &deviceValues[1], RtfUnit::Twip);
    device->GetMargins(&deviceValues[2], &deviceValues[3], &deviceValues[4], RtfUnit::Twip, &deviceValues[5]);
    device->Destroy();
    width = Chosen(width, deviceValues[0]);
    height = Chosen(height, deviceValues[1]);
    left = Chosen(left, deviceValues[2]);
    top = Chosen(top, deviceValues[3]);
    right = Chosen(right, deviceValues[4]);
    bottom = Chosen(bottom, deviceValues[5]);
    const RECT pageRect{left, top, width - right, height - bottom};

    int result = 0;
    if (!printer) {
        result = ERROR_INVALID_HANDLE;
    } else {
        FORMATRANGE range{};
        range.hdc = printer;
        range.hdcTarget = targetDC;
        range.rc = pageRect;
        range.rcPage = pageRect;
        range.chrg = {0, -1};
        DOCINFOA document{};
        document.cbSize = sizeof document;
        document.lpszDocName = jobName.c_str();
        document.lpszOutput = printerService->OutputFile();
        document.fwType = 1;
        const KeptMapMode mapMode{printer};
        if (StartDocA(printer, &document) <= 0) {
            // A failure without a system error still fails.
            const DWORD error = GetLastError();
            result = static_cast<int>(error ? error : ERROR_GEN_FAILURE);
        } else {
            SendMessageA(hwnd, EM_FORMATRANGE, 0, 0);
            const std::int32_t length = editor->GetTextLength();
            std::int32_t position = 0;
            while (position != -1 && position < length) {
                StartPage(printer);
                range.chrg.cpMin = position;
                const auto next =
                    static_cast<std::int32_t>(SendMessageA(hwnd, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&range)));
                SendMessageA(hwnd, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&range.rc));
                range.rc = pageRect;
                EndPage(printer);
                if (next <= position)
                    break;
                position = next;
            }
            SendMessageA(hwnd, EM_FORMATRANGE, 0, 0);
            EndDoc(printer);
        }
    }
    SetTargetDevice(1, savedPrinter ? printerDC.get() : savedTarget);
    return result;
}

bool RtfControl::print(HDC dc, HDC referenceDc, bool& done)
{
    if (!HasWindow() || !editor)
        return false;
    ReportFlow* flow = ReportFlow::Of(*this);
    const POINT savedExtent = flow ? flow->SectionExtent() : POINT{};
    if (use) {
        if (InternalFlags() & InternalFlag::NoUseCopiesInReports)
            usechanged();
        else
            checkusechanged();
    }
    const KeptCount keptCount{*this};
    SetTargetDevice(1, referenceDc);

    bool empty = false;
    const LRESULT lines = SendMessageA(hwnd, EM_GETLINECOUNT, 0, 0);
    const LRESULT first = SendMessageA(hwnd, EM_LINEINDEX, 0, 0);
    if (lines == 0 || first == -1)
        empty = true;
    else if (lines == 1 && SendMessageA(hwnd, EM_LINELENGTH, first, 0) == 0)
        empty = true;

    PrintTextComment(dc);
    SendMessageA(hwnd, EM_FORMATRANGE, 0, 0);
    if (!empty)
        PrintPieces(dc, referenceDc, flow, savedExtent, done);
    SendMessageA(hwnd, EM_FORMATRANGE, 0, 0);
    PrintComment(dc);
    SetTargetDevice(1, TargetDC(0));
    return !empty;
}

// One line at a time, so that the report can cut a band between two of them.
void RtfControl::PrintPieces(HDC dc, HDC referenceDc, ReportFlow* flow, POINT savedExtent, bool& done)
{
    const int perInchX = std::max(GetDeviceCaps(referenceDc, LOGPIXELSX), 1);
    const int perInchY = std::max(GetDeviceCaps(referenceDc, LOGPIXELSY), 1);
    int printed = 0;
    const RECT client = ClientRectOf(hwnd);
    const int clientHeight = Height(client);
    const RECT pageRect{ToTwips(client.left, perInchX), ToTwips(client.top, perInchY), ToTwips(client.right, perInchX),
                        ToTwips(client.bottom, perInchY)};
    RECT formatRect = pageRect;
    const KeptMapMode mapMode{dc};
    const bool grows = HasEditFlag(EditOption::TextResize);
    const std::int32_t length = editor->GetTextLength();
    std::int32_t position = 0;
    while (position < length) {
        // The rich edit control draws into the piece, and the window's procedure may raise.
        Unwound<EnhancedRecording> recording{CreateEnhMetaFileA(referenceDc, nullptr, nullptr, nullptr)};
        const HDC piece = recording->get();
        if (!piece)
            break;
        SetMapMode(piece, MM_TEXT);
        FORMATRANGE range{};
        range.hdc = piece;
        range.hdcTarget = referenceDc;
        range.rc = formatRect;
        range.rc.bottom = range.rc.top;
        range.rcPage = pageRect;
        range.chrg = {position, length};
        const auto next =
            static_cast<std::int32_t>(SendMessageA(hwnd, EM_FORMATRANGE, 0, reinterpret_cast<LPARAM>(&range)));
        const int height = MulDiv(range.rc.bottom - range.rc.top, perInchY, 1440);
        if (next == -1 || (!grows && printed + height > clientHeight))
            break;
        printed += height;
        SendMessageA(hwnd, EM_DISPLAYBAND, 0, reinterpret_cast<LPARAM>(&range.rc));
        if (PlayPiece(Finish(*recording), dc, referenceDc) != 0)
            break;
        PrintHeightComment(dc, height);
        if (next <= position)
            break;
        position = next;
    }
    if (!flow)
        return;
    if (grows && printed > clientHeight) {
        const int top = GetRectInParent().top;
        flow->AddGrowthPoint(top + client.top, top + client.bottom, printed - client.bottom);
        flow->SetSectionExtent(savedExtent);
        done = true;
    } else {
        POINT reached{client.right, printed};
        MapWindowPoints(hwnd, GetParent(hwnd), &reached, 1);
        flow->GrowSectionExtent(reached);
        done = true;
    }
}
