#include "window/docking/docking_support.h"

#include "support/import_diversion.h"
#include "support/protected_call.h"

#include <morvane/open_close.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>

ToolThread::ToolThread(const decl::Node& structure)
    : description{structure}, thread{[this] {
          reportscreen* object = description.Declare(Mor$pwopen);
          const int error = ReportedRuntimeError([&] { Mor$OPENwindow(object); }).number;
          EXPECT_EQ(error, 0);
          if (error == 0 && object->hwnd) {
              window = static_cast<screen*>(object);
              hwnd = object->hwnd;
              client = window.load()->clientHwnd;
              opened = true;
              while (!finish.load() && IsWindow(hwnd.load()))
                  Play({Until([this] {
                           std::vector<std::function<void()>> now;
                           {
                               const std::scoped_lock held{lock};
                               now.swap(actions);
                           }
                           for (auto& action : now)
                               action();
                           return finish.load() || !IsWindow(hwnd.load());
                       })},
                       [this] {
                           const std::scoped_lock held{lock};
                           seen.push_back({CurrentEventCode(), Mor$FIELD()});
                           return Delivery::NotTaken;
                       });
          } else {
              opened = true;
          }
          window = nullptr;
          Mor$freewindow(object);
      }}
{
}

ToolThread::~ToolThread()
{
    Finish();
}

Events ToolThread::Seen() const
{
    const std::scoped_lock held{lock};
    return seen;
}

void ToolThread::RunOnThread(std::function<void()> action)
{
    std::atomic<bool> done = false;
    {
        const std::scoped_lock held{lock};
        actions.push_back([&] {
            action();
            done = true;
        });
    }
    EXPECT_TRUE(PumpUntil([&] { return done.load() || Ended(); }));
}

namespace {

std::mutex handlesLock;
std::set<void*> liveHandles;

void Track(void* handle, bool made)
{
    if (!handle)
        return;
    const std::scoped_lock held{handlesLock};
    if (made)
        liveHandles.insert(handle);
    else
        liveHandles.erase(handle);
}

template <auto real>
struct Counted;

// Makes a handle.
template <typename Result, typename... Arguments, Result(WINAPI* real)(Arguments...)>
struct Counted<real> {
    static Result WINAPI Make(Arguments... arguments)
    {
        const Result handle = real(arguments...);
        Track(handle, true);
        return handle;
    }
};

BOOL WINAPI CountedDeleteObject(HGDIOBJ object)
{
    Track(object, false);
    return DeleteObject(object);
}

BOOL WINAPI CountedDeleteDC(HDC dc)
{
    Track(dc, false);
    return DeleteDC(dc);
}

int WINAPI CountedReleaseDC(HWND window, HDC dc)
{
    Track(dc, false);
    return ReleaseDC(window, dc);
}

void DivertGdi()
{
    const HMODULE library = GetModuleHandleA("MorRUN.dll");
    const std::pair<const char*, void*> gdi[] = {
        {"CreateSolidBrush", reinterpret_cast<void*>(Counted<&CreateSolidBrush>::Make)},
        {"CreatePatternBrush", reinterpret_cast<void*>(Counted<&CreatePatternBrush>::Make)},
        {"CreateBrushIndirect", reinterpret_cast<void*>(Counted<&CreateBrushIndirect>::Make)},
        {"CreateBitmap", reinterpret_cast<void*>(Counted<&CreateBitmap>::Make)},
        {"CreateCompatibleBitmap", reinterpret_cast<void*>(Counted<&CreateCompatibleBitmap>::Make)},
        {"CreateCompatibleDC", reinterpret_cast<void*>(Counted<&CreateCompatibleDC>::Make)},
        {"CreateFontA", reinterpret_cast<void*>(Counted<&CreateFontA>::Make)},
        {"CreateFontIndirectA", reinterpret_cast<void*>(Counted<&CreateFontIndirectA>::Make)},
        {"CreatePen", reinterpret_cast<void*>(Counted<&CreatePen>::Make)},
        {"CreateRectRgn", reinterpret_cast<void*>(Counted<&CreateRectRgn>::Make)},
        {"CreateRectRgnIndirect", reinterpret_cast<void*>(Counted<&CreateRectRgnIndirect>::Make)},
        {"DeleteObject", reinterpret_cast<void*>(CountedDeleteObject)},
        {"DeleteDC", reinterpret_cast<void*>(CountedDeleteDC)},
    };
    for (const auto& [name, replacement] : gdi)
        EXPECT_TRUE(DivertImport(library, "gdi32.dll", name, replacement)) << name;
    const std::pair<const char*, void*> user[] = {
        {"GetDC", reinterpret_cast<void*>(Counted<&GetDC>::Make)},
        {"GetDCEx", reinterpret_cast<void*>(Counted<&GetDCEx>::Make)},
        {"GetWindowDC", reinterpret_cast<void*>(Counted<&GetWindowDC>::Make)},
        {"LoadBitmapA", reinterpret_cast<void*>(Counted<&LoadBitmapA>::Make)},
        {"ReleaseDC", reinterpret_cast<void*>(CountedReleaseDC)},
    };
    for (const auto& [name, replacement] : user)
        EXPECT_TRUE(DivertImport(library, "user32.dll", name, replacement)) << name;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM count)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
        ++*reinterpret_cast<int*>(count);
        EnumChildWindows(window, CountWindow, count);
    }
    return TRUE;
}

} // namespace

Resources CountResources()
{
    static const bool diverted = (DivertGdi(), true);
    int windows = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&windows));
    const std::scoped_lock held{handlesLock};
    return {windows, diverted ? liveHandles.size() : 0};
}

std::ostream& operator<<(std::ostream& out, const Resources& resources)
{
    return out << resources.windows << " windows, " << resources.gdiObjects << " GDI objects and DCs";
}

RECT ScreenRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

POINT CentreOf(const RECT& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

HWND CaptureOnThreadOf(HWND window)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndCapture;
}

HWND DockBarOf(HWND frame, UINT id)
{
    const HWND bar = GetDlgItem(frame, static_cast<int>(id));
    char name[32]{};
    GetClassNameA(bar, name, sizeof name);
    return std::string_view{name} == "WCMorDockBar" ? bar : nullptr;
}

HWND MdiClientOf(HWND frame)
{
    return FindWindowExA(frame, nullptr, "MDICLIENT", nullptr);
}
