#include "foundation/os/text_layout_lock.h"

#include "foundation/errors/unwinding.h"
#include "foundation/os/heap_hold.h"
#include "foundation/os/system_code.h"
#include "foundation/os/system_function.h"
#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/threads/cross_thread_wait.h"
#include "foundation/threads/ranked_lock.h"
#include "foundation/threads/thread_record.h"

#include <morvane/diagnostics.h>

#include <usp10.h>
#include <winternl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The thread that a stop waits for to leave the lock, which sets the event as it leaves. One stop at a time: those who
// stop threads hold the thread table.
std::atomic<const THREAD*> awaitedLeaver = nullptr;

// Never closed: a thread that has just read the awaited thread may still set it after the stop has gone on.
HANDLE LeftLayout()
{
    static const HANDLE left = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return left;
}

// Takes back one mark of the thread's, telling a stop that waits for the thread once it has none left.
void LeaveMarked(THREAD& record)
{
    if (--record.layouts == 0 && awaitedLeaver.load() == &record)
        SetEvent(LeftLayout());
}

// Recursive, so that a layout function that reached another through a diverted import could not wait for itself;
// none does today. A fault's report, which may lay out text on the faulting thread, runs after the lock is let go.
// Never destroyed: the last layouts are freed after every static object of the library has gone.
// Its rank comes after every other but that of the locks over plain data: the checked build stops a thread that would
// take any ranked lock but one of those while it holds this one.
class LayoutLock {
public:
    void Enter()
    {
        const DWORD self = GetCurrentThreadId();
        if (owner.load(std::memory_order_relaxed) != self) {
            // A thread that the run-time does not know has no record, and no halt can ask about it.
            THREAD* const record = ThreadSlot::Get();
            if (record)
                ++record->layouts;
            NoteLockTaking(this, LockRank::TextLayout, name, &kept);
            AcquireSRWLockExclusive(&lock);
            owner.store(self, std::memory_order_relaxed);
            ownerRecord = record;
            NoteLockTaken(this, LockRank::TextLayout, name, &kept);
        }
        ++depth;
    }
    void Leave()
    {
        if (--depth == 0) {
            THREAD* const record = ownerRecord;
            NoteLockReleased(this);
            owner.store(0, std::memory_order_relaxed);
            ReleaseSRWLockExclusive(&lock);
            if (record)
                LeaveMarked(*record);
        }
    }

private:
    static constexpr const char* name = "the system's text layout";
    SRWLOCK lock = SRWLOCK_INIT;
    // Waited for keeping the program's thread lock: no holder lets it go.
    ThreadLockKept kept;
    std::atomic<DWORD> owner = 0;
    int depth = 0;
    THREAD* ownerRecord = nullptr;
};

constinit LayoutLock layoutLock;

// The thread that started the library.
DWORD startingThread = 0;
// Whether a module other than the library calls a locked form, so that the library's code may be running on a thread
// that does not know it.
std::atomic<bool> othersDiverted = false;
std::atomic<bool> codeKept = false;

// Once another thread than the one that started the library lays out text through a locked form that another module
// calls, some thread may be inside a locked form, or about to enter one through a slot it has read, whenever the
// library is let go: neither pointing the slots back nor waiting could make its going safe then. So from that moment
// the library stays loaded until its process ends. A program that loads and lets go the library on one thread, as
// before, finds it gone each time. Keeping it takes the loader's lock, so only a turn to lay text out keeps it.
void KeepCodeForOtherThreads()
{
    if (codeKept.load(std::memory_order_relaxed) || GetCurrentThreadId() == startingThread ||
        !othersDiverted.load(std::memory_order_relaxed) || codeKept.exchange(true))
        return;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<const char*>(&KeepCodeForOtherThreads), &module);
}

