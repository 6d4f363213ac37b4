#include "window/services/help/help_engines.h"
#include "window/services/help/shown_help.h"

#include "foundation/os/system_function.h"
#include "foundation/process/library_init.h"

#include <morvane/collation.h>
#include <morvane/synchro.h>

#include <array>
#include <string_view>

namespace {

constexpr UINT kForceFile = 9;       // HELP_FORCEFILE
constexpr UINT kRunMacro = 0x102;    // HELP_COMMAND
constexpr UINT kPartialKey = 0x105;  // HELP_PARTIALKEY
constexpr UINT kHelpOnHelp = 4;      // HELP_HELPONHELP
constexpr UINT kQuit = 2;            // HELP_QUIT
constexpr UINT kFinder = 0x0B;       // HELP_FINDER
constexpr UINT kKeyword = 0x101;     // HELP_KEY
constexpr UINT kDisplayTopic = 0;    // HH_DISPLAY_TOPIC
constexpr UINT kDisplayContents = 1; // HH_DISPLAY_TOC
constexpr UINT kDisplayIndex = 2;    // HH_DISPLAY_INDEX
constexpr UINT kDisplaySearch = 3;   // HH_DISPLAY_SEARCH
constexpr UINT kCloseAll = 0x12;     // HH_CLOSE_ALL

// HH_FTS_QUERY with ANSI texts.
struct FullTextQuery {
    int size = sizeof(FullTextQuery);
    BOOL unicode = FALSE;
    const char* query = nullptr;
    LONG proximity = -1;
    BOOL stemmed = FALSE;
    BOOL titlesOnly = FALSE;
    BOOL execute = FALSE;
    const char* window = nullptr;
};
static_assert(sizeof(FullTextQuery) == 32);

bool IsTopic(const char* key)
{
    return key && key[0] == '~';
}

// A quoted string argument of a help macro. Unescaped, a quote in the topic would end the string, and what followed
// it would run as further macros.
std::string MacroString(std::string_view text)
{
    std::string quoted{'"'};
    for (const char character : text) {
        if (character == '"' || character == '\\')
            quoted += '\\';
        quoted += character;
    }
    return quoted += '"';
}

std::string_view WithoutPath(std::string_view file)
{
    const size_t separator = file.find_last_of("\\:");
    return separator == file.npos ? file : file.substr(separator + 1);
}

class WinHelpEngine final : public HelpEngine {
public:
    int MOR_CDECL Accepts(const char* extension) override { return CollatedCompareNoCase(extension, "HLP") == 0; }

    int MOR_CDECL Show(int command, HWND window, const char* file, const char* key) override
    {
        switch (command) {
        case HelpCommand::Key: return ShowKey(window, file, key);
        case HelpCommand::HelpOnHelp: return WinHelpA(window, file, kHelpOnHelp, 0);
        case HelpCommand::Close: return WinHelpA(window, file, kQuit, 0);
        case HelpCommand::Index:
        case HelpCommand::Contents:
        case HelpCommand::Search: break;
        default: return 0;
        }
        if (!WinHelpA(window, file, kForceFile, 0))
            return 0;
        switch (command) {
        case HelpCommand::Index: return WinHelpA(window, file, kPartialKey, reinterpret_cast<ULONG_PTR>(""));
        case HelpCommand::Contents: return WinHelpA(window, file, kFinder, 0);
        default: return WinHelpA(window, file, kKeyword, reinterpret_cast<ULONG_PTR>(key ? key : ""));
        }
    }

private:
    static int ShowKey(HWND window, const char* file, const char* key)
    {
        if (!file || !*file || !WinHelpA(window, file, kForceFile, 0))
            return 0;
        if (!key)
            return 1;
        if (!IsTopic(key))
            return WinHelpA(window, file, kPartialKey, reinterpret_cast<ULONG_PTR>(key));
        // Jumps to the topic with that identifier in the file.
        const std::string macro = "JI(" + MacroString(WithoutPath(file)) + "," + MacroString(key + 1) + ")";
        return WinHelpA(window, file, kRunMacro, reinterpret_cast<ULONG_PTR>(macro.c_str()));
    }
};

class HtmlHelpEngine final : public HelpEngine {
public:
    HtmlHelpEngine() : library{LoadLibraryA("HHCTRL.OCX")}
    {
        if (library && !FindFunction(htmlHelp, library, "HtmlHelpA")) {
            FreeLibrary(library);
            library = nullptr;
        }
    }
    ~HtmlHelpEngine()
    {
        if (library)
            FreeLibrary(library);
    }
    HtmlHelpEngine(const HtmlHelpEngine&) = delete;

    int MOR_CDECL Accepts(const char* extension) override { return CollatedCompareNoCase(extension, "CHM") == 0; }

