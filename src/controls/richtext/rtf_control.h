// RTF: formatted text in a superclass of the system's rich-edit window, with a document source, an editor that the
// program may reach and replace, OLE objects and printing.
#pragma once

#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_stream.h"
#include "controls/text/edit_base_control.h"
#include "foundation/support/owned.h"

#include <morvane/rich_text.h>

#include <richedit.h>

#include <memory>
#include <optional>
#include <string>

class DynStr;

// RtfHost names one operation as the control classes do; this keeps the two apart.
class RtfHostBase : public RtfHost {
public:
    control* MOR_CDECL Control() final { return HostControl(); }
    virtual control* HostControl() = 0;

protected:
    ~RtfHostBase() = default;
};

class RtfControl final : public EditBaseControl, public RtfHostBase {
public:
    RtfControl(const Dtext* record, FieldCreator& creator);
    RtfControl(const RtfControl& source, FieldCreator& creator);
    ~RtfControl() override;

    // ---- The control ----

    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;
    bool GetIndexProperty(int prop, int index) const override;
    void gettext(DynStr& out) const override;
    void hide(bool on, bool own) override;
    void usechanged() override;
    control* Clone(FieldCreator& creator) const override;
    void select(unsigned start, unsigned end) override;
    void dim(bool on, bool own) override;
    void update() override;
    void createcopy(const control& source, FieldCreator& creator) override;
    void WindowProc(WINMSG& event) override;
    bool drawtransparent() const override;
    void FontChanged() override;
    bool print(HDC dc, HDC referenceDc, bool& done) override;
    bool enableSTD(int action) override;
    LRESULT notification(NMHDR* header, bool& mayHandle) override;
    const char* TypeKeyword() const override { return "RTF"; }
    bool SetLayoutStyles() override;
    bool Pan(const InputData& input) override;
    bool MouseWheel(const InputData&) override { return false; }
    ScrollInterface* Scrollable() override;
    MoveTarget* Moveable() override;

    // ---- RtfHost ----

    void MOR_CDECL New() override;
    void MOR_CDECL Open(const char* fileName) override;
    void MOR_CDECL Save(const char* fileName, int format) override;
    reportscreen* MOR_CDECL OwnerWindow() override { return window; }
    void MOR_CDECL SetUseIsFileName(bool on) override;
    std::uint8_t MOR_CDECL UseIsFileName() override { return useIsFileName; }
    void MOR_CDECL UseString(unsigned size, char* address) override;
    void MOR_CDECL UseCString(unsigned size, char* address) override;
    void MOR_CDECL UsePString(unsigned size, char* address) override;
    void MOR_CDECL Focus() override;
    void MOR_CDECL Redraw() override { redraw(); }
    int MOR_CDECL Print(std::uint8_t defaultName, std::uint8_t target) override;
    std::int32_t MOR_CDECL Find(const char* text, int flags, std::int32_t start) override;
    std::int32_t MOR_CDECL Replace(const char* text, const char* replacement, int flags, std::int32_t start) override;
    int MOR_CDECL GetFindText(int size, char* buffer) override;
    int MOR_CDECL GetReplaceText(int size, char* buffer) override;
    int MOR_CDECL GetTextRange(int size, char* buffer, std::int32_t start, std::int32_t end) override;
    int MOR_CDECL GetTextRangeC(int size, char* buffer, std::int32_t start, std::int32_t end) override;
    void MOR_CDECL ReplaceSelectionFromStack() override;
    void MOR_CDECL ReplaceSelection(const char* text) override;
    void MOR_CDECL Select(std::int32_t start, std::int32_t end) override;
    void MOR_CDECL SetCaret(std::int32_t position) override;
    std::uint32_t MOR_CDECL RichEditVersion() override;
    RtfEditor* MOR_CDECL Editor() override { return editor; }
    void MOR_CDECL SetEditor(RtfEditor* replacement) override { editor = replacement ? replacement : ownEditor; }
    void MOR_CDECL SetCallback(RtfCallback* given) override { callback = given; }
    RtfCallback* MOR_CDECL Callback() override { return callback; }
    void MOR_CDECL FillFontQueue(QueueBlock* queue) override;
    void MOR_CDECL FillScriptQueue(QueueBlock* queue, const char* faceName) override;
    control* HostControl() override { return this; }
    bool MOR_CDECL HasWindow() override;
    void MOR_CDECL GetFontObject(LOGFONTA* font) override;
    void MOR_CDECL ApplyControlFont() override;
    void MOR_CDECL RefreshFrame() override;
    void MOR_CDECL NotifyChanged(std::uint32_t code) override;
    std::int32_t MOR_CDECL QueryCallback(int code) override;
    void MOR_CDECL GetCallbackText(DynStr& out) override;
    void MOR_CDECL CallbackCommand(int number) override;
    void MOR_CDECL FilterText(const char* text, DynStr& out) override;
    HDC MOR_CDECL TargetDC(int kind) override;
    void MOR_CDECL SetTargetDevice(std::uint8_t force, HDC device) override;
    UINT MOR_CDECL PasteFormat() override;