// One hold of the lock around a call, let go however the call is left. A fault that the system's layout does not
// handle itself lets the lock go as soon as the search for a handler passes the call, before any filter outside it
// runs: the report of the fault, its dialog and whatever the program's handlers do then must not keep every other
// thread's text waiting, nor lay out text of their own inside the half-done layout. A handler that has the faulting
// call go on after all lets the rest of that one call run outside the lock. Unwinding runs no destructor, so the frame
// lets the lock go then too, if the search never reached it.
//
// A halt may make the thread leave its body anywhere before the lock marks it in its record, and so while the frame is
// linked: the frame must then find the turn not held, never a value not yet set nor a hold that is still to be taken.
struct TurnHeld {
    bool held = false;
};

// A turn taken to lay text out through a locked form keeps the library's code for the other modules' threads. A stop's
// turn lays nothing out and keeps nothing: keeping the code takes the loader's lock, and a stop is made holding the
// thread table, which a thread that holds the loader's lock as it begins or ends may be waiting for.
enum class TurnFor : bool { Layout, Stop };

class LayoutTurn : TurnHeld, ExceptionFrame {
public:
    explicit LayoutTurn(TurnFor purpose = TurnFor::Layout) : ExceptionFrame{OnException}
    {
        if (!OtherThreadsKilled()) {
            if (purpose == TurnFor::Layout)
                KeepCodeForOtherThreads();
            layoutLock.Enter();
            // Marked now, until the lock has been let go: no halt stops the thread here.
            held = true;
        }
    }
    ~LayoutTurn() { LetGo(); }
    LayoutTurn(const LayoutTurn&) = delete;
    LayoutTurn& operator=(const LayoutTurn&) = delete;

private:
    void LetGo()
    {
        if (std::exchange(held, false))
            layoutLock.Leave();
    }

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD*, ExceptionFrame* frame, CONTEXT*, void*)
    {
        static_cast<LayoutTurn*>(frame)->LetGo();
        return ExceptionContinueSearch;
    }
};

template <std::size_t Length>
struct FunctionName {
    constexpr FunctionName(const char (&name)[Length]) { std::copy_n(name, Length, text); }
    char text[Length];
};

struct LayoutFunction {
    const char* name;
    bool (*find)(HMODULE library);
    void* (*system)();
    void* locked;
};

template <FunctionName Name, class Function>
struct Locked;

// The system's function is found under the loader's lock, as its module loads, or by the first thread to ask for
// the locked form; each finds the same address.
template <FunctionName Name, class Result, class... Arguments>
struct Locked<Name, Result(WINAPI*)(Arguments...)> {
    using System = Result(WINAPI*)(Arguments...);
    static inline std::atomic<System> system = nullptr;

    static Result WINAPI Call(Arguments... arguments)
    {
        LayoutTurn turn;
        return system.load(std::memory_order_acquire)(arguments...);
    }

    static bool Find(HMODULE library)
    {
        System found = nullptr;
        if (!FindFunction(found, library, Name.text))
            return false;
        system.store(found, std::memory_order_release);
        return true;
    }

    static constexpr LayoutFunction Entry()
    {
        return {Name.text, &Find, [] { return reinterpret_cast<void*>(system.load(std::memory_order_acquire)); },
                reinterpret_cast<void*>(&Call)};
    }
};

// Whether the system can read the font selected into the device context and its measures, as it must to lay out text
// in it. A cache device context that has been given back, or that the system took back from a window destroyed while
// it was out, fails every call.
bool CanReadFont(HDC dc)
{
    LOGFONTW font;
    TEXTMETRICW metrics;
    return GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font) != 0 && GetTextMetricsW(dc, &metrics);
}

