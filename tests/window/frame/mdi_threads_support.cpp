#include "window/frame/mdi_threads_support.h"

#include "support/window/mdi_client.h"

#include <thread>

using namespace decl;

bool BarHoldsChildButtons(HWND frame)
{
    const HMENU bar = GetMenu(frame);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    return count > 0 && GetMenuItemID(bar, count - 1) == SC_CLOSE;
}

decl::Node FrameWithAMenuBar()
{
    return Application("Frame", At(0, 0, 500, 400), Resize, MenuBar(SubMenu("&File", Feq(1), Item("&Open", Feq(2)))));
}

bool WaitAnsweringSent(HANDLE event, DWORD limit)
{
    return WaitServingSentMessages([event] { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, limit);
}

FrameBarsLook LookOfFrameBars(HWND frame)
{
    FrameBarsLook look{};
    UpdateWindow(frame);
    GetWindowRect(MdiClientOf(frame), &look.client);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&look.client), 2);
    RECT area{};
    GetClientRect(frame, &area);
    constexpr int strip = 16;
    const HDC dc = GetDC(frame);
    for (int y = area.bottom - strip; y < area.bottom; ++y)
        for (int x = 0; x < 160; ++x)
            look.bottom.push_back(GetPixel(dc, x, y));
    ReleaseDC(frame, dc);
    return look;
}

bool RunWhileAnswering(const std::function<void()>& action)
{
    static const ATOM kind = [] {
        WNDCLASSA description{};
        description.lpfnWndProc = [](HWND window, UINT id, WPARAM wParam, LPARAM lParam) WINAPI -> LRESULT {
            if (id != WM_APP)
                return DefWindowProcA(window, id, wParam, lParam);
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            return InSendMessage();
        };
        description.hInstance = GetModuleHandleA(nullptr);
        description.lpszClassName = "AnsweringAnotherThread";
        return RegisterClassA(&description);
    }();
    const HWND window = CreateWindowExA(0, MAKEINTATOM(kind), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    std::atomic<bool> answered = false;
    LRESULT answer = FALSE;
    std::thread sender{[&] {
        answer = SendMessageA(window, WM_APP, 0, reinterpret_cast<LPARAM>(&action));
        answered = true;
    }};
    PumpUntil([&] { return answered.load(); });
    sender.join();
    DestroyWindow(window);
    return answer == TRUE;
}

bool IsAbove(HWND upper, HWND lower)
{
    for (HWND window = GetWindow(lower, GW_HWNDPREV); window; window = GetWindow(window, GW_HWNDPREV)) {
        if (window == upper)
            return true;
    }
    return false;
}

LRESULT CALLBACK KeepsItsWindowProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    return id == WM_CLOSE ? 0 : DefMDIChildProcA(window, id, wParam, lParam);
}
