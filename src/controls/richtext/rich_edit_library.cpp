/*
 * Loads the system's rich-edit library and registers clipboard formats, each once per process, and
 * hands out the results from one shared state. EnsureRichEditLibrary has to run before the
 * version, class name or cursors are read, since these getters only return what it stored. The
 * formats have a spin word of their own and need no library.
 */
#include "controls/richtext/rich_edit_library.h"

#include "foundation/platform/file_version.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"

#include <morvane/errors.h>

#include <commctrl.h>

#include <array>
#include <atomic>

namespace {

constexpr int SelectionBarCursorId = 107;
constexpr int LinkCursorId = 105;

// The order must match the indexes in RtfClipFormat, by which both the names and the registered
// numbers are looked up.
constexpr std::array<const char*, RtfClipFormat::Count> ClipFormatNames{
    "Rich Text Format", "Rich Text Format Without Objects", "RichEdit Text and Objects", "Embedded Object",
    "Link Source"};

// The process-wide state; zero until the first control is made.
struct RichEditModule {
    std::atomic<int> initState{0};
    std::atomic<int> formatsState{0};
    std::uint32_t richEditVersion = 0;
    const char* richEditClass = nullptr;
    std::array<UINT, RtfClipFormat::Count> clipFormats{};
    HCURSOR selectionBarCursor = nullptr;
    HCURSOR linkCursor = nullptr;
    HMODULE richEditLibrary = nullptr;
};

RichEditModule module;

// A spin word: 0 not done, -1 in progress, 1 done. Runs the work once, whichever thread comes first.
template <class Work>
void Once(std::atomic<int>& word, Work work)
{
    if (word.load() > 0)
        return;
    int previous = 0;
    // The exchange claims the word. A thread that gets -1 back gives up its time slice and tries
    // again, so the work must not call Once on the same word.
    while ((previous = word.exchange(-1)) == -1)
        Sleep(0);
    // A thread can pass the first test and find 1 here because another has just finished; it then
    // skips the work and puts the 1 back.
    if (previous == 0)
        work();
    word.store(1);
}

void LoadLibraryOnce()
{
    // The newer library is preferred and has a fixed version code; for the older one the code is
    // worked out from its file version.
    if (const HMODULE library = LoadLibraryA("Msftedit.DLL")) {
        module.richEditLibrary = library;
        module.richEditVersion = RichEditVersionCode::Msftedit;
        module.richEditClass = "RICHEDIT50W";
    } else if (const HMODULE older = LoadLibraryA("RichEd20.DLL")) {
        module.richEditLibrary = older;
        char path[MAX_PATH]{};
        GetModuleFileNameA(older, path, MAX_PATH);
        std::uint32_t high = 0;
        GetFileVersion(path, &high, nullptr, nullptr, nullptr);
        module.richEditVersion = VersionFromFileVersion(high);
        module.richEditClass = "RichEdit20A";
    } else {
        Mor$rterr(0, "RichEdit DLL can't be loaded");
        return;
    }
    InitCommonControls();
    module.selectionBarCursor = LoadCursorA(module.richEditLibrary, MAKEINTRESOURCEA(SelectionBarCursorId));
    module.linkCursor = LoadCursorA(module.richEditLibrary, MAKEINTRESOURCEA(LinkCursorId));
}

void CloseModule()
{
    Discard(module.selectionBarCursor, ReleaseCursor{});
    Discard(module.linkCursor, ReleaseCursor{});
    // A load still in progress, -1, leaves the library alone. The cursors go first, as they were
    // loaded from it.
    if (module.initState.load() >= 0 && module.richEditLibrary)
        FreeLibrary(module.richEditLibrary);
    module.richEditLibrary = nullptr;
}

const LibraryInit init{{.priority = InitPriority::Default, .processTerm = CloseModule}};

} // namespace

std::uint32_t VersionFromFileVersion(std::uint32_t fileVersionHigh)
{
    const std::uint32_t major = fileVersionHigh >> 16;
    const std::uint32_t minor = fileVersionHigh & 0xFFFF;
    // The high word is the major number: 0x0005001E is 5.30 and gives Version3, 0x00050000 is 5.0
    // and gives Version2.
    return major > 5 || (major == 5 && minor > 0) ? RichEditVersionCode::Version3 : RichEditVersionCode::Version2;
}

void EnsureRichEditLibrary()
{
    Once(module.initState, LoadLibraryOnce);
}

std::uint32_t RichEditLibraryVersion()
{
    return module.richEditVersion;
}

const char* RichEditClassName()
{
    return module.richEditClass;
}

HCURSOR SelectionBarCursor()
{
    return module.selectionBarCursor;
}

HCURSOR LinkCursor()
{
    return module.linkCursor;
}

void RegisterRtfClipboardFormats()
{
    Once(module.formatsState, [] {
        for (int index = 0; index < RtfClipFormat::Count; ++index)
            module.clipFormats[index] = RegisterClipboardFormatA(ClipFormatNames[index]);
    });
}

UINT RtfClipboardFormat(int index)
{
    if (index < 0 || index >= RtfClipFormat::Count)
        return 0;
    // Registering here frees callers from any order of calls; after the first time it costs one
    // test of the spin word.
    RegisterRtfClipboardFormats();
    return module.clipFormats[index];
}
