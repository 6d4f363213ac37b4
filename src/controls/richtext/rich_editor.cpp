/*
 * Drives one rich-edit window by turning editor calls into window messages and telling the host
 * what changed. Attach comes first: it stores the host and window and then builds the tab stops
 * and formats. Without a window no message is sent; editing steps learn this from IsReadOnly,
 * which counts a missing window as read-only. Callers count lines and columns from 1, the messages
 * from 0, and widths are kept in twips. The windowless variant has a fixed target, wrap mode and
 * unit, and has the host set the target before it reads lines.
 */
#include "controls/richtext/rich_editor.h"

#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_format.h"
#include "controls/richtext/rtf_control.h"
#include "controls/richtext/rtf_ole_callback.h"
#include "controls/richtext/rtf_stream.h"

#include <morvane/input.h>
#include <morvane/value_stack.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::uint8_t WrapNone = 0, WrapWindow = 1, WrapLineWidth = 2, WrapPage = 3;
constexpr std::uint8_t TargetScreen = 0, TargetPrinter = 2;
// A line width that the window takes as "do not wrap".
constexpr std::int32_t NoWrapWidth = 1;

} // namespace

// An inch is 1440 twips, so 1440 gives 1440 * 254 / 144 = 2540 hundredths of a millimetre, or 1000
// thousandths of an inch. RtfNotGiven is a marker and must not be scaled.
std::int32_t TwipsToUnits(std::int32_t value, int unitMode)
{
    if (value == RtfNotGiven)
        return value;
    switch (unitMode) {
    case RtfUnit::HundredthMillimetre: return MulDiv(value, 254, 144);
    case RtfUnit::ThousandthInch: return MulDiv(value, 100, 144);
    default: return value;
    }
}

// Reverses TwipsToUnits except for rounding: one hundredth of a millimetre becomes 1 twip, which
// would come back as 2.
std::int32_t UnitsToTwips(std::int32_t value, int unitMode)
{
    if (value == RtfNotGiven)
        return value;
    switch (unitMode) {
    case RtfUnit::HundredthMillimetre: return MulDiv(value, 144, 254);
    case RtfUnit::ThousandthInch: return MulDiv(value, 144, 100);
    default: return value;
    }
}

RichEditor::RichEditor() = default;

// Takes over settings only. Host, window, tab stops and formats belong to one window, and the copy
// gets its own when Attach is called for it.
RichEditor::RichEditor(const RichEditor& source)
    : RtfEditor(), lineWidth_(source.lineWidth_), wrapMode_(source.wrapMode_), unitMode_(source.unitMode_),
      numbering_(source.numbering_), flat_(source.flat_)
{
    verticalBar_.CopyRange(source.verticalBar_);
    horizontalBar_.CopyRange(source.horizontalBar_);
    page_.CopyFrom(source.page_);
}

RichEditor::~RichEditor() = default;

bool RichEditor::HasWindow() const
{
    return host_ && host_->HasWindow();
}

LRESULT RichEditor::Send(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageA(window_, message, wParam, lParam);
}

void MOR_CDECL RichEditor::Attach(RtfHost* host, HWND window, RtfEditor* source)
{
    // Stored first, because the setters below do nothing while HasWindow is false.
    host_ = host;
    window_ = window;
    // Null for a source of another class. Alignment and URL detection come through the common
    // interface, but tab stops and the default format can be taken only from a RichEditor.
    auto* from = dynamic_cast<RichEditor*>(source);
    if (!source) {
        SetAlignment(PFA_LEFT);
        SetAutoURLDetect(true);
        tabStops_ = std::make_unique<RichTabStops>(*this);
        tabStops_->Read();
        defaultFormat_ = std::make_unique<RichFormat>(*this, host ? host->Control()->Font() : nullptr);
        // Brings the control's flag in line with the stored setting, which may have come from a
        // copied editor.
        SetFlat(flat_ != 0);
    } else {
        SetAlignment(source->GetAlignment());
        SetAutoURLDetect(source->GetAutoURLDetect());
        tabStops_ = std::make_unique<RichTabStops>(*this);
        if (from && from->tabStops_)
            tabStops_->CopyFrom(*from->tabStops_);
        if (from && from->defaultFormat_)
            defaultFormat_ = std::make_unique<RichFormat>(*this, *from->defaultFormat_, SCF_DEFAULT);
        else
            defaultFormat_ = std::make_unique<RichFormat>(*this, host ? host->Control()->Font() : nullptr);
    }
    // Made from the default format, so it has to follow both branches above.
    selectionFormat_ = std::make_unique<RichFormat>(*this, *defaultFormat_, SCF_SELECTION);
    // No device and width 0 let the text wrap at the window until SetWrapMode asks for something
    // else.
    ApplyTargetDevice(nullptr, 0);
}