// The system's analysis of a string answers success even where it could lay out none of the string's pieces in the
// device context's font, leaving those pieces without the font's measures; measuring or drawing the analysis then
// reads through that gap. An edit given a device context that cannot be read would keep such an analysis. So an
// analysis of glyphs is refused, as invalid, when the device context's font cannot be read before the system lays the
// text out, and freed and refused when it cannot be read once the system has made it: its caller keeps no analysis
// and lays out nothing, as it does for any analysis that fails. The device context that the system's GetDC disables
// as it hands it out is disabled before the analysis begins; the look afterwards takes one disabled meanwhile.
//
// A window's cache device context is disabled while it is out only when the window is destroyed, and it can then be
// handed out again, readable, to another thread before the look afterwards. The system ties a device context to its
// window under the same lock with which it disables it and hands it out again: one disabled is tied to none, and one
// handed out again is tied to the window it was handed out for. So the window it is tied to is read before the
// analysis and again after it, and an analysis in a device context that has changed windows meanwhile, or whose window
// has gone, is refused as well. A device context of no window (a memory or printer device context) is never disabled
// so, and reads the same no window before and after.
struct LockedAnalysis {
    using System = Locked<"ScriptStringAnalyse", decltype(&ScriptStringAnalyse)>;

    static HRESULT WINAPI Call(HDC dc, const void* text, int length, int glyphs, int charset, DWORD flags, int width,
                               SCRIPT_CONTROL* control, SCRIPT_STATE* state, const int* dx, SCRIPT_TABDEF* tabs,
                               const BYTE* classes, SCRIPT_STRING_ANALYSIS* analysis)
    {
        LayoutTurn turn;
        const bool laysOutGlyphs = dc && (flags & SSA_GLYPHS);
        const HWND window = laysOutGlyphs ? WindowFromDC(dc) : nullptr;
        if (laysOutGlyphs && !CanReadFont(dc))
            return E_INVALIDARG;
        const HRESULT result = System::system.load(std::memory_order_acquire)(
            dc, text, length, glyphs, charset, flags, width, control, state, dx, tabs, classes, analysis);
        if (SUCCEEDED(result) && laysOutGlyphs &&
            (!CanReadFont(dc) || WindowFromDC(dc) != window || (window && !IsWindow(window)))) {
            if (const auto free = Locked<"ScriptStringFree", decltype(&ScriptStringFree)>::system.load())
                free(analysis);
            *analysis = nullptr;
            return E_INVALIDARG;
        }
        return result;
    }

    static LayoutFunction Entry()
    {
        LayoutFunction entry = System::Entry();
        entry.locked = reinterpret_cast<void*>(&Call);
        return entry;
    }
};

// The system's average character width of a font, which it measures by laying out a line of letters.
using CharDimensions = LONG(WINAPI*)(HDC, TEXTMETRICW*, LONG*);

// Every function of the system's script layout, and every function that lays out its text the same way: drawing,
// placing and measuring text, and playing a picture that holds text, record by record or whole (a whole picture's
// records are played inside the system, past any diverted import). Enumerating a picture's records is not among them:
// it calls the caller's code, which plays each record through these.
const std::array gdiFunctions{
    Locked<"ExtTextOutA", decltype(&ExtTextOutA)>::Entry(),
    Locked<"ExtTextOutW", decltype(&ExtTextOutW)>::Entry(),
    Locked<"TextOutA", decltype(&TextOutA)>::Entry(),
    Locked<"TextOutW", decltype(&TextOutW)>::Entry(),
    Locked<"PolyTextOutA", decltype(&PolyTextOutA)>::Entry(),
    Locked<"PolyTextOutW", decltype(&PolyTextOutW)>::Entry(),
    Locked<"GetCharacterPlacementA", decltype(&GetCharacterPlacementA)>::Entry(),
    Locked<"GetCharacterPlacementW", decltype(&GetCharacterPlacementW)>::Entry(),
    Locked<"GetTextExtentExPointA", decltype(&GetTextExtentExPointA)>::Entry(),
    Locked<"GetTextExtentExPointW", decltype(&GetTextExtentExPointW)>::Entry(),
    Locked<"GetTextExtentPoint32A", decltype(&GetTextExtentPoint32A)>::Entry(),
    Locked<"GetTextExtentPoint32W", decltype(&GetTextExtentPoint32W)>::Entry(),
    Locked<"GetTextExtentPointA", decltype(&GetTextExtentPointA)>::Entry(),
    Locked<"GetTextExtentPointW", decltype(&GetTextExtentPointW)>::Entry(),
    Locked<"GdiGetCharDimensions", CharDimensions>::Entry(),
    Locked<"PlayMetaFile", decltype(&PlayMetaFile)>::Entry(),
    Locked<"PlayMetaFileRecord", decltype(&PlayMetaFileRecord)>::Entry(),
    Locked<"PlayEnhMetaFile", decltype(&PlayEnhMetaFile)>::Entry(),
    Locked<"PlayEnhMetaFileRecord", decltype(&PlayEnhMetaFileRecord)>::Entry(),
    Locked<"SetWinMetaFileBits", decltype(&SetWinMetaFileBits)>::Entry(),
};

