// The rich-text control's programming interface: what a compiled program reaches through PROP:Interface of an RTF
// control, and what it may hand to the control in return.
//
// Every table below is called by slot, so the order of the operations is fixed. Each takes the object first and
// then the arguments in the order given (cdecl). Measures are in the editor's units unless stated; a unit argument
// of 0 means the editor's own unit mode (1 hundredths of a millimetre, 2 thousandths of an inch, else twips). The
// value RtfNotGiven stands for a value that is not given, or is kept.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

class control;
class DynStr;
class reportscreen;
struct IRichEditOle;
struct QueueBlock;

class RtfCallback;
class RtfEditor;
class RtfOleCallback;
class RtfStream;

inline constexpr std::int32_t RtfNotGiven = static_cast<std::int32_t>(0x80000000);

// What RtfCallback::Changed reports, as bits.
namespace RtfChange {
enum : std::uint32_t {
    ModifiedState = 0x00,
    Text = 0x01,
    CharFormat = 0x02,
    ParaFormat = 0x08,
    Selection = 0x10,
    Dimmed = 0x40,
    Hidden = 0x80,
    Document = 0xFF,
    UseRebound = 0x100,
};
} // namespace RtfChange

// The questions of RtfCallback::Query.
namespace RtfQuery {
enum : int {
    SaveModified = 1,    // non-zero: save
    SaveAsPlainText = 2, // non-zero: plain text, zero: RTF
    SaveFileOnLeave = 3, // zero: save
    Undo = 4,            // zero: the undo is not done
    Loaded = 5,          // the answer is ignored
};
} // namespace RtfQuery

// The flags of RtfHost::Find and Replace.
namespace RtfFind {
enum : int { Backwards = 0x01, MatchCase = 0x02, WholeWord = 0x04, KeepLastText = 0x08, ReplaceAll = 0x10 };
}

// Implemented by the program. Strings travel on the value stack.
class RtfCallback {
public:
    virtual void MOR_CDECL Changed(std::uint32_t code) = 0;
    virtual std::int32_t MOR_CDECL Query(int code) = 0;
    // Leaves a string on the value stack.
    virtual void MOR_CDECL GetText() = 0;
    virtual void MOR_CDECL Command(int number) = 0;
    // Takes a string from the value stack and leaves one there.
    virtual void MOR_CDECL Filter() = 0;
    // Takes the link's text from the value stack.
    virtual void MOR_CDECL LinkClicked() = 0;

protected:
    ~RtfCallback() = default;
};

// One character format: the document's default one or the selection's.
class RtfFormat {
public:
    virtual void MOR_CDECL Refresh() = 0;
    // Bits of what differs from the format last refreshed.
    virtual std::uint32_t MOR_CDECL Changes() = 0;
    virtual void MOR_CDECL SetFromFont(HFONT font, std::int32_t colour) = 0;
    virtual void MOR_CDECL SetFontName(const char* name) = 0;
    virtual void MOR_CDECL GetFontName(int size, char* buffer) = 0;
    virtual void MOR_CDECL SetSize(int points) = 0;
    virtual int MOR_CDECL GetSize() = 0;
    virtual void MOR_CDECL SetCharSet(std::uint8_t charSet) = 0;
    virtual std::uint8_t MOR_CDECL GetCharSet() = 0;
    // Colours: bit 31 names a system colour, -1 is automatic, else RGB in the low 24 bits.
    virtual void MOR_CDECL SetColor(std::int32_t colour) = 0;
    virtual std::int32_t MOR_CDECL GetColor() = 0;
    // The weight in bits 0-10, 0x800 fixed pitch, 0x1000 italic, 0x2000 underline, 0x4000 strikeout.
    virtual void MOR_CDECL SetStyle(int style) = 0;
    virtual int MOR_CDECL GetStyle() = 0;
    virtual void MOR_CDECL SetWeight(int weight) = 0;
    virtual int MOR_CDECL GetWeight() = 0;
    virtual void MOR_CDECL SetItalic(bool on) = 0;
    virtual bool MOR_CDECL IsItalic() = 0;
    virtual void MOR_CDECL SetUnderline(bool on) = 0;
    virtual bool MOR_CDECL IsUnderline() = 0;
    virtual void MOR_CDECL SetStrikeout(bool on) = 0;
    virtual bool MOR_CDECL IsStrikeout() = 0;
    virtual void MOR_CDECL SetFixedPitch(bool on) = 0;
    virtual bool MOR_CDECL IsFixedPitch() = 0;
    virtual void MOR_CDECL SetBackColor(std::int32_t colour) = 0;
    virtual std::int32_t MOR_CDECL GetBackColor() = 0;
    // Mode 0 replaces the effects by the mask, 1 clears, 2 sets and 3 toggles its bits.
    virtual void MOR_CDECL ChangeEffects(std::uint32_t mask, int mode) = 0;
    virtual std::uint32_t MOR_CDECL GetEffects() = 0;

protected:
    ~RtfFormat() = default;
};