RtfEditor* MOR_CDECL RichEditor::Clone()
{
    return new RichEditor(*this);
}

// The counterpart of Clone: the object must come from new, and nothing may use it afterwards. The
// helpers were built with a reference to this editor, so they go first.
void MOR_CDECL RichEditor::Destroy()
{
    defaultFormat_.reset();
    selectionFormat_.reset();
    tabStops_.reset();
    selection_.Reset();
    delete this;
}

void MOR_CDECL RichEditor::GetFileName(int size, char* buffer)
{
    if (!buffer || size <= 0)
        return;
    const char* name = host_ && host_->source ? host_->source->FileName() : "";
    // One byte is kept for the terminator: "report.rtf" in a buffer of 5 bytes becomes "repo".
    const std::size_t length = std::min<std::size_t>(std::strlen(name), size - 1);
    std::memcpy(buffer, name, length);
    buffer[length] = '\0';
}

std::int32_t MOR_CDECL RichEditor::GetTextLength()
{
    if (!HasWindow())
        return 0;
    GETTEXTLENGTHEX request{GTL_PRECISE | GTL_NUMCHARS, 0};
    const LRESULT length = Send(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&request), 0);
    // The control may answer with an error code instead of a length; that counts as no text.
    return length == E_INVALIDARG || length < 0 ? 0 : static_cast<std::int32_t>(length);
}

void MOR_CDECL RichEditor::GetTextString(char* buffer, int size, int format)
{
    if (!buffer || size <= 0)
        return;
    std::uint32_t written = 0;
    if (HasWindow() && host_->source)
        written = host_->source->GetText(buffer, size, format);
    // A fixed-length string has no terminator: 3 characters in a buffer of 10 are followed by 7
    // spaces, and without text the whole buffer is blank.
    std::memset(buffer + written, ' ', size - written);
}

void MOR_CDECL RichEditor::GetTextCString(char* buffer, int size, int format)
{
    if (!buffer || size <= 0)
        return;
    std::uint32_t written = 0;
    // A single byte has room for the terminator only, so the source is not asked.
    if (size > 1 && HasWindow() && host_->source)
        written = host_->source->GetText(buffer, size - 1, format);
    buffer[written] = '\0';
}

void MOR_CDECL RichEditor::GetTextPString(char* buffer, int size, int format)
{
    if (!buffer || size <= 0)
        return;
    std::uint32_t written = 0;
    // The length is held in one byte, so at most 255 characters follow it: a buffer of 300 takes
    // 255, one of 20 takes 19.
    if (size > 1 && HasWindow() && host_->source)
        written = host_->source->GetText(buffer + 1, std::min(size - 1, 255), format);
    buffer[0] = static_cast<char>(written);
}

void MOR_CDECL RichEditor::PushText(int format)
{
    const std::uint32_t written = HasWindow() && host_->source ? host_->source->PushText(format) : 0;
    // Leaves the caller a string to pop even when no text was delivered.
    if (written == 0)
        Mor$PushString("", 0);
}

void MOR_CDECL RichEditor::SaveDocument()
{
    if (host_ && host_->source)
        host_->source->Save();
}

void MOR_CDECL RichEditor::SetReadOnly(bool on)
{
    if (HasWindow())
        Send(EM_SETREADONLY, on);
}

bool MOR_CDECL RichEditor::IsReadOnly()
{
    // Callers that get false here may send messages and use host_ without testing HasWindow again.
    return !HasWindow() || (GetWindowLongA(window_, GWL_STYLE) & ES_READONLY) != 0;
}

// Undo and redo go alike: a question, the step itself, and the name of what would be taken back or done again.
bool RichEditor::CanStep(UINT question)
{
    return !IsReadOnly() && Send(question) != 0;
}

void RichEditor::Step(UINT message)
{
    if (IsReadOnly())
        return;
    // The host is notified whether or not there was a step to take; CanUndo and CanRedo tell
    // beforehand.
    Send(message);
    host_->NotifyChanged(RtfChange::Document);
}

std::uint8_t RichEditor::StepName(UINT question, UINT message)
{
    // 0 covers both a step that cannot be taken and one whose kind the control does not know.
    return CanStep(question) ? static_cast<std::uint8_t>(Send(message)) : 0;
}

