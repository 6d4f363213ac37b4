/*
 * Moves a rich-text document between the edit window and a buffer, the value stack, a disk file or
 * the variable a control is bound to. Transfers run through EM_STREAMIN and EM_STREAMOUT, whose
 * callbacks share a cookie holding the target, its length and the running count. The base class
 * settles the format, keeps the file name and reports errors, while two derived classes treat the
 * variable as a file name or as the document itself. Failures show in the global error code, so
 * the save paths clear an old stream error before streaming and test for a new one afterwards.
 */
#include "controls/richtext/rtf_stream.h"

#include "controls/richtext/rich_editor.h"
#include "controls/richtext/rtf_control.h"
#include "controls/richtext/rtf_group_check.h"

#include "core/stack/stack_text.h"
#include "foundation/os/system_message.h"
#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "window/screens/window_module.h"

#include <morvane/errors.h>
#include <morvane/common_dialogs.h>
#include <morvane/heap_text.h>
#include <morvane/ufo_strings.h>
#include <morvane/strings.h>
#include <morvane/type_codes.h>
#include <morvane/ufo.h>
#include <morvane/use_binding.h>
#include <morvane/value_stack.h>

#include <richole.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int StreamError = 97;
constexpr DWORD NotEnoughRoom = ERROR_NOT_ENOUGH_MEMORY; // 8: what a full buffer answers to the window
constexpr std::uint32_t MaxTextLimit = 0x7FFFFFFF;
constexpr std::uint32_t MaxPstringLength = 255;
constexpr char RtfSignature[] = "{\\rtf";

// What a stream-in reads through: the cookie of the window's callback, and the count of the groups.
struct ReadState {
    // The cookie is filled in the order target, length, count. For files the target is the HANDLE
    // and the length stays 0, since the file callbacks do not use it.
    RtfStreamCookie cookie;
    RtfGroupCheck groups;
};

// Hands over at most what is left. Once count reaches length the amount is 0, which ends the
// stream: a text of 10 bytes read in chunks of 4 goes out as 4, 4, 2 and 0.
DWORD CALLBACK ReadMemChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* done)
{
    auto& read = *reinterpret_cast<ReadState*>(cookie);
    auto& state = read.cookie;
    *done = 0;
    if (!state.target || state.length == 0)
        return 0;
    const std::uint32_t amount = std::min<std::uint32_t>(state.length - state.count, wanted);
    std::memcpy(buffer, reinterpret_cast<const char*>(state.target) + state.count, amount);
    state.count += amount;
    // The groups are counted on the bytes really delivered, so that StreamIn can report an RTF
    // text that breaks off even when the window raised no error.
    read.groups.Feed(buffer, amount);
    *done = static_cast<LONG>(amount);
    return 0;
}

DWORD CALLBACK WriteMemChunk(DWORD_PTR cookie, LPBYTE buffer, LONG chunk, LONG* done)
{
    auto& state = *reinterpret_cast<RtfStreamCookie*>(cookie);
    *done = 0;
    if (!state.target || state.length == 0)
        return 0;
    const std::uint32_t amount = std::min<std::uint32_t>(state.length - state.count, chunk);
    std::memcpy(reinterpret_cast<char*>(state.target) + state.count, buffer, amount);
    state.count += amount;
    // The part that fits is already copied and counted at this point. A caller therefore learns
    // from the error, not from the count, that the text is incomplete.
    if (amount < static_cast<std::uint32_t>(chunk))
        return NotEnoughRoom;
    *done = chunk;
    return 0;
}

DWORD CALLBACK WriteStackChunk(DWORD_PTR cookie, LPBYTE buffer, LONG chunk, LONG* done)
{
    auto& state = *reinterpret_cast<RtfStreamCookie*>(cookie);
    Mor$PushString(reinterpret_cast<const char*>(buffer), static_cast<unsigned>(chunk));
    // The first chunk starts the string and later ones are joined to it, so one value is left on
    // the stack. The count tells the two cases apart and must be raised only after this test.
    if (state.count == 0)
        Mor$StackHeap();
    else
        Mor$StackConcat();
    state.count += static_cast<std::uint32_t>(chunk);
    *done = chunk;
    return 0;
}