    // ---- Shared with the parts ----

    // The control's own table has this one beside those of RtfHost.
    void LinkClicked(const CHARRANGE& range);
    // An empty range gives an empty text; an end of -1 runs to the end. At most `limit` characters when given.
    std::string ReadRange(CHARRANGE range, std::optional<int> limit = std::nullopt);
    // Puts the text in place of the selection, streaming RTF in where the window allows.
    void ReplaceSelectionWith(const char* text, bool withUndo);
    // A whole control is windowless when it belongs to a report: its window is never shown.
    bool IsWindowless() const { return inReport; }
    bool ownsEditor() const { return editor == ownEditor; }
    // Recomputes the border and layout after a scroll bar came or went.
    void ScrollBarsChanged();
    RichEditor* OwnRichEditor() const { return ownEditor; }

    RtfEditor* editor = nullptr;
    RichEditor* ownEditor = nullptr;
    std::int32_t linkMin = -1;
    std::int32_t linkMax = -1;
    std::optional<std::string> findText;
    std::optional<std::string> replaceText;
    Owned<HDC> displayDC;
    // The control's own device context of the printer, made again at its next use after the printer's settings
    // changed, except while the control prints.
    Owned<HDC> printerDC;
    unsigned printerGeneration = 0;
    // The context that printerDC replaced while the window still laid its text out for it; deleted once the window
    // is given another device.
    Owned<HDC> replacedPrinterDC;
    // The device the window was last given (EM_SETTARGETDEVICE).
    HDC windowDevice = nullptr;
    bool printing = false;
    HDC targetDC = nullptr;
    bool loading = false;

private:
    bool rebinding_ = false; // the field level binds a new variable; the control loads it itself

public:
protected:
    DWORD WindowMargins() const override;

private:
    // Sets `loading` for as long as it lives.
    class Loading {
    public:
        explicit Loading(RtfControl& owner) : owner_(owner), was_(std::exchange(owner.loading, true)) {}
        Loading(const Loading&) = delete;
        ~Loading() { owner_.loading = was_; }

    private:
        RtfControl& owner_;
        bool was_;
    };

    void InitState();
    void SetBackground(COLORREF background);
    void SetupWindow(COLORREF background);
    void SetupOle();
    void ReleaseOle();
    void MakeSource();
    void LoadFromUse(bool acknowledge);
    // Answers whether the message counts.
    bool CountChange(const WINMSG& event);
    bool OnMessage(WINMSG& event);
    bool OnSetCursor(WINMSG& event);
    bool OnStyleChanging(WINMSG& event);
    void OnKillFocus(WINMSG& event);
    void OnNcPaint(WINMSG& event);
    void OnSelectionChange();
    void OnLink(const ENLINK& link);
    void BindUse(unsigned size, char* address, int typeCode);
    void RedrawIfTransparent();
    // Calls into the program's callback with the control's window as the thread's current one.
    template <class Call>
    auto WithWindowCurrent(Call call);
    std::int32_t FindIn(const char* text, int flags, std::int32_t start, bool rememberText);
    std::int32_t Search(const std::string& text, int searchFlags, CHARRANGE range, CHARRANGE& found);
    void PrintPieces(HDC dc, HDC referenceDc, class ReportFlow* flow, POINT savedExtent, bool& done);
    // The control's device context of the printer as the settings stand; null without a printer.
    HDC PrinterContext();
    // The window took the device to lay its text out for.
    void WindowTookDevice(HDC device);
};

RtfControl& ControlOfHost(RtfHost* host);
