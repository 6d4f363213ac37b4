/*
 * Keeps an error state for each thread, in a service hung on the thread's record and created at
 * first use. Functions that change the state reach it through StateToChange, which also marks it
 * as no longer clear; readers use ErrorBlock::Current. Either may give null, and callers then do
 * nothing or answer with a default. The state's texts are fixed-width and padded with spaces, not
 * NUL-terminated. Pushed states form a linked stack in the same block.
 */
#include "foundation/errors/error_state.h"

#include "foundation/errors/error_texts.h"
#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"

#include <morvane/exceptions.h>
#include <morvane/standard_library.h>

#include <cstring>
#include <new>

struct SavedErrorState {
    ErrorState state;
    SavedErrorState* below;
};

namespace {

constexpr std::size_t longestText = 255;

struct ErrorService : ThreadService {
    static constexpr auto recordField = &THREAD::errorState;

    // Frees the states that were pushed but not popped before the service went away.
    ~ErrorService() override
    {
        while (block.saved)
            delete std::exchange(block.saved, block.saved->below);
    }

    ErrorBlock block;
};

// The part of a FILE control block that names the file.
struct FileName {
    static constexpr int terminated = -1;
    static constexpr int lengthPrefixed = -2;

    std::uint32_t precedingFields[4];
    const char* text;
    int length;
};

void NoteChange()
{
    if (DebugEventSnapshotHook)
        DebugEventSnapshotHook();
}

// Drops leading spaces, cuts the text to the field or 255 characters, and fills the rest with
// spaces. A text of spaces only leaves the field blank, since the npos from the search is limited
// to the text's size.
void StorePadded(std::span<char> field, std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const std::size_t length = std::min({text.size(), field.size(), longestText});
    std::memmove(field.data(), text.data(), length);
    std::ranges::fill(field.subspan(length), ' ');
}

// Leaves stdErrno as it is.
void Clear(ErrorState& state)
{
    state.systemError = 0;
    state.code = 0;
    state.file = nullptr;
    std::ranges::fill(state.text, ' ');
    std::ranges::fill(state.fileMessage, ' ');
    std::ranges::fill(state.fileCode, ' ');
}

ErrorBlock* MakeBlock(THREAD* thread)
{
    // A missing record is an error only once the thread slot exists. Before that, or while the
    // system settings are inactive, the caller just gets null.
    if (!thread && ThreadSlot::IsAllocated())
        RaiseLong(LongException::NoThreadRecord);
    if (!thread || !systemSettings.active)
        return nullptr;
    auto* service = new (std::nothrow) ErrorService;
    if (!service) {
        RaiseLong(LongException::NoMemory);
        return nullptr;
    }
    // Stored in the record so that the next Current finds it instead of making another.
    thread->errorState = service;
    Clear(service->block.state);
    return &service->block;
}

// The calling thread's state, for a caller that is about to change it.
ErrorState* StateToChange()
{
    ErrorBlock* block = ErrorBlock::Current();
    if (!block)
        return nullptr;
    // Without this, the next Mor$clearerror would take the state for blank and skip clearing it.
    block->isClear = false;
    return &block->state;
}

// The program's own texts come first; a null from its function falls back to the built-in ones.
std::optional<std::string_view> KnownText(int code)
{
    if (const char* text = programErrorText ? programErrorText(code) : nullptr)
        return text;
    return BuiltInErrorText(static_cast<Error>(code));
}

void StoreMessage(ErrorBlock& block, std::string_view text)
{
    // The copy returns the number of characters taken, at most 255, which is where the NUL
    // belongs.
    block.message[text.copy(block.message, longestText)] = '\0';
}

bool IsReadable(const void* address, std::size_t size, bool checked)
{
    return !checked || !IsBadReadPtr(address, size);
}

// The length field selects the form: -1 for NUL-terminated, -2 for a leading count byte, otherwise
// the length itself. The bytes 3, 'a', 'b', 'c' with -2 give "abc". With checking on, unreadable
// memory gives an empty span.
ErrorSpan NameOf(const FileName* file, bool checked)
{
    if (!file || !IsReadable(file, sizeof *file, checked) || !file->text || !IsReadable(file->text, 1, checked))
        return {};

    ErrorSpan name{file->text, static_cast<std::uint32_t>(std::max(file->length, 0))};
    if (file->length == FileName::lengthPrefixed)
        name = {file->text + 1, static_cast<std::uint8_t>(*file->text)};
    while (file->length == FileName::terminated && name.text[name.length] != '\0') {
        // Each further byte is tested before the loop condition reads it.
        if (!IsReadable(name.text + ++name.length, 1, checked))
            return {};
    }
    return IsReadable(name.text, name.length, checked) ? name : ErrorSpan{};
}

} // namespace

const char* (*programErrorText)(int code) = nullptr;
void (*DebugEventSnapshotHook)() = nullptr;

ErrorBlock* ErrorBlock::Current()
{
    if (auto* service = FindService<ErrorService>()) [[likely]]
        return &service->block;
    // Making the block may change the thread's last error, which Mor$pusherrcodes reads only after
    // coming through here.
    const DWORD lastError = GetLastError();
    ErrorBlock* block = MakeBlock(ThreadSlot::Get());
    SetLastError(lastError);
    return block;
}