const std::array scriptFunctions{
    Locked<"ScriptApplyDigitSubstitution", decltype(&ScriptApplyDigitSubstitution)>::Entry(),
    Locked<"ScriptApplyLogicalWidth", decltype(&ScriptApplyLogicalWidth)>::Entry(),
    Locked<"ScriptBreak", decltype(&ScriptBreak)>::Entry(),
    Locked<"ScriptCPtoX", decltype(&ScriptCPtoX)>::Entry(),
    Locked<"ScriptCacheGetHeight", decltype(&ScriptCacheGetHeight)>::Entry(),
    Locked<"ScriptFreeCache", decltype(&ScriptFreeCache)>::Entry(),
    Locked<"ScriptGetCMap", decltype(&ScriptGetCMap)>::Entry(),
    Locked<"ScriptGetFontProperties", decltype(&ScriptGetFontProperties)>::Entry(),
    Locked<"ScriptGetGlyphABCWidth", decltype(&ScriptGetGlyphABCWidth)>::Entry(),
    Locked<"ScriptGetLogicalWidths", decltype(&ScriptGetLogicalWidths)>::Entry(),
    Locked<"ScriptGetProperties", decltype(&ScriptGetProperties)>::Entry(),
    Locked<"ScriptIsComplex", decltype(&ScriptIsComplex)>::Entry(),
    Locked<"ScriptItemize", decltype(&ScriptItemize)>::Entry(),
    Locked<"ScriptJustify", decltype(&ScriptJustify)>::Entry(),
    Locked<"ScriptLayout", decltype(&ScriptLayout)>::Entry(),
    Locked<"ScriptPlace", decltype(&ScriptPlace)>::Entry(),
    Locked<"ScriptRecordDigitSubstitution", decltype(&ScriptRecordDigitSubstitution)>::Entry(),
    Locked<"ScriptShape", decltype(&ScriptShape)>::Entry(),
    LockedAnalysis::Entry(),
    Locked<"ScriptStringCPtoX", decltype(&ScriptStringCPtoX)>::Entry(),
    Locked<"ScriptStringFree", decltype(&ScriptStringFree)>::Entry(),
    Locked<"ScriptStringGetLogicalWidths", decltype(&ScriptStringGetLogicalWidths)>::Entry(),
    Locked<"ScriptStringGetOrder", decltype(&ScriptStringGetOrder)>::Entry(),
    Locked<"ScriptStringOut", decltype(&ScriptStringOut)>::Entry(),
    Locked<"ScriptStringValidate", decltype(&ScriptStringValidate)>::Entry(),
    Locked<"ScriptStringXtoCP", decltype(&ScriptStringXtoCP)>::Entry(),
    Locked<"ScriptString_pLogAttr", decltype(&ScriptString_pLogAttr)>::Entry(),
    Locked<"ScriptString_pSize", decltype(&ScriptString_pSize)>::Entry(),
    Locked<"ScriptString_pcOutChars", decltype(&ScriptString_pcOutChars)>::Entry(),
    Locked<"ScriptTextOut", decltype(&ScriptTextOut)>::Entry(),
    Locked<"ScriptXtoCP", decltype(&ScriptXtoCP)>::Entry(),
    Locked<"ScriptGetFontScriptTags", decltype(&ScriptGetFontScriptTags)>::Entry(),
    Locked<"ScriptGetFontLanguageTags", decltype(&ScriptGetFontLanguageTags)>::Entry(),
    Locked<"ScriptGetFontFeatureTags", decltype(&ScriptGetFontFeatureTags)>::Entry(),
    Locked<"ScriptGetFontAlternateGlyphs", decltype(&ScriptGetFontAlternateGlyphs)>::Entry(),
    Locked<"ScriptItemizeOpenType", decltype(&ScriptItemizeOpenType)>::Entry(),
    Locked<"ScriptPlaceOpenType", decltype(&ScriptPlaceOpenType)>::Entry(),
    Locked<"ScriptPositionSingleGlyph", decltype(&ScriptPositionSingleGlyph)>::Entry(),
    Locked<"ScriptShapeOpenType", decltype(&ScriptShapeOpenType)>::Entry(),
    Locked<"ScriptSubstituteSingleGlyph", decltype(&ScriptSubstituteSingleGlyph)>::Entry(),
};