bool MOR_CDECL RichEditor::CanUndo()
{
    return CanStep(EM_CANUNDO);
}

void MOR_CDECL RichEditor::Undo()
{
    Step(EM_UNDO);
}

std::uint8_t MOR_CDECL RichEditor::GetUndoName()
{
    return StepName(EM_CANUNDO, EM_GETUNDONAME);
}

void MOR_CDECL RichEditor::EmptyUndoBuffer()
{
    if (HasWindow())
        Send(EM_EMPTYUNDOBUFFER);
}

void MOR_CDECL RichEditor::SetUndoLimit(int limit)
{
    // A limit of 0 switches undo off.
    if (HasWindow())
        Send(EM_SETUNDOLIMIT, limit);
}

bool MOR_CDECL RichEditor::CanRedo()
{
    return CanStep(EM_CANREDO);
}

void MOR_CDECL RichEditor::Redo()
{
    Step(EM_REDO);
}

std::uint8_t MOR_CDECL RichEditor::GetRedoName()
{
    return StepName(EM_CANREDO, EM_GETREDONAME);
}

bool MOR_CDECL RichEditor::IsModified()
{
    return host_ && host_->source && host_->source->IsModified();
}

void MOR_CDECL RichEditor::SetModified(bool on)
{
    if (!HasWindow())
        return;
    Send(EM_SETMODIFY, on);
    host_->NotifyChanged(RtfChange::ModifiedState);
}

void MOR_CDECL RichEditor::SetSaveFormat(int format)
{
    if (host_ && host_->source)
        host_->source->SetSaveFormat(format);
}

int MOR_CDECL RichEditor::GetSaveFormat()
{
    return host_ && host_->source ? host_->source->GetSaveFormat() : 0;
}

bool MOR_CDECL RichEditor::IsRichTextMode()
{
    return host_ && host_->source && host_->source->IsRichTextMode();
}

RtfFormat* MOR_CDECL RichEditor::CharFormat(bool defaultFormat)
{
    // Both formats remain owned by the editor. They are null before Attach and end with Destroy.
    return defaultFormat ? defaultFormat_.get() : selectionFormat_.get();
}

RtfScrollBar* MOR_CDECL RichEditor::ScrollBar(bool vertical)
{
    return &Bar(vertical);
}

// ---- Paragraph formats ----

bool RichEditor::EnsureAdvancedTypography()
{
    // The option is written only when the present value differs, so later calls cost one query.
    if (Send(EM_GETTYPOGRAPHYOPTIONS) != TO_ADVANCEDTYPOGRAPHY)
        Send(EM_SETTYPOGRAPHYOPTIONS, TO_ADVANCEDTYPOGRAPHY, TO_ADVANCEDTYPOGRAPHY);
    return true;
}

bool RichEditor::ParaFormat(PARAFORMAT2& format, bool set)
{
    // The size tells the control that this is a PARAFORMAT2 and not the shorter PARAFORMAT.
    format.cbSize = sizeof format;
    const LRESULT answer = Send(set ? EM_SETPARAFORMAT : EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&format));
    // Only setting reports success or failure. Reading answers with a mask of attributes, so it
    // counts as done whatever comes back.
    return !set || answer != 0;
}

void MOR_CDECL RichEditor::SetAlignment(std::uint8_t alignment)
{
    if (!HasWindow())
        return;
    EnsureAdvancedTypography();
    PARAFORMAT2 format{};
    format.dwMask = PFM_ALIGNMENT;
    // Values past the last known alignment fall back to left.
    format.wAlignment = alignment > PFA_JUSTIFY ? PFA_LEFT : alignment;
    if (ParaFormat(format, true))
        host_->NotifyChanged(RtfChange::ParaFormat);
}

std::uint8_t MOR_CDECL RichEditor::GetAlignment()
{
    if (!HasWindow())
        return PFA_LEFT;
    EnsureAdvancedTypography();
    PARAFORMAT2 format{};
    format.dwMask = PFM_ALIGNMENT;
    ParaFormat(format, false);
    return static_cast<std::uint8_t>(format.wAlignment);
}

