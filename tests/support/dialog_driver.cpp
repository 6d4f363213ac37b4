#include "support/dialog_driver.h"

#include "support/test_thread.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

namespace {

constexpr int messageTextId = 0xFFFF;
constexpr DWORD pollInterval = 20;

std::string WindowText(HWND window)
{
    char text[4096] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

struct Search {
    const std::set<HWND>* handled;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM searchAddress)
{
    auto& search = *reinterpret_cast<Search*>(searchAddress);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || ClassOf(window) != "#32770" ||
        search.handled->contains(window))
        return TRUE;
    search.found = window;
    return FALSE;
}

BOOL CALLBACK ListButton(HWND child, LPARAM dialogAddress)
{
    auto& dialog = *reinterpret_cast<ShownDialog*>(dialogAddress);
    if (ClassOf(child) == "Button")
        dialog.buttons.push_back(WindowText(child));
    return TRUE;
}

ShownDialog Describe(HWND window)
{
    ShownDialog dialog{window, WindowText(window), "", {}};
    if (const HWND text = GetDlgItem(window, messageTextId))
        dialog.text = WindowText(text);
    EnumChildWindows(window, ListButton, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

// Sees on the dialog's thread when that thread takes a message posted behind everything posted to it so far.
class PostedMarker {
public:
    explicit PostedMarker(HWND dialog)
        : hook{SetWindowsHookExA(WH_GETMESSAGE, Taking, nullptr, GetWindowThreadProcessId(dialog, nullptr))}
    {
        taken = false;
        PostMessageA(dialog, marker, 0, 0);
    }
    PostedMarker(const PostedMarker&) = delete;
    ~PostedMarker() { UnhookWindowsHookEx(hook); }

    bool Taken() const
    {
        return hook && Eventually([] { return taken.load(); });
    }

private:
    static LRESULT CALLBACK Taking(int code, WPARAM removing, LPARAM message)
    {
        if (code == HC_ACTION && (removing & PM_REMOVE) != 0 &&
            reinterpret_cast<const MSG*>(message)->message == marker)
            taken = true;
        return CallNextHookEx(nullptr, code, removing, message);
    }

    static inline const UINT marker = RegisterWindowMessageA("DialogDriverMarker");
    static inline std::atomic<bool> taken = false;
    HHOOK hook;
};

// A dialog of the process that is shown and not handled yet, looking for one until it is shown or the time has
// passed. The system tells no hook of this process when another of its threads shows a window, so the driver looks.
HWND AwaitDialog(const std::set<HWND>& handled, DWORD patience)
{
    Search search{&handled, nullptr};
    for (const DWORD start = GetTickCount(); !search.found && GetTickCount() - start < patience; Sleep(pollInterval))
        EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A child process whose dialog nobody answers would wait for it for ever, and nothing would end it.
[[noreturn]] void EndUnanswered(const std::string& text)
{
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), text.size(), &written, nullptr);
    TerminateProcess(GetCurrentProcess(), unansweredExitCode);
    ExitThread(unansweredExitCode);
}

} // namespace

DialogDriver::DialogDriver(int count, DialogAnswer answer, DWORD patience, IfNoneComes ifNoneComes)
    : count{count}, answer{std::move(answer)}, patience{patience},
      ifNoneComes{ifNoneComes}, running{CreateEventA(nullptr, TRUE, FALSE, nullptr)}
{
    thread = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    const HANDLE either[] = {running, thread};
    const bool begun = thread && running && WaitForMultipleObjects(2, either, FALSE, hangBound) == WAIT_OBJECT_0;
    // A driver that cannot begin (made where the loader's lock is held for good) answers nothing: left to go on, the
    // process would wait for its dialog until a guard against a hang ended it, with nothing said of why.
    if (!begun && ifNoneComes == IfNoneComes::EndTheProcess)
        EndUnanswered("the dialog driver's thread did not begin within " + std::to_string(hangBound) + " ms");
}

DialogDriver::~DialogDriver()
{
    Seen();
    CloseHandle(thread);
    CloseHandle(running);
}

std::string DialogDriver::Seen()
{
    WaitForSingleObject(thread, INFINITE);
    return seen;
}

DWORD WINAPI DialogDriver::Run(void* address)
{
    auto& driver = *static_cast<DialogDriver*>(address);
    SetEvent(driver.running);
    std::set<HWND> handled;
    for (int index = 0; index < driver.count; ++index) {
        const HWND found = AwaitDialog(handled, driver.patience);
        if (!found) {
            if (driver.ifNoneComes == IfNoneComes::EndTheProcess)
                EndUnanswered("no dialog " + std::to_string(index + 1) + " to answer came within " +
                              std::to_string(driver.patience) + " ms");
            break;
        }
        DealtWithPosted(found); // the dialog finishes its initialisation
        handled.insert(found);
        const ShownDialog dialog = Describe(found);
        std::string buttons;
        for (const std::string& button : dialog.buttons)
            buttons += (buttons.empty() ? "" : "|") + button;
        driver.seen += dialog.caption + "[" + buttons + "] ";
        const std::string press = driver.answer(dialog);
        if (!press.empty() && !PressButton(found, press)) {
            if (driver.ifNoneComes == IfNoneComes::EndTheProcess)
                EndUnanswered(driver.seen + "(no " + press + ") to press");
            driver.seen += "(no " + press + ") ";
        }
    }
    return 0;
}

bool DealtWithPosted(HWND dialog)
{
    return PostedMarker{dialog}.Taken();
}

bool PressButton(HWND dialog, const std::string& caption)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "Button" && WindowText(child) == caption) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                         reinterpret_cast<LPARAM>(child));
            return true;
        }
    }
    return false;
}