constexpr char scriptModule[] = "usp10.dll";

HMODULE GdiModule()
{
    return GetModuleHandleA("gdi32.dll");
}

// The drawing functions, found once: the library imports their module, which is loaded before it starts.
void FindGdiFunctions()
{
    static const bool found = [] {
        for (const LayoutFunction& function : gdiFunctions)
            function.find(GdiModule());
        return true;
    }();
    static_cast<void>(found);
}

// The script functions, where the drawing functions' module has them too (the script module then forwards to it), or
// once the script module is loaded. The library does not load it at its start, under the loader's lock: no module can
// import a function from it before it is loaded, and a module that does has it loaded first. A system without script
// layout leaves those entries empty.
std::atomic<bool> scriptModuleSearched = false;

void FindScriptFunctions()
{
    if (scriptModuleSearched.load(std::memory_order_acquire))
        return;
    const HMODULE scripts = GetModuleHandleA(scriptModule);
    for (const LayoutFunction& function : scriptFunctions)
        if (!function.system() && !function.find(GdiModule()) && scripts)
            function.find(scripts);
    if (scripts)
        scriptModuleSearched.store(true, std::memory_order_release);
}

// The first function with a system's form that matches.
template <class Matches>
const LayoutFunction* FindLayoutFunction(Matches matches)
{
    const auto found = [&](const auto& table) {
        const auto it = std::find_if(table.begin(), table.end(), [&](const LayoutFunction& function) {
            return function.system() && matches(function);
        });
        return it == table.end() ? nullptr : &*it;
    };
    const LayoutFunction* function = found(gdiFunctions);
    return function ? function : found(scriptFunctions);
}

// The system's modules that make, measure and draw the library's windows and pictures, by their base names: besides
// the windows, controls and dialogs, the input method's window of an edit, the pictures and fonts of OLE objects, the
// shell's light helpers, the visual styles' text and the picture library.
constexpr std::string_view windowModules[] = {
    "user32.dll", "comctl32.dll", "comdlg32.dll", "shell32.dll", "riched20.dll", "riched32.dll", "msftedit.dll",
    "imm32.dll",  "ole32.dll",    "oleaut32.dll", "shlwapi.dll", "uxtheme.dll",  "gdiplus.dll"};

bool IsWindowModule(std::string_view name)
{
    return std::any_of(std::begin(windowModules), std::end(windowModules), [&](std::string_view known) {
        return name.size() == known.size() && !_strnicmp(name.data(), known.data(), name.size());
    });
}

// The import slots that point at a locked form, to be pointed back when the library goes while its process runs on.
// Changed only under the loader's lock: at the library's start and end, and in the loader's notifications.
struct DivertedSlot {
    HMODULE module;
    void** slot;
    void* system;
    void* locked;
};
std::vector<DivertedSlot> divertedSlots;

HMODULE OwnModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&OwnModule), &module);
    return module;
}