void MOR_CDECL RichEditor::SetNumbering(std::uint8_t numbering)
{
    if (!HasWindow())
        return;
    PARAFORMAT2 format{};
    format.dwMask = PFM_NUMBERING;
    const bool older = host_->RichEditVersion() < RichEditVersionCode::Version3;
    // Before Version3 any numbering becomes a bullet: style 3 is sent as PFN_BULLET, and
    // numbering_ keeps what was sent, not what was asked for.
    format.wNumbering = older && numbering != 0 ? PFN_BULLET : numbering;
    numbering_ = static_cast<std::uint8_t>(format.wNumbering);
    // Tested on the style as sent, so an older library never gets a start number. The mask has to
    // name the field, or the control ignores it.
    if (numbering_ == 2) {
        format.dwMask |= PFM_NUMBERINGSTART;
        format.wNumberingStart = 1;
    }
    if (ParaFormat(format, true))
        host_->NotifyChanged(RtfChange::ParaFormat);
}

std::uint8_t MOR_CDECL RichEditor::GetNumbering()
{
    if (!HasWindow())
        return 0;
    PARAFORMAT2 format{};
    format.dwMask = PFM_NUMBERING;
    ParaFormat(format, false);
    numbering_ = static_cast<std::uint8_t>(format.wNumbering);
    return numbering_;
}

void MOR_CDECL RichEditor::SetIndents(std::int32_t offset, std::int32_t right, std::int32_t start, int unit)
{
    if (!HasWindow())
        return;
    PARAFORMAT2 format{};
    // The mask tells the control which fields to apply. An indent passed as RtfNotGiven stays out
    // of it and keeps its value in the paragraph; when all three are left out, nothing is sent and
    // nobody is notified.
    if (offset != RtfNotGiven) {
        format.dwMask |= PFM_OFFSET;
        format.dxOffset = ToTwips(offset, unit);
    }
    if (right != RtfNotGiven) {
        format.dwMask |= PFM_RIGHTINDENT;
        format.dxRightIndent = ToTwips(right, unit);
    }
    if (start != RtfNotGiven) {
        format.dwMask |= PFM_STARTINDENT;
        format.dxStartIndent = ToTwips(start, unit);
    }
    if (format.dwMask != 0 && ParaFormat(format, true))
        host_->NotifyChanged(RtfChange::ParaFormat);
}

void MOR_CDECL RichEditor::GetIndents(std::int32_t* offset, std::int32_t* right, std::int32_t* start, int unit)
{
    // Without a window the caller's variables keep their values. A null pointer means that the
    // indent is not wanted.
    if (!HasWindow())
        return;
    PARAFORMAT2 format{};
    format.dwMask = (offset ? PFM_OFFSET : 0) | (right ? PFM_RIGHTINDENT : 0) | (start ? PFM_STARTINDENT : 0);
    ParaFormat(format, false);
    if (offset)
        *offset = ToUnits(format.dxOffset, unit);
    if (right)
        *right = ToUnits(format.dxRightIndent, unit);
    if (start)
        *start = ToUnits(format.dxStartIndent, unit);
}

// ---- Clipboard ----

void MOR_CDECL RichEditor::Clear()
{
    if (IsReadOnly())
        return;
    Send(WM_CLEAR);
    host_->NotifyChanged(RtfChange::Selection);
}

void MOR_CDECL RichEditor::Cut()
{
    if (IsReadOnly())
        return;
    // The clipboard methods register the formats themselves, so no caller has to do it first;
    // repeated calls return at once.
    RegisterRtfClipboardFormats();
    Send(WM_CUT);
    host_->NotifyChanged(RtfChange::Document);
}

void MOR_CDECL RichEditor::Copy()
{
    if (!HasWindow())
        return;
    RegisterRtfClipboardFormats();
    Send(WM_COPY);
    host_->NotifyChanged(RtfChange::Selection);
}

void MOR_CDECL RichEditor::Paste()
{
    if (IsReadOnly())
        return;
    RegisterRtfClipboardFormats();
    // The host picks the format to paste; 0 ends the call without a message or a notice.
    const UINT format = host_->PasteFormat();
    if (format == 0)
        return;
    REPASTESPECIAL special{DVASPECT_CONTENT, 0};
    Send(EM_PASTESPECIAL, format, reinterpret_cast<LPARAM>(&special));
    host_->NotifyChanged(RtfChange::Document);
}

bool MOR_CDECL RichEditor::CanPaste(UINT format)
{
    if (IsReadOnly())
        return false;
    RegisterRtfClipboardFormats();
    return Send(EM_CANPASTE, format) != 0;
}

void MOR_CDECL RichEditor::PasteSpecial()
{
    RtfOleCallback* ole = host_ ? host_->oleCallback : nullptr;
    if (ole && !IsReadOnly()) {
        RegisterRtfClipboardFormats();
        // True means the dialog has dealt with the request. In the other cases, including a
        // missing OLE callback, the plain paste below runs and makes its own checks.
        if (ole->PasteSpecialDialog())
            return;
    }
    Paste();
}