DWORD CALLBACK ReadFileChunk(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* done)
{
    auto& read = *reinterpret_cast<ReadState*>(cookie);
    auto& state = read.cookie;
    DWORD count = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(state.target), buffer, static_cast<DWORD>(wanted), &count, nullptr)) {
        // An end of file reported as an error is an ordinary end: count is 0 and the stream stops
        // without an error.
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF)
            return error;
    }
    state.count += count;
    read.groups.Feed(buffer, count);
    *done = static_cast<LONG>(count);
    return 0;
}

DWORD CALLBACK WriteFileChunk(DWORD_PTR cookie, LPBYTE buffer, LONG chunk, LONG* done)
{
    auto& state = *reinterpret_cast<RtfStreamCookie*>(cookie);
    const UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    DWORD written = 0;
    const BOOL ok =
        WriteFile(reinterpret_cast<HANDLE>(state.target), buffer, static_cast<DWORD>(chunk), &written, nullptr);
    // The error is fetched before the mode is restored, because a further system call may
    // overwrite it.
    const DWORD error = ok ? 0 : GetLastError();
    SetErrorMode(previousMode);
    *done = ok ? static_cast<LONG>(written) : 0;
    if (!ok)
        return error;
    state.count += written;
    return 0;
}

// Shows the wait cursor while a file is streamed.
class WaitCursor {
public:
    WaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    WaitCursor(const WaitCursor&) = delete;
    ~WaitCursor()
    {
        // With no earlier cursor to put back, setting the pointer to the place it already has
        // makes the window below it choose its cursor anew.
        if (previous_) {
            SetCursor(previous_);
        } else {
            POINT point{};
            GetCursorPos(&point);
            SetCursorPos(point.x, point.y);
        }
    }

private:
    HCURSOR previous_;
};

