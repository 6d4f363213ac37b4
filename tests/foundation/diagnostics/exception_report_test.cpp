// Exceptions that escape the program's bodies, in child processes: the dialog, its choices, the hooks and the logs.
#include "foundation/system/system_settings.h"
#include "support/child_process.h"
#include "support/compiled_module.h"
#include "support/debug_record.h"
#include "support/dialog_driver.h"
#include "support/faults.h"

#include <morvane/close_down.h>
#include <morvane/diagnostics.h>
#include <morvane/errors.h>
#include <morvane/threads.h>

#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

constexpr int programExitCode = 7;
constexpr char aeDebugKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

fs::path Folder()
{
    return fs::temp_directory_path() / "exception_reports";
}

std::string ContentOf(const fs::path& file)
{
    std::ifstream in{file, std::ios::binary};
    return {std::istreambuf_iterator<char>{in}, {}};
}

// The logs that the choices wrote, by kind: EXCEPTION or RT_ERROR, named after the date and time.
std::vector<fs::path> Logs(const std::string& kind)
{
    std::vector<fs::path> found;
    const std::regex name{kind + "-[0-9]{6}-[0-9]{6}\\.LOG"};
    for (const auto& entry : fs::directory_iterator{Folder()}) {
        if (std::regex_match(entry.path().filename().string(), name))
            found.push_back(entry.path());
    }
    return found;
}

void EmptyFolder()
{
    fs::remove_all(Folder());
    fs::create_directories(Folder());
}

void SetDebuggerCommand(const std::string& command)
{
    HKEY key;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, aeDebugKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (command.empty())
        RegDeleteValueA(key, "Debugger");
    else
        RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), command.size() + 1);
    RegCloseKey(key);
}

// The module in which the program's code fails, with a record that names the failing procedure.
struct RecordedModule {
    RecordedModule()
    {
        const fs::path original = SupportFolder() / "debug_record_module.dll";
        const HMODULE plain = LoadLibraryA(original.string().c_str());
        const auto offset =
            static_cast<std::uint32_t>(reinterpret_cast<const char*>(GetProcAddress(plain, "WriteThroughPointer")) -
                                       reinterpret_cast<const char*>(plain));
        FreeLibrary(plain);
        DebugRecord record;
        record.sources = {"crash.mv"};
        record.lines = {{offset, 12, 0}};
        record.procedures = {{offset, 0x40, "Write_@_Crasher_@_Tools@F7CrasherRl", 6, {}}};
        path = Folder() / "crash_module.dll";
        WriteModuleWithRecord(original, path, record.Bytes());
    }

    fs::path path;
};

void (*writeThroughPointer)(volatile int*) = nullptr;

// What the EXE's start-up code does, with the failing module loaded and registered.
void RunProgram(Procedure main, const fs::path& module)
{
    SetCurrentDirectoryA(Folder().string().c_str());
    new ExpectedFaults;
    (new CompiledModule{})->RegisterAsProgram();
    const HMODULE recorded = LoadLibraryA(module.string().c_str());
    (new CompiledModule{})->LoadAs(recorded);
    writeThroughPointer = reinterpret_cast<void (*)(volatile int*)>(
        reinterpret_cast<void*>(GetProcAddress(recorded, "WriteThroughPointer")));
    THREAD$SetExitCode(programExitCode);
    const int exitCode = __sysstart(main);
    Trace("returned ");
    RTLExit(exitCode);
}

// Presses the buttons in turn and traces what each dialog offered.
void Answer(std::vector<std::string> presses)
{
    const int count = presses.size();
    new DialogDriver{count, [presses, next = 0](const ShownDialog& dialog) mutable {
                         std::string buttons;
                         for (const std::string& button : dialog.buttons)
                             buttons += (buttons.empty() ? "" : "|") + button;
                         Trace(dialog.caption + "[" + buttons + "] ");
                         return presses[next++];
                     }};
}

void FailInTheModule()
{
    writeThroughPointer(nullptr);
    Trace("went on ");
}

TEST(ExceptionDialog, DoesWhatEachChoiceSays)
{
    EmptyFolder();
    const RecordedModule module;
    const std::string offered = "Exception[Close Application|Log Info|Continue] ";
    const struct {
        std::vector<std::string> presses;
        const char* trace;
    } cases[] = {
        {{"Close Application"}, "Exception[Close Application|Log Info|Continue] "},
        {{"Continue", "Close Application"},
         "Exception[Close Application|Log Info|Continue] Exception[Close Application|Log Info|Continue] "},
        {{"Log Info", "OK"}, "Exception[Close Application|Log Info|Continue] Exception[OK] "},
    };
    for (const auto& [presses, trace] : cases) {
        const auto child = [&] {
            SetDebuggerCommand("");
            Answer(presses);
            RunProgram(FailInTheModule, module.path);
        };
        EXPECT_CHILD(child(), programExitCode, trace);
    }

    const std::vector<fs::path> logs = Logs("EXCEPTION");
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ContentOf(logs[0]);
    for (const char* part :
         {"Exception occurred at address ", "\r\nException code C0000005: Access Violation\r\nProcess PID=",
          "\r\n\r\nException parameters:\r\n00000001\r\n00000000\r\n\r\nEAX=", "\r\nEIP=", "    FLG=",
          "\r\n\r\nCall Stack:\r\n", "  crash.mv:12 - Tools.Crasher.Write(*LONG)", "\r\n\r\nMorvane modules:\r\n",
          "crash_module.dll\r\n", "\r\nThread stack:\r\n"}) {
        EXPECT_NE(log.find(part), std::string::npos) << part << "\nin\n" << log;
    }
    // The stack dump: address, colon, then 16 bytes in groups of four.
    EXPECT_TRUE(std::regex_search(
        log, std::regex{"\r\n[0-9A-F]{8}:( [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} ){4}\r\n"}));
}

} // namespace

namespace {

// Saves the screen as a bitmap file.
void SaveScreen(const fs::path& file)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    const DWORD stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER header{0x4D42,
                            static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + stride * height),
                            0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out{file, std::ios::binary};
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    out.write(static_cast<const char*>(bits), stride * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Run by hand, with MORVANE_SHOTS naming a folder: pictures of the dialog and a copy of its log.
TEST(ExceptionDialog, DISABLED_Pictures)
{
    const char* shots = std::getenv("MORVANE_SHOTS");
    ASSERT_TRUE(shots);
    EmptyFolder();
    const RecordedModule module;
    const fs::path target = shots;
    const auto child = [&] {
        new DialogDriver{2, [&, next = 0](const ShownDialog&) mutable {
                             Sleep(500);
                             SaveScreen(target / (next == 0 ? "exception.bmp" : "saved.bmp"));
                             return next++ == 0 ? "Log Info" : "OK";
                         }};
        RunProgram(FailInTheModule, module.path);
    };
    EXPECT_CHILD(child(), programExitCode, "");
    for (const fs::path& log : Logs("EXCEPTION"))
        fs::copy_file(log, target / "exception.log", fs::copy_options::overwrite_existing);
}

} // namespace
