// Searching, replacing and reading ranges of the document.
#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rtf_control.h"

#include "core/stack/stack_text.h"

#include <morvane/value_stack.h>

#include <commdlg.h>
#include <richole.h>
#include <tom.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The text-object model's document, by which RTF text is streamed into the selection.
constexpr IID TextDocumentId{0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};
// Passed to ITextDocument::Undo, these two are switches, not counts: TomFalse stops the recording
// of undo steps and TomTrue starts it again.
constexpr long TomTrue = -1;
constexpr long TomFalse = 0;

// Passing -1 makes the measured length include the terminator, so "abc" measures 4, is converted
// into 4 places and cut back to 3. A failed conversion measures 0 and yields an empty string; the
// minimum of 1 keeps the buffer from being empty on the way.
std::wstring Widened(const char* text)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(std::max(length, 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(std::max(length - 1, 0));
    return wide;
}

std::string Narrowed(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(std::max(length, 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(std::max(length - 1, 0));
    return narrow;
}

// A null buffer asks for the full length. Otherwise size includes the terminator: "hello" into a
// size of 4 stores "hel" and a null, and answers 3. A text never remembered counts as empty.
int CopyRemembered(const std::optional<std::string>& text, int size, char* buffer)
{
    const int length = text ? static_cast<int>(text->size()) : 0;
    if (!buffer)
        return length;
    if (size <= 0)
        return 0;
    const int copied = std::min(length, size - 1);
    if (copied > 0)
        std::memcpy(buffer, text->data(), copied);
    buffer[copied] = '\0';
    return copied;
}

} // namespace

// ---- Ranges ----

std::string RtfControl::ReadRange(CHARRANGE range, std::optional<int> limit)
{
    if (!HasWindow() || range.cpMin == range.cpMax)
        return {};
    if (RichEditVersion() >= RichEditVersionCode::Unicode) {
        // An end of -1 means the end of the document. It has to be resolved before the buffer is
        // sized from the two ends.
        if (range.cpMax == -1)
            range.cpMax = editor ? editor->GetTextLength() : 0;
        if (range.cpMax <= range.cpMin)
            return {};
        // The extra place is for the terminator that EM_GETTEXTRANGE writes after the characters.
        std::vector<wchar_t> wide(range.cpMax - range.cpMin + 1, L'\0');
        TEXTRANGEW request{range, wide.data()};
        SendMessageW(hwnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
        std::string text = Narrowed(wide.data());
        // The limit counts bytes, and one wide character may take more than one in the ANSI code
        // page, so the cut comes after the conversion.
        if (limit && static_cast<int>(text.size()) > *limit)
            text.resize(*limit);
        return text;
    }
    // With a limit there is no need to ask for the length: a start of 10 and a limit of 20 read up
    // to 30, and the control stops at its last character.
    if (range.cpMax == -1 && limit)
        range.cpMax = range.cpMin + *limit;
    else if (range.cpMax == -1)
        range.cpMax = static_cast<LONG>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    if (range.cpMax <= range.cpMin)
        return {};
    std::vector<char> narrow(range.cpMax - range.cpMin + 1, '\0');
    TEXTRANGEA request{range, narrow.data()};
    const LRESULT count = SendMessageA(hwnd, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&request));
    // The count is clamped to the buffer without its terminator, so an unexpected answer cannot
    // lead past the end.
    std::string text(narrow.data(), std::clamp<LRESULT>(count, 0, static_cast<LRESULT>(narrow.size() - 1)));
    if (limit && static_cast<int>(text.size()) > *limit)
        text.resize(*limit);
    return text;
}

// Fills a fixed-length string: the rest is padded with blanks and no terminator is written. "abc"
// into a size of 10 gives 3 characters, 7 blanks and the answer 3.
int MOR_CDECL RtfControl::GetTextRange(int size, char* buffer, std::int32_t start, std::int32_t end)
{
    if (!HasWindow() || size <= 0 || !buffer)
        return 0;
    const std::string text = ReadRange({start, end}, size);
    const int copied = std::min<int>(static_cast<int>(text.size()), size);
    std::memcpy(buffer, text.data(), copied);
    std::memset(buffer + copied, ' ', size - copied);
    return copied;
}

// Unlike GetTextRange it ends the text with a null, so at most size - 1 bytes are asked for. A
// size of 1 yields just the terminator.
int MOR_CDECL RtfControl::GetTextRangeC(int size, char* buffer, std::int32_t start, std::int32_t end)
{
    if (!HasWindow() || size <= 0 || !buffer)
        return 0;
    const std::string text = ReadRange({start, end}, size - 1);
    const int copied = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return static_cast<int>(text.size());
}

int MOR_CDECL RtfControl::GetFindText(int size, char* buffer)
{
    return CopyRemembered(findText, size, buffer);
}

int MOR_CDECL RtfControl::GetReplaceText(int size, char* buffer)
{
    return CopyRemembered(replaceText, size, buffer);
}

// ---- Replacing the selection ----

void RtfControl::ReplaceSelectionWith(const char* text, bool withUndo)
{
    if (!editor || editor->IsReadOnly())
        return;
    if (!text)
        text = "";
    ITextDocument* document = nullptr;
    // Streaming needs the Unicode control, its text-object model and some text. In other cases,
    // the empty text among them, EM_REPLACESEL below does the work, and there an empty text
    // deletes the selection.
    if (RichEditVersion() >= RichEditVersionCode::Unicode && *text && richEditOle &&
        SUCCEEDED(richEditOle->QueryInterface(TextDocumentId, reinterpret_cast<void**>(&document))) && document) {
        long frozen = 0;
        document->Freeze(&frozen);
        // Undo must be switched on again after the insertion, or the user's later edits could not
        // be undone. Freeze and Unfreeze are paired in the same way, and Release gives back the
        // reference that QueryInterface added.
        if (!withUndo)
            document->Undo(TomFalse, nullptr);
        if (source)
            source->StreamIn(text, static_cast<std::uint32_t>(std::strlen(text)), true);
        if (!withUndo)
            document->Undo(TomTrue, nullptr);
        document->Unfreeze(&frozen);
        document->Release();
        return;
    }
    SendMessageA(hwnd, EM_REPLACESEL, withUndo, reinterpret_cast<LPARAM>(text));
}

void MOR_CDECL RtfControl::ReplaceSelectionFromStack()
{
    // Popped before the window is tested, so the value leaves the stack even when there is nothing
    // to replace.
    const std::string text = PopText();
    if (HasWindow())
        ReplaceSelectionWith(text.c_str(), true);
}

void MOR_CDECL RtfControl::ReplaceSelection(const char* text)
{
    if (HasWindow())
        ReplaceSelectionWith(text, true);
}

// ---- Find and replace ----

std::int32_t RtfControl::Search(const std::string& text, int searchFlags, CHARRANGE range, CHARRANGE& found)
{
    if (RichEditVersion() >= RichEditVersionCode::Unicode) {
        const std::wstring wide = Widened(text.c_str());
        FINDTEXTEXW request{range, wide.c_str(), {}};
        const LRESULT at = SendMessageW(hwnd, EM_FINDTEXTEXW, searchFlags, reinterpret_cast<LPARAM>(&request));
        found = request.chrgText;
        return static_cast<std::int32_t>(at);
    }
    FINDTEXTEXA request{range, text.c_str(), {}};
    const LRESULT at = SendMessageA(hwnd, EM_FINDTEXTEX, searchFlags, reinterpret_cast<LPARAM>(&request));
    found = request.chrgText;
    return static_cast<std::int32_t>(at);
}

namespace {

// A backward search has no FR_DOWN, and its range runs from the higher position to the lower.
struct SearchPlan {
    bool backwards;
    int flags;
    CHARRANGE range;
};

SearchPlan PlanSearch(RtfEditor& editor, int flags, std::int32_t start)
{
    SearchPlan plan{(flags & RtfFind::Backwards) != 0, 0, {}};
    if (!plan.backwards)
        plan.flags |= FR_DOWN;
    if (flags & RtfFind::MatchCase)
        plan.flags |= FR_MATCHCASE;
    if (flags & RtfFind::WholeWord)
        plan.flags |= FR_WHOLEWORD;
    const std::int32_t length = editor.GetTextLength();
    if (start == -1) {
        // A start of -1 continues from the selection. Going forward it steps one past the start:
        // with a match selected at 10 the search begins at 11 and does not find the same match
        // again.
        editor.Selection()->Get(&start, nullptr);
        if (!plan.backwards)
            ++start;
    }
    if (plan.backwards)
        plan.range = {start == 0 ? length : start, 0};
    else
        plan.range = {start, length};
    return plan;
}

} // namespace

std::int32_t MOR_CDECL RtfControl::Find(const char* text, int flags, std::int32_t start)
{
    if (!HasWindow() || !editor || !text || !*text)
        return -1;
    // Remembered before the search, so GetFindText answers this text even when nothing is found.
    if (!(flags & RtfFind::KeepLastText))
        findText = text;
    const SearchPlan plan = PlanSearch(*editor, flags, start);
    CHARRANGE found{};
    const std::int32_t at = Search(text, plan.flags, plan.range, found);
    if (at == -1)
        return -1;
    // Selecting the match also sets the place from which a next call with a start of -1 goes on.
    // Without a match the selection stays as it was.
    editor->Selection()->Set(found.cpMin, found.cpMax);
    editor->ScrollCaret();
    return at;
}

// Replace-all goes without undo, one replacement with it.
std::int32_t MOR_CDECL RtfControl::Replace(const char* text, const char* replacement, int flags, std::int32_t start)
{
    if (!HasWindow() || !editor || editor->IsReadOnly() || !text || !*text)
        return -1;
    if (!(flags & RtfFind::KeepLastText)) {
        findText = text;
        // A null replacement is remembered as none, but the replacing below treats it as empty
        // text, which deletes the match.
        replaceText = replacement ? std::optional<std::string>{replacement} : std::nullopt;
    }
    const std::string with = replacement ? replacement : "";
    const bool all = (flags & RtfFind::ReplaceAll) != 0;
    SearchPlan plan = PlanSearch(*editor, flags, start);
    std::int32_t last = -1;
    for (;;) {
        CHARRANGE found{};
        const std::int32_t at = Search(text, plan.flags, plan.range, found);
        if (at == -1)
            return last;
        editor->Selection()->Set(found.cpMin, found.cpMax);
        ReplaceSelectionWith(with.c_str(), !all);
        last = at;
        if (!all)
            return last;
        // The next range leaves out what was just inserted, so replacing "a" with "aa" at 5 goes
        // on at 7 instead of matching its own result forever. The end is read again because the
        // document's length has changed. Going backward, the inserted text lies at or after the
        // match, and PlanSearch is not asked again, so a match at 0 does not wrap to the end.
        if (plan.backwards)
            plan.range = {at, 0};
        else
            plan.range = {at + static_cast<LONG>(with.size()), editor->GetTextLength()};
    }
}