// Positions count characters from 0.
class RtfSelection {
public:
    virtual void MOR_CDECL Save() = 0;
    virtual bool MOR_CDECL Changed() = 0;
    // Either pointer may be null.
    virtual void MOR_CDECL Get(std::int32_t* start, std::int32_t* end) = 0;
    virtual void MOR_CDECL Set(std::int32_t start, std::int32_t end) = 0;
    virtual void MOR_CDECL SelectAll() = 0;
    virtual void MOR_CDECL Collapse() = 0;
    // SEL_ bits.
    virtual std::uint16_t MOR_CDECL GetType() = 0;
    // At most size - 1 characters and a terminating zero; answers the length.
    virtual std::int32_t MOR_CDECL GetText(char* buffer, int size) = 0;

protected:
    ~RtfSelection() = default;
};

// Positions on the program's scale, 0 to 255 unless SetRange says otherwise.
class RtfScrollBar {
public:
    virtual void MOR_CDECL Hide() = 0;
    virtual void MOR_CDECL Show() = 0;
    virtual bool MOR_CDECL IsShown() = 0;
    virtual void MOR_CDECL GetRange(std::int32_t* low, std::int32_t* high) = 0;
    virtual void MOR_CDECL SetRange(std::int32_t low, std::int32_t high) = 0;
    virtual std::int32_t MOR_CDECL GetPos() = 0;
    virtual void MOR_CDECL SetPos(std::int32_t position) = 0;
    virtual bool MOR_CDECL IsHorizontal() = 0;
    // Only mode 3 (a pan) from rich edit 3.0 on.
    virtual bool MOR_CDECL AcceptsPanMode(int mode) = 0;
    // The pixel position that a pan by delta reaches, RtfNotGiven when the mode is not accepted.
    virtual std::int32_t MOR_CDECL PanPosition(int delta, int mode) = 0;
    virtual void MOR_CDECL SavePosition() = 0;
    virtual std::uint32_t MOR_CDECL PanGestureFlags() = 0;

protected:
    ~RtfScrollBar() = default;
};

// Page size and margins for wrapping to the page and for printing. Unset values are RtfNotGiven.
class RtfPageSetup {
public:
    virtual RtfPageSetup* MOR_CDECL Clone() = 0;
    virtual void MOR_CDECL Destroy() = 0;
    virtual void MOR_CDECL SetPageSize(std::int32_t width, std::int32_t height, int unit) = 0;
    virtual void MOR_CDECL GetPageSize(std::int32_t* width, std::int32_t* height, int unit) = 0;
    virtual void MOR_CDECL SetMargins(std::int32_t left, std::int32_t top, std::int32_t right, int unit,
                                      std::int32_t bottom) = 0;
    virtual void MOR_CDECL GetMargins(std::int32_t* left, std::int32_t* top, std::int32_t* right, int unit,
                                      std::int32_t* bottom) = 0;
    // Kind 0 is the editor's target device, 1 the display, 2 the printer.
    virtual void MOR_CDECL FromDevice(int kind) = 0;

protected:
    ~RtfPageSetup() = default;
};

// Up to 32 tab stops of the paragraph format, numbered from 1.
class RtfTabStops {
public:
    virtual bool MOR_CDECL Add(std::int32_t position, int unit) = 0;
    virtual void MOR_CDECL Set(int index, std::int32_t position, int unit) = 0;
    virtual void MOR_CDECL Delete(int index) = 0;
    virtual void MOR_CDECL Clear() = 0;
    virtual int MOR_CDECL Count() = 0;
    virtual std::int32_t MOR_CDECL Get(int index, int unit) = 0;
    virtual void MOR_CDECL Apply() = 0;
    virtual bool MOR_CDECL Read() = 0;

protected:
    ~RtfTabStops() = default;
};

