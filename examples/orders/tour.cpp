// The tour's steps. Each waits, with a time limit, for what the last one should have brought about, as a user waits
// for a window to open before typing into it; a step that times out ends the tour as a failure.
#include "tour.h"

#include "screenshots.h"
#include "support/window/user_input.h"

#include <morvane/key_codes.h>

#include <windows.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct TourFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void WaitFor(const char* what, const std::function<bool()>& condition, DWORD limit = 15000)
{
    for (const DWORD start = GetTickCount(); !condition(); Sleep(20)) {
        if (GetTickCount() - start > limit)
            throw TourFailure{std::string{"waited in vain for "} + what};
    }
}

// Read without a message, so that the tour never waits for a busy thread of the program.
std::string TextOf(HWND window)
{
    wchar_t text[256] = L"";
    const int length = InternalGetWindowText(window, text, 256);
    return {text, text + length};
}

std::string ClassOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

BOOL CALLBACK Collect(HWND window, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The descendants of a window, in the order Windows keeps them.
std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND Find(HWND parent, const std::function<bool(HWND)>& wanted)
{
    for (const HWND child : Descendants(parent)) {
        if (IsWindowVisible(child) && wanted(child))
            return child;
    }
    return nullptr;
}

// The library names its window classes after the kind of control, with the module's instance after a '_'.
HWND ByClass(HWND parent, const std::string& kind, int index = 0)
{
    return Find(parent, [&](HWND child) {
        const std::string name = ClassOf(child);
        return (name == kind || name.starts_with(kind + '_')) && index-- == 0;
    });
}

// GetFocus knows only the calling thread's focus.
bool HasFocus(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return window && GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
}

// The program's visible window that has an MDI client.
HWND TheFrame()
{
    std::vector<HWND> windows;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&windows));
    for (const HWND window : windows) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
            FindWindowExA(window, nullptr, "MDICLIENT", nullptr))
            return window;
    }
    return nullptr;
}

HWND MdiChild(HWND frame, const std::string& title)
{
    const HWND client = FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child) && TextOf(child).starts_with(title))
            return child;
    }
    return nullptr;
}

// Every thread of the program has dealt with the input so far and painted what it has to paint.
void Settle(HWND frame)
{
    std::vector<HWND> windows = Descendants(frame);
    windows.push_back(frame);
    for (const HWND window : windows) {
        DWORD_PTR ignored;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    }
    WaitFor("the windows to be painted", [&] {
        for (const HWND window : Descendants(frame)) {
            if (IsWindowVisible(window) && GetUpdateRect(window, nullptr, FALSE))
                return false;
        }
        return true;
    });
}

} // namespace

std::string TourFolder(int argc, char** argv)
{
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::string_view{argv[index]} == "--tour")
            return argv[index + 1];
    }
    return {};
}

Tour::Tour(std::string folder) : folder{std::move(folder)}, player{[this] { Play(); }} {}

Tour::~Tour()
{
    if (player.joinable())
        player.join();
}

void Tour::Fail(std::string what)
{
    std::printf("tour: %s\n", what.c_str());
    failures.push_back(std::move(what));
}

void Tour::Play()
{
    HWND frame = nullptr;
    int shots = 0;
    const auto shot = [&](const std::string& name) {
        Settle(frame);
        const std::string file = folder + "/" + std::to_string(++shots) + "-" + name + ".png";
        if (SaveScreenshot(frame, file))
            screenshots.push_back(file);
        else
            Fail("could not save " + file);
    };
    try {
        WaitFor("the frame", [&] { return (frame = TheFrame()) != nullptr; });
        MoveWindow(frame, 0, 0, 960, 640, TRUE);
        shot("frame");

        const HWND toolbar = ByClass(frame, "MorToolBar");
        WaitFor("the toolbar's buttons", [&] { return ByClass(toolbar, "MorButton", 1) != nullptr; });
        user::Click(user::CentreOf(ByClass(toolbar, "MorButton", 0)));
        HWND browse = nullptr;
        WaitFor("the customer browse", [&] { return (browse = MdiChild(frame, "Customers")) != nullptr; });
        const HWND list = ByClass(browse, "MorList");
        WaitFor("the list to have the focus", [&] { return HasFocus(list); });
        user::Press(VK_DOWN);
        user::Press(VK_DOWN);
        shot("customers");

        user::Click(user::CentreOf(ByClass(toolbar, "MorButton", 1)));
        WaitFor("the frame to close", [&] { return !IsWindow(frame); });
    } catch (const TourFailure& failure) {
        Fail(failure.what());
        if (frame && IsWindow(frame))
            PostMessageA(frame, WM_CLOSE, 0, 0);
    }
}

int Tour::Finish()
{
    if (player.joinable())
        player.join();
    std::printf("The tour saved %u screenshots in %s:\n", unsigned(screenshots.size()), folder.c_str());
    for (const std::string& file : screenshots)
        std::printf("  %s\n", file.c_str());
    if (failures.empty()) {
        std::puts("The tour went as expected.");
        return 0;
    }
    std::printf("The tour found %u faults.\n", unsigned(failures.size()));
    return 1;
}