std::string_view TrimmedRight(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

// Answers 0 when there is nothing to judge, which includes a text whose first byte is NUL. Fewer
// than five bytes cannot hold the signature, so "{\rt" alone is plain text.
int RtfStream::DetectFormat(std::uint32_t length, const char* bytes)
{
    if (!bytes || length == 0 || bytes[0] == '\0')
        return 0;
    if (length < 5)
        return SF_TEXT;
    return std::memcmp(bytes, RtfSignature, 5) == 0 ? SF_RTF : SF_TEXT;
}

// ---- The base ----

RtfStream::RtfStream(RtfHost& host, HWND window, UseDesc* use) : host_(host), window_(window), use_(use)
{
    if (RichEditor* editor = Editor())
        editor->SetModified(false);
}

bool RtfStream::HasWindow() const
{
    return window_ && host_.HasWindow();
}

RichEditor* RtfStream::Editor() const
{
    return ControlOfHost(&host_).OwnRichEditor();
}

bool RtfStream::FitsFileName(const char* name)
{
    // The terminator needs a byte too, so a name as long as the field is already too long. Null
    // passes and stands for no name.
    if (name && std::strlen(name) >= sizeof fileName_) {
        ReportError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

// A name cut to the field would be another file, and the next save would write there; a name too long is refused
// and the document keeps no name.
void RtfStream::SetFileName(const char* name)
{
    if (!name || !FitsFileName(name))
        name = "";
    std::strcpy(fileName_, name);
}

// An insertion takes its own format for itself alone: the document keeps its file name and the format it was
// loaded in, so that the next save goes to the same file in the same form.
std::uint32_t RtfStream::StreamIn(const char* text, std::uint32_t length, bool intoSelection)
{
    if (!HasWindow())
        return 0;
    const int detected = DetectFormat(length, text);
    if (!intoSelection) {
        SetFileName(nullptr);
        loadedFormat_ = detected;
    }
    ReadState read{{reinterpret_cast<DWORD_PTR>(text), text ? length : 0, 0}, {}};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&read), 0, ReadMemChunk};
    int format = detected;
    // Empty text has no format of its own. An insertion then takes the save format, or plain text
    // if that names no kind; a whole document is read as RTF, while loadedFormat_ stays 0 and so
    // has no say in a later save.
    if (format == 0)
        format = intoSelection ? (saveFormat_ & (SF_TEXT | SF_RTF) ? saveFormat_ : SF_TEXT) : SF_RTF;
    if (intoSelection)
        format |= SFF_SELECTION;
    SendMessageA(window_, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError)
        ReportError(stream.dwError);
    else if (detected == SF_RTF && !read.groups.Balanced())
        ReportError(ERROR_INVALID_DATA);
    RichEditor* editor = Editor();
    if (editor && editor->TabStops())
        editor->TabStops()->Read();
    // Undo must not lead back into the document that was replaced, so a load empties the buffer
    // and counts as unmodified. An insertion is an edit: it stays undoable and marks the document
    // modified.
    if (editor && !intoSelection)
        editor->EmptyUndoBuffer();
    if (editor)
        editor->SetModified(intoSelection);
    host_.NotifyChanged(RtfChange::Document);
    host_.QueryCallback(RtfQuery::Loaded);
    return read.cookie.count;
}

void RtfStream::SaveIfModified()
{
    if (IsModified() && host_.QueryCallback(RtfQuery::SaveModified) != 0)
        Save();
}

std::uint32_t RtfStream::StreamInFromStack()
{
    // ReadMemChunk copies straight out of the popped text, so it may be freed only after the
    // streaming is done. Its length also becomes the text limit.
    HeapText popped{};
    Mor$PopTemp(&popped);
    const std::uint32_t read = StreamInText(popped.length, popped.text, popped.length);
    Mor$freestr(&popped);
    return read;
}

std::uint32_t RtfStream::StreamInText(std::uint32_t limit, const char* text, std::uint32_t length)
{
    if (!HasWindow())
        return 0;
    SetTextLimit(limit);
    host_.ApplyControlFont();
    return StreamIn(text, length, false);
}

// Streams in an empty RTF text, which replaces the document and, through StreamIn, also forgets
// the file name and the loaded format.
void RtfStream::Clear()
{
    StreamInText(0, nullptr, 0);
}

LRESULT RtfStream::StreamOut(int format, EDITSTREAMCALLBACK writer, RtfStreamCookie& cookie)
{
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&cookie), 0, writer};
    const LRESULT answer = SendMessageA(window_, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError)
        ReportError(stream.dwError);
    return answer;
}

std::uint32_t RtfStream::PushText(int format)
{
    if (!HasWindow())
        return 0;
    RtfStreamCookie cookie{0, 0, 0};
    // This may change format and may ask the host, so it has to come before the streaming.
    ChooseFormat(format);
    StreamOut(format, WriteStackChunk, cookie);
    return cookie.count;
}

// The buffer gets no terminator; the count answered is the length. If the document does not fit,
// the buffer holds its beginning and the stream error is set.
std::uint32_t RtfStream::GetText(char* buffer, std::uint32_t size, int format)
{
    if (!HasWindow() || !buffer || size == 0)
        return 0;
    RtfStreamCookie cookie{reinterpret_cast<DWORD_PTR>(buffer), size, 0};
    ChooseFormat(format);
    StreamOut(format, WriteMemChunk, cookie);
    return cookie.count;
}

void RtfStream::SetTextLimit(std::uint32_t limit)
{
    if (!HasWindow())
        return;
    // The limit is unsigned but the message takes a signed value, so anything above 0x7FFFFFFF is
    // capped before it could turn negative.
    textLimit_ = std::min(limit, MaxTextLimit);
    SendMessageA(window_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(textLimit_));
}

