// From POST to the ACCEPT body, against a bare posted message's way to a window procedure.
#include "benchmark.h"
#include "support/description/probe_control.h"
#include "support/window/window_script.h"

namespace {

using namespace decl;

constexpr int rounds = 2000;
constexpr EventCode tick = Event::Base + 0x400;

// Each of these answers whether every round's message or event arrived.
bool BareMessages()
{
    const HWND window = CreateWindowA("Static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    int arrived = 0;
    for (int round = 0; round < rounds; ++round) {
        MSG message;
        PostMessageA(window, WM_APP, 0, 0);
        GetMessageA(&message, nullptr, 0, 0);
        arrived += message.hwnd == window && message.message == WM_APP;
        DispatchMessageA(&message);
    }
    DestroyWindow(window);
    return arrived == rounds;
}

// Each pass of the body posts the next event.
bool PostFromBody()
{
    int left = rounds;
    PostEvent(tick);
    Accept([&] {
        if (CurrentEventCode() == tick && --left != 0)
            PostEvent(tick);
        return left == 0 ? Delivery::Break : Delivery::NotTaken;
    });
    return left == 0;
}

// Each event is posted by a window procedure, so that the loop goes all the way round and refreshes the controls.
bool PostFromProcedure()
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
    return left == 0;
}

// The best time of the work, and whether every run of it was right.
struct Timed {
    double seconds;
    bool right;
};

Timed Time(bool (*work)())
{
    bool right = true;
    const double seconds = Seconds([&] { right = work() && right; });
    return {seconds, right};
}

void Print(const char* what, const Timed& library, const Timed& baseline, double goal, double overhead = 0)
{
    if (::Check(library.right && baseline.right, what))
        PrintRatio(what, library.seconds - overhead, baseline.seconds, goal);
}

} // namespace

int main()
{
    const Timed bare = Time(BareMessages);
    Timed fromBody{}, fromProcedure{};
    {
        const Opened window{Window("Empty")};
        fromBody = Time(PostFromBody);
        fromProcedure = Time(PostFromProcedure);
        fromProcedure.seconds -= bare.seconds;
        Print("POST from the body / posted message", fromBody, bare, 5);
        Print("POST from a window procedure / posted message", fromProcedure, bare, 5);
    }

    static int variables[500];
    std::vector<Node> controls;
    for (int& variable : variables)
        controls.push_back(Probe(Feq(controls.size() + 1), At(controls.size() % 25 * 8, controls.size() / 25 * 8, 6, 6),
                                 Use(variable)));
    const Opened window{Window("Full", Auto, controls)};
    Print("POST from the body, 500 controls / none", Time(PostFromBody), fromBody, 2);
    Print("POST from a window procedure, 500 controls / none", Time(PostFromProcedure), fromProcedure, 2, bare.seconds);
}
