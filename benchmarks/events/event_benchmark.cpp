// From POST to the ACCEPT body, against a bare posted message's way to a window procedure.
#include "benchmark.h"
#include "support/description/probe_control.h"
#include "support/window/window_script.h"

namespace {

using namespace decl;

constexpr int rounds = 2000;
constexpr EventCode tick = Event::Base + 0x400;

void BareMessages()
{
    const HWND window = CreateWindowA("Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (int round = 0; round < rounds; ++round) {
        MSG message;
        PostMessageA(window, WM_APP, 0, 0);
        GetMessageA(&message, nullptr, 0, 0);
        DispatchMessageA(&message);
    }
    DestroyWindow(window);
}

// Each pass of the body posts the next event.
void PostFromBody()
{
    int left = rounds;
    PostEvent(tick);
    Accept([&] {
        if (CurrentEventCode() == tick && --left != 0)
            PostEvent(tick);
        return left == 0 ? Delivery::Break : Delivery::NotTaken;
    });
}

// Each event is posted by a window procedure, so that the loop goes all the way round and refreshes the controls.
void PostFromProcedure()
{
    const HWND poster = CreateWindowA("Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const WNDPROC procedure = [](HWND window, UINT id, WPARAM wParam, LPARAM lParam) __stdcall->LRESULT
    {
        return id == WM_APP ? (PostEvent(tick), 0) : DefWindowProcA(window, id, wParam, lParam);
    };
    SetWindowLongA(poster, GWL_WNDPROC, reinterpret_cast<LONG>(procedure));
    int left = rounds;
    PostEvent(tick);
    Accept([&] {
        if (CurrentEventCode() == tick && --left != 0)
            PostMessageA(poster, WM_APP, 0, 0);
        return left == 0 ? Delivery::Break : Delivery::NotTaken;
    });
    DestroyWindow(poster);
}

} // namespace

int main()
{
    const double bare = Seconds(BareMessages);
    double fromBody = 0, fromProcedure = 0;
    {
        const Opened window{Window("Empty")};
        fromBody = Seconds(PostFromBody);
        fromProcedure = Seconds(PostFromProcedure) - bare;
        PrintRatio("POST from the body / posted message", fromBody, bare, 5);
        PrintRatio("POST from a window procedure / posted message", fromProcedure, bare, 5);
    }

    static int variables[500];
    std::vector<Node> controls;
    for (int& variable : variables)
        controls.push_back(Probe(Feq(controls.size() + 1), At(controls.size() % 25 * 8, controls.size() / 25 * 8, 6, 6),
                                 Use(variable)));
    const Opened window{Window("Full", Auto, controls)};
    PrintRatio("POST from the body, 500 controls / none", Seconds(PostFromBody), fromBody, 2);
    PrintRatio("POST from a window procedure, 500 controls / none", Seconds(PostFromProcedure) - bare, fromProcedure,
               2);
}