// A module may keep its import slots on a page of its code, which other threads may be running meanwhile.
bool WriteSlot(void** slot, void* value)
{
    MEMORY_BASIC_INFORMATION page{};
    if (!VirtualQuery(slot, &page, sizeof page))
        return false;
    constexpr DWORD runnable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD writable = page.Protect & runnable ? PAGE_EXECUTE_READWRITE : PAGE_READWRITE;
    DWORD protection;
    if (!VirtualProtect(slot, sizeof *slot, writable, &protection))
        return false;
    InterlockedExchangePointer(slot, value);
    VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
}

// A module whose slot stays as it was lays that function's text out without the lock; the log says so, once.
void ReportUnwrittenSlot(HMODULE module, const char* function)
{
    static std::atomic<bool> reported = false;
    if (reported.exchange(true))
        return;
    char name[MAX_PATH] = "";
    GetModuleFileNameA(module, name, sizeof name);
    WslDebug$Diagnostic("Error: the import of %s in %s could not be pointed at the text layout lock (error %lu); that "
                        "module lays out such text without it\r\n",
                        function, name, GetLastError());
}

// Points each of the module's imports of a layout function at its locked form. A slot that holds anything else
// (another copy of the library's locked form, a test's stand-in) is left as it is: a second copy of the library in the
// process finds the system's modules diverted by the first, and diverts its own imports through a lock of its own.
void DivertImports(HMODULE module)
{
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
         ++entry) {
        for (auto* slot = reinterpret_cast<void**>(base + entry->FirstThunk); *slot; ++slot) {
            void* const held = *slot;
            const LayoutFunction* function =
                FindLayoutFunction([&](const LayoutFunction& f) { return f.system() == held; });
            if (!function)
                continue;
            if (!WriteSlot(slot, function->locked)) {
                ReportUnwrittenSlot(module, function->name);
                continue;
            }
            divertedSlots.push_back({module, slot, held, function->locked});
            if (module != OwnModule())
                othersDiverted.store(true, std::memory_order_relaxed);
        }
    }
}

void ForgetModule(HMODULE module)
{
    std::erase_if(divertedSlots, [&](const DivertedSlot& slot) { return slot.module == module; });
}

// The layout of the loader's notification, as Windows documents it.
struct LoadedModule {
    ULONG flags;
    const UNICODE_STRING* fullName;
    const UNICODE_STRING* baseName;
    void* base;
    ULONG size;
};
constexpr ULONG ModuleLoaded = 1;
constexpr ULONG ModuleUnloaded = 2;

bool IsWindowModule(const UNICODE_STRING& name)
{
    char narrow[MAX_PATH] = "";
    const int length = WideCharToMultiByte(CP_ACP, 0, name.Buffer, name.Length / sizeof(WCHAR), narrow,
                                           sizeof narrow - 1, nullptr, nullptr);
    return IsWindowModule(std::string_view{narrow, static_cast<std::size_t>(std::max(length, 0))});
}

void CALLBACK OnModuleNotice(ULONG reason, const LoadedModule* module, void*)
{
    const HMODULE handle = static_cast<HMODULE>(module->base);
    if (reason == ModuleLoaded) {
        FindScriptFunctions();
        if (IsWindowModule(*module->baseName))
            DivertImports(handle);
    } else if (reason == ModuleUnloaded) {
        ForgetModule(handle);
    }
}

using NoticeRoutine = void(CALLBACK*)(ULONG, const LoadedModule*, void*);
void* noticeCookie = nullptr;

// The head of the loader's record of a loaded module, as Windows lays it out, up to its base name.
struct LoaderEntry {
    LIST_ENTRY loadOrder;
    LIST_ENTRY memoryOrder;
    LIST_ENTRY initialisationOrder;
    void* base;
    void* entryPoint;
    ULONG size;
    UNICODE_STRING fullName;
    UNICODE_STRING baseName;
};

void NTAPI DivertIfWindowModule(const LoaderEntry* module, void*, BOOLEAN*)
{
    if (IsWindowModule(module->baseName))
        DivertImports(static_cast<HMODULE>(module->base));
}