bool MOR_CDECL RichEditor::InsertObject()
{
    RtfOleCallback* ole = host_ ? host_->oleCallback : nullptr;
    return ole && !IsReadOnly() && ole->InsertObjectDialog();
}

// ---- Layout ----

void RichEditor::ApplyTargetDevice(HDC device, std::int32_t width)
{
    if (!HasWindow())
        return;
    // These two widths are not measures: with no device, 0 tells the control to wrap at the window
    // and 1 not to wrap at all.
    if (!device && (width == 0 || width == NoWrapWidth)) {
        Send(EM_SETTARGETDEVICE, 0, width);
        return;
    }
    // A real line width is measured on a device, so the target's context stands in when the caller
    // gave none.
    if (!device)
        device = host_->TargetDC(targetDevice_);
    Send(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(device), width);
}

void MOR_CDECL RichEditor::SetWrapMode(std::uint8_t mode)
{
    // The mode is remembered even when it cannot take effect yet. WrapPage without a usable page
    // leaves width 0, which wraps at the window, and the page is applied when the mode is set
    // again.
    wrapMode_ = mode;
    HDC device = nullptr;
    std::int32_t width = 0;
    switch (mode) {
    case WrapNone: width = NoWrapWidth; break;
    case WrapWindow: width = 0; break;
    case WrapLineWidth: width = lineWidth_; break;
    case WrapPage:
        if (page_.IsSet() && HasWindow() && page_.width != RtfNotGiven) {
            device = host_->TargetDC(targetDevice_);
            width = page_.width;
            const int pixels = GetDeviceCaps(device, LOGPIXELSX);
            auto& bordered = static_cast<BorderedControl&>(*host_->Control());
            // Page margins are in twips and the control's in pixels: 720 twips at 96 pixels per
            // inch give 48. Negative margins count as 0.
            bordered.leftMargin = static_cast<std::uint16_t>(MulDiv(std::max(page_.left, 0), pixels, 1440));
            bordered.rightMargin = static_cast<std::uint16_t>(MulDiv(std::max(page_.right, 0), pixels, 1440));
            bordered.ApplyMargins();
        }
        break;
    // An unknown mode is stored as WrapWindow, which fits the width of 0 set above.
    default: wrapMode_ = WrapWindow; break;
    }
    ApplyTargetDevice(device, width);
}

void MOR_CDECL RichEditor::SetLineWidth(std::int32_t width, int unit)
{
    lineWidth_ = ToTwips(width, unit);
    // Applied at once only if the text is being wrapped at this width. In other modes the value
    // waits for SetWrapMode; 0 and 1 are stored but not applied here.
    if (lineWidth_ > NoWrapWidth && wrapMode_ == WrapLineWidth)
        SetWrapMode(WrapLineWidth);
}

std::int32_t MOR_CDECL RichEditor::GetLineWidth(int unit)
{
    // 0 and 1 are wrap settings rather than lengths, so both are reported as 0 and not converted.
    return lineWidth_ == 0 || lineWidth_ == NoWrapWidth ? 0 : ToUnits(lineWidth_, unit);
}

void MOR_CDECL RichEditor::SetTargetDevice(std::uint8_t kind)
{
    if (kind > TargetPrinter)
        kind = TargetScreen;
    // Choosing the same target again is a request to refresh it, since the device behind it may
    // have changed.
    if (kind == targetDevice_) {
        RefreshTarget();
        return;
    }
    targetDevice_ = kind;
    // A page that was derived from the device has to be derived again from the new one, and before
    // the wrap mode below reads its width.
    if (page_.IsSet() == RichPageSetup::FromDeviceState)
        page_.FromDevice(0);
    // Only these two modes wrap at a width measured on the target; the others do not depend on it.
    if (wrapMode_ == WrapLineWidth || wrapMode_ == WrapPage)
        SetWrapMode(wrapMode_);
}

void MOR_CDECL RichEditor::RefreshTarget()
{
    if (targetDevice_ != TargetPrinter || !host_)
        return;
    // Without a device the control compares the printer's context with the one in use before it takes it again.
    host_->SetTargetDevice(0, nullptr);
    // Page width and margins were worked out with the target's context, so they are applied anew.
    if (wrapMode_ == WrapPage)
        SetWrapMode(WrapPage);
}

// ---- Look ----

void MOR_CDECL RichEditor::SetBoxed(bool on)
{
    if (!HasWindow())
        return;
    // The flag alone does not repaint the border; the frame has to be refreshed after it.
    host_->Control()->SetFlag(Attr::Boxed, on);
    host_->RefreshFrame();
}

