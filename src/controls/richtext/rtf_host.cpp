// The operations of RtfHost: what the program, the editor and the other parts ask of the control.
#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rich_format.h"
#include "controls/richtext/rtf_control.h"
#include "controls/richtext/rtf_ole_callback.h"

#include "core/stack/stack_text.h"
#include "window/activation/window_state.h"
#include "window/fields/std_listeners.h"

#include <morvane/dynstr.h>
#include <morvane/errors.h>
#include <morvane/fonts.h>
#include <morvane/queue.h>
#include <morvane/reportscreen.h>
#include <morvane/ufo_strings.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>

#include <cstring>

namespace {

constexpr int StreamError = 97;
constexpr int NotFound = 30;

// A face of FillFontQueue, and a script of FillScriptQueue, as the program's QUEUE records hold them.
#pragma pack(push, 1)
struct FontFaceRecord {
    char face[32];
    std::uint8_t reserved;
    std::uint8_t kind;
};
struct FontScriptRecord {
    char script[32];
    std::uint8_t charSet;
};
#pragma pack(pop)
static_assert(sizeof(FontFaceRecord) == 34 && sizeof(FontScriptRecord) == 33);

void CopyName(char (&target)[32], const char* name)
{
    std::memset(target, 0, sizeof target);
    std::memcpy(target, name, strnlen(name, sizeof target - 1));
}

std::string Clipped(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

// ---- Documents ----

void MOR_CDECL RtfControl::New()
{
    if (!source)
        return;
    source->SaveIfModified();
    const Loading during{*this};
    source->Clear();
}

void MOR_CDECL RtfControl::Open(const char* fileName)
{
    if (!source)
        return;
    source->SaveIfModified();
    const Loading during{*this};
    if (useIsFileName) {
        source->SetFileNameFromUse(fileName);
        source->Load();
        return;
    }
    if (source->LoadFile(fileName, true) != 0) {
        source->Save();
        QueryCallback(RtfQuery::Loaded);
    } else {
        source->Clear();
    }
}

// A save that was cancelled or failed leaves the document modified and its variable as it was.
void MOR_CDECL RtfControl::Save(const char* fileName, int format)
{
    if (!source)
        return;
    const char* name = fileName && *fileName ? fileName : source->FileName();
    const std::string chosen = name ? name : "";
    if (Mor$ERRORCODE() == StreamError)
        Mor$clearerror();
    source->SaveFile(chosen.c_str(), format);
    if (source->SavedName().empty())
        return;
    if (useIsFileName)
        source->SetFileNameFromUse(std::string(source->SavedName()).c_str());
    if (Mor$ERRORCODE() != StreamError && editor)
        editor->SetModified(false);
}

void MOR_CDECL RtfControl::SetUseIsFileName(bool on)
{
    if (on == (useIsFileName != 0))
        return;
    if (source)
        source->SaveIfModified();
    useIsFileName = on;
    delete source;
    source = nullptr;
    MakeSource();
    const Loading during{*this};
    if (use)
        source->Load();
    else
        source->Clear();
}

void RtfControl::BindUse(unsigned size, char* address, int typeCode)
{
    UfoPtr value;
    switch (typeCode) {
    case TypeCode::Cstring: value = NewUfo<CstringUfo>(address, size, 0); break;
    case TypeCode::Pstring: value = NewUfo<PstringUfo>(address, size, 0); break;
    default: value = NewUfo<StringUfo>(address, size, 0); break;
    }
    SetVarProperty(Prop::Use, value.get());
}

void MOR_CDECL RtfControl::UseString(unsigned size, char* address)
{
    BindUse(size, address, TypeCode::String);
}

void MOR_CDECL RtfControl::UseCString(unsigned size, char* address)
{
    BindUse(size, address, TypeCode::Cstring);
}

void MOR_CDECL RtfControl::UsePString(unsigned size, char* address)
{
    BindUse(size, address, TypeCode::Pstring);
}

void MOR_CDECL RtfControl::Focus()
{
    if (!IsWindowless() && HasWindow())
        TakeFocus(GetParent(hwnd), hwnd);
}

void MOR_CDECL RtfControl::Select(std::int32_t start, std::int32_t end)
{
    if (!editor)
        return;
    if (start == 0 && end == -1)
        editor->Selection()->SelectAll();
    else
        editor->Selection()->Set(start, end);
}

void MOR_CDECL RtfControl::SetCaret(std::int32_t position)
{
    Select(position, position);
}

std::uint32_t MOR_CDECL RtfControl::RichEditVersion()
{
    return RichEditLibraryVersion();
}

bool MOR_CDECL RtfControl::HasWindow()
{
    return hwnd && IsWindow(hwnd);
}

// ---- Fonts ----

namespace {

struct FaceSearch {
    QueueBlock* queue;
};

int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM context)
{
    auto* queue = reinterpret_cast<QueueBlock*>(context);
    const auto* extended = reinterpret_cast<const NEWTEXTMETRICEXA*>(metrics);
    std::uint8_t kind = static_cast<std::uint8_t>(fontType & 0x7);
    const DWORD flags = fontType & TRUETYPE_FONTTYPE ? extended->ntmTm.ntmFlags : 0;
    if (flags & NTM_PS_OPENTYPE)
        kind |= 0x10;
    if (flags & NTM_TT_OPENTYPE)
        kind |= 0x20;
    if (flags & NTM_TYPE1)
        kind |= 0x40;
    FontFaceRecord record{};
    CopyName(record.face, font->lfFaceName);
    record.kind = kind;
    std::memcpy(queue->buffer, &record, sizeof record);
    const int position = Mor$POSITIONqueue(queue);
    if (Mor$ERRORCODE() != NotFound && position > 0) {
        Mor$GETqueueptr(queue, position);
        const auto* found = static_cast<const FontFaceRecord*>(queue->buffer);
        if (std::strcmp(found->face, record.face) == 0 && found->kind == kind)
            return 1;
    }
    std::memcpy(queue->buffer, &record, sizeof record);
    Mor$ADDqueuekey(queue, 1, 0);
    return 1;
}

int CALLBACK AddScript(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM context)
{
    auto* queue = reinterpret_cast<QueueBlock*>(context);
    const auto* extended = reinterpret_cast<const ENUMLOGFONTEXA*>(font);
    FontScriptRecord record{};
    record.charSet = font->lfCharSet;
    std::memcpy(queue->buffer, &record, sizeof record);
    Mor$POSITIONqueue(queue);
    if (Mor$ERRORCODE() != NotFound)
        return 1;
    CopyName(record.script, reinterpret_cast<const char*>(extended->elfScript));
    std::memcpy(queue->buffer, &record, sizeof record);
    Mor$ADDqueuekey(queue, 2, 0);
    return 1;
}

} // namespace

void MOR_CDECL RtfControl::FillFontQueue(QueueBlock* queue)
{
    if (!queue || !queue->buffer)
        return;
    const HDC dc = Context();
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(dc, &wanted, AddFace, reinterpret_cast<LPARAM>(queue), 0);
    FreeContext(dc);
}

void MOR_CDECL RtfControl::FillScriptQueue(QueueBlock* queue, const char* faceName)
{
    if (!queue || !queue->buffer || !faceName || !*faceName)
        return;
    const HDC dc = Context();
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(wanted.lfFaceName, faceName, LF_FACESIZE - 1);
    EnumFontFamiliesExA(dc, &wanted, AddScript, reinterpret_cast<LPARAM>(queue), 0);
    FreeContext(dc);
}

void MOR_CDECL RtfControl::GetFontObject(LOGFONTA* font)
{
    if (!font)
        return;
    *font = {};
    if (FontInstance* instance = Font())
        if (const HFONT handle = instance->GetFont())
            GetObjectA(handle, sizeof *font, font);
}

void MOR_CDECL RtfControl::ApplyControlFont()
{
    FontInstance* font = Font();
    if (!font || !ownEditor)
        return;
    for (RtfFormat* format : {ownEditor->CharFormat(true), ownEditor->CharFormat(false)})
        if (format)
            format->SetFromFont(font->GetFont(), font->GetColour());
}

void MOR_CDECL RtfControl::RefreshFrame()
{
    ApplyBorder(false);
    redraw();
}

// ---- The program's callback ----

template <class Call>
auto RtfControl::WithWindowCurrent(Call call)
{
    const TargetForAWhile targeted{WindowStateOf(), window};
    return call();
}

void MOR_CDECL RtfControl::NotifyChanged(std::uint32_t code)
{
    if (RtfCallback* target = callback)
        WithWindowCurrent([&] { target->Changed(code); });
}

std::int32_t MOR_CDECL RtfControl::QueryCallback(int code)
{
    RtfCallback* target = callback;
    return target ? WithWindowCurrent([&] { return target->Query(code); }) : 1;
}

void MOR_CDECL RtfControl::GetCallbackText(DynStr& out)
{
    if (!callback)
        return;
    callback->GetText();
    out.cat(Clipped(PopText()));
}

void MOR_CDECL RtfControl::CallbackCommand(int number)
{
    if (RtfCallback* target = callback)
        WithWindowCurrent([&] { target->Command(number); });
}

void MOR_CDECL RtfControl::FilterText(const char* text, DynStr& out)
{
    out.kill();
    if (callback && text && *text) {
        Mor$PushCString(text);
        callback->Filter();
        const std::string answer = Clipped(PopText());
        if (!answer.empty()) {
            out.cat(answer);
            return;
        }
    }
    if (text)
        out.cat(text);
}

void RtfControl::LinkClicked(const CHARRANGE& range)
{
    if (!callback)
        return;
    const std::string text = ReadRange(range);
    Mor$PushCString(text.c_str());
    callback->LinkClicked();
}

UINT MOR_CDECL RtfControl::PasteFormat()
{
    if (!HasWindow())
        return 0;
    const UINT candidates[]{RtfClipboardFormat(RtfClipFormat::TextAndObjects),
                            RtfClipboardFormat(RtfClipFormat::RtfWithoutObjects),
                            RtfClipboardFormat(RtfClipFormat::Rtf), CF_BITMAP, CF_TEXT};
    for (const UINT format : candidates)
        if (format && SendMessageA(hwnd, EM_CANPASTE, format, 0))
            return format;
    return 0;
}