    int MOR_CDECL Show(int command, HWND, const char* file, const char* key) override
    {
        if (!htmlHelp)
            return 0;
        if (command == HelpCommand::HelpOnHelp)
            return 1;
        if (command == HelpCommand::Close) {
            htmlHelp(nullptr, nullptr, kCloseAll, 0);
            return 1;
        }
        if (!file || !*file)
            return 0;
        const HWND desktop = GetDesktopWindow();
        const auto text = [](const char* value) { return reinterpret_cast<DWORD_PTR>(value ? value : ""); };
        switch (command) {
        case HelpCommand::Key:
            if (IsTopic(key))
                return htmlHelp(desktop, (std::string{file} + "::/" + (key + 1)).c_str(), kDisplayTopic, 0) != nullptr;
            if (key)
                return htmlHelp(desktop, file, kDisplayIndex, text(key)) != nullptr;
            [[fallthrough]];
        case HelpCommand::Contents: return htmlHelp(desktop, file, kDisplayContents, 0) != nullptr;
        case HelpCommand::Index: return htmlHelp(desktop, file, kDisplayIndex, text(key)) != nullptr;
        case HelpCommand::Search: {
            FullTextQuery query;
            query.query = key ? key : "";
            query.execute = key && *key;
            return htmlHelp(desktop, file, kDisplaySearch, reinterpret_cast<DWORD_PTR>(&query)) != nullptr;
        }
        default: return 0;
        }
    }

private:
    HMODULE library;
    HWND(WINAPI* htmlHelp)(HWND, const char*, UINT, DWORD_PTR) = nullptr;
};

// Read and changed under the engine lock.
SpinWord engineLock = 0;
std::array<HelpEngine*, HelpEngineTable::kSlotCount> slots{};
WinHelpEngine* winHelpEngine = nullptr;
HtmlHelpEngine* htmlHelpEngine = nullptr;

std::string ExtensionOf(const char* file)
{
    const std::string_view name{file};
    const size_t dot = name.rfind('.');
    return dot == name.npos ? std::string{} : std::string{name.substr(dot + 1)};
}

HelpEngine* BuiltInEngineFor(const std::string& extension)
{
    if (CollatedCompareNoCase(extension.c_str(), "HLP") == 0)
        return winHelpEngine ? winHelpEngine : winHelpEngine = new WinHelpEngine;
    if (CollatedCompareNoCase(extension.c_str(), "CHM") == 0)
        return htmlHelpEngine ? htmlHelpEngine : htmlHelpEngine = new HtmlHelpEngine;
    return nullptr;
}

void ClearTable()
{
    slots.fill(nullptr);
}

const LibraryInit init{
    {.priority = InitPriority::Default, .processInit = ClearTable, .processTerm = ReleaseHelpEngines}};

} // namespace

HelpEngine* HelpEngineTable::Get(int index)
{
    if (index < 0 || index >= kSlotCount)
        return nullptr;
    const SpinGuard guard{engineLock};
    return slots[index];
}

HelpEngine* HelpEngineTable::Set(HelpEngine* engine, int index)
{
    if (index < 0 || index >= kSlotCount)
        return nullptr;
    HelpEngine* previous = nullptr;
    bool stillInstalled = false;
    {
        const SpinGuard guard{engineLock};
        previous = std::exchange(slots[index], engine);
        stillInstalled = std::ranges::count(slots, previous) > 0;
    }
    if (previous && !stillInstalled)
        ShownHelp::ForgetEngine(previous);
    return previous;
}

HelpEngine* EngineForFile(const char* file)
{
    if (!file || !*file)
        return nullptr;
    const std::string extension = ExtensionOf(file);
    // Another thread may change the slots meanwhile; the engines themselves are not called under the lock.
    for (int index = 0; index < HelpEngineTable::kSlotCount; ++index) {
        HelpEngine* engine = HelpEngineTable::Get(index);
        if (engine && !extension.empty() && engine->Accepts(extension.c_str()))
            return engine;
    }
    const SpinGuard guard{engineLock};
    const auto free = std::ranges::find(slots, nullptr);
    if (free == slots.end())
        return nullptr;
    return *free = BuiltInEngineFor(extension);
}

void ReleaseHelpEngines()
{
    const SpinGuard guard{engineLock};
    for (HelpEngine*& engine : slots) {
        if (engine == winHelpEngine || engine == htmlHelpEngine)
            engine = nullptr;
    }
    ShownHelp::ForgetEngine(winHelpEngine);
    ShownHelp::ForgetEngine(htmlHelpEngine);
    delete std::exchange(winHelpEngine, nullptr);
    delete std::exchange(htmlHelpEngine, nullptr);
}