bool RtfStream::IsRichTextMode() const
{
    return HasWindow() && (SendMessageA(window_, EM_GETTEXTMODE, 0, 0) & TM_RICHTEXT) != 0;
}

bool RtfStream::IsModified() const
{
    return host_.changeCount != 0;
}

// Settles format in place and answers false only when the host refused plain text and RTF was put
// in its place. If no kind is given, the first of save format, loaded format and window mode that
// names one is used; the mode does, so the search cannot fail. The host is asked because plain
// text from a rich window loses its formatting. For a document loaded as text, a refusal turns
// SF_TEXT into SF_RTF, and SaveFile then asks for a name.
bool RtfStream::ChooseFormat(int& format)
{
    constexpr int Kinds = SF_TEXT | SF_RTF;
    const bool rich = IsRichTextMode();
    const int mode = rich ? SF_RTF : SF_TEXT;
    if (!(format & Kinds)) {
        for (const int candidate : {saveFormat_, loadedFormat_, mode}) {
            if (candidate & Kinds) {
                format = candidate;
                break;
            }
        }
    }
    if (!rich || (format & SF_RTF))
        return true;
    if (host_.QueryCallback(RtfQuery::SaveAsPlainText) != 0)
        return true;
    format = SF_RTF;
    return false;
}

// Sets the one code that the save methods test for and appends the system's own message after a
// colon, if there is one.
void RtfStream::ReportError(DWORD code)
{
    Mor$seterror(StreamError);
    if (const std::string message = SystemMessage(code); !message.empty())
        Mor$appendtoerror((":" + message).c_str());
}

// Null takes the name out of the variable; a given name goes into both the variable and the field,
// so that the two agree. The host names are derived from the field and are therefore set last.
void RtfStream::SetFileNameFromUse(const char* name)
{
    if (!name) {
        SetFileName(NameInUse().c_str());
    } else {
        if (use_)
            use_->binding().AssignString(name);
        SetFileName(name);
    }
    SetHostNames();
}

std::string RtfStream::NameInUse() const
{
    std::string value;
    if (use_ && use_->Value()) {
        // The value is read by way of the value stack, and the trailing spaces that pad a
        // fixed-length string are cut, as they are not part of the file name.
        use_->Value()->Push();
        value = PopText();
    }
    return std::string(TrimmedRight(value));
}

void RtfStream::SetHostNames()
{
    if (!host_.richEditOle)
        return;
    char application[256] = "";
    if (systemSettings.frameWindow)
        GetWindowTextA(systemSettings.frameWindow, application, sizeof application);
    // strncpy writes no terminator when the name fills its count. The last byte is left out of the
    // count and is still zero from the initialisation.
    if (!*application)
        std::strncpy(application, ApplicationName().c_str(), sizeof application - 1);
    const control* owner = host_.Control();
    std::string document = *fileName_ ? fileName_ : owner->label;
    if (document.empty())
        document = "Untitled RTF Control";
    host_.richEditOle->SetHostNames(application, document.c_str());
}

// ---- Files ----