bool MOR_CDECL RichEditor::IsBoxed()
{
    return host_ && host_->Control()->HasFlag(Attr::Boxed);
}

void MOR_CDECL RichEditor::SetFlat(bool on)
{
    if (!HasWindow())
        return;
    host_->Control()->SetFlag(Attr::Flat, on);
    flat_ = on;
    host_->RefreshFrame();
}

void MOR_CDECL RichEditor::SetTransparent(bool on)
{
    if (!HasWindow())
        return;
    host_->Control()->SetFlag(Attr::Trn, on);
    // The control's flag and the window's extended style must agree: IsTransparent reads the flag,
    // the system reads the style. The other style bits are kept.
    const LONG style = GetWindowLongA(window_, GWL_EXSTYLE);
    SetWindowLongA(window_, GWL_EXSTYLE, on ? style | WS_EX_TRANSPARENT : style & ~WS_EX_TRANSPARENT);
    host_->RefreshFrame();
}

bool MOR_CDECL RichEditor::IsTransparent()
{
    return host_ && host_->Control()->HasFlag(Attr::Trn);
}

void MOR_CDECL RichEditor::SetAutoURLDetect(bool on)
{
    if (HasWindow())
        Send(EM_AUTOURLDETECT, on);
}

bool MOR_CDECL RichEditor::GetAutoURLDetect()
{
    return HasWindow() && Send(EM_GETAUTOURLDETECT) != 0;
}

void MOR_CDECL RichEditor::SetUnits(std::uint8_t unit)
{
    if (unit != RtfUnit::Own)
        unitMode_ = unit;
}

bool MOR_CDECL RichEditor::IsVisible()
{
    // Looks at the control's own flag, so a control inside a hidden parent still counts as
    // visible.
    return host_ && !host_->Control()->HasFlag(Attr::Hide);
}

bool MOR_CDECL RichEditor::IsEnabled()
{
    return host_ && !host_->Control()->HasFlag(Attr::Disable);
}

void MOR_CDECL RichEditor::SetPosition(int x, int y, int width, int height)
{
    if (HasWindow())
        host_->Control()->SetPosition(x, y, width, height);
}

void MOR_CDECL RichEditor::GetPosition(int* x, int* y, int* width, int* height)
{
    // Starts at zero, so without a window each target that was given receives 0. Null targets are
    // skipped.
    int values[4]{};
    if (HasWindow())
        host_->Control()->GetPosition(values[0], values[1], values[2], values[3]);
    int* targets[4]{x, y, width, height};
    for (int index = 0; index < 4; ++index)
        if (targets[index])
            *targets[index] = values[index];
}

// ---- Lines and caret ----

std::int32_t MOR_CDECL RichEditor::GetLineCount()
{
    return HasWindow() ? static_cast<std::int32_t>(Send(EM_GETLINECOUNT)) : 0;
}

bool RichEditor::GetLineRange(int line, CHARRANGE& range)
{
    if (line <= 0 || !HasWindow())
        return false;
    // A negative answer means that the text has no such line.
    const LRESULT start = Send(EM_LINEINDEX, line - 1);
    if (start < 0)
        return false;
    range.cpMin = static_cast<LONG>(start);
    range.cpMax = range.cpMin + static_cast<LONG>(Send(EM_LINELENGTH, start));
    return true;
}

std::string RichEditor::ReadRange(const CHARRANGE& range)
{
    return host_ ? ControlOfHost(host_).ReadRange(range) : std::string{};
}