namespace {

HWND FocusOf(HWND dialog)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) ? info.hwndFocus : nullptr;
}

} // namespace

void TypeKey(HWND dialog, WPARAM key)
{
    const HWND focus = FocusOf(dialog);
    PostMessageA(focus ? focus : dialog, WM_KEYDOWN, key, 0);
    PostMessageA(focus ? focus : dialog, WM_KEYUP, key, 0);
}

std::string FocusedButton(HWND dialog)
{
    const HWND focus = FocusOf(dialog);
    return focus ? WindowText(focus) : "";
}

namespace {

// A copy of a rectangle of the screen, top row first, in a bitmap of the given depth.
class ScreenCopy {
public:
    ScreenCopy(const RECT& area, WORD bitCount)
        : width{area.right - area.left}, height{area.bottom - area.top}, screen{GetDC(nullptr)}, memory{
                                                                                                     CreateCompatibleDC(
                                                                                                         screen)}
    {
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = bitCount;
        bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    }
    ~ScreenCopy()
    {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    ScreenCopy(const ScreenCopy&) = delete;
    ScreenCopy& operator=(const ScreenCopy&) = delete;

    const int width, height;
    BITMAPINFO info{};
    void* bits = nullptr;

private:
    const HDC screen, memory;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

} // namespace

void SaveScreen(const std::string& file)
{
    const ScreenCopy copy{{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, 24};
    const DWORD stride = (copy.width * 3 + 3) & ~3;
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof copy.info.bmiHeader;
    header.bfSize = header.bfOffBits + stride * copy.height;
    std::ofstream out{file, std::ios::binary};
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(&copy.info.bmiHeader), sizeof copy.info.bmiHeader);
    out.write(static_cast<const char*>(copy.bits), stride * copy.height);
}

void PaintNow(HWND dialog)
{
    // The painting of another thread's window is sent to that thread, and the call returns once it has been done.
    RedrawWindow(dialog, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
}

bool ShowsMoreThanOneColour(HWND window)
{
    RECT area{};
    if (!GetWindowRect(window, &area) || area.right <= area.left || area.bottom <= area.top)
        return false;
    const ScreenCopy copy{area, 32};
    const auto* pixels = static_cast<const DWORD*>(copy.bits);
    const std::size_t count = static_cast<std::size_t>(copy.width) * copy.height;
    return std::find_if(pixels, pixels + count, [&](DWORD pixel) { return pixel != pixels[0]; }) != pixels + count;
}