std::uint32_t RtfStream::LoadFile(const char* name, bool ask)
{
    if (!HasWindow())
        return 0;
    char chosen[256] = "";
    if (!name || !*name) {
        if (!ask)
            return 0;
        std::strcpy(chosen, fileName_);
        if (RtfFileDialog(1, chosen, saveFormat_) == 0)
            return 0;
        name = chosen;
    }
    if (!FitsFileName(name))
        return 0;
    const Owned<HANDLE> file{
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) {
        ReportError(GetLastError());
        return 0;
    }
    // When the variable itself holds the file name, the field follows the variable through
    // SetFileNameFromUse, and loading leaves it alone.
    if (!host_.useIsFileName) {
        SetFileName(name);
        SetHostNames();
    }
    const DWORD size = GetFileSize(file.get(), nullptr);
    if (size == INVALID_FILE_SIZE) {
        ReportError(GetLastError());
        return 0;
    }
    char head[8]{};
    DWORD headLength = 0;
    if (!ReadFile(file.get(), head, sizeof head, &headLength, nullptr)) {
        ReportError(GetLastError());
        return 0;
    }
    loadedFormat_ = DetectFormat(headLength, head);
    host_.ApplyControlFont();
    SetTextLimit(size + 4096);
    // Reading the head moved the file position. Without going back, the stream would start after
    // those bytes and an RTF file would lose its signature.
    SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    ReadState read{{reinterpret_cast<DWORD_PTR>(file.get()), 0, 0}, {}};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&read), 0, ReadFileChunk};
    // An empty file has no detectable format and is streamed as RTF, while loadedFormat_ keeps its
    // 0.
    const int format = loadedFormat_ ? loadedFormat_ : SF_RTF;
    {
        const WaitCursor waiting;
        SendMessageA(window_, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
    }
    if (stream.dwError)
        ReportError(stream.dwError);
    else if (loadedFormat_ == SF_RTF && !read.groups.Balanced())
        ReportError(ERROR_INVALID_DATA);
    else if (RichEditor* editor = Editor(); editor && editor->TabStops())
        editor->TabStops()->Read();
    return read.cookie.count;
}