class RtfHost;

// Everything that the control, its parts and the program do to the rich-edit window. A program may hand the
// control an editor of its own (RtfHost::SetEditor).
class RtfEditor {
public:
    virtual void MOR_CDECL Attach(RtfHost* host, HWND window, RtfEditor* source) = 0;
    virtual RtfEditor* MOR_CDECL Clone() = 0;
    virtual void MOR_CDECL Destroy() = 0;
    virtual HWND MOR_CDECL Window() = 0;
    virtual void MOR_CDECL GetFileName(int size, char* buffer) = 0;
    virtual std::int32_t MOR_CDECL GetTextLength() = 0;
    // Format 0 lets the document decide; SF_TEXT 1, SF_RTF 2.
    virtual void MOR_CDECL GetTextString(char* buffer, int size, int format) = 0;
    virtual void MOR_CDECL GetTextCString(char* buffer, int size, int format) = 0;
    virtual void MOR_CDECL GetTextPString(char* buffer, int size, int format) = 0;
    // Leaves the text on the value stack.
    virtual void MOR_CDECL PushText(int format) = 0;
    // Into the USE variable or the document's file; ERRORCODE 97 as RtfHost says.
    virtual void MOR_CDECL SaveDocument() = 0;
    virtual void MOR_CDECL SetReadOnly(bool on) = 0;
    virtual bool MOR_CDECL IsReadOnly() = 0;
    virtual bool MOR_CDECL CanUndo() = 0;
    virtual void MOR_CDECL Undo() = 0;
    virtual std::uint8_t MOR_CDECL GetUndoName() = 0;
    virtual void MOR_CDECL EmptyUndoBuffer() = 0;
    virtual void MOR_CDECL SetUndoLimit(int limit) = 0;
    virtual bool MOR_CDECL CanRedo() = 0;
    virtual void MOR_CDECL Redo() = 0;
    virtual std::uint8_t MOR_CDECL GetRedoName() = 0;
    virtual bool MOR_CDECL IsModified() = 0;
    virtual void MOR_CDECL SetModified(bool on) = 0;
    virtual void MOR_CDECL SetSaveFormat(int format) = 0;
    virtual int MOR_CDECL GetSaveFormat() = 0;
    virtual bool MOR_CDECL IsRichTextMode() = 0;
    // True: the default format, false: the selection's.
    virtual RtfFormat* MOR_CDECL CharFormat(bool defaultFormat) = 0;
    virtual RtfTabStops* MOR_CDECL TabStops() = 0;
    virtual RtfSelection* MOR_CDECL Selection() = 0;
    virtual RtfScrollBar* MOR_CDECL ScrollBar(bool vertical) = 0;
    virtual RtfPageSetup* MOR_CDECL PageSetup() = 0;
    // 1 left, 2 right, 3 centre, 4 justified.
    virtual void MOR_CDECL SetAlignment(std::uint8_t alignment) = 0;
    virtual std::uint8_t MOR_CDECL GetAlignment() = 0;
    virtual void MOR_CDECL SetNumbering(std::uint8_t numbering) = 0;
    virtual std::uint8_t MOR_CDECL GetNumbering() = 0;
    virtual void MOR_CDECL Clear() = 0;
    virtual void MOR_CDECL Cut() = 0;
    virtual void MOR_CDECL Copy() = 0;
    virtual void MOR_CDECL Paste() = 0;
    virtual bool MOR_CDECL CanPaste(UINT format) = 0;
    virtual void MOR_CDECL PasteSpecial() = 0;
    virtual bool MOR_CDECL InsertObject() = 0;
    // 0 no wrapping, 1 to the window, 2 to the line width, 3 to the page.
    virtual void MOR_CDECL SetWrapMode(std::uint8_t mode) = 0;
    virtual std::uint8_t MOR_CDECL GetWrapMode() = 0;
    virtual void MOR_CDECL SetLineWidth(std::int32_t width, int unit) = 0;
    virtual std::int32_t MOR_CDECL GetLineWidth(int unit) = 0;
    // 0 the screen, 1 a display information context, 2 the printer.
    virtual void MOR_CDECL SetTargetDevice(std::uint8_t kind) = 0;
    virtual std::uint8_t MOR_CDECL GetTargetDevice() = 0;
    virtual void MOR_CDECL RefreshTarget() = 0;
    virtual void MOR_CDECL SetBoxed(bool on) = 0;
    virtual bool MOR_CDECL IsBoxed() = 0;
    virtual void MOR_CDECL SetFlat(bool on) = 0;
    virtual bool MOR_CDECL IsFlat() = 0;
    virtual void MOR_CDECL SetTransparent(bool on) = 0;
    virtual bool MOR_CDECL IsTransparent() = 0;
    virtual void MOR_CDECL SetAutoURLDetect(bool on) = 0;
    virtual bool MOR_CDECL GetAutoURLDetect() = 0;
    virtual void MOR_CDECL SetUnits(std::uint8_t unit) = 0;
    virtual std::uint8_t MOR_CDECL GetUnits() = 0;
    virtual void MOR_CDECL SetIndents(std::int32_t offset, std::int32_t right, std::int32_t start, int unit) = 0;
    virtual void MOR_CDECL GetIndents(std::int32_t* offset, std::int32_t* right, std::int32_t* start, int unit) = 0;
    virtual bool MOR_CDECL IsVisible() = 0;
    virtual bool MOR_CDECL IsEnabled() = 0;
    virtual void MOR_CDECL SetPosition(int x, int y, int width, int height) = 0;
    virtual void MOR_CDECL GetPosition(int* x, int* y, int* width, int* height) = 0;
    virtual std::int32_t MOR_CDECL GetLineCount() = 0;
    // Lines count from 1.
    virtual void MOR_CDECL GetLineText(int line, char* buffer, int size) = 0;
    // A heap text, which the caller frees with free().
    virtual char* MOR_CDECL GetLine(int line) = 0;
    virtual void MOR_CDECL GotoLineColumn(int line, int column) = 0;
    virtual std::int32_t MOR_CDECL GetCaretColumn() = 0;
    virtual std::int32_t MOR_CDECL GetCaretLine() = 0;
    virtual bool MOR_CDECL IsCaretVisible() = 0;
    virtual void MOR_CDECL ScrollCaret() = 0;
    virtual std::int32_t MOR_CDECL GetVisibleLineCount() = 0;
    virtual std::int32_t MOR_CDECL GetFirstVisibleLine() = 0;
    virtual std::int32_t MOR_CDECL GetLastVisibleLine() = 0;
    // Kind 2 is a pan; answers the bar's pan interface or null.
    virtual void* MOR_CDECL BarAt(const POINT* point, int kind, bool horizontal) = 0;
    virtual void MOR_CDECL ScrollBy(RtfScrollBar* bar, int delta, int mode) = 0;
    // In pixels; RtfNotGiven keeps a coordinate.
    virtual void MOR_CDECL SetScrollPos(std::int32_t x, std::int32_t y) = 0;

protected:
    ~RtfEditor() = default;
};