void MOR_CDECL RichEditor::GetLineText(int line, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    CHARRANGE range{};
    if (size == 1 || !GetLineRange(line, range))
        return;
    // Cuts the range first so that a long line is not read in full for a small buffer: size 10
    // asks for at most 9 characters.
    range.cpMax = std::min<LONG>(range.cpMax, range.cpMin + size - 1);
    const std::string text = ReadRange(range);
    // The bytes returned need not match the characters asked for, so the copy is limited again by
    // the buffer.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

char* MOR_CDECL RichEditor::GetLine(int line)
{
    CHARRANGE range{};
    const std::string text = GetLineRange(line, range) ? ReadRange(range) : std::string{};
    // The copy comes from malloc and passes to the caller, who releases it with free. A line that
    // does not exist gives an empty string; null means that memory ran out.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

void MOR_CDECL RichEditor::GotoLineColumn(int line, int column)
{
    CHARRANGE range{};
    // A line that does not exist, whether too large or below 1, falls back to the last one.
    if (!GetLineRange(line, range) && !GetLineRange(GetLineCount(), range))
        return;
    column = std::min<int>(column, range.cpMax - range.cpMin);
    const std::int32_t caret = range.cpMin + column - 1;
    selection_.Set(caret, caret);
}

std::int32_t MOR_CDECL RichEditor::GetCaretColumn()
{
    if (!HasWindow())
        return 0;
    std::int32_t start = 0;
    // With text selected, the start of the selection counts as the caret.
    selection_.Get(&start, nullptr);
    if (start == 0)
        return GetLineCount() > 0 ? 1 : 0;
    const LRESULT line = Send(EM_EXLINEFROMCHAR, 0, start);
    // Position 7 in a line that starts at 5 is column 7 - 5 + 1 = 3.
    return start - static_cast<std::int32_t>(Send(EM_LINEINDEX, line)) + 1;
}

std::int32_t MOR_CDECL RichEditor::GetCaretLine()
{
    if (!HasWindow())
        return 0;
    std::int32_t start = 0;
    selection_.Get(&start, nullptr);
    if (start == 0)
        return GetLineCount() > 0 ? 1 : 0;
    return static_cast<std::int32_t>(Send(EM_EXLINEFROMCHAR, 0, start)) + 1;
}

bool MOR_CDECL RichEditor::IsCaretVisible()
{
    if (!HasWindow())
        return false;
    std::int32_t start = 0;
    selection_.Get(&start, nullptr);
    POINT point{};
    // Before Version3 the message takes the position in wParam and packs the point into its
    // answer; from then on it fills a POINTL. The halves are read as signed numbers because a
    // caret scrolled out of view lies at negative coordinates.
    if (host_->RichEditVersion() < RichEditVersionCode::Version3) {
        const LRESULT packed = Send(EM_POSFROMCHAR, start);
        point = {static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
    } else {
        POINTL wide{};
        Send(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&wide), start);
        point = {wide.x, wide.y};
    }
    RECT client{};
    GetClientRect(window_, &client);
    return PtInRect(&client, point) != 0;
}

void MOR_CDECL RichEditor::ScrollCaret()
{
    if (HasWindow())
        Send(EM_SCROLLCARET);
}

std::int32_t MOR_CDECL RichEditor::GetVisibleLineCount()
{
    return GetLastVisibleLine() - GetFirstVisibleLine() + 1;
}

std::int32_t MOR_CDECL RichEditor::GetFirstVisibleLine()
{
    return HasWindow() ? static_cast<std::int32_t>(Send(EM_GETFIRSTVISIBLELINE)) + 1 : 0;
}

std::int32_t MOR_CDECL RichEditor::GetLastVisibleLine()
{
    if (!HasWindow())
        return 0;
    RECT client{};
    GetClientRect(window_, &client);
    POINTL corner{client.right, client.bottom};
    // Finds the character nearest the lower right corner of the client area; its line is the last
    // one in view.
    const LRESULT character = Send(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&corner));
    return static_cast<std::int32_t>(Send(EM_EXLINEFROMCHAR, 0, character)) + 1;
}

// ---- Scrolling ----

void* MOR_CDECL RichEditor::BarAt(const POINT* point, int kind, bool horizontal)
{
    // Answers only for gestures, and only while the bar in question is not shown.
    if (kind != static_cast<int>(ScrollInput::Gesture))
        return nullptr;
    RichScrollBar& bar = Bar(!horizontal);
    if (bar.IsShown())
        return nullptr;
    if (point) {
        RECT area{};
        // The window rectangle is in screen coordinates, so the point must be too. A null point
        // skips this test.
        GetWindowRect(window_, &area);
        if (!PtInRect(&area, *point))
            return nullptr;
    }
    // The cast matters: a void pointer loses the type, and both users cast it back to ScrollAxis,
    // so it has to hold that base's address.
    return static_cast<ScrollAxis*>(&bar);
}

void MOR_CDECL RichEditor::ScrollBy(RtfScrollBar* bar, int delta, int mode)
{
    if (!bar)
        return;
    const std::int32_t position = bar->PanPosition(delta, mode);
    // A negative position means there is nowhere to move to.
    if (position < 0)
        return;
    // Only the bar's own direction is given; RtfNotGiven keeps the other one where it is.
    if (bar->IsHorizontal())
        SetScrollPos(position, RtfNotGiven);
    else
        SetScrollPos(RtfNotGiven, position);
}

void MOR_CDECL RichEditor::SetScrollPos(std::int32_t x, std::int32_t y)
{
    if (!HasWindow())
        return;
    POINT current{};
    Send(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&current));
    POINT wanted{x == RtfNotGiven ? current.x : std::max(x, 0), y == RtfNotGiven ? current.y : std::max(y, 0)};
    // Sent only for a real change, with negative positions already raised to 0.
    if (wanted.x != current.x || wanted.y != current.y)
        Send(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&wanted));
}