std::uint32_t RtfStream::SaveFile(const char* name, int format)
{
    // This name is how callers tell that a file was opened: it is cleared here and set only after
    // CreateFileA succeeds, so it stays empty after a cancelled dialog or a failed open. A count
    // of 0 could not tell, since an empty plain text also writes nothing.
    savedName_.clear();
    if (!HasWindow())
        return 0;
    char chosen[256] = "";
    bool dialogDue = !name || !*name;
    const char* startName = dialogDue ? fileName_ : name;
    if (!FitsFileName(startName))
        return 0;
    std::memcpy(chosen, startName, strnlen(startName, sizeof chosen - 1));
    // The host refused plain text and the document was loaded in another format. Writing on would
    // put RTF under the name of a text file, so the dialog asks for a name first.
    if (!ChooseFormat(format) && loadedFormat_ != 0 && format != loadedFormat_)
        dialogDue = true;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Runs at most twice. A first attempt without the dialog that cannot open the file brings the
    // dialog up; a failure after the dialog is reported and ends the save.
    for (bool dialogShown = false; handle == INVALID_HANDLE_VALUE;) {
        if (dialogDue) {
            format = RtfFileDialog(2, chosen, format);
            if (format == 0)
                return 0;
            dialogShown = true;
        }
        handle = CreateFileA(chosen, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            break;
        if (dialogShown) {
            ReportError(GetLastError());
            return 0;
        }
        dialogDue = true;
    }
    const Owned<HANDLE> file{handle};
    savedName_ = chosen;
    if (!host_.useIsFileName)
        SetFileName(chosen);
    RtfStreamCookie cookie{reinterpret_cast<DWORD_PTR>(file.get()), 0, 0};
    {
        const WaitCursor waiting;
        StreamOut(format, WriteFileChunk, cookie);
    }
    return cookie.count;
}

// ---- A file named by the USE variable ----

RtfFileStream::RtfFileStream(RtfHost& host, HWND window, UseDesc* use) : RtfStream(host, window, use)
{
    SetFileNameFromUse(nullptr);
}

// A file that cannot be read, or no name at all, gives an empty document under that name rather than leaving the
// previous document in the window, where the next save would write it into the new file.
std::uint32_t RtfFileStream::Load()
{
    const std::uint32_t read = LoadFile(fileName_, false);
    if (read == 0 && HasWindow()) {
        SetTextLimit(0);
        host_.ApplyControlFont();
        SendMessageA(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    }
    // LoadFile touches neither the undo buffer nor the modified state, so both are reset here, for
    // a loaded file as well as for the emptied window.
    if (RichEditor* editor = Editor()) {
        editor->EmptyUndoBuffer();
        editor->SetModified(false);
    }
    host_.NotifyChanged(RtfChange::Document);
    host_.QueryCallback(RtfQuery::Loaded);
    return read;
}

// A name chosen in the save dialog, because the variable named no file or one that cannot be written, goes into
// the variable: the document lives in that file now, and the next load must read it.
std::uint32_t RtfFileStream::Save()
{
    // A stream error left from an earlier operation would make this save look failed in the test
    // below.
    if (Mor$ERRORCODE() == StreamError)
        Mor$clearerror();
    const std::uint32_t written = SaveFile(fileName_, 0);
    if (savedName_.empty())
        return 0;
    // With the name kept in the variable, SaveFile does not touch fileName_, so a difference means
    // that the dialog chose another file.
    if (host_.useIsFileName && savedName_ != fileName_)
        SetFileNameFromUse(std::string(savedName_).c_str());
    // After a stream error the document stays modified, so that it still counts as unsaved.
    if (Mor$ERRORCODE() != StreamError)
        if (RichEditor* editor = Editor())
            editor->SetModified(false);
    return written;
}

// Both kinds answer whether the document was stored: a save that failed must not be taken for one that was.
bool RtfFileStream::SaveWithConsent()
{
    if (host_.QueryCallback(RtfQuery::SaveFileOnLeave) != 0)
        return false;
    Save();
    return !savedName_.empty() && Mor$ERRORCODE() != StreamError;
}

void RtfFileStream::GrowTextLimit(std::uint32_t more)
{
    if (textLimit_ < MaxTextLimit)
        SetTextLimit(textLimit_ + more);
}

// ---- The document in the USE variable ----

RtfVarStream::RtfVarStream(RtfHost& host, HWND window, UseDesc* use) : RtfStream(host, window, use), type_(0x29)
{
    Ufo* value = use ? use->Value() : nullptr;
    const int kind = value ? value->Type() : 0;
    if (kind == TypeCode::String || kind == TypeCode::Cstring || kind == TypeCode::Pstring) {
        type_ = kind;
        text_ = value->Address();
        size_ = value->Size();
        // The size becomes the room for characters: a CSTRING gives up a byte for its terminator,
        // a PSTRING for its leading length byte. A PSTRING of 21 bytes has room for 20, one of 300
        // bytes for 255.
        if (kind != TypeCode::String && size_ > 0)
            --size_;
        // Whatever room a PSTRING has, its length byte counts no further than this.
        if (kind == TypeCode::Pstring) {
            ++text_;
            size_ = std::min<std::uint32_t>(size_, MaxPstringLength);
        }
    } else {
        use_ = nullptr;
    }
    SetHostNames();
}

std::uint32_t RtfVarStream::Load()
{
    std::uint32_t length = 0;
    switch (type_) {
    case TypeCode::String: length = size_; break;
    case TypeCode::Cstring: length = static_cast<std::uint32_t>(strnlen(text_, size_)); break;
    // text_ points past the length byte, which is therefore at index -1. The cast keeps lengths
    // above 127 from turning negative.
    case TypeCode::Pstring: length = std::min<std::uint32_t>(static_cast<unsigned char>(text_[-1]), size_); break;
    default: break;
    }
    // Save pads a STRING with spaces, so trailing ones are cut here. The text limit is still the
    // full room, not the trimmed length.
    length = static_cast<std::uint32_t>(TrimmedRight({text_ ? text_ : "", length}).size());
    return StreamInText(size_, text_, length);
}

// A document that does not fit leaves the variable as it was, and still modified.
std::uint32_t RtfVarStream::Save()
{
    // Without the window there is no document to store, and the variable keeps what it holds.
    if (!HasWindow())
        return 0;
    std::uint32_t written = 0;
    if (text_) {
        std::vector<char> buffer(std::max<std::uint32_t>(size_, 1));
        if (Mor$ERRORCODE() == StreamError)
            Mor$clearerror();
        // The text goes into a buffer of its own first, because an overflow leaves a partial text
        // there; the variable is written only after the error test.
        written = GetText(buffer.data(), size_, 0);
        // A variable with no room at all is not streamed into, so a document with any text does not fit it.
        if (size_ == 0 && Editor() && Editor()->GetTextLength() != 0)
            ReportError(NotEnoughRoom);
        if (Mor$ERRORCODE() == StreamError)
            return 0;
        std::memcpy(text_, buffer.data(), written);
        // written is at most size_, so the terminator of a CSTRING falls at the latest into the
        // byte the constructor held back, and the count of a PSTRING fits into its length byte.
        // "Hello" in a STRING of 10 is stored with five spaces after it.
        switch (type_) {
        case TypeCode::String: std::memset(text_ + written, ' ', size_ - written); break;
        case TypeCode::Cstring: text_[written] = '\0'; break;
        case TypeCode::Pstring: text_[-1] = static_cast<char>(written); break;
        default: break;
        }
        if (use_)
            use_->UpdateCopy();
    }
    if (RichEditor* editor = Editor())
        editor->SetModified(false);
    return written;
}

bool RtfVarStream::SaveWithConsent()
{
    if (!text_)
        return false;
    Save();
    return Mor$ERRORCODE() != StreamError;
}

void RtfVarStream::GrowTextLimit(std::uint32_t more)
{
    // With a variable behind the document the limit is the variable's room and must not grow, or
    // the text would no longer fit when saved.
    if (!text_ && textLimit_ < MaxTextLimit)
        SetTextLimit(textLimit_ + more);
}

// ---- The load and save dialog ----

void AddRtfExtension(std::string& name, int filterIndex)
{
    if ((filterIndex != 1 && filterIndex != 2) || name.empty() || name.front() == '"')
        return;
    // Only a dot after the last backslash or colon is an extension. With filter 1,
    // "C:\my.docs\report" becomes "C:\my.docs\report.rtf", while "C:\docs\a.b" stays as it is.
    const std::size_t mark = name.find_last_of(".\\:");
    if (mark != std::string::npos && name[mark] == '.')
        return;
    if (mark == std::string::npos)
        return;
    name += filterIndex == 1 ? ".rtf" : ".txt";
}

// Mode 1 loads and mode 2 saves. The name is both the suggestion and the result, so its buffer
// needs room for 256 bytes. Answers the chosen format, or 0 with the name unchanged if the dialog
// is cancelled.
int RtfFileDialog(int mode, char* name, int format)
{
    if (mode != 1 && mode != 2)
        return 0;
    if (format == 0)
        format = SF_RTF;
    // The filter list has RTF first and text second, the reverse of the values of SF_TEXT and
    // SF_RTF, so the index is mapped here and back again at the end.
    int index = (format & SF_TEXT) ? 2 : 1;
    char file[256]{};
    std::memcpy(file, name, strnlen(name, sizeof file - 1));
    StringUfo variable{file, sizeof file, 0};
    Mor$PushCString("Rich Text Format (*.rtf)|*.rtf|Text Documents (*.txt)|*.txt|All Documents (*.*)|*.*");
    Mor$PushCString(mode == 1 ? "Load" : "Save");
    if (!Mor$FILEDIALOGA(&variable, mode == 1 ? 0x12 : 0x17, &index))
        return 0;
    // The padding has to go before an extension is added, which would otherwise land behind the
    // spaces.
    std::string chosen(TrimmedRight({file, sizeof file}));
    if (mode == 2)
        AddRtfExtension(chosen, index);
    const std::size_t length = std::min<std::size_t>(chosen.size(), 255);
    std::memcpy(name, chosen.data(), length);
    name[length] = '\0';
    switch (index) {
    case 1: return SF_RTF;
    case 2: return SF_TEXT;
    // The filter for all documents says nothing about the format, so the one passed in stands. It
    // was replaced by SF_RTF if it was 0, which keeps 0 free to mean cancelled.
    default: return format;
    }
}