// Every loaded module is taken from the loader's own list, read in the process under the loader's lock: not from a
// snapshot, which the system makes by reading the process as another process would and which can fail (under Wine,
// while a native debugger traces the process). Every copy of a window module is diverted, such as two side-by-side
// copies of the common controls, by whatever path each was loaded from. Where the loader cannot list them, the log
// says so and the first module of each known name is diverted.
void DivertLoadedWindowModules()
{
    constexpr NTSTATUS noSuchFunction = static_cast<NTSTATUS>(0xC000007A);
    NTSTATUS(NTAPI * enumerate)(void*, decltype(&DivertIfWindowModule), void*) = nullptr;
    const NTSTATUS listed = FindFunction(enumerate, GetModuleHandleA("ntdll.dll"), "LdrEnumerateLoadedModules")
                                ? enumerate(nullptr, &DivertIfWindowModule, nullptr)
                                : noSuchFunction;
    if (NT_SUCCESS(listed))
        return;
    WslDebug$Diagnostic("Error: the loaded modules could not be listed (status %08lX); only the first loaded module of "
                        "each window module's name lays out text through the text layout lock\r\n",
                        static_cast<unsigned long>(listed));
    for (const std::string_view name : windowModules) {
        HMODULE module = nullptr;
        if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, std::string{name}.c_str(), &module))
            DivertImports(module);
    }
}