void RichEditor::Pan(POINT point, int dx, int dy, unsigned flags)
{
    auto find = [&](bool horizontal) -> RichScrollBar* {
        void* found = BarAt(&point, static_cast<int>(ScrollInput::Gesture), horizontal);
        return found ? static_cast<RichScrollBar*>(static_cast<ScrollAxis*>(found)) : nullptr;
    };
    // With both direction flags these are the horizontal and the vertical bar. With one flag both
    // name that direction's bar, and with none they are the vertical and the horizontal one, so an
    // End without a direction still reaches both.
    RichScrollBar* first = find((flags & InputFlag::Horizontal) != 0);
    RichScrollBar* second = find((flags & InputFlag::Vertical) == 0);
    if (flags & InputFlag::End) {
        for (RichScrollBar* bar : {first, second})
            if (bar)
                bar->EndPan();
        return;
    }
    // The starting positions are saved before any movement is worked out, and the gesture's first
    // call scrolls nothing.
    if (flags & InputFlag::Begin) {
        for (RichScrollBar* bar : {first, second})
            if (bar)
                bar->SavePosition();
        return;
    }
    const int panMode = static_cast<int>(ScrollMode::Pan);
    // The flag is tested again because `first` may be the vertical bar when the gesture is not
    // horizontal; the same holds for `second` below.
    const std::int32_t x = (flags & InputFlag::Horizontal) && first ? first->PanPosition(dx, panMode) : RtfNotGiven;
    const std::int32_t y = (flags & InputFlag::Vertical) && second ? second->PanPosition(dy, panMode) : RtfNotGiven;
    SetScrollPos(x, y);
}

ScrollAxis* RichEditor::ScrollSide::FindAxis(const POINT* point, ScrollInput input, bool horizontal)
{
    // Casts back to the type that BarAt stored in the void pointer.
    return static_cast<ScrollAxis*>(owner_.BarAt(point, static_cast<int>(input), horizontal));
}

// ---- The windowless variant ----

RtfWindowlessEditor::RtfWindowlessEditor()
{
    targetDevice_ = TargetPrinter;
    wrapMode_ = WrapLineWidth;
    unitMode_ = RtfUnit::ThousandthInch;
}

RtfWindowlessEditor::RtfWindowlessEditor(const RtfWindowlessEditor& source) : RichEditor(source)
{
    // The base copy does not take over targetDevice_, so without this line a clone would lose the
    // printer as its target.
    targetDevice_ = TargetPrinter;
    wrapMode_ = WrapLineWidth;
    unitMode_ = RtfUnit::ThousandthInch;
}

RtfEditor* MOR_CDECL RtfWindowlessEditor::Clone()
{
    return new RtfWindowlessEditor(*this);
}

// Line breaks depend on the target, so the methods that read lines or the line width call this
// before the base does its work.
void RtfWindowlessEditor::Prepare()
{
    if (host_)
        host_->SetTargetDevice(0, nullptr);
}

void MOR_CDECL RtfWindowlessEditor::SetLineWidth(std::int32_t width, int unit)
{
    // Stores the width without applying a wrap mode, unlike the base.
    lineWidth_ = ToTwips(width, unit);
}

std::int32_t MOR_CDECL RtfWindowlessEditor::GetLineWidth(int unit)
{
    Prepare();
    return RichEditor::GetLineWidth(unit);
}

void MOR_CDECL RtfWindowlessEditor::RefreshTarget()
{
    // Passes 1 where Prepare passes 0, and does not go through SetWrapMode.
    if (host_)
        host_->SetTargetDevice(1, nullptr);
}

std::int32_t MOR_CDECL RtfWindowlessEditor::GetLineCount()
{
    Prepare();
    return RichEditor::GetLineCount();
}

void MOR_CDECL RtfWindowlessEditor::GetLineText(int line, char* buffer, int size)
{
    Prepare();
    RichEditor::GetLineText(line, buffer, size);
}

char* MOR_CDECL RtfWindowlessEditor::GetLine(int line)
{
    // Ownership is as in the base: the caller frees the copy.
    Prepare();
    return RichEditor::GetLine(line);
}