// The control's side, whose address PROP:Interface answers. The fields after the table are read by the control's
// parts through this pointer.
// Moving a document sets ERRORCODE 97, "Stream Error" with the system's message, when a file or the window's stream
// fails, when RTF is malformed, and when the USE variable is too small; a cancelled file dialog sets nothing. A save
// that has written the document marks it as not modified unless ERRORCODE is then 97; one that wrote nothing (a
// cancelled save dialog, a file that could not be created) leaves it modified. A document without text saved as
// plain text writes no byte, but has written its file. New and Open first save a modified document, as the program's
// callback allows, and then replace it whether or not that save succeeded.
// What a program reads after each kind of save, PROP:Touched (0x7C9B) answering whether the document is modified:
// - Save that wrote the file: Touched '', ERRORCODE 0; a file-named document's USE variable holds the name saved to.
// - Save that failed (ERRORCODE 97) or that wrote nothing: Touched as before, the USE variable as it was.
// - The focus leaving a modified document: one in a USE variable is stored there and Touched reads ''; a file-named
//   one is saved to its file when the program's callback consents (Touched '' then), else it stays modified. The
//   Save dialog takes the focus, so a focused document in a variable is stored there, and reads '', even when that
//   dialog is then cancelled.
class RtfHost {
public:
    // Saves a modified document, as the program's callback allows, and starts an empty one.
    virtual void MOR_CDECL New() = 0;
    // A null or empty name: the USE variable's for a file-named document, else the one chosen in the Load dialog.
    virtual void MOR_CDECL Open(const char* fileName) = 0;
    // A null name is the document's own, or the one chosen in the Save dialog. Format 0 lets the document decide.
    virtual void MOR_CDECL Save(const char* fileName, int format) = 0;
    virtual reportscreen* MOR_CDECL OwnerWindow() = 0;
    virtual void MOR_CDECL SetUseIsFileName(bool on) = 0;
    virtual std::uint8_t MOR_CDECL UseIsFileName() = 0;
    virtual void MOR_CDECL UseString(unsigned size, char* address) = 0;
    virtual void MOR_CDECL UseCString(unsigned size, char* address) = 0;
    virtual void MOR_CDECL UsePString(unsigned size, char* address) = 0;
    virtual void MOR_CDECL Focus() = 0;
    virtual void MOR_CDECL Redraw() = 0;
    // Takes the job name from the value stack; answers 0 or an error code.
    virtual int MOR_CDECL Print(std::uint8_t defaultName, std::uint8_t target) = 0;
    // RtfFind flags; a start of -1 is the selection's. Answers the position found, or -1.
    virtual std::int32_t MOR_CDECL Find(const char* text, int flags, std::int32_t start) = 0;
    virtual std::int32_t MOR_CDECL Replace(const char* text, const char* replacement, int flags,
                                           std::int32_t start) = 0;
    virtual int MOR_CDECL GetFindText(int size, char* buffer) = 0;
    virtual int MOR_CDECL GetReplaceText(int size, char* buffer) = 0;
    // Blank-filled; an end of -1 is the end of the document.
    virtual int MOR_CDECL GetTextRange(int size, char* buffer, std::int32_t start, std::int32_t end) = 0;
    virtual int MOR_CDECL GetTextRangeC(int size, char* buffer, std::int32_t start, std::int32_t end) = 0;
    // Pops the text. RTF text keeps its formats.
    virtual void MOR_CDECL ReplaceSelectionFromStack() = 0;
    virtual void MOR_CDECL ReplaceSelection(const char* text) = 0;
    virtual void MOR_CDECL Select(std::int32_t start, std::int32_t end) = 0;
    virtual void MOR_CDECL SetCaret(std::int32_t position) = 0;
    virtual std::uint32_t MOR_CDECL RichEditVersion() = 0;
    virtual RtfEditor* MOR_CDECL Editor() = 0;
    virtual void MOR_CDECL SetEditor(RtfEditor* editor) = 0;
    virtual void MOR_CDECL SetCallback(RtfCallback* callback) = 0;
    virtual RtfCallback* MOR_CDECL Callback() = 0;
    virtual void MOR_CDECL FillFontQueue(QueueBlock* queue) = 0;
    virtual void MOR_CDECL FillScriptQueue(QueueBlock* queue, const char* faceName) = 0;
    virtual control* MOR_CDECL Control() = 0;
    virtual bool MOR_CDECL HasWindow() = 0;
    virtual void MOR_CDECL GetFontObject(LOGFONTA* font) = 0;
    virtual void MOR_CDECL ApplyControlFont() = 0;
    virtual void MOR_CDECL RefreshFrame() = 0;
    virtual void MOR_CDECL NotifyChanged(std::uint32_t code) = 0;
    virtual std::int32_t MOR_CDECL QueryCallback(int code) = 0;
    virtual void MOR_CDECL GetCallbackText(DynStr& out) = 0;
    virtual void MOR_CDECL CallbackCommand(int number) = 0;
    virtual void MOR_CDECL FilterText(const char* text, DynStr& out) = 0;
    // Kind 2 the printer, else the display; a report's control always has its report's device.
    virtual HDC MOR_CDECL TargetDC(int kind) = 0;
    virtual void MOR_CDECL SetTargetDevice(std::uint8_t force, HDC device) = 0;
    virtual UINT MOR_CDECL PasteFormat() = 0;

    std::int32_t changeCount = 0; // the document counts as modified while this is not 0
    RtfCallback* callback = nullptr;
    RtfOleCallback* oleCallback = nullptr;
    IRichEditOle* richEditOle = nullptr;
    RtfStream* source = nullptr;
    std::uint8_t useIsFileName = 0; // the USE variable holds the document's file name rather than its text

protected:
    ~RtfHost() = default;
};