void Start()
{
    startingThread = GetCurrentThreadId();
    // Made now, not first by a stop, which asks for it while it holds the heaps that making it may allocate from.
    LeftLayout();
    FindGdiFunctions();
    FindScriptFunctions();
    DivertImports(OwnModule());
    DivertLoadedWindowModules();
    NTSTATUS(NTAPI * registerNotice)(ULONG, NoticeRoutine, void*, void**) = nullptr;
    if (FindFunction(registerNotice, GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification"))
        registerNotice(0, &OnModuleNotice, nullptr, &noticeCookie);
}

// At the process's end its other threads are gone wherever they were, and the library's code stays until the process
// has gone, so the slots stay as they are. A library let go while its process runs on has had no other thread at a
// locked form (KeepCodeForOtherThreads): its code goes with it, so no module may go on calling it.
void Stop()
{
    NTSTATUS(NTAPI * unregisterNotice)(void*) = nullptr;
    if (noticeCookie && FindFunction(unregisterNotice, GetModuleHandleA("ntdll.dll"), "LdrUnregisterDllNotification"))
        unregisterNotice(noticeCookie);
    noticeCookie = nullptr;
    if (!ProcessIsEnding() && !codeKept.load()) {
        for (const DivertedSlot& diverted : divertedSlots)
            if (*diverted.slot == diverted.locked)
                WriteSlot(diverted.slot, diverted.system);
    }
    divertedSlots.clear();
}

const LibraryInit init{{.priority = InitPriority::System, .processInit = Start, .processTerm = Stop}};

} // namespace

FARPROC LockedLayoutFunction(const char* name)
{
    FindGdiFunctions();
    // Loading the script functions' module finds them, in the loader's notification or here.
    if (!scriptModuleSearched.load(std::memory_order_acquire) && LoadLibraryA(scriptModule))
        FindScriptFunctions();
    const LayoutFunction* function =
        FindLayoutFunction([&](const LayoutFunction& f) { return !std::strcmp(f.name, name); });
    return function ? reinterpret_cast<FARPROC>(function->locked) : nullptr;
}

// A thread that the run-time does not know has no record, and no stop can ask about it.
StopProofStretch::StopProofStretch() : record{ThreadSlot::Get()}
{
    if (record)
        ++record->layouts;
}

StopProofStretch::~StopProofStretch()
{
    if (record)
        LeaveMarked(*record);
}

bool IsInLayout(const THREAD& thread)
{
    return thread.layouts.load() != 0;
}

namespace {

enum class Try { Stopped, AtTheLock, NotStopped, InSystemCode };

// With the turn held, the thread cannot be holding the lock when it stops; but it may be on its way to the lock,
// waiting in the system's queue for it, or just past letting it go. Left stopped there, it would take a wake meant for
// a thread behind it, or hold the system's own list of those who wait, which whoever lets the lock go next would wait
// for with no end. So a thread found at the lock is let run again before the turn is let go. The heaps are held too,
// after the turn (a layout allocates under it), until the thread has stopped: left stopped inside one, it would keep
// that heap's lock until it was resumed: a halt's stop, which takes the heaps under the thread table that the resume
// needs, would wait for it for ever, and so would the process's end if no resume came. A thread that has begun to end
// the process is not left stopped either: it may hold the loader's lock, and wait for the heaps that the stop holds.
// Nor is one inside the system's base module other than at a system call (`IsSafeToLeaveStoppedAt`): it may be on its
// way into a wait for a heap or another lock, holding the short spin lock of the list of those who wait, which the
// stop's own letting go of the heaps or the turn would spin for as long as the thread stayed stopped. Such a thread
// is let run on, and the turn and the heaps go with this try: the caller tries again later, and one that was on its
// way into a wait for a heap is then found waiting there, at a system call.
Try TryToStop(const THREAD& thread)
{
    const LayoutTurn turn{TurnFor::Stop};
    const HeapsHeld heaps;
    if (SuspendThread(thread.handle) == static_cast<DWORD>(-1))
        return Try::NotStopped;
    // The system may finish a suspension later; reading the thread's registers waits until it has stopped.
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL;
    // Unread, the stop may not have happened yet: the thread could still run into a heap once they are let go.
    // Read, the thread stands still, so whether it ends the process is known: it marks itself before it takes any
    // lock.
    if (!GetThreadContext(thread.handle, &registers) || EndsTheProcess(thread.id)) {
        ResumeThread(thread.handle);
        return Try::NotStopped;
    }
    if (!IsSafeToLeaveStoppedAt(registers.Eip)) {
        ResumeThread(thread.handle);
        return Try::InSystemCode;
    }
    if (!IsInLayout(thread))
        return Try::Stopped;
    // Told before the thread runs again, so that its leaving cannot come before it.
    ListenForLayoutLeaving(thread);
    ResumeThread(thread.handle);
    return Try::AtTheLock;
}

} // namespace

void ListenForLayoutLeaving(const THREAD& thread)
{
    if (const HANDLE left = LeftLayout())
        ResetEvent(left);
    awaitedLeaver.store(&thread);
}

// Not the one wait, which answers sent messages: the caller holds the thread table (see the header).
bool AwaitLayoutLeft(const THREAD& thread)
{
    const HANDLE left = LeftLayout();
    const HANDLE handles[] = {thread.handle, left};
    const DWORD waited = WaitForMultipleObjects(left ? 2 : 1, handles, FALSE, otherThreadHangBound);
    awaitedLeaver.store(nullptr);
    if (waited == WAIT_TIMEOUT)
        WslDebug$Diagnostic("Error: thread %lu has not left the text layout lock within %lu ms; it is to be stopped "
                            "once it has\r\n",
                            thread.id, otherThreadHangBound);
    else if (waited == WAIT_FAILED)
        WslDebug$Diagnostic("Error: thread %lu could not be waited for to leave the text layout lock (error %lu)\r\n",
                            thread.id, GetLastError());
    return waited == WAIT_OBJECT_0 + 1 || waited == WAIT_TIMEOUT;
}

Stopping SuspendOutsideLayout(const THREAD& thread)
{
    for (;;) {
        switch (TryToStop(thread)) {
        case Try::Stopped: return Stopping::Stopped;
        case Try::NotStopped: return Stopping::NotStopped;
        case Try::InSystemCode: return Stopping::InSystemCode;
        case Try::AtTheLock:
            if (!AwaitLayoutLeft(thread))
                return Stopping::NotStopped;
        }
    }
}