// The buffer must hold a whole ErrorState. Without a block it receives a blank one, so it can
// always be given to restore.
void ErrorBlock::save(void* buffer)
{
    ErrorState cleared{};
    const ErrorBlock* block = Current();
    if (!block)
        Clear(cleared);
    std::memcpy(buffer, block ? &block->state : &cleared, sizeof(ErrorState));
}

void ErrorBlock::restore(const void* buffer)
{
    if (ErrorState* state = StateToChange()) {
        std::memcpy(state, buffer, sizeof *state);
        NoteChange();
    }
}

void Mor$clearerror()
{
    if (ErrorBlock* block = ErrorBlock::Current()) {
        // Blanking is skipped if nothing changed since the last clear, but the hook is told either
        // way.
        if (!std::exchange(block->isClear, true))
            Clear(block->state);
        NoteChange();
    }
}

void Mor$seterror(int code)
{
    // Read before anything else can overwrite it. A code of 0 means that the system's error, if
    // there is one, supplies the code.
    const DWORD systemError = GetLastError();
    if (code == 0 && systemError == 0)
        return Mor$clearerror();
    ErrorState* state = StateToChange();
    if (!state)
        return;
    state->systemError = systemError;
    state->code = code != 0 ? code : static_cast<int>(ErrorFromSystem(systemError));
    // Forgets the earlier file, so Mor$SetErrorFile has to come after this call.
    state->file = nullptr;
    StorePadded(state->text, Mor$err_message(state->code));
    NoteChange();
}

// The result lies in the thread's message buffer and lasts until the next call on that thread. An
// unknown code such as 9999 gives the unknown-error text followed by " : 9999".
const char* Mor$err_message(int code)
{
    constexpr int unknown = static_cast<int>(Error::UnknownErrorPosted);
    ErrorBlock* block = ErrorBlock::Current();
    if (!block)
        return "";
    if (const auto text = KnownText(code == 0 ? unknown : code))
        StoreMessage(*block, *text);
    else
        StoreMessage(*block, std::string{*KnownText(unknown)} + " : " + std::to_string(code));
    return block->message;
}

void Mor$setfileerror(const char* code, const char* message)
{
    ErrorState* state = StateToChange();
    if (!state)
        return;
    // Stored first because the composed message below reads the code back from the field.
    StorePadded(state->fileCode, code ? code : "");
    if (message)
        return StorePadded(state->fileMessage, message);
    std::string composed{*KnownText(static_cast<int>(Error::FileSystemError))};
    StorePadded(state->fileMessage, composed.append(" : ").append(Unpadded(state->fileCode)));
}

void Mor$SetErrorFile(const void* fileControlBlock)
{
    // Only the pointer is kept; the name is read from the block when Mor$ERRORFILENAME asks.
    if (ErrorState* state = StateToChange())
        state->file = fileControlBlock;
}

void Mor$appendtoerror(const char* text)
{
    ErrorState* state = StateToChange();
    if (!state || !text)
        return;
    // The extra 1 leaves a space between the texts: after 14 characters, the addition starts at
    // index 15. What follows is already padding.
    const std::size_t start = Unpadded(state->text).size() + 1;
    if (start < longestText)
        std::string_view{text}.copy(state->text + start, longestText - start);
}

int Mor$ERRORCODE()
{
    const ErrorBlock* block = ErrorBlock::Current();
    return block ? block->state.code : static_cast<int>(Error::NoErrorState);
}

// The span covers the full padded field and points into the live state, so a later error changes
// what it shows.
void Mor$ErrorString(ErrorSpan* span)
{
    const ErrorBlock* block = ErrorBlock::Current();
    *span = block ? ErrorSpan{block->state.text, sizeof block->state.text} : ErrorSpan{};
}

char* Mor$ERROR(char* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return nullptr;
    ErrorSpan span;
    Mor$ErrorString(&span);
    // Keeps the padding and cuts the text to leave room for the NUL.
    buffer[std::string_view{span.text, span.length}.copy(buffer, size - 1)] = '\0';
    return buffer;
}

void Mor$ERRORFILENAME(ErrorSpan* span, int checked)
{
    const ErrorBlock* block = ErrorBlock::Current();
    *span = NameOf(block ? static_cast<const FileName*>(block->state.file) : nullptr, checked);
}

// The last error goes into the state before copying, so that Mor$poperrcodes can bring it back.
void Mor$pusherrcodes()
{
    ErrorState* state = StateToChange();
    if (!state)
        return;
    state->systemError = GetLastError();
    SavedErrorState*& top = ErrorBlock::Current()->saved;
    if (auto* saved = new (std::nothrow) SavedErrorState{*state, top})
        top = saved;
    else
        RaiseLong(LongException::NoMemory);
}

void Mor$poperrcodes()
{
    ErrorBlock* block = ErrorBlock::Current();
    if (!block)
        return;
    if (const std::unique_ptr<SavedErrorState> saved{block->saved}) {
        block->saved = saved->below;
        ErrorBlock::restore(&saved->state);
    }
    // Comes last, so that restoring and its hook cannot disturb the value. With nothing pushed,
    // this is the only effect.
    SetLastError(block->state.systemError);
}

int* StdErrno()
{
    static int withoutErrorState;
    // Testing the slot first avoids the exception that Current can raise for a thread without a
    // record. The result is never null.
    ErrorBlock* block = ThreadSlot::Get() ? ErrorBlock::Current() : nullptr;
    return block ? &block->state.stdErrno : &withoutErrorState;
}
